// The navigator: the numbered slots through which selection trees list their
// directories (slot 0 the local file system, slot 1 the network helper's pipes,
// slots from 10 the remote navigator's hooks), and the item types and icons of the
// entries the trees show.
#pragma once
#include <cstdio>

#include "guiwidgets/gstree.h"

struct plist;
struct plist_elem;

// A slot's list function: (tree list, path, display filter, stream to, stream from,
// flag); -1 success, 0 failure.
using nav_list_fn = int (*)(plist *list, const char *path, stree_filter filter, FILE *to, FILE *from, int flag);
using nav_close_fn = int (*)(FILE *to, FILE *from);

struct nav_slot {
  nav_list_fn list;  // null: the slot is free
  nav_close_fn close;
  FILE *to, *from;
  char *command;  // owned, or null
};
constexpr int NAV_SLOTS = 15;
constexpr int NAV_NET_SLOT = 1, NAV_REMOTE_SLOT = 10;
extern nav_slot pnavdesc[NAV_SLOTS];

// The remote navigator's hooks (null until installed): (navigator number, tree list,
// path, display filter, show files -1 or directories only 0).
extern int (*pfn_o3nav_list)(int nav, plist *list, const char *path, stree_filter filter, int show_files);
extern int (*pfn_o3nav_stop)(int nav);

// A row of the item-type table; the row with a null icon ends it.
struct file_type_row {
  const char *expr_text;  // or null
  xregexp *expr;          // compiled on first use
  int type;
  const char *icon;
};
extern file_type_row file_type_tab[];

// 1 (hook), -1 or 0 (the list function), -2 no slot can serve, -3 remote slot
// without hook.
int nav_get_dir(gui_stree *t, const char *path, stree_filter filter);
// The first free slot from 2 to 9, or -2.
int open_nav2(const char *command, nav_list_fn list, nav_close_fn close, FILE **to, FILE **from);
// Starts netlister on the network slot; -1, or 0 ("Network connection failure"
// under ERRCONN) when the product directory is unknown or too long for the command.
int open_net(gui_stree *t);
void nav_close(int slot);
void nav_find_item_type(plist_elem *elem, const char *name_prop, stree_item_geom *g);
const char *nav_get_item_icon(int type, plist *list);
int nav_show_image_name(gui_stree *t);
int init_nav();
int open_nav();
