/*
 * Feeds short texts to the property-list readers and compares the list each one builds, then
 * builds lists by hand and compares the bytes the writers put out. Lists are compared as the
 * one-line texts made by chain and elems, so order counts as much as content. The fixture resets
 * the lexer switches, the failure point nl_line and the recorded reports before each test, because
 * these are globals that outlive a call. The later tests go through load_plist and dump_plist,
 * which work on whole files in a temporary tree.
 */
#include "runtime/plistfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/memstream.h"
#include "runtime/tests/plist_testutil.h"
#include "testsupport/product_tree.h"
#include "testsupport/stream_text.h"
#include "testsupport/test_hooks.h"

namespace {
using plisttest::chain;
using plisttest::elems;
using plisttest::V;
using testsupport::written_by;

// Runs a reader over the text.
int readtext(int (*reader)(FILE *, plist *), const std::string &text, plist *l) {
  // read_from hands its callback only the stream, so the lambda carries the list along; the
  // reader's own result comes back to the test.
  return testsupport::read_from(text, [&](FILE *fp) { return reader(fp, l); });
}

struct PlistFileTest : ::testing::Test {
  // All of this is process-wide. The two switches make the reader keep comments and empty lines,
  // and nl_line is compared exactly in the failure tests, so a value left by one test would change
  // the outcome of the next.
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    testhooks::clear();
    nlsgetmotgetcomment = 0;
    nlsgetmotgetemptyline = 0;
    nl_line = 0;
  }
};

// An element holding NOM = a"b then ID = 1.
plist *nom_id_list() {
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  // xputprop places a new property at the head of the chain, so ID goes in first to end up behind
  // NOM.
  xputprop(e, "ID", V("1"));
  xputprop(e, "NOM", V("a\"b"));
  return l;
}

// The text of that element: tabs between tokens, the inner quote escaped with a backslash, and an
// empty line after the closing brace. ReadersKeepTheirPropertyOrder reads it back to a"b.
const char NOM_ID_BLOCK[] = "ITEM\t{\n\t\"NOM\"\t\"a\\\"b\"\n\t\"ID\"\t\"1\"\n}\n\n";

TEST_F(PlistFileTest, NsavelistWritesBlocksByteForByte) {
  plist *l = nom_id_list();
  // nsavelist writes the elements only, so this list-level pair must not show in the output.
  xlputprop(l, "LIST", V("not written"));
  // No count can equal -2, so the checks on n also prove that the lambda ran and stored a result.
  int n = -2;
  EXPECT_EQ(written_by([&](FILE *fp) { n = nsavelist(fp, l); }), NOM_ID_BLOCK);
  EXPECT_EQ(n, 1);
  plist *empty = newlist();
  EXPECT_EQ(written_by([&](FILE *fp) { n = nsavelist(fp, empty); }), "");
  EXPECT_EQ(n, 0);
  freelist(l);
  freelist(empty);
}

