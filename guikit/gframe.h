// The frame object: a window on a screen's background that shows one frame item of
// the screen (its relief, rivets and attached texts).
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "guikit/glib.h"
#include "guikit/gscreen_look.h"

struct gui_frame {
  gui_object header;
  screen_item *item;
};

// Makes the frame at the item's pixel rectangle, and its window at once when a
// parent is given; null when that fails.
gui_object *declare_frame(const char *name, gui_object *parent, screen_item *item);
int create_frame(gui_object *frame, gui_object *parent);
void draw_frame(gui_object *frame, Region region);
void draw_frame_back(gui_object *frame, screen_item *item, int x, int y, int width, int height, int thickness,
                     Region region);
int frame_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
