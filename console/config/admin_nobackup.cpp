// The directories a client host's backups leave out: the list of directories that
// hold the no-backup marker (searched again on demand, with a pulsing bar) and the
// host's file tree, whose current directory is marked or excluded outright.
#include <cstring>
#include <optional>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/o3nav.h"
#include "console/config/admin.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprogressbar.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
constexpr unsigned DEPARTURES = SD_NO_COUNT_CHECK | SD_DROP_PROGRESS;
constexpr media_screen LIST_WIN{"admin_nobackup_listall_win", ADMIN_LOG_MODULE, "admin_nobackup_listall_histo",
                                ADMIN_HIST_SELLIST, ADMIN_HIST_LIST, DEPARTURES};
constexpr media_screen TREE_WIN{"admin_nobackup_config_nav_win", ADMIN_LOG_MODULE, "admin_nobackup_config_nav_histo",
                                ADMIN_HIST_SELLIST, ADMIN_HIST_LIST, DEPARTURES};

constexpr const char *DIRS_LIST = "adminmain_listall_lst";
constexpr const char *DIRS_SEL = "admin_nobackup_listall_listall_sel";
constexpr const char *REMOVE_BUTTON = "admin_nobackup_listall_listall_remove";
constexpr const char *PBAR = "admin_nobackup_listall_pbar";
constexpr const char *TREE = "admin_nobackup_config_nav_adminnav_tree";
constexpr int PULSE_TIMER = 1;
constexpr int PULSE_MS = 100;

enum { LISTALL, LIST_REMOVE, LIST_KINDS };
// The order must follow the enum above. The removal here and the one in tree_kinds name the same
// transaction but are separate requests, so one being pending doesn't block the other.
media_request list_kinds[LIST_KINDS] = {
    {{"ADMIN_GET_NOBACKUP_INFO", 1, nullptr}, nullptr},
    {{"ADMIN_DEL_OKU_NOBACKUP", 1, nullptr}, nullptr},
};
media_request &listall_dir_ptsa = list_kinds[LISTALL];
media_request &listall_remove_ptsa = list_kinds[LIST_REMOVE];

// tree_action uses these values as indexes into tree_kinds, so both must keep the same order.
enum { EXCLUDE, INCLUDE, ABS_EXCLUDE, ABS_INCLUDE, TREE_KINDS };
media_request tree_kinds[TREE_KINDS] = {
    {{"ADMIN_CREATE_OKU_NOBACKUP", 1, nullptr}, nullptr},
    {{"ADMIN_DEL_OKU_NOBACKUP", 1, nullptr}, nullptr},
    {{"ADMIN_CREATE_ABSOLUTE_EXCLUSION", 1, nullptr}, nullptr},
    {{"ADMIN_REMOVE_ABSOLUTE_EXCLUSION", 1, nullptr}, nullptr},
};
// Set from the user's rights when the list window initialises; while false, the remove button is
// never made sensitive.
bool can_del = false;

const char *host_name() { return admin_current_name(ADMIN_HOSTS_SEL); }

// The window is looked up by name each time, and the timer is left alone if it isn't found.
void stop_pulse() {
  if (gui_object *w = name_to_object(LIST_WIN.window, 0)) remove_timer(w, PULSE_TIMER);
  hide(PBAR);
}

// Without a host or a message text the window keeps the title it has.
void set_title(const char *window) {
  const char *host = host_name();
  if (!host) return;
  const std::string title = media_msg(226, host);
  if (!title.empty()) set_screen_title(window, title.c_str());
}

void list_answered(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &listall_dir_ptsa) {
    if (what == MA_PROGRESS) return;
    // Tested before the outcome, so the last answer of a failed search stops the bar as well.
    if (answer->last) stop_pulse();
    if (what != MA_DONE) return;
    // A successful answer without its list only shows its message.
    if (answer->argc >= 3 && answer->types[2] == DTS_LIST) listall_refresh_sel(static_cast<plist *>(answer->argv[2]));
    return;
  }
  // Directories were removed, so the list is asked for again, without requesting a new search.
  if (what == MA_DONE) listall_refresh(0);
}

// Any of the four actions can change what the tree shows, so it is updated after each success.
void tree_answered(media_request &, tsa *, media_answer what, void *) {
  if (what == MA_DONE) stree_update(TREE);
}

