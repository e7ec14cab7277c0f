// The real console driven as a person drives it: the program xokumen in its own
// process, a clone logged in to the stand-in behind a real daemon on 127.0.0.1, on a
// 1600x1200 Xvfb, with and without the twm window manager; only clicks and keys
// through XTest, at the places where the windows show their controls (read from the
// windows' geometry). Screenshots of the checked states go to the test tree's tmp
// directory.
#include "console/xokumen/tests/console_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "console/backup_restore/tests/journal_seed.h"
#include "console/xokumen/tools/tour_x.h"
#include "testsupport/screen_shots.h"

namespace {

using namespace tour;

// A window's place on the screen and its size.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

Box box_of(Window w) {
  Box b;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return b;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &b.x, &b.y, &child);
  b.width = a.width;
  b.height = a.height;
  return b;
}

Window parent_of(Window w) { return xtest::parent_of(dpy, w); }

// The viewable direct children of a window, in stacking order (bottom first).
std::vector<Window> shown_children(Window w) {
  std::vector<Window> out;
  for (const xtest::Shown &c : xtest::viewable_children(dpy, w)) out.push_back(c.window);
  return out;
}

// The number of distinct colours in the window's pixels as the screen shows them
// (a menu bar drawn shows its labels: more than its background and relief).
size_t colours_shown(Window w) {
  const Box b = box_of(w);
  XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), b.x, b.y, static_cast<unsigned>(b.width),
                          static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
  std::set<unsigned long> seen;
  if (!img) return 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) seen.insert(XGetPixel(img, x, y));
  XDestroyImage(img);
  return seen.size();
}

// A click at a point of a window (window coordinates), as it lies.
void click_at(Window w, int dx, int dy, unsigned button = 1) {
  const Box b = box_of(w);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), b.x + dx, b.y + dy, CurrentTime);
  XTestFakeButtonEvent(dpy, button, True, CurrentTime);
  XTestFakeButtonEvent(dpy, button, False, CurrentTime);
  XSync(dpy, False);
}

// A drag with the first button from a root point by (dx, dy), in steps.
void drag(int x, int y, int dx, int dy) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XSync(dpy, False);
  for (int i = 1; i <= 10; ++i) {
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x + dx * i / 10, y + dy * i / 10, CurrentTime);
    XSync(dpy, False);
    pause_a_little();
  }
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}

class ByHand : public consoletest::Console {
 protected:
  ByHand() : Console(1600, 1200) {}

  void TearDown() override {
    if (dpy) XCloseDisplay(dpy);
    dpy = nullptr;
    Console::TearDown();
  }

  // The console as a clone of admin's session, and the window it opens after the
  // login.
  void start() {
    const std::string handover =
        clone_handover("127.0.0.1", "admin", standintest::password_value("secret").c_str(), port);
    start_console({"-clone", "-noinitsheet"}, &handover);
    dpy = xserver_.connect();
    ASSERT_NE(dpy, nullptr);
    ASSERT_TRUE(wait_requests({"OKUTRANS ROLE_LIST_ALL v2 -> 0"})) << requests() << console_output();
    server_ = wait_window("Backup server");
    ASSERT_NE(server_, 0u) << console_output();
    settle();
  }

  // The console of a case's round: the first as it starts, the second afresh under
  // twm; its first window in first_.
  void start_round(bool twm) {
    if (twm) {
      stop_console();
      if (dpy) XCloseDisplay(dpy);
      dpy = nullptr;
      ASSERT_NO_FATAL_FAILURE(start_twm());
    }
    ASSERT_NO_FATAL_FAILURE(start());
    first_ = wait_window("Okumen");
    ASSERT_NE(first_, 0u);
  }

  // A round's console with the client hosts' window open on top.
  void hosts_on_top_in_round(bool twm) {
    ASSERT_NO_FATAL_FAILURE(start_round(twm));
    ASSERT_NO_FATAL_FAILURE(open_client_hosts(hosts_, list_));
    ASSERT_TRUE(wait_for([&] { return on_top(top_of(hosts_)); })) << stacking();
  }

