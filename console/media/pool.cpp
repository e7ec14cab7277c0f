// The pool screens: the pool list from the pool cache with creation and removal,
// a pool's statistics (its tapes, then their statistics) and its tapes, and the
// module's history.
#include "console/media/pool.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/media/media_screen.h"
#include "console/media/tape.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

constexpr int MODULE = 1427;
// Status lines differ per window, but the pool list, statistics and tapes windows name the same
// history list, so their messages collect in one place.
constexpr media_screen MAIN_WIN{"plmain_win", MODULE, "plmain_histo", "plmainhst_histo", "plmainhst_histolst", 0};
// It has no status line of its own, so pldelete_win_proc hands MAIN_WIN to media_take_answer and
// the messages of a removal appear on the pool list window.
constexpr media_screen DELETE_WIN{"pldelete_win", MODULE, nullptr, nullptr, nullptr, 0};
// With SD_ANY_ANSWER a status 0 answer counts as done even before the last one, which is why
// stat_answer tests the last flag itself for the tape list.
constexpr media_screen STAT_WIN{"plstat_win", MODULE, "plstat_histo", "plmainhst_histo", "plmainhst_histolst",
                                SD_ANY_ANSWER};
constexpr media_screen VIEW_WIN{"plview_win", MODULE, "plview_histo", "plmainhst_histo", "plmainhst_histolst", 0};
constexpr media_screen HIST_WIN{"plmainhst_win", MODULE, nullptr, nullptr, nullptr, 0};

// These index the table below, so a new kind goes before KINDS and its row takes the same
// position.
enum { CREATE, REMOVE, STAT, EXAMINE, KINDS };
media_request kinds[KINDS] = {
    {{"PL_CREATE", 2, nullptr}, "pool creation already running"},
    {{"PL_REMOVE", 2, nullptr}, "pool delete already running"},
    {{"TP_STATISTICS", 2, nullptr}, "pool stat already running"},
    {{"TP_LIST_BY_POOL", 2, nullptr}, nullptr},
};

constexpr size_t NAME_MAX_LEN = 1023;  // what the remembered name kept of old
// These names are references to the pending slots of the table, not copies, so testing one sees at
// once what post_from or media_request_freed did to the slot.
tsa *&create_ptsa = kinds[CREATE].req.pending;
tsa *&delete_ptsa = kinds[REMOVE].req.pending;
tsa *&stat_ptsa = kinds[STAT].req.pending;
tsa *&examine_ptsa = kinds[EXAMINE].req.pending;
// Name of the pool to make current again when a new list arrives. It is kept as text because the
// elements of the old list do not outlive a refresh.
std::string pl_name;
// Tape list of the last finished TP_LIST_BY_POOL answer of the statistics window, owned here until
// stat_get_info gives it to the TP_STATISTICS request.
plist *pcurrentinfo = nullptr;
// Own copies of the pool chosen for removal, made by pl_before_delete. The id later moves into the
// request; the name is dropped as soon as the window title shows it.
char *delete_plid = nullptr;
char *delete_plname = nullptr;
// The pair published to the tape screens: the cache frees its elements at every
// refresh, so the tape window reads copies that live until the next publication.
char *published_id = nullptr;
char *published_name = nullptr;

// Links each zone of the statistics window to a pair of names looked up in the answer. The null
// zone ends the walk in stat_erase_zone, so it must stay last.
constexpr tp_stat_row stat_zonedef[] = {
    {"plstat_bt_total", "BACKUP_TAPE", "TOTAL"},   {"plstat_bt_free", "BACKUP_TAPE", "FREE"},
    {"plstat_bt_inuse", "BACKUP_TAPE", "USED"},    {"plstat_bt_full", "BACKUP_TAPE", "FULL"},
    {"plstat_bt_wornout", "BACKUP_TAPE", "WORN_OUT"}, {"plstat_ms_total", "SPACE", "TOTAL"},
    {"plstat_ms_available", "SPACE", "AVAILABLE"}, {"plstat_ms_used", "SPACE", "USED"},
    {nullptr, nullptr, nullptr},
};

