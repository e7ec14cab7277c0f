// The slot windows of a library: the slot options window (slot status, tapes put
// into slots and taken out, labels written with a progress bar, tapes dragged out of
// slots or dropped onto the library) and the read-only slot list with its filters.
#include <cstdint>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "console/framework/xdnd.h"
#include "console/media/tape.h"
#include "console/media/xuilibrary.h"
#include "console/media/xuilibrary_state.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprogressbar.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

// Shows the slots of the current library in two windows and turns the operator's actions on them
// into server requests. An action in the options window goes through slot_request, which takes the
// selected slots, has a builder make the list to send and posts it; the answer comes back as
// GM_TSA_INFO and reaches sltopt_answer, which mostly asks for a new examination, whose arrival
// rebuilds the lines. Both windows build their lines from the shared pcurrentinfo. The read-only
// list also keeps its filter in got_modif, which outlives the window.
const char *slot_main_list = "libsltopt_slt_lst";
const char *slot_main_sellist = "libsltopt_sltsel";

namespace {
constexpr int REFRESH_TIMER = 1;
constexpr const char *PBAR = "libsltopt_pbar";

// Builds a slot GUI list from the current library: each slot at the head, its line
// as NAME; hidden ones (filter mask) removed again.
void build_slots(const char *gui_list, const char *sellist, bool with_barcode, int mask) {
  // The mask takes effect only with the barcode column, since lib_fill_list filters lines of the
  // LL_SLOT_LIST kind alone; the options window passes 0 and shows the slots unfiltered.
  plist *list = get_list_struct(gui_list, 0);
  if (!list) return;
  razlist(list);
  std::string empty, other;
  if (!lib_content_texts(empty, other)) return;
  // The status names come from the options window's list for both windows.
  lib_fill_list(list, pcurrentinfo, "SLOT", with_barcode ? LL_SLOT_LIST : LL_SLOT,
                get_list_struct("libsltopt_status_lst", 0), empty, other, mask);
  sellist_update(sellist, nullptr);
}

// Shows k labels out of nb_labels: 2 of 8 gives the fraction 0.25 and the text "25%". With no
// labels the bar stays at 0%, and a k above the total stops at 100%.
void set_bar(int k) {
  const float fraction = lib_bar_fraction(k, nb_labels);
  progressbar_set_text(PBAR, lib_bar_text(fraction).c_str(), 0);
  progressbar_set_fraction(PBAR, fraction);
}

// Asks for the tapes that suit the current library. The answer arrives later in sltopt_answer,
// which passes its list to show_tapes.
void comp_tape() {
  const char *id = lib_current_id();
  if (!id) return;
  tsa *req = lib_new_request(LIBSLTOPT, 20, LK_COMP_TAPE, "LIB_COMP_TAPE", 2, nullptr, 1);
  if (!req) return;
  if (!media_arg_text(req, 0, id)) {
    media_discard(req);
    return;
  }
  lib_post(LIBSLTOPT, LK_COMP_TAPE, req);
}

// Moving a tape changes both sides of the window, so the slots and the tapes are asked for again.
void refresh() {
  lib_start_examine_for(LIBSLTOPT.window);
  comp_tape();
}

// Takes out the tapes already in a library (LIBID present and not "0").
void drop_taken(plist *tapes) {
  for (plist_elem *e = tapes ? tapes->elems : nullptr; e;) {
    const char *lib = elem_text(e, "LIBID");
    // Read before the removal, after which the element can no longer be followed.
    plist_elem *next = e->next;
    if (lib && std::strcmp(lib, "0") != 0) xrmvelem(e, tapes);
    e = next;
  }
}

// Works on a copy, because the list belongs to the answer and drop_taken removes elements from it.
// If there is nothing to copy or the copy fails, the window's tape list is emptied instead of
// keeping old tapes.
void show_tapes(plist *tapes) {
  plist *copy = tapes ? newlist() : nullptr;
  if (!copy || !o3ui_copy_list(tapes, copy)) {
    freelist(copy);
    gui_razlist("libsltopt_tp_lst");
    sellist_update("libsltopt_tpsel", nullptr);
    return;
  }
  if (get_state("libsltopt_avtape") == 1) drop_taken(copy);
  // The copy now belongs to the window's list and is not freed here.
  set_listcont("libsltopt_tp_lst", copy);
  sellist_update("libsltopt_tpsel", nullptr);
}

// The selection rule: without a selected slot the current one is selected.
plist *shown_slots() {
  plist *shown = get_list_struct(slot_main_list, 0);
  if (shown && !firstelem_select(slot_main_sellist)) select_curelem(slot_main_sellist);
  // Tested again because there may be no current element to select, as in an empty list.
  return shown && firstelem_select(slot_main_sellist) ? shown : nullptr;
}

// Posts a slot request whose list is built from the selection.
bool slot_request(lib_kind kind, const char *trans, plist *(*build)(plist *slots, const char *libid),
                  const char *busy, bool (*refused)()) {
  // Returns true only once the request is posted. The builder runs after the refusal test, so it
  // may change shared state, as the label count, without disturbing a running request. A null list
  // from it ends the action quietly.
  const char *libid = list_text(pcurrentinfo, "LIBID");
  plist *slots = shown_slots();
  if (!slots || refused()) {
    media_bell(LIBSLTOPT, busy);
    return false;
  }
  if (!libid) return false;
  plist *list = build(slots, libid);
  if (!list) return false;
  tsa *req = lib_new_request(LIBSLTOPT, 10, kind, trans, 2, nullptr, 1);
  if (!req) {
    // Until media_arg_list hands the list to the request, it must be freed here.
    freelist(list);
    return false;
  }
  media_arg_list(req, 0, list);
  lib_post(LIBSLTOPT, kind, req);
  return true;
}

// Putting in and taking out share LK_SET_TAPE, so this one test keeps both, and the writing of
// labels, from overlapping.
bool set_or_label_pending() { return lib_pending(LK_SET_TAPE) || lib_pending(LK_WRITE_LABEL); }
bool modify_pending() { return lib_pending(LK_SLT_MODIFY); }

// Carries the chosen status to with_status, whose signature as a builder leaves no room for it; it
// must be set before slot_request is called.
const char *STATUS_WORD = nullptr;
plist *with_status(plist *slots, const char *libid) {
  plist *list = lib_selected_copy(slots, libid);
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next) xmodaddprop(e, "STATUS", STATUS_WORD);
  return list;
}

