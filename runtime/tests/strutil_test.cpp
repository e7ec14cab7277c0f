/*
 * Checks the text, pointer-vector, compare and stream-reading helpers against literal expected
 * values. A helper that hands back a pool block has its result passed through take, or compared in
 * place and then given to xmfree, so ownership is exercised along with content. The two stream
 * readers run over an in-memory FILE, and after a table row's call the test drains what is left,
 * which pins down how many bytes were consumed as well as the value. No test relies on what
 * another one leaves behind.
 */
#include "runtime/strutil.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/memory.h"

namespace {

// A pool text compared and then given back.
std::string take(char *s) {
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so fits only void
  // functions. The marker text returned for null then makes the caller's own comparison fail as
  // well.
  EXPECT_NE(s, nullptr);
  if (!s) return "<null>";
  std::string r(s);
  EXPECT_EQ(xmfree(s), -1);
  return r;
}

// A read-only stream over literal bytes (embedded zero bytes kept).
struct Stream {
  // fmemopen reads straight out of the buffer it is given, so the bytes are first copied into a
  // member that lives as long as the stream.
  explicit Stream(const std::string &bytes) : data(bytes) {
    f = fmemopen(data.data(), data.size(), "r");
  }
  // The destructor body runs before the members go, so the stream is closed while its bytes still
  // exist. Keep a Stream as a local and do not copy it, since both copies would hold the same
  // FILE.
  ~Stream() { std::fclose(f); }
  std::string data;
  FILE *f;
};

TEST(GrowableText, AppendsReplaceTheBlock) {
  char *s = empty_string();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  s = add_char(s, 'a');
  s = add_char(s, 'b');
  EXPECT_EQ(take(s), "ab");

  // A null start counts as an empty text, so the first append also makes the block.
  EXPECT_EQ(take(add_char(nullptr, 'x')), "x");

  // Two nulls give null and no block to release, while a single null counts as an empty text, as
  // the merges with "rs" below show.
  EXPECT_EQ(merge_str(nullptr, nullptr), nullptr);
  char *a = empty_string();
  a = add_char(a, 'q');
  char *copy = merge_str(a, nullptr);
  EXPECT_NE(copy, a);  // a new block, the input stays
  EXPECT_EQ(take(copy), "q");
  EXPECT_EQ(take(merge_str(nullptr, "rs")), "rs");
  EXPECT_EQ(take(merge_str(a, "rs")), "qrs");
  EXPECT_EQ(take(a), "q");
}

// Each byte turns into a backslash and two lower-case hex digits, so 3 bytes give 9 characters and
// a zero byte can live inside a C string. The way back yields raw bytes without an ending zero,
// hence the byte-by-byte checks and the plain xmfree in place of take.
TEST(BinaryText, RoundTripOfZeroFFNewline) {
  const unsigned char bytes[] = {0x00, 0xFF, 0x0A};
  char *s = bin2str(bytes, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "\\00\\ff\\0a");
  EXPECT_EQ(str2binsize(s), 3);
  unsigned char *back = str2bin(s);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], 0x00);
  EXPECT_EQ(back[1], 0xFF);
  EXPECT_EQ(back[2], 0x0A);
  xmfree(back);
  xmfree(s);
}

TEST(BinaryText, EdgeCases) {
  EXPECT_EQ(take(bin2str("", 0)), "");
  EXPECT_EQ(str2binsize(nullptr), 0);
  EXPECT_EQ(str2bin(nullptr), nullptr);
  // Three characters make one byte. Two characters give 0 here, and the eight characters of the
  // longer text below give 2 with two left over.
  EXPECT_EQ(str2binsize("\\a"), 0);
  unsigned char *none = str2bin("\\a");
  EXPECT_NE(none, nullptr);  // a block with no bytes filled
  xmfree(none);
  // The backslash position is not checked; upper-case digits read too; a trailing
  // partial escape is ignored.
  EXPECT_EQ(str2binsize("x7Fz41\\4"), 2);
  unsigned char *b = str2bin("x7Fz41\\4");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0], 0x7F);
  EXPECT_EQ(b[1], 0x41);
  xmfree(b);
}

