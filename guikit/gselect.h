// The X selection of the text-entry objects: a selected range offered to other X
// clients as PRIMARY (as text, and the list of the targets offered), and PRIMARY
// asked for and read back through the window property "XM_BUFFER".
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

// The selection text holds at most this many characters; a longer range offers its
// first ones.
constexpr int SELECT_MAX = 1023;
// The most 32-bit units read from a converted selection.
constexpr long SELECT_READ_UNITS = 256;

// The characters from the smaller to the larger of a and b become the selection and
// the object's window owns PRIMARY: -1 when the server says so, else 0. A negative a
// or b empties the selection (-1).
int i_set_select(gui_object *obj, const char *text, int a, int b);
// Empties the selection text. -1.
int i_clear_select(gui_object *obj);
// Answers a SelectionRequest event. -1.
int i_fill_select(gui_object *obj, XEvent *request);
// Asks for PRIMARY as STRING into the property "XM_BUFFER" of the object's window;
// the text arrives as a SelectionNotify event.
void i_request_select(gui_object *obj);
// The text a SelectionNotify event delivered (allocated with oku_malloc: the caller
// frees it), or null when it is not STRING; the property is deleted.
char *i_get_select(gui_object *obj, XEvent *notify);
