// The gauge's picture: the arc's geometry, the graduations and their labels, the
// scale, the zone bands, the digit cells, the visual panel and the needle, all drawn
// into the back image, from which only the invalid box is copied to the window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/greport.h"
#include "guikit/gshadow.h"
#include "guiwidgets/gmetrix.h"

static constexpr uint32_t NONE = static_cast<uint32_t>(-1);
static constexpr double DEG = 180.0 / M_PI;

int myrint(double v) {
  const int t = static_cast<int>(v);
  return v - t > 0.5 ? t + 1 : t;
}

static int trunc_int(double v) { return static_cast<int>(v); }

void get_metrix_geom(gui_metrix *m, int width, int height) {
  const double w = width, h = height;
  m->x1 = w * m->opt.curve_percent_x1 / 100;
  m->x2 = w * m->opt.curve_percent_x2 / 100;
  m->y1 = h * m->opt.curve_percent_y1 / 100;
  m->y2 = h * m->opt.curve_percent_y2 / 100;
  m->grad_length = trunc_int(h * m->opt.grad_per_thick / 100);
  m->panel_top = trunc_int(h * m->opt.vis_panel_per_y / 100);
  m->digit_top = trunc_int(h * m->opt.digit_per_y / 100);
  const double a = (m->x2 - m->x1) / 2, s = m->y2 - m->y1;
  double r = s > 0 ? static_cast<double>(static_cast<unsigned>((a * a / s + s) / 2)) : 0;
  // A flat arc or a radius truncated below the half chord: the radius is at least
  // the half chord, so that the angles stay defined.
  if (r < std::fabs(a)) r = std::fabs(a);
  m->radius = r;
  const double c = r > 0 ? std::clamp(a / r, -1.0, 1.0) : 1.0;
  m->start_angle = std::acos(c);
  m->end_angle = std::acos(-c);
}

int metrix_a1(const gui_metrix *m) { return trunc_int(m->start_angle * DEG); }
int metrix_a0(const gui_metrix *m) { return trunc_int(m->end_angle * DEG); }

static double centre_x(const gui_metrix *m) { return m->x1 + (m->x2 - m->x1) / 2; }
static bool empty_range(const gui_metrix *m) { return m->maximum <= m->minimum; }

// Percent of the range (unsigned, 64 bits), 0 on an empty range.
static uint64_t percent(const gui_metrix *m, uint32_t value) {
  if (empty_range(m)) return 0;
  const uint64_t v = value < m->minimum ? 0 : static_cast<uint64_t>(value) - m->minimum;
  return v * 100 / (static_cast<uint64_t>(m->maximum) - m->minimum);
}

std::vector<metrix_tick> metrix_ticks(const gui_metrix *m) {
  const int a1 = metrix_a1(m), a0 = metrix_a0(m), span = a0 - a1;
  const double range = static_cast<double>(m->maximum) - m->minimum;
  auto label_at = [&](double theta) {
    const double share = span > 0 ? 100 - (theta - a1) * 100 / span : 100;
    return myrint(share * range / 100 + m->minimum);
  };
  std::vector<metrix_tick> ticks;
  // No step or no room: the two ends and their labels only.
  if (m->step == 0 || empty_range(m) || m->opt.nb_sub_grad <= 0) {
    ticks.push_back({static_cast<double>(a0), true, label_at(a0)});
    ticks.push_back({static_cast<double>(a1), true, label_at(a1)});
    return ticks;
  }
  const double delta = span / (range / m->step) / m->opt.nb_sub_grad;
  double theta = a0;
  for (int i = 0; i <= 200; ++i) {
    // A hair above the end after the repeated subtraction counts as the end: the
    // last tick is not drawn twice.
    const bool last = theta <= a1 + 1e-9;
    if (last) theta = a1;
    const bool major = last || i % 5 == 0;
    ticks.push_back({theta, major, major ? label_at(theta) : 0});
    if (last) break;
    theta -= delta;
  }
  return ticks;
}

