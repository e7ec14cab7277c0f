/*
 * Gives a zone a button that opens a pop-up selection list. The zone's parameter string is split
 * into a list and property names when the button part is set up; its window follows at once or
 * later, depending on whether the zone is already on a display. Presses reach the class procedure,
 * which redraws the button and opens or closes the list, with an open flag on the part telling
 * which. Options such as exact matching are looked up on the current list at each use, while the
 * colours are fixed at set-up.
 */
#include "guikit/gxzinlist.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/garrow.h"
#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshadow.h"
#include "guikit/gshell.h"
#include "guikit/gzone.h"
#include "guikit/gzone_part.h"
#include "guikit/widget_hooks.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 885;
// The pop-up list is tried below, above, then shrunk above, this many times.
static constexpr int PLACEMENT_ATTEMPTS = 11;
// Used when the list has no HEIGHT property or one below 1.
static constexpr int DEFAULT_ROWS = 5;

gui_xzinlist *as_xzinlist(gui_object *obj) {
  return obj && obj->type == GUI_XZINLIST ? reinterpret_cast<gui_xzinlist *>(obj) : nullptr;
}

// The property's presence counts, whatever its value; a null list has none.
static bool list_has(const gui_xzinlist *x, const char *prop) { return x->list && xlgetprop(x->list, prop); }

// The drop-down zone of that name and its part; null for anything else.
static gui_xzinlist *named_xzinlist(const char *name, gui_object **zone = nullptr) {
  // The zone is handed back even when its part doesn't exist yet, so callers must test the
  // returned part and not the zone.
  gui_object *o = named_compound_zone(name, ZONE_XZINLIST);
  if (o && zone) *zone = o;
  return o ? as_xzinlist(as_zone(o)->part) : nullptr;
}

gui_object *declare_xzinlist(const char *name, gui_object *parent, int x, int y, int w, int h, int attr,
                             const char *param) {
  return declare_compound_zone(name, parent, x, y, w, h, attr, param, true, ZONE_XZINLIST, setup_xzinlist,
                               MODULE);
}

// An attribute of section "ZONE": the list property's relative number, else the
// named default.
static int16_t list_attr(plist *list, const char *prop, const char *fallback) {
  char **v = list ? xlgetprop(list, prop) : nullptr;
  const int attr = v && *v ? rel_get_attr_num("ZONE", static_cast<int>(std::strtol(*v, nullptr, 10)))
                           : get_attr_num("ZONE", fallback);
  return static_cast<int16_t>(attr);
}

int setup_xzinlist(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  // Another kind of zone, or one that already has its part, counts as success, so a repeated call
  // changes nothing.
  if (z->subkind != ZONE_XZINLIST || z->part) return -1;
  // A null parameter gets this default, whereas an empty one is reported below and fails.
  if (!z->param) z->param = strdup("gui_null_list:NAME");
  auto *x = as_xzinlist(alloc_zone_part(zone, GUI_XZINLIST, sizeof(gui_xzinlist)));
  if (!x) {
    GUI_BAD_END(MODULE, "Can't allocate the drop-down zone's button.");
    return 0;
  }
  if (!*z->param) {
    xspacef("NO_LIST", "Pas de liste pour le xzinlist `%s'", zone->name);
    return 0;
  }
  const zone_param p = split_zone_param(z->param);
  // A missing property is reported but doesn't stop the set-up: "NAME" takes its place.
  if (!p.has_shown) xspacef("NO_PROPERTY", "Pas de propriete pour le xzinlist `%s'", zone->name);
  x->shown = strdup(p.has_shown && !p.shown.empty() ? p.shown.c_str() : "NAME");
  x->stored = dup_or_null(p.stored, p.has_stored && !p.stored.empty());
  x->list = p.list.empty() ? nullptr : get_list_struct(p.list.c_str(), -1);
  // Read from the list known now; giving the zone another list later leaves these attributes as
  // they are.
  x->border_attr = list_attr(x->list, "BORDER_ATTR", "XZ_BORDER");
  x->item_attr = list_attr(x->list, "ATTR_ON", "XZ_ITEM");
  // The pop-up's scroll bar always takes XZ_SCROLL; ATTR_ON is the items' alone.
  x->scroll_attr = static_cast<int16_t>(get_attr_num("ZONE", "XZ_SCROLL"));
  z->part_width = 0;
  x->popup_name = nullptr;
  x->flags = 0;
  // Without a parent and a display no window can be made yet, so the part waits for a later
  // create_xzinlist.
  if (zone->parent && zone->display) return create_xzinlist(zone);
  return -1;
}

