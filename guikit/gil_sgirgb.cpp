/*
 * Turns an uncompressed SGI image file into 0x00RRGGBB pixels held in a gil_data. The entry point
 * checks the file by name, opens it, hands the stream to the parser and closes it again on either
 * result. The parser reads the header strictly in sequence, then loads the channel planes in one
 * block and merges them row by row. Failures travel as a zero return with the reason in the shared
 * errstr, which the entry point logs.
 */
#include "guikit/gil_sgirgb.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "guikit/greport.h"

static constexpr int MODULE = 890;

unsigned sgirgb_getshort(FILE *fp) {
  int a = getc_unlocked(fp);
  int b = getc_unlocked(fp);
  if (a == EOF || b == EOF) return 0xffff;
  return static_cast<unsigned>(a) << 8 | static_cast<unsigned>(b);
}

int sgirgb_read(gil_file *f, gil_data *data) {
  FILE *fp = f->stream;
  if (std::fseek(fp, 0, SEEK_END) != 0 || std::ftell(fp) < SGIRGB_HEADER) {
    errstr = "File is too short";
    return 0;
  }
  std::fseek(fp, 0, SEEK_SET);
  if (sgirgb_getshort(fp) != SGIRGB_MAGIC) {
    errstr = "Bad magic number; this is not a SGI RGB";
    return 0;
  }
  int storage = getc_unlocked(fp);
  if (storage != 0) {
    errstr = storage == 1 ? "RLE compression format not supported" : "Unknown storage format";
    return 0;
  }
  if (getc_unlocked(fp) != 1) {
    errstr = "BPC!=1 format not supported";
    return 0;
  }
  // Read only to move the stream on to the width; the channel count alone decides the layout.
  sgirgb_getshort(fp);  // dimension
  unsigned w = sgirgb_getshort(fp), h = sgirgb_getshort(fp), c = sgirgb_getshort(fp);
  if (!gil_size_ok(w, h) || c < 1 || c > GIL_MAX_CHANNELS) {
    errstr = "Image size out of bounds";
    return 0;
  }
  data->width = static_cast<int32_t>(w);
  data->height = static_cast<int32_t>(h);
  data->ncolors = 0;
  data->color_kind = GIL_COLOR_RGB;
  if (!gil_new_pixels(data)) return 0;
  size_t plane = static_cast<size_t>(w) * h;
  // Channels are stored as whole planes, one after another: at 4x2, plane is 8, so the second
  // channel of x=2, r=1 sits at 8+4+2=14.
  std::vector<uint8_t> buf(plane * c);
  if (std::fseek(fp, SGIRGB_HEADER, SEEK_SET) != 0) {
    errstr = nullptr;
    return 0;
  }
  size_t got = std::fread(buf.data(), 1, buf.size(), fp);
  if (got < buf.size()) {
    errstr = std::ferror(fp) ? "read error" : "Not enough data available";
    return 0;
  }
  // The file's first row is the image's bottom row. Two channels are grey and alpha.
  for (unsigned r = 0; r < h; ++r) {
    const uint8_t *c0 = buf.data() + static_cast<size_t>(r) * w;
    uint32_t *out = data->pixels + static_cast<size_t>(h - 1 - r) * w;
    if (c >= 3) {
      const uint8_t *c1 = c0 + plane, *c2 = c1 + plane;
      for (unsigned x = 0; x < w; ++x) out[x] = uint32_t{c0[x]} << 16 | uint32_t{c1[x]} << 8 | c2[x];
    } else {
      // 65793 is 0x010101, so grey 0x80 becomes 0x808080; a second channel is loaded but not used.
      for (unsigned x = 0; x < w; ++x) out[x] = c0[x] * 65793u;
    }
  }
  return -1;
}

int gilread_sgirgb_data(gui_object *obj, const char *file, gil_data *data) {
  GUI_ASSERT(obj, 0);
  struct stat st;
  if (!file || stat(file, &st) != 0) {
    errstr = "Can't examine file";
    GUI_BAD_END(MODULE, errstr);
    return 0;
  }
  if (st.st_size < SGIRGB_HEADER) {
    errstr = "File is too short";
    GUI_BAD_END(MODULE, errstr);
    return 0;
  }
  gil_file f{};
  if (!gil_open(file, &f)) {
    GUI_BAD_END(MODULE, errstr);
    return 0;
  }
  int r = sgirgb_read(&f, data);
  gil_close(&f);
  // Pixels may already be allocated when a later step fails; clearing the pointer keeps the caller
  // from seeing freed memory.
  if (!r) {
    std::free(data->pixels);
    data->pixels = nullptr;
    GUI_BAD_END(MODULE, errstr);
  }
  return r;
}
