/*
 * Runs the scroll bar: it turns minimum, maximum, page and value into pixel sizes, draws the
 * arrows and slider from them, and turns clicks, drags and keys into scroll requests. X events and
 * timers enter through scrollbar_proc, and a press is matched to a zone and then becomes a step, a
 * jump or a drag. User actions do not change the value: they post GM_SCROLL to the bar with a
 * proposed value, and the slider moves when i_scroll_setval is called. A range change is likewise
 * just flagged until i_scroll_setval recomputes the sizes. Most int functions answer -1 for done
 * and 0 for not done.
 */
#include "guikit/gscroll.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <type_traits>

#include "guikit/g_geom.h"
#include "guikit/garrow.h"
#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/ghelp.h"
#include "guikit/gimage.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshadow.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 869;
static constexpr long SCROLLBAR_EVENTS = 0x830F;

// Serves as both cast and type check: null or an object of another class gives null, which the
// callers test before touching a field.
gui_scrollbar *as_scrollbar(gui_object *obj) {
  return obj && obj->type == GUI_SCROLLBAR ? reinterpret_cast<gui_scrollbar *>(obj) : nullptr;
}

// The orientation is not stored but follows from the size, so a resize can flip it. A square bar
// counts as vertical.
static bool horizontal(const gui_object *o) { return o->width > o->height; }
static int longer_side(const gui_object *o) { return horizontal(o) ? o->width : o->height; }
static int shorter_side(const gui_object *o) { return horizontal(o) ? o->height : o->width; }
static int axis(const gui_object *o, int x, int y) { return horizontal(o) ? x : y; }
static int thickness(gui_scrollbar *sb) { return get_shad_attr(&sb->header, sb->bar_shadow, 1); }
static int range(const gui_scrollbar *sb) { return sb->maximum - sb->minimum; }
// Pixels left for the slider between the two arrows and inside the two borders: a side of 200 with
// arrows of 16 and t of 2 leaves 164. It can be zero or negative on a very short bar.
static int trough_length(const gui_scrollbar *sb, int t) {
  return longer_side(&sb->header) - 2 * static_cast<int>(sb->arrow_size) - 2 * t;
}
static bool drawable(gui_object *o) { return o->display && !gui_display_gone; }

// The bar of that name; anything else of that name is reported to the operator.
static gui_scrollbar *named_scrollbar(const char *name) {
  gui_object *o = name ? name_to_object(name, 1) : nullptr;
  if (!o) return nullptr;
  gui_scrollbar *sb = as_scrollbar(o);
  // A bar without a display is refused with the same message as an object of another class.
  if (!sb || !o->display) {
    xspacef("BAD_OBJECT", "L'objet '%s' n'est pas une bar de scroll", name);
    return nullptr;
  }
  return sb;
}

// ---- arithmetic ----

int sbbound_val(gui_object *bar, int value) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, 0);
  // With SB_WHOLE_PAGE the last page ends at the maximum; otherwise the value may run half a page
  // further. For maximum 1000 and page 10 the limits are 990 and 995.
  const int upper = sb->flags & SB_WHOLE_PAGE ? sb->maximum - sb->page : sb->maximum - sb->page / 2;
  if (value > upper) value = upper;
  // The lower bound is applied last so that it wins when the page exceeds the range: 0 to 5 with a
  // page of 10 gives an upper limit of -5, and the value becomes 0.
  if (value < sb->minimum) value = sb->minimum;
  return value;
}

void sb_calc_delta(gui_object *bar, int t) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  // Distance from the start of the slider to the pressed point, which sb_move_to subtracts so that
  // the slider does not jump under the pointer. With t 2, arrow 16, offset 40 and a press at 70,
  // it is 70 - 58 = 12.
  sb->drag_offset = sb->pointer_pos - (t + static_cast<int>(sb->arrow_size) + static_cast<int>(sb->slider_offset));
}

