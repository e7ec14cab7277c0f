// What the toolkit's loop costs per event, on a private Xvfb: (a) a key press and
// release injected through XTest on a second connection until the focus object's
// procedure has the release, with 200 objects declared and 50 timers armed, against
// the same injection until XNextEvent returns the release on a plain window of a
// third connection; the two sides alternate in pairs (each going first in turn)
// and the median ratio of the pairs is printed. (b) Posted messages per second through post_msg and
// dispatch_pending_msg with 1,000 and with 10,000 messages queued at once: the
// rate must not depend on the queue's length.
// The harness header first: it brings gtest before Xlib, whose X.h defines None.
#include "testsupport/x_server.h"

#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"

namespace {
using benchsupport::median;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 200;
constexpr int kTimers = 50;
constexpr int kEventsPerRun = 200;

std::map<std::string, std::vector<double>> ratios;
std::map<std::string, std::vector<double>> rates;

struct World {
  xtest::XServer server{640, 480, 24};
  Display *dpy = nullptr;    // the toolkit's
  Display *input = nullptr;  // injects
  Display *bare = nullptr;   // the plain client
  gui_object *root = nullptr, *target = nullptr;
  Window bare_window = 0;
  KeyCode key = 0;
  bool released = false;

  World() {
    if (!server.started()) std::abort();
    dpy = server.connect();
    input = server.connect();
    bare = server.connect();
    if (!dpy || !input || !bare || init_object_manager() != -1) std::abort();
    key = XKeysymToKeycode(input, XK_a);
    int scr = DefaultScreen(dpy);
    root = alloc_xobject(GUI_ROOT_WINDOW, "rootwindow", sizeof(gui_object));
    root->display = dpy;
    root->colormap = DefaultColormap(dpy, scr);
    root->window = RootWindow(dpy, scr);
    root->width = DisplayWidth(dpy, scr);
    root->height = DisplayHeight(dpy, scr);
    root->flags |= OBJ_SHOWN;
    global_rootid = root;
    const long mask = KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask;
    gui_object *top = alloc_xobject(GUI_SCREEN, "top", sizeof(gui_screen));
    create_window(top, root, 0, 0, 300, 300, -1, mask, nullptr);
    i_show(top);
    for (int i = 0; i < kObjects; ++i) {
      std::string name = "obj" + std::to_string(i);
      gui_object *o = alloc_xobject(GUI_BUTTON, name.c_str(), sizeof(gui_object));
      create_window(o, top, (i % 20) * 10, (i / 20) * 10, 8, 8, -1, mask, nullptr);
      i_show(o);
      io_object(o);
      if (i < kTimers) add_timer(o, 1 + i % 3, 3600 * 1000 + i, 0);  // armed, never due in the run
      target = o;
    }
    target->user_proc = [](gui_object *, int number, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
      if (number == GM_XEVENT && reinterpret_cast<gui_xevent *>(lparam)->event.type == KeyRelease)
        *flag() = true;
      return 0;
    };
    bare_window = XCreateSimpleWindow(bare, DefaultRootWindow(bare), 400, 0, 100, 100, 0, 0, 0xFFFFFF);
    XSelectInput(bare, bare_window, KeyPressMask | KeyReleaseMask);
    XMapRaised(bare, bare_window);
    XSync(bare, False);
    XSync(dpy, False);
    settle();
    setfocus(target, 1);
  }
  static bool *flag() {
    static bool f;
    return &f;
  }
  void settle() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(root, &now);
  }
  void pointer_into(Display *d, Window w) {
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 2, 2, &rx, &ry, &child);
    XTestFakeMotionEvent(input, -1, rx, ry, CurrentTime);
    XSync(input, False);
  }
  void inject() {
    XTestFakeKeyEvent(input, key, True, CurrentTime);
    XTestFakeKeyEvent(input, key, False, CurrentTime);
    XFlush(input);
  }
  // Seconds for kEventsPerRun presses and releases through the toolkit's loop.
  double toolkit_run() {
    pointer_into(dpy, target->window);
    settle();
    auto t0 = Clock::now();
    for (int i = 0; i < kEventsPerRun; ++i) {
      *flag() = false;
      inject();
      while (!*flag()) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        dispatch_all_gui_msg(root, &now);
        if (*flag()) break;
        gettimeofday(&now, nullptr);
        wait_for_msg(root, &now);
      }
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
  double bare_run() {
    pointer_into(bare, bare_window);
    auto t0 = Clock::now();
    for (int i = 0; i < kEventsPerRun; ++i) {
      inject();
      XEvent ev;
      do XNextEvent(bare, &ev);
      while (ev.type != KeyRelease);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
};

World &world() {
  static World w;
  return w;
}

std::map<std::string, std::vector<double>> per_event;  // seconds per event, by side

void BM_KeyLatencyToolkitVsBare(benchmark::State &state) {
  World &w = world();
  static long run = 0;
  for (auto _ : state) {
    double toolkit = 0, bare = 0;
    benchsupport::alternate(
        run++, [&] { toolkit = w.toolkit_run(); }, [&] { bare = w.bare_run(); });
    ratios["latency"].push_back(toolkit / bare);
    per_event["toolkit"].push_back(toolkit / kEventsPerRun);
    per_event["bare"].push_back(bare / kEventsPerRun);
    state.counters["toolkit_us"] = toolkit / kEventsPerRun * 1e6;
    state.counters["bare_us"] = bare / kEventsPerRun * 1e6;
  }
}
BENCHMARK(BM_KeyLatencyToolkitVsBare)->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

int delivered = 0;

void BM_PostAndDispatch(benchmark::State &state) {
  World &w = world();
  static gui_object *sink = nullptr;
  if (!sink) {
    sink = alloc_xobject(GUI_BUTTON, "sink", sizeof(gui_object));
    sink->user_proc = [](gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) {
      ++delivered;
      return -1;
    };
  }
  (void)w;
  const int queued = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < queued; ++i) post_msg(GM_USER_FIRST, nullptr, sink, 0, 0);
    dispatch_pending_msg();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    rates[std::to_string(queued)].push_back(queued / s);
  }
  state.SetItemsProcessed(state.iterations() * queued);
}
BENCHMARK(BM_PostAndDispatch)->Arg(1000)->Arg(10000)->Iterations(20)->Repetitions(5);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("key press and release to the focus object's procedure (%d objects, %d timers) against a bare "
              "Xlib client: ratio %.3f (median of %zu paired runs of %d events; goal at most 2)\n",
              kObjects, kTimers, median(ratios["latency"]), ratios["latency"].size(), kEventsPerRun);
  double r1 = median(rates["1000"]), r10 = median(rates["10000"]);
  std::printf("post_msg + dispatch_pending_msg: %.0f messages/s with 1,000 queued, %.0f with 10,000 queued: "
              "ratio %.3f (goal: about 1)\n",
              r1, r10, r10 / r1);
  benchsupport::table_row("key press to the focus object's procedure, vs a bare Xlib client",
                          median(per_event["toolkit"]) * 1e6, median(per_event["bare"]) * 1e6, "us",
                          median(ratios["latency"]), "<= 2");
  benchsupport::table_row("posted messages dispatched, 10,000 queued vs 1,000 queued", r10 / 1000, r1 / 1000,
                          "k/s", r10 / r1, "about 1");
  benchmark::Shutdown();
  return 0;
}
