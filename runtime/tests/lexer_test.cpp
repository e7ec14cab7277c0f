#include "runtime/lexer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/langtab.h"
#include "runtime/memstream.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {
using namespace std::string_literals;

struct Tok {
  int code;
  std::string text;
  bool operator==(const Tok &o) const { return code == o.code && text == o.text; }
};
std::ostream &operator<<(std::ostream &os, const Tok &t) {
  return os << "{" << t.code << ", \"" << t.text << "\"}";
}
using Toks = std::vector<Tok>;

// A text as a stdio stream (fmemopen), closed at the end.
class Text {
 public:
  explicit Text(const std::string &s) : data_(s) {
    fp_ = fmemopen(data_.data(), data_.size(), "r");
    EXPECT_NE(fp_, nullptr);
  }
  ~Text() {
    if (fp_) fclose(fp_);
  }
  FILE *fp() const { return fp_; }

 private:
  std::string data_;
  FILE *fp_;
};

// Every token up to the end answer (at most 50), the final 0 included.
Toks tokens(int (*tokenizer)(FILE *), FILE *src) {
  Toks out;
  for (int i = 0; i < 50; ++i) {
    int code = tokenizer(src);
    out.push_back({code, nlsmotlu});
    if (code == 0) break;
  }
  return out;
}

Toks tokens(int (*tokenizer)(FILE *), const std::string &text) {
  nlscarlu = 0;
  Text t(text);
  return tokens(tokenizer, t.fp());
}

// The same, read from the memory stream.
Toks mem_tokens(int (*tokenizer)(FILE *), std::string text) {
  nlscarlu = 0;
  thenlspc = text.data();
  nlslimit = text.data() + text.size();
  Toks out = tokens(tokenizer, NLS_MEMSTREAM);
  thenlspc = nlslimit = nullptr;
  return out;
}

class Lexer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    nlscarlu = 0;
    motlutransparent = cryptrsc = nlsgetmotgetcomment = nlsgetmotgetemptyline = nlsgetmotbackquote = 0;
    // A current code set with "\AL" at 0xC5 and "\'e" at 0xE9.
    std::memset(nistab, '?', sizeof nistab);
    nistab[300] = 0xC5;
    std::memset(tabdiac, 0, sizeof tabdiac);
    tabdiac[0] = {'e' * 256 + '\'', 0xE9, 489};
  }
};

// ---- getmot ----

TEST_F(Lexer, GetmotNumbers) {
  struct Case {
    const char *text;
    const char *buffer;
    int value;
  } cases[] = {
      {"0x1F ", "0x1F", 31},
      {"0xff\n", "0xff", 255},
      {"017 ", "017", 15},
      {"-12 ", "-12", -12},
      {"- 7 ", "-7", -7},
      {"08 ", "0", 0},  // 8 is no octal digit: it ends the number and is lost
      {"0 ", "0", 0},
      {"42", "42", 42},  // the end of the source ends the number
      {"0xFFFFFFFF ", "0xFFFFFFFF", -1},
      {"0x1FFFFFFFF ", "0x1FFFFFFFF", -1},  // wraps, no overflow
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Text t(c.text);
    EXPECT_EQ(getmot(t.fp()), 1);
    EXPECT_STREQ(nlsmotlu, c.buffer);
    EXPECT_EQ(nlsnumlu, c.value);
    EXPECT_EQ(getmot(t.fp()), 0);
    EXPECT_EQ(nlsnumlu, 0);
  }
}

TEST_F(Lexer, GetmotEndsRightAfterZeroOrX) {
  EXPECT_EQ(tokens(getmot, "0"), (Toks{{0, "0"}}));
  EXPECT_EQ(tokens(getmot, "0x"), (Toks{{0, "0x"}}));
}