  // The menu bar of a shell: its short viewable child at the top (the other is the
  // clip window holding the screen).
  Window bar_of(Window shell) {
    Window bar = 0;
    const Box s = box_of(shell);
    for (Window c : shown_children(shell)) {
      const Box b = box_of(c);
      if (b.height < s.height / 4 && b.width > s.width / 2 && (!bar || b.y < box_of(bar).y)) bar = c;
    }
    return bar;
  }
  Window clip_of(Window shell) {
    Window clip = 0;
    for (Window c : shown_children(shell))
      if (box_of(c).height >= box_of(shell).height / 2) clip = c;
    return clip;
  }

  // The bar lies in the shell, over the clip window's top, drawn.
  void expect_bar_inside(Window shell, const char *when) {
    const Window bar = bar_of(shell), clip = clip_of(shell);
    ASSERT_NE(bar, 0u) << when << ": no menu bar inside the shell";
    ASSERT_NE(clip, 0u) << when;
    const Box s = box_of(shell), b = box_of(bar), c = box_of(clip);
    EXPECT_EQ(parent_of(bar), shell) << when;
    EXPECT_GE(b.x, s.x) << when;
    EXPECT_GE(b.y, s.y) << when;
    EXPECT_LE(b.x + b.width, s.x + s.width) << when;
    EXPECT_LE(b.y + b.height, c.y) << when << ": the bar lies above the screen";
    EXPECT_GT(colours_shown(bar), 2u) << when << ": the bar's items are drawn";
  }

  // The position of the bar relative to its shell.
  std::pair<int, int> bar_offset(Window shell) {
    const Box s = box_of(shell), b = box_of(bar_of(shell));
    return {b.x - s.x, b.y - s.y};
  }

  // The client hosts' window, opened from the server window's Administration menu,
  // and its host list.
  void open_client_hosts(Window &hosts, Window &list) {
    choose(server_, XK_a, XK_h);
    hosts = wait_window("Client hosts");
    ASSERT_NE(hosts, 0u) << requests();
    settle();
    list = largest_child(hosts);
    ASSERT_NE(list, 0u);
  }

  // Under twm: the client hosts' window open beside the server window (over a part of
  // it), and the server window's bar with the middles of its four titles.
  void hosts_beside_server_under_twm() {
    ASSERT_NO_FATAL_FAILURE(start_twm());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open_client_hosts(hosts_, list_));
    bar_ = bar_of(server_);
    ASSERT_NE(bar_, 0u);
    labels_ = bar_labels(bar_);
    ASSERT_EQ(labels_.size(), 4u) << "Session, Administration, Backup, Window";
  }
  // A click into the hosts' list at its right end, where the server window does not
  // cover it: the hosts' window takes the keys and comes on top.
  void hosts_take_keys() {
    click_in_place(list_, -30, 10);
    ASSERT_TRUE(wait_for([&] { return on_top(top_of(hosts_)); })) << stacking();
    settle();
  }

  // Escape on the window with the keys asks whether to leave; Escape answers No and
  // the question goes.
  void answer_no_to_leaving() {
    tap(XK_Escape);
    ASSERT_NE(wait_window("Question"), 0u) << console_output();
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return !find_window(DefaultRootWindow(dpy), "Question"); }));
  }

  // The middle (x in the bar) of each label the bar shows: runs of columns holding the
  // labels' black ink, apart by more than letters are. A column whose ink reaches the
  // top or bottom of the bar is an item's relief, not a label.
  std::vector<int> bar_labels(Window bar) {
    std::vector<int> out;
    const Box b = box_of(bar);
    XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), b.x, b.y, static_cast<unsigned>(b.width),
                            static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
    if (!img) return out;
    const auto ink = [&](int x, int y) { return (XGetPixel(img, x, y) & 0xffffff) == 0; };
    int start = -1, last = -1;
    for (int x = 4; x < b.width - 4; ++x) {
      bool text = false, relief = ink(x, 3) || ink(x, b.height - 4);
      for (int y = 4; y < b.height - 4 && !relief; ++y) text = text || ink(x, y);
      if (!text || relief) continue;
      if (start >= 0 && x - last > 6) {
        out.push_back((start + last) / 2);
        start = -1;
      }
      if (start < 0) start = x;
      last = x;
    }
    if (start >= 0) out.push_back((start + last) / 2);
    XDestroyImage(img);
    return out;
  }

  // A point on the server window's screen that no object covers: its lower right
  // corner.
  void click_empty_part(Window shell) {
    const Box s = box_of(shell);
    click_at(shell, s.width - 12, s.height - 12);
  }

  // An item of a bar menu: Alt and the title's letter on the window, then the item's
  // letter once the menu shows.
  void choose(Window shell, KeySym title, KeySym item) {
    click_empty_part(shell);
    settle();
    menu_item(title, item);
  }

  std::string shot(const std::string &name) {
    settle();
    const std::string path = tree.path("tmp/" + name);
    screenshot(path);
    return path;
  }

  int count(const std::string &fragment) {
    const std::string log = requests();
    int n = 0;
    for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
    return n;
  }

  // The titles of the top-level windows, bottom first (for a failure's message).
  std::string stacking() {
    std::string out;
    for (Window w : top_windows()) {
      const std::string title = title_of(w);
      const Box b = box_of(w);
      out += (title.empty() ? "-" : title) + " " + std::to_string(b.width) + "x" + std::to_string(b.height) + "+" +
             std::to_string(b.x) + "+" + std::to_string(b.y) + " | ";
    }
    return out;
  }

  Window server_ = 0, first_ = 0;
  Window hosts_ = 0, list_ = 0, bar_ = 0;
  std::vector<int> labels_;
};

