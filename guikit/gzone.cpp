/*
 * Implements one-line text entry fields for an X11 toolkit, from window creation to editing and
 * drawing. Messages enter through zone_proc, which passes X events to x_event; key presses insert
 * text, while key releases handle movement and deletion. Edits change the zone's text, insertion
 * point or selection and then redraw through zone_redraw, which works out the scroll offset again
 * from the insertion point. A single global record, zone_select, says which zone holds the
 * selection, so taking it in one zone must first drop it in another. Spin and drop-down zones
 * reach their choice list through a separate button part, and their text holds the shown form of a
 * value, translated to the stored form when read.
 */
#include "guikit/gzone.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/g_geom.h"
#include "guikit/gcursor.h"
#include "guikit/gdraw.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gfunc.h"
#include "guikit/ghelp.h"
#include "guikit/gimage.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gselect.h"
#include "guikit/gshadow.h"
#include "guikit/gspin.h"
#include "guikit/gxzinlist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

static constexpr int MODULE = 886;
// ButtonMotionMask reports motion while a button is held down, so a MotionNotify can be treated as
// a drag. Selection events are missing here because X delivers them whatever the event mask.
static constexpr long ZONE_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;

// Shared by all zones; anchor and end are character positions and may come in either order.
zone_selection zone_select = {nullptr, -1, -1};

// Gives null for a null object or one of another type, so it doubles as the type check. The cast
// relies on the gui_object header being the first member of gui_zone.
gui_zone *as_zone(gui_object *obj) {
  return obj && obj->type == GUI_ZONE ? reinterpret_cast<gui_zone *>(obj) : nullptr;
}

static bool is_compound(const gui_zone *z) { return z->subkind == ZONE_SPIN || z->subkind == ZONE_XZINLIST; }

// What the button part of a spin or drop-down zone tells its zone: the choice list,
// its shown and stored properties, its list properties and the name of its pop-up
// list.
namespace {
// The strings and the list are borrowed from the part and are not freed here.
struct part_info {
  plist *list = nullptr;
  const char *shown = nullptr;
  const char *stored = nullptr;  // null when the list stores what it shows
  const char *popup = nullptr;
  bool not_exact = false;
  bool show_choice = false;
};
}  // namespace

// False when the part is neither a spin nor a drop-down, and p then keeps its defaults. True does
// not promise a list: p->list may still be null, so callers test it as well.
static bool get_part_info(gui_zone *z, part_info *p) {
  if (gui_spin *s = as_spin(z->part)) {
    *p = {s->list, spin_shown_prop(s), s->stored, nullptr, false, false};
    return true;
  }
  // The two list properties are read only when there is a list; without one both flags are false.
  if (gui_xzinlist *x = as_xzinlist(z->part)) {
    *p = {x->list, x->shown, x->stored, x->popup_name, x->list && xlgetprop(x->list, "NOT_EXACT"),
          x->list && xlgetprop(x->list, "SHOW_CHOICE")};
    return true;
  }
  return false;
}

// The open bit of a drop-down zone's pop-up list.
static void mark_open(gui_zone *z, bool open) {
  // Does nothing for a zone whose part is not a drop-down, so callers need not check the sub-kind
  // first.
  gui_xzinlist *x = as_xzinlist(z->part);
  if (!x) return;
  if (open)
    x->flags |= XZ_OPEN;
  else
    x->flags &= ~XZ_OPEN;
}

static int frame_thickness(gui_object *zone) { return get_shad_attr(zone, as_zone(zone)->shadow_in, 1); }

static int text_length(const gui_zone *z) { return z->text ? static_cast<int>(std::strlen(z->text)) : 0; }

// The insertion point within the text: -1 stands for the end.
static int insertion_point(const gui_zone *z) {
  const int len = text_length(z);
  // A position beyond the text also counts as the end: 9 in a text of 4 characters gives 4.
  // Callers can therefore use the result as an index without checking it again.
  return z->cursor_pos < 0 || z->cursor_pos > len ? len : z->cursor_pos;
}

// The text as shown and measured: one "*" per character of a hidden zone.
static std::string shown_text(const gui_zone *z) {
  if (!z->text) return {};
  // The stars match the text in number, so a character position means the same in both strings.
  return z->flags & ZONE_INVIS ? std::string(std::strlen(z->text), '*') : std::string(z->text);
}

static void clear_inside(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  if (!zone->display) return;
  const int t = frame_thickness(zone);
  // Leaves the frame and the button part alone: a width of 100 with a part of 17 and a frame of 2
  // clears 79 pixels from x 2.
  clear_area(zone, t, t, zone->width - z->part_width - 2 * t, zone->height - 2 * t);
}

// The range the zone selects, when it holds a selection of at least one character.
static bool selected_range(gui_object *zone, int *a, int *b) {
  // Orders the two ends and cuts them to the present length: anchor 7 and end 3 in a text of 5
  // characters give 3 to 5. When both ends lie past the text the range is empty and the answer is
  // false.
  if (zone_select.zone != zone || zone_select.anchor < 0 || zone_select.end < 0 ||
      zone_select.anchor == zone_select.end)
    return false;
  const int len = text_length(as_zone(zone));
  *a = std::min(std::min(zone_select.anchor, zone_select.end), len);
  *b = std::min(std::max(zone_select.anchor, zone_select.end), len);
  return *a < *b;
}

static void forget_selection() { zone_select = {nullptr, -1, -1}; }

// Drops the selection wherever it is, redrawing the zone that showed it.
static void drop_selection() {
  // The record is emptied before the redraw, because draw_zonecont reads it and would otherwise
  // paint the highlight again.
  gui_object *old = zone_select.zone;
  forget_selection();
  if (old && old->display) zone_redraw(old);
}

