/*
 * Shows short help texts in one speech-bubble window, found by name and made at first use. A
 * request stores the text, the owner and the aimed rectangle, then shows the bubble at once or
 * arms a delay timer that comes back through the class procedure. Showing measures the text, picks
 * a side and sets the placement flags and beak height; the shape mask and the drawing read both,
 * so they depend on that step. Two globals, 0 or -1, steer the timing: one lets a pending delay
 * open the bubble, the other skips the delay just after a closing.
 */
#include "guikit/gtip.h"

#include <X11/extensions/shape.h>

#include <cstdlib>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/greport.h"
#include "guikit/gshell.h"
#include "runtime/log.h"

static constexpr int MODULE = 881;
static constexpr const char *TIP_NAME = "gui_tip";

int can_open_tip = 0, dont_wait = 0;

// The cast relies on header being the first member of gui_tip; null or an object of another kind
// gives null.
static gui_tip *as_tip(gui_object *obj) {
  return obj && obj->type == GUI_TIP ? reinterpret_cast<gui_tip *>(obj) : nullptr;
}

static gui_tip *the_tip() { return as_tip(name_to_object(TIP_NAME, 0)); }

// Gives 0 without a loaded font, and the bubble then gets no beak height.
static int font_height(const gui_tip *t) {
  return t->font && t->font->font ? t->font->font->ascent + t->font->font->descent : 0;
}

static int thickness(gui_tip *t) { return get_shad_attr(&t->header, t->shadow, 1); }

// Where the bubble's body lies in the window: below the beak when the beak is on top.
static int body_top(const gui_tip *t) { return t->placement & TIP_BELOW ? t->beak_height : 0; }

gui_object *create_tip(const char *name, gui_object *parent, int x, int y, int width, int height, int attr) {
  GUI_ASSERT(name && parent, nullptr);
  gui_object *obj = alloc_xobject(GUI_TIP, name, sizeof(gui_tip));
  if (!obj) {
    GUI_BAD_END(MODULE, "Can't allocate the tip.");
    return nullptr;
  }
  gui_tip *t = as_tip(obj);
  t->attribute = static_cast<int16_t>(attr);
  if (!create_transientwindow(obj, parent, "", "", "", x, y, width, height, attr, TIP_EVENTS, nullptr)) {
    GUI_BAD_END(MODULE, "Can't create the tip's window.");
    return nullptr;
  }
  obj->class_proc = tip_proc;
  // Override-redirect keeps the window manager from decorating or placing the bubble, so the
  // position computed in show_tip holds.
  override_redirect_window(obj, 1);
  XSetWindowAttributes wa;
  // Save-under asks the server to keep the pixels beneath, which can spare the windows below a
  // redraw when the tip goes.
  wa.save_under = True;
  XChangeWindowAttributes(obj->display, obj->window, CWSaveUnder, &wa);
  t->shadow = static_cast<int16_t>(get_shad_num(attr, "OUT"));
  t->font = get_attr_font(obj, attr);
  t->text = nullptr;
  t->placement = 0;
  // Without a shadow thickness, a one-pixel X border marks the window's edge instead.
  if (thickness(t) == 0) XSetWindowBorderWidth(obj->display, obj->window, 1);
  send_msg(GM_CREATE, obj, obj, 0, 0);
  return obj;
}

int tip_corner_width(gui_object *tip, int width) {
  GUI_ASSERT(tip, 4);
  // Starts from the whole window's height, beak included. A window 60 high and 40 wide starts at
  // 20 and drops to 17, where 40 - 34 leaves the 6 pixels wanted between the corners.
  int r = tip->height / 3;
  while (width - 2 * r < 6 && r > 4) --r;
  return r < 4 ? 4 : r;
}

// The beak's base ends and apex in the window, mirrored for a tip pushed left.
namespace {
struct Beak {
  int x1, x2, apex_x, apex_y, base_y;
};
}  // namespace

static Beak beak_of(gui_tip *t, int width) {
  // For a width of 140, third is 46 and d is 10, so the base runs from 36 to 56; an aimed width of
  // 60 puts the apex at 30. Pushed left, the same beak has its base from 84 to 104 and its apex at
  // 110.
  const int third = width / 3, d = width / 14 > 2 ? width / 14 : 3;
  Beak b{third - d, third + d, (t->aim_width ? t->aim_width : t->owner ? t->owner->width : 0) / 2, 0, 0};
  if (t->placement & TIP_PUSHED_LEFT) {
    // The old apex_x is read while the new value is being built, before the assignment replaces
    // it.
    b = {width - (third + d), width - (third - d), width - b.apex_x, 0, 0};
  }
  // The beak is placed from the stored window height, so the tip must have its final size before
  // this runs.
  const int H = t->header.height;
  if (t->placement & TIP_BELOW) {
    b.apex_y = 0;
    b.base_y = t->beak_height;
  } else {
    b.apex_y = H - 1;
    b.base_y = H - 1 - t->beak_height;
  }
  return b;
}

