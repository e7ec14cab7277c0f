#include "testsupport/screen_shots.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "testsupport/x_pixels.h"

namespace xtest {
std::vector<std::string> screen_names(const std::string &rsc_path) {
  std::ifstream in(rsc_path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  static const std::regex block(R"((^|\n)SCREEN \{\s*NAME (\w+))");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), block); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[2]);
  return out;
}

Window parent_of(Display *d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n) && kids) XFree(kids);
  return parent;
}

Window top_level(Display *d, Window w) {
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

// The part of the top-level window holding `w` that lies on the display, in root
// coordinates; an empty one when nothing shows.
static XRectangle on_display(Display *d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, top_level(d, w), &a)) return {};
  const int x = std::max(0, a.x), y = std::max(0, a.y);
  const int right = std::min(a.x + a.width, DisplayWidth(d, DefaultScreen(d)));
  const int bottom = std::min(a.y + a.height, DisplayHeight(d, DefaultScreen(d)));
  if (right <= x || bottom <= y) return {};
  return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(right - x),
          static_cast<unsigned short>(bottom - y)};
}

static Image top_level_picture(Display *d, Window w) {
  const XRectangle r = on_display(d, w);
  if (r.width == 0) return {};
  return grab(d, DefaultRootWindow(d), r.x, r.y, r.width, r.height);
}

bool write_top_level(Display *d, Window w, const std::string &path) {
  const Image img = top_level_picture(d, w);
  return img.width > 0 && write_ppm(path, img);
}

bool wait_drawn(Display *d, Window w, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  Image before = top_level_picture(d, w);
  while (std::chrono::steady_clock::now() < end) {
    // The program draws in its own time: a look every 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Image now = top_level_picture(d, w);
    if (now.width > 0 && now.width == before.width && now.height == before.height && now.rgb == before.rgb) return true;
    before = std::move(now);
  }
  return false;
}

std::vector<Shown> viewable_children(Display *d, Window w) {
  std::vector<Shown> out;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
      out.push_back({kids[i], a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
  }
  if (kids) XFree(kids);
  return out;
}

// Whether the box (in its holder's coordinates) leaves a holder of that size, kept
// `off` pixels off each of its edges.
static bool leaves(const Shown &k, int width, int height, int off = 0) {
  return k.x < off || k.y < off || k.x + k.width > width - off || k.y + k.height > height - off;
}

// "<window> at x,y wxh <how> ... of WxH": a window outside what holds it.
static std::string outside(const WindowNamer &name_of, const Shown &k, const std::string &how,
                           const std::string &holder, int width, int height) {
  std::ostringstream s;
  s << name_of(k.window) << " at " << k.x << "," << k.y << " " << k.width << "x" << k.height << " " << how << " "
    << holder << " of " << width << "x" << height;
  return s.str();
}

// Each viewable window below `w`, at any depth, inside the one that holds it: a
// control's own parts (a list's lines, its scroll bar) are cut where they leave it.
static void parts_inside(Display *d, Window w, int width, int height, const WindowNamer &name_of,
                         std::vector<std::string> &faults) {
  for (const Shown &k : viewable_children(d, w)) {
    if (leaves(k, width, height)) faults.push_back(outside(name_of, k, "leaves", name_of(w), width, height));
    parts_inside(d, k.window, k.width, k.height, name_of, faults);
  }
}

std::vector<std::string> layout_faults(Display *d, Window screen, const WindowNamer &name_of, const InTurn &in_turn,
                                       int border) {
  std::vector<std::string> faults;
  XWindowAttributes sa;
  if (!XGetWindowAttributes(d, screen, &sa)) return {"the screen's window is gone"};
  // The screen's window, and each window that holds it up to the top level, lies
  // inside the one that holds it; the top level lies on the display.
  for (Window w = screen;;) {
    XWindowAttributes a, pa;
    const Window p = parent_of(d, w);
    if (!p || !XGetWindowAttributes(d, w, &a) || !XGetWindowAttributes(d, p, &pa)) break;
    const Shown box{w, a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
    if (leaves(box, pa.width, pa.height))
      faults.push_back(outside(name_of, box, "is cut by",
                               p == DefaultRootWindow(d) ? std::string("the display") : name_of(p), pa.width,
                               pa.height));
    if (p == DefaultRootWindow(d)) break;
    w = p;
  }
  const std::vector<Shown> kids = viewable_children(d, screen);
  // Inside the screen's border with a line of the screen between: a control laid on
  // the border loses its own edge in it.
  const int off = border > 0 ? border + 1 : 0;
  for (const Shown &k : kids)
    if (leaves(k, sa.width, sa.height, off))
      faults.push_back(outside(name_of, k, "leaves", "the screen", sa.width, sa.height) +
                       (border > 0 ? " inside its border of " + std::to_string(border) : ""));
  for (const Shown &k : kids) parts_inside(d, k.window, k.width, k.height, name_of, faults);
  for (size_t i = 0; i < kids.size(); ++i)
    for (size_t j = i + 1; j < kids.size(); ++j) {
      const Shown &p = kids[i], &q = kids[j];
      const int ow = std::min(p.x + p.width, q.x + q.width) - std::max(p.x, q.x);
      const int oh = std::min(p.y + p.height, q.y + q.height) - std::max(p.y, q.y);
      if (ow <= 1 || oh <= 1) continue;
      const std::string a = name_of(p.window), b = name_of(q.window);
      if (!in_turn || !in_turn(a, b)) faults.push_back(a + " and " + b + " overlap");
    }
  return faults;
}
}  // namespace xtest
