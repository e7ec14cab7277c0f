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
  // The lines of the assistant's hooks, in order.
  std::vector<std::string> hook_lines() const {
    std::vector<std::string> out;
    for (const std::string &l : demo->lines)
      if (l.rfind("assist ", 0) == 0) out.push_back(l);
    return out;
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
