// The selection tree: a frame holding a tree window that shows the entries of its
// GUI list (one directory at a time), its item functions registered by name, and
// the navigator that lists its directories.
#pragma once
#include <cstdint>

#include "guikit/glib.h"
#include "runtime/plist.h"

struct gui_font;
struct gui_stree;

// The frame (GUI_STREEMAIN), bearing the tree's name.
struct gui_streemain {
  gui_object header;
  gui_stree *tree;
  gui_object *zone, *sb;  // the path zone and the scroll bar, not made by this form
};

// The tree window (GUI_STREE) "%s_wnd".
struct gui_stree {
  gui_object header;
  int32_t mode;
  int32_t nav_slot;  // COMM_NUM
  int16_t main_attr, scroll_attr, active_attr, shadow;
  gui_font *font;
  plist *list;         // the entries shown; its list-level properties are the options
  plist *result_list;  // or null
};

// Registers the tree's item functions by name; -1.
int init_stree();
// The navigator's start-up: nothing to set up yet; -1.
int init_nav();
// Opens (making it on first use) the tree in a screen: a null result list name, the
// slot -1 and the mode -1 come from the list's RESULT_LIST, COMM_NUM (0) and MODE
// (1). -1, or 0; an unknown screen reports "Screen %s is unknown" ("NO_SCREEN").
int open_stree(const char *name, const char *screen, const char *list_name, const char *result_list_name,
               const char *dot1, const char *dot2, int slot, int mode);
int stree_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
               intptr_t lparam);