int create_xzinlist(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  gui_xzinlist *x = z ? as_xzinlist(z->part) : nullptr;
  GUI_ASSERT(x, 0);
  // The name depends on the top screen alone, so all drop-down zones of a screen share one pop-up
  // name: "main" gives "main_zinlist_sellist". The old name is freed first, in case the part is
  // created again.
  if (gui_object *top = find_top_screen(zone)) {
    std::free(x->popup_name);
    x->popup_name = strdup((std::string(top->name) + "_zinlist_sellist").c_str());
  }
  // A zone without a list lacks NOT_EXACT too, so typing is refused there as well.
  if (!list_has(x, "NOT_EXACT")) z->flags |= ZONE_NOTYPING;
  return create_zone_part(zone, xzinlist_proc);
}

plist *xzinlist_choice(const char *zone, const char *list_name) {
  gui_xzinlist *x = named_xzinlist(zone);
  if (!x || !list_name || !*list_name) return nullptr;
  plist *list = get_list_struct(list_name, 1);
  // An unknown name leaves the zone with its present list.
  if (list) x->list = list;
  return list;
}

void xzinlist_set_list(const char *zone, plist *list) {
  gui_xzinlist *x = named_xzinlist(zone);
  // The list isn't copied: it must live as long as the zone uses it.
  if (x && list) x->list = list;
}

void xzinlist_set_firstval(const char *zone) {
  gui_object *z = nullptr;
  gui_xzinlist *x = named_xzinlist(zone, &z);
  if (!x || !x->list) return;
  if (!list_has(x, "NOSORT")) {
    // The comparison functions take no property argument, so the global must name it before the
    // sort. The sort works on the list itself, so other users of that list see the new order.
    psortname = x->shown;
    xlpsnsort(x->list, list_has(x, "IGNORE_CASE") ? psncasezurp : psnzurp);
  }
  // Elements without the shown property are passed over; if none has it, the zone keeps its text.
  for (plist_elem *e = x->list->elems; e; e = e->next)
    if (char **v = xgetprop(e, x->shown)) {
      i_change_zonecont(z, *v);
      return;
    }
}

int i_xzinlist_exact(gui_object *part) {
  gui_xzinlist *x = as_xzinlist(part);
  // No list at all counts as exact, while a null or foreign part gives 0.
  return x && !list_has(x, "NOT_EXACT") ? -1 : 0;
}

int xzinlist_exact(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  return z && z->subkind == ZONE_XZINLIST ? i_xzinlist_exact(z->part) : 0;
}

int xzbutton_is_sensitive(gui_object *part) {
  gui_xzinlist *x = as_xzinlist(part);
  return x && list_has(x, "SHOW_CHOICE") ? -1 : 0;
}

int i_close_xzinlist(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  gui_xzinlist *x = z ? as_xzinlist(z->part) : nullptr;
  if (!x || !(x->flags & XZ_OPEN)) return 0;
  // Cleared before the focus moves and the pop-up is hidden, so a call coming back from either
  // finds the list closed. Unlike the closing in xz_activate, this posts no XZ_CLOSED message.
  x->flags &= ~XZ_OPEN;
  setfocus(zone, 1);
  if (x->popup_name) hide(x->popup_name);
  return -1;
}

