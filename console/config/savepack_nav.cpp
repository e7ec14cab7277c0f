// The savepack navigator and file chooser (log module 1431, as the other savepack
// windows). Both browse the network through a selection tree on the remote
// navigator; the navigator edits the current savepack of the savepack module and
// saves it through that module's cycle.
#include "console/config/savepack_nav.h"

#include <cstring>
#include <vector>

#include "console/backup_restore/o3nav.h"
#include "console/config/savepacks.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/media/media_screen.h"
#include "guikit/anchor.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gzone.h"
#include "guiwidgets/gstree.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1431;
static constexpr media_screen NAV{"spknav", LOG_MODULE, nullptr, nullptr, nullptr, 0};
static constexpr media_screen CHOOSER{"spkfile_win", LOG_MODULE, nullptr, nullptr, nullptr, 0};

namespace spk {
std::string recipient;
}  // namespace spk
using namespace spk;

// What each of the two windows names: its tree, the tree's drawing window, its
// options list and its mount-point toggle.
struct browser {
  const char *tree;
  const char *tree_wnd;
  const char *options;
  const char *toggle;
};
static constexpr browser NAV_TREE{"spknav_tree", "spknav_tree_wnd", "spknav_list", "show_mount_points"};
static constexpr browser CHOOSER_TREE{"spkfile_tree", "spkfile_tree_wnd", "spkfile_list", "spkfile_show_mount_points"};

static void bad_end(const char *what) { OKU_LOG(10, LOG_MODULE, 90, "Bad end: %s", what); }

// ---- pure parts ----

spkfile_start spkfile_start_of(const char *content) {
  if (!content || !*content) return {":", ""};
  // A directory written with a trailing '/' has an empty last part, which the split
  // would take for the plug-in: the chooser would open at the host. The slash is
  // dropped (a root such as "srv!file:/" keeps it; an escaped one is part of a name).
  std::string path = content;
  while (path.size() > 1 && path.back() == '/' && path[path.size() - 2] != ':' && path[path.size() - 2] != '\\')
    path.pop_back();
  char parent[ANC_TEXT_SIZE], last[ANC_TEXT_SIZE];
  if (!anc_up(path.c_str(), parent, last) || !parent[0]) return {":", ""};
  return {parent, last};
}

bool spk_mount_point_level(const char *path) {
  const char *bang = path ? std::strchr(path, '!') : nullptr;
  return bang && std::strncmp(bang + 1, "file", 4) == 0 && !std::strchr(bang, ':');
}

// Appends to the element copies of every property of src, in src's order.
static bool copy_props(plist_elem *dst, plist_elem *src) {
  std::vector<plist_prop *> props;
  for (plist_prop *p = src->props; p; p = p->next) props.push_back(p);
  // xputprop pushes at the head: taken from the last, the order is kept.
  for (auto p = props.rbegin(); p != props.rend(); ++p) {
    char *value = (*p)->value ? merge_str((*p)->value, nullptr) : nullptr;
    if (((*p)->value && !value) || !xputprop(dst, (*p)->name, value, (*p)->word)) {
      xmfree(value);
      return false;
    }
  }
  return true;
}

// The elements of a list in order, end markers left out.
static std::vector<plist_elem *> elements(plist *list) {
  std::vector<plist_elem *> out;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next)
    if (!plist_is_end_marker(e)) out.push_back(e);
  return out;
}

static bool is_tree(plist_elem *e) { return elem_text(e, "FULLNAME") && !elem_text(e, "SKID"); }

int spknav_fill_result(plist *savepack, plist *result) {
  if (!result) return 0;
  razlist(result);
  plist_elem *after = nullptr;
  for (plist_elem *e : elements(savepack)) {
    if (!is_tree(e)) continue;
    plist_elem *copy = xpielem(after, result);
    if (!copy || !copy_props(copy, e)) return 0;
    after = copy;
  }
  return -1;
}

int spknav_take_result(plist *savepack, plist *result) {
  if (!savepack || !result) return 0;
  for (plist_elem *e : elements(savepack)) {
    if (elem_text(e, "SKID")) continue;
    if (e == cur_elem2) cur_elem2 = nullptr;
    xrmvelem(e, savepack);
  }
  plist_elem *after = nullptr;
  for (plist_elem *e : elements(result)) {
    if (!elem_text(e, "FULLNAME")) continue;
    plist_elem *copy = xpielem(after, savepack);
    if (!copy || !copy_props(copy, e)) return 0;
    after = copy;
  }
  return -1;
}

// ---- what both windows do ----

// The toggle is offered only where mount points can be listed.
static int mount_point_toggle(const browser &b) {
  char path[STREE_CALLER_BUF];
  if (!stree_get_path_name(name_to_object(b.tree_wnd, 0), path)) return 0;
  if (spk_mount_point_level(path))
    show(b.toggle);
  else
    hide(b.toggle);
  return -1;
}

static int show_mount_points(const browser &b, gui_object *src, intptr_t lparam) {
  const char *name = lparam ? reinterpret_cast<const char *>(lparam) : src ? src->name : nullptr;
  if (!name || std::strcmp(name, b.toggle) != 0) return -1;
  plist *options = get_list_struct(b.options, 0);
  if (!options) return 0;
  xlmodprop(options, "SHOWMOUNTPOINTS", get_state(b.toggle) == 1 ? "1" : "0");
  stree_update(b.tree);
  return -1;
}

