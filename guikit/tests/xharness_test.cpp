// The X test harness itself: private servers, input through XTest, pixels.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <string>

#include "guikit/gmsg.h"
#include "runtime/hooks.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"
#include "testsupport/x_server.h"

namespace {
using xtest::GuiTest;

// A mapped top-level window of the display, with the given events selected; the
// round trip makes it viewable (no window manager runs).
Window mapped_window(Display *d, int x, int y, int w, int h, long events, unsigned long back = 0xFFFFFF) {
  Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, back);
  // Events are selected before the window is mapped, so nothing sent from the mapping onward is
  // missed.
  XSelectInput(d, win, events);
  XMapRaised(d, win);
  XSync(d, False);
  return win;
}

// The key presses the window received, as keysyms.
std::vector<KeySym> keys_received(Display *d, Window win) {
  // The round trip brings the events the server has already sent for this connection into the
  // local queue, which the loop then empties in order of arrival. Index 0 in the lookup takes the
  // key's unshifted keysym, whatever modifiers are down.
  XSync(d, False);
  std::vector<KeySym> out;
  XEvent ev;
  while (XCheckWindowEvent(d, win, KeyPressMask, &ev)) out.push_back(XLookupKeysym(&ev.xkey, 0));
  return out;
}

using Harness = GuiTest;

// The two windows do not overlap (x 10 to 59 and 100 to 149) and no test code sets the focus, so
// the pointer alone decides. Whole vectors are compared, so a stray extra key fails the test too.
TEST_F(Harness, KeysGoToTheWindowUnderThePointer) {
  Window a = mapped_window(dpy, 10, 10, 50, 50, KeyPressMask);
  Window b = mapped_window(dpy, 100, 10, 50, 50, KeyPressMask);
  xtest::move_into(input, a, 5, 5);
  xtest::tap(input, XK_a);
  xtest::move_into(input, b, 5, 5);
  xtest::tap(input, XK_b);
  EXPECT_EQ(keys_received(dpy, a), std::vector<KeySym>{XK_a});
  EXPECT_EQ(keys_received(dpy, b), std::vector<KeySym>{XK_b});
}

TEST_F(Harness, TwoServersAtOnceKeepTheirInputApart) {
  xtest::XServer other(200, 100, 24);
  ASSERT_TRUE(other.started());
  EXPECT_NE(other.display_name(), server_.display_name());
  Display *od = other.connect();
  ASSERT_NE(od, nullptr);
  EXPECT_EQ(DisplayWidth(od, DefaultScreen(od)), 200);
  // Both windows lie at the same place on their own screens, so a motion and a key sent to the
  // wrong server would land in the other window and show up.
  Window here = mapped_window(dpy, 0, 0, 100, 100, KeyPressMask);
  Window there = mapped_window(od, 0, 0, 100, 100, KeyPressMask);
  xtest::move_into(input, here, 5, 5);
  xtest::tap(input, XK_x);
  EXPECT_EQ(keys_received(dpy, here), std::vector<KeySym>{XK_x});
  EXPECT_TRUE(keys_received(od, there).empty());
  // The connection is closed before its server stops, because Xlib ends the process by default
  // when a server goes away under an open display.
  XCloseDisplay(od);
  // Read before stop(), so the check below does not depend on what pid() returns afterwards.
  pid_t pid = other.pid();
  other.stop();
  // Signal 0 delivers nothing and only asks whether the pid exists; a dead but unreaped child
  // would still answer 0.
  EXPECT_NE(kill(pid, 0), 0);  // gone and reaped
}

TEST_F(Harness, AnotherTestProcessRunsItsOwnServerMeanwhile) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    int ok = 0;
    pid_t server_pid = -1;
    {
      // The inner block ends this server's lifetime before _exit, which runs no destructors.
      xtest::XServer own(100, 100, 24);
      server_pid = own.pid();
      if (Display *d = own.connect()) {
        ok = own.display_name() != server_.display_name() && DisplayWidth(d, DefaultScreen(d)) == 100;
        XCloseDisplay(d);
      }
      if (write(fds[1], &server_pid, sizeof server_pid) != sizeof server_pid) ok = 0;
    }
    // _exit skips the exit handlers and stdio buffers copied from the parent by fork.
    _exit(ok ? 0 : 1);
  }
  // With the parent's write end closed, a child that dies without writing makes the read below
  // return 0 instead of blocking forever.
  close(fds[1]);
  pid_t child_server = -1;
  ASSERT_EQ(read(fds[0], &child_server, sizeof child_server), static_cast<ssize_t>(sizeof child_server));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(child_server, 0);
  EXPECT_NE(child_server, server_.pid());
  // This process's server kept working meanwhile.
  Window w = mapped_window(dpy, 0, 0, 10, 10, 0, 0x445566);
  EXPECT_EQ(xtest::pixel_at(input, w, 1, 1), 0x445566u);
}

