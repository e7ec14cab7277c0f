/*
 * Checks how connections to a server are opened: the bytes of the fork request, the names of user
 * and group it falls back on, the source port, and the tries with their alarms. The fixture
 * prepares environment and log before a test body runs. Request bytes are read from the far end of
 * a socketpair or a loopback listener. Steps that give up ids for good run in a forked child,
 * which reports through its exit status. The alarm tests replace the process-wide pfn_alarm, so
 * what they install outlives the call under test unless it is put back.
 */
#include "nlp/openconn.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/recovery.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/progenv.h"
#include "nlp/tests/recovery_testutil.h"
#include "nlp/tests/sockets_testutil.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::alarm_calls;
using nlptest::alarm_pending;
using nlptest::drain;
using nlptest::fake_alarm;
using nlptest::listener;
using testsupport::PrivateEnv;
using testsupport::ProductTree;

// The explicit length keeps embedded NUL bytes, which the wire format is full of.
std::string bytes(const unsigned char *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

// Returns the port in host byte order. If getpeername fails, the zeroed address gives 0, which is
// outside both port ranges tested below.
int peer_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len);
  return ntohs(a.sin_port);
}

class OpenConn : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    // Static because myenviron keeps pointing at this array after SetUp has returned.
    static char *none[] = {nullptr};
    myenviron = none;
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "OPNT", "t", 0), 0);
    xlog_setlevel(60);
    init_rangeport();
  }
  // Returns the whole log since SetUp, not just the newest lines. The flush comes first because
  // the file is read by path and would lack what stdio still buffers.
  std::string logged() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

// The NR_FORK request of service "ADMINSRV" from user "root" in group "users": 8 +
// 4 + 5 characters give a payload of 116 bytes, sent unnumbered.
TEST_F(OpenConn, ForkRequestIsByteExact) {
  if (geteuid() != 0) GTEST_SKIP() << "the fixture needs the real user root and group users; not root here";
  const group *users = getgrnam("users");
  if (!users) GTEST_SKIP() << "no group \"users\" on this system";
  // Only the real group changes; the effective one stays 0, so the test keeps its privileges. The
  // request is expected to name the real group.
  ASSERT_EQ(setregid(users->gr_gid, 0), 0);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  pconn *c = alloc_pconn();
  c->sockfd = sv[0];
  c->rhost = nullptr;
  c->options |= NLP_OPT_RECOVERY;  // whatever was agreed before, the request is unnumbered
  c->nxtpktnum = 5;
  // A value the call must overwrite: finding 0 afterwards proves that err was set.
  std::uint16_t err = 99;
  EXPECT_EQ(nlp_fork_server(c, "ADMINSRV", &err), -1);
  EXPECT_EQ(err, 0);
  // Code 0x0041, parameter 0, packet number 0 in spite of nxtpktnum being 5, and payload length
  // 0x0074 = 116.
  const unsigned char header[] = {0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74};
  // The payload adds up as 76 zero bytes + 22 + 8 + 10 = 116. The 22 are "ADMINSRV", "root" and
  // "users" with their NULs (9 + 5 + 6) and two more NULs.
  std::string want = bytes(header, sizeof header) + std::string(76, '\0') + std::string("ADMINSRV\0root\0users\0\0\0", 22) +
                     std::string("4.3.0-1\0", 8) + std::string(10, '\0');
  ASSERT_EQ(want.size(), 8u + 116u);
  EXPECT_EQ(drain(sv[1]), want);
  EXPECT_EQ(c->retry_head, nullptr);  // nothing kept for a recovery
  EXPECT_EQ(c->options & NLP_OPT_RECOVERY, 0u);
  // The payload came from the buffer pool and went back to it once written.
  void *again = rxmalloc(116);
  EXPECT_EQ(alloc_count, 1);
  rxmfree(again);
  close(sv[1]);
  closeconn(c);
  // Ids belong to the process, so later tests would otherwise run with the group users.
  setregid(0, 0);
}

TEST_F(OpenConn, ForkRequestThatCannotBeSent) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  close(sv[1]);
  // Writing to a socket whose peer is closed raises SIGPIPE, which by default ends the process;
  // ignored, it becomes an error the call can report.
  signal(SIGPIPE, SIG_IGN);
  pconn *c = alloc_pconn();
  c->sockfd = sv[0];
  c->rhost = nullptr;
  std::uint16_t err = 0;
  EXPECT_EQ(nlp_fork_server(c, "ADMINSRV", &err), 0);
  EXPECT_NE(err, 0);
  // The two spaces after "host" enclose an empty name, since rhost is null.
  EXPECT_NE(logged().find("Cannot open server ADMINSRV on host  ("), std::string::npos) << logged();
  void *again = rxmalloc(16);  // the refused buffer went back to the pool
  EXPECT_EQ(alloc_count, 1);
  rxmfree(again);
  c->flags |= PCONN_NOCLOSE;
  closeconn(c);
}

