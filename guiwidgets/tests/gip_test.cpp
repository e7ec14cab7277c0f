// The information panel under Xvfb: the icons of its list sorted by NAME (hidden
// ones neither drawn nor counted), the 42 slots, the text lines and the message
// area, the states, the tips by the two-digit key, and the clicks on icons and
// lines driven through XTest.
#include "guiwidgets/tests/widget_world.h"

#include "guikit/gfocus.h"
#include "guikit/gtip.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/list_lines.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using widgettest::Widgets;

constexpr const char *ICON = "ip_icon.rgb";  // 24 x 24

class Panel : public Widgets {
 protected:
  gui_infopanel *panel = nullptr;
  gui_object *focus_obj = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    make_main(400, 300);
    testhooks::clear();  // the test screens keep no path list
    dot("p1", 0, 0, 0, 0);
    dot("p2", 40, 6, 40, 6);
    keyed("ip_opts");
    ASSERT_EQ(open_ip("ip", "main", "ip_opts", "p1", "p2"), -1);
    panel = reinterpret_cast<gui_infopanel *>(name_to_object("ip", 0));
    ASSERT_NE(panel, nullptr);
    focus_obj = win(GUI_ZONE, "focused", main_screen, 10, 250, 50, 20);
    setfocus(focus_obj, 1);
    testhooks::clear();
    guitest::calls().clear();
  }
  // A list of icons keyed by KEY.
  static plist *keyed(const char *name) {
    plist *list = create_list(name);
    xlmodprop(list, "MAINPROP", "KEY");
    return list;
  }
  // An element with a NAME, the key property unless null, and the icon image.
  static plist_elem *entry(plist *list, const char *name, const char *key, const char *image = ICON) {
    plist_elem *e = xpielem(nullptr, list);
    xmodaddprop(e, "NAME", name);
    if (key) xmodaddprop(e, "KEY", key);
    if (image) xmodaddprop(e, "GUI_ICON_BACK", image);
    return e;
  }
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int i = 0; i < panel->icon_count; ++i) out.push_back(line_text(panel->icon_elem[i], "NAME"));
    return out;
  }
  // "<number>:<wparam>:<lparam>" of the panel's messages the focused object heard.
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    for (const auto &c : guitest::calls())
      if (c.who == "focused.user" && (c.number == GM_IP_LINE || c.number == GM_IP_ICON)) {
        out.push_back(std::to_string(c.number) + ":" + std::to_string(c.wparam) + ":" + std::to_string(c.lparam));
        EXPECT_EQ(c.src, "main");
      }
    return out;
  }
  void click_at(int x, int y) {
    XSync(dpy, False);
    xtest::move_into(input, panel->header.window, x, y);
    xtest::click(input, 1);
  }
};

TEST_F(Panel, IconsSortedByNameWithoutHiddenOnes) {
  plist *list = keyed("icons");
  entry(list, "c", "03");
  entry(list, "a", "01");
  xmodaddprop(entry(list, "b", "02"), "DONT_DISPLAY", "1");
  entry(list, "d", nullptr);  // no key property: no icon
  entry(list, "e", "05");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"a", "c", "e"}));
  EXPECT_EQ(panel->icons, list);
  EXPECT_STREQ(line_text(list->elems, "NAME"), "a");
  EXPECT_STREQ(panel->key_prop, "KEY");
  EXPECT_EQ(panel->icon_width, 24);
  EXPECT_EQ(panel->row_height, 24);
  xlmodprop(list, "ICON_SEP", "4");
  panel->icon_sep = 4;
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(panel->icon_width, 28);
}

TEST_F(Panel, RefusesAListWithoutMainpropOrAnUnknownPanel) {
  plist *list = create_list("nokey");
  entry(list, "a", "01");
  EXPECT_EQ(ip_update_list("ip", list), 0);
  xlmodprop(list, "MAINPROP", "KEY");
  EXPECT_EQ(ip_update_list("nosuch", list), 0);
  EXPECT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(ip_change_state("nosuch", 1, 1), 0);
  EXPECT_EQ(ip_get_state("nosuch", 1), -1);
  EXPECT_TRUE(testhooks::reported("Unknown object nosuch"));
}

TEST_F(Panel, FortyTwoIconsAtMost) {
  plist *list = keyed("many");
  for (int i = 0; i < 42; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "n%02d", i);
    entry(list, n, n);
  }
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(panel->icon_count, 42);
  // A hidden 43rd is no icon.
  xmodaddprop(entry(list, "n42", "n42"), "DONT_DISPLAY", "1");
  EXPECT_EQ(ip_update_list("ip", list), -1);
  entry(list, "n43", "n43");
  EXPECT_EQ(ip_update_list("ip", list), 0);
  EXPECT_NE(logged().find("Bad end: Too many icons in the info pannel"), std::string::npos);
}