TEST_F(Lexer, GetmotTokens) {
  struct Case {
    std::string text;
    Toks expected;
  } cases[] = {
      {"KEY \"a b\"\n", {{3, "KEY"}, {2, "a b"}, {0, ""}}},
      {"\tKEY\r\n'x' `y` \"\" z", {{3, "KEY"}, {2, "x"}, {2, "y"}, {2, ""}, {3, "z"}, {0, ""}}},
      {"# note\nA # more\nB\n", {{3, "A"}, {3, "B"}, {0, ""}}},
      {"12abc def\n", {{1, "12"}, {3, "bc"}, {3, "def"}, {0, ""}}},  // the ending character is dropped
      {"\"a\\nb\\101c\\'ed\" ", {{2, "a\\nb\\101c\\'ed"}, {0, ""}}},   // escapes kept as written
      {"\"x\\\"y\" ", {{2, "x\\\"y"}, {0, ""}}},      // none of an escape's characters closes
      {"\"\\1\"\"x\" ", {{2, "\\1\"\"x"}, {0, ""}}},  // octal: backslash and three more
      {"\"\\\\\" ", {{2, "\\\\"}, {0, ""}}},
      {"\"open", {{0, "open"}}},
      {"a\0b"s, {{3, "a"}, {3, "b"}, {0, ""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(getmot, c.text), c.expected);
  }
}

TEST_F(Lexer, GetmotQuoteAndComment) {
  Text t("`a b` # rest of line\n");
  EXPECT_EQ(getmot(t.fp()), 2);
  EXPECT_EQ(nlsstrsep, '`');
  nlsgetmotgetcomment = 1;
  EXPECT_EQ(getmot(t.fp()), 4);
  EXPECT_STREQ(nlsmotlu, "# rest of line");
  EXPECT_EQ(getmot(t.fp()), 0);
}

TEST_F(Lexer, GetmotTransparentModes) {
  struct Case {
    int mode;
    const char *text;
    const char *quoted;
  } cases[] = {
      {-2, "\"a\\\"b\" ", "a\\\"b"},       // odd run of backslashes: no close
      {-2, "\"a\\\\\" ", "a\\\\"},         // even run: the quote closes
      {-2, "\"a\\\\\\\"b\" ", "a\\\\\\\"b"},
      {-2, "\"\\n\" ", "\\n"},
      {1, "\"a\\\" ", "a\\"},              // backslash is an ordinary character
      {1, "\"\\101\" ", "\\101"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    motlutransparent = c.mode;
    Text t(c.text);
    EXPECT_EQ(getmot(t.fp()), 2);
    EXPECT_STREQ(nlsmotlu, c.quoted);
  }
}

// ---- nlsgetmot ----

TEST_F(Lexer, NlsgetmotTokens) {
  struct Case {
    std::string text;
    Toks expected;
  } cases[] = {
      {"\"a\\nb\"\n", {{2, "a\nb"}, {0, ""}}},
      {"'\\\\\\f\\r\\t'\n", {{2, "\\\f\r\t"}, {0, ""}}},
      {"\"\\101\\060\\'e\\AL\\qz\"\n", {{2, "A0\xE9\xC5z"}, {0, ""}}},
      {"_ x\n", {{3, "_ "}, {3, "x"}, {0, ""}}},
      {"-  abc\n", {{3, "-abc"}, {0, ""}}},
      {"- 12 -\"q\"\n", {{1, "-12"}, {2, "-q"}, {0, ""}}},
      {"`ab`\n", {{3, "`ab`"}, {0, ""}}},  // a backquote is a word character
      {"{abc}\n", {{3, "{"}, {3, "abc}"}, {0, ""}}},
      {"12ab\n", {{1, "12"}, {3, "ab"}, {0, ""}}},
      {"\xE9x\x80y\x01z\n", {{3, "x"}, {3, "y"}, {3, "z"}, {0, ""}}},  // blanks
      {"# skipped\nw\n", {{3, "w"}, {0, ""}}},
      {"abc", {{0, "abc"}}},       // the end of the source inside a token
      {"\"abc", {{0, "abc"}}},
      {"\"abc\"", {{2, "abc"}, {0, ""}}},  // complete before the end
      {"ab\0cd\n"s, {{3, "ab"}, {3, "cd"}, {0, ""}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(nlsgetmot, c.text), c.expected);
  }
}

// A stream's bytes are taken in runs from its buffer: every kind of token and blank
// run, cut by the buffer's end at every place, reads as the memory stream reads the
// same text a byte at a time (codes, texts, cuts and the look-ahead).
TEST_F(Lexer, NlsgetmotReadsRunsAcrossBufferEndsAsByteByByte) {
  std::string text;
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Words, numbers and texts at the token's room: 1,023 bytes fit, one more is cut.
  for (int room : {NLSMOTLU_SIZE - 2, NLSMOTLU_SIZE - 1, NLSMOTLU_SIZE, NLSMOTLU_SIZE + 1}) {
    const auto n = static_cast<size_t>(room);
    text += std::string(n, 'w') + " " + std::string(n, '7') + "\n\"" + std::string(n, 't') + "\" ";
  }
  for (int i = 0; i < 1500; ++i) {
    const unsigned len = 1 + next(i % 97 == 0 ? 1500 : 30);  // some beyond the token's room
    switch (next(6)) {
      case 0:
        for (unsigned k = 0; k < len; ++k) text += "abZ_}{`x9."[next(10)];
        break;
      case 1:
        text += next(2) ? "-" : "";
        for (unsigned k = 0; k < len; ++k) text += static_cast<char>('0' + next(10));
        break;
      case 2:
        text += '"';
        for (unsigned k = 0; k < len; ++k) {
          static const char *const parts[] = {"a", "b c", "\\n", "\\101", "\\\\", "'", "\\'e", "\xE9"};
          text += parts[next(8)];
        }
        text += '"';
        break;
      case 3:
        text += "# a comment of its own line";
        text += std::string(len, 'c');
        text += '\n';
        break;
      case 4:
        text += '\'';
        text += std::string(len, 'q');
        text += '\'';
        break;
      default:
        text += std::string(len, "x\t"[next(2)]);
    }
    for (unsigned k = 1 + next(4); k > 0; --k) text += " \t\n\x80\x01"[next(5)];
  }
  text += '\n';

  struct Read {
    int code;
    std::string word;
    int cut;
    char lookahead;
    char quote;
    int counted;
  };
  auto read_all = [](FILE *src) {
    std::vector<Read> out;
    nlscarlu = nlsstrsep = 0;
    for (;;) {
      const int before = nbmotlu;
      const int code = nlsgetmot(src);
      out.push_back({code, nlsmotlu, nlsmotlucut, nlscarlu, nlsstrsep, nbmotlu - before});
      if (code == 0) return out;
    }
  };
  // Back quotes open a text in one mode and are part of a word in the other.
  for (int backquote : {0, 1}) {
    SCOPED_TRACE(backquote);
    nlsgetmotbackquote = backquote;
    thenlspc = text.data();
    nlslimit = text.data() + text.size();
    const std::vector<Read> by_byte = read_all(NLS_MEMSTREAM);
    thenlspc = nlslimit = nullptr;
    ASSERT_GT(by_byte.size(), 1000u);
    for (size_t buffer : {1, 2, 7, 64, 4096, 1 << 20}) {
      SCOPED_TRACE(buffer);
      Text t(text);
      std::vector<char> room(buffer);
      ASSERT_EQ(setvbuf(t.fp(), room.data(), _IOFBF, buffer), 0);
      const std::vector<Read> by_run = read_all(t.fp());
      ASSERT_EQ(by_run.size(), by_byte.size());
      for (size_t i = 0; i < by_run.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(by_run[i].code, by_byte[i].code);
        EXPECT_EQ(by_run[i].word, by_byte[i].word);
        EXPECT_EQ(by_run[i].cut, by_byte[i].cut);
        EXPECT_EQ(by_run[i].lookahead, by_byte[i].lookahead);
        EXPECT_EQ(by_run[i].quote, by_byte[i].quote);
        EXPECT_EQ(by_run[i].counted, by_byte[i].counted);
      }
    }
  }
  nlsgetmotbackquote = 0;
}

TEST_F(Lexer, NlsgetmotTransparent) {
  motlutransparent = 1;
  EXPECT_EQ(tokens(nlsgetmot, "\"a\\nb\\\\c\\101\\'e\\qz\"\n"),
            (Toks{{2, "a\\nb\\c\\101\xE9\\qz"}, {0, ""}}));
}

TEST_F(Lexer, NlsgetmotLookAheadAndComment) {
  Text t("abc   def # note\nx\n");
  EXPECT_EQ(nlsgetmot(t.fp()), 3);
  EXPECT_EQ(nlscarlu, 'd');
  nlsgetmotgetcomment = 1;
  EXPECT_EQ(nlsgetmot(t.fp()), 3);
  EXPECT_EQ(nlscarlu, '#');
  EXPECT_EQ(nlsgetmot(t.fp()), 4);
  EXPECT_STREQ(nlsmotlu, "# note");
  EXPECT_EQ(nlscarlu, 'x');
  int before = nbmotlu;
  EXPECT_EQ(nlsgetmot(t.fp()), 3);
  EXPECT_EQ(nbmotlu, before + 1);
  EXPECT_EQ(nlsgetmot(t.fp()), 0);
  EXPECT_EQ(nbmotlu, before + 1);
}

TEST_F(Lexer, NlsgetmotScrambledQuotes) {
  // Scramble a text the way a writer seeded alike would.
  const std::string plain = "Hello \\'e\\n\\b/";
  randadd(4711);
  std::string scrambled = "\"";
  for (char c : plain)
    scrambled += static_cast<signed char>(c) > 47 ? static_cast<char>(c ^ (randadd(0) & 0xF)) : c;
  scrambled += "\"\n";
  randadd(4711);
  cryptrsc = 1;
  motlutransparent = 1;  // ignored in the scrambled mode
  EXPECT_EQ(tokens(nlsgetmot, scrambled), (Toks{{2, "Hello \xE9\n\b/"}, {0, ""}}));
}

TEST_F(Lexer, RandaddIsRepeatable) {
  EXPECT_EQ(randadd(99), 0);
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) first.push_back(randadd(0));
  randadd(99);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(randadd(0), first[i]);
    EXPECT_GE(first[i], 0);
    EXPECT_LE(first[i], 0xFFFF);
  }
  randadd(100);
  int differ = 0;
  for (int i = 0; i < 200; ++i) differ += randadd(0) != first[i];
  EXPECT_GT(differ, 150);
}

// ---- getqmot ----

TEST_F(Lexer, GetqmotTokens) {
  struct Case {
    const char *text;
    Toks expected;
  } cases[] = {
      {"ITEM\t{\n\t\"NOM\"\t\"a\\\"b\\\\c\"\n}\n\n",
       {{3, "ITEM"}, {3, "{"}, {2, "NOM"}, {2, "a\"b\\c"}, {3, "}"}, {0, ""}}},
      {"-12 x\n", {{1, "-12"}, {3, "x"}, {0, ""}}},
      {"12ab\n", {{1, "12"}, {3, "ab"}, {0, ""}}},
      {"# skipped\n\nKEY\t\"\"\n", {{3, "KEY"}, {2, ""}, {0, ""}}},
      {"KEY\t\"v\"", {{3, "KEY"}, {2, "v"}, {0, ""}}},  // complete quoted text at the end
      {"KEY", {{0, "KEY"}}},                            // a word cut by the end
      {"\"a\\", {{0, "a"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(getqmot, c.text), c.expected);
  }
}

TEST_F(Lexer, GetqmotCommentsAndEmptyLines) {
  nlsgetmotgetemptyline = 1;
  EXPECT_EQ(tokens(getqmot, "a\n\nb\n"), (Toks{{3, "a"}, {5, ""}, {3, "b"}, {0, ""}}));
  EXPECT_EQ(tokens(getqmot, "a\n\n\n\nb\n"),
            (Toks{{3, "a"}, {5, ""}, {5, ""}, {5, ""}, {3, "b"}, {0, ""}}));
  nlsgetmotgetcomment = 1;
  EXPECT_EQ(tokens(getqmot, "# c\n\nK \"v\"\n"),
            (Toks{{4, "# c"}, {5, ""}, {3, "K"}, {2, "v"}, {0, ""}}));
}

TEST_F(Lexer, GetqmotFromTheMemoryStream) {
  // The zero byte at the end of the memory text ends the last word.
  EXPECT_EQ(mem_tokens(getqmot, "A \"x y\" B"), (Toks{{3, "A"}, {2, "x y"}, {3, "B"}, {0, ""}}));
  EXPECT_EQ(mem_tokens(nlsgetmot, "w 12"), (Toks{{3, "w"}, {1, "12"}, {0, ""}}));
  EXPECT_EQ(mem_tokens(getmot, "k 0x10"), (Toks{{3, "k"}, {1, "0x10"}, {0, ""}}));
}

// ---- nls1getmot ----

TEST_F(Lexer, Nls1getmotRuns) {
  nlscarlu = 0;
  Text t("  ab c\td\n");
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, "  ");
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, "ab");
  EXPECT_EQ(nlscarlu, ' ');
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, " ");
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, "c");
  EXPECT_EQ(nlscarlu, ' ');  // the tab that ended it, as a space
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, " ");
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, "d");
  EXPECT_EQ(nlscarlu, '\n');
  // Until the caller consumes the line feed, every call is an empty run.
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, "");
  nlscarlu = 0;
  EXPECT_EQ(nls1getmot(t.fp()), 0);
}