// Without a window manager: the bar is a child of its shell, drawn from the start,
// carried by the console's own drag of the window; a click into the client hosts'
// list does not bring their shell over their bar.
TEST_F(ByHand, TheServerWindowsBarLiesInItsShellAndFollowsAMove) {
  ASSERT_NO_FATAL_FAILURE(start());
  expect_bar_inside(server_, "at the start");
  shot("by-hand-1-bar-at-start.ppm");
  const auto offset = bar_offset(server_);
  const Box before = box_of(server_);
  // A drag of the empty part of the window moves its shell.
  drag(before.x + before.width - 12, before.y + before.height - 12, 200, 150);
  settle();
  const Box after = box_of(server_);
  EXPECT_EQ(after.x - before.x, 200);
  EXPECT_EQ(after.y - before.y, 150);
  expect_bar_inside(server_, "after the move");
  EXPECT_EQ(bar_offset(server_), offset);
  shot("by-hand-2-bar-after-move.ppm");

  Window hosts = 0, list = 0;
  ASSERT_NO_FATAL_FAILURE(open_client_hosts(hosts, list));
  click_in_place(list, 20, 10);
  settle();
  shot("by-hand-2b-client-hosts.ppm");
  expect_bar_inside(hosts, "client hosts after a click into the list");
  EXPECT_TRUE(on_top(top_of(hosts))) << stacking();
}

// Under twm: the shells are framed, the bar with them; a move by the title bar
// carries the bar, and so does the console's own drag.
TEST_F(ByHand, UnderAWindowManagerTheBarMovesWithItsShell) {
  ASSERT_NO_FATAL_FAILURE(start_twm());
  ASSERT_NO_FATAL_FAILURE(start());
  expect_bar_inside(server_, "framed by twm");
  shot("by-hand-3-twm-bar.ppm");
  const auto offset = bar_offset(server_);
  const Box before = box_of(server_);
  // The title bar of twm's frame lies just above the window.
  drag(before.x + 60, before.y - 8, 250, 120);
  settle();
  const Box after = box_of(server_);
  EXPECT_EQ(after.x - before.x, 250);
  EXPECT_EQ(after.y - before.y, 120);
  expect_bar_inside(server_, "after twm moved the window");
  EXPECT_EQ(bar_offset(server_), offset);
  shot("by-hand-4-twm-bar-after-move.ppm");

  // The console's own drag of the window's empty part moves it by the drag, twm's
  // title bar over it as before.
  drag(after.x + after.width - 12, after.y + after.height - 12, -150, 60);
  settle();
  const Box dragged = box_of(server_);
  EXPECT_EQ(dragged.x - after.x, -150);
  EXPECT_EQ(dragged.y - after.y, 60);
  expect_bar_inside(server_, "after the console's drag");
}

