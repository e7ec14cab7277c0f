// The backup-database navigator. The backup list, its count, the range and the
// result list outlive the screen; the range is reset only when the number of
// backups changes, and in restore mode the restore list changes only at Done.
#include "console/backup_restore/dbnavsc.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/cpt.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1415;
static constexpr const char *SCREEN = "dbnavsc_win";
static constexpr const char *TREE = "dbnavsc_nav1";
static constexpr const char *TREE_LIST = "dbnavsc_nav_list";
static constexpr const char *BACKUPS = "$dbnavsc_bkp_list";
static constexpr const char *RESULTS = "$dbnavsc_res_list";
static constexpr const char *PATHS = "$strst_list";

int restore_mode = 0;
int nb_bkp = 0;
int from_val = 0, to_val = 0;
static plist_elem *browsed = nullptr;
static screen_request bkp_list_some_ptsa{"BKP_LIST_SOME", 2, nullptr};

// Null for a null element, a missing property and a null value alike, so the result of a failed
// search can be passed straight in.
static const char *prop_of(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : nullptr;
}

// ---- the backups and the range ----

static bool make_disp_date(plist_elem *e) {
  const char *date = prop_of(e, "DATE");
  if (!date) return false;
  const std::time_t t = static_cast<std::time_t>(std::strtoll(date, nullptr, 10));
  std::tm tm{};
  std::string when;
  // The formatted date lives in the formatter's own buffer: copied, never freed.
  if (localtime_r(&t, &tm))
    if (const char *text = nlstime(&tm, "%h %d,%y  %H:%M")) when = text;
  const char *spk = prop_of(e, "SK_NAME");
  // When the time cannot be converted, `when` stays empty and the text starts at the comma; a
  // backup without SK_NAME shows "Unknown".
  const std::string disp = when + ", (savepack: " + (spk ? spk : "Unknown") + ")";
  return xmodprop(e, "DISP_DATE", disp.c_str()) != 0;
}

// Works in two passes: the first dates and numbers the received elements, the second copies them
// into the shown list. The caller keeps its own list.
bool rcv_bkplist(plist *backups) {
  plist *shown = get_list_struct(BACKUPS, 0);
  if (!backups) {
    nb_bkp = from_val = to_val = 0;
    if (shown) razlist(shown);
    return true;
  }
  int count = 0;
  // This pass writes to the received list only, so an element without DATE ends the call with the
  // shown list, the count and the range still as they were.
  for (plist_elem *e = backups->elems; e && !plist_is_end_marker(e); e = e->next) {
    if (!make_disp_date(e)) {
      OKU_LOG(10, LOG_MODULE, 1, "Bad end: %s", "a backup without DATE");
      return false;
    }
    // NUM counts from 1 in the order received, while positions run the other way: with 5 backups,
    // NUM 1 is position 5 and NUM 5 is position 1.
    xmodprop(e, "NUM", std::to_string(++count).c_str());
  }
  // Positions are counted back from nb_bkp, so after a change of count an old position would mean
  // another backup.
  if (count != nb_bkp) {
    nb_bkp = count;
    from_val = to_val = 0;
  }
  if (!shown) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", BACKUPS);
    return false;
  }
  razlist(shown);
  plist_elem *after = nullptr;
  for (plist_elem *e = backups->elems; e && !plist_is_end_marker(e); e = e->next) {
    after = rst_copy_elem(shown, after, e);
    if (!after) return false;
  }
  return true;
}

// Turns a position back into NUM: with 5 backups, position 2 looks for "4". NUM was stored by
// std::to_string, so comparing the texts is enough. A position outside 1 to nb_bkp, such as the
// unset 0, gives null.
static plist_elem *backup_at(int position) {
  if (position < 1 || position > nb_bkp) return nullptr;
  const std::string num = std::to_string(nb_bkp - position + 1);
  plist *l = get_list_struct(BACKUPS, 0);
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (const char *n = prop_of(e, "NUM"); n && num == n) return e;
  return nullptr;
}

// The inverse of backup_at: with 5 backups, an element whose NUM is 4 is at position 2. A null
// BKSID or a missing list also gives 0.
int dbnav_position_of(const char *bksid) {
  plist *l = get_list_struct(BACKUPS, 0);
  if (!bksid || !l) return 0;
  for (plist_elem *e = l->elems; e && !plist_is_end_marker(e); e = e->next) {
    const char *id = prop_of(e, "BKSID");
    const char *num = prop_of(e, "NUM");
    if (id && num && std::strcmp(id, bksid) == 0) return nb_bkp - std::atoi(num) + 1;
  }
  return 0;
}

