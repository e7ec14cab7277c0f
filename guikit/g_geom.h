// The layout grid: resource files place objects in grid units, one unit across
// being a base character width and one unit down a base half character height;
// grid positions become pixels here, also the boxes spanned by two dots.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct plist_elem;

extern int32_t base_char_width;        // 9
extern int32_t base_half_char_height;  // 12
extern int32_t yscale_a, yscale_b;     // the YSCALE_FACTOR pair, stored only
extern int32_t xcorrection_a, xcorrection_b;  // the XCORRECTION_RATIO pair, stored only

// A dot (kind GUI_DOT) of a screen: two positions in grid units, and their pixel
// positions once a screen lists the dot.
struct gui_dot {
  char *name;
  int32_t family;
  uint32_t type;
  gui_object *next;
  gui_object *screen;
  int16_t x1, y1;    // first position
  int32_t px1, py1;  // first pixel position
  int16_t x2, y2;    // second position
  int32_t px2, py2;  // second pixel position
};

// Grid point to pixels; the four layout factors of the screen are not applied.
void calc_geom(int x, int y, const int32_t *factors, int *x_out, int *y_out);
int calc_width(int n, const int32_t *factors = nullptr);
int calc_height(int n, const int32_t *factors = nullptr);
// Around the user's preference file: the grid set aside (and zeroed), put back, and
// a zero width or half height replaced by its default.
void save_base_char();
void restore_base_char();
void check_no_base_char();
// The first position of the dot that the element's property names, into x and y.
void get_dot_attr(plist_elem *elem, const char *prop, int *x, int *y);
// The pixel box between two dots (named, or through the element's TOP_DOT and
// BOTTOM_DOT); second picks the named dots' second positions. -1, or 0.
int i_get_box2(gui_object *screen, plist_elem *elem, const char *top, const char *bottom, int *x, int *y,
               int *width, int *height, int second);
int i_get_box(gui_object *screen, plist_elem *elem, const char *top, const char *bottom, int *x, int *y,
              int *width, int *height);
// The same on a screen found by name, without element.
int get_box2(const char *screen, const char *top, const char *bottom, int *x, int *y, int *width, int *height,
             int second);
int get_box(const char *screen, const char *top, const char *bottom, int *x, int *y, int *width, int *height);
// The grid's defaults, and its preference keywords BASE_GEOM, XCORRECTION_RATIO and
// YSCALE_FACTOR registered. -1, or 0 when a registration fails.
int init_geom();
