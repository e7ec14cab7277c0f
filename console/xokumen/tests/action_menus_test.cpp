// The screens' local menus as a person calls them up: the real xokumen program on
// Xvfb, a clone logged in to the stand-in behind a real daemon. Each screen is opened
// twice from the server window's Backup menu (Alt+B and the item's letter); at each
// opening its local menu comes up by the right button and by F2 under the pointer on
// the screen, an item is chosen by its letter, and the request on the wire or the
// window it opens is checked; without a window manager and under twm. Screenshots of
// the menus go beside the other tests'.
#include "console/xokumen/tests/driven_console.h"

#include "console/backup_restore/tests/journal_seed.h"
// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A screen, the letter of its item in the server window's Backup menu, the letter of
// the local menu's item tried, and what the item does: a request (its transaction
// name, one more line in the request log) or a window (its title). A screen opens as
// a window of its own, found by its title, or inside the console's first window.
struct Row {
  const char *title;
  KeySym backup_item;
  KeySym local_item;
  const char *request;
  const char *window;
  const char *shot;  // the screenshots' name
  bool inside = false;
};

const Row rows[] = {
    {"Active jobs", XK_a, XK_r, "BKP_LIST_ACTIVE", nullptr, "jobs"},
    {"Start a backup", XK_s, XK_a, nullptr, "Advanced parameters", "start-backup"},
    {"Periodic backups", XK_p, XK_c, nullptr, "Scheduled runs", "periodics"},
    {"Duplicate a tape", XK_d, XK_h, nullptr, "Duplicate a tape: messages", "duplication"},
    {"Start a restore", XK_t, XK_d, nullptr, "Redirection", "start-restore", true},
};

class ActionMenus : public consoletest::DrivenConsoleBothWays {
 protected:

  void SetUp() override {
    DrivenConsoleBothWays::SetUp();
    if (HasFatalFailure()) return;
    {
      // What the start-backup screen asks for before it opens.
      using journaltest::item;
      standintest::AsRoot root;
      seed("pools", item({{"PLID", "1"}, {"NAME", "scratch"}}) + item({{"PLID", "3"}, {"NAME", "daily"}}));
      seed("drivepacks", item({{"DKID", "4"}, {"NAME", "pack4"}}));
      seed("savepacks", item({{"SKID", "5"}, {"NAME", "home"}}));
      // The screenshots go into the log directory, beside the console's log.
      chmod(tree.path("log").c_str(), 0777);
    }
    start_logged_in();
  }

  // The menu came up where the person points (the pointer lies on it), not in a
  // corner of the screen.
  static void expect_at_pointer(Window menu) {
    Window root, child;
    int px = 0, py = 0, wx, wy;
    unsigned mask;
    XQueryPointer(tour::dpy, DefaultRootWindow(tour::dpy), &root, &child, &px, &py, &wx, &wy, &mask);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(tour::dpy, menu, &a));
    EXPECT_TRUE(px >= a.x && px < a.x + a.width && py >= a.y && py < a.y + a.height)
        << "pointer " << px << "," << py << ", menu " << a.width << "x" << a.height << "+" << a.x << "+" << a.y;
  }
  // An item of the server window's Backup menu: a click in its corner, Alt+B, the
  // item's letter once the menu is shown.
  void backup_menu_item(KeySym item) {
    point_at_corner(server_);
    XTestFakeButtonEvent(tour::dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(tour::dpy, 1, False, CurrentTime);
    XSync(tour::dpy, False);
    tour::menu_item(XK_b, item);
  }
  // The viewable windows inside the console's first window, sorted.
  static std::vector<Window> inside_first() {
    std::vector<Window> out;
    if (Window first = tour::find_window(DefaultRootWindow(tour::dpy), "Okumen"))
      for (const tour::Placed &p : tour::viewable_inside(first)) out.push_back(p.window);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The row's screen once it shows: its window found by its title, or the largest of
  // the windows that came into the first window since `before`.
  static Window wait_screen(const Row &row, const std::vector<Window> &before) {
    if (!row.inside) return tour::wait_window(row.title);
    Window screen = 0;
    tour::wait_for([&] {
      int area = 0;
      for (const tour::Placed &p : tour::viewable_inside(tour::find_window(DefaultRootWindow(tour::dpy), "Okumen")))
        if (!std::binary_search(before.begin(), before.end(), p.window) && p.width * p.height > area) {
          area = p.width * p.height;
          screen = p.window;
        }
      return screen != 0;
    });
    return screen;
  }

};

TEST_P(ActionMenus, EachScreensLocalMenuComesBackByRightButtonAndF2) {
  const std::string shots = tree.path("log");
  for (const Row &row : rows) {
    for (int opening = 1; opening <= 2; ++opening) {
      SCOPED_TRACE(std::string(row.title) + ", opening " + std::to_string(opening));
      const std::vector<Window> before_screen = inside_first();
      backup_menu_item(row.backup_item);
      const Window screen = wait_screen(row, before_screen);
      ASSERT_NE(screen, 0u) << console_output();
      // The screen has taken its answers and placed its focus (a menu called up while
      // it still opens loses the focus to it and closes).
      tour::settle();
      for (const bool by_key : {false, true}) {
        SCOPED_TRACE(by_key ? "F2" : "right button");
        const size_t windows = tour::top_windows().size();
        const size_t before = row.request ? lines_of(row.request) : 0;
        point_at_corner(screen);
        if (by_key) {
          // F2 goes to the keyboard focus: a click on the screen's empty corner first.
          XTestFakeButtonEvent(tour::dpy, 1, True, CurrentTime);
          XTestFakeButtonEvent(tour::dpy, 1, False, CurrentTime);
          XSync(tour::dpy, False);
          tour::tap(XK_F2);
        } else {
          XTestFakeButtonEvent(tour::dpy, 3, True, CurrentTime);
          XTestFakeButtonEvent(tour::dpy, 3, False, CurrentTime);
          XSync(tour::dpy, False);
        }
        // The local menu: a window of its own over the screen.
        ASSERT_TRUE(tour::wait_for([&] { return tour::top_windows().size() > windows; }))
            << "no local menu\n" << console_output();
        const Window menu = tour::top_windows().back();
        tour::wait_drawn(menu);
        expect_at_pointer(menu);
        const std::string shot = shots + "/menu-" + row.shot + "-" + std::to_string(opening) + (by_key ? "-f2" : "-button3") + ".ppm";
        tour::screenshot(shot);
        EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
        tour::tap(row.local_item);
        if (row.request) {
          EXPECT_TRUE(tour::wait_for([&] { return lines_of(row.request) > before; })) << requests();
          EXPECT_TRUE(tour::wait_for([&] { return tour::top_windows().size() == windows; })) << "the menu stays";
        } else {
          EXPECT_NE(tour::wait_window(row.window), 0u) << console_output();
          close_by_escape(row.window);
        }
      }
      close_by_escape(screen, row.title);
    }
  }
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}

INSTANTIATE_TEST_SUITE_P(Console, ActionMenus, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
