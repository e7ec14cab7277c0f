/*
 * Shows which tapes a restore needs and lets the operator drop some and ask again. Opening the
 * screen posts a request built from the path list and the tapes on show; the final answer comes
 * back through rst_take_answer to answered, which merges its tapes into the shown list and, when a
 * file list came too, passes that to rstfile_win. Tape and file requests share the slot
 * rstape_ptsa, so one must be released by GM_TSA_FREE before the next can go out. The path and
 * option lists must exist before start_rstape is called.
 */
#include "console/backup_restore/rstape.h"

#include <cstring>

#include "acx/session.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1439;
static constexpr const char *SCREEN = "rstape_win";
static constexpr const char *TAPES = "rstape_sel1_lst";

const char *rstape_sellist = "rstape_sel1";
const char *rstape_window = "rstape_win";
screen_request rstape_ptsa{"OKURST_LIST_TAPE", 1, nullptr};

int start_rstape() {
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  plist *paths = get_list_struct("$strst_list", 0);
  if (!paths) return 0;
  if (!confirm_redirection()) return 0;
  plist *options = get_list_struct("$strst_optlist", 0);
  if (!options) return 0;
  // The option has to be in the path list before the screen opens, since opening it already sends
  // a request made from that list. When the options lack s_rstcr, the paths keep what they have.
  if (const char *v = list_prop(options, "s_rstcr")) xlmodprop(paths, "s_rstcr", v);
  if (!open_screen(SCREEN, nullptr, 1)) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", SCREEN);
    return 0;
  }
  OKU_LOG(40, LOG_MODULE, 3, "Normal end");
  return -1;
}

plist *rstape_merge(plist *answer, plist *shown) {
  plist *merged = newlist();
  if (!merged) return nullptr;
  if (!answer) return merged;
  // The elements are copied because the answer's list stays part of the record, which is freed
  // once the handler is done.
  if (!copy_elem_of_list(answer, merged)) {
    freelist(merged);
    return nullptr;
  }
  for (plist_elem *e = merged->elems; e && !plist_is_end_marker(e); e = e->next) xmodprop(e, "SELECT", "1");
  // The shown tapes the answer no longer names stay, deselected, at the head.
  plist_elem *after = nullptr;
  // With A and B in the answer and B, C and D on show, B is skipped as already present, C goes to
  // the head and D behind it, which gives C, D, A, B with only A and B selected. A shown tape
  // without a TPID cannot be compared and is left out.
  for (plist_elem *t = shown ? shown->elems : nullptr; t && !plist_is_end_marker(t); t = t->next) {
    const char *id = elem_prop(t, "TPID");
    if (!id || xlefind(merged, id, "TPID")) continue;
    if (!(after = rst_copy_elem(merged, after, t))) break;
    xremprop(after, "SELECT");
  }
  return merged;
}

int rstape_analyze(bool files) {
  // The slot holds a single record, and answered recognises its answer by that record's number, so
  // a second request is refused with a bell until the first has been released.
  if (rstape_ptsa.pending) {
    OKU_LOG(40, LOG_MODULE, 10, "%s", "refresh tape list already running");
    bell(name_to_object(SCREEN, 0));
    return 0;
  }
  sellist_update(rstape_sellist, nullptr);
  plist *sent = rst_request_list(get_list_struct("$strst_list", 0), get_list_struct(TAPES, 0));
  // Without the shown tape list nothing is posted, and the request list, if it was made, is still
  // owned here and must be freed.
  if (!sent || !get_list_struct(TAPES, 0)) {
    freelist(sent);
    return 0;
  }
  const char *trans = files ? "OKURST_LIST_FILES" : "OKURST_LIST_TAPE";
  // The list belongs to rst_post_request from here on, even when posting fails, so it is not freed
  // on either path. Files send level 1 as a second value; tapes pass 0 and send the list alone.
  if (!rst_post_request(SCREEN, LOG_MODULE, rstape_ptsa, trans, 1, sent, files ? 1 : 0)) return 0;
  return -1;
}

int rstape_selectall(gui_object *, const char *, int, char **) { return select_all(rstape_sellist); }
int rstape_deselectall(gui_object *, const char *, int, char **) { return deselect_all(rstape_sellist); }

int rstape_refresh(gui_object *, const char *, int, char **) {
  gui_razlist("rstapehst_histolst");
  redraw_sellist_if_open("rstapehst_histo", nullptr);
  return rstape_analyze(false);
}

int rstape_info(gui_object *, const char *, int, char **) { return rstape_analyze(true); }

// Null tapes give an empty merged list and so clear the display. When the merge itself fails, the
// old list stays on show, but the wait pointer is still taken away.
static void rstape_refresh_sel(plist *tapes) {
  plist *merged = rstape_merge(tapes, get_list_struct(TAPES, 0));
  if (merged) set_listcont(TAPES, merged);
  sellist_update(rstape_sellist, nullptr);
  unset_wait_pointer(SCREEN);
}

static void rstape_refresh_file(plist *files) {
  // The window must be open before the list can be posted to it. The list is owned here until the
  // post succeeds, so both failing paths free it.
  if (!open_screen("rstfile_win", nullptr, 1)) {
    freelist(files);
    return;
  }
  set_wait_pointer("rstfile_win");
  if (!upost_msg(GM_REFRESH_CACHE, SCREEN, "rstfile_win", 0, reinterpret_cast<std::intptr_t>(files))) freelist(files);
}

static void answered(tsa *answer) {
  const tsa *pending = rstape_ptsa.pending;
  // Partial answers and answers to some other request are ignored; only the last one for the
  // pending record changes the screen.
  if (!pending || answer->trans_num != pending->trans_num || !answer->last) return;
  if (answer->argc > 2) rstape_refresh_sel(answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr);
  // Value 2 is merely copied by the merge and stays with the record, whereas value 3 is handed
  // over, as rstape_refresh_file posts it on or frees it. An answer of three values updates the
  // tapes only; one of four also opens the file list.
  if (answer->argc > 3) rstape_refresh_file(take_answer_list(answer, 3));
}

int rstape_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      // The list must be emptied before the first request, or rstape_merge would keep tapes from
      // an earlier opening as deselected ones and they would go into the new request.
      if (self) gui_razlist(TAPES);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (self) rstape_refresh();
      break;
    case GM_REFRESH:
      rstape_refresh();
      break;
    case GM_SELLIST_DONE:
      rstape_info();
      break;
    case GM_TSA_INFO:
      // At most four values are accepted, matching answered, which reads no further than index 3.
      rst_take_answer(SCREEN, SCREEN, LOG_MODULE, reinterpret_cast<tsa *>(lparam), 4, answered);
      break;
    case GM_TSA_FREE:
      o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), &rstape_ptsa, 1);
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("rstape_histo", "rstapehst_histo", "rstapehst_histolst", reinterpret_cast<const char *>(lparam));
      // The text came with the message and is owned here; o3ui_addhist has already used it by this
      // point.
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_OK:
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
      close_screen(SCREEN);
      break;
    case GM_CREATE:
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int rstapehst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       std::intptr_t lparam) {
  return hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

int rstape_init() {
  add_func("start_rstape", start_rstape);
  add_func("rstape_selectall", rstape_selectall);
  add_func("rstape_deselectall", rstape_deselectall);
  add_func("rstape_refresh", rstape_refresh);
  add_func("rstape_info", rstape_info);
  add_func("rstape_win_proc", rstape_win_proc);
  add_func("rstapehst_win_proc", rstapehst_win_proc);
  return -1;
}