// A null name becomes the empty text, which means that no pool is made current at the next
// refresh.
void remember(const char *name) { pl_name = std::string(name ? name : "").substr(0, NAME_MAX_LEN); }

void free_text(char *&text) { session_set_text(text, nullptr); }

// Posts a filled record from the window that takes its answers, the wait pointer
// on another window (or none).
void post_from(const char *from, const char *wait_on, media_request &kind, tsa *request) {
  if (wait_on) set_wait_pointer(wait_on);
  // The slot is filled before the message is posted, so the record is already known as pending
  // when its answers or its GM_TSA_FREE come back.
  kind.req.pending = request;
  upost_msg(GM_TSA_INIT, from, "router_win", 0, reinterpret_cast<intptr_t>(request));
}

int open_window(const char *name) {
  // Menu and button functions return this value: -1 when the work was done, 0 when it was not.
  if (open_screen(name, nullptr, 1)) return -1;
  OKU_LOG(10, MODULE, 1, "Bad end: cannot open %s", name);
  return 0;
}

// ---- The pool list ----

void pl_refresh() {
  // The pointer stays until pl_refresh_sel takes it off, when plmain_win_proc receives a pool list
  // with GM_INFO_MASTER or GM_MASTER_HAS_CHANGED.
  set_wait_pointer(MAIN_WIN.window);
  upost_msg(GM_INVALIDATE_CACHE, MAIN_WIN.window, "buffer_pool", 0, 0);
}

void pl_refresh_sel(plist *list) {
  media_show_list("plmain_sel1_lst", "plmain_sel1", list, pl_name);
  unset_wait_pointer(MAIN_WIN.window);
}

void plmain_init() {
  media_right("PL_CREATE", {"plmain_itemg3", "plmain_create"});
  media_right("PL_REMOVE", {"plmain_itemg4", "plmain_delete"});
  media_menu_right("plmain_selmenu_lst", "plmain_item4", gui_validate_transaction("TP_STATISTICS", 0) != 0);
}

// Publishes the current pool to the tape screens through tp_pool_id and tp_pool_name, then opens
// their window. Without a current pool nothing is published and no window opens.
int pl_manage() {
  plist_elem *current = sellist_getcurelem("plmain_sel1");
  const char *id = elem_text(current, "PLID");
  const char *name = elem_text(current, "NAME");
  if (!id || !name) {
    OKU_LOG(10, MODULE, 2, "Bad end: %s", "no current pool");
    return 0;
  }
  char *new_id = merge_str(id, nullptr);
  char *new_name = merge_str(name, nullptr);
  // Both copies must exist before the old pair is given up; if one fails, the tape screens keep
  // the pair they had.
  if (!new_id || !new_name) {
    free_text(new_id);
    free_text(new_name);
    return 0;
  }
  // From here until tp_pool_id and tp_pool_name are set again they refer to released texts, so
  // nothing that could read them belongs in between.
  free_text(published_id);
  free_text(published_name);
  published_id = new_id;
  published_name = new_name;
  tp_pool_id = published_id;
  tp_pool_name = published_name;
  return open_window("tpmain_win");
}

int pl_create() {
  // Only the window is opened here; the request is made later by create_pool, which tests the slot
  // again because the two moments are apart.
  if (create_ptsa) {
    media_bell(MAIN_WIN, "pool create already running");
    return 0;
  }
  return open_window("plcreate_win");
}

int pl_before_delete() {
  if (delete_ptsa) {
    media_bell(MAIN_WIN, kinds[REMOVE].busy);
    return 0;
  }
  plist_elem *current = sellist_getcurelem("plmain_sel1");
  const char *id = elem_text(current, "PLID");
  const char *name = elem_text(current, "NAME");
  if (!id || !name) {
    OKU_LOG(10, MODULE, 3, "Bad end: %s", "no current pool");
    return 0;
  }
  // The pool whose PLID is exactly "1" is never offered for removal. The refusal holds even when
  // the catalogue lacks message 87; then it is just silent. An id such as "10" goes on.
  if (std::strcmp(id, "1") == 0) {
    const std::string text = media_msg(87);
    if (!text.empty()) xspace(text.c_str(), "CANT_DELETE_SCRATCH");
    return 0;
  }
  // The texts are copied because the pool list can be refreshed, and its elements freed, while the
  // confirmation window waits for the user.
  free_text(delete_plid);
  free_text(delete_plname);
  delete_plid = merge_str(id, nullptr);
  delete_plname = merge_str(name, nullptr);
  if (!delete_plid || !delete_plname) return 0;
  return open_window(DELETE_WIN.window);
}

