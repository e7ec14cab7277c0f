// Attributes: the colours, font, reliefs, background image and graphic contexts
// of each attribute number. Until they exist no attribute has a colour, an image
// or a graphic context.
#pragma once
#include <X11/Xlib.h>

#include <cstdio>

#include "guikit/glib.h"

struct gui_image;

// The pixel of a colour (1 back, 2 text, 3 shadow-in, 4 shadow-out, 5 selected) of
// the attribute for the object, or -1.
long get_pixel(gui_object *obj, int attr, int colour);
// The attribute's background image, or null.
gui_image *get_image(gui_object *obj, int attr);
// The graphic context of a kind (0 to 9) of the attribute, or null.
GC get_gc(gui_object *obj, int attr, int kind);
// Writes the screen colour chosen on the settings screen as a SCREEN entry. -1.
int save_new_screen_back(FILE *fp);