// nloadlist and gloadlist give an element's properties in the reverse of the text, iloadlist and
// hloadlist in its order: from NOM then ID the first two build {ID=1,NOM=a"b}. Code that saves
// such a list again writes the order its reader left.
TEST_F(PlistFileTest, ReadersKeepTheirPropertyOrder) {
  struct Case {
    int (*reader)(FILE *, plist *);
    const char *props;
  } cases[] = {
      {nloadlist, "{ID=1,NOM=a\"b}"},
      {gloadlist, "{ID=1,NOM=a\"b}"},
      {iloadlist, "{NOM=a\"b,ID=1}"},
      {hloadlist, "{NOM=a\"b,ID=1}"},
  };
  for (const Case &c : cases) {
    plist *l = newlist();
    xputprop(xaddelem(l), "OLD", V("x"));  // new elements go after the existing ones
    // The result counts only the elements read: 2 here, although the list then holds three.
    EXPECT_EQ(readtext(c.reader, std::string(NOM_ID_BLOCK) + NOM_ID_BLOCK, l), 2);
    EXPECT_EQ(elems(l), std::string("{OLD=x} ") + c.props + " " + c.props);
    EXPECT_EQ(l->props, nullptr);
    freelist(l);
  }
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(PlistFileTest, TokensOfAnyKindAndLayout) {
  // Names and values as words, numbers or quoted texts; line layout is free.
  plist *l = newlist();
  // In the first element NOM x, "a b" 12 and -3 "" make three pairs, kept in text order. KEY and N
  // stand outside an element and go to the head of the list's own chain, so N, read last, comes
  // first. The element without pairs still counts, which makes 2.
  EXPECT_EQ(readtext(iloadlist, "KEY \"v\"\nN 12 ITEM { NOM x \"a b\" 12 -3 \"\" } ITEM { }\n", l), 2);
  EXPECT_EQ(chain(l->props), "N=12,KEY=v");
  EXPECT_EQ(elems(l), "{NOM=x,a b=12,-3=} {}");
  freelist(l);
  // "ITEM" is recognised by its exact text: "ITEM{" is a list-level name.
  l = newlist();
  // On the first line ITEM{ is a single word, so it becomes a name and the brace after it the
  // value. On the second line the quotes round ITEM and { make no difference, and an element is
  // opened.
  EXPECT_EQ(readtext(iloadlist, "ITEM{ }\n\"ITEM\" \"{\" }\n", l), 1);
  EXPECT_EQ(chain(l->props), "ITEM{=}");
  EXPECT_EQ(elems(l), "{}");
  freelist(l);
}

TEST_F(PlistFileTest, GloadlistReadsListLevelPairs) {
  plist *l = newlist();
  // gloadlist stores the pair on the list but leaves it out of the count, hence 1. nloadlist
  // refuses the same KEY "v" line, as FailurePoints shows.
  EXPECT_EQ(readtext(gloadlist, "KEY \"v\"\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n", l), 1);
  EXPECT_EQ(chain(l->props), "KEY=v");
  EXPECT_EQ(elems(l), "{NOM=x}");
  freelist(l);
}

TEST_F(PlistFileTest, ReadsTheMemoryStream) {
  testsupport::ProductTree tree;
  std::string path = tree.write("l.lst", "A\t\"1\"\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n");
  FILE *src = memopen(path.c_str());
  // memopen answers with the fixed value NLS_MEMSTREAM, which only some readers take: gloadlist
  // reads from it, while jloadlist returns -1 for it.
  ASSERT_EQ(src, NLS_MEMSTREAM);
  plist *l = newlist();
  // The check for A=1 below would catch a Z that leaked into the first name.
  nlscarlu = 'Z';  // left over from another text: the reader clears it
  EXPECT_EQ(gloadlist(src, l), 1);
  memclose(src);
  EXPECT_EQ(chain(l->props), "A=1");
  EXPECT_EQ(elems(l), "{NOM=x}");
  freelist(l);
}

// ---- failures ----

struct FailCase {
  int (*reader)(FILE *, plist *);
  const char *text;
  int point;           // nl_line afterwards
  const char *report;  // xspace text, "" when nothing is reported
  const char *elems;   // what the list holds afterwards
};

// Each reader in the table returns -1 on bad text but keeps what it had built so far: after ITEM {
// "A" "1" with no closing brace the list still holds {A=1}. They differ in how they tell the
// place. nloadlist and iloadlist make a report and leave nl_line at 0, gloadlist sets nl_line and
// reports nothing, and hloadlist does both.
TEST_F(PlistFileTest, FailurePoints) {
  const FailCase cases[] = {
      {nloadlist, "KEY \"v\"\n", 0, "nloadlist: error", ""},
      {nloadlist, "ITEM x\n", 0, "nloadlist: error", ""},
      {nloadlist, "ITEM {\n\"A\" \"1\"\n", 0, "nloadlist: error", "{A=1}"},
      {nloadlist, "ITEM {\n\"A\" \"1\"\n\"B\" }\n", 0, "nloadlist: error", "{A=1}"},
      {iloadlist, "KEY\n", 0, "iloadlist error", ""},
      {iloadlist, "ITEM {\n\"A\" \"1\" \"B\"\n", 0, "iloadlist error", "{A=1}"},
      {gloadlist, "KEY\n", 117, "", ""},
      {gloadlist, "ITEM x\n", 125, "", ""},
      {gloadlist, "ITEM\n", 125, "", ""},
      {gloadlist, "ITEM {\n\"A\" \"1\"\n", 130, "", "{A=1}"},
      {gloadlist, "ITEM {\n\"A\" \"1\" \"B\" }\n", 135, "", "{A=1}"},
      {gloadlist, "ITEM {\n\"A\" \"1\" \"B\"\n", 135, "", "{A=1}"},
      {gloadlist, "ITEM { \"\" \"1\" }\n", 139, "", "{}"},
      {gloadlist, "\"\" \"1\"\n", 121, "", ""},
      {hloadlist, "KEY\n", 355, "hloadlist error", ""},
      {hloadlist, "\"\" \"1\"\n", 358, "hloadlist error", ""},
      {hloadlist, "ITEM\n", 361, "hloadlist error", ""},
      {hloadlist, "ITEM x\n", 361, "hloadlist error", ""},
      {hloadlist, "ITEM {\n\"A\" \"1\"\n", 366, "hloadlist error", "{A=1}"},
      {hloadlist, "ITEM {\n\"A\" \"1\" \"B\" }\n", 373, "hloadlist error", "{A=1}"},
      {hloadlist, "ITEM { \"\" \"1\" }\n", 377, "hloadlist error", "{}"},
  };
  for (const FailCase &c : cases) {
    SCOPED_TRACE(c.text);
    // Reports and nl_line outlive a row, so what the row before left would be taken for the work
    // of this reader.
    testhooks::clear();
    nl_line = 0;
    plist *l = newlist();
    EXPECT_EQ(readtext(c.reader, c.text, l), -1);
    EXPECT_EQ(nl_line, c.point);
    if (*c.report) {
      // An ASSERT, because the next lines index the first report.
      ASSERT_EQ(testhooks::reports().size(), 1u);
      EXPECT_EQ(testhooks::reports()[0].text, c.report);
      // The key is NLOADLIST whichever of the readers reports.
      EXPECT_EQ(testhooks::reports()[0].key, "NLOADLIST");
    } else {
      EXPECT_TRUE(testhooks::reports().empty());
    }
    EXPECT_EQ(elems(l), c.elems);
    freelist(l);
  }
}

TEST_F(PlistFileTest, GloadlistLogsBadEnd) {
  testsupport::ProductTree tree;
  ASSERT_EQ(log_init(0, "plisttest", "OKU", "plisttest", 1), 0);  // debug: the error stream
  plist *l = newlist();
  testing::internal::CaptureStderr();
  EXPECT_EQ(readtext(gloadlist, "ITEM x\n", l), -1);
  std::string err = testing::internal::GetCapturedStderr();
  // The number is the point of the ITEM x row in FailurePoints, so the two expectations change
  // together. That test opens no log and finds 125 still in nl_line afterwards.
  EXPECT_NE(err.find("E00010010 gloadlist [L125]: bad end\n"), std::string::npos) << err;
  EXPECT_EQ(nl_line, 0);  // printed once, then cleared
  freelist(l);
}

// ---- comments and empty lines ----

TEST_F(PlistFileTest, CommentsAndEmptyLinesRoundTrip) {
  testsupport::ProductTree tree;
  nlsgetmotgetcomment = 1;
  nlsgetmotgetemptyline = 1;
  std::string path = tree.write("a.lst", "# first\n\nA\t\"v\"\n");
  plist *l = newlist();
  // load_plist and dump_plist return -1 for success and 0 for failure, whereas -1 from the stream
  // readers is a failure.
  ASSERT_EQ(load_plist(l, path.c_str()), -1);
  // Each list-level line goes to the head of the chain, so the last line of the file comes first
  // here and the save writes the lines turned round.
  EXPECT_EQ(chain(l->props), "A=v,NLS_EMPTYLINE=1,NLS_COMMENT=# first");
  ASSERT_EQ(dump_plist(l, path.c_str()), -1);
  EXPECT_EQ(tree.read("a.lst"), "A\t\"v\"\n\n# first\n");
  freelist(l);
}

TEST_F(PlistFileTest, BlockSeparatorIsNotKeptAsAnEmptyLine) {
  // A file with blocks, loaded and saved with both switches set, comes back
  // unchanged instead of gaining an empty line per element at each save.
  testsupport::ProductTree tree;
  nlsgetmotgetcomment = 1;
  nlsgetmotgetemptyline = 1;
  const std::string text =
      "K\t\"v\"\n\n# note\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\nITEM\t{\n\t\"NOM\"\t\"y\"\n}\n\n";
  std::string path = tree.write("b.lst", text);
  plist *l = newlist();
  // One load and save reverses the list-level lines, so it takes two to get the first text back:
  // K, empty line, note becomes note, empty line, K and then K, empty line, note.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(load_plist(l, path.c_str()), -1);
    EXPECT_EQ(elems(l), "{NOM=x} {NOM=y}");
    ASSERT_EQ(chain(l->props), round == 0 ? "NLS_COMMENT=# note,NLS_EMPTYLINE=1,K=v"
                                          : "K=v,NLS_EMPTYLINE=1,NLS_COMMENT=# note");
    ASSERT_EQ(dump_plist(l, path.c_str()), -1);
    // A load replaces the elements but keeps the list-level properties, so the next round would
    // find these still in the chain.
    razlprops(l);
  }
  EXPECT_EQ(tree.read("b.lst"), text);
  freelist(l);
}