void sb_calc_params(gui_object *bar) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  const int t = thickness(sb);
  // The arrows are square and fill the bar's thickness inside the borders, so their size must be
  // known before the trough length is computed.
  const int a = shorter_side(bar) - 2 * t;
  sb->arrow_size = static_cast<uint32_t>(a > 0 ? a : 0);
  const int L = trough_length(sb, t), R = range(sb);
  // The product is taken in double so that a large page or value cannot overflow an int. An empty
  // range gives a slider that fills the trough.
  int length = R ? static_cast<int>(static_cast<double>(L) * sb->page / R) : L;
  int offset = R ? static_cast<int>(static_cast<double>(L) * (sb->value - sb->minimum) / R) : 0;
  // Keeps a slider large enough to see and grab: a trough of 164 with page 10 of 1000 gives 1
  // pixel, raised to 8. The offset is not adjusted here, so draw_sb_slider has to pull the slider
  // back near the end.
  if (length < 5) length = 8;
  sb->flags &= ~SB_DISABLED;
  // Everything fits on one page, so there is nothing to scroll: the slider fills the trough, and
  // sb_action and step_by ignore input while the flag is set.
  if (sb->page >= R) {
    sb->flags |= SB_DISABLED;
    offset = 0;
    length = L;
  }
  // No one-pixel gap left between the slider and the second arrow.
  if (t + a + offset + length + a + t + 1 == longer_side(bar)) ++length;
  sb->slider_length = static_cast<uint32_t>(length > 0 ? length : 0);
  sb->slider_offset = static_cast<uint32_t>(offset > 0 ? offset : 0);
  // The sizes now match the range, so i_scroll_setval may again skip calls that change nothing.
  sb->flags &= ~SB_RANGE_CHANGED;
  // During a drag the offset measured at the press must stay, because pointer_pos is not updated
  // by motion. Outside a drag it is measured again, so that a drag begun by a press in the trough
  // starts from the slider's new place.
  if (!(sb->flags & SB_DRAGGING)) sb_calc_delta(bar, t);
}

int sbget_zonenum(gui_object *bar, int x, int y, int t) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, SB_NOWHERE);
  // Only the coordinate along the bar counts. With W 200, arrow 16, t 2, offset 40 and length 30,
  // the zones are 0-18 first arrow, 19-58 trough, 59-88 slider, 89-181 trough and 182-200 second
  // arrow.
  const int p = axis(bar, x, y), W = longer_side(bar), a = static_cast<int>(sb->arrow_size);
  const int off = static_cast<int>(sb->slider_offset), len = static_cast<int>(sb->slider_length);
  if (p < 0 || p > W) return SB_NOWHERE;
  // Tested before the first arrow, so the second one wins where they overlap on a bar too short
  // for both.
  if (p >= W - a - t) return SB_SECOND_ARROW;
  if (p <= a + t) return SB_FIRST_ARROW;
  if (p <= a + t + off) return SB_TROUGH_BEFORE;
  if (p <= a + t + off + len) return SB_SLIDER;
  return SB_TROUGH_AFTER;
}

// ---- values ----

int i_scroll_setrange(gui_object *bar, int min, int max, int step, int page) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, 0);
  // Stores one setting and flags the change; nothing is recomputed or redrawn here, so a call to
  // i_scroll_setval must follow, with -1 to keep the value.
  auto set = [sb](auto &field, int v) {
    using T = std::remove_reference_t<decltype(field)>;
    // -1 means "leave as it is", so it cannot be set as a real bound.
    if (v == -1 || field == static_cast<T>(v)) return;
    field = static_cast<T>(v);
    sb->flags |= SB_RANGE_CHANGED;
  };
  set(sb->minimum, min);
  set(sb->maximum, max);
  set(sb->step, step);
  set(sb->page, page);
  // Equal bounds are widened by one to keep the range from being empty: 7 to 7 becomes 7 to 8.
  if (sb->maximum == sb->minimum) {
    sb->maximum = sb->minimum + 1;
    sb->flags |= SB_RANGE_CHANGED;
  }
  return -1;
}

int scroll_setrange(const char *name, int min, int max, int step, int page) {
  gui_scrollbar *sb = named_scrollbar(name);
  return sb ? i_scroll_setrange(&sb->header, min, max, step, page) : 0;
}

static bool has_focus(gui_object *bar) { return getfocus() == bar; }

