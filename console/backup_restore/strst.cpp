/*
 * Keeps the list of paths to restore, lets the operator add, change, remove or inspect them, and
 * sends the restore request built from them. The window procedure feeds the zones into the list's
 * properties and tracks the selected element in cur_elem, which the path actions work on.
 * Confirming the screen leads to the tape screen; launch_restore then joins the paths, options and
 * tapes into one request. The answer comes back to the window procedure as GM_TSA_INFO, and an
 * accepted one starts the restore monitor. Actions return -1 when done and 0 when refused or
 * failed.
 */
#include "console/backup_restore/strst.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/session.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/rstfilt.h"
#include "console/backup_restore/rstape.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gask_val.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1433;
static constexpr const char *SCREEN = "strst_win";
// Each path is an element holding its text in FULLNAME; the zones and the restore options are kept
// as properties of the list itself.
static constexpr const char *PATHS = "$strst_list";
static constexpr const char *OPTIONS = "$strst_optlist";
static constexpr const char *SELLIST = "strst_sel1";
static constexpr int PATH_MAX_BYTES = 1024;

// Points into the $strst_list elements and owns nothing; null means no path is selected. Code that
// removes elements must reset it, or it would point at a removed one.
plist_elem *cur_elem = nullptr;
std::string curcpt;
// Its pending member blocks a second launch and identifies the answer that launch_answered
// accepts.
screen_request okurst_exec_ptsa{"OKURST_EXEC", 2, nullptr};

// ---- paths ----

bool rst_path_acceptable(const char *path) { return path && std::strchr(path, ':') && std::strchr(path, '/'); }

// Returns the catalogue message number to show, with its help key, or 0 with a null key. The ':'
// and '/' are demanded only when adding: "/data" gives 50 from strst_creat but passes in
// strst_modify, while "host:/data" passes in both.
int rst_path_refusal(const char *path, bool adding, const char **key) {
  if (!path || !*path) {
    *key = "INVALID";
    return 49;
  }
  if (adding && !rst_path_acceptable(path)) {
    *key = "R_TRCODSRC_ERROR";
    return 50;
  }
  *key = nullptr;
  return 0;
}

