#include "runtime/xmlsax.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "testsupport/product_tree.h"

namespace {

// Records every event as one line of text: "open a b=1 c=2", "close a",
// "text x", "comment  a-b ", "pi pi" or "pi pi|data", "cdata x<y".
struct Recorder {
  std::vector<std::string> events;
  int stop_at = -1;  // stop with stop_status when this event is recorded
  int stop_status = 0;

  void add(okuml_sax *sax, std::string e) {
    events.push_back(std::move(e));
    if (static_cast<int>(events.size()) == stop_at) okuml_sax_stop(sax, stop_status);
  }
  static int open(okuml_sax *sax, const char *name, char **attrs, void *data) {
    std::string e = std::string("open ") + name;
    if (attrs) {
      for (char **p = attrs; p[0]; p += 2) {
        e += std::string(" ") + p[0] + "=" + p[1];
        xmfree(p[0]);
        xmfree(p[1]);
      }
      xmfree(attrs);
    }
    static_cast<Recorder *>(data)->add(sax, e);
    return 0;
  }
  static int close(okuml_sax *sax, const char *name, void *data) {
    static_cast<Recorder *>(data)->add(sax, std::string("close ") + name);
    return 0;
  }
  static int text(okuml_sax *sax, const char *t, void *data) {
    static_cast<Recorder *>(data)->add(sax, std::string("text ") + t);
    return 0;
  }
  static int comment(okuml_sax *sax, const char *t, void *data) {
    static_cast<Recorder *>(data)->add(sax, std::string("comment ") + t);
    return 0;
  }
  static int pi(okuml_sax *sax, const char *target, const char *d, void *data) {
    std::string e = std::string("pi ") + target;
    if (d) e += std::string("|") + d;
    static_cast<Recorder *>(data)->add(sax, e);
    return 0;
  }
  static int cdata(okuml_sax *sax, const char *t, void *data) {
    static_cast<Recorder *>(data)->add(sax, std::string("cdata ") + t);
    return 0;
  }
  void install(okuml_sax *sax) {
    okuml_sax_set_tag_hdlr(sax, open, close, this);
    okuml_sax_set_inside_text_hdlr(sax, text, this);
    okuml_sax_set_comment_hdlr(sax, comment, this);
    okuml_sax_set_process_instr_hdlr(sax, pi, this);
    okuml_sax_set_cdata_hdlr(sax, cdata, this);
  }
};

struct Outcome {
  int status;
  int line;
  std::vector<std::string> events;
};

Outcome parse_memory(const std::string &doc, Recorder rec = {}) {
  okuml_sax *sax = okuml_new_sax(nullptr, nullptr, doc.c_str());
  EXPECT_NE(sax, nullptr);
  rec.install(sax);
  int status = okuml_sax_parse(sax);
  Outcome out{status, sax->line, rec.events};
  okuml_delete_sax(sax);
  return out;
}

using Events = std::vector<std::string>;

struct Case {
  const char *input;
  int status;
  Events events;
};

// Well-formed documents and the events they give, in order.
const Case kEventCases[] = {
    {"", 0, {}},
    {" \t\r\n ", 0, {}},
    {"<a>x</a>", 0, {"open a", "text x", "close a"}},
    {"<a b='1' c = '2'/>", 0, {"open a b=1 c=2", "close a"}},
    {"<a b=\"x'>y\">", 0, {"open a b=x'>y"}},
    {"<a b>", 0, {"open a"}},
    {"<a b c='1'>", 0, {"open a bc=1"}},
    {"<a ='1' b='2'>", 0, {"open a b=2"}},
    {"<a b='1'x c='2'>", 0, {"open a b=1 c=2"}},
    {"<a b='1' b='2'>", 0, {"open a b=1 b=2"}},
    {"< a\n>", 0, {"open a"}},
    {"<a b=''/>", 0, {"open a b=", "close a"}},
    {"</a >", 0, {"close a"}},
    {"</ a\n>", 0, {"close a"}},
    {"</>", 0, {"close "}},
    {"<!-- a-b -->", 0, {"comment  a-b "}},
    {"<!---->", 0, {"comment "}},
    {"<![CDATA[x<y]]>", 0, {"cdata x<y"}},
    {"<![CDATA[]]>", 0, {"cdata "}},
    // Only "]]>" ends a section.
    {"<![CDATA[a]b]]>", 0, {"cdata a]b"}},
    {"<![CDATA[a]]b]>]]>", 0, {"cdata a]]b]>"}},
    {"<![CDATA[a]]]>", 0, {"cdata a]"}},
    {"<?pi?>", 0, {"pi pi"}},
    {"<?pi a b ?>", 0, {"pi pi|a b "}},
    {"<?xml version='1.0'?>", 0, {"pi xml|version='1.0'"}},
    {"<?pi?x d?>", 0, {"pi pi| d"}},
    {"<?pi ?>", 0, {"pi pi|"}},
    {"x > y<a/>", 0, {}},
    {"<a>x</a> > <b/>", 0, {"open a", "text x", "close a"}},
    {"before<a/>after", 0, {"text before", "open a", "close a"}},
    {"<a>&amp;&lt;</a>", 0, {"open a", "text &amp;&lt;", "close a"}},
    {"<a>\xff</a>", 0, {"open a", "text \xff", "close a"}},
    {"<a/><", 0, {"open a", "close a"}},
    {"<a/><!", 0, {"open a", "close a"}},
    {"<a>x<!--c-->y</a>", 0, {"open a", "text x", "comment c", "text y", "close a"}},
};

TEST(XmlSax, EventSequences) {
  for (const auto &c : kEventCases) {
    SCOPED_TRACE(c.input);
    Outcome out = parse_memory(c.input);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.events, c.events);
  }
}

