// The drive choice rstdrv_win: opened modally by the restore monitor for a drive
// question, it lists the drives that can take the tape in rst_tpid and leaves the
// chosen drive's id in rst_drvid.
#include <cstring>

#include "acx/session.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/rstwin.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1441;

const char *rstdrv_window = "rstdrv_win";
const char *rstdrv_sel = "rstdrv_sel1";
const char *rstdrv_sel_lst = "rstdrv_sel1_lst";
screen_request rstdrv_ptsa{"TP_COMP_DRIVE", 2, nullptr};

// The drives stay the caller's, since the display gets its own copy. A null list or a failed copy
// empties the display, so no drive from an earlier answer can be picked.
void rstdrv_refresh_sel(plist *drives) {
  if (const char *label = list_prop(drives, "LABEL")) {
    char title[DSP_MSG_TEXT_MAX];
    console_text(title, 220, label);
    set_screen_title(rstdrv_window, title);
  }
  plist *copy = drives ? rst_copy_list(drives) : nullptr;
  if (copy)
    set_listcont(rstdrv_sel_lst, copy);
  else
    gui_razlist(rstdrv_sel_lst);
  sellist_update(rstdrv_sel, nullptr);
  unset_wait_pointer(rstdrv_window);
}

int rstdrv_refresh() {
  // The slot takes one request at a time; another refresh only rings the bell until GM_TSA_FREE
  // has released the first.
  if (rstdrv_ptsa.pending) {
    OKU_LOG(40, LOG_MODULE, 1, "%s", "refresh drive list already running");
    bell(name_to_object(rstdrv_window, 0));
    return 0;
  }
  // The old drives go before the question is sent, so none of them can be chosen while the answer
  // is on its way.
  gui_razlist(rstdrv_sel_lst);
  sellist_update(rstdrv_sel, nullptr);
  tsa *req = o3ui_new_request(rstdrv_window, LOG_MODULE, 60, rstdrv_ptsa, 1);
  if (!req) return 0;
  // The tape id is read at this moment, so rst_tpid must be set before the screen opens. A record
  // that fails here was not posted and is not in the slot, so it is freed directly.
  if (!job_arg_text(req, 0, rst_tpid)) {
    tsa_free(req);
    return 0;
  }
  o3ui_post_request(rstdrv_window, rstdrv_ptsa, req);
  return -1;
}

static void answered(tsa *answer) {
  const tsa *pending = rstdrv_ptsa.pending;
  // Only the last answer to the pending request counts, and it needs a value at index 2. An answer
  // of two values, a status and a message, therefore leaves the list as empty as rstdrv_refresh
  // made it.
  if (!pending || answer->trans_num != pending->trans_num || !answer->last || answer->argc < 3) return;
  rstdrv_refresh_sel(answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr);
}

// The drive of the message, else the current line: its DRVID becomes rst_drvid.
static void choose(plist_elem *chosen) {
  if (!chosen) chosen = sellist_getcurelem(rstdrv_sel);
  // An element without a DRVID leaves rst_drvid unchanged.
  if (const char *id = elem_prop(chosen, "DRVID")) {
    session_set_text(rst_drvid, id);
  }
}

int rstdrv_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) break;
      // Both lists are emptied first and the widgets redrawn afterwards, so the screen opens
      // without the messages or drives of an earlier question.
      gui_razlist("rstdrvhst_histolst");
      gui_razlist(rstdrv_sel_lst);
      redraw_sellist_if_open("rstdrvhst_histo", nullptr);
      sellist_update(rstdrv_sel, nullptr);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      // The first request waits for this message and goes out only when it is addressed to the
      // screen itself, not to an object inside it.
      if (self) rstdrv_refresh();
      break;
    case GM_TSA_INFO:
      rst_take_answer(rstdrv_window, rstdrv_window, LOG_MODULE, reinterpret_cast<tsa *>(lparam), 4, answered);
      break;
    case GM_OK:
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      // The two list messages carry the chosen element in lparam, while GM_OK passes null so that
      // the current line is used. The choice must be made before the screen closes, because it may
      // have to read that line from the list widget. The screen closes even when no drive was
      // found.
      choose(msg == GM_OK ? nullptr : reinterpret_cast<plist_elem *>(lparam));
      i_close_screen(obj);
      break;
    // Nothing on this path writes rst_drvid, so the caller finds in it the value it held when the
    // screen opened.
    case GM_ABORT:
    case GM_WM_CLOSE:
      // No question: the operator leaves without a drive.
      if (rstdrv_ptsa.pending) abort_trans(rstdrv_window, rstdrv_ptsa.pending, nullptr);
      i_close_screen(obj);
      break;
    case GM_TSA_FREE:
      // Releasing the record frees the slot, without which every later rstdrv_refresh would be
      // refused as already running.
      o3ui_request_freed(rstdrv_window, reinterpret_cast<tsa *>(lparam), &rstdrv_ptsa, 1);
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("rstdrv_histo", "rstdrvhst_histo", "rstdrvhst_histolst", reinterpret_cast<const char *>(lparam));
      // The history is filled from the text first, and then the text, owned by the receiver of the
      // message, is freed.
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_CREATE:
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int rstdrvhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       std::intptr_t lparam) {
  return hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

int rstdrv_init() {
  add_func("rstdrv_win_proc", rstdrv_win_proc);
  add_func("rstdrvhst_win_proc", rstdrvhst_win_proc);
  return -1;
}