// The object as drawing functions see it, drawing into the back image.
static gui_object on_back(const gui_metrix *m) {
  gui_object o = m->header;
  o.window = m->back;
  return o;
}

// The background of a needle cleared in name only goes back into the back image.
static void put_needle_background(gui_metrix *m) {
  if (m->needle_left) i_clear_metrix_needle(m);
}

// Something other than the needle is about to be drawn into the back image: the
// needle's background must be there first, a needle drawn again at the same place
// must be drawn anew, and the save-under image no longer holds the picture without
// the needle.
static void back_drawn(gui_metrix *m) {
  put_needle_background(m);
  m->needle_alone = false;
  m->save_stale = true;
}

static void set_line(const gui_metrix *m, GC gc, int width, int cap, int join) {
  XSetLineAttributes(m->header.display, gc, static_cast<unsigned>(width), LineSolid, cap, join);
}
static void reset_line(const gui_metrix *m, GC gc) { set_line(m, gc, 0, CapButt, JoinMiter); }

static GC gc_of(gui_metrix *m, int attr, int kind, int line) {
  GC gc = attr >= 0 ? get_gc(&m->header, attr, kind) : nullptr;
  if (!gc) OKU_LOG(10, 1007, 0, "Assertion failed: gmetrix, line %d", line);
  return gc;
}

// Where a tick of that length ends.
static void tick_end(const gui_metrix *m, double theta, int length, int *x, int *y) {
  const double rad = theta / DEG, reach = m->radius + length;
  *x = trunc_int(trunc_int(std::cos(rad) * reach) + centre_x(m));
  *y = trunc_int(m->y1 + m->radius - trunc_int(std::sin(rad) * reach));
}

// The right end a label may reach: the gauge's width less the main shadow's thickness.
static int label_limit(gui_metrix *m) {
  return m->header.width - (m->main_attr >= 0 ? get_shad_attr(&m->header, m->shadow, 1) : 0);
}

// The label of a major tick, placed (the label font is there).
static metrix_label place_label(const gui_metrix *m, const metrix_tick &t, int limit) {
  const double cy = m->y1 + m->radius;
  const int L = m->grad_length, descent = m->label_font->font->descent;
  int ex, ey;
  tick_end(m, t.theta, L, &ex, &ey);
  metrix_label l;
  l.text = std::to_string(t.label);
  l.width = text_width(m->label_font, l.text.data(), static_cast<int>(l.text.size()));
  l.x = ex;
  l.baseline = ey - descent;
  if (t.theta > 80 && t.theta < 100) {
    l.x = ex - l.width / 2;
  } else if (t.theta >= 90) {
    l.x = ex - l.width;
  } else if (l.x + l.width > limit) {
    l.x = limit - l.width;
    const double reach = m->radius + L, dx = l.x - centre_x(m), under = reach * reach - dx * dx;
    l.baseline = trunc_int(cy - std::sqrt(std::max(under, 0.0))) - descent;
  }
  return l;
}

std::vector<metrix_label> metrix_labels(gui_metrix *m) {
  std::vector<metrix_label> labels;
  if (!m->label_font) return labels;
  const int limit = label_limit(m);
  for (const metrix_tick &t : metrix_ticks(m))
    if (t.major) labels.push_back(place_label(m, t, limit));
  return labels;
}

static void draw_graduations(gui_metrix *m) {
  GC gc = gc_of(m, m->main_attr, 1, __LINE__);
  if (!gc) return;
  Display *dpy = m->header.display;
  const int L = m->grad_length, minor = myrint(2.0 * L / 3);
  const int cy = trunc_int(m->y1 + m->radius);
  const int limit = label_limit(m);
  // Each label right after its tick, as a later tick may cross an earlier label.
  for (const metrix_tick &t : metrix_ticks(m)) {
    int ex, ey;
    tick_end(m, t.theta, t.major ? L : minor, &ex, &ey);
    XDrawLine(dpy, m->back, gc, m->header.width / 2, cy, ex, ey);
    if (!t.major || !m->label_font) continue;
    const metrix_label l = place_label(m, t, limit);
    draw_string(dpy, m->back, m->label_font, gc, l.x, l.baseline, l.text.data(), static_cast<int>(l.text.size()));
  }
}

