// The library options window: the settings of the current library, modified in
// place, or a new library created by the operator or from a detected device; its
// requests go out from the library list window, which takes their answers.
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
#include "console/media/drive.h"
#include "console/media/xuilibrary.h"
#include "console/media/xuilibrary_state.h"
#include "guikit/gfocus.h"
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
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
// Flag columns: editable when modifying (with the right), editable when creating.
enum { MODIFYING, CREATING };
// The middle column is the property a zone is filled from, compared with and sent as; the last
// pair is indexed by MODIFYING and CREATING. {0, 1} for the name means fixed once the library
// exists, {1, 1} for the device means open in both modes, and {0, 0} for owner and node means the
// operator cannot type there: libshow_init writes them from the session. The null row ends the
// loops over the table, and the shift by 8 in ALL_ROWS must follow the number of rows before it.
constexpr zone_row zonedef[] = {
    {"libshow_name", "NAME", {0, 1}},
    {"libshow_owner", "OWNER", {0, 0}},
    {"libshow_libtype", "LIB_TYPE", {0, 1}},
    {"libshow_ctrldev", "ARM_DEV", {1, 1}},
    {"libshow_node", "NODE", {0, 0}},
    {"libshow_comment", "COMMENT", {1, 1}},
    {"libshow_nb_slots", "NB_SLOTS", {0, 1}},
    {"libshow_nb_drv", "NB_DRV", {0, 1}},
    {nullptr, nullptr, {0}},
};
// Every row is filled, compared and sent.
constexpr zone_rows ALL_ROWS = (zone_rows{1} << 8) - 1;
constexpr int NO_FLAG = 7;

// The types whose numbers of slots and drives are chosen, whole names only.
constexpr std::string_view VARIABLE_TYPES[] = {"QUANTUM-DX30", "QUANTUM-DX100"};
// Labels are listed with their zones so that adapt_to_type shows or hides both together.
constexpr const char *COUNT_OBJECTS[] = {"libshow_nb_slots_lab", "libshow_nb_slots", "libshow_nb_drv_lab",
                                         "libshow_nb_drv"};

// Compares whole names, so "QUANTUM-DX3" does not match although it begins like both entries. A
// null type is not variable.
bool is_variable(const char *type) {
  for (std::string_view v : VARIABLE_TYPES)
    if (type && v == type) return true;
  return false;
}

// Rebuilds a count list 1 to n from the type's property; false (logged) on failure.
bool rebuild_counts(plist_elem *type, const char *prop, const char *gui_list) {
  const char *count = elem_text(type, prop);
  // A missing property counts as 0 and so takes the failure path below, as does text that does not
  // start with a number.
  const long n = count ? std::strtol(count, nullptr, 10) : 0;
  plist *list = get_list_struct(gui_list, 0);
  // Tested before the list is emptied, so a type without a usable count leaves the former choices
  // in place.
  if (n <= 0 || !list) {
    OKU_LOG(10, LIB_MODULE, 2, "Bad end");
    return false;
  }
  razlist(list);
  // Elements are added from n down to 1, for a count of 3 in the order 3, 2, 1. This direction and
  // the end at which xaddelem inserts decide together the order shown, so neither can change
  // alone.
  for (long k = n; k >= 1; --k) {
    plist_elem *e = xaddelem(list);
    if (!e || !xmodprop(e, "NUM", std::to_string(k).c_str())) {
      OKU_LOG(10, LIB_MODULE, 3, "Bad end");
      return false;
    }
  }
  return true;
}

// Fits the window to the type now in its zone. It has to run again after whatever sets that zone:
// the window's opening, the operator's choice, or the late arrival of the types.
void adapt_to_type() {
  const char *type = get_zonecont("libshow_libtype");
  if (!type) {
    assert_error(__FILE__, __LINE__);
    return;
  }
  // Only the first four characters count, so any type whose name begins with FILE loses its
  // control device zone and label.
  const bool file = std::strncmp(type, "FILE", 4) == 0;
  for (const char *o : {"libshow_ctrldev", "libshow_ctrldev_lab"}) file ? hide(o) : show(o);
  const bool variable = is_variable(type);
  for (const char *o : COUNT_OBJECTS) variable ? show(o) : hide(o);
  if (!variable) return;
  plist *types = get_list_struct("libshow_libtype_lst", 0);
  // The type's element in the list of types carries the highest numbers of slots and drives, from
  // which the two choice lists are rebuilt.
  plist_elem *e = types ? xlefind(types, type, "NAME") : nullptr;
  if (!e) {
    OKU_LOG(10, LIB_MODULE, 4, "Bad end");
    return;
  }
  // The drive counts are rebuilt only once the slot counts were.
  if (rebuild_counts(e, "VARIABLE_SLOTS", "libshow_nbslots_lst"))
    rebuild_counts(e, "VARIABLE_DRIVES", "libshow_nbdrives_lst");
}

