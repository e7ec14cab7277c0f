/*
 * Checks the xregex compiler and matcher, mostly through tables with one case per row. A test
 * compiles with xregcmp, matches with xregex or xregxec, compares the outcome and releases the
 * program with xmfree. Error texts arrive through the global pxregexerror: an ErrorHook points it
 * at record_error, which appends to the list behind errors(), so the hook must exist before the
 * call whose message is checked. Some tests read the compiled program's bytes and fields directly
 * and fail when its layout changes, even if matching still works. The last tests run whole line
 * patterns through check_lines.
 */
#include "runtime/xregex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory.h"

namespace {

// The list is static because the hook is a bare function pointer and can carry no state of its
// own.
std::vector<std::string> &errors() {
  static std::vector<std::string> e;
  return e;
}
void record_error(const char *msg) { errors().push_back(msg); }

// Records every error text for the length of a test.
struct ErrorHook {
  // Clearing first keeps messages of an earlier test out of the exact comparisons that follow.
  ErrorHook() {
    errors().clear();
    pxregexerror = record_error;
  }
  // Puts back the default that ErrorsAreSilentByDefault expects, whatever order the tests run in.
  ~ErrorHook() { pxregexerror = bidfunc; }
  // A copy's destructor would reset the hook while the original still needs it.
  ErrorHook(const ErrorHook &) = delete;
  ErrorHook &operator=(const ErrorHook &) = delete;
};

// The compiled bytes start directly behind the header structure, so r + 1 is the program's byte 0.
unsigned char *program(xregexp *r) { return reinterpret_cast<unsigned char *>(r + 1); }

// The result of one xregex call: null when nothing matched, else the ten buffers
// (each sized to the subject's length plus one, as callers must) with "<untouched>"
// for those the call did not write.
struct Match {
  bool matched = false;
  std::string buf[10];
  long end = -1;  // result minus the subject
};

// Calls xregex with all ten buffers and copies what they hold, so the result stays valid after the
// program and the subject are gone.
Match run(xregexp *re, const std::string &subject) {
  const char kUntouched[] = "<untouched>";
  // The marker needs 12 bytes with its zero, more than a short subject asks for: an empty subject
  // alone would give 1 byte and the copy below would overrun it.
  std::vector<std::vector<char>> bufs(10, std::vector<char>(std::max(subject.size() + 1, sizeof kUntouched)));
  for (auto &b : bufs) std::memcpy(b.data(), kUntouched, sizeof kUntouched);
  Match m;
  const char *r = xregex(re, subject.c_str(), bufs[0].data(), bufs[1].data(), bufs[2].data(),
                         bufs[3].data(), bufs[4].data(), bufs[5].data(), bufs[6].data(),
                         bufs[7].data(), bufs[8].data(), bufs[9].data());
  // Without a match the buffers are not copied, so buf holds empty strings and not the marker.
  if (!r) return m;
  m.matched = true;
  m.end = r - subject.c_str();
  for (int i = 0; i < 10; ++i) m.buf[i] = bufs[i].data();
  return m;
}

// Builds n groups side by side: groups(2) gives "(a)(a)".
std::string groups(int n) {
  std::string p;
  for (int i = 0; i < n; ++i) p += "(a)";
  return p;
}

TEST(XregCompile, ErrorTable) {
  // The limit rows show that 39 groups compile and 40 do not, whether side by side or nested: 38
  // nested plus one more still fit.
  struct {
    std::string pattern;
    const char *error;  // null: compiles
  } rows[] = {
      {"(ab)$", "junk on $x"},  // "$" right after ")" is always a mark
      {"(ab)$x", "junk on $x"},
      {"(ab)$0$", nullptr},
      {"x$0", nullptr},  // not a mark: the end anchor and a literal 0
      {"(a)$1(b)$1", "more than 1 $x"},
      {"(a)$3(b)$0", nullptr},
      {"a**", "nested *?+"},
      {"a+?", "nested *?+"},
      {"(a)$0*?", "nested *?+"},
      {"*a", "?+* follows nothing"},
      {"a|*b", "?+* follows nothing"},
      {"(+)", "?+* follows nothing"},
      {"(a*)*", "*+ operand could be empty"},
      {"()+", "*+ operand could be empty"},
      {"^*", "*+ operand could be empty"},
      {"(a|)+", "*+ operand could be empty"},
      {"(a*)?", nullptr},
      {"(a|b)+", nullptr},
      {"[]a]", nullptr},
      {"[a-]", nullptr},
      {"[z-a]", "invalid [] range"},
      {"[a-c-b]", "invalid [] range"},  // the second range starts after c
      {"[a-a]", nullptr},
      {"[abc", "unmatched []"},
      {"[", "unmatched []"},
      {"[]", "unmatched []"},  // the "]" is a member
      {"(ab", "unmatched ()"},
      {"((a)", "unmatched ()"},
      {"ab)", "unmatched ()"},
      {")", "unmatched ()"},
      {"ab\\", "trailing \\"},
      {"", nullptr},
      {"a|", nullptr},
      {"()", nullptr},
      {"{2}", nullptr},
      {groups(39), nullptr},
      {groups(40), "too many ()"},
      {std::string(38, '(') + "a" + std::string(38, ')') + "(b)", nullptr},
      {std::string(40, '(') + "a" + std::string(40, ')'), "too many ()"},
  };
  for (auto &r : rows) {
    // A new hook per row empties the list, so a message cannot leak into the next row.
    ErrorHook hook;
    xregexp *re = xregcmp(r.pattern.c_str());
    if (r.error) {
      EXPECT_EQ(re, nullptr) << r.pattern;
      // Comparing the whole list also demands that the fault is reported exactly once.
      EXPECT_EQ(errors(), std::vector<std::string>{r.error}) << r.pattern;
    } else {
      EXPECT_NE(re, nullptr) << r.pattern;
      EXPECT_TRUE(errors().empty()) << r.pattern << ": " << (errors().empty() ? "" : errors()[0]);
    }
    if (re) xmfree(re);
  }
}

TEST(XregCompile, NullPatternAndTooBigProgram) {
  ErrorHook hook;
  EXPECT_EQ(xregcmp(nullptr), nullptr);
  EXPECT_EQ(errors(), std::vector<std::string>{"null argument"});

  // Each full set is 255 member bytes: 300 of them cannot be linked with 16 bits.
  std::string big;
  // 300 sets of 255 bytes make 76500, beyond the 65535 that a 16-bit distance can hold.
  for (int i = 0; i < 300; ++i) big += "[\x01-\xff]";
  // The hook outlives both halves of the test, so the first message must be dropped here.
  errors().clear();
  EXPECT_EQ(xregcmp(big.c_str()), nullptr);
  EXPECT_EQ(errors(), std::vector<std::string>{"expression too big"});
}

TEST(XregCompile, ErrorsAreSilentByDefault) {
  // No ErrorHook here: the pointer must hold its default for this check to mean anything.
  EXPECT_EQ(pxregexerror, &bidfunc);
  EXPECT_EQ(xregcmp("(a"), nullptr);
}

TEST(XregCompile, ProgramBytes) {
  xregexp *re = xregcmp("x*");
  ASSERT_NE(re, nullptr);
  // The two bytes after a node's first are its distance to the next node, high byte first. The
  // choice at byte 1 holds 0, 11 and so leads to 12, the stop; the repeat at 4 holds 0, 8 and
  // leads there too.
  const unsigned char star[] = {156, 6, 0, 11, 10, 0, 8, 8, 0, 0, 'x', 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(program(re), star, sizeof star), 0);
  // 255 marks a buffer that no group of the pattern feeds.
  for (int d = 0; d < 10; ++d) EXPECT_EQ(re->rdex[d], 255);
  xmfree(re);

  // A repeated group: choice, group start, inner choice, text, group end, a loop back
  // 18 bytes to the outer choice, the empty alternative, the end.
  re = xregcmp("(ab)$2*");
  ASSERT_NE(re, nullptr);
  // The loop node at byte 22 counts backwards: 22 - 18 = 4, the outer choice. That choice holds 21
  // and leads to 25, the way out through the empty alternative.
  const unsigned char group[] = {156, 6,  0,   30, 6,   0, 21, 21, 0, 3, 6, 0,
                                 9,   8,  0,   6,  'a', 'b', 0,  62, 0, 3, 7, 0,
                                 18,  6,  0,   3,  9,   0, 3,  0,  0, 0};
  EXPECT_EQ(std::memcmp(program(re), group, sizeof group), 0);
  // The table is indexed by buffer and gives the group: "$2" behind the first group sets entry 2
  // to 1.
  EXPECT_EQ(re->rdex[2], 1);
  EXPECT_EQ(re->rdex[0], 255);
  xmfree(re);
}

TEST(XregCompile, Hints) {
  // A start of 0 means no known first character, and a null must means no required text. In the
  // "cd" row "ab" is equally long, so the tie goes to the later one.
  struct {
    const char *pattern;
    char start;
    int anchored;
    const char *must;
  } rows[] = {
      {"abc", 'a', 0, nullptr},
      {"^ab", 0, 1, nullptr},
      {"x*abc", 0, 0, "abc"},
      {"x?ab(cdef)cd", 0, 0, "cd"},  // group contents are not walked; the later wins
      {"x*abc|d", 0, 0, nullptr},    // two alternatives: no hints
      {"(a)", 0, 0, nullptr},
  };
  for (auto &r : rows) {
    xregexp *re = xregcmp(r.pattern);
    ASSERT_NE(re, nullptr) << r.pattern;
    EXPECT_EQ(re->regstart, r.start) << r.pattern;
    EXPECT_EQ(re->reganch, r.anchored) << r.pattern;
    if (r.must) {
      // Stops the test here, since the next line would build a string from a null pointer.
      ASSERT_NE(re->regmust, nullptr) << r.pattern;
      // The length comes from regmlen and not from a terminating zero.
      EXPECT_EQ(std::string(re->regmust, static_cast<size_t>(re->regmlen)), r.must) << r.pattern;
    } else {
      EXPECT_EQ(re->regmust, nullptr) << r.pattern;
    }
    xmfree(re);
  }
}

TEST(XregMatch, EdgeTable) {
  const std::string U = "<untouched>";
  // Three outcomes for a buffer are told apart: text from a marked group, an empty string when the
  // marked group took no part, and the marker when the pattern has no such mark. Alternatives are
  // tried in order, not by length: "(a|ab)$0" on "ab" gives "a", yet with "c" behind it the
  // matcher must come back for "ab". In "(a)*$0" the "$" does not follow ")" directly, so it is an
  // end anchor with a literal 0 after it and cannot match.
  struct {
    const char *pattern;
    std::string subject;
    bool matched;
    std::vector<std::pair<int, std::string>> bufs;  // buffers expected (others untouched)
    // One more than the offset where the match ends: "ab" in "xab" ends at 3, so 4 is expected.
    long end;                                        // -1: not checked
  } rows[] = {
      {"(ab)$0$", "xab", true, {{0, "ab"}}, 4},
      {"(ab)$0$", "abx", false, {}, -1},
      {"x$0", "x", false, {}, -1},
      {"x$0", "x0", false, {}, -1},
      {"x$0", "x$0", false, {}, -1},
      {"(a)$3(b)$0", "ab", true, {{0, "b"}, {3, "a"}}, 3},
      {"^[]a]+$", "]a]", true, {}, 4},
      {"^[]a]+$", "]b", false, {}, -1},
      {"^[a-]+$", "a-a", true, {}, -1},
      {"^[a-]+$", "b", false, {}, -1},
      {"^[a-a]$", "a", true, {}, -1},
      {"^[a-a]$", "b", false, {}, -1},
      {"^[^a-c]$", "d", true, {}, -1},
      {"^[^a-c]$", "b", false, {}, -1},
      {"[^a]", "", false, {}, -1},  // the NUL is never in a negated set
      {"^[\\n]$", "\\", true, {}, -1},  // a backslash in a set is an ordinary member
      {"(abc*)$0", "xabcccd", true, {{0, "abccc"}}, -1},
      {"(abc*)$0", "xabd", true, {{0, "ab"}}, -1},
      {"^{2}$", "{2}", true, {}, -1},
      {"^{2}$", "22", false, {}, -1},
      {"(a|ab)$0", "ab", true, {{0, "a"}}, 2},
      {"(a|ab)$0c", "abc", true, {{0, "ab"}}, 4},
      {"(a)$0*", "aaa", true, {{0, "a"}}, 4},
      {"(a)*$0", "aaa", false, {}, -1},
      {"(a)*$0", "aaa0", false, {}, -1},
      {"((a)*)$0", "aaa", true, {{0, "aaa"}}, -1},
      {"((a)$0)*", "aaa", true, {{0, "a"}}, -1},
      {"(a)$0|(b)$1", "b", true, {{0, ""}, {1, "b"}}, -1},
      {"(x)$0?y", "y", true, {{0, ""}}, -1},
      {"", "xyz", true, {}, 1},
      {"a|", "ba", true, {}, 1},
      {"a^b", "ab", false, {}, -1},
      {"a^b", "a^b", false, {}, -1},
      {"^a", "ba", false, {}, -1},
      {"b$", "ab", true, {}, 3},
      {"\\n", "x\ny", true, {}, -1},
      {"a\\tb\\r\\f", "a\tb\r\f", true, {}, -1},
      {"\\.", "ab", false, {}, -1},
      {"\\.", "a.b", true, {}, 3},
      {"^.$", "\n", true, {}, -1},
      {"^a+b+$", "aabbb", true, {}, -1},
      {"^a+b+$", "bbb", false, {}, -1},
      {"^(ab)+$", "ababab", true, {}, -1},
      {"^(ab)+$", "", false, {}, -1},
      {"^(a|b)*c", "abbac", true, {}, -1},
      {"x*abc", "xxabd", false, {}, -1},  // the required text is absent
      {"x*abc", "zxabc", true, {}, 6},
      {"a*b", "aaab", true, {}, 5},
      {"([0-9]+)$0-([0-9]+)$1", "id 12-345;", true, {{0, "12"}, {1, "345"}}, -1},
  };
  for (auto &r : rows) {
    xregexp *re = xregcmp(r.pattern);
    ASSERT_NE(re, nullptr) << r.pattern;
    Match m = run(re, r.subject);
    EXPECT_EQ(m.matched, r.matched) << r.pattern << " / " << r.subject;
    // The program can go already, because m holds copies.
    xmfree(re);
    if (!m.matched) continue;
    // Going through all ten buffers also catches a write to one the pattern does not mark.
    for (int i = 0; i < 10; ++i) {
      std::string want = U;
      for (auto &b : r.bufs)
        if (b.first == i) want = b.second;
      EXPECT_EQ(m.buf[i], want) << r.pattern << " / " << r.subject << " buffer " << i;
    }
    if (r.end >= 0) {
      EXPECT_EQ(m.end, r.end) << r.pattern << " / " << r.subject;
    }
  }
}

TEST(XregMatch, NullBuffersAreSkippedAndSlotsKept) {
  xregexp *re = xregcmp("(a)$0|(b)$1");
  ASSERT_NE(re, nullptr);
  char b1[4] = "zzz";
  const char *subject = "xb";
  // The match ends at offset 2, so the result is subject + 3, past the terminating zero: it may be
  // compared but not read through.
  EXPECT_EQ(xregex(re, subject, nullptr, b1), subject + 2 + 1);
  EXPECT_STREQ(b1, "b");
  EXPECT_EQ(xregxec(re, subject), 1);
  // Slot 0 is the whole match and slot n is group n. Group 1 took no part, so its start is null,
  // while group 2 covers the "b".
  EXPECT_EQ(re->startp[0], subject + 1);
  EXPECT_EQ(re->endp[0], subject + 2);
  EXPECT_EQ(re->startp[1], nullptr);
  EXPECT_EQ(re->startp[2], subject + 1);
  EXPECT_EQ(xregxec(re, "zzz"), 0);
  xmfree(re);
}

TEST(XregMatch, RuntimeFaults) {
  ErrorHook hook;
  EXPECT_EQ(xregxec(nullptr, "a"), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{"null parameter"});

  // "x*": magic, choice at 1, many at 4, its text at 7 ("x"), stop at 12.
  struct {
    int offset;
    unsigned char value;
    const char *error;
  } rows[] = {
      {0, 0, "corrupted program"},
      {12, 200, "memory corruption"},
      {6, 0, "corrupted pointers"},  // the repeat has no next node
      {7, 9, "internal foulup"},     // an empty node cannot be repeated
  };
  for (auto &r : rows) {
    xregexp *re = xregcmp("x*");
    ASSERT_NE(re, nullptr);
    program(re)[r.offset] = r.value;
    // One hook serves the whole test, so the previous row's message has to go first.
    errors().clear();
    EXPECT_EQ(xregex(re, "xxy"), nullptr) << r.error;
    EXPECT_EQ(errors(), std::vector<std::string>{r.error});  // once, not per position
    xmfree(re);
  }
  errors().clear();
  xregexp *re = xregcmp("a");
  EXPECT_EQ(xregxec(re, nullptr), 0);
  EXPECT_EQ(errors(), std::vector<std::string>{"null parameter"});
  xmfree(re);
}

TEST(XregMatch, DeepRunsGiveUpCleanly) {
  ErrorHook hook;
  xregexp *re = xregcmp("^(ab)*$");
  ASSERT_NE(re, nullptr);
  std::string ok;
  // 200 rounds of the group must still fit within the depth limit; the 100000 below must not.
  for (int i = 0; i < 200; ++i) ok += "ab";
  EXPECT_NE(xregex(re, ok.c_str()), nullptr);
  EXPECT_TRUE(errors().empty());

  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "ab";
  // Giving up returns null just like a plain mismatch, so the message is what tells them apart.
  EXPECT_EQ(xregex(re, deep.c_str()), nullptr);
  EXPECT_EQ(errors(), std::vector<std::string>{"recursion too deep"});
  xmfree(re);
}

TEST(XregMatch, RunawayBacktrackingGivesUp) {
  ErrorHook hook;
  // The "+" separates "$" from ")", which makes it an end anchor, and no "x" can follow the end. A
  // run of n characters splits into non-empty pieces in 2^(n-1) ways: 128 for the 8 letters below,
  // 2^199 for the 200.
  xregexp *re = xregcmp("(.+)+$x");  // can never match, tried every way
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(xregex(re, "abcdefgh"), nullptr);  // small: searched in full
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(xregex(re, std::string(200, 'a').c_str()), nullptr);
  EXPECT_EQ(errors(), std::vector<std::string>{"too much backtracking"});
  xmfree(re);
}

// A line, whether the pattern takes it, and what buffers 0, 1 and 2 then hold
// ("<untouched>" where the pattern carries no such mark).
struct LineRow {
  std::string line;
  bool matched;
  std::string b0, b1, b2;
};

// Compiles once and matches every row with the same program, so a match that left state behind
// would show up in later rows.
void check_lines(const char *pattern, const std::vector<LineRow> &rows) {
  xregexp *re = xregcmp(pattern);
  // The assertion returns from this helper only, and it needs the helper to return void.
  ASSERT_NE(re, nullptr) << pattern;
  for (auto &r : rows) {
    Match m = run(re, r.line);
    EXPECT_EQ(m.matched, r.matched) << r.line;
    if (!m.matched) continue;
    EXPECT_EQ(m.buf[0], r.b0) << r.line;
    EXPECT_EQ(m.buf[1], r.b1) << r.line;
    EXPECT_EQ(m.buf[2], r.b2) << r.line;
    // The patterns passed here carry no mark above 2, so buffer 3 must stay as it was.
    EXPECT_EQ(m.buf[3], "<untouched>") << r.line;
  }
  xmfree(re);
}

const char *const U = "<untouched>";

// The daemon's settings-line pattern on lines of "okumend.cfg": name and quoted value.
TEST(XregPatterns, SettingsLine) {
  std::string longvalue(1000, 'v');  // the rewrite reads lines of up to 1023 characters
  // The name set does not exclude a tab, so in the PORT line the name first swallows the tab and
  // has to give it back for the blanks that must follow. With no end anchor, whatever stands after
  // the closing quote is ignored.
  check_lines("^[ \t]*\"*([^# \"]+)$0\"*[ \t]+\"([^\"]+)$1\"",
              {
                  {"ADMINSERVER \"old\"", true, "ADMINSERVER", "old", U},
                  {"\"ADMINSERVER\" \"old\" # note", true, "ADMINSERVER", "old", U},
                  {" \t PORT\t\"4000\"", true, "PORT", "4000", U},
                  {"NLP_DEBUG\t\"a value with spaces\"\t# c", true, "NLP_DEBUG", "a value with spaces", U},
                  {"LONG \"" + longvalue + "\"", true, "LONG", longvalue, U},
                  {"ADMINSERVER old", false, "", "", ""},
                  {"# ADMINSERVER \"old\"", false, "", "", ""},
                  {"ADMINSERVER \"\"", false, "", "", ""},
                  {"ADMINSERVER\"old\"", false, "", "", ""},
                  {"", false, "", "", ""},
                  {"   ", false, "", "", ""},
              });
}

// The administration service's key-file pattern: word, quoted key, optional comment.
TEST(XregPatterns, KeyFileLine) {
  // The final "$" follows the mark "$2" and is an end anchor, which is why "junk" after the key
  // fails. "10" fails because one digit must be followed by a blank. Buffer 2 keeps the blanks
  // before the "#".
  check_lines("^[ \t]*([1-9]|(FISH)|(DES))$0[ \t]+\"([^\"]+)$1\"(([ \t]*#.*)|([ \t]*))$2$",
              {
                  {"DES\t\"k3y\"", true, "DES", "k3y", ""},
                  {"FISH\t\"blow fish\" # set by hand", true, "FISH", "blow fish", " # set by hand"},
                  {"  DES \"x\"  ", true, "DES", "x", "  "},
                  {"3\t\"abc\"#", true, "3", "abc", "#"},
                  {"DES x", false, "", "", ""},
                  {"DESX \"k\"", false, "", "", ""},
                  {"10 \"k\"", false, "", "", ""},
                  {"0 \"k\"", false, "", "", ""},
                  {"FISH \"k\" junk", false, "", "", ""},
                  {"FISH \"\"", false, "", "", ""},
                  {"# DES \"k\"", false, "", "", ""},
                  {"", false, "", "", ""},
              });
}

// The same service's list of encrypted trees: a directory, an optional key file and
// an optional comment.
TEST(XregPatterns, TreeListLine) {
  // For "/srv # no key" the key file is first taken to be "#", but " no key" is then neither
  // comment nor blanks. The matcher falls back to the empty alternative, which leaves buffer 1
  // empty and hands " # no key" to buffer 2.
  check_lines("^[ \t]*([^ \t#]+)$0(([ \t]+([^ \t]+)$1)|())(([ \t]*#.*)|([ \t]*))$2$",
              {
                  {"/home/data\t/keys/k1", true, "/home/data", "/keys/k1", ""},
                  {"/srv # no key", true, "/srv", "", " # no key"},  // found by backtracking
                  {"\t/data", true, "/data", "", ""},
                  {"/a /b\t# c", true, "/a", "/b", "\t# c"},
                  {"/a /b /c", false, "", "", ""},
                  {"# comment", false, "", "", ""},
                  {"", false, "", "", ""},
              });
}

}  // namespace
