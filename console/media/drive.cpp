// The drive screens: the list of the server's drives (read, remove, drop, journal)
// and the drive window that examines, modifies or creates one drive.
#include "console/media/drive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/framework/xdnd.h"
#include "console/media/media_screen.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gxzinlist.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

// Set by the journals' module; a weak reference so that the drives build before it.
int open_drive_history(const char *drive) __attribute__((weak));

// Nonzero asks for a drive to be created from a detected device. The list window then opens unseen
// and goes straight to the creation; creation_state takes the type and device from the oto2 zones
// and sets this back to 0, so it serves one opening.
unsigned char oto_to_creation = 0;

namespace {

// Passed in all three screen descriptions below, so the windows share one module number.
constexpr int MODULE = 1416;
constexpr media_screen LIST_WIN{"drvmain_win", MODULE, "drvmain_histo", "drvmainhst_histo", "drvmainhst_histolst",
                                SD_NO_COUNT_CHECK};
constexpr media_screen EXAM_WIN{"drvexamine_win", MODULE, "drvexamine_histo", "drvmainhst_histo",
                                "drvmainhst_histolst", SD_NO_COUNT_CHECK | SD_DROP_PROGRESS};
constexpr media_screen HIST_WIN{"drvmainhst_win", MODULE, nullptr, nullptr, nullptr, 0};

// The list window's requests, then the drive window's.
enum { LIST_TYPE, REMOVE, HASCART, READ, DROP, LIST_KINDS };
enum { LIST_ONE, CREATE, MODIFY, EXAM_KINDS };
// Indexed by the enum above, so both must keep the same order. list_answer recognises a request by
// the address of its entry here, and the second text of an entry, when present, is the busy
// message.
media_request list_kinds[LIST_KINDS] = {
    {{"DRV_LIST_TYPE", 2, nullptr}, nullptr}, {{"DRV_REMOVE", 2, nullptr}, "DRV_DELETE already running"},
    {{"DRV_HASCART", 2, nullptr}, nullptr},   {{"DRV_READ", 2, nullptr}, nullptr},
    {{"DRAG_DROP_GEN", 1, nullptr}, nullptr},
};
// Same rule as list_kinds: the order follows LIST_ONE, CREATE, MODIFY, and exam_answer compares
// addresses of these entries.
media_request exam_kinds[EXAM_KINDS] = {
    {{"DRV_LIST_ONE", 2, nullptr}, nullptr},
    {{"DRV_CREATE", 2, nullptr}, "DRV_CREATE already running"},
    {{"DRV_MODIFY", 2, nullptr}, nullptr},
};

// The drive last received from DRV_LIST_ONE, owned here and freed when the next one replaces it.
// It is what the zones are compared with to find a change and where drv_modify gets the DRVID.
// Closing the window does not free it.
plist *pcurrentinfo = nullptr;
std::string drv_name;  // kept whole: a long name is sent and reselected as it is
// Must be set before the drive window opens, because its GM_AFTER_INIT chooses between
// creation_state and normal_state by it. It falls again when that window closes.
bool in_creation = false;
// Bits still awaited at the list window's start: 4 for the drive types, 2 and 1 for the masters of
// the same start. See clear_wait.
int examine_status = 0;
// The list window opened unseen for a detected device's creation: the drive window
// opens beside it, and the list shows once that window is left.
bool list_unseen = false;

constexpr int READ_TIMER = 1;

// Flag columns of zonedef.
enum { FILL, SEND, C_SENS, C_CLEAR, EXTRA, M_SENS };
// The index of "drvexamine_rewind" in zonedef, counted from 0. REWIND is then 1 << 9 = 512;
// inserting or moving a row above it means changing this number too.
constexpr int REWIND_ROW = 9;
constexpr zone_rows REWIND = zone_rows{1} << REWIND_ROW;
// One row per zone: its name, the property it carries, and the flags in the order of the enum
// above. Rows with an empty property are set by hand in show_current. REWIND_DEV has neither FILL
// nor SEND, because it takes part only for some drive types and is added through the row mask.
constexpr zone_row zonedef[] = {
    {"drvexamine_name", "NAME", {1, 1, 1, 1, 0, 0}},
    {"drvexamine_drvtype", "DRV_TYPE", {1, 1, 1, 0, 0, 1}},
    {"drvexamine_owner", "OWNER", {1, 1, 0, 0, 0, 0}},
    {"drvexamine_usage", "", {0, 0, 1, 1, 1, 0}},
    {"drvexamine_loads", "NB_LOADS", {1, 0, 1, 1, 1, 0}},
    {"drvexamine_content", "", {0, 0, 1, 1, 1, 0}},
    {"drvexamine_slot", "DRV_NUM", {1, 0, 1, 1, 1, 0}},
    {"drvexamine_location", "", {0, 0, 1, 1, 1, 0}},
    {"drvexamine_node", "NODE", {1, 1, 0, 1, 0, 0}},
    {"drvexamine_rewind", "REWIND_DEV", {0, 0, 1, 0, 0, 1}},
    {"drvexamine_comment", "COMMENT", {1, 1, 1, 1, 0, 1}},
    {"drvexamine_auth_read", "", {0, 0, 1, 0, 0, 1}},
    {"drvexamine_auth_write", "", {0, 0, 1, 0, 0, 1}},
    {"drvexamine_auth_clean", "", {0, 0, 1, 0, 0, 1}},
    {"drvexamine_auth_delete", "", {0, 0, 1, 0, 0, 1}},
    {nullptr, nullptr, {0}},
};
// The order is that of the bits of DRV_DENY: entry i stands for bit i, both in deny_mask and in
// show_current.
constexpr const char *TOGGLES[] = {"drvexamine_auth_read", "drvexamine_auth_write", "drvexamine_auth_clean",
                                   "drvexamine_auth_delete"};
// Labels of the EXTRA zones, which zonedef does not hold; they must be shown and hidden along with
// those zones.
constexpr const char *LABELS[] = {"drvexamine_usage_lab", "drvexamine_loads_lab", "drvexamine_content_lab",
                                  "drvexamine_slot_lab", "drvexamine_location_lab"};

// Goes by what the type zone holds now, not by the stored drive, so it follows a choice the user
// has not yet sent.
bool type_is_file() { return drv_is_file_type(get_zonecont("drvexamine_drvtype")); }
zone_rows rewind_rows() { return type_is_file() ? 0 : REWIND; }

// The zone and its label change together. This has to run after each change of the type zone,
// since the answer depends on its content.
void show_rewind() {
  if (type_is_file()) {
    hide("drvexamine_rewind");
    hide("drvexamine_rewind_lab");
  } else {
    show("drvexamine_rewind");
    show("drvexamine_rewind_lab");
  }
}

int deny_mask() {
  return drv_deny_mask(get_state(TOGGLES[0]), get_state(TOGGLES[1]), get_state(TOGGLES[2]), get_state(TOGGLES[3]));
}

// The toggles have no property in zonedef, so their mask is added separately as decimal text. An
// int needs at most 11 characters and the terminator, which fits in 16. False means the property
// could not be stored.
bool put_deny(plist *list) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", deny_mask());
  return xlmodprop(list, "DRV_DENY", text) != 0;
}

