// The tape list window and the tape actions: all tapes from the tape cache or one
// pool's tapes asked for by the window, recycling and deleting the selected tapes,
// the journal of a tape and dragging tapes onto a drop target.
#include "console/media/tape.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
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
#include "guikit/gprogressbar.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gxzinlist.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/dspmsg.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

// Set by the journals' module; a weak reference so that the tapes build before it.
int open_tape_history(const char *tape_name) __attribute__((weak));

// Chooses where the tape list comes from. While it is null, tp_refresh turns to the cache window
// buffer_tape; otherwise it sends TP_LIST_BY_POOL with this identifier. In the creation window a
// non-null value also locks the pool zone and the cleaning toggle and becomes the pool filled in.
// Closing the tape window sets it back to null.
char *tp_pool_id = nullptr;
char *tp_pool_name = nullptr;
// These three change together through set_context: the GUI list holding the tapes, the selection
// list whose current line and selection the actions read, and the window that receives their
// message lines. Code that runs without setting them works on whatever context the previous action
// left.
const char *tp_main_list = "tpmain_sel1_lst";
const char *tp_main_sellist = "tpmain_sel1";
const char *tp_main_window = "tpmain_win";
// The running drag request, held here and in kinds[DND].req.pending. tape_dnd sets both together,
// and the GM_TSA_FREE branch of tpmain_win_proc clears this one.
tsa *tape_dnd_ptsa = nullptr;

