// The backup monitor inside the console of this process, against the stand-in: a
// backup started from the start-backup screen opens the monitor, which follows the
// job; its abort asks its question first, a no sends nothing, a yes ends the job and
// the refused statistics stop the polling.
#include "console/xokumen/tests/monitor_fixture.h"

namespace {

using consoletest::item;

class MonitorInConsole : public consoletest::MonitorInConsole {
 protected:
  void SetUp() override {
    consoletest::MonitorInConsole::SetUp();
    if (HasFatalFailure()) return;
    // A job long enough to be aborted while it runs.
    std::string steps;
    for (int i = 0; i < 200; ++i) steps += item({{"STEP", "running"}, {"BK_DSK_INS", std::to_string(10 + i % 7)}});
    seed_script(steps);
  }
  size_t stat_lines_not_accepted() {
    size_t n = 0;
    for (const auto &l : request_lines())
      if (l.find(" OKUBKP_STAT ") != std::string::npos && l.find("-> 0") == std::string::npos) ++n;
    return n;
  }
};

TEST_F(MonitorInConsole, StartedFromTheStartScreenItFollowsTheJobAndAbortsOnlyOnYes) {
  log_in("admin", "secret");
  start_backup();
  if (HasFatalFailure()) return;
  EXPECT_NE(requests().find("OKUBKP OKUBKP_EXEC v2"), std::string::npos) << requests();
  // The job's savepack, drive pack and pool by their ids, then the statistics.
  ASSERT_TRUE(run_until_outside([&] { return polls() >= 2 && zone("bkp_zl4") == "daily"; })) << requests();
  EXPECT_EQ(zone("bkp_zl2"), "home");
  EXPECT_EQ(zone("bkp_zl3"), "pack4");
  ASSERT_EQ(bksid, 0x2b);
  const std::string port = std::to_string(tcp_port);
  EXPECT_NE(requests().find("OKUBKP_STAT v2 T:\"2b\" I:" + port + " I:0 -> 0"), std::string::npos) << requests();

  // No: nothing is sent and the polls go on.
  answer(false);
  abort_backup();
  EXPECT_EQ(asked(), "Abort the running backup?");
  const size_t before = polls();
  ASSERT_TRUE(run_until_outside([&] { return polls() >= before + 2; })) << requests();
  EXPECT_EQ(lines_with("OKUBKP_ABORT"), 0u);

  // Yes: the abort with the job's id and port; the job's end refuses the next
  // statistics and nothing more is asked.
  answer(true);
  abort_backup();
  EXPECT_EQ(asked(), "Abort the running backup?");
  ASSERT_TRUE(run_until_outside([&] { return lines_with("OKUBKP_ABORT") > 0; })) << requests();
  EXPECT_NE(requests().find("OKUBKP_ABORT v2 I:43 I:" + port + " -> 0"), std::string::npos)
      << requests();
  ASSERT_TRUE(run_until_outside([&] { return stat_lines_not_accepted() > 0; })) << requests();
  const size_t stopped = polls();
  const auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  run_until_outside([&] { return std::chrono::steady_clock::now() >= quiet; }, std::chrono::seconds(5));
  EXPECT_EQ(polls(), stopped) << requests();
  EXPECT_TRUE(shown("bkp_bkpwin"));
}

}  // namespace
