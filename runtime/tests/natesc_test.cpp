#include "runtime/natesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/langtab.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"


namespace {

// A small current code set: ASCII, "\AL" (identity 300) at 0xC5, "\BP" (400) at
// 0xD0, and two accented letters: "\'e" (identity 489) at 0xE9, "\`a" (480) at 0xE0.
class NatEsc : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(nistab, '?', sizeof nistab);
    std::memset(nismain, 0, sizeof nismain);
    std::memset(tabdiac, 0, sizeof tabdiac);
    for (int i = 32; i < 128; ++i) {
      nistab[i] = static_cast<unsigned char>(i);
      nismain[i] = 1;
    }
    set(300, 0xC5);
    set(400, 0xD0);
    set(489, 0xE9);
    set(480, 0xE0);
    tabdiac[0] = {'e' * 256 + '\'', 0xE9, 489};
    tabdiac[1] = {'a' * 256 + '`', 0xE0, 480};
    nlscodeset = const_cast<char *>("CUR");
  }
  static void set(int ident, int byte) {
    nistab[ident] = static_cast<unsigned char>(byte);
    nismain[ident] = 1;
  }
};

TEST_F(NatEsc, GetlettrAndGetnislettr) {
  struct Case {
    int x, y;
    int byte;   // getlettr
    int ident;  // getnislettr
    int flag;
  } cases[] = {
      {'A', 'L', 0xC5, 300, -1},
      {'B', 'P', 0xD0, 400, -1},
      {'\'', 'e', 0xE9, 489, -1},
      {'`', 'a', 0xE0, 480, -1},
      {'\'', '\'', '\'', '\'', -1},  // doubled accents stand for themselves
      {'"', '"', '"', '"', -1},
      {'^', '^', '^', '^', -1},
      {'`', '`', '`', '`', -1},
      {'q', 'z', 'z', 'z', 0},  // no entry pairs them: the second character
      {'x', 'x', 'x', 'x', 0},
      {'e', '\'', '\'', '\'', 0},  // accent and letter the wrong way round
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, static_cast<char>(c.x)) + static_cast<char>(c.y));
    flaggetlettr = 7;
    EXPECT_EQ(getlettr(c.x, c.y), c.byte);
    EXPECT_EQ(flaggetlettr, c.flag);
    flaggetlettr = 7;
    EXPECT_EQ(getnislettr(c.x, c.y), c.ident);
    EXPECT_EQ(flaggetlettr, c.flag);
  }
}

TEST_F(NatEsc, GetlettrFollowsTheCurrentTable) {
  nistab[300] = 0xA3;
  EXPECT_EQ(getlettr('A', 'L'), 0xA3);
  std::memset(tabdiac, 0, sizeof tabdiac);
  EXPECT_EQ(getlettr('\'', 'e'), 'e');
  EXPECT_EQ(flaggetlettr, 0);
}

TEST_F(NatEsc, Extgetlit) {
  struct Case {
    int c, flag;
    const char *expected;
  } cases[] = {
      {300, 1, "\\AL"},
      {256, 1, "\\A "},
      {351, 1, "\\A\x7f"},
      {400, 1, "\\BP"},
      {352, 0, "\\B "},
      {'\\', 0, "\\\\"},
      {'\'', 0, "\\''"},
      {'"', 1, "\\\"\""},
      {'^', 0, "\\^^"},
      {'`', 0, "\\``"},
      {'a', 0, "a"},
      {' ', 0, " "},
      {127, 0, "\x7f"},
      {489, 1, "\\'e"},   // by identity
      {0xE0, 0, "\\`a"},  // by byte
      {-0x20, 0, "\\`a"}, // the same byte handed over as a signed char
      {0xE9, 1, "\\????"},  // no entry has the identity 233
      {1000, 1, "\\????"},
      {5, 0, "\\????"},
      {448, 1, "\\????"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_STREQ(extgetlit(c.c, c.flag), c.expected);
  }
  EXPECT_STREQ(getlit(static_cast<char>(0xE9)), "\\'e");
  EXPECT_STREQ(getlit('Z'), "Z");
  std::memset(tabdiac, 0, sizeof tabdiac);
  EXPECT_STREQ(extgetlit(489, 1), "\\????");
}

TEST_F(NatEsc, ExtgetlitUsesOneStaticBuffer) {
  char *first = extgetlit(300, 1);
  char *second = extgetlit('a', 0);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "a");
}

// nlstranslit into a fresh pool block, as a std::string.
std::string translit(const char *text, const char *codeset = "CUR") {
  char *out = nlstranslit(text, nullptr, codeset);
  if (!out) return "<null>";
  std::string s = out;
  xmfree(out);
  return s;
}