// Takes ownership of text, which must come from malloc and must not be the zone's present text, as
// that is freed first.
static void replace_text(gui_zone *z, char *text) {
  std::free(z->text);
  z->text = text;
}

// ---- creation and geometry ----

gui_object *declare_zone(const char *name, gui_object *parent, int x, int y, int width, int height, int attr) {
  GUI_ASSERT(name, nullptr);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", name);
  gui_object *obj = declare_xobject(GUI_ZONE, name, sizeof(gui_zone), x, y, width, height, MODULE);
  if (!obj) return nullptr;
  gui_zone *z = as_zone(obj);
  // An attr of -1 asks for the default zone attribute; the two shadow numbers are derived from
  // whichever attribute results.
  z->attribute = static_cast<int16_t>(attr == -1 ? get_attr_num("ZONE", "MAIN") : attr);
  z->shadow_in = static_cast<int16_t>(get_shad_num(z->attribute, "IN"));
  z->shadow_out = static_cast<int16_t>(get_shad_num(z->attribute, "OUT"));
  // A new zone accepts input. The -1 values below mean no scrolling yet, a centred baseline and an
  // insertion point at the end.
  z->flags = ZONE_RENS;
  z->filling = '.';
  z->shift = -1;
  z->baseline = -1;
  z->cursor_pos = -1;
  z->scroll_ref = -1;
  // With a parent the window is made at once. Without one the zone is only declared, and the
  // drawing functions return early because display is null.
  if (parent) {
    if (!create_zone(obj, parent)) return nullptr;
  } else {
    obj->display = nullptr;
  }
  z->font = get_attr_font(global_rootid, z->attribute);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return obj;
}

// Returns -1 on success and 0 on failure. The parent must already have its window.
int create_zone(gui_object *zone, gui_object *parent) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", zone->name);
  if (!parent || !is_windowed(parent) || !parent->display) {
    GUI_BAD_END(MODULE, "The zone's parent has no window.");
    return 0;
  }
  // X refuses a window with a zero width or height, hence the minimum of 1.
  if (!create_window(zone, parent, zone->x, zone->y, std::max(zone->width, 1), std::max(zone->height, 1),
                     z->attribute, ZONE_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create zone window.");
    return 0;
  }
  z->font = get_attr_font(zone, z->attribute);
  zone->class_proc = zone_proc;
  io_object(zone);
  check_zone_pointer(zone);
  z->cursor = create_cursor(zone, z->attribute, get_attr_num("ZONE", "CURSOR"));
  if (!z->cursor) {
    GUI_BAD_END(MODULE, "Can't create the zone's cursor.");
    return 0;
  }
  // The cursor takes its measures from the zone's font and frame, so they have to be known before
  // this point.
  if (z->font && z->font->font) z->cursor->ascent = z->font->font->ascent;
  z->cursor->thickness = frame_thickness(zone);
  z->cursor->font = z->cursor->new_font = z->font;
  // The button part is created after the zone's own window and cursor, and only if one is already
  // attached. GM_CREATE goes out last, when all of these exist.
  if (z->subkind == ZONE_SPIN && as_spin(z->part) && !create_spin(zone)) return 0;
  if (z->subkind == ZONE_XZINLIST && as_xzinlist(z->part) && !create_xzinlist(zone)) return 0;
  send_msg(GM_CREATE, zone, zone, 0, 0);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return -1;
}

void calc_zone_geom(gui_object *zone, gui_object *screen) {
  gui_zone *z = as_zone(zone);
  gui_screen *s = as_screen(screen);
  GUI_ASSERT(z && s);
  z->font = get_attr_font(screen, z->attribute);
  GUI_ASSERT(z->font && z->font->font);
  int gx = 0, gy = 0;
  // The resulting gy serves as the text's baseline, not as the top of the zone: y is set so that y
  // plus baseline equals gy plus the screen border.
  calc_geom(z->grid_x, z->grid_y + 1, s->factors, &gx, &gy);
  const int t = get_shad_attr(screen, z->shadow_in, 1);
  const int ascent = z->font->font->ascent;
  int line = ascent + z->font->font->descent;
  // Rounds the line height up to an even number. With ascent 11, descent 4 and a frame of 2, the
  // line goes from 15 to 16, the height is 20 and the baseline 13.
  if (line % 2) ++line;
  zone->x = gx + s->border;
  zone->y = gy - ascent - t + s->border;
  zone->height = line + 2 * t;
  zone->width = calc_width(z->grid_width, s->factors);
  z->baseline = static_cast<int16_t>(ascent + t);
}

void reset_zone_geom(gui_object *zone, int move) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  // The scroll reference depends on the visible width, so a change of size makes it stale; the
  // next draw of a text computes a new one.
  z->scroll_ref = -1;
  if (!is_compound(z)) return;
  // The button is four fifths of the height wide, made odd: a height of 20 gives 16 and then 17.
  // Without move only the reserved width is updated and the part stays where it is.
  int w = static_cast<int>(zone->height * 4.0 / 5.0);
  if (w % 2 == 0) ++w;
  z->part_width = w;
  if (move && z->part) i_move_resize(z->part, zone->width - w, 0, w, zone->height);
}

// ---- content ----

