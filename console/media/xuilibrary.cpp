// The tape library list window with its status lamp: the libraries of the cache,
// the examination that makes one of them the current library of every library
// window, its start, stop and ping with the re-ping rule, its removal, the module's
// history window and its registrar.
#include "console/media/xuilibrary.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/media/drive.h"
#include "console/media/xuilibrary_state.h"
#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace xuilib {
// Result list of the last good examination; lib_take_examination frees it and puts the new list in
// its place. Text pointers read from it, such as LIBID or NAME, die at that moment, so none may be
// kept for use after a later answer. It starts null, hence the NO LIBRARY checks.
plist *pcurrentinfo = nullptr;
// Kept as text because the list elements are replaced on a refresh: show_libraries passes this
// name to media_show_list to find the current library again in the new list.
char lib_name[1024] = "";
// Prefix of the window that asked for the examination; main_answer compares it to choose which
// window to initialise. It holds 15 characters, and the longest prefix compared there, such as
// libdrvlst_, has 10.
char calling_prefix[16] = "";
// State as lib_lamp_of normalises it: lib_startstop sends a stop at 1, a start at 0 and nothing at
// 2.
int lib_is_on = 0;
// Set to -5 after a stop and to 5 after a start, so the type must stay signed; plain char is
// unsigned on some platforms.
signed char ping_count = 0;
// Nonzero from GM_INIT to GM_CLOSE of the list window. While it is 0, arriving library lists are
// not shown and no ping timer is armed.
unsigned char opened = 0;
unsigned char in_creation = 0;
int nb_labels = 0;
int got_modif = 0;
}  // namespace xuilib

// Screens are told apart by address, since lib_take_answer tests for &LIBMAIN, so callers must
// pass these objects and not copies of them.
const media_screen LIBMAIN{"libmain_win", LIB_MODULE, "libmain_histo", "libmainhst_histo", "libmainhst_histolst",
                           LIB_DEPARTURES};
const media_screen LIBSHOW{"libshow_win", LIB_MODULE, "libmain_histo", "libmainhst_histo", "libmainhst_histolst",
                           LIB_DEPARTURES};
const media_screen LIBSLTOPT{"libsltopt_win", LIB_MODULE, "libsltopt_histo", "libsltopthst_histo",
                             "libsltopthst_histolst", LIB_DEPARTURES};
const media_screen LIBSLTLST{"libsltlst_win", LIB_MODULE, nullptr, nullptr, nullptr, LIB_DEPARTURES};
const media_screen LIBSLTIO{"libsltio_win", LIB_MODULE, "libsltio_histo", "libsltiohst_histo", "libsltiohst_histolst",
                            LIB_DEPARTURES};
const media_screen LIBDRVOPT{"libdrvopt_win", LIB_MODULE, "libdrvopt_histo", "libdrvopthst_histo",
                             "libdrvopthst_histolst", LIB_DEPARTURES};
const media_screen LIBDRVLST{"libdrvlst_win", LIB_MODULE, "libdrvlst_histo", "libdrvlsthst_histo",
                             "libdrvlsthst_histolst", LIB_DEPARTURES};

