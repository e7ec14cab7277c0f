// The "ok" buttons of windows that open as top-level shells, clicked as a person
// does: the real xokumen program on Xvfb, a clone logged in to the stand-in behind a
// real daemon. The savepacks are reached from the server window's Backup menu; the
// new-element window's OK sends the savepack with its new tree, the tree
// navigator's Keep closes it; each checked in the stand-in's request log or on the
// screen. Without a window manager and under twm.
#include "console/xokumen/tests/driven_console.h"

#include "console/backup_restore/tests/journal_seed.h"
// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class OkButtons : public consoletest::DrivenConsoleBothWays {
 protected:
  void SetUp() override {
    DrivenConsoleBothWays::SetUp();
    if (HasFatalFailure()) return;
    {
      using journaltest::item;
      standintest::AsRoot root;
      seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}));
      seed("savepacks.1", item({{"FULLNAME", "127.0.0.1:/data"}}));
      seed("counters", item({{"NAME", "savepacks"}, {"LAST", "1"}}));
    }
    start_logged_in();
  }

  bool shown(const char *title) { return tour::find_window(DefaultRootWindow(tour::dpy), title) != 0; }

  // The widest window of the second row of zones (the path, beside its label).
  static Window path_zone(Window shell) {
    std::vector<tour::Placed> zones;
    for (const tour::Placed &p : tour::viewable_inside(shell))
      if (p.height >= 10 && p.height <= 40 && p.width >= 40) zones.push_back(p);
    if (zones.empty()) return 0;
    int first = zones.front().y;
    for (const tour::Placed &p : zones) first = std::min(first, p.y);
    int second = -1;
    for (const tour::Placed &p : zones)
      if (p.y > first + 3 && (second < 0 || p.y < second)) second = p.y;
    Window best = 0;
    int best_width = 0;
    for (const tour::Placed &p : zones)
      if (second >= 0 && p.y >= second - 3 && p.y <= second + 3 && p.width > best_width) {
        best = p.window;
        best_width = p.width;
      }
    return best;
  }
  // The window of that title, shown and drawn.
  Window open_window(const char *title) {
    const Window w = tour::wait_window(title);
    EXPECT_NE(w, 0u) << title << "\n" << console_output();
    if (w) tour::wait_drawn(w);
    return w;
  }

};

TEST_P(OkButtons, CreateTreeOkAndNavigatorKeepWorkOnTopLevelWindows) {
  // Backup > Savepacks; the savepack's first row chosen, then its Contents button.
  ASSERT_TRUE(tour::take_keys(server_));
  tour::menu_item(XK_b, XK_v);
  const Window list = open_window("Savepacks");
  ASSERT_NE(list, 0u);
  ASSERT_TRUE(tour::wait_for([&] { return lines_of("SK_LIST_ALL") > 0 && lines_of("SK_LIST_ONE") > 0; })) << requests();
  tour::settle();
  tour::click_in_place(tour::largest_child(list), 30, 8);
  click_button(list, 2, 3);
  const Window contents = open_window("Savepack contents");
  ASSERT_NE(contents, 0u);

  // New element: a path typed into the focused path zone, then OK clicked.
  click_button(contents, 0, 6);
  const Window create = open_window("Create tree");
  ASSERT_NE(create, 0u);
  const size_t modifies = lines_of("SK_MODIFY");
  tour::click_in_place(path_zone(create));
  tour::settle();
  type_text("127.0.0.1:/srv/new");
  tour::settle();
  click_button(create, 0, 1);
  const std::string sent = tour::wait_request(tree.path("standin/requests.log"), "SK_MODIFY", modifies);
  EXPECT_NE(sent.find("127.0.0.1:/srv/new"), std::string::npos) << sent << "\n" << requests();
  EXPECT_TRUE(tour::wait_for([&] { return !shown("Create tree"); })) << "the window stays open";

  // Browse: the navigator opens on the client's root; Keep closes it.
  ASSERT_TRUE(tour::wait_for([&] { return shown("Savepack contents"); }));
  ASSERT_TRUE(tour::take_keys(contents));
  click_button(contents, 5, 6);
  const Window nav = open_window("Trees of the savepack");
  ASSERT_NE(nav, 0u);
  click_button(nav, 0, 1);
  EXPECT_TRUE(tour::wait_for([&] { return !shown("Trees of the savepack"); })) << "Keep does nothing\n"
                                                                               << console_log();
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}

INSTANTIATE_TEST_SUITE_P(Console, OkButtons, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
