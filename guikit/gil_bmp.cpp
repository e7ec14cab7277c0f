/*
 * Decodes a bitmap file into a gil_data. gilread_bmp_data opens the file, bmp_read looks at the
 * first two bytes and rewinds, and bmp_read_singleimage reads the headers, the colour table and
 * the rows, all through one shared stream position. Header fields are checked before the
 * allocations they size. Failures travel up as BMP_ codes and are shown to the user in
 * gilread_bmp_data, so the functions below it need no display. Rows end up top first, whichever
 * way the file stores them.
 */
#include "guikit/gil_bmp.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "guikit/greport.h"
#include "runtime/hooks.h"

static constexpr int MODULE = 830;

uint8_t bmp_read_uint8(FILE *fp) {
  int c = getc_unlocked(fp);
  return c == EOF ? 0xff : static_cast<uint8_t>(c);
}
int8_t bmp_read_int8(FILE *fp) { return static_cast<int8_t>(bmp_read_uint8(fp)); }
// The low byte is read in a statement of its own, since two reads within one expression would have
// no fixed order. Bytes 0x42 0x4d give 0x4d42.
uint16_t bmp_read_uint16(FILE *fp) {
  uint16_t lo = bmp_read_uint8(fp);
  return static_cast<uint16_t>(lo | bmp_read_uint8(fp) << 8);
}
int16_t bmp_read_int16(FILE *fp) { return static_cast<int16_t>(bmp_read_uint16(fp)); }
uint32_t bmp_read_uint32(FILE *fp) {
  uint32_t lo = bmp_read_uint16(fp);
  return lo | static_cast<uint32_t>(bmp_read_uint16(fp)) << 16;
}
int32_t bmp_read_int32(FILE *fp) { return static_cast<int32_t>(bmp_read_uint32(fp)); }

// Positions the stream; a place past the end leaves it at the end, where every byte
// reads as 0xff (a stream in memory cannot go past its end).
static void seek_or_end(FILE *fp, int64_t offset, int whence) {
  if (offset > LONG_MAX || std::fseek(fp, static_cast<long>(offset), whence) != 0) std::fseek(fp, 0, SEEK_END);
}

void bmp_read_fileheader(gil_file *f, bmp_fileheader *h) {
  h->type = bmp_read_uint16(f->stream);
  h->size = bmp_read_uint32(f->stream);
  h->reserved1 = bmp_read_uint16(f->stream);
  h->reserved2 = bmp_read_uint16(f->stream);
  h->offbits = bmp_read_uint32(f->stream);
}

// The record is zeroed first, and at counts the header bytes consumed, starting behind the 4 of
// the size field. A field the size does not cover stays 0, so a 12-byte header ends with bitcount
// and has compression 0.
void bmp_read_header(gil_file *f, bmp_infoheader *h) {
  FILE *fp = f->stream;
  *h = bmp_infoheader{};
  h->size = bmp_read_uint32(fp);
  uint64_t at = 4;
  // Each field is read while the header's size covers it.
  auto u16 = [&](uint16_t &v) {
    if (at + 2 <= h->size) v = bmp_read_uint16(fp), at += 2;
  };
  auto u32 = [&](uint32_t &v) {
    if (at + 4 <= h->size) v = bmp_read_uint32(fp), at += 4;
  };
  auto i32 = [&](int32_t &v) {
    if (at + 4 <= h->size) v = bmp_read_int32(fp), at += 4;
  };
  // Headers of up to 12 bytes hold width and height as unsigned 16-bit numbers: 4 + 2 + 2 + 2 + 2
  // = 12. They cannot describe a top-down picture, as that takes a negative height.
  if (h->size <= 12) {
    uint16_t w = 0, hh = 0;
    u16(w);
    u16(hh);
    h->width = w;
    h->height = hh;
  } else {
    i32(h->width);
    i32(h->height);
  }
  u16(h->planes);
  u16(h->bitcount);
  u32(h->compression);
  u32(h->sizeimage);
  i32(h->xres);
  i32(h->yres);
  u32(h->clrused);
  u32(h->clrimportant);
  u16(h->units);
  u16(h->reserved);
  u16(h->recording);
  u16(h->rendering);
  u32(h->size1);
  u32(h->size2);
  u32(h->colorencoding);
  u32(h->identifier);
  // Skips header fields not known here, so that the stream stands at the colour table.
  if (h->size > at) seek_or_end(fp, static_cast<int64_t>(h->size - at), SEEK_CUR);
}