TEST_F(OpenConn, NamesWithoutEntriesAreNobodyAndNogroup) {
  EXPECT_STREQ(nlp_get_user(), getpwuid(getuid())->pw_name);
  if (geteuid() != 0) GTEST_SKIP() << "taking ids without entries needs the super-user; not root here";
  // Dropping all three ids cannot be undone, so a child does it. Its exit code tells which step
  // failed, as a gtest failure recorded there would not reach the parent.
  pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    if (setresgid(54321, 54321, 54321) != 0 || setresuid(54321, 54321, 54321) != 0) _exit(10);
    if (getpwuid(54321) || getgrgid(54321)) _exit(11);  // the ids must have no entries
    if (std::strcmp(nlp_get_user(), "nobody") != 0) _exit(1);
    if (std::strcmp(nlp_get_group(), "nogroup") != 0) _exit(2);
    _exit(0);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
}

// The source port of nlp_open: reserved (512-1023) for the super-user, ordinary
// otherwise. `drop` runs the open as user nobody in a child.
int open_and_report_source_port(bool drop) {
  int port = 0;
  int l = listener(4, &port);
  if (l < 0) return -1;
  // This pipe holds the child's connection open until the parent has read the source port and seen
  // that no bytes arrive.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    const passwd *nobody = getpwnam("nobody");
    if (drop && (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(10);
    std::uint16_t err = 9;
    pconn *c = nlp_open("127.0.0.1", "svc", port, &err);
    if (!c || err != 0) _exit(11);
    if (c->calling != -1 || !(c->flags & PCONN_NOCLOSE)) _exit(12);
    if (std::strcmp(c->rhost, "127.0.0.1") != 0 || std::strcmp(c->service, "svc") != 0) _exit(13);
    char b;
    if (read(fds[0], &b, 1) != 1) _exit(14);  // the parent has looked
    closeconn(c);
    _exit(0);
  }
  pollfd p{l, POLLIN, 0};
  int src = -1;
  // The wait is bounded because a child that fails before connecting would leave accept blocked;
  // src then stays -1.
  if (poll(&p, 1, 10000) == 1) {
    int s = accept(l, nullptr, nullptr);
    src = peer_port(s);
    EXPECT_EQ(drain(s, 100), "");  // no NR_CLOSE: the record is marked to send none
    close(s);
  }
  // Written even when no connection came, or a child waiting in read would never end and waitpid
  // would hang.
  if (write(fds[1], "x", 1) != 1) src = -1;
  int st = 0;
  waitpid(pid, &st, 0);
  close(fds[0]);
  close(fds[1]);
  close(l);
  // The raw status is printed: on Linux exit code 11 shows as 11 * 256 = 2816.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "child status " << st;
  return src;
}

TEST_F(OpenConn, ReservedSourcePortAsRootOrdinaryOtherwise) {
  if (geteuid() == 0) {
    int root_port = open_and_report_source_port(false);
    EXPECT_GE(root_port, 512);
    EXPECT_LE(root_port, 1023);
  }
  // Only root needs to drop its ids, and only root can; another user is already unprivileged.
  int user_port = open_and_report_source_port(geteuid() == 0);
  EXPECT_GE(user_port, 1024);
}

// ---- Tries and their alarms ----

void callers_handler(int) {}

TEST_F(OpenConn, TriesAndTheAlarmOfEachTry) {
  tree.write("etc/hosts.nlp", "\"127.0.0.9\" somewhere\n");
  const std::string hosts = "NLP_HOSTFILE=" + tree.path("etc/hosts.nlp");
  // In the first case the alarms read: 0 suspends the caller's alarm, 90 covers the first try, 30
  // each of the two others, 0 cancels, 42 restores. A timeout of 7 replaces both 90 and 30, while
  // -5 leaves the defaults in force. The point is the number logged in "[L273]: Bad end: "; it is
  // 283 when no try is made.
  struct Case {
    std::vector<std::string> env;
    std::vector<unsigned> alarms;  // every pfn_alarm call, the caller's 42 s suspended and put back
    int tries;
    int point;
  } cases[] = {
      {{}, {0, 90, 30, 30, 0, 42}, 3, 273},
      {{"NLP_REOPEN_NBTRY=1"}, {0, 90, 0, 42}, 1, 273},
      {{"NLP_REOPEN_NBTRY=0"}, {0, 0, 42}, 0, 283},
      {{"NLP_REOPEN_NBTRY=2", "NLP_REOPEN_TIMEOUT=7"}, {0, 7, 7, 0, 42}, 2, 273},
      {{"NLP_REOPEN_TIMEOUT=0"}, {0, 0, 0, 0, 0, 42}, 3, 273},
      {{"NLP_REOPEN_TIMEOUT=-5"}, {0, 90, 30, 30, 0, 42}, 3, 273},
  };
  pfn_alarm = fake_alarm;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.env.empty() ? "defaults" : k.env[0]);
    std::vector<std::string> env = k.env;
    env.push_back(hosts);
    env.push_back("NLP_ONLYHOSTFILE=1");  // the unknown host fails at once, without the resolver
    PrivateEnv penv(env);
    // The log grows from case to case, so only the part after this offset is counted.
    size_t before = logged().size();
    pfn_signal(SIGALRM, callers_handler);
    alarm_calls.clear();
    alarm_pending = 42;
    std::uint16_t err = 0;
    EXPECT_EQ(nlp_new_server_portnum("no.such.host", "ADMINSRV", 617, &err), nullptr);
    EXPECT_EQ(err, 15);
    EXPECT_EQ(nl_line, 0);  // logged and reset
    EXPECT_EQ(alarm_calls, k.alarms);
    EXPECT_EQ(alarm_pending, 42u);
    struct sigaction sa {};
    sigaction(SIGALRM, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, callers_handler);
    std::string log = logged().substr(before);
    int failures = 0;
    // Stepping one past each match keeps find from returning the same message again.
    for (size_t at = 0; (at = log.find("Cannot open server ADMINSRV on host no.such.host", at)) != std::string::npos; ++at)
      ++failures;
    EXPECT_EQ(failures, k.tries);
    EXPECT_NE(log.find("[L" + std::to_string(k.point) + "]: Bad end: "), std::string::npos) << log;
  }
}

