// The device auto-detection: the drives and libraries the server has configured,
// the devices it detects (with vendor, model and suggested models) and the hand-over
// of one detected device to the drive or library creation window.
#include "console/media/autodetect.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "console/media/drive.h"
#include "console/media/media_screen.h"
#include "guikit/gfocus.h"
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
#include "runtime/strutil.h"

namespace {
constexpr int MODULE = 1447;
constexpr unsigned DEPARTURES = SD_NO_WAIT_POINTER | SD_NO_COUNT_CHECK | SD_HIST_DIRECT;
constexpr media_screen OTO{"oto_win", MODULE, "oto_histo", "otohst_histo", "otohst_histolst", DEPARTURES};
constexpr media_screen OTO2{"oto2_win", MODULE, nullptr, nullptr, nullptr, DEPARTURES};
constexpr media_screen OTOHST{"otohst_win", MODULE, nullptr, nullptr, nullptr, 0};

// Indexes of kinds, in the same order as its entries; KINDS is their number.
enum { DRV_LIST, LIB_LIST, DETECT, KINDS };
// The entries are also the identity of a request: oto_answer and GM_TSA_FREE tell which one they
// deal with by comparing addresses, so the array must not be reordered without the enum.
media_request kinds[KINDS] = {
    {{"DRV_LIST_ALL", 2, nullptr}, nullptr},
    {{"LIB_LIST_ALL", 2, nullptr}, nullptr},
    {{"DRV_AUTODETECT", 1, nullptr}, nullptr},
};
// Bits of s_examine_status, one for each configured list still awaited. 3 means both are on their
// way, 0 that none is.
constexpr int DRIVES_BIT = 2, LIBRARIES_BIT = 1;

plist *s_configured_drive_list = nullptr;
plist *s_configured_lib_list = nullptr;
plist *s_detected_drv_list = nullptr;
plist *s_detected_lib_list = nullptr;
// Reset when the detection window opens; the configured devices are displayed once it falls back
// to 0.
int s_examine_status = 0;
// Set by show_device from the type of the selected device and read by create_from_device to choose
// the window to open.
unsigned char s_is_drive = 0;

// A missing type matches no word, so callers need no null test of their own.
bool is_kind(const char *type, const char *word) { return type && std::strcmp(type, word) == 0; }

// The pointers are cleared as well, because the lists are file-wide and the window can be opened
// again after it was closed.
void free_lists() {
  for (plist **l : {&s_configured_drive_list, &s_configured_lib_list, &s_detected_drv_list, &s_detected_lib_list}) {
    freelist(*l);
    *l = nullptr;
  }
}

// Replaces a kept list by a copy of the answer's list.
void keep_copy(plist *&kept, plist *from) {
  plist *copy = newlist();
  if (!copy || !from || !copy_list(from, copy)) {
    freelist(copy);
    return;
  }
  freelist(kept);
  kept = copy;
}

// A null devices is treated as an empty list, which happens when no list of that kind was ever
// received. False means that an entry could not be built, not that a device was left out.
bool add_configured(plist *out, plist *devices, const char *type_prop, int message) {
  const std::string what = media_msg(message);
  for (plist_elem *d = devices ? devices->elems : nullptr; d; d = d->next) {
    std::string line;
    // Devices that are not meant to be listed are passed over before an element is added, so they
    // leave no empty row.
    if (!oto_configured_line(d, type_prop, what, line)) continue;
    plist_elem *e = xaddelem(out);
    if (!e || !xmodprop(e, "NAME", line.c_str())) return false;
  }
  return true;
}

void show_configured() {
  plist *out = get_list_struct("oto_sel1_lst", 0);
  if (!out) return;
  // Emptied first because both kinds are added to the same list; without it a second display would
  // repeat the rows.
  razlist(out);
  if (!add_configured(out, s_configured_drive_list, "DRV_TYPE", 215) ||
      !add_configured(out, s_configured_lib_list, "LIB_TYPE", 216))
    return;
  sellist_update("oto_sel1", nullptr);
}

// Unlike add_configured it reads devices without a null test, so show_detected checks both lists
// before calling it.
bool add_detected(plist *out, plist *devices, const char *type, int message) {
  const std::string what = media_msg(message);
  for (plist_elem *d = devices->elems; d; d = d->next) {
    plist_elem *e = xaddelem(out);
    if (!e || !oto_detected_entry(d, type, what, e)) return false;
  }
  return true;
}

void show_detected() {
  plist *out = get_list_struct("oto_sel2_lst", 0);
  if (!out || !s_detected_drv_list || !s_detected_lib_list) return;
  razlist(out);
  if (!add_detected(out, s_detected_drv_list, "Drive", 215) || !add_detected(out, s_detected_lib_list, "Library", 216))
    return;
  sellist_update("oto_sel2", nullptr);
}

// Asks for one configured list and records that it is awaited. The bit is set only for a request
// that was really posted; otherwise show_configured would wait for an answer that cannot come.
bool list_request(int kind, int bit) {
  tsa *req = media_new_request(OTO, 20, kinds[kind], 1);
  if (!req) return false;
  if (!media_arg_int(req, 0, 0)) {
    media_discard(req);
    return false;
  }
  media_post(OTO, kinds[kind], req);
  set_wait_pointer(OTO.window);
  s_examine_status |= bit;
  return true;
}

// Empties the displayed devices and starts a detection. The button is disabled only after the
// request was posted, so a request that could not be made leaves it usable; oto_answer enables it
// again.
int oto_detect() {
  gui_razlist("oto_sel2_lst");
  sellist_update("oto_sel2", nullptr);
  tsa *req = media_new_request(OTO, 20, kinds[DETECT], 0);
  if (!req) return 0;
  media_post(OTO, kinds[DETECT], req);
  set_wait_pointer(OTO.window);
  insensitive("oto_bdetect");
  return -1;
}

// Takes over the results of the three requests, once they are done. The two configured lists may
// come in either order, while a detection is displayed independently of them.
void oto_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  // The bit is tested too, so a list that is no longer awaited does not replace the kept one.
  if (&kind == &kinds[DRV_LIST] && (s_examine_status & DRIVES_BIT)) {
    keep_copy(s_configured_drive_list, static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
    s_examine_status &= ~DRIVES_BIT;
  } else if (&kind == &kinds[LIB_LIST] && (s_examine_status & LIBRARIES_BIT)) {
    keep_copy(s_configured_lib_list, static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST)));
    s_examine_status &= ~LIBRARIES_BIT;
  } else if (&kind == &kinds[DETECT]) {
    auto *drives = static_cast<plist *>(media_answer_arg(answer, 2, DTS_LIST));
    auto *libs = static_cast<plist *>(media_answer_arg(answer, 3, DTS_LIST));
    // The kept lists are touched only when the answer brings both, so drives and libraries come
    // from the same detection.
    if (drives && libs) {
      if (!s_detected_drv_list) s_detected_drv_list = newlist();
      if (!s_detected_lib_list) s_detected_lib_list = newlist();
      if (s_detected_drv_list) copy_list(drives, s_detected_drv_list);
      if (s_detected_lib_list) copy_list(libs, s_detected_lib_list);
    }
    show_detected();
    sensitive("oto_bdetect");
    // Returns here because a detection has no bit in s_examine_status and must not trigger the
    // display of the configured devices.
    return;
  } else {
    return;
  }
  // With both lists awaited the status goes from 3 to 1 when the drives come and to 0 when the
  // libraries follow, and only then is the list built.
  if (s_examine_status == 0) show_configured();
}

