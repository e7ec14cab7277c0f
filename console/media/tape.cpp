// The tape list window and the tape actions: all tapes from the tape cache or one
// pool's tapes asked for by the window, recycling and deleting the selected tapes,
// the journal of a tape and dragging tapes onto a drop target.
#include "console/media/tape.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "console/framework/xdnd.h"
#include "console/media/media_screen.h"
#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

// Set by the journals' module; a weak reference so that the tapes build before it.
int open_tape_history(const char *tape_name) __attribute__((weak));

char *tp_pool_id = nullptr;
char *tp_pool_name = nullptr;
const char *tp_main_list = "tpmain_sel1_lst";
const char *tp_main_sellist = "tpmain_sel1";
const char *tp_main_window = "tpmain_win";
tsa *tape_dnd_ptsa = nullptr;

namespace {

constexpr int MODULE = 1434;
constexpr media_screen MAIN_WIN{"tpmain_win", MODULE, "tpmain_histo", "tpmainhst_histo", "tpmainhst_histolst",
                                SD_NO_WAIT_POINTER};
constexpr media_screen DELETE_WIN{"tpdelete_win", MODULE, nullptr, nullptr, nullptr, SD_NO_WAIT_POINTER};
constexpr media_screen HIST_WIN{"tpmainhst_win", MODULE, nullptr, nullptr, nullptr, 0};

enum { LIST, RECYCLE, REMOVE, DND, KINDS };
media_request kinds[KINDS] = {
    {{"TP_LIST_BY_POOL", 2, nullptr}, nullptr},
    {{"TP_RECYCLE", 2, nullptr}, "tape recycle already running"},
    {{"TP_REMOVE", 2, nullptr}, "tape delete already running"},
    {{"DRAG_DROP_GEN", 1, nullptr}, nullptr},
};

constexpr size_t NAME_MAX_LEN = 1023;  // what the remembered name kept of old
std::string tp_name;
bool created_several = false;

// The pending requests of the creation, modification and examine windows, which
// keep the list window from closing on OK.
tsa *create_ptsa = nullptr;
tsa *modify_ptsa = nullptr;
tsa *mod_info_ptsa = nullptr;
tsa *tp_type_ptsa = nullptr;
tsa *examine_ptsa = nullptr;

void set_context(const char *list, const char *sellist, const char *window) {
  tp_main_list = list;
  tp_main_sellist = sellist;
  tp_main_window = window;
}
void main_context() { set_context("tpmain_sel1_lst", "tpmain_sel1", "tpmain_win"); }

// Opens a window of the tapes; under a modal screen its shell takes input too.
int tp_open(const char *window) {
  if (!open_screen(window, nullptr, 1)) return 0;
  if (is_in_modal_mode()) {
    const std::string shell = std::string(window) + "_shell";
    if (gui_object *o = name_to_object(shell.c_str(), 0)) add_modal_id(o);
  }
  return -1;
}

void tpmain_init() {
  media_right("TP_CREATE", {"tpmain_itemg3", "tpmain_create"});
  media_right("TP_REMOVE", {"tpmain_itemg4", "tpmain_delete"});
  constexpr const char *MENU[][2] = {{"TP_RECYCLE", "tpmain_item3"},   {"TP_MODIFY", "tpmain_item4"},
                                     {"DRV_WRITE", "tpmain_item5"},    {"JRNL_LOAD_LOG", "tpmain_item6"},
                                     {"TP_STATISTICS", "tpmain_item7"}};
  for (const auto &m : MENU) media_menu_right("tpmain_selmenu_lst", m[1], gui_validate_transaction(m[0], 0) != 0);
}

int tp_refresh() {
  gui_razlist("tpmain_sel1_lst");
  sellist_update("tpmain_sel1", nullptr);
  if (!tp_pool_id) {
    upost_msg(GM_INVALIDATE_CACHE, MAIN_WIN.window, "buffer_tape", 0, 0);
    return -1;
  }
  // A newer list replaces one still running: the older answer is no longer shown.
  media_supersede(kinds[LIST]);
  tsa *req = media_new_request(MAIN_WIN, 60, kinds[LIST], 2);
  if (!req) return -1;
  if (!media_arg_int(req, 0, 0) || !media_arg_text(req, 1, tp_pool_id)) {
    media_discard(req);
    return -1;
  }
  media_post(MAIN_WIN, kinds[LIST], req);
  return -1;
}

// Recycling and deleting differ only in their texts, codes and transaction.
struct selected_action {
  media_request &kind;
  int question;
  const char *help;
  int code;
};

int act_on_selected(const selected_action &a) {
  if (a.kind.req.pending) {
    media_bell(MAIN_WIN, a.kind.busy);
    return 0;
  }
  plist *list = get_list_struct(tp_main_list, -1);
  if (!list) return 0;
  if (!firstelem_select(tp_main_sellist)) select_curelem(tp_main_sellist);
  const std::string question = media_msg(a.question);
  if (question.empty() || !gui_askok(question.c_str(), a.help)) return 0;
  plist *ids = mk_select_list(list, "TPID", nullptr, nullptr);
  if (!ids) return 0;
  tsa *req = media_new_request(MAIN_WIN, a.code, a.kind, 1);
  if (!req) {
    freelist(ids);
    return 0;
  }
  media_arg_list(req, 0, ids);
  media_post(MAIN_WIN, a.kind, req);
  return -1;
}

int tp_recycle() { return act_on_selected({kinds[RECYCLE], 4, "RECYCLE_TAPES", 40}); }
int tp_delete() { return act_on_selected({kinds[REMOVE], 5, "REMOVE_TAPES", 50}); }

int tp_history() {
  const char *name = elem_text(sellist_getcurelem(tp_main_sellist), "NAME");
  if (!name || !open_tape_history) return 0;
  return open_tape_history(name);
}

// ---- Registered actions ----

int bef_tp_delete() {
  main_context();
  return tp_delete();
}
int bef_tp_recycle() {
  main_context();
  return tp_recycle();
}
int bef_tp_selectall() {
  main_context();
  return select_all(tp_main_sellist);
}
int bef_tp_deselectall() {
  main_context();
  return deselect_all(tp_main_sellist);
}
int bef_tp_history() {
  main_context();
  return tp_history();
}

// ---- Answers ----

void post_line(const char *line) { post_dsp_line(tp_main_window, MAIN_WIN.window, line); }

void main_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &kinds[DND]) {
    tp_refresh();
    return;
  }
  if (&kind == &kinds[RECYCLE]) {
    auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
    if (status && *status != 0) {
      char line[DSP_MSG_MAX];
      make_dsp_msg(line, 'E', MODULE, 190, "", "%s", "Error recycling tapes ...");
      post_line(line);
    }
    return;
  }
  if (what != MA_DONE) return;
  if (&kind == &kinds[LIST])
    tp_refresh_sel(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
  else if (&kind == &kinds[REMOVE])
    tp_refresh();
}

