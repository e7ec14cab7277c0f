// Pointers: the stack of pointer shapes of each window. A shape pushed on a window
// also goes to every descendant that has a stack of its own; a window shows the
// shape on top of its stack, or its parent's when the stack is empty. The wait and
// forbid shapes are drawn here; every other kind is a glyph of the X cursor font.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

constexpr int WAIT_POINTER = 10000;
constexpr int FORBID_POINTER = 10001;

// One shape of a window's stack.
struct pointer_rec {
  pointer_rec *next;
  Cursor cursor;
  int32_t kind;
};
// A window that ever received a shape; never freed.
struct pointer_entry {
  pointer_entry *next;  // the entry made before
  gui_object *obj;
  pointer_rec *first;   // the shape shown
};

// Set by init_pointers: the server draws 32 x 32 cursors.
extern int use_large_pointers;

int init_pointers();
void set_pointer(gui_object *obj, int kind);
void unset_pointer(gui_object *obj, int kind);
// The kind shown on the object; -1 without a shape of its own.
int get_pointer(gui_object *obj);
void set_pointer_on_top(gui_object *obj, int kind);
void unset_pointer_on_top(gui_object *obj, int kind);
void set_wait_pointer(const char *name);
void unset_wait_pointer(const char *name);
void set_forbid_pointer(const char *name);
void unset_forbid_pointer(const char *name);
Cursor make_wait_pointer(Display *dpy, Colormap colormap);
Cursor make_forbid_pointer(Display *dpy, Colormap colormap);
// Pushes a record on the entry, made (and indexed) for the object when null.
void put_pointer(pointer_entry *entry, gui_object *obj, Cursor cursor, int kind);
// "WAIT_POINTER", "FORBID_POINTER" or the kind in decimal, in one static buffer.
const char *pointer_str(int kind);
// The hash key of an entry: the address of its object word.
void *get_id(void *entry);