TEST(XmlEntity, EncodesFiveCharactersAndDecodesOneLevel) {
  EXPECT_EQ(take(str2xmlentity("\"&'<>")), "&quot;&amp;&apos;&lt;&gt;");
  EXPECT_EQ(take(str2xmlentity("a b\tc")), "a b\tc");
  EXPECT_EQ(take(xmlentity2str("&quot;&amp;&apos;&lt;&gt;")), "\"&'<>");
  EXPECT_EQ(str2xmlentity(nullptr), nullptr);
  EXPECT_EQ(xmlentity2str(nullptr), nullptr);

  // In the first row &amp; becomes & and the scan goes on behind its semicolon, so the new & and
  // the lt; after it are not read together as another entity.
  struct {
    const char *in, *out;
  } rows[] = {
      {"&amp;lt;", "&lt;"},        // one level only
      {"a&b", "a&b"},              // unknown: kept with what follows
      {"&AMP;", "&AMP;"},          // case-sensitive
      {"&#38;", "&#38;"},          // no character references
      {"&&lt;", "&<"},             // the scan resumes at the next byte
      {"&am", "&am"},              // cut short at the end
      {"x&gt;y&quot", "x>y&quot"},
  };
  for (auto &r : rows) EXPECT_EQ(take(xmlentity2str(r.in)), r.out) << r.in;
  // The same two appending to a text that is already there.
  std::string text = "x";
  xmlentity_encode_into(text, "a<b>&c");
  EXPECT_EQ(text, "xa&lt;b&gt;&amp;c");
  // The entities that text already holds stay encoded, since only the appended part is decoded:
  // &amp;lt; gives &lt;, the lone & stays, and &gt; gives >.
  xmlentity_decode_into(text, "&amp;lt;&&gt;");
  EXPECT_EQ(text, "xa&lt;b&gt;&amp;c&lt;&>");
}

// Long texts are encoded sixteen bytes at a time: the characters with an entity at
// every place of such a piece, next to each other, first and last, and bytes above
// 127; the output written into a block of exactly its encoded size.
TEST(XmlEntity, LongTextsEncodeAsByteByByte) {
  // The reference result, made without any grouping, so that a difference points at the
  // sixteen-byte steps or at the leftover behind them.
  auto by_byte = [](const std::string &in) {
    std::string out;
    for (char c : in) {
      switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
      }
    }
    return out;
  };
  // The lengths are chosen around 16: exactly one piece, two pieces with 15 left over, one piece
  // with 5 left over, and 61 bytes whose < falls in the middle of the third piece.
  std::vector<std::string> texts = {std::string(16, 'a'), std::string(47, 'b'), "\"&'<>\"&'<>\"&'<>\"&'<>x",
                                    std::string(40, '\xe9') + "<" + std::string(20, '\x80')};
  // Forty characters are two whole pieces and a leftover of 8, so the moving character also lands
  // on both sides of a piece boundary, at 15 and 16.
  for (size_t at = 0; at < 40; ++at) {
    std::string t(40, 'x');
    t[at] = "\"&'<>"[at % 5];
    texts.push_back(t);
  }
  for (const std::string &t : texts) {
    SCOPED_TRACE(t);
    const std::string want = by_byte(t);
    // The block has no spare byte, so a memory checker would show a write past the encoded size.
    // Nothing ends the output with a zero byte here, and its length comes from the returned end
    // pointer.
    std::unique_ptr<char[]> out(new char[want.size()]);
    const char *end = xmlentity_encode_to(out.get(), t);
    EXPECT_EQ(std::string(out.get(), static_cast<size_t>(end - out.get())), want);
  }
}