TEST_F(PlistFileTest, OnlyTheEmptyLineRightAfterABlockIsDropped) {
  // Hand-edited files: their blank lines survive a load and a save; only the
  // separator the writers put after each "}" is not kept.
  const struct {
    // text is loaded, props is the list-level chain it must give, and saved is the file after the
    // dump. The block stands first in each text and last in each saved, since list-level lines are
    // written before the elements.
    const char *name, *text, *props, *saved;
  } cases[] = {
      {"separator", "ITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\nK\t\"v\"\n", "K=v",
       "K\t\"v\"\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n"},
      {"after a comment", "ITEM\t{\n\t\"NOM\"\t\"x\"\n}\n# c\n\nK\t\"v\"\n",
       "K=v,NLS_EMPTYLINE=1,NLS_COMMENT=# c",
       "K\t\"v\"\n\n# c\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n"},
      {"after the separator and a comment",
       "ITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n# c\n\nK\t\"v\"\n",
       "K=v,NLS_EMPTYLINE=1,NLS_COMMENT=# c",
       "K\t\"v\"\n\n# c\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n"},
      {"a second one", "ITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n\nK\t\"v\"\n",
       "K=v,NLS_EMPTYLINE=1", "K\t\"v\"\n\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n"},
      {"after a pair", "ITEM\t{\n\t\"NOM\"\t\"x\"\n}\nK\t\"v\"\n\n", "NLS_EMPTYLINE=1,K=v",
       "\nK\t\"v\"\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n"},
  };
  // In the row "a second one" two empty lines follow the brace: the first is the separator and
  // goes, the second stays as NLS_EMPTYLINE. In "after a comment" the comment stands between the
  // brace and the empty line, so that line is kept too.
  nlsgetmotgetcomment = 1;
  nlsgetmotgetemptyline = 1;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ProductTree tree;
    std::string path = tree.write("h.lst", c.text);
    plist *l = newlist();
    ASSERT_EQ(load_plist(l, path.c_str()), -1);
    EXPECT_EQ(elems(l), "{NOM=x}");
    EXPECT_EQ(chain(l->props), c.props);
    ASSERT_EQ(dump_plist(l, path.c_str()), -1);
    EXPECT_EQ(tree.read("h.lst"), c.saved);
    freelist(l);
  }
}