// Indexed by lib_kind, and adapt_answer and lib_request_freed turn an entry's address back into
// its kind, so the order here must follow the enumeration. The pending pointer of an entry allows
// one running request per kind. Where the busy text is null, lib_new_request builds one: trans
// "LIB_IMPORT" gives "LIB_IMPORT already running". LIB_MODIFY stands twice because two kinds send
// it, each with its own pending slot and busy text.
media_request lib_kinds[LK_COUNT] = {
    {{"LIB_LIST_TYPE", 2, nullptr}, nullptr},
    {{"LIB_LIST_ONE", 2, nullptr}, nullptr},
    {{"LIB_REMOVE", 2, nullptr}, "library delete already running"},
    {{"LIB_STOP", 2, nullptr}, "library stop already running"},
    {{"LIB_START", 2, nullptr}, "library start is already running"},
    {{"LIB_PING", 2, nullptr}, "library ping is already running"},
    {{"LIB_MODIFY", 2, nullptr}, nullptr},
    {{"LIB_CREATE", 2, nullptr}, "library creation already running"},
    {{"LIB_MODIFY", 2, nullptr}, "No slot selected or library modify transaction already running"},
    {{"LIB_SET_TAPE", 2, nullptr}, "No slot selected or library set tape transaction already running"},
    {{"LIB_WRITE_LABEL", 2, nullptr}, "No slot selected or library write label transaction is already running"},
    {{"LIB_COMP_TAPE", 2, nullptr}, "Compatible tape list transaction already running"},
    {{"LIB_IMPORT", 1, nullptr}, nullptr},
    {{"LIB_EXPORT", 1, nullptr}, nullptr},
    {{"LIB_LOAD", 1, nullptr}, nullptr},
    {{"LIB_UNLOAD", 1, nullptr}, nullptr},
    {{"LIB_LIST_DRIVE", 2, nullptr}, "Drive list transaction already running"},
    {{"LIB_COMP_DRV", 2, nullptr}, "Compatible drive list transaction already running"},
    {{"LIB_MOUNT_DRIVE", 2, nullptr}, "library attach already running"},
    {{"LIB_UNMOUNT_DRIVE", 2, nullptr}, "library detach already running"},
    {{"DRV_CLEAN_DRIVE", 1, nullptr}, "drive clean already running"},
};
// The pending requests under the names the module's windows know them by.
namespace xuilib {
media_request &lib_type_ptsa = lib_kinds[LK_TYPE];
media_request &examine_ptsa = lib_kinds[LK_EXAMINE];
media_request &delete_ptsa = lib_kinds[LK_REMOVE];
media_request &stop_ptsa = lib_kinds[LK_STOP];
media_request &start_ptsa = lib_kinds[LK_START];
media_request &ping_ptsa = lib_kinds[LK_PING];
}  // namespace xuilib

namespace {
constexpr int PING_TIMER = 1;
// The list window opened unseen for a creation asked by the device detection.
bool list_unseen = false;

// The fixed texts of the module state take what fits of a name.
void copy_str(char *to, const char *from, size_t size) {
  // The copy is always terminated: a longer name is cut to size - 1 characters, and null becomes
  // an empty text.
  std::snprintf(to, size, "%s", from ? from : "");
}
}  // namespace

// Screens open inside their parent screen's window: while the list window is
// unseen, the creation window opens in the list window's own parent, and the list
// window is shown when the creation window closes.
std::string lib_creation_parent() { return list_unseen ? media_home_screen(LIBMAIN.window) : ""; }

// Clears the flag before showing the window, so a second call does nothing and lib_creation_parent
// stops naming the outer parent.
void lib_show_list_window() {
  if (!list_unseen) return;
  list_unseen = false;
  if (gui_object *list = name_to_object(LIBMAIN.window, 0)) i_show(list);
}

// ---- shared request handling ----

bool lib_pending(lib_kind kind) { return lib_kinds[kind].req.pending != nullptr; }

// Builds a request without sending it: the caller fills in the arguments, then passes it to
// lib_post or, if an argument fails, to media_discard. Null comes back in two cases: a request of
// this kind is still pending, which rings, or acx_new_trans fails, which shows its error text
// under the given code. A null host selects global_curhost.
tsa *lib_new_request(const media_screen &s, int code, lib_kind kind, const char *trans, int version,
                     const char *host, int argc) {
  media_request &k = lib_kinds[kind];
  if (k.req.pending) {
    media_bell(s, k.busy ? k.busy : (std::string(trans) + " already running").c_str());
    return nullptr;
  }
  tsa *req = acx_new_trans(host ? host : global_curhost, "OKUTRANS", trans, version, argc);
  if (!req) post_dsp_text(s.window, s.window, 'E', s.module, code, trans, acx_errmsg(acx_errno, nlp_errno));
  return req;
}

void lib_post(const media_screen &s, lib_kind kind, tsa *request) { media_post(s, lib_kinds[kind], request); }

// An answer without an integer status as its first argument counts as a failure (-1), so callers
// only have to compare with 0.
int lib_status(const tsa *answer) {
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  return status ? *status : -1;
}

namespace {
// Bridges the media layer's callback to the library's handlers: the real handler travels in the
// data pointer, and the kind is the entry's distance from the start of lib_kinds. An entry outside
// that table would give a meaningless kind.
void adapt_answer(media_request &kind, tsa *answer, media_answer what, void *data) {
  auto handler = reinterpret_cast<lib_answer_fn>(data);
  if (handler) handler(static_cast<lib_kind>(&kind - lib_kinds), answer, what);
}
}  // namespace

