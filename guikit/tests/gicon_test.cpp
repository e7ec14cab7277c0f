// Window-manager icons under Xvfb: the size from the sizes the tests publish on the
// root window, the icon window of a shell, its painting by size, the double click
// that shows the shell, the tip text and GM_ABORT kept to the shell's screen.
#include <gtest/gtest.h>
#include <X11/Xutil.h>

#include <string>

#include "guikit/gicon.h"
#include "guikit/gimage.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/tests/gui_screens.h"
#include "guikit/tests/image_samples.h"
#include "runtime/progenv.h"
#include "testsupport/x_pixels.h"

namespace {

constexpr std::uint32_t RED = 0xff0000;

class IconTest : public guitest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    add_section("ICON");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
              0);
    images = tree.path("images");
    pathimage = images.data();
    dirvusk = const_cast<char *>(tree.root().c_str());
    nomapplic = const_cast<char *>("t");
    tree.write("images/red.xpm", imgtest::plain_xpm(16, 16, "#ff0000"));
    make_main();
  }
  // Publishes these entries (min w, min h, max w, max h, inc w, inc h) on the root.
  void publish(std::initializer_list<XIconSize> entries) {
    std::vector<XIconSize> v(entries);
    XSetIconSizes(input, DefaultRootWindow(input), v.data(), static_cast<int>(v.size()));
    XSync(input, False);
  }
  gui_icon *icon_of(gui_object *shell) {
    const Window w = create_icon("red", "Main title", shell, get_attr_num("SCREEN", "MAIN"), -1);
    EXPECT_NE(w, 0u);
    XSync(dpy, False);
    auto *icon = reinterpret_cast<gui_icon *>(name_to_object((std::string(shell->name) + "_wm_icon").c_str(), 0));
    EXPECT_NE(icon, nullptr);
    if (icon) {
      EXPECT_EQ(icon->header.window, w);
    }
    return icon;
  }
  // Maps the icon window (no window manager does here) and waits for its image.
  void map_and_draw(gui_icon *icon) {
    XMapWindow(dpy, icon->header.window);
    XSync(dpy, False);
    const int cx = icon->header.width / 2, cy = icon->header.height / 2;
    ASSERT_TRUE(run_until([&] {
      XSync(dpy, False);
      return xtest::pixel_at(input, icon->header.window, cx, cy) == RED;
    }));
  }
  std::string images;
};

TEST_F(IconTest, SizeFromThePublishedEntries) {
  EXPECT_EQ(init_icons(), -1);  // nothing published
  EXPECT_EQ(icon_max_width, 64);
  EXPECT_EQ(icon_max_height, 64);
  publish({{16, 16, 48, 48, 16, 16}});
  EXPECT_EQ(init_icons(), -1);
  EXPECT_EQ(icon_max_width, 48);
  EXPECT_EQ(icon_max_height, 48);
  // A zero increment stays at the minimum; the size never falls below 32.
  publish({{40, 20, 60, 60, 0, 8}});
  EXPECT_EQ(init_icons(), -1);
  EXPECT_EQ(icon_max_width, 40);
  EXPECT_EQ(icon_max_height, 32);
  // Steps stop past 63; the larger of the entries counts for each direction.
  publish({{16, 16, 200, 200, 20, 20}, {8, 8, 100, 40, 30, 4}});
  EXPECT_EQ(init_icons(), -1);
  EXPECT_EQ(icon_max_width, 76);
  EXPECT_EQ(icon_max_height, 76);
}

