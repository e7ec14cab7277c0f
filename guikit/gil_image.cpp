/*
 * Turns decoded images into X pixmaps with one-bit masks. gil_alloc_pixels first maps the colour
 * table to X pixels and opacity flags; gil_create_image then fills client-side X images through a
 * writer chosen by depth and bits per pixel, and sends them to the server. Images without a table
 * hold 0x00RRGGBB values and take the SetImage32 writers, which build pixels from the image's
 * colour masks or by nearest colour. gil_alloc_pixels and gil_calc_image_base can also set the
 * shared Ggil_base_color. The last part assembles a background from nine finished images.
 */
#include "guikit/gil_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "guikit/gcolor.h"
#include "guikit/gimage.h"
#include "guikit/greport.h"

static constexpr int MODULE = 891;

// Entry i is i with its eight bits in opposite order: 0x06 has bits 1 and 2 set, which become 0x40
// and 0x20, so the entry is 0x60.
static constexpr auto make_reverse() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r |= 0x80 >> b;
    t[static_cast<size_t>(i)] = static_cast<unsigned char>(r);
  }
  return t;
}
static constexpr auto reverse_table = make_reverse();
// The macros write out the indices 0 to 255, so this plain array repeats reverse_table entry by
// entry.
const unsigned char reverse_data[256] = {
#define R(i) reverse_table[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};
// Entry n has the n lowest bits set, for n from 0 to 8. gil_putbits uses it both to cut bits out
// and to clear their place.
const unsigned char lomask_data[9] = {0x00, 0x01, 0x03, 0x07, 0x0f, 0x1f, 0x3f, 0x7f, 0xff};
const unsigned char himask_data[9] = {0xff, 0xfe, 0xfc, 0xf8, 0xf0, 0xe0, 0xc0, 0x80, 0x00};

// ---- shifter

void make_shifter(unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask, gil_shifter *s) {
  // left is the position of the mask's lowest bit, right the number of low bits an 8-bit component
  // loses. Mask 0xf800 gives 11 and 3, mask 0x07e0 gives 5 and 2. An empty mask is handled apart,
  // because the shift by its count of trailing zeros would be as wide as the type; its left of 32
  // makes place return 0.
  auto one = [](unsigned long mask, uint16_t &left, uint16_t &right) {
    if (!mask) {
      left = 32;
      right = 8;
      return;
    }
    int low = std::countr_zero(mask);
    int width = std::countr_one(mask >> low);
    left = static_cast<uint16_t>(low);
    right = static_cast<uint16_t>(8 - width);
  };
  one(red_mask, s->red_left, s->red_right);
  one(green_mask, s->green_left, s->green_right);
  one(blue_mask, s->blue_left, s->blue_right);
}

// One component placed; an amount of 32 or more (taken modulo 64) contributes 0.
static inline unsigned long place(uint32_t c, uint16_t right, uint16_t left) {
  if (right % 64 >= 32 || left % 64 >= 32) return 0;
  return static_cast<unsigned long>(c >> right) << left;
}

// With masks 0xf800, 0x07e0 and 0x001f the colour 0xff8040 gives 31 << 11, 32 << 5 and 8, together
// 0xfc08.
unsigned long shift_rgb(uint32_t rgb, const gil_shifter *s) {
  return place((rgb >> 16) & 0xff, s->red_right, s->red_left) | place((rgb >> 8) & 0xff, s->green_right, s->green_left) |
         place(rgb & 0xff, s->blue_right, s->blue_left);
}

// ---- pixel allocation

static bool monochrome(Display *dpy) { return DefaultDepth(dpy, DefaultScreen(dpy)) == 1 || one_depth_mode; }

static bool transparent(const gil_color &c) { return c.red == -1 && c.green == -1 && c.blue == -1; }

// Has to run before gil_create_image when the image has a colour table, as the writers look pixels
// up in the two arrays made here. Arrays of an earlier run are freed first, so both pointers must
// be null or from malloc.
int gil_alloc_pixels(gui_object *obj, gil_data *data) {
  GUI_ASSERT(obj && data, -1);
  Display *dpy = image_display(obj);
  Colormap cmap = image_colormap(obj);
  int scr = DefaultScreen(dpy);
  unsigned long white = WhitePixel(dpy, scr), black = BlackPixel(dpy, scr);
  size_t n = static_cast<size_t>(data->ncolors);
  std::free(data->pixel_table);
  std::free(data->opacity);
  // A pixel may hold the index n, so there is one slot more than colours. Zeroed memory makes that
  // slot not opaque from the start.
  data->pixel_table = static_cast<uint32_t *>(std::calloc(n + 1, sizeof(uint32_t)));
  data->opacity = static_cast<uint32_t *>(std::calloc(n + 1, sizeof(uint32_t)));
  if (!data->pixel_table || !data->opacity) {
    GUI_BAD_END(MODULE, "Ran out of memory");
    return -1;
  }
  // Colour names need the display and are resolved only here. The 16-bit components are written
  // back into the table, with -1 for the transparent names; a missing name counts as white, and
  // one that cannot be parsed is replaced by white.
  if (data->color_kind == GIL_COLOR_NAMES) {
    for (size_t i = 0; i < n; ++i) {
      gil_color &c = data->colors[i];
      const char *name = c.name ? c.name : "White";
      if (std::strcmp(name, "none") == 0 || std::strcmp(name, "#Transparent") == 0) {
        c.red = c.green = c.blue = -1;
        continue;
      }
      XColor x{};
      if (!parse_color(dpy, cmap, name, &x)) parse_color(dpy, cmap, "White", &x);
      c.red = x.red;
      c.green = x.green;
      c.blue = x.blue;
    }
  }
  // Components as 8-bit values: the high bytes of parsed names.
  int shift = data->color_kind == GIL_COLOR_NAMES ? 8 : 0;
  auto grey = [&](const gil_color &c) { return ((c.red >> shift) + (c.green >> shift) + (c.blue >> shift)) / 3; };
  bool mono = monochrome(dpy);
  long average = 0;
  if (use_base_color || mono) {
    // Samples the top left corner, at most 64 x 64 pixels. hist counts uses of the indices below
    // 256, while count and sum take in each sampled pixel that is not transparent, so average is
    // their mean grey.
    int hist[256] = {};
    long count = 0, sum = 0;
    int rows = std::min(data->height, 64), cols = std::min(data->width, 64);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        uint32_t idx = data->pixels[static_cast<size_t>(y) * static_cast<size_t>(data->width) + static_cast<size_t>(x)];
        // The first test drops the transparent slot n and also keeps the table access after it in
        // range.
        if (idx >= n || transparent(data->colors[idx])) continue;
        if (idx < 256) ++hist[idx];
        ++count;
        sum += grey(data->colors[idx]);
      }
    average = count ? sum / count : 0;
    size_t most = 0;
    // Only a greater count replaces the choice, so the lower index wins a tie, and index 0 stays
    // when nothing was counted.
    for (size_t i = 1; i < 256; ++i)
      if (hist[i] > hist[most]) most = i;
    XColor base{};
    if (most < n && !transparent(data->colors[most])) {
      const gil_color &c = data->colors[most];
      long g = grey(c);
      // The base colour is the average grey, tinted by how far each component of the most frequent
      // colour lies above that colour's own grey. For (200, 100, 60) g is 120; with an average of
      // 90, red becomes (90 + 80) * 256 = 43520, green and blue 90 * 256 = 23040. The sum can pass
      // 255, hence the limit at 0xffff.
      auto comp = [&](int32_t v) {
        long off = std::max(0L, static_cast<long>(v >> shift) - g);
        return static_cast<unsigned short>(std::min(0xffffL, (average + off) * 256));
      };
      base.red = comp(c.red);
      base.green = comp(c.green);
      base.blue = comp(c.blue);
    }
    Ggil_base_color.red = base.red;
    Ggil_base_color.green = base.green;
    Ggil_base_color.blue = base.blue;
  }
  if (mono) {
    // calc_bw_pixel works on a copy. Its answer then turns the shared base colour into full white
    // or full black.
    XColor b = Ggil_base_color;
    bool to_white = calc_bw_pixel(dpy, &b, nullptr) == white;
    Ggil_base_color.red = Ggil_base_color.green = Ggil_base_color.blue = to_white ? 0xffff : 0;
    for (size_t i = 0; i < n; ++i) {
      const gil_color &c = data->colors[i];
      if (transparent(c)) {
        data->pixel_table[i] = static_cast<uint32_t>(white);
        data->opacity[i] = 0;
      } else {
        // The corner's average is the threshold for the whole picture: with an average of 100, a
        // grey of 101 becomes white and one of 100 black.
        data->pixel_table[i] = static_cast<uint32_t>(grey(c) > average ? white : black);
        data->opacity[i] = 1;
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const gil_color &c = data->colors[i];
      if (transparent(c) || (c.red == 0 && c.green == 0 && c.blue == 0)) {
        data->pixel_table[i] = static_cast<uint32_t>(white);
        data->opacity[i] = 0;
        continue;
      }
      XColor x{};
      x.red = static_cast<unsigned short>(c.red);
      x.green = static_cast<unsigned short>(c.green);
      x.blue = static_cast<unsigned short>(c.blue);
      data->pixel_table[i] = static_cast<uint32_t>(find_rgb_pixel(dpy, cmap, &x));
      data->opacity[i] = 1;
    }
  }
  // Tables of names mark transparency on an entry of their own, by its name. Tables of RGB values
  // have no such entry, and their transparent pixels carry the index n.
  if (data->color_kind == GIL_COLOR_RGB) {
    data->pixel_table[n] = static_cast<uint32_t>(white);
    data->opacity[n] = 0;
  }
  return -1;
}

// The counterpart for direct colours, where a pixel is its own colour. The factor 256 lifts
// components to the 16-bit range of X colours: 0x80 counts as 0x8000.
void gil_calc_image_base(gil_data *data) {
  uint64_t r = 0, g = 0, b = 0, count = 0;
  int rows = std::min(data->height, 64), cols = std::min(data->width, 64);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      uint32_t v = data->pixels[static_cast<size_t>(y) * static_cast<size_t>(data->width) + static_cast<size_t>(x)];
      uint32_t cr = (v >> 16) & 0xff, cg = (v >> 8) & 0xff, cb = v & 0xff;
      if (!cr || !cg || !cb) continue;
      r += cr * 256;
      g += cg * 256;
      b += cb * 256;
      ++count;
    }
  // A corner without a counted pixel gives black.
  Ggil_base_color.red = static_cast<unsigned short>(count ? r / count : 0);
  Ggil_base_color.green = static_cast<unsigned short>(count ? g / count : 0);
  Ggil_base_color.blue = static_cast<unsigned short>(count ? b / count : 0);
}

