/*
 * Fills selection trees with directory entries and works out what type and icon each entry has. A
 * tree carries only a slot number. nav_get_dir turns it into a call of the slot's list function
 * or, for high numbers, of the remote hook, and gives a local slot to a tree that has no usable
 * one. The slot table is shared state: a non-null list function marks a slot as taken, and
 * nav_close undoes that for the slots handed out on demand. Typing and icon lookup share a second
 * table, whose patterns are compiled as they are needed.
 */
#include "guiwidgets/gnav.h"

#include <cstdlib>
#include <cstring>

#include "guikit/ghelp.h"
#include "guikit/gmsg.h"
#include "guikit/gproc.h"
#include "guikit/greport.h"
#include "guiwidgets/glocaldir.h"
#include "guiwidgets/widget_open.h"
#include "runtime/hooks.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/xregex.h"

static constexpr int MODULE = 1042;

// Slot 0 is preset to the local lister; the remaining entries start zeroed, which is what makes
// them free.
nav_slot pnavdesc[NAV_SLOTS] = {{localgetdir, nullptr, nullptr, nullptr, nullptr}};
int (*pfn_o3nav_list)(int, plist *, const char *, stree_filter, int) = nullptr;
int (*pfn_o3nav_stop)(int) = nullptr;

// Order matters: the first matching pattern wins, so the catch-all "^.*$" must stay after the
// narrower ones. Rows without a pattern are skipped when a name is matched and serve only to find
// an icon by type.
file_type_row file_type_tab[] = {
    {"^\\.\\.$", nullptr, 3, "icons-folder.rgb"},
    {"^.*\\.[ch]$", nullptr, 1, "icons-cfile.rgb"},
    {"^.*$", nullptr, 2, "icons-file.rgb"},
    {nullptr, nullptr, 4, "icons-folder.rgb"},
    {nullptr, nullptr, 5, "icons-server.rgb"},
    {nullptr, nullptr, 6, "icons-filesystem.rgb"},
    {nullptr, nullptr, 10, "icons-folder.rgb"},
    {nullptr, nullptr, 7, "icons-link.rgb"},
    {nullptr, nullptr, 8, "icons-nobackupfolder.rgb"},
    {nullptr, nullptr, 9, "icons-absexcl.rgb"},
    {nullptr, nullptr, 11, "icons-filesystem.rgb"},
    {nullptr, nullptr, 0, nullptr},
};

// Local slots handed out on demand: slots from 10 are the remote navigator's, so a
// local tree given one would list through the backup server.
static constexpr int FIRST_FREE_SLOT = 2, LAST_FREE_SLOT = NAV_REMOTE_SLOT - 1;

static bool is_file_like(const char *isdir) {
  return !std::strcmp(isdir, "NON") || !std::strcmp(isdir, "S") || !std::strcmp(isdir, "D");
}

// The slot a tree receives here is stored in the tree, so its next listing reuses the same slot
// instead of taking another.
int nav_get_dir(gui_stree *t, const char *path, stree_filter filter) {
  GUI_ASSERT(t && t->list, 0);
  const int slot = t->nav_slot;
  if (slot >= NAV_REMOTE_SLOT) {
    t->state |= STREE_NAV_OPEN;
    if (!pfn_o3nav_list) return -3;
    const char *only = widget_option(t->list, "DISPLAY_ONLY_DIRS");
    // DISPLAY_ONLY_DIRS set to "1" gives 0 (directories only); absent or "0" gives -1.
    const int show_files = only && std::atoi(only) ? 0 : -1;
    if (!pfn_o3nav_list(slot - NAV_REMOTE_SLOT, t->list, path, filter, show_files)) return -2;
    if (show_files == 0) {
      plist_elem *e = t->list->elems;
      while (e) {
        // The successor is read before the element may be removed from the list.
        plist_elem *next = e->next;
        const char *isdir = stree_prop(e, "ISDIR");
        if (isdir && is_file_like(isdir)) xrmvelem(e, t->list);
        e = next;
      }
    }
    return 1;
  }
  if (slot < 0 || !pnavdesc[slot].list) {
    t->state |= STREE_NAV_OPEN;
    const int fresh = open_nav2(nullptr, localgetdir, nullptr, nullptr, nullptr);
    if (fresh < 0) return -2;
    t->nav_slot = fresh;
  }
  // Read from the tree again, since the block above may just have changed its slot.
  nav_slot &s = pnavdesc[t->nav_slot];
  if (t->nav_slot == NAV_NET_SLOT && !open_net(t)) return -2;
  return s.list(t->list, path, filter, s.to, s.from, 0);
}

// Storing the list function is what claims the slot, so it must not be null. Without a command
// both streams stay null, as for a local tree.
int open_nav2(const char *command, nav_list_fn list, nav_close_fn close, FILE **to, FILE **from) {
  for (int slot = FIRST_FREE_SLOT; slot <= LAST_FREE_SLOT; ++slot) {
    nav_slot &s = pnavdesc[slot];
    if (s.list) continue;
    s.list = list;
    s.close = close;
    s.to = s.from = nullptr;
    if (command) {
      extpopen(command, &s.to, &s.from, nullptr);
      s.command = strdup(command);
    }
    if (to) *to = s.to;
    if (from) *from = s.from;
    return slot;
  }
  return -2;
}