TEST_F(IconTest, IconWindowOfAShell) {
  ASSERT_EQ(init_icons(), -1);
  EXPECT_EQ(create_icon("", "t", main_shell, -1, -1), 0u);
  EXPECT_EQ(create_icon(nullptr, "t", main_shell, -1, -1), 0u);
  EXPECT_EQ(create_icon("no_such_image", "t", main_shell, -1, -1), 0u);
  gui_icon *icon = icon_of(main_shell);
  ASSERT_NE(icon, nullptr);
  gui_object *o = &icon->header;
  EXPECT_EQ(o->class_proc, icon_proc);
  EXPECT_EQ(o->width, 64);
  EXPECT_EQ(o->height, 64);
  EXPECT_EQ(icon->attribute, get_attr_num("ICON", "MAIN"));
  EXPECT_EQ(icon->click_state, ICON_IDLE);
  EXPECT_STREQ(icon->tip, "Main title");
  XWindowAttributes wa;
  ASSERT_TRUE(XGetWindowAttributes(input, o->window, &wa));
  EXPECT_EQ(wa.root, DefaultRootWindow(input));
  Window root_ret, parent_ret, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(input, o->window, &root_ret, &parent_ret, &children, &n));
  if (children) XFree(children);
  EXPECT_EQ(parent_ret, DefaultRootWindow(input));
  EXPECT_EQ(wa.all_event_masks & (KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                 EnterWindowMask | LeaveWindowMask | ExposureMask),
            KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                LeaveWindowMask | ExposureMask);
  // The tip follows the shell's title.
  i_set_icon_tip(main_shell, "New title");
  EXPECT_STREQ(icon->tip, "New title");
  i_set_icon_tip(root, "nothing");  // no icon window: nothing
}

TEST_F(IconTest, SmallIconShowsTheImageAloneLargeOneItsRelief) {
  publish({{32, 32, 32, 32, 1, 1}});
  ASSERT_EQ(init_icons(), -1);
  gui_icon *small = icon_of(main_shell);
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(small->header.width, 32);
  map_and_draw(small);
  xtest::Image got = xtest::grab(input, small->header.window);
  EXPECT_EQ(got.at(8, 8), RED);
  EXPECT_EQ(got.at(23, 23), RED);
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {31, 31}, {7, 7}, {24, 24}})
    EXPECT_EQ(got.at(x, y), guitest::SCREEN_BACK) << x << "," << y;

  publish({{16, 16, 48, 48, 16, 16}});
  ASSERT_EQ(init_icons(), -1);
  gui_object *other = create_shell("other_shell", root, nullptr, "Other", "Other", "okutest",
                                   screen("other", nullptr, 0, 0, 100, 100), 10, 10, 104, 104, -1, -1);
  ASSERT_NE(other, nullptr);
  gui_icon *large = icon_of(other);
  ASSERT_NE(large, nullptr);
  ASSERT_EQ(large->header.width, 48);
  map_and_draw(large);
  got = xtest::grab(input, large->header.window);
  EXPECT_EQ(got.at(16, 16), RED);
  EXPECT_EQ(got.at(31, 31), RED);
  // The raised relief: light at the top left, dark at the bottom right; the band
  // and the sunken relief inside it.
  EXPECT_NE(got.at(0, 0), guitest::SCREEN_BACK);
  EXPECT_NE(got.at(47, 47), guitest::SCREEN_BACK);
  EXPECT_NE(got.at(0, 0), got.at(47, 47));
  EXPECT_EQ(got.at(15, 15), guitest::SCREEN_BACK);
}

