/*
 * Checks that the signal and alarm hooks behave as the runtime needs: handlers stay installed, and
 * a signal interrupts a blocked call instead of restarting it.
 */
#include "runtime/platform.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Nothing resets this count, so the 2 expected below counts from the start of the process.
volatile sig_atomic_t ticks = 0;
int unblock_fd = -1;
void count_tick(int) { ticks = ticks + 1; }
void other_tick(int) {}
// Each tick counts; after many ticks it writes a byte so that a read that was
// restarted instead of interrupted still returns (and the test fails, not hangs).
void tick_then_unblock(int) {
  ticks = ticks + 1;
  // At 20 ms a tick this is one second; the equality makes it write a single byte.
  if (ticks == 50 && unblock_fd >= 0) {
    char c = 'x';
    (void)!write(unblock_fd, &c, 1);
  }
}
}  // namespace

TEST(Platform, HooksDefaultToNonRestartingSignalAndAlarm) {
  EXPECT_EQ(pfn_signal, &oku_signal);
  EXPECT_EQ(pfn_alarm, &alarm);
}

TEST(Platform, SignalReturnsPreviousHandlerAndDoesNotRestart) {
  EXPECT_EQ(pfn_signal(SIGUSR1, count_tick), SIG_DFL);
  EXPECT_EQ(pfn_signal(SIGUSR1, other_tick), count_tick);
  EXPECT_EQ(pfn_signal(SIGUSR1, SIG_IGN), other_tick);
  EXPECT_EQ(pfn_signal(SIGUSR1, SIG_DFL), SIG_IGN);

  pfn_signal(SIGUSR1, count_tick);
  struct sigaction now {};
  ASSERT_EQ(sigaction(SIGUSR1, nullptr, &now), 0);
  EXPECT_EQ(now.sa_flags & SA_RESTART, 0);
  EXPECT_EQ(now.sa_flags & SA_RESETHAND, 0);  // the handler stays for the next one
  // With SA_RESETHAND the second raise would meet the default action and end the process.
  raise(SIGUSR1);
  raise(SIGUSR1);
  EXPECT_EQ(ticks, 2);
}

TEST(Platform, SignalThatCannotBeCaughtGivesSigErr) {
  errno = 0;
  EXPECT_EQ(pfn_signal(SIGKILL, count_tick), SIG_ERR);
  EXPECT_EQ(errno, EINVAL);
}

TEST(Platform, AlarmSignalInterruptsBlockedRead) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  unblock_fd = p[1];
  pfn_signal(SIGALRM, tick_then_unblock);
  itimerval it{};
  it.it_value.tv_usec = 20000;
  // Repeats, in case the first tick arrives before read blocks.
  it.it_interval.tv_usec = 20000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &it, nullptr), 0);
  char c;
  errno = 0;
  ssize_t n = read(p[0], &c, 1);
  // Saved at once, because setitimer may change errno.
  int err = errno;
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(err, EINTR);
  close(p[0]);
  close(p[1]);
}

TEST(Platform, AlarmHookReportsSecondsLeft) {
  // On Linux alarm shares its timer with ITIMER_REAL, so 0 also requires that timer to be off.
  EXPECT_EQ(pfn_alarm(100), 0u);
  unsigned left = pfn_alarm(0);
  EXPECT_GE(left, 1u);
  EXPECT_LE(left, 100u);
  EXPECT_EQ(pfn_alarm(0), 0u);
}
