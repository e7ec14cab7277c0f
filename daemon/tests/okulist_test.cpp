/*
 * Checks the list document from both sides: tests add elements to the fixture's document, then
 * compare either the whole text the XML writer gives or the IDs of the elements a search returns.
 * The fixture makes a document for each test and deletes it afterwards, so elements do not carry
 * over.
 */
#include "daemon/okulist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/memory.h"
#include "runtime/xmldoc.h"

namespace {

// open_memstream makes text and size valid only at a flush or close, so the stream is closed
// before they are read. A result of -1 from okuml_write is success.
std::string written(okuml_doc *doc) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  int r = okuml_write(doc, f);
  std::fclose(f);
  std::string s = r == -1 ? std::string(text, size) : "<write failed>";
  std::free(text);
  return s;
}

// The ID attributes of the elements of a vector, joined by blanks; the vector is freed.
std::string ids(ptr_vector v) {
  std::string s;
  for (int i = 0; v && v[i]; ++i) {
    char *id = okuml_node_get_attr_value(static_cast<okuml_node *>(v[i]), "ID");
    // An element without an ID shows as "-", so it still counts in the compared string.
    s += (s.empty() ? "" : " ") + std::string(id ? id : "-");
    if (id) xmfree(id);
  }
  if (v) xmfree(v);
  return s;
}

class OkuList : public ::testing::Test {
 protected:
  okuml_doc *doc = new_okulist();
  void TearDown() override { delete_okulist(doc); }
  void add(const char *name, const char *id, const char *port) {
    okuml_node *e = okulist_addelem(doc);
    ASSERT_NE(e, nullptr);
    okulist_addprop(e, "NAME", name);
    if (id) okulist_addprop(e, "ID", id);
    okulist_addprop(e, "PORT", port);
  }
};

TEST_F(OkuList, DocumentAsWritten) {
  EXPECT_EQ(written(doc), "<?xml version=\"1.0\"?>\n<okuml:list/>\n");
  EXPECT_EQ(okulist_getfirst(doc), nullptr);
  add("srv", "a\"b<c", "4000");
  add("srv", nullptr, "4001");
  EXPECT_EQ(written(doc),
            "<?xml version=\"1.0\"?>\n"
            "<okuml:list>\n"
            "\t<okuml:list-elem NAME=\"srv\" ID=\"a&quot;b&lt;c\" PORT=\"4000\"/>\n"
            "\t<okuml:list-elem NAME=\"srv\" PORT=\"4001\"/>\n"
            "</okuml:list>\n");
  // Attributes go only on list elements.
  EXPECT_EQ(okulist_addprop(okuml_node_get_parent(okulist_getfirst(doc)), "X", "1"), nullptr);
}

TEST_F(OkuList, ElementsAreFoundByTheirDecodedValues) {
  add("srv", "a\"b", "4000");
  // The value holds quotes and XPath syntax; the search must match it as plain text.
  add("srv", "x\"] | //*[@ID=\"", "4001");
  add("other", "a\"b", "4002");
  add("srv", nullptr, "4003");
  EXPECT_EQ(ids(okulist_getelemsfromprop(doc, "ID", "a\"b")), "a\"b a\"b");
  EXPECT_EQ(ids(okulist_getelemsfromprop(doc, "ID", "x\"] | //*[@ID=\"")), "x\"] | //*[@ID=\"");
  EXPECT_EQ(okulist_getelemsfromprop(doc, "ID", "a"), nullptr);
  // A null value matches on the attribute being there, so the element on port 4003 is left out.
  EXPECT_EQ(ids(okulist_getelemsfromprop(doc, "ID", nullptr)), "a\"b x\"] | //*[@ID=\" a\"b");
  const char *names[] = {"NAME", "ID"};
  const char *values[] = {"srv", "a\"b"};
  // Both pairs must match: port 4002 has the ID but another NAME.
  EXPECT_EQ(ids(okulist_getelemsfromprops(doc, 2, names, values)), "a\"b");
  EXPECT_EQ(ids(okulist_getelemsfromprops(doc, 0, nullptr, nullptr)), "a\"b x\"] | //*[@ID=\" a\"b -");
}

TEST_F(OkuList, ADocumentOfAnotherRootTakesNoElements) {
  okuml_doc *other = new_okuml();
  okuml_add_elem(other, "okuml:boottable");
  EXPECT_EQ(okulist_addelem(other), nullptr);
  EXPECT_EQ(okulist_getfirst(other), nullptr);
  EXPECT_EQ(okulist_getelemsfromprop(other, "ID", nullptr), nullptr);
  delete_okulist(other);
}
}  // namespace