// Only posts a message: the fresh list comes later, as the master with wparam 7 that common hands
// to show_drive_list.
void invalidate_drives(const char *from_window) {
  upost_msg(GM_INVALIDATE_CACHE, from_window, "buffer_drive", 0, 0);
}

// The mask of the list window's start: when every awaited list has come, the drive
// list is fetched (and again after every later tape or library change).
void clear_wait(int bit) {
  // From the starting mask 7, clearing 4 leaves 3, clearing 1 leaves 2, and clearing 2 gives 0,
  // which starts the fetch. The order does not matter, and clearing a bit that is already 0 does
  // no harm.
  examine_status &= ~bit;
  if (examine_status == 0) invalidate_drives(LIST_WIN.window);
}

void show_drive_list(plist *list) {
  // The selection is found again by drv_name, so it survives the replacement of the list, and a
  // drive just created becomes the current one.
  plist_elem *current = media_show_list("drvmain_sel1_lst", "drvmain_sel1", list, drv_name);
  // The selection menu works on a drive, so it is enabled only when the shown list yields a DRVID.
  plist *shown = get_list_struct("drvmain_sel1_lst", 0);
  (shown && list && xefirstelm(shown, "DRVID")) ? sensitive("drvmain_selmenu") : insensitive("drvmain_selmenu");
  // During a creation the drive window's own list is insensitive, so it is brought to the new
  // current drive from here.
  if (in_creation && is_shown("drvexamine_sel1")) sellist_update("drvexamine_sel1", current);
}