int pl_stat() { return open_window(STAT_WIN.window); }
int pl_view_tapes() { return open_window(VIEW_WIN.window); }
int bef_pl_info() { return open_window(HIST_WIN.window); }

// ---- Requests ----

void create_pool() {
  if (kinds[CREATE].req.pending) {
    media_bell(MAIN_WIN, "pool creation already running");
    return;
  }
  plist *list = newlist();
  if (!list) {
    std::fputs("Not enough memory to allocate a list head\n", stderr);
    return;
  }
  constexpr const char *ZONES[][2] = {
      {"plcreate_name", "NAME"}, {"plcreate_owner", "OWNER"}, {"plcreate_comment", "COMMENT"}};
  // Empty zones add no property: with name "daily", owner "root" and no comment, the request
  // carries NAME and OWNER but no COMMENT.
  for (const auto &z : ZONES) {
    const char *content = get_zonecont(z[0]);
    if (content && *content) xlmodprop(list, z[1], content);
  }
  tsa *req = media_new_request(MAIN_WIN, 10, kinds[CREATE], 1);
  // Without a record the list has no other owner and is freed here; after media_arg_list it
  // belongs to the request and must not be freed.
  if (!req) {
    freelist(list);
    return;
  }
  media_arg_list(req, 0, list);
  // The request is posted from plcreate_win, so plcreate_win_proc handles its answers, while the
  // wait pointer goes on the pool list window because this window closes next. The zones must be
  // read before that.
  post_from("plcreate_win", MAIN_WIN.window, kinds[CREATE], req);
  close_screen("plcreate_win");
}

void pl_delete() {
  if (kinds[REMOVE].req.pending) {
    media_bell(DELETE_WIN, kinds[REMOVE].busy);
    return;
  }
  // The id is gone once a request has taken it, so confirming again after that request has ended
  // sends nothing.
  if (!delete_plid) return;
  tsa *req = media_new_request(MAIN_WIN, 50, kinds[REMOVE], 1);
  if (!req) return;
  // The id is moved only after a record was obtained, so a failure before this point leaves it
  // ready for another try. Clearing delete_plid keeps the next pl_before_delete from freeing a
  // text the request owns.
  req->argv[0] = delete_plid;  // the request takes the text over
  req->types[0] = DTS_ASCIIZ;
  delete_plid = nullptr;
  post_from(DELETE_WIN.window, DELETE_WIN.window, kinds[REMOVE], req);
}

// Asks for the tapes of the pool current in the given list, with the answers going to the given
// window. The statistics and tapes windows share this kind, so one listing runs at a time between
// them, and a call during it does nothing, without a bell.
void pl_list_tapes(const char *window, const char *sellist) {
  if (examine_ptsa) return;
  const char *id = elem_text(sellist_getcurelem(sellist), "PLID");
  if (!id) {
    OKU_LOG(10, MODULE, 4, "Bad end: %s", "no current pool");
    return;
  }
  tsa *req = media_new_request(MAIN_WIN, 60, kinds[EXAMINE], 2);
  if (!req) return;
  // Argument 0 is the number 0 and argument 1 a copy of the pool id. If either cannot be made, the
  // record was never posted and has to be discarded here with whatever it already holds.
  if (!media_arg_int(req, 0, 0) || !media_arg_text(req, 1, id)) {
    media_discard(req);
    return;
  }
  post_from(window, nullptr, kinds[EXAMINE], req);
}