// Common entry for the GM_TSA_INFO messages of the windows: it drops an answer that is no longer
// live, treats pings apart, and leaves the rest to media_take_answer, which finds the kind in
// lib_kinds and calls the handler through adapt_answer.
void lib_take_answer(const media_screen &s, tsa *answer, lib_answer_fn handler) {
  if (!tsa_is_live(answer)) return;
  tsa *ping = ping_ptsa.req.pending;
  // A ping is recognised by its transaction number. This branch bypasses media_take_answer, so it
  // must free the answer itself. MA_DONE needs both status 0 and the last flag; an answer with
  // fewer than two arguments is freed without reaching the handler.
  if (&s == &LIBMAIN && ping && answer->trans_num == ping->trans_num) {
    // The pings come every second: their messages stay out of the history.
    if (answer->argc >= 2 && handler)
      handler(LK_PING, answer, lib_status(answer) == 0 && answer->last ? MA_DONE : MA_FAILED);
    tsa_free(answer);
    return;
  }
  media_take_answer(s, 20, answer, lib_kinds, LK_COUNT, adapt_answer, reinterpret_cast<void *>(handler));
}

// Returns the kind whose request was freed, or LK_COUNT when the record belongs to none of them;
// callers must not index lib_kinds with that value. The handled flag receives the result for the
// window procedure.
lib_kind lib_request_freed(const media_screen &s, tsa *record, int *handled) {
  media_request *which = nullptr;
  *handled = media_request_freed(s, record, lib_kinds, LK_COUNT, &which);
  return which ? static_cast<lib_kind>(which - lib_kinds) : LK_COUNT;
}

bool lib_take_examination(tsa *answer) {
  // Everything is checked before the old list is freed, so a failed or malformed answer leaves the
  // former current library in place. The list is the third of exactly three arguments.
  if (lib_status(answer) != 0 || answer->argc != 3 || answer->types[2] != DTS_LIST || !answer->argv[2]) return false;
  freelist(pcurrentinfo);
  pcurrentinfo = media_take_list(answer, 2);
  return true;
}

const char *lib_current_id() { return elem_text(sellist_getcurelem("libmain_sel1"), "LIBID"); }

// Fills both texts in any case; the result is true only if messages 154 and 155 both exist in the
// console table.
bool lib_content_texts(std::string &empty, std::string &other) {
  empty = media_msg(154);
  other = media_msg(155);
  return get_err_msg(nullptr, 154, CONSOLE_TABLE) && get_err_msg(nullptr, 155, CONSOLE_TABLE);
}

// True means the caller may go on: either nothing of this kind was pending or abort_trans accepted
// the abort. On a refusal the abort procedure is cancelled and the request keeps running.
bool lib_ask_abort(const char *window, lib_kind kind, int question) {
  tsa *pending = lib_kinds[kind].req.pending;
  if (!pending) return true;
  if (abort_trans(window, pending, media_msg(question).c_str())) return true;
  cancel_abort_procedure();
  return false;
}

// ---- examination ----

namespace {
tsa *examine_request(const media_screen &s, const char *libid) {
  tsa *req = lib_new_request(s, 60, LK_EXAMINE, "LIB_LIST_ONE", 2, nullptr, 1);
  if (!req) return nullptr;
  if (!media_arg_text(req, 0, libid)) {
    media_discard(req);
    return nullptr;
  }
  lib_post(s, LK_EXAMINE, req);
  return req;
}

const media_screen *screen_of(const char *window) {
  for (const media_screen *s : {&LIBMAIN, &LIBSHOW, &LIBSLTOPT, &LIBSLTLST, &LIBSLTIO, &LIBDRVOPT, &LIBDRVLST})
    if (window && std::strcmp(s->window, window) == 0) return s;
  return nullptr;
}
}  // namespace

// For "libshow_" it reads the selection of "libshow_sel1" and records the prefix. The request is
// posted from LIBMAIN whatever the prefix, so the answer reaches main_answer, which then
// initialises the window the prefix stands for. While an examination runs it returns before
// touching the prefix, so the running one still goes back to its own window.
void lib_start_examine(const char *prefix) {
  if (lib_pending(LK_EXAMINE)) return;
  copy_str(calling_prefix, prefix, sizeof calling_prefix);
  const std::string list = std::string(prefix) + "sel1";
  plist_elem *e = sellist_getcurelem(list.c_str());
  if (!e) return;
  // The other windows read the current library from libmain_sel1 (lib_current_id, drvopt_init,
  // drvlst_init), so a choice made elsewhere must be carried over to that list first.
  if (std::strcmp(prefix, "libmain_") != 0) sellist_setcurelem("libmain_sel1", e);
  const char *name = elem_text(e, "NAME");
  if (name) copy_str(lib_name, name, sizeof lib_name);
  const char *id = elem_text(e, "LIBID");
  if (!name || !id) return;
  examine_request(LIBMAIN, id);
}