// False without a current library, so that confirming the window then sends nothing.
bool library_changed() { return pcurrentinfo && zt_changed(zonedef, NO_FLAG, ALL_ROWS, pcurrentinfo); }

// The zones with a content, each as its row's property.
plist *zone_list() {
  plist *list = newlist();
  if (!list) {
    std::fputs("Not enough memory to allocate a list head\n", stderr);
    return nullptr;
  }
  for (const zone_row *r = zonedef; r->zone; ++r) {
    const char *content = get_zonecont(r->zone);
    if (!content || !*content) continue;
    // The list takes over the copy when xlputprop succeeds; on failure it still belongs to this
    // function and is freed apart from the list.
    char *copy = merge_str(content, nullptr);
    if (!copy || !xlputprop(list, r->prop, copy)) {
      xmfree(copy);
      freelist(list);
      return nullptr;
    }
  }
  return list;
}

// Takes over the list in either case: it is freed when no request can be made, otherwise handed to
// the request. Callers must not touch it afterwards.
void send(lib_kind kind, plist *list, bool with_node) {
  tsa *req = lib_new_request(LIBMAIN, 10, kind, lib_kinds[kind].req.trans, 2, nullptr, 1);
  if (!req) {
    freelist(list);
    return;
  }
  // A creation names the node twice, as NODE from its zone and as OKULIB_NODE. A modification does
  // without the second.
  if (with_node)
    if (const char *node = list_text(list, "NODE")) xlmodprop(list, "OKULIB_NODE", node);
  media_arg_list(req, 0, list);
  lib_post(LIBMAIN, kind, req);
}

void create_library() {
  // lib_create tests this when the window opens; the test is repeated here because the request
  // leaves only on confirmation.
  if (lib_pending(LK_CREATE)) {
    media_bell(LIBMAIN, "library creation already running");
    return;
  }
  const char *type = get_zonecont("libshow_libtype");
  if (!type || !*type) return;
  plist *list = zone_list();
  if (!list) return;
  // These types need both numbers: if either is empty, the list is dropped and no request goes
  // out.
  if (is_variable(type)) {
    const char *slots = get_zonecont("libshow_nb_slots");
    const char *drives = get_zonecont("libshow_nb_drv");
    if (!slots || !*slots || !drives || !*drives) {
      freelist(list);
      return;
    }
    xlmodprop(list, "NB_SLOTS", slots);
    xlmodprop(list, "NB_DRV", drives);
  }
  send(LK_CREATE, list, true);
}

void modify_library() {
  // The id comes from the examined library, since no zone of the window holds it; without it there
  // is nothing to address the change to.
  const char *id = list_text(pcurrentinfo, "LIBID");
  if (!id) return;
  plist *list = zone_list();
  if (!list) return;
  if (!xlmodprop(list, "LIBID", id)) {
    freelist(list);
    return;
  }
  // A newer modification is sent; the older one still ends, doing nothing more.
  media_supersede(lib_kinds[LK_MODIFY]);
  send(LK_MODIFY, list, false);
}

void first_type() { xzinlist_set_firstval("libshow_libtype"); }
}  // namespace

// Returns -1 when the window was opened, 0 when a creation is still running or the window could
// not be opened.
int lib_create() {
  if (lib_pending(LK_CREATE)) {
    media_bell(LIBMAIN, "library create already running");
    return 0;
  }
  // Set before the window opens, because its GM_INIT handling reads it to choose between an empty
  // form and the current library. GM_CLOSE clears it.
  in_creation = 0xFF;
  const std::string parent = lib_creation_parent();
  return open_screen(LIBSHOW.window, parent.empty() ? nullptr : parent.c_str(), 1) ? -1 : 0;
}