// ---- Requests ----

tsa *request_on_current(const media_screen &s, media_request &kind, int code, bool with_one) {
  // Sends a request about the drive selected in the list window: argument 0 is its DRVID and, with
  // with_one, argument 1 is the integer 1. A null result means nothing was sent, and callers use
  // it only as a yes or no.
  plist_elem *current = sellist_getcurelem("drvmain_sel1");
  const char *id = elem_text(current, "DRVID");
  if (!id) {
    media_bell(s, "DRV_NOCURELEM");
    return nullptr;
  }
  tsa *req = media_new_request(s, code, kind, with_one ? 2 : 1);
  if (!req) return nullptr;
  // A request that was not posted still belongs to this function, so a failed argument means
  // discarding it here.
  if (!media_arg_text(req, 0, id) || (with_one && !media_arg_int(req, 1, 1))) {
    media_discard(req);
    return nullptr;
  }
  media_post(s, kind, req);
  return req;
}

// Fetches the drive selected in the drive window's own list, not in the list window. The answer
// arrives in exam_answer, which fills the zones. Returns -1 when sent, 0 when nothing is selected
// or the request cannot be made.
int drv_list_one() {
  plist_elem *current = sellist_getcurelem("drvexamine_sel1");
  const char *id = elem_text(current, "DRVID");
  if (!id) return 0;
  tsa *req = media_new_request(EXAM_WIN, 60, exam_kinds[LIST_ONE], 1);
  if (!req) return 0;
  if (!media_arg_text(req, 0, id)) {
    media_discard(req);
    return 0;
  }
  media_post(EXAM_WIN, exam_kinds[LIST_ONE], req);
  return -1;
}

// The list of a creation or modification; null (reported) when it cannot be made.
plist *drive_list() {
  // Takes the SEND rows, plus the rewind device unless the type zone holds a file type, then adds
  // DRV_DENY. The caller owns the result.
  plist *list = zt_build(zonedef, SEND, rewind_rows());
  if (!list || !put_deny(list)) {
    freelist(list);
    std::fputs("Not enough memory to allocate a list head\n", stderr);
    return nullptr;
  }
  return list;
}

// Takes over the list: it is freed here when no request can be had, and otherwise goes with the
// request. Callers must not use it afterwards, nor any text taken from it.
void send_list(media_request &kind, plist *list) {
  tsa *req = media_new_request(EXAM_WIN, 10, kind, 1);
  if (!req) {
    freelist(list);
    return;
  }
  media_arg_list(req, 0, list);
  media_post(EXAM_WIN, kind, req);
}

int create_drive() {
  // Tested before the list is built, so a second OK during a running creation costs nothing and
  // leaves drv_name alone.
  if (exam_kinds[CREATE].req.pending) {
    media_bell(EXAM_WIN, "DRV_CREATE already running");
    return 0;
  }
  plist *list = drive_list();
  if (!list) return 0;
  // The name is copied because send_list gives the list away. show_drive_list later uses the copy
  // to select the new drive.
  const char *name = list_text(list, "NAME");
  drv_name = name ? name : "";
  // The slot row has no SEND flag, so the built list lacks DRV_NUM and it is added here as 0.
  xlmodprop(list, "DRV_NUM", "0");
  send_list(exam_kinds[CREATE], list);
  return -1;
}