// An icon whose background cannot be loaded, or that names a selection image
// without a background, keeps its slot: the numbers of the clicks and the states
// stay those of the displayed elements.
TEST_F(Panel, IconsWithoutImagesKeepTheirSlots) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  entry(list, "b", "02", "no_such_image.rgb");
  xmodaddprop(entry(list, "c", "03", nullptr), "GUI_ICON_SELECT", ICON);
  entry(list, "d", "04");
  gui_warn_ifnotexist = 0;
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(panel->icon_back[1], nullptr);
  EXPECT_EQ(panel->icon_select[2], nullptr);
  EXPECT_NE(logged().find("Can't load image (no_such_image.rgb)"), std::string::npos);
  click_at(panel->row_x + 3 * panel->icon_width + 2, panel->row_y + 2);
  ASSERT_TRUE(run_until([&] { return !heard().empty(); }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"43:1:4"}));
  EXPECT_EQ(ip_change_state("ip", 4, 1), -1);
  EXPECT_TRUE(xgetpnode(xlefind(list, "d", "NAME"), "SELECT"));
}

TEST_F(Panel, ClickOnAnIconPostsItsNumberSkippingHiddenOnes) {
  plist *list = keyed("icons");
  entry(list, "b", "02");
  entry(list, "a", "01");
  xmodaddprop(entry(list, "aa", "09"), "DONT_DISPLAY", "1");
  entry(list, "c", "03");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  click_at(panel->row_x + 2 * panel->icon_width + 2, panel->row_y + 2);
  ASSERT_TRUE(run_until([&] { return !heard().empty(); }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"43:1:3"}));
  EXPECT_EQ(getfocus(), focus_obj);
  // States by the same numbers.
  EXPECT_EQ(ip_get_state("ip", 3), 0);
  EXPECT_EQ(ip_change_state("ip", 3, 1), -1);
  EXPECT_EQ(ip_get_state("ip", 3), 1);
  EXPECT_TRUE(xgetpnode(xlefind(list, "c", "NAME"), "SELECT"));
  EXPECT_EQ(ip_change_state("ip", 3, 0), -1);
  EXPECT_EQ(ip_get_state("ip", 3), 0);
  EXPECT_EQ(ip_change_state("ip", 4, 1), 0);
  EXPECT_EQ(ip_get_state("ip", 4), -1);
  // Insensitive: a release posts nothing.
  i_ip_set_insensitive(panel);
  guitest::calls().clear();
  panel->header.user_proc = guitest::user_proc;
  click_at(panel->row_x + 2, panel->row_y + 2);
  ASSERT_TRUE(run_until([&] {
    for (const auto &e : events)
      if (e.who == "ip" && e.type == ButtonRelease) return true;
    return false;
  }));
  i_ip_set_sensitive(panel);
  click_at(panel->row_x + panel->icon_width + 2, panel->row_y + 2);
  ASSERT_TRUE(run_until([&] { return !heard().empty(); }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"43:1:2"}));
}

// Below the row, a release at 2.5 row heights posts GM_IP_LINE with 2; past the last
// line and past the last icon nothing is posted.
TEST_F(Panel, ClickOnALinePostsItsNumber) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  xlmodprop(list, "IP_LINE1", "ip_info.rgb");
  xlmodprop(list, "IP_LINE2", "ip_warn.rgb");
  xlmodprop(list, "IP_LINE4", "not_read");  // after the first missing one
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(panel->line_count, 2);
  const int rh = panel->row_height;
  click_at(panel->row_x + 3 * panel->icon_width + 2, panel->row_y + 2);  // no icon 4
  click_at(2, panel->row_y + 3 * rh + 2);                                // no line 3
  click_at(2, panel->row_y + 5 * rh / 2);                                // line 2
  ASSERT_TRUE(run_until([&] { return !heard().empty(); }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"44:1:2"}));
}

TEST_F(Panel, LinesAreConsecutiveFromTheFirst) {
  plist *list = keyed("icons");
  xlmodprop(list, "IP_LINE1", "ip_info.rgb");
  xlmodprop(list, "IP_LINE3", "ip_err.rgb");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  EXPECT_EQ(panel->line_count, 1);
  ip_change_text("ip", 1, "one");
  ip_change_text("ip", 0, "zero");
  ip_change_text("ip", 2, "two");
  EXPECT_STREQ(ip_get_text("ip", 1), "one");
  EXPECT_EQ(ip_get_text("ip", 2), nullptr);
  EXPECT_EQ(ip_get_text("ip", 0), nullptr);
}