// Applies the selection rule of the slots to the tapes too, then pairs them in list order: two
// selected tapes and three selected slots give two pairs, and the third slot is not sent. A tape
// without TPID is passed over without using up a slot.
plist *paired(plist *slots, const char *libid) {
  plist *tapes = get_list_struct("libsltopt_tp_lst", 0);
  if (tapes && !firstelem_select("libsltopt_tpsel")) select_curelem("libsltopt_tpsel");
  return lib_pair_tapes(slots, tapes, libid);
}

void change_status(const char *word) {
  struct Word {
    const char *shown, *sent;
  };
  // The window says CLEANING where the server is sent CLEAN; show_slot_status makes the opposite
  // change, so the two must agree.
  constexpr Word WORDS[] = {{"STANDARD", "STANDARD"}, {"RESERVED", "RESERVED"}, {"CLEANING", "CLEAN"}};
  for (const Word &w : WORDS)
    if (word && std::strcmp(word, w.shown) == 0) {
      STATUS_WORD = w.sent;
      slot_request(LK_SLT_MODIFY, "LIB_MODIFY", with_status, lib_kinds[LK_SLT_MODIFY].busy, modify_pending);
      return;
    }
}

// A slot without a STATUS property is shown as STANDARD.
void show_slot_status(plist_elem *slot) {
  const char *status = elem_text(slot, "STATUS");
  if (!status)
    set_zonecont("libsltopt_spinstatus", "STANDARD");
  else if (std::strcmp(status, "RESERVED") == 0)
    set_zonecont("libsltopt_spinstatus", "RESERVED");
  else if (std::strcmp(status, "CLEAN") == 0)
    set_zonecont("libsltopt_spinstatus", "CLEANING");
}