// ---- the detected-device window ----

void show_device() {
  plist_elem *e = sellist_getcurelem("oto_sel2");
  for (const char *z : {"oto2_zdevice", "oto2_zvendor", "oto2_zmodel", "oto2_zcomment", "oto2_z2"}) insensitive(z);
  const char *type = elem_text(e, "TYPE");
  if (is_kind(type, "Drive")) {
    media_right("DRV_CREATE", {"oto2_create", "oto2_okit1"});
    s_is_drive = 1;
  } else if (is_kind(type, "Library")) {
    media_right("LIB_CREATE", {"oto2_create", "oto2_okit1"});
    s_is_drive = 0;
  }
  struct Shown {
    const char *prop, *zone;
  };
  constexpr Shown SHOWN[] = {
      {"DEVICE", "oto2_zdevice"}, {"VENDOR", "oto2_zvendor"}, {"MODEL", "oto2_zmodel"}, {"COMMENT", "oto2_zcomment"}};
  for (const Shown &s : SHOWN)
    if (const char *v = elem_text(e, s.prop)) set_zonecont(s.zone, v);
  // Either the model zone or the suggestion list is visible, never both after this point;
  // create_from_device relies on that to know where the model comes from.
  if (const char *model = elem_text(e, "OKU_MODEL")) {
    show("oto2_lab2");
    show("oto2_z2");
    hide("oto2_lab3");
    hide("oto2_sel1");
    set_zonecont("oto2_z2", model);
    return;
  }
  hide("oto2_z2");
  hide("oto2_lab2");
  show("oto2_lab3");
  show("oto2_sel1");
  plist *suggestions = newlist();
  plist_elem *last = nullptr;
  // OKU_SUGGEST can occur several times on one element, so the properties are walked directly
  // instead of being looked up by name. Three of them give three rows.
  for (plist_prop *p = e ? e->props : nullptr; p && suggestions; p = p->next) {
    if (std::strcmp(p->name, "OKU_SUGGEST") != 0) continue;
    last = xpielem(last, suggestions);
    if (!last || !xmodprop(last, "NAME", p->value ? p->value : "")) break;
  }
  if (!suggestions) return;
  OKU_LOG(30, MODULE, 1, "Suggestions of %s: %d", elem_text(e, "DEVICE") ? elem_text(e, "DEVICE") : "",
          xnbrnodes(suggestions));
  // The list is handed to the widget's list here and is not freed afterwards in this function.
  set_listcont("oto2_sel1_lst", suggestions);
  sellist_update("oto2_sel1", nullptr);
}