static void draw_curve(gui_metrix *m) {
  GC fg = gc_of(m, m->main_attr, 1, __LINE__), bg = gc_of(m, m->main_attr, 2, __LINE__);
  if (!fg || !bg) return;
  Display *dpy = m->header.display;
  const int a1 = metrix_a1(m), span = metrix_a0(m) - a1;
  const int x = trunc_int(centre_x(m) - m->radius), y = trunc_int(m->y1), size = trunc_int(2 * m->radius);
  XFillArc(dpy, m->back, bg, x, y, static_cast<unsigned>(size), static_cast<unsigned>(size), (a1 - 2) * 64,
           (span + 4) * 64);
  set_line(m, fg, m->opt.curve_thick + 1, CapButt, JoinRound);
  XDrawArc(dpy, m->back, fg, x, y, static_cast<unsigned>(size), static_cast<unsigned>(size), a1 * 64, span * 64);
  reset_line(m, fg);
}

int metrix_zone_offset(const gui_metrix *m, uint32_t value) {
  const int span = metrix_a0(m) - metrix_a1(m);
  return static_cast<int>(span * (100 - static_cast<int64_t>(percent(m, value))) / 100);
}

void draw_metrix_zones(gui_metrix *m) {
  if (!m->built || empty_range(m)) return;  // no room: no band
  back_drawn(m);
  Display *dpy = m->header.display;
  const int a1 = metrix_a1(m), span = metrix_a0(m) - a1;
  const double r = m->radius - 2;
  const int x = trunc_int(centre_x(m) - r), y = trunc_int(m->y1 + 2), size = std::max(trunc_int(2 * r), 0);
  const int og = m->green_start != NONE ? metrix_zone_offset(m, m->green_start) : span;
  const int orr = m->red_start != NONE ? metrix_zone_offset(m, m->red_start) : 0;
  struct Band {
    int attr, kind, from, extent;
    bool drawn;
  };
  const Band bands[] = {{m->main_attr, 2, a1 + og, span - og, true},
                        {m->green_attr, 1, a1 + orr, og - orr, m->green_start != NONE},
                        {m->red_attr, 1, a1, orr, m->red_start != NONE}};
  for (const Band &b : bands) {
    if (!b.drawn || b.extent <= 0) continue;
    GC gc = gc_of(m, b.attr, b.kind, __LINE__);
    if (!gc) continue;
    set_line(m, gc, m->opt.curve_thick, CapButt, JoinRound);
    XDrawArc(dpy, m->back, gc, x, y, static_cast<unsigned>(size), static_cast<unsigned>(size), b.from * 64,
             b.extent * 64);
    reset_line(m, gc);
  }
  metrix_invalidate(m, trunc_int(m->x1), trunc_int(m->y1), trunc_int(m->x2) - trunc_int(m->x1),
                    trunc_int(m->y2) - trunc_int(m->y1));
  // The bands are wide lines on the circle: their ends stand out of the dial's box by
  // up to half the line's width, and the window must get them too.
  const int out = m->opt.curve_thick / 2 + 2;
  metrix_invalidate(m, x - out, y - out, size + 2 * out, size + 2 * out);
}

static int cell_width(const gui_metrix *m) {
  if (!m->digit_font) return 0;
  return text_width(m->digit_font, "0", 1) + 4;
}

