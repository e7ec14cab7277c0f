// The BMP, ICO and SGI RGB readers without a display: pixels against the reference
// decoder, the header variants written by the test itself, and malformed files.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "guikit/gil.h"
#include "guikit/gil_bmp.h"
#include "guikit/gil_ico.h"
#include "guikit/gil_sgirgb.h"
#include "guikit/tests/image_samples.h"
#include "testsupport/product_tree.h"

namespace {
using imgtest::Picture;

// Builds image files byte by byte or with command-line tools, decodes them, and compares the
// pixels with the source picture and, in many cases, with a reference decoder. bmp_bytes and
// ico_bytes pack an Indexed picture, and picture_of turns the same indices into the expected
// colours. Decoded holds one decode's data and result code and frees the data at the end of its
// scope, also after a failed read. It decodes in the constructor body because d is initialised
// before result, whose default 0 would otherwise overwrite the code.
struct Decoded {
  gil_data d{};
  int result = 0;
  Decoded(imgtest::Reader r, const std::string &bytes) { d = imgtest::decode(r, bytes, &result); }
  ~Decoded() { gil_free(&d); }
};

using imgtest::le16;
using imgtest::le32;

// A big-endian field.
void be16(std::string &s, uint32_t v) {
  // High byte first, and only the low 16 bits are kept: 0x0103 becomes 01 03.
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

// A paletted picture: indices and a palette.
struct Indexed {
  int w, h;
  // Colours are 0xRRGGBB. There may be fewer of them than the bit depth allows; the file builders
  // fill the rest of the table with black.
  std::vector<uint32_t> palette;
  // One entry per pixel, row by row from the top: pixel (x, y) is at y * w + x.
  std::vector<int> index;
  std::vector<uint8_t> mask;  // 1 = transparent (icons)
};

// Every draw advances the caller's generator, so adding or reordering calls changes the pictures
// that follow in the same test.
Indexed random_indexed(std::mt19937 &rng, int w, int h, int colours) {
  Indexed p{w, h, {}, {}, {}};
  std::uniform_int_distribution<uint32_t> any(0, 0xffffff);
  for (int i = 0; i < colours; ++i) p.palette.push_back(any(rng));
  std::uniform_int_distribution<int> pick(0, colours - 1), hole(0, 5);
  for (int i = 0; i < w * h; ++i) {
    p.index.push_back(pick(rng));
    // About one pixel in six becomes transparent.
    p.mask.push_back(hole(rng) == 0);
  }
  return p;
}

Picture picture_of(const Indexed &p, bool with_mask) {
  Picture r;
  r.width = p.w;
  r.height = p.h;
  for (size_t i = 0; i < p.index.size(); ++i) {
    r.rgb.push_back(p.palette[static_cast<size_t>(p.index[i])]);
    // The sense is reversed here: a mask of 1 means transparent, while opaque is 1 for a visible
    // pixel. Without the mask every pixel is visible.
    r.opaque.push_back(with_mask ? !p.mask[i] : 1);
  }
  return r;
}

// Rows of indices packed at bits per pixel, padded to 4 bytes, bottom row first
// unless top-down.
std::string packed_rows(const Indexed &p, int bits, bool top_down, bool mask) {
  std::string s;
  // Rounds the row up to whole 32-bit units: 37 pixels at 1 bit give (37 + 31) / 32 * 4 = 8 bytes,
  // and 20 pixels at 4 bits give 12.
  size_t stride = static_cast<size_t>((p.w * bits + 31) / 32 * 4);
  for (int r = 0; r < p.h; ++r) {
    int y = top_down ? r : p.h - 1 - r;
    std::string row(stride, '\0');
    for (int x = 0; x < p.w; ++x) {
      uint32_t v = mask ? p.mask[size_t(y) * p.w + x] : static_cast<uint32_t>(p.index[size_t(y) * p.w + x]);
      size_t bit = static_cast<size_t>(x) * bits;
      // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 is shifted by 4
      // and x = 1 by 0; at 1 bit, x = 10 lands in byte 1, shifted by 5. The depth must divide 8,
      // since an index is never split over two bytes.
      row[bit / 8] = static_cast<char>(row[bit / 8] | (v << (8 - bits - bit % 8)));
    }
    s += row;
  }
  return s;
}

// A header of 12 selects the OS/2 layout, with 16-bit sizes and three-byte palette entries; larger
// ones use 32-bit sizes and four-byte entries. Only the larger layout can record top_down, so a
// caller must not combine it with 12.
std::string bmp_bytes(const Indexed &p, int bits, bool top_down, int header = 40) {
  std::string info;
  le32(info, static_cast<uint32_t>(header));
  if (header == 12) {
    le16(info, static_cast<uint32_t>(p.w));
    le16(info, static_cast<uint32_t>(p.h));
  } else {
    le32(info, static_cast<uint32_t>(p.w));
    // A negative height is how a BMP says that its first stored row is the top one.
    le32(info, static_cast<uint32_t>(top_down ? -p.h : p.h));
  }
  le16(info, 1);
  le16(info, static_cast<uint32_t>(bits));
  // Sixteen bytes are written by now, so a 40-byte header gets 24 zeros and a 108-byte one 92. The
  // zeros also fill the compression field, which means uncompressed.
  if (header > 12) info.append(static_cast<size_t>(header) - 16, '\0');
  std::string table;
  // The table always has 1 << bits entries, so that any index the depth can express has a colour.
  for (int i = 0; i < (1 << bits); ++i) {
    uint32_t c = i < static_cast<int>(p.palette.size()) ? p.palette[size_t(i)] : 0;
    // Palette entries are stored blue, green, red.
    table += static_cast<char>(c);
    table += static_cast<char>(c >> 8);
    table += static_cast<char>(c >> 16);
    if (header > 12) table += '\0';
  }
  std::string pixels = packed_rows(p, bits, top_down, false);
  std::string s = "BM";
  // The offset counts from the start of the file and so includes the 14-byte file header: with 8
  // bits and a 40-byte header it is 14 + 40 + 1024 = 1078.
  uint32_t off = static_cast<uint32_t>(14 + info.size() + table.size());
  le32(s, off + static_cast<uint32_t>(pixels.size()));
  le32(s, 0);
  le32(s, off);
  return s + info + table + pixels;
}

// A 16-bit 5-5-5 BMP of direct colours (the test writes it: the tools may write bit
// fields); top-down when asked.
std::string bmp16_bytes(const Picture &p, bool top_down, uint32_t compression = 0) {
  std::string info;
  le32(info, 40);
  le32(info, static_cast<uint32_t>(p.width));
  le32(info, static_cast<uint32_t>(top_down ? -p.height : p.height));
  le16(info, 1);
  le16(info, 16);
  le32(info, compression);
  // Twenty bytes precede these, which completes the 40-byte header. No palette follows, so the
  // pixels begin at 14 + 40 = 54.
  info.append(20, '\0');
  std::string pixels;
  size_t stride = static_cast<size_t>((p.width * 16 + 31) / 32 * 4);
  for (int r = 0; r < p.height; ++r) {
    int y = top_down ? r : p.height - 1 - r;
    std::string row;
    for (int x = 0; x < p.width; ++x) {
      uint32_t c = p.at(x, y);
      // Keeps the top five bits of each channel, red highest: 0xff8010 gives 31, 16 and 2, packed
      // as 0x7e02.
      le16(row, ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
    }
    // Pads the row to the stride: 9 pixels take 18 bytes and become 20.
    row.resize(stride, '\0');
    pixels += row;
  }
  std::string s = "BM";
  le32(s, static_cast<uint32_t>(54 + pixels.size()));
  le32(s, 0);
  le32(s, 54);
  return s + info + pixels;
}

// Writes a one-image icon: directory, header, palette, colour rows, then mask rows. header_w and
// header_h replace the sizes in the inner header alone, which lets a test make it disagree with
// the directory entry.
std::string ico_bytes(const Indexed &p, int bits, int entry_colours, int header_w = -1, int header_h = -1) {
  std::string s;
  le16(s, 0);
  le16(s, 1);
  le16(s, 1);
  s += static_cast<char>(p.w);
  s += static_cast<char>(p.h);
  s += static_cast<char>(entry_colours);
  s += '\0';
  le16(s, 1);
  le16(s, static_cast<uint32_t>(bits));
  std::string body;
  le32(body, 40);
  le32(body, static_cast<uint32_t>(header_w < 0 ? p.w : header_w));
  // The header's height covers the colour rows and the mask rows together, hence twice the
  // picture's height.
  le32(body, static_cast<uint32_t>(header_h < 0 ? 2 * p.h : header_h));
  le16(body, 1);
  le16(body, static_cast<uint32_t>(bits));
  body.append(24, '\0');
  for (int i = 0; i < (1 << bits); ++i) {
    uint32_t c = i < static_cast<int>(p.palette.size()) ? p.palette[size_t(i)] : 0;
    // Little-endian order turns 0xRRGGBB into blue, green, red and a zero byte, the four-byte
    // palette layout.
    le32(body, c);
  }
  body += packed_rows(p, bits, false, false);
  // The mask is always 1 bit per pixel, whatever the colour depth, with its own row padding.
  body += packed_rows(p, 1, false, true);
  le32(s, static_cast<uint32_t>(body.size()));
  // The image data starts after the 6-byte directory header and its single 16-byte entry.
  le32(s, 22);
  return s + body;
}

std::string sgi_bytes(const Picture &p, int channels, int storage = 0, int bpc = 1) {
  std::string s;
  be16(s, SGIRGB_MAGIC);
  s += static_cast<char>(storage);
  s += static_cast<char>(bpc);
  be16(s, channels == 1 ? 2 : 3);
  be16(s, static_cast<uint32_t>(p.width));
  be16(s, static_cast<uint32_t>(p.height));
  be16(s, static_cast<uint32_t>(channels));
  // The fields take 12 bytes; the SGI header is a fixed 512, and the pixel data starts right after
  // it.
  s.resize(512, '\0');
  // The data is planar: all rows of one channel come before the next channel, and each plane
  // starts with the bottom row.
  for (int c = 0; c < channels; ++c)
    for (int r = 0; r < p.height; ++r)
      for (int x = 0; x < p.width; ++x) {
        uint32_t v = p.at(x, p.height - 1 - r);
        // Planes from the fourth on are 0xff, so alpha is fully opaque. With one or two channels
        // each plane repeats the low byte; with three or more, the shifts 16, 8 and 0 pick red,
        // green and blue.
        s += static_cast<char>(c >= 3 ? 0xff : channels < 3 ? (v & 0xff) : v >> (16 - 8 * c));
      }
  return s;
}

class Readers : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  // The seed is fixed and each test gets a new fixture, so a failing picture comes back on the
  // next run.
  std::mt19937 rng{44};
  // The reference's decoding of bytes written to a file of that name.
  Picture reference(const std::string &name, const std::string &bytes) {
    std::string path = tree.write(name, bytes);
    Picture p;
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(imgtest::reference_decode(path, p)) << name;
    return p;
  }
  // Returns what the command wrote to standard output. A failure is recorded but does not stop the
  // test, so the caller may get empty bytes.
  std::string tool(const std::string &cmd) {
    std::string out;
    EXPECT_TRUE(imgtest::run(cmd + " 2>/dev/null", out)) << cmd;
    return out;
  }
};

TEST_F(Readers, BmpWrittenByTheReferenceTools) {
  struct Case {
    int bits, colours;
    const char *flags;
  } cases[] = {{1, 2, "-windows -bpp 1"}, {4, 16, "-windows -bpp 4"}, {8, 200, "-windows -bpp 8"},
               {1, 2, "-os2 -bpp 1"},     {4, 11, "-os2 -bpp 4"},     {8, 256, "-os2 -bpp 8"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    Indexed ix = random_indexed(rng, 37, 23, c.colours);
    Picture pic = picture_of(ix, false);
    std::string ppm = tree.write("in.ppm", imgtest::ppm_bytes(pic));
    std::string bytes = tool(std::string("ppmtobmp ") + c.flags + " '" + ppm + "'");
    // Guards the reads of bytes 14 and 15 below.
    ASSERT_GT(bytes.size(), 30u);
    // The information header starts at byte 14 with its own size, whose low 16 bits are enough to
    // tell the two layouts apart.
    uint32_t header = uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8;
    EXPECT_EQ(header, std::string(c.flags).find("os2") != std::string::npos ? 12u : 40u);
    Decoded got(bmp_read, bytes);
    ASSERT_EQ(got.result, BMP_OK);
    EXPECT_EQ(got.d.color_kind, GIL_COLOR_RGB);
    // The count follows the bit depth, not the colours used: the 11-colour picture at 4 bits still
    // gives 16.
    EXPECT_EQ(got.d.ncolors, 1 << c.bits);
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), reference("in.bmp", bytes)));
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), pic));
  }
}

