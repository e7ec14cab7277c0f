// Colours: colour names and red-green-blue triples become X pixels, each colour
// allocated once and kept in a table; a full colormap is answered by the nearest
// colour held, a monochrome display by black or white. Also the contrast classes,
// the derived relief and selection colours, the recolouring of image colours and
// the best existing cell for images on 8-bit displays.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "runtime/hashtab.h"

// One colour obtained, under the name and the value it was asked for.
struct gui_color {
  gui_color *next;  // the record obtained before this one
  char *name;       // owned copy; "color%ld" for unnamed ones
  uint32_t pixel;
  uint16_t red, green, blue;  // as asked for
  char *key;        // owned "%X:%X:%X" of red, green and blue
};

// Contrast classes: dark below, light above.
constexpr int DARK_CONTRAST = 20000;
constexpr int LIGHT_CONTRAST = 50000;

// Recolouring modes of Ggil_change_image.
constexpr int REPAINT_IMAGE = 1;     // every colour toward Ggil_new_color
constexpr int PUT_IMAGE = 2;         // no recolouring (outside image loading)
constexpr int CHANGE_ONE_COLOR = 3;  // Ggil_old_color exactly becomes Ggil_new_color

extern gui_color *color_stack;  // newest first
extern htab *color_htable;      // by key
extern int pixel_usage[256];    // uses of the pixels 0 to 255 handed out
extern long color_count;        // numbers the unnamed colours
extern XColor last_color;       // the colour find_color_pixel resolved last
extern int Ggil_change_image;
extern XColor Ggil_old_color, Ggil_new_color;

// Clears the counts and makes the table; -1, or 0 when memory is short.
int init_color();
// Allocates the sixteen basic icon colours "basic_ico_color%d" on the root
// object's display; -1 (failures are only logged).
int alloc_def_colors();
// The pixel for the colour's red, green and blue, or -1; the colour is set to the
// record's red, green and blue.
long alloc_color(Display *dpy, Colormap cmap, const char *name, XColor *color);
// The pixel for a colour name in X syntax; -1 for a null or empty name (a
// transparent colour) or one X cannot parse. Black or white when no cell is had.
long find_color_pixel(Display *dpy, Colormap cmap, const char *name);
// The pixel for a triple (channels below 256 are taken as 8-bit values).
long find_rgb_pixel(Display *dpy, Colormap cmap, XColor *color);
// The colours of the pixels as the colormap holds them (XQueryColors), with the
// answers kept for a colormap whose cells cannot change.
void query_colors(Display *dpy, Colormap cmap, XColor *colors, int count);
// XParseColor of the name, with the answers kept as for query_colors; 0 when X
// cannot parse it.
int parse_color(Display *dpy, Colormap cmap, const char *name, XColor *color);
// Drops the kept answers (the connection they came from is closed).
void forget_fixed_colors();
// The default screen's black pixel for a dark colour, else its white pixel.
unsigned long calc_bw_pixel(Display *dpy, XColor *color, const char *name);
// The contrast value (8-bit channels are scaled to 16 bits in place first).
int calc_contrast(XColor *color, const char *name);
// The derived colours of a back colour, in place, by the class of its contrast.
void calcshadowin(Display *dpy, Colormap cmap, int contrast, XColor *color);
void calcshadowout(Display *dpy, Colormap cmap, int contrast, XColor *color);
void calcselected(Display *dpy, Colormap cmap, int contrast, XColor *color);
void medium_calcshadowin(Display *dpy, Colormap cmap, XColor *color);
void medium_calcshadowout(Display *dpy, Colormap cmap, XColor *color);
void medium_calcselected(Display *dpy, Colormap cmap, XColor *color);
// The source's brightness with the target's tint laid over it, into result.
void interpolate_color(const XColor *source, const XColor *target, XColor *result);
// Recolours in place as the mode of Ggil_change_image says.
void change_color(XColor *color);
void get_last_color_struct(XColor *color);
// Removes and frees the newest record of that pixel; -1, or 0 when none holds it.
int free_pixel_in_stack(unsigned long pixel);
// The record's key (the key function of color_htable).
void *get_color_def_str(void *record);
// Allocates the palette of the file "rgbcolormap" (along the image path) in the
// colormap; -1 when read, 0 when there is no such file (no error).
int load_colormap(Display *dpy, Colormap cmap);
// Sets the colour's pixel to the nearest cell of the default colormap (8-bit
// displays), holding a reference on that cell.
void xbestpixel(Display *dpy, XColor *color);
