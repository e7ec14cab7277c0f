/*
 * Steps a zone's value through the elements of a property list or through unsigned numbers, and
 * draws and runs the two-halved button that does it. setup_spin allocates the part and reads its
 * settings from the zone's parameter, then create_spin makes the window with spin_proc as its
 * procedure. Presses, releases and timers reach spin_proc, which keeps the pressed bits in flags
 * and calls spin_activate. That writes the new text into the zone and posts GM_SPIN_MODIFIED to
 * it. Whether list is set decides between the two kinds.
 */
#include "guikit/gspin.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guikit/garrow.h"
#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gshadow.h"
#include "guikit/gzone.h"
#include "guikit/gzone_part.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 874;

gui_spin *as_spin(gui_object *obj) {
  return obj && obj->type == GUI_SPIN ? reinterpret_cast<gui_spin *>(obj) : nullptr;
}

const char *spin_shown_prop(const gui_spin *spin) { return spin->shown ? spin->shown : "NAME"; }

// The spin zone of that name and its part; null for anything else.
static gui_spin *named_spin(const char *name, gui_object **zone = nullptr) {
  gui_object *o = named_compound_zone(name, ZONE_SPIN);
  if (o && zone) *zone = o;
  return o ? as_spin(as_zone(o)->part) : nullptr;
}

// Frees the old text and takes over value, which must be heap memory that can be freed later, or
// null.
static void set_text(char **field, char *value) {
  std::free(*field);
  *field = value;
}

gui_object *declare_spin(const char *name, gui_object *parent, int x, int y, int w, int h, int attr,
                         const char *param) {
  return declare_compound_zone(name, parent, x, y, w, h, attr, param, false, ZONE_SPIN, setup_spin, MODULE);
}

int setup_spin(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  // An existing part counts as success, so a second call neither allocates again nor resets the
  // spin's settings.
  if (z->subkind != ZONE_SPIN || z->part) return -1;
  auto *s = as_spin(alloc_zone_part(zone, GUI_SPIN, sizeof(gui_spin)));
  if (!s) {
    GUI_BAD_END(MODULE, "Can't allocate the spin's button.");
    return 0;
  }
  const zone_param p = split_zone_param(z->param);
  s->shown = dup_or_null(p.shown, p.has_shown && !p.shown.empty());
  s->stored = dup_or_null(p.stored, p.has_stored && !p.stored.empty());
  // Without a list the spin is numeric, and its range is 0 to 0 until spin_range sets another.
  s->list = p.list.empty() ? nullptr : get_list_struct(p.list.c_str(), -1);
  s->flags = s->minimum = s->maximum = s->step = 0;
  z->part_width = 0;
  // The window needs a parent and a display; without them only the part is made, and that still
  // counts as success.
  if (zone->parent && zone->display) return create_spin(zone);
  return -1;
}

int create_spin(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z && as_spin(z->part), 0);
  z->flags |= ZONE_NOTYPING;
  return create_zone_part(zone, spin_proc);
}

void spin_range(const char *zone, unsigned min, unsigned max, unsigned step) {
  gui_spin *s = named_spin(zone);
  if (!s) return;
  // A null list is what sends spin_activate down the number path. The list is only forgotten, not
  // freed, as the spin owns no more than its two texts.
  s->list = nullptr;
  set_text(&s->shown, nullptr);
  set_text(&s->stored, nullptr);
  s->minimum = min;
  s->maximum = max;
  s->step = step;
}

void i_spin_choice(gui_object *zone, const char *list_name) {
  gui_zone *z = as_zone(zone);
  gui_spin *s = z ? as_spin(z->part) : nullptr;
  if (!s || !list_name || !*list_name) return;
  // When the lookup gives null the present list stays, so a numeric spin stays numeric.
  if (plist *list = get_list_struct(list_name, 1)) s->list = list;
}

void spin_choice(const char *zone, const char *list_name) {
  gui_object *z = nullptr;
  if (named_spin(zone, &z)) i_spin_choice(z, list_name);
}

static bool has_shown(plist_elem *e, const char *prop) { return xgetprop(e, prop) != nullptr; }

// Elements without the shown property are passed over, and if none has it the zone keeps its text.
// Unlike a step, this posts no GM_SPIN_MODIFIED.
void spin_set_firstval(const char *zone) {
  gui_object *z = nullptr;
  gui_spin *s = named_spin(zone, &z);
  if (!s || !s->list) return;
  const char *prop = spin_shown_prop(s);
  for (plist_elem *e = s->list->elems; e; e = e->next)
    if (char **v = xgetprop(e, prop)) {
      i_change_zonecont(z, *v);
      return;
    }
}

void spin_set_notrepeatable(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  if (gui_spin *s = z && z->subkind == ZONE_SPIN ? as_spin(z->part) : nullptr) s->flags |= SPIN_NOREPEAT;
}