TEST_F(Readers, BmpWrittenByTheTestBothWaysUp) {
  for (int bits : {1, 4, 8})
    for (bool top_down : {false, true})
      for (int header : {12, 40}) {
        // The 12-byte header has no sign for its height, so a top-down file cannot be expressed
        // with it.
        if (header == 12 && top_down) continue;
        SCOPED_TRACE(std::to_string(bits) + (top_down ? " top-down " : " bottom-up ") + std::to_string(header));
        // A width of 20 covers padded and unpadded rows: 3 bytes padded to 4 at 1 bit, 10 to 12 at
        // 4 bits, and exactly 20 at 8 bits.
        Indexed ix = random_indexed(rng, 20, 7, 1 << bits);
        std::string bytes = bmp_bytes(ix, bits, top_down, header);
        Decoded got(bmp_read, bytes);
        ASSERT_EQ(got.result, BMP_OK);
        EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), picture_of(ix, false)));
        EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), reference("td.bmp", bytes)));
      }
}

TEST_F(Readers, Bmp16BitsAreDirectFiveFiveFive) {
  Picture pic = imgtest::random_picture(rng, 9, 5, 30, false);
  // Clears the three low bits of each channel, which five bits cannot hold; otherwise the expected
  // colours would differ from what was stored.
  for (uint32_t &c : pic.rgb) c &= 0xf8f8f8;
  for (bool top_down : {false, true}) {
    std::string bytes = bmp16_bytes(pic, top_down);
    Decoded got(bmp_read, bytes);
    ASSERT_EQ(got.result, BMP_OK);
    EXPECT_EQ(got.d.ncolors, 0);
    Picture want = pic;
    // Five bits widen to eight by repeating the top three at the bottom: 0xa8 becomes 0xad. The
    // mask drops the bits that the shift carries over from the neighbouring channel.
    for (uint32_t &c : want.rgb) c |= (c >> 5) & 0x070707;
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), want));
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), reference("d16.bmp", bytes)));
  }
}

