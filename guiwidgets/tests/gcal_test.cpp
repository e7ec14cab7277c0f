// The calendar under Xvfb: the 42 cells of a month from the day templates, the
// spins and their wrap across the year range, the selection modes, the clicks and
// the double click driven through XTest, and the settings' failures.
#include "guiwidgets/tests/widget_world.h"

#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gprf.h"
#include "guikit/gspin.h"
#include "guikit/gzone.h"
#include "guikit/recurrence.h"
#include "guiwidgets/gcal.h"
#include "guiwidgets/list_lines.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"

namespace {
using widgettest::Widgets;

class Calendar : public Widgets {
 protected:
  gui_calendar *cal = nullptr;
  plist *list = nullptr;
  gui_object *focus_obj = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    make_main(400, 300);
    testhooks::clear();
    dot("c1", 1, 1, 1, 1);
    dot("c2", 30, 20, 30, 20);
    list = calendar_list("days");
    ASSERT_EQ(open_cal("cal", "main", "days", "c1", "c2"), -1);
    cal = reinterpret_cast<gui_calendar *>(name_to_object("cal", 0));
    ASSERT_NE(cal, nullptr);
    focus_obj = win(GUI_ZONE, "focused", main_screen, 350, 250, 40, 20);
    setfocus(focus_obj, 1);
    guitest::calls().clear();
  }
  // The cells as "." for an empty one and the day's NAME otherwise, and their count.
  static std::vector<std::string> cells(plist *inner, const char *key = "NAME") {
    std::vector<std::string> out;
    for (plist_elem *e = inner->elems; e; e = e->next)
      if (xgetpnode(e, key)) out.push_back(xgetpnode(e, "DUMMY") ? "." : line_text(e, "NAME"));
    return out;
  }
  static int count(const std::vector<std::string> &v, const std::string &what) {
    int n = 0;
    for (const auto &s : v) n += s == what;
    return n;
  }
  // "<number>:<lparam>" of the calendar's messages that reached the main screen (the
  // inner list shows as "L"): posted without destination, they go to the object
  // with the focus (the calendar once clicked) and up to the screen.
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    for (const auto &c : guitest::calls())
      if (c.who == "main.user" && c.number >= GM_CAL_CHANGED && c.number <= GM_CAL_UNSELECT) {
        const bool is_list = c.lparam == reinterpret_cast<intptr_t>(cal->inner);
        out.push_back(std::to_string(c.number) + ":" + (is_list ? "L" : std::to_string(c.lparam)));
        EXPECT_EQ(c.wparam, 1);
        EXPECT_EQ(c.src, "main");
      }
    return out;
  }
  // The centre of the cell of a day of the month shown.
  void click_day(int day, int month, int year) {
    const int cell = cal_weekday(year, month, 1) + day - 1;
    const int s = 2, f = cal->font->font->ascent + cal->font->font->descent;
    const int top = 2 * (2 * s + f);
    XSync(dpy, False);
    xtest::move_into(input, cal->header.window, (cell % 7) * cal->cell_width + cal->cell_width / 2,
                     top + (cell / 7) * cal->cell_height + cal->cell_height / 2);
    xtest::click(input, 1);
  }
  bool wait_heard(size_t n) {
    return run_until([&] { return heard().size() >= n; });
  }
};

