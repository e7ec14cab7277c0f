/*
 * Decodes the first picture of an icon file and rescales decoded icons. gilread_ico_data opens the
 * file and ico_read checks the directory header; ico_read_singleimage then follows the first
 * entry's offset to a bitmap header, a colour table, the colour rows and a one-bit mask, read in
 * that order from one stream. Masked pixels get the index ncolors, one past the last colour.
 * gil_scale_ico_image finds or loads the image at its own size and lends its arrays to
 * gil_scale_ico_data, which builds separate ones at the wanted size.
 */
#include "guikit/gil_ico.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gcolor.h"
#include "guikit/gimage.h"
#include "guikit/greport.h"
#include "runtime/hooks.h"

static constexpr int MODULE = 831;
static constexpr int SCALE_MODULE = 833;

void ico_read_header(gil_file *f, ico_header *h) {
  h->reserved = bmp_read_uint16(f->stream);
  h->type = bmp_read_uint16(f->stream);
  h->count = bmp_read_uint16(f->stream);
}

// An entry takes 16 bytes, read member by member and not straight into the struct, so neither
// padding nor the machine's byte order matters.
void ico_read_icon_dir(gil_file *f, ico_dir_entry *e) {
  FILE *fp = f->stream;
  e->width = bmp_read_uint8(fp);
  e->height = bmp_read_uint8(fp);
  e->ncolors = bmp_read_uint8(fp);
  e->reserved = bmp_read_uint8(fp);
  e->planes = bmp_read_uint16(fp);
  e->bitcount = bmp_read_uint16(fp);
  e->bytes = bmp_read_uint32(fp);
  e->offset = bmp_read_uint32(fp);
}

int ico_read_info_header(gil_file *f, ico_info_header *h) {
  FILE *fp = f->stream;
  h->size = bmp_read_uint32(fp);
  h->width = bmp_read_int32(fp);
  h->height = bmp_read_int32(fp);
  h->planes = bmp_read_uint16(fp);
  h->bitcount = bmp_read_uint16(fp);
  h->compression = bmp_read_uint32(fp);
  h->sizeimage = bmp_read_uint32(fp);
  h->xres = bmp_read_uint16(fp);
  h->yres = bmp_read_uint16(fp);
  h->clrused = bmp_read_uint32(fp);
  h->clrimportant = bmp_read_uint32(fp);
  OKU_LOG(80, MODULE, 0, "Icon resolution %u x %u, colours used %u, important %u", h->xres, h->yres, h->clrused,
          h->clrimportant);
  // Bytes taken by the reads above. A header that gives its size as 40 has 4 left to skip; one
  // below 36 is refused, as the unsigned difference would wrap.
  constexpr uint32_t read = 36;
  if (h->size < read) return 0;
  return std::fseek(fp, static_cast<long>(h->size - read), SEEK_CUR) == 0 ? -1 : 0;
}

static bool icon_side_ok(int v) { return v == 16 || v == 32 || v == 64; }

// On a failure the arrays made so far stay in data, for its owner to release.
int ico_read_singleimage(gil_file *f, gil_data *data) {
  ico_dir_entry e;
  ico_read_icon_dir(f, &e);
  if (!icon_side_ok(e.width) || !icon_side_ok(e.height) ||
      (e.ncolors != 2 && e.ncolors != 8 && e.ncolors != 16) || e.reserved != 0)
    return BMP_ILLEGAL;
  if (std::fseek(f->stream, static_cast<long>(e.offset), SEEK_SET) != 0) return BMP_ILLEGAL;
  ico_info_header ih;
  if (!ico_read_info_header(f, &ih)) return BMP_ILLEGAL;
  int b = ih.bitcount;
  if ((b != 1 && b != 2 && b != 4 && b != 8 && b != 24) || ih.planes != 1) return BMP_ILLEGAL;
  // Two bits per pixel has no row reader.
  if (b == 24 || b == 2) return BMP_UNSUPPORTED;
  bool top_down = ih.height < 0;
  // The stored height counts the colour rows and the mask rows together: a 32 x 32 entry must come
  // with 64 here. It is widened before the sign changes, since the most negative 32-bit value has
  // no positive twin.
  int64_t hh = top_down ? -int64_t{ih.height} : ih.height;
  // The picture's size comes from this header; it must be the one the entry promised.
  if (ih.width != e.width || hh != 2 * int64_t{e.height}) return BMP_ILLEGAL;
  data->color_kind = GIL_COLOR_RGB;
  // 2^b entries cover what a row of b bits can hold, which leaves the index 2^b itself free to
  // mean transparent.
  if (!gil_new_colors(data, int64_t{1} << b)) return BMP_NOMEM_COLORS;
  bmp_read_colortable(f, data, 4);
  long after_table = std::ftell(f->stream);
  data->width = ih.width;
  data->height = static_cast<int32_t>(hh / 2);
  if (!gil_new_pixels(data)) return BMP_NOMEM_COLORS;
  if (ih.compression != 0) return BMP_ILLEGAL;
  size_t n = static_cast<size_t>(data->width) * static_cast<size_t>(data->height);
  std::vector<uint8_t> mask(n);
  // The mask rows directly follow the colour rows, so these two calls cannot change places.
  bmp_readbits(f, data, b);
  bmp_readmaskbits(f->stream, mask.data(), data->width, data->height);
  // Both arrays are flipped together, or the mask would lie upside down on the picture.
  if (!top_down) {
    bmp_reflect_vertical(data);
    reflectYchar(mask.data(), data->width, data->height);
  }
  // A set mask bit replaces the colour index: with 16 colours the pixel becomes 16, the slot
  // gil_alloc_pixels marks as not opaque.
  for (size_t i = 0; i < n; ++i)
    if (mask[i] == 1) data->pixels[i] = static_cast<uint32_t>(data->ncolors);
  if (after_table >= 0) std::fseek(f->stream, after_table, SEEK_SET);
  return BMP_OK;
}

