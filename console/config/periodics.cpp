// The periodic module as a whole: its state, its requests, the list of periodics
// with the creation and removal of one, the re-run question and the operations
// every periodic window uses; the registrar.
#include "console/config/periodics.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "acx/session.h"
#include "console/config/periodic_rules.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 1425;
static constexpr int CODE_NO_REQUEST = 60;
static constexpr int CODE_BAD_COUNT = 20;

// The record being shown or edited, owned by this module. Replace it through per_set_current,
// which frees the old one; a plain assignment would leak it.
plist *pcurrentinfo = nullptr;
std::string cur_per_name, cur_per_id;
int curlev = 1, maxlev = 0;
bool can_modify = true, createmode = false, createlvlmode = false, cur_per_changed = false;
// These lists belong to the list widgets: the pointers come from get_list_struct and are fetched
// again after each set_listcont here, since the old list may be gone by then.
plist *pperlist = nullptr, *pspklist = nullptr, *pusrlist = nullptr, *ppoollist = nullptr, *pdrklist = nullptr,
      *pschlist = nullptr;

// The entries must stay in the order of the PER_K_ indices: the references below select by index,
// and on_answer and per_request_freed turn an entry's address back into its kind by subtraction.
media_request per_requests[PER_KINDS] = {
    {{"PER_LIST_ALL", 2, nullptr}, nullptr}, {{"PER_CREATE", 2, nullptr}, nullptr},
    {{"PER_REMOVE", 2, nullptr}, nullptr},   {{"PER_MODIFY", 3, nullptr}, nullptr},
    {{"PER_LIST_ONE", 3, nullptr}, nullptr}, {{"PER_REMOVE_LEVEL", 2, nullptr}, nullptr},
};
media_request &list_all_ptsa = per_requests[PER_K_LIST_ALL];
media_request &create_ptsa = per_requests[PER_K_CREATE];
media_request &remove_ptsa = per_requests[PER_K_REMOVE];
media_request &modify_ptsa = per_requests[PER_K_MODIFY];
media_request &list_one_ptsa = per_requests[PER_K_LIST_ONE];
media_request &remove_level_ptsa = per_requests[PER_K_REMOVE_LEVEL];

// The record a PER_CREATE was made from: cleared at its end only while it is still
// the current one.
static plist *creation_record = nullptr;

// ---- windows ----

#define PER_SCREEN(w) media_screen{w, MODULE, nullptr, nullptr, nullptr, SD_ANY_ANSWER}
// The first entry doubles as the fallback of per_screen, so perall_win has to stay at the head.
static constexpr media_screen SCREENS[] = {
    PER_SCREEN("perall_win"),     PER_SCREEN("percreate_win"), PER_SCREEN("perinfo_win"),
    PER_SCREEN("perone_win"),     PER_SCREEN("perconf_win"),   PER_SCREEN("peradv_win"),
    PER_SCREEN("peradv_param_win"), PER_SCREEN("perfile_win"), PER_SCREEN("perper_win"),
    PER_SCREEN("perper_calwin"),  PER_SCREEN("perper_excwin"), PER_SCREEN("perallcal_win"),
};
#undef PER_SCREEN

// Matches by content, not by pointer. A null or unknown name gives the perall_win entry, so
// callers get a usable reference in every case.
const media_screen &per_screen(const char *window) {
  for (const media_screen &s : SCREENS)
    if (window && std::strcmp(s.window, window) == 0) return s;
  return SCREENS[0];
}

// ---- requests ----

