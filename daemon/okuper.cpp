// The okuper child.
#include "daemon/okuper.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "daemon/child.h"
#include "runtime/log.h"
#include "runtime/progenv.h"

// Starts bin/okuper as a separate process and returns at once. Path and arguments are built before
// the fork, and the result reports the fork alone, not whether the program ran.
static constexpr int OKUPER_MODULE = 4412;

int fork_okuper(std::time_t start_time) {
  char program[1024];
  // The 12 counts /bin/okuper and the closing null, so a directory of up to 1011 characters is
  // taken.
  if (!dirvusk || std::strlen(dirvusk) + 12 > 1023) {
    nl_line = 57;
    OKU_LOG(10, OKUPER_MODULE, 60, "Bad end");
    return 0;
  }
  std::snprintf(program, sizeof program, "%s/bin/okuper", dirvusk);
  char when[24];
  // A start time of 300 gives "12c".
  std::snprintf(when, sizeof when, "%lx", static_cast<unsigned long>(start_time));
  char *argv[4] = {program, nullptr, nullptr, nullptr};
  if (start_time > 0) {
    argv[1] = const_cast<char *>("-b");
    argv[2] = when;
  }
  OKU_LOG(60, OKUPER_MODULE, 10, "Entering fork_okuper(), start_time = %ld", static_cast<long>(start_time));
  pid_t pid = fork();
  if (pid < 0) {
    nl_line = 57;
    OKU_LOG(10, OKUPER_MODULE, 20, "Cannot fork child process");
    OKU_LOG(10, OKUPER_MODULE, 60, "Bad end");
    return 0;
  }
  if (pid == 0) {
    // The program keeps nothing of the daemon: not its listening socket (a long
    // okuper would keep the port bound), not its lock files.
    logclose();
    child_close_from(3);
    child_null_stdio();
    child_default_signals();
    execve(program, argv, myenviron);
    OKU_LOG(10, OKUPER_MODULE, 30, "Return from exec after program %s", program);
    // Reached only when execve failed; _exit skips the exit handlers and stdio buffers copied from
    // the daemon.
    _exit(1);
  }
  OKU_LOG(40, OKUPER_MODULE, 40, "Forked %s", program);
  OKU_LOG(40, OKUPER_MODULE, 50, "Normal end");
  return -1;
}