void dbnav_display_elem(int position, int which) {
  const char *zone = which == 1 ? "dbnavsc_zl1" : "dbnavsc_zl2";
  plist_elem *e = backup_at(position);
  const char *disp = prop_of(e, "DISP_DATE"), *id = prop_of(e, "BKSID");
  // Without a backup to show, the zone is blanked and the bound in the tree list keeps its value.
  if (!disp || !id) {
    set_zonecont(zone, " ");
    return;
  }
  set_zonecont(zone, disp);
  if (plist *l = get_list_struct(TREE_LIST, 0)) xlmodprop(l, which == 1 ? "START_BKID" : "END_BKID", id);
}

// Keeps from_val <= to_val. With the range 2 to 3, moving the start to 4 gives 4 to 4, and moving
// the end to 1 gives 1 to 1. Scroll bar values start at 0 and positions at 1, hence the -1 in each
// scroll_setval.
void dbnav_move_range(int which, int position) {
  if (which == 1) {
    from_val = position;
    scroll_setval("dbnavsc_sb1", position - 1);
    dbnav_display_elem(from_val, 1);
    if (from_val > to_val) {
      to_val = from_val;
      scroll_setval("dbnavsc_sb2", to_val - 1);
      dbnav_display_elem(to_val, 2);
    }
  } else {
    to_val = position;
    scroll_setval("dbnavsc_sb2", position - 1);
    dbnav_display_elem(to_val, 2);
    if (to_val < from_val) {
      from_val = to_val;
      scroll_setval("dbnavsc_sb1", from_val - 1);
      dbnav_display_elem(from_val, 1);
    }
  }
}

// ---- set-up ----

static bool has_fullname(plist_elem *e) { return prop_of(e, "FULLNAME") != nullptr; }

// The FULLNAME elements of `to` replaced by copies of those of `from`, in order.
static void replace_paths(plist *to, plist *from) {
  for (plist_elem *e = to->elems, *next; e && !plist_is_end_marker(e); e = next) {
    // The successor is read first because the element may be removed from the list just below.
    next = e->next;
    if (has_fullname(e)) xrmvelem(e, to);
  }
  // Elements without FULLNAME stay in the list, and the copies go in behind the last of them.
  plist_elem *after = xlastelm(to);
  for (plist_elem *e = from->elems; e && !plist_is_end_marker(e); e = e->next) {
    if (!has_fullname(e)) continue;
    after = rst_copy_elem(to, after, e);
    if (!after) return;
  }
}

static void dbnav_win_init() {
  plist *results = get_list_struct(RESULTS, 0), *paths = get_list_struct(PATHS, 0);
  plist *tree = get_list_struct(TREE_LIST, 0);
  if (!results || !paths || !tree) {
    OKU_LOG(10, LOG_MODULE, 10, "Bad end: %s", "missing lists");
    return;
  }
  // The result list starts from the paths already chosen on the start-restore screen; done()
  // carries it back the other way.
  replace_paths(results, paths);
  char **start = xlgetprop(paths, "START_BKID"), **end = xlgetprop(paths, "END_BKID");
  from_val = dbnav_position_of(start ? *start : nullptr);
  to_val = dbnav_position_of(end ? *end : nullptr);
  // A bound that is missing or names no listed backup opens that side fully: position 1 for the
  // start, nb_bkp for the end.
  if (!from_val) from_val = 1;
  if (!to_val) to_val = nb_bkp;
  for (const char *bar : {"dbnavsc_sb1", "dbnavsc_sb2"}) scroll_setrange(bar, 0, nb_bkp, 1, 1);
  scroll_setval("dbnavsc_sb1", from_val - 1);
  scroll_setval("dbnavsc_sb2", to_val - 1);
  dbnav_display_elem(from_val, 1);
  dbnav_display_elem(to_val, 2);
  // By now dbnav_display_elem has put the bounds found into the tree list; MODE joins them before
  // the tree is sent to its starting path.
  xlmodprop(tree, "MODE", restore_mode ? "3" : "1");
  stree_go_path(TREE, ":");
}

// ---- browsing ----