// An answer of a count the window does not read: console message 18.
bool illegal_count(tsa *answer) {
  if (!tsa_is_live(answer)) return false;
  const bool progress = answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE;
  if (progress || answer->argc == 2 || answer->argc == 3) return false;
  char line[DSP_MSG_MAX];
  if (err_get_message(nullptr, line, 18, CONSOLE_TABLE, answer->trans_name ? answer->trans_name : ""))
    post_line(line);
  tsa_free(answer);
  return true;
}

// The first pending request of the list that has a question: its window, request
// and question code.
struct pending_question {
  tsa *request;
  const char *window;
  int question;
};

}  // namespace

void tp_remember(const char *name, bool several) {
  tp_name = std::string(name ? name : "").substr(0, NAME_MAX_LEN);
  created_several = several;
}

// A cache's list copied into a translation list; a null list leaves it as it was.
static int reset_translation(const char *gui_list, plist *list) {
  if (!list) return 0;
  plist *copy = newlist();
  if (!copy) return 0;
  if (!o3ui_copy_list(list, copy)) {
    freelist(copy);
    return 0;
  }
  return set_listcont(gui_list, copy);  // the copy is the GUI list's either way
}

int tp_reset_pool_lst(plist *list) { return reset_translation("tpmain_pool_lst", list); }
int tp_reset_lib_lst(plist *list) { return reset_translation("tpmain_lib_lst", list); }

plist_elem *tp_reselect(plist *shown) {
  if (!shown || tp_name.empty()) return nullptr;
  if (!created_several) return xlefind(shown, tp_name.c_str(), "NAME");
  created_several = false;
  return xnlefind(shown, tp_name.c_str(), "NAME", static_cast<int>(tp_name.size()));
}