TEST_F(Lexer, Nls1getmotEscapes) {
  struct Case {
    const char *text;
    const char *run;
  } cases[] = {
      {"a\\nb\\rc\\fd\\\\e\n", "a\nb\rc\fd\\e"},
      {"ab\\\ncd\n", "abcd"},           // a continued line
      {"\\101\\'e\\AL\n", "A\xE9\xC5"},
      {"a\\tbc\n", "abc"},              // \t is the pair t, b: not a tab
      {"\x01\xE9x y\n", "\x01\xE9x"},   // control and high bytes are ordinary
      {"a\\040b c\n", "a b"},           // an escaped space stays in the run
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    nlscarlu = 0;
    Text t(c.text);
    EXPECT_EQ(nls1getmot(t.fp()), -1);
    EXPECT_STREQ(nlsmotlu, c.run);
  }
  nlscarlu = 0;
  Text t(" \\n x");
  EXPECT_EQ(nls1getmot(t.fp()), -1);
  EXPECT_STREQ(nlsmotlu, " \n ");  // stored in the blank run being collected
}

// ---- bounded buffer ----

// A private log of the application "app" in a temporary product tree.
class LexerLog : public Lexer {
 protected:
  testsupport::ProductTree tree;
  std::string home;
  void SetUp() override {
    Lexer::SetUp();
    static char *none[] = {nullptr};
    myenviron = none;
    for (const char *v : {"OKUTLOGLEVEL", "OKUTMASK", "MAX_LOGSIZE"}) unsetenv(v);
    ASSERT_EQ(set_dirvusk(), -1);
    home = tree.home();
    myhome = home.data();
    nomapplic = const_cast<char *>("app");
    ASSERT_EQ(log_init(0, "lexer", "OKUT", "app", 0), 0);
  }
  // What the log holds (its lines without their dates are checked by the tests).
  std::string logged() const {
    if (log_fp) std::fflush(log_fp);
    std::string dir = geteuid() == 0 ? tree.root() + "/log" : tree.home() + "/.app/log";
    return testsupport::read_file(dir + "/app.lg1");
  }
};

