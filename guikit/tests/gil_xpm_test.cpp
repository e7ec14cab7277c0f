// The XPM reader without a display: pixels against the reference decoder, the
// lexical rules, the colour keys, and malformed files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "guikit/gil.h"
#include "guikit/gil_xpm.h"
#include "guikit/tests/image_samples.h"
#include "testsupport/product_tree.h"

namespace {
using imgtest::Picture;

// Feeds XPM texts built in memory to xpm_read and compares what comes back with expected indices,
// names and error texts. Decoded carries one sample through: its constructor runs a reader by way
// of imgtest::decode and keeps the gil_data and the result, and its destructor releases the data.
// A result of -1 means the text was read and 0 that it was refused, so the tests check the result
// before they look at pixels or colours. The two wrappers here fix the colour key and give
// xpm_read the shape of an imgtest::Reader.
int read_colour(gil_file *f, gil_data *d) { return xpm_read(f, d, XPM_KEY_C); }
int read_mono(gil_file *f, gil_data *d) { return xpm_read(f, d, XPM_KEY_M); }

// Owns d and hands it to gil_free after a refused read as well. Keep each object where it was
// built: a copy would pass the same pointers to gil_free a second time.
struct Decoded {
  gil_data d{};
  int result = 0;
  explicit Decoded(const std::string &bytes, imgtest::Reader r = read_colour) { d = imgtest::decode(r, bytes, &result); }
  ~Decoded() { gil_free(&d); }
  // A null name becomes the text (null), because a std::string must not be built from a null
  // pointer; i has to be below d.ncolors.
  std::string name(int i) const { return d.colors[i].name ? d.colors[i].name : "(null)"; }
};

const char *const kHeader = "/* XPM */\nstatic char *x[] = {\n";

TEST(XpmReference, RandomPicturesDecodeAsTheReferenceDoes) {
  testsupport::ProductTree tree;
  std::mt19937 rng(43);
  struct Case {
    int w, h, colours;
    // Tail of the values line: a blank, the characters per pixel and the closing quote. The search
    // for it proves that 150 colours really brought two-character keys, so both key sizes get
    // compared.
    const char *cpp;
  } cases[] = {{17, 9, 5, " 1\""}, {40, 31, 150, " 2\""}, {2, 1, 2, " 1\""}, {64, 3, 120, " 2\""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " of " + std::to_string(c.colours));
    Picture pic = imgtest::random_picture(rng, c.w, c.h, c.colours, c.w > 1);
    std::string ppm = tree.write("in.ppm", imgtest::ppm_bytes(pic));
    std::string pgm = tree.write("in.pgm", imgtest::alpha_pgm_bytes(pic));
    std::string xpm = tree.path("in.xpm"), bytes;
    // With -hexonly the colours come out as # numbers, so this comparison does not depend on a
    // table of colour names.
    ASSERT_TRUE(imgtest::run("ppmtoxpm -hexonly -alphamask='" + pgm + "' '" + ppm + "' 2>/dev/null", bytes));
    ASSERT_NE(bytes.find(c.cpp), std::string::npos) << "characters per pixel of the sample";
    tree.write("in.xpm", bytes);
    Picture want;
    ASSERT_TRUE(imgtest::reference_decode(xpm, want));
    Decoded got(bytes);
    ASSERT_EQ(got.result, -1) << imgtest::err();
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), want));
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), pic));
  }
}

TEST(XpmLexer, CommentsBetweenStringsAndHotSpots) {
  // The quotes inside the comment must not open a string. The values line then reads as 2 x 1
  // pixels, 2 colours, 1 character per pixel and hot spot (7, 9).
  Decoded a(std::string("/* XPM */ /* a \"quoted\" comment */\nstatic char *x[] = {\n/* values */\n"
                        "\"2 1 2 1 7 9\",\n/* colours */ \"a c #ff0000\",\n\"b c blue\",\n/* pixels */\n\"ab\"\n};\n"));
  ASSERT_EQ(a.result, -1) << imgtest::err();
  EXPECT_EQ(a.d.hot_x, 7);
  EXPECT_EQ(a.d.hot_y, 9);
  EXPECT_EQ(a.d.pixels[0], 0u);
  EXPECT_EQ(a.d.pixels[1], 1u);
  // An extension word stands where the hot spot would begin; the reader passes over it and takes 3
  // and 4.
  Decoded b(std::string(kHeader) + "\"1 1 1 1 XPMEXT 3 4\",\n\"a c red\",\n\"a\"\n};\n");
  ASSERT_EQ(b.result, -1) << imgtest::err();
  EXPECT_EQ(b.d.hot_x, 3);
  EXPECT_EQ(b.d.hot_y, 4);
  Decoded c(std::string(kHeader) + "\"1 1 1 1\",\n\"a c red\",\n\"a\"\n};\n");
  ASSERT_EQ(c.result, -1) << imgtest::err();
  EXPECT_EQ(c.d.hot_x, 0);
  EXPECT_EQ(c.d.color_kind, GIL_COLOR_NAMES);
}