TEST_F(NatEsc, NlstranslitForTheCurrentCodeSet) {
  struct Case {
    const char *text, *expected;
  } cases[] = {
      {"plain text 123", "plain text 123"},
      {"a\tb", "a\\tb"},
      {"\n\r\f", "\\n\\r\\f"},
      {"\x1b", "\\033"},
      {"\x01|\x1f", "\\001|\\037"},
      {"\\q", "\\\\q"},         // a backslash that forms no escape is doubled
      {"a\\", "a\\\\"},         // also at the end
      {"\\\\", "\\\\\\\\"},     // two backslashes become four
      {"\\n\\t\\f\\r", "\\n\\t\\f\\r"},  // escapes already present stay
      {"\\101", "\\101"},
      {"\\10x", "\\\\10x"},     // not three octal digits
      {"\\'e\\AL\\''", "\\'e\\AL\\''"},
      {"\xE9t\xC5\xD0", "\\'et\\AL\\BP"},
      {"\xE0", "\\`a"},
      {"it's \"q\" ^`", "it\\''s \\\"\"q\\\"\" \\^^\\``"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(translit(c.text), c.expected);
  }
}

TEST_F(NatEsc, NlstranslitIntoTheCallersBuffer) {
  char out[64];
  std::memset(out, 'Z', sizeof out);
  EXPECT_EQ(nlstranslit("\x1b\\", out, "CUR"), out);
  EXPECT_STREQ(out, "\\033\\\\");
  EXPECT_EQ(nlstranslit(nullptr, out, "CUR"), nullptr);
}

TEST_F(NatEsc, NlstranslitOfALongText) {
  std::string text(5000, '\t');
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "\\t";
  EXPECT_EQ(translit(text.c_str()), expected);
}

// The "nis." file of the code set "TST": ASCII, and the identity 489 at 0x82.
std::string nis_file() {
  std::string s;
  char line[32];
  for (int id = 0; id < 1024; ++id) {
    int byte = id >= 32 && id < 128 ? id : id == 489 ? 0x82 : 0x3F;
    int has = (id >= 32 && id < 128) || id == 489;
    std::snprintf(line, sizeof line, "%d\t%x\t%x\n", id, byte, has);
    s += line;
  }
  return s;
}

TEST_F(NatEsc, NlstranslitReadsAnotherCodeSetFromNls) {
  testsupport::ProductTree tree;
  tree.write("nls/nis.TST", nis_file());
  dirvusk = const_cast<char *>(tree.root().c_str());
  EXPECT_EQ(translit("\x82\xE9", "TST"), "\\'e\\??");
  // Back to the current code set: 0xE9 is the accented letter again.
  EXPECT_EQ(translit("\x82\xE9", "CUR"), "\\??\\'e");
  // A code set without a file falls back to the current one.
  EXPECT_EQ(translit("\xE9", "NONE"), "\\'e");
}

TEST_F(NatEsc, NlstranslitFailsOnAnOverlongProductDirectory) {
  std::string dir(1030, 'd');
  dirvusk = dir.data();
  EXPECT_EQ(nlstranslit("a", nullptr, "OTHER"), nullptr);
  char out[8];
  EXPECT_EQ(nlsuntranslit("a", out, "OTHER", 0, nullptr), nullptr);
}

std::string untranslit(const char *text, int convert, const char *codeset = "CUR") {
  char *out = nlsuntranslit(text, nullptr, codeset, convert, nullptr);
  if (!out) return "<null>";
  std::string s = out;
  xmfree(out);
  return s;
}

TEST_F(NatEsc, NlsuntranslitEscapes) {
  struct Case {
    const char *text;
    int convert;
    const char *expected;
  } cases[] = {
      {"a\\nb", -1, "a\nb"},
      {"a\\nb", 0, "a\\nb"},
      {"\\\\\\f\\r\\t", -1, "\\\f\r\t"},
      {"\\\\\\f\\r\\t", 0, "\\\\\\f\\r\\t"},
      {"\\101", -1, "A"},
      {"\\101", 0, "A"},        // above 31: converted whatever the flag
      {"\\033", 0, "\\033"},    // 31 and below: kept without the flag
      {"\\033", -1, "\x1b"},
      {"\\000", -1, "\\000"},   // a zero byte would end the text: kept
      {"\\12", -1, "\\12"},     // cut short: kept as written
      {"\\1\\n", -1, "\\1\n"},
      {"\\'e\\AL\\BP", 0, "\xE9\xC5\xD0"},
      {"\\''", 0, "'"},
      {"\\Ax", 0, "\\Ax"},      // identity 344: not in the code set
      {"\\qz", 0, "\\qz"},      // no such escape
      {"\\q", 0, "\\q"},
      {"a\\", 0, "a\\"},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(untranslit(c.text, c.convert), c.expected);
  }
}

TEST_F(NatEsc, NlsuntranslitRoundTripsNlstranslit) {
  const char *text = "caf\xE9 \\q\t\x1b it's";
  char *escaped = nlstranslit(text, nullptr, "CUR");
  ASSERT_NE(escaped, nullptr);
  EXPECT_EQ(untranslit(escaped, -1), text);
  xmfree(escaped);
}

const char *feed;
int feed_char() { return *feed ? static_cast<unsigned char>(*feed++) : -1; }

TEST_F(NatEsc, NlsuntranslitFromACharacterFunction) {
  char out[32];
  feed = "\"abc\"def";
  EXPECT_STREQ(nlsuntranslit(nullptr, out, "CUR", 0, feed_char), "abc");
  EXPECT_STREQ(feed, "def");  // nothing read past the closing delimiter
  feed = "|a\\'e\\n|";
  EXPECT_STREQ(nlsuntranslit(nullptr, out, "CUR", -1, feed_char), "a\xE9\n");
  feed = "\"ab";  // ends without its delimiter
  EXPECT_STREQ(nlsuntranslit(nullptr, out, "CUR", 0, feed_char), "ab");
  feed = "";
  EXPECT_STREQ(nlsuntranslit(nullptr, out, "CUR", 0, feed_char), "");
  EXPECT_STREQ(nlsuntranslit(nullptr, out, "CUR", 0, nullptr), "");
}

TEST_F(NatEsc, NlsuntranslitReadsAnotherCodeSetFromLang) {
  testsupport::ProductTree tree;
  tree.write("lang/nis.TST", nis_file());
  dirvusk = const_cast<char *>(tree.root().c_str());
  EXPECT_EQ(untranslit("\\'e\\AL", 0, "TST"), "\x82\\AL");
  EXPECT_EQ(untranslit("\\'e\\AL", 0, "CUR"), "\xE9\xC5");
  EXPECT_EQ(untranslit("\\'e", 0, nullptr), "\xE9");
  EXPECT_EQ(untranslit("\\'e", 0, "NONE"), "\xE9");
}

}  // namespace