// Under twm: a click on a menu title of the server window while the client hosts'
// window has the keys brings the server window up with its menu over it. The window
// manager raises a window when it gets to the console's request, which can be after
// the menu opened; the menu comes back over the window.
TEST_F(ByHand, UnderAWindowManagerAMenuOfAWindowBehindShowsOverIt) {
  ASSERT_NO_FATAL_FAILURE(hosts_beside_server_under_twm());
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(hosts_take_keys());
    const Box title = box_of(bar_);
    click_at(bar_, labels_[1], title.height / 2);
    settle();
    // The menu: the topmost window, drawn, untitled, opening under its title.
    const std::vector<Window> tops = top_windows();
    ASSERT_FALSE(tops.empty());
    const Window menu = tops.back();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, menu, &a));
    EXPECT_TRUE(a.override_redirect) << "the menu is not on top: " << stacking();
    const Box m = box_of(menu);
    EXPECT_LE(std::abs(m.y - (title.y + title.height)), 4) << m.y << " " << title.y + title.height;
    EXPECT_LE(m.x, title.x + labels_[1]);
    EXPECT_GT(m.x + m.width, title.x + labels_[1]);
    EXPECT_GT(colours_shown(menu), 2u) << "its items are drawn";
    EXPECT_EQ(*(tops.end() - 2), top_of(server_)) << "the server window under its menu: " << stacking();
    if (round == 0) shot("by-hand-4b-twm-menu-of-a-window-behind.ppm");
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return top_windows().back() != menu; }));
  }
}

// Under twm: the keys go to the window the pointer gave them. With the client hosts'
// window holding the keys (a click into its list), the pointer moved onto the server
// window without a click: twm gives that window the keyboard, and Alt+B typed there
// opens the server window's Backup menu under its title, not a key of the hosts' list.
TEST_F(ByHand, UnderAWindowManagerKeysGoToTheWindowThePointerIsIn) {
  ASSERT_NO_FATAL_FAILURE(hosts_beside_server_under_twm());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(hosts_take_keys());
    // A corner of the server window that the hosts' window leaves in sight.
    const Box s = box_of(server_), h = box_of(top_of(hosts_));
    bool placed = false;
    for (const auto &[dx, dy] : {std::pair{12, s.height - 12}, std::pair{s.width - 12, s.height - 12},
                                 std::pair{labels_[0], box_of(bar_).y - s.y + 5}}) {
      const Box point{s.x + dx, s.y + dy, 1, 1};
      if (overlaps(point, h)) continue;
      XTestFakeMotionEvent(dpy, DefaultScreen(dpy), point.x, point.y, CurrentTime);
      XSync(dpy, False);
      placed = true;
      break;
    }
    ASSERT_TRUE(placed) << "the hosts' window covers the server window: " << stacking();
    // twm has given the server window the keyboard.
    ASSERT_TRUE(wait_for([&] { return has_keyboard(server_); }));
    const std::vector<Window> before = top_windows();
    alt(XK_b);
    Window menu = 0;
    EXPECT_TRUE(wait_for([&] {
      for (Window w : top_windows())
        if (std::find(before.begin(), before.end(), w) == before.end()) menu = w;
      return menu != 0;
    })) << "no menu opened: " << stacking();
    if (!menu) continue;
    const Box m = box_of(menu), b = box_of(bar_);
    EXPECT_LE(m.x, b.x + labels_[2]) << "the menu opened under another title";
    EXPECT_GT(m.x + m.width, b.x + labels_[2]) << "the menu opened under another title";
    EXPECT_LE(std::abs(m.y - (b.y + b.height)), 4) << "the menu is not the server window's";
    if (round == 0) shot("by-hand-4e-twm-keys-where-the-pointer-is.ppm");
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return !viewable(menu); }));
  }
}

