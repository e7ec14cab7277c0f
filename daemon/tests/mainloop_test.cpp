// okumend's start-up and main loop end to end: the boot-table entry and the pid file,
// a second start, the command line's answers, signals, restart, and a request code
// outside the table.
#include "daemon/mainloop.h"

#include "testsupport/daemon_fixture.h"
#include "runtime/version.h"

namespace {
using namespace daemontest;

using Mainloop = Daemon;

TEST_F(Mainloop, BootEntryPidFileAndSecondStart) {
  const std::string p = std::to_string(port);
  umask(0);  // the daemon sets its own
  start({"start", "-p", p});
  EXPECT_NE(testsupport::read_file("/proc/" + std::to_string(pid) + "/status").find("\nUmask:\t0022\n"),
            std::string::npos);
  const std::string bin = tree.path("bin/okumend");
  const std::string boot = "<?xml?>\n<okuml:boottable>\n\t<okuml:bootentry id=\"" + p +
                           "\" owner=\"okumend\" startprio=\"-1000\" stopprio=\"1000\" startcmd=\"" + bin + " -p " +
                           p + "\" stopcmd=\"" + bin + " -p " + p + " stop\"/>\n</okuml:boottable>\n";
  EXPECT_EQ(tree.read("okuboot/okuboot.cf"), boot);
  EXPECT_EQ(tree.read("etc/okumend.pid"), std::to_string(pid) + "\n");
  struct stat st;
  ASSERT_EQ(stat(tree.path("etc/okumend.pid").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_NE(err().find("okumend is starting ...\n"), std::string::npos);

  // A second start in mode start: the port is taken; the table file is not rewritten.
  struct stat before;
  ASSERT_EQ(stat(tree.path("okuboot/okuboot.cf").c_str(), &before), 0);
  Outcome second = run({bin, "start", "-p", p});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "okumend is already running.\n");
  struct stat after;
  ASSERT_EQ(stat(tree.path("okuboot/okuboot.cf").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(tree.read("okuboot/okuboot.cf"), boot);
}

struct AnswerCase {
  std::vector<std::string> words;
  std::string out, err;
};

TEST_F(Mainloop, CommandLineAnswersAndExits) {
  const std::string v = oku_version;
  const AnswerCase cases[] = {
      {{"-v"}, "", "okumend V " + v + "\n"},
      {{"stop", "-v"}, "", "okumend V " + v + "\n"},  // nothing is stopped
      {{"--help"}, "Usage: okumend.\n", ""},
      {{"--info"}, "okumend: Okumen Net Server\n", ""},
      {{"--version"}, v + "\n", ""},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = {tree.path("bin/okumend")};
    args.insert(args.end(), c.words.begin(), c.words.end());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << c.words[0];
    EXPECT_EQ(r.out, c.out) << c.words[0];
    EXPECT_EQ(r.err, c.err) << c.words[0];
  }
  EXPECT_TRUE(port_free(port));
}

// SIGINT ends the daemon after the request in hand (status 1), SIGTERM at once (2).
TEST_F(Mainloop, SignalsEndTheDaemon) {
  for (auto [sig, status] : {std::pair{SIGINT, 1}, std::pair{SIGTERM, 2}}) {
    start();
    kill(pid, sig);
    EXPECT_EQ(wait_exit(pid, 10), status) << sig;
    pid = -1;
    EXPECT_TRUE(port_free(port));
  }
}

TEST_F(Mainloop, UnknownRequestCodeClosesOnlyThatConnection) {
  start();
  int fd = raw_connect(port);
  ASSERT_TRUE(send_all(fd, header(200, 0, 0)));
  EXPECT_EQ(recv_n(fd, 9), header(5, 0, 0));  // NR_CLOSE, then the end
  close(fd);
  EXPECT_TRUE(wait_until([&] { return logged("Unkown code c8 received from nlpsig command"); }));
  Reply r = call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)});
  EXPECT_EQ(r.dump(), "ok 5:2");
}

// SIGUSR1 and OKU_RESTART (from this host) both start a new daemon with the same
// command line; the old one ends with status 0.
TEST_F(Mainloop, RestartBySignalAndByTransaction) {
  start();
  pid_t first = pid;
  kill(first, SIGUSR1);
  EXPECT_EQ(wait_exit(first, 30), 0);
  pid = -1;
  pid_t second = new_daemon(tree, first);
  ASSERT_GT(second, 0);
  ASSERT_NE(second, first);

  Reply r = call("OKUMEND", "OKU_RESTART");
  EXPECT_EQ(r.dump(), "ok");  // an answer without values
  pid_t third = new_daemon(tree, second);
  ASSERT_GT(third, 0);
  EXPECT_NE(third, second);
  EXPECT_TRUE(wait_until([&] { return process_ended(second); }, 30));

  kill(third, SIGTERM);
  EXPECT_TRUE(wait_until([&] { return process_ended(third) && port_free(port); }, 30));
}

// The default mode restarts: a running daemon is stopped first (super-user only).
TEST_F(Mainloop, DefaultModeStopsTheRunningDaemonFirst) {
  if (geteuid() != 0) GTEST_SKIP() << "stopping a daemon needs the super-user (run in CI)";
  start();
  pid_t first = pid;
  pid = spawn({});
  EXPECT_EQ(wait_exit(first, 20), 0);
  ASSERT_TRUE(wait_until([&] { return std::atoi(tree.read("etc/okumend.pid").c_str()) == pid; }));
  EXPECT_NE(err().find("okumend is already running. Stopping it ...\n"), std::string::npos);
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}

}  // namespace
