// The fixture of toolkit tests under X: a private server, the toolkit's connection
// with its root object "rootwindow" made as the start-up makes it, a second
// connection that injects input, and the toolkit's loop run until a condition
// holds, bounded in passes and time (never a sleep).
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <sys/time.h>

#include <chrono>
#include <memory>
#include <string>

#include "guikit/gcolor.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_server.h"

namespace xtest {
// The root object of the toolkit on a display, as the start-up makes it: the
// default screen's root window, colormap and size, shown.
inline gui_object *make_root(Display *d) {
  gui_object *r = alloc_xobject(GUI_ROOT_WINDOW, "rootwindow", sizeof(gui_object));
  if (!r) return nullptr;
  int scr = DefaultScreen(d);
  r->display = d;
  r->colormap = DefaultColormap(d, scr);
  r->window = RootWindow(d, scr);
  r->x = r->y = 0;
  r->width = DisplayWidth(d, scr);
  r->height = DisplayHeight(d, scr);
  r->flags |= OBJ_SHOWN;
  global_rootid = r;
  return r;
}

// The object whose timer bounds run_until; it takes its GM_TIMER itself.
inline gui_object *loop_bound() {
  if (gui_object *o = name_to_object("xtest_loop_bound", 0)) return o;
  gui_object *o = alloc_xobject(GUI_SLEEP, "xtest_loop_bound", sizeof(gui_object));
  if (o) o->class_proc = [](gui_object *, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
    return n == GM_TIMER ? -1 : 0;
  };
  return o;
}

// Runs the toolkit's loop on the root (one dispatch_all_gui_msg and one
// wait_for_msg per pass) until the condition holds; false when the bound ran out
// first. A wait blocks until something happens: a timer of the loop's bound object,
// due at the time bound, ends the last one.
template <class Cond>
bool run_loop_until(gui_object *root, Cond cond, int max_passes = 10000,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  gui_object *bound = loop_bound();
  add_timer(bound, 1, static_cast<int>(limit.count()), 0);
  auto t0 = std::chrono::steady_clock::now();
  bool held = false;
  for (int pass = 0; pass < max_passes && std::chrono::steady_clock::now() - t0 < limit; ++pass) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(root, &now);
    if ((held = cond())) break;
    gettimeofday(&now, nullptr);
    wait_for_msg(root, &now);
  }
  remove_timer(bound, 1);
  return held || cond();
}

class GuiTest : public ::testing::Test {
 protected:
  explicit GuiTest(int width = 640, int height = 480, int depth = 24, const std::string &fonts = "")
      : server_(width, height, depth, fonts) {
    // With the default fork style a death test's child would write on this
    // process's connection, and its exit would stop this process's server.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  void SetUp() override {
    ASSERT_TRUE(server_.started());
    dpy = server_.connect();
    input = server_.connect();
    ASSERT_TRUE(dpy && input);
    testhooks::clear();
    if (!obj_htable) {
      ASSERT_EQ(init_object_manager(), -1);
    }
    root = make_root(dpy);
    ASSERT_NE(root, nullptr);
  }

  // A test that lets the toolkit close its connection (close_appl) sets dpy to null.
  void TearDown() override {
    if (input) XCloseDisplay(input);
    if (global_rootid && global_rootid->display == dpy) global_rootid->display = nullptr;
    if (dpy) XCloseDisplay(dpy);
    // As the toolkit's own closing does: what the connection answered goes with it.
    forget_fixed_colors();
    forget_asked_fonts();
  }

  static gui_object *make_root(Display *d) { return xtest::make_root(d); }

  // The loop until the condition holds (run_loop_until on the fixture's root).
  template <class Cond>
  bool run_until(Cond cond, int max_passes = 10000, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return run_loop_until(root, cond, max_passes, limit);
  }

  static gui_object *loop_bound() { return xtest::loop_bound(); }

  // A round trip on the injecting connection and on the toolkit's: both servers'
  // queues hold everything sent before.
  void sync_all() {
    XSync(input, False);
    XSync(dpy, False);
  }

  XServer server_;
  Display *dpy = nullptr;    // the toolkit's connection
  Display *input = nullptr;  // the connection that injects input and reads pixels
  gui_object *root = nullptr;
};
}  // namespace xtest
