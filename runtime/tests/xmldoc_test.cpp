#include "runtime/xmldoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "testsupport/product_tree.h"
#include "testsupport/stream_text.h"

namespace {

// What okuml_write puts on a stream ("" when it writes nothing).
std::string written(okuml_doc *doc, int *result = nullptr) {
  return testsupport::written_by([&](FILE *f) {
    int r = okuml_write(doc, f);
    if (result) *result = r;
  });
}

std::string dumped(okuml_doc *doc) {
  char *s = okuml_dump(doc);
  if (!s) return "(null)";
  std::string out = s;
  xmfree(s);
  return out;
}

// Decoded value copies as std::string ("(null)" for null) and freed.
std::string take(char *s) {
  if (!s) return "(null)";
  std::string out = s;
  xmfree(s);
  return out;
}

okuml_doc *read(const std::string &text, int *status = nullptr) {
  okuml_doc *doc = new_okuml();
  int r = okuml_read_memory(doc, text.c_str());
  if (status) *status = r;
  return doc;
}

std::string rewritten(const std::string &text) {
  okuml_doc *doc = read(text);
  std::string out = written(doc);
  delete_okuml(doc);
  return out;
}

TEST(XmlDoc, WriterOutputIsExact) {
  okuml_doc *doc = new_okuml();
  okuml_set_version(doc, "1.0");
  okuml_set_standalone(doc, "yes");
  okuml_add_comment(doc, "top");
  okuml_node *root = okuml_add_elem(doc, "okuml:root");
  okuml_node_add_attr(root, "id", "a<b");
  okuml_node_add_attr(root, "q", "\"&'>");
  okuml_node *child = okuml_node_add_elem(root, "child");
  okuml_node_add_text(child, "x & y");
  okuml_node_add_elem(child, "empty");
  okuml_node_add_cdata(root, "raw <&> text");
  okuml_node_add_process_instr(root, "pi", "some data");
  okuml_node_add_process_instr(root, "bare", nullptr);
  okuml_node *only_attrs = okuml_node_add_elem(root, "leaf");
  okuml_node_add_attr(only_attrs, "k", "v");
  okuml_node_add_comment(root, " ends in -");

  EXPECT_EQ(written(doc),
            "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
            "<!--top-->\n"
            "<okuml:root id=\"a&lt;b\" q=\"&quot;&amp;&apos;&gt;\">\n"
            "\t<child>\n"
            "\t\tx &amp; y\n"
            "\t\t<empty/>\n"
            "\t</child>\n"
            "\t<![CDATA[raw <&> text]]>\n"
            "\t<?pi some data?>\n"
            "\t<?bare ?>\n"
            "\t<leaf k=\"v\"/>\n"
            "\t<!-- ends in - -->\n"
            "</okuml:root>\n");
  EXPECT_EQ(dumped(doc),
            "<?xml version=\"1.0\" standalone=\"yes\"?>"
            "<!--top-->"
            "<okuml:root id=\"a&lt;b\" q=\"&quot;&amp;&apos;&gt;\">"
            "<child>x &amp; y<empty/></child>"
            "<![CDATA[raw <&> text]]>"
            "<?pi some data ?>"
            "<?bare  ?>"
            "<leaf k=\"v\"/>"
            "<!-- ends in - -->"
            "</okuml:root>");
  delete_okuml(doc);
}

TEST(XmlDoc, ReadAndWriteSmallDocuments) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"<a>x</a>", "<?xml?>\n<a>\n\tx\n</a>\n"},
      {"<a/>", "<?xml?>\n<a/>\n"},
      {"<a k='v' l=\"w\"></a>", "<?xml?>\n<a k=\"v\" l=\"w\"/>\n"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n"},
      {"<?xml version='1.0'?><a/>", "<?xml?>\n<a/>\n"},  // single quotes not recognised
      {"<a><![CDATA[ x<y ]]></a>", "<?xml?>\n<a>\n\t<![CDATA[ x<y ]]>\n</a>\n"},
      {"<a><!--c--></a>", "<?xml?>\n<a>\n\t<!--c-->\n</a>\n"},
      {"<!-- c  d\n-->", "<?xml?>\n<!-- c  d\n-->\n"},
      {"<a><?p d?><?q?></a>", "<?xml?>\n<a>\n\t<?p d?>\n\t<?q ?>\n</a>\n"},
      {"<a>x<b/>y<!--c-->z</a>", "<?xml?>\n<a>\n\tx\n\t<b/>\n\ty\n\t<!--c-->\n\tz\n</a>\n"},
      // Every declaration an element makes is written with it, the URI encoded.
      {"<a xmlns:p='urn:p' k='1' xmlns:q=\"urn:q\"><p:b/><q:c/></a>",
       "<?xml?>\n<a xmlns:p=\"urn:p\" xmlns:q=\"urn:q\" k=\"1\">\n\t<p:b/>\n\t<q:c/>\n</a>\n"},
      {"<a xmlns='urn:a&amp;b' xmlns:x='y'/>", "<?xml?>\n<a xmlns=\"urn:a&amp;b\" xmlns:x=\"y\"/>\n"},
      {"t<a/>", "<?xml?>\nt\n<a/>\n"},
      {"<a>&amp;&#65;&bogus;</a>", "<?xml?>\n<a>\n\t&amp;&#65;&bogus;\n</a>\n"},
      {"<a k='x\"y'/>", "<?xml?>\n<a k=\"x&quot;y\"/>\n"},
      {"<a>x<?xml version=\"2\"?>y</a>", "<?xml version=\"2\"?>\n<a>\n\txy\n</a>\n"},
      {"<a><b>", "<?xml?>\n<a>\n\t<b/>\n</a>\n"},  // left open: accepted
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rewritten(c.in), c.out);
  }
}

