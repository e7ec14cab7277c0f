// Drop-down zones: a zone whose button part "%s_button" opens a pop-up selection
// list of choices under (or over) it; the zone shows one property of the chosen
// element and gives the program another. Unless the list has NOT_EXACT, only list
// values pass the zone's validation and typing is refused.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct plist;

struct gui_xzinlist {
  gui_object header;
  int16_t border_attr, item_attr, scroll_attr;
  plist *list;
  char *shown;       // owned
  char *stored;      // owned, or null
  char *popup_name;  // owned: "%s_zinlist_sellist" after the zone's top screen
  uint32_t flags;    // XZ_ bits
};

constexpr uint32_t XZ_PRESSED = 2, XZ_OPEN = 32;
// The pop-up list's mode of start_sellist.
constexpr int XZ_SELLIST_MODE = 4;
// GM_XZINLIST_MODIFIED's wparam.
constexpr int XZ_MOVED = 0, XZ_CLOSED = 1, XZ_CHOSEN = 2;

gui_xzinlist *as_xzinlist(gui_object *obj);

gui_object *declare_xzinlist(const char *name, gui_object *parent, int x, int y, int w, int h, int attr,
                             const char *param);
// Makes the button part of a drop-down zone once the resource files are read;
// any other zone is left alone. -1, or 0.
int setup_xzinlist(gui_object *zone);
// The part's window in the zone; -1, or 0.
int create_xzinlist(gui_object *zone);
// The list given, or 0 when the list name is empty or unknown.
plist *xzinlist_choice(const char *zone, const char *list_name);
void xzinlist_set_list(const char *zone, plist *list);
void xzinlist_set_firstval(const char *zone);
// -1 when only list values are accepted, 0 when any text is.
int xzinlist_exact(gui_object *zone);
int i_xzinlist_exact(gui_object *part);
// -1 when the list may be opened although the zone is read-only (SHOW_CHOICE).
int xzbutton_is_sensitive(gui_object *part);
// Closes the open list of a drop-down zone; any other zone is left alone.
int close_xzinlist(const char *zone);
int i_close_xzinlist(gui_object *zone);
// Opens or closes the pop-up list.
void xz_activate(gui_object *part);
void xz_refresh_button(gui_object *part);
int xzinlist_proc(gui_object *part, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
