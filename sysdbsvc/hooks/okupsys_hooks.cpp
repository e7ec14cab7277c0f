// The program hooks of okupsys: faults reported by the library become debug log
// lines, the usage hook prints the program's own version, and the end of the process
// keeps the status it is given.
#include <cstdio>
#include <cstdlib>

#include "runtime/hooks.h"
#include "runtime/log.h"
#include "sysdbsvc/okupsys_frame.h"

static constexpr int MODULE = 5100;

void pspace(const char *text) { OKU_LOG(60, MODULE, 10, "pspace: %s", text ? text : ""); }

// The key of the failing operation is not written.
void xspace(const char *text, const char *) { pspace(text); }

void usage() {
  std::printf("%s version %s", okupsys_started_as, OKUPSYS_PROG_VERSION);
  std::fflush(stdout);
  std::exit(0);
}

// A fatal signal during a restore by hand must not read as success.
void myexit(int status) { std::exit(status); }