// The first panel that scrolls gives the kinds their images (lines 1, 2 and 3 as
// error, warning and information); each new text comes in at line 3.
TEST_F(Panel, MessageAreaScrollsWithTheKindsImages) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  xlmodprop(list, "IP_LINE1", "ip_err.rgb");
  xlmodprop(list, "IP_LINE2", "ip_warn.rgb");
  xlmodprop(list, "IP_LINE3", "ip_info.rgb");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  gui_image *err = panel->line_images[0], *warn = panel->line_images[1], *info = panel->line_images[2];
  ASSERT_TRUE(err && warn && info);
  ip_scroll_text("ip", "an error", 'E');
  // The first scroll selects every icon.
  EXPECT_TRUE(xgetpnode(xlefind(list, "a", "NAME"), "SELECT"));
  ip_scroll_text("ip", "a warning", 'W');
  ip_scroll_text("ip", "some news", 'I');
  EXPECT_STREQ(ip_get_text("ip", 1), "an error");
  EXPECT_STREQ(ip_get_text("ip", 2), "a warning");
  EXPECT_STREQ(ip_get_text("ip", 3), "some news");
  EXPECT_EQ(panel->line_images[0], err);
  EXPECT_EQ(panel->line_images[1], warn);
  EXPECT_EQ(panel->line_images[2], info);
  ip_scroll_text("ip", "later", 'E');
  EXPECT_STREQ(ip_get_text("ip", 1), "a warning");
  EXPECT_STREQ(ip_get_text("ip", 3), "later");
  EXPECT_EQ(panel->line_images[2], err);
  // Another kind keeps line 3's image.
  ip_scroll_text("ip", "odd", 'X');
  EXPECT_EQ(panel->line_images[2], err);
  ip_scroll_text("nosuch", "nothing", 'I');
}

// Each text stands inside its line, descenders included, also in a panel sized to
// its row and lines (the last line then ends at the lower border): the pixels that
// go when the line's text is emptied all lie in that line, and there are some.
TEST_F(Panel, TextsStayInsideTheirLines) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  xlmodprop(list, "IP_LINE1", "ip_err.rgb");
  xlmodprop(list, "IP_LINE2", "ip_warn.rgb");
  xlmodprop(list, "IP_LINE3", "ip_info.rgb");
  xlmodprop(list, "SHADOW", "1");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  gui_object *o = &panel->header;
  ip_resize(o, 0, 0, 0, 0);
  auto picture = [&] {
    XSync(dpy, False);
    return xtest::grab(dpy, o->window);
  };
  const xtest::Image empty = picture();
  const int lh = panel->line_height;
  for (int n = 1; n <= 3; ++n) {
    ip_change_text("ip", n, "gyp jq");
    const xtest::Image with = picture();
    ip_change_text("ip", n, "");
    ASSERT_EQ(with.height, empty.height);
    const int top = panel->row_y + panel->row_height + (n - 1) * lh;
    int inked = 0, outside_y = -1;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x)
        if (with.at(x, y) != empty.at(x, y)) {
          ++inked;
          if ((y < top || y >= top + lh) && outside_y < 0) outside_y = y;
        }
    EXPECT_GT(inked, 0) << "line " << n;
    EXPECT_EQ(outside_y, -1) << "line " << n << " draws at row " << outside_y << ", its line is rows " << top << ".."
                             << top + lh - 1 << " of " << with.height;
  }
}

// Moving from icon 2 to icon 3 shows the tip of the element keyed "03"; moving within
// icon 3 does not show it again.
TEST_F(Panel, TipsByTheTwoDigitKey) {
  plist *list = keyed("icons");
  xmodaddprop(entry(list, "a", "01"), "TIP", "first");
  xmodaddprop(entry(list, "b", "02"), "TIP", "second");
  xmodaddprop(entry(list, "c", "03"), "TIP", "third");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  XSync(dpy, False);
  auto tip = [] { return reinterpret_cast<gui_tip *>(name_to_object("gui_tip", 0)); };
  xtest::move_into(input, panel->header.window, panel->row_x + panel->icon_width + 3, panel->row_y + 3);
  ASSERT_TRUE(run_until([&] { return tip() && tip()->text && std::string(tip()->text) == "second"; }));
  xtest::move_into(input, panel->header.window, panel->row_x + 2 * panel->icon_width + 3, panel->row_y + 3);
  ASSERT_TRUE(run_until([&] { return std::string(tip()->text) == "third"; }));
  EXPECT_EQ(tip()->aim_x, panel->row_x + 2 * panel->icon_width);
  EXPECT_EQ(tip()->aim_width, panel->icon_width);
  EXPECT_EQ(panel->tip_icon, 3);
  xmodprop(xlefind(list, "c", "NAME"), "TIP", "changed");
  xtest::move_into(input, panel->header.window, panel->row_x + 2 * panel->icon_width + 6, panel->row_y + 6);
  xtest::move_into(input, panel->header.window, panel->row_x + 2, panel->row_y + 6);
  ASSERT_TRUE(run_until([&] { return std::string(tip()->text) == "first"; }));
}

// After a resize of the screen the panel keeps its place and its distance to the
// right edge, and takes the height of its row and lines.
TEST_F(Panel, FollowsTheScreensWidth) {
  plist *list = keyed("icons");
  entry(list, "a", "01");
  xlmodprop(list, "IP_LINE1", "ip_info.rgb");
  ASSERT_EQ(ip_update_list("ip", list), -1);
  gui_object *o = &panel->header;
  const int x = o->x, y = o->y, w = o->width;
  i_resize(main_screen, main_screen->width + 60, main_screen->height + 30);
  ip_resize(o, 1000, 1000, 0, 0);
  EXPECT_EQ(o->x, x);
  EXPECT_EQ(o->y, y);
  EXPECT_EQ(o->width, w + 60);
  EXPECT_EQ(o->height, panel->row_height + panel->line_height);
}
}  // namespace