TEST_F(Calendar, CellsOfAMonth) {
  ASSERT_EQ(cal_set_datei("cal", 2, 2004), -1);
  std::vector<std::string> v = cells(cal_get_innerlist("cal"));
  ASSERT_EQ(v.size(), 42u);
  EXPECT_EQ(v[0], "1");
  EXPECT_EQ(v[28], "29");
  EXPECT_EQ(count(v, "."), 13);
  // January 2005 begins on a Saturday: 6 empty cells, 31 days, 5 empty.
  ASSERT_EQ(cal_set_datei("cal", 1, 2005), -1);
  v = cells(cal->inner);
  ASSERT_EQ(v.size(), 42u);
  EXPECT_EQ(v[5], ".");
  EXPECT_EQ(v[6], "1");
  EXPECT_EQ(v[36], "31");
  EXPECT_EQ(count(v, "."), 11);
  int month = 0, year = 0;
  ASSERT_EQ(cal_get_datepi("cal", &month, &year), -1);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(year, 2005);
  // The spin shows the month's name.
  EXPECT_STREQ(as_zone(cal->month_spin)->text, "Jan");
  int first = 0, last = 0;
  ASSERT_EQ(cal_get_range("cal", &first, &last), -1);
  EXPECT_EQ(first, 2003);
  EXPECT_EQ(last, 2006);
  EXPECT_EQ(cal_get_datepi("cal", nullptr, &year), 0);
  EXPECT_EQ(cal_get_innerlist("nosuch"), nullptr);
}

// The empty cells carry the key property too, and more than 31 templates never
// make more than 42 cells.
TEST_F(Calendar, AnyKeyAndAnyTemplateCountGiveFortyTwoCells) {
  plist *keyed = calendar_list("keyed");
  for (plist_elem *e = keyed->elems; e; e = e->next) xmodaddprop(e, "DAY", line_text(e, "NAME"));
  for (int extra = 32; extra <= 40; ++extra) {
    plist_elem *e = xpielem(xlastelm(keyed), keyed);
    xmodaddprop(e, "NAME", std::to_string(extra).c_str());
    xmodaddprop(e, "DAY", std::to_string(extra).c_str());
    xmodaddprop(e, "GUI_ICON_BACK", "cal_d01.rgb");
  }
  xlmodprop(keyed, "MAINPROP", "DAY");
  ASSERT_EQ(cal_update_list("cal", keyed), -1);
  ASSERT_EQ(cal_set_datei("cal", 1, 2005), -1);
  const std::vector<std::string> v = cells(cal->inner, "DAY");
  ASSERT_EQ(v.size(), 42u);
  EXPECT_EQ(v[6], "1");
  EXPECT_EQ(v[36], "31");
  EXPECT_EQ(count(v, "."), 11);
  for (plist_elem *e = cal->inner->elems; e; e = e->next)
    if (xgetpnode(e, "DUMMY")) {
      EXPECT_STREQ(line_text(e, "DAY"), "-1");
    }
}

TEST_F(Calendar, MonthSpinWrapsAcrossTheYearRange) {
  ASSERT_EQ(cal_set_datei("cal", 12, 2006), -1);
  cal_redraw("cal");
  gui_object *part = as_zone(cal->month_spin)->part;
  ASSERT_NE(part, nullptr);
  // The spin's down half, then one step through the choice list wraps to January.
  spin_activate(part, 0);
  ASSERT_TRUE(wait_heard(1));
  int month = 0, year = 0;
  ASSERT_EQ(cal_get_datepi("cal", &month, &year), -1);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(year, 2003);
  EXPECT_EQ(cal->month, 1);
  EXPECT_EQ(heard(), (std::vector<std::string>{"37:L"}));
  // And back before January of the first year: December of the last.
  spin_activate(part, 1);
  ASSERT_TRUE(wait_heard(2));
  ASSERT_EQ(cal_get_datepi("cal", &month, &year), -1);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(year, 2006);
}

TEST_F(Calendar, ModeZeroSelectsThenUnselects) {
  ASSERT_EQ(cal_set_datei("cal", 2, 2004), -1);
  cal_redraw("cal");
  sellist_timeout = 60000;
  click_day(10, 2, 2004);
  ASSERT_TRUE(wait_heard(1));
  ASSERT_TRUE(run_until([&] { return cal->click_state == 3; }));
  click_day(10, 2, 2004);
  ASSERT_TRUE(wait_heard(2));
  EXPECT_EQ(heard(), (std::vector<std::string>{"39:10", "40:10"}));
  for (plist_elem *e = cal->inner->elems; e; e = e->next) EXPECT_FALSE(xgetpnode(e, "SELECT"));
  sellist_timeout = 400;
}

