// Small shared routines of the toolkit and the console: label mnemonics, string
// comparisons with the toolkit's conventions, rectangle overlap, the placement of
// new top-level windows, finding a file along a path list, the client window under
// a window-manager frame, and the user texts of message keys.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

#include "guikit/glib.h"

// The character after the first '&' that is followed by one, that '&' removed from
// the label; 0 (label unchanged) when there is none.
char get_mnemonic(char *label);
// Scroll the window's content by copying and redraw the uncovered strip: up moves
// the content down by n pixels, down moves it up.
void gui_scroll_up(gui_object *obj, int n);
void gui_scroll_down(gui_object *obj, int n);
// From one top line to another: a copy when they are less than a window height
// apart, else a whole redraw.
void gui_scroll_vert(gui_object *obj, int old_top, int new_top);
// Null counts as empty; exactly one empty text gives 1 whichever it is; else the
// byte order of the two texts.
int mystrcmp(const char *a, const char *b);
// At most n characters without case: 0 when they agree, else the lowered byte of a
// minus that of b at the first difference.
int mystrncasecmp(const char *a, const char *b, int n);

struct gui_rect {
  int16_t x, y, width, height;
};
// 1 when the rectangles share a pixel (touching edges do not), else 0.
int rectangles_overlap(const gui_rect *r1, const gui_rect *r2);

// Placement modes of a new top-level window.
constexpr int WINPOS_CASCADE = 1;       // a tenth of the main shell further each time
constexpr int WINPOS_BESIDE_FOCUS = 2;  // above, right, left or below the focused window
// Chooses the root position of a new top-level window into *x and *y (any other
// mode takes them as the explicit position); x becomes 0 when the reference
// window's position cannot be had.
void find_best_win_pos(int mode, int width, int height, int *x, int *y, const char *name);

// A row of a table of candidate extensions, ended by a row without extension.
struct ext_entry {
  const char *ext;
  int value;
};
// The size of the buffer that expand_filename fills.
constexpr std::size_t EXPAND_BUFSIZE = 1024;
// Looks for the file along the colon-separated path list ("." when null or empty);
// a name without '.' is tried with each extension of the table in order. 0 with the
// path in result (EXPAND_BUFSIZE bytes), non-zero with result emptied when not found.
// A candidate longer than the buffer is skipped.
int expand_filename(const char *name, char *result, const char *path_list, const ext_entry *table);

// The window itself when it carries WM_STATE (or the server has no such atom), else
// the first window below it that does, else the window itself.
Window get_client_window(Display *dpy, Window w);
// The first window below w carrying the property: the children in the server's
// order, then each child's subtree in turn; 0 when none.
Window try_children(Display *dpy, Window w, Atom property);

// The user text of a message key from the GUI list "listmsg" (UNAME of the element
// whose NAME, else UNAME, is the key; the key itself when that element has no
// UNAME); null when nothing matches or the list does not exist yet.
const char *gui_get_msg(const char *key);
