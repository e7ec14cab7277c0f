// Every screen of the demo as a person first sees it: the demo program started under
// Xvfb on each screen of its resource file in turn (the assistant's steps inside the
// assistant), in a private product tree. The window that holds the screen is written
// as a picture into the build tree (<build>/screens/demo_<screen>.ppm), and what X
// shows of it, with the real fonts, is checked: each window the screen maps lies
// inside it and none covers another, and the screen lies inside what holds it (its
// shell, or for a step the assistant).
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demo/tests/demo_world.h"
#include "testsupport/screen_shots.h"

namespace {

using demotest::window_of;

class DemoScreenShots : public demotest::DemoWorld<::testing::TestWithParam<std::string>> {
 protected:
  DemoScreenShots() : DemoWorld(1280, 1024) {}
  void SetUp() override {
    DemoWorld::SetUp();
    if (HasFatalFailure()) return;
    demotest::install_product_files(tree, OKU_PRODUCT_DIR,
                                    {"gui/gui.prf", "gui/gui.rsc", "guidemo/guidemo.rsc", "guidemo/guidemo.prf"}, true);
  }
};

// The assistant's steps show inside its frame screen assist_win, as a person comes
// to them: the demo started on the assistant, each step before passed with a value
// typed into its zone and Return.
const std::map<std::string, std::vector<std::pair<std::string, std::string>>> steps_before = {
    {"demo_step1", {}},
    {"demo_step2", {{"demo_step1", "a"}}},
    {"demo_step3", {{"demo_step1", "a"}, {"demo_step2", "3"}}},
};

TEST_P(DemoScreenShots, AsItFirstShows) {
  const std::string name = GetParam();
  const auto step = steps_before.find(name);
  if (step == steps_before.end()) {
    start({"-screen", name});
  } else {
    start({"-assist", "-screen", "assist_win"});
    for (const auto &[before, typed] : step->second) {
      type_in(before, typed);
      ASSERT_FALSE(HasFatalFailure()) << before;
    }
  }
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(any_line("message " + name + " GM_AFTER_INIT " + name + " " + name + " 0"), "") << trace();
  // Every object's window, named from its trace line.
  std::map<Window, std::string> named;
  for (const std::string &line : demo->lines)
    if (line.rfind("object ", 0) == 0) named[window_of(line)] = line.substr(7, line.find(' ', 7) - 7);
  Window screen = 0;
  for (const auto &[w, n] : named)
    if (n == name) screen = w;
  ASSERT_NE(screen, 0u) << trace();
  const auto name_of = [&named](Window w) {
    const auto it = named.find(w);
    return it != named.end() ? it->second : "window " + std::to_string(w);
  };

  EXPECT_TRUE(xtest::wait_drawn(dpy, screen)) << name << " is still being drawn";
  const std::string dir = std::string(OKU_BINARY_DIR) + "/screens";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(xtest::write_top_level(dpy, screen, dir + "/demo_" + name + ".ppm")) << name;
  for (const std::string &fault : xtest::layout_faults(dpy, screen, name_of)) ADD_FAILURE() << name << ": " << fault;
  // The screen lies inside what holds it (its shell, beside a menu bar; for a step,
  // the assistant's screen, beside its buttons) and apart from the rest.
  const Window holder = xtest::parent_of(dpy, screen);
  for (const std::string &fault : xtest::layout_faults(dpy, holder, name_of))
    ADD_FAILURE() << name_of(holder) << ": " << fault;
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoScreenShots,
                         ::testing::ValuesIn(xtest::screen_names(OKU_SOURCE_DIR "/demo/guidemo.rsc")),
                         [](const ::testing::TestParamInfo<std::string> &p) { return p.param; });

}  // namespace
