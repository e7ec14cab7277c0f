// Arrows of scroll bars, spins, drop-down zones and menus: a bevelled triangle in
// a square centred in the rectangle, or a flat one filling it.
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

// Directions.
constexpr int ARROW_DOWN = 1, ARROW_UP = 2, ARROW_LEFT = 3, ARROW_RIGHT = 4;

// With relief 0 everything is drawn in the face context.
void draw_arrow(gui_object *obj, int x, int y, int width, int height, int relief, int direction, GC light, GC dark,
                GC face);
// Directions down and up only.
void draw_onecolor_arrow(gui_object *obj, int x, int y, int width, int height, GC gc, int direction);