// "O3SERVER" gets no request; an alarm that went off during a call that succeeded
// leaves exitsig clear.
unsigned raising_alarm(unsigned s) {
  // Raises the signal at once instead of arming a timer. The handler test matters because SIGALRM
  // with its default action would end the process; s == 0 is a cancellation and raises nothing.
  struct sigaction sa {};
  sigaction(SIGALRM, nullptr, &sa);
  if (s > 0 && sa.sa_handler == open_catchalrm) raise(SIGALRM);
  return alarm(0);
}

TEST_F(OpenConn, MultiConnectionServerGetsNoRequest) {
  int port = 0;
  int l = listener(4, &port);
  ASSERT_GE(l, 0);
  pfn_alarm = raising_alarm;
  std::uint16_t err = 7;
  pconn *c = nlp_new_server_portnum("127.0.0.1", "O3SERVER", port, &err);
  // Put back before the first assertion, so that a fatal failure cannot leave the raising version
  // installed.
  pfn_alarm = alarm;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(exitsig, 0);
  // The kernel completes the connection from the listen queue, which lets one thread open first
  // and accept afterwards.
  int s = accept(l, nullptr, nullptr);
  EXPECT_EQ(drain(s, 200), "");
  closeconn(c);
  close(s);

  // A named service gets its NR_FORK on the same kind of connection.
  c = nlp_new_server_portnum("127.0.0.1", "ADMINSRV", port, &err);
  ASSERT_NE(c, nullptr);
  s = accept(l, nullptr, nullptr);
  std::string got = drain(s, 200);
  // Only the part that does not depend on who runs the test is compared: header 8, zeros 76, then
  // the service name with its NUL, 9 bytes from offset 84. The size is asserted first because
  // substr throws when its start lies beyond the end.
  ASSERT_GE(got.size(), 8u + 76u + 9u);
  EXPECT_EQ(got.substr(0, 2), std::string("\x00\x41", 2));
  EXPECT_EQ(got.substr(4, 2), std::string("\x00\x00", 2));  // unnumbered
  EXPECT_EQ(got.substr(8, 76), std::string(76, '\0'));
  EXPECT_EQ(got.substr(84, 9), std::string("ADMINSRV\0", 9));
  closeconn(c);
  close(s);
  close(l);
}

}  // namespace
