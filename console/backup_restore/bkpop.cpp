/*
 * Shows the operations of the running backup job and sends the job small orders: keep alive, stop
 * alive, add a savepack. bkp_oplist asks for the operations and opens the window, whose timer asks
 * again every 10 seconds; a good answer goes through take_answer to treat_oplist, which adds
 * display texts and puts the new list in place. The orders are sent in the monitor window's name,
 * so their answers are recognised through is_companion_answer and companion_request_freed instead
 * of the procedures here. The savepack window gets its list from buffer_savepack and sends its
 * order on OK.
 */
#include "console/backup_restore/bkpop.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/stbkp.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1413;
static constexpr const char *SCREEN = "bkpop_win";
static constexpr int POLL_TIMER = 1;
static constexpr int POLL_MS = 10000;
static constexpr int MSG_UNKNOWN = 146;

// Counts only while has_cur_op is set. The operation is remembered by its number because each new
// list brings new elements.
static std::string cur_op_treenum;
static bool has_cur_op = false;
static screen_request oplist_req{"OKUBKP_OPLIST", 2, nullptr};
// -1 until the first set_alive_item, then the index in alive_item of the enabled entry.
int is_kept_alive = -1;
static constexpr const char *alive_item[2] = {"bkp_it2", "bkp_it3"};

const char *current_op_treenum() { return has_cur_op ? cur_op_treenum.c_str() : nullptr; }

// Returns true on both paths, so a missing catalogue text does not make describe reject an
// element.
static bool message(std::string &out, int code, const char *arg = "") {
  char text[DSP_MSG_TEXT_MAX];
  if (!err_msg(text, nullptr, code, 30, arg)) {
    // Without the catalogue the number stands for the text.
    out = std::to_string(code);
    return true;
  }
  out = text;
  return true;
}

struct op_kind {
  const char *prop;
  const char *type;
};
// The order decides: describe takes the first property present, so an element with both FULLNAME
// and CMD_BEFORE counts as Tree.
static constexpr op_kind OP_KINDS[] = {
    {"FULLNAME", "Tree"}, {"CMD_BEFORE", "Command before"}, {"CMD_AFTER", "Command after"}, {"NOP", "NOP"}};

static bool state_text(std::string &out, int state, const char *wait) {
  // States are compared as whole values although the codes are powers of two: 6 is not read as 2
  // and 4 together but falls to default.
  switch (state) {
    case 1: out = "Init"; return true;
    case 2: return wait ? message(out, 30, wait) : message(out, 29);
    case 4: return message(out, 198);
    case 8: return message(out, 199);
    case 16: return message(out, 200);
    case 32: return message(out, 201);
    default: return message(out, MSG_UNKNOWN);
  }
}

static bool retcode_text(std::string &out, int code) {
  static constexpr int CODES[] = {202, 199, 203, 204, 205, 206, 207};
  // The code is an index into CODES, and anything outside 0 to 6 gets MSG_UNKNOWN: 2 gives 203, 7
  // gives 146.
  return message(out, code >= 0 && code <= 6 ? CODES[code] : MSG_UNKNOWN);
}

// The element must have a TREENUM, since tree goes into a std::string unchecked; treat_oplist
// tests this before the call. TREENUM 1.2 with FULLNAME /home gives the NAME "1.2 /home" and the
// DISP_TYPE "Tree".
static bool describe(plist_elem *e) {
  const char *tree = elem_prop(e, "TREENUM");
  std::string what, type;
  for (const op_kind &k : OP_KINDS)
    if (const char *v = elem_prop(e, k.prop)) {
      what = v;
      type = k.type;
      break;
    }
  if (type.empty()) {
    if (!message(what, MSG_UNKNOWN)) return false;
    type = what;
  }
  xmodprop(e, "NAME", (std::string(tree) + " " + what).c_str());
  xmodprop(e, "DISP_TYPE", type.c_str());
  std::string text;
  if (const char *s = elem_prop(e, "STATE")) {
    if (!state_text(text, std::atoi(s), elem_prop(e, "WAIT"))) return false;
    xmodprop(e, "DISP_STATUS", text.c_str());
  }
  if (const char *r = elem_prop(e, "RETCODE")) {
    if (!retcode_text(text, std::atoi(r))) return false;
    xmodprop(e, "DISP_RETCODE", text.c_str());
  }
  return true;
}