namespace {

constexpr int MODULE = 1434;
constexpr media_screen MAIN_WIN{"tpmain_win", MODULE, "tpmain_histo", "tpmainhst_histo", "tpmainhst_histolst",
                                SD_NO_WAIT_POINTER};
constexpr media_screen DELETE_WIN{"tpdelete_win", MODULE, nullptr, nullptr, nullptr, SD_NO_WAIT_POINTER};
constexpr media_screen HIST_WIN{"tpmainhst_win", MODULE, nullptr, nullptr, nullptr, 0};

// Indexes into kinds, so a new enumerator needs its row at the same position in the table. COMP to
// WRITE must stay adjacent and in this range, because label_take_answer searches exactly that span
// for the request an answer belongs to.
enum { LIST, RECYCLE, REMOVE, DND, TYPES, CREATE, LIST_ONE, MODIFY, COMP, HASCART, READ, LABEL_ONE, WRITE, EXAMINE, STAT, KINDS };
// One slot for each kind of request, with its transaction name, its pending request and the text
// used when the operator tries to start it twice. TP_LIST_ONE stands in three rows on purpose: the
// modification, label and examine windows each track their own lookup and can tell their answers
// apart by the slot.
media_request kinds[KINDS] = {
    {{"TP_LIST_BY_POOL", 2, nullptr}, nullptr},
    {{"TP_RECYCLE", 2, nullptr}, "tape recycle already running"},
    {{"TP_REMOVE", 2, nullptr}, "tape delete already running"},
    {{"DRAG_DROP_GEN", 1, nullptr}, nullptr},
    {{"TP_LIST_TYPE", 2, nullptr}, nullptr},
    {{"TP_CREATE", 2, nullptr}, "tape create already running"},
    {{"TP_LIST_ONE", 2, nullptr}, nullptr},
    {{"TP_MODIFY", 2, nullptr}, "tape modify already running"},
    {{"TP_COMP_DRIVE", 2, nullptr}, nullptr},
    {{"DRV_HASCART", 2, nullptr}, nullptr},
    {{"DRV_READ", 2, nullptr}, nullptr},
    {{"TP_LIST_ONE", 2, nullptr}, nullptr},
    {{"DRV_WRITE", 2, nullptr}, nullptr},
    {{"TP_LIST_ONE", 2, nullptr}, "tape examine already running"},
    {{"TP_STATISTICS", 2, nullptr}, nullptr},
};
// References into the table, not copies: setting kinds[CREATE].req.pending is visible through
// create_ptsa at once, and the reverse. The same holds for the other references of this kind
// below.
tsa *&create_ptsa = kinds[CREATE].req.pending;
tsa *&modify_ptsa = kinds[MODIFY].req.pending;
tsa *&mod_info_ptsa = kinds[LIST_ONE].req.pending;
tsa *&tp_type_ptsa = kinds[TYPES].req.pending;

constexpr size_t NAME_MAX_LEN = 1023;  // what the remembered name kept of old
// The tape to make current after the next list refresh. With created_several set it is the common
// beginning of a numbered series instead of a full name.
std::string tp_name;
bool created_several = false;

tsa *&examine_ptsa = kinds[EXAMINE].req.pending;
tsa *&stat_ptsa = kinds[STAT].req.pending;
tsa *&list_tape_ptsa = kinds[LIST].req.pending;
tsa *&recycle_ptsa = kinds[RECYCLE].req.pending;
tsa *&delete_ptsa = kinds[REMOVE].req.pending;
tsa *&comp_drive_ptsa = kinds[COMP].req.pending;
tsa *&drv_hascart_ptsa = kinds[HASCART].req.pending;
tsa *&drv_read_ptsa = kinds[READ].req.pending;
tsa *&tp_list_one_ptsa = kinds[LABEL_ONE].req.pending;
tsa *&drv_write_ptsa = kinds[WRITE].req.pending;
// Creation layout: 1 backup tapes, any other value cleaning tapes.
unsigned char s_create_style = 1;
// Whether the modification window currently shows a cleaning tape. init_modify assumes a backup
// tape, tp_mod_info corrects that from the answer, and modify_tapes uses it to leave out the
// properties meant for backup tapes.
bool modify_cleaning = false;

void set_context(const char *list, const char *sellist, const char *window) {
  tp_main_list = list;
  tp_main_sellist = sellist;
  tp_main_window = window;
}
void main_context() { set_context("tpmain_sel1_lst", "tpmain_sel1", "tpmain_win"); }

// Opens a window of the tapes; under a modal screen its shell takes input too.
int tp_open(const char *window) {
  if (!open_screen(window, nullptr, 1)) return 0;
  // While a modal screen is up, the new window has to be added to the objects allowed to take
  // input. That is done by its shell, for instance "tpexamine_win_shell" for "tpexamine_win"; a
  // shell that is not found is simply skipped.
  if (is_in_modal_mode()) {
    const std::string shell = std::string(window) + "_shell";
    if (gui_object *o = name_to_object(shell.c_str(), 0)) add_modal_id(o);
  }
  return -1;
}

int bef_tp_examine();

// Applies the user's rights to the buttons and menu entries. It runs at GM_INIT and again from
// tp_refresh_sel, because making the controls sensitive there would otherwise offer actions the
// user has no right to.
void tpmain_init() {
  media_right("TP_CREATE", {"tpmain_itemg3", "tpmain_create"});
  media_right("TP_REMOVE", {"tpmain_itemg4", "tpmain_delete"});
  constexpr const char *MENU[][2] = {{"TP_RECYCLE", "tpmain_item3"},   {"TP_MODIFY", "tpmain_item4"},
                                     {"DRV_WRITE", "tpmain_item5"},    {"JRNL_LOAD_LOG", "tpmain_item6"},
                                     {"TP_STATISTICS", "tpmain_item7"}};
  for (const auto &m : MENU) media_menu_right("tpmain_selmenu_lst", m[1], gui_validate_transaction(m[0], 0) != 0);
}

// Empties the shown list first, then starts one of two ways of filling it. The cache's list comes
// back as GM_INFO_MASTER or GM_MASTER_HAS_CHANGED with wparam 9, a pool's list as the answer to
// kinds[LIST]; both end in tp_refresh_sel. The result is -1 on every path, so it does not tell
// whether a request went out.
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
  // A request that has not been posted is still this function's to dispose of, so a failed
  // argument ends in media_discard and nothing is sent.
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

// The action's request over the identifiers of the list's selected tapes.
tsa *selected_request(plist *list, const selected_action &a) {
  // The list sent holds only the TPID of the selected tapes. It belongs to this function until
  // media_arg_list puts it into the request, which is why it is freed by hand only when no request
  // could be made.
  plist *ids = mk_select_list(list, "TPID", nullptr, nullptr);
  if (!ids) return nullptr;
  tsa *req = media_new_request(MAIN_WIN, a.code, a.kind, 1);
  if (!req) {
    freelist(ids);
    return nullptr;
  }
  media_arg_list(req, 0, ids);
  return req;
}

const selected_action RECYCLING{kinds[RECYCLE], 4, "RECYCLE_TAPES", 40};
const selected_action DELETION{kinds[REMOVE], 5, "REMOVE_TAPES", 50};

// Common path of recycling and deleting: refuse if one of that kind is running, make sure
// something is selected, ask, build, post. It returns -1 only when the request was posted; a busy
// bell, a refused question or a failure gives 0.
int act_on_selected(const selected_action &a) {
  if (a.kind.req.pending) {
    media_bell(MAIN_WIN, a.kind.busy);
    return 0;
  }
  plist *list = get_list_struct(tp_main_list, -1);
  if (!list) return 0;
  // With nothing selected the action falls back on the current line by selecting it. This must
  // come before selected_request, which reads the selection, and the line stays selected even if
  // the question is then refused.
  if (!firstelem_select(tp_main_sellist)) select_curelem(tp_main_sellist);
  const std::string question = media_msg(a.question);
  if (question.empty() || !gui_askok(question.c_str(), a.help)) return 0;
  tsa *req = selected_request(list, a);
  if (!req) return 0;
  media_post(MAIN_WIN, a.kind, req);
  return -1;
}

int tp_recycle() { return act_on_selected(RECYCLING); }
int tp_delete() { return act_on_selected(DELETION); }

int tp_history() {
  const char *name = elem_text(sellist_getcurelem(tp_main_sellist), "NAME");
  // open_tape_history is a weak symbol, so its address is null when no module defines it, and
  // calling it then would crash. A list without a current name also gives 0.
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

// Handles the answers of the main window. The drag is tested before the outcome is looked at, so
// the list is fetched again whether the drop succeeded or not. Recycling reads its own status,
// while listing and deleting act only on MA_DONE.
void main_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &kinds[DND]) {
    tp_refresh();
    return;
  }
  if (&kind == &kinds[RECYCLE]) {
    // A progress answer carries no integer status in argument 0, so the error line is written only
    // when a status is present and differs from 0.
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
  // An answer that is no longer live is not judged here; false passes it on to media_take_answer
  // like a normal one.
  if (!tsa_is_live(answer)) return false;
  // Accepted are one argument if it is a progress message, and two or three arguments of any type.
  // One argument of another type, none, or four and more produce the message line.
  const bool progress = answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE;
  if (progress || answer->argc == 2 || answer->argc == 3) return false;
  char line[DSP_MSG_MAX];
  if (err_get_message(nullptr, line, 18, CONSOLE_TABLE, answer->trans_name ? answer->trans_name : ""))
    post_line(line);
  // The answer is gone once this function returns true, so callers must not touch it and must skip
  // media_take_answer.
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

// Builds the same request as the recycle action but neither asks nor posts. The result is null
// when the list gives no identifiers or the request cannot be made.
tsa *tp_recycle_request(plist *list) { return selected_request(list, RECYCLING); }

// A null name is stored as an empty one, which makes tp_reselect return no element. Names are cut
// at NAME_MAX_LEN characters.
void tp_remember(const char *name, bool several) {
  tp_name = std::string(name ? name : "").substr(0, NAME_MAX_LEN);
  created_several = several;
}

// A cache's list copied into a translation list; a null list leaves it as it was.
static int reset_translation(const char *gui_list, plist *list) {
  // Null means no list was delivered. The old translations are then kept, since emptying them
  // would leave codes on the examine pages without their names.
  if (!list) return 0;
  plist *copy = newlist();
  if (!copy) return 0;
  // A half-filled copy is thrown away, so the GUI list is replaced by a complete list or not at
  // all.
  if (!o3ui_copy_list(list, copy)) {
    freelist(copy);
    return 0;
  }
  return set_listcont(gui_list, copy);  // the copy is the GUI list's either way
}

int tp_reset_pool_lst(plist *list) { return reset_translation("tpmain_pool_lst", list); }
int tp_reset_lib_lst(plist *list) { return reset_translation("tpmain_lib_lst", list); }

// Finds the remembered tape in the list now shown. For a series it searches by the length of the
// stored name: after creating TAPE1 to TAPE5 from the name TAPE, only the first 4 characters
// count.
plist_elem *tp_reselect(plist *shown) {
  if (!shown || tp_name.empty()) return nullptr;
  if (!created_several) return xlefind(shown, tp_name.c_str(), "NAME");
  // The prefix search is good for one refresh. Later refreshes look for the exact name again,
  // which is normally set by the cursor movement in between.
  created_several = false;
  return xnlefind(shown, tp_name.c_str(), "NAME", static_cast<int>(tp_name.size()));
}

// Shows a copy of the list, puts the cursor back on the remembered tape and adapts the controls. A
// copy is needed because the argument still belongs to an answer or to a cache message, while
// set_listcont makes its list the GUI's own.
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
  // Has to follow the replacement of the list: the element given to the redraw must be one of the
  // copy now shown, not one of the list it replaced.
  plist_elem *current = tp_reselect(get_list_struct("tpmain_sel1_lst", 0));
  redraw_sellist_if_open("tpmain_sel1", current);
  unset_wait_pointer(MAIN_WIN.window);
  // Without a named tape there is nothing to act on, so deletion and the selection menu are
  // switched off.
  if (!list || !xefirstelm(list, "NAME")) {
    insensitive("tpmain_itemg4");
    insensitive("tpmain_delete");
    insensitive("tpmain_selmenu");
  } else {
    sensitive("tpmain_itemg4");
    sensitive("tpmain_delete");
    sensitive("tpmain_selmenu");
    // Comes after the sensitive calls on purpose. It takes away again what the user's rights do
    // not allow; in the opposite order a user without TP_REMOVE would get the delete button.
    tpmain_init();
  }
}

// Collects the identifiers of the selected tapes as SRC_ID elements and sends them to the drop
// target. Null means nothing is under way: no selected tape with a TPID, no memory, or a failed
// send.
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
  // The empty list is rejected before media_supersede, so a drag without usable tapes does not
  // disturb one that is still running.
  if (!added) {
    freelist(r);
    return nullptr;
  }
  // A drag replaces one still running: its answer only refreshes, as the newer does.
  media_supersede(kinds[DND]);
  tsa *req = xdnd_send(window, "TAPE", r, target);
  // Only a failed send leaves the list with this function. Both drag pointers are then set to null
  // by the assignments below, which is correct because the older request has already been
  // superseded.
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
      // GM_INIT and GM_AFTER_INIT are acted on only when they are meant for this window itself;
      // for other destinations 0 is handed to media_return.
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
      // OK does not interrupt work. While a change, creation, recycling, deletion or one of the
      // lookups is pending the window stays open without a message, whereas GM_ABORT offers to
      // stop the work.
      if (!modify_ptsa && !create_ptsa && !recycle_ptsa && !delete_ptsa && !mod_info_ptsa && !tp_type_ptsa &&
          !examine_ptsa)
        i_close_screen(obj);
      break;
    case GM_ABORT: {
      // Ordered by priority, because only the first pending entry is asked about. With a
      // modification and a deletion both running, question 12 appears and 15 does not.
      const pending_question asks[] = {{modify_ptsa, "tpmodify_win", 12},
                                       {create_ptsa, "tpcreate_win", 13},
                                       {kinds[RECYCLE].req.pending, "tpmain_win", 14},
                                       {kinds[REMOVE].req.pending, "tpmain_win", 15}};
      const pending_question *first = nullptr;
      for (const auto &a : asks)
        if (a.request && !first) first = &a;
      if (first) {
        const std::string text = media_msg(first->question);
        // Without its text the question cannot be put, so the window is left open and the message
        // reported as not handled, rather than stopping the request unasked.
        if (text.empty()) {
          handled = 0;
          break;
        }
        // When the request is not aborted, the closing that was begun has to be called off as
        // well, and the window stays open.
        if (!abort_trans(first->window, first->request, text.c_str())) {
          cancel_abort_procedure();
          break;
        }
      } else {
        // These requests only read data, so they are aborted with no question text. The loop stops
        // after the first one found, and the window then closes in any case.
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
        bef_tp_examine();
      } else {
        handled = 0;
      }
      break;
    case GM_SELLIST_MOTION:
      if (!media_from(src, "tpmain_sel1")) {
        handled = 0;
        break;
      }
      // Each cursor movement replaces the remembered name, so a refresh returns to the line the
      // operator was on. Passing false also ends a pending prefix search for a created series.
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
      // This message does not come from the delete button or its menu entry, so their sensitivity
      // gives no protection here and the right is tested again.
      if (media_from(src, "tpmain_sel1") && gui_validate_transaction("TP_REMOVE", 0)) bef_tp_delete();
      break;
    case GM_REFRESH:
      tp_refresh();
      break;
    case GM_DND_INITIATE: {
      char *rest = nullptr;
      auto *content = reinterpret_cast<char *>(lparam);
      // The target text was obtained from the content, so the content is released only after
      // tape_dnd has finished with it.
      if (content && xdnd_get(content, &rest)) tape_dnd("tpmain_sel1_lst", rest, MAIN_WIN.window);
      media_drag_content_free(content);
      break;
    }
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      // The value 9 marks the tape cache's list. Master messages with another number are ignored.
      if (wparam == 9) tp_refresh_sel(reinterpret_cast<plist *>(lparam));
      break;
    case GM_TSA_FREE: {
      auto *record = reinterpret_cast<tsa *>(lparam);
      // The comparison is made before media_request_freed deals with the record. Afterwards only
      // the saved flag is used, and the drag pointer is cleared only if the record was recognised.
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

// The window of the delete confirmation. It starts the deletion through tp_delete, but the request
// is posted from the main window, so the answer and the refresh are handled in tpmain_win_proc.
// Here the pending slot only decides whether closing is possible or needs a question.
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
        // Cancel and OK do nothing while a deletion is running; GM_ABORT is the way that can stop
        // it.
        if (!pending) close_screen(DELETE_WIN.window);
      } else {
        handled = 0;
      }
      break;
    case GM_DSP_MESSAGE:
      // Forwards the line to the main window, which owns the history for it.
      upost_msg(GM_DSP_MESSAGE, DELETE_WIN.window, MAIN_WIN.window, wparam, lparam);
      break;
    case GM_INIT: {
      if (!media_is_self(DELETE_WIN, dest)) {
        handled = 0;
        break;
      }
      sellist_update("tpdelete_sel1", sellist_getcurelem("tpmain_sel1"));
      plist *list = get_list_struct(tp_main_list, 0);
      // If no tape is marked, the current line is, so that the deletion has a tape from the moment
      // the window opens.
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

// ---- Creation and modification ----

static bool empty_text(const char *t) { return !t || !*t; }

// Judges the number range of a creation by its texts. Both empty is accepted, as is 3 to 8; only a
// last number asks for a first one of 0; only a first number is refused; 8 to 3 asks for an
// exchange. Equal numbers are accepted.
tp_number_verdict tp_check_range(const char *first, const char *last) {
  if (empty_text(first)) return empty_text(last) ? TN_ACCEPT : TN_FIRST_ZERO;
  if (empty_text(last)) return TN_REFUSE;
  return std::atoi(last) >= std::atoi(first) ? TN_ACCEPT : TN_EXCHANGE;
}

// An empty count on either side cannot contradict the other, so it is accepted. With both present,
// 10 uses out of 5 asks for an exchange and 5 out of 5 is accepted.
tp_number_verdict tp_check_uses(const char *current, const char *max) {
  if (empty_text(current) || empty_text(max) || std::atoi(max) >= std::atoi(current)) return TN_ACCEPT;
  return TN_EXCHANGE;
}

bool tp_sends_capacity(const char *type) { return type && std::strcmp(type, "DISK VAR") == 0; }

// Turns the five toggles into the mask of denied operations. State 1 means allowed and leaves the
// bit clear; any other state sets it. With states 1, 1, 1, 1, 2 only bit 4 is set and the mask is
// 16; with 2, 2, 2, 2, 1 it is 15.
int tp_deny_mask(const int states[5]) {
  int mask = 0;
  for (int i = 0; i < 5; ++i)
    if (states[i] != 1) mask |= 1 << i;
  return mask;
}

namespace {

constexpr const char *CREATE_WIN = "tpcreate_win";
constexpr const char *MODIFY_WIN = "tpmodify_win";
// The position is the bit number in ST_DENY: read 1, write 2, recycle 4, delete 8, clean 16.
// Changing the order changes the meaning of what is sent and shown.
constexpr const char *AUTH[] = {"tpmodify_auth_read", "tpmodify_auth_write", "tpmodify_auth_recycle",
                                "tpmodify_auth_delete", "tpmodify_auth_clean"};

// Posts a request of the tape module from the window that takes its answers.
void post_from(const char *window, media_request &kind, tsa *request) {
  // The slot is filled before the message goes out, so the busy tests see the request at once and
  // the answer can be matched to it.
  kind.req.pending = request;
  upost_msg(GM_TSA_INIT, window, "router_win", 0, reinterpret_cast<intptr_t>(request));
}

std::string zone_text(const char *zone) {
  const char *t = get_zonecont(zone);
  return t ? t : "";
}

int refuse_zone(const char *zone) {
  zone_is_notok(zone);
  set_keyboardfocus(zone);
  return 0;
}

int validate_zone(const char *zone) { return o3_valid_zone_content(get_zonecont(zone)) ? -1 : refuse_zone(zone); }

// A pair typed backwards: the message under "BAD_FIRST_LAST_NUM", the two zones
// exchanged and the zone refused (accepted when the message cannot be made).
int exchange_zones(const char *low, const char *zone, int message) {
  const std::string text = media_msg(message);
  if (text.empty()) return -1;
  xspace(text.c_str(), "BAD_FIRST_LAST_NUM");
  // Both texts are copied before either zone is written, because the first write destroys a value
  // the second one needs. For 9 and 4 the zones end as 4 and 9, with the focus on the second one.
  const std::string a = zone_text(low), b = zone_text(zone);
  set_zonecont(low, b.c_str());
  set_zonecont(zone, a.c_str());
  return refuse_zone(zone);
}

// Checks one zone of the creation window when the operator leaves it. The last number and the
// maximum of uses are judged together with their partner zone, so an error in a pair shows up on
// its second zone. The first number and the comment are accepted as they are.
int create_verify_zones(const char *zone) {
  if (std::strcmp(zone, "tpcreate_lastnum") == 0) {
    const std::string first = zone_text("tpcreate_firstnum"), last = zone_text(zone);
    switch (tp_check_range(first.c_str(), last.c_str())) {
      case TN_ACCEPT:
        return -1;
      case TN_FIRST_ZERO:
        // Only the last number was typed, so the range is made to start at 0 and the last number
        // still has to pass the ordinary content check.
        set_zonecont("tpcreate_firstnum", "0");
        return validate_zone(zone);
      case TN_REFUSE:
        return refuse_zone(zone);
      case TN_EXCHANGE:
        return exchange_zones("tpcreate_firstnum", zone, 19);
    }
  }
  if (std::strcmp(zone, "tpcreate_max_nb_use") == 0) {
    const std::string current = zone_text("tpcreate_cur_nb_use"), max = zone_text(zone);
    if (tp_check_uses(current.c_str(), max.c_str()) == TN_EXCHANGE)
      return exchange_zones("tpcreate_cur_nb_use", zone, 20);
    return validate_zone(zone);
  }
  if (std::strcmp(zone, "tpcreate_firstnum") == 0 || std::strcmp(zone, "tpcreate_comment") == 0) return -1;
  if (std::strcmp(zone, "tpcreate_barcode") == 0) {
    const std::string type = zone_text("tpcreate_type");
    // A bar code is checked only for types beginning with "FILE"; for other types it may be left
    // as it is, including empty.
    if (type.compare(0, 4, "FILE") != 0) return -1;
  }
  return validate_zone(zone);
}

// Switches the window between the backup layout (1) and the cleaning layout (any other value). The
// stored style also decides what create_tapes sends, so layout and request must be changed here
// together.
void set_create_state(int style) {
  const std::string title = media_msg(style == 1 ? 6 : 7);
  s_create_style = static_cast<unsigned char>(style);
  constexpr const char *BACKUP[] = {"tpcreate_pool", "tpcreate_lab9"};
  constexpr const char *CLEANING[] = {"tpcreate_lab81", "tpcreate_max_nb_use", "tpcreate_lab101",
                                      "tpcreate_cur_nb_use"};
  // The capacity zones are hidden with each change of style. The type list shows them again when a
  // type is chosen that tp_sends_capacity accepts.
  hide("tpcreate_capa");
  hide("tpcreate_capa_lab");
  for (const char *o : BACKUP) style == 1 ? show(o) : hide(o);
  for (const char *o : CLEANING) style == 1 ? hide(o) : show(o);
  // Only the title and the toggle depend on the message text; the zones have already been switched
  // at this point.
  if (title.empty()) return;
  set_screen_title(CREATE_WIN, title.c_str());
  set_state(style == 1 ? "tpcreate_tape_backup" : "tpcreate_tape_clean", 1);
}

void init_create() {
  // The pools are asked for here and arrive later as GM_INFO_MASTER with wparam 3, where
  // tpcreate_win_proc fills the pool zone. The tape types come separately, as the answer to
  // kinds[TYPES].
  upost_msg(GM_GET_MASTER, CREATE_WIN, "buffer_pool", 3, 0);
  tsa *req = media_new_request(MAIN_WIN, 20, kinds[TYPES], 0);
  if (!req) return;
  post_from(CREATE_WIN, kinds[TYPES], req);
  for (const char *z : {"tpcreate_name", "tpcreate_barcode", "tpcreate_firstnum", "tpcreate_lastnum", "tpcreate_type",
                        "tpcreate_comment"})
    set_zonecont(z, "");
  set_zonecont("tpcreate_owner", Gsession_login ? Gsession_login : "");
  if (s_create_style == 1) xzinlist_set_firstval("tpcreate_pool");
  // If the tape window shows a single pool, new tapes go to that pool. The pool zone and the
  // switch to cleaning tapes, which are sent without a pool, are therefore locked.
  for (const char *o : {"tpcreate_pool", "tpcreate_tape_clean"}) tp_pool_id ? insensitive(o) : sensitive(o);
  set_create_state(1);
  set_keyboardfocus("tpcreate_name");
}

// An empty zone adds no property at all. This differs from the modification, where an empty zone
// is sent as an empty value.
void put_zone(plist *list, const char *prop, const char *zone) {
  const char *content = get_zonecont(zone);
  if (content && *content) xlmodprop(list, prop, content);
}

// An empty number counts as 1, so two empty zones give the range 1 to 1, which create_tapes treats
// as a single tape.
int number_of(const char *zone) {
  const char *t = get_zonecont(zone);
  return t && *t ? std::atoi(t) : 1;
}

// Collects the zones into a property list and sends it as TP_CREATE. The style selects between a
// pool and the two use counters. It returns -1 once the request is posted, and 0 if a creation is
// running or memory or a request is lacking.
int create_tapes() {
  if (create_ptsa) {
    media_bell(MAIN_WIN, kinds[CREATE].busy);
    return 0;
  }
  plist *p = newlist();
  if (!p) return 0;
  put_zone(p, "NAME", "tpcreate_name");
  put_zone(p, "VOLTAG", "tpcreate_barcode");
  put_zone(p, "TP_TYPE", "tpcreate_type");
  put_zone(p, "OWNER", "tpcreate_owner");
  if (tp_sends_capacity(get_zonecont("tpcreate_type"))) put_zone(p, "CAPACITY", "tpcreate_capa");
  if (s_create_style == 1) {
    put_zone(p, "PLID", "tpcreate_pool");
  } else {
    put_zone(p, "MAX_NB_USE", "tpcreate_max_nb_use");
    put_zone(p, "NB_USE", "tpcreate_cur_nb_use");
  }
  // The same bits as in tp_deny_mask. 16 denies a backup tape only the cleaning; 15 is 1 + 2 + 4 +
  // 8 and leaves a cleaning tape nothing but the cleaning. tp_mod_info later tells the two sorts
  // apart by bit 16.
  xlmodprop(p, "ST_DENY", s_create_style == 1 ? "16" : "15");
  put_zone(p, "COMMENT", "tpcreate_comment");
  const int first = number_of("tpcreate_firstnum"), last = number_of("tpcreate_lastnum");
  // Different numbers send the list with both bounds: 1 and 10 make three arguments. Equal numbers
  // send the list alone, without any number. create_answer reads this count to know whether a
  // series was created.
  const int argc = first == last ? 1 : 3;
  tsa *req = media_new_request(MAIN_WIN, 10, kinds[CREATE], argc);
  if (!req) {
    freelist(p);
    return 0;
  }
  // From here on the list is part of the request, so the failure path below discards the request
  // and must not free the list too.
  media_arg_list(req, 0, p);
  if (argc == 3 && (!media_arg_int(req, 1, first) || !media_arg_int(req, 2, last))) {
    media_discard(req);
    return 0;
  }
  post_from(CREATE_WIN, kinds[CREATE], req);
  close_screen(CREATE_WIN);
  return -1;
}

// Fills the type list, or after a successful creation remembers the new tape and refreshes the
// tape list. The remembering comes before tp_refresh, because the refreshed list is searched for
// that name.
void create_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  if (&kind == &kinds[TYPES]) {
    if (!status || *status != 0) return;
    // The list is taken out of the answer and not just read, because set_listcont makes it the GUI
    // list's own.
    if (plist *types = media_take_list(answer, 2)) {
      set_listcont("tpcreate_type_lst", types);
      xzinlist_set_firstval("tpcreate_type");
    }
    return;
  }
  if (&kind != &kinds[CREATE] || what != MA_DONE) return;
  // The name is read from the request that was sent, still held in the pending slot at this point.
  // Three arguments mean a numbered series, so the name is then stored as a prefix.
  tsa *sent = kind.req.pending;
  const char *name = list_text(static_cast<plist *>(sent->argv[0]), "NAME");
  if (name) tp_remember(name, sent->argc == 3);
  else if (sent->argc == 3) created_several = true;
  tp_refresh();
}

// The zones of the modification window: sensitive for a cleaning tape, for backup
// tapes, shown for a cleaning tape, for backup tapes.
struct mod_row {
  const char *zone;
  unsigned char flag[4];
};
// The zones holding values begin insensitive and become usable when their check box is set, see
// modif_show_or_hide. For example {1, 0, 1, 0} makes a use counter's box usable and visible for
// cleaning tapes, and both disabled and hidden for backup tapes. The null zone ends the table.
constexpr mod_row modtab[] = {
    {"tpmodify_mod_auth", {0, 1, 0, 1}},       {"tpmodify_auth_read", {0, 0, 0, 1}},
    {"tpmodify_auth_write", {0, 0, 0, 1}},     {"tpmodify_auth_recycle", {0, 0, 0, 1}},
    {"tpmodify_auth_delete", {0, 0, 0, 1}},    {"tpmodify_auth_clean", {0, 0, 0, 1}},
    {"tpmodify_mod_redest", {0, 1, 0, 1}},     {"tpmodify_recycle_dest", {0, 0, 0, 1}},
    {"tpmodify_mod_remode", {0, 1, 0, 1}},     {"tpmodify_recycle_mode", {0, 0, 0, 1}},
    {"tpmodify_mod_access", {0, 1, 0, 1}},     {"tpmodify_access", {0, 0, 0, 1}},
    {"tpmodify_mod_pool", {1, 1, 1, 1}},       {"tpmodify_pool", {0, 0, 1, 1}},
    {"tpmodify_mod_cur_nb_use", {1, 0, 1, 0}}, {"tpmodify_cur_nb_use", {0, 0, 1, 0}},
    {"tpmodify_mod_max_nb_use", {1, 0, 1, 0}}, {"tpmodify_max_nb_use", {0, 0, 1, 0}},
    {"tpmodify_mod_comment", {1, 1, 1, 1}},    {"tpmodify_comment", {0, 0, 1, 1}},
    {nullptr, {0}},
};

// Sets each zone of the table to its initial look for one sort of tape. It also makes the value
// zones insensitive again, so check boxes set earlier no longer match until they are changed.
void walk_modtab(bool cleaning) {
  for (const mod_row *r = modtab; r->zone; ++r) {
    r->flag[cleaning ? 0 : 1] ? sensitive(r->zone) : insensitive(r->zone);
    r->flag[cleaning ? 2 : 3] ? show(r->zone) : hide(r->zone);
  }
}

// Check boxes and the zones they free.
struct mod_box {
  const char *box;
  const char *prop;  // null: the five toggles' mask
  const char *zone;
  bool backup_only;
};
// Connects a check box with the property it sends and the zone giving the value.
// modif_show_or_hide uses it to free zones and modify_tapes to build the request, so a new
// property needs a row here and its zones in modtab.
constexpr mod_box BOXES[] = {
    {"tpmodify_mod_auth", nullptr, nullptr, true},
    {"tpmodify_mod_redest", "RECYCLE_IN", "tpmodify_recycle_dest", true},
    {"tpmodify_mod_remode", "RECYCLE_MODE", "tpmodify_recycle_mode", true},
    {"tpmodify_mod_access", "ST_ACCESS", "tpmodify_access", true},
    {"tpmodify_mod_pool", "PLID", "tpmodify_pool", true},
    {"tpmodify_mod_comment", "COMMENT", "tpmodify_comment", false},
    {"tpmodify_mod_cur_nb_use", "NB_USE", "tpmodify_cur_nb_use", false},
    {"tpmodify_mod_max_nb_use", "MAX_NB_USE", "tpmodify_max_nb_use", false},
};

// Prepares the window in the backup layout with no box checked. If exactly one tape is selected
// its values are requested, and tp_mod_info changes the layout should it be a cleaning tape.
void init_modify() {
  usend_msg(GM_GET_MASTER, MODIFY_WIN, "buffer_pool", 3, 0);
  plist *list = get_list_struct(tp_main_list, -1);
  if (!list) return;
  if (!firstelem_select(tp_main_sellist)) select_curelem(tp_main_sellist);
  int selected = 0;
  for (plist_elem *e = list->elems; e; e = e->next)
    if (xgetprop(e, "SELECT")) ++selected;
  const char *id = elem_text(sellist_getcurelem(tp_main_sellist), "TPID");
  // With several tapes there is no single set of values to show, so no lookup is made and the
  // zones are not filled. A lookup already running is not doubled either.
  if (selected == 1 && id && !mod_info_ptsa) {
    tsa *req = media_new_request(MAIN_WIN, 60, kinds[LIST_ONE], 1);
    if (!req) return;
    if (!media_arg_text(req, 0, id)) {
      media_discard(req);
      return;
    }
    post_from(MODIFY_WIN, kinds[LIST_ONE], req);
  }
  modify_cleaning = false;
  walk_modtab(false);
  // State 2 is unchecked, so at the start no property would be sent.
  for (const mod_box &b : BOXES) set_state(b.box, 2);
  set_keyboardfocus("tpmodify_mod_auth");
}

// Fills the window from the answer to the single tape's lookup. Nothing is changed unless the
// status is 0, there are three arguments and the third is a list.
void tp_mod_info(tsa *answer) {
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  auto *t = static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST));
  if (!status || *status != 0 || answer->argc != 3 || !t) return;
  const char *deny = list_text(t, "ST_DENY");
  const int mask = deny ? std::atoi(deny) : 0;
  // A tape is taken for a cleaning tape when ST_DENY is present and bit 16 is clear: 15 gives
  // cleaning, 16 gives backup. A missing ST_DENY counts as a backup tape.
  modify_cleaning = deny && !(mask & 16);
  auto fill = [t](const char *zone, const char *prop) {
    const char *v = list_text(t, prop);
    set_zonecont(zone, v ? v : "");
  };
  if (!modify_cleaning) {
    fill("tpmodify_recycle_dest", "RECYCLE_IN");
    fill("tpmodify_recycle_mode", "RECYCLE_MODE");
    fill("tpmodify_access", "ST_ACCESS");
    fill("tpmodify_pool", "PLID");
    fill("tpmodify_comment", "COMMENT");
    // The reverse of tp_deny_mask: a set bit shows as state 2, a clear one as state 1. A mask of 5
    // therefore switches read and recycle off and leaves the other three on.
    for (int i = 0; i < 5; ++i) set_state(AUTH[i], (mask >> i) & 1 ? 2 : 1);
  } else {
    walk_modtab(true);
    // The pool of a cleaning tape is never sent: its box must not look active.
    insensitive("tpmodify_mod_pool");
    insensitive("tpmodify_pool");
    fill("tpmodify_cur_nb_use", "NB_USE");
    fill("tpmodify_max_nb_use", "MAX_NB_USE");
    fill("tpmodify_comment", "COMMENT");
  }
}

// Follows a check box: state 2 blocks its value zone, any other state frees it. The authorisation
// box has no zone of its own and governs the five toggles. A name that is not in the table changes
// nothing.
void modif_show_or_hide(const char *box, int state) {
  for (const mod_box &b : BOXES) {
    if (std::strcmp(b.box, box) != 0) continue;
    if (b.zone) {
      state == 2 ? insensitive(b.zone) : sensitive(b.zone);
    } else {
      for (const char *t : AUTH) state == 2 ? insensitive(t) : sensitive(t);
    }
  }
}

// Sends two lists, the checked properties and the identifiers of the selected tapes, so that one
// request changes them together. The window is closed by modify_answer when the result arrives,
// not here.
void modify_tapes(const char *window) {
  if (modify_ptsa) {
    media_bell(MAIN_WIN, kinds[MODIFY].busy);
    return;
  }
  plist *list = get_list_struct(tp_main_list, -1);
  plist *pmodif_list = list ? mk_select_list(list, "TPID", nullptr, nullptr) : nullptr;
  if (!pmodif_list) return;
  plist *q = newlist();
  if (!q) {
    std::fputs("Not enough memory to allocate a list head\n", stderr);
    freelist(pmodif_list);
    return;
  }
  for (const mod_box &b : BOXES) {
    // For a cleaning tape the boxes marked backup_only are skipped even if they are checked, which
    // keeps a pool or an authorisation mask from being sent for it.
    if ((b.backup_only && modify_cleaning) || get_state(b.box) != 1) continue;
    if (!b.prop) {
      int states[5];
      for (int i = 0; i < 5; ++i) states[i] = get_state(AUTH[i]);
      xlmodprop(q, "ST_DENY", std::to_string(tp_deny_mask(states)).c_str());
    } else {
      // An empty zone is sent as an empty value, because the checked box says that the property is
      // to change. Leaving it out would keep the old value, for instance an old comment.
      const char *content = get_zonecont(b.zone);
      xlmodprop(q, b.prop, content ? content : "");
    }
  }
  // No box was checked, so there is nothing to change. Both lists are freed and the window closes
  // as if the work were done.
  if (!q->props) {
    freelist(q);
    freelist(pmodif_list);
    close_screen(window);
    return;
  }
  tsa *req = media_new_request(MAIN_WIN, 10, kinds[MODIFY], 2);
  if (!req) {
    freelist(q);
    freelist(pmodif_list);
    return;
  }
  // The order is fixed: properties first, tape identifiers second. After these calls the request
  // holds both lists.
  media_arg_list(req, 0, q);
  media_arg_list(req, 1, pmodif_list);
  post_from(MODIFY_WIN, kinds[MODIFY], req);
}

void modify_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &kinds[MODIFY]) {
    // The final answer closes the window after a failure as well as after a success; progress
    // messages leave it open.
    if (what != MA_PROGRESS) close_screen(MODIFY_WIN);
  } else if (&kind == &kinds[LIST_ONE] && what != MA_PROGRESS) {
    tp_mod_info(answer);
  }
}

