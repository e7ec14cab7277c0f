// Screen look: the decoration items of a screen (frames, texts, title), its
// background and its resizing. Until screens have frames no item is found.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_image;
struct gui_font;

// One decoration item of a screen.
struct screen_item {
  char *text;
  int16_t attribute;
  int16_t shadow;
  int16_t grid_left, grid_top, grid_right, grid_bottom;
  int32_t left, top;
  int32_t right, bottom;
  int32_t rel_x, rel_y;
  int32_t rel_right, rel_bottom;
  int16_t kind;  // 1 text, 2 text attached to a frame, 3 frame, 4 title
  gui_font *font;
  gui_image *rivet_image;
  gui_object *frame_object;  // the GUI_FRAME object of a frame item
  screen_item *next;
  screen_item *attached;
};

// The first frame item of the screen overlapping the rectangle, or null.
screen_item *get_parent_frame(gui_object *screen, int x, int y, int width, int height);
int screen_resize(gui_object *screen, int width, int height, int move, int x, int y);
// Draws a text item of a screen or frame in the attribute; nothing until screens
// draw their texts.
void draw_text(gui_object *obj, screen_item *item, int attr, Region region);
// Draws a rivet image at (x, y); nothing until images exist.
void draw_rivet(gui_object *obj, gui_image *image, int x, int y);
