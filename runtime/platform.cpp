/*
 * Wraps sigaction in a signal()-shaped function and gives the replaceable hooks their starting
 * targets.
 */
#include "runtime/platform.h"

#include <unistd.h>

oku_sighandler oku_signal(int sig, oku_sighandler handler) {
  struct sigaction act {}, old{};
  act.sa_handler = handler;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: a blocked call must see EINTR
  // A failed call leaves old zeroed, which callers would read as SIG_DFL.
  if (sigaction(sig, &act, &old) != 0) return SIG_ERR;
  return old.sa_handler;
}

oku_sighandler (*pfn_signal)(int, oku_sighandler) = oku_signal;
unsigned int (*pfn_alarm)(unsigned int) = alarm;