// Second step of the statistics: stat_answer calls it once the tape list is complete, and that
// whole list becomes the argument of TP_STATISTICS.
void stat_get_info() {
  if (stat_ptsa) {
    media_bell(STAT_WIN, kinds[STAT].busy);
    return;
  }
  if (!pcurrentinfo) {
    OKU_LOG(10, MODULE, 5, "Bad end: %s", "no tape list");
    return;
  }
  tsa *req = media_new_request(MAIN_WIN, 60, kinds[STAT], 1);
  if (!req) return;
  media_arg_list(req, 0, pcurrentinfo);
  // The request frees the list with its record, so keeping the pointer would make stat_answer free
  // it a second time when the next tape list arrives.
  pcurrentinfo = nullptr;
  post_from(STAT_WIN.window, STAT_WIN.window, kinds[STAT], req);
}

// ---- Statistics and tapes ----

void put_zone(const char *zone, const char *text) { set_zonecont(zone, text); }

void stat_erase_zone() {
  for (const tp_stat_row *r = stat_zonedef; r->zone; ++r) set_zonecont(r->zone, "");
}

void stat_examine_info(plist *stats) {
  // The title needs the name of the current pool; with no pool, or no message 152, neither title
  // nor figures change.
  const char *name = elem_text(sellist_getcurelem("plstat_sel1"), "NAME");
  if (!name) return;
  const std::string title = media_msg(152, name);
  if (title.empty()) return;
  set_screen_title(STAT_WIN.window, title.c_str());
  pl_stat_values(stats, put_zone);
}

// ---- Answers ----

void create_answer(media_request &kind, tsa *, media_answer what, void *) {
  if (&kind != &kinds[CREATE] || what != MA_DONE) return;
  // The pending record is still in its slot while its answer is handled, so the name can be read
  // back from the list that create_pool sent. Remembering it makes the new pool the current one
  // when the refreshed list arrives.
  auto *sent = static_cast<plist *>(kind.req.pending->argv[0]);
  remember(list_text(sent, "NAME"));
  pl_refresh();
}

void delete_answer(media_request &kind, tsa *, media_answer what, void *) {
  // The remembered name may still be that of the removed pool; media_show_list then finds no match
  // and leaves no pool current.
  if (&kind == &kinds[REMOVE] && what == MA_DONE) pl_refresh();
}

// Drives the statistics in two rounds: the tape list answers TP_LIST_BY_POOL and goes straight
// into a TP_STATISTICS request, whose answer fills the zones.
void stat_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  if (&kind == &kinds[EXAMINE] && answer->last) {
    // The list is taken out of the answer because media_take_answer frees the answer after this
    // handler, while the list must last until the next request.
    plist *tapes = media_take_list(answer, 2);
    freelist(pcurrentinfo);
    pcurrentinfo = tapes;
    stat_get_info();
  } else if (&kind == &kinds[STAT]) {
    // Here the list is only borrowed: it is read during this call and freed with the answer.
    stat_examine_info(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
  }
}

void view_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &kinds[EXAMINE] && what == MA_DONE)
    plview_refresh(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
}

// A lone display message of the tapes window goes to the pool list window.
void lone_message_to_main(tsa *answer) {
  // Answers that are no longer live, or that carry more than a single argument, are left to the
  // usual handling.
  if (!tsa_is_live(answer) || answer->argc != 1) return;
  auto *text = static_cast<char *>(media_answer_arg(answer, 0, DTS_DSP_MESSAGE));
  if (text && upost_msg(GM_DSP_MESSAGE, VIEW_WIN.window, MAIN_WIN.window, 0, reinterpret_cast<intptr_t>(text))) {
    // Once posted, the text belongs to the message and media_show_dsp frees it. Blanking the slot
    // keeps the answer from freeing or showing it too; if posting fails, the slot is untouched and
    // the answer still owns the text.
    answer->argv[0] = nullptr;
    answer->types[0] = DTS_NOT_AN_ARG;
  }
}

// Closing a window that asks before aborting its request (167, 168, 169).
int close_asking(gui_object *obj, const char *window, media_request &kind, int question) {
  // With nothing pending the window closes without a question. Otherwise it closes only when
  // abort_trans succeeds: a refusal leaves it open and returns -1, and a missing question text
  // leaves it open and returns 0.
  if (kind.req.pending) {
    const std::string text = media_msg(question);
    if (text.empty()) return 0;
    if (!abort_trans(window, kind.req.pending, text.c_str())) {
      cancel_abort_procedure();
      return -1;
    }
  }
  i_close_screen(obj);
  return -1;
}