int i_set_zonecont(gui_object *zone, const char *value) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, -2);
  if (is_compound(z) && !z->part) return -2;
  int r = -1;
  const char *shown = value;
  part_info p;
  // The value is looked up first in its stored form and then in its shown form, so either is
  // accepted. If neither leads to a shown text, the value itself is displayed and the result is 0.
  // A null value skips the lookup and removes the text.
  if (value && get_part_info(z, &p) && p.list && p.stored) {
    plist_elem *e = xlefind(p.list, value, p.stored);
    if (!e) e = xlefind(p.list, value, p.shown);
    char **v = e ? xgetprop(e, p.shown) : nullptr;
    if (v && *v)
      shown = *v;
    else
      r = 0;
  }
  // The copy first: the value may be the zone's own text.
  char *copy = shown ? strdup(shown) : nullptr;
  // A selection of the replaced text means nothing in the new one.
  if (zone_select.zone == zone) forget_selection();
  std::free(z->previous_text);
  // The old text changes owner without being copied, so text must get its new value right after.
  // Typing does not come through here, and previous_text keeps the last value replaced by a call.
  z->previous_text = z->text;
  z->text = copy;
  z->scroll_ref = -1;
  z->cursor_pos = copy ? static_cast<int32_t>(std::strlen(copy)) : 0;
  return r;
}

int i_change_zonecont(gui_object *zone, const char *value) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, -2);
  // A zone that is not on screen just stores the value.
  if (!zone->display || !(zone->flags & OBJ_SHOWN)) return i_set_zonecont(zone, value);
  // refresh_zonecont does not clear, so the old text has to be wiped first or it would show
  // through a shorter new one.
  clear_inside(zone);
  const int r = i_set_zonecont(zone, value);
  refresh_zonecont(zone);
  return r;
}

const char *i_get_zonecont(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, nullptr);
  // No text and an empty text give the same answer, null.
  if (!z->text || !*z->text) return nullptr;
  part_info p;
  if (get_part_info(z, &p) && p.list && p.stored) {
    // Translates from the shown form back to the stored one, the reverse of i_set_zonecont; an
    // empty result also becomes null.
    const char *v = xtradprop(p.list, z->text, p.shown, p.stored);
    return v && *v ? v : nullptr;
  }
  return z->text;
}

// ---- validation ----

static bool value_in_list(gui_zone *z, const part_info &p) {
  // The text is compared in its shown form, since that is what the zone holds. An empty zone
  // passes, and so does anything when the list is marked NOT_EXACT.
  return p.not_exact || !z->text || !*z->text || xlefind(p.list, z->text, p.shown);
}

// Returns -1 when the content is accepted and 0 when it is refused. The list check comes first,
// and a value that fails it is never put to GM_ZONE_VERIFY.
int zone_is_valid(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  part_info p;
  const bool listed = is_compound(z) && get_part_info(z, &p) && p.list;
  if (listed && !value_in_list(z, p)) {
    xspace("You must select a value in the list", z->subkind == ZONE_XZINLIST ? "XZINLIST_ERR" : "SPIN_ERR");
    // Copied because i_change_zonecont frees previous_text. That call also moves the refused text
    // into previous_text, so it is thrown away and the copy put back: with "A" before and "Zz"
    // typed, both text and previous_text end as "A", and a second refusal restores "A" again.
    char *restored = strdup(z->previous_text ? z->previous_text : "");
    i_change_zonecont(zone, restored);
    std::free(z->previous_text);
    z->previous_text = restored;
    return 0;
  }
  // Acceptance is the default. A handler of the message can withdraw it with zone_is_notok, and
  // must do so before send_msg returns, because the flag is read right after.
  z->flags |= ZONE_ACCEPTED;
  send_msg(GM_ZONE_VERIFY, zone, zone, 0, 0);
  return z->flags & ZONE_ACCEPTED ? -1 : 0;
}

static void set_accepted(const char *name, bool on) {
  gui_zone *z = as_zone(name_to_object(name, 1));
  // Unknown names and objects that are not zones are ignored.
  if (!z) return;
  if (on)
    z->flags |= ZONE_ACCEPTED;
  else
    z->flags &= ~ZONE_ACCEPTED;
}

void zone_is_ok(const char *name) { set_accepted(name, true); }
void zone_is_notok(const char *name) { set_accepted(name, false); }

// ---- navigation ----

static bool zone_candidate(gui_object *o) { return o->type == GUI_ZONE && can_accept_focus(o); }
// Also stops at buttons, unlike zone_candidate.
static bool zone_or_check_candidate(gui_object *o) {
  return (o->type == GUI_ZONE || o->type == GUI_BUTTON) && can_accept_focus(o);
}

// Tests from itself before moving on, which is why the next and previous functions pass a sibling
// and not the object. There is no wrap-around: the end of the list gives null.
static gui_object *walk(gui_object *from, bool forward, bool (*ok)(gui_object *)) {
  for (gui_object *o = from; o; o = forward ? o->next_sibling : o->prev_sibling)
    if (ok(o)) return o;
  return nullptr;
}

static gui_object *last_child(gui_object *screen) {
  gui_object *o = screen_first_child(screen);
  while (o && o->next_sibling) o = o->next_sibling;
  return o;
}

gui_object *first_zone(gui_object *screen) {
  GUI_ASSERT(screen, nullptr);
  return walk(screen_first_child(screen), true, zone_candidate);
}
gui_object *last_zone(gui_object *screen) {
  GUI_ASSERT(screen, nullptr);
  return walk(last_child(screen), false, zone_candidate);
}
gui_object *next_zone(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj), nullptr);
  return walk(obj->next_sibling, true, zone_candidate);
}
gui_object *previous_zone(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj), nullptr);
  return walk(obj->prev_sibling, false, zone_candidate);
}
gui_object *first_zone_or_check(gui_object *screen) {
  GUI_ASSERT(screen, nullptr);
  return walk(screen_first_child(screen), true, zone_or_check_candidate);
}
gui_object *last_zone_or_check(gui_object *screen) {
  GUI_ASSERT(screen, nullptr);
  return walk(last_child(screen), false, zone_or_check_candidate);
}
gui_object *next_zone_or_check(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj), nullptr);
  return walk(obj->next_sibling, true, zone_or_check_candidate);
}
gui_object *previous_zone_or_check(gui_object *obj) {
  GUI_ASSERT(obj && is_windowed(obj), nullptr);
  return walk(obj->prev_sibling, false, zone_or_check_candidate);
}