static void show_browsed(plist_elem *e) {
  // Remembered so that GM_GET_MASTER without an element can show the same one again; curcpt keeps
  // its name for the screens opened by open_with_curcpt.
  browsed = e;
  if (const char *name = prop_of(e, "FULLNAME")) curcpt = name;
  plist_elem *shown = e;
  // If the path is in the result list with a BKDATE, that entry is shown in place of the tree's
  // element, so the date and listing line are those of the version chosen.
  if (plist *results = get_list_struct(RESULTS, 0))
    if (plist_elem *chosen = xlefind(results, curcpt.c_str(), "FULLNAME"); chosen && prop_of(chosen, "BKDATE"))
      shown = chosen;
  // The display text is made once and kept on the element as DISP_BKDATE; later visits find it
  // there. DISP_LS below works the same way.
  if (shown && !prop_of(shown, "DISP_BKDATE") && prop_of(shown, "BKDATE")) cpt_trans_date(shown, "BKDATE", "DISP_BKDATE");
  if (const char *date = prop_of(shown, "DISP_BKDATE")) {
    set_zonecont("dbnavsc_zl5", date);
    show("dbnavsc_zl5");
    show("dbnavsc_sl5");
  } else {
    hide("dbnavsc_zl5");
    hide("dbnavsc_sl5");
  }
  // Without TYPE no DISP_LS is made, which hides the listing line and disables dbnavsc_it1 and
  // dbnavsc_info.
  if (shown && !prop_of(shown, "DISP_LS")) cpt_trans_ls(shown, "TYPE", "DISP_LS");
  if (const char *ls = prop_of(shown, "DISP_LS")) {
    set_zonecont("dbnavsc_zl4", ls);
    show("dbnavsc_zl4");
    sensitive("dbnavsc_it1");
    sensitive("dbnavsc_info");
  } else {
    hide("dbnavsc_zl4");
    insensitive("dbnavsc_it1");
    insensitive("dbnavsc_info");
  }
}

static void done() {
  plist *paths = get_list_struct(PATHS, 0), *results = get_list_struct(RESULTS, 0);
  plist *tree = get_list_struct(TREE_LIST, 0);
  if (paths && results) {
    replace_paths(paths, results);
    // A bound missing from the tree list leaves the one in the restore list unchanged.
    for (const char *bound : {"START_BKID", "END_BKID"})
      if (char **v = tree ? xlgetprop(tree, bound) : nullptr; v && *v) xlmodprop(paths, bound, *v);
    if (is_created("strst_sel1")) sellist_update("strst_sel1", nullptr);
  }
  close_screen(SCREEN);
}

static void reread_tree() {
  stree_update(TREE);
  set_keyboardfocus("dbnavsc_nav1_wnd");
}

// ---- requests ----

static void ask_backups() {
  // One request at a time: while an answer is awaited, another call does nothing.
  if (bkp_list_some_ptsa.pending) return;
  tsa *req = o3ui_new_request(SCREEN, LOG_MODULE, 60, bkp_list_some_ptsa, 1);
  if (!req) return;
  // The request holds a pointer to its argument, so the value needs its own allocation and not a
  // local variable. Until it is posted, the request must be freed here on failure.
  auto *all = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  if (!all) {
    tsa_free(req);
    return;
  }
  *all = 0;
  req->argv[0] = all;
  req->types[0] = DTS_INT4;
  o3ui_post_request(SCREEN, bkp_list_some_ptsa, req);
}

static void answered(screen_request &, tsa *answer, void *) {
  // An answer without a list in its third argument counts as no backups and empties the shown
  // list. The screen is set up in either case.
  if (answer->argc < 3 || answer->types[2] != DTS_LIST) {
    rcv_bkplist(nullptr);
  } else {
    rcv_bkplist(static_cast<plist *>(answer->argv[2]));
  }
  dbnav_win_init();
}

// ---- openers ----

int start_dbnavsc(gui_object *, const char *, int count, char **words) {
  // Set before the screen opens, because dbnav_win_init reads it later, when the backup list has
  // arrived. Only a second word of exactly "restore" turns the mode on.
  restore_mode = count >= 2 && words && words[1] && std::strcmp(words[1], "restore") == 0 ? -1 : 0;
  if (open_screen(SCREEN, nullptr, 1)) return -1;
  OKU_LOG(10, LOG_MODULE, 20, "Bad end: %s", SCREEN);
  return 0;
}

// The screen has to be open before the message with the element's name is posted to it.
static int open_with_curcpt(const char *screen) {
  if (!open_screen(screen, nullptr, 1)) {
    OKU_LOG(10, LOG_MODULE, 21, "Bad end: %s", screen);
    return 0;
  }
  upost_msg(GM_INFO_MASTER, SCREEN, screen, 0, reinterpret_cast<std::intptr_t>(curcpt.c_str()));
  return -1;
}

