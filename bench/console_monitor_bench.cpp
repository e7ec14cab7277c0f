// The console following a running backup: the console in this process under its
// own Xvfb, logged in to the stand-in under a real okumend, the backup monitor and
// the flow meter open on a job whose rate changes at every poll for 30 seconds
// (BENCH_MONITOR_SECONDS), then stays. Prints the CPU time of a needle step (the
// gauges' step timer), and checks that one second after the rate stopped changing
// neither gauge has a step timer armed: the needles are at rest.
#include "console/xokumen/tests/monitor_fixture.h"

#include <stdlib.h>
#include <time.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "bench/table_row.h"
#include "guikit/gevent.h"

namespace {

using consoletest::item;

// The gauges' steps: counted, and their CPU time summed, around the gauge's own
// procedure.
struct StepMeter {
  static inline gui_proc original = nullptr;
  static inline long steps = 0;
  static inline double cpu = 0;
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  static int proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
    if (msg != GM_TIMER) return original(obj, msg, src, dest, wparam, lparam);
    const double t0 = now();
    const int r = original(obj, msg, src, dest, wparam, lparam);
    cpu += now() - t0;
    ++steps;
    return r;
  }
  static void watch(const char *gauge) {
    gui_object *o = name_to_object(gauge, 0);
    benchsupport::must(o != nullptr, gauge);
    original = o->class_proc;
    o->class_proc = proc;
  }
};

class MonitorRun : public consoletest::MonitorInConsole {
 protected:
  const long seconds = benchsupport::env_number("BENCH_MONITOR_SECONDS", 30);

  void SetUp() override {
    consoletest::MonitorInConsole::SetUp();
    if (HasFatalFailure()) return;
    // A rate of its own at each poll, then the same rate for good.
    std::string steps;
    for (long i = 0; i < seconds; ++i)
      steps += item({{"STEP", "running"}, {"BK_DSK_INS", std::to_string(60 + (i * 137) % 380)}});
    for (int i = 0; i < 60; ++i) steps += item({{"STEP", "running"}, {"BK_DSK_INS", "200"}});
    seed_script(steps);
  }

  void TestBody() override {
    log_in("admin", "secret");
    ASSERT_FALSE(HasFatalFailure());
    start_backup();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(run_until_outside([&] { return polls() >= 1 && shown("bkp_bkpwin"); })) << requests();
    // The flow meter on the first flow.
    send_msg(GM_BUTTON, name_to_object("bkp_f1bt", 0), name_to_object("bkp_bkpwin", 0), 48, 0);
    ASSERT_TRUE(run_until([] { return shown("flow_win"); }));
    StepMeter::watch("bkp_mx");
    StepMeter::watch("flow_mx");

    // The changing rates, then the first poll of the steady one and one second more.
    const size_t steady = static_cast<size_t>(seconds) + 1;
    ASSERT_TRUE(run_until_outside([&] { return polls() >= steady; }, std::chrono::seconds(seconds + 30)))
        << requests();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    run_until_outside([&] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(3));
    const bool at_rest = !timer_armed(name_to_object("bkp_mx", 0), 1) && !timer_armed(name_to_object("flow_mx", 0), 1);

    const double per_step = StepMeter::steps ? StepMeter::cpu / static_cast<double>(StepMeter::steps) : 0;
    std::printf("console following a job for %ld s, monitor and flow meter open: %ld needle steps, CPU %.1f us per "
                "step; 1 s after the rate stopped changing the needles are %s\n",
                seconds, StepMeter::steps, per_step * 1e6, at_rest ? "at rest (no step timer armed)" : "STILL MOVING");
    benchsupport::table_row("console monitor needle step CPU", per_step * 1e6, 0, "us", 0,
                            at_rest ? "at rest 1 s after the rate stops: yes" : "at rest 1 s after: NO");
    EXPECT_TRUE(at_rest);
    EXPECT_GT(StepMeter::steps, 0);
  }
};

}  // namespace

int main(int argc, char **argv) {
  setenv("DONT_TRAP_CORE", "1", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::RegisterTest("ConsoleMonitor", "FollowsAJob", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test * { return new MonitorRun; });
  return RUN_ALL_TESTS();
}
