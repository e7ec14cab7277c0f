// The lines a data widget shows of its GUI list: the elements that carry the shown
// property, one per line, walked without the others, and painted from the element
// of the first visible line down to the window's bottom only, so that a redraw
// costs the lines on screen whatever the list's length.
#pragma once
#include "guikit/glib.h"

struct gui_font;
struct plist;
struct plist_elem;

// The shown elements: the first, and the neighbours of one (null at either end).
plist_elem *first_shown(plist *list, const char *prop);
plist_elem *next_shown(plist_elem *elem, const char *prop);
plist_elem *prev_shown(plist_elem *elem, const char *prop);
int count_shown(plist *list, const char *prop);
// The text of an element's line ("" for a property without value).
const char *line_text(plist_elem *elem, const char *prop);

// The height of one line of text in the font (at least 1).
int font_line_height(gui_font *font);

// How a window paints its lines: its attribute (text and background), font and line
// height, the property shown, a left margin, and the current line drawn inverted.
struct line_painter {
  gui_object *window;
  int attr;
  gui_font *font;
  int line_height;
  const char *prop;
  int margin;
  plist_elem *current;
};

// Paints line n (0 at the window's top) with the element's text, or blank for null.
void paint_line(const line_painter &p, int n, plist_elem *elem);
// Paints the lines from `top` (line 0) that meet the rows y to y + height of the
// window, and blanks the rows below the last element; returns the lines painted.
int paint_lines(const line_painter &p, plist_elem *top, int y, int height);

// The whole list from its first shown element, in a window of the least widgets
// (editor, tree, calendar): the rows of an exposure (a gui_xevent in lparam), or
// the whole window without one.
void paint_list_window(gui_object *window, int attr, gui_font *font, plist *list, const char *prop,
                       intptr_t expose);
