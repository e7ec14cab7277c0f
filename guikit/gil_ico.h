// The ICO reader (the first icon of a Windows icon file: 1, 4 or 8 bits per pixel
// with its transparency mask) and the scaling of an icon to another size.
#pragma once
#include <cstdint>

#include "guikit/gil.h"
#include "guikit/gil_bmp.h"
#include "guikit/glib.h"

struct ico_header {
  uint16_t reserved, type, count;
};
struct ico_dir_entry {
  uint8_t width, height, ncolors, reserved;
  uint16_t planes, bitcount;
  uint32_t bytes, offset;
};
struct ico_info_header {
  uint32_t size;
  int32_t width, height;
  uint16_t planes, bitcount;
  uint32_t compression, sizeimage;
  uint16_t xres, yres;
  uint32_t clrused, clrimportant;
};

void ico_read_header(gil_file *f, ico_header *h);
void ico_read_icon_dir(gil_file *f, ico_dir_entry *e);
// -1, or 0 when the header's end cannot be reached.
int ico_read_info_header(gil_file *f, ico_info_header *h);
// The first icon after the directory; a code of the BMP reader's table.
int ico_read_singleimage(gil_file *f, gil_data *data);
// The whole read on an open file record without the display: a code (BMP_SILENT for
// a directory that is no icon directory).
int ico_read(gil_file *f, gil_data *data);
// The reader of load_image: -1, or 0 (shown under "ICO_IMAGE").
int gilread_ico_data(gui_object *obj, const char *file, gil_data *data);
// The decoded image of the named icon at width x height, from its image of the
// file's own size; -1 or 0.
int gil_scale_ico_image(gui_object *obj, const char *name, int width, int height, gil_data *data);
// The scaling itself, from a decoded image into data (tables copied); -1 or 0.
int gil_scale_ico_data(const gil_data *own, int width, int height, gil_data *data);