// One of the four tree actions: the path of the tree's current directory, as a
// text to create, as a LIST of one NAME to remove.
int tree_action(int which, bool as_list) {
  media_request &kind = tree_kinds[which];
  // Each action has its own request, so only a repeat of the same action is refused.
  if (kind.req.pending) {
    media_bell(TREE_WIN, (std::string(kind.req.trans) + " already running").c_str());
    return 0;
  }
  const char *name = host_name();
  if (!name) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 50, "No current host");
    return 0;
  }
  const std::string host = name;
  // Starts empty so that the log line below has a text to print even when the tree window isn't
  // found.
  char current[STREE_PATH_MAX + 1] = "";
  gui_object *tree_window = name_to_object("admin_nobackup_config_nav_adminnav_tree_wnd", 0);
  const std::optional<std::string> path =
      tree_window && stree_get_current(tree_window, current) ? nobackup_path(current) : std::nullopt;
  if (!path) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 51, "Current item `%s' names no path: nothing sent", current);
    return 0;
  }
  plist *list = nullptr;
  // The list is built only after host and path are known, so the earlier returns have nothing to
  // free.
  if (as_list) {
    list = newlist();
    plist_elem *e = list ? xaddelem(list) : nullptr;
    if (!e || !xmodprop(e, "NAME", path->c_str())) {
      freelist(list);
      return 0;
    }
  }
  // The path travels either as text or in the list, never both: the other argument is null.
  return admin_post_host(TREE_WIN, 60, kind, host.c_str(), as_list ? nullptr : path->c_str(), list) ? -1 : 0;
}
}  // namespace

// Cuts at the first colon and keeps later ones: "myhost!file:/data/a:b" gives "/data/a:b". A name
// without a colon gives no path, while one that ends at its first colon gives an empty path.
std::optional<std::string> nobackup_path(std::string_view full_file_name) {
  const size_t colon = full_file_name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::string(full_file_name.substr(colon + 1));
}

int listall_dir() {
  if (!sellist_getcurelem(ADMIN_HOSTS_SEL)) {
    media_bell(LIST_WIN, "HOST_NOCURELEM");
    return 0;
  }
  return open_screen(LIST_WIN.window, nullptr, 1) ? -1 : 0;
}

int nobackup_config_nav() {
  if (!sellist_getcurelem(ADMIN_HOSTS_SEL)) {
    media_bell(TREE_WIN, "HOST_NOCURELEM");
    return 0;
  }
  return open_screen(TREE_WIN.window, nullptr, 1) ? -1 : 0;
}

// A nonzero argument sends the text "1", which asks for the directories to be searched again; zero
// sends no text. Returns -1 once the request is posted, 0 if it was refused or failed.
int listall_refresh(int again) {
  if (listall_dir_ptsa.req.pending) {
    media_bell(LIST_WIN, "ADMIN_GET_NOBACKUP_INFO already running");
    return 0;
  }
  const char *name = host_name();
  if (!name) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 52, "No current host");
    return 0;
  }
  const std::string host = name;
  if (!admin_post_host(LIST_WIN, 20, listall_dir_ptsa, host.c_str(), again ? "1" : nullptr, nullptr)) return 0;
  // Emptied only after the request has been posted, so a refusal leaves the old directories on
  // display.
  gui_razlist(DIRS_LIST);
  sellist_update(DIRS_SEL, nullptr);
  return -1;
}

int listall_do_refresh() {
  show(PBAR);
  if (gui_object *w = name_to_object(LIST_WIN.window, 0)) add_timer(w, PULSE_TIMER, PULSE_MS, 0);
  // Noted before the call, because listall_refresh returns 0 both for a request already running
  // and for one that couldn't be made, and only the second must stop the bar.
  const bool running = listall_dir_ptsa.req.pending != nullptr;
  if (listall_refresh(1)) return -1;
  // No request could be made: nothing would ever stop the pulse. A request already
  // running stops it with its last answer.
  if (!running) stop_pulse();
  return 0;
}

// Also true during a plain listing, since both kinds of refresh share one request.
bool listall_searching() { return listall_dir_ptsa.req.pending != nullptr; }

void listall_refresh_sel(plist *dirs) {
  plist *copy = dirs ? newlist() : nullptr;
  bool any = false;
  if (copy && o3ui_copy_list(dirs, copy)) {
    set_listcont(DIRS_LIST, copy);
    // Walks the answer's list, since the copy has already been handed to the window. One element
    // with a NAME is enough to end the walk.
    for (plist_elem *e = dirs->elems; e && !any; e = e->next) any = elem_text(e, "NAME") != nullptr;
  } else {
    freelist(copy);
    gui_razlist(DIRS_LIST);
  }
  // Without any NAME there is nothing to remove, so the selection is disabled even if the list has
  // lines to show. A failed copy ends the same way.
  any ? sensitive(DIRS_SEL) : insensitive(DIRS_SEL);
  sellist_update(DIRS_SEL, nullptr);
}