// Every syntax error ends the parse with 2; events before it stay delivered and
// nothing after it is.
const Case kSyntaxErrors[] = {
    {"<a b=1>", 2, {}},
    {"<a b='1'c='2'>", 2, {}},
    {"<a=b>", 2, {}},
    {"<>", 2, {}},
    {"< />", 2, {}},
    {"<a/ >", 2, {}},
    {"<a<b>", 2, {}},
    {"<a b='1", 2, {}},
    {"<a", 2, {}},
    {"</a b>", 2, {}},
    {"</a<", 2, {}},
    {"</a", 2, {}},
    {"<!DOCTYPE x>", 2, {}},
    {"<!-x-->", 2, {}},
    {"<!-- a--b -->", 2, {}},
    {"<!-- a --->", 2, {}},
    {"<!-- a", 2, {}},
    {"<!-- a-", 2, {}},
    {"<![CDATA[a]]", 2, {}},
    {"<![CDATA[a]", 2, {}},
    {"<![CDAT[a]]>", 2, {}},
    {"<![CDATAa]]>", 2, {}},
    {"<![CDATA[a", 2, {}},
    {"<?pi", 2, {}},
    {"<?pi?", 2, {}},
    {"<?pi a?b?>", 2, {}},
    {"<?pi a", 2, {}},
    {"<a>x<b>y</b z><c/>", 2, {"open a", "text x", "open b", "text y"}},
    {"<a/>t<!x><b/>", 2, {"open a", "close a", "text t"}},
};

TEST(XmlSax, SyntaxErrors) {
  for (const auto &c : kSyntaxErrors) {
    SCOPED_TRACE(c.input);
    Outcome out = parse_memory(c.input);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.events, c.events);
  }
}

// Leading and trailing blanks go, every inner run of blanks becomes its last
// blank; text after the last markup is never reported.
TEST(XmlSax, BlankFolding) {
  const struct {
    const char *input;
    const char *text;
  } cases[] = {
      {"<a>a \n b</a>", "a b"},
      {"<a>a \nb</a>", "a\nb"},
      {"<a>\n\t  a\tb  \r\n</a>", "a\tb"},
      {"<a>one  two\t\tthree</a>", "one two\tthree"},
      {"<a>x\r\ny</a>", "x\ny"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    Outcome out = parse_memory(c.input);
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[1], std::string("text ") + c.text);
  }
  EXPECT_EQ(parse_memory("<a/>  trailing text").events, (Events{"open a", "close a"}));
  EXPECT_EQ(parse_memory("<a>  \n\t </a>").events, (Events{"open a", "close a"}));
}