void draw_border(gui_object *tip, int body_y, int width, int body_height, int radius, Drawable d, GC gc) {
  gui_tip *t = as_tip(tip);
  GUI_ASSERT(t && tip->display && gc);
  Display *dpy = tip->display;
  const int w = width, h = body_height, r = radius;
  const unsigned side = static_cast<unsigned>(2 * r);
  struct Arc {
    int x, y, from;
  };
  // An X arc of size 2r covers 2r + 1 pixels, hence the extra -1: with w = 100 and r = 10 the
  // right corners start at 79 and end on column 99, the last one. Angles are in 64ths of a degree.
  const Arc arcs[] = {
      {0, body_y, 90}, {w - 2 * r - 1, body_y, 0}, {0, body_y + h - 2 * r - 1, 180},
      {w - 2 * r - 1, body_y + h - 2 * r - 1, 270},
  };
  for (const Arc &a : arcs) XDrawArc(dpy, d, gc, a.x, a.y, side, side, a.from * 64, 90 * 64);
  // The straight edge is the one opposite the beak: the body's top when the tip is above its
  // target, otherwise its bottom.
  const int e = t->placement & TIP_ABOVE ? body_y : body_y + h - 1;
  XDrawLine(dpy, d, gc, r, e, w - r, e);
  XDrawLine(dpy, d, gc, 0, body_y + r, 0, body_y + h - r);
  XDrawLine(dpy, d, gc, w - 1, body_y + r, w - 1, body_y + h - r);
  const Beak b = beak_of(t, w);
  // The beaked edge is one open line through the apex. Nothing is drawn across the beak's base, so
  // on the window the beak runs into the body.
  XPoint edge[] = {
      {static_cast<short>(r), static_cast<short>(b.base_y)},
      {static_cast<short>(b.x1), static_cast<short>(b.base_y)},
      {static_cast<short>(b.apex_x), static_cast<short>(b.apex_y)},
      {static_cast<short>(b.x2), static_cast<short>(b.base_y)},
      {static_cast<short>(w - r), static_cast<short>(b.base_y)},
  };
  XDrawLines(dpy, d, gc, edge, 5, CoordModeOrigin);
  // The window needs the outline alone; a mask must also have the beak and corners set, or they
  // would be cut out of the shape.
  if (d == tip->window) return;
  XPoint triangle[] = {edge[3], edge[1], edge[2]};
  XFillPolygon(dpy, d, gc, triangle, 3, Convex, CoordModeOrigin);
  for (const Arc &a : arcs) XFillArc(dpy, d, gc, a.x, a.y, side, side, a.from * 64, 90 * 64);
}

void tip_shape(gui_object *tip, int body_y, int width, int body_height) {
  gui_tip *t = as_tip(tip);
  GUI_ASSERT(t && tip->display);
  Display *dpy = tip->display;
  const int w = width, h = body_height, H = tip->height;
  // X refuses a pixmap with a zero dimension.
  if (w <= 0 || H <= 0) return;
  Pixmap mask = XCreatePixmap(dpy, tip->window, static_cast<unsigned>(w), static_cast<unsigned>(H), 1);
  GC clear_gc = get_maskgc0(dpy, mask), set_gc = get_maskgc1(dpy, mask);
  // A new pixmap's contents are undefined, so every bit is cleared before the bubble is set.
  XFillRectangle(dpy, mask, clear_gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(H));
  const int r = tip_corner_width(tip, w);
  // The body is filled in three bands: between the top corners, the full width in the middle,
  // between the bottom corners. With h = 40, r = 10 and body_y = 0 they cover rows 0-9, 10-29 and
  // 29-38; row 39 comes from the outline drawn next.
  if (w - 2 * r >= 0) {
    XFillRectangle(dpy, mask, set_gc, r, body_y, static_cast<unsigned>(w - 2 * r), static_cast<unsigned>(r));
    XFillRectangle(dpy, mask, set_gc, r, body_y + h - r - 1, static_cast<unsigned>(w - 2 * r),
                   static_cast<unsigned>(r));
  }
  if (h - 2 * r >= 0)
    XFillRectangle(dpy, mask, set_gc, 0, body_y + r, static_cast<unsigned>(w), static_cast<unsigned>(h - 2 * r));
  draw_border(tip, body_y, w, h, r, mask, set_gc);
  // Bounding cuts the window itself and clip limits what is drawn inside it; both take the same
  // mask, which the server no longer needs afterwards.
  XShapeCombineMask(dpy, tip->window, ShapeBounding, 0, 0, mask, ShapeSet);
  XShapeCombineMask(dpy, tip->window, ShapeClip, 0, 0, mask, ShapeSet);
  XFreePixmap(dpy, mask);
}