TEST_F(LexerLog, LongTokensAreCutAndLogged) {
  const std::string longword(3000, 'w');
  struct Case {
    const char *reader;
    int (*tokenizer)(FILE *);
    std::string text;
    int code;
  } cases[] = {
      {"nlsgetmot", nlsgetmot, longword + " next\n", 3},
      {"nlsgetmot", nlsgetmot, "\"" + longword + "\" next\n", 2},
      {"nlsgetmot", nlsgetmot, std::string(3000, '7') + " next\n", 1},
      {"getmot", getmot, longword + " next\n", 3},
      {"getmot", getmot, "'" + longword + "' next\n", 2},
      {"getqmot", getqmot, longword + " next\n", 3},
      {"getqmot", getqmot, "\"" + longword + "\" next\n", 2},
      {"nls1getmot", nls1getmot, longword + " next\n", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 2));
    SCOPED_TRACE(c.reader);
    size_t before = logged().size();
    nlscarlu = 0;
    Text t(c.text);
    const std::string kept = c.text.substr(c.text[0] == '"' || c.text[0] == '\'', 1023);
    EXPECT_EQ(c.tokenizer(t.fp()), c.code);
    EXPECT_EQ(std::string(nlsmotlu), kept);
    std::string line = logged().substr(before);
    ASSERT_GT(line.size(), 20u);
    EXPECT_EQ(line.substr(20), "E00160010 " + std::string(c.reader) +
                                   ": word longer than 1023 characters cut: " + kept.substr(0, 40) +
                                   "...\n");
    // The rest of the long token is consumed, not returned as the next one.
    if (c.tokenizer == nls1getmot) {
      EXPECT_EQ(c.tokenizer(t.fp()), -1);  // the blank run
    }
    EXPECT_NE(c.tokenizer(t.fp()), 0);
    EXPECT_STREQ(nlsmotlu, "next");
    EXPECT_EQ(logged().size(), before + line.size());
  }
  EXPECT_TRUE(testhooks::reports().empty());
}