namespace {
struct answer_ctx {
  per_done_fn done;
};

// The kind passed in must be an element of per_requests, because its index is computed from its
// address. Outcomes other than MA_DONE do not reach the window's handler, and a window may give no
// handler at all, as percreate_win does.
void on_answer(media_request &kind, tsa *answer, media_answer what, void *data) {
  auto *ctx = static_cast<answer_ctx *>(data);
  if (what == MA_DONE && ctx->done) ctx->done(static_cast<int>(&kind - per_requests), answer);
}

// A request of the kind from the window, with its values; null after the display
// message (or while the kind runs).
tsa *new_request(const char *window, int kind, int argc) {
  return media_new_request(per_screen(window), CODE_NO_REQUEST, per_requests[kind], argc);
}

// The fixed -1 lets callers return the result of post directly as "sent", against 0 for a request
// that was not made.
int post(const char *window, int kind, tsa *req) {
  media_post(per_screen(window), per_requests[kind], req);
  return -1;
}

// A request carrying its own copy of a record.
int send_record(const char *window, int kind, plist *record) {
  tsa *req = new_request(window, kind, 1);
  if (!req) return 0;
  // The request gets a copy, so the caller keeps its record and may change or free it while the
  // request runs. Once media_arg_list has the copy it is no longer freed here; before that, a
  // failure has to release both the copy and the request.
  plist *copy = newlist();
  if (!copy || !copy_list(record, copy)) {
    freelist(copy);
    media_discard(req);
    return 0;
  }
  media_arg_list(req, 0, copy);
  return post(window, kind, req);
}
}  // namespace

// The context lives on the stack, so on_answer must have run by the time media_take_answer
// returns.
int per_take_answer(const char *window, tsa *answer, per_done_fn done) {
  answer_ctx ctx{done};
  return media_take_answer(per_screen(window), CODE_BAD_COUNT, answer, per_requests, PER_KINDS, on_answer, &ctx);
}

// A modification made while another runs waits for that one's end: each request may
// go on a connection of its own, and the server must take them in the order they were
// made (the later one holds the earlier one's changes and more).
namespace {
struct waiting_modify {
  std::string window;
  plist *record = nullptr;  // a copy, owned
};
// A single slot is enough: each modification carries the whole record, so a newer one replaces the
// one still waiting.
waiting_modify next_modify;
}  // namespace

// Releases the ended request and reports its kind, or -1 when it matches none of them. This is
// also the point where a modification held back by per_modify gets sent, so each window that can
// receive GM_TSA_FREE must route it here.
int per_request_freed(const char *window, tsa *record, int &kind) {
  media_request *which = nullptr;
  const int r = media_request_freed(per_screen(window), record, per_requests, PER_KINDS, &which);
  kind = which ? static_cast<int>(which - per_requests) : -1;
  if (kind == PER_K_MODIFY && next_modify.record && !modify_ptsa.req.pending) {
    // The slot is emptied before the send, so anything queued from then on is neither overwritten
    // nor freed by this code. send_record makes its own copy, which is why the waiting one is
    // freed afterwards.
    plist *waiting = std::exchange(next_modify.record, nullptr);
    send_record(next_modify.window.c_str(), PER_K_MODIFY, waiting);
    freelist(waiting);
  }
  return r;
}

// The message handling shared by the window procedures. True means the message was dealt with;
// freed then holds a kind only after GM_TSA_FREE and is -1 otherwise, so a caller can react to the
// end of one particular request.
bool per_window_messages(const media_screen &s, int msg, intptr_t lparam, per_done_fn done, int &freed) {
  freed = -1;
  switch (msg) {
    case GM_DSP_MESSAGE:
      media_show_dsp(s, reinterpret_cast<char *>(lparam));
      return true;
    case GM_TSA_INFO:
      per_take_answer(s.window, reinterpret_cast<tsa *>(lparam), done);
      return true;
    case GM_TSA_FREE:
      per_request_freed(s.window, reinterpret_cast<tsa *>(lparam), freed);
      return true;
    default:
      return false;
  }
}

void per_set_current(plist *record) {
  // The record passed in becomes this module's. Passing the one already current is allowed and
  // only refills the parameters; any other call frees the old record, so pointers into it must not
  // be kept across it.
  if (pcurrentinfo && pcurrentinfo != record) freelist(pcurrentinfo);
  pcurrentinfo = record;
  // The free parameters follow the record, so that a validation never drops
  // them nor takes another level's.
  if (record) peradv_param_fill();
}