TEST_F(PlistFileTest, GsavelistWritesEveryKindOfLine) {
  plist *l = newlist();
  xlputprop(l, "B", V("x\\y"));
  xlputprop(l, NLS_EMPTYLINE, V("1"));
  xlputprop(l, NLS_COMMENT, V("# top"));
  // A null value is written as "", so a reader brings it back as an empty text and no longer as
  // null.
  xlputprop(l, "A", nullptr);
  plist_elem *e = xaddelem(l);
  // xaddprop appends at the tail, so the element's lines are written in the order given here,
  // while the list-level ones above come out last put first.
  xaddprop(e, "NOM", V("n"));
  xaddprop(e, NLS_COMMENT, V("# in \"q\""));
  xaddprop(e, NLS_EMPTYLINE, V("1"));
  xaddprop(e, "Z", nullptr);
  int n = -2;
  // A comment keeps its own form, without quotes round it, but quotes inside it are escaped as in
  // a value. Within an element it gets the leading tab, and the empty line does not.
  EXPECT_EQ(written_by([&](FILE *fp) { n = gsavelist(fp, l); }),
            "A\t\"\"\n# top\n\nB\t\"x\\\\y\"\n"
            "ITEM\t{\n\t\"NOM\"\t\"n\"\n\t# in \\\"q\\\"\n\n\t\"Z\"\t\"\"\n}\n\n");
  EXPECT_EQ(n, 1);
  // nsavelist knows nothing of pseudo-properties: they are pairs to it.
  EXPECT_EQ(written_by([&](FILE *fp) { nsavelist(fp, l); }),
            "ITEM\t{\n\t\"NOM\"\t\"n\"\n\t\"NLS_COMMENT\"\t\"# in \\\"q\\\"\"\n"
            "\t\"NLS_EMPTYLINE\"\t\"1\"\n\t\"Z\"\t\"\"\n}\n\n");
  freelist(l);
}