int close_xzinlist(const char *zone) {
  gui_object *z = nullptr;
  return named_xzinlist(zone, &z) ? i_close_xzinlist(z) : 0;
}

// ---- opening ----

static int list_rows(plist *list) {
  char **v = xlgetprop(list, "HEIGHT");
  const long rows = v && *v ? std::strtol(*v, nullptr, 10) : DEFAULT_ROWS;
  // "12" gives 12 rows; "0" or a text that isn't a number gives the default 5.
  return rows < 1 ? DEFAULT_ROWS : static_cast<int>(rows);
}

static void open_list(gui_object *zone, gui_zone *z, gui_xzinlist *x) {
  gui_object *shell = find_top_shell(zone);
  // The selection list is reached through a hook; while that is null, nothing opens.
  if (!shell || !x->popup_name || !pfn_start_sellist) return;
  int zx = 0, zy = 0;
  Window child;
  if (!XTranslateCoordinates(zone->display, zone->window, shell->window, 0, 0, &zx, &zy, &child)) return;
  const int t = get_shad_attr(zone, z->shadow_in, 1);
  const int row = zone->height;
  // Each row is as high as the zone. All positions are in the shell's coordinates, and the first
  // try is just under the zone.
  int height = list_rows(x->list) * row, y = zy + zone->height, above = 0;
  bool placed = false;
  for (int attempt = 0; attempt < PLACEMENT_ATTEMPTS && !placed && height > 0; ++attempt) {
    // With a shell 200 high, a zone 20 high at zy 100 and 8 rows, the list needs 160: 120 + 160
    // passes the bottom and 120 - 180 is negative. The height shrinks to 95, which still doesn't
    // fit below, but above it gives y = 5, ending at the zone's top. A zone within 5 pixels of the
    // shell's top leaves no height, and the loop ends unplaced.
    if (y + height <= shell->height) {
      placed = true;
    } else if (y - (height + row) >= 0) {
      y -= height + row;
      above = -1;
      placed = true;
    } else {
      height = zy - 5;
      y = zy + zone->height;
    }
  }
  if (!placed) return;
  // The list is to start at the zone's current text; with an empty zone the property is removed,
  // or the text of an earlier opening would remain.
  if (z->text && *z->text)
    xlmodprop(x->list, "STARTITEM", z->text);
  else
    xlrmvprop(x->list, "STARTITEM");
  // The open flag is set only when the hook reports success, so after a failed opening the next
  // press tries again.
  if (pfn_start_sellist(x->popup_name, shell, zone, x->border_attr, x->item_attr, x->scroll_attr, zx, y,
                        zone->width - t, height, above, x->list, x->shown, z->part_width, XZ_SELLIST_MODE))
    x->flags |= XZ_OPEN;
}

void xz_activate(gui_object *part) {
  gui_xzinlist *x = as_xzinlist(part);
  GUI_ASSERT(x);
  gui_object *zone = part_zone(part);
  gui_zone *z = as_zone(zone);
  // Without ZONE_RENS the list opens only if it has SHOW_CHOICE. The test comes before the closing
  // branch, so it governs that too.
  if (!z || !x->list || (!(z->flags & ZONE_RENS) && !list_has(x, "SHOW_CHOICE"))) return;
  if (x->flags & XZ_OPEN) {
    x->flags &= ~XZ_OPEN;
    // Tells the zone that the list closed without a choice being made here.
    post_msg(GM_XZINLIST_MODIFIED, zone, zone, XZ_CLOSED, 0);
    if (x->popup_name) hide(x->popup_name);
    setfocus(zone, 1);
    return;
  }
  open_list(zone, z, x);
}

// ---- drawing ----