int ico_read(gil_file *f, gil_data *data) {
  ico_header h;
  ico_read_header(f, &h);
  if (h.reserved != 0 || h.type != 1) return BMP_SILENT;
  return ico_read_singleimage(f, data);
}

// The text of a code under "ICO_IMAGE".
static std::string ico_code_text(int code, const char *file) {
  switch (code) {
    case BMP_NOT_BITMAP:
      return "File is not a valid icon file";
    case BMP_ILLEGAL:
    case BMP_UNSUPPORTED:
    case BMP_NOMEM_COLORS:
    case BMP_NOMEM_PIXELS: {
      // Small, but enough: the codes of these cases return literals and leave buf unused.
      char buf[8];
      return bmp_code_text(code, buf, sizeof buf);
    }
    default:
      return std::string("Error reading file ") + file;
  }
}

int gilread_ico_data(gui_object *obj, const char *file, gil_data *data) {
  GUI_ASSERT(obj, 0);
  gil_file f{};
  if (!gil_open(file, &f)) {
    OKU_LOG(10, MODULE, 0, "Bad end reading file '%s': %s", file ? file : "", "Can't open file");
    return 0;
  }
  int code = ico_read(&f, data);
  gil_close(&f);
  if (code == BMP_OK) return -1;
  if (code == BMP_SILENT) {
    errstr = "Not an icon directory";
    OKU_LOG(10, MODULE, 0, "Bad end reading file '%s': %s", file, errstr);
    return 0;
  }
  std::string text = ico_code_text(code, file);
  OKU_LOG(10, MODULE, 0, "Bad end reading file '%s': %s", file, text.c_str());
  // text ends with this function, so errstr gets a literal and not a pointer into it.
  errstr = code == BMP_ILLEGAL ? "Illegal information in an image" : "Can't read the icon";
  xspace(text.c_str(), "ICO_IMAGE");
  return 0;
}

