// What the journal list costs, on a private Xvfb, with a month of 100,000 journal
// lines in the server's layout: (a) taking an answer's list into the journal
// window's GUI list (the previous month's lines freed, the list counted by the
// update) and its first paint, against a plain program's handling of the same list
// (bench/plain_list.h: one strdup per value into plain arrays and the visible lines
// drawn with XDrawString into a bare window of the same size, XSync; copy_list of
// the list is printed beside); (b) one full
// repaint of a window of journal lines cut into their four columns (kind icon, date,
// hour and minute, text) by the console's formatter, against drawing the same four
// columns with plain XDrawString into a bare window of the same size on a connection
// of its own. The two sides alternate in pairs, each going first in turn; the median
// ratio of the pairs is printed. Goals: (a) at most 2 times, (b) at most 3 times.
// The answer's list is built in memory as the transport's receiver builds it: the
// wire is not part of either side.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <benchmark/benchmark.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/list_copy.h"
#include "bench/loopback_pair.h"
#include "bench/plain_list.h"
#include "bench/table_row.h"
#include "console/framework/jrnl_format.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"

namespace {
using benchsupport::median;
using benchsupport::must;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 100000;
constexpr int kRounds = 100;  // repaints per timed run
constexpr const char *kFrame = "jrnl_sel1";
constexpr const char *kList = "jrnl_sel1_lst";

std::map<std::string, std::vector<double>> ratios, seconds;

// Line k of the month: kinds in turn, a second apart, ten-digit sessions.
std::string journal_line(int k) {
  static const char kinds[] = {'I', 'W', 'E', 'I'};
  char line[160];
  std::snprintf(line, sizeof line, "A 2026/12/%02d %02d:%02d:%02d %c%08d M%010d Savepack home: file number %d saved",
                1 + k / 86400 % 28, k / 3600 % 24, k / 60 % 60, k % 60, kinds[k % 4], 100001 + k % 7,
                1234567890 + k / 1000, k);
  return line;
}

// The plain side, a process of its own made first thing.
benchsupport::PlainProcess *plain_side = nullptr;

struct World : benchsupport::WidgetWorld {
  plist *answer = nullptr;  // the month as an answer brings it
  gui_sellist *list = nullptr;
  Window bare_window = 0;
  GC bare_gc = nullptr;
  XFontStruct *bare_font = nullptr;
  int unit = 0, visible = 0, line_height = 0, height = 0;
  std::vector<std::vector<std::string>> bare_columns;  // per visible line: kind, date, time, text
  int plain_window = -1;   // the plain side's window of (a), in its own process

  World() : WidgetWorld("SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"}) {
    use_product_images();  // the kind icons
    must(misc_init() == -1, "formatters");
    answer = newlist();
    plist_elem *last = nullptr;
    for (int k = 0; k < kLines; ++k) {
      last = xpielem(last, answer);
      xmodaddprop(last, "NAME", journal_line(k).c_str());
    }
    // The journal window's list as the console's resource file declares it.
    plist *shown = create_list(kList);
    xlmodprop(shown, "MODE", "5");
    xlmodprop(shown, "FORMAT_FUNC", "journal_format_fn");
    dot("jrnl_p1", 0, 0);
    dot("jrnl_p2", 100, 42);  // 40 lines of the font "fixed", 900 pixels wide
    must(open_sellist(kFrame, "bench", kList, "jrnl_p1", "jrnl_p2", -1) == -1, "open_sellist");
    list = reinterpret_cast<gui_sellistmain *>(name_to_object(kFrame, 0))->list_window;
    take_answer();
    drain();
    line_height = list->line_height;
    height = list->header.height;
    visible = (height + line_height - 1) / line_height;
    must(line_height > 0 && visible > 0, "layout");
    bare_font = XLoadQueryFont(bare, "fixed");
    must(bare_font != nullptr, "font");
    unit = bare_font->max_bounds.width;
    // The same visible lines, cut as the formatter cuts them, for the plain client.
    plist_elem *e = list->cur_elem;
    for (int k = 0; k < visible && e; ++k, e = e->next) {
      const std::string s = *xgetprop(e, "NAME");
      bare_columns.push_back({s.substr(22, 1), s.substr(2, 10), s.substr(13, 5), s.substr(44)});
    }
    bare_window = XCreateSimpleWindow(bare, DefaultRootWindow(bare), 0, 0, static_cast<unsigned>(list->header.width),
                                      static_cast<unsigned>(height), 0, 0, 0xFFFFFF);
    XMapRaised(bare, bare_window);
    XGCValues v{};
    v.foreground = 0;
    v.font = bare_font->fid;
    bare_gc = XCreateGC(bare, bare_window, GCForeground | GCFont, &v);
    plain_window = plain_side->window(DisplayString(bare), 0, height + 10, list->header.width, height, line_height);
    plain_side->load(0, answer);
    XSync(bare, False);
    XSync(dpy, False);
    drain();
  }

