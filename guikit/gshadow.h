// Reliefs: raised, sunken and etched bevels around rectangles and ellipses, and the
// etched separators, drawn in an attribute's light and dark edge colours. Pieces
// wholly outside the given region (when there is one) are left out.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "guikit/glib.h"

void draw_shadow(gui_object *obj, int x, int y, int width, int height, int attr, int style, int thickness,
                 Region region);
void draw_simpleshadow(gui_object *obj, int x, int y, int width, int height, int thickness, GC top_left,
                       GC bottom_right, Region region, int corners);
void draw_circle_shadow(gui_object *obj, int x, int y, int width, int height, int attr, int style, int thickness,
                        Region region);
void draw_simplecircle_shadow(gui_object *obj, int x, int y, int width, int height, int w1, GC gc1, int w2, GC gc2);
void draw_sep(gui_object *obj, int x, int y, int width, int height, GC first, GC second, Region region);