// ---- the generic writer

void gil_reverse_bytes(unsigned char *bytes, int n) {
  for (int i = 0; i < n; ++i) bytes[i] = reverse_data[bytes[i]];
}

// Brings one bitmap unit into an order where the first pixel is the top bit of the first byte.
// Swapping bytes and reversing bits both undo themselves, so generic_put calls this once before
// its change and once after it to restore the image's own order.
void gil_xynormalizeimagebits(unsigned char *bytes, const XImage *img) {
  if (img->byte_order != img->bitmap_bit_order) {
    if (img->bitmap_unit == 16) std::swap(bytes[0], bytes[1]);
    else if (img->bitmap_unit == 32) std::reverse(bytes, bytes + 4);
  }
  if (img->bitmap_bit_order == LSBFirst) gil_reverse_bytes(bytes, img->bitmap_unit / 8);
}

// The same for pixels of several bits: the most significant byte, or half byte, comes first. A
// 16-bit pixel 0x1234 stored as 34 12 becomes 12 34, and a second call turns it back. Pixels of 8
// bits need no change.
void gil_znormalizeimagebits(unsigned char *bytes, const XImage *img) {
  if (img->byte_order != LSBFirst) return;
  switch (img->bits_per_pixel) {
    case 4:
      bytes[0] = static_cast<unsigned char>((bytes[0] >> 4) | (bytes[0] << 4));
      break;
    case 16:
      std::swap(bytes[0], bytes[1]);
      break;
    case 24:
      std::swap(bytes[0], bytes[2]);
      break;
    case 32:
      std::reverse(bytes, bytes + 4);
      break;
  }
}