int init_perall() {
  // One listing at a time: while one runs, a further call does nothing and returns 0.
  if (list_all_ptsa.req.pending) return 0;
  tsa *req = new_request("perall_win", PER_K_LIST_ALL, 0);
  return req ? post("perall_win", PER_K_LIST_ALL, req) : 0;
}

int percreate() {
  if (!pcurrentinfo) return 0;
  if (!send_record("perall_win", PER_K_CREATE, pcurrentinfo)) return 0;
  // Kept for comparison by address only: when PER_CREATE ends, perall_win_proc drops the current
  // record if it is still this one, and leaves alone a record chosen in the meantime.
  creation_record = pcurrentinfo;
  return -1;
}

// Sends the record, or queues a copy while another modification runs; both give -1. In either case
// cur_per_changed is raised, which is what later lets check_reinit ask its question.
int per_modify(const char *window, plist *record) {
  if (!record) return 0;
  if (modify_ptsa.req.pending) {
    // Sent when the running one ends; a newer change replaces one still waiting.
    plist *copy = newlist();
    if (!copy || !copy_list(record, copy)) {
      freelist(copy);
      return 0;
    }
    // The waiting copy is freed only after the new one has been made in full, so a failed copy
    // leaves the earlier change still queued.
    freelist(next_modify.record);
    next_modify = {window, copy};
  } else if (!send_record(window, PER_K_MODIFY, record)) {
    return 0;
  }
  cur_per_changed = true;
  return -1;
}

int examine_percurlev(const char *window) {
  if (cur_per_name.empty() || cur_per_id.empty()) return 0;
  // Tested before the record is dropped, so a call made while a level is being fetched leaves the
  // current record alone.
  if (list_one_ptsa.req.pending) return -1;
  // From here until a new record is set pcurrentinfo is null, also when the request cannot be
  // made. Code that runs in between has to test it.
  per_set_current(nullptr);
  tsa *req = new_request(window, PER_K_LIST_ONE, 2);
  if (!req) return -1;
  if (!media_arg_text(req, 0, cur_per_id.c_str()) || !media_arg_int(req, 1, curlev)) {
    media_discard(req);
    return -1;
  }
  return post(window, PER_K_LIST_ONE, req);
}

// ---- selections and titles ----

static const char *text_of(plist_elem *e, const char *name) { return elem_text(e, name); }

void perone_get_selected(const char *sellist) {
  plist_elem *e = sellist_getcurelem(sellist);
  const char *lvl = text_of(e, "LVL");
  // No selection means the first level, while a selected line without LVL gives 0, a value for
  // which init_perlev_title sets no title.
  curlev = e ? (lvl ? std::atoi(lvl) : 0) : 1;
  // Carries the selection over to perone_sel1 when it was made in another list; the name test
  // keeps that list from being set from itself.
  if (e && std::strcmp(sellist, "perone_sel1") != 0) sellist_setcurelem("perone_sel1", e);
}

// Copies the selected line's identifier and name into the globals the other windows work from.
// Without a selection it returns 0 and leaves them as they were; a missing property becomes an
// empty text, which examine_percurlev refuses.
int perall_get_selected(const char *sellist) {
  plist_elem *e = sellist_getcurelem(sellist);
  if (!e) return 0;
  const char *id = text_of(e, "PRID"), *name = text_of(e, "NAME");
  // Another periodic's levels are shown from its first: its level count may be
  // below the level the windows showed.
  if (cur_per_id != (id ? id : "")) curlev = 1;
  cur_per_id = id ? id : "";
  cur_per_name = name ? name : "";
  if (std::strcmp(sellist, "perall_sel1") != 0) sellist_setcurelem("perall_sel1", e);
  return -1;
}

void init_perlev_title(const char *window, const char *text) {
  if (cur_per_name.empty() || curlev == 0 || !text) return;
  // When the name is too long for the combined title, the bare text is shown instead.
  if (cur_per_name.size() + std::strlen(text) + 11 < 1024)
    set_screen_title(window, media_msg(138, cur_per_name.c_str(), curlev, text).c_str());
  else
    set_screen_title(window, text);
}

