/*
 * Draws arrows as X rectangles or as one filled polygon. For the bevelled kind, build_up describes
 * an upward arrow as rectangles sorted into three shared lists, and draw_arrow turns them to the
 * wanted direction, moves them into place and fills each list with its context. The lists are
 * static, so they hold one arrow at a time and must be emptied before each build.
 */
#include "guikit/garrow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "guikit/greport.h"

// The light edge, face and dark edge of the last arrow; kept between calls so that
// redrawing allocates nothing.
static std::vector<XRectangle> top, cent, bot;

static void add(std::vector<XRectangle> &v, int x, int y, int w, int h) {
  v.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
               static_cast<unsigned short>(h)});
}

// The upward arrow in rows of two lines, from its base up.
static void build_up(int s, int ox, int oy, int direction) {
  const bool lit_apex = direction == ARROW_UP || direction == ARROW_LEFT;
  for (int k = 0;; ++k) {
    const int X = ox + 1 + k, n = s - 2 * k, Y = oy + s - 1 - 2 * k;
    if (n < 1) return;
    if (n == 1) {
      add(top, X, Y + 1, 1, 1);
      return;
    }
    if (n == 2) {
      if (lit_apex || s == 2) {
        add(top, X, Y, 2, 1);
        add(top, X, Y + 1, 1, 1);
        add(bot, X + 1, Y + 1, 1, 1);
      }
      return;
    }
    // The base row is dark except at its left corner; the rows above are light on the left and
    // dark on the right.
    if (k == 0) {
      add(top, X, Y, 2, 1);
      if (lit_apex) {
        add(top, X, Y + 1, 1, 1);
        add(bot, X + 1, Y + 1, 1, 1);
      } else {
        add(bot, X, Y + 1, 2, 1);
      }
      add(bot, X + 2, Y, n - 2, 2);
      continue;
    }
    add(top, X, Y, 2, 2);
    if (n == 3) {
      add(bot, X + 2, Y, 1, 2);
    } else {
      add(bot, X + n - 2, Y, 2, 2);
    }
    if (n > 4) add(cent, X + 2, Y, n - 4, 2);
  }
}

void draw_arrow(gui_object *obj, int x, int y, int width, int height, int relief, int direction, GC light, GC dark,
                GC face) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && face && (!relief || (light && dark)));
  // Two pixels less leave a margin of one on each side; a rectangle under 3 pixels either way gets
  // no arrow.
  const int s = std::min(width, height) - 2;
  if (s < 1) return;
  int ox = width > height ? (width - height) / 2 : 0, oy = height > width ? (height - width) / 2 : 0;
  const bool transposed = direction == ARROW_LEFT || direction == ARROW_RIGHT;
  // The later swap of x and y exchanges the centring offsets too, so they are exchanged here
  // first.
  if (transposed) std::swap(ox, oy);
  top.clear(), cent.clear(), bot.clear();
  build_up(s, ox, oy, direction);
  // Down and right are the up and left arrows mirrored through the centre, which would put the
  // light edge at the lower right; swapping the lists keeps it at the upper left.
  if (direction == ARROW_DOWN || direction == ARROW_RIGHT) std::swap(top, bot);
  for (auto *v : {&top, &cent, &bot}) {
    for (XRectangle &r : *v) {
      if (transposed) {
        std::swap(r.x, r.y);
        std::swap(r.width, r.height);
      }
      if (direction == ARROW_DOWN || direction == ARROW_RIGHT) {
        r.x = static_cast<short>(width - r.x - r.width);
        r.y = static_cast<short>(height - r.y - r.height);
      }
      r.x = static_cast<short>(r.x + x);
      r.y = static_cast<short>(r.y + y);
    }
  }
  auto fill = [obj](GC gc, std::vector<XRectangle> &v) {
    if (!v.empty()) XFillRectangles(obj->display, obj->window, gc, v.data(), static_cast<int>(v.size()));
  };
  fill(relief ? light : face, top);
  fill(relief ? dark : face, bot);
  fill(face, cent);
}

void draw_onecolor_arrow(gui_object *obj, int x, int y, int width, int height, GC gc, int direction) {
  if (gui_display_gone) return;  // no request on a lost connection
  GUI_ASSERT(obj && obj->display && gc);
  if (direction != ARROW_DOWN && direction != ARROW_UP) return;
  const int right = x + width - 1, bottom = y + height - 1, m = x + width / 2;
  const int base = direction == ARROW_UP ? bottom : y, apex = direction == ARROW_UP ? y : bottom;
  std::vector<XPoint> pts = {{static_cast<short>(x), static_cast<short>(base)},
                             {static_cast<short>(right), static_cast<short>(base)},
                             {static_cast<short>(m), static_cast<short>(apex)}};
  // An even width has no middle column, so the tip is two pixels wide: for width 8, columns 3 and
  // 4.
  if (width % 2 == 0) pts.push_back({static_cast<short>(m - 1), static_cast<short>(apex)});
  pts.push_back(pts.front());
  XFillPolygon(obj->display, obj->window, gc, pts.data(), static_cast<int>(pts.size()), Convex, CoordModeOrigin);
  // A polygon fill leaves out pixels on its right and lower boundary; the outline adds them, and
  // needs the repeated first point to close.
  XDrawLines(obj->display, obj->window, gc, pts.data(), static_cast<int>(pts.size()), CoordModeOrigin);
}