TEST_F(PlistFileTest, NamesThatAreNotPlainWordsAreQuoted) {
  // Written bare, these would read back as other tokens; quoted they come back.
  plist *l = newlist();
  const char *names[] = {"two words", "\"q", "#c", "1a", "-", "--7x", "a\\b"};
  for (const char *n : names) xlputprop(l, n, V("v"));
  // 12 and -x each read back as one token and are written bare, as a\b is, with its backslash left
  // single. The names 1a, - and --7x get quotes.
  xlputprop(l, "12", V("v"));
  xlputprop(l, "-x", V("v"));
  // Inside an element even a plain name such as NOM is quoted, so here only the escapes are of
  // interest.
  xputprop(xaddelem(l), "a\"b\\c", V("1"));
  std::string text = written_by([&](FILE *fp) { gsavelist(fp, l); });
  EXPECT_EQ(text,
            "-x\t\"v\"\n12\t\"v\"\na\\b\t\"v\"\n\"--7x\"\t\"v\"\n\"-\"\t\"v\"\n\"1a\"\t\"v\"\n"
            "\"#c\"\t\"v\"\n\"\\\"q\"\t\"v\"\n\"two words\"\t\"v\"\n"
            "ITEM\t{\n\t\"a\\\"b\\\\c\"\t\"1\"\n}\n\n");
  plist *back = newlist();
  EXPECT_EQ(readtext(gloadlist, text, back), 1);
  // Writing and reading each turn the order round, so the chain comes back in the order the names
  // were put: "two words" first, -x last.
  EXPECT_EQ(chain(back->props), "two words=v,\"q=v,#c=v,1a=v,-=v,--7x=v,a\\b=v,12=v,-x=v");
  EXPECT_EQ(elems(back), "{a\"b\\c=1}");
  freelist(l);
  freelist(back);
}

TEST_F(PlistFileTest, LongValuesAreWrittenWhole) {
  plist *l = newlist();
  std::string value(3000, 'v');
  // The escape makes the written text 3001 characters for a value of 3000, so room reckoned from
  // the value's length alone would be one short.
  value[10] = '"';
  xputprop(xaddelem(l), "K", V(value.c_str()));
  std::string text = written_by([&](FILE *fp) { nsavelist(fp, l); });
  std::string quoted = value;
  quoted.replace(10, 1, "\\\"");
  EXPECT_EQ(text, "ITEM\t{\n\t\"K\"\t\"" + quoted + "\"\n}\n\n");
  freelist(l);
}

// ---- line files ----

TEST_F(PlistFileTest, JloadlistOneElementPerLine) {
  plist *l = newlist();
  // jloadlist drops the elements the list held, unlike the token readers, which add after them.
  xputprop(xaddelem(l), "OLD", V("gone"));
  std::string text = "one\n\nthree";
  // The empty line and the last line, which has no newline, both count, which gives 3.
  FILE *fp = fmemopen(text.data(), text.size(), "r");
  EXPECT_EQ(jloadlist(fp, l, "L"), 3);
  std::fclose(fp);
  EXPECT_EQ(elems(l), "{L=one} {L=} {L=three}");

  // A line of exactly 1023 characters is one element; a longer one gives several.
  std::string exact(1023, 'a'), longer(1500, 'b');
  text = exact + "\n" + longer + "\nend\n";
  fp = fmemopen(text.data(), text.size(), "r");
  // The 1500 characters split into 1023 and 477, so three lines give four elements.
  EXPECT_EQ(jloadlist(fp, l, "L"), 4);
  std::fclose(fp);
  EXPECT_EQ(elems(l), "{L=" + exact + "} {L=" + std::string(1023, 'b') + "} {L=" + std::string(477, 'b') +
                          "} {L=end}");

  // nl_line tells the refusals apart: 281 for a missing stream and list, 292 for an empty property
  // name.
  EXPECT_EQ(jloadlist(nullptr, nullptr, "L"), -1);
  EXPECT_EQ(nl_line, 281);
  nl_line = 0;
  text = "x\n";
  fp = fmemopen(text.data(), text.size(), "r");
  EXPECT_EQ(jloadlist(fp, l, ""), -1);
  std::fclose(fp);
  EXPECT_EQ(nl_line, 292);
  EXPECT_EQ(jloadlist(NLS_MEMSTREAM, l, "L"), -1);
  freelist(l);
}