int drv_modify() {
  if (exam_kinds[MODIFY].req.pending) {
    media_bell(EXAM_WIN, "DRV_MODIFY already running");
    return 0;
  }
  // The id comes from the drive whose data was received, not from the selection, so the zones are
  // sent for the drive they were filled from. Without such a drive nothing is sent.
  const char *id = list_text(pcurrentinfo, "DRVID");
  if (!id) return 0;
  plist *list = drive_list();
  if (!list) return 0;
  // No zone carries the DRVID, so it is added to tell the server which drive to change.
  xlmodprop(list, "DRVID", id);
  send_list(exam_kinds[MODIFY], list);
  return -1;
}

bool drive_changed() {
  // Compares the same rows that drive_list would send, so a difference here is one that a
  // modification carries. The toggles belong to no property row and are compared next, as decimal
  // text.
  if (zt_changed(zonedef, SEND, rewind_rows(), pcurrentinfo)) return true;
  return std::to_string(deny_mask()) != drv_deny_of(pcurrentinfo);
}

// ---- The drive window's states ----

void show_current() {
  plist *d = pcurrentinfo;
  // The type is read from the drive itself: until this call has filled the zones, the type zone
  // may still hold the previous drive's type, so rewind_rows would choose wrongly.
  zt_fill(zonedef, FILL, drv_is_file_type(list_text(d, "DRV_TYPE")) ? 0 : REWIND, d);
  const char *libid = list_text(d, "LIBID");
  plist *libs = get_list_struct("buffer_devicelist", 0);
  // The library's name is looked up in the cached device list. A drive without a LIBID, or whose
  // library is not in that list, gets no name, and then location and slot are hidden with their
  // labels.
  plist_elem *lib = libid && libs ? xlefind(libs, libid, "LIBID") : nullptr;
  const char *lib_name = elem_text(lib, "NAME");
  constexpr const char *PLACE[] = {"drvexamine_location_lab", "drvexamine_location", "drvexamine_slot_lab",
                                   "drvexamine_slot"};
  set_zonecont("drvexamine_location", lib_name ? lib_name : "");
  for (const char *o : PLACE) lib_name ? show(o) : hide(o);
  bool found = true;
  const std::string content =
      drv_content_text(list_text(d, "STATUS"), list_text(d, "TPID"), get_list_struct("buffer_tapelist", 0), found);
  if (!found) return;
  set_zonecont("drvexamine_content", content.c_str());
  const char *usage = list_text(d, "USAGE_TIME");
  set_zonecont("drvexamine_usage", usage ? drv_usage_text(std::atol(usage)).c_str() : "");
  const int deny = std::atoi(drv_deny_of(d).c_str());
  // Bit i set gives state 2, clear gives state 1. With a mask of 5, binary 0101, read and clean
  // get state 2 while write and delete get state 1.
  for (int i = 0; i < 4; ++i) set_state(TOGGLES[i], (deny >> i) & 1 ? 2 : 1);
  show_rewind();
}

// The state for examining a drive. The name stays insensitive even with the DRV_MODIFY right,
// since its row has no M_SENS flag; without the right every zone of the table is made insensitive.
// The list and refresh button are enabled again because creation_state disables them.
void normal_state() {
  zt_each(zonedef, EXTRA, zone_show);
  insensitive("drvexamine_name");
  if (gui_validate_transaction("DRV_MODIFY", 0))
    zt_each(zonedef, M_SENS, zone_sensitive);
  else
    for (const zone_row *r = zonedef; r->zone; ++r) insensitive(r->zone);
  for (const char *l : LABELS) show(l);
  sensitive("drvexamine_sel1");
  sensitive("drvexamine_refresh");
}