TEST(PtrVector, EmptyVectorOperations) {
  // A null vector and a block that holds just the ending null both have length 0, and code using
  // vectors has to expect either form.
  ptr_vector v = nullptr;
  EXPECT_EQ(vector_len(v), 0);
  EXPECT_EQ(pop_first_vector(&v), nullptr);
  EXPECT_EQ(pop_first_vector(nullptr), nullptr);
  rm_equals_vector(nullptr);
  ptr_vector none = merge_vectors(nullptr, nullptr);
  ASSERT_NE(none, nullptr);  // an empty block, not null
  EXPECT_EQ(none[0], nullptr);
  xmfree(none);

  int x = 0;
  ASSERT_NE(extend_vector(&v, &x), nullptr);
  EXPECT_EQ(vector_len(v), 1);
  EXPECT_EQ(v[0], &x);
  EXPECT_EQ(v[1], nullptr);
  EXPECT_EQ(pop_first_vector(&v), &x);
  ASSERT_NE(v, nullptr);  // the block stays, now empty
  EXPECT_EQ(vector_len(v), 0);
  EXPECT_EQ(pop_first_vector(&v), nullptr);
  xmfree(v);

  v = nullptr;
  ASSERT_NE(put_first_vector(&v, &x), nullptr);
  EXPECT_EQ(vector_len(v), 1);
  xmfree(v);
}

// Only the addresses of p, q and r matter. The vectors store the pointers and nothing reads
// through them, so the variables need no value.
TEST(PtrVector, OrderOfAddMergePopAndDedup) {
  int p, q, r;
  ptr_vector v = nullptr;
  extend_vector(&v, &p);
  extend_vector(&v, &q);
  put_first_vector(&v, &r);  // r p q
  ASSERT_EQ(vector_len(v), 3);
  EXPECT_EQ(v[0], &r);
  EXPECT_EQ(v[1], &p);
  EXPECT_EQ(v[2], &q);

  ptr_vector w = nullptr;
  extend_vector(&w, &q);
  ptr_vector m = merge_vectors(v, w);  // r p q q
  ASSERT_EQ(vector_len(m), 4);
  EXPECT_EQ(m[3], &q);
  EXPECT_EQ(vector_len(v), 3);  // inputs stay
  xmfree(m);
  m = merge_vectors(nullptr, w);
  ASSERT_EQ(vector_len(m), 1);
  xmfree(m);

  // Popping moves the remaining entries forward inside the block, so v is still the pointer to
  // release afterwards.
  ptr_vector before = v;
  EXPECT_EQ(pop_first_vector(&v), &r);
  EXPECT_EQ(v, before);  // same block
  ASSERT_EQ(vector_len(v), 2);
  EXPECT_EQ(v[0], &p);
  EXPECT_EQ(v[1], &q);
  xmfree(v);
  xmfree(w);

  ptr_vector d = nullptr;
  // The first of equal entries is kept, in its old order: p q p r q becomes p q r. The vector is
  // passed by value, so the work is done in place.
  for (void *e : {(void *)&p, (void *)&q, (void *)&p, (void *)&r, (void *)&q}) extend_vector(&d, e);
  rm_equals_vector(d);
  ASSERT_EQ(vector_len(d), 3);
  EXPECT_EQ(d[0], &p);
  EXPECT_EQ(d[1], &q);
  EXPECT_EQ(d[2], &r);
  xmfree(d);
}

