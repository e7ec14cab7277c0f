// The console's hooks and the usage hook of the toolkit's small test applications
// (every window may open, there is no history, and a usage error ends the program),
// and their common start before the toolkit's.
#pragma once
#include <errno.h>
#include <unistd.h>

#include <cstdio>

#include "guikit/glib.h"
#include "guikit/gstartup.h"
#include "runtime/log.h"
#include "runtime/progenv.h"

extern char **environ;

int gui_validate_screen(const char *, int) { return -1; }
int o3ui_addhist(const char *, const char *, const char *, const char *) { return 0; }

void usage() {
  std::fprintf(stderr, "usage: %s [toolkit options]\n", program_invocation_short_name);
  std::fflush(nullptr);
  _exit(1);
}

// The application "gstest" in the product tree of OKUMEN_DIR, its log at level 40,
// the toolkit's signal handlers and object manager: true when all is ready.
inline bool start_test_app(const char *argv0) {
  myenviron = environ;
  const char *appl = "gstest";
  if (!set_dirvusk() || !setup_global_vars("GSTEST_", appl, argv0)) return false;
  log_init(1, appl, "GSTEST_", appl, 0);
  xlog_setlevel(40);
  init_sighandlers(nullptr, nullptr, nullptr, nullptr);
  return init_object_manager() == -1;
}