std::string metrix_digit_text(gui_metrix *m, int cw) {
  char text[32];
  const int len = snprintf(text, sizeof text, "%d", static_cast<int>(m->digit));
  if (len > m->opt.nb_digits && cw > 0 && len * cw <= m->header.width) m->opt.nb_digits = len;
  const int n = std::max(m->opt.nb_digits, 0);
  snprintf(text, sizeof text, "%0*d", std::min(n, 20), static_cast<int>(m->digit));
  return std::string(text).substr(0, static_cast<size_t>(n));
}

// The row's box: its left, its width, the cell height.
static void digit_row(gui_metrix *m, int *x0, int *width, int *ch) {
  const XFontStruct *f = m->digit_font->font;
  *ch = f->ascent + f->descent + 2;
  *width = m->opt.nb_digits * cell_width(m);
  *x0 = m->header.width / 2 - *width / 2;
}

static void draw_digit_boxs(gui_metrix *m) {
  if (!m->digit_font) return;
  GC fg = gc_of(m, m->digit_attr, 1, __LINE__), bg = gc_of(m, m->digit_attr, 2, __LINE__),
     shade = gc_of(m, m->digit_attr, 7, __LINE__);
  if (!fg || !bg || !shade) return;
  metrix_digit_text(m, cell_width(m));  // widens the row for good when the number needs it
  Display *dpy = m->header.display;
  const Drawable d = m->back;
  int x0, width, ch;
  digit_row(m, &x0, &width, &ch);
  const int cw = cell_width(m), y0 = m->digit_top;
  XFillRectangle(dpy, d, bg, x0, y0, static_cast<unsigned>(width + 3), static_cast<unsigned>(ch));
  XDrawLine(dpy, d, fg, x0 + 2, y0, x0 + width + 2, y0);
  XDrawLine(dpy, d, fg, x0 + 2, y0 + ch - 1, x0 + width + 2, y0 + ch - 1);
  XDrawLine(dpy, d, shade, x0 + 2, y0 + 1, x0 + width + 2, y0 + 1);
  XDrawLine(dpy, d, shade, x0 + 2, y0 + ch - 2, x0 + width + 2, y0 + ch - 2);
  gui_object o = on_back(m);
  draw_shadow(&o, x0, y0 - 2, width + 5, ch + 4, m->main_attr, 4, 2, nullptr);
  static constexpr int heights[] = {0, 10, 25, 75, 90, 100};
  static constexpr int bows[] = {2, 1, 0, 1, 2};
  for (int k = 0; k <= m->opt.nb_digits; ++k) {
    const int x = x0 + k * cw;
    for (int s = 0; s < 5; ++s)
      XDrawLine(dpy, d, fg, x + bows[s], y0 + ch * heights[s] / 100, x + bows[s], y0 + ch * heights[s + 1] / 100);
    if (k == 0) XDrawLine(dpy, d, bg, x + 1, y0 + ch * 25 / 100, x + 1, y0 + ch * 75 / 100);
    if (k == m->opt.nb_digits) {
      XDrawLine(dpy, d, fg, x + 2, y0 + ch * 10 / 100, x + 2, y0 + ch * 90 / 100);
      XDrawLine(dpy, d, fg, x + 1, y0 + ch * 25 / 100, x + 1, y0 + ch * 75 / 100);
    }
  }
}

void draw_metrix_digits(gui_metrix *m) {
  if (!m->built || !m->digit_font) return;
  GC fg = gc_of(m, m->digit_attr, 1, __LINE__), bg = gc_of(m, m->digit_attr, 2, __LINE__);
  if (!fg || !bg) return;
  back_drawn(m);
  const int cw = cell_width(m);
  const std::string text = metrix_digit_text(m, cw);
  const XFontStruct *f = m->digit_font->font;
  int x0, width, ch;
  digit_row(m, &x0, &width, &ch);
  const int y0 = m->digit_top;
  for (size_t k = 0; k < text.size(); ++k) {
    const int cell = x0 + static_cast<int>(k) * cw;
    XFillRectangle(m->header.display, m->back, bg, cell + 3, y0 + 2, static_cast<unsigned>(std::max(cw - 3, 0)),
                   static_cast<unsigned>(std::max(f->ascent + f->descent - 2, 0)));
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < f->min_char_or_byte2 || c > f->max_char_or_byte2) continue;  // the font lacks it
    const int chw = text_width(m->digit_font, &text[k], 1);
    draw_string(m->header.display, m->back, m->digit_font, fg, cell + cw / 2 - chw / 2 + 1, y0 + f->ascent + 1,
                &text[k], 1);
  }
  metrix_invalidate(m, x0, y0, static_cast<int>(text.size()) * cw, ch);
}

