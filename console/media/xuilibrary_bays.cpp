// The drive bays of a library: the drive options window (a compatible drive attached
// to an empty bay, a drive detached or cleaned, each sent to the library's host) and
// the read-only bay list of a chosen library.
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "console/framework/xdnd.h"
#include "console/media/xuilibrary.h"
#include "console/media/xuilibrary_state.h"
#include "guikit/gask_dial.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
// Any other name, null included, falls back to the drive options window.
const media_screen *bay_screen(const char *window) {
  if (window && std::strcmp(window, LIBSLTIO.window) == 0) return &LIBSLTIO;
  if (window && std::strcmp(window, LIBDRVLST.window) == 0) return &LIBDRVLST;
  return &LIBDRVOPT;
}
}  // namespace

// Shared by the transfer, drive options and drive list windows; the window name decides whose
// procedure receives the answer. The older request must be superseded first, because
// lib_new_request refuses a kind that is still pending. Returns -1 once posted.
int lib_list_drive(const char *libid, const char *window) {
  const media_screen &s = *bay_screen(window);
  // The callers test the pending drive list; one still running is kept aside.
  media_supersede(lib_kinds[LK_DRV_LIST]);
  tsa *req = lib_new_request(s, 20, LK_DRV_LIST, "LIB_LIST_DRIVE", 2, nullptr, 1);
  if (!req) return 0;
  if (!media_arg_text(req, 0, libid)) {
    media_discard(req);
    return 0;
  }
  lib_post(s, LK_DRV_LIST, req);
  return -1;
}

