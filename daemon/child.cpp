// Identity, descriptors and signals of a process forked by the daemon.
#include "daemon/child.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <climits>
#include <cstdio>

#include "runtime/log.h"

void child_prepare_identity(child_identity *id, uid_t uid, gid_t gid) {
  id->uid = uid;
  id->gid = gid;
  id->name[0] = '\0';
  id->groups[0] = gid;
  id->ngroups = 1;
  if (geteuid() != 0) return;
  // A user without an entry gets the group alone.
  const passwd *pw = getpwuid(uid);
  if (!pw) return;
  int n = static_cast<int>(sizeof id->groups / sizeof id->groups[0]);
  if (getgrouplist(pw->pw_name, gid, id->groups, &n) >= 0) {
    id->ngroups = n;
    return;
  }
  id->ngroups = -1;
  std::snprintf(id->name, sizeof id->name, "%s", pw->pw_name);
}

int child_take_identity(const child_identity *id) {
  const uid_t uid = id->uid;
  const gid_t gid = id->gid;
  if (geteuid() == 0) {
    int groups_set = id->ngroups >= 0 ? setgroups(static_cast<size_t>(id->ngroups), id->groups)
                                      : initgroups(id->name, gid);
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
