// The backup-database navigator as a person reaches it: the real xokumen program on
// Xvfb, a clone logged in to the stand-in behind a real daemon. The start-restore
// screen comes from the server window's Backup menu, the navigator from that
// screen's local menu ("Browse the backups"); the tree is then walked by clicks and
// Return, each step a listing on the wire, and the console logs no memory fault.
#include "console/xokumen/tests/driven_console.h"

#include "console/backup_restore/tests/journal_seed.h"
// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using journaltest::item;

using journaltest::stored;

class BrowseTheBackups : public consoletest::DrivenConsoleBothWays {
 protected:

  void SetUp() override {
    DrivenConsoleBothWays::SetUp();
    if (HasFatalFailure()) return;
    {
      standintest::AsRoot root;
      seed("hosts", item({{"NAME", "127.0.0.1"}}));
      seed("tapes", item({{"TPID", "1"}, {"NAME", "TAPE1"}}));
      seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}));
      seed("backups", item({{"BKSID", "6"}, {"DATE", "1700000100"}, {"SKID", "1"}}) +
                          item({{"BKSID", "5"}, {"DATE", "1700000000"}, {"SKID", "1"}}));
      chmod(tree.path("log").c_str(), 0777);
      seed("stored", stored("127.0.0.1!file:/data/a.txt", "6", "1700000100") +
                         stored("127.0.0.1!file:/etc/hosts", "6", "1700000100"));
    }
    start_logged_in();
  }

  std::vector<std::string> listings() { return tour::log_lines(tree.path("standin/requests.log"), "OKUNAV_LIST"); }
  // Waits until more than n listings reached the stand-in; the last one.
  std::string listing_after(size_t n) {
    std::string last;
    tour::wait_for([&] {
      const std::vector<std::string> l = listings();
      if (l.size() <= n) return false;
      last = l.back();
      return true;
    });
    return last;
  }
};

TEST_P(BrowseTheBackups, OpenedFromTheRestoreMenuItBrowsesByClicksAndReturn) {
  // The screens open inside the main window, without titles of their own.
  const Window main_window = tour::wait_window("Okumen");
  ASSERT_NE(main_window, 0u) << console_output();
  // Backup menu, "Start a restore".
  std::vector<Window> before_screen = viewable();
  press_in_corner(server_, 1);
  tour::menu_item(XK_b, XK_t);
  Window restore = 0;
  ASSERT_TRUE(tour::wait_for([&] { return (restore = new_screen(main_window, before_screen)) != 0; }))
      << console_output();
  tour::wait_drawn(restore);
  // Its local menu by the right button, "Browse the backups", once the screen is
  // filled and drawn.
  tour::settle();
  const size_t windows = tour::top_windows().size();
  press_in_corner(restore, 3);
  ASSERT_TRUE(tour::wait_for([&] { return tour::top_windows().size() > windows; })) << "no local menu";
  tour::wait_drawn(tour::top_windows().back());
  before_screen = viewable();
  tour::tap(XK_b);
  Window navigator = 0;
  ASSERT_TRUE(tour::wait_for([&] { return (navigator = new_screen(main_window, before_screen)) != 0; }))
      << console_output();
  ASSERT_TRUE(wait_requests({"BKP_LIST_SOME"})) << requests();
  // The backups' answer sets the range and lists the top again for it.
  ASSERT_TRUE(wait_requests({"BKP_LIST_SOME", "OKUNAV_LIST v1 I:1 T:\":\"", "MODE=\"3\""})) << requests();
  tour::wait_drawn(navigator);
  tour::settle();

  // The tree window (inside its frame, under the path zone): the directory on its
  // first row, its items from the second one, the host the current item.
  Window tree_window = tour::largest_child(navigator);
  ASSERT_NE(tree_window, 0u);
  if (const Window inner = tour::largest_child(tree_window)) tree_window = inner;
  const int item_x = 36, item_y = 43;
  // Return opens the current item, the host.
  size_t before = listings().size();
  tour::point_into(tree_window, item_x, item_y);
  tour::tap(XK_Return);
  std::string listed = listing_after(before);
  EXPECT_NE(listed.find("T:\"127.0.0.1"), std::string::npos) << requests();

  // The host's plug-in, its first item: a click makes it the current item (the
  // screen shows what is browsed), Return opens it.
  tour::settle();
  before = listings().size();
  press_at(tree_window, item_x, item_y);
  tour::settle();
  tour::tap(XK_Return);
  listed = listing_after(before);
  EXPECT_NE(listed.find("T:\"127.0.0.1!file"), std::string::npos) << requests();

  tour::settle();
  // No block handed back that the allocator did not give.
  const std::string log = console_log();
  EXPECT_EQ(log.find("Error xmfree"), std::string::npos) << log << console_output();
  EXPECT_EQ(console_output().find("Error xmfree"), std::string::npos) << console_output();
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}

INSTANTIATE_TEST_SUITE_P(Console, BrowseTheBackups, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
