// Scroll bars. Until they exist no scroll bar takes a value.
#pragma once
#include "guikit/glib.h"

// Sets the value of the named scroll bar; 0 when there is none.
int scroll_setval(const char *name, int value);
// The thickness of scroll bars in a screen: 2 x the pixel width of one grid unit x
// 7 / 8.
int get_scroll_thick(gui_object *screen);
// The scroll bar of that name (made when new) in the parent, with GM_INIT sent;
// null until scroll bars exist.
gui_object *i_open_scroll(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                          int flags);
// Sets the range, step and page of the named scroll bar; 0 when there is none.
int scroll_setrange(const char *name, int min, int max, int step, int page);