TEST(Characters, MytoupperNationalCharacters) {
  // The last two rows are one byte seen as unsigned and as signed char, 233 and 233 - 256 = -23,
  // and both must come back unchanged.
  struct {
    int in, out;
  } rows[] = {
      {'a', 'A'}, {'z', 'Z'}, {'{', 'E'}, {'}', 'E'}, {'@', 'A'}, {'\\', 'C'}, {'|', 'U'},
      {'[', '['}, {']', ']'}, {'~', '~'}, {'A', 'A'}, {'1', '1'}, {0xE9, 0xE9}, {-23, -23},
  };
  for (auto &r : rows) EXPECT_EQ(mytoupper(r.in), r.out) << r.in;
  EXPECT_EQ(mytolower('Q'), 'q');
  EXPECT_EQ(mytolower('{'), '{');
  EXPECT_EQ(mytolower('q'), 'q');

  // wtoupper returns the address of the ending zero byte, here behind 9 characters. Lowering does
  // not bring the national characters back, because they became plain letters on the way up.
  char s[] = "d{j@ vu|\\";
  EXPECT_EQ(wtoupper(s), s + 9);
  EXPECT_STREQ(s, "DEJA VUUC");
  EXPECT_STREQ((wtolower(s), s), "deja vuuc");
  char t[] = "ab{1";
  EXPECT_EQ(xupcase(t), -1);
  EXPECT_STREQ(t, "AB{1");
  EXPECT_EQ(xupcase(nullptr), 0);
}

TEST(Characters, TrimTranslitAtou) {
  // Only the end is trimmed, and a first character stays even if it is blank, so three blanks
  // leave one.
  char a[] = "ab \t\r\n";
  EXPECT_STREQ(xtrim(a), "ab");
  char b[] = "   ";
  EXPECT_STREQ(xtrim(b), " ");
  char c[] = "";
  EXPECT_STREQ(xtrim(c), "");
  char d[] = " a b ";
  EXPECT_STREQ(xtrim(d), " a b");

  // The table is read in pairs, ab bc b?, so the b that ends the first pair is a result and not a
  // key.
  EXPECT_EQ(translit('b', "abbcb?"), 'c');  // the first pair that matches wins
  EXPECT_EQ(translit('z', "abbc"), 'z');
  EXPECT_EQ(translit('c', "abc"), 'c');  // a lone last character is no pair

  EXPECT_EQ(atou("42ab"), 42u);
  EXPECT_EQ(atou(" 42"), 0u);
  EXPECT_EQ(atou("-3"), 0u);
  EXPECT_EQ(atou("4294967295"), 4294967295u);
}

TEST(Compare, SignsAndCases) {
  EXPECT_EQ(ustrcmp("abc", "abc"), 0);
  // Bytes count as unsigned here, 0xFF - 0x01 = 0xFE, whereas nlstrcasecmp below takes them as
  // signed: -1 - 1 = -2.
  EXPECT_EQ(ustrcmp("a\xff", "a\x01"), 0xFE);
  EXPECT_EQ(ustrcmp("ab", "abc"), -'c');

  EXPECT_EQ(nlstrcasecmp("HeLLo", "hEllO"), 0);
  EXPECT_EQ(nlstrcasecmp("ab", "ac"), 'b' - 'c');
  EXPECT_EQ(nlstrcasecmp("Ab", "aC"), 'b' - 'C');  // bytes as they stand
  EXPECT_EQ(nlstrcasecmp("a\xff", "a\x01"), -2);   // signed 8-bit
  EXPECT_EQ(nlstrcasecmp("abc", "AB"), 'c');
  EXPECT_EQ(nlstrcasecmp("[", "{"), '[' - '{');    // no national pairs here

  const unsigned char x[] = {1, 0xF0, 3}, y[] = {1, 0x10, 9};
  // The first differing byte decides, 0xF0 - 0x10 = 0xE0, and the 3 against 9 behind it is not
  // looked at.
  EXPECT_EQ(bytncmp(x, y, 3), 0xE0);
  EXPECT_EQ(bytncmp(y, x, 3), -0xE0);
  EXPECT_EQ(bytncmp(x, y, 1), 0);
  EXPECT_EQ(bytncmp(x, y, 0), 0);
  unsigned char z[3] = {};
  bytncpy(z, x, 3);
  EXPECT_EQ(bytncmp(z, x, 3), 0);

  // The unit 0x100 contains a zero byte but is not a zero unit, so the count runs on to the real
  // end at 3.
  const uint16_t units[] = {0x41, 0xFFFF, 0x100, 0, 7};
  EXPECT_EQ(shortlen(units), 3);
  EXPECT_EQ(myalarm(), 0);
}