// Under twm: the server window's Window menu acts on the server window. Maximize makes
// it fill the display and, chosen again, gives it back its place and size; Iconify
// turns it into its icon. The first window stays as it was.
TEST_F(ByHand, TheWindowMenuMaximizesAndIconifiesItsOwnWindow) {
  ASSERT_NO_FATAL_FAILURE(start_twm());
  ASSERT_NO_FATAL_FAILURE(start());
  const Window first = wait_window("Okumen");
  ASSERT_NE(first, 0u);
  settle();
  const Box first_before = box_of(first), before = box_of(server_);
  const auto same = [](const Box &a, const Box &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  const int display_width = DisplayWidth(dpy, DefaultScreen(dpy));
  const int display_height = DisplayHeight(dpy, DefaultScreen(dpy));

  choose(server_, XK_w, XK_m);
  EXPECT_TRUE(wait_for([&] {
    const Box b = box_of(server_);
    return b.width >= display_width - 20 && b.height >= display_height - 60;
  })) << box_of(server_).width << "x" << box_of(server_).height;
  settle();
  shot("by-hand-4c-twm-server-window-maximized.ppm");
  EXPECT_TRUE(same(box_of(first), first_before)) << "the first window kept its size";
  expect_bar_inside(server_, "maximized");

  choose(server_, XK_w, XK_m);
  EXPECT_TRUE(wait_for([&] { return same(box_of(server_), before); }))
      << box_of(server_).width << "x" << box_of(server_).height << "+" << box_of(server_).x << "+"
      << box_of(server_).y << " before " << before.width << "x" << before.height << "+" << before.x << "+" << before.y;

  choose(server_, XK_w, XK_i);
  EXPECT_TRUE(wait_for([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, server_, &a) && a.map_state == IsUnmapped;
  })) << "the server window is not iconified";
  XWindowAttributes f;
  ASSERT_TRUE(XGetWindowAttributes(dpy, first, &f));
  EXPECT_EQ(f.map_state, IsViewable) << "the first window stays";
  settle();
  shot("by-hand-4d-twm-server-window-iconified.ppm");
}

// Escape after a click on the empty part of the server window: the window asks
// whether to leave; No keeps the console and its window.
TEST_F(ByHand, EscapeOnTheServerWindowAsksBeforeTheConsoleEnds) {
  ASSERT_NO_FATAL_FAILURE(start());
  for (int round = 0; round < 3; ++round) {
    click_empty_part(server_);
    tap(XK_Escape);
    const Window question = wait_window("Question");
    ASSERT_NE(question, 0u) << "round " << round << "\n" << console_output();
    if (round == 0) shot("by-hand-5-escape-question.ppm");
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return !find_window(DefaultRootWindow(dpy), "Question"); }));
    EXPECT_EQ(wait_console(1), -1) << "round " << round << ": the console ended\n" << console_output();
    EXPECT_NE(find_window(DefaultRootWindow(dpy), "Backup server"), 0u) << "round " << round;
  }
  // Escape with the bar holding the keys (Alt+S opens the Session menu, Escape
  // closes it, the next Escape goes to the window).
  click_empty_part(server_);
  alt(XK_s);
  settle();
  tap(XK_Escape);
  settle();
  tap(XK_Escape);
  ASSERT_NE(wait_window("Question"), 0u) << console_output();
  tap(XK_Escape);
  EXPECT_EQ(wait_console(1), -1) << console_output();
}

// The question asked by Escape on the server window and answered No leaves the
// windows in their order: the console's first window, which holds no part of the
// question, does not come up over the client hosts' window and the server choice.
TEST_F(ByHand, AQuestionAnsweredLeavesTheWindowsInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_client_hosts(hosts_, list_));
  // The server window's lower left corner, which the hosts' window leaves in sight.
  click_at(server_, 12, box_of(server_).height - 12);
  settle();
  const std::vector<Window> asked = top_windows();
  ASSERT_EQ(asked.back(), top_of(server_)) << stacking();
  ASSERT_NO_FATAL_FAILURE(answer_no_to_leaving());
  settle();
  EXPECT_EQ(top_windows(), asked) << stacking();
  shot("by-hand-5b-question-answered.ppm");
  EXPECT_EQ(wait_console(0), -1) << console_output();
}

// Under twm, after a question answered: the pointer moved onto the console's first
// window gives it the keyboard, and the first window stays where it lies, under the
// server window; it used to come up over every other window of the console.
TEST_F(ByHand, UnderAWindowManagerThePointerOnTheFirstWindowLeavesItBehind) {
  ASSERT_NO_FATAL_FAILURE(start_twm());
  ASSERT_NO_FATAL_FAILURE(start());
  const Window first = wait_window("Okumen");
  ASSERT_NE(first, 0u);
  click_empty_part(server_);
  ASSERT_NO_FATAL_FAILURE(answer_no_to_leaving());
  settle();
  const std::vector<Window> before = top_windows();
  // A point of the first window that no other window covers: its lower right corner.
  const Box f = box_of(first);
  const Box point{f.x + f.width - 20, f.y + f.height - 20, 1, 1};
  for (Window w : before)
    ASSERT_TRUE(w == top_of(first) || !overlaps(point, box_of(w))) << stacking();
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), point.x, point.y, CurrentTime);
  XSync(dpy, False);
  ASSERT_TRUE(wait_for([&] { return has_keyboard(first); }));
  settle();
  EXPECT_EQ(top_windows(), before) << stacking();
  shot("by-hand-5c-twm-pointer-on-the-first-window.ppm");
}