TEST(XmlDoc, ReadWriteReadIsStable) {
  const std::string source =
      "<?xml version=\"1.0\"?>\n"
      "<okuml:boottable>\n"
      "  <okuml:bootentry id='d&amp;1' owner=\"o\" startcmd='a &lt; b'/>\n"
      "  <e>some   text\n more &quot;</e>\n"
      "  <f><![CDATA[<keep>]]><?pi data here ?><g x=\"1\" y=\"2\"><h/></g></f>\n"
      "  <n xmlns:p=\"urn:x\" xmlns:q='urn:y&amp;z'><p:m/><q:m/></n>\n"
      "  <!-- note --><!--x-->\n"
      "</okuml:boottable>\n";
  std::string first = rewritten(source);
  std::string second = rewritten(first);
  EXPECT_EQ(second, first);
  EXPECT_EQ(rewritten(second), first);
  EXPECT_NE(first.find("\t<okuml:bootentry id=\"d&amp;1\" owner=\"o\" startcmd=\"a &lt; b\"/>\n"),
            std::string::npos);

  EXPECT_NE(first.find("\t<n xmlns:p=\"urn:x\" xmlns:q=\"urn:y&amp;z\">\n"), std::string::npos);
  EXPECT_NE(first.find("\t<!-- note -->\n\t<!--x-->\n"), std::string::npos);
}