int take_answer(intptr_t lparam, media_answer_fn handler) {
  auto *answer = reinterpret_cast<tsa *>(lparam);
  if (!illegal_count(answer)) media_take_answer(MAIN_WIN, 18, answer, kinds, KINDS, handler, nullptr);
  return -1;
}

// Opens a window of the tapes unless its kind of request runs.
int open_unless(media_request &kind, const char *window) {
  // Tested before opening, so that a second window cannot be filled in for a request that would be
  // refused at the end.
  if (kind.req.pending) {
    media_bell(MAIN_WIN, kind.busy);
    return 0;
  }
  return tp_open(window);
}

// The styles as the actions have always set them (0 for backup tapes, 1 for
// cleaning tapes): the window opens in the backup layout either way and the style
// only decides whether the first pool is preselected.
int tp_create() { return open_unless(kinds[CREATE], CREATE_WIN); }
int tp_modify() { return open_unless(kinds[MODIFY], MODIFY_WIN); }

int bef_tp_create() {
  main_context();
  s_create_style = 0;
  return tp_create();
}

int bef_tp_create_clean() {
  main_context();
  s_create_style = 1;
  return tp_create();
}

int bef_tp_modify() {
  // The modification reads the current line of its own selection list, while the tapes themselves
  // stay in the main window's GUI list.
  set_context("tpmain_sel1_lst", "tpmodify_sel1", MODIFY_WIN);
  return tp_modify();
}

}  // namespace

