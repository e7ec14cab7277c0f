// Building X images from decoded images: an X pixel and an opacity for every colour
// of the table (black and white on one-bit displays), the picture and its mask
// written into client-side images by writers chosen after the layout, sent to the
// image's pixmaps; the base colour of an image; backgrounds of any size from nine
// pieces.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "guikit/gil.h"
#include "guikit/glib.h"

struct gui_image;

// Bit-reversed bytes and the masks of the low and of the high bits of a byte.
extern const unsigned char reverse_data[256];
extern const unsigned char lomask_data[9];
extern const unsigned char himask_data[9];

// For red, green and blue in turn: the left shift that places an 8-bit component and
// the right shift that narrows it to the mask.
struct gil_shifter {
  uint16_t red_left, red_right, green_left, green_right, blue_left, blue_right;
};
void make_shifter(unsigned long red_mask, unsigned long green_mask, unsigned long blue_mask, gil_shifter *s);
unsigned long shift_rgb(uint32_t rgb, const gil_shifter *s);

// The pixel table and opacity table of the decoded image; -1.
int gil_alloc_pixels(gui_object *obj, gil_data *data);
// The base colour of a direct-colour image into Ggil_base_color.
void gil_calc_image_base(gil_data *data);
// The image's pixmap and mask on the object's window, and its size; -1, or 0 when
// the X images cannot be made.
int gil_create_image(gui_object *obj, gil_data *data, gui_image *image, const char *file);

// Pixel writers: paletted (indices through a table of pixels or opacities) ...
void SetImagePixels(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table);
void SetImagePixels1(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table);
void SetImagePixels8(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table);
void SetImagePixels16(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table);
void SetImagePixels32(XImage *img, int width, int height, const uint32_t *pixels, const uint32_t *table);
// ... and direct (0x00RRGGBB values); the 8-bit one finds the nearest cells.
void SetImage32Pixels1(XImage *img, int width, int height, const uint32_t *pixels);
void SetImage32Pixels8(Display *dpy, XImage *img, int width, int height, const uint32_t *pixels);
void SetImage32Pixels16(XImage *img, int width, int height, const uint32_t *pixels);
void SetImage32Pixels32(XImage *img, int width, int height, const uint32_t *pixels);

// The generic writer's steps: bits inserted most significant first, byte reversal,
// and the normalisation of an image's bytes to most-significant-first order.
void gil_putbits(const unsigned char *src, int srcbit, int dstbit, int nbits, unsigned char *dst);
void gil_reverse_bytes(unsigned char *bytes, int n);
void gil_xynormalizeimagebits(unsigned char *bytes, const XImage *img);
void gil_znormalizeimagebits(unsigned char *bytes, const XImage *img);

// The size that gil_create_image_from9 builds for width x height; -1, or 0 (sizes
// left alone) when the top piece has no width or the right piece no height.
int gil_get_size_from9(int width, int height, gui_image *tl, gui_image *tr, gui_image *br, gui_image *bl,
                       gui_image *top, gui_image *right, gui_image *bottom, gui_image *left, gui_image *centre,
                       int *result_width, int *result_height);
// Composes the nine pieces into the target's pixmap and mask; -1, or 0 (a piece
// that cannot be copied, or a zero tile).
int gil_create_image_from9(gui_object *obj, int width, int height, gui_image *tl, gui_image *tr, gui_image *br,
                           gui_image *bl, gui_image *top, gui_image *right, gui_image *bottom, gui_image *left,
                           gui_image *centre, gui_image *target, int *inner_width, int *inner_height);