bool metrix_rivet_box(gui_metrix *m, int *x, int *y, int *width, int *height) {
  gui_image *img = find_image(&m->header, "rivet", -1, -1);
  if (!img) return false;
  const int thick = m->main_attr >= 0 ? get_shad_attr(&m->header, m->shadow, 1) : 0;
  const int panel = m->header.height - m->panel_top - thick;
  *x = (m->header.width - img->width) / 2;
  *y = m->panel_top + (panel - img->height) / 2;
  *width = img->width;
  *height = img->height;
  return true;
}

static void draw_vis_panel(gui_metrix *m) {
  GC bg = gc_of(m, m->panel_attr, 2, __LINE__);
  if (!bg) return;
  Display *dpy = m->header.display;
  XFillRectangle(dpy, m->back, bg, 0, m->panel_top, static_cast<unsigned>(m->header.width),
                 static_cast<unsigned>(std::max(m->header.height - m->panel_top, 0)));
  int x, y, w, h;
  if (!metrix_rivet_box(m, &x, &y, &w, &h)) {
    OKU_LOG(10, 1007, 0, "Assertion failed: gmetrix, line %d", __LINE__);
    return;
  }
  gui_image *img = find_image(&m->header, "rivet", -1, -1);
  GC gc = gc_of(m, m->panel_attr, 1, __LINE__);
  if (!gc) return;
  // Through the image's mask, into the back image.
  XSetClipMask(dpy, gc, img->mask);
  XSetClipOrigin(dpy, gc, x, y);
  if (img->pixmap)
    XCopyArea(dpy, img->pixmap, m->back, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), x, y);
  else
    XFillRectangle(dpy, m->back, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSetClipMask(dpy, gc, None);
  XSetClipOrigin(dpy, gc, 0, 0);
}

