// The "ok" buttons of windows that open as top-level shells, clicked as a person
// does: the real xokumen program on Xvfb, a clone logged in to the stand-in behind a
// real daemon. The savepacks are reached from the server window's Backup menu; the
// new-element window's OK sends the savepack with its new tree, the tree
// navigator's Keep closes it; a periodic backup is created through its screens
// inside the first window; each checked in the stand-in's request log or on the
// screen. Without a window manager and under twm.
#include "console/xokumen/tests/driven_console.h"

#include "console/backup_restore/tests/journal_seed.h"
// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <algorithm>
#include <cstdlib>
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
      seed("pools", item({{"PLID", "3"}, {"NAME", "daily"}}));
      seed("drivepacks", item({{"DKID", "4"}, {"NAME", "pack4"}, {"DRVID", "1"}}));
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
  // The screen that opened inside the first window since `before`, drawn.
  Window screen_opened(Window first, const std::vector<Window> &before) {
    Window w = 0;
    EXPECT_TRUE(tour::wait_for([&] { return (w = new_screen(first, before)) != 0; })) << console_output();
    if (w) tour::wait_drawn(w);
    return w;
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

// A periodic backup created as a person does: Backup > Periodic backups, New, its
// name typed and Return, then the recurrence's Next and the configuration's OK once
// the retention is typed (the two open inside the console's first window). The
// creation is sent; once those screens have closed, the server window lies over the
// first window again, its menus at hand (it used to stay hidden under it: the window
// that had opened the first of them had closed meanwhile).
TEST_P(OkButtons, APeriodicBackupCreatedLeavesTheServerWindowOverTheFirstWindow) {
  const Window first = tour::wait_window("Okumen");
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(tour::take_keys(server_));
  tour::menu_item(XK_b, XK_p);
  const Window list = open_window("Periodic backups");
  ASSERT_NE(list, 0u);
  ASSERT_TRUE(tour::wait_for([&] { return lines_of("PER_LIST_ALL") > 0; })) << requests();
  click_button(list, 0, 3);
  const Window named = open_window("New periodic backup");
  ASSERT_NE(named, 0u);
  std::vector<Window> before = viewable();
  const std::vector<tour::Placed> name = controls(named);
  ASSERT_FALSE(name.empty());
  tour::click_in_place(name.front().window);
  type_text("nightly");
  tour::tap(XK_Return);
  const Window recurrence = screen_opened(first, before);
  ASSERT_NE(recurrence, 0u);
  before = viewable();
  click_button(recurrence, 1, 3);  // Back, Next, Refresh
  const Window configuration = screen_opened(first, before);
  ASSERT_NE(configuration, 0u);
  // The retention: in the row above the buttons, the zone in the column of the
  // zones above it (the savepack's first); its caption lies left of it.
  const std::vector<tour::Placed> shown = controls(configuration);
  ASSERT_FALSE(shown.empty());
  const int buttons = button_row(configuration).front().y, column = shown.front().x;
  int row = -1;
  for (const tour::Placed &c : shown)
    if (c.y < buttons - 3) row = std::max(row, c.y);
  const tour::Placed *retention = nullptr;
  for (const tour::Placed &c : shown)
    if (c.y >= row - 6 && c.y <= row && std::abs(c.x - column) <= 3) retention = &c;
  ASSERT_NE(retention, nullptr);
  tour::click_in_place(retention->window);
  type_text("30");
  const size_t created = lines_of("PER_CREATE");
  click_button(configuration, 2, 3);  // Back, Refresh, OK
  const std::string sent = tour::wait_request(tree.path("standin/requests.log"), "PER_CREATE", created);
  EXPECT_NE(sent.find("NAME=\"nightly\""), std::string::npos) << sent << "\n" << requests();
  EXPECT_NE(sent.find("LVAL_NBU=\"30\""), std::string::npos) << sent;
  ASSERT_TRUE(tour::wait_for([&] { return !tour::viewable(configuration); })) << "the configuration stays open";
  const auto at = [](Window w) {
    const std::vector<Window> tops = tour::top_windows();
    return std::find(tops.begin(), tops.end(), tour::top_of(w)) - tops.begin();
  };
  EXPECT_TRUE(tour::wait_for([&] { return at(server_) > at(first); })) << "the server window stays under the first window";
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}

INSTANTIATE_TEST_SUITE_P(Console, OkButtons, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