void getzones(const char *screen_name) {
  gui_object *screen = name_to_object(screen_name, 1);
  if (!screen || screen->type != GUI_SCREEN) return;
  // A screen where no zone can take the focus keeps the focus as it is.
  if (gui_object *z = first_zone(screen)) setfocus(z, 1);
}

// ---- sensitivity and pointer ----

int zone_is_editable(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  return z && (z->flags & ZONE_RENS) ? -1 : 0;
}

static void redraw_part(gui_zone *z) {
  if (z->part && z->part->display) redraw(z->part, -1, -1, -1, -1);
}

// Returns -1 only when the state really changed; a zone without a window is left untouched and
// gives 0.
int i_zone_rens(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  if (!zone->display || (z->flags & ZONE_RENS)) return 0;
  z->flags |= ZONE_RENS;
  // Must follow the flag change, because check_zone_pointer picks the pointers from ZONE_RENS.
  check_zone_pointer(zone);
  redraw_part(z);
  return -1;
}

int i_zone_notrens(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  if (!zone->display || !(z->flags & ZONE_RENS)) return 0;
  z->flags &= ~ZONE_RENS;
  check_zone_pointer(zone);
  redraw_part(z);
  check_for_focus(zone);
  return -1;
}

// Removes both pointers and then sets those that suit the present state, so it can be called again
// after any change.
void check_zone_pointer(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  if (z->part) unset_pointer(z->part, ZONE_PART_POINTER);
  unset_pointer(zone, ZONE_POINTER);
  if (z->flags & ZONE_RENS) {
    set_pointer(zone, ZONE_POINTER);
    if (z->part && z->part->display) set_pointer(z->part, ZONE_PART_POINTER);
    return;
  }
  part_info p;
  // A drop-down that takes no input still gets the pointer on its button if its list is marked
  // SHOW_CHOICE.
  if (z->subkind == ZONE_XZINLIST && get_part_info(z, &p) && p.show_choice) set_pointer(z->part, ZONE_PART_POINTER);
}

// ---- drawing ----

int zone_has_focus(gui_object *zone) {
  if (!zone) return 0;
  // A drop-down zone whose pop-up list is open keeps its focused look.
  if (gui_zone *z = as_zone(zone); z && as_xzinlist(z->part) && (as_xzinlist(z->part)->flags & XZ_OPEN)) return -1;
  return getfocus() == zone ? -1 : 0;
}

// Draws the frame after the text, because scrolled text can start left of the frame and would
// otherwise run over it.
void refresh_zonecont(gui_object *zone) {
  draw_zonecont(zone);
  draw_zoneshadow(zone);
}

void zone_redraw(gui_object *zone) {
  GUI_ASSERT(as_zone(zone));
  if (!zone->display) return;
  clear_inside(zone);
  refresh_zonecont(zone);
}

// Gaining and losing the focus need the same redraw: zone_has_focus is asked while drawing and
// decides how the zone looks.
void draw_zone_focus(gui_object *zone) { zone_redraw(zone); }
void clear_zone_focus(gui_object *zone) { zone_redraw(zone); }

// Where the text starts so that the insertion point stays visible, with half the
// widest character as margin; the scroll reference remembers it for the next draw.
static int text_origin(gui_zone *z, int t, int m, int P) {
  // P is the pixel offset of the insertion point in the text, and S the offset that the last draw
  // placed at the right margin. Take A 100, t 2, m 4 and S 90: P 120 moves the origin to -26 and S
  // to 120. Going back to P 110 keeps -26, since the point is still visible, while P 20 gives -16,
  // which puts the point at the left edge.
  const int A = z->header.width - z->part_width, S = z->scroll_ref;
  int x0 = t + 2;
  if (S > P) {
    if (S - P + m >= A)
      x0 = t + 2 - P;
    else if (S + m >= A)
      x0 = A - S - m - t;
  } else if (P + m >= A) {
    x0 = A - P - m - t;
  }
  // The inverse of the right-margin formula above; position_at uses it to recover x0, so the two
  // must change together.
  z->scroll_ref = A - x0 - m - t;
  return x0;
}

