// The tape types view: a read-only list of the server's tape types, fetched once per
// opening, with the details of the chosen one in six insensitive zones.
#include <cstdint>
#include <string_view>

#include "console/framework/console_msgs.h"
#include "console/media/media_screen.h"
#include "console/media/tape_types.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

// Shows the tape types by passing one request record, tp_type_ptsa, through the window's messages.
// Opening the window posts the request, a successful answer hands its list to the selection list,
// and each selection message copies the element's properties into the zones. The record stays
// pending until GM_TSA_FREE returns it, and until then no second request can be made.
static constexpr media_screen TYPE_WIN{"type_win", 1435, nullptr, nullptr, nullptr, 0};
static media_request tp_type_ptsa{{"TP_LIST_TYPE", 2, nullptr}, nullptr};

// The row with a null zone ends the table; tptyp_display stops there.
static constexpr zone_row TYPE_ZONES[] = {
    {"type_z1", "NAME", {1}},     {"type_z2", "CAPACITY", {1}}, {"type_z3", "SIZESEG", {1}},
    {"type_z4", "THROUGHPUT", {1}}, {"type_z5", "MAXUSE", {1}},  {"type_z6", "COMMENT", {1}},
    {nullptr, nullptr, {0}},
};

// A null type or an absent property writes an empty text, so nothing of the previously shown type
// stays in a zone.
void tptyp_display(plist_elem *type) {
  for (const zone_row *r = TYPE_ZONES; r->zone; ++r) {
    char **value = type ? xgetprop(type, r->prop) : nullptr;
    set_zonecont(r->zone, value && *value ? *value : "");
  }
}

void update_tptyp(plist *types) {
  if (types)
    set_listcont("type_sel1_lst", types);
  else
    gui_razlist("type_sel1_lst");
  sellist_update("type_sel1", nullptr);
  setfocus(name_to_object("type_sel1", 0), 1);
  zt_each(TYPE_ZONES, 0, zone_insensitive);
}

// Gives 0 without posting when no request can be made, as while the previous one is pending.
int init_tptyp() {
  tsa *req = media_new_request(TYPE_WIN, 20, tp_type_ptsa, 0);
  if (!req) return 0;
  media_post(TYPE_WIN, tp_type_ptsa, req);
  return -1;
}

static int type_show() {
  plist_elem *current = sellist_getcurelem("type_sel1");
  if (current) tptyp_display(current);
  return -1;
}

static void on_types(media_request &, tsa *answer, media_answer what, void *) {
  // A successful answer of only two values has no list to take; update_tptyp then gets null and
  // empties the shown list. A failure leaves the list as GM_INIT emptied it.
  if (what == MA_DONE) update_tptyp(media_take_list(answer, 2));
}

int type_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (media_is_self(TYPE_WIN, dest)) {
        gui_razlist("type_sel1_lst");
        sellist_update("type_sel1", nullptr);
      }
      handled = 0;
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(TYPE_WIN, dest))
        init_tptyp();
      else
        handled = 0;
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "type_sel1")) tptyp_display(reinterpret_cast<plist_elem *>(lparam));
      break;
    case GM_DSP_MESSAGE:
      // The message text belongs to its receiver, so it is released here.
      xmfree(reinterpret_cast<char *>(lparam));
      break;
    case GM_ABORT:
    case GM_OK:
      close_screen(TYPE_WIN.window);
      break;
    case GM_CLOSE:
      break;
    case GM_TSA_INFO:
      media_take_answer(TYPE_WIN, 20, reinterpret_cast<tsa *>(lparam), &tp_type_ptsa, 1, on_types, nullptr);
      break;
    case GM_TSA_FREE:
      // Gives 0 for a record that is not this window's, so handled then tells media_return so.
      handled = media_request_freed(TYPE_WIN, reinterpret_cast<tsa *>(lparam), &tp_type_ptsa, 1);
      break;
    default:
      handled = 0;
  }
  return media_return(TYPE_WIN, handled, msg, src, dest, wparam, lparam);
}

int tptyp_init() {
  add_func("type_win_proc", type_win_proc);
  add_func("type_show", type_show);
  return -1;
}