// Copies nbits bits, most significant first, from src at bit srcbit to dst at dstbit.
void gil_putbits(const unsigned char *src, int srcbit, int dstbit, int nbits, unsigned char *dst) {
  // Each round moves as many bits as remain in both the current source byte and the current
  // destination byte. For 4 bits from position 28 to position 4, take is 4, v is the low half of
  // src[3], shift is 0 and keep is 0xf0, so the left half of dst[0] survives.
  while (nbits > 0) {
    int sbyte = srcbit / 8, sbit = srcbit % 8, dbyte = dstbit / 8, dbit = dstbit % 8;
    int take = std::min({nbits, 8 - sbit, 8 - dbit});
    // The take bits after sbit of the source byte, as the low bits of v.
    unsigned v = (src[sbyte] >> (8 - sbit - take)) & lomask_data[take];
    int shift = 8 - dbit - take;
    unsigned char keep = static_cast<unsigned char>(~(lomask_data[take] << shift));
    dst[dbyte] = static_cast<unsigned char>((dst[dbyte] & keep) | (v << shift));
    srcbit += take;
    dstbit += take;
    nbits -= take;
  }
  (void)himask_data;
}

// Writes one pixel by reading the bytes around it, bringing them to a fixed order, replacing the
// pixel's bits and turning the bytes back. Neighbouring pixels in the same bytes are preserved, at
// the price of two copies and two conversions per pixel.
static void generic_put(XImage *img, int x, int y, unsigned long pixel) {
  if (img->depth == 4) pixel &= 0x0f;
  // The pixel as a most-significant-first bit string of 32 bits.
  const unsigned char value[4] = {static_cast<unsigned char>(pixel >> 24), static_cast<unsigned char>(pixel >> 16),
                                  static_cast<unsigned char>(pixel >> 8), static_cast<unsigned char>(pixel)};
  unsigned char buf[4] = {};
  auto *base = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
  if ((img->bits_per_pixel | img->depth) == 1) {
    int unit = img->bitmap_unit;
    // The start of the unit that holds the pixel: with units of 32 bits, pixel 35 lies in the unit
    // at byte 4, at bit 3.
    unsigned char *at = base + (static_cast<size_t>(x) / unit) * (unit / 8);
    std::memcpy(buf, at, static_cast<size_t>(unit / 8));
    gil_xynormalizeimagebits(buf, img);
    // Bit 31 of the string is the lowest bit of the pixel.
    gil_putbits(value, 31, x % unit, 1, buf);
    gil_xynormalizeimagebits(buf, img);
    std::memcpy(at, buf, static_cast<size_t>(unit / 8));
    return;
  }
  int bpp = img->bits_per_pixel;
  size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bpp);
  unsigned char *at = base + bit / 8;
  // The bytes the pixel touches. Pixel 3 of 4 bits starts at bit 12, which is byte 1, bit 4, and
  // needs (4 + 4 + 7) / 8 = 1 byte; a 32-bit pixel fills all 4 bytes of buf.
  int nbytes = (static_cast<int>(bit % 8) + bpp + 7) / 8;
  std::memcpy(buf, at, static_cast<size_t>(nbytes));
  gil_znormalizeimagebits(buf, img);
  gil_putbits(value, 32 - bpp, static_cast<int>(bit % 8), bpp, buf);
  gil_znormalizeimagebits(buf, img);
  std::memcpy(at, buf, static_cast<size_t>(nbytes));
}