TEST(XmlDoc, ReadStatusAndFailedDocuments) {
  int status = -7;
  okuml_doc *doc = read("<a></b>", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(doc->status, 1);
  int result = 5;
  EXPECT_EQ(written(doc, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dumped(doc), "(null)");
  // A later good read does not clear the status; the tree can still be queried.
  EXPECT_EQ(okuml_read_memory(doc, "<c/>"), 0);
  EXPECT_EQ(doc->status, 1);
  EXPECT_EQ(okuml_node_get_nbr_children(okuml_get_document(doc)), 1);
  delete_okuml(doc);

  // Nodes built before a syntax error stay.
  doc = read("<a><b/><c", &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(doc->status, 2);
  okuml_node *a = okuml_node_get_first_child(okuml_get_document(doc));
  EXPECT_STREQ(okuml_node_get_name(a), "a");
  EXPECT_STREQ(okuml_node_get_name(okuml_node_get_first_child(a)), "b");
  delete_okuml(doc);

  // A close tag naming the document node is a mismatch like any other.
  doc = read("</#document><a/>", &status);
  EXPECT_EQ(status, 1);
  delete_okuml(doc);

  // A source that cannot be opened: 1, status unchanged.
  testsupport::ProductTree tree;
  doc = new_okuml();
  EXPECT_EQ(okuml_read_file(doc, tree.path("absent.xml").c_str()), 1);
  EXPECT_EQ(doc->status, 0);
  EXPECT_EQ(okuml_read_file(doc, nullptr), 1);
  EXPECT_EQ(okuml_read_stream(doc, nullptr), 1);
  EXPECT_EQ(written(doc), "<?xml?>\n");

  // File and stream sources; a stream is read from its start and left open.
  std::string path = tree.write("t.xml", "<a k='1'/>");
  EXPECT_EQ(okuml_read_file(doc, path.c_str()), 0);
  FILE *f = std::fopen(path.c_str(), "r");
  std::fgetc(f);
  EXPECT_EQ(okuml_read_stream(doc, f), 0);
  EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);
  std::fclose(f);
  EXPECT_EQ(written(doc), "<?xml?>\n<a k=\"1\"/>\n<a k=\"1\"/>\n");
  delete_okuml(doc);
}

TEST(XmlDoc, ValuesAreKeptEncodedAndDecodedOnAccess) {
  okuml_doc *doc = new_okuml();
  okuml_node *a = okuml_add_elem(doc, "a");
  okuml_node *attr = okuml_node_add_attr(a, "k", "a<b");
  ASSERT_NE(attr, nullptr);
  EXPECT_STREQ(attr->value, "a&lt;b");
  EXPECT_EQ(take(okuml_node_get_attr_value(a, "k")), "a<b");
  EXPECT_EQ(take(okuml_node_get_value(attr)), "a<b");

  // Two texts in a row make one text node holding both, each encoded.
  okuml_node *t = okuml_node_add_text(a, "x<");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(okuml_node_add_text(a, "&y"), nullptr);
  EXPECT_EQ(okuml_node_get_nbr_children(a), 1);
  EXPECT_STREQ(t->value, "x&lt;&amp;y");
  EXPECT_EQ(take(okuml_node_get_value(t)), "x<&y");
  delete_okuml(doc);

  // Read values stay as the file holds them; the accessors decode one level.
  doc = read("<a k='&amp;lt;&x'>&lt;b&gt; &#65;</a>");
  a = okuml_node_get_first_child(okuml_get_document(doc));
  EXPECT_STREQ(okuml_node_get_first_attr(a)->value, "&amp;lt;&x");
  EXPECT_EQ(take(okuml_node_get_attr_value(a, "k")), "&lt;&x");
  EXPECT_EQ(take(okuml_node_get_value(okuml_node_get_first_child(a))), "<b> &#65;");
  EXPECT_EQ(take(okuml_node_get_value(a)), "(null)");
  EXPECT_EQ(take(okuml_node_get_attr_value(a, "absent")), "(null)");
  delete_okuml(doc);
}

TEST(XmlDoc, AttributesCountedAndBinary) {
  okuml_doc *doc = new_okuml();
  okuml_node *a = okuml_add_elem(doc, "a");
  okuml_node_add_attr(a, "k", "1");
  okuml_node_add_attr(a, "k", "2");  // not replaced: a second one
  okuml_node_add_attr(a, "l", "3");
  EXPECT_EQ(okuml_node_get_nbr_attr(a), 3);
  EXPECT_EQ(okuml_node_get_nbr_same_attr(a, "k"), 2);
  EXPECT_EQ(okuml_node_get_nbr_same_attr(a, nullptr), 3);
  EXPECT_EQ(take(okuml_node_get_attr_value(a, "k")), "1");

  const unsigned char bytes[] = {0x00, 0xFF, 0x0A};
  okuml_node *bin = okuml_node_add_attr_bin(a, "bin", 3, bytes);
  ASSERT_NE(bin, nullptr);
  EXPECT_STREQ(bin->value, "\\00\\ff\\0a");
  EXPECT_EQ(okuml_node_get_attr_bin_size(a, "bin"), 3);
  EXPECT_EQ(okuml_node_get_attr_bin_size(a, "absent"), 0);
  unsigned char *back = okuml_node_get_attr_bin_value(a, "bin");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
  xmfree(back);
  EXPECT_EQ(okuml_node_get_attr_bin_value(a, "absent"), nullptr);
  EXPECT_EQ(written(doc), "<?xml?>\n<a k=\"1\" k=\"2\" l=\"3\" bin=\"\\00\\ff\\0a\"/>\n");
  delete_okuml(doc);
}

TEST(XmlDoc, NamespaceDeclarations) {
  okuml_doc *doc = new_okuml();
  okuml_node *a = okuml_add_elem(doc, "a");
  EXPECT_EQ(okuml_node_add_attr(a, "xmlns:x", "urn:x"), nullptr);
  EXPECT_EQ(okuml_node_get_nbr_attr(a), 0);
  EXPECT_EQ(a->ns, nullptr);
  okuml_node *y = okuml_node_add_elem(a, "x:y");
  ASSERT_NE(y->ns, nullptr);
  EXPECT_EQ(y->ns->elem, a);
  EXPECT_STREQ(y->ns->prefix, "x");
  EXPECT_STREQ(y->ns->uri, "urn:x");
  EXPECT_EQ(okuml_node_add_elem(a, "z")->ns, nullptr);
  // Written where it was made, whether or not "a" uses the prefix.
  EXPECT_EQ(written(doc), "<?xml?>\n<a xmlns:x=\"urn:x\">\n\t<x:y/>\n\t<z/>\n</a>\n");

  // A declaration made on the element that uses it is written with it; the
  // nearest declaration of a prefix wins.
  okuml_node *b = okuml_add_elem(doc, "p:b");
  okuml_node_add_attr(b, "k", "v");
  okuml_node_add_attr(b, "xmlns:p", "urn:\"p\"&q");
  EXPECT_STREQ(b->ns->uri, "urn:\"p\"&q");  // kept as given, encoded when written
  okuml_node *inner = okuml_node_add_elem(b, "p:c");
  okuml_node_add_attr(inner, "xmlns:p", "urn:q");
  okuml_node *d = okuml_add_elem(doc, "d");
  okuml_node_add_attr(d, "xmlns", "urn:default");
  EXPECT_EQ(inner->ns->elem, inner);
  std::string out = written(doc);
  EXPECT_NE(out.find("<p:b xmlns:p=\"urn:&quot;p&quot;&amp;q\" k=\"v\">\n"
                     "\t<p:c xmlns:p=\"urn:q\"/>\n</p:b>\n<d xmlns=\"urn:default\"/>\n"),
            std::string::npos);
  delete_okuml(doc);

  // Read declarations resolve the same way and are not attributes.
  doc = read("<r xmlns:s='urn:s&amp;t' k='1'><s:t/></r>");
  okuml_node *r = okuml_node_get_first_child(okuml_get_document(doc));
  EXPECT_EQ(okuml_node_get_nbr_attr(r), 1);
  okuml_node *t = okuml_node_get_first_child(r);
  ASSERT_NE(t->ns, nullptr);
  EXPECT_EQ(t->ns->elem, r);
  EXPECT_STREQ(t->ns->uri, "urn:s&t");
  delete_okuml(doc);
}

// The children's names in chain order, checking the links both ways.
std::string chain(okuml_node *parent) {
  std::string names;
  okuml_node *prev = nullptr;
  for (okuml_node *c = okuml_node_get_first_child(parent); c; c = okuml_node_get_next(c)) {
    EXPECT_EQ(okuml_node_get_prev(c), prev);
    EXPECT_EQ(okuml_node_get_parent(c), parent);
    if (!names.empty()) names += ",";
    names += okuml_node_is_text(c) ? "#" + take(okuml_node_get_value(c)) : okuml_node_get_name(c);
    prev = c;
  }
  EXPECT_EQ(okuml_node_get_last_child(parent), prev);
  return names;
}

TEST(XmlDoc, Removal) {
  okuml_doc *doc = read("<r k='1' l='2' m='3'><a/>t<b><c/></b><d/></r>");
  okuml_node *r = okuml_node_get_first_child(okuml_get_document(doc));
  EXPECT_EQ(chain(r), "a,#t,b,d");
  okuml_node *a = okuml_node_get_first_child(r);
  EXPECT_EQ(a->position, 1);
  EXPECT_EQ(okuml_node_get_last_child(r)->position, 4);

  EXPECT_EQ(okuml_node_rm(okuml_node_get_next(okuml_node_get_next(a))), r);  // b
  EXPECT_EQ(chain(r), "a,#t,d");
  EXPECT_EQ(okuml_node_rm(a), r);
  EXPECT_EQ(chain(r), "#t,d");
  EXPECT_EQ(okuml_node_rm(okuml_node_get_last_child(r)), r);
  EXPECT_EQ(chain(r), "#t");
  // Positions are not renumbered: a new child follows the last one's position.
  okuml_node *e = okuml_node_add_elem(r, "e");
  EXPECT_EQ(e->position, 3);

  // Attributes: by name, as a node, all.
  EXPECT_EQ(okuml_node_rm_attr(r, "l"), -1);
  EXPECT_EQ(okuml_node_rm_attr(r, "l"), 0);
  EXPECT_EQ(okuml_node_rm(okuml_node_get_first_attr(r)), nullptr);  // k, the first
  EXPECT_EQ(okuml_node_get_nbr_attr(r), 1);
  EXPECT_STREQ(okuml_node_get_name(okuml_node_get_first_attr(r)), "m");
  EXPECT_EQ(okuml_node_rm_attributes(r), -1);
  EXPECT_EQ(okuml_node_get_first_attr(r), nullptr);

  EXPECT_EQ(okuml_node_rm_children(r), -1);
  EXPECT_EQ(okuml_node_get_nbr_children(r), 0);
  EXPECT_EQ(okuml_node_get_last_child(r), nullptr);

  // The document node is removed only with its document.
  EXPECT_EQ(okuml_node_rm(okuml_get_document(doc)), nullptr);
  EXPECT_EQ(written(doc), "<?xml?>\n<r/>\n");
  delete_okuml(doc);
}

TEST(XmlDoc, RemovingWhereAReadAttachesIsSafe) {
  // "<a><b>" leaves b open; a later read adds to the open element, or to the
  // nearest surviving ancestor once it is removed.
  okuml_doc *doc = read("<a><b>");
  okuml_node *a = okuml_node_get_first_child(okuml_get_document(doc));
  okuml_node_rm(okuml_node_get_first_child(a));
  EXPECT_EQ(okuml_read_memory(doc, "<c/>"), 0);
  EXPECT_EQ(chain(a), "c");
  okuml_node_rm_children(okuml_get_document(doc));
  EXPECT_EQ(okuml_read_memory(doc, "<d/>"), 0);
  EXPECT_EQ(written(doc), "<?xml?>\n<d/>\n");
  delete_okuml(doc);
}

int by_name(const void *x, const void *y) {
  auto *a = *static_cast<okuml_node *const *>(x);
  auto *b = *static_cast<okuml_node *const *>(y);
  return std::strcmp(okuml_node_get_name(a), okuml_node_get_name(b));
}

TEST(XmlDoc, SortKeepsTheOtherChildrenAfterTheElements) {
  okuml_doc *doc =
      read("<r><c/>one<b><z/><y/></b><!--k--><a><q/></a><![CDATA[d]]><?p?>two</r>");
  okuml_node *r = okuml_node_get_first_child(okuml_get_document(doc));
  EXPECT_EQ(okuml_node_sort(r, by_name), -1);
  EXPECT_EQ(chain(r), "a,b,c,#one,#comment,#cdata-section,p,#two");
  // okuml_node_sort does not descend; okuml_sort starts at the document node,
  // whose single element ends the descent at once.
  EXPECT_EQ(chain(okuml_node_get_next(okuml_node_get_first_child(r))), "z,y");
  EXPECT_EQ(okuml_sort(doc, by_name), -1);
  EXPECT_EQ(chain(okuml_node_get_next(okuml_node_get_first_child(r))), "z,y");
  EXPECT_EQ(okuml_node_sort_all(r, by_name), -1);
  EXPECT_EQ(chain(okuml_node_get_next(okuml_node_get_first_child(r))), "y,z");
  delete_okuml(doc);

  // Two elements with a text between them: all three stay.
  doc = read("<r><b/>t<a/></r>");
  r = okuml_node_get_first_child(okuml_get_document(doc));
  okuml_node_sort(r, by_name);
  EXPECT_EQ(chain(r), "a,b,#t");
  EXPECT_EQ(written(doc), "<?xml?>\n<r>\n\t<a/>\n\t<b/>\n\tt\n</r>\n");
  delete_okuml(doc);

  // The descent ends at a node with fewer than two element children.
  doc = read("<r><x><only><b/><a/></only></x><w/></r>");
  r = okuml_node_get_first_child(okuml_get_document(doc));
  okuml_node_sort_all(r, by_name);
  EXPECT_EQ(chain(r), "w,x");
  EXPECT_EQ(chain(okuml_node_get_first_child(okuml_node_get_last_child(r))), "b,a");
  delete_okuml(doc);
}

// The compact dump shares the indented writer's walk; the indented text itself
// would grow with the square of the depth. A read refuses such a depth, so the tree
// is built with the creation calls, which have no bound.
TEST(XmlDoc, DeepNestingIsWrittenAndFreedWithoutRecursion) {
  const int depth = 200000;
  okuml_doc *doc = new_okuml();
  okuml_node *n = okuml_get_document(doc);
  for (int i = 0; i < depth; ++i) ASSERT_NE(n = okuml_node_add_elem(n, "e"), nullptr);
  char *dump = okuml_dump(doc);
  ASSERT_NE(dump, nullptr);
  EXPECT_EQ(std::strlen(dump), std::strlen("<?xml?>") + depth * 7 - 3);
  xmfree(dump);
  EXPECT_EQ(okuml_sort(doc, by_name), -1);
  ptr_vector all = okuml_xpath(doc, "//e");
  EXPECT_EQ(vector_len(all), depth - 1);
  xmfree(all);
  delete_okuml(doc);
}

// The depth of the deepest element below the document node, walked without recursion.
int deepest(okuml_doc *doc) {
  okuml_node *top = okuml_get_document(doc);
  int depth = 0, most = 0;
  for (okuml_node *n = okuml_node_get_first_child(top); n;) {
    if (okuml_node_is_element(n)) most = std::max(most, ++depth);
    if (okuml_node_is_element(n) && okuml_node_get_first_child(n)) {
      n = okuml_node_get_first_child(n);
      continue;
    }
    if (okuml_node_is_element(n)) --depth;
    while (n != top && !okuml_node_get_next(n)) {
      n = okuml_node_get_parent(n);
      if (n != top) --depth;
    }
    n = n == top ? nullptr : okuml_node_get_next(n);
  }
  return most;
}

std::string repeat(const std::string &s, int times) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// A read stops before an element nested deeper than the bound, with status 2 and
// nothing of that element or after it in the tree; up to the bound it reads as before.
TEST(XmlDoc, AReadRefusesNestingBeyondTheBound) {
  const int max = OKUML_MAX_DEPTH;
  const struct Case {
    const char *what;
    std::string text;
    int status;
    int deepest;
  } cases[] = {
      {"at the bound", repeat("<e>", max) + repeat("</e>", max), 0, max},
      {"empty tag at the bound", repeat("<e>", max - 1) + "<f/>" + repeat("</e>", max - 1), 0, max},
      {"empty tag beyond", repeat("<e>", max) + "<f/><g/>" + repeat("</e>", max), 2, max},
      {"one beyond", repeat("<e>", max + 1), 2, max},
      {"15000 levels", repeat("<netinfo_item>", 15000) + repeat("</netinfo_item>", 15000), 2, max},
      {"100000 levels", repeat("<e k='v'>", 100000), 2, max},
      {"siblings and text", "<a>" + repeat("<e>x<f/>y</e><!--c-->", 3 * max) + "</a>", 0, 3},
  };
  for (const Case &c : cases) {
    int status = -1;
    okuml_doc *doc = read(c.text, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(doc->status, c.status) << c.what;
    EXPECT_EQ(deepest(doc), c.deepest) << c.what;
    if (c.status) {
      EXPECT_EQ(written(doc), "") << c.what;
      ptr_vector none = okuml_xpath(doc, "//f|//g");
      EXPECT_EQ(none, nullptr) << c.what;
      if (none) xmfree(none);
    }
    delete_okuml(doc);
  }

  // A read that goes on inside elements left open by the one before counts them.
  okuml_doc *doc = read(repeat("<e>", max - 1));
  EXPECT_EQ(doc->status, 0);
  EXPECT_EQ(okuml_read_memory(doc, "<e/>"), 0);
  EXPECT_EQ(okuml_read_memory(doc, "<e><f/></e>"), 2);
  EXPECT_EQ(deepest(doc), max);
  delete_okuml(doc);
}

TEST(XmlDoc, BadPointersGiveTheFailureValue) {
  okuml_doc *doc = new_okuml();
  okuml_node *a = okuml_add_elem(doc, "a");
  okuml_node *text = okuml_node_add_text(a, "t");
  // A document where a node is expected, a node where a document is expected.
  for (okuml_node *bad : {static_cast<okuml_node *>(nullptr), reinterpret_cast<okuml_node *>(doc)}) {
    EXPECT_EQ(okuml_node_is_element(bad), 0);
    EXPECT_EQ(okuml_node_is_attr(bad), 0);
    EXPECT_EQ(okuml_node_is_text(bad), 0);
    EXPECT_EQ(okuml_node_is_cdata(bad), 0);
    EXPECT_EQ(okuml_node_is_process_instr(bad), 0);
    EXPECT_EQ(okuml_node_is_comment(bad), 0);
    EXPECT_EQ(okuml_node_is_document(bad), 0);
    EXPECT_EQ(okuml_node_get_name(bad), nullptr);
    EXPECT_EQ(okuml_node_get_parent(bad), nullptr);
    EXPECT_EQ(okuml_node_get_prev(bad), nullptr);
    EXPECT_EQ(okuml_node_get_next(bad), nullptr);
    EXPECT_EQ(okuml_node_get_first_attr(bad), nullptr);
    EXPECT_EQ(okuml_node_get_first_child(bad), nullptr);
    EXPECT_EQ(okuml_node_get_last_child(bad), nullptr);
    EXPECT_EQ(okuml_node_get_value(bad), nullptr);
    EXPECT_EQ(okuml_node_get_attr_value(bad, "k"), nullptr);
    EXPECT_EQ(okuml_node_get_nbr_children(bad), -1);
    EXPECT_EQ(okuml_node_get_nbr_attr(bad), -1);
    EXPECT_EQ(okuml_node_get_nbr_same_attr(bad, "k"), -1);
    EXPECT_EQ(okuml_node_get_attr_bin_size(bad, "k"), -1);
    EXPECT_EQ(okuml_node_get_attr_bin_value(bad, "k"), nullptr);
    EXPECT_EQ(okuml_node_xpath(bad, "*"), nullptr);
    EXPECT_EQ(okuml_node_add_elem(bad, "x"), nullptr);
    EXPECT_EQ(okuml_node_add_text(bad, "x"), nullptr);
    EXPECT_EQ(okuml_node_add_comment(bad, "x"), nullptr);
    EXPECT_EQ(okuml_node_add_cdata(bad, "x"), nullptr);
    EXPECT_EQ(okuml_node_add_process_instr(bad, "x", "y"), nullptr);
    EXPECT_EQ(okuml_node_add_attr(bad, "x", "y"), nullptr);
    EXPECT_EQ(okuml_node_add_attr_bin(bad, "x", 1, "y"), nullptr);
    EXPECT_EQ(okuml_node_rm(bad), nullptr);
    EXPECT_EQ(okuml_node_rm_children(bad), 0);
    EXPECT_EQ(okuml_node_rm_attr(bad, "k"), 0);
    EXPECT_EQ(okuml_node_rm_attributes(bad), 0);
    EXPECT_EQ(okuml_node_sort(bad, by_name), 0);
    EXPECT_EQ(okuml_node_sort_all(bad, by_name), 0);
  }
  for (okuml_doc *bad : {static_cast<okuml_doc *>(nullptr), reinterpret_cast<okuml_doc *>(a)}) {
    EXPECT_EQ(delete_okuml(bad), 0);
    EXPECT_EQ(okuml_read_file(bad, "/nonexistent"), 3);
    EXPECT_EQ(okuml_read_stream(bad, stdin), 3);
    EXPECT_EQ(okuml_read_memory(bad, "<a/>"), 3);
    EXPECT_EQ(okuml_write(bad, stdout), 0);
    EXPECT_EQ(okuml_dump(bad), nullptr);
    EXPECT_EQ(okuml_set_version(bad, "1"), nullptr);
    EXPECT_EQ(okuml_set_encoding(bad, "1"), nullptr);
    EXPECT_EQ(okuml_set_standalone(bad, "1"), nullptr);
    EXPECT_EQ(okuml_get_document(bad), nullptr);
    EXPECT_EQ(okuml_add_elem(bad, "x"), nullptr);
    EXPECT_EQ(okuml_add_text(bad, "x"), nullptr);
    EXPECT_EQ(okuml_add_comment(bad, "x"), nullptr);
    EXPECT_EQ(okuml_add_process_instr(bad, "x", "y"), nullptr);
    EXPECT_EQ(okuml_add_cdata(bad, "x"), nullptr);
    EXPECT_EQ(okuml_xpath(bad, "*"), nullptr);
    EXPECT_EQ(okuml_sort(bad, by_name), 0);
  }
  // Children only under elements and the document node, attributes only on elements.
  EXPECT_EQ(okuml_node_add_elem(text, "x"), nullptr);
  EXPECT_EQ(okuml_node_add_attr(text, "x", "y"), nullptr);
  EXPECT_EQ(okuml_node_add_attr(okuml_get_document(doc), "x", "y"), nullptr);
  // Nothing above changed the document.
  EXPECT_EQ(written(doc), "<?xml?>\n<a>\n\tt\n</a>\n");
  delete_okuml(doc);
}

// ---- The element-by-element writer ----

// One step of a document made element by element: open (name), attr (name, value;
// a null value allowed) or close.
struct Step {
  enum { OPEN, ATTR, CLOSE } what;
  const char *name = nullptr;
  const char *value = nullptr;
};

// The text the element writer makes of the steps (finish called at the end).
std::string streamed(const std::vector<Step> &steps, bool *finished = nullptr) {
  return testsupport::written_by([&](FILE *f) {
    okuml_writer w(f);
    for (const Step &s : steps) {
      if (s.what == Step::OPEN) w.open(s.name);
      if (s.what == Step::ATTR) w.attr(s.name, s.value);
      if (s.what == Step::CLOSE) w.close();
    }
    bool ok = w.finish();
    if (finished) *finished = ok;
  });
}

// The text okuml_write makes of the same steps built as a tree on a new document.
std::string built(const std::vector<Step> &steps) {
  okuml_doc *doc = new_okuml();
  okuml_node *cur = okuml_get_document(doc), *last = nullptr;
  for (const Step &s : steps) {
    if (s.what == Step::OPEN) cur = last = okuml_node_add_elem(cur, s.name);
    if (s.what == Step::ATTR && last == cur) okuml_node_add_attr(cur, s.name, s.value);
    if (s.what == Step::CLOSE && cur != okuml_get_document(doc)) cur = okuml_node_get_parent(cur);
  }
  std::string out = written(doc);
  delete_okuml(doc);
  return out;
}

TEST(XmlDoc, TheElementWriterLaysOutWhatTheTreeWriterDoes) {
  using S = Step;
  const struct Case {
    const char *what;
    std::vector<Step> steps;
    const char *text;
  } cases[] = {
      {"nothing", {}, "<?xml?>\n"},
      {"an empty element with attributes",
       {{S::OPEN, "okuml:a"}, {S::ATTR, "k", "<&\"'>"}, {S::ATTR, "n", nullptr}, {S::ATTR, "e", "&amp;"}, {S::CLOSE}},
       "<?xml?>\n<okuml:a k=\"&lt;&amp;&quot;&apos;&gt;\" n=\"\" e=\"&amp;amp;\"/>\n"},
      {"children, grandchildren and siblings after them",
       {{S::OPEN, "r"}, {S::OPEN, "p"}, {S::ATTR, "name", "x"}, {S::OPEN, "v"}, {S::ATTR, "value", "1"}, {S::CLOSE},
        {S::OPEN, "v"}, {S::CLOSE}, {S::CLOSE}, {S::OPEN, "p"}, {S::CLOSE}, {S::OPEN, "item"}, {S::OPEN, "item"},
        {S::CLOSE}, {S::CLOSE}, {S::CLOSE}},
       "<?xml?>\n<r>\n\t<p name=\"x\">\n\t\t<v value=\"1\"/>\n\t\t<v/>\n\t</p>\n\t<p/>\n"
       "\t<item>\n\t\t<item/>\n\t</item>\n</r>\n"},
      {"an attribute after a child and a close too many are dropped",
       {{S::OPEN, "a"}, {S::OPEN, "b"}, {S::CLOSE}, {S::ATTR, "late", "x"}, {S::CLOSE}, {S::CLOSE},
        {S::ATTR, "k", "v"}},
       "<?xml?>\n<a>\n\t<b/>\n</a>\n"},
      {"elements left open are ended by finish",
       {{S::OPEN, "a"}, {S::OPEN, "b"}, {S::ATTR, "k", "v"}, {S::OPEN, "c"}},
       "<?xml?>\n<a>\n\t<b k=\"v\">\n\t\t<c/>\n\t</b>\n</a>\n"},
      {"two elements at the top", {{S::OPEN, "a"}, {S::CLOSE}, {S::OPEN, "b"}, {S::CLOSE}}, "<?xml?>\n<a/>\n<b/>\n"},
  };
  for (const Case &c : cases) {
    bool finished = false;
    EXPECT_EQ(streamed(c.steps, &finished), c.text) << c.what;
    EXPECT_TRUE(finished) << c.what;
    EXPECT_EQ(built(c.steps), c.text) << c.what;
  }
  // Texts longer than the writer's buffer go out whole and in order.
  std::vector<Step> many;
  std::vector<std::string> values;
  for (int i = 0; i < 5000; ++i)
    values.push_back(std::string(40, static_cast<char>('a' + i % 26)) + "<" + std::to_string(i));
  many.push_back({S::OPEN, "list"});
  for (const std::string &v : values) {
    many.push_back({S::OPEN, "value"});
    many.push_back({S::ATTR, "value", v.c_str()});
    many.push_back({S::CLOSE});
  }
  // A value whose encoding could outgrow the buffer, under an element whose name
  // alone does.
  const std::string long_name(70000, 'n'), long_value = std::string(12000, '&') + "end";
  many.push_back({S::OPEN, long_name.c_str()});
  many.push_back({S::ATTR, "long", long_value.c_str()});
  many.push_back({S::OPEN, "inner"});
  many.push_back({S::CLOSE});
  many.push_back({S::CLOSE});
  const std::string text = streamed(many);
  EXPECT_GT(text.size(), 5000u * 50 + 2 * 70000 + 12000 * 5);
  EXPECT_TRUE(text == built(many));
}

// A stream that refuses the text: finish and failed tell, the rest is not the
// writer's to report.
TEST(XmlDoc, TheElementWriterReportsAFailedWrite) {
  FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  {
    okuml_writer w(full);
    w.open("a");
    w.attr("k", "v");
    EXPECT_FALSE(w.failed());
    EXPECT_FALSE(w.finish());
    EXPECT_TRUE(w.failed());
  }
  {
    // More than the writer keeps: failed before the end.
    okuml_writer w(full);
    w.open("a");
    const std::string long_value(100000, 'x');
    w.attr("k", long_value.c_str());
    w.open("b");
    EXPECT_TRUE(w.failed());
    EXPECT_FALSE(w.finish());
  }
  std::fclose(full);
}

TEST(XmlDoc, DeclarationFields) {
  okuml_doc *doc = new_okuml();
  char *v = okuml_set_version(doc, "1.0");
  EXPECT_STREQ(v, "1.0");
  okuml_set_encoding(doc, "UTF-8");
  EXPECT_EQ(okuml_set_encoding(doc, nullptr), nullptr);
  EXPECT_EQ(dumped(doc), "<?xml version=\"1.0\"?>");
  delete_okuml(doc);
}

}  // namespace
