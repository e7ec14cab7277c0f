// A small application of the toolkit for the start-up tests: it starts the toolkit
// from its command line in its product tree and prints what the start-up left
// (result, first screen, skin, paths, the shell's place). With GSTEST_KILL_PID it
// then stops that X server and runs the main loop, to show how the loss ends the
// program. GSTEST_FIRST names the first screen (empty: the one declared last),
// GSTEST_EXTRA one more resource file to read; GSTEST_QUIET starts with the missing-name
// reports off, as the start-up sheet's process does.
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guikit/console_hooks.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gimage.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/gscreen_look.h"
#include "guikit/gsleep.h"
#include "guikit/gstartup.h"
#include "guikit/tests/programs/test_app_hooks.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/progenv.h"

static int xerrors = 0;
// The requests made on the connection when the exit began (0: not yet).
static unsigned long requests_at_exit = 0;

// As the console's exit: it lets the toolkit run a while and closes the
// application. On a lost connection neither may make a request.
void myexit(int status) {
  OKU_LOG(10, 0, 0, "Exiting (%d)", status);
  if (Gdisplay) requests_at_exit = NextRequest(Gdisplay);
  dosleep(2000, 0);
  // What an exit path may also call: each stays off a lost connection.
  if (gui_display_gone && global_topscreen && global_topshell) {
    set_pointer(global_topshell, WAIT_POINTER);
    clear(global_topscreen);
    i_hide(global_topscreen);
    i_move_resize(global_topshell, 0, 0, 10, 10);
    bell(nullptr);
  }
  Display *dpy = Gdisplay;
  close_appl();
  if (dpy && gui_display_gone)
    std::fprintf(stderr, "requests after the loss: %lu\n", NextRequest(dpy) - requests_at_exit);
  std::fflush(nullptr);
  _exit(status & 0xff);
}

int main(int argc, char **argv) {
  if (!start_test_app(argv[0])) return 2;
  const char *appl = "gstest";
  xerror_observer = [](const XErrorEvent *) { ++xerrors; };

  if (const char *extra = std::getenv("GSTEST_EXTRA")) gui_add_file_to_load(extra);
  if (std::getenv("GSTEST_QUIET")) gui_warn_ifnotexist = 0;
  static char first[1024];
  if (const char *f = std::getenv("GSTEST_FIRST")) std::snprintf(first, sizeof first, "%s", f);
  const int result = guistart("Start test", "icon-main.rgb", 1, "Start test", appl, argc, argv, first, "Starting");
  std::printf("result=%d\n", result);
  if (!result) {
    std::fflush(nullptr);
    _exit(0);
  }
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(Gdisplay, global_topshell->window, DefaultRootWindow(Gdisplay), 0, 0, &x, &y, &child);
  std::printf("sync=%d\nfirst=%s\nskin=%s\npath=%s\nimages=%s\nrgb_bmp=%d\nback_image=%d\nshell=%s %d,%d %dx%d\n"
              "screen=%s\n",
              gui_sync, first, gui_prf_skin, pathapplic, pathimage, gui_rgb_bmp, use_back_image,
              global_topshell->name, x, y, global_topshell->width, global_topshell->height, global_topscreen->name);
  if (const char *pid = std::getenv("GSTEST_KILL_PID")) {
    std::printf("killing the server\n");
    std::fflush(nullptr);
    kill(static_cast<pid_t>(std::atol(pid)), SIGKILL);
    i_guimainloop(global_rootid);
  }
  XSync(Gdisplay, False);
  std::printf("xerrors=%d\n", xerrors);
  std::fflush(nullptr);
  _exit(0);
}