// List-level properties alone do not count: one element with a FULLNAME is needed. A null or empty
// list gives false.
bool rst_has_fullname(plist *paths) {
  for (plist_elem *e = paths ? paths->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (elem_prop(e, "FULLNAME")) return true;
  return false;
}

// Builds a new list, so the screen's paths gain no tape elements. Returns null when any copy
// fails.
plist *rst_request_list(plist *paths, plist *tapes) {
  plist *copy = rst_copy_list(paths);
  if (!copy) return nullptr;
  plist_elem *after = nullptr;
  for (plist_elem *t = tapes ? tapes->elems : nullptr; t && !plist_is_end_marker(t); t = t->next) {
    // The mere presence of SELECT leaves a tape out, whatever its value.
    if (elem_prop(t, "SELECT")) continue;
    // The copy just made is passed as the position for the next one, which keeps the tapes in
    // their own order.
    if (!(after = rst_copy_elem(copy, after, t))) {
      // A partial list is dropped, so a request never goes out with some tapes missing.
      freelist(copy);
      return nullptr;
    }
  }
  return copy;
}

// Takes the job id from the third value, as hexadecimal text ("1f" gives 31), and the port from
// the fourth, a 32-bit integer. Each is stored only when its type matches. Both globals are set
// before start_rst runs.
void restore_is_started(tsa *answer) {
  if (!answer || answer->argc < 4) return;
  unsigned id = 0;
  if (answer->types[2] == DTS_ASCIIZ && answer->argv[2] &&
      std::sscanf(static_cast<const char *>(answer->argv[2]), "%x", &id) == 1)
    rstid = static_cast<std::int32_t>(id);
  if (answer->types[3] == DTS_INT4 && answer->argv[3]) rst_port = *static_cast<std::int32_t *>(answer->argv[3]);
  start_rst();
}

static void show_message(int code, const char *key, const char *arg = "") {
  char text[DSP_MSG_TEXT_MAX];
  console_text(text, code, arg);
  xspace(text, key);
}

// Sets the current element and the list widget together, so that the next action works on the
// element shown as selected.
static void redraw(plist_elem *current) {
  cur_elem = current;
  sellist_update(SELLIST, current);
}

// ---- path actions ----

int strst_creat(gui_object *, const char *, int, char **) {
  char prompt[DSP_MSG_TEXT_MAX], answer[PATH_MAX_BYTES] = "";
  console_text(prompt, 149);
  if (!ask_value(1, prompt, "", nullptr, answer, sizeof answer, "STRST_PATHNAME")) return 0;
  const char *key = nullptr;
  // The check comes before the list is touched, so a refused path leaves no empty element behind.
  if (const int refusal = rst_path_refusal(answer, true, &key)) {
    show_message(refusal, key);
    return 0;
  }
  plist *paths = get_list_struct(PATHS, 0);
  plist_elem *e = paths ? xaddelem(paths) : nullptr;
  if (!e || !xmodprop(e, "FULLNAME", answer)) return 0;
  redraw(e);
  return -1;
}

int strst_modify(gui_object *, const char *, int, char **) {
  if (!cur_elem) {
    show_message(47, "RST_NO_ELEM");
    return 0;
  }
  char prompt[DSP_MSG_TEXT_MAX], answer[PATH_MAX_BYTES] = "";
  console_text(prompt, 52);
  const char *old = elem_prop(cur_elem, "FULLNAME");
  if (!ask_value(2, prompt, old ? old : "", nullptr, answer, sizeof answer, "STRST_PATHNAME")) return 0;
  const char *key = nullptr;
  if (const int refusal = rst_path_refusal(answer, false, &key)) {
    show_message(refusal, key);
    return 0;
  }
  xmodprop(cur_elem, "FULLNAME", answer);
  redraw(cur_elem);
  return -1;
}

int strst_delete(gui_object *, const char *, int, char **) {
  if (!cur_elem) {
    show_message(46, "RST_NO_ELEM");
    return 0;
  }
  const char *name = elem_prop(cur_elem, "FULLNAME");
  char question[DSP_MSG_TEXT_MAX];
  console_text(question, 48, name ? name : "");
  if (!gui_askok(question, "RST_REM_ELEM")) return 0;
  plist *paths = get_list_struct(PATHS, 0);
  // An element without a FULLNAME cannot be looked up by name, so the current pointer is used for
  // it.
  plist_elem *gone = name ? xlefind(paths, name, "FULLNAME") : cur_elem;
  if (!gone) return 0;
  // The element after it becomes current, the one before when it was the last.
  redraw(xrmvelem(gone, paths));
  return -1;
}

int strst_delete_all(gui_object *, const char *, int, char **) {
  if (!cur_elem) {
    show_message(46, "RST_NO_ELEM");
    return 0;
  }
  char question[DSP_MSG_TEXT_MAX];
  console_text(question, 54);
  if (!gui_askok(question, "RST_REM_ALL_ELEM")) return 0;
  if (plist *paths = get_list_struct(PATHS, 0)) razlist(paths);
  // The elements are gone, so cur_elem must be cleared with them.
  redraw(nullptr);
  return -1;
}

int strst_info(gui_object *, const char *, int, char **) {
  const char *name = cur_elem ? elem_prop(cur_elem, "FULLNAME") : nullptr;
  if (!cur_elem) {
    show_message(45, "RST_NO_ELEM");
    return 0;
  }
  // The message below carries a pointer into curcpt, a global that outlives this call. A later
  // strst_info overwrites the text.
  curcpt = name ? name : "";
  if (!open_screen("cpt_cptwin", nullptr, 1)) {
    OKU_LOG(10, LOG_MODULE, 20, "Bad end: %s", "cpt_cptwin");
    return 0;
  }
  upost_msg(GM_INFO_MASTER, SCREEN, "cpt_cptwin", 0, reinterpret_cast<std::intptr_t>(curcpt.c_str()));
  return -1;
}

// Opens a screen another part of the console builds; logged when it is not there.
static int open_other(const char *screen) {
  if (open_screen(screen, nullptr, 1)) return -1;
  OKU_LOG(10, LOG_MODULE, 21, "Bad end: %s", screen);
  return 0;
}

int strst_option(gui_object *, const char *, int, char **) { return open_other("rstopt_win"); }
int strst_search(gui_object *, const char *, int, char **) { return open_other("rstfilt_win"); }
int start_nav_src(gui_object *, const char *, int, char **) {
  // Set before the navigator opens, so the value is already in place when its window starts: 1
  // from here, 2 from start_nav_dst.
  s_launched_nav = 1;
  return open_other("o3nav_win");
}
int start_nav_dst(gui_object *, const char *, int, char **) {
  s_launched_nav = 2;
  return open_other("o3nav_win");
}
int start_strst(gui_object *, const char *, int, char **) { return open_other(SCREEN); }

// ---- launch ----

// The options into the paths; the bitmask read from them (0 without s_rstcr). False
// without the options list.
static bool copy_options(plist *paths, std::int32_t *mask) {
  plist *options = get_list_struct(OPTIONS, 0);
  if (!options) return false;
  // Without s_rstcr the paths list is left as it was and the mask is 0, which means a plain
  // restore.
  const char *v = list_prop(options, "s_rstcr");
  if (v) xlmodprop(paths, "s_rstcr", v);
  *mask = v ? static_cast<std::int32_t>(std::strtol(v, nullptr, 10)) : 0;
  return true;
}

// Sends the restore request once the redirection, the options, the tape list and at least one path
// are in place. It returns -1 as soon as the request is posted; the job itself starts later, from
// launch_answered.
int launch_restore(gui_object *, const char *, int, char **) {
  OKU_LOG(40, LOG_MODULE, 30, "Entering");
  // One request at a time: launch_answered can match only the one held in pending.
  if (okurst_exec_ptsa.pending) {
    OKU_LOG(40, LOG_MODULE, 31, "%s", "OKURST_EXEC already running");
    bell(name_to_object(SCREEN, 0));
    return 0;
  }
  if (!launch_redirection()) return 0;
  plist *paths = get_list_struct(PATHS, 0);
  std::int32_t mask = 0;
  if (!paths || !copy_options(paths, &mask)) {
    OKU_LOG(10, LOG_MODULE, 32, "Bad end: %s", OPTIONS);
    return 0;
  }
  plist *tapes = get_list_struct("rstape_sel1_lst", 0);
  if (!tapes) {
    OKU_LOG(10, LOG_MODULE, 33, "Bad end: %s", "rstape_sel1_lst");
    return 0;
  }
  if (!rst_has_fullname(paths)) {
    OKU_LOG(10, LOG_MODULE, 34, "%s", "SELECT A DRIVE TO START RESTORATION");
    bell(name_to_object(SCREEN, 0));
    post_dsp_text(SCREEN, SCREEN, 'E', LOG_MODULE, 60, "", "You must select files to restore");
    return 0;
  }
  plist *sent = rst_request_list(paths, tapes);
  if (!sent) return 0;
  // The mask picks the transaction and its level. Without RST_VERIFY it is OKURST_EXEC at level 0;
  // with it, OKURST_EXEC_VERIFY at level 1 if RST_VERIFY_LEVEL1 is also set, else 2.
  const bool verify = mask & RST_VERIFY;
  const char *trans = verify ? "OKURST_EXEC_VERIFY" : "OKURST_EXEC";
  rst_is_verify = verify ? 1 : 0;
  const std::int32_t level = verify ? ((mask & RST_VERIFY_LEVEL1) ? 1 : 2) : 0;
  if (!rst_post_request(SCREEN, LOG_MODULE, okurst_exec_ptsa, trans, 2, sent, level)) return 0;
  OKU_LOG(40, LOG_MODULE, 35, "Normal end");
  return -1;
}

static void launch_answered(tsa *answer) {
  const tsa *pending = okurst_exec_ptsa.pending;
  // Ignores an answer to another request, and the partial ones before the last.
  if (!pending || answer->trans_num != pending->trans_num || !answer->last) return;
  if (answer_status(answer) != 0) return;
  close_screen(SCREEN);
  restore_is_started(answer);
}

// ---- the screen ----

static void zones_to_list() {
  // Runs at GM_INIT. An empty zone removes its property, so that a value from an earlier use does
  // not stay in the list and travel with the request.
  plist *paths = get_list_struct(PATHS, 0);
  if (!paths) return;
  const struct {
    const char *zone, *prop;
  } pairs[] = {{"strst_zr1", "s_trcsrc"}, {"strst_zr2", "s_trcdest"}};
  for (const auto &p : pairs) {
    const char *v = get_zonecont(p.zone);
    if (v && *v)
      xlmodprop(paths, p.prop, v);
    else
      xlrmvprop(paths, p.prop);
  }
}

static void open_database_navigator() {
  using opener = int (*)(gui_object *, const char *, int, char **);
  // The navigator is found by its registered name at run time, so its absence is logged rather
  // than fatal. It gets its words as a command line would: two of them, the first empty, then a
  // null.
  auto fn = reinterpret_cast<opener>(get_func_ptr("start_dbnavsc", 0));
  char empty[] = "", mode[] = "restore";
  char *words[] = {empty, mode, nullptr};
  if (!fn || !fn(nullptr, nullptr, 2, words)) OKU_LOG(10, LOG_MODULE, 40, "Bad end: %s", "start_dbnavsc");
}

// Accepts a null source or one without a name, and answers false for both.
static bool is_from(gui_object *src, const char *name) { return src && src->name && std::strcmp(src->name, name) == 0; }

int strst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) break;
      show_chosen_redirection();
      // Reads the zones, so it comes after show_chosen_redirection.
      zones_to_list();
      break;
    case GM_AFTER_INIT:
      if (self) focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // The widget passes the selected element in lparam; null clears the selection.
      if (is_from(src, SELLIST)) cur_elem = reinterpret_cast<plist_elem *>(lparam);
      else handled = 0;
      break;
    case GM_SELLIST_ACTIVATE:
      if (is_from(src, SELLIST)) strst_info();
      break;
    case GM_SELLIST_DELETE:
      if (is_from(src, SELLIST)) strst_delete();
      break;
    case GM_GET_MASTER:
      if (lparam) redraw(reinterpret_cast<plist_elem *>(lparam));
      break;
    case GM_OK:
    case GM_GETZONES_DONE: {
      // A search holds the paths lent to the server: nothing until it has ended.
      if (rstfilt_search_pending()) break;
      plist *paths = get_list_struct(PATHS, 0);
      if (!paths || !paths->elems) {
        show_message(53, "RST_NO_ELEM");
        break;
      }
      // The screen closes only when the tape screen did start; otherwise the operator stays here
      // with the paths intact.
      if (start_rstape()) close_screen(SCREEN);
      break;
    }
    case GM_OLDLIST_FREE:
      if (self) open_database_navigator(); else handled = 0;
      break;
    case GM_TSA_INFO:
      rst_take_answer(SCREEN, SCREEN, LOG_MODULE, reinterpret_cast<tsa *>(lparam), 4, launch_answered);
      break;
    case GM_TSA_FREE:
      o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), &okurst_exec_ptsa, 1);
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist(nullptr, nullptr, nullptr, reinterpret_cast<const char *>(lparam));
      // The text is released here, so a sender must allocate it to suit xmfree and not use it
      // afterwards.
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_ABORT:
      close_screen(SCREEN);
      break;
    case GM_WM_CLOSE:
      if (self) close_screen(SCREEN); else handled = 0;
      break;
    case GM_CREATE:
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// Ties the names to the functions; the screen and its buttons can reach them by name only after
// this has run. The procedures of the options and redirection windows are registered here too.
int strst_init() {
  add_func("start_strst", start_strst);
  add_func("strst_win_proc", strst_win_proc);
  add_func("strst_creat", strst_creat);
  add_func("strst_modify", strst_modify);
  add_func("strst_delete", strst_delete);
  add_func("strst_delete_all", strst_delete_all);
  add_func("strst_info", strst_info);
  add_func("strst_option", strst_option);
  add_func("strst_search", strst_search);
  add_func("launch_restore", launch_restore);
  add_func("start_nav_src", start_nav_src);
  add_func("start_nav_dst", start_nav_dst);
  add_func("rstopt_win_proc", rstopt_win_proc);
  add_func("rstredir_win_proc", rstredir_win_proc);
  return -1;
}