// Expects data zeroed: gil_new_pixels frees the pixel pointer it finds there, and a table that own
// lacks is left untouched.
int gil_scale_ico_data(const gil_data *own, int width, int height, gil_data *data) {
  if (!gil_size_ok(width, height) || !gil_size_ok(own->width, own->height) || !own->pixels) {
    errstr = "Image size out of bounds";
    return 0;
  }
  // Target pixels per source pixel: from 16 to 32 the factor is 2, and a hot spot at 5 moves to
  // 10.
  double fx = static_cast<double>(width) / own->width;
  double fy = static_cast<double>(height) / own->height;
  data->width = width;
  data->height = height;
  data->color_kind = own->color_kind;
  data->hot_x = static_cast<int32_t>(own->hot_x * fx);
  data->hot_y = static_cast<int32_t>(own->hot_y * fy);
  if (own->ncolors > 0) {
    if (!gil_new_colors(data, own->ncolors)) return 0;
    // The components alone are copied. key and name stay null in the new table, so gil_free on
    // both images cannot free one string twice.
    for (int32_t i = 0; i < own->ncolors; ++i) {
      data->colors[i].red = own->colors[i].red;
      data->colors[i].green = own->colors[i].green;
      data->colors[i].blue = own->colors[i].blue;
    }
    for (uint32_t *gil_data::*table : {&gil_data::pixel_table, &gil_data::opacity}) {
      if (!(own->*table)) continue;
      // One entry more than there are colours, for the transparent slot at index ncolors.
      size_t bytes = (static_cast<size_t>(own->ncolors) + 1) * sizeof(uint32_t);
      data->*table = static_cast<uint32_t *>(std::malloc(bytes));
      if (!(data->*table)) {
        errstr = "Ran out of memory";
        return 0;
      }
      std::memcpy(data->*table, own->*table, bytes);
    }
  }
  if (!gil_new_pixels(data)) return 0;
  std::vector<uint8_t> written(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Puts each source pixel at its scaled place. When shrinking, several meet on one target and the
  // last one stays: from 32 to 16 the columns 0 and 1 both go to 0, and column 1 wins.
  for (int32_t y = 0; y < own->height; ++y) {
    int dy = std::min(static_cast<int>(y * fy), height - 1);
    for (int32_t x = 0; x < own->width; ++x) {
      // The limit keeps a product that rounds up from leaving the row.
      int dx = std::min(static_cast<int>(x * fx), width - 1);
      size_t d = static_cast<size_t>(dy) * static_cast<size_t>(width) + static_cast<size_t>(dx);
      data->pixels[d] = own->pixels[static_cast<size_t>(y) * static_cast<size_t>(own->width) + static_cast<size_t>(x)];
      written[d] = 1;
    }
  }
  // An enlarged icon leaves pixels no source pixel reached: they take the source
  // pixel that covers them.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t d = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      if (written[d]) continue;
      // The reverse mapping: from 16 to 32, target column 5 was not reached and takes source
      // column 5 * 16 / 32 = 2.
      size_t sx = static_cast<size_t>(int64_t{x} * own->width / width);
      size_t sy = static_cast<size_t>(int64_t{y} * own->height / height);
      data->pixels[d] = own->pixels[sy * static_cast<size_t>(own->width) + sx];
    }
  (void)SCALE_MODULE;
  return -1;
}

int gil_scale_ico_image(gui_object *obj, const char *name, int width, int height, gil_data *data) {
  GUI_ASSERT(obj && name && data, 0);
  // The name under which an image of the file's own size is looked up. The file is loaded only
  // when no image object is found there.
  std::string key = std::string("-1x-1:") + name;
  gui_image *own = nullptr;
  if (gui_object *o = name_to_object(key.c_str(), 0); o && o->type == GUI_IMAGE) own = reinterpret_cast<gui_image *>(o);
  if (!own) own = load_image(obj, name, -1, -1);
  if (!own || !own->pixels || !own->colors) {
    OKU_LOG(10, SCALE_MODULE, 0, "Bad end: Can't scale image '%s' to %dx%d : %s", name, width, height,
            errstr ? errstr : "<No Message>");
    return 0;
  }
  // view borrows the arrays of own, so it must not be given to gil_free.
  gil_data view{};
  view.width = own->width;
  view.height = own->height;
  view.ncolors = own->ncolors;
  view.hot_x = own->hot_x;
  view.hot_y = own->hot_y;
  view.color_kind = own->color_kind;
  view.colors = own->colors;
  view.pixels = own->pixels;
  view.pixel_table = own->pixel_table;
  view.opacity = own->opacity;
  if (!gil_scale_ico_data(&view, width, height, data)) {
    OKU_LOG(10, SCALE_MODULE, 0, "Bad end: Can't scale image '%s' to %dx%d : %s", name, width, height,
            errstr ? errstr : "<No Message>");
    return 0;
  }
  // The copied pixel table holds its cells as the original does: one more use of each.
  Display *dpy = image_display(obj);
  unsigned long white = WhitePixel(dpy, DefaultScreen(dpy)), black = BlackPixel(dpy, DefaultScreen(dpy));
  if (data->pixel_table)
    for (int32_t i = 0; i < data->ncolors; ++i) {
      unsigned long p = data->pixel_table[i];
      // White and black are not counted, and the limit of 256 keeps larger pixel values out of
      // pixel_usage. The loop also leaves out the transparent slot, which is no colour cell of the
      // image.
      if (p != white && p != black && p < 256) ++pixel_usage[p];
    }
  return -1;
}
