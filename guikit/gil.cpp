/*
 * Holds the storage side of image loading: it bounds a claimed size, allocates the pixel array and
 * colour table within those bounds, and opens and releases the stream a reader works on. A failed
 * bound, a failed table or pixel allocation and a failed fopen leave their reason in errstr. A
 * gil_data must start zeroed, because gil_new_pixels frees the old array and gil_free releases the
 * pointers it finds.
 */
#include "guikit/gil.h"

#include <cstdlib>
#include <cstring>

#include "runtime/log.h"

// Both sides are bounded before they are multiplied, so 16384 x 16384 is the largest product and
// cannot overflow.
bool gil_size_ok(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= GIL_MAX_SIDE && height <= GIL_MAX_SIDE &&
         width * height <= GIL_MAX_PIXELS;
}

bool gil_new_pixels(gil_data *data) {
  if (!gil_size_ok(data->width, data->height)) {
    errstr = "Image size out of bounds";
    return false;
  }
  std::free(data->pixels);
  data->pixels = static_cast<uint32_t *>(
      std::calloc(static_cast<size_t>(data->width) * static_cast<size_t>(data->height), sizeof(uint32_t)));
  if (!data->pixels) {
    errstr = "Ran out of memory";
    return false;
  }
  return true;
}

bool gil_new_colors(gil_data *data, int64_t n) {
  if (n < 1 || n > GIL_MAX_COLORS) {
    errstr = "Colour count out of bounds";
    return false;
  }
  data->colors = static_cast<gil_color *>(std::calloc(static_cast<size_t>(n), sizeof(gil_color)));
  if (!data->colors) {
    errstr = "Ran out of memory";
    return false;
  }
  data->ncolors = static_cast<int32_t>(n);
  return true;
}

// Takes the stream over in either case: when the name cannot be copied it is closed here, and the
// caller must not close it again.
int gil_attach(FILE *stream, const char *name, gil_file *f) {
  f->stream = stream;
  f->name = strdup(name ? name : "");
  if (!f->name) {
    if (stream) std::fclose(stream);
    f->stream = nullptr;
    return 0;
  }
  return f->stream ? -1 : 0;
}

int gil_open(const char *file, gil_file *f) {
  f->stream = nullptr;
  f->name = nullptr;
  if (!file) return 0;
  FILE *fp = std::fopen(file, "r");
  if (!fp) {
    errstr = "Can't open file";
    return 0;
  }
  return gil_attach(fp, file, f);
}

void gil_close(gil_file *f) {
  std::free(f->name);
  f->name = nullptr;
  if (f->stream) std::fclose(f->stream);
  f->stream = nullptr;
}

void gil_free(gil_data *data) {
  if (data->colors) {
    for (int32_t i = 0; i < data->ncolors; ++i) {
      std::free(data->colors[i].key);
      std::free(data->colors[i].name);
    }
    std::free(data->colors);
  }
  std::free(data->pixels);
  std::free(data->pixel_table);
  std::free(data->opacity);
  data->colors = nullptr;
  data->pixels = nullptr;
  data->pixel_table = nullptr;
  data->opacity = nullptr;
}