TEST_F(IconTest, ShellOfAScreenWithAnIconHandsItsIconWindow) {
  ASSERT_EQ(init_icons(), -1);
  tree.write("iconic.rsc",
             "SCREEN { NAME iconic POSITION 0 0 20 10 TITLE \"Iconic\" ICON red red \"Info\" }\n"
             "SCREEN { NAME plain POSITION 0 0 20 10 TITLE \"Plain\" ICON red red \"Info\" }\n");
  ASSERT_EQ(read_rsc_file(tree.path("iconic.rsc").c_str(), 0), -1);
  // Coloured icons on (the default): the icon window goes to the window manager.
  gui_object *with = create_shell("iconic_shell", root, dpy, "Iconic", "Iconic", "okutest",
                                  name_to_object("iconic", 0), 10, 10, 184, 124, -1, -1);
  ASSERT_NE(with, nullptr);
  gui_object *icon = name_to_object("iconic_shell_wm_icon", 0);
  ASSERT_NE(icon, nullptr);
  XSync(dpy, False);
  XWMHints *hints = XGetWMHints(input, with->window);
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE(hints->flags & IconWindowHint);
  EXPECT_EQ(hints->icon_window, icon->window);
  XFree(hints);
  // Off: no icon window.
  use_colored_icons = 0;
  gui_object *without = create_shell("plain_shell", root, dpy, "Plain", "Plain", "okutest",
                                     name_to_object("plain", 0), 10, 10, 184, 124, -1, -1);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(name_to_object("plain_shell_wm_icon", 0), nullptr);
  XSync(dpy, False);
  hints = XGetWMHints(input, without->window);
  ASSERT_NE(hints, nullptr);
  EXPECT_FALSE(hints->flags & IconWindowHint);
  XFree(hints);
  use_colored_icons = -1;
}

TEST_F(IconTest, SecondPressWithinTheTimeOutShowsTheShell) {
  ASSERT_EQ(init_icons(), -1);
  gui_icon *icon = icon_of(main_shell);
  ASSERT_NE(icon, nullptr);
  map_and_draw(icon);
  shell_hide(main_shell);
  XSync(dpy, False);
  auto mapped = [&] {
    XWindowAttributes wa;
    return XGetWindowAttributes(input, main_shell->window, &wa) && wa.map_state != IsUnmapped;
  };
  ASSERT_FALSE(mapped());
  // Presses further apart than the time-out: each only starts the delay again.
  icon_timeout = 30;
  xtest::move_into(input, icon->header.window, 20, 20);
  for (int i = 0; i < 2; ++i) {
    xtest::click(input, 1);
    ASSERT_TRUE(run_until([&] { return icon->click_state == ICON_TIMED_OUT; }));
  }
  EXPECT_FALSE(mapped());
  // Two presses within it map the shell.
  icon_timeout = 60000;
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([&] { return icon->click_state == ICON_PENDING; }));
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([&] { return icon->click_state == ICON_IDLE; }));
  XSync(dpy, False);
  EXPECT_TRUE(mapped());
  EXPECT_FALSE(timer_armed(&icon->header, 1));
}

TEST_F(IconTest, AbortGoesToTheShellsScreenAlone) {
  ASSERT_EQ(init_icons(), -1);
  gui_icon *icon = icon_of(main_shell);
  ASSERT_NE(icon, nullptr);
  guitest::calls().clear();
  // The main shell would end the program on GM_ABORT: the test goes on.
  EXPECT_EQ(send_msg(GM_ABORT, &icon->header, &icon->header, 0, 0), -1);
  EXPECT_TRUE(saw("main.user", GM_ABORT));
  EXPECT_EQ(icon_proc(&icon->header, GM_FOCUS_IN, nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(icon_proc(&icon->header, GM_BUTTON, nullptr, nullptr, 0, 0), 0);
}

TEST_F(IconTest, ShellIconTakesTheScreensImage) {
  ASSERT_EQ(init_icons(), -1);
  gui_icon *icon = icon_of(main_shell);
  ASSERT_NE(icon, nullptr);
  tree.write("images/blue.xpm", imgtest::plain_xpm(64, 64, "#0000ff"));
  gui_image *blue = find_image(root, "blue", -1, -1);
  ASSERT_NE(blue, nullptr);
  set_shell_icon(main_shell, blue);
  set_shell_icon(main_shell, nullptr);  // nothing
  XMapWindow(dpy, icon->header.window);
  XClearWindow(dpy, icon->header.window);
  XSync(dpy, False);
  EXPECT_EQ(xtest::pixel_at(input, icon->header.window, 2, 2), 0x0000ffu);
}

}  // namespace