int listall_remove() {
  if (listall_remove_ptsa.req.pending) {
    media_bell(LIST_WIN, "ADMIN_DEL_OKU_NOBACKUP already running");
    return 0;
  }
  plist *dirs = get_list_struct(DIRS_LIST, 0);
  if (!dirs) return 0;
  // With no line marked, the current one is marked instead, so the action also works on a single
  // directory that was merely chosen.
  if (count_select(dirs) == 0) select_curelem(DIRS_SEL);
  const char *name = host_name();
  // Sends only the NAME of each marked line. Without a host no list is built, so the return below
  // has nothing to free.
  plist *chosen = name ? mk_select_list(dirs, "NAME", nullptr, nullptr) : nullptr;
  if (!chosen) return 0;
  const std::string host = name;
  return admin_post_host(LIST_WIN, 20, listall_remove_ptsa, host.c_str(), nullptr, chosen) ? -1 : 0;
}

int exclude_dir() { return tree_action(EXCLUDE, false); }
int include_dir() { return tree_action(INCLUDE, true); }
int absolute_exclude_dir() { return tree_action(ABS_EXCLUDE, false); }
int absolute_include_dir() { return tree_action(ABS_INCLUDE, true); }

int admin_nobackup_listall_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                    unsigned short wparam, intptr_t lparam) {
  const media_screen &s = LIST_WIN;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) break;
      can_del = gui_validate_transaction("ADMIN_DEL_OKU_NOBACKUP", 0) != 0;
      hide(PBAR);
      // Starts disabled; the selection messages enable it once there is a current element and the
      // right to remove.
      insensitive(REMOVE_BUTTON);
      set_title(s.window);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      // The first listing doesn't ask for a new search and shows no bar; the bar comes only with
      // listall_do_refresh.
      listall_refresh(0);
      break;
    case GM_REFRESH:
      listall_refresh(0);
      break;
    case GM_TIMER:
      // Each tick arms the next one, so removing the timer once is enough to end the pulse.
      add_timer(obj, PULSE_TIMER, PULSE_MS, 0);
      progressbar_pulse(PBAR);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (can_del) lparam ? sensitive(REMOVE_BUTTON) : insensitive(REMOVE_BUTTON);
      break;
    case GM_CLOSE:
      admin_abort(s, listall_dir_ptsa);
      // Without this the timer could still fire for a window that is closing, and each tick would
      // arm another.
      remove_timer(obj, PULSE_TIMER);
      break;
    default:
      if (admin_closing(msg)) {
        i_close_screen(obj);
      } else if (!admin_common_message(s, obj, msg, lparam, list_kinds, LIST_KINDS, list_answered, handled)) {
        handled = 0;
      }
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

int admin_nobackup_config_nav_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest,
                                       unsigned short wparam, intptr_t lparam) {
  const media_screen &s = TREE_WIN;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) break;
      // Navigation messages are directed to this window while it is open; GM_CLOSE undoes this
      // with a null name.
      o3nav_redirect_msg(s.window);
      // One right covers two buttons: whoever may create the marker may also exclude outright, and
      // the removal right below is paired in the same way.
      media_right("ADMIN_CREATE_OKU_NOBACKUP",
                  {"admin_nobackup_config_nav_exclude_dir", "admin_nobackup_config_nav_absolute_exclude_dir"});
      media_right("ADMIN_DEL_OKU_NOBACKUP",
                  {"admin_nobackup_config_nav_include_dir", "admin_nobackup_config_nav_absolute_include_dir"});
      break;
    case GM_AFTER_INIT: {
      focus_in_screen(obj);
      set_title(s.window);
      // Opens the tree at the root of the host's files, for example "myhost!file:". This is the
      // prefix that nobackup_path later cuts off.
      if (const char *host = host_name()) stree_go_path(TREE, (std::string(host) + "!file:").c_str());
      break;
    }
    case GM_REFRESH:
      stree_update(TREE);
      break;
    case GM_CLOSE:
      // Must be undone on closing, or navigation messages would still be directed to this window's
      // name.
      o3nav_redirect_msg(nullptr);
      break;
    default:
      if (admin_closing(msg)) {
        i_close_screen(obj);
      } else if (!admin_common_message(s, obj, msg, lparam, tree_kinds, TREE_KINDS, tree_answered, handled)) {
        handled = 0;
      }
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}