TEST_F(Readers, IconsOfThreeSizesAndColourCountsWithTheirMasks) {
  for (int side : {16, 32, 64})
    for (int colours : {2, 8, 16}) {
      SCOPED_TRACE(std::to_string(side) + " with " + std::to_string(colours));
      Indexed ix = random_indexed(rng, side, side, colours);
      std::string bytes = ico_bytes(ix, colours == 2 ? 1 : 4, colours);
      Decoded got(ico_read, bytes);
      ASSERT_EQ(got.result, BMP_OK);
      // Eight colours are stored at 4 bits, so the reader reports 16 although the directory entry
      // says 8.
      EXPECT_EQ(got.d.ncolors, colours == 2 ? 2 : 16);
      EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), picture_of(ix, true)));
      EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), reference("in.ico", bytes)));
    }
}

TEST_F(Readers, IconWrittenByTheReferenceTool) {
  Indexed ix = random_indexed(rng, 32, 32, 16);
  Picture pic = picture_of(ix, true);
  std::string ppm = tree.write("in.ppm", imgtest::ppm_bytes(pic));
  std::string and_mask = "P5\n32 32\n255\n";
  // The tool's mask image has white for visible pixels and black for transparent ones, the reverse
  // of the bits inside an icon file.
  for (uint8_t o : pic.opaque) and_mask += static_cast<char>(o ? 255 : 0);
  std::string pgm = tree.write("and.pgm", and_mask);
  std::string bytes = tool("ppmtowinicon -andpgms '" + ppm + "' '" + pgm + "'");
  Decoded got(ico_read, bytes);
  ASSERT_EQ(got.result, BMP_OK);
  EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), reference("tool.ico", bytes)));
  EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), pic));
}