// Window procedure of the creation. The initial zones are set in GM_AFTER_INIT, OK sends the
// request, and the answers come back here through take_answer to create_answer.
int tpcreate_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      if (!media_from(dest, CREATE_WIN)) {
        handled = 0;
        break;
      }
      focus_in_screen(obj);
      init_create();
      break;
    case GM_CLOSE:
      break;
    case GM_DSP_MESSAGE:
      upost_msg(GM_DSP_MESSAGE, CREATE_WIN, MAIN_WIN.window, wparam, lparam);
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      handled = create_tapes();
      break;
    case GM_INIT:
      if (!media_from(dest, CREATE_WIN)) {
        handled = 0;
        break;
      }
      insensitive("tpcreate_sel1");
      sellist_update("tpcreate_sel1", sellist_getcurelem("tpmain_sel1"));
      for (const char *b : {"tpcreate_refresh", "tpcreate_create", "tpcreate_delete"}) insensitive(b);
      break;
    case GM_STATE_MODIFIED:
      set_create_state(media_from(dest, "tpcreate_tape_clean") ? 2 : 1);
      break;
    case GM_XZINLIST_MODIFIED:
      if (media_from(src, "tpcreate_type")) {
        const char *type = get_zonecont("tpcreate_type");
        if (type && *type) {
          tp_sends_capacity(type) ? show("tpcreate_capa") : hide("tpcreate_capa");
          tp_sends_capacity(type) ? show("tpcreate_capa_lab") : hide("tpcreate_capa_lab");
        }
      } else {
        handled = 0;
      }
      break;
    case GM_ZONE_VERIFY:
      create_verify_zones(src ? getname(src) : "");
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      // The value 3 marks the pool list, used only in the backup layout. The proposed pool is the
      // one the tape window shows, or "1" when that window shows the whole cache.
      if (s_create_style == 1 && wparam == 3) {
        tp_reset_pool_lst(reinterpret_cast<plist *>(lparam));
        set_zonecont("tpcreate_pool", tp_pool_id ? tp_pool_id : "1");
      }
      break;
    case GM_TSA_FREE:
      handled = media_request_freed(MAIN_WIN, reinterpret_cast<tsa *>(lparam), kinds, KINDS);
      break;
    case GM_TSA_INFO:
      take_answer(lparam, create_answer);
      break;
    default:
      handled = 0;
  }
  return media_return(MAIN_WIN, handled, msg, src, dest, wparam, lparam);
}