int freed(const media_screen &s, intptr_t lparam) {
  return media_request_freed(s, reinterpret_cast<tsa *>(lparam), kinds, KINDS);
}

// The pool lists of the statistics and tapes windows move the pool list along.
void pool_moved(const char *window, const char *sellist, intptr_t lparam) {
  // The pool list is moved first, which also remembers the pool, so a refresh of the main window
  // comes back to the pool being looked at here. A null element leaves it where it was.
  if (auto *e = reinterpret_cast<plist_elem *>(lparam)) plmain_setcurelem(e);
  pl_list_tapes(window, sellist);
}

// A tape's DISP_NAME set as pl_set_disp_names sets it, from the first NAME, THREAD
// and NUM of its chain found in one walk, the text made in a block carved from the
// arena, its record too when the tape has none yet. False as pl_set_disp_names.
bool set_disp_name(plist_elem *e, const char *thread000, xmem_arena *arena) {
  // The first four values index found[]; FIELDS is both their count and the mark for a property of
  // no interest.
  enum { NAME, THREAD, NUM, SHOWN, FIELDS };
  plist_prop *found[FIELDS] = {};
  // The field a property name is, FIELDS for none.
  auto field = [](const char *n) {
    // The first letter rules out most names before a full comparison, since this runs for each
    // property visited on each tape.
    switch (n[0]) {
      case 'N':
        return std::strcmp(n, "NAME") == 0 ? NAME : std::strcmp(n, "NUM") == 0 ? NUM : FIELDS;
      case 'T':
        return std::strcmp(n, "THREAD") == 0 ? THREAD : FIELDS;
      case 'D':
        return std::strcmp(n, "DISP_NAME") == 0 ? SHOWN : FIELDS;
      default:
        return FIELDS;
    }
  };
  // An end marker has no properties for look-ups; xmodprop still sets its own.
  const bool marker = plist_is_end_marker(e);
  int left = FIELDS;
  for (plist_prop *p = marker ? nullptr : e->props; p && left; p = p->next) {
    const int f = field(p->name);
    // The first property of a name wins and later duplicates are ignored; the walk stops early
    // once all four are found.
    if (f != FIELDS && !found[f]) {
      found[f] = p;
      --left;
    }
  }
  const char *name = found[NAME] ? found[NAME]->value : nullptr;
  const char *thread = found[THREAD] ? found[THREAD]->value : nullptr;
  const char *num = found[NUM] ? found[NUM]->value : nullptr;
  plist_prop *shown = found[SHOWN];
  if (thread && std::strcmp(thread, "000") == 0) {
    if (!thread000) return false;
    thread = thread000;
  } else if (thread && !thread000) {
    return false;
  }
  const std::string_view fields[] = {name ? name : "?????", thread ? thread : "?????", num ? num : "?????"};
  // Room for three fields and two tabs. NAME "T1", no THREAD and NUM "7" give 2 + 5 + 1 + 2 = 10
  // characters, so 11 bytes are carved with the ending null.
  const size_t size = fields[0].size() + fields[1].size() + fields[2].size() + 2;
  auto *text = static_cast<char *>(xmem_carve(arena, static_cast<unsigned>(size + 1)));
  if (!text) return false;
  char *at = text;
  for (const std::string_view &f : fields) {
    std::memcpy(at, f.data(), f.size());
    at += f.size();
    *at++ = '\t';
  }
  // The loop writes a tab after the third field as well; that last byte, index 10 in the example,
  // becomes the ending null.
  at[-1] = '\0';
  if (marker) {
    // The text is given back right after xmodprop, whether or not the property could be set.
    const bool set = xmodprop(e, "DISP_NAME", text);
    xmfree(text);
    return set;
  }
  if (shown) {
    // The existing record keeps its place in the chain and only its value is exchanged, so the old
    // value must be freed first.
    if (shown->value) xmfree(shown->value);
    shown->value = text;
    return true;
  }
  // On success the new record owns the text; on failure nobody does, so it is freed below.
  if (xputprop_carved(e, "DISP_NAME", 9, text, arena)) return true;
  xmfree(text);
  return false;
}

