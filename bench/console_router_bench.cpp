// The console's router and list caches against the stand-in backup server under a
// real okumend, each beside a plain baseline in the same run: 1,000 USR_LIST_ALL
// through router_win (10 slots) against the same run one after the other with the
// blocking calls on 10 sessions opened beforehand; a 100,000-element TP_LIST_ALL
// answer read through the router against one blocking acx_rcv, with the longest
// delay of a 50 ms probe timer during the router's read (five times the rounds: a
// read takes 20 to 40 ms here, and three of them spread by half); a 50,000-element list
// broadcast by a cache to 10 screens that copy and keep it (from the held list, after
// a first broadcast that fetched it), against ten plain copies of it held together,
// made by a process of its own (bench/plain_list.h: one strdup per value into plain
// arrays; both processes keep the memory they free, and each has held ten copies once
// before the rounds; goal at most 2 times, as for a list screen; ten copy_list of it
// are printed as a second row). All are medians of rounds (CONSOLE_BENCH_ROUNDS,
// default 3) in which the two sides take turns at going first.
// gtest (through the standin and X fixtures) before Xlib: X.h defines None.
#include "testsupport/gui_fixture.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/client.h"
#include "bench/bench_support.h"
#include "bench/plain_list.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "console/framework/bufcache.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/framework/xuiwpr.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "testsupport/x_server.h"

namespace {
using benchsupport::must;
using Clock = std::chrono::steady_clock;

int ended = 0;
double copy_seconds = 0;
int copies = 0;
std::vector<plist *> screen_copies;  // held, as each screen holds its copy

int screen_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg == GM_TSA_INFO) {
    tsa_free(reinterpret_cast<tsa *>(lparam));
    return -1;
  }
  if (msg == GM_TSA_FREE) {
    tsa_free(reinterpret_cast<tsa *>(lparam));
    ++ended;
    return -1;
  }
  if (msg == GM_INFO_MASTER) {
    // The copy's nested passes deliver the other screens' notices: their copies run
    // inside this one, so only the outermost handler's time is counted. Each screen
    // keeps its copy; they are checked and freed after the broadcast.
    static int depth = 0;
    auto t0 = Clock::now();
    plist *copy = newlist();
    ++depth;
    o3ui_copy_list(reinterpret_cast<plist *>(lparam), copy);
    screen_copies.push_back(copy);
    if (--depth == 0) copy_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++copies;
    return -1;
  }
  if (msg == GM_DSP_MESSAGE) {
    xmfree(reinterpret_cast<char *>(lparam));
    return -1;
  }
  return 0;
}

// Largest lateness of the 50 ms probe, in milliseconds.
double probe_late = 0;
Clock::time_point probe_due;
int probe_proc(gui_object *o, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg != GM_TIMER) return 0;
  const auto now = Clock::now();
  probe_late = std::max(probe_late, std::chrono::duration<double, std::milli>(now - probe_due).count());
  probe_due = now + std::chrono::milliseconds(50);
  add_timer(o, 1, 50, 0);
  return -1;
}

template <class Cond>
void loop_until(gui_object *root, Cond cond, const char *what) {
  must(xtest::run_loop_until(root, cond, 100000000, std::chrono::seconds(300)), what);
}

// One blocking transaction without values; the list size of its final vector.
int blocking(pacx *c, const char *trans) {
  must(acx_rexec(c, trans, acx_newid(), 2) == -1 && acx_snd(c, 0, nullptr, nullptr, -1, 1) == -1, "a blocking start");
  int argc = 0, last = 0;
  void **values = nullptr;
  int *types = nullptr;
  must(acx_rcv(c, &argc, &values, &types, &last, 1) == -1 && last, "a blocking read");
  const int size = argc == 3 && types[2] == DTS_LIST ? static_cast<int>(xnbrnodes(static_cast<plist *>(values[2]))) : -1;
  dts_free(argc, values, types, 1);
  return size;
}

