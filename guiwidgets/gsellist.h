// The selection list: a frame holding a list window that shows the elements of a
// GUI list one per line (or as a grid of icons), keeps a current element moved by
// the keys and the pointer, marks elements as selected per its mode, and reports
// every change to a notified object; opened in a screen, or as the pop-up choice
// list of a drop-down zone (mode 4). Every option is a property of the GUI list.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct gui_sellist;
struct plist;
struct plist_elem;

// The frame (GUI_SELLISTMAIN), bearing the list's name.
struct gui_sellistmain {
  gui_object header;
  int16_t border_attr;
  int16_t border_shadow;  // IN shadow of the border attribute
  int16_t popup_shadow;   // IN shadow of start_sellist's border attribute; 0 in screens
  gui_sellist *list_window;
  gui_object *vsb, *hsb;  // the horizontal one only while a line is wider than the window
  int16_t header_count;
  gui_object **header_buttons;  // owned array: "%s_but%d"
};

// One piece of a journal line cut by a FORMAT_FUNC: a text and its width in units,
// or an image name and -1. The array ends with a null or empty text.
struct sel_piece {
  const char *text;
  int width;
};
// A FORMAT_FUNC: (element, GUI list, place for the pieces); 0 leaves the line blank.
using sel_formatter = int (*)(plist_elem *elem, plist *list, sel_piece **pieces);

// Option flags of the list window.
constexpr int32_t SEL_HORIZ = 1, SEL_VERTI = 2, SEL_VSB_AS_NEEDED = 4, SEL_NO_FOLLOW = 8, SEL_ONE_TOUCH = 16;

// The list window (GUI_SELLIST) "%s_wnd".
struct gui_sellist {
  gui_object header;
  gui_object *notified;  // receives the list's messages; the frame when none is given
  int32_t mode;          // 1 single, 2 exclusive, 3 multiple, 4 pop-up of a drop-down zone, 5 journal
  int32_t dispmode;      // -1 until the first opening; 5 the icon grid
  int16_t main_attr, scroll_attr, active_attr, out_shadow;
  gui_font *font;
  plist *list;  // shown, not owned
  plist_elem *prev_elem, *cur_elem;
  int32_t cur_index;      // of the current element among the shown ones
  int32_t sel_line;       // line of the selected element in mode 2, from the first visible
  int32_t total_lines;    // shown elements, or rows of the icon grid
  int32_t first_visible;  // line (row) at the window's top
  int32_t hpos, widest, line_height;
  int32_t mark_state;  // mark of the element under a press in the mark column: 0 or 2
  int32_t mark_size;
  char *main_prop;   // owned
  char *start_item;  // owned, or null
  int16_t click_state;  // 1 idle, 2 pressed once, 3 released once, 4 interrupted
  char typed[20];       // the letter search
  int32_t typed_len;
  sel_formatter formatter;
  int32_t sort_column, sort_order;  // -1 unset; 1, -1, 0 unset (sorts descending)
  int32_t options;                  // SEL_ flags
  int32_t per_row, cell_width, spacer;
  int32_t elem_count;
  plist_elem *placeholder;  // shows EMPTYTEXT while it is the current element
  plist *placeholder_list;  // owns the placeholder
  int32_t mode_before_placeholder;
};

// Public operations; names are frame names. -1 success, 0 failure unless said.
// Opens (making it on first use) the list in a screen; mode -1 takes MODE (else 1).
int open_sellist(const char *name, const char *screen, const char *list_name, const char *dot1,
                 const char *dot2, int mode);
// The current element; null while the placeholder shows, for an empty list or a
// name that is no selection list.
plist_elem *sellist_getcurelem(const char *name);
plist *sellist_getlist(const char *name);
// Makes a shown element current, scrolls to it and gives the list the focus.
int sellist_setcurelem(const char *name, plist_elem *elem);
// Refreshes the list after its GUI list changed (the element, when given, becomes
// current) and posts GM_SELLIST_UPDATE.
int sellist_update(const char *name, plist_elem *elem);
// Leaves the list without a current element: no line is marked current, the linked
// zones are emptied (AUTO_UPDATE) and GM_SELLIST_UPDATE goes with null; a key, a
// click, sellist_setcurelem or the next update makes an element current again.
int sellist_clearcurelem(const char *name);
int sellist_set_main_prop(const char *name, const char *prop);
plist_elem *i_sellist_getprevelem(gui_sellistmain *frame);
// The first shown element that is not insensitive (the first shown when all are).
plist_elem *sellist_firstelm(gui_sellist *win);

// Frame and header: after a resize of the screen (called by the shell), and the
// relayout on the frame's GM_GEOM.
void sellist_resize(gui_object *frame, int ax, int ay, int bx, int by);
void resize_sellist(gui_sellistmain *frame);
void i_set_header(gui_sellistmain *frame, gui_sellist *win);

// The field link: list to zones and labels of the list's family, zones to list.
void sellist_update_zones(const char *name);
void i_sellist_update_zones(gui_sellist *win);
int sellist_update_list(const char *name);
int i_sellist_update_list(gui_sellist *win);
// Opens the list as the pop-up of a drop-down zone (mode 4) in the shell.
int start_sellist(const char *name, gui_object *shell, gui_object *notified, int border_attr, int item_attr,
                  int scroll_attr, int x, int y, int width, int height, int above, plist *list, const char *prop,
                  int sb_thickness, int mode);
// -1 for a list window notifying a drop-down zone, or a button inside such a zone.
int is_xzinlist_obj(gui_object *obj);

// The procedures of the frame, the list window and the scroll bars.
int selmain_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
int sel_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
int selsb_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
// Paints the visible lines that meet the region (null: the rows y to y + height);
// the lines painted.
int sel_draw(gui_sellist *win, Region region, int y, int height);
