// The ground of the demo's end-to-end tests: a private X server named in DISPLAY, a
// private product tree, the demo started with its trace and stopped at the end, and
// a person's way of filling an assistant's step.
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "demo/tests/demo_process.h"
#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"
#include "testsupport/x_input.h"
#include "testsupport/x_server.h"

namespace demotest {
template <class Base = ::testing::Test>
class DemoWorld : public Base {
 protected:
  explicit DemoWorld(int width = 640, int height = 480, int depth = 24, const std::string &fonts = "")
      : server_(width, height, depth, fonts) {}

  void SetUp() override {
    ASSERT_TRUE(server_.started());
    dpy = server_.connect();
    ASSERT_NE(dpy, nullptr);
    setenv("DISPLAY", server_.display_name().c_str(), 1);
  }
  void TearDown() override {
    if (demo) demo->stop();
    if (dpy) XCloseDisplay(dpy);
  }

  // Starts the demo with its trace and without the start-up sheet, with these
  // arguments after those.
  void start(const std::vector<std::string> &extra = {}) {
    std::vector<std::string> args{GUIDEMO_BIN, "-trace", "-noinitsheet"};
    args.insert(args.end(), extra.begin(), extra.end());
    demo = std::make_unique<DemoProcess>(args);
    ASSERT_TRUE(demo->started());
  }
  // What the demo said, for failure messages.
  std::string trace() const { return demo->transcript(); }
  // A trace line with that prefix, read already or still to come ("" when none came).
  std::string any_line(const std::string &prefix) {
    for (const std::string &l : demo->lines)
      if (l.rfind(prefix, 0) == 0) return l;
    return demo->wait_line(prefix);
  }
  // Types the text and Return in the zone of an assistant's step (its screen's only
  // child window), with the pointer on the zone once it shows.
  void type_in(const std::string &step, const std::string &text) {
    const Window screen = window_of(any_line("object " + step + " "));
    ASSERT_NE(screen, 0u) << trace();
    // The focus is given right after the step's GM_AFTER_INIT, before the toolkit
    // reads further input.
    ASSERT_NE(any_line("message " + step + " GM_AFTER_INIT"), "") << trace();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(dpy, screen, &root, &parent, &children, &count));
    const Window zone = count == 1 ? children[0] : 0;
    if (children) XFree(children);
    ASSERT_NE(zone, 0u) << count;
    // Keys go to the window under the pointer: the zone must be on the screen.
    ASSERT_TRUE(daemontest::wait_until([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(dpy, zone, &a) && a.map_state == IsViewable;
    }));
    xtest::move_into(dpy, zone, 3, 3);
    for (char c : text) xtest::tap(dpy, static_cast<KeySym>(c));
    xtest::tap(dpy, XK_Return);
  }

  xtest::XServer server_;
  testsupport::ProductTree tree;
  Display *dpy = nullptr;
  std::unique_ptr<DemoProcess> demo;
};
}  // namespace demotest
