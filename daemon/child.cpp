// Identity, descriptors and signals of a process forked by the daemon.
#include "daemon/child.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <climits>

#include "runtime/log.h"

int child_take_identity(uid_t uid, gid_t gid) {
  if (geteuid() == 0) {
    const passwd *pw = getpwuid(uid);
    int groups_set = pw ? initgroups(pw->pw_name, gid) : setgroups(1, &gid);
    if (groups_set != 0) return 0;
    if (setgid(gid) != 0) return 0;
    if (setuid(uid) != 0) return 0;
    // A user other than the super-user must not be able to come back.
    if (uid != 0 && setuid(0) == 0) return 0;
    return -1;
  }
  // Without the super-user's rights only ids the process already holds can be taken.
  if (gid != getegid() && setgid(gid) != 0) return 0;
  if (uid != geteuid() && setuid(uid) != 0) return 0;
  return -1;
}

void child_close_from(int from) {
  if (log_fdlock >= from) log_fdlock = -1;
  if (syscall(SYS_close_range, static_cast<unsigned>(from), UINT_MAX, 0u) == 0) return;
  long max = sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (long fd = from; fd < max; ++fd) close(static_cast<int>(fd));
}

int child_null_stdio() {
  int fd = open("/dev/null", O_RDWR);
  if (fd < 0) return 0;
  for (int target = 0; target <= 2; ++target)
    if (fd != target && dup2(fd, target) < 0) return 0;
  if (fd > 2) close(fd);
  return -1;
}

void child_default_signals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}