TEST_F(Calendar, ModeTwoMovesTheSelectionAndDoubleClicks) {
  xlmodprop(list, "ONESELECTION", "");
  ASSERT_EQ(cal_update_list("cal", list), -1);
  ASSERT_EQ(cal_set_datei("cal", 2, 2004), -1);
  cal_redraw("cal");
  sellist_timeout = 60000;
  click_day(3, 2, 2004);
  ASSERT_TRUE(wait_heard(1));
  ASSERT_TRUE(run_until([&] { return cal->click_state == 3; }));
  click_day(3, 2, 2004);
  ASSERT_TRUE(wait_heard(2));
  EXPECT_EQ(heard(), (std::vector<std::string>{"39:3", "38:L"}));
  ASSERT_TRUE(run_until([&] { return cal->click_state == 3 || cal->click_state == 1; }));
  click_day(5, 2, 2004);
  ASSERT_TRUE(wait_heard(3));
  EXPECT_EQ(heard().back(), "39:5");
  std::vector<std::string> selected;
  for (plist_elem *e = cal->inner->elems; e; e = e->next)
    if (xgetpnode(e, "SELECT")) selected.push_back(line_text(e, "NAME"));
  EXPECT_EQ(selected, (std::vector<std::string>{"5"}));
  sellist_timeout = 400;
}

TEST_F(Calendar, EmptyCellsAndTitlesPostNothing) {
  ASSERT_EQ(cal_set_datei("cal", 1, 2005), -1);
  cal_redraw("cal");
  cal->header.user_proc = guitest::user_proc;
  XSync(dpy, False);
  xtest::move_into(input, cal->header.window, cal->cell_width / 2, 3);  // the spins' band
  xtest::click(input, 1);
  click_day(-2, 1, 2005);  // an empty cell before the 1st
  click_day(1, 1, 2005);
  ASSERT_TRUE(wait_heard(1));
  EXPECT_EQ(heard(), (std::vector<std::string>{"39:1"}));
}

TEST_F(Calendar, SettingsThatFail) {
  plist *bad = calendar_list("bad");
  xlmodprop(bad, "GUI_ICON_TYPE1", "no_such_image.rgb");
  gui_warn_ifnotexist = 0;
  EXPECT_EQ(cal_update_list("cal", bad), 0);
  EXPECT_NE(logged().find("Bad end: Can't load GUI_ICON_TYPE1"), std::string::npos);
  plist *nomonths = calendar_list("nomonths");
  xlrmvprop(nomonths, "MONTHLIST");
  EXPECT_EQ(cal_update_list("cal", nomonths), 0);
  plist *noback = calendar_list("noback");
  for (plist_elem *e = noback->elems; e; e = e->next) xremprop(e, "GUI_ICON_BACK");
  EXPECT_EQ(cal_update_list("cal", noback), 0);
  xmodaddprop(noback->elems, "GUI_ICON_BACK", "missing.rgb");
  EXPECT_EQ(cal_update_list("cal", noback), 0);
  EXPECT_NE(logged().find("Bad end: Can't load GUI_ICON_BACK"), std::string::npos);
  // Titles only when all seven are there.
  for (int k = 1; k <= 6; ++k) xlmodprop(list, ("CAL_X" + std::to_string(k)).c_str(), "x");
  ASSERT_EQ(cal_update_list("cal", list), -1);
  EXPECT_EQ(cal->titles, nullptr);
  xlmodprop(list, "CAL_X7", "S");
  ASSERT_EQ(cal_update_list("cal", list), -1);
  ASSERT_NE(cal->titles, nullptr);
  EXPECT_STREQ(cal->titles[6], "S");
  EXPECT_EQ(cal->header.width, 7 * 44);
}
}  // namespace
