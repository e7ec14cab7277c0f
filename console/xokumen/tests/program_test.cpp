// The real program: its usage text, and a clone fed a session hand-over that logs in
// to the stand-in at once.
#include "console/xokumen/tests/console_fixture.h"

namespace {

using consoletest::Console;

TEST_F(Console, HelpPrintsUsageAndExitsZero) {
  start_console({"--help"});
  EXPECT_EQ(wait_console(30), 0);
  EXPECT_EQ(console_output().rfind("Usage: ", 0), 0u) << console_output();
  EXPECT_NE(console_output().find(XOKUMEN_BIN), std::string::npos);
}

TEST_F(Console, CloneLogsInWithTheHandedOverSession) {
  const std::string handover =
      clone_handover("127.0.0.1", "admin", standintest::password_value("secret").c_str(), port);
  start_console({"-clone", "-noinitsheet"}, &handover);
  EXPECT_TRUE(wait_requests({"OKUTRANS USR_VALIDATE v2 -> 0", "OKUTRANS ROLE_LIST_ALL v2 -> 0"}))
      << requests() << console_output() << console_log();
  EXPECT_EQ(wait_console(0), -1) << console_output();
}

TEST_F(Console, BrokenHandoverEndsTheClone) {
  const std::string broken = "<?x";
  start_console({"-clone", "-noinitsheet"}, &broken);
  EXPECT_EQ(wait_console(30), 255) << console_output();
  EXPECT_EQ(requests().find("USR_VALIDATE"), std::string::npos);
}

}  // namespace