namespace {
// A bay list from a LIB_LIST_DRIVE answer, bays in reverse order; an element
// without DRV_NUM leaves the shown list as it was.
void build_bays(plist *bays, const char *gui_list, const char *sellist, int spaces, bool keep_ids) {
  // No list in the answer empties the display, unlike a bay without DRV_NUM, which leaves it
  // untouched.
  if (!bays) {
    gui_razlist(gui_list);
    return;
  }
  // The new list is built aside and shown only when complete, so each failure just frees it and
  // returns.
  plist *list = newlist();
  if (!list) return;
  for (plist_elem *b = bays->elems; b; b = b->next) {
    if (!elem_text(b, "DRV_NUM")) {
      freelist(list);
      return;
    }
    plist_elem *e = xaddelem(list);
    if (!e || !xmodprop(e, "NAME", lib_bay_line(b, spaces).c_str())) {
      freelist(list);
      return;
    }
    // The drive options window needs the ids, since enable_for_bay and drive_action read DRV_NUM
    // and DRVID from the selected bay. The read-only list does without them. An empty bay gets no
    // DRVID, and that absence is what marks it as empty.
    if (!keep_ids) continue;
    xmodaddprop(e, "DRV_NUM", elem_text(b, "DRV_NUM"));
    if (const char *id = elem_text(b, "DRVID")) xmodaddprop(e, "DRVID", id);
  }
  set_listcont(gui_list, list);
  sellist_update(sellist, nullptr);
}

// Works on a copy because the drives still belong to the answer. If there are no drives or the
// copy fails, the shown list is emptied so that no outdated drive can be attached.
void build_compatible(plist *drives) {
  plist *copy = drives ? newlist() : nullptr;
  if (!copy || !o3ui_copy_list(drives, copy)) {
    freelist(copy);
    gui_razlist("libdrvopt_comp_lst");
    sellist_update("libdrvopt_sel2", nullptr);
    return;
  }
  for (plist_elem *e = copy->elems; e;) {
    const char *lib = elem_text(e, "LIBID");
    // The successor is read before xrmvelem, as the removed element must not be used afterwards.
    plist_elem *next = e->next;
    // Keeps the drives that belong to no library: LIBID "0" or none stays, while LIBID "3" is
    // removed.
    if (lib && std::strcmp(lib, "0") != 0) xrmvelem(e, copy);
    e = next;
  }
  set_listcont("libdrvopt_comp_lst", copy);
  sellist_update("libdrvopt_sel2", nullptr);
}

// A bay is either occupied, which allows detach and clean, or empty, which allows attach, so the
// two groups are never enabled together. No bay at all takes the attach side; drive_action checks
// the bay number itself.
void enable_for_bay(plist_elem *bay) {
  if (bay && elem_text(bay, "DRVID")) {
    insensitive("libdrvopt_item1");
    insensitive("libdrvopt_bitem1");
    media_right("LIB_UNMOUNT_DRIVE", {"libdrvopt_item2", "libdrvopt_bitem2"});
    media_right("DRV_CLEAN_DRIVE", {"libdrvopt_clean"});
  } else {
    media_right("LIB_MOUNT_DRIVE", {"libdrvopt_item1", "libdrvopt_bitem1"});
    for (const char *o : {"libdrvopt_item2", "libdrvopt_bitem2", "libdrvopt_clean"}) insensitive(o);
  }
}

// Fills the window on opening, on refresh and after a successful attach or detach. It sends two
// requests, the bays of the library and then the compatible drives, and the second goes out only
// if the first was posted. While either is still running it rings and sends nothing.
void drvopt_init() {
  for (const char *o : {"libdrvopt_bitem1", "libdrvopt_bitem2", "libdrvopt_clean"}) insensitive(o);
  if (lib_pending(LK_DRV_LIST)) {
    media_bell(LIBDRVOPT, lib_kinds[LK_DRV_LIST].busy);
    return;
  }
  if (lib_pending(LK_COMP_DRV)) {
    media_bell(LIBDRVOPT, lib_kinds[LK_COMP_DRV].busy);
    return;
  }
  plist_elem *lib = sellist_getcurelem("libmain_sel1");
  const char *name = elem_text(lib, "NAME");
  if (!name) return;
  set_screen_title(LIBDRVOPT.window, media_msg(107, name).c_str());
  const char *id = elem_text(lib, "LIBID");
  if (!id || !lib_list_drive(id, LIBDRVOPT.window)) return;
  tsa *req = lib_new_request(LIBDRVOPT, 20, LK_COMP_DRV, "LIB_COMP_DRV", 2, nullptr, 1);
  if (!req) return;
  if (!media_arg_text(req, 0, id)) {
    media_discard(req);
    return;
  }
  lib_post(LIBDRVOPT, LK_COMP_DRV, req);
}

// Attach, detach and clean go to the library's host, with copies of the texts (a
// refresh may replace the lists while the request waits); while one of a kind runs
// another of the same kind only rings.
int drive_action(lib_kind kind, int version, bool needs_drive, int question, const char *help) {
  if (lib_pending(kind)) {
    media_bell(LIBDRVOPT, lib_kinds[kind].busy);
    return 0;
  }
  const char *libid = list_text(pcurrentinfo, "LIBID");
  const char *node = list_text(pcurrentinfo, "NODE");
  // Detach and clean act on a bay of the first list, so when nothing is selected there the current
  // element is selected. Attach leaves the selection as it is.
  if (kind != LK_MOUNT && !firstelem_select("libdrvopt_sel1")) select_curelem("libdrvopt_sel1");
  plist_elem *bay = sellist_getcurelem("libdrvopt_sel1");
  const char *bay_num = elem_text(bay, "DRV_NUM");
  const char *bay_drive = elem_text(bay, "DRVID");
  plist_elem *drive = needs_drive ? sellist_getcurelem("libdrvopt_sel2") : nullptr;
  const char *drive_id = elem_text(drive, "DRVID");
  if (!libid || !node || !bay_num || (kind != LK_MOUNT && !bay_drive) || (needs_drive && !drive_id)) return 0;
  if (question && !gui_askok(media_msg(question).c_str(), help)) return 0;
  // Must equal the number of arguments filled in below: drive, bay and library for an attach, two
  // for the others.
  const int argc = kind == LK_MOUNT ? 3 : 2;
  tsa *req = lib_new_request(LIBDRVOPT, 60, kind, lib_kinds[kind].req.trans, version, node, argc);
  if (!req) return 0;
  bool ok = false;
  // The order differs by transaction and must be kept: a detach sends the drive before the
  // library, a clean the library before the drive.
  if (kind == LK_MOUNT)
    ok = media_arg_text(req, 0, drive_id) && media_arg_text(req, 1, bay_num) && media_arg_text(req, 2, libid);
  else if (kind == LK_UNMOUNT)
    ok = media_arg_text(req, 0, bay_drive) && media_arg_text(req, 1, libid);
  else
    ok = media_arg_text(req, 0, libid) && media_arg_text(req, 1, bay_drive);
  if (!ok) {
    media_discard(req);
    return 0;
  }
  lib_post(LIBDRVOPT, kind, req);
  return -1;
}

// Judges by the status alone; a failed request leaves both lists as they are. A successful attach
// or detach changes the bays and the free drives, so both lists are fetched again, while a clean
// needs no reload.
void drvopt_answer(lib_kind kind, tsa *answer, media_answer) {
  if (lib_status(answer) != 0) return;
  switch (kind) {
    case LK_DRV_LIST:
      build_bays(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)), "libdrvopt_sel1_lst", "libdrvopt_sel1",
                 20, true);
      break;
    case LK_COMP_DRV:
      build_compatible(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
      break;
    case LK_MOUNT:
    case LK_UNMOUNT:
      drvopt_init();
      break;
    default:
      break;
  }
}

