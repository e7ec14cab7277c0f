// The program hooks of okuadmin: faults reported by the library become log lines of
// the service's frame module, "--help" ends with status 1, and the end of the process
// is logged with its status (a signal number up to 49).
#include <cstdlib>

#include "runtime/hooks.h"
#include "runtime/log.h"

static constexpr int MODULE = 5700;

void pspace(const char *text) {
  if (!nl_logon(10)) return;
  nl_funcname = "pspace";
  nl_module = MODULE;
  nl_level = 10;
  nl_msgnum = 10;
  nl_log("%s\n", text ? text : "");
}

// The key of the failing operation is not written.
void xspace(const char *text, const char *) { pspace(text); }

void usage() { std::exit(1); }

void myexit(int status) {
  if (status > 49) {
    OKU_LOG(40, MODULE, 11, "entering, exit code is `%d'", status);
  } else {
    OKU_LOG(20, MODULE, 12, "****** Process caught by signal %d ******", status);
  }
  std::exit(status);
}