int i_scroll_setval(gui_object *bar, int value) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, 0);
  // A value of -1 asks for a refresh after a range change without moving the bar. With no range
  // change pending, it does nothing, as does the current value.
  if ((value == sb->value || value == -1) && !(sb->flags & SB_RANGE_CHANGED)) return -1;
  const int t = thickness(sb);
  const bool visible = drawable(bar) && is_visible(bar);
  // The old slider must be erased before sb_calc_params runs, because the area to clear is found
  // from the stored offset and length.
  if (visible) draw_sb_slider(bar, t, 1, 0);
  if (value != -1) sb->value = sbbound_val(bar, value);
  sb_calc_params(bar);
  if (visible) draw_sb_slider(bar, t, 0, has_focus(bar) ? 1 : 0);
  return -1;
}

int scroll_setval(const char *name, int value) {
  gui_scrollbar *sb = named_scrollbar(name);
  return sb ? i_scroll_setval(&sb->header, value) : 0;
}

int i_scroll_getval(gui_object *bar) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, 0);
  return sb->value;
}

int scroll_getval(const char *name) {
  gui_scrollbar *sb = named_scrollbar(name);
  // A name that yields no bar also gives 0, the same answer as a bar standing at 0.
  return sb ? sb->value : 0;
}

int get_scroll_thick(gui_object *screen) {
  gui_screen *s = as_screen(screen);
  // The multiplications come before the division, so the 7/8 is not truncated to zero: a character
  // width of 8 gives 14.
  return 2 * calc_width(1, s ? s->factors : nullptr) * 7 / 8;
}

// ---- user actions ----

static void post_scroll(gui_scrollbar *sb, int value) {
  // The kind travels in wparam and the proposed value in lparam; sb->value stays as it is until
  // the receiver of the message applies it.
  const int kind = sb->flags & SB_DRAGGING ? SB_DRAG : SB_STEP;
  post_msg(GM_SCROLL, &sb->header, &sb->header, static_cast<unsigned short>(kind), value);
}

static int step_by(gui_object *bar, int sign) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, 0);
  if (sb->flags & SB_DISABLED) return 0;
  if (sign < 0 && sb->value <= sb->minimum) return 0;
  // Bounding the maximum yields the highest value the bar can reach, which is below the maximum
  // itself when the page is larger than one unit.
  if (sign > 0 && sb->value >= sbbound_val(bar, sb->maximum)) return 0;
  // The last step is shortened to land on the limit: from 985 with step 10 and a limit of 990, it
  // asks for 990.
  post_scroll(sb, sbbound_val(bar, sb->value + sign * static_cast<int>(sb->step)));
  return -1;
}

int sb_dec(gui_object *bar) { return step_by(bar, -1); }
int sb_inc(gui_object *bar) { return step_by(bar, 1); }

void sb_move_to(gui_object *bar, int x, int y) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  const int t = thickness(sb), L = trough_length(sb, t);
  const bool dragging = sb->flags & SB_DRAGGING;
  int p = axis(bar, x, y) - (t + static_cast<int>(sb->arrow_size));
  // In a drag the slider's start follows the pointer, less the distance at which it was grabbed.
  if (dragging) p -= sb->drag_offset;
  // Scales pixels to values. With t 2, arrow 16, trough 164, range 0 to 1000 and page 10, a click
  // at 100 gives p 82 and value 500, then 495 once centred. Without room in the trough the result
  // is the minimum.
  int value = sb->minimum + (L > 0 ? static_cast<int>(static_cast<double>(p) * range(sb) / L) : 0);
  // The slider centres on the pointer.
  if (!dragging) value -= sb->page / 2;
  value = sbbound_val(bar, value);
  // Motion that stays on the same value posts nothing, which spares the receiver needless redraws.
  if (value != sb->value) post_scroll(sb, value);
}