void precalculate_locations(gui_metrix *m) {
  const int a1 = metrix_a1(m), a0 = metrix_a0(m), span = a0 - a1;
  const double cx = centre_x(m), cy = m->y1 + m->radius;
  m->needle_cx = m->header.width / 2;
  m->needle_cy = trunc_int(cy);
  const int tip_radius = trunc_int(m->radius) + myrint(2.0 * m->grad_length / 3) / 2;
  const int t = m->opt.needle_thick;
  double theta = a0;
  int last = 0, lowest_tip = 0;
  for (int k = 0; k < METRIX_LOCATIONS; ++k) {
    bool end = false;
    if (theta <= a1) {
      theta = a1;
      end = true;
    }
    const double rad = theta / DEG;
    metrix_location &l = m->locations[k];
    l.tip_x = static_cast<int16_t>(trunc_int(trunc_int(std::cos(rad) * tip_radius) + cx));
    l.tip_y = static_cast<int16_t>(trunc_int(cy - trunc_int(std::sin(rad) * tip_radius)));
    lowest_tip = std::max(lowest_tip, static_cast<int>(l.tip_y));
    last = k;
    if (end) break;
    theta -= static_cast<double>(span) / METRIX_LOCATIONS;
  }
  // The needle turns about the dial's centre and its foot is where it crosses the
  // panel's top. In a gauge taller than its scale is wide the centre lies above the
  // panel: the foot is then the centre itself, so that the needle never runs on
  // through the centre and out of its dial; and when the digit counter could not be
  // moved under the centre, the foot is raised above it, so that neither the needle
  // nor its shadow (offset by the thickness, with round caps) reaches its frame.
  int foot = m->panel_top;
  if (m->needle_cy < foot) {
    foot = m->needle_cy;
    const int clear_of_counter = m->digit_top - 2 - t - (t + 1) / 2 - 1;
    if (clear_of_counter < foot && clear_of_counter > lowest_tip) foot = clear_of_counter;
  }
  for (int k = 0; k <= last; ++k) {
    metrix_location &l = m->locations[k];
    const int tip_x = l.tip_x, tip_y = l.tip_y;
    const int dy = m->needle_cy - tip_y;
    // A needle level with its centre never crosses the panel's top: its base is
    // taken under the centre.
    const int base_x = dy != 0 ? trunc_int(m->needle_cx - static_cast<double>(m->needle_cy - foot) *
                                                              (m->needle_cx - tip_x) / dy)
                               : m->needle_cx;
    l.base_x = static_cast<int16_t>(base_x);
    l.base_y = static_cast<int16_t>(foot);
  }
  // Positions after an early end repeat the last one.
  for (int k = last + 1; k < METRIX_LOCATIONS; ++k) m->locations[k] = m->locations[last];
  if (!m->header.display) return;
  Display *dpy = m->header.display;
  if (m->save_under) XFreePixmap(dpy, m->save_under);
  m->save_width = static_cast<int16_t>(std::max(m->header.width, 1));
  m->save_height = static_cast<int16_t>(std::max(m->header.height, 1));
  m->save_under = XCreatePixmap(dpy, m->header.window, static_cast<unsigned>(m->save_width),
                                static_cast<unsigned>(m->save_height),
                                static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
  if (GC bg = gc_of(m, m->main_attr, 2, __LINE__))
    XFillRectangle(dpy, m->save_under, bg, 0, 0, static_cast<unsigned>(m->save_width),
                   static_cast<unsigned>(m->save_height));
}

void metrix_new_back(gui_metrix *m) {
  Display *dpy = m->header.display;
  if (!dpy) return;
  m->needle_left = m->needle_alone = false;  // the old picture goes with its pixmap
  m->save_stale = true;
  if (m->back) XFreePixmap(dpy, m->back);
  m->back = XCreatePixmap(dpy, m->header.window, static_cast<unsigned>(std::max(m->header.width, 1)),
                          static_cast<unsigned>(std::max(m->header.height, 1)),
                          static_cast<unsigned>(DefaultDepth(dpy, DefaultScreen(dpy))));
  m->built = false;
  m->state &= static_cast<int16_t>(~METRIX_NEEDLE_DRAWN);
  // Blank until the first range setting draws the picture.
  if (GC bg = gc_of(m, m->main_attr, 2, __LINE__))
    XFillRectangle(dpy, m->back, bg, 0, 0, static_cast<unsigned>(m->header.width),
                   static_cast<unsigned>(m->header.height));
}

// The needle's own contexts, copied from its attribute's with the line attributes
// and the clip of the needle region set once: a step changes no context. The copy
// context is the main attribute's, without graphics exposures: a copy from a pixmap
// never has an obscured part to report, and each copy would otherwise bring one
// NoExpose event back (three per step).
static void make_needle_gcs(gui_metrix *m) {
  Display *dpy = m->header.display;
  GC fg = gc_of(m, m->needle_attr, 1, __LINE__), bg = gc_of(m, m->needle_attr, 2, __LINE__);
  for (auto [from, to] : {std::pair{fg, &m->needle_gc}, std::pair{bg, &m->needle_shadow_gc}}) {
    if (*to) XFreeGC(dpy, *to);
    *to = nullptr;
    if (!from) continue;
    *to = XCreateGC(dpy, m->back, 0, nullptr);
    XCopyGC(dpy, from, GCForeground | GCBackground | GCFunction | GCPlaneMask, *to);
    XSetLineAttributes(dpy, *to, static_cast<unsigned>(m->opt.needle_thick), LineSolid, CapRound, JoinRound);
    XSetRegion(dpy, *to, m->needle_clip);
  }
  if (m->copy_gc) XFreeGC(dpy, m->copy_gc);
  m->copy_gc = nullptr;
  if (GC main = gc_of(m, m->main_attr, 1, __LINE__)) {
    m->copy_gc = XCreateGC(dpy, m->back, 0, nullptr);
    XCopyGC(dpy, main, GCForeground | GCBackground | GCFunction | GCPlaneMask, m->copy_gc);
    XSetGraphicsExposures(dpy, m->copy_gc, False);
  }
}

// The context of the copies out of the back and save-under images.
static GC copy_gc_of(gui_metrix *m, int line) { return m->copy_gc ? m->copy_gc : gc_of(m, m->main_attr, 1, line); }

// In a gauge taller than its scale is wide the dial's centre, about which the
// needle turns, lies above the visual panel and may fall on the digit counter: the
// counter then goes just under the centre, clear of the needle's foot and of its
// shadow (offset by the thickness, with round caps), when it fits there above the
// panel.
static void counter_under_centre(gui_metrix *m) {
  if (!m->digit_font) return;
  const int cy = trunc_int(m->y1 + m->radius), t = m->opt.needle_thick;
  if (cy >= m->panel_top) return;
  int x0, width, ch;
  digit_row(m, &x0, &width, &ch);
  const int clear = cy + t + (t + 1) / 2 + 4;
  if (m->digit_top < clear && clear + ch + 2 <= m->panel_top) m->digit_top = clear;
}

void make_metrix_back(gui_metrix *m) {
  Display *dpy = m->header.display;
  if (!dpy || !m->back) return;
  back_drawn(m);
  const int w = m->header.width, h = m->header.height;
  get_metrix_geom(m, w, h);
  counter_under_centre(m);
  m->state &= static_cast<int16_t>(~METRIX_NEEDLE_DRAWN);
  GC bg = gc_of(m, m->main_attr, 2, __LINE__);
  if (!bg) return;
  XFillRectangle(dpy, m->back, bg, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  m->built = true;
  draw_graduations(m);
  draw_curve(m);
  draw_digit_boxs(m);
  if (!m->needle_clip) m->needle_clip = XCreateRegion();
  XRectangle clip{0, 0, static_cast<unsigned short>(w), static_cast<unsigned short>(std::max(m->panel_top, 0))};
  Region fresh = XCreateRegion();
  XUnionRectWithRegion(&clip, fresh, fresh);
  XDestroyRegion(m->needle_clip);
  m->needle_clip = fresh;
  make_needle_gcs(m);
  draw_vis_panel(m);
  gui_object o = on_back(m);
  const int thick = get_shad_attr(&m->header, m->shadow, 1);
  draw_shadow(&o, 0, 0, w, h, m->main_attr, get_shad_attr(&m->header, m->shadow, 2), thick, nullptr);
  draw_shadow(&o, thick, m->panel_top, w - 2 * thick, h - m->panel_top - thick, m->panel_attr, 5, 2, nullptr);
  precalculate_locations(m);
}

int metrix_needle_index(const gui_metrix *m) {
  const uint64_t index = percent(m, m->shown) * 199 / 100;
  return static_cast<int>(std::min<uint64_t>(index, 199));
}

void draw_metrix_needle(gui_metrix *m) {
  GC fg = nullptr, shadow = nullptr, copy = nullptr;
  if (m->built && m->save_under) fg = m->needle_gc, shadow = m->needle_shadow_gc, copy = copy_gc_of(m, __LINE__);
  if (!fg || !shadow || !copy) {
    put_needle_background(m);
    return;
  }
  Display *dpy = m->header.display;
  const int index = metrix_needle_index(m);
  if (m->needle_left && m->needle_index == index) {
    // Back where it was cleared, over the same background: the back image shows it
    // already, and the saved rectangle is the same.
    m->needle_left = false;
    m->state |= METRIX_NEEDLE_DRAWN;
    metrix_invalidate(m, m->needle_x, m->needle_y, m->needle_width, m->needle_height);
    return;
  }
  put_needle_background(m);
  const metrix_location &l = m->locations[index];
  const int t = m->opt.needle_thick;
  int x = std::min(l.tip_x, l.base_x) - 5;
  if (l.tip_x < l.base_x - t) x -= t;
  const int y = l.tip_y - 5;
  const int width = std::abs(l.tip_x - l.base_x) + 10 + 2 * t, height = l.base_y - l.tip_y + 10 + 2 * t;
  m->needle_x = static_cast<int16_t>(std::max(x, 0));
  m->needle_y = static_cast<int16_t>(std::max(y, 0));
  m->needle_width = static_cast<uint16_t>(std::max(width, 0));
  m->needle_height = static_cast<uint16_t>(std::max(height, 0));
  // A needle drawn over another, or over anything drawn since the last needle: what
  // lies under it now is the back image as it stands.
  if (m->save_stale || (m->state & METRIX_NEEDLE_DRAWN)) {
    XCopyArea(dpy, m->back, m->save_under, copy, 0, 0, static_cast<unsigned>(m->save_width),
              static_cast<unsigned>(m->save_height), 0, 0);
    m->save_stale = false;
  }
  for (auto [gc, off] : {std::pair{shadow, t}, std::pair{fg, 0}})
    XDrawLine(dpy, m->back, gc, l.base_x + off, l.base_y + off, l.tip_x + off, l.tip_y + off);
  m->state |= METRIX_NEEDLE_DRAWN;
  m->needle_index = static_cast<int16_t>(index);
  m->needle_alone = true;
  metrix_invalidate(m, m->needle_x, m->needle_y, m->needle_width, m->needle_height);
}

void i_clear_metrix_needle(gui_metrix *m) {
  m->needle_left = false;
  if (!m->save_under || !m->back) return;
  GC copy = copy_gc_of(m, __LINE__);
  if (!copy) return;
  XCopyArea(m->header.display, m->save_under, m->back, copy, m->needle_x, m->needle_y, m->needle_width,
            m->needle_height, m->needle_x, m->needle_y);
  m->state &= static_cast<int16_t>(~METRIX_NEEDLE_DRAWN);
}

void clear_metrix_needle(gui_metrix *m) {
  if (!(m->state & METRIX_NEEDLE_DRAWN)) return;
  if (m->needle_alone) {
    // Put back only when the needle is drawn elsewhere or the image is used.
    m->needle_left = true;
    m->state &= static_cast<int16_t>(~METRIX_NEEDLE_DRAWN);
  } else {
    i_clear_metrix_needle(m);
  }
  metrix_invalidate(m, m->needle_x, m->needle_y, m->needle_width, m->needle_height);
}

void metrix_invalidate(gui_metrix *m, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (!m->invalid) m->invalid = XCreateRegion();
  XRectangle r{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
               static_cast<unsigned short>(height)};
  XUnionRectWithRegion(&r, m->invalid, m->invalid);
}

void metrix_refresh_invalid(gui_metrix *m) {
  put_needle_background(m);
  if (!m->invalid || XEmptyRegion(m->invalid)) return;
  XRectangle box;
  XClipBox(m->invalid, &box);
  GC gc = m->back && m->header.display ? copy_gc_of(m, __LINE__) : nullptr;
  if (gc)
    XCopyArea(m->header.display, m->back, m->header.window, gc, box.x, box.y, box.width, box.height, box.x, box.y);
  XDestroyRegion(m->invalid);
  m->invalid = XCreateRegion();
}