void tp_refresh_sel(plist *list) {
  if (list) {
    plist *copy = newlist();
    if (!copy) return;
    if (!o3ui_copy_list(list, copy)) {
      freelist(copy);
      gui_razlist("tpmain_sel1_lst");
    } else {
      set_listcont("tpmain_sel1_lst", copy);
    }
  } else {
    gui_razlist("tpmain_sel1_lst");
  }
  plist_elem *current = tp_reselect(get_list_struct("tpmain_sel1_lst", 0));
  if (name_to_object("tpmain_sel1", 0)) sellist_update("tpmain_sel1", current);
  unset_wait_pointer(MAIN_WIN.window);
  if (!list || !xefirstelm(list, "NAME")) {
    insensitive("tpmain_itemg4");
    insensitive("tpmain_delete");
    insensitive("tpmain_selmenu");
  } else {
    sensitive("tpmain_itemg4");
    sensitive("tpmain_delete");
    sensitive("tpmain_selmenu");
    tpmain_init();
  }
}

tsa *tape_dnd(const char *list_name, char *target, const char *window) {
  plist *r = newlist();
  if (!r) return nullptr;
  plist *list = get_list_struct(list_name, -1);
  int added = 0;
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) {
    if (!xgetprop(e, "SELECT")) continue;
    const char *id = elem_text(e, "TPID");
    if (!id) continue;
    plist_elem *n = xaddelem(r);
    if (!n || !xmodprop(n, "SRC_ID", id)) {
      freelist(r);
      return nullptr;
    }
    ++added;
  }
  if (!added) {
    freelist(r);
    return nullptr;
  }
  // A drag replaces one still running: its answer only refreshes, as the newer does.
  media_supersede(kinds[DND]);
  tsa *req = xdnd_send(window, "TAPE", r, target);
  if (!req) freelist(r);
  tape_dnd_ptsa = req;
  kinds[DND].req.pending = req;
  return req;
}

int tpmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(MAIN_WIN, dest)) {
        handled = 0;
        break;
      }
      tpmain_init();
      gui_razlist("tpmainhst_histolst");
      break;
    case GM_AFTER_INIT:
      if (!media_is_self(MAIN_WIN, dest)) {
        handled = 0;
        break;
      }
      focus_in_screen(obj);
      tp_refresh();
      break;
    case GM_CLOSE:
      tp_pool_id = nullptr;
      tp_pool_name = nullptr;
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(MAIN_WIN, reinterpret_cast<char *>(lparam));
      break;
    case GM_OK:
      if (!modify_ptsa && !create_ptsa && !kinds[RECYCLE].req.pending && !kinds[REMOVE].req.pending &&
          !mod_info_ptsa && !tp_type_ptsa && !examine_ptsa)
        i_close_screen(obj);
      break;
    case GM_ABORT: {
      const pending_question asks[] = {{modify_ptsa, "tpmodify_win", 12},
                                       {create_ptsa, "tpcreate_win", 13},
                                       {kinds[RECYCLE].req.pending, "tpmain_win", 14},
                                       {kinds[REMOVE].req.pending, "tpmain_win", 15}};
      const pending_question *first = nullptr;
      for (const auto &a : asks)
        if (a.request && !first) first = &a;
      if (first) {
        const std::string text = media_msg(first->question);
        if (text.empty()) {
          handled = 0;
          break;
        }
        if (!abort_trans(first->window, first->request, text.c_str())) {
          cancel_abort_procedure();
          break;
        }
      } else {
        const pending_question quiet[] = {
            {mod_info_ptsa, "tpmodify_win", 0}, {tp_type_ptsa, "tpcreate_win", 0}, {examine_ptsa, "tpexamine_win", 0}};
        for (const auto &q : quiet)
          if (q.request) {
            abort_trans(q.window, q.request, nullptr);
            break;
          }
      }
      i_close_screen(obj);
      break;
    }
    case GM_SELLIST_DONE:
      if (media_from(src, "tpmain_sel1")) {
        set_context("tpmain_sel1_lst", "tpexamine_sel1", "tpexamine_win");
        tp_open("tpexamine_win");
      } else {
        handled = 0;
      }
      break;
    case GM_SELLIST_MOTION:
      if (!media_from(src, "tpmain_sel1")) {
        handled = 0;
        break;
      }
      if (const char *name = elem_text(reinterpret_cast<plist_elem *>(lparam), "NAME")) tp_remember(name, false);
      break;
    case GM_STATE_MODIFIED:
      if (lparam && std::strcmp(reinterpret_cast<const char *>(lparam), "tpmain_select") == 0) {
        if (get_state("tpmain_select") == 1)
          select_all("tpmain_sel1");
        else
          deselect_all("tpmain_sel1");
      } else {
        handled = 0;
      }
      break;
    case GM_SELLIST_DELETE:
      if (media_from(src, "tpmain_sel1") && gui_validate_transaction("TP_REMOVE", 0)) bef_tp_delete();
      break;
    case GM_REFRESH:
      tp_refresh();
      break;
    case GM_DND_INITIATE: {
      char *rest = nullptr;
      auto *content = reinterpret_cast<char *>(lparam);
      if (content && xdnd_get(content, &rest)) tape_dnd("tpmain_sel1_lst", rest, MAIN_WIN.window);
      break;
    }
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 9) tp_refresh_sel(reinterpret_cast<plist *>(lparam));
      break;
    case GM_TSA_FREE: {
      auto *record = reinterpret_cast<tsa *>(lparam);
      const bool drag = record && record == tape_dnd_ptsa;
      handled = media_request_freed(MAIN_WIN, record, kinds, KINDS);
      if (drag && handled) tape_dnd_ptsa = nullptr;
      break;
    }
    case GM_TSA_INFO: {
      auto *answer = reinterpret_cast<tsa *>(lparam);
      if (!illegal_count(answer))
        media_take_answer(MAIN_WIN, 18, answer, kinds, KINDS, main_answer, nullptr);
      break;
    }
    default:
      handled = 0;
  }
  return media_return(MAIN_WIN, handled, msg, src, dest, wparam, lparam);
}