// Steps with an arrow held: the first step arms the first delay, the others the
// repeat delay.
static void hold_arrow(gui_scrollbar *sb, int zone) {
  gui_object *bar = &sb->header;
  const bool first = zone == SB_FIRST_ARROW;
  // A refused step returns before a timer is armed, so the repeat stops by itself at the end of
  // the range.
  if (!(first ? sb_dec(bar) : sb_inc(bar))) return;
  if (!(sb->flags & SB_REPEATING)) {
    sb->flags |= SB_REPEATING;
    // The zone goes with the timer and comes back as the lparam of GM_TIMER, so the repeat keeps
    // to the same arrow.
    add_timer(bar, SB_REPEAT_TIMER, static_cast<int>(sb->first_delay), zone);
  } else {
    add_timer(bar, SB_REPEAT_TIMER, static_cast<int>(sb->repeat_delay), zone);
  }
  // The held flag must be set before the arrow is drawn, since the drawing takes the pressed look
  // from it. It also keeps motion from turning into a drag.
  sb->flags |= first ? SB_FIRST_HELD : SB_SECOND_HELD;
  if (drawable(bar)) (first ? draw_first_arrow : draw_second_arrow)(bar, thickness(sb));
}

void sb_action(gui_object *bar, int x, int y, int action, int zone) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  if (sb->flags & SB_DISABLED) return;
  const int t = thickness(sb);
  switch (action) {
    case SB_PRESS:
      // Kept for the timer, which replays the press at this place, and for sb_calc_delta.
      sb->pointer_pos = axis(bar, x, y);
      // -1 asks for the zone to be found from the coordinates; a timer repeat passes the zone it
      // was armed with.
      if (zone == -1) zone = sbget_zonenum(bar, x, y, t);
      switch (zone) {
        case SB_FIRST_ARROW: case SB_SECOND_ARROW:
          hold_arrow(sb, zone);
          break;
        case SB_TROUGH_BEFORE: case SB_TROUGH_AFTER:
          sb_move_to(bar, x, y);
          break;
        case SB_SLIDER:
          // Grabbing the slider just notes where it was taken; the motion that follows moves it.
          sb_calc_delta(bar, t);
          break;
        default:
          break;
      }
      break;
    case SB_MOTION:
      // Small pointer movements while an arrow is held must not drag the slider.
      if (sb->flags & (SB_FIRST_HELD | SB_SECOND_HELD)) break;
      sb->flags |= SB_DRAGGING;
      sb_move_to(bar, x, y);
      break;
    case SB_RELEASE:
      if (sb->flags & SB_DRAGGING) {
        sb->flags &= ~SB_DRAGGING;
      } else if (sb->flags & SB_SECOND_HELD) {
        // Cleared before drawing, so that the arrow comes back in its raised state.
        sb->flags &= ~SB_SECOND_HELD;
        if (drawable(bar)) draw_second_arrow(bar, t);
      } else if (sb->flags & SB_FIRST_HELD) {
        sb->flags &= ~SB_FIRST_HELD;
        if (drawable(bar)) draw_first_arrow(bar, t);
      }
      // Tells the receiver that the action is over, with the value last applied rather than the
      // last one proposed.
      post_msg(GM_SCROLL, bar, bar, SB_END, sb->value);
      remove_timer(bar, SB_REPEAT_TIMER);
      // Makes the next press start again with the longer-term first_delay setting instead of
      // repeat_delay.
      sb->flags &= ~SB_REPEATING;
      break;
    default:
      break;
  }
}

// ---- drawing ----

void draw_scrollbar_arrow(gui_object *bar, int pressed, int direction, int t) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  if (!drawable(bar)) return;
  const int a = static_cast<int>(sb->arrow_size);
  // The arrow's box is two pixels larger than the arrow and starts one pixel inside the border. On
  // a side of 200 with arrow 16 and t 2, the boxes cover 1-18 and 181-198.
  int x = t - 1, y = t - 1;
  if (direction == ARROW_DOWN) y = bar->height - a - t - 1;
  if (direction == ARROW_RIGHT) x = bar->width - a - t - 1;
  // Swapping the light and dark contexts makes a held arrow look pushed in.
  GC light = get_gc(bar, sb->attribute, pressed ? 6 : 5);
  GC dark = get_gc(bar, sb->attribute, pressed ? 5 : 6);
  GC face = get_gc(bar, sb->attribute, pressed ? 4 : 2);
  GUI_ASSERT(light && dark && face);
  draw_arrow(bar, x, y, a + 2, a + 2, t, direction, light, dark, face);
}