TEST_F(LexerLog, ATokenOfExactly1023CharactersIsNotCut) {
  const std::string word(1023, 'x');
  size_t before = logged().size();
  EXPECT_EQ(tokens(getqmot, word + "\n"), (Toks{{3, word}, {0, ""}}));
  EXPECT_EQ(logged().size(), before);
}

// ---- quotemot ----

TEST_F(Lexer, Quotemot) {
  struct Case {
    const char *text, *quoted;
  } cases[] = {
      {"\\\"", "\\\\\\\""},  // backslash and double quote: four characters
      {"a\"b", "a\\\"b"},
      {"plain 'text'", "plain 'text'"},
      {"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quotemot(c.text), nlsmotlu);
    EXPECT_STREQ(nlsmotlu, c.quoted);
  }
  EXPECT_STREQ(quotemot(nullptr), "");
}

TEST_F(Lexer, QuotemotNeverCutsALongValue) {
  std::string text;
  for (int i = 0; i < 800; ++i) text += "a\"\\";
  std::string expected;
  for (int i = 0; i < 800; ++i) expected += "a\\\"\\\\";
  char *q = quotemot(text.c_str());
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, nlsmotlu);
  EXPECT_EQ(std::string(q), expected);
  EXPECT_STREQ(nlsmotlu, "");
  // Still longer: the buffer grows.
  std::string longer(100000, '"');
  q = quotemot(longer.c_str());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::strlen(q), 200000u);
  // Exactly the room of nlsmotlu.
  EXPECT_EQ(quotemot(std::string(1021, 'x').append("\"").c_str()), nlsmotlu);
  EXPECT_NE(quotemot(std::string(1022, 'x').append("\"").c_str()), nlsmotlu);
  // Short again: back in nlsmotlu.
  EXPECT_EQ(quotemot("k"), nlsmotlu);
}