TEST_F(Readers, SgiOfOneThreeAndFourChannels) {
  Picture pic = imgtest::random_picture(rng, 13, 8, 40, false);
  Picture grey = pic;
  // Copies the blue byte into all three channels: 0x12 becomes 0x121212.
  for (uint32_t &c : grey.rgb) c = (c & 0xff) * 0x010101u;
  std::string pgm = "P5\n13 8\n255\n";
  for (uint32_t c : grey.rgb) pgm += static_cast<char>(c & 0xff);
  struct Case {
    const char *what;
    std::string bytes;
    // A reference, so pic and grey must stay unchanged and outlive the table.
    const Picture &want;
  } cases[] = {
      {"one channel by the tool", tool("pnmtosgi -verbatim '" + tree.write("g.pgm", pgm) + "'"), grey},
      {"three channels by the tool",
       tool("pnmtosgi -verbatim '" + tree.write("c.ppm", imgtest::ppm_bytes(pic)) + "'"), pic},
      {"four channels", sgi_bytes(pic, 4), pic},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Decoded got(sgirgb_read, c.bytes);
    // This reader answers -1 for success and 0 for failure, and not with the BMP_ codes that the
    // other two share.
    ASSERT_EQ(got.result, -1) << imgtest::err();
    EXPECT_EQ(got.d.ncolors, 0);
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), c.want));
    Picture ref = reference("in.sgi", c.bytes);
    // Makes the reference fully opaque, so that only its colours decide the comparison.
    std::fill(ref.opaque.begin(), ref.opaque.end(), 1);
    EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(got.d), ref));
  }
  // The second plane repeats the grey values instead of full opacity, and the picture must still
  // come out equal to grey.
  Decoded two(sgirgb_read, sgi_bytes(grey, 2));
  ASSERT_EQ(two.result, -1) << "two channels are grey and alpha";
  EXPECT_TRUE(imgtest::same_pixels(imgtest::as_picture(two.d), grey));
}