// GM_ABORT: the tree passes an abort it accepted up with itself as destination,
// which closes the window; any other abort is the tree's to accept first.
static void abort_through_tree(const browser &b, gui_object *obj, gui_object *dest, unsigned short wparam) {
  gui_object *tree = name_to_object(b.tree, 0);
  if (!tree || is_parent(tree, dest))
    i_close_screen(obj);
  else
    send_msg(GM_ABORT, obj, tree, wparam & 0xffff, 0);
}

// ---- the navigator ----

static void do_stree_init() {
  const std::string title = curspkname[0] ? media_msg(70, curspkname) : media_msg(71);
  set_screen_title(NAV.window, title.c_str());
  plist *result = get_list_struct("spknav_res_list", 0);
  if (!result || !spknav_fill_result(pcurrentinfo, result)) bad_end("the navigator's result list");
  stree_update(NAV_TREE.tree);
}

static void do_stree_done() {
  plist *result = get_list_struct("spknav_res_list", 0);
  if (!result) {
    bad_end("no navigator result list");
    return;
  }
  // Nothing loaded, nothing to put the trees into: the selection is dropped.
  if (!pcurrentinfo) return;
  if (!spknav_take_result(pcurrentinfo, result)) bad_end("a tree cannot be copied");
  std::snprintf(spkname_modified, 1024, "%s", curspkname);
  do_save_spk();
}

int spknav_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam) {
  int r = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(NAV, dest)) {
        r = 0;
        break;
      }
      o3nav_redirect_msg(NAV.window);
      do_stree_init();
      break;
    case GM_AFTER_INIT:
      if (gui_object *w = name_to_object(NAV_TREE.tree_wnd, 0)) setfocus(w, 1);
      break;
    case GM_OK:
      if (name_to_object(NAV_TREE.tree, 0))
        usend_msg(GM_OK, NAV.window, NAV_TREE.tree, 0, 0);
      else
        i_close_screen(obj);
      break;
    case GM_ABORT:
      abort_through_tree(NAV_TREE, obj, dest, wparam);
      break;
    case GM_MASTER_HAS_CHANGED:
      if (obj && (obj->flags & OBJ_SHOWN)) abort_through_tree(NAV_TREE, obj, dest, wparam);
      break;
    case GM_STREE_DONE:
      do_stree_done();
      i_close_screen(obj);
      break;
    case GM_STREE_TITLE:
      r = mount_point_toggle(NAV_TREE);
      break;
    case GM_STATE_MODIFIED:
      r = show_mount_points(NAV_TREE, src, lparam);
      break;
    case GM_REFRESH:
      stree_update(NAV_TREE.tree);
      break;
    case GM_CLOSE:
      if (!media_is_self(NAV, dest)) break;
      gui_razlist("o3navhst_histolst");
      o3nav_redirect_msg(nullptr);
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("spknav_histo", "o3navhst_histo", "o3navhst_histolst", reinterpret_cast<const char *>(lparam));
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    default:
      r = 0;
  }
  return media_return(NAV, r, msg, src, dest, wparam, lparam);
}

// ---- the file chooser ----

int choose_1file(const char *zone) {
  recipient = zone ? zone : "";
  const spkfile_start start = spkfile_start_of(get_zonecont(recipient.c_str()));
  if (plist *options = get_list_struct(CHOOSER_TREE.options, 0)) {
    xlmodprop(options, "STARTDIR", start.dir.c_str());
    if (start.file.empty())
      xlrmvprop(options, "STARTFILE");
    else
      xlmodprop(options, "STARTFILE", start.file.c_str());
  }
  return open_screen(CHOOSER.window, nullptr, 1);
}

static void do_sfile_init() {
  const spkfile_start start = spkfile_start_of(recipient.empty() ? nullptr : get_zonecont(recipient.c_str()));
  if (start.file.empty())
    stree_go_path(CHOOSER_TREE.tree, ":");
  else
    stree_go_select_one(CHOOSER_TREE.tree, start.dir.c_str(), start.file.c_str());
}

int spkfile_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  int r = -1;
  switch (msg) {
    case GM_INIT:
      if (media_is_self(CHOOSER, dest))
        do_sfile_init();
      else
        r = 0;
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_OK:
    case GM_ABORT:
      abort_through_tree(CHOOSER_TREE, obj, dest, wparam);
      break;
    case GM_MASTER_HAS_CHANGED:
      if (obj && (obj->flags & OBJ_SHOWN)) abort_through_tree(CHOOSER_TREE, obj, dest, wparam);
      break;
    case GM_STREE_DONE: {
      const char *full = elem_text(reinterpret_cast<plist_elem *>(lparam), "FULL_FILE_NAME");
      if (full && !recipient.empty()) set_zonecont(recipient.c_str(), full);
      i_close_screen(obj);
      break;
    }
    case GM_STREE_TITLE:
      r = mount_point_toggle(CHOOSER_TREE);
      break;
    case GM_STATE_MODIFIED:
      r = show_mount_points(CHOOSER_TREE, src, lparam);
      break;
    case GM_REFRESH:
      stree_update(CHOOSER_TREE.tree);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(CHOOSER, r, msg, src, dest, wparam, lparam);
}
