// What every end-to-end test of the demo stands on: a private X server of its own
// size, depth and fonts, named in DISPLAY for the demo, a connection to it, a private
// product tree, and the demo process, stopped at the end if it still runs.
#pragma once
// gtest before Xlib: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "demo/tests/demo_process.h"
#include "testsupport/product_tree.h"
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

  xtest::XServer server_;
  testsupport::ProductTree tree;
  Display *dpy = nullptr;
  std::unique_ptr<DemoProcess> demo;
};
}  // namespace demotest