// The tapes copied into `copy` with their DISP_NAME, each tape's copy and its
// DISP_NAME made together and carved from one arena; false as pl_set_disp_names
// or when a record cannot be made.
bool copy_with_disp_names(plist *tapes, plist *copy, const char *thread000) {
  xmem_arena arena;
  bool ok = true;
  plist_elem *last = nullptr;
  // The walk stops before an end marker, so the marker is not copied. The first failure ends it
  // and leaves a partial copy, which the caller frees.
  for (plist_elem *e = tapes->elems; ok && e && !plist_is_end_marker(e); e = e->next) {
    last = xpielem_carved(last, copy, &arena);
    ok = last && xelmcpy_carved(last, e, &arena) && set_disp_name(last, thread000, &arena);
  }
  // Closing the arena does not end the life of what was carved from it: the copy goes on into the
  // window's list.
  xmem_arena_close(&arena);
  return ok;
}

}  // namespace

void plview_refresh(plist *tapes) {
  // Without a current pool, or without message 150 for the title, the tapes shown stay as they
  // are.
  const char *name = elem_text(sellist_getcurelem("plview_sel1"), "NAME");
  if (!name) return;
  const std::string title = media_msg(150, name);
  if (title.empty()) return;
  set_screen_title(VIEW_WIN.window, title.c_str());
  if (!tapes) {
    gui_razlist("plview_sel2_lst");
  } else {
    // The window's list takes the elements of the copy only.
    plist *copy = newlist();
    // An empty catalogue text is passed on as null, so set_disp_name refuses tapes that have a
    // THREAD instead of showing a blank.
    const std::string thread000 = media_msg(151);
    if (!copy || !copy_with_disp_names(tapes, copy, thread000.empty() ? nullptr : thread000.c_str())) {
      freelist(copy);
      return;
    }
    // The shown list is emptied only once the full copy is ready, so a failed copy leaves the
    // previous tapes in place.
    gui_razlist("plview_sel2_lst");
    set_listcont("plview_sel2_lst", copy);
  }
  sellist_update("plview_sel2", nullptr);
}

// Changes the tapes in place and stops at the first failure, so earlier tapes keep their new text.
// Unlike the copying walk it visits an end marker too. A null list counts as success.
bool pl_set_disp_names(plist *tapes, const char *thread000) {
  xmem_arena arena;
  bool ok = true;
  for (plist_elem *e = tapes ? tapes->elems : nullptr; ok && e; e = e->next) ok = set_disp_name(e, thread000, &arena);
  xmem_arena_close(&arena);
  return ok;
}

// The caller supplies the function that receives each zone and its text, so the zone table can
// serve without writing to the statistics window itself.
void pl_stat_values(plist *stats, void (*put)(const char *zone, const char *text)) {
  tp_stat_fill(stat_zonedef, stats, put);
}

// Remembering the name along with the move keeps this pool current after the next refresh.
void plmain_setcurelem(plist_elem *elem) {
  sellist_setcurelem("plmain_sel1", elem);
  remember(elem_text(elem, "NAME"));
}

int plmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      // Initialisation messages of child objects travel up to this procedure too; they are
      // returned as not handled.
      if (media_is_self(MAIN_WIN, dest))
        plmain_init();
      else
        handled = 0;
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(MAIN_WIN, dest)) pl_refresh();
      break;
    case GM_REFRESH:
      pl_refresh();
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      // Only lists announced with wparam 3 are shown here; the other announcements are accepted
      // and ignored.
      if (wparam == 3) pl_refresh_sel(reinterpret_cast<plist *>(lparam));
      break;
    case GM_SELLIST_MOTION:
      if (media_from(src, "plmain_sel1"))
        remember(elem_text(reinterpret_cast<plist_elem *>(lparam), "NAME"));
      else
        handled = 0;
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      if (media_from(src, "plmain_sel1")) pl_manage();
      break;
    case GM_SELLIST_DELETE:
      // The right is checked again because the list's own delete message does not pass through the
      // button and menu entry that plmain_init disables.
      if (media_from(src, "plmain_sel1") && gui_validate_transaction("PL_REMOVE", 0)) pl_before_delete();
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(MAIN_WIN, reinterpret_cast<char *>(lparam));
      break;
    case GM_ABORT:
    case GM_OK:
      // A tape listing that still runs is aborted without a question, since no text is passed;
      // only a pending removal makes the user confirm closing.
      if (examine_ptsa) {
        abort_trans(MAIN_WIN.window, examine_ptsa, nullptr);
        i_close_screen(obj);
      } else {
        handled = close_asking(obj, MAIN_WIN.window, kinds[REMOVE], 169);
      }
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return media_return(MAIN_WIN, handled, msg, src, dest, wparam, lparam);
}

int plcreate_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  constexpr media_screen SELF{"plcreate_win", MODULE, nullptr, nullptr, nullptr, 0};
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(SELF, dest)) {
        handled = 0;
        break;
      }
      insensitive("plcreate_sel1");
      // The window shows the pool current in the main list, for information only, as its list is
      // insensitive.
      sellist_update("plcreate_sel1", sellist_getcurelem("plmain_sel1"));
      set_zonecont("plcreate_name", "");
      set_zonecont("plcreate_comment", "");
      // The owner is the login of the session and cannot be edited. Without a login the zone is
      // empty and create_pool leaves OWNER out.
      set_zonecont("plcreate_owner", Gsession_login ? Gsession_login : "");
      insensitive("plcreate_owner");
      set_keyboardfocus("plcreate_name");
      for (const char *b : {"plcreate_refresh", "plcreate_create", "plcreate_delete"}) insensitive(b);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_ZONE_VERIFY:
      if (media_from(src, "plcreate_name")) media_zone_check("plcreate_name");
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      create_pool();
      break;
    case GM_ABORT:
      close_screen(SELF.window);
      break;
    case GM_CLOSE:
      break;
    case GM_TSA_INFO:
      // MAIN_WIN is passed because this window has no status line or history and may already be
      // closed.
      media_take_answer(MAIN_WIN, 20, reinterpret_cast<tsa *>(lparam), kinds, KINDS, create_answer, nullptr);
      break;
    case GM_TSA_FREE: {
      media_request *which = nullptr;
      handled = media_request_freed(MAIN_WIN, reinterpret_cast<tsa *>(lparam), kinds, KINDS, &which);
      // Only the end of the creation record closes the window; a superseded record gives a null
      // kind and leaves it alone.
      if (which == &kinds[CREATE]) close_screen(SELF.window);
      break;
    }
    default:
      handled = 0;
  }
  return media_return(SELF, handled, msg, src, dest, wparam, lparam);
}

int pldelete_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(DELETE_WIN, dest)) {
        handled = 0;
        break;
      }
      insensitive("pldelete_sel1");
      sellist_update("pldelete_sel1", sellist_getcurelem("plmain_sel1"));
      for (const char *b : {"pldelete_refresh", "pldelete_create", "pldelete_delete"}) insensitive(b);
      // The focus starts on the cancel button, so removing the pool takes a deliberate move to
      // another one.
      set_keyboardfocus("pldelete_cancel");
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (delete_plname) {
        const std::string title = media_msg(219, delete_plname);
        if (!title.empty()) set_screen_title(DELETE_WIN.window, title.c_str());
        // The title holds the name from here on, and pl_delete needs only the id.
        free_text(delete_plname);
      }
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      pl_delete();
      break;
    case GM_ABORT:
      close_screen(DELETE_WIN.window);
      break;
    case GM_CLOSE:
      break;
    case GM_TSA_INFO:
      media_take_answer(MAIN_WIN, 20, reinterpret_cast<tsa *>(lparam), kinds, KINDS, delete_answer, nullptr);
      break;
    case GM_TSA_FREE: {
      media_request *which = nullptr;
      // DELETE_WIN is passed, unlike for the answers, because pl_delete put the wait pointer on
      // this window.
      handled = media_request_freed(DELETE_WIN, reinterpret_cast<tsa *>(lparam), kinds, KINDS, &which);
      if (which == &kinds[REMOVE])
        close_screen(DELETE_WIN.window);
      else if (!handled)
        OKU_LOG(10, MODULE, 6, "GOT received an unknown TSA to free");
      break;
    }
    default:
      handled = 0;
  }
  return media_return(DELETE_WIN, handled, msg, src, dest, wparam, lparam);
}