void xz_refresh_button(gui_object *part) {
  gui_xzinlist *x = as_xzinlist(part);
  gui_zone *z = as_zone(part_zone(part));
  GUI_ASSERT(x && z);
  if (!part->display || gui_display_gone) return;
  const int t = get_shad_attr(&z->header, z->shadow_in, 1);
  const int in = get_shad_attr(part, z->shadow_in, 2), out = get_shad_attr(part, z->shadow_out, 2);
  clear(part);
  if (!draw_part_border(part, z->attribute)) return;
  // The area inside the one-pixel border, hence the origin at 1,1.
  const int iw = part->width - 2, ih = part->height - 2;
  const bool pressed = x->flags & XZ_PRESSED;
  // A button that can't open the list keeps its raised shadow but gets no arrow.
  if (!(z->flags & ZONE_RENS) && !list_has(x, "SHOW_CHOICE")) {
    draw_shadow(part, 1, 1, iw, ih, z->attribute, out, t, nullptr);
    return;
  }
  draw_shadow(part, 1, 1, iw, ih, z->attribute, pressed ? in : out, t, nullptr);
  GC arrow = get_gc(part, z->attribute, 1);
  GUI_ASSERT(arrow);
  // While pressed, p moves the arrow one pixel right and down, so it seems to sink with the
  // shadow.
  const int p = pressed ? 1 : 0, o = t + p + 1, aw0 = iw - 2 * t, ah0 = ih - 2 * t;
  const int ah = ah0 / 2;
  // The width takes the parity of the room available, so the arrow can be centred exactly. A 20 by
  // 20 part with t = 2 leaves 14 by 14: ah is 7, aw becomes 8, and unpressed the arrow starts at
  // 6,9.
  const int aw = ah + ((ah - aw0) % 2 != 0 ? 1 : 0);
  const int ax = o + (aw0 - aw) / 2, ay = o + ah0 - ah - 1;
  draw_onecolor_arrow(part, ax, ay, aw, ah, arrow, ARROW_DOWN);
  int top = o + (ay - o) / 3;
  if (top < 1) top = 1;
  const int xc = o + aw0 / 2;
  const bool odd = aw0 % 2 != 0;
  // The stem's width has the same parity as the room: two columns when even, three when odd and
  // above 7, else one. In the 20 by 20 example it is columns 10 and 11, from row 5 to row 9.
  const int from = odd && aw0 > 7 ? xc - 1 : xc, to = odd ? (aw0 > 7 ? xc + 1 : xc) : xc + 1;
  for (int sx = from; sx <= to; ++sx) draw_line(part, sx, top, sx, ay, arrow);
}

// ---- the class procedure ----

static void set_pressed(gui_object *part, gui_xzinlist *x, bool pressed) {
  if (pressed)
    x->flags |= XZ_PRESSED;
  else
    x->flags &= ~XZ_PRESSED;
  xz_refresh_button(part);
}

int xzinlist_proc(gui_object *part, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  gui_xzinlist *x = as_xzinlist(part);
  GUI_ASSERT(x, 0);
  int r = 0;
  // Messages common to zone parts are answered first and don't reach the switch.
  if (part_common_msg(part, msg, &r)) return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
  switch (msg) {
    case GM_BUTTON:
      // Through GM_BUTTON the list opens or closes on value 4, after the button is drawn released.
      if (wparam == 2) set_pressed(part, x, true);
      if (wparam == 4) {
        set_pressed(part, x, false);
        xz_activate(part);
      }
      r = -1;
      break;
    case GM_EXPOSE:
      xz_refresh_button(part);
      r = -1;
      break;
    case GM_TIMER:
      r = -1;
      break;
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      if (!ev) break;
      // A real mouse press acts at once; the release merely redraws the button, so one click
      // doesn't open and close the list again.
      if (ev->event.type == ButtonPress) {
        set_pressed(part, x, true);
        xz_activate(part);
        r = -1;
      } else if (ev->event.type == ButtonRelease) {
        set_pressed(part, x, false);
        r = -1;
      }
      break;
    }
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