// Window procedure of the modification. GM_INIT asks for the selected tape's values,
// GM_STATE_MODIFIED frees the zones of a box, and OK sends what is checked.
int tpmodify_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      if (media_from(dest, MODIFY_WIN)) focus_in_screen(obj);
      break;
    case GM_CLOSE:
      deselect_all("tpmodify_sel1");
      break;
    case GM_DSP_MESSAGE:
      upost_msg(GM_DSP_MESSAGE, MODIFY_WIN, MAIN_WIN.window, wparam, lparam);
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      modify_tapes(MODIFY_WIN);
      break;
    case GM_INIT:
      if (!media_from(dest, MODIFY_WIN)) {
        handled = 0;
        break;
      }
      sellist_update("tpmodify_sel1", sellist_getcurelem("tpmain_sel1"));
      init_modify();
      for (const char *b : {"tpmodify_refresh", "tpmodify_create", "tpmodify_delete"}) insensitive(b);
      break;
    case GM_STATE_MODIFIED:
      modif_show_or_hide(src ? getname(src) : "", wparam);
      break;
    case GM_ZONE_VERIFY: {
      const char *zone = src ? getname(src) : "";
      if (std::strcmp(zone, "tpmodify_max_nb_use") == 0 || std::strcmp(zone, "tpmodify_cur_nb_use") == 0)
        media_zone_check(zone);
      break;
    }
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 3) {
        tp_reset_pool_lst(reinterpret_cast<plist *>(lparam));
        xzinlist_set_firstval("tpmodify_pool");
      }
      break;
    case GM_TSA_FREE:
      handled = media_request_freed(MAIN_WIN, reinterpret_cast<tsa *>(lparam), kinds, KINDS);
      break;
    case GM_TSA_INFO:
      take_answer(lparam, modify_answer);
      break;
    default:
      handled = 0;
  }
  return media_return(MAIN_WIN, handled, msg, src, dest, wparam, lparam);
}

// ---- Label window ----

int can_overwrite(plist *tape) {
  const char *content = list_text(tape, "ST_CONTENT");
  if (!content || std::strcmp(content, "TPSTC_RECYCLED") == 0 || std::strcmp(content, "TPSTC_NEW") == 0) return -1;
  if (const char *name = list_text(tape, "NAME")) {
    const std::string text = media_msg(230, name);
    if (!text.empty()) xspace(text.c_str(), "GO_RECYCLE");
  }
  return 0;
}

namespace {

constexpr media_screen LABEL_WIN{"tpwlabel_win", MODULE, "tpwlabel_histo", "tpwlabelhst_histo",
                                 "tpwlabelhst_histolst", SD_NO_WAIT_POINTER | SD_ANY_ANSWER};
constexpr media_screen LABEL_HIST{"tpwlabelhst_win", MODULE, nullptr, nullptr, nullptr, 0};
constexpr int PULSE_TIMER = 1;
// True while the progress bar is to move. The timer branch reads it before arming the next tick,
// so a tick that arrives after stop_pulse ends the chain.
bool labelising = false;

gui_object *label_window() { return name_to_object(LABEL_WIN.window, 0); }

void start_pulse() {
  labelising = true;
  // The timer is armed for one tick; GM_TIMER arms it again for as long as labelising is true.
  add_timer(label_window(), PULSE_TIMER, 100, 0);
}

void stop_pulse() {
  labelising = false;
  remove_timer(label_window(), PULSE_TIMER);
}

// The sequence stopped: message 3 into the window's history, the pulse ended.
void post_stopped() {
  char line[DSP_MSG_MAX];
  if (err_get_message(nullptr, line, 3, CONSOLE_TABLE, "")) post_dsp_line(LABEL_WIN.window, LABEL_WIN.window, line);
}

void sequence_stopped() {
  post_stopped();
  stop_pulse();
}

// A step of the sequence running: a new activation must not start another one.
bool step_pending() { return drv_hascart_ptsa || drv_read_ptsa || tp_list_one_ptsa || drv_write_ptsa; }

const char *current_drive() { return elem_text(sellist_getcurelem("tpwlabel_seldrive"), "DRVID"); }

// A request of the sequence with a text argument; false when it cannot be made.
bool send_text_request(media_request &kind, const media_screen &failures, const char *text) {
  // The failures screen is the one handed to media_new_request for its reports. The answer goes to
  // the label window whichever screen is given.
  tsa *req = media_new_request(failures, 10, kind, 1);
  if (!req) return false;
  if (!media_arg_text(req, 0, text)) {
    media_discard(req);
    return false;
  }
  post_from(LABEL_WIN.window, kind, req);
  return true;
}

// Follows the tape chosen in the label window: it sets the title and asks which drives can take
// the tape. If the name, title, identifier or request is missing, the window closes, since no
// drive could be offered.
void comp_drv_refresh() {
  if (kinds[COMP].req.pending) return;
  plist_elem *tape = sellist_getcurelem("tpwlabel_sel1");
  const char *name = elem_text(tape, "NAME");
  const std::string title = name ? media_msg(11, name) : std::string();
  const char *id = elem_text(tape, "TPID");
  if (!title.empty()) set_screen_title(LABEL_WIN.window, title.c_str());
  if (title.empty() || !id || !send_text_request(kinds[COMP], MAIN_WIN, id)) close_screen(LABEL_WIN.window);
}

// Starts the label sequence on the current drive. The steps follow one another through
// label_answer: DRV_HASCART, DRV_READ, then TP_LIST_ONE if the cartridge has a known identifier,
// and finally DRV_WRITE. The progress bar starts only if the first request was sent.
void has_cartrige() {
  // Two sequences on one drive would lose the first one's record.
  if (step_pending()) {
    media_bell(LABEL_WIN, "label sequence already running");
    return;
  }
  const char *drive = current_drive();
  if (!drive) return;
  if (send_text_request(kinds[HASCART], LABEL_WIN, drive)) start_pulse();
}

// Second step, run after the drive reported a cartridge. If it cannot be sent no answer will come
// to end the sequence, so the pulse is stopped here.
void read_label() {
  const char *drive = current_drive();
  if (!drive || !send_text_request(kinds[READ], LABEL_WIN, drive)) stop_pulse();
}

// Looks up the tape whose identifier was read from the label. A request that cannot be built ends
// the sequence by stopping the pulse.
void tp_list_one(const char *window, std::int32_t id) {
  tsa *req = media_new_request(LABEL_WIN, 60, kinds[LABEL_ONE], 1);
  if (req && !media_arg_int(req, 0, id)) {
    media_discard(req);
    req = nullptr;
  }
  if (!req) {
    stop_pulse();
    return;
  }
  post_from(window, kinds[LABEL_ONE], req);
}

// Last step, writing the label of the current tape in the current drive. It relies on the context
// set by bef_tp_wlabel, because the tape is read from tp_main_sellist.
void write_label() {
  const char *drive = current_drive();
  const char *tape = elem_text(sellist_getcurelem(tp_main_sellist), "TPID");
  tsa *req = drive && tape ? media_new_request(LABEL_WIN, 10, kinds[WRITE], 3) : nullptr;
  // A failed argument discards the request and falls into the same exit as a missing drive or
  // tape, so the pulse is stopped on each of these paths.
  if (req && (!media_arg_text(req, 0, drive) || !media_arg_text(req, 1, tape) || !media_arg_int(req, 2, 1))) {
    media_discard(req);
    req = nullptr;
  }
  if (!req) {
    stop_pulse();
    return;
  }
  post_from(LABEL_WIN.window, kinds[WRITE], req);
}

// Moves the sequence on with each final answer. Every branch of a sequence step either sends the
// next request or stops the pulse; a branch that did neither would leave the bar moving with
// nothing running.
void label_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what == MA_PROGRESS) return;
  if (&kind == &kinds[COMP]) {
    plist *drives = media_take_list(answer, 2);
    if (drives)
      set_listcont("tpwlabel_seldrive_lst", drives);
    else
      gui_razlist("tpwlabel_seldrive_lst");
    sellist_update("tpwlabel_seldrive", nullptr);
  } else if (&kind == &kinds[HASCART]) {
    what == MA_DONE ? read_label() : sequence_stopped();
  } else if (&kind == &kinds[READ]) {
    auto *id = static_cast<std::int32_t *>(media_answer_arg(answer, 3, DTS_INT4));
    // Without the fourth value nothing tells whose label the cartridge holds.
    if (what != MA_DONE || !id) {
      sequence_stopped();
    } else if (*id != 0) {
      // An identifier other than 0 is looked up first, since that tape may still hold data. With 0
      // there is no tape to look up and the label is written without a question.
      tp_list_one(LABEL_WIN.window, *id);
    } else {
      write_label();
    }
  } else if (&kind == &kinds[LABEL_ONE]) {
    // The bar is halted before the operator is asked and started again only on consent.
    stop_pulse();
    auto *tape = static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST));
    // The question about overwriting appears for a recycled or new tape, and also when the lookup
    // failed. A tape with other content gets no question: can_overwrite has shown its message and
    // the sequence stops.
    if (what != MA_DONE || can_overwrite(tape)) {
      const std::string question = media_msg(10);
      if (!question.empty() && gui_askok(question.c_str(), "OVERWRITE_LABEL")) {
        start_pulse();
        write_label();
      } else {
        post_stopped();
      }
    } else {
      post_stopped();
    }
  } else if (&kind == &kinds[WRITE]) {
    stop_pulse();
  }
}

