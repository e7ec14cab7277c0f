// The gauge's arithmetic without a display: the needle's damped steps, the options
// that K and D come from, the arc's geometry, the graduations and their labels, the
// digit row, the zone offsets, and the empty, wide and flat cases that must neither
// divide by zero nor overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "guikit/gevent.h"
#include "guiwidgets/gmetrix.h"
#include "runtime/plist.h"

namespace {
// A gauge built by hand for one test, so changed options and ranges do not carry over to the next.
// The parentheses in new gui_metrix() value-initialise it before the constructor fills in what the
// tests rely on.
struct Record {
  std::unique_ptr<gui_metrix> m{new gui_metrix()};
  Record() {
    m->header.name = const_cast<char *>("tables");
    // Unsigned -1 is the largest value and stands for zones not set yet.
    m->red_start = m->green_start = static_cast<uint32_t>(-1);
    metrix_read_options(m.get());
  }
  // The body runs before the unique_ptr frees the gauge, so a timer still armed is removed while
  // its header exists.
  ~Record() { remove_timer(&m->header, 1); }
  gui_metrix *operator->() { return m.get(); }
};

TEST(GaugeNeedle, FromRestTowardsTheMaximumBouncesAndSettlesExactly) {
  Record r;
  EXPECT_EQ(r->K, 250);
  // D is needle_damp less K, so the pair adds up to 1500 here and again with 10 and 1490 below.
  EXPECT_EQ(r->D, 1250);
  r->maximum = 1000;
  r->T = metrix_target(r.m.get(), 1000);
  ASSERT_EQ(r->T, 10000);
  std::vector<int> positions;
  // No timer is armed before the first step, so that step runs unconditionally; the limit of 60
  // ends the loop if the needle never settles.
  for (int step = 1; step <= 60 && (step == 1 || timer_armed(&r->header, 1)); ++step) {
    i_metrix_timer(r.m.get(), 10, false);
    positions.push_back(r->x);
  }
  // Index 15 is read below, so a shorter run must stop here.
  ASSERT_GE(positions.size(), 16u);
  // The values agree with truncated integer division: 250 x 10000 / 11500 gives 217, then (2500000
  // + 217 x 21250) / 11500 gives 618.
  EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 4), (std::vector<int>{217, 618, 1170, 1841}));
  for (int k = 0; k < 14; ++k) EXPECT_LT(positions[k], 10000) << k;
  EXPECT_EQ(positions[14], 10000);
  // Back down after the bounce, to 8817 at the lowest, then up again.
  EXPECT_EQ(positions[15], 9707);
  // The search starts after the bounce, since the climb from rest holds smaller values, such as
  // 217.
  EXPECT_EQ(*std::min_element(positions.begin() + 15, positions.end()), 8817);
  ASSERT_EQ(positions.size(), 39u);  // the 39th step found the rest
  EXPECT_EQ(positions.back(), 10000);
  EXPECT_EQ(r->xp, 10000);
  EXPECT_EQ(r->shown, 1000u);
  EXPECT_FALSE(timer_armed(&r->header, 1));
}

TEST(GaugeNeedle, TheSameValueAtRestArmsNoTimer) {
  Record r;
  r->maximum = 1000;
  // Equal values in all three fields make a needle at rest, at 500 x 10000 / 1000 = 5000. Moving T
  // alone to 6000 below is enough to arm the timer.
  r->x = r->xp = r->T = metrix_target(r.m.get(), 500);
  i_metrix_timer(r.m.get(), 10, false);
  EXPECT_EQ(r->x, 5000);
  EXPECT_EQ(r->shown, 500u);
  EXPECT_FALSE(timer_armed(&r->header, 1));
  r->T = metrix_target(r.m.get(), 600);
  i_metrix_timer(r.m.get(), 10, false);
  EXPECT_TRUE(timer_armed(&r->header, 1));
}