// The Window menu's Settings item opens the settings screen inside the first window;
// once it is closed, the server window is back over the first window, its menus at
// hand.
TEST_F(ByHand, TheWindowMenuOpensTheSettingsAndTheServerWindowComesBack) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Window first = wait_window("Okumen");
  ASSERT_NE(first, 0u);
  const size_t before = viewable_inside(first).size();
  for (int round = 0; round < 2; ++round) {
    choose(server_, XK_w, XK_s);
    // The screen's lists, check buttons and buttons come into the first window,
    // which comes on top.
    ASSERT_TRUE(wait_for([&] { return viewable_inside(first).size() >= before + 6 && on_top(top_of(first)); }))
        << "round " << round << "\n" << console_output();
    // Seen whole (its opening done) before the operator acts on it.
    settle();
    if (round == 0) shot("by-hand-6-settings.ppm");
    // Escape on the first window's empty part closes the screen inside it.
    const Box f = box_of(first);
    click_at(first, f.width - 12, f.height - 12);
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return viewable_inside(first).size() == before; }))
        << "round " << round << " " << viewable_inside(first).size() << " " << before;
    ASSERT_TRUE(wait_for([&] { return on_top(top_of(server_)); })) << "round " << round << ": the server window stays behind" << stacking();
    settle();
    if (round == 0) shot("by-hand-7-settings-closed.ppm");
    expect_bar_inside(server_, "after the settings closed");
  }
}

// A click on the console's first window while no screen is open inside it leaves the
// windows in their order, with and without a window manager: the first window used
// to come up over the server window and hide it whole, and without a window manager
// nothing brought it back.
TEST_F(ByHand, AClickOnTheFirstWindowLeavesTheServerWindowOverIt) {
  for (const bool twm : {false, true}) {
    SCOPED_TRACE(twm ? "under twm" : "without a window manager");
    ASSERT_NO_FATAL_FAILURE(start_round(twm));
    const Window first = first_;
    settle();
    const std::vector<Window> before = top_windows();
    const Box f = box_of(first);
    click_at(first, 12, f.height - 12);
    settle();
    EXPECT_EQ(top_windows(), before) << stacking();
    EXPECT_FALSE(on_top(top_of(first))) << stacking();
  }
}

// A window asked for again from the server window's menu while it is open behind
// another comes up, with and without a window manager; it used to stay where it
// lay, and the menu seemed to do nothing.
TEST_F(ByHand, AWindowAskedForAgainComesUp) {
  for (const bool twm : {false, true}) {
    SCOPED_TRACE(twm ? "under twm" : "without a window manager");
    ASSERT_NO_FATAL_FAILURE(hosts_on_top_in_round(twm));
    // The server window's upper left part, which the hosts' window leaves in sight.
    const Box bar = box_of(bar_of(server_));
    click_at(server_, 12, bar.height + 30);
    ASSERT_TRUE(wait_for([&] { return on_top(top_of(server_)); })) << stacking();
    settle();
    menu_item(XK_a, XK_h);
    EXPECT_TRUE(wait_for([&] { return on_top(top_of(hosts_)); })) << "the hosts' window stays behind\n" << stacking();
    settle();
    EXPECT_EQ(find_window(DefaultRootWindow(dpy), "Client hosts"), hosts_) << "a second window";
  }
}