// The prefix is the window's own, so "percreate_" reaches percreate_refresh and, with all set,
// percreate_create and percreate_delete.
void per_insensitive_buttons(const char *prefix, bool all) {
  const std::string p = prefix;
  insensitive((p + "refresh").c_str());
  if (!all) return;
  insensitive((p + "create").c_str());
  insensitive((p + "delete").c_str());
}

void ask_sch_refresh(const char *window) {
  upost_msg(GM_INVALIDATE_CACHE, window, "buffer_sch", 0, 0);
  if (!is_created("perallcal_win")) upost_msg(GM_GET_MASTER, "perallcal_win", "buffer_sch", 0, 0);
}

// Asks whether the periodic may run again today. The question needs a change made since the last
// check, a record with RAN_TODAY and LAST_DAY, and no IGNORE_LAST_DAY yet; when one of these is
// lacking, the change flag is dropped without asking.
void check_reinit() {
  if (!cur_per_changed || cur_per_id.empty() || !pcurrentinfo) {
    cur_per_changed = false;
    return;
  }
  const char *last_day = list_text(pcurrentinfo, "LAST_DAY");
  if (!xlgetprop(pcurrentinfo, "RAN_TODAY") || !last_day || xlgetprop(pcurrentinfo, "IGNORE_LAST_DAY")) {
    cur_per_changed = false;
    return;
  }
  // The slices point into the record's LAST_DAY, so the text is built from them before the record
  // is modified below.
  const last_day_slices s = reinit_slices(last_day);
  const std::string text = media_msg(132, cur_per_name.c_str(), s.year, s.month, s.day);
  if (text.empty()) return;
  if (gui_askok(text.c_str(), "PER_REINIT") && xlmodprop(pcurrentinfo, "IGNORE_LAST_DAY", "1"))
    per_modify("perall_win", pcurrentinfo);
  // Must come after per_modify, which raises the flag again; cleared earlier, the answer itself
  // would count as a change and leave the flag up for the next check.
  cur_per_changed = false;
}

// ---- choice lists ----

void per_choice_list(int kind, plist *list) {
  const char *name = kind == 4 ? "perconf_spklist" : kind == 3 ? "perconf_poollist" : "perconf_drklist";
  const int row = kind == 4 ? 0 : kind == 3 ? 3 : 5;
  // The list passed in stays the sender's: a copy is filtered and given to the widget. A null list
  // leaves the copy empty, which empties the choices.
  plist *copy = newlist();
  if (!copy) return;
  if (list && !o3ui_copy_list(list, copy)) {
    freelist(copy);
    return;
  }
  // The scratch pool is never offered to a level.
  if (kind == 3)
    if (plist_elem *scratch = xlefind(copy, "1", "PLID")) xrmvelem(scratch, copy);
  set_listcont(name, copy);
  // Fetched from the widget after the list was set, so that the global refers to what the widget
  // holds now.
  plist *shown = get_list_struct(name, 0);
  (kind == 4 ? pspklist : kind == 3 ? ppoollist : pdrklist) = shown;
  // The matching row of perconf_win is filled again, because its zone may have been set before the
  // choices arrived. Without choices, a record or a visible window there is nothing to fill.
  if (shown && shown->elems && pcurrentinfo && is_shown("perconf_win")) per_set_zonecont(row);
}

// ---- the list of periodics ----

