/*
 * Checks that toaccept, torecvfrom and toconnect limit a blocking call to some seconds while
 * sharing the process's single alarm with a caller already using it. A timeout is told by -1 with
 * errno 0, a failure of the call itself by -1 with its own errno; torecvfrom also sets a flag, -1
 * on timeout and 0 otherwise. Two cases wait for real alarms, one records the alarm calls through
 * a fake, and one passes bad descriptors. The handler, pfn_alarm and outer_calls are process-wide,
 * and outer_calls is not reset, so expectations of 0 hold only until the outer alarm has fired.
 */
#include "nlp/timeouts.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <vector>

#include "nlp/tests/sockets_testutil.h"
#include "runtime/platform.h"

namespace {
using nlptest::alarm_calls;
using nlptest::alarm_pending;
using nlptest::connect_to;
using nlptest::fake_alarm;
using nlptest::listener;
using nlptest::loopback;
using nlptest::SilentPort;

volatile sig_atomic_t outer_calls = 0;
void outer_handler(int) { outer_calls = outer_calls + 1; }

// Passing a null new action only queries the handler, so the check does not disturb what it
// inspects.
oku_sighandler current_alarm_handler() {
  struct sigaction now {};
  sigaction(SIGALRM, nullptr, &now);
  return now.sa_handler;
}
}  // namespace

// Each wrapper's own alarm fires and ends a call that would block for ever; the
// outer alarm and its handler are back afterwards with the seconds they had left.
TEST(Timeouts, OwnAlarmFiresAndOuterAlarmIsRearmed) {
  int port = 0;
  int lfd = listener(1, &port);
  ASSERT_GE(lfd, 0);
  // Nothing is ever sent on this pair, so a receive blocks until the alarm.
  int dgram[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, dgram), 0);
  SilentPort silent;
  ASSERT_GE(silent.fd, 0);

  // 7 is neither of the flag's results, so the -1 checked at the end must have been written by
  // torecvfrom.
  int flag = 7;
  struct Case {
    const char *name;
    std::function<long()> call;
  } cases[] = {
      {"toaccept",
       [&] {
         return long{toaccept(lfd, nullptr, nullptr, 1)};
       }},
      {"torecvfrom",
       [&] {
         char buf[16];
         return long{torecvfrom(dgram[0], buf, sizeof buf, 0, nullptr, nullptr, 1, &flag)};
       }},
      {"toconnect",
       [&] {
         int fd = socket(AF_INET, SOCK_STREAM, 0);
         struct sockaddr_in a = loopback(silent.port);
         long r = toconnect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a, 1);
         // close may change errno, which the loop below checks.
         int err = errno;
         close(fd);
         errno = err;
         return r;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(pfn_signal(SIGALRM, outer_handler), SIG_ERR);
    pfn_alarm(100);
    // A value no call here sets, so the 0 expected below must come from the wrapper.
    errno = 12345;
    long r = c.call();
    int err = errno;
    unsigned left = pfn_alarm(0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(err, 0);  // the alarm ended the call
    EXPECT_EQ(current_alarm_handler(), outer_handler);
    EXPECT_EQ(outer_calls, 0);
    // About one of the 100 seconds passes in the wrapper, so some 99 remain; 98 leaves slack for a
    // slow run.
    EXPECT_GE(left, 98u);  // the outer alarm's seconds, not the wrapper's
    EXPECT_LE(left, 100u);
  }
  EXPECT_EQ(flag, -1);
  close(lfd);
  close(dgram[0]);
  close(dgram[1]);
}

TEST(Timeouts, OuterAlarmStillFiresAfterAWrappedTimeout) {
  int port = 0;
  int lfd = listener(1, &port);
  ASSERT_GE(lfd, 0);
  ASSERT_NE(pfn_signal(SIGALRM, outer_handler), SIG_ERR);
  // The wrapper gives up after one second, leaving about one of these two for the outer alarm.
  pfn_alarm(2);
  EXPECT_EQ(toaccept(lfd, nullptr, nullptr, 1), -1);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(outer_calls, 0);
  // Wait (bounded) for the outer alarm: it interrupts the poll.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  struct pollfd pf {p[0], POLLIN, 0};
  // Nobody writes to the pipe, so only the signal can end the poll early; a lost alarm yields 0
  // after ten seconds instead of a hang.
  int r = poll(&pf, 1, 10000);
  int err = errno;
  EXPECT_EQ(r, -1);
  EXPECT_EQ(err, EINTR);
  EXPECT_EQ(outer_calls, 1);
  close(p[0]);
  close(p[1]);
  close(lfd);
}

TEST(Timeouts, AlarmIsSuspendedArmedAndRearmedInThatOrder) {
  pfn_alarm = fake_alarm;
  alarm_pending = 42;  // the caller's alarm
  int port = 0;
  int lfd = listener(4, &port);
  ASSERT_GE(lfd, 0);
  int client = connect_to(port);
  ASSERT_GE(client, 0);
  int fd = toaccept(lfd, nullptr, nullptr, 5);
  EXPECT_GE(fd, 0);
  // 0 suspends the caller's alarm and answers 42, 5 arms the wrapper's own, 0 cancels it, and 42
  // restores the caller's.
  EXPECT_EQ(alarm_calls, (std::vector<unsigned>{0, 5, 0, 42}));

  // Without seconds the alarm is not touched at all.
  alarm_calls.clear();
  int client2 = connect_to(port);
  int fd2 = toaccept(lfd, nullptr, nullptr, 0);
  EXPECT_GE(fd2, 0);
  EXPECT_TRUE(alarm_calls.empty());

  // No caller's alarm: nothing is re-armed afterwards.
  alarm_calls.clear();
  // Needed because the first accept left 42 pending in the fake.
  alarm_pending = 0;
  ASSERT_EQ(write(client, "x", 1), 1);
  char c;
  int flag = 7;
  EXPECT_EQ(torecvfrom(fd, &c, 1, 0, nullptr, nullptr, 3, &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(alarm_calls, (std::vector<unsigned>{0, 3, 0}));
  // Put back before other cases, which need alarms that really fire.
  pfn_alarm = alarm;
  for (int f : {fd, fd2, client, client2, lfd}) close(f);
}

TEST(Timeouts, CallsOwnFailureKeepsItsErrno) {
  ASSERT_NE(pfn_signal(SIGALRM, outer_handler), SIG_ERR);
  int flag = 7;
  char buf[4];
  errno = 0;
  EXPECT_EQ(toaccept(-1, nullptr, nullptr, 5), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(torecvfrom(-1, buf, sizeof buf, 0, nullptr, nullptr, 5, &flag), -1);
  EXPECT_EQ(errno, EBADF);
  // The flag marks timeouts only, so it is 0 even though the call failed.
  EXPECT_EQ(flag, 0);
  struct sockaddr_in a = loopback(1);
  errno = 0;
  EXPECT_EQ(toconnect(-1, reinterpret_cast<sockaddr *>(&a), sizeof a, 5), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(current_alarm_handler(), outer_handler);
  // Zero seconds left shows that the five-second alarms were cancelled on the failure path too.
  EXPECT_EQ(pfn_alarm(0), 0u);
}