// A drive examined (its window opens on its own, and takes a place among the screens
// that take turns), then "Start a restore" inside the first window: the drive's
// window keeps its content (it used to stand empty while the restore screen was
// open), and once the restore screen is left, the first window goes back under the
// server window. With and without a window manager.
TEST_F(ByHand, AWindowOfItsOwnKeepsItsContentWhileAScreenOpensInsideTheFirstWindow) {
  {
    standintest::AsRoot root;
    seed("drives", journaltest::item({{"DRVID", "1"}, {"NAME", "drive1"}}));
  }
  for (const bool twm : {false, true}) {
    SCOPED_TRACE(twm ? "under twm" : "without a window manager");
    ASSERT_NO_FATAL_FAILURE(start_round(twm));
    const Window first = first_;
    choose(server_, XK_a, XK_d);
    const Window drives = wait_window("Drives");
    ASSERT_NE(drives, 0u) << requests();
    settle();
    click_in_place(largest_child(drives), 30, 8);
    settle();
    tap(XK_Return);
    const Window drive = wait_window("Drive");
    ASSERT_NE(drive, 0u) << requests();
    settle();
    const size_t shown = viewable_inside(drive).size();
    ASSERT_GT(shown, 10u);
    // The server window's upper left part, in sight beside the drive's windows.
    const Box bar = box_of(bar_of(server_));
    click_at(server_, 12, bar.height + 30);
    ASSERT_TRUE(wait_for([&] { return on_top(top_of(server_)); })) << stacking();
    settle();
    const size_t inside = viewable_inside(first).size();
    menu_item(XK_b, XK_t);
    ASSERT_TRUE(wait_for([&] { return viewable_inside(first).size() >= inside + 6 && on_top(top_of(first)); }))
        << console_output();
    settle();
    EXPECT_EQ(viewable_inside(drive).size(), shown) << "the drive's window stands empty";
    const Box f = box_of(first);
    click_at(first, 12, f.height - 12);
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return viewable_inside(first).size() == inside; }));
    settle();
    const std::vector<Window> tops = top_windows();
    const auto at = [&](Window w) { return std::find(tops.begin(), tops.end(), top_of(w)) - tops.begin(); };
    EXPECT_GT(at(server_), at(first)) << stacking();
    EXPECT_EQ(viewable_inside(drive).size(), shown);
  }
}

// The server window's list leads to its windows: a line chosen by the arrow keys and
// Return opens the window it names; it used to do nothing.
TEST_F(ByHand, TheServerWindowsLinesOpenTheirWindows) {
  ASSERT_NO_FATAL_FAILURE(start());
  const Window list = largest_child(server_);
  ASSERT_NE(list, 0u);
  const char *const titles[] = {"About", "Server administration", "Users"};  // the lines, in their order
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(titles[line]);
    click_in_place(list, 20, 8);
    settle();
    for (int down = 0; down < line; ++down) tap(XK_Down);
    tap(XK_Return);
    const Window opened = wait_window(titles[line]);
    ASSERT_NE(opened, 0u) << requests();
    settle();
    const Box o = box_of(opened);
    click_at(opened, o.width - 12, o.height - 12);
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return !find_window(DefaultRootWindow(dpy), titles[line]); }));
    settle();
  }
}

// The local menu of a window of its own (the client hosts), opened by the right
// button on its empty part and left by Escape: the windows keep their order, with
// and without a window manager; the console's first window used to take the keys
// and come up over all of them.
TEST_F(ByHand, EscapeOnALocalMenuLeavesTheWindowsInTheirOrder) {
  for (const bool twm : {false, true}) {
    SCOPED_TRACE(twm ? "under twm" : "without a window manager");
    ASSERT_NO_FATAL_FAILURE(hosts_on_top_in_round(twm));
    settle();
    const std::vector<Window> before = top_windows();
    const Box h = box_of(hosts_);
    click_at(hosts_, h.width - 12, h.height - 12, 3);
    ASSERT_TRUE(wait_for([&] { return top_windows().size() == before.size() + 1; })) << "no local menu\n" << stacking();
    settle();
    shot(twm ? "by-hand-10b-twm-local-menu.ppm" : "by-hand-10-local-menu.ppm");
    tap(XK_Escape);
    ASSERT_TRUE(wait_for([&] { return top_windows().size() == before.size(); })) << "the menu stays\n" << stacking();
    settle();
    EXPECT_EQ(top_windows(), before) << stacking();
    EXPECT_TRUE(on_top(top_of(hosts_))) << stacking();
  }
}