namespace {

void perall_sensitivity() {
  bool any_id = false;
  // Stops at the first line with a PRID: one is enough to allow a removal, and perdelet refuses a
  // line without it.
  for (plist_elem *e = pperlist ? pperlist->elems : nullptr; e && !any_id; e = e->next)
    any_id = text_of(e, "PRID") != nullptr;
  if (any_id) {
    media_right("PER_REMOVE", {"per_item2", "perall_delete"});
    sensitive("perall_sel2");
  } else {
    for (const char *o : {"per_item2", "perall_delete", "perall_sel2"}) insensitive(o);
  }
}

// Runs when a request has ended well. Creation and removal do not edit the list on screen but ask
// for it again; a removal also refreshes the scheduled runs.
void perall_done(int kind, tsa *answer) {
  if (kind == PER_K_LIST_ALL) {
    plist *list = media_take_list(answer, 2);
    if (list)
      set_listcont("per_list", list);
    else
      gui_razlist("per_list");
    // Fetched before the selection and the sensitivity are worked out, as both walk pperlist and
    // the list just set has replaced the old one.
    pperlist = get_list_struct("per_list", 0);
    // The selection is found again by name. percreat stores the new name in cur_per_name, so the
    // listing that follows a creation can select the new periodic.
    plist_elem *current = !cur_per_name.empty() && pperlist ? xlefind(pperlist, cur_per_name.c_str(), "NAME") : nullptr;
    sellist_update("perall_sel1", current);
    perall_sensitivity();
    set_keyboardfocus("perall_sel1");
  } else if (kind == PER_K_REMOVE) {
    init_perall();
    ask_sch_refresh("perall_win");
  } else if (kind == PER_K_CREATE) {
    init_perall();
  }
}

}  // namespace

int perall_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  const media_screen &s = per_screen("perall_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, perall_done, freed)) {
    // Reached when the request is released, whatever its answer was, so a failed creation leaves
    // creation mode too.
    if (freed == PER_K_CREATE) {
      if (pcurrentinfo && pcurrentinfo == creation_record) per_set_current(nullptr);
      creation_record = nullptr;
      createmode = false;
    }
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      // Cleared before the listing is requested, so that the first list opens without a periodic
      // carried over from an earlier use.
      cur_per_name.clear();
      init_perall();
      can_modify = gui_validate_transaction("PER_MODIFY", 0) != 0;
      media_right("PER_CREATE", {"per_item1", "perall_create"});
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(s, dest)) {
        upost_msg(GM_REFRESH, "perall_win", "perallcal_win", 0, 0);
        upost_msg(GM_GET_MASTER, "perall_win", "buffer_savepack", 0, 0);
      }
      break;
    case GM_REFRESH:
      init_perall();
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      if (media_from(src, "perall_sel1") && !cur_per_name.empty() && !cur_per_id.empty())
        open_screen("perone_win", nullptr, 1);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // Keeps cur_per_name and cur_per_id in step with the cursor, which is what the activation
      // case above relies on when it opens perone_win.
      if (media_from(src, "perall_sel1")) perall_get_selected("perall_sel1");
      break;
    case GM_SELLIST_DELETE:
      // The right is tested here because perdelet does not test it itself.
      if (media_from(src, "perall_sel1") && gui_validate_transaction("PER_REMOVE", 0)) perdelet();
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 4) per_choice_list(4, reinterpret_cast<plist *>(lparam));
      break;
    case GM_ABORT:
    case GM_OK:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// ---- creation ----

static bool holds_blank(const char *name) {
  for (const char *p = name; *p; ++p)
    if (std::isspace(static_cast<unsigned char>(*p))) return true;
  return false;
}

static int refuse_name(int code, const char *key) {
  xspace(media_msg(code).c_str(), key);
  set_keyboardfocus("percreate_name");
  return 0;
}

