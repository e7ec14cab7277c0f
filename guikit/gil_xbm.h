// XBM images: the bitmaps compiled into the toolkit (the signs of the dialogs and
// the half-tone stipple) made into two-colour images, and XBM files read by the X
// library's bitmap reader into shape-only images.
#pragma once
#include <cstdint>

#include "guikit/gimage.h"

// A compiled bitmap: X bitmap layout (rows of whole bytes, least significant bit first).
struct gil_bitmap {
  const char *name;
  int width, height;
  const unsigned char *bits;
};
extern const gil_bitmap info_bits, askok_bits, error_bits, for_50_bits;

// A new two-colour image from bitmap data in the attribute's text and back colours;
// never taken from the cache.
gui_image *make_image_from_bitmap(gui_object *obj, int attr, const unsigned char *data, const char *name, int width,
                                  int height);
// The image of an XBM file (key "-1x-1:" and the name): a mask and no pixmap.
gui_image *gil_make_image_from_xbm_file(gui_object *obj, const char *name, const char *file);
