#include "runtime/xpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/memory.h"
#include "runtime/xmldoc.h"

namespace {

const char kDoc[] =
    "<r k='1'>\n"
    "  <a id='1' k='v'/>\n"
    "  text\n"
    "  <b id='2'/>\n"
    "  <a id='3'><x id='x1'/><a id='4'><x id='x2'/></a></a>\n"
    "  <b id='5' k='w'><x id='x3'/></b>\n"
    "  <c id='6' k='a&amp;b'/>\n"
    "  <!--c-->\n"
    "</r>\n";

// "name#id" for elements, "@name=value" for attributes, the name for the rest;
// "null" for no vector, "" for an empty one. The vector is freed.
std::string describe(ptr_vector v) {
  if (!v) return "null";
  std::string out;
  for (void **p = v; *p; ++p) {
    auto *n = static_cast<okuml_node *>(*p);
    if (!out.empty()) out += ",";
    if (okuml_node_is_element(n)) {
      char *id = okuml_node_get_attr_value(n, "id");
      out += std::string(okuml_node_get_name(n)) + "#" + (id ? id : "");
      if (id) xmfree(id);
    } else if (okuml_node_is_attr(n)) {
      char *value = okuml_node_get_value(n);
      out += std::string("@") + okuml_node_get_name(n) + "=" + value;
      xmfree(value);
    } else {
      out += okuml_node_get_name(n);
    }
  }
  xmfree(v);
  return out;
}

class XPath : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = new_okuml();
    ASSERT_EQ(okuml_read_memory(doc_, kDoc), 0);
    r_ = okuml_node_get_first_child(okuml_get_document(doc_));
  }
  void TearDown() override { delete_okuml(doc_); }
  okuml_node *child(int i) {
    okuml_node *n = okuml_node_get_first_child(r_);
    while (i--) n = okuml_node_get_next(n);
    return n;
  }
  okuml_doc *doc_ = nullptr;
  okuml_node *r_ = nullptr;
};

