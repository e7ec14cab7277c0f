// Decoded images: the record every image reader fills (a colour table and one value
// per pixel), the file record the readers read through, and the size bounds that
// every reader checks before it allocates anything for a file's claims.
#pragma once
#include <cstdint>
#include <cstdio>

// One colour-table entry.
struct gil_color {
  char *key;     // the pixel characters of an XPM colour line, or null
  char *name;    // the colour text of an XPM colour line, or null
  int32_t red;   // 0-255 from BMP and ICO tables, 0-65535 from names, -1 transparent
  int32_t green;
  int32_t blue;
};

// The decoded image of one load.
struct gil_data {
  int32_t width;
  int32_t height;
  int32_t ncolors;       // entries of colors; 0 = direct colours 0x00RRGGBB
  int32_t hot_x;
  int32_t hot_y;
  uint32_t color_kind;   // GIL_COLOR_NAMES or GIL_COLOR_RGB
  gil_color *colors;     // ncolors entries
  uint32_t *pixels;      // width * height, rows from the top; index ncolors = transparent
  uint32_t *pixel_table; // ncolors + 1 X pixels
  uint32_t *opacity;     // ncolors + 1 flags, 1 opaque
};

// An open image file: the stream and a copy of its name.
struct gil_file {
  FILE *stream;
  char *name;
};

// Formats, as get_file_type gives them.
constexpr int GIL_XBM = 1, GIL_XPM = 2, GIL_BMP = 3, GIL_ICO = 4, GIL_SGIRGB = 5;
// Colour kinds of the decoded image.
constexpr uint32_t GIL_COLOR_NAMES = 1, GIL_COLOR_RGB = 2;

// What a file may claim before anything is allocated for it.
constexpr int64_t GIL_MAX_SIDE = 16384;
constexpr int64_t GIL_MAX_PIXELS = int64_t{16} << 20;
constexpr int64_t GIL_MAX_COLORS = 65536;
constexpr int64_t GIL_MAX_CPP = 8;
constexpr int64_t GIL_MAX_CHANNELS = 4;

// Both sides 1 to GIL_MAX_SIDE and their product at most GIL_MAX_PIXELS.
bool gil_size_ok(int64_t width, int64_t height);
// The data's pixel array for its width and height, zeroed; false when the size is
// out of bounds or memory is short (errstr set).
bool gil_new_pixels(gil_data *data);
// A zeroed colour table of n entries (1 to GIL_MAX_COLORS) with its count set;
// false as above.
bool gil_new_colors(gil_data *data, int64_t n);

// -1 with the stream open for reading and the name copied, 0 when it cannot be opened.
int gil_open(const char *file, gil_file *f);
// Takes an already open stream (a file in memory, say) under a name; -1 or 0.
int gil_attach(FILE *stream, const char *name, gil_file *f);
void gil_close(gil_file *f);
// Frees everything the decoded image owns and clears the fields.
void gil_free(gil_data *data);
