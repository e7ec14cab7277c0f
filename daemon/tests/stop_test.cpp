// Stopping okumend (its own ACX_STOP, "okumend stop") and the process transactions
// OKU_PROCALIVE and OKU_KILLPROC, end to end; the port test in this process.
#include "daemon/stop.h"

#include <fcntl.h>

#include <atomic>

#include "testsupport/daemon_fixture.h"

namespace {
using namespace daemontest;

using Stop = Daemon;

bool root() { return geteuid() == 0; }

TEST_F(Stop, StopCommandStopsTheDaemon) {
  if (!root()) GTEST_SKIP() << "stopping a daemon needs the super-user (run in CI)";
  start();
  Outcome r = run({tree.path("bin/okumend"), "-p", std::to_string(port), "stop"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "okumend successfully stopped\n");
  EXPECT_EQ(wait_exit(pid, 10), 0);  // through ACX_STOP and the stop hook
  pid = -1;
  EXPECT_TRUE(port_free(port));
  EXPECT_EQ(tree.read("etc/okumend.pid"), "");

  r = run({tree.path("bin/okumend"), "-p", std::to_string(port), "stop"});
  EXPECT_EQ(r.err, "okumend is not running.\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Stop, StopCommandOfAnOrdinaryUserIsRefused) {
  if (!root()) GTEST_SKIP() << "needs the super-user to run the command as another user (run in CI)";
  chmod(tree.home().c_str(), 01777);  // where the ordinary user's log goes
  start();
  Outcome r = run({tree.path("bin/okumend"), "-p", std::to_string(port), "stop"}, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Can't stop okumend: Permission denied.\n");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}

// ACX_STOP from a reserved port ends the daemon (status 0); with the value 1 it also
// removes the daemon's boot-table entry.
TEST_F(Stop, AcxStopFromReservedPortRemovesBootEntry) {
  if (!root()) GTEST_SKIP() << "a reserved source port needs the super-user (run in CI)";
  start();
  ASSERT_NE(tree.read("okuboot/okuboot.cf").find("okuml:bootentry"), std::string::npos);
  Reply r = call("OKUMEND", "ACX_STOP", {1});
  EXPECT_FALSE(r.ok);  // the daemon ends instead of answering
  EXPECT_EQ(wait_exit(pid, 10), 0);
  pid = -1;
  EXPECT_EQ(tree.read("okuboot/okuboot.cf"), "<?xml?>\n<okuml:boottable/>\n");
}

TEST_F(Stop, ProcAlive) {
  start();
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  wait_exit(gone, 10);
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(gone)}).dump(), "ok 5:3");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {0}).dump(), "ok 5:3");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {"1"}).dump(), "ok 5:1");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {1, 2}).dump(), "ok 5:1");
}

// A child of this process that waits to be killed; reaped by a thread so that it does
// not linger as a zombie (which the null signal still finds).
struct Target {
  pid_t pid;
  std::atomic<int> signal{-1};
  std::atomic<bool> reaped{false};
  std::thread reaper;
  Target() {
    pid = fork();
    if (pid == 0) {
      pause();
      _exit(0);
    }
    reaper = std::thread([this] {
      int st = 0;
      waitpid(pid, &st, 0);
      signal = WIFSIGNALED(st) ? WTERMSIG(st) : -1;
      reaped = true;
    });
  }
  // The signal that ended it, once it has ended.
  int ended_by() {
    if (reaper.joinable()) reaper.join();
    return signal;
  }
  ~Target() {
    if (!reaped) kill(pid, SIGKILL);
    if (reaper.joinable()) reaper.join();
  }
};

TEST_F(Stop, KillProcFromOrdinaryPortIsRefused) {
  start();
  Target target;
  Reply r = root() ? call_as_nobody("OKUMEND", "OKU_KILLPROC", {static_cast<std::int32_t>(target.pid)})
                   : call("OKUMEND", "OKU_KILLPROC", {static_cast<std::int32_t>(target.pid)});
  EXPECT_EQ(root() ? r.values[0] : r.dump(), "ok 5:2");
  EXPECT_EQ(kill(target.pid, 0), 0);  // not signalled
  EXPECT_TRUE(wait_until([&] { return logged("Refused OKU_KILLPROC from host"); }));
}

TEST_F(Stop, KillProcFromReservedPort) {
  if (!root()) GTEST_SKIP() << "a reserved source port needs the super-user (run in CI)";
  start();
  {
    Target target;
    EXPECT_EQ(call("OKUMEND", "OKU_KILLPROC", {static_cast<std::int32_t>(target.pid)}).dump(), "ok 5:5");
    EXPECT_EQ(target.ended_by(), SIGTERM);
  }
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  wait_exit(gone, 10);
  EXPECT_EQ(call("OKUMEND", "OKU_KILLPROC", {static_cast<std::int32_t>(gone)}).dump(), "ok 5:4");
  // Never a signal for init, a process group or every process.
  for (std::int32_t p : {1, 0, -1})
    EXPECT_EQ(call("OKUMEND", "OKU_KILLPROC", {p}).dump(), "ok 5:3") << p;
  EXPECT_EQ(call("OKUMEND", "OKU_KILLPROC", {"12"}).dump(), "ok 5:1");
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}

// A SIGTERM that comes while OKU_KILLPROC waits for its target to end takes effect at
// once: the daemon ends (status 2) before the wait is over, so the target, which
// survives SIGTERM, is never sent SIGKILL.
TEST_F(Stop, SigtermEndsTheDaemonDuringAKillProcWait) {
  if (!root()) GTEST_SKIP() << "a reserved source port needs the super-user (run in CI)";
  start();
  const std::string marker = tree.path("tmp/got-sigterm");
  // The target tells through a pipe that its handler is in place: a SIGTERM sent
  // before that would end it with the default action, and the marker never comes.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t target = fork();
  if (target == 0) {
    static const char *path;
    path = marker.c_str();
    struct sigaction sa {};
    sa.sa_handler = [](int) { close(open(path, O_WRONLY | O_CREAT, 0644)); };
    sigaction(SIGTERM, &sa, nullptr);
    close(ready[0]);
    close(ready[1]);
    for (;;) pause();
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 0);  // end of file: the child's handler is set
  close(ready[0]);
  std::thread client([&] { call("OKUMEND", "OKU_KILLPROC", {static_cast<std::int32_t>(target)}); });
  EXPECT_TRUE(wait_until([&] { return access(marker.c_str(), F_OK) == 0; }));
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 20), 2);
  pid = -1;
  client.join();
  EXPECT_EQ(waitpid(target, nullptr, WNOHANG), 0);  // still running
  kill(target, SIGKILL);
  wait_exit(target, 10);
}

TEST(PortUsed, FreeTakenByListener) {
  testsupport::ProductTree tree;
  nlpportnum = free_port();
  EXPECT_EQ(nlp_port_used(), 0);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(nlpportnum));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  EXPECT_EQ(nlp_port_used(), -1);
  close(fd);
  EXPECT_EQ(nlp_port_used(), 0);
}

}  // namespace