// ops stays the caller's. The display texts are written to a copy that replaces the shown list
// only when the whole copy has been described, so a failure leaves the window's rows as they were.
int treat_oplist(plist *ops) {
  plist *shown = get_list_struct("bkpop_oplst", 0);
  if (!ops || !ops->elems) {
    if (shown) razlist(shown);
    has_cur_op = false;
    sellist_update("bkpop_op", nullptr);
    return -1;
  }
  plist *copy = newlist();
  if (!copy || !o3ui_copy_list(ops, copy)) {
    if (copy) freelist(copy);
    return 0;
  }
  for (plist_elem *e = copy->elems; e && !plist_is_end_marker(e); e = e->next)
    if (elem_prop(e, "TREENUM") && !describe(e)) {
      OKU_LOG(10, LOG_MODULE, 1, "%s", "bad end");
      freelist(copy);
      return 0;
    }
  if (!shown) {
    freelist(copy);
    return 0;
  }
  set_listcont("bkpop_oplst", copy);
  // The cursor is found again by TREENUM in the new rows; when that operation is gone the choice
  // is dropped.
  plist_elem *cur = has_cur_op ? xlefind(shown, cur_op_treenum.c_str(), "TREENUM") : nullptr;
  if (!cur) has_cur_op = false;
  sellist_update("bkpop_op", cur);
  return -1;
}

int alive_item_of(const char *type) {
  // Seven bytes, the terminating zero included: a longer word is another kind.
  return type && std::strncmp(type, "NORMAL", 7) == 0 ? 0 : 1;
}

void set_alive_item(int n) {
  if (is_kept_alive == n) return;
  // On the first call the other entry is taken as the enabled one, so that it gets disabled: n = 0
  // sets 1 here, then bkp_it3 is disabled and bkp_it2 enabled. n has to be 0 or 1, being an index.
  if (is_kept_alive == -1) is_kept_alive = (n + 1) % 2;
  insensitive(alive_item[is_kept_alive]);
  is_kept_alive = n;
  sensitive(alive_item[n]);
}

static int send_oplist() {
  const std::int32_t numbers[] = {bksid, tcp_port};
  return send_job_request(SCREEN, LOG_MODULE, oplist_req, "xi", numbers, nullptr, false);
}

int bkp_oplist(gui_object *, const char *, int, char **) {
  // The result is not tested: the window opens anyway and its timer asks again.
  send_oplist();
  if (!open_screen(SCREEN, nullptr, 0)) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", SCREEN);
    return 0;
  }
  return -1;
}

static void take_answer(gui_object *obj, tsa *answer) {
  if (!tsa_is_live(answer)) return;
  if (answer->argc >= 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    if (answer->argv[0]) {
      // The string now goes with the posted message, so its slot is emptied before tsa_free runs
      // on the answer.
      upost_msg(GM_DSP_MESSAGE, SCREEN, "bkp_bkpwin", 0, reinterpret_cast<std::intptr_t>(answer->argv[0]));
      answer->argv[0] = nullptr;
      answer->types[0] = DTS_NOT_AN_ARG;
    }
  } else if (oplist_req.pending && answer->trans_num == oplist_req.pending->trans_num) {
    const int status = answer_status(answer);
    if (status == 0) {
      plist *ops = take_answer_list(answer, 2);
      // treat_oplist works on its own copy, so the taken list is freed here whether or not it
      // succeeds.
      treat_oplist(ops);
      if (ops) freelist(ops);
      // An answer may come after the window has closed; no timer is set then.
      if (is_shown(SCREEN)) add_timer(obj, POLL_TIMER, POLL_MS, 0);
    } else {
      OKU_LOG(40, LOG_MODULE, 3, "Freeing okubkp_oplist_ptsa on bad result: %d", status);
      remove_timer(obj, POLL_TIMER);
    }
  }
  tsa_free(answer);
}

int bkpop_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (self) has_cur_op = false;
      break;
    case GM_AFTER_INIT:
      if (self) {
        add_timer(obj, POLL_TIMER, POLL_MS, 0);
        setfocus(obj, 1);
      }
      break;
    case GM_TIMER:
      if (self && wparam == POLL_TIMER) send_oplist(); else handled = 0;
      break;
    case GM_SELLIST_MOTION:
      if (src && std::strcmp(src->name, "bkpop_op") == 0) {
        const char *t = elem_prop(sellist_getcurelem("bkpop_op"), "TREENUM");
        has_cur_op = t != nullptr;
        cur_op_treenum = t ? t : "";
      } else {
        handled = 0;
      }
      break;
    case GM_TSA_INFO:
      take_answer(obj, reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), &oplist_req, 1);
      break;
    case GM_DSP_MESSAGE:
      // The text is passed on unfreed, since the monitor's window receives the same pointer.
      upost_msg(GM_DSP_MESSAGE, SCREEN, "bkp_bkpwin", 0, lparam);
      break;
    case GM_OK:
      i_close_screen(obj);
      break;
    case GM_ABORT:
      remove_timer(obj, POLL_TIMER);
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// ---- keep-alive and added savepacks ----