// Closes both detection windows and opens the creation window for the device. Whatever is needed
// from the two windows is read before they are closed.
void create_from_device() {
  const bool with_model = is_shown("oto2_z2") != 0;
  const char *suggestion = with_model ? nullptr : elem_text(sellist_getcurelem("oto2_sel1"), "NAME");
  // Copied, since the pointer leads into the selection list of a window that is closed below.
  const std::string chosen = suggestion ? suggestion : "";
  // The list window opens in the screen under the detection window: opened from the
  // closed detection window, it would stay unseen with it.
  gui_object *oto = name_to_object(OTO.window, 0);
  gui_object *home = oto && oto->parent ? parent_screen(oto->parent) : nullptr;
  const std::string home_name = home && getname(home) ? getname(home) : "";
  close_screen(OTO2.window);
  close_screen(OTO.window);
  if (!with_model) {
    if (!suggestion) return;
    // The chosen suggestion goes into the zone that already holds a known model, so the model is
    // in the same place in both cases.
    set_zonecont("oto2_z2", chosen.c_str());
  }
  // Set before the window opens, so the flag is already there when its procedure starts.
  oto_to_creation = 1;
  open_screen(s_is_drive ? "drvmain_win" : "libmain_win", home_name.empty() ? nullptr : home_name.c_str(), 1);
}

int otohst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  return media_hst_win_proc(OTOHST, obj, msg, src, dest, wparam, lparam);
}

int oto_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      // The message can also concern another object than the window; the set-up below is done for
      // the window alone.
      if (!media_is_self(OTO, dest)) {
        handled = 0;
        break;
      }
      media_right("DRV_AUTODETECT", {"oto_bdetect"});
      gui_razlist("oto_sel2_lst");
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (!media_is_self(OTO, dest)) break;
      // Bits left from an earlier opening, closed before its answers came, would keep the new
      // lists from being displayed.
      s_examine_status = 0;
      // The libraries are asked for only if the drive request could be posted.
      if (list_request(DRV_LIST, DRIVES_BIT)) list_request(LIB_LIST, LIBRARIES_BIT);
      break;
    case GM_SELLIST_ACTIVATE:
      if (media_from(src, "oto_sel2"))
        open_screen(OTO2.window, nullptr, 1);
      else
        handled = 0;
      break;
    case GM_OK:
      // Without a selected device there is nothing to show, so the key is accepted and does
      // nothing.
      if (sellist_getcurelem("oto_sel2")) open_screen(OTO2.window, nullptr, 1);
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(OTO, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO:
      media_take_answer(OTO, 20, reinterpret_cast<tsa *>(lparam), kinds, KINDS, oto_answer, nullptr);
      break;
    case GM_TSA_FREE: {
      media_request *which = nullptr;
      handled = media_request_freed(OTO, reinterpret_cast<tsa *>(lparam), kinds, KINDS, &which);
      // A list still awaited keeps the wait pointer until both lists have come.
      if (which && which != &kinds[DETECT] && s_examine_status) set_wait_pointer(OTO.window);
      break;
    }
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      // Drops the kept lists with the window, so the next opening starts from fresh answers.
      free_lists();
      break;
    default:
      handled = 0;
  }
  return media_return(OTO, handled, msg, src, dest, wparam, lparam);
}

