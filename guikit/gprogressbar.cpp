/*
 * Draws bars that show a task's progress and lets callers drive them by name. Creation sets
 * defaults, opening overlays them with a settings list, and the by-name setters change the state
 * in gui_progressbar and, where a repaint is due, go through redraw_bar. For drawing, filled_part
 * turns mode, orientation, fraction and block position into a rectangle, which gets a relief, a
 * fill and then the text. Setting a fraction or pulsing also switches the mode, so one bar can
 * serve both uses in turn. progressbar_proc repaints on geometry and exposure messages.
 */
#include "guikit/gprogressbar.h"

#include <cstdlib>
#include <cstring>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gdraw.h"
#include "guikit/gfont.h"
#include "guikit/ghelp.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gshadow.h"
#include "runtime/log.h"
#include "runtime/plist.h"

static constexpr int MODULE = 898;
static constexpr long PB_EVENTS =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;

// The cast works because header is the first member of gui_progressbar; the type check keeps other
// objects out.
static gui_progressbar *as_pb(gui_object *obj) {
  return obj && obj->type == GUI_PROGRESSBAR ? reinterpret_cast<gui_progressbar *>(obj) : nullptr;
}

gui_progressbar *name_to_pb(const char *name) {
  gui_object *obj = name ? name_to_object(name, 1) : nullptr;
  // A bar without a window can't be drawn, so the by-name calls treat it like an unknown name.
  if (!obj || !is_windowed(obj) || !obj->window) return nullptr;
  return as_pb(obj);
}

// Read from the shadow at each use, so b->shadow has to be set before the first call.
static int frame_thickness(gui_progressbar *b) { return get_shad_attr(&b->header, b->shadow, 1); }

// The block's length along a bar of that length: never below 2 pixels.
static int block_length(const gui_progressbar *b, int length) {
  // With 5 blocks, a 200 pixel bar gets 40, and a 7 pixel one gets 7 / 5 = 1, raised to 2.
  // activity_blocks must not be 0, which the default and the check on ACTIVITY_BLOCKS ensure.
  const int l = length / b->activity_blocks;
  return l < 2 ? 2 : l;
}

static bool horizontal(uint32_t orientation) {
  return orientation == PB_LEFT_TO_RIGHT || orientation == PB_RIGHT_TO_LEFT;
}

// The attribute of that name in the section when declared, else -1; the block's
// own attribute is optional, so its absence is no error to report.
static int declared_attr(const char *section, const char *name) {
  const int s = get_object_index(section);
  // A section's entries lie in one run of attr_entry starting at first; a negative s keeps the
  // loop from starting.
  for (int i = 0; s >= 0 && i < attr_section[s].count; ++i) {
    const char *n = attr_entry[attr_section[s].first + i].name;
    if (n && std::strcmp(n, name) == 0) return attr_section[s].first + i;
  }
  return -1;
}

