// The gauge's least form: its range, value and zones stored and kept within the
// range (unsigned, so that -1 counts as the largest value), and the report for a
// name that is no gauge.
#include "guiwidgets/tests/widget_world.h"

#include "guiwidgets/gmetrix.h"

namespace {
using widgettest::Widgets;

class Gauge : public Widgets {
 protected:
  gui_metrix *m = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    make_main(300, 300);
    testhooks::clear();  // the test screens keep no path list
    dot("g1", 1, 1, 1, 1);
    dot("g2", 20, 10, 20, 10);
    ASSERT_EQ(open_metrix("gauge", "main", "gopts", "g1", "g2"), -1);
    m = reinterpret_cast<gui_metrix *>(name_to_object("gauge", 0));
    // As the special objects set a new gauge up.
    metrix_setrange("gauge", 0, 1000, 200);
    metrix_setval("gauge", 0);
    metrix_setzones("gauge", 200, 800);
  }
};

TEST_F(Gauge, OpeningMarksTheRebuildThatTheFirstRangeSettingClears) {
  EXPECT_EQ(m->state & METRIX_REBUILD, 0);
  ASSERT_EQ(open_metrix("gauge", "main", "gopts", "g1", "g2"), -1);
  EXPECT_EQ(m->state & METRIX_REBUILD, METRIX_REBUILD);
  metrix_setrange("gauge", -1, -1, -1);
  EXPECT_EQ(m->state & METRIX_REBUILD, 0);
  EXPECT_EQ(m->minimum, 0u);
  EXPECT_EQ(m->maximum, 1000u);
  EXPECT_EQ(m->step, 200u);
}

TEST_F(Gauge, ValuesAreKeptWithinTheRange) {
  struct Case {
    const char *what;
    std::function<void()> act;
    uint32_t shown, green, red;
  };
  const Case cases[] = {
      {"value inside", [] { metrix_setval("gauge", 300); }, 300, 200, 800},
      {"value above", [] { metrix_setval("gauge", 5000); }, 1000, 200, 800},
      {"-1 is above any maximum", [] { metrix_setval("gauge", -1); }, 1000, 200, 800},
      {"range narrowed", [] { metrix_setrange("gauge", 100, 500, -1); }, 500, 200, 500},
      {"green above red raises red", [] { metrix_setzones("gauge", 450, 300); }, 500, 450, 450},
      {"green alone above red lowers green", [] { metrix_setzones("gauge", 480, -1); }, 500, 450, 450},
      {"red below minimum", [] { metrix_setzones("gauge", 100, 50); }, 500, 100, 100},
      {"both within", [] { metrix_setzones("gauge", 150, 400); }, 500, 150, 400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(m->shown, c.shown);
    EXPECT_EQ(m->green_start, c.green);
    EXPECT_EQ(m->red_start, c.red);
  }
  EXPECT_EQ(m->requested, static_cast<uint32_t>(-1));
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
}

TEST_F(Gauge, ZonesOfNoneBecomeTheMaximum) {
  m->green_start = m->red_start = static_cast<uint32_t>(-1);
  metrix_setrange("gauge", 0, 700, -1);
  EXPECT_EQ(m->green_start, 700u);
  EXPECT_EQ(m->red_start, 700u);
}

TEST_F(Gauge, ANameThatIsNoGaugeIsReported) {
  testhooks::clear();
  metrix_setval("main", 10);
  metrix_setrange("nosuch", 0, 10, 1);
  metrix_setzones("gopts", 1, 2);  // the options list: no gauge either
  ASSERT_EQ(testhooks::reports().size(), 3u);
  EXPECT_EQ(testhooks::reports()[0].text, "L'objet 'main' n'est pas un metrix");
  EXPECT_EQ(testhooks::reports()[1].text, "L'objet 'nosuch' n'est pas un metrix");
  EXPECT_EQ(testhooks::reports()[2].key, "BAD_OBJECT");
  EXPECT_EQ(m->maximum, 1000u);
}
}  // namespace
