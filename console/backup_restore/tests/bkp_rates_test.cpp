// The backup monitor's numbers without X: the units and their button's cycle, the
// conversions back to megabytes per minute and to kilobytes per second, the gauges'
// automatic scale, the cruise slider's figures, the flows' texts, the statistics'
// drive list and questions, all on the module's state.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"

namespace {
class Rates : public guitest::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    speed_mode = 10;
    use_mbs = 0;
    for (const char *l : {"bkp_sel1_lst", "bkp_drv_lst"})
      if (!get_list_struct(l, 0)) create_list(l);
    gui_razlist("bkp_drv_lst");
    freelist(asklist);
    asklist = nullptr;
    nb_drive = num_drive = 0;
  }
  // A statistics list: list-level pairs, then elements of pairs.
  static plist *stats(std::vector<std::pair<const char *, const char *>> level,
                      std::vector<std::vector<std::pair<const char *, const char *>>> elems) {
    plist *l = newlist();
    for (auto &[n, v] : level) xlmodprop(l, n, v);
    for (auto &e : elems) {
      plist_elem *x = xpielem(xlastelm(l), l);
      for (auto &[n, v] : e) xmodaddprop(x, n, v);
    }
    return l;
  }
};

TEST_F(Rates, TheUnitButtonCycles) {
  std::vector<int> seen{speed_mode};
  for (int i = 0; i < 4; ++i) seen.push_back((next_speed_mode(), speed_mode));
  EXPECT_EQ(seen, (std::vector<int>{10, 100, 60, 10, 100}));
  speed_mode = 10;
  use_mbs = 1;
  seen = {speed_mode};
  for (int i = 0; i < 4; ++i) seen.push_back((next_speed_mode(), speed_mode));
  EXPECT_EQ(seen, (std::vector<int>{10, 1, 100, 60, 10}));
}

TEST_F(Rates, ConversionsMultiplyFirstAndClampWhatIsShown) {
  struct Case {
    int mode;
    long long rate;
    int shown, back_mb, back_kb;
  } cases[] = {
      {10, 120, 120, 120, 120 * 1024 / 60},
      {1, 120, 2, 120, 2048},
      {60, 120, 7200, 120, 7200 * 1024 / 3600},
      {100, 120, 2048, 120, 2048},
      {60, 100000000, INT_MAX, 1666666, INT_MAX / 3600 * 1024 / 1024},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    speed_mode = c.mode;
    EXPECT_EQ(speed_shown(c.rate), c.shown);
    if (c.shown == INT_MAX) continue;
    EXPECT_EQ(shown_to_mb_min(c.shown), c.back_mb);
    EXPECT_EQ(shown_to_kb_s(c.shown), c.back_kb);
  }
  speed_mode = 100;
  EXPECT_EQ(speed_shown(4000000000LL), INT_MAX);  // r x 1024 leaves 32 bits
  speed_mode = 10;
  EXPECT_EQ(shown_to_kb_s(12), 204);
}

TEST_F(Rates, TheGaugeScale) {
  struct Case {
    int maximum, value, expected;
  } cases[] = {{15, 20, 30}, {30, 30, 60}, {120, 40, 90}, {30, 5, 30}, {300, 1, 30}};
  for (const Case &c : cases) {
    int maximum = c.maximum;
    calc_mx_values(c.value, &maximum, 3);
    EXPECT_EQ(maximum, c.expected) << c.maximum << ' ' << c.value;
  }
}

TEST_F(Rates, TheCruiseSlidersFigures) {
  init_tab_values();
  EXPECT_EQ(max_cruise, 290);
  init_cruise();  // the cruise at the old top stays at the top: no limit
  EXPECT_EQ(max_cruise, 20);
  EXPECT_EQ(bkp_cruise, 20);
  bksid = 0x2a;
  tcp_port = 20042;
  // Released at the top: no limit; at 12: 204 kilobytes per second (no router here:
  // the request's record is made and posted, nothing more).
  bkp_cruise = 20;
  bkp_cruise_kilo = 7;
  follow_server_cruise("204");
  EXPECT_EQ(bkp_cruise, 12);
  EXPECT_EQ(bkp_cruise_kilo, 204);
  follow_server_cruise("0");
  EXPECT_EQ(bkp_cruise, max_cruise);
}

TEST_F(Rates, FlowTexts) {
  char text[32];
  compression_ratio(text, 0, 0);
  EXPECT_STREQ(text, "1.0");
  compression_ratio(text, 2500, 1000);
  EXPECT_STREQ(text, "2.5");
  compression_ratio(text, 3000000, 1000000);  // size x 1000 leaves 32 bits
  EXPECT_STREQ(text, "3.0");
  EXPECT_STREQ(flow_message_text("2026/12/13 01:00:00 I12010360 OKUBKP: Flow 1 writing"), "Flow 1 writing");
  EXPECT_STREQ(flow_message_text("short"), "");
  EXPECT_STREQ(flow_message_text(nullptr), "");
}

TEST_F(Rates, TheDriveListAndItsQuestions) {
  plist *s = stats({{"NB_DRV", "3"}, {"BK_TIME", "3725"}},
                   {{{"DRV_NUM", "1"}, {"DRV_NAME", "d1"}},
                    {{"DRV_NUM", "2"}, {"DRV_ASK", "7"}, {"DRV_INFO", "tape?"}},
                    {{"DRV_NUM", "3"}, {"DRV_NAME", "d3"}, {"DRV_ASK", "8"}}});
  nb_drive = 3;
  ASSERT_EQ(init_drives(s), -1);
  plist *l = get_list_struct("bkp_drv_lst", 0);
  std::vector<std::string> names;
  for (plist_elem *e = l->elems; e; e = e->next) names.push_back(elem_prop(e, "NAME"));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
            (std::vector<std::string>{"1: d1", "Drive 2", "3: d3"}));
  plist_elem *first = l->elems;
  ASSERT_EQ(init_drives(s), -1);  // the same names and count: untouched
  EXPECT_EQ(l->elems, first);
  // Drive 2 asks first: shown; the operator then picks drive 3, which stays.
  check_drv_ask(s);
  EXPECT_EQ(num_drive, 2);
  num_drive = 3;
  check_drv_ask(s);
  EXPECT_EQ(num_drive, 3);
  // Fewer drives: the shown one is cut down.
  nb_drive = 2;
  init_drives(s);
  EXPECT_EQ(num_drive, 2);
  freelist(s);
}
}  // namespace