TEST_F(Harness, OnlyTheStartingProcessStopsItsServer) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An exit runs the exit handlers, which stop the servers of this process only.
    server_.stop();
    std::exit(0);
  }
  int status = 0;
  // The wait makes sure the child's stop() and exit handlers are over before the server is probed.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(kill(server_.pid(), 0), 0);
  Window w = mapped_window(dpy, 0, 0, 10, 10, 0, 0x123456);
  EXPECT_EQ(xtest::pixel_at(input, w, 1, 1), 0x123456u);
}

TEST_F(Harness, ADeathTestLeavesTheServerUsable) {
  // The statement runs in a child process that holds the fixture's display and leaves through
  // myexit with status 3; the checks after it show that this exit did not take the parent's server
  // down.
  EXPECT_EXIT(
      {
        XSync(dpy, False);
        myexit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(kill(server_.pid(), 0), 0);
  Window w = mapped_window(dpy, 0, 0, 10, 10, 0, 0x00FF00);
  EXPECT_EQ(xtest::pixel_at(input, w, 2, 2), 0x00FF00u);
}

TEST_F(Harness, TheLoopRunsUntilItsConditionAndNoLonger) {
  int delivered = 0;
  gui_object *obj = alloc_xobject(GUI_BUTTON, "counter", sizeof(gui_object));
  // A lambda without captures converts to the plain function pointer user_proc, so the counter's
  // address travels in lparam.
  obj->user_proc = [](gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
    ++*reinterpret_cast<int *>(lparam);
    return -1;
  };
  post_msg(GM_INIT, nullptr, obj, 0, reinterpret_cast<intptr_t>(&delivered));
  EXPECT_TRUE(run_until([&] { return delivered == 1; }));
  // A condition that is never true must end in false at the time limit, not hang.
  EXPECT_FALSE(run_until([] { return false; }, 50, std::chrono::milliseconds(200)));
}

// A window drawn with the server's bitmap font: the font path is the one of the
// harness, so the reference is exact.
Window drawn_window(Display *d) {
  Window w = mapped_window(d, 0, 0, 40, 16, 0, 0xFFFFFF);
  GC gc = XCreateGC(d, w, 0, nullptr);
  XFontStruct *font = XLoadQueryFont(d, "fixed");
  // EXPECT, not ASSERT: the fatal form needs a function returning void. The drawing goes on
  // without the font.
  EXPECT_NE(font, nullptr);
  if (font) XSetFont(d, gc, font->fid);
  XSetForeground(d, gc, 0x0000C0);
  XFillRectangle(d, w, gc, 30, 2, 8, 12);
  XSetForeground(d, gc, 0x000000);
  XDrawString(d, w, gc, 2, 12, "Ab1", 3);
  if (font) XFreeFont(d, font);
  XFreeGC(d, gc);
  // The server must have done the drawing before the pixels are read, possibly over another
  // connection.
  XSync(d, False);
  return w;
}

TEST_F(Harness, WindowPixelsMatchTheirReference) {
  Window w = drawn_window(dpy);
  EXPECT_TRUE(xtest::window_matches(input, w, OKU_SOURCE_DIR "/guikit/tests/refs/harness_text.ppm"));
}

TEST_F(Harness, OneChangedPixelFailsTheComparison) {
  Window w = drawn_window(dpy);
  xtest::Image img = xtest::grab(input, w);
  ASSERT_EQ(img.width, 40);
  std::string ref = "harness_changed.ppm";
  ASSERT_TRUE(xtest::write_ppm(ref, img));
  EXPECT_TRUE(xtest::matches_reference(img, ref));
  // The smallest change possible, one low bit in the last pixel of the 40x16 image, so the
  // comparison must be exact and reach the end.
  img.set(39, 15, img.at(39, 15) ^ 0x000001);
  // Any leftover from an earlier run goes first, so the file read below can only come from this
  // comparison.
  std::remove("harness_changed.actual.ppm");
  ::testing::AssertionResult r = xtest::matches_reference(img, ref);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("first difference at (39,15)"), std::string::npos) << r.message();
  xtest::Image written;
  ASSERT_TRUE(xtest::read_ppm("harness_changed.actual.ppm", written));
  EXPECT_EQ(written.rgb, img.rgb);
  std::remove("harness_changed.actual.ppm");
  std::remove(ref.c_str());
}

TEST(XServerFonts, OnlyExistingDirectoriesAreOnThePath) {
  std::string fp = xtest::XServer::font_path();
  // "built-ins" is 9 characters long, so this checks that it ends the path.
  EXPECT_EQ(fp.substr(fp.size() - 9), "built-ins");
  EXPECT_EQ(fp.find("/nonexistent"), std::string::npos);
  // The directory is expected only on machines that have it; the comma shows that another entry
  // follows.
  if (access("/usr/share/fonts/X11/misc", F_OK) == 0) {
    EXPECT_NE(fp.find("/usr/share/fonts/X11/misc/:unscaled,"), std::string::npos);
  }
}
}  // namespace