void bmp_read_rgb(gil_file *f, gil_color *entry, int bytes) {
  entry->blue = bmp_read_uint8(f->stream);
  entry->green = bmp_read_uint8(f->stream);
  entry->red = bmp_read_uint8(f->stream);
  if (bytes == 4) bmp_read_uint8(f->stream);
}

void bmp_read_colortable(gil_file *f, gil_data *data, int bytes) {
  for (int32_t i = 0; i < data->ncolors; ++i) bmp_read_rgb(f, &data->colors[i], bytes);
}

// One padded row into buf; bytes past the end of the file are 0xff.
static void read_padded_row(FILE *fp, std::vector<uint8_t> &buf) {
  size_t got = std::fread(buf.data(), 1, buf.size(), fp);
  if (got < buf.size()) std::memset(buf.data() + got, 0xff, buf.size() - got);
}

// Bytes of one row, rounded up to a multiple of 4: 5 pixels of 4 bits are 20 bits, and (20 + 31) /
// 32 * 4 = 4.
static size_t row_bytes(int64_t width, int bits) { return static_cast<size_t>((width * bits + 31) / 32 * 4); }

// A 5-bit component widened to 8 bits.
static inline uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }

// Rows are stored in file order, so a bottom-up picture must be flipped afterwards. A depth
// without a case here returns at once and leaves the pixels as they were.
void bmp_readbits(gil_file *f, gil_data *data, int bits) {
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16) return;
  size_t w = static_cast<size_t>(data->width);
  std::vector<uint8_t> row(row_bytes(data->width, bits));
  uint32_t *out = data->pixels;
  for (int32_t y = 0; y < data->height; ++y) {
    read_padded_row(f->stream, row);
    const uint8_t *p = row.data();
    switch (bits) {
      case 1:
        for (size_t x = 0; x < w; ++x) out[x] = (p[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        // The high half of a byte is the left pixel: 0x3a gives 3, then 10.
        for (size_t x = 0; x < w; ++x) out[x] = (x & 1) ? (p[x >> 1] & 0x0f) : (p[x >> 1] >> 4);
        break;
      case 8:
        for (size_t x = 0; x < w; ++x) out[x] = p[x];
        break;
      case 16:
        for (size_t x = 0; x < w; ++x) {
          uint32_t v = p[2 * x] | static_cast<uint32_t>(p[2 * x + 1]) << 8;
          // widen5 repeats the upper bits below the shifted ones, so 31 becomes 248 | 7 = 255 and
          // not 248. The value 0x7c00 has red 31 alone and gives 0xff0000.
          out[x] = widen5((v >> 10) & 31) << 16 | widen5((v >> 5) & 31) << 8 | widen5(v & 31);
        }
        break;
    }
    out += w;
  }
}

void bmp_readmaskbits(FILE *fp, uint8_t *mask, int width, int height) {
  std::vector<uint8_t> row(row_bytes(width, 1));
  for (int y = 0; y < height; ++y) {
    read_padded_row(fp, row);
    for (int x = 0; x < width; ++x) *mask++ = (row[static_cast<size_t>(x) >> 3] >> (7 - (x & 7))) & 1;
  }
}

// Swaps rows from both ends towards the middle; with an odd height the middle row stays where it
// is.
void bmp_reflect_vertical(gil_data *data) {
  size_t w = static_cast<size_t>(data->width);
  for (int32_t i = 0, j = data->height - 1; i < j; ++i, --j)
    std::swap_ranges(data->pixels + i * w, data->pixels + (i + 1) * w, data->pixels + j * w);
}

void reflectYchar(uint8_t *bytes, int width, int height) {
  size_t w = static_cast<size_t>(width);
  for (int i = 0, j = height - 1; i < j; ++i, --j) std::swap_ranges(bytes + i * w, bytes + (i + 1) * w, bytes + j * w);
}

int bmp_read_singleimage(gil_file *f, gil_data *data) {
  bmp_fileheader fh;
  bmp_read_fileheader(f, &fh);
  if (fh.type != ('B' | 'M' << 8) && fh.type != ('C' | 'I' << 8) && fh.type != ('C' | 'P' << 8)) return BMP_NOT_BITMAP;
  bmp_infoheader ih;
  bmp_read_header(f, &ih);
  // Bits per pixel over all planes, multiplied in 64 bits because 65535 x 65535 from a damaged
  // header would not fit an int.
  int64_t n = int64_t{ih.planes} * ih.bitcount;
  if (!(n < 33 && ih.compression < 5 && ih.recording == 0 && ih.colorencoding == 0 && ih.width > 0 &&
        ih.height != 0))
    return BMP_ILLEGAL;
  // No planes would read no row and leave the pixels unset; the most negative height
  // has no positive twin.
  if (ih.planes == 0 || ih.height == INT32_MIN) return BMP_ILLEGAL;
  bool top_down = ih.height < 0;
  int32_t height = top_down ? -ih.height : ih.height;
  if (!gil_size_ok(ih.width, height)) return BMP_ILLEGAL;
  if (ih.planes > 1 || (ih.bitcount != 1 && ih.bitcount != 4 && ih.bitcount != 8 && ih.bitcount != 16 &&
                        ih.bitcount != 24) ||
      ih.compression != 0 || n >= 24)
    return BMP_UNSUPPORTED;
  data->color_kind = GIL_COLOR_RGB;
  if (n <= 8) {
    // The table has 2^n entries, 16 for 4 bits, so an index read from a row cannot lie outside it.
    // A 16-bit picture gets no table and keeps the ncolors of 0 that data came with.
    if (!gil_new_colors(data, int64_t{1} << n)) return BMP_NOMEM_COLORS;
    bmp_read_colortable(f, data, ih.size <= 12 ? 3 : 4);
  }
  long noted = std::ftell(f->stream);
  data->width = ih.width;
  data->height = height;
  if (!gil_new_pixels(data)) return BMP_NOMEM_PIXELS;
  // The rows are found through the offset in the file header, since other bytes may lie between
  // the table and the pixels.
  seek_or_end(f->stream, fh.offbits, SEEK_SET);
  bmp_readbits(f, data, static_cast<int>(n));
  if (!top_down) bmp_reflect_vertical(data);
  // Leaves the stream behind the headers and table instead of behind the rows.
  if (noted >= 0) std::fseek(f->stream, noted, SEEK_SET);
  return BMP_OK;
}

// Looking at the two type bytes consumes them, so the stream is rewound for bmp_read_fileheader,
// which reads them again.
int bmp_read(gil_file *f, gil_data *data) {
  int a = getc_unlocked(f->stream);
  int b = getc_unlocked(f->stream);
  std::fseek(f->stream, 0, SEEK_SET);
  if (a == 'B' && b == 'A') return BMP_SILENT;
  if (a == 'B' && b == 'M') return bmp_read_singleimage(f, data);
  return BMP_NOT_BITMAP;
}

const char *bmp_code_text(int code, char *buf, size_t size) {
  switch (code) {
    case BMP_OK:
    case BMP_SILENT:
      return "";
    case BMP_NOT_BITMAP:
      return "File is not a valid bitmap file";
    case BMP_ILLEGAL:
      return "Illegal information in an image";
    case BMP_UNSUPPORTED:
      return "Legal information that I can't handle yet in an image";
    case BMP_NOMEM_COLORS:
    case BMP_NOMEM_PIXELS:
      return "Ran out of memory";
    default:
      std::snprintf(buf, size, "Error reading file rc=%d", code);
      return buf;
  }
}

int gilread_bmp_data(gui_object *obj, const char *file, gil_data *data) {
  GUI_ASSERT(obj, 0);
  gil_file f{};
  if (!gil_open(file, &f)) return 0;
  int code = bmp_read(&f, data);
  gil_close(&f);
  if (code == BMP_OK) return -1;
  if (code != BMP_SILENT) {
    char buf[64];
    const char *text = bmp_code_text(code, buf, sizeof buf);
    errstr = text;
    // The text of an unlisted code is formatted in buf, which ends with this block, so errstr is
    // pointed at a literal instead.
    if (code > BMP_NOMEM_PIXELS) errstr = "Error reading file";
    xspace(text, "BMP_IMAGE");
  }
  return 0;
}
