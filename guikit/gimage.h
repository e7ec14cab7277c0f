// Image objects: pictures read from files along the image path, cached under a key
// and counted by use, drawn through their masks (or a half-tone for the insensitive
// look), set as window backgrounds and shapes; the log of images not found.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/gil.h"
#include "guikit/glib.h"
#include "guikit/gmisc.h"

// The image object (kind GUI_IMAGE, windowless).
struct gui_image {
  char *name;  // the cache key
  int32_t family;
  uint32_t type;
  gui_object *next;
  char *file;                // the file found, or the bitmap's name
  Pixmap pixmap;             // 0 for an XBM file
  Pixmap mask;               // depth 1, set = opaque
  Pixmap insensitive_mask;   // made on first need
  uint32_t insensitive;      // the next draw_image uses the insensitive mask
  int32_t width, height;
  uint32_t format;           // GIL_XBM ... GIL_SGIRGB
  uint32_t color_kind;
  int32_t hot_x, hot_y;
  int32_t ncolors;
  gil_color *colors;         // ICO only
  uint32_t *pixels;          // ICO only
  uint32_t *pixel_table;     // every paletted image
  uint32_t *opacity;         // ICO only
  uint16_t base_red, base_green, base_blue;
  int32_t use_count;
};

extern XColor Ggil_base_color;
extern int Ggil_expand_filename;
extern int use_base_color;
extern int gui_rgb_bmp;
extern const ext_entry ext_tab[];

gui_image *declare_image(const char *key, const char *file, int format);
gui_image *find_image(gui_object *obj, const char *name, int width, int height);
gui_image *load_image(gui_object *obj, const char *name, int width, int height);
void free_image(gui_image *image);
void draw_image(gui_object *obj, gui_image *image, GC gc, int x, int y);
void draw_image_mask(gui_object *obj, gui_image *image, GC gc, int x, int y);
void calc_insensitive_mask(Display *dpy, gui_image *image);
// Makes the image (or, for null, the parent) the object's window background; -1.
int set_back_image(gui_object *obj, gui_image *image);
void set_shape_mask(gui_object *obj, Pixmap mask);
void add_missing_image(gui_object *obj, const char *name);
int init_image();
int get_file_type(const char *file);

// The menu description a menu window shows, for the missing-image log (set by the
// menus; null: the window names itself).
extern gui_object *(*missing_image_menu_of)(gui_object *menu_window);
// Whether a button shows a label (set by the buttons: an image of a label-less
// button also shapes it); null: no button is taken as label-less.
extern int (*image_button_has_label)(gui_object *button);

// Counts one more use of the image.
void image_use(gui_image *image);
// The image's width and height; 0 by 0 for null.
void image_size(gui_image *image, int *width, int *height);
// The display, colormap and drawable on which images are made for the object (its
// own when it has a window, else the root object's).
Display *image_display(gui_object *obj);
Colormap image_colormap(gui_object *obj);
Drawable image_drawable(gui_object *obj);