// The journal opens inside the first window with a bar of its own (Month, Journal):
// the bar lies on the first window above the journal, under it nothing is hidden,
// and it goes with the journal, the first window back to its size.
TEST_F(ByHand, TheJournalsBarComesAndGoesWithTheJournal) {
  {
    standintest::AsRoot root;
    seed("journal", journaltest::item({{"NAME", journaltest::LINE_START}}));
  }
  ASSERT_NO_FATAL_FAILURE(start());
  const Window first = wait_window("Okumen");
  ASSERT_NE(first, 0u);
  ASSERT_EQ(bar_of(first), 0u);
  const Box before = box_of(first);
  choose(server_, XK_a, XK_j);
  ASSERT_TRUE(wait_for([&] { return bar_of(first) != 0 && on_top(top_of(first)); })) << console_output();
  settle();
  expect_bar_inside(first, "with the journal open");
  EXPECT_GT(box_of(first).height, before.height);
  shot("by-hand-9-journal-bar.ppm");
  const Box f = box_of(first);
  click_at(first, 12, f.height - 12);
  tap(XK_Escape);
  ASSERT_TRUE(wait_for([&] { return bar_of(first) == 0; })) << "the journal's bar stays on the first window";
  EXPECT_EQ(box_of(first).height, before.height);
  shot("by-hand-9b-journal-closed.ppm");
}

// The first window's line of who is connected where and its message area stay in
// sight for the session: no window of the console lies over them once the server
// window is up, nor once "Start a restore" opens its screen inside the first window,
// with and without a window manager.
TEST_F(ByHand, TheFirstWindowsMessagesStayInSight) {
  for (const bool twm : {false, true}) {
    SCOPED_TRACE(twm ? "under twm" : "without a window manager");
    ASSERT_NO_FATAL_FAILURE(start_round(twm));
    const Window first = first_;
    // The message area is the first window's largest object, the line the one above it.
    const Window panel = largest_child(first);
    ASSERT_NE(panel, 0u);
    const Box p = box_of(panel);
    Window line = 0;
    for (const Placed &c : viewable_inside(first))
      if (c.y + c.height <= p.y && c.x + c.width > p.x && c.height <= 40) line = c.window;
    ASSERT_NE(line, 0u) << "no line above the message area";
    // Neither lies under a top-level window above the first window, nor under a window
    // stacked above it inside the first window (a screen opened there).
    const auto expect_in_sight = [&](const char *when) {
      const Window top = top_of(first);
      const std::vector<Window> tops = top_windows();
      const auto at = std::find(tops.begin(), tops.end(), top);
      ASSERT_NE(at, tops.end()) << when;
      for (const Window seen : {panel, line}) {
        const char *what = seen == panel ? "the message area" : "the line";
        const Box b = box_of(seen);
        const auto where = [](const Box &x) {
          return std::to_string(x.width) + "x" + std::to_string(x.height) + "+" + std::to_string(x.x) + "+" +
                 std::to_string(x.y);
        };
        for (auto over = at + 1; over != tops.end(); ++over)
          EXPECT_FALSE(overlaps(box_of(*over), b))
              << when << ": " << what << " " << where(b) << " lies under a window " << where(box_of(*over)) << ": "
              << stacking();
        const std::vector<Window> siblings = shown_children(parent_of(seen));
        const auto self = std::find(siblings.begin(), siblings.end(), seen);
        ASSERT_NE(self, siblings.end()) << when;
        for (auto over = self + 1; over != siblings.end(); ++over)
          EXPECT_FALSE(overlaps(box_of(*over), b)) << when << ": " << what << " " << where(b)
                                                   << " lies under a window of the first window " << where(box_of(*over));
      }
    };
    expect_in_sight("with the server window up");
    shot(twm ? "by-hand-8b-twm-first-window-messages.ppm" : "by-hand-8-first-window-messages.ppm");
    // "Start a restore", from the server window's Backup menu, opens inside the first
    // window, which comes on top.
    const size_t before = viewable_inside(first).size();
    choose(server_, XK_b, XK_t);
    ASSERT_TRUE(wait_for([&] { return viewable_inside(first).size() >= before + 6 && on_top(top_of(first)); }))
        << console_output();
    settle();
    expect_in_sight("with the restore screen open");
    shot(twm ? "by-hand-8d-twm-restore-screen-and-messages.ppm" : "by-hand-8c-restore-screen-and-messages.ppm");
  }
}

}  // namespace