int open_net(gui_stree *t) {
  GUI_ASSERT(t, 0);
  if (t->nav_slot >= NAV_REMOTE_SLOT) return -1;
  nav_slot &s = pnavdesc[NAV_NET_SLOT];
  // An open stream means the helper already runs; nav_close nulls it, and the next call starts the
  // helper again.
  if (s.to) return -1;
  static char command[1024];
  // A product directory too long for the command is refused, never cut.
  const int n = dirvusk ? std::snprintf(command, sizeof command, "%s/bin/netlister", dirvusk) : -1;
  // snprintf returns the length it needed: a directory of 1009 characters plus the 14 of
  // "/bin/netlister" gives 1023 and fits, while 1010 gives 1024 and is refused.
  if (n < 0 || n >= static_cast<int>(sizeof command)) {
    command[0] = '\0';
    xspace("Network connection failure", "ERRCONN");
    return 0;
  }
  // nav_close leaves this slot's command in place, so the old copy is released here.
  std::free(s.command);
  s.command = strdup(command);
  extpopen(command, &s.to, &s.from, nullptr);
  t->state |= STREE_NAV_OPEN;
  return -1;
}

void nav_close(int slot) {
  if (slot < 0 || slot >= NAV_SLOTS) return;
  if (slot >= NAV_REMOTE_SLOT) {
    if (pfn_o3nav_stop) pfn_o3nav_stop(slot - NAV_REMOTE_SLOT);
    return;
  }
  nav_slot &s = pnavdesc[slot];
  if (s.close) s.close(s.to, s.from);
  // Slots 0 and 1 keep their functions; the others become free for open_nav2.
  if (slot >= FIRST_FREE_SLOT) {
    s.list = nullptr;
    s.close = nullptr;
    std::free(s.command);
    s.command = nullptr;
  }
  s.to = s.from = nullptr;
}

// Only the first character of ISDIR is looked at; 0 means no code, and the caller goes on to the
// name patterns.
static int type_of_code(char code) {
  static constexpr struct {
    char code;
    int type;
  } CODES[] = {{'D', 7}, {'S', 7}, {'d', 4}, {'f', 11}, {'h', 5}, {'m', 9}, {'n', 8}, {'p', 10}, {'v', 6}};
  for (const auto &c : CODES)
    if (c.code == code) return c.type;
  return 0;
}

// The tests run from strongest to weakest: the name "..", then a missing ISDIR, then its code,
// then the patterns. For "main.c" with ISDIR "NON", 'N' is no code, the ".." pattern fails and the
// second one matches, giving type 1.
void nav_find_item_type(plist_elem *elem, const char *name_prop, stree_item_geom *g) {
  GUI_ASSERT(g);
  const char *name = elem ? stree_prop(elem, name_prop ? name_prop : "NOM") : nullptr;
  const char *isdir = elem ? stree_prop(elem, "ISDIR") : nullptr;
  if (!name) {
    g->type = 2;
  } else if (!std::strcmp(name, "..")) {
    g->type = 3;
  } else if (!isdir) {
    g->type = 2;
  } else if (int type = type_of_code(*isdir)) {
    g->type = type;
  } else {
    g->type = 2;
    for (file_type_row *r = file_type_tab; r->icon; ++r) {
      if (!r->expr_text) continue;
      if (!r->expr) r->expr = xregcmp(r->expr_text);
      if (r->expr && xregxec(r->expr, name)) {
        g->type = r->type;
        break;
      }
    }
  }
}

// An option of the list overrides the table for types 1 to 7, at index type - 1: type 4 reads
// GUI_DIR_ITEM. An empty value falls through to the table, where the first row of the type wins.
const char *nav_get_item_icon(int type, plist *list) {
  static constexpr const char *OPTIONS[] = {"GUI_C_FILE_ITEM", "GUI_OTHER_ITEM", "GUI_UP_DIR_ITEM", "GUI_DIR_ITEM",
                                            "GUI_HOST_ITEM",   "GUI_VOLUME_ITEM", "GUI_LINK_ITEM"};
  if (type >= 1 && type <= 7 && list)
    if (const char *v = widget_option(list, OPTIONS[type - 1]); v && *v) return v;
  for (const file_type_row *r = file_type_tab; r->icon; ++r)
    if (r->type == type) return r->icon;
  return "unknown";
}

// With a null tree the rows are only counted.
int nav_show_image_name(gui_stree *t) {
  int rows = 0;
  for (const file_type_row *r = file_type_tab; r->icon; ++r, ++rows)
    if (t) show_help(&t->header, t->main_attr, r->icon, -1);
  return rows;
}

int init_nav() { return -1; }
int open_nav() { return 0; }
