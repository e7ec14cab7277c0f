// The console's exit hooks: the usage text and the exit, with its pop-up, its
// closed connections and its 2 seconds during which the interface keeps running.
// A file of their own, so that test programs with other exit hooks link the rest.
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "console/framework/xuiwpr.h"
#include "console/xokumen/dialogs.h"
#include "console/xokumen/xokumen.h"
#include "guikit/glib.h"
#include "guikit/gsleep.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/progenv.h"

static constexpr int LOG_MODULE = 1410;

void usage() {
  std::printf("Usage: %s\n", argv0 ? argv0 : "xokumen");
  std::fflush(stdout);
  myexit(0);
}

// The 2-second wait of the exit, without a display to keep running.
static void plain_wait(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void myexit(int status) {
  // Called again while the exit waits (a handler of the loop, a lost display): end
  // at once with the first status.
  static int exiting = 0;
  static int first_status = 0;
  if (exiting) {
    std::fflush(nullptr);
    std::exit(first_status);
  }
  exiting = 1;
  first_status = status;
  OKU_LOG(status ? 10 : 40, LOG_MODULE, 5, "Exiting (%d)", status);
  const bool display = global_rootid && global_rootid->display && !gui_display_gone;
  char text[DSP_MSG_TEXT_MAX];
  if (display && okux_message(text, 229)) okux_show_info(text);
  wpr_close_all();
  if (display)
    dosleep(2000, 0);
  else
    plain_wait(2000);
  close_appl();
  std::fflush(nullptr);
  std::exit(status);
}

