// Synthetic input for GUI tests through the XTest extension, on the test's own
// connection: keys by keysym, buttons and pointer motion. Every call ends with
// XSync, so the server has taken the input when it returns.
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace xtest {
// Presses or releases the key of a keysym (a keysym without key is a test failure).
void key(Display *dpy, KeySym sym, bool press);
// Press then release.
void tap(Display *dpy, KeySym sym);
void button(Display *dpy, unsigned int number, bool press);
void click(Display *dpy, unsigned int number);
// Moves the pointer to root coordinates.
void move_to(Display *dpy, int x, int y);
// Moves the pointer to a point of a window (window coordinates). No window
// manager runs under test: keys go to the window under the pointer, so a test
// moves the pointer into its target before it types.
void move_into(Display *dpy, Window w, int x = 1, int y = 1);

// The cursor the server shows now (XFixes): its size, hot spot and rows, one
// character per pixel: '#' for an opaque dark pixel, 'o' for an opaque light one,
// '.' for a transparent one, and its serial (each cursor the server makes has its
// own). Empty rows when the extension is missing.
struct ShownCursor {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  unsigned long serial = 0;
  std::vector<std::string> rows;
};
ShownCursor current_cursor(Display *dpy);
}  // namespace xtest
