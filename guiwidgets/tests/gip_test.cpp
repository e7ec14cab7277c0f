// The information panel's least form: the entries of its list sorted by NAME, the
// 42 entries it holds at most, and a click on an entry.
#include "guiwidgets/tests/widget_world.h"

#include "guikit/gfocus.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/list_lines.h"
#include "testsupport/x_input.h"

namespace {
using widgettest::Widgets;

class Panel : public Widgets {
 protected:
  gui_infopanel *panel = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    make_main(400, 300);
    testhooks::clear();  // the test screens keep no path list
    dot("p1", 0, 0, 0, 0);
    dot("p2", 40, 4, 40, 4);
    keyed("ip_opts");
    ASSERT_EQ(open_ip("ip", "main", "ip_opts", "p1", "p2"), -1);
    panel = reinterpret_cast<gui_infopanel *>(name_to_object("ip", 0));
    ASSERT_NE(panel, nullptr);
    testhooks::clear();
  }
  // A list of entries keyed by KEY.
  static plist *keyed(const char *name) {
    plist *list = create_list(name);
    xlmodprop(list, "MAINPROP", "KEY");
    return list;
  }
  // An element with a NAME, and the key property unless null.
  static plist_elem *entry(plist *list, const char *name, const char *key) {
    plist_elem *e = xpielem(nullptr, list);
    xmodaddprop(e, "NAME", name);
    if (key) xmodaddprop(e, "KEY", key);
    return e;
  }
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int i = 0; i < panel->icon_count; ++i) out.push_back(line_text(panel->icon_elem[i], "NAME"));
    return out;
  }
};

TEST_F(Panel, EntriesSortedByNameWithoutHiddenOnes) {
  plist *list = keyed("icons");
  entry(list, "c", "03");
  entry(list, "a", "01");
  xmodaddprop(entry(list, "b", "02"), "DONT_DISPLAY", "1");
  entry(list, "d", nullptr);  // no key property: not an entry
  entry(list, "e", "05");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"a", "c", "e"}));
  // The list itself is sorted by NAME and kept.
  EXPECT_EQ(panel->icons, list);
  EXPECT_STREQ(line_text(list->elems, "NAME"), "a");
  EXPECT_STREQ(panel->key_prop, "KEY");
}

TEST_F(Panel, RefusesAListWithoutMainpropOrAnUnknownPanel) {
  plist *list = create_list("nokey");
  entry(list, "a", "01");
  EXPECT_EQ(ip_update_list("ip", list), 0);
  xlmodprop(list, "MAINPROP", "KEY");
  EXPECT_EQ(ip_update_list("nosuch", list), 0);
  EXPECT_EQ(ip_update_list("ip", list), -1);
}

TEST_F(Panel, FortyTwoEntriesAtMost) {
  plist *list = keyed("many");
  for (int i = 0; i < 42; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "n%02d", i);
    entry(list, n, n);
  }
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(panel->icon_count, 42);
  // A hidden 43rd is no entry.
  xmodaddprop(entry(list, "n42", "n42"), "DONT_DISPLAY", "1");
  EXPECT_EQ(ip_update_list("ip", list), -1);
  entry(list, "n43", "n43");
  EXPECT_EQ(ip_update_list("ip", list), 0);
  EXPECT_NE(logged().find("Bad end: Too many icons in the info pannel"), std::string::npos);
}

// A click on the n-th entry shown posts GM_IP_ICON (wparam 1, lparam n) from the
// panel's parent to no destination: the focus object gets it.
TEST_F(Panel, ClickOnAnEntryPostsItsNumber) {
  plist *list = keyed("icons");
  entry(list, "b", "02");
  entry(list, "a", "01");
  xmodaddprop(entry(list, "aa", "09"), "DONT_DISPLAY", "1");
  entry(list, "c", "03");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  gui_object *focus_obj = win(GUI_ZONE, "focused", main_screen, 10, 200, 50, 20);
  setfocus(focus_obj, 1);
  guitest::calls().clear();
  ASSERT_GT(panel->icon_width, 0);
  xtest::move_into(input, panel->header.window, panel->row_x + 2 * panel->icon_width + 2, panel->row_y + 2);
  xtest::click(input, 1);
  auto got = [&] {
    for (const auto &c : guitest::calls())
      if (c.who == "focused.user" && c.number == GM_IP_ICON) return true;
    return false;
  };
  ASSERT_TRUE(run_until(got));
  for (const auto &c : guitest::calls())
    if (c.who == "focused.user" && c.number == GM_IP_ICON) {
      EXPECT_EQ(c.wparam, 1);
      EXPECT_EQ(c.lparam, 3);
      EXPECT_EQ(c.src, "main");
    }
  // The focus stayed where it was.
  EXPECT_EQ(getfocus(), focus_obj);
}

// Below the row, a click on text line n posts GM_IP_LINE with n; past the last line
// and past the last entry nothing is posted.
TEST_F(Panel, ClickOnALinePostsItsNumber) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  xlmodprop(list, "IP_LINE1", "line_image_1");
  xlmodprop(list, "IP_LINE2", "line_image_2");
  xlmodprop(list, "IP_LINE4", "not_read");  // after the first missing one
  gui_warn_ifnotexist = 0;  // no missing-image log
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(panel->line_count, 2);
  EXPECT_NE(logged().find("Can't load image (line_image_1)"), std::string::npos);
  gui_object *focus_obj = win(GUI_ZONE, "focused", main_screen, 10, 200, 50, 20);
  setfocus(focus_obj, 1);
  guitest::calls().clear();
  const int rh = panel->row_height;
  auto posts = [&](int x, int y) {
    xtest::move_into(input, panel->header.window, x, y);
    xtest::click(input, 1);
  };
  posts(panel->row_x + 3 * panel->icon_width + 2, panel->row_y + 2);  // no entry 4
  posts(2, panel->row_y + 3 * rh + 2);                                // no line 3
  posts(2, panel->row_y + 2 * rh + 2);                                // line 2
  auto got = [&] {
    for (const auto &c : guitest::calls())
      if (c.who == "focused.user" && (c.number == GM_IP_LINE || c.number == GM_IP_ICON)) return true;
    return false;
  };
  ASSERT_TRUE(run_until(got));
  std::vector<std::string> heard;
  for (const auto &c : guitest::calls())
    if (c.who == "focused.user" && (c.number == GM_IP_LINE || c.number == GM_IP_ICON))
      heard.push_back(std::to_string(c.number) + ":" + std::to_string(c.wparam) + ":" + std::to_string(c.lparam));
  EXPECT_EQ(heard, (std::vector<std::string>{"44:1:2"}));
}

// After a resize of the screen the panel keeps its place and its distance to the
// right edge, and takes the height of its row.
TEST_F(Panel, FollowsTheScreensWidth) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  gui_object *o = &panel->header;
  const int x = o->x, y = o->y, w = o->width;
  i_resize(main_screen, main_screen->width + 60, main_screen->height + 30);
  ip_resize(o, 1000, 1000, 0, 0);
  EXPECT_EQ(o->x, x);
  EXPECT_EQ(o->y, y);
  EXPECT_EQ(o->width, w + 60);
  EXPECT_EQ(o->height, panel->row_height);
}
}  // namespace