TEST(XmlSax, CommentAndCdataKeepTheirBlanks) {
  EXPECT_EQ(parse_memory("<!--\n a  b \n-->").events, (Events{"comment \n a  b \n"}));
  EXPECT_EQ(parse_memory("<![CDATA[ a  b ]]>").events, (Events{"cdata  a  b "}));
}

TEST(XmlSax, HandlerStopStatus) {
  // A tag handler that stops with 4: nothing further is read or delivered.
  Recorder rec;
  rec.stop_at = 1;
  rec.stop_status = 4;
  Outcome out = parse_memory("<a><b/>text<c/></a>", rec);
  EXPECT_EQ(out.status, 4);
  EXPECT_EQ(out.events, (Events{"open a"}));

  // The empty-element tag being read is finished: its close event still comes.
  rec.stop_at = 1;
  out = parse_memory("<a/><b/>", rec);
  EXPECT_EQ(out.status, 4);
  EXPECT_EQ(out.events, (Events{"open a", "close a"}));

  // A text handler that stops at "<": the markup after it is still read.
  rec.stop_at = 2;
  out = parse_memory("<a>x<b/><c/></a>", rec);
  EXPECT_EQ(out.status, 4);
  EXPECT_EQ(out.events, (Events{"open a", "text x", "open b", "close b"}));

  // A syntax error in the construct that follows replaces the handler's status.
  rec.stop_at = 2;
  out = parse_memory("<a>x<b<", rec);
  EXPECT_EQ(out.status, 2);
  EXPECT_EQ(out.events, (Events{"open a", "text x"}));
}

TEST(XmlSax, StatusIsNotResetByAParse) {
  const char *doc = "<a/><b/>";
  okuml_sax *sax = okuml_new_sax(nullptr, nullptr, doc);
  ASSERT_NE(sax, nullptr);
  Recorder rec;
  rec.install(sax);
  okuml_sax_stop(sax, 7);
  // The first character is still taken (here the whole first tag), then it stops.
  EXPECT_EQ(okuml_sax_parse(sax), 7);
  EXPECT_EQ(rec.events, (Events{"open a", "close a"}));
  okuml_delete_sax(sax);
}

TEST(XmlSax, MissingHandlersDropEvents) {
  const char *doc = "<a k='v'>t<!--c--><?p d?><![CDATA[x]]><b/></a>";
  okuml_sax *sax = okuml_new_sax(nullptr, nullptr, doc);
  ASSERT_NE(sax, nullptr);
  Recorder rec;
  okuml_sax_set_cdata_hdlr(sax, Recorder::cdata, &rec);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec.events, (Events{"cdata x"}));
  okuml_delete_sax(sax);

  // Only a close handler: the attribute texts are not leaked.
  sax = okuml_new_sax(nullptr, nullptr, doc);
  Recorder rec2;
  okuml_sax_set_tag_hdlr(sax, nullptr, Recorder::close, &rec2);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec2.events, (Events{"close b", "close a"}));
  okuml_delete_sax(sax);
}

TEST(XmlSax, LineCounting) {
  const struct {
    const char *input;
    int line;
  } cases[] = {
      {"", 1},
      {"\n\n<a/>", 3},
      {"<a\nb='x\ny'\n/>", 3},         // line feeds in a value are not counted
      {"<!--\n\n--><?p\n?><![CDATA[\n]]>", 1},
      {"</a\n\n>", 3},
      {"<a>\n<b\n<c/>", 3},             // stopped at the syntax error
      {"x\ny\n>\n\n", 3},               // stopped at the stray ">"
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parse_memory(c.input).line, c.line);
  }
}

