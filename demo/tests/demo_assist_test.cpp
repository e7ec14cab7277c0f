// The demo's assistant and settings screen end to end under Xvfb, in a private
// product tree: the hooks' trace for start, Next, Next and Finish typed as Return in
// the steps' zones, the program ending with status 0 at Finish when the assistant is
// its top screen; and the settings screen's preference files.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "demo/tests/demo_world.h"
#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"
#include "testsupport/x_input.h"
#include "testsupport/x_server.h"

namespace {

using demotest::window_of;

class DemoScreensTest : public demotest::DemoWorld<> {
 protected:
  DemoScreensTest() : DemoWorld(800, 600) {}
  void SetUp() override {
    DemoWorld::SetUp();
    if (HasFatalFailure()) return;
    demotest::install_product_files(tree, OKU_PRODUCT_DIR,
                                    {"gui/gui.prf", "gui/gui.rsc", "guidemo/guidemo.rsc", "guidemo/guidemo.prf",
                                     "guidemo/prf/small.prf", "guidemo/prf/gui.prf", "guidemo/prf/contrast.prf",
                                     "guidemo/prf/3d2.prf", "guidemo/prf/3d1.prf"});
  }
  void start(std::vector<std::string> extra) {
    std::vector<std::string> args{GUIDEMO_BIN, "-trace", "-noinitsheet"};
    args.insert(args.end(), extra.begin(), extra.end());
    demo = std::make_unique<demotest::DemoProcess>(args);
    ASSERT_TRUE(demo->started());
  }
  std::string trace() const {
    std::string t;
    for (const std::string &l : demo->lines) t += l + "\n";
    return t + demo->err;
  }
  // A line with that prefix, read already or still to come.
  std::string any_line(const std::string &prefix) {
    for (const std::string &l : demo->lines)
      if (l.rfind(prefix, 0) == 0) return l;
    return demo->wait_line(prefix);
  }
  // The lines of the assistant's hooks, in order.
  std::vector<std::string> hook_lines() const {
    std::vector<std::string> out;
    for (const std::string &l : demo->lines)
      if (l.rfind("assist ", 0) == 0) out.push_back(l);
    return out;
  }
  // Types the text and Return in the zone of the step's screen (its only child
  // window).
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

};

TEST_F(DemoScreensTest, AssistantHooksFromStartToFinishThenTheProgramEnds) {
  start({"-assist", "-screen", "assist_win"});
  ASSERT_NE(demo->wait_line("assist before 0 5"), "") << trace();
  type_in("demo_step1", "a");
  ASSERT_NE(demo->wait_line("assist before 1 5"), "") << trace();
  type_in("demo_step2", "3");
  ASSERT_NE(demo->wait_line("assist before 2 5"), "") << trace();
  type_in("demo_step3", "b");
  EXPECT_EQ(demo->wait_line("exit "), "exit 0") << trace();
  EXPECT_EQ(demo->wait_exit(), 0) << demo->err;
  EXPECT_EQ(hook_lines(), (std::vector<std::string>{"assist before 0 2", "assist before 0 5", "assist after 0 6",
                                                     "assist before 1 6", "assist before 1 5", "assist after 1 6",
                                                     "assist before 2 6", "assist before 2 5", "assist after 2 4"}));
}

}  // namespace
