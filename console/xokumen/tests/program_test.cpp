// The real program: its usage text, its start-up sheet's text, a clone fed a session
// hand-over that logs in to the stand-in at once, and a start that logs no error.
#include <cctype>
#include <sstream>

#include "console/xokumen/tests/console_fixture.h"

namespace {

using consoletest::Console;

TEST_F(Console, HelpPrintsUsageAndExitsZero) {
  start_console({"--help"});
  EXPECT_EQ(wait_console(30), 0);
  EXPECT_EQ(console_output().rfind("Usage: ", 0), 0u) << console_output();
  EXPECT_NE(console_output().find(XOKUMEN_BIN), std::string::npos);
}

// The text of the start-up sheet: the argument after "-start_initsheet" of the
// console's child that shows it ("" until one is seen).
static std::string sheet_text(pid_t console) {
  const std::string flag = std::string("-start_initsheet") + '\0';
  for (const auto &[pid, cmdline] : consoletest::children_of(console)) {
    const size_t at = cmdline.find(flag);
    if (at != std::string::npos) return cmdline.substr(at + flag.size(), cmdline.find('\0', at + flag.size()) - at - flag.size());
  }
  return "";
}

TEST_F(Console, StartUpSheetShowsTheVersionAndTwoLinesOfItsOwn) {
  start_console({});
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (text.empty() && std::chrono::steady_clock::now() < end) {
    text = sheet_text(console_);
    if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(text, std::string(okux_version) + "\nThe backup network's graphical console\nStarting the session")
      << console_output();
}

TEST_F(Console, CloneLogsInWithTheHandedOverSession) {
  const std::string handover =
      clone_handover("127.0.0.1", "admin", standintest::password_value("secret").c_str(), port);
  start_console({"-clone", "-noinitsheet"}, &handover);
  EXPECT_TRUE(wait_requests({"OKUTRANS USR_VALIDATE v2 -> 0", "OKUTRANS ROLE_LIST_ALL v2 -> 0"}))
      << requests() << console_output() << console_log();
  EXPECT_EQ(wait_console(0), -1) << console_output();
}

// The lines of a console log at the error level: "date time E<module><number> ...".
static std::string error_lines(const std::string &log) {
  std::istringstream in(log);
  std::string line, found;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string date, time, code;
    if (words >> date >> time >> code && code.size() > 1 && code[0] == 'E' &&
        std::isdigit(static_cast<unsigned char>(code[1])))
      found += line + "\n";
  }
  return found;
}

// A clean start, up to the main window of the logged-in session, logs no error: the
// log has its start line and no line at level 10.
TEST_F(Console, CleanStartLogsNoError) {
  const std::string handover =
      clone_handover("127.0.0.1", "admin", standintest::password_value("secret").c_str(), port);
  start_console({"-clone", "-noinitsheet"}, &handover);
  ASSERT_TRUE(wait_requests({"OKUTRANS USR_VALIDATE v2 -> 0", "OKUTRANS ROLE_LIST_ALL v2 -> 0"}))
      << requests() << console_output() << console_log();
  const std::string log = console_log();
  EXPECT_NE(log.find("START OF APPLICATION"), std::string::npos) << log;
  EXPECT_EQ(error_lines(log), "") << log;
  EXPECT_EQ(wait_console(0), -1) << console_output();
}

TEST_F(Console, BrokenHandoverEndsTheClone) {
  const std::string broken = "<?x";
  start_console({"-clone", "-noinitsheet"}, &broken);
  EXPECT_EQ(wait_console(30), 255) << console_output();
  EXPECT_EQ(requests().find("USR_VALIDATE"), std::string::npos);
}

}  // namespace
