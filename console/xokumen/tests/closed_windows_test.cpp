// Windows that create something, driven as a person drives them: the real xokumen
// program on Xvfb, a clone logged in to the stand-in behind a real daemon. A list
// window is opened from the server window's menus, its New window by Alt+N, the
// new object typed and sent by Return; once that window has closed, further Return
// keys send no second creation (counted in the stand-in's request log). Without a
// window manager and under twm.
#include "console/xokumen/tests/driven_console.h"

#include "console/backup_restore/tests/journal_seed.h"
// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The list window, the menu title and item letters that open it, what is typed in
// the creation window (Tab moves to the next zone) and the transaction it sends.
struct Row {
  const char *list;
  KeySym menu, item;
  std::vector<std::string> zones;
  std::vector<std::string> loads;  // what the creation window asks for as it opens
  const char *request;
  const char *shot;
};

const Row rows[] = {
    {"Tapes", XK_a, XK_a, {"rt", "", "1", "3"}, {"TP_LIST_TYPE", "PL_LIST_ALL"}, "TP_CREATE", "tape-range"},
    {"Savepacks", XK_b, XK_v, {"fresh"}, {}, "SK_CREATE", "savepack"},
};

class ClosedWindows : public consoletest::DrivenConsoleBothWays {
 protected:
  void SetUp() override {
    DrivenConsoleBothWays::SetUp();
    if (HasFatalFailure()) return;
    {
      using journaltest::item;
      standintest::AsRoot root;
      seed("pools", item({{"PLID", "1"}, {"NAME", "scratch"}, {"OWNER", "admin"}}));
      seed("tapetypes", item({{"NAME", "LTO"}}));
      seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}));
      seed("counters", item({{"NAME", "savepacks"}, {"LAST", "1"}}));
      chmod(tree.path("log").c_str(), 0777);
    }
    start_logged_in();
  }

  // Every viewable window of the console, at any depth (a creation window opens as
  // a window of its own or as a screen inside the first window).
  static std::vector<Window> viewable() {
    std::vector<Window> out;
    for (Window top : tour::top_windows()) {
      out.push_back(top);
      for (const tour::Placed &p : tour::viewable_inside(top)) out.push_back(p.window);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The windows of `now` that `before` lacks.
  static std::vector<Window> added(const std::vector<Window> &before, const std::vector<Window> &now) {
    std::vector<Window> out;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(out));
    return out;
  }
  // Waits up to the milliseconds for the condition; whether it came true.
  template <class Cond>
  static bool within(int ms, Cond cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      tour::pause_a_little();
    }
    return true;
  }
  // Whether any of the windows is still shown.
  static bool any_shown(const std::vector<Window> &windows) {
    const std::vector<Window> now = viewable();
    return std::any_of(windows.begin(), windows.end(),
                       [&](Window w) { return std::binary_search(now.begin(), now.end(), w); });
  }
};

TEST_P(ClosedWindows, ReturnAfterACreationWindowClosedSendsNothingMore) {
  for (const Row &row : rows) {
    SCOPED_TRACE(row.request);
    ASSERT_TRUE(tour::take_keys(server_));
    tour::menu_item(row.menu, row.item);
    const Window list = tour::wait_window(row.list);
    ASSERT_NE(list, 0u) << console_output();
    ASSERT_TRUE(tour::take_keys(list));
    const std::vector<Window> before = viewable();
    std::vector<size_t> loaded;
    for (const std::string &load : row.loads) loaded.push_back(lines_of(load));
    tour::alt(XK_n);
    ASSERT_TRUE(tour::wait_for([&] { return added(before, viewable()).size() > row.zones.size(); }))
        << "no creation window\n" << console_output();
    for (size_t i = 0; i < row.loads.size(); ++i)
      ASSERT_TRUE(tour::wait_for([&] { return lines_of(row.loads[i]) > loaded[i]; })) << requests();
    // Its opening done (the focus placed in its first zone) before the keys; a zone's
    // blinking cursor never lets the screen hold still.
    within(1500, [] { return false; });
    const std::vector<Window> create = added(before, viewable());
    for (size_t i = 0; i < row.zones.size(); ++i) {
      if (i) {
        // Tab moves the focus by a message of its own: a key typed at once would
        // still go to the zone left.
        tour::tap(XK_Tab);
        within(300, [] { return false; });
      }
      tour::type(row.zones[i]);
    }
    within(500, [] { return false; });
    tour::screenshot(tree.path("log") + "/closed-windows-" + row.shot + ".ppm");
    const size_t sent = lines_of(row.request);
    // Return validates zone after zone, the last one sends the request and closes the
    // window.
    for (int key = 0; key < 12 && lines_of(row.request) == sent; ++key) {
      tour::tap(XK_Return);
      within(1000, [&] { return lines_of(row.request) > sent; });
    }
    ASSERT_TRUE(tour::wait_for([&] { return lines_of(row.request) > sent; })) << requests() << console_output();
    EXPECT_TRUE(tour::wait_for([&] { return !any_shown(create); })) << "the creation window stays open";
    // The answer taken (the list shows the new object) before the next keys.
    tour::pause_a_little();
    for (int key = 0; key < 3; ++key) {
      tour::tap(XK_Return);
      EXPECT_FALSE(within(1500, [&] { return lines_of(row.request) > sent + 1; }))
          << "a closed window's request went again\n" << requests();
    }
    EXPECT_EQ(lines_of(row.request), sent + 1);
  }
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}

INSTANTIATE_TEST_SUITE_P(Console, ClosedWindows, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