TEST(GaugeNeedle, OptionsAreResetAndReadAtEachReading) {
  plist *opts = newlist();
  Record r;
  r->options = opts;
  xlmodprop(opts, "NEEDLE_FREQ", "0");
  xlmodprop(opts, "METRIX_TIMER", "5");
  xlmodprop(opts, "NB_DIGITS", "8");
  metrix_read_options(r.m.get());
  // Values that are too small are raised to a minimum: 0 becomes 1 and 5 becomes 10.
  EXPECT_EQ(r->opt.needle_freq, 1);
  EXPECT_EQ(r->opt.metrix_timer, 10);
  EXPECT_EQ(r->opt.nb_digits, 8);
  EXPECT_EQ(r->K, 10);
  EXPECT_EQ(r->D, 1490);
  // Without the property the count returns to 6, not to the 8 read before, because reading starts
  // again from the defaults.
  xlrmvprop(opts, "NB_DIGITS");
  metrix_read_options(r.m.get());
  EXPECT_EQ(r->opt.nb_digits, 6);
  // The gauge lets go of the list before it is freed, so it holds no dangling pointer.
  r->options = nullptr;
  freelist(opts);
}

TEST(GaugeGeometry, DefaultPercentagesAndASquareGauge) {
  Record r;
  get_metrix_geom(r.m.get(), 200, 100);
  EXPECT_EQ(r->x1, 20);
  EXPECT_EQ(r->x2, 180);
  EXPECT_EQ(r->y1, 25);
  EXPECT_EQ(r->y2, 65);
  // Half the chord is 80 and the arc's height 65 - 25 = 40, so the radius is (80 x 80 + 40 x 40) /
  // (2 x 40) = 100. The end angle is acos(80 / 100), 36.87 degrees, cut to 36.
  EXPECT_EQ(r->radius, 100);
  EXPECT_EQ(metrix_a1(r.m.get()), 36);
  EXPECT_EQ(metrix_a0(r.m.get()), 143);
  EXPECT_EQ(r->grad_length, 8);
  EXPECT_EQ(r->panel_top, 75);
  EXPECT_EQ(r->digit_top, 50);
  // In a square, half the chord and the arc's height are both 40 % of the side, which makes a half
  // circle.
  for (int side : {100, 150, 300}) {
    SCOPED_TRACE(side);
    get_metrix_geom(r.m.get(), side, side);
    EXPECT_EQ(metrix_a1(r.m.get()), 0);
    EXPECT_EQ(metrix_a0(r.m.get()), 180);
  }
}

TEST(GaugeGeometry, FlatArcsAndShortRadiiKeepTheAnglesDefined) {
  Record r;
  r->opt.curve_percent_y1 = r->opt.curve_percent_y2 = 40;  // sagitta 0
  get_metrix_geom(r.m.get(), 200, 100);
  EXPECT_EQ(r->radius, 80);
  EXPECT_EQ(metrix_a1(r.m.get()), 0);
  EXPECT_EQ(metrix_a0(r.m.get()), 180);
  r->opt = METRIX_DEFAULTS;
  get_metrix_geom(r.m.get(), 103, 103);  // half chord 41.2, radius truncated to 41
  // A radius below half the chord would put the cosine above 1, where acos has no value.
  EXPECT_GE(r->radius, (r->x2 - r->x1) / 2);
  EXPECT_EQ(metrix_a1(r.m.get()), 0);
  EXPECT_EQ(metrix_a0(r.m.get()), 180);
  precalculate_locations(r.m.get());  // level needles: no division by zero
  EXPECT_EQ(r->locations[0].base_x, r->needle_cx);
}

