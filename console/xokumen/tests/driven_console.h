// The real console driven as a person drives it: a clone of the stand-in's admin
// login on a screen large enough for its windows side by side, the test's own X
// connection for the XTest input, and the server window found by its title.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

// The fixture (and gtest) before the X headers, whose macros would clash with gtest's.
#include "console/xokumen/tests/console_fixture.h"
#include "console/xokumen/tools/tour_x.h"

namespace consoletest {

class DrivenConsole : public Console {
 protected:
  DrivenConsole() : Console(1600, 1200) {}

  // Connects the test's display, starts the console logged in as admin and waits for
  // its server window (in server_).
  void start_logged_in() {
    tour::dpy = xserver_.connect();
    ASSERT_NE(tour::dpy, nullptr);
    const std::string handover =
        clone_handover("127.0.0.1", "admin", standintest::password_value("secret").c_str(), port);
    start_console({"-clone", "-noinitsheet"}, &handover);
    ASSERT_TRUE(wait_requests({"OKUTRANS ROLE_LIST_ALL v2 -> 0"})) << requests() << console_output();
    server_ = tour::wait_window("Backup server");
    ASSERT_NE(server_, 0u) << console_output();
  }
  void TearDown() override {
    if (tour::dpy) XCloseDisplay(tour::dpy);
    tour::dpy = nullptr;
    Console::TearDown();
  }

  // Lines of the stand-in's request log that carry the transaction.
  size_t lines_of(const std::string &trans) {
    return tour::log_lines(tree.path("standin/requests.log"), trans).size();
  }

  // The window's lowest row of buttons, left to right: the viewable windows of a
  // button's height narrower than half the window (wide status lines left out).
  static std::vector<tour::Placed> button_row(Window shell) {
    XWindowAttributes top;
    if (!XGetWindowAttributes(tour::dpy, shell, &top)) return {};
    std::vector<tour::Placed> small;
    for (const tour::Placed &p : tour::viewable_inside(shell))
      if (p.height >= 10 && p.height <= 40 && p.width >= 20 && p.width < top.width / 2) small.push_back(p);
    int lowest = -1;
    for (const tour::Placed &p : small) lowest = std::max(lowest, p.y);
    std::vector<tour::Placed> row;
    for (const tour::Placed &p : small)
      if (p.y >= lowest - 3) row.push_back(p);
    std::sort(row.begin(), row.end(), [](const tour::Placed &a, const tour::Placed &b) { return a.x < b.x; });
    return row;
  }
  // The screen's controls of a text line's height (buttons, zones, captions, boxes),
  // top to bottom and left to right.
  static std::vector<tour::Placed> controls(Window screen) {
    std::vector<tour::Placed> found;
    for (const tour::Placed &p : tour::viewable_inside(screen))
      if (p.height >= 10 && p.height <= 40 && p.width >= 20) found.push_back(p);
    std::sort(found.begin(), found.end(), [](const tour::Placed &a, const tour::Placed &b) {
      return a.y / 4 != b.y / 4 ? a.y < b.y : a.x < b.x;
    });
    return found;
  }
  // A click in the middle of the button at that place of the window's lowest row,
  // once the screen holds still (not while a zone with the keys blinks its cursor:
  // the console takes its input in order anyway).
  static void click_button(Window shell, size_t index, size_t expected_count, bool settle = true) {
    if (settle) tour::settle();
    const std::vector<tour::Placed> row = button_row(shell);
    ASSERT_EQ(row.size(), expected_count) << "buttons in the lowest row";
    const tour::Placed &b = row[index];
    tour::click_in_place(b.window, b.width / 2, b.height / 2);
  }

  // The pointer somewhere in a window, a button pressed and released there.
  static void press_at(Window w, int dx, int dy, unsigned button = 1) {
    point_at(w, dx, dy);
    XTestFakeButtonEvent(tour::dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(tour::dpy, button, False, CurrentTime);
    XSync(tour::dpy, False);
  }
  // The pointer on the lower right corner of the window (the screens leave it empty).
  static void point_at_corner(Window w) {
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(tour::dpy, w, &a));
    point_at(w, a.width - 10, a.height - 10);
  }
  // The pointer at a place in a window.
  static void point_at(Window w, int dx, int dy) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(tour::dpy, w, DefaultRootWindow(tour::dpy), dx, dy, &x, &y, &child);
    XTestFakeMotionEvent(tour::dpy, DefaultScreen(tour::dpy), x, y, CurrentTime);
    XSync(tour::dpy, False);
  }
  static void press_in_corner(Window w, unsigned button) {
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(tour::dpy, w, &a));
    press_at(w, a.width - 10, a.height - 10, button);
  }

  // A click into a window's empty corner (it takes the focus), then Escape; the window
  // is gone afterwards.
  static void close_by_escape(Window w, const std::string &title) {
    press_in_corner(w, 1);
    tour::tap(XK_Escape);
    EXPECT_TRUE(tour::wait_closed(w)) << title << " stays open";
  }
  static void close_by_escape(const std::string &title) {
    const Window w = tour::find_window(DefaultRootWindow(tour::dpy), title);
    ASSERT_NE(w, 0u) << title;
    close_by_escape(w, title);
  }

  // The windows viewable on the display now.
  static std::vector<Window> viewable() {
    std::vector<Window> out;
    for (const tour::Placed &p : tour::viewable_inside(DefaultRootWindow(tour::dpy))) out.push_back(p.window);
    return out;
  }
  // The largest window inside the top window that was not viewable before (a screen
  // just opened), or 0.
  static Window new_screen(Window top, const std::vector<Window> &before) {
    Window best = 0;
    long best_area = 0;
    for (const tour::Placed &p : tour::viewable_inside(top)) {
      if (std::find(before.begin(), before.end(), p.window) != before.end()) continue;
      if (static_cast<long>(p.width) * p.height > best_area) {
        best_area = static_cast<long>(p.width) * p.height;
        best = p.window;
      }
    }
    return best;
  }

  // Text typed as keys; a colon with Shift held (the keysym of ':' is on the
  // semicolon's key).
  static void type_text(const std::string &text) {
    for (char c : text) {
      if (c == ':') {
        tour::key(XK_Shift_L, true);
        tour::tap(XK_semicolon);
        tour::key(XK_Shift_L, false);
      } else {
        tour::tap(static_cast<KeySym>(static_cast<unsigned char>(c)));
      }
    }
  }

  Window server_ = 0;
};

// A case run twice: without a window manager, and under twm (the parameter true).
class DrivenConsoleBothWays : public DrivenConsole, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DrivenConsole::SetUp();
    if (!HasFatalFailure() && GetParam()) start_twm();
  }
};
// The cases' names: ".../WithoutWindowManager" and ".../UnderTwm".
inline std::string window_manager(const ::testing::TestParamInfo<bool> &info) {
  return info.param ? "UnderTwm" : "WithoutWindowManager";
}

}  // namespace consoletest