// The fallback for pixel sizes without a writer of their own, such as 24 bits with a colour table.
// Like the writers below, it expects width * height indices without gaps, each one valid in table.
void SetImagePixels(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) generic_put(img, x, y, table[*pixels++]);
}

// ---- the writers of the common layouts

static bool machine_msb() { return std::endian::native == std::endian::big; }

// Places the bytes in the order of the image, which follows the server and may differ from the
// machine's: 0x1234 is stored as 12 34 with msb, else as 34 12.
static inline void put16(unsigned char *p, uint32_t v, bool msb) {
  if (msb) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
  } else {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
  }
}
// The low 24 bits in three bytes: 0x112233 is stored as 11 22 33 with msb, else as 33 22 11.
static inline void put24(unsigned char *p, uint32_t v, bool msb) {
  for (int i = 0; i < 3; ++i) p[msb ? i : 2 - i] = static_cast<unsigned char>(v >> (16 - 8 * i));
}
static inline void put32(unsigned char *p, uint32_t v, bool msb) {
  for (int i = 0; i < 4; ++i) p[msb ? i : 3 - i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

template <class Value>
static void write_bits(XImage *img, int width, int height, const uint32_t *pixels, Value value) {
  // When bit and byte order agree, pixel x lies in byte x / 8 whatever the unit size. When they
  // differ, the bytes within a unit are swapped, and generic_put has to sort that out.
  if (img->bitmap_bit_order != img->byte_order) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) generic_put(img, x, y, value(*pixels++) ? 1 : 0);
    return;
  }
  bool msb = img->bitmap_bit_order == MSBFirst;
  // Whole bytes of eight pixels; a last partial byte keeps its other bits.
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      unsigned byte = 0;
      for (int i = 0; i < 8; ++i)
        if (value(pixels[i])) byte |= msb ? 0x80u >> i : 1u << i;
      pixels += 8;
      row[x >> 3] = static_cast<unsigned char>(byte);
    }
    for (; x < width; ++x) {
      // Pixel 10 lies in byte 1, as 0x20 when the most significant bit comes first and as 0x04
      // otherwise.
      unsigned char bit = static_cast<unsigned char>(msb ? 0x80 >> (x & 7) : 1 << (x & 7));
      if (value(*pixels++)) row[x >> 3] |= bit;
      else row[x >> 3] &= static_cast<unsigned char>(~bit);
    }
  }
}

// Serves two purposes: with the opacity flags as table it writes a mask, with the X pixels as
// table a picture of depth 1.
void SetImagePixels1(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table) {
  write_bits(img, width, height, pixels, [table](uint32_t v) { return table[v] != 0; });
}

void SetImagePixels8(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table) {
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(table[*pixels++]);
  }
}

void SetImagePixels16(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table) {
  bool msb = img->byte_order == MSBFirst;
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    for (int x = 0; x < width; ++x, row += 2) put16(row, table[*pixels++], msb);
  }
}

void SetImagePixels32(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table) {
  bool msb = img->byte_order == MSBFirst;
  // When the image's order is the machine's, a pixel is stored as one word; otherwise put32 places
  // its bytes one by one.
  bool native = msb == machine_msb();
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    if (native) {
      for (int x = 0; x < width; ++x, row += 4) {
        uint32_t v = table[*pixels++];
        std::memcpy(row, &v, 4);
      }
    } else {
      for (int x = 0; x < width; ++x, row += 4) put32(row, table[*pixels++], msb);
    }
  }
}