void draw_zonecont(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  if (!zone->display || gui_display_gone || !z->font || !z->font->font) return;
  const int t = frame_thickness(zone);
  GC text_gc = get_gc(zone, z->attribute, 1);
  if (!text_gc) return;
  const int m = z->font->font->max_bounds.width / 2;
  const std::string shown = shown_text(z);
  const int len = static_cast<int>(shown.size());
  const int pos = insertion_point(z);
  int x0 = t + 2, W = 0, P = 0;
  if (len > 0) {
    const XFontStruct *f = z->font->font;
    // With no baseline set the line is centred: height 20, ascent 11 and descent 4 give 2 + 11 =
    // 13.
    const int baseline = z->baseline != -1 ? z->baseline : (zone->height - (f->ascent + f->descent)) / 2 + f->ascent;
    W = text_width(z->font, shown.data(), len);
    P = pos ? text_width(z->font, shown.data(), pos) : 0;
    x0 = text_origin(z, t, m, P);
    Display *dpy = zone->display;
    int a = 0, b = 0;
    // A selected text is drawn in three pieces: before, inside and after the range. Widths are
    // measured on the shown string, so the pieces join up.
    if (selected_range(zone, &a, &b)) {
      GC inverse_gc = get_gc(zone, z->attribute, 2);
      const int xa = x0 + text_width(z->font, shown.data(), a);
      const int wa = text_width(z->font, shown.data() + a, b - a);
      draw_string(dpy, zone->window, z->font, text_gc, x0, baseline, shown.data(), a);
      // clear_area fills with the window's background, so that is switched for the time of the
      // highlight. It must be put back, or later clears would use the highlight colour.
      XSetWindowBackground(dpy, zone->window, static_cast<unsigned long>(get_pixel(zone, z->attribute, 2)));
      clear_area(zone, xa, t, wa, zone->height - 2 * t);
      if (inverse_gc) draw_string(dpy, zone->window, z->font, inverse_gc, xa, baseline, shown.data() + a, b - a);
      XSetWindowBackground(dpy, zone->window, static_cast<unsigned long>(get_pixel(zone, z->attribute, 1)));
      // Setting a plain background colour replaces a background image, so the image has to be
      // installed again.
      if (gui_image *img = get_image(zone, z->attribute)) set_back_image(zone, img);
      draw_string(dpy, zone->window, z->font, text_gc, xa + wa, baseline, shown.data() + b, len - b);
    } else {
      draw_string(dpy, zone->window, z->font, text_gc, x0, baseline, shown.data(), len);
    }
  }
  if (!z->cursor) return;
  // The cursor is shown only in a zone that has the focus, takes input and allows typing.
  // Otherwise its next position is merely recorded, at the end of the text.
  if (zone_has_focus(zone) && (z->flags & ZONE_RENS) && !(z->flags & ZONE_NOTYPING)) {
    unset_cursor_state(z->cursor, CURSOR_DRAWN);
    // One pixel left of the insertion point: x0 4 and P 30 give 33.
    z->cursor->new_x = pos == 0 ? x0 - 1 : x0 + P - 1;
    cursor_newpos(z->cursor);
    cursor_refresh(z->cursor);
  } else {
    z->cursor->new_x = x0 + W;
  }
}

void draw_zoneshadow(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  if (!zone->display || gui_display_gone) return;
  const int t = frame_thickness(zone);
  draw_shadow(zone, 0, 0, zone->width - z->part_width, zone->height, z->attribute,
              get_shad_attr(zone, z->shadow_in, 2), t, nullptr);
  if (!zone_has_focus(zone)) return;
  // The ring is one pixel wide and lies on the innermost line of the frame, just outside what
  // clear_inside wipes. It is drawn after the frame so that it stays on top.
  if (GC ring = get_focus_gc(zone, z->attribute))
    draw_simpleshadow(zone, t - 1, t - 1, zone->width - 2 * t - z->part_width + 2, zone->height - 2 * t + 2, 1, ring,
                      ring, nullptr, 0);
}

// ---- editing ----

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

void i_add_onechar(gui_object *zone, char c) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  // Either numeric flag limits input to digits; a leading "-" needs ZONE_NUM, so a ZONE_POSNUM
  // zone without it refuses the sign.
  const bool numeric = z->flags & (ZONE_NUM | ZONE_POSNUM);
  char *text;
  if (z->text) {
    if (numeric && !is_digit(c)) return;
    const int len = text_length(z);
    // At the maximum length further characters are silently dropped.
    if (len >= ZONE_MAXLEN) return;
    const int pos = insertion_point(z);
    // Room for the old text, the new character and the terminator.
    text = static_cast<char *>(std::malloc(static_cast<std::size_t>(len) + 2));
    if (!text) return;
    std::memcpy(text, z->text, static_cast<std::size_t>(pos));
    text[pos] = c;
    // Moves the tail together with its terminator: "X" at position 2 of "abcd" gives "abXcd", and
    // the insertion point becomes 3.
    std::memcpy(text + pos + 1, z->text + pos, static_cast<std::size_t>(len - pos) + 1);
    z->cursor_pos = pos + 1;
  } else {
    // A "-" may open the text of a zone that has none at all.
    if (numeric && !is_digit(c) && !(c == '-' && (z->flags & ZONE_NUM))) return;
    text = static_cast<char *>(std::malloc(2));
    if (!text) return;
    text[0] = c;
    text[1] = '\0';
    z->cursor_pos = 1;
  }
  replace_text(z, text);
  zone_redraw(zone);
}

// Deletes the selected range if this zone has one, otherwise the character after the insertion
// point; at the end of the text there is nothing to delete.
void i_del_nextchar(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  if (!z->text || !*z->text) return;
  const int len = text_length(z);
  const int pos = insertion_point(z);
  int a = 0, b = 0;
  // Ownership is noted before i_clear_select, and the record is emptied only if this zone held it,
  // so another zone's selection survives.
  const bool selection = zone_select.zone == zone;
  if (!(selection && selected_range(zone, &a, &b))) {
    if (pos == len) return;
    a = pos;
    b = pos + 1;
  }
  // The ranges overlap, hence memmove. Removing 1 to 4 from "abcdef" moves "ef" and the
  // terminator, 3 bytes, and leaves "aef".
  std::memmove(z->text + a, z->text + b, static_cast<std::size_t>(len - b) + 1);
  i_clear_select(zone);
  if (selection) forget_selection();
  z->cursor_pos = a;
  // An emptied text becomes null and not "", so i_add_onechar treats the next character as the
  // first and a numeric zone can take a "-" again.
  if (!*z->text) {
    replace_text(z, nullptr);
    z->cursor_pos = -1;
  }
  zone_redraw(zone);
}

