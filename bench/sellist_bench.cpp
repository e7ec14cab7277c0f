// What the selection list costs, on a private Xvfb, with lists of 1,000, 10,000 and
// 100,000 random 12-letter names: (a) sellist_update (the sort and the count) of the
// 100,000-name list shuffled again before each run, against xlpsnsort of the same
// shuffled list alone and against qsort(strcmp) of the same names in an array, as a
// plain program sorts them; (b) one full repaint of a 40-line window (the exposure of the
// whole list window through its procedure) against drawing the same texts with plain
// XDrawString into a bare window of the same size on a connection of its own, for
// each size; (c) the latency of Down, Next, End, a click after the window was
// scrolled to the middle, and a letter search, at each size. The two sides of (a)
// and (b) alternate in pairs, each going first in turn; the median ratio of the
// pairs is printed. Goals: the update within 1.3 times the sort (either), the repaint within
// 3 times the plain drawing, and the repaint of 100,000 elements within 20% of that
// of 1,000.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/loopback_pair.h"
#include "bench/plain_list.h"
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

constexpr int kRounds = 100;        // repaints per timed run
constexpr int kLatencyRounds = 20;  // actions per latency
constexpr int kSizes[] = {1000, 10000, 100000};

std::map<std::string, std::vector<double>> ratios;   // "<what>/<size>"
std::map<std::string, std::vector<double>> seconds;  // per operation

// A random name of 12 lower-case letters.
std::string random_name(std::mt19937 &rng) {
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string s(12, 'a');
  for (char &c : s) c = static_cast<char>(letter(rng));
  return s;
}

// The elements of the list in a new random order (links only).
void shuffle(plist *list, std::mt19937 &rng) {
  std::vector<plist_elem *> v;
  for (plist_elem *e = list->elems; e; e = e->next) v.push_back(e);
  std::shuffle(v.begin(), v.end(), rng);
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i]->prev = i ? v[i - 1] : nullptr;
    v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
  }
  list->elems = v.empty() ? nullptr : v[0];
}

struct World : benchsupport::WidgetWorld {
  std::map<int, gui_sellist *> lists;
  std::map<int, std::string> frames;
  std::mt19937 rng{20261213};
  std::unique_ptr<benchsupport::PlainWindow> bare_window;
  std::vector<std::string> bare_lines;
  std::vector<const char *> bare_texts;
  int line_height = 0, visible = 0, height = 0;