int tpdelete_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  int handled = -1;
  tsa *&pending = kinds[REMOVE].req.pending;
  switch (msg) {
    case GM_ABORT:
      if (pending) {
        const std::string text = media_msg(172);
        if (text.empty()) {
          handled = 0;
          break;
        }
        if (!abort_trans(DELETE_WIN.window, pending, text.c_str())) {
          cancel_abort_procedure();
          break;
        }
      }
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_BUTTON:
      // A press and its release both come here: the release alone acts.
      if (media_from(dest, "tpdelete_ok")) {
        if (wparam == BUTTON_UP) tp_delete();
      } else if (media_from(dest, "tpdelete_cancel")) {
        if (!pending) close_screen(DELETE_WIN.window);
      } else {
        handled = 0;
      }
      break;
    case GM_DSP_MESSAGE:
      upost_msg(GM_DSP_MESSAGE, DELETE_WIN.window, MAIN_WIN.window, wparam, lparam);
      break;
    case GM_INIT: {
      if (!media_is_self(DELETE_WIN, dest)) {
        handled = 0;
        break;
      }
      sellist_update("tpdelete_sel1", sellist_getcurelem("tpmain_sel1"));
      plist *list = get_list_struct(tp_main_list, 0);
      if (!list || !xefirstelm(list, "SELECT")) select_curelem(tp_main_sellist);
      break;
    }
    case GM_OK:
      if (!pending) close_screen(DELETE_WIN.window);
      break;
    default:
      handled = 0;
  }
  return media_return(DELETE_WIN, handled, msg, src, dest, wparam, lparam);
}

static int tpmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                              intptr_t lparam) {
  return media_hst_win_proc(HIST_WIN, obj, msg, src, dest, wparam, lparam);
}

int tape_init() {
  add_func("tape_delete", bef_tp_delete);
  add_func("tape_deselectall", bef_tp_deselectall);
  add_func("tape_recycle", bef_tp_recycle);
  add_func("tape_selectall", bef_tp_selectall);
  add_func("tape_history", bef_tp_history);
  add_func("tpmain_win_proc", tpmain_win_proc);
  add_func("tpdelete_win_proc", tpdelete_win_proc);
  add_func("tpmainhst_win_proc", tpmainhst_win_proc);
  return -1;
}
