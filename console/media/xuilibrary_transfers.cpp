// The transfer window of a library: its slots, I/O ports and drives side by side,
// and the four moves of a tape between them (import, export, load, unload), each
// sent as three numbers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "console/media/xuilibrary.h"
#include "console/media/xuilibrary_state.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

namespace {
// The selection list is updated only after lib_fill_list reports success, so a failed fill does
// not touch it.
void fill_list(const char *gui_list, const char *sellist, const char *prop, const std::string &empty,
               const std::string &other) {
  if (!lib_fill_list(get_list_struct(gui_list, 0), pcurrentinfo, prop, LL_TRANSFER, nullptr, empty, other, 0)) return;
  sellist_update(sellist, nullptr);
}

// Works from the examination already held in pcurrentinfo and sends nothing. The slot list is
// reset before the texts are fetched, so slots of an earlier library do not stay when message 154
// or 155 cannot be formatted.
void build_lists() {
  gui_razlist("libsltio_slt_lst");
  std::string empty, other;
  if (!lib_content_texts(empty, other)) return;
  fill_list("libsltio_slt_lst", "libsltio_sltsel", "SLOT", empty, other);
  // A library without ports keeps the port list as it was, hidden.
  if (xefirstelm(pcurrentinfo, "IOE_NUM")) fill_list("libsltio_io_lst", "libsltio_iosel", "IOE_NUM", empty, other);
}

void build_drives(plist *drives) {
  // An answer with status 0 may still carry no list; the drives shown before are then cleared.
  if (!drives) {
    gui_razlist("libsltio_drv_lst");
    return;
  }
  std::string empty = media_msg(154);
  // media_msg returns a string and has no null to report, so the same message is looked up again
  // to learn whether it can be formatted. If not, the drive list stays as it is.
  if (!get_err_msg(nullptr, 154, CONSOLE_TABLE)) return;
  plist *list = lib_drive_list(drives, empty);
  if (!list) return;
  set_listcont("libsltio_drv_lst", list);
  sellist_update("libsltio_drvsel", nullptr);
}

// Only sends the request: the drives come later, through sltio_answer to build_drives. Nothing is
// sent while an earlier drive request is pending or when no library is current.
void ask_drives() {
  if (lib_pending(LK_DRV_LIST)) return;
  if (const char *id = lib_current_id()) lib_list_drive(id, LIBSLTIO.window);
}

// A move: the library, the port or drive and the slot, each as a number.
int move(lib_kind kind, const char *list, const char *sellist, const char *prop, const char *missing) {
  // The check is per kind: a second import waits for the first one's answer, but a pending import
  // does not hold back an export.
  if (lib_pending(kind)) return 0;
  std::int32_t library = 0;
  // The number comes from the examined library in pcurrentinfo, whereas ask_drives goes by the
  // selection in libmain_sel1.
  if (!lib_read_id(list_text(pcurrentinfo, "LIBID"), library)) return 0;
  plist_elem *slot = sellist_getcurelem("libsltio_sltsel");
  if (!slot) {
    media_bell(LIBSLTIO, "No slot selected");
    return 0;
  }
  const char *slot_num = elem_text(slot, "SLOT");
  if (!slot_num) return 0;
  // The list is looked up first, so a port or drive list that does not exist counts as nothing
  // selected and gives the same bell message.
  plist_elem *other = get_list_struct(list, 0) ? sellist_getcurelem(sellist) : nullptr;
  if (!other) {
    media_bell(LIBSLTIO, missing);
    return 0;
  }
  const char *other_num = elem_text(other, prop);
  if (!other_num) return 0;
  tsa *req = lib_new_request(LIBSLTIO, 10, kind, lib_kinds[kind].req.trans, 1, nullptr, 3);
  if (!req) return 0;
  // The order is fixed: library, then port or drive, then slot. Library 3, port 12 and slot 45 go
  // out as 3, 12, 45. Until lib_post the request is still this function's, so a failed argument
  // must discard it.
  if (!media_arg_int(req, 0, library) || !media_arg_int(req, 1, std::atoi(other_num)) ||
      !media_arg_int(req, 2, std::atoi(slot_num))) {
    media_discard(req);
    return 0;
  }
  lib_post(LIBSLTIO, kind, req);
  return -1;
}

int import_export(lib_kind kind) {
  return move(kind, "libsltio_io_lst", "libsltio_iosel", "IOE_NUM", "No I/O Port selected");
}
int load_unload(lib_kind kind) {
  return move(kind, "libsltio_drv_lst", "libsltio_drvsel", "DRV_NUM", "No Drive selected");
}

// Examinations and drive lists are used as they arrive, but a move acts only on MA_DONE, so a
// failed move starts no new reading.
void sltio_answer(lib_kind kind, tsa *answer, media_answer what) {
  switch (kind) {
    case LK_EXAMINE:
      if (lib_take_examination(answer)) build_lists();
      break;
    case LK_DRV_LIST:
      if (lib_status(answer) == 0) build_drives(static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
      break;
    case LK_IMPORT:
    case LK_EXPORT:
      // Slots and ports both come from the examination, so repeating that is enough here. Loading
      // and unloading also change the drives, so they post GM_REFRESH, which asks for both.
      if (what == MA_DONE) lib_start_examine_for(LIBSLTIO.window);
      break;
    case LK_LOAD:
    case LK_UNLOAD:
      if (what == MA_DONE) usend_msg(GM_REFRESH, LIBSLTIO.window, LIBSLTIO.window, 0, 0);
      break;
    default:
      break;
  }
}

void init_window() {
  set_screen_title(LIBSLTIO.window, *lib_name ? media_msg(118, lib_name).c_str() : media_msg(119).c_str());
  gui_razlist("libsltiohst_histolst");
  media_right("LIB_EXPORT", {"libsltio_bexport", "libsltio_item1"});
  media_right("LIB_IMPORT", {"libsltio_bimport", "libsltio_item2"});
  media_right("LIB_LOAD", {"libsltio_bload", "libsltio_item3"});
  media_right("LIB_UNLOAD", {"libsltio_bunload", "libsltio_item4"});
  // Decided again at each GM_INIT, because the window may have last served a library with or
  // without ports.
  if (!xefirstelm(pcurrentinfo, "IOE_NUM")) {
    for (const char *o : {"libsltio_iosel", "libsltio_bimport", "libsltio_bexport"}) hide(o);
    insensitive("libsltio_item1");
    insensitive("libsltio_item2");
  } else {
    for (const char *o : {"libsltio_iosel", "libsltio_bimport", "libsltio_bexport"}) show(o);
  }
  ask_drives();
  build_lists();
}
}  // namespace

int libsltio_import() { return import_export(LK_IMPORT); }
int libsltio_export() { return import_export(LK_EXPORT); }
int libsltio_load() { return load_unload(LK_LOAD); }
int libsltio_unload() { return load_unload(LK_UNLOAD); }

int libsltio_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(LIBSLTIO, dest)) {
        handled = 0;
        break;
      }
      init_window();
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_REFRESH:
      lib_start_examine_for(LIBSLTIO.window);
      ask_drives();
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(LIBSLTIO, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO:
      lib_take_answer(LIBSLTIO, reinterpret_cast<tsa *>(lparam), sltio_answer);
      break;
    case GM_TSA_FREE:
      lib_request_freed(LIBSLTIO, reinterpret_cast<tsa *>(lparam), &handled);
      break;
    case GM_ABORT:
    case GM_OK:
      // Closing aborts only the two readings that fill this window. A move already sent is left to
      // run.
      for (lib_kind k : {LK_EXAMINE, LK_DRV_LIST})
        if (tsa *pending = lib_kinds[k].req.pending) abort_trans(LIBSLTIO.window, pending, nullptr);
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return media_return(LIBSLTIO, handled, msg, src, dest, wparam, lparam);
}
