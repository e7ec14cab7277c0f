// What the selection list costs to draw, on a private Xvfb: lists of 1,000, 10,000
// and 100,000 elements with the current element in the middle, (a) one full redraw
// (the exposure of the whole list window through its procedure) and (b) one move
// of the current element by one line (the Down and Up keys in turn, the motion
// messages posted; their delivery is timed apart), each against drawing the same visible lines with plain
// XDrawString into a bare window of the same size on a connection of its own. The
// two sides alternate in pairs; the median ratio of the pairs is printed. Goals: a
// full redraw within twice the plain drawing, and the same times for 1,000 and
// 100,000 elements.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/list_lines.h"

namespace {
using benchsupport::median;
using benchsupport::must;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 100;  // redraws or moves per timed run
constexpr int kSizes[] = {1000, 10000, 100000};

std::map<std::string, std::vector<double>> ratios;   // "<what>/<size>"
std::map<std::string, std::vector<double>> seconds;  // per operation

struct World : benchsupport::WidgetWorld {
  std::map<int, gui_sellist *> lists;
  Window bare_window = 0;
  GC bare_gc = nullptr;
  XFontStruct *bare_font = nullptr;
  std::vector<std::string> bare_lines;
  int line_height = 0, visible = 0, height = 0;

  World() : WidgetWorld("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"}) {
    // One list per size side by side, each 32 grid units wide and 70 half lines high.
    int column = 0;
    for (int n : kSizes) {
      const std::string name = "list" + std::to_string(n), d1 = name + "_d1", d2 = name + "_d2";
      dot(d1.c_str(), column * 33, 0);
      dot(d2.c_str(), column * 33 + 31, 69);
      plist *list = create_list(name.c_str());
      xlmodprop(list, "NOSORT", "1");  // already in order: the set-up stays short
      plist_elem *last = nullptr;
      for (int k = 0; k < n; ++k) {
        char text[64];
        std::snprintf(text, sizeof text, "element %06d of the list, with some more text", k);
        last = xpielem(last, list);
        xmodaddprop(last, "NAME", text);
      }
      const std::string frame = name + "_sl";
      must(open_sellist(frame.c_str(), "bench", name.c_str(), d1.c_str(), d2.c_str(), 1) == -1, "open_sellist");
      plist_elem *middle = list->elems;
      for (int k = 0; k < n / 2; ++k) middle = middle->next;
      must(sellist_setcurelem(frame.c_str(), middle) == -1, "current element");
      lists[n] = reinterpret_cast<gui_sellistmain *>(name_to_object(frame.c_str(), 0))->list_window;
      ++column;
    }
    gui_sellist *w = lists[kSizes[0]];
    line_height = w->line_height;
    height = w->header.height;
    visible = (height + line_height - 1) / line_height;
    // The same visible lines for the plain client.
    int first = w->first_visible;
    for (int k = 0; k < visible; ++k) {
      char text[64];
      std::snprintf(text, sizeof text, "element %06d of the list, with some more text", first + k);
      bare_lines.push_back(text);
    }
    bare_font = XLoadQueryFont(bare, "fixed");
    must(bare_font != nullptr, "font");
    bare_window = XCreateSimpleWindow(bare, DefaultRootWindow(bare), 1000, 0, static_cast<unsigned>(w->header.width),
                                      static_cast<unsigned>(height), 0, 0, 0xFFFFFF);
    XMapRaised(bare, bare_window);
    XGCValues v{};
    v.foreground = 0;
    v.font = bare_font->fid;
    bare_gc = XCreateGC(bare, bare_window, GCForeground | GCFont, &v);
    XSync(bare, False);
    XSync(dpy, False);
    drain();
  }

  static void dot(const char *name, int x, int y) {
    auto *d = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
    must(d != nullptr, "dot");
    d->x1 = d->x2 = static_cast<int16_t>(x);
    d->y1 = d->y2 = static_cast<int16_t>(y);
  }