// ---- one step ----

// The element after a list step: the neighbour having the shown property, wrapping
// at either end; the first such element when nothing is current.
static plist_elem *list_step(plist *list, const char *prop, plist_elem *current, bool up) {
  // One pass finds every candidate. With A, B, C and B current, before is A and after is C; with A
  // current, before stays null, so a step up wraps to C.
  plist_elem *first = nullptr, *last = nullptr, *before = nullptr, *after = nullptr;
  bool passed = false;
  for (plist_elem *e = list->elems; e; e = e->next) {
    if (!has_shown(e, prop)) continue;
    if (!first) first = e;
    last = e;
    if (e == current) {
      passed = true;
    } else if (!passed) {
      before = e;
    } else if (!after) {
      after = e;
    }
  }
  if (!first || !current) return first;
  if (up) return before ? before : last;
  return after ? after : first;
}

static void list_activate(gui_object *zone, gui_spin *s, bool up) {
  const char *prop = spin_shown_prop(s);
  const char *text = as_zone(zone)->text;
  // The position is not stored anywhere: each step finds it again from the zone's text, so a text
  // set by other code is where the next step starts.
  plist_elem *current = text && *text ? xlefind(s->list, text, prop) : nullptr;
  // list_step passes over elements without the property and would never meet this one; null makes
  // it start from the first usable element.
  if (current && !has_shown(current, prop)) current = nullptr;
  plist_elem *next = list_step(s->list, prop, current, up);
  if (!next) return;
  i_change_zonecont(zone, *xgetprop(next, prop));
  post_msg(GM_SPIN_MODIFIED, zone, zone, 0, reinterpret_cast<intptr_t>(pelem_to_str(next, prop, s->list)));
}

// With a range of 10 to 50 and a step of 5, "12" going up becomes 17, while "48" stays since 53 is
// too high. "70" is only pulled back to 50 and "3" to 10, without a step, and an empty text
// becomes 10.
static void number_activate(gui_object *zone, gui_spin *s, bool up) {
  const char *text = as_zone(zone)->text;
  // Held in 64 bits so that adding two 32-bit values, such as n and the step, cannot wrap.
  const unsigned long long min = s->minimum, max = s->maximum;
  unsigned long long n = min;
  bool stepped = false;
  if (text && *text >= '0' && *text <= '9') {
    n = 0;
    // Stops once n has passed max, so a long row of digits cannot overflow. Whatever follows the
    // leading digits is ignored.
    for (const char *c = text; *c >= '0' && *c <= '9' && n <= max; ++c) n = n * 10 + static_cast<unsigned>(*c - '0');
    if (n > max) {
      n = max;
    } else if (n < min) {
      n = min;
    } else {
      stepped = true;
    }
  }
  if (stepped) {
    // The lower bound is tested with a sum because n - step would wrap below zero: with n 3,
    // minimum 0 and step 5, 3 < 5 refuses the step.
    if (up ? n + s->step > max : n < min + s->step) return;
    n = up ? n + s->step : n - s->step;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(n));
  i_change_zonecont(zone, buf);
  post_msg(GM_SPIN_MODIFIED, zone, zone, 0, 0);
}

void spin_activate(gui_object *part, int up) {
  gui_spin *s = as_spin(part);
  GUI_ASSERT(s);
  gui_object *zone = part_zone(part);
  // Checked at every step, so the repeats of a held button change nothing once the zone is no
  // longer editable.
  if (!zone || !zone_is_editable(zone)) return;
  if (s->list)
    list_activate(zone, s, up != 0);
  else
    number_activate(zone, s, up != 0);
}

// ---- drawing ----

