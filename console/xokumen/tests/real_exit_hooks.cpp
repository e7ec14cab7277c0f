// The console's own exit hook, linked as the program links it (no test support
// hooks): called again while the exit lets the interface run its 2 seconds, it ends
// the process at once with the first status; with the display marked gone it makes
// no X request.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>

#include "console/xokumen/xokumen.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "runtime/hooks.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_server.h"

namespace {

// The toolkit's objects and its root on a connection to the server (the death
// test's child ends with 100 when that fails).
Display *toolkit_on(xtest::XServer &server) {
  Display *dpy = server.connect();
  if (!dpy || init_object_manager() != -1 || !xtest::make_root(dpy)) std::_Exit(100);
  return dpy;
}

TEST(ConsoleExit, ASecondExitDuringTheWaitEndsAtOnceWithTheFirstStatus) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        xtest::XServer server;
        toolkit_on(server);
        // A timer that the exit's 2-second loop delivers: an exit from inside it.
        gui_object *again = alloc_xobject(GUI_SLEEP, "exit_again", sizeof(gui_object));
        again->class_proc = [](gui_object *, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
          if (n != GM_TIMER) return -1;
          std::fputs("exit again\n", stderr);
          myexit(7);
          return -1;
        };
        add_timer(again, 1, 50, 0);
        myexit(3);
      },
      ::testing::ExitedWithCode(3), "exit again");
}

TEST(ConsoleExit, WithTheDisplayGoneNothingGoesToTheServer) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        xtest::XServer server;
        Display *dpy = toolkit_on(server);
        // The connection broken as a lost server leaves it: any request that reached
        // it would end the process through Xlib's own handler (status 1).
        shutdown(ConnectionNumber(dpy), SHUT_RDWR);
        gui_display_gone = -1;
        myexit(5);
      },
      ::testing::ExitedWithCode(5), "");
}

}  // namespace