void i_del_onechar(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  if (!z->text || !*z->text) return;
  const int pos = insertion_point(z);
  int a, b;
  // Steps back one place and deletes forward. With a selection the step does not matter, since
  // i_del_nextchar sets the insertion point to the start of the range.
  if (pos >= 1) {
    z->cursor_pos = pos - 1;
    // At position 0 there is no character before the point, but a selection made towards the start
    // can still be removed, as the next branch does.
    i_del_nextchar(zone);
  } else if (selected_range(zone, &a, &b)) {
    i_del_nextchar(zone);
  } else {
    zone_redraw(zone);
  }
}

// Moves the insertion point; with extend, the selection runs from its anchor (or the
// point before the move) to the new point and is offered to other clients. A hidden
// zone never selects: its text would be offered in clear.
static void move_to(gui_object *zone, int (*where)(int pos, int len), int extend) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  const int pos = insertion_point(z);
  const int to = where(pos, text_length(z));
  if (extend && !(z->flags & ZONE_INVIS)) {
    // The other zone is redrawn here without its highlight, before this zone takes over the
    // record.
    if (zone_select.zone && zone_select.zone != zone) drop_selection();
    if (zone_select.zone != zone) zone_select = {zone, -1, -1};
    // The anchor is fixed on the first extending move and kept afterwards: from point 3, two
    // extended moves to the right give 3 to 4 and then 3 to 5.
    if (zone_select.anchor < 0) zone_select.anchor = pos;
    zone_select.end = to;
    i_set_select(zone, z->text ? z->text : "", zone_select.anchor, zone_select.end);
  } else if (zone_select.zone == zone) {
    // No separate redraw is needed, as the zone is redrawn below in either case.
    forget_selection();
  }
  z->cursor_pos = to;
  zone_redraw(zone);
}

void i_move_home(gui_object *zone, int extend) {
  move_to(zone, [](int, int) { return 0; }, extend);
}
void i_move_end(gui_object *zone, int extend) {
  move_to(zone, [](int, int len) { return len; }, extend);
}
void i_move_left(gui_object *zone, int extend) {
  move_to(zone, [](int pos, int) { return std::max(pos - 1, 0); }, extend);
}
void i_move_right(gui_object *zone, int extend) {
  move_to(zone, [](int pos, int len) { return std::min(pos + 1, len); }, extend);
}

// The character position under the pointer's x: a halving search over the x where
// the first n characters end.
static int position_at(gui_zone *z, int x) {
  const std::string shown = shown_text(z);
  const int len = static_cast<int>(shown.size());
  const int m = z->font && z->font->font ? z->font->font->max_bounds.width / 2 : 0;
  const int t = frame_thickness(&z->header);
  const int A = z->header.width - z->part_width, S = z->scroll_ref;
  // A - S - m - t is the text origin of the last draw, so this gives the window x where the first
  // n characters end. It depends on scroll_ref having been set by that draw.
  auto end_of = [&](int n) { return text_width(z->font, shown.data(), n) - S + A - m - t; };
  int lo = 0, n = len;
  for (;;) {
    // Rounded up, so the search keeps moving while n is above lo. With 4 characters of 10 pixels
    // and the origin at 4, x 27 tries n 4, 2, 3 and 2 and stops at 2, the last character end not
    // beyond x.
    const int half = (n - lo + 1) / 2;
    const int e = end_of(n);
    if (x == e) break;
    if (x > e) {
      lo = n;
      n += half;
      // An x to the right of the whole text gives the end position.
      if (n > len) {
        n = len;
        break;
      }
      if (half == 0) break;
    } else {
      if (half == 0) {
        if (n > 0) --n;
        break;
      }
      n -= half;
    }
  }
  return n;
}

void get_cursor_pos(gui_object *zone, int x, int mode) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z);
  if (mode == 2) return;
  // A click drops the selection even when another zone holds it, and that zone is redrawn.
  if (mode == 0) drop_selection();
  if (!z->text || !*z->text) {
    // An empty zone can still be pasted into; clicks and drags have no position to find in it.
    if (mode == 3) {
      z->cursor_pos = 0;
      i_request_select(zone);
    }
    return;
  }
  const int n = position_at(z, x);
  if (mode == 1 && !(z->flags & ZONE_INVIS)) {
    if (zone_select.zone != zone) {
      if (zone_select.zone) drop_selection();
      zone_select = {zone, -1, -1};
    }
    // Read before cursor_pos changes below, so a drag starts where the click left the point: a
    // click at 2 and a drag to 6 select 2 to 6. A hidden zone skips this block and only moves its
    // point.
    if (zone_select.anchor < 0) zone_select.anchor = insertion_point(z);
    zone_select.end = n;
    i_set_select(zone, z->text, zone_select.anchor, zone_select.end);
  }
  z->cursor_pos = n;
  if (mode == 0 || mode == 1) zone_redraw(zone);
  // This only asks for the selection. Its text comes with a later SelectionNotify, and i_paste
  // inserts it at the point just set.
  if (mode == 3) i_request_select(zone);
}

void i_paste(gui_object *zone, XEvent *event) {
  GUI_ASSERT(as_zone(zone) && event);
  char *text = i_get_select(zone, event);
  if (!text) return;
  // Going through i_add_onechar applies the digit filter and the length limit to pasted text as
  // well: "12a3" pasted into an empty numeric zone gives "123".
  for (const char *c = text; *c; ++c) i_add_onechar(zone, *c);
  xmfree(text);
}