TEST_F(Readers, MalformedFiles) {
  Indexed ix = random_indexed(rng, 8, 4, 256);
  // An 8 x 4 picture at 8 bits with a 40-byte header, the starting point for most of the BMP
  // cases.
  std::string good8 = bmp_bytes(ix, 8, false);
  // Takes the string by value, so each case changes its own copy and the good file stays intact.
  auto patch16 = [](std::string s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
  };
  // Writes the low half first and the high half two bytes on, which gives a little-endian 32-bit
  // field.
  auto patch32 = [&](std::string s, size_t at, uint32_t v) { return patch16(patch16(s, at, v), at + 2, v >> 16); };
  Picture small = imgtest::random_picture(rng, 4, 4, 4, false);
  Indexed icon = random_indexed(rng, 16, 16, 16);
  Indexed big_icon = random_indexed(rng, 48, 48, 16);
  std::string bmp24 = patch16(good8, 28, 24);
  // BMP offsets count from the start of the file: 18 is the width, 22 the height, 26 the planes,
  // 28 the bits per pixel and 30 the compression. In an icon the inner header begins at 22, so its
  // bits are at 22 + 14 and its compression at 22 + 16; the word at 2 is the file type.
  struct Case {
    const char *what;
    imgtest::Reader reader;
    std::string bytes;
    int code;
  } cases[] = {
      {"planes 0", bmp_read, patch16(good8, 26, 0), BMP_ILLEGAL},
      {"planes 2", bmp_read, patch16(good8, 26, 2), BMP_UNSUPPORTED},
      {"most negative height", bmp_read, patch32(good8, 22, 0x80000000u), BMP_ILLEGAL},
      {"width of 100000", bmp_read, patch32(good8, 18, 100000), BMP_ILLEGAL},
      {"height 0", bmp_read, patch32(good8, 22, 0), BMP_ILLEGAL},
      {"16 bits with bit fields", bmp_read, bmp16_bytes(small, false, 3), BMP_UNSUPPORTED},
      {"24 bits", bmp_read, bmp24, BMP_UNSUPPORTED},
      {"RLE", bmp_read, patch32(good8, 30, 1), BMP_UNSUPPORTED},
      {"compression 5", bmp_read, patch32(good8, 30, 5), BMP_ILLEGAL},
      {"colour-space word of a large header", bmp_read,
       patch32(bmp_bytes(ix, 8, false, 108), 14 + 56, 0x73524742), BMP_ILLEGAL},
      {"not a bitmap", bmp_read, "XM" + good8.substr(2), BMP_NOT_BITMAP},
      {"OS/2 bitmap array", bmp_read, "BA" + good8.substr(2), BMP_SILENT},
      {"CI at the start", bmp_read, "CI" + good8.substr(2), BMP_NOT_BITMAP},
      {"empty", bmp_read, "", BMP_NOT_BITMAP},
      {"header cut short", bmp_read, good8.substr(0, 20), BMP_ILLEGAL},
      {"icon header disagrees with its entry", ico_read, ico_bytes(icon, 4, 16, 32), BMP_ILLEGAL},
      {"icon header height not twice", ico_read, ico_bytes(icon, 4, 16, 16, 16), BMP_ILLEGAL},
      {"icon of 2 bits per pixel", ico_read, ico_bytes(icon, 2, 8), BMP_UNSUPPORTED},
      {"icon of 24 bits per pixel", ico_read, patch16(ico_bytes(icon, 4, 16), 22 + 14, 24), BMP_UNSUPPORTED},
      {"icon of 48 x 48", ico_read, ico_bytes(big_icon, 4, 16), BMP_ILLEGAL},
      {"icon of 256 colours", ico_read, ico_bytes(icon, 8, 0), BMP_ILLEGAL},
      {"icon compressed", ico_read, patch32(ico_bytes(icon, 4, 16), 22 + 16, 1), BMP_ILLEGAL},
      {"icon header shorter than its fields", ico_read, patch32(ico_bytes(icon, 4, 16), 22, 20), BMP_ILLEGAL},
      {"cursor file", ico_read, patch16(ico_bytes(icon, 4, 16), 2, 2), BMP_SILENT},
      {"icon cut short", ico_read, ico_bytes(icon, 4, 16).substr(0, 30), BMP_ILLEGAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Decoded got(c.reader, c.bytes);
    EXPECT_EQ(got.result, c.code);
  }
  // Bits past the end of the file read as 0xff: valid indices.
  Decoded past(bmp_read, patch32(good8, 10, 100000));
  // The pixel offset at byte 10 now points far beyond the 1110 bytes of the file, yet the read
  // succeeds. Index 255 is valid only because the 8-bit palette has 256 entries.
  ASSERT_EQ(past.result, BMP_OK);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(past.d.pixels[i], 255u);
}

TEST_F(Readers, MalformedSgiFiles) {
  Picture pic = imgtest::random_picture(rng, 4, 4, 4, false);
  // The good file is 512 + 4 * 4 * 3 = 560 bytes. With no channels the builder writes exactly the
  // 512-byte header, so that case passes the length check and fails on its channel count.
  std::string good = sgi_bytes(pic, 3);
  struct Case {
    const char *what;
    std::string bytes;
    // The whole message is compared, so a change of wording in the reader has to be made here too.
    const char *text;
  } cases[] = {
      {"511 bytes", good.substr(0, 511), "File is too short"},
      {"bad magic", "\x01\xdb" + good.substr(2), "Bad magic number; this is not a SGI RGB"},
      {"RLE storage", sgi_bytes(pic, 3, 1), "RLE compression format not supported"},
      {"two bytes per channel", sgi_bytes(pic, 3, 0, 2), "BPC!=1 format not supported"},
      {"no channel", sgi_bytes(pic, 0), "Image size out of bounds"},
      {"five channels", sgi_bytes(pic, 5), "Image size out of bounds"},
      {"data cut short", good.substr(0, good.size() - 1), "Not enough data available"},
      {"width 0", good.substr(0, 6) + std::string(2, '\0') + good.substr(8), "Image size out of bounds"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Decoded got(sgirgb_read, c.bytes);
    EXPECT_EQ(got.result, 0);
    EXPECT_STREQ(imgtest::err(), c.text);
  }
}
}  // namespace