void tip_draw_back(gui_object *tip, int body_y, int width, int body_height) {
  gui_tip *t = as_tip(tip);
  GUI_ASSERT(t && tip->display);
  GC gc = get_gc(tip, t->attribute, 0);
  GUI_ASSERT(gc);
  // The role-0 context is shared: its line width goes back as it was.
  XGCValues saved;
  XGetGCValues(tip->display, gc, GCLineWidth, &saved);
  XGCValues one;
  one.line_width = 1;
  XChangeGC(tip->display, gc, GCLineWidth, &one);
  // The radius comes from the same rule as in tip_shape, so the outline follows the edge cut by
  // the mask.
  draw_border(tip, body_y, width, body_height, tip_corner_width(tip, width), tip->window, gc);
  XChangeGC(tip->display, gc, GCLineWidth, &saved);
}

void tip_draw(gui_object *tip) {
  gui_tip *t = as_tip(tip);
  GUI_ASSERT(t && tip->display);
  clear(tip);
  const int body_y = body_top(t), body_h = tip->height - t->beak_height;
  tip_draw_back(tip, body_y, tip->width, body_h);
  // Without text or a font the bare bubble stays.
  if (!t->text || !*t->text || !t->font || !t->font->font) return;
  GC gc = get_gc(tip, t->attribute, 1);
  GUI_ASSERT(gc);
  char buf[TEXTBOX_BUFSIZE];
  char *lines[TEXTBOX_MAXLINES];
  int tw = 0, th = 0, count = 0;
  gettextbox(tip, t->font, t->text, &tw, &th, buf, lines, &count);
  const int fh = font_height(t);
  // Centres the block of lines in the body, beak excluded. With body_y 15, body_h 41, th 30 and an
  // ascent of 12, the first baseline is 15 + 5 + 12 = 32; each line is then centred on its own
  // width.
  int baseline = body_y + (body_h - th) / 2 + t->font->font->ascent;
  for (int i = 0; i < count; ++i, baseline += fh) {
    const int len = static_cast<int>(std::strlen(lines[i]));
    const int lw = text_width(t->font, lines[i], len);
    draw_string(tip->display, tip->window, t->font, gc, (tip->width - lw) / 2, baseline, lines[i], len);
  }
}

void show_tip(gui_object *tip) {
  gui_tip *t = as_tip(tip);
  GUI_ASSERT(t && tip->display);
  if (tip->flags & OBJ_SHOWN) return;
  gui_object *owner = t->owner;
  GUI_ASSERT(owner && is_windowed(owner) && owner->display);
  Display *dpy = tip->display;
  const int aimed_w = t->aim_width ? t->aim_width : owner->width;
  const int aimed_h = t->aim_width ? t->aim_height : owner->height;
  int rx = 0, ry = 0;
  Window child;
  const Window root = RootWindow(dpy, DefaultScreen(dpy));
  // The call fails when the owner's window is on another screen than this root; the tip then stays
  // hidden.
  if (!XTranslateCoordinates(dpy, owner->window, root, t->aim_x, t->aim_y, &rx, &ry, &child)) return;
  int tw = 0, th = 0;
  gettextbox(tip, t->font, t->text ? t->text : "", &tw, &th, nullptr, nullptr, nullptr);
  const int th_pad = thickness(t), fh = font_height(t);
  const int cw = t->font && t->font->font ? t->font->font->max_bounds.width : 0;
  // The height holds the text, half a line of air, both shadows and the beak; the width adds one
  // widest character and a shadow on each side. For tw 80, th 30, fh 15, shadow 2 and cw 10 this
  // gives 104 by 56.
  const int H = th + fh / 2 + 2 * th_pad + fh, Wt = tw + 2 * (cw + th_pad);
  t->beak_height = fh;
  const int root_w = DisplayWidth(dpy, DefaultScreen(dpy)), root_h = DisplayHeight(dpy, DefaultScreen(dpy));
  int x, y;
  // Below is preferred; the tip goes above when its bottom would pass the screen's.
  if (ry + aimed_h + H > root_h) {
    y = ry - H;
    t->placement = TIP_ABOVE;
  } else {
    y = ry + aimed_h;
    t->placement = TIP_BELOW;
  }
  x = rx + aimed_w / 6;
  if (x + Wt > root_w) {
    // Lines the right edge up with the aimed area's, or with the screen's when the area itself
    // runs off it. With rx 900, aimed_w 100, Wt 200 and a screen of 1000, x is 799.
    x = (rx + aimed_w <= root_w ? rx + aimed_w - Wt : root_w - Wt) - 1;
    t->placement |= TIP_PUSHED_LEFT;
  } else {
    t->placement |= TIP_RIGHT;
  }
  setsizehints(dpy, tip->window, x, y, Wt, H, Wt, H);
  i_move_resize(tip, x, y, Wt, H);
  // Comes after the resize, because the mask and the beak use the window's height, and before
  // mapping, so the bubble doesn't appear as a plain rectangle.
  tip_shape(tip, body_top(t), Wt, H - fh);
  i_show(tip);
}