void drvlst_answer(lib_kind kind, tsa *answer, media_answer) {
  if (kind == LK_DRV_LIST && lib_status(answer) == 0)
    build_bays(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)), "libdrvlst_drv_lst", "libdrvlst_sel2",
               31, false);
}
}  // namespace

int drive_attach() { return drive_action(LK_MOUNT, 2, true, 0, nullptr); }
int libdrvopt_detach() { return drive_action(LK_UNMOUNT, 2, false, 109, "UMOUNT_DRIVE"); }
int libdrvopt_clean() { return drive_action(LK_CLEAN, 1, false, 108, "CLEAN_DRIVE"); }

int libdrvopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(LIBDRVOPT, dest)) {
        handled = 0;
        break;
      }
      gui_razlist("libdrvopthst_histolst");
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (!media_is_self(LIBDRVOPT, dest)) break;
      drvopt_init();
      // Registers the current library's id with xdnd under LIBRARY; GM_CLOSE takes it back with
      // xdnd_remove.
      if (const char *id = lib_current_id()) xdnd_set("LIBRARY", id);
      break;
    case GM_REFRESH:
      drvopt_init();
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "libdrvopt_sel1"))
        enable_for_bay(reinterpret_cast<plist_elem *>(lparam));
      else
        handled = 0;
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(LIBDRVOPT, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO:
      lib_take_answer(LIBDRVOPT, reinterpret_cast<tsa *>(lparam), drvopt_answer);
      break;
    case GM_TSA_FREE:
      lib_request_freed(LIBDRVOPT, reinterpret_cast<tsa *>(lparam), &handled);
      break;
    case GM_OK:
      close_screen(LIBDRVOPT.window);
      break;
    case GM_CLOSE:
      xdnd_remove();
      break;
    case GM_ABORT: {
      // The two list requests only read, so they are aborted without a question.
      for (lib_kind k : {LK_DRV_LIST, LK_COMP_DRV})
        if (tsa *pending = lib_kinds[k].req.pending) abort_trans(LIBDRVOPT.window, pending, nullptr);
      // Picks the action to ask about, detach before attach before clean. With none pending it
      // ends at LK_CLEAN, for which lib_ask_abort returns true at once, and the window closes
      // without a question.
      lib_kind asked = lib_pending(LK_UNMOUNT) ? LK_UNMOUNT : lib_pending(LK_MOUNT) ? LK_MOUNT : LK_CLEAN;
      if (lib_ask_abort(LIBDRVOPT.window, asked, asked == LK_CLEAN ? 161 : 160)) i_close_screen(obj);
      break;
    }
    default:
      handled = 0;
  }
  return media_return(LIBDRVOPT, handled, msg, src, dest, wparam, lparam);
}

// Called by main_answer once an examination asked with the prefix libdrvlst_ has succeeded. A
// drive list still pending makes it return silently, title included.
void drvlst_init() {
  if (lib_pending(LK_DRV_LIST)) return;
  plist_elem *lib = sellist_getcurelem("libmain_sel1");
  const char *name = elem_text(lib, "NAME");
  const char *id = elem_text(lib, "LIBID");
  if (!id) return;
  set_screen_title(LIBDRVLST.window, media_msg(110, name ? name : "").c_str());
  lib_list_drive(id, LIBDRVLST.window);
}

int libdrvlst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(LIBDRVLST, dest)) {
        handled = 0;
        break;
      }
      // Takes over the list window's current library, so this window opens on the same one.
      lib_sellist_update("libdrvlst_sel1");
      gui_razlist("libdrvlsthst_histolst");
      for (const char *b : {"libdrvlst_refresh", "libdrvlst_create", "libdrvlst_delete"}) insensitive(b);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // A choice here goes a long way round: the examination is answered in main_answer, which
      // calls drvlst_init, which requests the drives from this window, and drvlst_answer finally
      // builds the bay list.
      if (media_from(src, "libdrvlst_sel1"))
        lib_start_examine("libdrvlst_");
      else
        handled = 0;
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(LIBDRVLST, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO:
      lib_take_answer(LIBDRVLST, reinterpret_cast<tsa *>(lparam), drvlst_answer);
      break;
    case GM_TSA_FREE:
      lib_request_freed(LIBDRVLST, reinterpret_cast<tsa *>(lparam), &handled);
      break;
    case GM_OK:
      i_close_screen(obj);
      break;
    case GM_ABORT:
      // Nothing but a read can be pending here, so the window closes without asking.
      if (tsa *pending = lib_kinds[LK_DRV_LIST].req.pending) abort_trans(LIBDRVLST.window, pending, nullptr);
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return media_return(LIBDRVLST, handled, msg, src, dest, wparam, lparam);
}