  World() : WidgetWorld("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"}) {
    // One list per size side by side, each 32 grid units wide and 42 half lines
    // high: 40 lines of the font "fixed".
    int column = 0;
    for (int n : kSizes) {
      const std::string name = "list" + std::to_string(n), d1 = name + "_d1", d2 = name + "_d2";
      dot(d1.c_str(), column * 33, 0);
      dot(d2.c_str(), column * 33 + 31, 42);
      plist *list = create_list(name.c_str());
      plist_elem *last = nullptr;
      for (int k = 0; k < n; ++k) {
        last = xpielem(last, list);
        xmodaddprop(last, "NAME", random_name(rng).c_str());
      }
      const std::string frame = name + "_sl";
      must(open_sellist(frame.c_str(), "bench", name.c_str(), d1.c_str(), d2.c_str(), 1) == -1, "open_sellist");
      frames[n] = frame;
      lists[n] = reinterpret_cast<gui_sellistmain *>(name_to_object(frame.c_str(), 0))->list_window;
      to_middle(n);
      ++column;
    }
    gui_sellist *w = lists[kSizes[0]];
    line_height = w->line_height;
    height = w->header.height;
    visible = (height + line_height - 1) / line_height;
    // The same visible lines for the plain client.
    plist_elem *e = lists[kSizes[0]]->cur_elem;
    for (int k = 0; k < visible && e; ++k, e = e->next) bare_lines.push_back(*xgetprop(e, "NAME"));
    while (static_cast<int>(bare_lines.size()) < visible) bare_lines.push_back(random_name(rng));
    for (const std::string &l : bare_lines) bare_texts.push_back(l.c_str());
    bare_window = std::make_unique<benchsupport::PlainWindow>(bare, 1000, 0, w->header.width, height, line_height);
    XSync(dpy, False);
    drain();
  }

  // The current element in the middle of the list, at the window's top.
  void to_middle(int n) {
    gui_sellist *w = lists[n];
    plist_elem *middle = w->list->elems;
    for (int k = 0; k < n / 2; ++k) middle = middle->next;
    must(sellist_setcurelem(frames[n].c_str(), middle) == -1, "current element");
    w->first_visible = w->cur_index;
    drain();
  }



  double plain_run() {
    auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r) bare_window->draw(bare_texts);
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

  // sellist_update of the largest list freshly shuffled (the sort and the count,
  // the vertical bar, the message, the repaint) and, on the same list shuffled again,
  // the sort alone.
  void update_pair(long round, double *widget, double *sort, double *plain) {
    const int n = kSizes[2];
    plist *list = lists[n]->list;
    benchsupport::alternate(
        round,
        [&] {
          shuffle(list, rng);
          auto t0 = Clock::now();
          must(sellist_update(frames[n].c_str(), nullptr) == -1, "sellist_update");
          XSync(dpy, False);
          *widget = std::chrono::duration<double>(Clock::now() - t0).count();
          drain();
        },
        [&] {
          shuffle(list, rng);
          psortname = "NAME";
          auto t0 = Clock::now();
          xlpsnsort(list, psnzurp);
          *sort = std::chrono::duration<double>(Clock::now() - t0).count();
          shuffle(list, rng);
          std::vector<const char *> names;
          names.reserve(static_cast<size_t>(n));
          for (plist_elem *e = list->elems; e; e = e->next) names.push_back(*xgetprop(e, "NAME"));
          *plain = benchsupport::plain_sort_seconds(names);
        });
  }

  // One key released on the list window, through its procedure.
  void key(gui_sellist *w, KeySym sym, char text = 0) {
    gui_xevent ev{};
    ev.event.type = KeyRelease;
    ev.keysym = static_cast<uint32_t>(sym);
    ev.key_text[0] = text;
    sel_proc(&w->header, GM_XEVENT, nullptr, &w->header, 0, reinterpret_cast<intptr_t>(&ev));
  }
  void button(gui_sellist *w, int type, int x, int y) {
    gui_xevent ev{};
    ev.event.type = type;
    ev.event.xbutton.button = Button1;
    ev.event.xbutton.x = x;
    ev.event.xbutton.y = y;
    sel_proc(&w->header, GM_XEVENT, nullptr, &w->header, 0, reinterpret_cast<intptr_t>(&ev));
  }

  // The latency of one action from the middle of the list (the window scrolled
  // there), the drawing included (XSync); the posted messages are delivered apart.
  template <class Action>
  double latency(int n, Action action) {
    gui_sellist *w = lists[n];
    double total = 0;
    for (int r = 0; r < kLatencyRounds; ++r) {
      to_middle(n);
      auto t0 = Clock::now();
      action(w);
      XSync(dpy, False);
      total += std::chrono::duration<double>(Clock::now() - t0).count();
      drain();
    }
    return total / kLatencyRounds;
  }
};

World &world() {
  static World w;
  return w;
}

void BM_Redraw(benchmark::State &state) {
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  static long round = 0;
  for (auto _ : state) {
    double widget = 0, plain = 0;
    benchsupport::alternate(
        round++, [&] { widget = w.redraw_run(w.lists[n]); }, [&] { plain = w.plain_run(); });
    ratios["redraw/" + std::to_string(n)].push_back(widget / plain);
    seconds["redraw/" + std::to_string(n)].push_back(widget);
    seconds["plain"].push_back(plain);
    state.counters["widget_us"] = widget * 1e6;
    state.counters["plain_us"] = plain * 1e6;
  }
}
BENCHMARK(BM_Redraw)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

void BM_Update(benchmark::State &state) {
  World &w = world();
  static long round = 0;
  for (auto _ : state) {
    double widget = 0, sort = 0, plain = 0;
    w.update_pair(round++, &widget, &sort, &plain);
    ratios["update"].push_back(widget / sort);
    ratios["update/qsort"].push_back(widget / plain);
    ratios["xlpsnsort/qsort"].push_back(sort / plain);
    seconds["qsort"].push_back(plain);
    seconds["update"].push_back(widget);
    seconds["sort"].push_back(sort);
    state.counters["widget_ms"] = widget * 1e3;
    state.counters["sort_ms"] = sort * 1e3;
    state.counters["qsort_ms"] = plain * 1e3;
  }
}
BENCHMARK(BM_Update)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