TEST(Cuserid, BufferAndDatabaseText) {
  struct passwd *pw = getpwuid(geteuid());
  char buf[16];
  // The filler makes untouched bytes visible: at most 8 characters and a zero byte use up places 0
  // to 8, and place 9 must still hold x.
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(cuserid(buf), buf);
  if (!pw) {
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(cuserid(nullptr), nullptr);
    return;
  }
  EXPECT_EQ(std::string(buf), std::string(pw->pw_name).substr(0, 8));
  EXPECT_EQ(buf[9], 'x');  // never more than 8 characters and the zero byte
  EXPECT_STREQ(cuserid(nullptr), pw->pw_name);
}

TEST(ReadStr, QuotedTextsFromAStream) {
  // The result 32767 means that the stream ended or a zero byte came before the closing quote;
  // what was read so far is still stored as a text. With max 2 three characters are stored and
  // then the zero byte, so a buffer needs max + 2 bytes.
  struct {
    std::string in;
    int max;
    int count;
    std::string text;
    std::string rest;  // what the stream still holds
  } rows[] = {
      {"xy\"a\\\"b\"z", 10, 3, "a\"b", "z"},
      {"  \t\n\"hello\" \"x\"", 10, 5, "hello", " \"x\""},
      {"\"\\\\n\"", 10, 2, "\\n", ""},
      {"\"\"", 10, 0, "", ""},
      {"\"abcdef\"!", 2, 3, "abc", "!"},  // max + 1 stored, the rest dropped
      {"no quote", 10, 32767, "", ""},
      {std::string("ab\0\"x\"", 6), 10, 32767, "", "\"x\""},
      {"\"open", 10, 32767, "open", ""},
      {std::string("\"ab\0cd\"", 7), 10, 32767, "ab", "cd\""},
      {"\"ab\\", 10, 32767, "ab", ""},
  };
  for (auto &r : rows) {
    Stream s(r.in);
    char buf[64];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(readstr(s.f, buf, r.max), r.count) << r.in;
    EXPECT_EQ(std::string(buf), r.text) << r.in;
    std::string rest;
    for (int c; (c = std::getc(s.f)) != EOF;) rest.push_back(static_cast<char>(c));
    EXPECT_EQ(rest, r.rest) << r.in;
  }
  // An escaped zero byte is stored like any other byte.
  Stream z(std::string("\"a\\\0b\"", 6));
  char buf[8];
  EXPECT_EQ(readstr(z.f, buf, 5), 3);
  EXPECT_EQ(std::string(buf, 4), std::string("a\0b\0", 4));
}

TEST(ReadNum, SignedNumbersFromAStream) {
  // The character that ends a number is consumed too, so "  42 7" leaves just "7". The end of the
  // stream after a digit still gives the number, but a zero byte gives 32767 even after digits,
  // and too large a number stops at the largest int.
  struct {
    std::string in;
    int value;
    std::string rest;
  } rows[] = {
      {"  42 7", 42, "7"},
      {"abc-17x", -17, ""},
      {"\t\n123", 123, ""},
      {"-", 0, ""},
      {"- 5", 0, "5"},
      {"0", 0, ""},
      {"", 32767, ""},
      {"   ", 32767, ""},
      {std::string("a\0 5", 4), 32767, " 5"},
      {std::string("12\0 5", 5), 32767, " 5"},
      {"99999999999", 2147483647, ""},
  };
  for (auto &r : rows) {
    Stream s(r.in);
    EXPECT_EQ(readnum(s.f), r.value) << r.in;
    std::string rest;
    for (int c; (c = std::getc(s.f)) != EOF;) rest.push_back(static_cast<char>(c));
    EXPECT_EQ(rest, r.rest) << r.in;
  }
}

}  // namespace
