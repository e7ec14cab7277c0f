// okumend's program hooks: faults reported by the library become level-20 log lines,
// "--help" answers the usage line, and myexit takes the daemon's exit path. (Signals
// are caught by okumend_catch, which only records them; see daemon/signals.h.)
#include <cstdio>
#include <cstdlib>

#include "daemon/mainloop.h"
#include "runtime/hooks.h"
#include "runtime/log.h"

static constexpr int HOOKS_MODULE = 4401;

static void log_text(int msgnum, const char *text) {
  if (nl_loglevel <= 19 || nl_mask != 0) return;
  nl_funcname = "pspace";
  nl_module = HOOKS_MODULE;
  nl_level = 20;
  nl_msgnum = msgnum;
  nl_log("%s", text ? text : "");
}

void pspace(const char *text) { log_text(10, text); }

// The key is not written.
void xspace(const char *text, const char *) { log_text(20, text); }

void usage() {
  std::printf("Usage: okumend.\n");
  std::fflush(stdout);
  exit(0);
}

void myexit(int status) { doexit(status); }