void SetImage32Pixels1(XImage *img, int width, int height, const uint32_t *pixels) {
  write_bits(img, width, height, pixels, [](uint32_t v) { return v != 0; });
}

void SetImage32Pixels8(Display *dpy, XImage *img, int width, int height, const uint32_t *pixels) {
  // Each colour's nearest cell is looked for once.
  std::unordered_map<uint32_t, unsigned char> found;
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    for (int x = 0; x < width; ++x) {
      uint32_t v = *pixels++;
      auto it = found.find(v);
      if (it == found.end()) {
        XColor c{};
        c.red = static_cast<unsigned short>(((v >> 16) & 0xff) * 256);
        c.green = static_cast<unsigned short>(((v >> 8) & 0xff) * 256);
        c.blue = static_cast<unsigned short>((v & 0xff) * 256);
        xbestpixel(dpy, &c);
        // xbestpixel leaves its choice in c.pixel. One byte can hold it because this writer is
        // chosen for 8 bits per pixel.
        it = found.emplace(v, static_cast<unsigned char>(c.pixel)).first;
      }
      row[x] = it->second;
    }
  }
}

void SetImage32Pixels16(XImage *img, int width, int height, const uint32_t *pixels) {
  gil_shifter s;
  // The shifts depend only on the image, so they are worked out once and then applied to each
  // pixel.
  make_shifter(img->red_mask, img->green_mask, img->blue_mask, &s);
  bool msb = img->byte_order == MSBFirst;
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    for (int x = 0; x < width; ++x, row += 2) put16(row, static_cast<uint32_t>(shift_rgb(*pixels++, &s)), msb);
  }
}

void SetImage32Pixels32(XImage *img, int width, int height, const uint32_t *pixels) {
  gil_shifter s;
  make_shifter(img->red_mask, img->green_mask, img->blue_mask, &s);
  bool msb = img->byte_order == MSBFirst;
  // Here the image's layout is exactly the 0x00RRGGBB of the decoded pixels, so whole rows can be
  // copied. With other masks or another byte order each colour goes through shift_rgb.
  bool plain = msb == machine_msb() && img->bits_per_pixel == 32 && img->red_mask == 0xff0000 &&
               img->green_mask == 0xff00 && img->blue_mask == 0xff;
  // 3 or 4 bytes, as gil_create_image picks this writer for 24 and 32 bits per pixel.
  int step = img->bits_per_pixel / 8;
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<unsigned char *>(img->data) + static_cast<size_t>(y) * img->bytes_per_line;
    if (plain) {
      std::memcpy(row, pixels, static_cast<size_t>(width) * 4);
      pixels += width;
      continue;
    }
    for (int x = 0; x < width; ++x, row += step) {
      uint32_t v = static_cast<uint32_t>(shift_rgb(*pixels++, &s));
      if (step == 3) put24(row, v, msb);
      else put32(row, v, msb);
    }
  }
}

// ---- building the pixmaps