// Unlike lib_start_examine it leaves calling_prefix alone and posts from the window's own screen,
// so that window's answer handler must take the examination. An unknown window name sends nothing.
void lib_start_examine_for(const char *window) {
  if (lib_pending(LK_EXAMINE)) return;
  const media_screen *s = screen_of(window);
  const char *id = lib_current_id();
  if (!s || !id) return;
  examine_request(*s, id);
}

void lib_sellist_update(const char *list) { sellist_update(list, sellist_getcurelem("libmain_sel1")); }

// The name is saved before the cache is invalidated, because show_libraries needs it when the new
// list arrives. With no current library the earlier name stays.
void lib_refresh() {
  if (const char *name = elem_text(sellist_getcurelem("libmain_sel1"), "NAME"))
    copy_str(lib_name, name, sizeof lib_name);
  upost_msg(GM_INVALIDATE_CACHE, LIBMAIN.window, "buffer_device", 0, 0);
}

// ---- lamp, start, stop, ping ----

namespace {
void lib_set_status(int state) {
  // An unchanged state leaves the button alone, which matters as pings may repeat every second.
  // The kept value comes from the lamp and not from the argument: an unknown state such as 7 is
  // stored as 0.
  if (state == lib_is_on) return;
  const lib_lamp lamp = lib_lamp_of(state);
  lib_is_on = lamp.state;
  button_set_tip("libmain_status", media_msg(lamp.tip).c_str());
  change_buttonimage("libmain_status", lamp.image);
}

// Only while the window is open: a ping answered after its closing arms nothing, or
// the closed window would go on pinging.
void arm_ping_timer() {
  if (!opened) return;
  if (gui_object *w = name_to_object(LIBMAIN.window, 0)) add_timer(w, PING_TIMER, 1000, 0);
}

// A request on the current library's id (LIB_REMOVE, LIB_STOP, LIB_START, LIB_PING).
bool on_current(lib_kind kind) {
  const char *id = list_text(pcurrentinfo, "LIBID");
  if (!pcurrentinfo || !id) {
    media_bell(LIBMAIN, "NO LIBRARY");
    return false;
  }
  tsa *req = lib_new_request(LIBMAIN, 50, kind, lib_kinds[kind].req.trans, 2, nullptr, 1);
  if (!req) return false;
  if (!media_arg_text(req, 0, id)) {
    media_discard(req);
    return false;
  }
  lib_post(LIBMAIN, kind, req);
  return true;
}

void lib_ping() { on_current(LK_PING); }

// With no name in the current library there is nothing to ask about, and the action counts as
// refused.
bool confirmed(int question, const char *help) {
  const char *name = list_text(pcurrentinfo, "NAME");
  if (!name) return false;
  return gui_askok(media_msg(question, name).c_str(), help) != 0;
}
}  // namespace

int lib_delete() {
  if (!pcurrentinfo) {
    media_bell(LIBMAIN, "NO LIBRARY");
    return 0;
  }
  // Tested before the question so that the user does not confirm a removal that lib_new_request
  // would then refuse. The function returns -1 when the request was posted and 0 otherwise.
  if (lib_pending(LK_REMOVE)) {
    media_bell(LIBMAIN, delete_ptsa.busy);
    return 0;
  }
  if (!confirmed(116, "REMOVE_LIBRARY")) return 0;
  return on_current(LK_REMOVE) ? -1 : 0;
}

// One button serves both directions, chosen by the last state a ping reported. Only the stop asks
// for confirmation.
int lib_startstop() {
  if (lib_is_on == 1) {
    if (!pcurrentinfo) {
      media_bell(LIBMAIN, "NO LIBRARY");
      return 0;
    }
    if (lib_pending(LK_STOP)) {
      media_bell(LIBMAIN, stop_ptsa.busy);
      return 0;
    }
    if (!confirmed(117, "STOP_DEVICE")) return 0;
    return on_current(LK_STOP) ? -1 : 0;
  }
  if (lib_is_on == 0) return on_current(LK_START) ? -1 : 0;
  return 0;
}

// ---- the list window ----