TEST_F(XPath, QueriesFromTheTopElement) {
  const struct {
    const char *expr;
    const char *result;
  } cases[] = {
      {"*", "a#1,b#2,a#3,b#5,c#6"},
      {"a|b", "a#1,a#3,b#2,b#5"},
      {"b | a", "b#2,b#5,a#1,a#3"},
      {"a|a", "a#1,a#3"},
      {"//x", "x#x1,x#x2,x#x3"},
      {"//a", "a#1,a#3,a#4"},
      {"//*", "a#1,b#2,a#3,b#5,c#6,x#x1,a#4,x#x2,x#x3"},
      {"..", "null"},
      {"a/..", "r#"},
      {"//x/..", "a#3,a#4,b#5"},
      {"@*", "@k=1"},
      {"*/@*", "@id=1,@k=v,@id=2,@id=3,@id=5,@k=w,@id=6,@k=a&b"},
      {"*/@k", "@k=v,@k=w,@k=a&b"},
      {"*[@k]", "a#1,b#5,c#6"},
      {"*[@k='v']", "a#1"},
      {"*[@k=\"w\"]", "b#5"},
      {"*[@k='v' | @id='2']", "a#1,b#2"},
      {"*[@id][@k='w']", "b#5"},
      {"*[@k='a&amp;b']", "c#6"},  // the stored, encoded value
      {"*[@k='a&b']", "null"},
      {"*[x]", "a#3,b#5"},
      {"*[@k|f(x)]", "a#1,b#5,c#6"},  // the token list ends at the invalid token
      {"*[f(x)|@k]", "null"},
      {"*[@k = 'v']", "a#1,b#5,c#6"},  // the token is "@k": blanks end it
      {"a/f(x)/x", "a#1,a#3"},       // an invalid name ends the evaluation
      {"a>x", "a#1,a#3"},            // so does a stray delimiter
      {"a]", "a#1,a#3"},
      {"/r/a", "a#1,a#3"},
      {"/r/a[@id='3']/a/x", "x#x2"},
      {"/", "#document"},
      {"/*", "r#"},
      {"", "r#"},
      {"zzz", "null"},
      {"text", "null"},  // only element children match a name
      {"@k=1", "null"},  // one attribute token named "k=1"
      {"@k &gt; 0", "null"},
      {"a &lt;= 0", "null"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(describe(okuml_xpath(doc_, c.expr)), c.result);
  }
}

TEST_F(XPath, QueriesFromOtherNodes) {
  okuml_node *a3 = child(3);  // r's children: a1, text, b2, a3, ...
  EXPECT_EQ(describe(okuml_node_xpath(a3, "*")), "x#x1,a#4");
  EXPECT_EQ(describe(okuml_node_xpath(a3, "//x")), "x#x1,x#x2");
  EXPECT_EQ(describe(okuml_node_xpath(a3, "/r/b")), "b#2,b#5");
  EXPECT_EQ(describe(okuml_node_xpath(a3, "..")), "r#");
  okuml_node *text = child(1);
  ASSERT_TRUE(okuml_node_is_text(text));
  EXPECT_EQ(describe(okuml_node_xpath(text, "*")), "null");
  EXPECT_EQ(describe(okuml_node_xpath(text, "..")), "r#");
  // An attribute has no parent: the root step stays on it.
  okuml_node *attr = okuml_node_get_first_attr(r_);
  EXPECT_EQ(describe(okuml_node_xpath(attr, "/")), "@k=1");
  EXPECT_EQ(describe(okuml_node_xpath(nullptr, "*")), "null");
  EXPECT_EQ(describe(okuml_node_xpath(r_, nullptr)), "null");
}

TEST_F(XPath, EvaluatorAndComparisons) {
  auto start = [this]() {
    ptr_vector v = nullptr;
    extend_vector(&v, r_);
    return v;
  };
  // A comparison answers an empty vector for true and null for false.
  const struct {
    const char *expr;
    const char *result;
  } cases[] = {
      {"@k ='1'", ""},
      {"@k = \"1\"", ""},
      {"@k ='2'", "null"},
      {"@k !='2'", ""},
      {"@k!='1'", "null"},
      {"= r", ""},
      {"*/@k = a&b", ""},  // attributes compare their decoded value
      {"* = c", ""},
      {"* != a", ""},
      {"@k &lt; 2", "null"},
      {"zzz", ""},  // an empty set stays an empty vector here
      {"", "r#"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(describe(okuml_get_nodes_from_xpath(start(), c.expr)), c.result);
  }
  EXPECT_EQ(okuml_get_nodes_from_xpath(nullptr, "*"), nullptr);
  EXPECT_EQ(okuml_get_nodes_from_xpath(start(), nullptr), nullptr);  // the vector is freed
  // The root step keeps duplicates, the next step removes them.
  ptr_vector two = start();
  extend_vector(&two, child(0));
  EXPECT_EQ(describe(okuml_get_nodes_from_xpath(two, "/")), "#document,#document");
  two = start();
  extend_vector(&two, child(0));
  EXPECT_EQ(describe(okuml_get_nodes_from_xpath(two, "/r")), "r#");
}

TEST(XPathDocuments, TablesOfTheSystem) {
  okuml_doc *doc = new_okuml();
  ASSERT_EQ(okuml_read_memory(doc,
                              "<okuml:boottable>"
                              "<okuml:bootentry id='d' owner='okumend' startcmd='a'/>"
                              "<okuml:bootentry id='s1' owner='srv'/>"
                              "<okuml:bootentry id='s2' owner='srv'/>"
                              "</okuml:boottable>"),
            0);
  EXPECT_EQ(describe(okuml_xpath(
                doc, "/okuml:boottable/okuml:bootentry[@owner=\"srv\"][@id=\"s2\"]")),
            "okuml:bootentry#s2");
  EXPECT_EQ(describe(okuml_xpath(doc, "/okuml:boottable/okuml:bootentry[@startcmd]")),
            "okuml:bootentry#d");
  delete_okuml(doc);

  doc = new_okuml();
  ASSERT_EQ(okuml_read_memory(doc,
                              "<okuml:plugin BIN='a' TYPE='1'/><okuml:plugin BIN='b' TYPE='0'/>"
                              "<okuml:plugin BIN='c' TYPE='3'/>"),
            0);
  ptr_vector v = okuml_xpath(doc, "/okuml:plugin[@TYPE=\"1\" | @TYPE=\"2\" | @TYPE=\"3\"]");
  ASSERT_EQ(vector_len(v), 2);
  char *bin = okuml_node_get_attr_value(static_cast<okuml_node *>(v[1]), "BIN");
  EXPECT_STREQ(bin, "c");
  xmfree(bin);
  xmfree(v);
  delete_okuml(doc);

  // No element at the top: nothing to start from.
  doc = new_okuml();
  ASSERT_EQ(okuml_read_memory(doc, "<!--only a comment-->"), 0);
  EXPECT_EQ(okuml_xpath(doc, "/"), nullptr);
  EXPECT_EQ(okuml_xpath(nullptr, "*"), nullptr);
  delete_okuml(doc);
}

}  // namespace
