// The gauge: one needle step (the saved background put back, the needle drawn, the
// invalid box copied to the window) against the plain copy of the whole gauge from
// its back image to the window with the same context, in the same run on a private
// Xvfb; and the CPU time of a step. Goal: a step costs at most half the full copy.
// Also shown: the share of the gauge the refreshed box covers, the floor that the
// step's five requests cost when each touches one pixel only, the cost of the
// needle's two wide lines alone, and steps that each move the needle to another
// position (a fast swing), against the same full copy.
#include "bench/widget_bench_world.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/bench_support.h"
#include "bench/table_row.h"
#include "guikit/gattr.h"
#include "guikit/glib.h"
#include "guiwidgets/gmetrix.h"

namespace {
constexpr int kSteps = 4000;
constexpr int kRounds = 7;

using benchsupport::median;

void dot(const char *name, int x, int y) {
  auto *d = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
  d->x1 = d->x2 = static_cast<int16_t>(x);
  d->y1 = d->y2 = static_cast<int16_t>(y);
}
}  // namespace

int main() {
  benchsupport::WidgetWorld world("METRIX", {"MAIN", "DIGITS", "REDZONE", "GREENZONE", "BLUEZONE", "VIS_PANEL", "NEEDLE"});
  dot("g1", 1, 1);
  dot("g2", 45, 26);  // about 400 by 300 pixels
  if (!open_metrix("gauge", "bench", "gauge_lst", "g1", "g2")) {
    std::fprintf(stderr, "gauge not opened\n");
    return 1;
  }
  auto *m = reinterpret_cast<gui_metrix *>(name_to_object("gauge", 0));
  metrix_setall("gauge", 0, 0, 1000, 200, 123456, 200, 800);
  XSync(world.dpy, False);
  // The gauge's own copy context (no exposure events), as its steps use it.
  GC gc = m->copy_gc ? m->copy_gc : get_gc(&m->header, m->main_attr, 1);
  std::vector<double> step_s, copy_s, cpu_s, floor_s, lines_s, move_s;
  double box_share = 0;
  for (int r = 0; r < kRounds; ++r) {
    double step = 0, cpu = 0, copy = 0, move = 0;
    benchsupport::in_turns(r, {
        [&] {
          const std::clock_t c0 = std::clock();
          auto t0 = std::chrono::steady_clock::now();
          for (int i = 0; i < kSteps; ++i) {
            clear_metrix_needle(m);
            // The needle sweeps the scale to and fro by small moves, as the damped motion does.
            const int phase = i % 2000;
            m->shown = static_cast<uint32_t>(phase < 1000 ? phase : 1999 - phase);
            draw_metrix_needle(m);
            if (r == 0) {
              XRectangle box;
              XClipBox(m->invalid, &box);
              box_share +=
                  static_cast<double>(box.width) * box.height / (static_cast<double>(m->header.width) * m->header.height);
            }
            metrix_refresh_invalid(m);
          }
          XSync(world.dpy, False);
          step = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kSteps;
          cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / kSteps;
        },
        [&] {
          auto t1 = std::chrono::steady_clock::now();
          for (int i = 0; i < kSteps; ++i)
            XCopyArea(world.dpy, m->back, m->header.window, gc, 0, 0, static_cast<unsigned>(m->header.width),
                      static_cast<unsigned>(m->header.height), 0, 0);
          XSync(world.dpy, False);
          copy = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count() / kSteps;
        },
        [&] {
          auto t1 = std::chrono::steady_clock::now();
          for (int i = 0; i < kSteps; ++i) {
            clear_metrix_needle(m);
            // One percent of the range a step: a new position each time.
            const int phase = i % 200;
            m->shown = static_cast<uint32_t>(10 * (phase < 100 ? phase : 199 - phase));
            draw_metrix_needle(m);
            metrix_refresh_invalid(m);
          }
          XSync(world.dpy, False);
          move = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count() / kSteps;
        }});
    auto t2 = std::chrono::steady_clock::now();
    // The same five requests as a step (two copies between the images, two lines, one
    // copy to the window), each on one pixel.
    for (int i = 0; i < kSteps; ++i) {
      XCopyArea(world.dpy, m->save_under, m->back, gc, 0, 0, 1, 1, 0, 0);
      XCopyArea(world.dpy, m->back, m->save_under, gc, 0, 0, 1, 1, 0, 0);
      XDrawPoint(world.dpy, m->back, gc, 0, 0);
      XDrawPoint(world.dpy, m->back, gc, 0, 0);
      XCopyArea(world.dpy, m->back, m->header.window, gc, 0, 0, 1, 1, 0, 0);
    }
    XSync(world.dpy, False);
    auto t3 = std::chrono::steady_clock::now();
    floor_s.push_back(std::chrono::duration<double>(t3 - t2).count() / kSteps);
    // The needle's shadow and needle lines (width NEEDLE_THICK, round caps, clipped) at
    // the positions the steps drew them.
    for (int i = 0; i < kSteps; ++i) {
      const int phase = i % 2000;
      m->shown = static_cast<uint32_t>(phase < 1000 ? phase : 1999 - phase);
      const metrix_location &l = m->locations[metrix_needle_index(m)];
      const int t = m->opt.needle_thick;
      XDrawLine(world.dpy, m->back, m->needle_shadow_gc, l.base_x + t, l.base_y + t, l.tip_x + t, l.tip_y + t);
      XDrawLine(world.dpy, m->back, m->needle_gc, l.base_x, l.base_y, l.tip_x, l.tip_y);
    }
    XSync(world.dpy, False);
    auto t4 = std::chrono::steady_clock::now();
    lines_s.push_back(std::chrono::duration<double>(t4 - t3).count() / kSteps);
    step_s.push_back(step);
    copy_s.push_back(copy);
    cpu_s.push_back(cpu);
    move_s.push_back(move);
  }
  const double step = median(step_s), copy = median(copy_s), cpu = median(cpu_s), floor = median(floor_s),
               lines = median(lines_s), move = median(move_s);
  std::printf("needle step of a %dx%d gauge: %.1f us (CPU %.1f us) against the full copy %.1f us, ratio %.2f "
              "(goal at most 0.5)\n",
              m->header.width, m->header.height, step * 1e6, cpu * 1e6, copy * 1e6, step / copy);
  std::printf("  the refreshed box covers %.1f%% of the gauge on average; the step's five requests on one pixel "
              "each cost %.1f us (ratio %.2f to the full copy)\n",
              100 * box_share / kSteps, floor * 1e6, floor / copy);
  std::printf("  the needle's two wide lines alone: %.1f us (ratio %.2f to the full copy)\n", lines * 1e6,
              lines / copy);
  std::printf("  steps that each move the needle to another position: %.1f us (ratio %.2f to the full copy)\n",
              move * 1e6, move / copy);
  benchsupport::table_row("gauge needle step", step * 1e6, copy * 1e6, "us", step / copy, "at most 0.5");
  return 0;
}