// Starts a creation locally: the record is built and made current, then perone_win opens on it.
// Nothing goes to the server until percreate posts it. A refused name puts the focus back in the
// zone and leaves the window open.
static int percreat() {
  const char *name = get_zonecont("percreate_name");
  if (!o3_valid_zone_content(name)) {
    set_keyboardfocus("percreate_name");
    return 0;
  }
  if (holds_blank(name)) return refuse_name(57, "INVALID_NAME");
  // Checks against the list already loaded; when there is none, the test is skipped.
  plist *known = get_list_struct("per_list", 0);
  if (known && xlefind(known, name, "NAME")) return refuse_name(58, "NAME_USED");
  plist *record = newlist();
  if (!record) return 0;
  cur_per_name = name;
  const char *owner = Gsession_login ? Gsession_login : "";
  const std::pair<const char *, const char *> props[] = {{"NAME", name},   {"NB_LEVEL", "1"},
                                                         {"LEVEL", "1"},   {"OWNER", owner},
                                                         {"DO_EMAIL", "1"}, {"BKP_ACTIVE", "ACTIVE"}};
  // The zone's text is read before the window closes.
  for (const auto &[prop, value] : props)
    if (!xlmodprop(record, prop, value)) {
      freelist(record);
      return 0;
    }
  // Ownership passes here, so the record must not be freed by this function any more. createmode
  // is set next, ahead of the opening of perone_win, so that the window starts with it already
  // true.
  per_set_current(record);
  createmode = true;
  close_screen("percreate_win");
  open_screen("perone_win", nullptr, 1);
  return -1;
}

void per_cancel_creation() {
  per_set_current(nullptr);
  createmode = false;
  close_screen("perone_win");
  // percreat had put the abandoned name into cur_per_name; this restores name and identifier from
  // the line still selected in the list.
  perall_get_selected("perall_sel1");
}

void per_cancel_addition() {
  createlvlmode = false;
  // Expects maxlev to count the added level already: with 3, both become 2, and that last
  // remaining level is then fetched again.
  maxlev = curlev = maxlev - 1;
  examine_percurlev("perone_win");
}

int percreate_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = per_screen("percreate_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, nullptr, freed)) {
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      set_zonecont("percreate_name", "");
      // The list is there to be read only: it shows the same selection as perall_sel1 but cannot
      // be used to change it.
      insensitive("percreate_sel1");
      sellist_update("percreate_sel1", sellist_getcurelem("perall_sel1"));
      break;
    case GM_AFTER_INIT:
      if (media_is_self(s, dest)) per_insensitive_buttons("percreate_", true);
      focus_in_screen(obj);
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      percreat();
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// ---- removal ----

int perdelet() {
  if (remove_ptsa.req.pending) return 0;
  plist_elem *e = sellist_getcurelem("perall_sel1");
  if (!e) return -1;
  const char *name = text_of(e, "NAME");
  const std::string question = name ? media_msg(61, name) : media_msg(62);
  if (!gui_askok(question.c_str(), "PER_REMOVE")) return -1;
  const char *id = text_of(e, "PRID");
  if (!id) {
    OKU_LOG(10, MODULE, 61, "Bad end: %s", "the periodic has no identifier");
    return 0;
  }
  tsa *req = new_request("perall_win", PER_K_REMOVE, 1);
  if (!req) return 0;
  if (!media_arg_text(req, 0, id)) {
    media_discard(req);
    return 0;
  }
  return post("perall_win", PER_K_REMOVE, req);
}

// ---- registrar ----

int per_init() {
  add_func("peradv_param_win_proc", peradv_param_win_proc);
  add_func("perall_win_proc", perall_win_proc);
  add_func("percreate_win_proc", percreate_win_proc);
  add_func("perdelet", perdelet);
  add_func("perallcal_win_proc", perallcal_win_proc);
  add_func("perinfo_win_proc", perinfo_win_proc);
  add_func("perone_win_proc", perone_win_proc);
  add_func("perone_add", peraddlevel);
  add_func("perone_del", perdellevel);
  add_func("perconf_win_proc", perconf_win_proc);
  add_func("perper_win_proc", perper_win_proc);
  add_func("peradv_win_proc", peradv_win_proc);
  add_func("perfile_win_proc", perfile_proc);
  add_func("perper_calwin_proc", perper_calwin_proc);
  add_func("perper_excwin_proc", perper_excwin_proc);
  add_func("perperexc_del", perperexc_del);
  add_func("perremove_from_list", per_params::remove_from_list);
  add_func("perclean_list", per_params::clean_list);
  add_func("peradd_prop", per_params::add_prop);
  return -1;
}