void sltopt_answer(lib_kind kind, tsa *answer, media_answer what) {
  const bool ok = lib_status(answer) == 0;
  switch (kind) {
    case LK_EXAMINE:
      // The lines are rebuilt only if the examination was accepted, since build_slots reads
      // pcurrentinfo and not the answer.
      if (lib_take_examination(answer)) build_slots(slot_main_list, slot_main_sellist, false, 0);
      break;
    case LK_SLT_MODIFY:
      if (what == MA_DONE) lib_start_examine_for(LIBSLTOPT.window);
      break;
    case LK_SET_TAPE:
      // The tapes are asked for again as well, because the move changes which of them are in a
      // library.
      if (what == MA_DONE) refresh();
      break;
    case LK_WRITE_LABEL:
      // An answer before the last one may carry the number of labels written so far: with 8 to
      // write, a 6 moves the bar to 75%. The last one fills the bar whatever was counted and has
      // the slots read again.
      if (what == MA_DONE) {
        set_bar(nb_labels);
        lib_start_examine_for(LIBSLTOPT.window);
      } else if (auto *k = static_cast<std::int32_t *>(media_answer_arg(answer, 2, DTS_INT4))) {
        set_bar(*k);
      }
      break;
    case LK_COMP_TAPE:
      if (ok) show_tapes(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
      break;
    default:
      break;
  }
}

void sltopt_rights() {
  // Each right governs a menu item together with its button, so that neither offers what the other
  // refuses.
  media_right("LIB_SET_TAPE", {"libsltopt_item6", "libsltopt_bset"});
  media_right("LIB_UNSET_TAPE", {"libsltopt_item7", "libsltopt_bunset"});
  media_right("LIB_MODIFY", {"libsltopt_spinstatus"});
  media_right("LIB_WRITE_LABEL", {"libsltopt_item8", "libsltopt_write_label"});
}

// GM_STATE_MODIFIED brings the name of the changed toggle in lparam; a null one matches nothing.
bool is_toggle(intptr_t lparam, const char *name) {
  return lparam && std::strcmp(reinterpret_cast<const char *>(lparam), name) == 0;
}
}  // namespace

// Returns -1 when the request was posted, 0 when not, as do the two functions below.
int libsltopt_set_tape() {
  return slot_request(LK_SET_TAPE, "LIB_SET_TAPE", paired, lib_kinds[LK_SET_TAPE].busy, set_or_label_pending) ? -1
                                                                                                               : 0;
}

int libsltopt_unset_tape() {
  // Goes out as the same kind as putting tapes in, with another transaction, so its answer also
  // ends in a full refresh.
  return slot_request(LK_SET_TAPE, "LIB_UNSET_TAPE", lib_selected_copy, lib_kinds[LK_SET_TAPE].busy,
                      set_or_label_pending)
             ? -1
             : 0;
}

int libsltopt_write_label() {
  if (!slot_request(LK_WRITE_LABEL, "LIB_WRITE_LABEL",
                    [](plist *slots, const char *libid) {
                      plist *list = lib_selected_copy(slots, libid);
                      // Set inside the builder, which runs only after the test for a pending
                      // request; set earlier, a refused second click would change the total that
                      // the running bar is measured against.
                      nb_labels = list ? xnbrnodes(list) : 0;
                      return list;
                    },
                    lib_kinds[LK_WRITE_LABEL].busy, set_or_label_pending))
    return 0;
  // Set back to 0% before it is shown, as it may still hold the end of the previous writing.
  set_bar(0);
  show(PBAR);
  return -1;
}

int libsltopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT: {
      if (!media_is_self(LIBSLTOPT, dest)) {
        handled = 0;
        break;
      }
      set_screen_title(LIBSLTOPT.window, *lib_name ? media_msg(111, lib_name).c_str() : media_msg(112).c_str());
      comp_tape();
      // Registers the window as a drop target for this library; GM_CLOSE takes the registration
      // back.
      if (const char *id = lib_current_id()) xdnd_set("LIBRARY", id);
      hide(PBAR);
      gui_razlist("libsltopthst_histolst");
      sltopt_rights();
      // Filled at once from the library already examined, without a request.
      build_slots(slot_main_list, slot_main_sellist, false, 0);
      break;
    }
    case GM_AFTER_INIT:
      set_state("libsltopt_avtape", 1);
      // The compatible tapes may have come before the toggle was set.
      drop_taken(get_list_struct("libsltopt_tp_lst", 0));
      sellist_update("libsltopt_tpsel", nullptr);
      focus_in_screen(obj);
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, slot_main_sellist))
        show_slot_status(reinterpret_cast<plist_elem *>(lparam));
      else
        handled = 0;
      break;
    case GM_SPIN_MODIFIED:
      change_status(get_zonecont("libsltopt_spinstatus"));
      break;
    case GM_STATE_MODIFIED:
      if (is_toggle(lparam, "libsltopt_select"))
        get_state("libsltopt_select") == 1 ? select_all(slot_main_sellist) : deselect_all(slot_main_sellist);
      else if (is_toggle(lparam, "libsltopt_avtape") || is_toggle(lparam, "libsltopt_alltape"))
        comp_tape();
      break;
    case GM_TIMER:
    case GM_REFRESH:
      refresh();
      break;
    case GM_DND_INITIATE: {
      char *rest = nullptr;
      auto *target = reinterpret_cast<char *>(lparam);
      if (target && xdnd_get(target, &rest)) tape_dnd(slot_main_list, rest, LIBSLTOPT.window);
      break;
    }
    case GM_DND_NOTIFY:
      // The refresh does not run at once but when the timer fires, through GM_TIMER.
      add_timer(obj, REFRESH_TIMER, 200, 0);
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(LIBSLTOPT, reinterpret_cast<char *>(lparam));
      break;
    case GM_OK:
      // The window stays open while a status change is pending.
      if (!lib_pending(LK_SLT_MODIFY)) close_screen(LIBSLTOPT.window);
      break;
    case GM_CLOSE:
      xdnd_remove();
      break;
    case GM_ABORT:
      // The questions are asked in turn and the first refusal stops the rest, leaving the window
      // open.
      if (lib_ask_abort(LIBSLTOPT.window, LK_SLT_MODIFY, 113) && lib_ask_abort(LIBSLTOPT.window, LK_SET_TAPE, 114) &&
          lib_ask_abort(LIBSLTOPT.window, LK_WRITE_LABEL, 115))
        i_close_screen(obj);
      break;
    case GM_TSA_INFO: {
      auto *answer = reinterpret_cast<tsa *>(lparam);
      // The answer to a dragged tape is recognised by its transaction number and taken here,
      // before lib_take_answer, which serves the requests of this window's own kinds.
      if (tape_dnd_ptsa && tsa_is_live(answer) && answer->trans_num == tape_dnd_ptsa->trans_num) {
        tsa_free(answer);
        refresh();
        break;
      }
      lib_take_answer(LIBSLTOPT, answer, sltopt_answer);
      break;
    }
    case GM_TSA_FREE: {
      auto *record = reinterpret_cast<tsa *>(lparam);
      if (record && record == tape_dnd_ptsa) {
        media_discard(record);
        // Cleared together with the record, because GM_TSA_INFO reads the transaction number
        // through this pointer.
        tape_dnd_ptsa = nullptr;
        break;
      }
      lib_request_freed(LIBSLTOPT, record, &handled);
      break;
    }
    default:
      handled = 0;
  }
  return media_return(LIBSLTOPT, handled, msg, src, dest, wparam, lparam);
}

// ---- the slot list window ----

void libsltlst_init() {
  set_screen_title(LIBSLTLST.window, *lib_name ? media_msg(120, lib_name).c_str() : media_msg(121).c_str());
  // Passes got_modif as the mask, so the filters chosen earlier apply from the first display.
  build_slots("libsltlst_slt_lst", "libsltlst_sel2", true, got_modif);
}

namespace {
struct Filter {
  const char *toggle;
  int bit;
};
// A set bit hides its slots, with the values slot_hidden tests: a mask of 10, 2 plus 8, hides the
// reserved slots and the empty ones.
constexpr Filter FILTERS[] = {
    {"libsltlst_standard", 1}, {"libsltlst_reserved", 2}, {"libsltlst_cleaning", 4}, {"libsltlst_notape", 8}};
}  // namespace

int libsltlst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (!media_is_self(LIBSLTLST, dest)) {
        handled = 0;
        break;
      }
      // The filter outlives the window, so the toggles are set from it on creation: state 2 for a
      // hidden group, 1 for a shown one.
      for (const Filter &f : FILTERS) set_state(f.toggle, got_modif & f.bit ? 2 : 1);
      break;
    case GM_INIT:
      if (!media_is_self(LIBSLTLST, dest)) {
        handled = 0;
        break;
      }
      lib_sellist_update("libsltlst_sel1");
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "libsltlst_sel1"))
        lib_start_examine("libsltlst_");
      else
        handled = 0;
      break;
    case GM_STATE_MODIFIED:
      for (const Filter &f : FILTERS)
        if (is_toggle(lparam, f.toggle)) {
          // Flips the bit without reading the toggle's state: from 2, the no-tape toggle gives 10
          // and, used again, 2. This holds because GM_CREATE starts the toggles in step with the
          // mask.
          got_modif ^= f.bit;
          lib_start_examine("libsltlst_");
        }
      break;
    case GM_REFRESH:
      lib_start_examine("libsltlst_");
      break;
    case GM_DSP_MESSAGE:
      // The message text belongs to the receiver, and this window frees it without showing it.
      xmfree(reinterpret_cast<char *>(lparam));
      break;
    case GM_ABORT:
    case GM_OK:
      close_screen(LIBSLTLST.window);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return media_return(LIBSLTLST, handled, msg, src, dest, wparam, lparam);
}