void spin_refresh_buttons(gui_object *part, int halves) {
  gui_spin *s = as_spin(part);
  gui_zone *z = as_zone(part_zone(part));
  GUI_ASSERT(s && z);
  if (!part->display || gui_display_gone) return;
  const int t = get_shad_attr(&z->header, z->shadow_in, 1), ht = t / 2;
  GC arrow = get_gc(part, z->attribute, 1), line = get_gc(part, z->attribute, 0);
  GUI_ASSERT(arrow && line);
  const bool editable = z->flags & ZONE_RENS;
  const int in = get_shad_attr(part, z->shadow_in, 2), out = get_shad_attr(part, z->shadow_out, 2);
  // With h 24, uh is 11: the upper half fills rows 1 to 11, the dividing line is row 12 and the
  // lower half has the 10 rows 13 to 22, inside the border.
  const int w = part->width, h = part->height, iw = w - 2, uh = (h - 2) / 2;
  draw_part_border(part, z->attribute);
  const bool up_pressed = s->flags & SPIN_UP_PRESSED, down_pressed = s->flags & SPIN_DOWN_PRESSED;
  if (halves & SPIN_UP_HALF) {
    clear_area(part, 1, 1, iw, uh);
    draw_shadow(part, 1, 1, iw, uh, z->attribute, editable && up_pressed ? in : out, ht, nullptr);
  }
  if (halves & SPIN_DOWN_HALF) {
    draw_line(part, 0, uh + 1, w - 1, uh + 1, line);
    clear_area(part, 1, uh + 2, iw, h - uh - 3);
    draw_shadow(part, 1, uh + 2, iw, h - uh - 3, z->attribute, editable && down_pressed ? in : out, ht, nullptr);
  }
  // A zone that cannot be edited keeps its two halves, drawn with the outer shadow, but gets no
  // arrows.
  if (!editable) return;
  const int inset = ht + 1, aw = iw - 2 * inset, up_h = uh - 2 * inset;
  if (halves & SPIN_UP_HALF) {
    // A pressed arrow moves one pixel right and down along with the sunken shadow.
    const int p = up_pressed ? 1 : 0;
    draw_onecolor_arrow(part, 1 + inset + p, 1 + inset + p, aw, up_h, arrow, ARROW_UP);
  }
  if (halves & SPIN_DOWN_HALF) {
    const int p = down_pressed ? 1 : 0;
    int y = uh + 2 + inset, down_h = h - uh - 3 - 2 * inset;
    // An even height leaves the lower half one row shorter; its arrow then takes the upper one's
    // height and starts a row higher, so that both are the same size.
    if (down_h < up_h) {
      down_h = up_h;
      --y;
    }
    draw_onecolor_arrow(part, 1 + inset + p, y + p, aw, down_h, arrow, ARROW_DOWN);
  }
}

// ---- the class procedure ----

static void press_half(gui_spin *s, bool up) {
  const uint32_t mark = up ? SPIN_UP_PRESSED : SPIN_DOWN_PRESSED;
  if (s->flags & mark) return;
  // Both bits are cleared first so that at most one half is marked: the timer reads its direction
  // from them.
  s->flags = (s->flags & ~(SPIN_UP_PRESSED | SPIN_DOWN_PRESSED)) | mark;
  spin_refresh_buttons(&s->header, up ? SPIN_UP_HALF : SPIN_DOWN_HALF);
}

static void release_half(gui_spin *s, bool up) {
  // Cleared before the redraw, which picks the shadow by these bits. The step comes with the
  // release, so a short click steps once even if no timer has fired.
  s->flags &= ~(SPIN_UP_PRESSED | SPIN_DOWN_PRESSED);
  spin_refresh_buttons(&s->header, up ? SPIN_UP_HALF : SPIN_DOWN_HALF);
  spin_activate(&s->header, up ? 1 : 0);
}

static int x_event(gui_object *part, gui_spin *s, const gui_xevent *ev) {
  if (!ev) return 0;
  const XEvent &e = ev->event;
  if (e.type != ButtonPress && e.type != ButtonRelease) return 0;
  const bool up = e.xbutton.y < part->height / 2;
  if (e.type == ButtonPress) {
    press_half(s, up);
    if (!(s->flags & SPIN_NOREPEAT)) add_timer(part, SPIN_INIT_TIMER, spin_init_timeout, 0);
  } else {
    release_half(s, up);
    // Both are removed because the release can come during the first delay or during the repeats.
    remove_timer(part, SPIN_INIT_TIMER);
    remove_timer(part, SPIN_REPEAT_TIMER);
  }
  return -1;
}

int spin_proc(gui_object *part, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
              intptr_t lparam) {
  gui_spin *s = as_spin(part);
  GUI_ASSERT(s, 0);
  int r = 0;
  if (part_common_msg(part, msg, &r)) return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
  switch (msg) {
    case GM_BUTTON:
      // Here 8 and 16 press and release the upper half, 2 and 4 the lower one. No timer is started
      // on this path, unlike for a mouse press.
      if (wparam == 8 || wparam == 2) {
        press_half(s, wparam == 8);
        r = -1;
      } else if (wparam == 16 || wparam == 4) {
        release_half(s, wparam == 16);
        r = -1;
      }
      break;
    case GM_TIMER:
      // The first delay and the repeats both end here: one step in the marked direction, then the
      // repeat timer again, until a release removes it.
      spin_activate(part, s->flags & SPIN_UP_PRESSED ? 1 : 0);
      add_timer(part, SPIN_REPEAT_TIMER, spin_repeat_timeout, 0);
      r = -1;
      break;
    case GM_EXPOSE:
      spin_refresh_buttons(part, SPIN_UP_HALF | SPIN_DOWN_HALF);
      r = -1;
      break;
    case GM_XEVENT:
      r = x_event(part, s, reinterpret_cast<const gui_xevent *>(lparam));
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