void free_zone_parts(gui_object *zone) {
  gui_zone *z = as_zone(zone);
  if (!z) return;
  // The pointers are cleared after freeing, so a second call finds nothing to free.
  for (char **text : {&z->text, &z->default_text, &z->previous_text, &z->param, &z->field}) {
    std::free(*text);
    *text = nullptr;
  }
  std::free(z->cursor);
  z->cursor = nullptr;
  // Without this, zone_select would keep pointing to a zone that the caller may be about to free.
  if (zone_select.zone == zone) forget_selection();
}

// ---- the key-binding table ----

int zone_first_char(gui_object *, gui_xevent *) { return 0; }
int zone_last_char(gui_object *, gui_xevent *) { return 0; }
// Adapts i_del_onechar to the binding signature; key_press ignores the result of a binding.
int zone_delete_char(gui_object *zone, gui_xevent *) {
  i_del_onechar(zone);
  return 0;
}
// The content goes through i_change_zonecont, so the removed line moves to previous_text.
int zone_del_line(gui_object *zone, gui_xevent *) {
  i_change_zonecont(zone, "");
  return 0;
}

namespace {
struct key_binding {
  char character;
  int (*function)(gui_object *, gui_xevent *);
  const char *name;
};
// Serves both init_zone, which registers the names, and key_press, which compares the character
// with the first byte of the key's text. The entry with a null function ends both loops and must
// stay last.
constexpr key_binding key_bindings[] = {
    {1, zone_first_char, "zone_first_char"},
    {7, zone_delete_char, "zone_delete_char"},
    {26, zone_last_char, "zone_last_char"},
    {25, zone_del_line, "zone_del_line"},
    {0, nullptr, nullptr},
};
}  // namespace

int init_zone() {
  for (const key_binding *k = key_bindings; k->function; ++k) add_func(k->name, k->function);
  return -1;
}

// ---- the class procedure ----

static bool passes_by(const gui_xevent *ev) {
  // Tab and Mod1 combinations are answered with 0, leaving them unhandled by the zone.
  return ev->keysym == XK_Tab || ev->keysym == XK_KP_Tab || (ev->event.xkey.state & Mod1Mask);
}

static bool printable(const gui_xevent *ev) {
  const KeySym k = ev->keysym;
  // The second range covers the keypad's operators and digits, whose keysyms lie far above those
  // of ordinary characters.
  if (!(k < 255 || (k >= 0xFFAA && k <= 0xFFB9))) return false;
  // Taken as a signed byte, a character above 127 is not printable.
  const signed char c = static_cast<signed char>(ev->key_text[0]);
  // Testing c > 0 first also keeps negative values away from isprint, for which they are not valid
  // arguments.
  return c > 0 && std::isprint(c);
}

static int key_press(gui_object *zone, gui_zone *z, gui_xevent *ev) {
  if (!(z->flags & ZONE_RENS) || (z->flags & ZONE_NOTYPING)) return -1;
  // For a drop-down the Down key acts like a button: the press sends 2 to the part here and the
  // release sends 4 in key_release.
  if (ev->keysym == XK_Down && z->subkind == ZONE_XZINLIST) {
    if (z->part) send_msg(GM_BUTTON, zone, z->part, 2, 0);
    return -1;
  }
  if (ev->keysym == XK_Up || ev->keysym == XK_Down) return -1;
  // Bindings are tried before ordinary typing, so a bound character is not inserted.
  for (const key_binding *k = key_bindings; k->function; ++k) {
    if (ev->key_text[0] == k->character) {
      k->function(zone, ev);
      return -1;
    }
  }
  if (printable(ev)) {
    int a, b;
    // Typing replaces the selection: "hello" with 1 to 4 selected becomes "ho" and, after an "a",
    // "hao".
    if (selected_range(zone, &a, &b)) i_del_nextchar(zone);
    i_add_onechar(zone, ev->key_text[0]);
  }
  return -1;
}

static int key_release(gui_object *zone, gui_zone *z, gui_xevent *ev) {
  const bool spin = z->subkind == ZONE_SPIN, dropdown = z->subkind == ZONE_XZINLIST;
  const bool has_text = z->text && *z->text;
  const int extend = (ev->event.xkey.state & ShiftMask) ? 1 : 0;
  switch (ev->keysym) {
    // Up and Down depend on the sub-kind: a spin passes both to its button part, an alphanumeric
    // zone moves to the neighbouring zone, and a drop-down moves to the previous zone on Up but
    // works its button on Down.
    case XK_Up:
      if (spin && z->part)
        send_msg(GM_BUTTON, zone, z->part, 16, 0);
      else if (z->subkind == ZONE_ALFA || dropdown)
        post_msg(GM_PREVIOUS_ZONE, zone, zone, 0, 0);
      break;
    case XK_Down:
      if ((spin || dropdown) && z->part)
        send_msg(GM_BUTTON, zone, z->part, 4, 0);
      else if (z->subkind == ZONE_ALFA)
        post_msg(GM_NEXT_ZONE, zone, zone, 0, 0);
      break;
    case XK_Return: case XK_Linefeed: case XK_KP_Enter:
      // Posted as a message; the content is not checked here.
      post_msg(GM_ZONE_VALIDATE, zone, zone, 0, 0);
      break;
    case XK_BackSpace:
      // A spin ignores BackSpace and Delete, though the movement keys below still work in it.
      if (!spin && has_text) i_del_onechar(zone);
      break;
    case XK_Delete:
      if (!spin && has_text) i_del_nextchar(zone);
      break;
    case XK_Home:
      if (has_text) i_move_home(zone, extend);
      break;
    case XK_End:
      if (has_text) i_move_end(zone, extend);
      break;
    case XK_Left:
      if (has_text) i_move_left(zone, extend);
      break;
    case XK_Right:
      if (has_text) i_move_right(zone, extend);
      break;
    default:
      break;
  }
  return -1;
}