// Fills the window for one of its two modes. Both branches set the type zone first and
// adapt_to_type comes last, since it reads that zone.
void libshow_init() {
  if (in_creation) {
    for (const zone_row *r = zonedef; r->zone; ++r) {
      set_zonecont(r->zone, "");
      r->flag[CREATING] ? sensitive(r->zone) : insensitive(r->zone);
    }
    // Has to follow the loop above, which blanks these two zones as well.
    set_zonecont("libshow_owner", Gsession_login ? Gsession_login : "");
    set_zonecont("libshow_node", global_curhost ? global_curhost : "");
    // The creation comes from a detected device: model and device are read from the zones of the
    // detection window, and the flag is cleared so that the next creation starts blank.
    if (oto_to_creation) {
      const char *model = get_zonecont("oto2_z2");
      // The detection writes "Unknown model" for a model it cannot name.
      if (!model || std::strcmp(model, "Unknown") == 0 || std::strcmp(model, "Unknown model") == 0)
        first_type();
      else
        set_zonecont("libshow_libtype", model);
      const char *device = get_zonecont("oto2_zdevice");
      set_zonecont("libshow_ctrldev", device ? device : "");
      oto_to_creation = 0;
    } else {
      first_type();
    }
    char *title = get_err_msg(nullptr, 232, CONSOLE_TABLE);
    set_screen_title(LIBSHOW.window, title ? title : "");
    set_keyboardfocus("libshow_name");
  } else if (pcurrentinfo) {
    set_screen_title(LIBSHOW.window, *lib_name ? media_msg(233, lib_name).c_str() : "Library options");
    // Without the right, the zones are shown but none can be edited, whatever their flag says.
    const bool may = gui_validate_transaction("LIB_MODIFY", 0) != 0;
    zt_fill(zonedef, NO_FLAG, ALL_ROWS, pcurrentinfo);
    for (const zone_row *r = zonedef; r->zone; ++r)
      may && r->flag[MODIFYING] ? sensitive(r->zone) : insensitive(r->zone);
  }
  adapt_to_type();
}

int libshow_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(LIBSHOW, dest)) {
        handled = 0;
        break;
      }
      lib_sellist_update("libshow_sel1");
      libshow_init();
      // Another library can be picked here only while modifying; a creation has no current library
      // to change.
      in_creation ? insensitive("libshow_sel1") : sensitive("libshow_sel1");
      for (const char *b : {"libshow_refresh", "libshow_create", "libshow_delete"}) insensitive(b);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (!media_from(src, "libshow_sel1")) {
        handled = 0;
        break;
      }
      if (!in_creation) lib_start_examine("libshow_");
      break;
    case GM_XZINLIST_MODIFIED:
      if (media_from(src, "libshow_libtype")) adapt_to_type();
      break;
    case GM_ZONE_VERIFY:
      for (const char *z : {"libshow_name", "libshow_libtype", "libshow_node", "libshow_ctrldev", "libshow_nb_slots",
                            "libshow_nb_drv"})
        if (media_from(src, z)) media_zone_check(z);
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      // Sent before closing, because the zones must still be readable and GM_CLOSE resets
      // in_creation, which decides between creating and modifying.
      libshow_send();
      i_close_screen(obj);
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(LIBSHOW, reinterpret_cast<char *>(lparam));
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      in_creation = 0;
      lib_show_list_window();
      break;
    default:
      handled = 0;
  }
  return media_return(LIBSHOW, handled, msg, src, dest, wparam, lparam);
}

// Gives the type zone its first value only in a shown creation window whose type is still empty,
// so a type already chosen or detected is kept.
void libshow_types_arrived() {
  // The creation window may have opened before the types came.
  if (!in_creation || !is_shown(LIBSHOW.window) || zone_texts_differ(get_zonecont("libshow_libtype"), nullptr)) return;
  first_type();
  adapt_to_type();
}

// A creation is sent as it stands, a modification only when some zone differs from the current
// library.
void libshow_send() {
  if (in_creation)
    create_library();
  else if (library_changed())
    modify_library();
}