// What each action does, on the list window of a size.
struct Action {
  const char *name;
  void (*run)(World &, gui_sellist *);
};
const Action kActions[] = {
    {"Down", [](World &wd, gui_sellist *w) { wd.key(w, XK_Down); }},
    {"Next", [](World &wd, gui_sellist *w) { wd.key(w, XK_Next); }},
    {"End", [](World &wd, gui_sellist *w) { wd.key(w, XK_End); }},
    {"click", [](World &wd, gui_sellist *w) {
       const int y = 5 * w->line_height + w->line_height / 2;
       wd.button(w, ButtonPress, 40, y);
       wd.button(w, ButtonRelease, 40, y);
     }},
    {"letter", [](World &wd, gui_sellist *w) { wd.key(w, XK_m, 'm'); }},
};

void BM_Latency(benchmark::State &state) {
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state)
    for (const Action &a : kActions)
      seconds[std::string(a.name) + "/" + std::to_string(n)].push_back(
          w.latency(n, [&](gui_sellist *lw) { a.run(w, lw); }));
}
BENCHMARK(BM_Latency)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  World &w = world();
  const double update = median(seconds["update"]), sort = median(seconds["sort"]), qsorted = median(seconds["qsort"]);
  std::printf("sellist_update of %d random names: %.2f ms against xlpsnsort alone %.2f ms, ratio %.2f, and against "
              "qsort(strcmp) of the names %.2f ms, ratio %.2f (goal at most 1.3); xlpsnsort to qsort %.2f\n",
              kSizes[2], update * 1e3, sort * 1e3, median(ratios["update"]), qsorted * 1e3,
              median(ratios["update/qsort"]), median(ratios["xlpsnsort/qsort"]));
  std::printf("repaint of a window of %d visible lines (%d pixels wide), against plain XDrawString of the same "
              "texts into a bare window (median of 9 paired runs of %d repaints):\n",
              w.visible, w.lists[kSizes[0]]->header.width, kRounds);
  for (int n : kSizes) {
    const std::string key = "redraw/" + std::to_string(n);
    std::printf("  %7d elements: %8.1f us, ratio %.2f\n", n, median(seconds[key]) * 1e6, median(ratios[key]));
  }
  const double plain = median(seconds["plain"]);
  const double t1k = median(seconds["redraw/1000"]), t100k = median(seconds["redraw/100000"]);
  const double r1k = median(ratios["redraw/1000"]), r100k = median(ratios["redraw/100000"]);
  std::printf("  plain drawing: %.1f us; repaint at 100,000 elements over repaint at 1,000: %.2f (each against its "
              "paired plain drawing: %.2f) (goals: ratio at most 3, sizes within 20%%)\n",
              plain * 1e6, t100k / t1k, r100k / r1k);
  std::printf("latency from the middle of the list (median of 3 runs of %d, drawing included), us:\n",
              kLatencyRounds);
  std::printf("  %-8s %10s %10s %10s\n", "action", "1,000", "10,000", "100,000");
  for (const Action &a : kActions) {
    std::printf("  %-8s", a.name);
    for (int n : kSizes) std::printf(" %10.1f", median(seconds[std::string(a.name) + "/" + std::to_string(n)]) * 1e6);
    std::printf("\n");
  }
  benchsupport::table_row("selection list update (sort and count), 100,000 names, vs qsort(strcmp)", update * 1e3,
                          qsorted * 1e3, "ms", median(ratios["update/qsort"]), "at most 1.3");
  benchsupport::table_row("selection list update (sort and count), 100,000 names, vs xlpsnsort", update * 1e3,
                          sort * 1e3, "ms", median(ratios["update"]), "at most 1.3");
  benchsupport::table_row("xlpsnsort of 100,000 names, vs qsort(strcmp)", sort * 1e3, qsorted * 1e3, "ms",
                          median(ratios["xlpsnsort/qsort"]), "(the sort)");
  benchsupport::table_row("selection list repaint of 40 lines, 10,000 elements", median(seconds["redraw/10000"]) * 1e6,
                          plain * 1e6, "us", median(ratios["redraw/10000"]), "at most 3");
  benchsupport::table_row("selection list repaint, 100,000 against 1,000 elements",
                          t100k * 1e6, t1k * 1e6, "us", t100k / t1k, "within 20%");
  return 0;
}