  // A fresh copy of the answer, as the next load brings it (not timed).
  plist *next_answer() { return benchsupport::received_copy(answer); }

  // What the journal window does with a load's list: its content replaces the
  // shown month's, the list is updated without a new current element and painted.
  void take_answer() {
    set_listcont(kList, next_answer());
    must(sellist_update(kFrame, nullptr) == -1, "sellist_update");
  }

  void take_pair(long round, double *widget, double *plain, double *copy) {
    benchsupport::alternate(
        round,
        [&] {
          plist *incoming = next_answer();
          auto t0 = Clock::now();
          set_listcont(kList, incoming);
          must(sellist_update(kFrame, nullptr) == -1, "sellist_update");
          XSync(dpy, False);
          *widget = std::chrono::duration<double>(Clock::now() - t0).count();
          drain();
        },
        [&] {
          plist *target = newlist();
          auto t0 = Clock::now();
          must(copy_list(answer, target) == -1, "copy_list");
          *copy = std::chrono::duration<double>(Clock::now() - t0).count();
          freelist(target);
          *plain = plain_side->copy_draw_seconds(0, plain_window, "NAME");
        });
  }

  double redraw_run() {
    gui_xevent ev{};
    ev.box_width = static_cast<int16_t>(list->header.width);
    ev.box_height = static_cast<int16_t>(list->header.height);
    auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      sel_proc(&list->header, GM_EXPOSE, nullptr, &list->header, 0, reinterpret_cast<intptr_t>(&ev));
      XSync(dpy, False);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRounds;
  }

  // The four columns at the formatter's places: the kind where the icon goes, the
  // date ten units wide, hour and minute five, then the text.
  double plain_run() {
    const int x_kind = 2, x_date = x_kind + 11 + unit, x_time = x_date + 11 * unit, x_text = x_time + 6 * unit;
    const int xs[] = {x_kind, x_date, x_time, x_text};
    auto t0 = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      XClearWindow(bare, bare_window);
      for (int k = 0; k < static_cast<int>(bare_columns.size()); ++k)
        for (int c = 0; c < 4; ++c)
          XDrawString(bare, bare_window, bare_gc, xs[c], k * line_height + bare_font->ascent,
                      bare_columns[k][c].data(), static_cast<int>(bare_columns[k][c].size()));
      XSync(bare, False);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / kRounds;
  }
};

World &world() {
  static World w;
  return w;
}

void BM_TakeAnswer(benchmark::State &state) {
  World &w = world();
  static long round = 0;
  for (auto _ : state) {
    double widget = 0, plain = 0, copy = 0;
    w.take_pair(round++, &widget, &plain, &copy);
    ratios["take"].push_back(widget / plain);
    seconds["take"].push_back(widget);
    seconds["take_plain"].push_back(plain);
    seconds["copy"].push_back(copy);
    state.counters["take_ms"] = widget * 1e3;
    state.counters["plain_ms"] = plain * 1e3;
    state.counters["copy_ms"] = copy * 1e3;
  }
}
BENCHMARK(BM_TakeAnswer)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State &state) {
  World &w = world();
  static long round = 0;
  for (auto _ : state) {
    double widget = 0, plain = 0;
    benchsupport::alternate(
        round++, [&] { widget = w.redraw_run(); }, [&] { plain = w.plain_run(); });
    ratios["repaint"].push_back(widget / plain);
    seconds["repaint"].push_back(widget);
    seconds["plain"].push_back(plain);
    state.counters["widget_us"] = widget * 1e6;
    state.counters["plain_us"] = plain * 1e6;
  }
}
BENCHMARK(BM_Repaint)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv) {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_process;
  plain_side = &plain_process;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  World &w = world();
  const double take = median(seconds["take"]), copy = median(seconds["copy"]);
  const double take_plain = median(seconds["take_plain"]);
  const double repaint = median(seconds["repaint"]), plain = median(seconds["plain"]);
  std::printf("a month of %d journal lines taken into %s and painted: %.2f ms against the plain copy and drawing "
              "%.2f ms, ratio %.2f (goal at most 2); copy_list alone %.2f ms\n",
              kLines, kList, take * 1e3, take_plain * 1e3, median(ratios["take"]), copy * 1e3);
  std::printf("repaint of %d journal lines (%d pixels wide): %.1f us against plain XDrawString of the four columns "
              "%.1f us, ratio %.2f (goal at most 3; median of 9 paired runs of %d repaints)\n",
              w.visible, w.list->header.width, repaint * 1e6, plain * 1e6, median(ratios["repaint"]), kRounds);
  benchsupport::table_row("journal: 100,000 lines taken into the list and painted, vs plain strdup copy + XDrawString",
                          take * 1e3, take_plain * 1e3, "ms", median(ratios["take"]), "at most 2");
  benchsupport::table_row("journal: repaint of a window of lines", repaint * 1e6, plain * 1e6, "us",
                          median(ratios["repaint"]), "at most 3");
  return 0;
}