void draw_first_arrow(gui_object *bar, int t) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  draw_scrollbar_arrow(bar, sb->flags & SB_FIRST_HELD ? 1 : 0, horizontal(bar) ? ARROW_LEFT : ARROW_UP, t);
}

void draw_second_arrow(gui_object *bar, int t) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  draw_scrollbar_arrow(bar, sb->flags & SB_SECOND_HELD ? 1 : 0, horizontal(bar) ? ARROW_RIGHT : ARROW_DOWN, t);
}

void draw_sb_slider(gui_object *bar, int t, int erase, int focus) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  if (!drawable(bar)) return;
  const int a = static_cast<int>(sb->arrow_size), len = static_cast<int>(sb->slider_length);
  const int W = longer_side(bar);
  int start = t + a + static_cast<int>(sb->slider_offset);
  // A slider raised to the minimum length could run into the second arrow. With W 200, arrow 16, t
  // 2, offset 162 and length 8, it would span 180 to 188, so it starts at 174 and ends at 182.
  if (start + len >= W - a - t) start = W - a - t - len;
  // Starts as a square across the bar; the next two lines replace the position and size along the
  // longer side.
  int x = t, y = t, w = a, h = a;
  (horizontal(bar) ? x : y) = start;
  (horizontal(bar) ? w : h) = len;
  if (erase) {
    clear_border(bar, t + 2, x, y, w, h);
    return;
  }
  // The focus ring is drawn just for bars placed directly on a screen. It takes two pixels on each
  // side, so the slider shrinks by four; without a focus context it keeps its full size.
  if (focus && bar->parent && bar->parent->type == GUI_SCREEN) {
    if (GC ring = get_focus_gc(bar, sb->attribute)) {
      draw_simpleshadow(bar, x, y, w, h, 2, ring, ring, nullptr, 0);
      x += 2;
      y += 2;
      w -= 4;
      h -= 4;
    }
  }
  draw_shadow(bar, x, y, w, h, sb->attribute, get_shad_attr(bar, sb->slider_shadow, 2), t, nullptr);
}

void scrollbar_draw(gui_object *bar) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  if (!drawable(bar)) return;
  const int t = thickness(sb);
  draw_first_arrow(bar, t);
  draw_second_arrow(bar, t);
  draw_sb_slider(bar, t, 0, has_focus(bar) ? 1 : 0);
  // Drawn last because the arrow boxes reach one pixel into the border.
  draw_shadow(bar, 0, 0, bar->width, bar->height, sb->attribute, get_shad_attr(bar, sb->bar_shadow, 2), t, nullptr);
}

void draw_scroll_focus(gui_object *bar) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  draw_sb_slider(bar, thickness(sb), 0, 1);
}

void clear_scroll_focus(gui_object *bar) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb);
  const int t = thickness(sb);
  // The slider is erased first to remove the ring, then drawn at full size. Focus is passed as 0
  // instead of being asked for, so the result does not depend on when getfocus changes.
  draw_sb_slider(bar, t, 1, 0);
  draw_sb_slider(bar, t, 0, 0);
}

// ---- creation ----

static void set_orientation_pointer(gui_scrollbar *sb) {
  gui_object *bar = &sb->header;
  const uint32_t shape = horizontal(bar) ? SB_HPOINTER : SB_VPOINTER;
  // Nothing to do while the orientation is unchanged; a shape of 0 means that no pointer has been
  // set yet, so there is none to remove.
  if (sb->pointer_shape == shape) return;
  if (sb->pointer_shape) unset_pointer(bar, static_cast<int>(sb->pointer_shape));
  sb->pointer_shape = shape;
  set_pointer(bar, static_cast<int>(shape));
}