std::string faults(const std::string &name, long elements, int count) {
  return "ITEM\t{\n\t\"FAULT\"\t\"GENERATE\"\n\t\"NAME\"\t\"" + name + "\"\n\t\"ELEMENTS\"\t\"" + std::to_string(elements) +
         "\"\n\t\"COUNT\"\t\"" + std::to_string(count) + "\"\n}\n\n";
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  // Forked first, while this process has built nothing.
  benchsupport::PlainProcess plain_side;
  const long requests = benchsupport::env_number("CONSOLE_BENCH_REQUESTS", 1000);
  const long rounds = benchsupport::env_number("CONSOLE_BENCH_ROUNDS", 3);
  const long long_rounds = 5 * rounds;
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(
      // The long list is generated for both sides of every round.
      tree, {"OKUTRANS"},
      {{"faults", faults("TP_LIST_ALL", 100000, static_cast<int>(2 * long_rounds)) + faults("LIB_LIST_ALL", 50000, 1)}},
      daemon_pid);
  must(!pref.empty(), "starting the daemon");
  xtest::XServer xserver;
  must(xserver.started(), "starting Xvfb");
  Display *dpy = xserver.connect();
  must(dpy && init_object_manager() == -1, "the toolkit");
  gui_object *root = xtest::make_root(dpy);
  session_set_text(global_curhost, "127.0.0.1");
  session_set_text(Gsession_login, "admin");
  session_set_text(Gsession_passwd, standintest::password_value("secret").c_str());
  gui_object *router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
  router->user_proc = router_win_proc;
  must(wpr_init() == -1 && max_conn_num == 10, "the router");
  gui_object *screen = alloc_xobject(GUI_SLEEP, "bench_screen", sizeof(gui_object));
  screen->user_proc = screen_proc;

  // 1. Many small requests, the router's ten sessions opened first as the
  // baseline's are.
  auto burst = [&](long n) {
    ended = 0;
    for (long i = 0; i < n; ++i)
      upost_msg(GM_TSA_INIT, "bench_screen", "router_win", 0,
                reinterpret_cast<intptr_t>(acx_new_trans(global_curhost, "OKUTRANS", "USR_LIST_ALL", 2, 0)));
    loop_until(root, [&] { return ended == n; }, "the routed requests");
  };
  burst(10);
  std::vector<pacx *> sessions;
  for (int i = 0; i < 10; ++i) {
    sessions.push_back(acx_connect("admin", Gsession_passwd, 1, "127.0.0.1", "OKUTRANS", "EN"));
    must(sessions.back() != nullptr, "opening the blocking sessions");
  }
  auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  std::vector<double> routed_r, blocked_r;
  for (long r = 0; r < rounds; ++r)
    benchsupport::alternate(
        r,
        [&] {
          const auto t = Clock::now();
          burst(requests);
          routed_r.push_back(static_cast<double>(requests) / since(t));
        },
        [&] {
          const auto t = Clock::now();
          for (long i = 0; i < requests; ++i) blocking(sessions[static_cast<size_t>(i % 10)], "USR_LIST_ALL");
          blocked_r.push_back(static_cast<double>(requests) / since(t));
        });
  const double routed = benchsupport::median(routed_r), blocked = benchsupport::median(blocked_r);
  std::printf("%ld USR_LIST_ALL: through router_win %.0f/s, blocking on 10 sessions %.0f/s, ratio %.2f (goal 0.8)\n",
              requests, routed, blocked, routed / blocked);
  benchsupport::table_row("USR_LIST_ALL through router_win, vs blocking calls", routed, blocked, "req/s",
                          routed / blocked, ">= 0.8");

  // 2. One long answer, read one argument per readable notice, under a probe timer.
  gui_object *probe = alloc_xobject(GUI_SLEEP, "bench_probe", sizeof(gui_object));
  probe->class_proc = probe_proc;
  std::vector<double> routed_long_r, blocked_long_r;
  for (long r = 0; r < long_rounds; ++r)
    benchsupport::alternate(
        r,
        [&] {
          ended = 0;
          const auto t = Clock::now();
          probe_due = t + std::chrono::milliseconds(50);
          add_timer(probe, 1, 50, 0);
          upost_msg(GM_TSA_INIT, "bench_screen", "router_win", 0,
                    reinterpret_cast<intptr_t>(acx_new_trans(global_curhost, "OKUTRANS", "TP_LIST_ALL", 2, 0)));
          loop_until(root, [&] { return ended == 1; }, "the routed long list");
          routed_long_r.push_back(since(t));
          remove_timer(probe, 1);
        },
        [&] {
          const auto t = Clock::now();
          must(blocking(sessions[0], "TP_LIST_ALL") == 100000, "the blocking long list");
          blocked_long_r.push_back(since(t));
        });
  const double routed_long = benchsupport::median(routed_long_r), blocked_long = benchsupport::median(blocked_long_r);
  std::printf("100,000-element TP_LIST_ALL: through router_win %.3f s, one blocking acx_rcv %.3f s, ratio %.2f "
              "(goal 0.8); longest delay of the 50 ms probe timer %.1f ms\n",
              routed_long, blocked_long, blocked_long / routed_long, probe_late);
  benchsupport::table_row("100,000-element list through router_win, vs blocking acx_rcv", 1 / routed_long,
                          1 / blocked_long, "lists/s", blocked_long / routed_long, ">= 0.8");
  for (pacx *s : sessions) acx_close(s);

  // 3. A cache broadcast of a long list to ten screens that copy it.
  gui_object *cache = alloc_xobject(GUI_SLEEP, "buffer_device", sizeof(gui_object));
  cache->user_proc = buffer_device_proc;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "bench_screen" + std::to_string(i);
    gui_object *s = alloc_xobject(GUI_SCREEN, name.c_str(), sizeof(gui_screen));
    s->user_proc = screen_proc;
  }
  // A broadcast: every screen asks, each copies and keeps the list; the outermost
  // copies' seconds. The copies are checked and freed afterwards.
  auto broadcast = [&] {
    copies = 0;
    copy_seconds = 0;
    for (int i = 0; i < 10; ++i)
      upost_msg(GM_GET_MASTER, ("bench_screen" + std::to_string(i)).c_str(), "buffer_device", 0, 0);
    loop_until(root, [&] { return copies == 10; }, "the broadcast");
    for (plist *copy : screen_copies) {
      must(xnbrnodes(copy) == 50000, "the screens' copies");
      freelist(copy);
    }
    screen_copies.clear();
    return copy_seconds;
  };
  // The first broadcast fetches the list and, untimed, warms the memory that ten held
  // copies take, as a first run warms the plain program's; the rounds follow.
  (void)broadcast();
  plist *held = get_list_struct("buffer_devicelist", 0);
  must(held && xnbrnodes(held) == 50000, "the held list");
  plain_side.load(0, held);
  (void)plain_side.copy_draw_seconds(0, -1, nullptr, false, 10);
  std::vector<double> broadcast_r, plain_r;
  for (long r = 0; r < rounds; ++r)
    benchsupport::alternate(
        r, [&] { broadcast_r.push_back(broadcast()); },
        [&] { plain_r.push_back(plain_side.copy_draw_seconds(0, -1, nullptr, false, 10)); });
  copy_seconds = benchsupport::median(broadcast_r);
  const double plain = benchsupport::median(plain_r);
  auto t0 = Clock::now();
  for (int i = 0; i < 10; ++i) {
    plist *copy = newlist();
    copy_list(held, copy);
    freelist(copy);
  }
  const double ten_copy_list = std::chrono::duration<double>(Clock::now() - t0).count();
  const std::string log = tree.read("standin/requests.log");
  size_t fetches = 0;
  for (size_t p = 0; (p = log.find("LIB_LIST_ALL", p)) != std::string::npos; ++p) ++fetches;
  std::printf("50,000-element cache list to 10 screens: %zu fetch, copies %.3f s, ten plain strdup copies %.3f s, "
              "ratio %.2f (goal at most 2); ten copy_list %.3f s, ratio %.2f\n",
              fetches, copy_seconds, plain, copy_seconds / plain, ten_copy_list, copy_seconds / ten_copy_list);
  benchsupport::table_row("cache broadcast of 50,000 elements to 10 screens, vs ten plain strdup copies",
                          copy_seconds * 1e3, plain * 1e3, "ms", copy_seconds / plain, "<= 2");
  benchsupport::table_row("cache broadcast of 50,000 elements to 10 screens, vs ten copy_list", copy_seconds * 1e3,
                          ten_copy_list * 1e3, "ms", copy_seconds / ten_copy_list, "(the copy)");
  wpr_close_all();
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return fetches == 1 ? 0 : 1;
}