int oto2_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      // Done after the initialisation and for the window itself only, since show_device shows,
      // hides and fills its zones.
      if (media_is_self(OTO2, dest)) show_device();
      break;
    case GM_SELLIST_ACTIVATE:
      if (media_from(src, "oto2_sel1"))
        create_from_device();
      else
        handled = 0;
      break;
    case GM_OK:
      create_from_device();
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    default:
      handled = 0;
  }
  return media_return(OTO2, handled, msg, src, dest, wparam, lparam);
}
}  // namespace

// Builds one row of tab-separated columns, such as "dev0", "LTO", "drive1" and the word for the
// kind. Gives false for the types FILE and NULL and then leaves line as it was; a device without a
// type is kept.
bool oto_configured_line(plist_elem *device, const char *type_prop, const std::string &what, std::string &line) {
  const char *type = elem_text(device, type_prop);
  if (is_kind(type, "FILE") || is_kind(type, "NULL")) return false;
  // A device may lack a field (a drive without rewind device): its column stays
  // empty, the device is listed all the same.
  const auto text = [device](const char *prop) {
    const char *v = elem_text(device, prop);
    return std::string(v ? v : "");
  };
  line = text("REWIND_DEV") + "\t" + text(type_prop) + "\t" + text("NAME") + "\t" + what;
  return true;
}

// A known model wins over suggestions. Without one, a device with three OKU_SUGGEST properties
// gives the message text made with 3, and one with none gives "Unknown model".
std::string oto_model_text(plist_elem *device) {
  if (const char *model = elem_text(device, "OKU_MODEL")) return model;
  int suggestions = 0;
  for (plist_prop *p = device ? device->props : nullptr; p; p = p->next)
    if (std::strcmp(p->name, "OKU_SUGGEST") == 0) ++suggestions;
  return suggestions ? media_msg(217, suggestions) : "Unknown model";
}

// Fills e with the row to display under NAME and the single values under their own names, from
// which show_device later fills the detail window. The device's own name therefore moves to
// DEVICE.
bool oto_detected_entry(plist_elem *device, const char *type, const std::string &what, plist_elem *e) {
  const char *name = elem_text(device, "NAME");
  const char *vendor = elem_text(device, "VENDOR");
  const char *model = elem_text(device, "MODEL");
  // These three are required and are checked before e is changed. A false result later on can
  // leave e partly filled.
  if (!name || !vendor || !model) return false;
  const std::string model_text = oto_model_text(device);
  const std::string line = std::string(name) + "\t" + model_text + "\t" + vendor + "\t" + model + "\t" + what;
  bool suggested = false;
  for (plist_prop *p = device->props; p; p = p->next) {
    if (std::strcmp(p->name, "OKU_SUGGEST") != 0) continue;
    suggested = true;
    char *copy = merge_str(p->value ? p->value : "", nullptr);
    // xaddprop is used here rather than xmodaddprop so that several properties of the same name
    // can stand side by side. The copy is freed here only when it could not be added.
    if (!copy || !xaddprop(e, "OKU_SUGGEST", copy)) {
      xmfree(copy);
      return false;
    }
  }
  const char *oku_model = elem_text(device, "OKU_MODEL");
  // A device with neither model nor suggestions gets a made-up model, so show_device displays that
  // text instead of an empty suggestion list. With suggestions only, OKU_MODEL stays absent, and
  // this absence is what selects the list.
  if (oku_model || !suggested)
    if (!xmodaddprop(e, "OKU_MODEL", oku_model ? oku_model : "Unknown model")) return false;
  const char *comment = elem_text(device, "COMMENT");
  // The chain stops at the first property that cannot be set. COMMENT is optional, and its absence
  // does not count as a failure.
  return xmodaddprop(e, "NAME", line.c_str()) && xmodaddprop(e, "DEVICE", name) && xmodaddprop(e, "VENDOR", vendor) &&
         xmodaddprop(e, "MODEL", model) && xmodaddprop(e, "TYPE", type) &&
         (!comment || xmodaddprop(e, "COMMENT", comment));
}

// Registers the procedures by name; the windows and the detection function are reached through
// these names, so this must run before a window is opened.
int oto_init() {
  add_func("oto_detect", oto_detect);
  add_func("oto_win_proc", oto_win_proc);
  add_func("oto2_win_proc", oto2_win_proc);
  add_func("otohst_win_proc", otohst_win_proc);
  return -1;
}
