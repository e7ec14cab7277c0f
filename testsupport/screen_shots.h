// Every screen of a resource file as a person first sees it: the screens a file
// declares, the picture of the top-level window that holds one, and what X shows of
// its windows (each inside the screen, none covering another), named by the caller.
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace xtest {
// The names of the screens a resource file declares ("SCREEN {" then its NAME), in
// the file's order; none when the file cannot be read.
std::vector<std::string> screen_names(const std::string &rsc_path);

// A viewable child window and its box in its parent's coordinates, borders included.
struct Shown {
  Window window;
  int x, y, width, height;
};
// The viewable children of a window, the bottom of the stack first.
std::vector<Shown> viewable_children(Display *d, Window w);

// The parent of a window (0 when it has none).
Window parent_of(Display *d, Window w);

// The top-level ancestor of a window (a child of the root), the window itself when
// it is one.
Window top_level(Display *d, Window w);

// Writes the picture of the top-level window that holds `w`, cut to the display, as
// binary PPM; false when none of it is on the display or the file was not written.
bool write_top_level(Display *d, Window w, const std::string &path);

// Waits until the picture of the top-level window that holds `w` stays the same
// between two looks 100 ms apart: what the program draws after mapping has come.
// False when it still changed after `seconds`.
bool wait_drawn(Display *d, Window w, int seconds = 5);

// The faults of a screen's window as sentences: the screen's window or one that
// holds it cut by its own holder or the display; each viewable child that leaves it
// or lies on its `border` (its drawn edge, in pixels); each window inside a child
// that leaves that child; each two children that overlap by more than a pixel line
// (unless `in_turn` says they are never shown together). Windows are named by
// `name_of`.
using WindowNamer = std::function<std::string(Window)>;
using InTurn = std::function<bool(const std::string &, const std::string &)>;
std::vector<std::string> layout_faults(Display *d, Window screen, const WindowNamer &name_of,
                                       const InTurn &in_turn = {}, int border = 0);
}  // namespace xtest
