// The BMP reader: Windows and OS/2 bitmaps of 1, 4 and 8 bits per pixel through a
// colour table, and of 16 bits (5-5-5) as direct colours. Also the little-endian
// field readers and the row readers that the icon reader shares.
#pragma once
#include <cstdint>
#include <cstdio>

#include "guikit/gil.h"
#include "guikit/glib.h"

// Result codes of the BMP and ICO readers.
constexpr int BMP_OK = 0;
constexpr int BMP_NOT_BITMAP = 1000;
constexpr int BMP_ILLEGAL = 1001;
constexpr int BMP_UNSUPPORTED = 1002;
constexpr int BMP_NOMEM_COLORS = 1003;
constexpr int BMP_NOMEM_PIXELS = 1004;
constexpr int BMP_SILENT = -1;  // an OS/2 bitmap array: ends the read without a message

// Fields read one byte at a time; a byte past the end of the file is 0xff.
uint8_t bmp_read_uint8(FILE *fp);
int8_t bmp_read_int8(FILE *fp);
uint16_t bmp_read_uint16(FILE *fp);
int16_t bmp_read_int16(FILE *fp);
uint32_t bmp_read_uint32(FILE *fp);
int32_t bmp_read_int32(FILE *fp);

struct bmp_fileheader {
  uint16_t type;
  uint32_t size;
  uint16_t reserved1, reserved2;
  uint32_t offbits;
};

struct bmp_infoheader {
  uint32_t size;
  int32_t width, height;
  uint16_t planes, bitcount;
  uint32_t compression, sizeimage;
  int32_t xres, yres;
  uint32_t clrused, clrimportant;
  uint16_t units, reserved, recording, rendering;
  uint32_t size1, size2, colorencoding, identifier;
};

void bmp_read_fileheader(gil_file *f, bmp_fileheader *h);
// Reads the fields its size covers and moves to the end of the header.
void bmp_read_header(gil_file *f, bmp_infoheader *h);
// The colour table of data->ncolors entries (blue, green, red, and a fourth byte
// when bytes is 4).
void bmp_read_colortable(gil_file *f, gil_data *data, int bytes);
void bmp_read_rgb(gil_file *f, gil_color *entry, int bytes);
// The rows of the pixel data, one index per pixel (rows padded to 4 bytes).
void bmp_readbits(gil_file *f, gil_data *data, int bits);
// h rows of one bit per pixel into one byte per pixel (1 = set).
void bmp_readmaskbits(FILE *fp, uint8_t *mask, int width, int height);
void bmp_reflect_vertical(gil_data *data);
void reflectYchar(uint8_t *bytes, int width, int height);

// One bitmap after its first two bytes said "BM"; a code.
int bmp_read_singleimage(gil_file *f, gil_data *data);
// The whole read on an open file record without the display: a code.
int bmp_read(gil_file *f, gil_data *data);
// The text a code shows (empty for BMP_OK and BMP_SILENT).
const char *bmp_code_text(int code, char *buf, size_t size);
// The reader of load_image: -1, or 0 (shown under "BMP_IMAGE" as the code says).
int gilread_bmp_data(gui_object *obj, const char *file, gil_data *data);