// The label window's answers: DRV_READ carries a fourth value, the tape's id.
void label_take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  media_request *kind = nullptr;
  // Matches the answer to a pending request by its transaction number, within the kinds of the
  // label window only.
  for (int k = COMP; k <= WRITE; ++k)
    if (kinds[k].req.pending && kinds[k].req.pending->trans_num == answer->trans_num) kind = &kinds[k];
  // Handled apart because media_take_answer is used here for answers of at most three arguments,
  // whereas the fourth one decides how the sequence goes on.
  if (kind == &kinds[READ] && answer->argc == 4) {
    auto *text = static_cast<char *>(media_answer_arg(answer, 1, DTS_DSP_MESSAGE));
    if (text && upost_msg(GM_DSP_MESSAGE, LABEL_WIN.window, LABEL_WIN.window, 0, reinterpret_cast<intptr_t>(text))) {
      // Once posted, the text travels with the message. Its slot is cleared so that the tsa_free
      // below does not release it while the message is still waiting; if posting fails, the text
      // stays in the answer and is freed with it.
      answer->argv[1] = nullptr;
      answer->types[1] = DTS_NOT_AN_ARG;
    }
    auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
    // A missing status counts as a failure, just like one that is not 0.
    label_answer(*kind, answer, status && *status == 0 ? MA_DONE : MA_FAILED, nullptr);
    tsa_free(answer);
    return;
  }
  const bool progress = answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE;
  if (!progress && answer->argc != 2 && answer->argc != 3) {
    char line[DSP_MSG_MAX];
    if (err_get_message(nullptr, line, 18, CONSOLE_TABLE, answer->trans_name ? answer->trans_name : ""))
      post_dsp_line(LABEL_WIN.window, LABEL_WIN.window, line);
    tsa_free(answer);
    return;
  }
  media_take_answer(LABEL_WIN, 18, answer, kinds, KINDS, label_answer, nullptr);
}

// Closes the window according to what is running. The drive lookup and the tape lookup are aborted
// without a question; reading and writing ask first, with message 16 or 17. If the operator
// declines, the window stays open.
int label_close(gui_object *obj) {
  if (tsa *comp = kinds[COMP].req.pending) {
    abort_trans(LABEL_WIN.window, comp, nullptr);
  } else if (kinds[WRITE].req.pending || kinds[READ].req.pending) {
    const bool writing = kinds[WRITE].req.pending != nullptr;
    const std::string text = media_msg(writing ? 17 : 16);
    if (text.empty()) return 0;
    if (!abort_trans(LABEL_WIN.window, (writing ? kinds[WRITE] : kinds[READ]).req.pending, text.c_str())) {
      cancel_abort_procedure();
      return -1;
    }
  } else if (tsa *one = kinds[LABEL_ONE].req.pending) {
    abort_trans(LABEL_WIN.window, one, nullptr);
  }
  i_close_screen(obj);
  return -1;
}

int tp_wlabel() { return tp_open(LABEL_WIN.window); }

int bef_tp_wlabel() {
  main_context();
  return tp_wlabel();
}

}  // namespace

int tpwlabel_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
    case GM_WM_CLOSE:
      handled = label_close(obj);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_CLOSE:
      // Ends the timer with the window, also when the window is closed in the middle of a
      // sequence.
      stop_pulse();
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(LABEL_WIN, reinterpret_cast<char *>(lparam));
      break;
    case GM_INIT:
      if (!media_is_self(LABEL_WIN, dest)) {
        handled = 0;
        break;
      }
      gui_razlist("tpwlabelhst_histolst");
      sellist_update("tpwlabel_sel1", sellist_getcurelem("tpmain_sel1"));
      for (const char *b : {"tpwlabel_refresh", "tpwlabel_create", "tpwlabel_delete"}) insensitive(b);
      break;
    case GM_OK:
      has_cartrige();
      break;
    case GM_SELLIST_ACTIVATE:
      if (media_from(dest, "tpwlabel_seldrive") || media_from(src, "tpwlabel_seldrive"))
        has_cartrige();
      else
        handled = 0;
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (!media_from(dest, "tpwlabel_sel1") && !media_from(src, "tpwlabel_sel1")) {
        handled = 0;
        break;
      }
      comp_drv_refresh();
      // Makes the main list follow the tape chosen here. write_label takes its tape from the main
      // list, so without this the label of the formerly current tape would be written.
      if (auto *e = reinterpret_cast<plist_elem *>(lparam)) tpmain_setcurelem(e);
      break;
    case GM_TIMER:
      // The timer is armed again on each tick, which is what keeps the bar moving between the
      // answers of the sequence.
      if (wparam == PULSE_TIMER && labelising) {
        add_timer(obj, PULSE_TIMER, 100, 0);
        progressbar_pulse("tpwlabel_pbar");
      }
      break;
    case GM_TSA_FREE:
      handled = media_request_freed(LABEL_WIN, reinterpret_cast<tsa *>(lparam), kinds, KINDS);
      break;
    case GM_TSA_INFO:
      label_take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    default:
      handled = 0;
  }
  return media_return(LABEL_WIN, handled, msg, src, dest, wparam, lparam);
}

static int tpwlabelhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                                intptr_t lparam) {
  return media_hst_win_proc(LABEL_HIST, obj, msg, src, dest, wparam, lparam);
}

// Moves the main list's cursor and remembers the name, so that the next refresh returns to the
// same tape. The label and examine windows use it to keep the main list in step.
void tpmain_setcurelem(plist_elem *elem) {
  sellist_setcurelem("tpmain_sel1", elem);
  if (const char *name = elem_text(elem, "NAME")) tp_remember(name, false);
}

// ---- Examine and statistics ----

const tp_stat_row tp_stat_zonedef[] = {
    {"tpstat_bt_total", "BACKUP_TAPE", "TOTAL"},     {"tpstat_bt_free", "BACKUP_TAPE", "FREE"},
    {"tpstat_bt_inuse", "BACKUP_TAPE", "USED"},      {"tpstat_bt_full", "BACKUP_TAPE", "FULL"},
    {"tpstat_bt_wornout", "BACKUP_TAPE", "WORN_OUT"}, {"tpstat_ct_total", "CLEANING_TAPE", "TOTAL"},
    {"tpstat_ct_free", "CLEANING_TAPE", "FREE"},     {"tpstat_ct_inuse", "CLEANING_TAPE", "USED"},
    {"tpstat_ct_wornout", "CLEANING_TAPE", "WORN_OUT"}, {"tpstat_ms_total", "SPACE", "TOTAL"},
    {"tpstat_ms_available", "SPACE", "AVAILABLE"},   {"tpstat_ms_used", "SPACE", "USED"},
    {"tpstat_cc_total", "CLEANING_CYCLES", "TOTAL"}, {"tpstat_cc_used", "CLEANING_CYCLES", "USED"},
    {"tpstat_cc_available", "CLEANING_CYCLES", "AVAILABLE"}, {nullptr, nullptr, nullptr},
};

