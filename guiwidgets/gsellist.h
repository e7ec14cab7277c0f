// The selection list: a frame holding a list window that shows the elements of a
// GUI list one per line, keeps a current element moved by the keys and the pointer,
// and reports moves and choices to its notified object; opened in a screen, or as
// the pop-up choice list of a drop-down zone (mode 4).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"
#include "runtime/plist.h"

struct gui_font;
struct gui_sellist;

// The frame (GUI_SELLISTMAIN), bearing the list's name.
struct gui_sellistmain {
  gui_object header;
  int16_t border_attr;
  int16_t border_shadow;  // IN shadow of the border attribute
  int16_t popup_shadow;   // IN shadow of start_sellist's border attribute; 0 in screens
  gui_sellist *list_window;
  gui_object *vsb, *hsb;  // not made by this form of the list
  int16_t header_count;
  gui_object **header_buttons;
};

// The list window (GUI_SELLIST) "%s_wnd".
struct gui_sellist {
  gui_object header;
  gui_object *notified;  // receives the list's messages; the frame when none is given
  int32_t mode;          // 1 single, 2 exclusive, 3 multiple, 4 pop-up of a drop-down zone, 5 journal
  int32_t dispmode;      // -1 until the first opening
  int16_t main_attr, scroll_attr, active_attr, out_shadow;
  gui_font *font;
  plist *list;  // shown, not owned
  plist_elem *prev_elem, *cur_elem;
  int32_t cur_index;      // of the current element among the shown ones
  int32_t sel_line;
  int32_t total_lines;
  int32_t first_visible;  // line at the window's top
  int32_t hpos, widest, line_height;
  int32_t mark_state, mark_size;
  char *main_prop;   // owned
  char *start_item;  // owned, or null
  int16_t click_state;  // 1 idle, 2 pressed once, 3 released once
  char typed[20];
  int32_t typed_len;
  void (*formatter)();
  int32_t sort_column, sort_order;
  int32_t options;
  int32_t per_row, cell_width, spacer;
  int32_t elem_count;
  plist_elem *placeholder;
  Time last_release;  // of the first click of a possible double click
  int32_t click_line;
};

// Opens (making it on first use) the list in a screen; mode -1 takes MODE (else
// 1). -1, or 0; an unknown screen reports "Screen %s is unknowm" ("NO_SCREEN").
int open_sellist(const char *name, const char *screen, const char *list_name, const char *dot1,
                 const char *dot2, int mode);
// The current element; null for an empty list or a name that is no selection list.
plist_elem *sellist_getcurelem(const char *name);
// Makes a shown element current, scrolls to it and gives the list the focus; 0
// when the list or the element is not found.
int sellist_setcurelem(const char *name, plist_elem *elem);
// Refreshes the list after its GUI list changed (the element, when given, becomes
// current) and posts GM_SELLIST_UPDATE; 0 when the list is missing.
int sellist_update(const char *name, plist_elem *elem);
// After a resize of the screen: the frame keeps its distances to the parent's right
// and bottom edges, unless HORIZ keeps its height or VERTI its width.
void sellist_resize(gui_object *frame, int ax, int ay, int bx, int by);
// Opens the list as a pop-up in the shell at (x, y) with that size (ending at the
// box's bottom with the above flag), showing the list's elements by the property,
// starting on the list's STARTITEM. The list window is made under that name the
// first time and reused. Non-zero on success, 0 on failure.
int start_sellist(const char *name, gui_object *shell, gui_object *notified, int border_attr, int item_attr,
                  int scroll_attr, int x, int y, int width, int height, int above, plist *list, const char *prop,
                  int sb_thickness, int mode);

// The procedures of the frame and of the list window.
int selmain_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
int sel_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
// Paints the visible lines that meet rows y to y + height of the list window; the
// lines painted.
int sel_draw(gui_sellist *win, int y, int height);
