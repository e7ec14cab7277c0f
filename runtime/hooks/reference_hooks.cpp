// The standard program hooks: faults reported by the library become level-10 log
// lines, "--help" ends the process quietly with status 1, and an exit is noted in
// the log with its status. Programs that want this behaviour link okuhooks.
#include <cstdio>
#include <cstdlib>

#include "runtime/hooks.h"
#include "runtime/log.h"

// A reported fault: one line at level 10 when the log is above level 9 and unmasked.
static void log_fault(const char *text) {
  if (nl_loglevel <= 9 || nl_mask != 0) return;
  nl_funcname = "pspace";
  nl_module = 0;
  nl_level = 10;
  nl_msgnum = 0;
  nl_log("%s\n", text ? text : "");
}

void pspace(const char *text) { log_fault(text); }

// The key of the failing operation is not written.
void xspace(const char *text, const char *) { log_fault(text); }

void usage() { exit(1); }

void myexit(int status) {
  if (status > 49) {
    OKU_LOG(40, 0, 0, "entering, exit code is `%d'", status);
  } else {
    OKU_LOG(20, 0, 0, "****** Process caught by signal %d ******", status);
  }
  exit(status);
}