  // Whatever the toolkit's queues hold, handled: events and posted messages.
  void drain() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(root, &now);
  }

  double plain_run() {
    auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      XClearWindow(bare, bare_window);
      for (int k = 0; k < visible; ++k)
        XDrawString(bare, bare_window, bare_gc, 2, k * line_height + bare_font->ascent, bare_lines[k].data(),
                    static_cast<int>(bare_lines[k].size()));
      XSync(bare, False);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRounds;
  }

  double redraw_run(gui_sellist *w) {
    gui_xevent ev{};
    ev.box_width = static_cast<int16_t>(w->header.width);
    ev.box_height = static_cast<int16_t>(w->header.height);
    auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      sel_proc(&w->header, GM_EXPOSE, nullptr, &w->header, 0, reinterpret_cast<intptr_t>(&ev));
      XSync(dpy, False);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRounds;
  }

  // The move itself, the motion message posted; its delivery (which finds the
  // element of the element text in the list, in the toolkit's message delivery) is
  // timed apart into *deliver.
  double move_run(gui_sellist *w, double *deliver) {
    gui_xevent ev{};
    ev.event.type = KeyPress;
    auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      ev.keysym = r % 2 ? XK_Up : XK_Down;
      sel_proc(&w->header, GM_XEVENT, nullptr, &w->header, 0, reinterpret_cast<intptr_t>(&ev));
      XSync(dpy, False);
    }
    auto t1 = Clock::now();
    dispatch_pending_msg();
    *deliver = std::chrono::duration<double>(Clock::now() - t1).count() / kRounds;
    return std::chrono::duration<double>(t1 - t0).count() / kRounds;
  }
};

World &world() {
  static World w;
  return w;
}

void BM_Redraw(benchmark::State &state) {
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const double widget = w.redraw_run(w.lists[n]), plain = w.plain_run();
    ratios["redraw/" + std::to_string(n)].push_back(widget / plain);
    seconds["redraw/" + std::to_string(n)].push_back(widget);
    seconds["plain"].push_back(plain);
    state.counters["widget_us"] = widget * 1e6;
    state.counters["plain_us"] = plain * 1e6;
  }
}
BENCHMARK(BM_Redraw)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

void BM_MoveOneLine(benchmark::State &state) {
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    double deliver = 0;
    const double widget = w.move_run(w.lists[n], &deliver), plain = w.plain_run();
    ratios["move/" + std::to_string(n)].push_back(widget / plain);
    seconds["move/" + std::to_string(n)].push_back(widget);
    seconds["deliver/" + std::to_string(n)].push_back(deliver);
    state.counters["widget_us"] = widget * 1e6;
    state.counters["plain_us"] = plain * 1e6;
  }
}
BENCHMARK(BM_MoveOneLine)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  World &w = world();
  std::printf("selection list in a window of %d visible lines (%d pixels wide), against plain XDrawString of the "
              "same lines into a bare window (median of 9 paired runs of %d operations):\n",
              w.visible, w.lists[kSizes[0]]->header.width, kRounds);
  for (const char *what : {"redraw", "move"})
    for (int n : kSizes) {
      const std::string key = std::string(what) + "/" + std::to_string(n);
      std::printf("  %-6s %7d elements: %8.1f us, ratio %.2f\n", what, n, median(seconds[key]) * 1e6,
                  median(ratios[key]));
    }
  for (int n : kSizes)
    std::printf("  delivery of the motion message, %7d elements: %8.1f us\n", n,
                median(seconds["deliver/" + std::to_string(n)]) * 1e6);
  // Each size against its own paired plain drawing: the machine's drift between the
  // runs of two sizes cancels out.
  const double plain = median(seconds["plain"]);
  const double r1k = median(ratios["redraw/1000"]), r100k = median(ratios["redraw/100000"]);
  const double m1k = median(ratios["move/1000"]), m100k = median(ratios["move/100000"]);
  std::printf("  plain drawing: %.1f us; ratio at 100,000 elements over ratio at 1,000: redraw %.2f, move %.2f "
              "(goals: redraw ratio at most 2, size ratios about 1)\n",
              plain * 1e6, r100k / r1k, m100k / m1k);
  benchsupport::table_row("selection list full redraw, 10,000 elements", median(seconds["redraw/10000"]) * 1e6,
                          plain * 1e6, "us", median(ratios["redraw/10000"]), "at most 2");
  benchsupport::table_row("selection list redraw, 100,000 against 1,000 elements",
                          median(seconds["redraw/100000"]) * 1e6, median(seconds["redraw/1000"]) * 1e6, "us",
                          r100k / r1k, "about 1");
  benchsupport::table_row("selection list move by one line, 10,000 elements", median(seconds["move/10000"]) * 1e6,
                          plain * 1e6, "us", median(ratios["move/10000"]), "at most 2");
  benchsupport::table_row("selection list move, 100,000 against 1,000 elements", median(seconds["move/100000"]) * 1e6,
                          median(seconds["move/1000"]) * 1e6, "us", m100k / m1k, "about 1");
  return 0;
}
