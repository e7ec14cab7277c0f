// The gauge's least form: its range, value and zones stored and kept within the
// range (unsigned, so that -1 counts as the largest value), and the report for a
// name that is no gauge.
#include "guiwidgets/tests/widget_world.h"

#include <cmath>

#include "guikit/gevent.h"
#include "guiwidgets/gmetrix.h"
#include "testsupport/x_pixels.h"

namespace {
using widgettest::Widgets;

// The needle brought to rest by its own steps, as the timer would.
static void rest_needle(gui_metrix *m) {
  for (int k = 0; k < 200 && timer_armed(&m->header, 1); ++k) i_metrix_timer(m, 10, true);
}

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
    rest_needle(m);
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

static int count_colour(const xtest::Image &img, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += img.at(x, y) == rgb;
  return n;
}

TEST_F(Gauge, NothingIsDrawnBeforeTheFirstRangeSetting) {
  ASSERT_EQ(open_metrix("blank", "main", "bopts", "g1", "g2"), -1);
  auto *b = reinterpret_cast<gui_metrix *>(name_to_object("blank", 0));
  XSync(dpy, False);
  xtest::Image img = xtest::grab(dpy, b->header.window);
  EXPECT_EQ(count_colour(img, 0xc0c0c0), img.width * img.height);
  metrix_setval("blank", 10);  // no range yet: the needle has no picture to go on
  XSync(dpy, False);
  img = xtest::grab(dpy, b->header.window);
  EXPECT_EQ(count_colour(img, 0xc0c0c0), img.width * img.height);
  metrix_setrange("blank", -1, -1, -1);
  XSync(dpy, False);
  img = xtest::grab(dpy, b->header.window);
  EXPECT_GT(count_colour(img, 0x000000), 50);   // the scale
  EXPECT_GT(count_colour(img, 0xa0a0a0), 100);  // the visual panel
}

TEST_F(Gauge, TheNeedleAtRestLiesOnItsTableEntry) {
  metrix_setval("gauge", 600);
  EXPECT_TRUE(timer_armed(&m->header, 1));
  rest_needle(m);
  ASSERT_FALSE(timer_armed(&m->header, 1));
  EXPECT_EQ(m->shown, 600u);
  XSync(dpy, False);
  const metrix_location &l = m->locations[600 * 100 / 1000 * 199 / 100];
  for (int k : {1, 2, 3}) {
    const int x = l.base_x + (l.tip_x - l.base_x) * k / 4, y = l.base_y + (l.tip_y - l.base_y) * k / 4;
    EXPECT_EQ(xtest::pixel_at(dpy, m->header.window, x, y), 0xd00000u) << x << ',' << y;
  }
  // The same value again at rest: one step finds the rest at once, nothing armed.
  metrix_setval("gauge", 600);
  EXPECT_FALSE(timer_armed(&m->header, 1));
  metrix_setall("gauge", 600, -1, -1, -1, -1, -1, -1);
  EXPECT_FALSE(timer_armed(&m->header, 1));
}

TEST_F(Gauge, TheRedBandShowsOnlyOnceTheZonesAreSet) {
  ASSERT_EQ(open_metrix("zoned", "main", "zopts", "g1", "g2"), -1);
  auto *z = reinterpret_cast<gui_metrix *>(name_to_object("zoned", 0));
  metrix_setrange("zoned", 0, 1000, 200);
  XSync(dpy, False);
  EXPECT_EQ(count_colour(xtest::grab(dpy, z->header.window), 0xe00000), 0);
  EXPECT_EQ(count_colour(xtest::grab(dpy, z->header.window), 0x00a000), 0);
  metrix_setzones("zoned", 200, 800);
  XSync(dpy, False);
  const int a1 = metrix_a1(z), off = metrix_zone_offset(z, 800);
  const double theta = (a1 + off / 2.0) * M_PI / 180, r = z->radius - 2 - 0.5;
  const int cx = static_cast<int>(z->x1 + (z->x2 - z->x1) / 2), cy = static_cast<int>(z->y1 + z->radius);
  const int px = cx + static_cast<int>(std::cos(theta) * (r - 1)), py = cy - static_cast<int>(std::sin(theta) * (r - 1));
  EXPECT_EQ(xtest::pixel_at(dpy, z->header.window, px, py), 0xe00000u) << px << ',' << py;
  EXPECT_GT(count_colour(xtest::grab(dpy, z->header.window), 0x00a000), 10);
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

// The window's pixels against those of a full redraw at the shown value: the back
// image rebuilt from nothing, the needle drawn once, the whole gauge copied.
static xtest::Image redraw_fully(Display *dpy, gui_metrix *g) {
  g->state |= METRIX_REBUILD;
  metrix_setrange(g->header.name, -1, -1, -1);
  XSync(dpy, False);
  return xtest::grab(dpy, g->header.window);
}

static ::testing::AssertionResult shows_full_picture(Display *dpy, gui_metrix *g) {
  XSync(dpy, False);
  const xtest::Image stepped = xtest::grab(dpy, g->header.window);
  const xtest::Image full = redraw_fully(dpy, g);
  if (stepped.width != full.width || stepped.height != full.height)
    return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x)
      if (stepped.at(x, y) != full.at(x, y))
        return ::testing::AssertionFailure() << "at " << x << ',' << y << " the steps left " << std::hex
                                             << stepped.at(x, y) << ", the full redraw shows " << full.at(x, y);
  return ::testing::AssertionSuccess();
}

static void steps(gui_metrix *g, int n) {
  for (int k = 0; k < n; ++k) i_metrix_timer(g, 10, true);
}

// However the needle got where it is (steps of a damped swing, moves too small to
// change its position, bounces off the ends, values outside the range, a resize
// between steps), the window shows what a full redraw at the shown value shows: no
// trace of an earlier needle, and the needle where its value puts it.
TEST_F(Gauge, AfterItsStepsTheWindowIsTheFullPictureOfTheShownValue) {
  auto resize = [this](int dw, int dh) {
    const Pixmap before = m->back;
    i_resize(&m->header, m->header.width + dw, m->header.height + dh);
    ASSERT_TRUE(run_until([&] { return m->back != before; }));
  };
  struct Case {
    const char *what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"first steps of a swing", [&] { metrix_setval("gauge", 600), steps(m, 3); }},
      {"swung back before rest", [&] { metrix_setval("gauge", 150), steps(m, 6); }},
      {"at rest", [&] { rest_needle(m); }},
      {"moves within one position", [&] { metrix_setval("gauge", 152), steps(m, 2), metrix_setval("gauge", 149); }},
      {"bounced off the maximum", [&] { metrix_setval("gauge", 1000), steps(m, 16); }},
      {"above the range", [&] { metrix_setval("gauge", 5000), rest_needle(m); }},
      {"-1", [&] { metrix_setval("gauge", -1), steps(m, 2); }},
      {"below a raised minimum", [&] { metrix_setrange("gauge", 300, 900, -1), metrix_setval("gauge", 0), steps(m, 5); }},
      {"resized between steps", [&] { metrix_setval("gauge", 700), steps(m, 3), resize(40, 30), steps(m, 3); }},
      {"resized at rest", [&] { rest_needle(m), resize(-60, -20), metrix_setval("gauge", 700); }},
      {"the same value set again", [&] { metrix_setall("gauge", 700, -1, -1, -1, -1, -1, -1), steps(m, 1); }},
      // The bands are wide lines whose ends stand out of the dial's box.
      {"zones set", [&] { metrix_setzones("gauge", 100, 900); }},
      {"zones moved", [&] { metrix_setzones("gauge", 400, 600); }},
      {"zones moved with the value", [&] { metrix_setall("gauge", 200, -1, -1, -1, -1, 250, 750), steps(m, 2); }},
  };
  redraw_fully(dpy, m);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_TRUE(shows_full_picture(dpy, m));
  }
}

