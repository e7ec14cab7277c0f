// Small drawing operations on an object's window: lines, the underline of a
// mnemonic letter, clearing, and the listing of segments for debugging.
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

struct gui_font;

void draw_line(gui_object *obj, int x1, int y1, int x2, int y2, GC gc);
// Underlines the first occurrence of the letter in the text drawn at (x, y).
void draw_mnemonic(gui_object *obj, gui_font *font, GC gc, char letter, int x, int y, const char *text);
void clear_area(gui_object *obj, int x, int y, int width, int height);
void clear(gui_object *obj);
// Clears bands of that thickness along the inside of the rectangle.
void clear_border(gui_object *obj, int thickness, int x, int y, int width, int height);
// Prints each segment as "Seg (%dx%d , %dx%d)" on the standard output.
void display_segs(const XSegment *segs, int count);