TEST(GaugeGraduations, TicksAndLabels) {
  Record r;
  get_metrix_geom(r.m.get(), 200, 100);
  r->maximum = 1000;
  r->step = 200;
  const std::vector<metrix_tick> ticks = metrix_ticks(r.m.get());
  // Five steps of 200 with five ticks to a step, plus the closing one, make 26. The angle falls
  // from 143 to 36 as the value rises.
  ASSERT_EQ(ticks.size(), 26u);
  std::vector<int> labels;
  for (const metrix_tick &t : ticks)
    if (t.major) labels.push_back(t.label);
  EXPECT_EQ(labels, (std::vector<int>{0, 200, 400, 600, 800, 1000}));
  EXPECT_EQ(ticks.front().theta, 143);
  EXPECT_EQ(ticks.back().theta, 36);

  struct Case {
    const char *what;
    uint32_t minimum, maximum, step;
    std::vector<int> labels;
  };
  // Both cases leave just the two end ticks. The loop collects labels from minor ticks too, so an
  // extra tick would fail the comparison.
  const Case ends[] = {{"step 0", 0, 1000, 0, {0, 1000}}, {"empty range", 50, 50, 10, {50, 50}}};
  for (const Case &c : ends) {
    SCOPED_TRACE(c.what);
    r->minimum = c.minimum;
    r->maximum = c.maximum;
    r->step = c.step;
    std::vector<int> got;
    for (const metrix_tick &t : metrix_ticks(r.m.get())) got.push_back(t.label);
    EXPECT_EQ(got, c.labels);
  }
  r->minimum = 0;
  r->maximum = 100000;
  r->step = 1;  // a hundred thousand steps: the bound of 201 ticks ends the scale
  EXPECT_EQ(metrix_ticks(r.m.get()).size(), 201u);
}

TEST(GaugeDrawing, MyrintAndTheDigitRow) {
  EXPECT_EQ(myrint(2.5), 2);
  EXPECT_EQ(myrint(2.6), 3);
  // Negatives are cut towards zero, whereas rounding to the nearest would give -3; a half, as in
  // 2.5, goes down.
  EXPECT_EQ(myrint(-2.6), -2);
  Record r;
  r->digit = 1234567;
  r->header.width = 60;  // 7 cells of 10 do not fit
  // When the row cannot grow, the leading digits stay and the last is dropped, and nb_digits is
  // unchanged.
  EXPECT_EQ(metrix_digit_text(r.m.get(), 10), "123456");
  EXPECT_EQ(r->opt.nb_digits, 6);
  r->header.width = 70;
  EXPECT_EQ(metrix_digit_text(r.m.get(), 10), "1234567");
  r->digit = 42;  // grown for good
  EXPECT_EQ(metrix_digit_text(r.m.get(), 10), "0000042");
}

TEST(GaugeRanges, EmptyAndWideRangesNeitherDivideByZeroNorOverflow) {
  Record r;
  get_metrix_geom(r.m.get(), 200, 100);
  r->minimum = r->maximum = 0;  // before the first range setting
  EXPECT_EQ(metrix_target(r.m.get(), 5), 0);
  r->shown = 7;
  EXPECT_EQ(metrix_needle_index(r.m.get()), 0);
  // The offset is counted in degrees from the maximum's end of the arc, so 107 is the whole span,
  // 143 - 36.
  EXPECT_EQ(metrix_zone_offset(r.m.get(), 0), 107);
  i_metrix_timer(r.m.get(), 10, false);
  EXPECT_EQ(r->shown, 0u);

  r->maximum = 2000000000;  // (v - min) x 10000 and x 100 leave 32 bits
  EXPECT_EQ(metrix_target(r.m.get(), 1000000000), 5000);
  r->shown = 1500000000;
  // The percentage is cut to a whole number first, then scaled to the last index, 199: 75 % gives
  // entry 149.
  EXPECT_EQ(metrix_needle_index(r.m.get()), 75 * 199 / 100);
  EXPECT_EQ(metrix_zone_offset(r.m.get(), 1000000000), 107 * 50 / 100);
  r->opt.needle_damp = 400000;  // x x (D + 20000) leaves 32 bits
  metrix_read_options(r.m.get());
  // Reading the options put the default back, so the damping is set again and D worked out by
  // hand: 400000 - 250 = 399750. Then 9000 x 419750 is about 3.8 thousand million, beyond a signed
  // 32-bit integer.
  r->opt.needle_damp = 400000;
  r->D = r->opt.needle_damp - r->K;
  r->x = r->xp = 9000;
  r->T = 10000;
  i_metrix_timer(r.m.get(), 10, false);
  // Bounds are enough here, as a wrapped product would be likely to throw the needle out of this
  // interval.
  EXPECT_GE(r->x, 9000);
  EXPECT_LE(r->x, 10000);
  EXPECT_LE(r->shown, r->maximum);
}
}  // namespace
