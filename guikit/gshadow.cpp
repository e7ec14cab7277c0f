/*
 * Draws bevels, separators and round borders as pairs of light and dark lines. draw_shadow and
 * draw_circle_shadow fetch the two GCs for the attribute, swap them for sunken styles and pass
 * them to the simple routines; an etched border is two nested bevels of half the thickness with
 * the colours exchanged. Straight lines are collected per colour in Segments and sent in one call.
 * A region only drops lines that lie wholly outside it and does not clip the rest; the round
 * borders ignore it.
 */
#include "guikit/gshadow.h"

#include <algorithm>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/greport.h"

namespace {
// The lines of one colour, kept when they meet the region. Bevels of any thickness
// draw all their outlines: the list grows.
struct Segments {
  std::vector<XSegment> segs;
  // Null keeps every line. The region is borrowed and must outlive this object.
  Region region;
  explicit Segments(Region r) : region(r) {}
  void add(int x1, int y1, int x2, int y2) {
    if (region) {
      int x = std::min(x1, x2), y = std::min(y1, y2);
      // Both ends belong to the line, hence + 1: a vertical line from y = 3 to 7 is tested as a
      // rectangle 1 wide and 5 high.
      int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
      if (XRectInRegion(region, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h)) == RectangleOut) return;
    }
    segs.push_back({static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2), static_cast<short>(y2)});
  }
  void draw(gui_object *obj, GC gc) const {
    if (!segs.empty()) XDrawSegments(obj->display, obj->window, gc, const_cast<XSegment *>(segs.data()),
                                     static_cast<int>(segs.size()));
  }
};
}  // namespace

void draw_simpleshadow(gui_object *obj, int x, int y, int width, int height, int thickness, GC top_left,
                       GC bottom_right, Region region, int corners) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && top_left && bottom_right);
  if (top_left == bottom_right && thickness == 1) {
    // XDrawRectangle covers one pixel more than the size it is given, so 1 is taken off to stay
    // inside the box.
    XDrawRectangle(obj->display, obj->window, top_left, x, y, static_cast<unsigned>(std::max(width - 1, 0)),
                   static_cast<unsigned>(std::max(height - 1, 0)));
    return;
  }
  // Limited to half of each side so that opposite edges cannot cross: a 10 x 5 box with thickness
  // 4 gets 2.
  thickness = std::min({thickness, width / 2, height / 2});
  if (thickness < 1) return;
  Segments first(region), second(region);
  const int right = x + width - 1, bottom = y + height - 1;
  // Decides which colour owns the top right and bottom left corner pixels. In a 10 x 6 box at 0, 0
  // the outermost top line runs from 0 to 8 with c = 0, leaving pixel 9 to the second colour, and
  // from 0 to 9 with c = 1, where the right edge starts one row lower. The two colours never
  // overlap.
  const int c = corners ? 1 : 0;
  for (int i = 0; i < thickness; ++i) {
    first.add(x + i, y + i + 1, x + i, bottom - i - 1 + c);
    first.add(x + i, y + i, right - i - 1 + c, y + i);
    second.add(right - i, y + i + c, right - i, bottom - i);
    second.add(x + i + c, bottom - i, right - i, bottom - i);
  }
  first.draw(obj, top_left);
  second.draw(obj, bottom_right);
}

void draw_sep(gui_object *obj, int x, int y, int width, int height, GC first_gc, GC second_gc, Region region) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && first_gc && second_gc);
  // Each colour gets half of the smaller side, so a 20 x 2 separator is one line of each, and a
  // side below 2 draws nothing.
  const int thickness = std::min(width, height) / 2;
  Segments first(region), second(region);
  const int right = x + width - 1, bottom = y + height - 1;
  for (int i = 0; i < thickness; ++i) {
    first.add(x + i, y + i + 1, x + i, bottom - i);
    first.add(x + i, y + i, right - i, y + i);
    second.add(right - i, y + i + 1, right - i, bottom - i);
    second.add(x + i + 1, bottom - i, right - i, bottom - i);
  }
  first.draw(obj, first_gc);
  second.draw(obj, second_gc);
}