namespace {
// An empty list is recognised by no element carrying LIBID; the buttons that need a library are
// then switched off.
void show_libraries(plist *list) {
  plist_elem *current = media_show_list("lib_lst", "libmain_sel1", list, lib_name);
  plist *shown = get_list_struct("lib_lst", 0);
  if (shown && xefirstelm(shown, "LIBID")) {
    media_right("LIB_CREATE", {"libmain_item2", "libmain_create"});
    media_right("LIB_REMOVE", {"libmain_item3", "libmain_delete"});
    // The lamp button both starts and stops, so it needs the rights to both transactions; with
    // only one of them it is shown off and disabled.
    if (gui_validate_transaction("LIB_STOP", 0) && gui_validate_transaction("LIB_START", 0)) {
      sensitive("libmain_status");
    } else {
      change_buttonimage("libmain_status", "led-off.rgb");
      insensitive("libmain_status");
    }
    sensitive("libmain_sel2");
  } else {
    insensitive("libmain_item3");
    insensitive("libmain_sel2");
    change_buttonimage("libmain_status", "led-off.rgb");
    insensitive("libmain_status");
  }
  // During a creation the options window shows its own library list, which must follow the same
  // current element.
  if (in_creation && is_shown("libshow_sel1")) sellist_update("libshow_sel1", current);
}

// Handles the answers posted from LIBMAIN. An examination drives the most: it replaces
// pcurrentinfo, pings the library for its lamp, then initialises the window named by
// calling_prefix; with "libmain_" no other window is touched.
void main_answer(lib_kind kind, tsa *answer, media_answer what) {
  const bool ok = lib_status(answer) == 0;
  switch (kind) {
    case LK_TYPE:
      if (!ok) break;
      if (plist *types = media_take_list(answer, 2)) {
        set_listcont("libshow_libtype_lst", types);
        libshow_types_arrived();
      }
      break;
    case LK_EXAMINE:
      if (!lib_take_examination(answer)) break;
      lib_ping();
      ping_count = 0;
      if (std::strcmp(calling_prefix, "libshow_") == 0)
        libshow_init();
      else if (std::strcmp(calling_prefix, "libdrvlst_") == 0)
        drvlst_init();
      else if (std::strcmp(calling_prefix, "libsltlst_") == 0)
        libsltlst_init();
      break;
    case LK_REMOVE:
    case LK_CREATE:
      if (what == MA_DONE) lib_refresh();
      break;
    case LK_MODIFY:
      if (ok) lib_start_examine("libmain_");
      break;
    case LK_STOP:
      // Only the last answer of a stop matters. The first ping then waits for the timer, whereas a
      // finished start pings at once.
      if (!answer->last) break;
      arm_ping_timer();
      ping_count = -5;
      break;
    case LK_START:
      if (!answer->last) break;
      lib_ping();
      ping_count = 5;
      break;
    case LK_PING: {
      auto *state = static_cast<std::int32_t *>(media_answer_arg(answer, 2, DTS_INT4));
      // A success without the state is a failed ping: the lamp stays, nothing re-arms.
      if (what != MA_DONE || !state) break;
      lib_set_status(*state);
      // This keeps the ping cycle alive: the timer sends a ping, and its answer arms the timer
      // again as long as lib_reping agrees. lib_set_status must come first, because the rule uses
      // the new lamp state.
      if (lib_reping(ping_count, lib_is_on)) arm_ping_timer();
      break;
    }
    default:
      break;
  }
}

// Tells whether the list window may close. Creation, modification, removal, stop and start each
// need the user's consent to be aborted, and one refusal keeps the window open.
bool abort_pending(gui_object *) {
  if (!lib_ask_abort(LIBMAIN.window, LK_CREATE, 162)) return false;
  // A running examination is aborted without a question, but false is returned, so this abort ends
  // the examination only and the window stays.
  if (tsa *exam = examine_ptsa.req.pending) {
    abort_trans(LIBMAIN.window, exam, nullptr);
    return false;
  }
  constexpr std::pair<lib_kind, int> ASKED[] = {{LK_MODIFY, 163}, {LK_REMOVE, 164}, {LK_STOP, 165}, {LK_START, 166}};
  for (const auto &[kind, question] : ASKED)
    if (!lib_ask_abort(LIBMAIN.window, kind, question)) return false;
  // Pings are dropped without asking, and only once every question has been accepted.
  if (tsa *ping = ping_ptsa.req.pending) abort_trans(LIBMAIN.window, ping, nullptr);
  return true;
}
}  // namespace

int libmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(LIBMAIN, dest)) {
        handled = 0;
        break;
      }
      // Must be set before the first library list arrives, since GM_INFO_MASTER ignores lists
      // while it is 0.
      opened = 0xFF;
      gui_razlist("libmainhst_histolst");
      if (oto_to_creation) {
        dont_show_now(obj);
        list_unseen = true;
      }
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (!media_is_self(LIBMAIN, dest)) break;
      // Starts the fill of the window: the cache is invalidated here, and the libraries come back
      // later through GM_INFO_MASTER or GM_MASTER_HAS_CHANGED to show_libraries.
      lib_refresh();
      if (!lib_pending(LK_TYPE))
        if (tsa *req = lib_new_request(LIBMAIN, 20, LK_TYPE, "LIB_LIST_TYPE", 2, nullptr, 0))
          lib_post(LIBMAIN, LK_TYPE, req);
      if (oto_to_creation) lib_create();
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 2 && opened) show_libraries(reinterpret_cast<plist *>(lparam));
      break;
    case GM_SELLIST_ACTIVATE:
      if (media_from(src, "libmain_sel1")) open_screen(LIBSHOW.window, nullptr, 1);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "libmain_sel1"))
        lib_start_examine("libmain_");
      else
        handled = 0;
      break;
    case GM_SELLIST_DELETE:
      if (media_from(src, "libmain_sel1") && gui_validate_transaction("LIB_REMOVE", 0)) lib_delete();
      break;
    case GM_REFRESH:
      lib_refresh();
      break;
    case GM_TIMER:
      if (wparam == PING_TIMER) lib_ping();
      break;
    case GM_DSP_MESSAGE:
      if (!media_is_self(LIBMAIN, dest)) {
        handled = 0;
        break;
      }
      media_show_dsp(LIBMAIN, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO:
      lib_take_answer(LIBMAIN, reinterpret_cast<tsa *>(lparam), main_answer);
      break;
    case GM_TSA_FREE:
      lib_request_freed(LIBMAIN, reinterpret_cast<tsa *>(lparam), &handled);
      break;
    case GM_OK:
      close_screen(LIBMAIN.window);
      break;
    case GM_CLOSE:
      // Clearing the flag covers a ping still under way, whose answer could otherwise arm the
      // timer again after its removal.
      opened = 0;
      remove_timer(obj, PING_TIMER);
      break;
    case GM_ABORT:
      if (abort_pending(obj)) i_close_screen(obj);
      break;
    default:
      handled = 0;
  }
  return media_return(LIBMAIN, handled, msg, src, dest, wparam, lparam);
}

// Serves five history windows: library_init registers it for the list, slot options, transfer,
// drive options and drive list histories.
int libmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  static const media_screen HIST{"libmainhst_win", LIB_MODULE, nullptr, nullptr, nullptr, 0};
  OKU_LOG(40, LIB_MODULE, 1, "%s. Entering", "libmainhst_win_proc");
  return media_hst_win_proc(HIST, obj, msg, src, dest, wparam, lparam);
}

// Binds the names the GUI looks up to their functions. The names are not always those of the
// functions: libdrvopt_attach runs drive_attach. A handler added to the module must be registered
// here to be found by name.
int library_init() {
  add_func("library_create", lib_create);
  add_func("library_delete", lib_delete);
  add_func("library_startstop", lib_startstop);
  add_func("libsltopt_set_tape", libsltopt_set_tape);
  add_func("libsltopt_unset_tape", libsltopt_unset_tape);
  add_func("libsltio_import", libsltio_import);
  add_func("libsltio_export", libsltio_export);
  add_func("libsltio_load", libsltio_load);
  add_func("libsltio_unload", libsltio_unload);
  add_func("libsltopt_write_label", libsltopt_write_label);
  add_func("libdrvopt_attach", drive_attach);
  add_func("libdrvopt_detach", libdrvopt_detach);
  add_func("libdrvopt_clean", libdrvopt_clean);
  add_func("libdrvopt_win_proc", libdrvopt_win_proc);
  add_func("libdrvlst_win_proc", libdrvlst_win_proc);
  add_func("libsltopt_win_proc", libsltopt_win_proc);
  add_func("libsltlst_win_proc", libsltlst_win_proc);
  add_func("libsltio_win_proc", libsltio_win_proc);
  add_func("libsltopthst_win_proc", libmainhst_win_proc);
  add_func("libsltiohst_win_proc", libmainhst_win_proc);
  add_func("libdrvopthst_win_proc", libmainhst_win_proc);
  add_func("libdrvlsthst_win_proc", libmainhst_win_proc);
  add_func("libmain_win_proc", libmain_win_proc);
  add_func("libmainhst_win_proc", libmainhst_win_proc);
  add_func("libshow_win_proc", libshow_win_proc);
  return -1;
}