static constexpr const char *MONITOR = "bkp_bkpwin";
static screen_request okubkp_keep_alive_ptsa{"OKUBKP_KEEP_ALIVE", 2, nullptr};
static screen_request okubkp_stop_alive_ptsa{"OKUBKP_STOP_ALIVE", 2, nullptr};
static screen_request okubkp_savepack_ptsa{"OKUBKP_ADD_SAVEPACK", 2, nullptr};
// A request kind sent in the monitor's name has to be listed here, or the two functions below do
// not recognise its answer and its record.
static screen_request *const COMPANIONS[] = {&okubkp_keep_alive_ptsa, &okubkp_stop_alive_ptsa, &okubkp_savepack_ptsa};

static int send_alive(screen_request &kind) {
  const std::int32_t numbers[] = {bksid, tcp_port, static_cast<std::int32_t>(getpid())};
  return send_job_request(MONITOR, LOG_MODULE, kind, "iii", numbers, nullptr, false);
}

int keep_alive(gui_object *, const char *, int, char **) { return send_alive(okubkp_keep_alive_ptsa); }
int stop_alive(gui_object *, const char *, int, char **) { return send_alive(okubkp_stop_alive_ptsa); }

int add_skid_ts(const char *skid) {
  const std::int32_t numbers[] = {bksid, tcp_port};
  const char *texts[] = {skid};
  return send_job_request(MONITOR, LOG_MODULE, okubkp_savepack_ptsa, "iit", numbers, texts, false);
}

bool is_companion_answer(const tsa *answer) {
  for (const screen_request *k : COMPANIONS)
    if (answer && k->pending && k->pending->trans_num == answer->trans_num) return true;
  return false;
}

int companion_request_freed(tsa *record) {
  for (screen_request *k : COMPANIONS)
    if (o3ui_request_freed(MONITOR, record, k, 1)) return -1;
  return 0;
}

static constexpr const char *SPK_SCREEN = "bkpspk_win";

int add_savepack(gui_object *, const char *, int, char **) {
  if (!open_screen(SPK_SCREEN, nullptr, 0)) {
    OKU_LOG(10, LOG_MODULE, 4, "Bad end: %s", SPK_SCREEN);
    return 0;
  }
  return -1;
}

static void take_savepacks(plist *list) {
  plist *shown = get_list_struct("bkpspk_spklist", 0);
  if (!shown) return;
  // The received list is not freed here, so only a copy goes on show. A null or empty list leaves
  // copy null and takes the clearing path below, as does a failed copy.
  plist *copy = list && list->elems ? newlist() : nullptr;
  if (copy && o3ui_copy_list(list, copy)) {
    set_listcont("bkpspk_spklist", copy);
    set_first_value("bkpspk_spkz", "bkpspk_spklist", "SKID");
    return;
  }
  if (copy) freelist(copy);
  razlist(shown);
  set_zonecont("bkpspk_spkz", "");
  if (is_shown(SPK_SCREEN)) {
    char text[DSP_MSG_TEXT_MAX];
    console_text(text, 63);
    xspace(text, "STBKP_NO_SAVEPACK");
    close_screen(SPK_SCREEN);
  }
}

int bkpspk_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (dest == obj) upost_msg(GM_GET_MASTER, SPK_SCREEN, "buffer_savepack", 0, 0); else handled = 0;
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      // Only wparam 4 is taken as the savepack list, for the first answer and for later changes
      // alike.
      if (wparam == 4) take_savepacks(reinterpret_cast<plist *>(lparam));
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      // An empty zone sends nothing and keeps the window.
      if (const char *skid = get_zonecont("bkpspk_spkz"); skid && *skid && add_skid_ts(skid)) i_close_screen(obj);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int bkpop_init() {
  // The registered names differ from the function names in places, such as bkp_add_savepack for
  // add_savepack, so look a handler up by its string.
  add_func("bkp_oplist", bkp_oplist);
  add_func("bkpop_win_proc", bkpop_win_proc);
  add_func("bkp_add_savepack", add_savepack);
  add_func("bkpspk_win_proc", bkpspk_win_proc);
  add_func("bkp_keep_alive", keep_alive);
  add_func("bkp_stop_alive", stop_alive);
  return -1;
}
