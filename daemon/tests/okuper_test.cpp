// okuper: started with "-b" and the scheduled time in lower-case hexadecimal, with
// /dev/null for its standard descriptors and none of the daemon's other descriptors.
#include "daemon/okuper.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace {

struct OkuperCase {
  long when;
  std::string args;
};

TEST(Okuper, StartedWithTheScheduledTimeAndNothingOfTheDaemon) {
  const OkuperCase cases[] = {{1700000100, " -b 6553f164"}, {0, ""}};
  for (const auto &c : cases) {
    testsupport::ProductTree tree;
    // okuper gets the daemon's private environment.
    testsupport::PrivateEnv env({"OKUMEN_DIR=" + tree.root()});
    ASSERT_EQ(set_dirvusk(), -1);
    tree.write("bin/okuper",
               "#!/bin/sh\n"
               "{ echo \"$0\" \"$@\"; for fd in 0 2 3 4 5 6 7 8 9; do\n"
               "  [ -e /proc/$$/fd/$fd ] && echo \"$fd $(readlink /proc/$$/fd/$fd | cut -c1-7)\"; done; echo end\n"
               "} > \"$OKUMEN_DIR/tmp/okuper.txt\"\n",
               0755);
    // A listening socket stands for the daemon's own.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    ASSERT_EQ(fork_okuper(static_cast<std::time_t>(c.when)), -1);
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((got = tree.read("tmp/okuper.txt")).find("end\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(got, tree.path("bin/okuper") + c.args + "\n0 /dev/nu\n2 /dev/nu\nend\n");
    close(listener);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
  }
}

// A program that cannot be executed: the child logs it in the daemon's shared log and
// ends with status 1.
TEST(Okuper, AProgramThatCannotRunIsLoggedByTheChild) {
  testsupport::ProductTree tree;
  testsupport::PrivateEnv env({"OKUMEN_DIR=" + tree.root(), "OKUMENDLOGLEVEL=60"});
  ASSERT_EQ(set_dirvusk(), -1);
  std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
  ASSERT_EQ(log_init2(1, "okumend", "OKUMEND", "okumend", 0, nullptr), 0);
  ASSERT_EQ(fork_okuper(1700000100), -1);
  int status = 0;
  ASSERT_GT(waitpid(-1, &status, 0), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string log = tree.read("log/okumend.lg1");
  EXPECT_NE(log.find("Entering fork_okuper(), start_time = 1700000100"), std::string::npos) << log;
  EXPECT_NE(log.find("Return from exec after program " + tree.path("bin/okuper")), std::string::npos) << log;
}

}  // namespace