namespace {

// The statistics and tapes windows: a pool list of their own that asks for the
// pool's tapes, and what each makes of the answers.
struct pool_tapes_window {
  const media_screen &s;
  const char *sellist;
  const char *create;
  const char *remove;
  media_request &asks;  // the request that closing aborts after the question
  int question;
  // Extra work at GM_INIT, null when there is none; the statistics window uses it to blank the
  // figures before the first answer.
  void (*init)();
  media_answer_fn answer;
  bool lone_to_main;
};

// Serves both windows: a move in their own pool list asks for that pool's tapes, and the answers
// come back here to w.answer, which shows them or starts the next request.
int pool_tapes_proc(const pool_tapes_window &w, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                    unsigned short wparam, intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(w.s, dest)) {
        handled = 0;
        break;
      }
      sellist_update(w.sellist, sellist_getcurelem("plmain_sel1"));
      if (w.init) w.init();
      insensitive(w.create);
      insensitive(w.remove);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, w.sellist))
        pool_moved(w.s.window, w.sellist, lparam);
      else
        handled = 0;
      break;
    case GM_REFRESH:
      pl_list_tapes(w.s.window, w.sellist);
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(w.s, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO: {
      auto *answer = reinterpret_cast<tsa *>(lparam);
      // This must come before media_take_answer, which shows the messages left in the answer and
      // then frees it.
      if (w.lone_to_main) lone_message_to_main(answer);
      media_take_answer(w.s, 20, answer, kinds, KINDS, w.answer, nullptr);
      break;
    }
    case GM_TSA_FREE:
      handled = freed(w.s, lparam);
      break;
    case GM_ABORT:
    case GM_OK:
      handled = close_asking(obj, w.s.window, w.asks, w.question);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return media_return(w.s, handled, msg, src, dest, wparam, lparam);
}

// The two windows differ in the request that closing asks about: the statistics here, the tape
// listing in the tapes window.
const pool_tapes_window STAT_TAPES{STAT_WIN,    "plstat_sel1",   "plstat_create", "plstat_delete", kinds[STAT],
                                   167,         stat_erase_zone, stat_answer,     false};
const pool_tapes_window VIEW_TAPES{VIEW_WIN,    "plview_sel1", "plview_create", "plview_delete", kinds[EXAMINE],
                                   168,         nullptr,       view_answer,     true};

}  // namespace

int plstat_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  return pool_tapes_proc(STAT_TAPES, obj, msg, src, dest, wparam, lparam);
}

int plview_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  return pool_tapes_proc(VIEW_TAPES, obj, msg, src, dest, wparam, lparam);
}

int plmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  return media_hst_win_proc(HIST_WIN, obj, msg, src, dest, wparam, lparam);
}

// Registers the functions under the names by which the toolkit finds them; a name changed here
// must change wherever it is used.
int pool_init() {
  add_func("pool_create", pl_create);
  // This name leads to the confirmation step; the removal itself is sent by pl_delete from the
  // confirmation window.
  add_func("pool_delete", pl_before_delete);
  add_func("pool_stat", pl_stat);
  add_func("pool_manage_tapes", pl_manage);
  add_func("pool_view_tapes", pl_view_tapes);
  add_func("pool_info", bef_pl_info);
  add_func("plmain_win_proc", plmain_win_proc);
  add_func("plcreate_win_proc", plcreate_win_proc);
  add_func("pldelete_win_proc", pldelete_win_proc);
  add_func("plstat_win_proc", plstat_win_proc);
  add_func("plview_win_proc", plview_win_proc);
  add_func("plmainhst_win_proc", plmainhst_win_proc);
  return -1;
}