TEST(XpmLexer, WordsAndNumbers) {
  unsigned v = 1;
  atoui("123", 3, &v);
  EXPECT_EQ(v, 123u);
  // One letter spoils the whole number: v drops from 123 to 0, not to 12.
  atoui("12a", 3, &v);
  EXPECT_EQ(v, 0u);
  atoui("99999999999", 11, &v);
  EXPECT_EQ(v, 0xffffffffu);
  // The leading blanks and the quote are skipped, the comma inside ab,c stays, and the one before
  // a blank goes. The tab ends d.
  std::string text = "  \"ab,c, d\tend\n";
  FILE *fp = fmemopen(text.data(), text.size(), "r");
  XpmInput in(fp);
  std::string w;
  EXPECT_EQ(xpm_next_word(in, w), -1);
  EXPECT_EQ(w, "ab,c");
  EXPECT_EQ(xpm_next_word(in, w), -1);
  EXPECT_EQ(w, "d");
  EXPECT_EQ(xpm_next_word(in, w), 0) << "a word ended by a newline is no word";
  EXPECT_EQ(w, "end");
  std::fclose(fp);
}

// Asked for the mono key, a line with c first still gives c's value, while a line with m first
// gives white. A name may hold a blank, g serves when c is absent, and a symbolic name after s is
// passed over.
TEST(XpmColours, KeysAndNames) {
  struct Case {
    const char *line;
    imgtest::Reader reader;
    const char *name;
  } cases[] = {
      {"a c #ff0000 m black", read_colour, "#ff0000"},
      {"a c #ff0000 m black", read_mono, "#ff0000"},
      {"a m white c blue", read_colour, "blue"},
      {"a m white c blue", read_mono, "white"},
      {"a c light goldenrod", read_colour, "light goldenrod"},
      {"a g #808080", read_colour, "#808080"},
      {"a s sym c red", read_colour, "red"},
      {"a c None", read_colour, "None"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Decoded d(std::string(kHeader) + "\"1 1 1 1\",\n\"" + c.line + "\",\n\"a\"\n};\n", c.reader);
    ASSERT_EQ(d.result, -1) << imgtest::err();
    EXPECT_EQ(d.name(0), c.name);
    EXPECT_STREQ(d.d.colors[0].key, "a");
  }
}

// Colour indices follow the order of the lines: a is 0 and again 1, byte 0xe9 is 2. The row a,
// 0xe9, a must start 1, 2. A byte above 127 is negative where char is signed, so it must be made
// unsigned before it indexes a table.
TEST(XpmColours, OneCharacterTableTakesTheLaterEntryAndBytesAbove127) {
  // The last a is spelled \x61 because a plain a after \xe9 would be read as another hex digit of
  // that escape.
  Decoded d(std::string(kHeader) + "\"3 1 3 1\",\n\"a c red\",\n\"a c blue\",\n\"\xe9 c green\",\n\"a\xe9\x61\"\n};\n");
  ASSERT_EQ(d.result, -1) << imgtest::err();
  EXPECT_EQ(d.d.pixels[0], 1u);
  EXPECT_EQ(d.d.pixels[1], 2u);
}

TEST(XpmColours, SeveralCharactersTakeTheFirstEqualKey) {
  Decoded d(std::string(kHeader) + "\"3 1 3 2\",\n\"ab c red\",\n\"ab c blue\",\n\"  c green\",\n\"ab  ab\"\n};\n");
  ASSERT_EQ(d.result, -1) << imgtest::err();
  EXPECT_EQ(d.d.pixels[0], 0u);
  EXPECT_EQ(d.d.pixels[1], 2u);
  EXPECT_EQ(d.d.pixels[2], 0u);
}

// Keys of every length: one character (and two of many colours) index a table, the
// others are packed into a word, so keys that differ only in their last character,
// bytes above 127 and a key as long as the word are the cases each way can get wrong.
TEST(XpmColours, KeysOfEveryLength) {
  std::string h = kHeader;
  // A key of seven leaves one byte of an eight-byte word free, where the next pixel's first
  // character must not slip in. In the short two-character row the second pair is the closing
  // quote and the comma, which names no colour. The row cut by the end of the file has 5 of its 6
  // characters.
  struct Case {
    const char *what;
    std::string bytes;
    int result;
    std::vector<uint32_t> pixels;  // when read
    const char *error;             // when refused
  } cases[] = {
      {"one character, bytes above 127", h + "\"3 1 2 1\",\n\"a c red\",\n\"\xff c blue\",\n\"a\xff\x61\"\n};\n", -1,
       {0, 1, 0}, ""},
      {"two characters, bytes above 127",
       h + "\"3 1 2 2\",\n\"\xff\x80 c red\",\n\"\x80\xff c blue\",\n\"\x80\xff\xff\x80\x80\xff\"\n};\n", -1, {1, 0, 1}, ""},
      {"two characters, transparent None",
       h + "\"2 1 2 2\",\n\"ab c None\",\n\"cd c red\",\n\"cdab\"\n};\n", -1, {1, 0}, ""},
      {"three characters differing in the last",
       h + "\"3 1 2 3\",\n\"abc c red\",\n\"abd c blue\",\n\"abdabcabd\"\n};\n", -1, {1, 0, 1}, ""},
      {"three characters, the first equal key counts",
       h + "\"3 1 3 3\",\n\"abc c red\",\n\"xyz c None\",\n\"abc c blue\",\n\"abcxyzabc\"\n};\n", -1, {0, 1, 0}, ""},
      {"three characters, bytes above 127",
       h + "\"2 1 2 3\",\n\"\xe9\xe9\x01 c red\",\n\"\xe9\xe9\xe9 c blue\",\n\"\xe9\xe9\xe9\xe9\xe9\x01\"\n};\n", -1,
       {1, 0}, ""},
      {"seven characters: the next pixel is no part of the key",
       h + "\"2 1 2 7\",\n\"abcdefg c red\",\n\"abcdefh c blue\",\n\"abcdefhabcdefg\"\n};\n", -1, {1, 0}, ""},
      {"eight characters, a whole word",
       h + "\"2 1 2 8\",\n\"abcdefgh c red\",\n\"abcdefgi c blue\",\n\"abcdefgiabcdefgh\"\n};\n", -1, {1, 0}, ""},
      {"three characters, unknown in the pixels",
       h + "\"2 1 1 3\",\n\"abc c red\",\n\"abcabd\"\n};\n", 0, {}, "Pixel names no colour"},
      {"two characters, short row takes the quote", h + "\"2 2 1 2\",\n\"ab c red\",\n\"ab\",\n\"abab\"\n};\n", 0,
       {}, "Pixel names no colour"},
      {"three characters, short last row", h + "\"2 1 1 3\",\n\"abc c red\",\n\"abc\"\n};\n", 0, {},
       "Pixel names no colour"},
      {"three characters, row cut by the end of the file", h + "\"2 1 1 3\",\n\"abc c red\",\n\"abcab", 0, {},
       "Pixel row cut short"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Decoded d(c.bytes);
    ASSERT_EQ(d.result, c.result) << imgtest::err();
    if (c.result == 0) {
      EXPECT_STREQ(imgtest::err(), c.error);
      continue;
    }
    ASSERT_EQ(size_t(d.d.width) * size_t(d.d.height), c.pixels.size());
    EXPECT_EQ(std::vector<uint32_t>(d.d.pixels, d.d.pixels + c.pixels.size()), c.pixels);
  }
}

// The text is read in blocks: a colour section and rows longer than a block, and
// rows that end past a block's end, decode as a short file does. Thousands of
// colours of two characters take the table of all pairs; a last colour line repeats
// the first key (the later line counts for one character, the first for more).
TEST(XpmColours, SectionsAndRowsLongerThanAReadBlock) {
  for (int cpp : {1, 2, 3, 8}) {
    SCOPED_TRACE("characters per pixel " + std::to_string(cpp));
    // One character has 90 distinct keys here; two or more give at least 8100, enough for 6000
    // colours.
    const int w = 16001, h = 7, ncolours = cpp == 1 ? 90 : 6000;
    // Writes i in base 90, lowest digit first: with two characters, 95 has digits 5 and 1 and
    // becomes ($. Starting at # leaves out the double quote, which would end the string.
    auto key = [&](int i) {
      std::string k(static_cast<size_t>(cpp), 'x');
      for (int j = 0; j < cpp; ++j, i /= 90) {
        int c = i % 90;  // printable, then above 127
        k[static_cast<size_t>(j)] = static_cast<char>(c < 45 ? '#' + c : 0x80 + c);
      }
      return k;
    };
    std::string s = std::string(kHeader) + "\"" + std::to_string(w) + " " + std::to_string(h) + " " +
                    std::to_string(ncolours + 1) + " " + std::to_string(cpp) + "\",\n";
    // 100000 + i keeps six digits up to 105999, so each name is a valid hex colour and differs
    // from the others.
    for (int i = 0; i < ncolours; ++i) s += "\"" + key(i) + " c #" + std::to_string(100000 + i) + "\",\n";
    s += "\"" + key(0) + " c None\",\n";
    // 7 shares no factor with 90 or 6000, so each row, 16001 pixels long, uses every colour.
    auto colour = [&](int x, int y) { return (x * 7 + y * 13) % ncolours; };
    for (int y = 0; y < h; ++y) {
      s += "\"";
      for (int x = 0; x < w; ++x) s += key(colour(x, y));
      s += y + 1 < h ? "\",\n" : "\"\n};\n";
    }
    Decoded d(s);
    ASSERT_EQ(d.result, -1) << imgtest::err();
    ASSERT_EQ(d.d.ncolors, ncolours + 1);
    EXPECT_EQ(d.name(ncolours - 1), "#" + std::to_string(100000 + ncolours - 1));
    const uint32_t first = cpp == 1 ? uint32_t(ncolours) : 0;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t want = colour(x, y) == 0 ? first : uint32_t(colour(x, y));
        wrong += d.d.pixels[y * w + x] != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(XpmMalformed, RefusedOrReadSafely) {
  std::string h = kHeader;
  // A result of -1 marks the two texts that are read all the same: characters past the width are
  // dropped, and missing rows stay at index 0. 4097 x 4096 is 16,781,312 pixels, just past 16 Mi,
  // 16,777,216.
  struct Case {
    const char *what;
    std::string bytes;
    int result;
  } cases[] = {
      {"width of 100000", h + "\"100000 1 1 1\",\n\"a c red\",\n\"a\"\n};\n", 0},
      {"16 Mi pixels and one more", h + "\"4097 4096 1 1\",\n\"a c red\",\n\"a\"\n};\n", 0},
      {"second word ends its line", "! XPM2\n1 1 1 1\na c red\na\n", 0},
      {"wrong header word", "/* XPX */\n\"1 1 1 1\",\n\"a c red\",\n\"a\"\n", 0},
      {"no values line", "/* XPM */\n", 0},
      {"values line incomplete", h + "\"1 1 1\",\n\"a c red\",\n\"a\"\n};\n", 0},
      {"0 characters per pixel", h + "\"1 1 1 0\",\n\"a c red\",\n\"a\"\n};\n", 0},
      {"9 characters per pixel", h + "\"1 1 1 9\",\n\"aaaaaaaaa c red\",\n\"aaaaaaaaa\"\n};\n", 0},
      {"0 colours", h + "\"1 1 0 1\",\n\"a\"\n};\n", 0},
      {"65537 colours", h + "\"1 1 65537 1\",\n\"a c red\",\n\"a\"\n};\n", 0},
      {"row longer than its width", h + "\"2 1 1 1\",\n\"a c red\",\n\"aaaaaaaaaaaa\"\n};\n", -1},
      {"unknown one-character pixel", h + "\"2 1 1 1\",\n\"a c red\",\n\"ab\"\n};\n", 0},
      {"unknown two-character pixel", h + "\"2 1 1 2\",\n\"aa c red\",\n\"aaab\"\n};\n", 0},
      {"colour line without key", h + "\"1 1 1 1\",\n\"a #ff0000\",\n\"a\"\n};\n", 0},
      {"colour lines missing", h + "\"1 1 2 1\",\n\"a c red\"\n", 0},
      {"no pixel row", h + "\"1 1 1 1\",\n\"a c red\",\n", 0},
      {"row cut by the end of the file", h + "\"4 1 1 1\",\n\"a c red\",\n\"aa", 0},
      {"missing rows keep index 0", h + "\"1 3 1 1\",\n\"a c red\",\n\"a\"\n};\n", -1},
      {"key cut by the end of the file", h + "\"1 1 1 2\",\n\"a", 0},
      {"empty file", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Decoded d(c.bytes);
    EXPECT_EQ(d.result, c.result) << imgtest::err();
    if (d.result == -1) {
      for (int i = 0; i < d.d.width * d.d.height; ++i) EXPECT_LT(d.d.pixels[i], uint32_t(d.d.ncolors));
    }
  }
}
}  // namespace