void draw_shadow(gui_object *obj, int x, int y, int width, int height, int attr, int style, int thickness,
                 Region region) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display);
  if (style != ETCHED_IN && style != ETCHED_OUT && style != SHADOW_IN && style != SHADOW_OUT) return;
  GC light = get_gc(obj, attr, 5), dark = get_gc(obj, attr, 6);
  GUI_ASSERT(light && dark);
  const bool sunken = style == SHADOW_IN || style == ETCHED_IN;
  if (width == 0 || height == 0) {
    // Made even because draw_sep halves it: 1 becomes 2, which still gives one line of each
    // colour, and 3 becomes 4.
    if (thickness % 2) ++thickness;
    if (width == 0) width = thickness;
    if (height == 0) height = thickness;
    draw_sep(obj, x, y, width, height, sunken ? dark : light, sunken ? light : dark, region);
    return;
  }
  if (style == SHADOW_OUT || style == SHADOW_IN) {
    draw_simpleshadow(obj, x, y, width, height, thickness, sunken ? dark : light, sunken ? light : dark, region, 0);
    return;
  }
  // An odd thickness loses a pixel: 5 gives two rings of 2. A thickness of 1 gives 0, and
  // draw_simpleshadow then draws nothing.
  const int h = thickness / 2;
  GC outer = sunken ? dark : light, inner = sunken ? light : dark;
  draw_simpleshadow(obj, x, y, width, height, h, outer, inner, region, 1);
  draw_simpleshadow(obj, x + h, y + h, width - 2 * h, height - 2 * h, h, inner, outer, region, 1);
}

void draw_simplecircle_shadow(gui_object *obj, int x, int y, int width, int height, int w1, GC gc1, int w2,
                              GC gc2) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && gc1 && gc2);
  struct Half {
    int w;
    GC gc;
    // X measures arcs in 64ths of a degree, counterclockwise when positive. Both halves start at
    // 2880, which is 45 degrees at the top right: 11520 sweeps 180 degrees over the top and left,
    // -11520 over the right and bottom.
    int extent;
  } halves[] = {{w1, gc1, 11520}, {w2, gc2, -11520}};
  for (const Half &h : halves) {
    XSetLineAttributes(obj->display, h.gc, static_cast<unsigned>(h.w), LineSolid, CapRound, JoinRound);
    // A wide line is centred on its path, so the arc is inset by half the line width to stay in
    // the box: w = 4 and width = 20 give x + 2 and 16.
    XDrawArc(obj->display, obj->window, h.gc, x + h.w / 2, y + h.w / 2, static_cast<unsigned>(std::max(width - h.w, 0)),
             static_cast<unsigned>(std::max(height - h.w, 0)), 2880, h.extent);
    // The line width stays in the GC, so it is put back to 0 for whatever draws with that GC next.
    XSetLineAttributes(obj->display, h.gc, 0, LineSolid, CapRound, JoinRound);
  }
}

void draw_circle_shadow(gui_object *obj, int x, int y, int width, int height, int attr, int style, int thickness,
                        Region) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display);
  if (style == NO_SHADOW) return;
  GC light = get_gc(obj, attr, 5), dark = get_gc(obj, attr, 6);
  GUI_ASSERT(light && dark);
  Display *dpy = obj->display;
  const int t = thickness;
  if (DefaultDepth(dpy, DefaultScreen(dpy)) == 1 || one_depth_mode) {
    GC black = get_gc(obj, attr, 0);
    XDrawArc(dpy, obj->window, black, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 23040);
    // The inner outline sits just inside a ring t + 1 thick, the wider of the two halves drawn
    // below: t = 2 in a 20 x 20 box gives an offset of 3 and a size of 14.
    XDrawArc(dpy, obj->window, black, x + t + 1, y + t + 1, static_cast<unsigned>(std::max(width - 2 * t - 2, 0)),
             static_cast<unsigned>(std::max(height - 2 * t - 2, 0)), 0, 23040);
  }
  if (width == 0 || height == 0) return;
  switch (style) {
    case SHADOW_IN:
      draw_simplecircle_shadow(obj, x, y, width, height, t + 1, dark, t, light);
      break;
    case SHADOW_OUT:
      draw_simplecircle_shadow(obj, x, y, width, height, t, light, t + 1, dark);
      break;
    case ETCHED_IN:
    case ETCHED_OUT: {
      const int h = t / 2;
      GC outer = style == ETCHED_IN ? dark : light, inner = style == ETCHED_IN ? light : dark;
      draw_simplecircle_shadow(obj, x, y, width, height, h, outer, h, inner);
      draw_simplecircle_shadow(obj, x + h, y + h, width - 2 * h, height - 2 * h, h, inner, h, outer);
      break;
    }
    default:
      break;
  }
}