void creation_state() {
  set_screen_title(EXAM_WIN.window, media_msg(231).c_str());
  // Clearing comes first: the owner, node and detected values set further down would otherwise be
  // lost or mixed with an earlier drive's.
  zt_each(zonedef, C_CLEAR, zone_clear);
  zt_each(zonedef, C_SENS, zone_sensitive);
  zt_each(zonedef, EXTRA, zone_hide);
  for (const char *l : LABELS) hide(l);
  // The detected device proposes the type and the rewind device. An unnamed model falls back to
  // the first type of the list.
  if (oto_to_creation) {
    const char *model = get_zonecont("oto2_z2");
    // "Unknown model" is what the detection writes for a model it cannot name.
    if (!model || std::strcmp(model, "Unknown") == 0 || std::strcmp(model, "Unknown model") == 0)
      xzinlist_set_firstval("drvexamine_drvtype");
    else
      set_zonecont("drvexamine_drvtype", model);
    const char *device = get_zonecont("oto2_zdevice");
    set_zonecont("drvexamine_rewind", device ? device : "");
    // Cleared only here, since the list window tests it in both GM_INIT and GM_AFTER_INIT before
    // this runs. Left set, the next ordinary creation would take the detected values again.
    oto_to_creation = 0;
  } else if (!pcurrentinfo) {
    // Reached when nothing was detected and no drive has been received. With a drive present, the
    // type zone is left as it stands.
    xzinlist_set_firstval("drvexamine_drvtype");
  }
  // Has to follow the choice of the type above, which decides whether the rewind device is shown.
  show_rewind();
  set_zonecont("drvexamine_owner", Gsession_login ? Gsession_login : "");
  set_zonecont("drvexamine_node", global_curhost ? global_curhost : "");
  // State 1 is the one show_current uses for a clear bit, so a new drive starts with nothing
  // denied.
  for (const char *t : TOGGLES) set_state(t, 1);
  set_keyboardfocus("drvexamine_name");
  insensitive("drvexamine_sel1");
  insensitive("drvexamine_refresh");
}

// ---- Actions ----

int bef_drv_create() {
  // Set before open_screen, so that the drive window finds it when it initialises.
  in_creation = true;
  // Opened in the unseen list, the drive window would stay unseen with it.
  const std::string home = list_unseen ? media_home_screen(LIST_WIN.window) : "";
  return open_screen(EXAM_WIN.window, home.empty() ? nullptr : home.c_str(), 1) ? -1 : 0;
}

void show_unseen_list() {
  if (!list_unseen) return;
  // Lowered first, so the list is brought up once and later closings of the drive window do
  // nothing here.
  list_unseen = false;
  if (gui_object *list = name_to_object(LIST_WIN.window, 0)) i_show(list);
}

int bef_drv_examine() {
  // The drive window takes its drive from this selection, so it is not opened without one.
  if (!sellist_getcurelem("drvmain_sel1")) {
    media_bell(LIST_WIN, "DRV_NOCURELEM");
    return 0;
  }
  return open_screen(EXAM_WIN.window, nullptr, 1) ? -1 : 0;
}

int drv_bef_delete() {
  media_request &kind = list_kinds[REMOVE];
  // The busy test precedes the question, so the user is not asked to confirm a removal that could
  // not be sent.
  if (kind.req.pending) {
    media_bell(LIST_WIN, kind.busy);
    return 0;
  }
  plist_elem *current = sellist_getcurelem("drvmain_sel1");
  const char *name = elem_text(current, "NAME");
  // Both are needed before asking: the name for the question, the DRVID for the request.
  if (!name || !elem_text(current, "DRVID")) return 0;
  if (!gui_askok(media_msg(101, name).c_str(), "REMOVE_DRIVE")) return 0;
  return request_on_current(LIST_WIN, kind, 50, false) ? -1 : 0;
}

// First half of reading a drive. When this request is done, list_answer starts the timer and sends
// DRV_READ for the selected drive.
int drv_hascart() { return request_on_current(LIST_WIN, list_kinds[HASCART], 10, true) ? -1 : 0; }

int drv_history() {
  const char *name = elem_text(sellist_getcurelem("drvmain_sel1"), "NAME");
  // open_drive_history is a weak reference and is null when no module defines it, so it must be
  // tested before the call.
  if (!name || !open_drive_history) return 0;
  return open_drive_history(name);
}