gui_object *create_progressbar(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                               int mode) {
  GUI_ASSERT(name && parent, nullptr);
  if (width == 1 || height == 1) {
    GUI_BAD_END(MODULE, "A progress bar can't be 1 pixel wide or high.");
    return nullptr;
  }
  gui_object *obj = alloc_xobject(GUI_PROGRESSBAR, name, sizeof(gui_progressbar));
  if (!obj) {
    GUI_BAD_END(MODULE, "Can't allocate the progress bar.");
    return nullptr;
  }
  gui_progressbar *b = as_pb(obj);
  if (attr == -1) attr = get_attr_num("PROGRESSBAR", "MAIN");
  b->attribute = static_cast<int16_t>(attr);
  if (!create_window(obj, parent, x, y, width, height, attr, PB_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create the progress bar's window.");
    return nullptr;
  }
  b->font = get_attr_font(obj, attr);
  b->shadow = static_cast<int16_t>(get_shad_num(attr, "IN"));
  const int bar = declared_attr("PROGRESSBAR", "BAR");
  // Without a BAR attribute the block takes the bar's own, so the drawing code needs no special
  // case.
  b->block_attribute = static_cast<int16_t>(bar != -1 ? bar : attr);
  b->block_shadow = static_cast<int16_t>(get_shad_num(b->block_attribute, "OUT"));
  // Set before GM_CREATE goes out, so that the bar's own procedure is in place for that message.
  obj->class_proc = progressbar_proc;
  b->orientation = PB_LEFT_TO_RIGHT;
  b->mode = static_cast<uint32_t>(mode);
  b->pulse_step = 0.1f;
  // Equal pixels are what fill_inside takes as no colour progression.
  b->start_colour.pixel = b->end_colour.pixel = static_cast<unsigned long>(-1);
  b->activity_blocks = 5;
  // The block starts at the frame's inner edge. The shadow has to be known by now, as the
  // thickness comes from it.
  b->block_position = frame_thickness(b);
  // replace_text frees the old pointer, so it must start as null.
  b->text = nullptr;
  b->fraction = 0;
  if (parent->type == GUI_SCREEN) add_child_to_screen(parent, obj, -1);
  send_msg(GM_CREATE, obj, obj, 0, 0);
  return obj;
}

namespace {
struct OrientationWord {
  const char *word;
  uint32_t orientation;
};
constexpr OrientationWord orientation_words[] = {
    {"LEFT_TO_RIGHT", PB_LEFT_TO_RIGHT},
    {"RIGHT_TO_LEFT", PB_RIGHT_TO_LEFT},
    {"BOTTOM_TO_TOP", PB_BOTTOM_TO_TOP},
    {"TOP_TO_BOTTOM", PB_TOP_TO_BOTTOM},
};
}  // namespace

// An absent list, an absent property and an empty value all give null, so callers test once and
// keep their default.
static const char *setting(plist *list, const char *name) {
  char **v = list ? xlgetprop(list, name) : nullptr;
  return v && *v && **v ? *v : nullptr;
}

static void replace_text(gui_progressbar *b, const char *text) {
  // Copied before the old text is freed, so a caller may pass the bar's present text.
  char *copy = text && *text ? strdup(text) : nullptr;
  std::free(b->text);
  b->text = copy;
}

// The filled part goes from the block attribute's text colour to its back colour;
// two equal colours make no progression.
static void set_colour_progression(gui_progressbar *b) {
  gui_object *obj = &b->header;
  const long start = get_pixel(obj, b->block_attribute, 2), end = get_pixel(obj, b->block_attribute, 1);
  b->start_colour.pixel = static_cast<unsigned long>(start);
  b->end_colour.pixel = static_cast<unsigned long>(end);
  if (start == end) {
    b->start_colour.pixel = b->end_colour.pixel = static_cast<unsigned long>(-1);
    return;
  }
  // XQueryColor fills in red, green and blue from the pixel set above; the drawing mixes these
  // components, not the pixels.
  XQueryColor(obj->display, obj->colormap, &b->start_colour);
  XQueryColor(obj->display, obj->colormap, &b->end_colour);
}

gui_object *i_open_progressbar(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                               plist *settings) {
  GUI_ASSERT(name, nullptr);
  const char *mode_word = setting(settings, "MODE");
  const uint32_t mode = mode_word && std::strcmp(mode_word, "ACTIVITY") == 0 ? PB_ACTIVITY : PB_FRACTION;
  gui_object *obj = name_to_object(name, 0);
  // Place, size, attribute and mode count only for a new bar; one found by name keeps its own.
  // Without a parent nothing can be created, and the null result ends in the failure below.
  if (!obj) obj = parent ? create_progressbar(name, parent, x, y, width, height, attr, static_cast<int>(mode)) : nullptr;
  gui_progressbar *b = as_pb(obj);
  if (!b || !obj->display) {
    GUI_BAD_END(MODULE, "Can't make the progress bar.");
    return nullptr;
  }
  if (const char *text = setting(settings, "TEXT")) replace_text(b, text);
  if (const char *word = setting(settings, "ORIENTATION")) {
    // A word that matches no row leaves the orientation as it was.
    for (const OrientationWord &o : orientation_words)
      if (std::strcmp(word, o.word) == 0) b->orientation = o.orientation;
  }
  if (mode == PB_FRACTION) {
    const char *progression = setting(settings, "COLOR_PROGRESSION");
    if (progression && std::atoi(progression) != 0) set_colour_progression(b);
  } else {
    if (const char *step = setting(settings, "PULSE_STEP")) b->pulse_step = std::strtof(step, nullptr);
    // The block's length divides by it: below 1 it is ignored.
    if (const char *blocks = setting(settings, "ACTIVITY_BLOCKS"); blocks && std::atoi(blocks) >= 1)
      b->activity_blocks = std::atoi(blocks);
  }
  // Sent once the settings are in, so a handler of GM_INIT sees the finished bar.
  send_msg(GM_INIT, obj, obj, 0, 0);
  return obj;
}

int open_progressbar(const char *name, const char *screen_name, const char *list_name, const char *dot1,
                     const char *dot2) {
  GUI_ASSERT(name, 0);
  gui_object *screen = screen_name ? name_to_object(screen_name, 1) : nullptr;
  const char *why = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  if (!screen || screen->type != GUI_SCREEN)
    why = "The progress bar's parent is no screen.";
  else if (!i_get_box(screen, nullptr, dot1, dot2, &x, &y, &w, &h))
    why = "Can't place the progress bar.";
  if (why) {
    GUI_BAD_END(MODULE, why);
    return 0;
  }
  plist *list = list_name && *list_name ? get_list_struct(list_name, 1) : nullptr;
  if (!list) list = create_list(list_name ? list_name : "");
  int attr = -1;
  // Without ATTRIB, attr stays -1 and a new bar falls back on the default attribute.
  if (const char *n = setting(list, "ATTRIB")) attr = rel_get_attr_num("PROGRESSBAR", std::atoi(n));
  if (!i_open_progressbar(name, screen, x, y, w, h, attr, list)) {
    GUI_BAD_END(MODULE, "Can't open the progress bar.");
    return 0;
  }
  return -1;
}

// The filled part of the bar; false for an orientation the fraction mode does not know.
static bool filled_part(gui_progressbar *b, int t, int *x, int *y, int *w, int *h) {
  const int W = b->header.width, H = b->header.height;
  // The fraction plays no part here: along the bar the block sits at its stored position, across
  // it the block spans the room inside the frame. Any orientation that isn't horizontal counts as
  // vertical, so this mode never returns false.
  if (b->mode == PB_ACTIVITY) {
    if (horizontal(b->orientation)) {
      *w = block_length(b, W);
      *h = H - 2 * t;
      *x = b->block_position;
      *y = t;
    } else {
      *h = block_length(b, H);
      *w = W - 2 * t;
      *x = t;
      *y = b->block_position;
    }
    return true;
  }
  // The fraction applies to the room inside the frame. For a width of 200, t = 2 and fraction 0.5,
  // w is 196 * 0.5 = 98; x is 2 from left to right, and 200 - 98 - 2 = 100 from right to left, so
  // that the part grows from the right edge.
  const float across = static_cast<float>(W - 2 * t), down = static_cast<float>(H - 2 * t);
  switch (b->orientation) {
    case PB_LEFT_TO_RIGHT:
    case PB_RIGHT_TO_LEFT:
      *w = static_cast<int>(across * b->fraction);
      *h = H - 2 * t;
      *x = b->orientation == PB_LEFT_TO_RIGHT ? t : W - *w - t;
      *y = t;
      return true;
    case PB_BOTTOM_TO_TOP:
    case PB_TOP_TO_BOTTOM:
      *h = static_cast<int>(down * b->fraction);
      *w = W - 2 * t;
      *x = t;
      *y = b->orientation == PB_TOP_TO_BOTTOM ? t : H - *h - t;
      return true;
    default:
      return false;
  }
}

// One 16-bit component of the colour at the fraction between start and end.
static unsigned short between(unsigned short start, unsigned short end, float fraction) {
  // The difference is taken as int, so a falling component works too: from 65535 to 0 at 0.25
  // gives -16383.75 + 65535 = 49151.25, stored as 49151. A fraction within 0 to 1 keeps the result
  // in 16 bits.
  const float v = static_cast<float>(end - start) * fraction + static_cast<float>(start);
  return static_cast<unsigned short>(v);
}

static void fill_inside(gui_progressbar *b, int x, int y, int w, int h) {
  gui_object *obj = &b->header;
  Display *dpy = obj->display;
  if (b->start_colour.pixel == b->end_colour.pixel) {
    GC gc = get_gc(obj, b->block_attribute, 2);
    GUI_ASSERT(gc);
    XFillRectangle(dpy, obj->window, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    return;
  }
  XColor c{};
  c.red = between(b->start_colour.red, b->end_colour.red, b->fraction);
  c.green = between(b->start_colour.green, b->end_colour.green, b->fraction);
  c.blue = between(b->start_colour.blue, b->end_colour.blue, b->fraction);
  c.flags = DoRed | DoGreen | DoBlue;
  // The colour changes with the fraction, so its pixel and GC are made anew for each drawing. This
  // GC belongs to the function and is freed below, unlike the one from get_gc.
  const long pixel = find_rgb_pixel(dpy, obj->colormap, &c);
  XGCValues v;
  v.foreground = static_cast<unsigned long>(pixel);
  GC gc = XCreateGC(dpy, obj->window, GCForeground, &v);
  GUI_ASSERT(gc);
  XFillRectangle(dpy, obj->window, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFreeGC(dpy, gc);
}

static void draw_text(gui_progressbar *b) {
  if (!b->text || !*b->text || !b->font) return;
  gui_object *obj = &b->header;
  GC gc = get_gc(obj, b->attribute, 1);
  GUI_ASSERT(gc);
  const int len = static_cast<int>(std::strlen(b->text));
  const int tw = text_width(b->font, b->text, len), th = text_height(b->font, b->text, len);
  const int W = obj->width, H = obj->height;
  // Centres the text: a width of 60 in a 200 pixel bar starts at (200 - 60) / 2 = 70. A text too
  // wide for the bar starts at 0, so its beginning stays visible.
  draw_string(obj->display, obj->window, b->font, gc, tw < W ? (W - tw) / 2 : 0, th < H ? (H + th) / 2 : 0, b->text,
              len);
}

void progressbar_draw(gui_object *bar) {
  gui_progressbar *b = as_pb(bar);
  GUI_ASSERT(b && bar->display);
  if (gui_display_gone) return;
  const int t = frame_thickness(b);
  // The order matters: frame, relief of the part, its fill, and the text last so that nothing
  // covers it.
  draw_shadow(bar, 0, 0, bar->width, bar->height, b->attribute, get_shad_attr(bar, b->shadow, 2), t, nullptr);
  int x = 0, y = 0, w = 0, h = 0;
  if (!filled_part(b, t, &x, &y, &w, &h)) {
    GUI_BAD_END(MODULE, "unknown progress bar orientation");
    return;
  }
  // An empty part has no relief either: the shadow primitive would draw a
  // separator for a width or height of 0.
  if (w <= 0 || h <= 0) {
    draw_text(b);
    return;
  }
  const int t2 = get_shad_attr(bar, b->block_shadow, 1);
  draw_shadow(bar, x, y, w, h, b->block_attribute, get_shad_attr(bar, b->block_shadow, 2), t2, nullptr);
  // A part no larger than its relief has no inside to fill. The test also keeps negative sizes
  // from fill_inside, where the cast to unsigned would make them huge.
  if (w - 2 * t2 > 0 && h - 2 * t2 > 0) fill_inside(b, x + t2, y + t2, w - 2 * t2, h - 2 * t2);
  draw_text(b);
}

static void redraw_bar(gui_progressbar *b) {
  if (gui_display_gone) return;
  // progressbar_draw doesn't erase what lies outside the filled part, so without this a shrunken
  // part, a moved block or a former text would stay visible.
  clear(&b->header);
  progressbar_draw(&b->header);
}

void progressbar_set_fraction(const char *name, double fraction) {
  gui_progressbar *b = name_to_pb(name);
  if (!b) return;
  b->mode = PB_FRACTION;
  // Clamped so that the filled part stays inside the frame and the colour components stay in
  // range.
  b->fraction = static_cast<float>(fraction < 0 ? 0 : fraction > 1 ? 1 : fraction);
  redraw_bar(b);
}

double progressbar_get_fraction(const char *name) {
  gui_progressbar *b = name_to_pb(name);
  return b ? b->fraction : -1;
}

void progressbar_pulse(const char *name) {
  gui_progressbar *b = name_to_pb(name);
  if (!b) return;
  b->mode = PB_ACTIVITY;
  const int t = frame_thickness(b);
  const int length = horizontal(b->orientation) ? b->header.width : b->header.height;
  // Truncated to whole pixels: a length of 200 at 0.1 gives 20, but a length of 9 gives 0 and the
  // block stays put.
  const int step = static_cast<int>(static_cast<float>(length) * b->pulse_step);
  const int block = block_length(b, length);
  switch (b->orientation) {
    case PB_LEFT_TO_RIGHT:
    case PB_TOP_TO_BOTTOM:
      b->block_position += step;
      // Reaching the far edge turns the direction and sets the block flush against the frame. With
      // length 200, t = 2 and block 40, a step of 20 takes it from 142 to 162; 162 + 40 = 202 is
      // past 198, so it lands on 158 and moves back at the next pulse.
      if (b->block_position + block >= length - t) {
        b->orientation = b->orientation == PB_LEFT_TO_RIGHT ? PB_RIGHT_TO_LEFT : PB_BOTTOM_TO_TOP;
        b->block_position = length - t - block;
      }
      break;
    case PB_RIGHT_TO_LEFT:
    case PB_BOTTOM_TO_TOP:
      b->block_position -= step;
      // The near edge works the same way, with t as the limit because the frame takes up the first
      // t pixels.
      if (b->block_position <= t) {
        b->block_position = t;
        b->orientation = b->orientation == PB_RIGHT_TO_LEFT ? PB_LEFT_TO_RIGHT : PB_TOP_TO_BOTTOM;
      }
      break;
    default:
      break;
  }
  redraw_bar(b);
}

void progressbar_set_pulse_step(const char *name, double step) {
  if (gui_progressbar *b = name_to_pb(name)) b->pulse_step = static_cast<float>(step);
}

void progressbar_set_text(const char *name, const char *text, int redraw) {
  gui_progressbar *b = name_to_pb(name);
  if (!b) return;
  replace_text(b, text);
  if (redraw) redraw_bar(b);
}

int progressbar_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  gui_progressbar *b = as_pb(obj);
  GUI_ASSERT(b, 0);
  int r = 0;
  switch (msg) {
    case GM_GEOM:
      // After a change of geometry the old picture no longer fits, so the window is cleared first;
      // an exposure just draws again.
      redraw_bar(b);
      r = -1;
      break;
    case GM_EXPOSE:
      progressbar_draw(obj);
      r = -1;
      break;
    case GM_HELP:
      r = show_help(obj, b->attribute, obj->name, 0) ? -1 : 0;
      break;
    case GM_IMAGE_NAME:
      show_help(obj, b->attribute, nullptr, -1);
      r = -1;
      break;
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}