void hide_tip(gui_object *tip) {
  GUI_ASSERT(tip && tip->display);
  if (!(tip->flags & OBJ_SHOWN)) return;
  i_hide(tip);
  XFlush(tip->display);
  XSync(tip->display, False);
}

void display_aimed_tip(gui_object *owner, const char *text, int delay, int aim_x, int aim_y, int aim_width,
                       int aim_height) {
  GUI_ASSERT(owner);
  gui_tip *t = the_tip();
  if (!t) {
    gui_object *shell = global_topshell ? global_topshell : global_rootid;
    GUI_ASSERT(shell);
    t = as_tip(create_tip(TIP_NAME, shell, 0, 0, 10, 10, get_attr_num("TIP", "MAIN")));
    GUI_ASSERT(t);
  }
  // Copied before the old text is freed, so a caller may pass the tip's current text.
  char *copy = text ? strdup(text) : nullptr;
  std::free(t->text);
  t->text = copy;
  // Kept as a plain pointer: the owner must still exist when the delay ends and show_tip reads it.
  t->owner = owner;
  t->aim_x = aim_x;
  t->aim_y = aim_y;
  t->aim_width = aim_width;
  t->aim_height = aim_height;
  gui_object *tip = &t->header;
  if (timer_armed(tip, TIP_DELAY_TIMER)) {
    // The running timer is kept and will show the new text. The flag is set again because
    // close_tip may have cleared it while leaving the timer armed.
    can_open_tip = -1;
  } else if (!dont_wait && delay) {
    can_open_tip = -1;
    add_timer(tip, TIP_DELAY_TIMER, tip_timeout, 0);
  } else {
    // show_tip does nothing for a shown tip, so it is hidden first to take the new text and place.
    hide_tip(tip);
    show_tip(tip);
  }
}

void display_tip(gui_object *owner, const char *text, int delay) { display_aimed_tip(owner, text, delay, 0, 0, 0, 0); }

void close_tip() {
  gui_tip *t = the_tip();
  if (!t) return;
  // The delay timer isn't cancelled here; clearing the flag makes tip_proc ignore it when it
  // fires.
  can_open_tip = 0;
  hide_tip(&t->header);
  dont_wait = -1;
  add_timer(&t->header, TIP_DONT_WAIT_TIMER, TIP_DONT_WAIT_MS, 0);
}

int tip_is_shown() {
  gui_tip *t = the_tip();
  return t && (t->header.flags & OBJ_SHOWN) ? -1 : 0;
}

int tip_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  GUI_ASSERT(as_tip(obj), 0);
  int r = 0;
  switch (msg) {
    case GM_EXPOSE:
      tip_draw(obj);
      r = -1;
      break;
    case GM_TIMER:
      if (wparam == TIP_DELAY_TIMER && can_open_tip) show_tip(obj);
      if (wparam == TIP_DONT_WAIT_TIMER) dont_wait = 0;
      r = -1;
      break;
    case GM_XEVENT: {
      const auto *ev = reinterpret_cast<const gui_xevent *>(lparam);
      // The pointer entering the bubble hides it, without starting the no-delay period that
      // close_tip gives.
      if (ev && ev->event.type == EnterNotify) {
        hide_tip(obj);
        r = -1;
      }
      break;
    }
    default:
      break;
  }
  return log_proc_answer(MODULE, r, msg, src, dest, wparam, lparam);
}

int init_tip() {
  dont_wait = 0;
  return -1;
}