TEST_F(Lexer, QuotemotRoundTripsThroughGetqmot) {
  const char *values[] = {"a\"b\\c", "\\\\\"\"", "tab\there", "", "#not a comment"};
  for (const char *v : values) {
    SCOPED_TRACE(v);
    std::string line = std::string("\"") + quotemot(v) + "\"\n";
    EXPECT_EQ(tokens(getqmot, line), (Toks{{2, v}, {0, ""}}));
  }
}

// ---- time and number keywords ----

TEST_F(Lexer, GetlexTokenNumbers) {
  EXPECT_EQ(nlsgetval("TIME"), nullptr);  // not indexed yet
  struct Case {
    const char *keyword;
    int tok;
  } cases[] = {
      {"ABB_DATE", 1}, {"FULL_DATE", 2}, {"ABB_MONTH", 3}, {"FULL_MONTH", 4},
      {"ABB_WEEK", 5}, {"FULL_WEEK", 6}, {"TIME", 7},      {"STR_OK", 8},
      {"STR_NOT_OK", 9}, {"{", 10},      {"}", 11},        {"HM_TIME", 12},
      {"SEPMIL", 13},  {"SEPDEC", 14},   {"MDY_DATE", 15}, {"time", 0},
      {"NOPE", 0},     {"", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    EXPECT_EQ(getlex(c.keyword), c.tok);
  }
  EXPECT_EQ(getlex(nullptr), 0);
  EXPECT_STREQ(nlsgetval("TIME"), "%H:%M:%S");
  EXPECT_STREQ(nlsgetval("ABB_DATE"), "%m-%d-%y");
  EXPECT_EQ(nlsgetval("NOPE"), nullptr);
}

TEST_F(Lexer, Nlssepar) {
  char mil = 'x', dec = 'x';
  EXPECT_EQ(nlssepar(&mil, &dec), 0);  // before the first getlex
  EXPECT_EQ(mil, 'x');
  getlex("TIME");
  EXPECT_EQ(nlssepar(&mil, &dec), -1);
  EXPECT_EQ(mil, '.');
  EXPECT_EQ(dec, ',');
}

TEST_F(Lexer, Nlsyesno) {
  getlex("STR_OK");
  struct Case {
    int c, dflt, answer;
  } cases[] = {
      {'y', 0, 1}, {'Y', 0, 1}, {'n', -1, 2}, {'N', -1, 2},
      {'x', -1, 1}, {'x', 0, 2}, {'x', 7, 3}, {0, 7, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(nlsyesno(c.c, 1, 2, c.dflt, 3), c.answer);
  }
  // A language's time words replace the values in place.
  for (nlstok *e = tdtok; e->name; ++e)
    if (std::strcmp(e->name, "STR_OK") == 0) e->val = "Jj";
  EXPECT_EQ(nlsyesno('j', 1, 2, 0, 3), 1);
  EXPECT_EQ(nlsyesno('y', 1, 2, 0, 3), 2);
}

}  // namespace