int dbnavsc_cpt_info(gui_object *, const char *, int, char **) { return open_with_curcpt("cpt_cptwin"); }
int dbnavsc_cpt_search(gui_object *, const char *, int, char **) { return open_with_curcpt("rstfilt_win"); }

static bool named(gui_object *o, const char *name) { return o && o->name && std::strcmp(o->name, name) == 0; }

// Climbs from the object through its parents, so the tree itself and whatever lies inside it
// count; false when the tree does not exist.
static bool in_tree(gui_object *dest) {
  gui_object *tree = name_to_object(TREE, 0);
  for (gui_object *o = dest; o && tree; o = o->parent)
    if (o == tree) return true;
  return false;
}

int dbnavsc_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_AFTER_INIT:
      if (!self) break;
      focus_in_screen(obj);
      set_keyboardfocus("dbnavsc_nav1_wnd");
      ask_backups();
      break;
    case GM_TSA_INFO:
      o3ui_take_answer(SCREEN, LOG_MODULE, reinterpret_cast<tsa *>(lparam), &bkp_list_some_ptsa, 1, answered, nullptr);
      break;
    case GM_TSA_FREE:
      if (!o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), &bkp_list_some_ptsa, 1)) handled = 0;
      break;
    case GM_BUTTON: {
      const char *name = src && src->name ? src->name : "";
      // The press moves the range and the other button event rereads the tree. Buttons 1 and 4 go
      // to the outer limits, 2 and 3 bring one end to the other: with the range 2 to 4, button 2
      // gives 4 to 4 and button 3 gives 2 to 2.
      const bool pressed = wparam & 0x100;
      int which = 0, position = 0;
      if (std::strcmp(name, "dbnavsc_bt1") == 0) which = 1, position = 1;
      else if (std::strcmp(name, "dbnavsc_bt2") == 0) which = 1, position = to_val;
      else if (std::strcmp(name, "dbnavsc_bt3") == 0) which = 2, position = from_val;
      else if (std::strcmp(name, "dbnavsc_bt4") == 0) which = 2, position = nb_bkp;
      else {
        handled = 0;
        break;
      }
      if (pressed)
        dbnav_move_range(which, position);
      else
        reread_tree();
      break;
    }
    case GM_SCROLL: {
      const int which = named(src, "dbnavsc_sb1") ? 1 : named(src, "dbnavsc_sb2") ? 2 : 0;
      if (!which) {
        handled = 0;
        break;
      }
      // Steps and drags only move the range and its texts; the tree is reread once, at the end of
      // the movement.
      if (wparam == SB_STEP || wparam == SB_DRAG)
        dbnav_move_range(which, static_cast<int>(lparam) + 1);
      else if (wparam == SB_END)
        reread_tree();
      break;
    }
    case GM_STREE_BROWSE:
      show_browsed(reinterpret_cast<plist_elem *>(lparam));
      break;
    case GM_GET_MASTER:
      if (!self) break;
      // Without an element the last one browsed is shown again, which picks up a version put into
      // the result list since then.
      show_browsed(lparam ? reinterpret_cast<plist_elem *>(lparam) : browsed);
      set_keyboardfocus("dbnavsc_nav1_wnd");
      break;
    case GM_STREE_DONE:
      done();
      break;
    case GM_OK:
      // OK goes to the tree first; the choice is taken over in done(), when GM_STREE_DONE arrives.
      upost_msg(GM_OK, SCREEN, TREE, 0, 0);
      break;
    case GM_ABORT:
      // An abort from outside the tree is sent to the tree first. The test on dest keeps one
      // already addressed to the tree from being sent there again: it closes the screen.
      if (in_tree(dest)) {
        i_close_screen(obj);
      } else if (gui_object *tree = name_to_object(TREE, 0)) {
        send_msg(GM_ABORT, obj, tree, wparam, lparam);
      } else {
        i_close_screen(obj);
      }
      break;
    case GM_REFRESH:
      stree_update(TREE);
      break;
    case GM_DSP_MESSAGE:
      // The text passes on with the message; if the post fails nobody receives it, so it is freed
      // here.
      if (lparam && !upost_msg(GM_DSP_MESSAGE, SCREEN, "server_win", wparam, lparam))
        xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_INIT:
    case GM_CLOSE:
    case GM_CREATE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int dbnavsc_init() {
  add_func("start_dbnavsc", start_dbnavsc);
  add_func("dbnavsc_win_proc", dbnavsc_win_proc);
  add_func("dbnavsc_cpt_info", dbnavsc_cpt_info);
  add_func("dbnavsc_cpt_search", dbnavsc_cpt_search);
  return -1;
}
