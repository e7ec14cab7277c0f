// Drag and drop between copies of the console on one display: each publishes its
// drag content, a text, in a property of its drag window (its first top-level
// shell); the dropping side reads the content under the pointer, and the deletion
// of the property tells the publisher that its content was taken.
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

// The longest content a read takes, in 32-bit units (20,000 bytes).
constexpr long DND_MAX_UNITS = 5000;

extern Window Gdnd_win;     // the application's drag window, 0 until set
extern Display *Gdnd_dsp;   // its display connection

// -1 when the event reports the deletion (PropertyDelete) of the drag property,
// else 0.
int dnd_treat_notify(XPropertyEvent *event, gui_object *obj);
// The first shell the pointer enters becomes the drag window (the window of the
// object's top-level shell), published with an empty content.
void dnd_init_window(gui_object *obj);
// Publishes the text on the drag window: -1, or 0 without drag window or display.
int dnd_set_content(const char *text);
// The content published under the pointer: -1 with *content (NUL-terminated, to be
// given back with XFree), else 0. The application's own drag window is skipped.
int dnd_get_content(gui_object *obj, char **content);
// The child of parent (the root window of the object's display's default screen
// when 0) that holds the pointer into *win, 0 for none or for the own drag window:
// -1 when the pointer is on that screen, else 0.
int dnd_get_win(gui_object *obj, Window *win, Window parent);
// Reads one window's drag content (at most 20,000 bytes) with delete and writes it
// back, so that its publisher hears of the read: -1 with *content, else 0. Only a
// property of the drag type and format 8 with its data counts; any other is left.
int dnd_get_wincontent(gui_object *obj, Window win, char **content);
// -1.
int init_dnd();