gui_object *create_scrollbar(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                             int flags) {
  GUI_ASSERT(name && parent, nullptr);
  OKU_LOG(40, MODULE, 0, "Entering(%s)", name);
  if (width == 1 || height == 1) {
    GUI_BAD_END(MODULE, "A scroll bar can't be one pixel thick.");
    return nullptr;
  }
  gui_object *obj = declare_xobject(GUI_SCROLLBAR, name, sizeof(gui_scrollbar), x, y, width, height, MODULE);
  if (!obj) return nullptr;
  gui_scrollbar *sb = as_scrollbar(obj);
  sb->attribute = static_cast<int16_t>(attr == -1 ? get_attr_num("SCROLLBAR", "MAIN") : attr);
  if (!create_window(obj, parent, x, y, width, height, sb->attribute, SCROLLBAR_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create scroll bar window.");
    return nullptr;
  }
  // The trough takes the sunken shadow and the slider the raised one.
  sb->bar_shadow = static_cast<int16_t>(get_shad_num(sb->attribute, "IN"));
  sb->slider_shadow = static_cast<int16_t>(get_shad_num(sb->attribute, "OUT"));
  io_object(obj);
  obj->class_proc = scrollbar_proc;
  sb->step = 1;
  sb->minimum = 0;
  sb->maximum = 1000;
  sb->value = 0;
  sb->page = 10;
  sb->flags = static_cast<uint32_t>(flags);
  sb->first_delay = static_cast<uint32_t>(sb_init_timeout);
  sb->repeat_delay = static_cast<uint32_t>(sb_repeat_timeout);
  set_orientation_pointer(sb);
  // Needs the size, shadows, range and flags set above; before this call the arrow and slider
  // sizes are not computed.
  sb_calc_params(obj);
  if (parent->type == GUI_SCREEN) add_child_to_screen(parent, obj, -1);
  send_msg(GM_CREATE, obj, obj, 0, 0);
  OKU_LOG(80, MODULE, 0, "Normal end");
  return obj;
}

// A plain background for an opaque attribute, else the attribute's image.
static void reset_background(gui_scrollbar *sb) {
  gui_object *bar = &sb->header;
  if (!drawable(bar)) return;
  if (is_opaque(bar, sb->attribute)) {
    const long pixel = get_pixel(bar, sb->attribute, 1);
    // A negative pixel counts as no colour, and the window then keeps its background.
    if (pixel >= 0) XSetWindowBackground(bar->display, bar->window, static_cast<unsigned long>(pixel));
  } else if (gui_image *img = get_image(bar, sb->attribute)) {
    set_back_image(bar, img);
  }
}

gui_object *i_open_scroll(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                          int flags) {
  GUI_ASSERT(name, nullptr);
  // An existing bar is reused: its place, size and flags stay as they are, and just an attribute
  // other than -1 is applied.
  gui_object *obj = name_to_object(name, 0);
  if (!obj) {
    obj = create_scrollbar(name, parent, x, y, width, height, attr, flags);
  } else if (gui_scrollbar *sb = as_scrollbar(obj); sb && attr != -1) {
    sb->attribute = static_cast<int16_t>(attr);
    reset_background(sb);
  }
  // Covers both a failed creation and a name already held by an object of another class. GM_INIT
  // goes out on each successful open, whereas GM_CREATE is sent at creation.
  if (!as_scrollbar(obj)) return nullptr;
  send_msg(GM_INIT, obj, obj, 0, 0);
  return obj;
}

int open_scroll(const char *name, const char *screen_name, const char *list_name, const char *dot1,
                const char *dot2) {
  GUI_ASSERT(name, 0);
  gui_object *screen = screen_name ? name_to_object(screen_name, 1) : nullptr;
  if (!screen || screen->type != GUI_SCREEN) {
    GUI_BAD_END(MODULE, "No screen for the scroll bar.");
    return 0;
  }
  int x = 0, y = 0, w = 0, h = 0;
  if (!i_get_box(screen, nullptr, dot1, dot2, &x, &y, &w, &h)) {
    GUI_BAD_END(MODULE, "Can't place the scroll bar.");
    return 0;
  }
  plist *list = list_name ? get_list_struct(list_name, 0) : nullptr;
  if (!list && list_name) list = create_list(list_name);
  // SCROLL_EXTENDED in the list lets the value run half a page past the last full page, as
  // sbbound_val shows; without it the bar stops at a full page.
  const int flags = list && xlgetprop(list, "SCROLL_EXTENDED") ? 0 : SB_WHOLE_PAGE;
  int attr = -1;
  if (char **a = list ? xlgetprop(list, "ATTRIB") : nullptr; a && *a)
    attr = rel_get_attr_num("SCROLLBAR", std::atoi(*a));
  gui_object *bar = i_open_scroll(name, screen, x, y, w, h, attr, flags);
  if (!bar) {
    GUI_BAD_END(MODULE, "Can't open the scroll bar.");
    return 0;
  }
  // A screen opened already does not show its new children itself.
  if (!(screen->flags & OBJ_NOT_OPENED) && (screen->flags & OBJ_SHOWN)) i_show(bar);
  OKU_LOG(40, MODULE, 0, "Scroll `%s' openned.\n", name);
  return -1;
}

// ---- the class procedure ----

// Keys step along the orientation only; the X key auto-repeat does the repeating.
static int key_event(gui_object *bar, gui_scrollbar *sb, const gui_xevent *ev, bool press) {
  const bool h = horizontal(bar);
  const KeySym k = static_cast<KeySym>(ev->keysym);
  const bool first = k == (h ? XK_Left : XK_Up), second = k == (h ? XK_Right : XK_Down);
  // Keys across the orientation are answered with 0, as not handled, so a vertical bar does not
  // take Left or Right.
  if (!first && !second) return 0;
  const uint32_t held = first ? SB_FIRST_HELD : SB_SECOND_HELD;
  const int t = thickness(sb);
  if (press) {
    // At the end of the range the key still counts as handled, but the arrow is not shown pressed.
    if (!(first ? sb_dec(bar) : sb_inc(bar))) return -1;
    sb->flags |= held;
  } else {
    sb->flags &= ~held;
  }
  (first ? draw_first_arrow : draw_second_arrow)(bar, t);
  return -1;
}

static int x_event(gui_object *bar, gui_scrollbar *sb, const gui_xevent *ev) {
  if (!ev) return 0;
  const XEvent &e = ev->event;
  switch (e.type) {
    case KeyPress:
      return key_event(bar, sb, ev, true);
    case KeyRelease:
      return key_event(bar, sb, ev, false);
    case ButtonPress:
      // Buttons 4 and 5 are the wheel under X: each press is one step with no timer, and their
      // release is ignored below, so no SB_END is posted for them.
      if (e.xbutton.button == Button4)
        sb_dec(bar);
      else if (e.xbutton.button == Button5)
        sb_inc(bar);
      else
        sb_action(bar, e.xbutton.x, e.xbutton.y, SB_PRESS, -1);
      return -1;
    case ButtonRelease:
      if (e.xbutton.button != Button4 && e.xbutton.button != Button5)
        sb_action(bar, e.xbutton.x, e.xbutton.y, SB_RELEASE, -1);
      return -1;
    case MotionNotify:
      sb_action(bar, e.xmotion.x, e.xmotion.y, SB_MOTION, -1);
      return -1;
    default:
      return 0;
  }
}

int scrollbar_proc(gui_object *bar, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam) {
  gui_scrollbar *sb = as_scrollbar(bar);
  GUI_ASSERT(sb, 0);
  int r = 0;
  switch (msg) {
    case GM_EXPOSE:
      scrollbar_draw(bar);
      r = -1;
      break;
    case GM_GEOM:
      // The sizes must be recomputed before drawing. The window is cleared because the old arrows
      // and slider may lie elsewhere, and the pointer is set again in case the bar changed
      // orientation.
      sb_calc_params(bar);
      if (drawable(bar)) clear(bar);
      scrollbar_draw(bar);
      set_orientation_pointer(sb);
      r = -1;
      break;
    case GM_FOCUS_IN:
      draw_scroll_focus(bar);
      break;
    case GM_FOCUS_OUT:
      clear_scroll_focus(bar);
      break;
    case GM_TIMER: {
      // The repeat acts where the press was.
      const int p = sb->pointer_pos;
      // The same position is passed for x and y, because axis picks one of them by orientation.
      sb_action(bar, p, p, SB_PRESS, static_cast<int>(lparam));
      r = -1;
      break;
    }
    case GM_HELP:
      r = show_help(bar, sb->attribute, bar->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(bar, sb->attribute, nullptr, -1);
      r = -1;
      break;
    case GM_XEVENT:
      r = x_event(bar, sb, reinterpret_cast<const gui_xevent *>(lparam));
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
