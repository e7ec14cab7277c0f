#include "nlp/timeouts.h"

#include <cerrno>
#include <csignal>

#include "runtime/platform.h"

namespace {
// One time-out flag per wrapper, set by that wrapper's SIGALRM handler.
volatile sig_atomic_t connect_timedout = 0;
volatile sig_atomic_t accept_timedout = 0;
volatile sig_atomic_t recv_timedout = 0;

// The connect and accept handlers install themselves again, for a program whose
// pfn_signal gives one-shot handlers.
void connect_catchalrm(int) {
  connect_timedout = -1;
  pfn_signal(SIGALRM, connect_catchalrm);
}
void accept_catchalrm(int) {
  accept_timedout = -1;
  pfn_signal(SIGALRM, accept_catchalrm);
}
void recv_catchalrm(int) { recv_timedout = -1; }

enum class Install { hook, sigaction };

// Runs call() under an alarm of `seconds`. The caller's alarm is suspended for the
// call and re-armed afterwards with what it had left (the time spent in the call is
// not taken off); the caller's SIGALRM handler or action is put back. errno is the
// call's, or 0 when the alarm ended it.
template <class Call>
auto under_alarm(int seconds, volatile sig_atomic_t &flag, oku_sighandler handler, Install how,
                 Call call) {
  flag = 0;
  unsigned int left = 0;
  oku_sighandler old_handler = SIG_ERR;
  struct sigaction old_action {};
  bool have_old_action = false;
  const bool armed = seconds > 0;
  if (armed) {
    left = pfn_alarm(0);
    if (how == Install::hook) {
      old_handler = pfn_signal(SIGALRM, handler);
    } else {
      struct sigaction act {};
      act.sa_handler = handler;
      sigemptyset(&act.sa_mask);
      act.sa_flags = 0;  // no SA_RESTART: the blocked call must return EINTR
      have_old_action = sigaction(SIGALRM, &act, &old_action) == 0;
    }
    pfn_alarm(static_cast<unsigned int>(seconds));
  }
  auto result = call();
  const int err = flag ? 0 : errno;
  if (armed) {
    pfn_alarm(0);
    if (how == Install::hook) {
      if (old_handler != SIG_ERR) pfn_signal(SIGALRM, old_handler);
    } else if (have_old_action) {
      sigaction(SIGALRM, &old_action, nullptr);
    }
    if (left != 0) pfn_alarm(left);
  }
  errno = err;
  return result;
}
}  // namespace

int toconnect(int sockfd, const struct sockaddr *addr, socklen_t addrlen, int seconds) {
  return under_alarm(seconds, connect_timedout, connect_catchalrm, Install::hook,
                     [&] { return connect(sockfd, addr, addrlen); });
}

int toaccept(int sockfd, struct sockaddr *addr, socklen_t *addrlen, int seconds) {
  return under_alarm(seconds, accept_timedout, accept_catchalrm, Install::sigaction,
                     [&] { return accept(sockfd, addr, addrlen); });
}

ssize_t torecvfrom(int sockfd, void *buf, size_t len, int flags, struct sockaddr *from,
                   socklen_t *fromlen, int seconds, int *timedout) {
  ssize_t n = under_alarm(seconds, recv_timedout, recv_catchalrm, Install::sigaction,
                          [&] { return recvfrom(sockfd, buf, len, flags, from, fromlen); });
  if (timedout) *timedout = recv_timedout ? -1 : 0;
  return n;
}
