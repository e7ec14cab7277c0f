// Crash-safety of settings rewrites: runs a writer in a child process killed at each
// step of the shared safe rewrite in turn (runtime/safefile.h), and collects what
// the files hold after each kill, so that a test finds the old or the new file whole.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/safefile.h"

namespace testsupport {

struct RewriteCrashes {
  std::vector<std::string> killed;  // the state after the kill at step 1, 2, ...
  std::string whole;                // the state after a run that was not stopped
};

inline int &rewrite_kill_step() {
  static int n = 0;
  return n;
}

// For n = 1, 2, ...: reset(), then write() in a child killed when it reaches its n-th
// rewrite step, then state(); until a child runs through, whose state() ends the list.
// A program whose SIGCHLD handler reaps every child (the toolkit's) would take the
// child's status first: SIGCHLD stays blocked until this wait has the status.
inline RewriteCrashes crash_at_every_rewrite_step(const std::function<void()> &reset,
                                                  const std::function<void()> &write,
                                                  const std::function<std::string()> &state) {
  RewriteCrashes out;
  sigset_t chld, before;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &before);
  for (int n = 1; n < 64; ++n) {
    reset();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
      rewrite_kill_step() = n;
      rewrite_step_hook = [](const char *) {
        if (--rewrite_kill_step() == 0) raise(SIGKILL);
      };
      write();
      _exit(0);
    }
    int st = 0;
    pid_t got;
    do got = pid < 0 ? pid : waitpid(pid, &st, 0);
    while (got < 0 && errno == EINTR);
    if (got != pid) {
      out.whole = "(no status of the writer: " + std::string(std::strerror(errno)) + ")";
      break;
    }
    const bool killed = WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
    (killed ? out.killed.emplace_back() : out.whole) = state();
    if (!killed) break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return out;
}

}  // namespace testsupport