// Digits and zones drawn while the needle stands, and a needle drawn over the
// standing one, stay only as far as the next clear puts the background saved before
// back: the picture after such a sequence is the gauge's own, kept as a reference.
TEST_F(Gauge, DigitsAndZonesDrawnUnderTheStandingNeedleKeepTheirPicture) {
  redraw_fully(dpy, m);
  metrix_setval("gauge", 480);
  rest_needle(m);
  metrix_setdigit("gauge", 4242);
  metrix_setval("gauge", 520);
  steps(m, 2);
  metrix_setzones("gauge", 100, 900);
  metrix_setall("gauge", 530, -1, -1, -1, 77, 150, 850);
  steps(m, 3);
  metrix_setdigit("gauge", 5);
  steps(m, 1);
  // Drawn again elsewhere without a clear: the needle left behind becomes picture.
  m->shown = 900;
  draw_metrix_needle(m);
  steps(m, 2);
  XSync(dpy, False);
  EXPECT_TRUE(xtest::window_matches(dpy, m->header.window,
                                    OKU_SOURCE_DIR "/guiwidgets/tests/refs/gauge_drawn_under_needle.ppm"));
}

// The backup monitor's gauge is taller than its scale is wide: the dial's centre
// lies above the visual panel, where the digit counter would be. At every value the
// needle stays inside the dial and off the counter: nothing of it below the
// counter's top, nor beyond the needle's reach from the centre; the needle at the
// scale's ends is as long as elsewhere (no stub).
TEST_F(Widgets, TheNeedleOfATallGaugeStaysInsideItsDial) {
  make_main(260, 440);
  testhooks::clear();
  dot("t1", 1, 1, 1, 1);
  dot("t2", 23, 24, 23, 24);  // as the monitor's gauge: 22 columns by 23 lines
  ASSERT_EQ(open_metrix("tall", "main", "topts", "t1", "t2"), -1);
  auto *t = reinterpret_cast<gui_metrix *>(name_to_object("tall", 0));
  ASSERT_GT(t->header.height, t->header.width);
  metrix_setrange("tall", 0, 15, 3);
  ASSERT_LT(t->needle_cy, t->panel_top);  // the shape that the needle ran out of
  xtest::Image counter_rows;
  counter_rows.width = t->header.width;
  counter_rows.height = t->header.height;
  counter_rows.rgb.assign(static_cast<std::size_t>(counter_rows.width * counter_rows.height * 3), 0);
  const int reach = static_cast<int>(t->radius) + myrint(2.0 * t->grad_length / 3) / 2 + 2 * t->opt.needle_thick + 2;
  for (int value : {0, 1, 4, 8, 12, 15}) {
    SCOPED_TRACE(value);
    metrix_setval("tall", value);
    rest_needle(t);
    XSync(dpy, False);
    const xtest::Image img = xtest::grab(dpy, t->header.window);
    if (value == 0) {
      EXPECT_TRUE(xtest::matches_reference(img, OKU_SOURCE_DIR "/guiwidgets/tests/refs/gauge_tall_zero.ppm"));
    }
    double nearest = 1e9, farthest = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 6; x < img.width - 6; ++x) {  // inside the gauge's own frame
        const uint32_t c = img.at(x, y);
        // The counter's rows look the same at every value: no needle, no shadow.
        if (y >= t->digit_top - 2 && y < t->panel_top) {
          if (value == 0)
            counter_rows.set(x, y, c);
          else
            EXPECT_EQ(c, counter_rows.at(x, y)) << "over the counter at " << x << ',' << y;
        }
        if (c != 0xd00000) continue;
        EXPECT_LT(y, t->digit_top - 2) << "needle below the counter's top at " << x << ',' << y;
        const double d = std::hypot(x - t->needle_cx, y - t->needle_cy);
        EXPECT_LE(d, reach) << "out of the dial at " << x << ',' << y;
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
      }
    EXPECT_LE(nearest, 2 * t->opt.needle_thick + 2);  // from the centre ...
    EXPECT_GE(farthest, t->radius);                   // ... over the scale
  }
  // Swinging through its ends in steps, it leaves nothing behind either.
  for (int value : {15, 0, 7, 16}) {
    SCOPED_TRACE(value);
    metrix_setval("tall", value);
    steps(t, 4);
    EXPECT_TRUE(shows_full_picture(dpy, t));
  }
}
}  // namespace