TEST(XmlSax, SourcesFileStreamMemory) {
  testsupport::ProductTree tree;
  const std::string doc = "<?xml version=\"1.0\"?>\n<a k='v'>\n  text\n</a>\n";
  const Events expected{"pi xml|version=\"1.0\"", "open a k=v", "text text", "close a"};
  std::string path = tree.write("doc.xml", doc);

  // File by path.
  okuml_sax *sax = okuml_new_sax(path.c_str(), nullptr, "ignored");
  ASSERT_NE(sax, nullptr);
  EXPECT_EQ(sax->ownfile, 1);
  EXPECT_EQ(sax->line, 0);
  Recorder rec;
  rec.install(sax);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec.events, expected);
  EXPECT_EQ(sax->line, 5);
  okuml_delete_sax(sax);

  // The caller's stream is rewound first and left open.
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 10, SEEK_SET);
  sax = okuml_new_sax(nullptr, f, "ignored");
  ASSERT_NE(sax, nullptr);
  EXPECT_EQ(sax->ownfile, 0);
  Recorder rec2;
  rec2.install(sax);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec2.events, expected);
  okuml_delete_sax(sax);
  std::rewind(f);
  EXPECT_EQ(std::fgetc(f), '<');
  std::fclose(f);

  // A stream may carry NUL bytes as ordinary text; a memory text ends at its NUL.
  std::string with_nul("<a>x\0y</a>", 10);
  f = std::tmpfile();
  std::fwrite(with_nul.data(), 1, with_nul.size(), f);
  sax = okuml_new_sax(nullptr, f, nullptr);
  Recorder rec3;
  rec3.install(sax);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec3.events, (Events{"open a", "text x", "close a"}));  // the text is "x\0y"
  okuml_delete_sax(sax);
  std::fclose(f);
  Outcome cut = parse_memory(with_nul.c_str());
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.events, (Events{"open a"}));

  // No usable source.
  EXPECT_EQ(okuml_new_sax(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(okuml_new_sax(tree.path("absent.xml").c_str(), nullptr, "<a/>"), nullptr);
}

// The text read from a stream whatever its buffer (none, 1, 3, 7, 64 and 4096
// bytes) gives the status, events and lines of the same text in memory.
void expect_streams_parse_as(const std::string &doc, const Outcome &want) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{64}, size_t{4096}}) {
    SCOPED_TRACE(size);
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::vector<char> buffer(size ? size : 1);
    if (size)
      std::setvbuf(f, buffer.data(), _IOFBF, size);
    else
      std::setvbuf(f, nullptr, _IONBF, 0);
    std::fwrite(doc.data(), 1, doc.size(), f);
    okuml_sax *sax = okuml_new_sax(nullptr, f, nullptr);
    ASSERT_NE(sax, nullptr);
    Recorder rec;
    rec.install(sax);
    EXPECT_EQ(okuml_sax_parse(sax), want.status);
    EXPECT_EQ(rec.events, want.events);
    EXPECT_EQ(sax->line, want.line);
    okuml_delete_sax(sax);
    std::fclose(f);
  }
}