// The most common case in one pass over the indices: 32-bit pixels in the machine's
// order and the mask's bits in whole bytes. When every colour of the table is opaque
// and no pixel is transparent, the mask is left unwritten: MASK_FULL. The picture is
// written and sent in bands of rows, so that the server takes in one band while the
// next one is being written.
enum { NOT_WRITTEN, MASK_WRITTEN, MASK_FULL };
static constexpr size_t kBandBytes = size_t{128} << 10;
// Needs at least one colour, since last is n - 1, and both tables filled. NOT_WRITTEN is returned
// before anything is written or sent, so the caller can still go through the general writers.
static int write_paletted32_with_mask(Display *dpy, Drawable pm, GC gc, XImage *pic, XImage *msk,
                                      const gil_data *data) {
  bool native = (pic->byte_order == MSBFirst) == machine_msb();
  if (pic->bits_per_pixel != 32 || !native || msk->bitmap_bit_order != msk->byte_order) return NOT_WRITTEN;
  const uint32_t *table = data->pixel_table, *opacity = data->opacity;
  const uint32_t n = static_cast<uint32_t>(data->ncolors);
  const int w = data->width, h = data->height;
  const size_t bpl = static_cast<size_t>(pic->bytes_per_line);
  bool opaque_table = true;
  // Looks at the n colours alone; the transparent slot behind them is never opaque and is watched
  // for through slot.
  for (uint32_t i = 0; i < n; ++i) opaque_table = opaque_table && opacity[i];
  const bool msb = msk->bitmap_bit_order == MSBFirst;
  uint32_t slot = 0;
  const uint32_t last = n - 1;
  // Rows per band: a picture 400 pixels wide has lines of 1600 bytes, and 131072 / 1600 gives 81.
  // A line longer than a band still goes out as one row.
  const int band = static_cast<int>(std::max<size_t>(1, kBandBytes / bpl));
  for (int y0 = 0; y0 < h; y0 += band) {
    const int y1 = std::min(h, y0 + band);
    for (int y = y0; y < y1; ++y) {
      const uint32_t *px = data->pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
      auto *out = reinterpret_cast<uint32_t *>(pic->data + static_cast<size_t>(y) * bpl);
      if (opaque_table) {
        // An index is at most n (the transparent slot): last - v sets the top bit
        // exactly for the slot, which leaves one subtraction and one OR per pixel.
        int x = 0;
        for (; x + 4 <= w; x += 4) {
          const uint32_t a = px[x], b = px[x + 1], c = px[x + 2], e = px[x + 3];
          out[x] = table[a];
          out[x + 1] = table[b];
          out[x + 2] = table[c];
          out[x + 3] = table[e];
          // With 16 colours last is 15: index 15 leaves 0, while index 16 wraps to 0xffffffff.
          // Once set, the top bit of slot stays set, so one test after the loops answers for the
          // whole picture.
          slot |= (last - a) | (last - b) | (last - c) | (last - e);
        }
        for (; x < w; ++x) {
          out[x] = table[px[x]];
          slot |= last - px[x];
        }
        continue;
      }
      auto *bits = reinterpret_cast<unsigned char *>(msk->data) + static_cast<size_t>(y) * msk->bytes_per_line;
      for (int x0 = 0; x0 < w; x0 += 8) {
        unsigned byte = 0;
        int m = std::min(8, w - x0);
        for (int i = 0; i < m; ++i) {
          uint32_t v = px[x0 + i];
          out[x0 + i] = table[v];
          // The mask byte is gathered along with the pixels. In a last group of fewer than eight,
          // the bits without a pixel stay 0.
          byte |= static_cast<unsigned>(opacity[v] != 0) << (msb ? 7 - i : i);
        }
        bits[x0 >> 3] = static_cast<unsigned char>(byte);
      }
    }
    // pic holds the whole picture, so a band is taken from its own rows and put at the same height
    // in the pixmap.
    XPutImage(dpy, pm, gc, pic, 0, y0, 0, y0, static_cast<unsigned>(w), static_cast<unsigned>(y1 - y0));
  }
  if (!opaque_table) return MASK_WRITTEN;
  // No pixel used the transparent slot, so the mask would be all ones. Otherwise the mask, not
  // written so far, takes a second pass.
  if (!(slot >> 31)) return MASK_FULL;
  SetImagePixels1(msk, w, h, data->pixels, opacity);
  return MASK_WRITTEN;
}

namespace {
// An X image over a data block of the layer's own, kept from image to image (no fresh
// pages to fault in for every picture); the block is taken back before the image goes.
struct ImageHolder {
  XImage *img = nullptr;
  ~ImageHolder() {
    if (!img) return;
    // XDestroyImage would free the data too, but these bytes belong to a vector.
    img->data = nullptr;
    XDestroyImage(img);
  }
};
}  // namespace

// An X image with its own data block. The writers of whole bytes and words set every
// pixel: for them only the pad bytes at the end of each line are cleared; the others
// build on zeroes.
static XImage *new_ximage(Display *dpy, Visual *visual, int depth, int width, int height, int pad, bool direct,
                          std::vector<char> &block) {
  // The image is made without data because Xlib works out the line length, from the width, the
  // bits per pixel and the padding. Only then is the needed size of the block known.
  XImage *img = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(width), static_cast<unsigned>(height), pad, 0);
  if (!img) return nullptr;
  int b = img->bits_per_pixel;
  // 24-bit pixels are written as whole bytes only for direct colours; with a table they go through
  // generic_put, which reads the old bytes back.
  bool zeroed = depth == 1 || !(b == 8 || b == 16 || b == 32 || (direct && b == 24));
  size_t bpl = static_cast<size_t>(img->bytes_per_line);
  size_t bytes = bpl * static_cast<size_t>(height);
  // Growth at least doubles the block, so a run of slightly larger pictures does not resize it
  // each time. Resizing may move the bytes, so no living image may point into the block; that is
  // why picture and mask have one each.
  if (block.size() < bytes) block.resize(std::max(bytes, block.size() * 2));
  img->data = block.data();
  if (zeroed) {
    std::memset(img->data, 0, bytes);
  } else {
    // Bytes of a line that hold pixels: 5 pixels of 24 bits use 15, and in a line padded to 16 the
    // last byte is cleared.
    size_t used = (static_cast<size_t>(width) * static_cast<size_t>(img->bits_per_pixel) + 7) / 8;
    if (used < bpl)
      for (int y = 0; y < height; ++y) std::memset(img->data + static_cast<size_t>(y) * bpl + used, 0, bpl - used);
  }
  return img;
}