TEST_F(PlistFileTest, JsavelistWritesAnEmptyLineForAMissingValue) {
  plist *l = newlist();
  // Handing back the element from the call before keeps the three in order; null starts the list.
  plist_elem *e = xpielem(nullptr, l);
  xputprop(e, "L", V("a b"));
  e = xpielem(e, l);
  // This element has no L. Its empty line keeps lines and elements in step, and it is counted, so
  // n is 3.
  xputprop(e, "OTHER", V("x"));
  e = xpielem(e, l);
  xputprop(e, "L", V("c"));
  int n = -2;
  EXPECT_EQ(written_by([&](FILE *fp) { n = jsavelist(fp, l, "L"); }), "a b\n\nc\n");
  EXPECT_EQ(n, 3);
  freelist(l);
}

// ---- whole files ----

TEST_F(PlistFileTest, LoadAndDumpReverseListLevelLines) {
  testsupport::ProductTree tree;
  std::string path = tree.write("p.lst", "A\t\"1\"\nB\t\"2\"\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n");
  plist *l = newlist();
  xputprop(xaddelem(l), "NOM", V("replaced"));
  xlputprop(l, "KEEP", V("k"));
  ASSERT_EQ(load_plist(l, path.c_str()), -1);
  EXPECT_EQ(elems(l), "{NOM=x}");
  EXPECT_EQ(chain(l->props), "B=2,A=1,KEEP=k");
  // Without this KEEP would be written to the file as well.
  razlprops(l);
  ASSERT_EQ(load_plist(l, path.c_str()), -1);
  ASSERT_EQ(dump_plist(l, path.c_str()), -1);
  EXPECT_EQ(tree.read("p.lst"), "B\t\"2\"\nA\t\"1\"\nITEM\t{\n\t\"NOM\"\t\"x\"\n}\n\n");
  freelist(l);
}

TEST_F(PlistFileTest, LoadFailures) {
  testsupport::ProductTree tree;
  plist *l = newlist();
  xputprop(xaddelem(l), "NOM", V("stays"));
  // A file that cannot be opened leaves the list as it was. One that opens but holds bad text has
  // already cost the old elements, and the part read stays in their place.
  EXPECT_EQ(load_plist(l, tree.path("missing.lst").c_str()), 0);
  EXPECT_EQ(elems(l), "{NOM=stays}");
  EXPECT_EQ(load_plist(nullptr, tree.path("missing.lst").c_str()), 0);
  std::string bad = tree.write("bad.lst", "ITEM {\n\"A\" \"1\"\n");
  EXPECT_EQ(load_plist(l, bad.c_str()), 0);
  EXPECT_EQ(elems(l), "{A=1}");
  // The report's text shows that load_plist reads through iloadlist, which is why elements keep
  // the property order of the file.
  EXPECT_TRUE(testhooks::reported("iloadlist error"));
  freelist(l);
}

TEST_F(PlistFileTest, DumpCreatesMode0644AndReportsFailure) {
  testsupport::ProductTree tree;
  // With the mask at 0 no permission bit is taken away, so the file shows exactly the mode that
  // dump_plist asks for.
  mode_t old = umask(0);
  plist *l = nom_id_list();
  std::string path = tree.path("new.lst");
  ASSERT_EQ(dump_plist(l, path.c_str()), -1);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(tree.read("new.lst"), NOM_ID_BLOCK);

  EXPECT_EQ(dump_plist(l, tree.path("no/such/dir.lst").c_str()), 0);
  EXPECT_EQ(nl_line, 396);
  nl_line = 0;
  // Writes to /dev/full fail for lack of space, and with buffered output this may show only at the
  // flush or close, so the result of that step has to count.
  EXPECT_EQ(dump_plist(l, "/dev/full"), 0);  // written data that never reached the file
  EXPECT_EQ(nl_line, 396);
  freelist(l);
}

}  // namespace