// -1 means the event was dealt with, 0 that it was not.
static int x_event(gui_object *zone, gui_zone *z, gui_xevent *ev) {
  if (!ev) return 0;
  XEvent &e = ev->event;
  switch (e.type) {
    case KeyPress:
      return passes_by(ev) ? 0 : key_press(zone, z, ev);
    case KeyRelease:
      return passes_by(ev) ? 0 : key_release(zone, z, ev);
    case ButtonPress:
      // The middle button pastes at the pointer; the other buttons place the insertion point.
      get_cursor_pos(zone, e.xbutton.x, e.xbutton.button == Button2 ? 3 : 0);
      return -1;
    case ButtonRelease:
      return -1;
    case MotionNotify:
      get_cursor_pos(zone, e.xmotion.x, 1);
      return -1;
    case SelectionClear:
      i_clear_select(zone);
      // Another owner has taken the selection, so the record is emptied before the redraw that
      // removes the highlight.
      forget_selection();
      clear_zone_focus(zone);
      return -1;
    case SelectionRequest:
      i_fill_select(zone, &e);
      return -1;
    case SelectionNotify:
      i_paste(zone, &e);
      return -1;
    default:
      return 0;
  }
}

// The drop-down zone's answers to its pop-up list.
static void take_list_value(gui_object *zone, gui_zone *z, intptr_t lparam, int wparam) {
  part_info p;
  auto *elem = reinterpret_cast<plist_elem *>(lparam);
  // A zone that takes no input ignores what is picked in its list.
  if (!(z->flags & ZONE_RENS) || !elem || !get_part_info(z, &p)) return;
  char **v = xgetprop(elem, p.shown);
  if (!v) return;
  i_change_zonecont(zone, *v);
  // wparam tells the two cases apart: 2 for a final choice and 0 while the user is still moving
  // through the list.
  post_msg(GM_XZINLIST_MODIFIED, zone, zone, wparam, 0);
}

static void hide_popup(gui_zone *z) {
  part_info p;
  // Spin zones have a null pop-up name, so nothing is hidden for them.
  if (get_part_info(z, &p) && p.popup) hide(p.popup);
}

static void focus_in(gui_object *zone, gui_zone *z) {
  if (!(z->flags & ZONE_RENS)) return;
  draw_zone_focus(zone);
  // A zone that refuses typing gets the focus ring but no blinking cursor.
  if (!(z->flags & ZONE_NOTYPING) && z->cursor) cursor_start_timer(z->cursor);
}

static void focus_out(gui_object *zone, gui_zone *z) {
  if (!(z->flags & ZONE_NOTYPING) && z->cursor) {
    // The timer is stopped before the redraw, so that the cursor does not go on blinking in a zone
    // without the focus.
    cursor_remove_timer(z->cursor);
    unset_cursor_state(z->cursor, CURSOR_DRAWN);
  }
  clear_zone_focus(zone);
}

int zone_proc(gui_object *zone, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  gui_zone *z = as_zone(zone);
  GUI_ASSERT(z, 0);
  int r = 0;
  switch (msg) {
    case GM_CREATE: case GM_INIT: case GM_SELLIST_SELECT:
      r = -1;
      break;
    case GM_SELLIST_DONE:
      if (z->subkind == ZONE_XZINLIST) {
        // The open bit goes first, because while it is set zone_has_focus reports the focus
        // whatever the real state. The focus returns to the zone once the list is hidden.
        mark_open(z, false);
        take_list_value(zone, z, lparam, 2);
        hide_popup(z);
        setfocus(zone, 1);
      }
      r = -1;
      break;
    case GM_SELLIST_MOTION:
      // The text follows the list as the user moves, and the list stays open.
      if (z->subkind == ZONE_XZINLIST) take_list_value(zone, z, lparam, 0);
      r = -1;
      break;
    case GM_TIMER:
      if (z->cursor) cursor_timeout_func(z->cursor);
      r = -1;
      break;
    case GM_XZINLIST_FOCUS_IN: case GM_FOCUS_IN:
      // Set before drawing, so that focus_in paints the focused look although the focus may now be
      // elsewhere.
      if (msg == GM_XZINLIST_FOCUS_IN) mark_open(z, true);
      focus_in(zone, z);
      r = -1;
      break;
    case GM_XZINLIST_FOCUS_OUT:
      hide_popup(z);
      mark_open(z, false);
      // The open bit is already cleared, so this redraw shows the unfocused look. If the zone
      // itself has the focus, its cursor and ring are left as they are.
      if (getfocus() != zone && (z->flags & ZONE_RENS)) focus_out(zone, z);
      r = -1;
      break;
    case GM_FOCUS_OUT:
      focus_out(zone, z);
      r = -1;
      break;
    case GM_EXPOSE:
      // No clearing is needed, since the X server has already painted the background of the
      // exposed area.
      refresh_zonecont(zone);
      r = -1;
      break;
    case GM_GEOM:
      reset_zone_geom(zone, wparam);
      r = -1;
      break;
    case GM_HELP:
      // When no help could be shown the message counts as not handled.
      r = show_help(zone, z->attribute, zone->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(zone, z->attribute, nullptr, -1);
      r = -1;
      break;
    case GM_XEVENT:
      r = x_event(zone, z, reinterpret_cast<gui_xevent *>(lparam));
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