// Handles a drop on the selected drive, which goes out as SRC_ID. A drop is ignored without a
// selection or while an earlier one is pending. The caller frees content.
void drop(char *content) {
  char *rest = nullptr;
  if (!content || !xdnd_get(content, &rest)) return;
  const char *id = elem_text(sellist_getcurelem("drvmain_sel1"), "DRVID");
  if (!id || list_kinds[DROP].req.pending) return;
  plist *list = newlist();
  plist_elem *e = list ? xaddelem(list) : nullptr;
  if (!e || !xmodprop(e, "SRC_ID", id)) {
    freelist(list);
    return;
  }
  tsa *req = xdnd_send(LIST_WIN.window, "DRIVE", list, rest);
  // Without a request the list was not handed over and is freed here; after a successful send it
  // must not be.
  if (!req) {
    freelist(list);
    return;
  }
  // This request does not go through media_post, so it is recorded by hand. That is what bars a
  // second drop and lets its answer be matched to DROP.
  list_kinds[DROP].req.pending = req;
}

// ---- Answers ----

void list_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  // READ and DROP are dealt with before the MA_DONE test: the timer must stop and the drives be
  // fetched again whatever the outcome.
  if (&kind == &list_kinds[READ]) {
    remove_timer(name_to_object(LIST_WIN.window, 0), READ_TIMER);
    return;
  }
  if (&kind == &list_kinds[DROP]) {
    invalidate_drives(LIST_WIN.window);
    return;
  }
  if (what != MA_DONE) return;
  if (&kind == &list_kinds[LIST_TYPE]) {
    if (plist *types = media_take_list(answer, 2)) set_listcont("drvmain_drvtype_lst", types);
    // The bit is cleared even when the answer brought no types; otherwise the drive list would
    // wait for them for good.
    clear_wait(4);
  } else if (&kind == &list_kinds[REMOVE]) {
    invalidate_drives(LIST_WIN.window);
  } else if (&kind == &list_kinds[HASCART]) {
    // The timer shows the progress line while the read runs; the READ branch above removes it.
    add_timer(name_to_object(LIST_WIN.window, 0), READ_TIMER, 1000, 0);
    request_on_current(LIST_WIN, list_kinds[READ], 10, true);
  }
}

void exam_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  // Stands before the MA_DONE test so that the status of an unsuccessful creation is seen too. The
  // window is not closed here but when the request is freed, in GM_TSA_FREE.
  if (&kind == &exam_kinds[CREATE]) {
    auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
    if (answer->last && status && *status == 6) set_keyboardfocus("drvexamine_name");
    return;
  }
  if (what != MA_DONE) return;
  if (&kind == &exam_kinds[MODIFY]) {
    close_screen(EXAM_WIN.window);
  } else if (&kind == &exam_kinds[LIST_ONE] && answer->argc == 3) {
    // A list argument that is null means there is no data for the drive. The old copy is dropped,
    // so its DRVID cannot be used for a modification.
    if (answer->types[2] == DTS_LIST && !answer->argv[2]) {
      freelist(pcurrentinfo);
      pcurrentinfo = nullptr;
      return;
    }
    plist *drive = media_take_list(answer, 2);
    // When no list could be taken, the previous drive is kept; it is freed only once its
    // replacement is in hand.
    if (!drive) return;
    freelist(pcurrentinfo);
    pcurrentinfo = drive;
    show_current();
  }
}

// Messages both windows take alike: cache lists and display messages.
int common(const media_screen &s, int msg, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  switch (msg) {
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 7) show_drive_list(reinterpret_cast<plist *>(lparam));
      // Only the list window waits at its start, so the drive window must not clear these bits,
      // although it may receive the same masters.
      if (&s == &LIST_WIN && wparam == 9) clear_wait(1);
      if (&s == &LIST_WIN && wparam == 2) clear_wait(2);
      return -1;
    case GM_DSP_MESSAGE:
      if (!media_is_self(s, dest)) return 0;
      media_show_dsp(s, reinterpret_cast<char *>(lparam));
      return -1;
    default:
      return 0;
  }
}

}  // namespace

int drvmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  // -1 marks the message as dealt with and 0 as not; each case adjusts it and media_return gets
  // the result at the end.
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(LIST_WIN, dest)) {
        handled = 0;
        break;
      }
      media_right("DRV_CREATE", {"drvmain_item1", "drvmain_create"});
      media_right("DRV_REMOVE", {"drvmain_item2", "drvmain_delete"});
      media_menu_right("drvmain_selmenu_lst", "drvmain_item3", gui_validate_transaction("DRV_READ", 0) != 0);
      // Decided in GM_INIT, before the window appears. list_unseen keeps the fact after
      // creation_state has cleared oto_to_creation.
      if (oto_to_creation) {
        dont_show_now(obj);
        list_unseen = true;
      }
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (!media_is_self(LIST_WIN, dest)) break;
      in_creation = false;
      examine_status = 0;
      if (tsa *req = media_new_request(LIST_WIN, 20, list_kinds[LIST_TYPE], 0)) {
        media_post(LIST_WIN, list_kinds[LIST_TYPE], req);
        // All three bits, 7 in total, are set before the two masters are requested, so the drive
        // list is fetched only when types and masters have all come.
        examine_status = 4 | 2 | 1;
        upost_msg(GM_GET_MASTER, LIST_WIN.window, "buffer_device", 0, 0);
        upost_msg(GM_GET_MASTER, LIST_WIN.window, "buffer_tape", 0, 0);
      } else if (!list_kinds[LIST_TYPE].req.pending) {
        break;
      }
      // The detected device's drive window opens from here, once the list window is initialised
      // and its requests are under way.
      if (oto_to_creation) bef_drv_create();
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "drvmain_sel1")) {
        const char *name = elem_text(reinterpret_cast<plist_elem *>(lparam), "NAME");
        // An update without an element leaves the old name, so the drive can be selected again
        // when a later list contains it.
        if (name) drv_name = name;
      } else {
        handled = 0;
      }
      break;
    case GM_SELLIST_ACTIVATE:
      if (media_from(src, "drvmain_sel1")) bef_drv_examine();
      break;
    case GM_SELLIST_DELETE:
      // This event comes from the list itself and not through the menu item or button, so the
      // right is tested again.
      if (media_from(src, "drvmain_sel1") && gui_validate_transaction("DRV_REMOVE", 0)) drv_bef_delete();
      break;
    case GM_REFRESH:
      invalidate_drives(LIST_WIN.window);
      break;
    case GM_DND_INITIATE:
      drop(reinterpret_cast<char *>(lparam));
      // Freed here in every case, also when drop returned early; drop must therefore not keep the
      // pointer.
      media_drag_content_free(reinterpret_cast<char *>(lparam));
      break;
    case GM_TIMER:
      if (wparam == READ_TIMER) {
        media_panel_line('W', "Reading drive...");
        // Set again at each tick, which repeats the line until the read is answered or the window
        // is left.
        add_timer(obj, READ_TIMER, 1000, 0);
      }
      break;
    case GM_ABORT:
    case GM_OK:
      // Removed before closing, so that no tick comes for a window that is gone.
      remove_timer(obj, READ_TIMER);
      close_screen(LIST_WIN.window);
      break;
    case GM_CLOSE:
      break;
    case GM_TSA_INFO:
      media_take_answer(LIST_WIN, 20, reinterpret_cast<tsa *>(lparam), list_kinds, LIST_KINDS, list_answer, nullptr);
      break;
    case GM_TSA_FREE:
      handled = media_request_freed(LIST_WIN, reinterpret_cast<tsa *>(lparam), list_kinds, LIST_KINDS);
      break;
    default:
      handled = common(LIST_WIN, msg, dest, wparam, lparam);
  }
  return media_return(LIST_WIN, handled, msg, src, dest, wparam, lparam);
}