// Looks up each row's family by NAME and hands its counter to put. The row for "tpstat_bt_free"
// takes FREE from the element named BACKUP_TAPE. A missing family or counter leaves the zone as it
// was, and a null zone ends the table.
void tp_stat_fill(const tp_stat_row *table, plist *stats, void (*put)(const char *zone, const char *text)) {
  for (const tp_stat_row *r = table; r->zone; ++r) {
    plist_elem *family = stats ? xlefind(stats, r->family, "NAME") : nullptr;
    if (const char *value = elem_text(family, r->counter)) put(r->zone, value);
  }
}

// Turns seconds since 1970 into a local date and time. A null value gives an empty text and 1
// gives the text passed as never. With the default formats and a UTC zone, 86400 becomes
// 01-02-1970 00:00:00.
std::string tp_date_text(const char *value, const char *never) {
  if (!value) return {};
  const long seconds = std::atol(value);
  if (seconds == 1) return never ? never : "";
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&when, &local);
  const char *date = nlsgetval("ABB_DATE");
  const char *time = nlsgetval("TIME");
  // Each half has its own fallback, so a language table with only a date format still yields a
  // complete date and time.
  const std::string format = std::string(date && *date ? date : "%m-%d-%Y") + " " + (time && *time ? time : "%H:%M:%S");
  const char *text = nlstime(&local, format.c_str());
  return text ? text : "";
}

namespace {

// Lists still awaited before the examine request may go out: bit 1 for the pools, bit 2 for the
// libraries. It is shared by both examine pages.
int waiting_for_examine = 0;

// What distinguishes the two examine pages; the rest of their behaviour is common to both in
// examine_proc. The show function fills the page's zones from the tape's answer.
struct examine_page {
  const char *window;
  const char *sellist;
  const char *create;
  const char *remove;
  void (*show)(plist *tape);
};

void put_text(const char *zone, const char *text) { set_zonecont(zone, text ? text : ""); }
void put_prop(plist *t, const char *zone, const char *prop) { put_text(zone, list_text(t, prop)); }

// A translated zone; false when filling must stop (no GUI list, no message 145).
bool put_translated(plist *t, const char *zone, const char *prop, const char *gui_list, const char *from,
                    const char *to) {
  const char *value = list_text(t, prop);
  // A property the tape does not have is no error: the zone is emptied and filling goes on.
  if (!value) {
    put_text(zone, "");
    return true;
  }
  plist *table = get_list_struct(gui_list, 0);
  if (!table) return false;
  // xtradprop is given writable characters, so it works on a copy and the answer's own text stays
  // untouched.
  std::string copy = value;
  if (const char *found = xtradprop(table, copy.data(), from, to)) {
    put_text(zone, found);
    return true;
  }
  // The code is not in the table, so message 145 is shown instead of the bare code.
  const std::string missing = media_msg(145);
  if (missing.empty()) return false;
  put_text(zone, missing.c_str());
  return true;
}

void put_date(plist *t, const char *zone, const char *prop) {
  const char *never = get_err_msg(nullptr, 143, CONSOLE_TABLE);
  put_text(zone, tp_date_text(list_text(t, prop), never).c_str());
}

// Message 8 names the tape; message 9 serves a tape without a name. False stops the caller before
// it fills any zone.
bool page_title(const char *window, plist *t) {
  const char *name = list_text(t, "NAME");
  const std::string title = name ? media_msg(8, name) : media_msg(9);
  if (title.empty()) return false;
  set_screen_title(window, title.c_str());
  return true;
}

void show_all(std::initializer_list<const char *> objects, bool shown) {
  for (const char *o : objects) shown ? show(o) : hide(o);
}

// A tape without a library has the zone and its label hidden. The translation comes first, so if
// it fails the visibility is left alone.
bool put_library(plist *t, const char *zone, const char *label) {
  const bool has = list_text(t, "LIBID") != nullptr;
  if (has && !put_translated(t, zone, "LIBID", "tpmain_lib_lst", "LIBID", "NAME")) return false;
  show_all({zone, label}, has);
  return true;
}

// Fills the first page. Filling stops at the first translation that cannot be made, and the zones
// after it keep their former contents. The pool and library names come from lists the window has
// to receive first, hence the wait in tp_examine.
void tp_examine_info1(plist *t) {
  if (!page_title("tpexamine_win", t)) return;
  put_prop(t, "tpexamine_barcode", "VOLTAG");
  put_prop(t, "tpexamine_owner", "OWNER");
  put_prop(t, "tpexamine_type", "TP_TYPE");
  if (!put_translated(t, "tpexamine_status", "ST_CONTENT", "tpmain_status_lst", "NAME", "UNAME")) return;
  put_prop(t, "tpexamine_remain_space", "REMAIN_SPACE");
  if (!put_translated(t, "tpexamine_pool", "PLID", "tpmain_pool_lst", "PLID", "NAME")) return;
  if (!put_library(t, "tpexamine_zlib", "tpexamine_slib")) return;
  put_prop(t, "tpexamine_comment", "COMMENT");
  // The presence of MAX_NB_USE selects the layout. With it the use counters are shown and the
  // space, pool and dates hidden; without it the reverse applies.
  if (list_text(t, "MAX_NB_USE")) {
    show_all({"tpexamine_remain_space", "tpexamine_lab17", "tpexamine_lab9", "tpexamine_pool", "tpexamine_retention",
              "tpexamine_lab11", "tpexamine_last_write", "tpexamine_lab12", "tpexamine_last_dup", "tpexamine_lab_dup"},
             false);
    show_all({"tpexamine_cur_nb_use", "tpexamine_scur_nb_use", "tpexamine_smax_nb_use", "tpexamine_max_nb_use"}, true);
    put_prop(t, "tpexamine_cur_nb_use", "NB_USE");
    put_prop(t, "tpexamine_max_nb_use", "MAX_NB_USE");
  } else {
    show_all({"tpexamine_scur_nb_use", "tpexamine_cur_nb_use", "tpexamine_smax_nb_use", "tpexamine_max_nb_use"}, false);
    show_all({"tpexamine_last_dup", "tpexamine_lab_dup", "tpexamine_lab11", "tpexamine_retention",
              "tpexamine_last_write", "tpexamine_lab12"},
             true);
    put_date(t, "tpexamine_retention", "RDATE");
    // A tape without a LAST_WRITTEN value shows the date of its last label instead.
    put_date(t, "tpexamine_last_write", list_text(t, "LAST_WRITTEN") ? "LAST_WRITTEN" : "LAST_LABEL_DATE");
    put_date(t, "tpexamine_last_dup", "DUP_DATE");
    show_all({"tpexamine_remain_space", "tpexamine_lab17", "tpexamine_lab9", "tpexamine_pool"}, true);
  }
  insensitive("tpexamine_remain_space");
  insensitive("tpexamine_zlib");
}

constexpr const char *ADV_AUTH[] = {"tpadvopt_auth_read", "tpadvopt_auth_write", "tpadvopt_auth_recycle",
                                    "tpadvopt_auth_delete", "tpadvopt_auth_clean"};

// Fills the second page in the same way and stops likewise at the first failed translation. The
// authorisations are for display only, so the toggles are made insensitive after being set.
void tp_examine_info2(plist *t) {
  if (!page_title("tpadvopt_win", t)) return;
  put_prop(t, "tpadvopt_total_passes", "NB_USE");
  put_prop(t, "tpadvopt_remaining", "REMAIN_USE");
  put_prop(t, "tpadvopt_remain_space", "REMAIN_SPACE");
  put_prop(t, "tpadvopt_used_space", "TOTAL_SPACE");
  if (!put_translated(t, "tpadvopt_recycle_dest", "RECYCLE_IN", "tpmain_recy_dest_lst", "NAME", "UNAME")) return;
  if (!put_translated(t, "tpadvopt_recycle_mode", "RECYCLE_MODE", "tpmain_recy_mode_lst", "NAME", "UNAME")) return;
  if (!put_library(t, "tpadvopt_zlib", "tpadvopt_slib")) return;
  put_date(t, "tpadvopt_creation", "CREATION_DATE");
  const char *deny = list_text(t, "ST_DENY");
  const int mask = deny ? std::atoi(deny) : 0;
  // Bit i belongs to ADV_AUTH[i], in the order used by the modification window. The mask 16 shows
  // the first four as allowed and cleaning as denied.
  for (int i = 0; i < 5; ++i) set_state(ADV_AUTH[i], (mask >> i) & 1 ? 2 : 1);
  show_all({"tpadvopt_remaining", "tpadvopt_lab16", "tpadvopt_remain_space", "tpadvopt_lab17", "tpadvopt_lab6",
            "tpadvopt_lab7", "tpadvopt_recycle_mode", "tpadvopt_recycle_dest"},
           list_text(t, "MAX_NB_USE") == nullptr);
  for (const char *o : ADV_AUTH) insensitive(o);
  for (const char *o : {"tpadvopt_remaining", "tpadvopt_remain_space", "tpadvopt_recycle_mode", "tpadvopt_recycle_dest"})
    insensitive(o);
}

const examine_page PAGE1{"tpexamine_win", "tpexamine_sel1", "tpexamine_create", "tpexamine_delete", tp_examine_info1};
const examine_page PAGE2{"tpadvopt_win", "tpadvopt_sel1", "tpadvopt_create", "tpadvopt_delete", tp_examine_info2};

void tp_start_examine() {
  waiting_for_examine = 0;
  const char *id = elem_text(sellist_getcurelem(tp_main_sellist), "TPID");
  if (!id) return;
  // A move while one runs replaces it: the older answer fills nothing.
  media_supersede(kinds[EXAMINE]);
  tsa *req = media_new_request(MAIN_WIN, 60, kinds[EXAMINE], 1);
  if (!req) return;
  if (!media_arg_text(req, 0, id)) {
    media_discard(req);
    return;
  }
  // The context names the examine page that was opened last, so the answer reaches the procedure
  // that knows how to show it. That is why the pages are opened through bef_tp_examine and
  // bef_tp_examine2.
  post_from(tp_main_window, kinds[EXAMINE], req);
}

// Asks for the pool and library lists and leaves the tape's own request to tp_start_examine, which
// runs when both have arrived. The tape's answer holds only codes, and the names for them are in
// those lists.
void tp_examine(const char *window) {
  waiting_for_examine = 0;
  if (examine_ptsa) {
    media_bell(MAIN_WIN, kinds[EXAMINE].busy);
    return;
  }
  // Set to 1 + 2 before the two messages are posted, so that whichever list comes first finds its
  // bit waiting.
  waiting_for_examine = 3;
  upost_msg(GM_GET_MASTER, window, "buffer_pool", 3, 0);
  upost_msg(GM_GET_MASTER, window, "buffer_device", 2, 0);
}

void examine_answer(media_request &kind, tsa *answer, media_answer what, void *data) {
  if (&kind != &kinds[EXAMINE] || what == MA_PROGRESS) return;
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  auto *t = static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST));
  // The page travels through the handler's untyped data pointer. An answer with a bad status,
  // another count or no list leaves the page as it is.
  if (status && *status == 0 && answer->argc == 3 && t) static_cast<const examine_page *>(data)->show(t);
}

