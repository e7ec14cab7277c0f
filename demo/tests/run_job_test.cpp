// The main job with the demo (scripts/run guidemo) without DISPLAY, on this build:
// it prints the display of its own X server, where a second client finds the demo's
// shell mapped, and an interrupt leaves neither the server nor the demo behind.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "demo/tests/demo_process.h"
#include "testsupport/process_table.h"
#include "testsupport/run_program.h"

namespace {

// Gone, or a zombie left to its new parent.
bool gone(pid_t pid) {
  const std::string line = testsupport::proc_stat(pid);
  if (line.empty()) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// The name of a process ("" when gone).
std::string comm(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

TEST(RunJobTest, DemoOnItsOwnServerStopsWithTheJob) {
  unsetenv("DISPLAY");
  setenv("OKU_RUN_BUILD", OKU_BINARY_DIR, 1);
  demotest::DemoProcess job({OKU_SOURCE_DIR "/scripts/run", "guidemo"});
  ASSERT_TRUE(job.started());
  const std::string said = job.wait_line("The demo runs on its own X server: DISPLAY=", 60);
  ASSERT_NE(said, "") << job.err;
  const size_t at = said.find("DISPLAY=") + 8;
  const std::string display = said.substr(at, said.find(' ', at) - at);
  EXPECT_NE(job.wait_line("  xwd -root -silent -display " + display + " | convert xwd:- png:"), "");
  const std::string shell_line = job.wait_line("object demo_win_shell GUI_SHELL 0x", 60);
  ASSERT_NE(shell_line, "") << job.err;
  const Window shell = static_cast<Window>(std::stoul(shell_line.substr(shell_line.rfind("0x") + 2), nullptr, 16));

  Display *second = XOpenDisplay(display.c_str());
  ASSERT_NE(second, nullptr) << display;
  XWindowAttributes a;
  EXPECT_TRUE(XGetWindowAttributes(second, shell, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  char *name = nullptr;
  EXPECT_TRUE(XFetchName(second, shell, &name));
  if (name) XFree(name);
  XCloseDisplay(second);

  // The job's processes: its X server and the demo.
  std::vector<pid_t> kids = testsupport::children_of(job.pid());
  std::vector<std::string> names;
  for (pid_t k : kids) names.push_back(comm(k));
  EXPECT_NE(std::find(names.begin(), names.end(), "Xvfb"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "guidemo"), names.end());

  ASSERT_EQ(kill(job.pid(), SIGINT), 0);
  EXPECT_EQ(job.wait_exit(30), 130) << job.err;
  for (pid_t k : kids) EXPECT_TRUE(daemontest::wait_until([&] { return gone(k); }, 10)) << comm(k) << " " << k;
  // Left behind anyway: stopped here so that no test leaves a process.
  for (pid_t k : kids)
    if (!gone(k)) kill(k, SIGKILL);
}

}  // namespace