int drvexamine_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(EXAM_WIN, dest)) {
        handled = 0;
        break;
      }
      insensitive("drvexamine_delete");
      insensitive("drvexamine_create");
      // Carries the list window's selection over, so both windows start on the same drive.
      sellist_update("drvexamine_sel1", sellist_getcurelem("drvmain_sel1"));
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(EXAM_WIN, dest)) in_creation ? creation_state() : normal_state();
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (!media_from(src, "drvexamine_sel1")) {
        handled = 0;
        break;
      }
      // During a creation the selection has no meaning, and while a fetch is pending no second one
      // is sent.
      if (exam_kinds[LIST_ONE].req.pending || in_creation) break;
      drv_list_one();
      // Ends whatever wait the list window still had: the next master 9 or 2 it receives fetches
      // the drives at once.
      examine_status = 0;
      if (auto *e = reinterpret_cast<plist_elem *>(lparam)) {
        // Keeps the list window on the same drive, since remove, read and history act on its
        // selection.
        sellist_update("drvmain_sel1", e);
        if (const char *name = elem_text(e, "NAME")) {
          drv_name = name;
          set_screen_title(EXAM_WIN.window, media_msg(233, name).c_str());
        }
      }
      break;
    case GM_REFRESH:
      if (!exam_kinds[LIST_ONE].req.pending) drv_list_one();
      break;
    case GM_XZINLIST_MODIFIED:
      // Choosing a file type hides the rewind device at once, and choosing another type brings it
      // back.
      if (media_from(src, "drvexamine_drvtype")) show_rewind();
      break;
    case GM_ZONE_VERIFY:
      if (media_from(src, "drvexamine_name") || media_from(src, "drvexamine_drvtype") || media_from(src, "drvexamine_rewind"))
        media_zone_check(getname(src));
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      // Both messages create or modify alike. With nothing changed, only GM_OK closes the window,
      // and only when no request is pending; after a modification exam_answer closes it.
      if (in_creation)
        create_drive();
      else if (drive_changed())
        drv_modify();
      else if (msg == GM_OK && !exam_kinds[MODIFY].req.pending && !exam_kinds[LIST_ONE].req.pending &&
               !exam_kinds[CREATE].req.pending)
        close_screen(EXAM_WIN.window);
      break;
    case GM_ABORT:
      close_screen(EXAM_WIN.window);
      break;
    case GM_CLOSE:
      // Done on GM_CLOSE rather than on OK or abort, so every way of closing ends the creation and
      // brings up a list that was opened unseen.
      in_creation = false;
      show_unseen_list();
      break;
    case GM_TSA_INFO:
      media_take_answer(EXAM_WIN, 20, reinterpret_cast<tsa *>(lparam), exam_kinds, EXAM_KINDS, exam_answer, nullptr);
      break;
    case GM_TSA_FREE: {
      media_request *which = nullptr;
      handled = media_request_freed(EXAM_WIN, reinterpret_cast<tsa *>(lparam), exam_kinds, EXAM_KINDS, &which);
      // The end of a creation request closes the window and has the drives fetched again; the new
      // list is then positioned on drv_name.
      if (which == &exam_kinds[CREATE]) {
        close_screen(EXAM_WIN.window);
        invalidate_drives(EXAM_WIN.window);
      }
      break;
    }
    default:
      handled = common(EXAM_WIN, msg, dest, wparam, lparam);
  }
  return media_return(EXAM_WIN, handled, msg, src, dest, wparam, lparam);
}

int drvmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  return media_hst_win_proc(HIST_WIN, obj, msg, src, dest, wparam, lparam);
}

int drive_init() {
  // Actions and window procedures are registered under these texts, so renaming a function here
  // does not change the name others use for it.
  add_func("drive_create", bef_drv_create);
  add_func("drive_delete", drv_bef_delete);
  add_func("drive_read", drv_hascart);
  add_func("drive_examine", bef_drv_examine);
  add_func("drive_history", drv_history);
  add_func("drvmain_win_proc", drvmain_win_proc);
  add_func("drvexamine_win_proc", drvexamine_win_proc);
  add_func("drvmainhst_win_proc", drvmainhst_win_proc);
  return -1;
}
