// What the text editor costs, on a private Xvfb: (a) opening a file of 10,000 and of
// 100,000 lines in an editor (loadltxt into its list, then edit_objinit) against
// reading the same file with fgets into a vector of strings; (b) 10,000 appends with
// edit_add_line, the last thousand against the first thousand; (c) typing one
// character at the start of a 1,000-character line against drawing that line once
// with plain XDrawString into a bare window. The sides alternate in pairs, each
// going first in turn; the median ratio of the pairs is printed. Goals: (a) at most
// 3 and 100,000 lines within 12 times 10,000; (b) at most 1.5; (c) at most 3.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "guikit/gscreen.h"
#include "guiwidgets/ged.h"
#include "runtime/plist.h"

namespace {
using benchsupport::median;
using benchsupport::must;
using Clock = std::chrono::steady_clock;

// These sizes end up in the keys "open/10000" and "open/100000", which main spells out as
// literals, so a change here has to be made there too.
constexpr int kSmall = 10000, kLarge = 100000;
constexpr int kAppends = 10000;
constexpr int kKeys = 100;  // characters typed per timed run

// Both maps gain one value per key and benchmark iteration, and main takes the medians. A key that
// main spells differently raises no error, since operator[] quietly creates an empty vector for
// it.
std::map<std::string, std::vector<double>> ratios;
std::map<std::string, std::vector<double>> seconds;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Holds what the benchmarks share: the text files to open, and a bare window with its own graphics
// context. The plain drawing goes through the connection bare, the editors are synchronised on
// dpy.
struct World : benchsupport::WidgetWorld {
  std::string dir;
  std::map<int, std::string> files;
  Window bare_window = 0;
  GC bare_gc = nullptr;
  std::string long_line = std::string(1000, 'k');

  World() : WidgetWorld("EDITOR", {"MAIN", "BORDER", "SELECTION", "CURSOR", "SCROLL"}) {
    const char *tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/edit_bench.XXXXXX";
    // mkdtemp replaces the X's inside dir itself, so the file names can only be built after this
    // call.
    must(mkdtemp(dir.data()) != nullptr, "temporary directory");
    for (int n : {kSmall, kLarge}) {
      files[n] = dir + "/lines" + std::to_string(n) + ".txt";
      FILE *fp = std::fopen(files[n].c_str(), "w");
      must(fp != nullptr, "file");
      // Each line is 53 characters and a newline, so the files hold 540,000 and 5,400,000 bytes,
      // and a line always fits the 1,024-byte buffer of fgets_run.
      for (int k = 0; k < n; ++k) std::fprintf(fp, "line %06d of the file, with some more text after it\n", k);
      std::fclose(fp);
    }
    // 600 by 40 is also the size of the editor that BM_TypeIntoLongLine opens.
    bare_window = XCreateSimpleWindow(bare, DefaultRootWindow(bare), 0, 0, 600, 40, 0, 0, 0xFFFFFF);
    XMapRaised(bare, bare_window);
    XFontStruct *font = XLoadQueryFont(bare, "fixed");
    must(font != nullptr, "font");
    XGCValues v{};
    v.foreground = 0;
    v.font = font->fid;
    bare_gc = XCreateGC(bare, bare_window, GCForeground | GCFont, &v);
    // Has the server finish the set-up requests now, so that they are not charged to the first
    // timed drawing.
    XSync(bare, False);
  }
  ~World() {
    // rmdir removes only an empty directory, so the files go first.
    for (const auto &f : files) ::unlink(f.second.c_str());
    ::rmdir(dir.c_str());
  }

  // An editor of that name over a list of its own, in a window of that size.
  gui_editmain *editor(const char *name, int width, int height) {
    plist *list = create_list((std::string(name) + "_lines").c_str());
    gui_editmain *f = i_open_edit(name, list, nullptr, "NAME", 2, 0, 0, width, height, screen, 0, 0, nullptr);
    must(f != nullptr, "editor");
    i_edit_show(f);
    // Waits until the server has handled the requests for the new window, so that the events they
    // cause have arrived when drain is called.
    XSync(dpy, False);
    drain();
    return f;
  }