int examine_proc(const examine_page &page, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                 unsigned short wparam, intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      if (examine_ptsa) abort_trans(page.window, examine_ptsa, nullptr);
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_CLOSE:
      break;
    case GM_DSP_MESSAGE:
      upost_msg(GM_DSP_MESSAGE, page.window, MAIN_WIN.window, wparam, lparam);
      break;
    case GM_INIT:
      if (!media_from(dest, page.window)) {
        handled = 0;
        break;
      }
      sellist_update(page.sellist, sellist_getcurelem("tpmain_sel1"));
      tp_examine(page.window);
      insensitive(page.create);
      insensitive(page.remove);
      break;
    case GM_OK:
      if (!examine_ptsa) close_screen(page.window);
      break;
    case GM_SELLIST_MOTION:
      if (!media_from(src, page.sellist)) {
        handled = 0;
        break;
      }
      // While the lists are awaited no request is made; the current line is read when the last one
      // arrives, so the movement is not lost.
      if (waiting_for_examine == 0) tp_start_examine();
      if (auto *e = reinterpret_cast<plist_elem *>(lparam)) tpmain_setcurelem(e);
      break;
    case GM_REFRESH:
      if (waiting_for_examine == 0) tp_start_examine();
      break;
    case GM_INFO_MASTER:
      if (wparam == 3 || wparam == 2) {
        // The pool list has wparam 3 and bit 1, the library list wparam 2 and bit 2. If the
        // libraries come first, 3 becomes 1, then the pools make it 0 and the examine request
        // starts; the other order works as well.
        const int bit = wparam == 3 ? 1 : 2;
        wparam == 3 ? tp_reset_pool_lst(reinterpret_cast<plist *>(lparam))
                    : tp_reset_lib_lst(reinterpret_cast<plist *>(lparam));
        // A list sent again later still renews the translations, but its bit is already clear, so
        // it does not start another request.
        if (waiting_for_examine & bit) {
          waiting_for_examine &= ~bit;
          if (waiting_for_examine == 0) tp_start_examine();
        }
      }
      break;
    case GM_TSA_FREE: {
      const media_screen self{page.window, MODULE, nullptr, nullptr, nullptr, SD_NO_WAIT_POINTER};
      handled = media_request_freed(self, reinterpret_cast<tsa *>(lparam), kinds, KINDS);
      break;
    }
    case GM_TSA_INFO: {
      auto *answer = reinterpret_cast<tsa *>(lparam);
      if (!illegal_count(answer))
        media_take_answer(MAIN_WIN, 18, answer, kinds, KINDS, examine_answer, const_cast<examine_page *>(&page));
      break;
    }
    default:
      handled = 0;
  }
  return media_return(MAIN_WIN, handled, msg, src, dest, wparam, lparam);
}

// The selected tapes' ids, pushed at the head; null when none is selected.
plist *create_stat_list() {
  plist *list = get_list_struct(tp_main_list, -1);
  if (!list) return nullptr;
  if (!firstelem_select(tp_main_sellist)) select_curelem(tp_main_sellist);
  // Selecting the current line may have had no effect, for instance in an empty list, so the
  // selection is tested again before anything is allocated.
  if (!xefirstelm(list, "SELECT")) return nullptr;
  plist *r = newlist();
  if (!r) return nullptr;
  for (plist_elem *e = list->elems; e; e = e->next) {
    const char *id = xgetprop(e, "SELECT") ? elem_text(e, "TPID") : nullptr;
    if (!id) continue;
    plist_elem *n = xaddelem(r);
    if (!n || !xmodprop(n, "TPID", id)) {
      freelist(r);
      return nullptr;
    }
  }
  return r;
}

// Requests the statistics of the selected tapes. While one request is pending further calls return
// at once, so a quick series of movements does not send one request for each.
void stat_refresh_list() {
  if (stat_ptsa) return;
  plist *r = create_stat_list();
  if (!r) return;
  tsa *req = media_new_request(MAIN_WIN, 60, kinds[STAT], 1);
  if (!req) {
    freelist(r);
    return;
  }
  media_arg_list(req, 0, r);
  post_from("tpstat_win", kinds[STAT], req);
}

void put_zone_text(const char *zone, const char *text) { set_zonecont(zone, text); }

// Needed when the window opens, because tp_stat_fill leaves a zone alone if its counter is missing
// and would not remove an old number.
void stat_erase_zone() {
  for (const tp_stat_row *r = tp_stat_zonedef; r->zone; ++r) set_zonecont(r->zone, "");
}

void stat_examine_info(plist *stats) { tp_stat_fill(tp_stat_zonedef, stats, put_zone_text); }

void stat_answer(media_request &kind, tsa *answer, media_answer, void *) {
  if (&kind != &kinds[STAT]) return;
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  if (status && *status == 0) stat_examine_info(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
}

int tp_stat() { return tp_open("tpstat_win"); }

int bef_tp_examine() {
  // The context must be set before the window opens, since its first messages already read the
  // selection list and the window name from it. The same goes for the second page and the
  // statistics.
  set_context("tpmain_sel1_lst", "tpexamine_sel1", "tpexamine_win");
  return tp_open("tpexamine_win");
}
int bef_tp_examine2() {
  set_context("tpmain_sel1_lst", "tpadvopt_sel1", "tpadvopt_win");
  return tp_open("tpadvopt_win");
}
int bef_tp_stat() {
  set_context("tpmain_sel1_lst", "tpstat_sel1", "tpstat_win");
  return tp_stat();
}

}  // namespace

int tpexamine_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  return examine_proc(PAGE1, obj, msg, src, dest, wparam, lparam);
}

int tpadvopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  return examine_proc(PAGE2, obj, msg, src, dest, wparam, lparam);
}

// Window procedure of the statistics. The zones are emptied in GM_INIT and the first request
// follows in GM_AFTER_INIT; after that each movement, selection or refresh asks again. OK does
// nothing while a request runs, and GM_ABORT asks before stopping it.
int tpstat_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      if (tsa *pending = kinds[STAT].req.pending) {
        const std::string text = media_msg(171);
        if (text.empty()) {
          handled = 0;
          break;
        }
        if (!abort_trans("tpstat_win", pending, text.c_str())) {
          cancel_abort_procedure();
          break;
        }
      }
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_from(dest, "tpstat_win")) stat_refresh_list();
      break;
    case GM_CLOSE:
      deselect_all("tpstat_sel1");
      break;
    case GM_DSP_MESSAGE:
      upost_msg(GM_DSP_MESSAGE, "tpstat_win", MAIN_WIN.window, wparam, lparam);
      break;
    case GM_INIT:
      if (!media_from(dest, "tpstat_win")) {
        handled = 0;
        break;
      }
      sellist_update("tpstat_sel1", sellist_getcurelem("tpmain_sel1"));
      stat_erase_zone();
      insensitive("tpstat_create");
      insensitive("tpstat_delete");
      break;
    case GM_OK:
      if (!kinds[STAT].req.pending) i_close_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_SELECT:
      if (media_from(src, "tpstat_sel1") || media_from(dest, "tpstat_sel1"))
        stat_refresh_list();
      else
        handled = 0;
      break;
    case GM_REFRESH:
      stat_refresh_list();
      break;
    case GM_TSA_FREE: {
      const media_screen self{"tpstat_win", MODULE, nullptr, nullptr, nullptr, SD_NO_WAIT_POINTER};
      handled = media_request_freed(self, reinterpret_cast<tsa *>(lparam), kinds, KINDS);
      break;
    }
    case GM_TSA_INFO: {
      auto *answer = reinterpret_cast<tsa *>(lparam);
      if (!illegal_count(answer)) media_take_answer(MAIN_WIN, 18, answer, kinds, KINDS, stat_answer, nullptr);
      break;
    }
    default:
      handled = 0;
  }
  return media_return(MAIN_WIN, handled, msg, src, dest, wparam, lparam);
}

static int tpmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                              intptr_t lparam) {
  return media_hst_win_proc(HIST_WIN, obj, msg, src, dest, wparam, lparam);
}

// Registers the actions and window procedures under the names by which they are found. The two
// static history procedures are reachable only through this registration, and a changed name has
// to be changed wherever it is used as text.
int tape_init() {
  add_func("tape_create", bef_tp_create);
  add_func("tape_create_clean", bef_tp_create_clean);
  add_func("tape_modify", bef_tp_modify);
  add_func("tpcreate_win_proc", tpcreate_win_proc);
  add_func("tpmodify_win_proc", tpmodify_win_proc);
  add_func("tape_wlabel", bef_tp_wlabel);
  add_func("tpwlabel_win_proc", tpwlabel_win_proc);
  add_func("tpwlabelhst_win_proc", tpwlabelhst_win_proc);
  add_func("tape_examine", bef_tp_examine);
  add_func("tape_examine2", bef_tp_examine2);
  add_func("tape_statistics", bef_tp_stat);
  add_func("tpexamine_win_proc", tpexamine_win_proc);
  add_func("tpadvopt_win_proc", tpadvopt_win_proc);
  add_func("tpstat_win_proc", tpstat_win_proc);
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