// A stream's attribute values are taken from what the stream holds read, whatever its
// buffer: values that run over several fillings of it, a quote at its end, the other
// quote inside, empty and long values, a value with a newline, a value the file's end
// cuts. Every buffer size gives the events and lines of the same text in memory.
TEST(XmlSax, StreamValuesAcrossTheStreamsBuffer) {
  const std::string doc = "<r a='x\"y' b=\"p'q\" c='' d='" + std::string(300, 'v') +
                          "'>\n<s e='1\n2' f=\"'\"/><t g='&amp;'></t></r><u h='cut";
  const Outcome want = parse_memory(doc);
  ASSERT_EQ(want.status, 2);
  ASSERT_EQ(want.events.size(), 6u);
  EXPECT_EQ(want.events[0], "open r a=x\"y b=p'q c= d=" + std::string(300, 'v'));
  EXPECT_EQ(want.events[1], "open s e=1\n2 f='");
  expect_streams_parse_as(doc, want);
  // A memory text that ends inside a value leaves the cursor on its end: a second
  // parse finds nothing more.
  okuml_sax *cut = okuml_new_sax(nullptr, nullptr, "<a k='v");
  Recorder none;
  none.install(cut);
  EXPECT_EQ(okuml_sax_parse(cut), 2);
  EXPECT_EQ(okuml_sax_parse(cut), 2);  // the status stays as it was set
  EXPECT_TRUE(none.events.empty());
  okuml_delete_sax(cut);
  // Without a tag handler the values are passed over, the rest still read.
  okuml_sax *sax = okuml_new_sax(nullptr, nullptr, "<a k='<b>'/>x<c/>");
  Recorder rec;
  okuml_sax_set_inside_text_hdlr(sax, Recorder::text, &rec);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec.events, (Events{"text x"}));
  okuml_delete_sax(sax);
}

TEST(XmlSax, StreamNamesAcrossTheStreamsBuffer) {
  // Element, attribute and closing names longer than the stream's buffer, names
  // ended by each byte that ends one, a byte after a value that no blank parts from
  // a next name (dropped), and a name cut by the end.
  const std::string element(150, 'e'), attribute(90, 'n');
  const std::string doc = "<" + element + " " + attribute + "='1'\tb\n=\"2\" c='3'y/>\n<ns:a-b.c_d\r>" +
                          "<z /><q></" + element + " ></q\n></ns:a-b.c_d>" + "<y" + element;
  const Outcome want = parse_memory(doc);
  ASSERT_EQ(want.status, 2);
  ASSERT_EQ(want.events.size(), 9u);
  EXPECT_EQ(want.events[0], "open " + element + " " + attribute + "=1 b=2 c=3");
  EXPECT_EQ(want.events[1], "close " + element);
  EXPECT_EQ(want.events[2], "open ns:a-b.c_d");
  EXPECT_EQ(want.events[6], "close " + element);
  expect_streams_parse_as(doc, want);
  // A memory text that ends inside a name leaves the cursor on its end.
  for (const char *cut : {"<abc", "<a bcd", "<a></abc"}) {
    SCOPED_TRACE(cut);
    okuml_sax *sax = okuml_new_sax(nullptr, nullptr, cut);
    Recorder rec;
    rec.install(sax);
    EXPECT_EQ(okuml_sax_parse(sax), 2);
    EXPECT_EQ(*sax->mem, '\0');
    okuml_delete_sax(sax);
  }
}

TEST(XmlSax, MemoryCursorContinuesAfterAStop) {
  // A stray ">" ends the parse; the next parse of the same text starts after it.
  const char *doc = "<a/>>\n<b/>";
  okuml_sax *sax = okuml_new_sax(nullptr, nullptr, doc);
  Recorder rec;
  rec.install(sax);
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec.events, (Events{"open a", "close a"}));
  EXPECT_EQ(okuml_sax_parse(sax), 0);
  EXPECT_EQ(rec.events, (Events{"open a", "close a", "open b", "close b"}));
  EXPECT_EQ(sax->line, 2);
  okuml_delete_sax(sax);
}

TEST(XmlSax, NullParser) {
  EXPECT_EQ(okuml_sax_parse(nullptr), 2);
  okuml_sax_stop(nullptr, 1);
  okuml_sax_set_tag_hdlr(nullptr, nullptr, nullptr, nullptr);
  okuml_delete_sax(nullptr);
}

TEST(XmlSax, LongTokens) {
  // Names, values and texts have no size limit.
  std::string big(200000, 'v');
  std::string doc = "<" + std::string(5000, 'n') + " k='" + big + "'>" + big + "</x>";
  Outcome out = parse_memory(doc);
  ASSERT_EQ(out.events.size(), 3u);
  EXPECT_EQ(out.events[0], "open " + std::string(5000, 'n') + " k=" + big);
  EXPECT_EQ(out.events[1], "text " + big);
}

}  // namespace