  double open_run(gui_editmain *f, int n) {
    // The previous run's lines are cleared before the clock starts, and curline is reset with them
    // so that it does not refer to a line of the old content.
    razlist(f->text->list);
    f->text->curline = nullptr;
    f->text->state = 0;
    auto t0 = Clock::now();
    must(loadltxt(f->text->list, "NAME", files[n].c_str()) != 0, "loadltxt");
    edit_objinit(f);
    // Xlib buffers requests, so without this wait the clock could stop before the server has drawn
    // the text.
    XSync(dpy, False);
    return since(t0);
  }
  double fgets_run(int n) {
    auto t0 = Clock::now();
    std::vector<std::string> lines;
    FILE *fp = std::fopen(files[n].c_str(), "r");
    char buf[1024];
    while (std::fgets(buf, sizeof buf, fp)) lines.emplace_back(buf);
    std::fclose(fp);
    benchmark::DoNotOptimize(lines.data());
    // The elapsed time is computed before the vector is destroyed, so freeing the lines is not
    // counted.
    return since(t0);
  }

  // kKeys characters typed at the start of the long line, one request each.
  double typing_run(gui_editmain *f) {
    gui_edit *w = f->text;
    w->list = f->text->list;
    razlist(w->list);
    // Every run starts again from a single line of 1,000 characters, which the 100 typed ones
    // lengthen to 1,100.
    xmodaddprop(xpielem(nullptr, w->list), "NAME", long_line.c_str());
    edit_objinit(f);
    XSync(dpy, False);
    auto t0 = Clock::now();
    for (int k = 0; k < kKeys; ++k) {
      // Going back to the first column before each character keeps the whole line to the right of
      // the insertion.
      edfirst_col(&w->header);
      edadd_char(w, 'x');
      XSync(dpy, False);
    }
    return since(t0) / kKeys;
  }
  double xdraw_run() {
    auto t0 = Clock::now();
    for (int k = 0; k < kKeys; ++k) {
      XDrawString(bare, bare_window, bare_gc, 4, 16, long_line.data(), static_cast<int>(long_line.size()));
      // One XSync per drawing, as typing_run has one per character, so both sides pay for the same
      // number of round trips.
      XSync(bare, False);
    }
    return since(t0) / kKeys;
  }
};

World &world() {
  // Built on the first call, inside the first benchmark that runs, and destroyed at exit, which
  // removes the temporary files.
  static World w;
  return w;
}

void BM_OpenFile(benchmark::State &state) {
  World &w = world();
  const int n = static_cast<int>(state.range(0));
  // The library calls this function once per repetition and size. The statics keep one editor for
  // all those calls and let round go on counting, so that the side going first keeps changing.
  static gui_editmain *f = w.editor("open_ed", 600, 400);
  static long round = 0;
  for (auto _ : state) {
    double editor = 0, plain = 0;
    benchsupport::alternate(
        round++, [&] { editor = w.open_run(f, n); }, [&] { plain = w.fgets_run(n); });
    const std::string key = "open/" + std::to_string(n);
    ratios[key].push_back(editor / plain);
    seconds[key].push_back(editor);
    seconds["fgets/" + std::to_string(n)].push_back(plain);
    state.counters["editor_ms"] = editor * 1e3;
    state.counters["fgets_ms"] = plain * 1e3;
  }
}
// One iteration and five repetitions give five pairs per size. The library's own time covers both
// sides together, so the separate times are reported as counters.
BENCHMARK(BM_OpenFile)->Arg(kSmall)->Arg(kLarge)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_Appends(benchmark::State &state) {
  World &w = world();
  static gui_editmain *f = w.editor("append_ed", 600, 400);
  for (auto _ : state) {
    razlist(f->text->list);
    f->text->curline = nullptr;
    must(edit_sync("append_ed") == -1, "sync");
    std::vector<double> per_thousand;
    for (int k = 0; k < kAppends; k += 1000) {
      auto t0 = Clock::now();
      // An append that walked the whole list would pass about 500 lines on average in the first
      // thousand and 9,500 in the last, a ratio near 19.
      for (int j = 0; j < 1000; ++j) must(edit_add_line(f->header.name, "a line appended as to a log") == -1, "append");
      XSync(w.dpy, False);
      per_thousand.push_back(since(t0));
    }
    ratios["appends"].push_back(per_thousand.back() / per_thousand.front());
    seconds["appends/first"].push_back(per_thousand.front());
    seconds["appends/last"].push_back(per_thousand.back());
    state.counters["first_ms"] = per_thousand.front() * 1e3;
    state.counters["last_ms"] = per_thousand.back() * 1e3;
  }
}
BENCHMARK(BM_Appends)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_TypeIntoLongLine(benchmark::State &state) {
  World &w = world();
  static gui_editmain *f = w.editor("type_ed", 600, 40);
  static long round = 0;
  for (auto _ : state) {
    double editor = 0, plain = 0;
    benchsupport::alternate(
        round++, [&] { editor = w.typing_run(f); }, [&] { plain = w.xdraw_run(); });
    ratios["type"].push_back(editor / plain);
    seconds["type"].push_back(editor);
    seconds["xdraw"].push_back(plain);
    state.counters["editor_us"] = editor * 1e6;
    state.counters["xdraw_us"] = plain * 1e6;
  }
}
BENCHMARK(BM_TypeIntoLongLine)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // With ten times the lines, linear cost gives large / small near 10, so the goal of 12 leaves a
  // fifth for other effects.
  const double small = median(seconds["open/10000"]), large = median(seconds["open/100000"]);
  std::printf("text editor (medians of paired runs):\n");
  std::printf("  open 10,000 lines: %.2f ms (fgets %.2f ms, ratio %.2f)\n", small * 1e3,
              median(seconds["fgets/10000"]) * 1e3, median(ratios["open/10000"]));
  std::printf("  open 100,000 lines: %.2f ms (fgets %.2f ms, ratio %.2f); 100,000 over 10,000: %.2f (goal at most 12)\n",
              large * 1e3, median(seconds["fgets/100000"]) * 1e3, median(ratios["open/100000"]), large / small);
  std::printf("  10,000 appends: first thousand %.2f ms, last thousand %.2f ms, ratio %.2f (goal at most 1.5)\n",
              median(seconds["appends/first"]) * 1e3, median(seconds["appends/last"]) * 1e3,
              median(ratios["appends"]));
  std::printf("  one character typed into a 1,000-character line: %.1f us (XDrawString of the line %.1f us, "
              "ratio %.2f, goal at most 3)\n",
              median(seconds["type"]) * 1e6, median(seconds["xdraw"]) * 1e6, median(ratios["type"]));
  // The ratio passed is the median of the pairs' own ratios, so it can differ slightly from the
  // quotient of the two medians beside it.
  benchsupport::table_row("editor open of 100,000 lines against fgets", large * 1e3,
                          median(seconds["fgets/100000"]) * 1e3, "ms", median(ratios["open/100000"]), "at most 3");
  benchsupport::table_row("editor open, 100,000 against 10,000 lines", large * 1e3, small * 1e3, "ms",
                          large / small, "at most 12");
  benchsupport::table_row("editor appends, last thousand against first of 10,000",
                          median(seconds["appends/last"]) * 1e3, median(seconds["appends/first"]) * 1e3, "ms",
                          median(ratios["appends"]), "at most 1.5");
  benchsupport::table_row("editor typing into a 1,000-character line against XDrawString", median(seconds["type"]) * 1e6,
                          median(seconds["xdraw"]) * 1e6, "us", median(ratios["type"]), "at most 3");
  // The goals are only printed: a missed one does not change the exit status.
  return 0;
}