// With a colour table, gil_alloc_pixels must have filled pixel_table and opacity before. The two
// new pixmaps are handed over in image, while data keeps its arrays.
int gil_create_image(gui_object *obj, gil_data *data, gui_image *image, const char *file) {
  GUI_ASSERT(obj && data && image && data->pixels, 0);
  Display *dpy = image_display(obj);
  int scr = DefaultScreen(dpy);
  int d = DefaultDepth(dpy, scr);
  Visual *visual = DefaultVisual(dpy, scr);
  // Line padding in bits for the depth: 24 gives 32, 16 gives 16, 8 gives 8. The mask uses the
  // same padding.
  int pad = d > 16 ? 32 : d > 8 ? 16 : 8;
  int w = data->width, h = data->height;
  ImageHolder pic, msk;
  // Kept between calls so that the next picture finds its memory ready. As the blocks are shared,
  // two calls must not run at the same time.
  static std::vector<char> pic_block, mask_block;
  pic.img = new_ximage(dpy, visual, d, w, h, pad, data->ncolors == 0, pic_block);
  msk.img = new_ximage(dpy, visual, 1, w, h, pad, false, mask_block);
  if (!pic.img || !msk.img) {
    OKU_LOG(10, MODULE, 0, "Bad end: Can't make the X image of %s", file ? file : "");
    return 0;
  }
  int bpp = pic.img->bits_per_pixel;
  Drawable on = image_drawable(obj);
  Pixmap pm = XCreatePixmap(dpy, on, static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(d));
  Pixmap mask = XCreatePixmap(dpy, on, static_cast<unsigned>(w), static_cast<unsigned>(h), 1);
  GC gc = DefaultGC(dpy, scr);
  // The combined pass is tried first for images with a table. It sends the picture itself, so the
  // XPutImage of the picture further down belongs to NOT_WRITTEN alone.
  int fused = data->ncolors && d != 1 ? write_paletted32_with_mask(dpy, pm, gc, pic.img, msk.img, data) : NOT_WRITTEN;
  if (fused != NOT_WRITTEN) {
    // written and sent in one pass
  } else if (data->ncolors) {
    const uint32_t *t = data->pixel_table;
    // The writer follows the bits per pixel and not the depth, as a depth of 24 may be stored in
    // 24 or 32 bits. Depth 1 is tested first because it is written bit by bit.
    if (d == 1) SetImagePixels1(pic.img, w, h, data->pixels, t);
    else if (bpp == 8) SetImagePixels8(pic.img, w, h, data->pixels, t);
    else if (bpp == 16) SetImagePixels16(pic.img, w, h, data->pixels, t);
    else if (bpp == 32) SetImagePixels32(pic.img, w, h, data->pixels, t);
    else SetImagePixels(pic.img, w, h, data->pixels, t);
    SetImagePixels1(msk.img, w, h, data->pixels, data->opacity);
  } else {
    if (d == 1) SetImage32Pixels1(pic.img, w, h, data->pixels);
    else if (bpp == 8) SetImage32Pixels8(dpy, pic.img, w, h, data->pixels);
    else if (bpp == 15 || bpp == 16) SetImage32Pixels16(pic.img, w, h, data->pixels);
    else if (bpp == 24 || bpp == 32) SetImage32Pixels32(pic.img, w, h, data->pixels);
    SetImage32Pixels1(msk.img, w, h, data->pixels);
  }
  if (fused == NOT_WRITTEN)
    XPutImage(dpy, pm, gc, pic.img, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  // For a fully opaque picture the server fills the mask itself, and no mask bits are sent.
  if (fused == MASK_FULL)
    XFillRectangle(dpy, mask, get_maskgc1(dpy, mask), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  else
    XPutImage(dpy, mask, get_maskgc0(dpy, mask), msk.img, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
  image->pixmap = pm;
  image->mask = mask;
  image->width = w;
  image->height = h;
  // A block kept for ordinary pictures; one of a rare large picture is given back.
  constexpr size_t kKept = size_t{16} << 20;
  // XPutImage is done with the bytes by now. The images may still point at a block released here,
  // but ImageHolder clears that pointer before it destroys them.
  for (std::vector<char> *b : {&pic_block, &mask_block})
    if (b->size() > kKept) std::vector<char>().swap(*b);
  return -1;
}

// ---- nine-part backgrounds

int gil_get_size_from9(int width, int height, gui_image *tl, gui_image *tr, gui_image *br, gui_image *bl,
                       gui_image *top, gui_image *right, gui_image *bottom, gui_image *left, gui_image *centre,
                       int *result_width, int *result_height) {
  GUI_ASSERT(tl && tr && br && bl && top && right && bottom && left && centre && result_width && result_height, 0);
  // A tile without size would divide by zero.
  if (top->width <= 0 || right->height <= 0) {
    OKU_LOG(10, MODULE, 0, "Bad end: %s", "Nine-part image with an empty tile");
    return 0;
  }
  // The size is rounded down to the two edges plus whole tiles: with edges of 8 and 8, a tile of
  // 10 and a width of 100 the result is 16 + 84 / 10 * 10 = 96.
  int fixed_w = left->width + right->width, tile_w = top->width;
  // A width below the edges is treated as one pixel more than them, so the result holds no tile
  // unless the tile is one pixel wide.
  int w = width < fixed_w ? fixed_w + 1 : width;
  *result_width = fixed_w + ((w - fixed_w) / tile_w) * tile_w;
  int fixed_h = top->height + bottom->height, tile_h = right->height;
  int h = height < fixed_h ? fixed_h + 1 : height;
  *result_height = fixed_h + std::max(0, (h - fixed_h) / tile_h) * tile_h;
  return -1;
}

int gil_create_image_from9(gui_object *obj, int width, int height, gui_image *tl, gui_image *tr, gui_image *br,
                           gui_image *bl, gui_image *top, gui_image *right, gui_image *bottom, gui_image *left,
                           gui_image *centre, gui_image *target, int *inner_width, int *inner_height) {
  GUI_ASSERT(obj && target && inner_width && inner_height, 0);
  int W = 0, H = 0;
  if (!gil_get_size_from9(width, height, tl, tr, br, bl, top, right, bottom, left, centre, &W, &H)) return 0;
  // Divides without remainder, since the size was built from whole tiles: 96 gives (96 - 16) / 10
  // = 8 tiles.
  int n = (W - left->width - right->width) / top->width;
  int m = (H - top->height - bottom->height) / right->height;
  *inner_width = W - 2 * right->width;
  *inner_height = H - 2 * right->height;
  // Only the size is compared, so a target has to stay with one set of pieces. The inner size is
  // set before this return and is valid in both cases.
  if (target->width == W && target->height == H) return -1;
  Display *dpy = image_display(obj);
  int scr = DefaultScreen(dpy);
  // The target owns its pixmaps: they are freed here before new ones are made, so a new target
  // must start with both at 0.
  if (target->pixmap) XFreePixmap(dpy, target->pixmap);
  if (target->mask) XFreePixmap(dpy, target->mask);
  target->pixmap = target->mask = 0;
  target->width = W;
  target->height = H;
  Drawable on = image_drawable(obj);
  target->pixmap = XCreatePixmap(dpy, on, static_cast<unsigned>(W), static_cast<unsigned>(H),
                                 static_cast<unsigned>(DefaultDepth(dpy, scr)));
  target->mask = XCreatePixmap(dpy, on, static_cast<unsigned>(W), static_cast<unsigned>(H), 1);
  GC gc = DefaultGC(dpy, scr), mgc = get_maskgc0(dpy, target->mask);
  // A new pixmap has undefined contents, so both are filled before the pieces are laid on them.
  XFillRectangle(dpy, target->pixmap, gc, 0, 0, static_cast<unsigned>(W), static_cast<unsigned>(H));
  XFillRectangle(dpy, target->mask, mgc, 0, 0, static_cast<unsigned>(W), static_cast<unsigned>(H));
  // Copies a piece's picture and mask to the same place. A piece that lacks either gives false,
  // which stops the remaining copies through ok.
  auto copy = [&](gui_image *piece, int x, int y) {
    if (!piece->pixmap || !piece->mask) return false;
    unsigned pw = static_cast<unsigned>(piece->width), ph = static_cast<unsigned>(piece->height);
    XCopyArea(dpy, piece->pixmap, target->pixmap, gc, 0, 0, pw, ph, x, y);
    XCopyArea(dpy, piece->mask, target->mask, mgc, 0, 0, pw, ph, x, y);
    return true;
  };
  bool ok = copy(tl, 0, 0) && copy(tr, W - tr->width, 0) && copy(bl, 0, H - bl->height) &&
            copy(br, W - br->width, H - br->height);
  // Tiles are placed by their own size, but their number comes from the top piece across and the
  // right piece down. They meet without gaps only when opposite edges and the centre share these
  // tile sizes and the corners are as thick as the edges.
  for (int i = 0; ok && i < n; ++i) ok = copy(top, tl->width + i * top->width, 0);
  for (int i = 0; ok && i < m; ++i) ok = copy(right, W - right->width, top->height + i * right->height);
  for (int i = 0; ok && i < m; ++i) ok = copy(left, 0, top->height + i * left->height);
  for (int i = 0; ok && i < n; ++i) ok = copy(bottom, left->width + i * bottom->width, H - bottom->height);
  for (int i = 0; ok && i < n; ++i)
    for (int j = 0; ok && j < m; ++j) ok = copy(centre, left->width + i * centre->width, top->height + j * centre->height);
  GUI_ASSERT(ok, 0);
  return -1;
}
