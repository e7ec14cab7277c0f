// Tips under Xvfb: buttons showing their TIP after the delay (read from the test's
// preference file), at once right after a closing, the placement above the aimed
// area at the bottom of the screen and pushed left at its right edge, the bubble's
// shape read back with the Shape extension, the latest text of a pending delay, the
// pointer entering the tip, the window's settings and the drawing.
#include <gtest/gtest.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gfont.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gprf.h"
#include "guikit/gtip.h"
#include "guikit/tests/gui_widgets.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::SHADOW_IN_2;
using guitest::SHADOW_OUT_2;
using V = std::vector<int>;
constexpr int FLAT = 7;  // a shadow entry of thickness 0

class TipTest : public guitest::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    shadow_entry[FLAT] = {8, NO_SHADOW, 0, 0};
    add_section("TIP");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffe0", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(1, "FLAT", "black", "#ffffe0", "fixed", FLAT, FLAT), 0);
    ASSERT_EQ(init_tip(), -1);
    make_main(300, 200);
  }
  // The TIP delay as the test's preference file sets it.
  void tip_delay(int ms) {
    ASSERT_EQ(init_prf(), -1);
    tree.write("t.prf", "TIMEOUT TIP " + std::to_string(ms) + "\n");
    ASSERT_EQ(read_prf_file(tree.path("t.prf").c_str(), 0), -1);
    ASSERT_EQ(tip_timeout, ms);
  }
  // A button of the main screen, or of the root window (at root coordinates).
  gui_object *button(const char *name, int x, int y, const char *tip, bool on_root = false) {
    gui_object *b = declare_button(name, nullptr, x, y, 60, 24, -1);
    EXPECT_NE(b, nullptr);
    if (!b) return nullptr;
    i_set_buttonlabel(b, name);
    if (tip) i_button_set_tip(b, tip);
    b->user_proc = guitest::user_proc;
    if (!on_root) add_child_to_screen(main_screen, b, -1);
    EXPECT_EQ(create_button(b, on_root ? root : main_screen), -1);
    i_show(b);
    XSync(dpy, False);
    return b;
  }
  // A plain window of the root at root coordinates, to aim tips at.
  gui_object *spot(const char *name, int x, int y, int w, int h) { return win(GUI_ZONE, name, root, x, y, w, h); }
  static gui_tip *tip() { return reinterpret_cast<gui_tip *>(name_to_object("gui_tip", 0)); }
  bool shown_for(gui_object *owner) { return tip_is_shown() && tip()->owner == owner; }

  // The tip's bounding shape as the server holds it.
  std::vector<XRectangle> shape() {
    XSync(dpy, False);
    int count = 0, ordering = 0;
    XRectangle *r = XShapeGetRectangles(input, tip()->header.window, ShapeBounding, &count, &ordering);
    std::vector<XRectangle> out(r, r + count);
    if (r) XFree(r);
    return out;
  }
  // The columns [first, last] of the shape on one row, or {-1, -1}.
  std::pair<int, int> row_span(int y) {
    int first = -1, last = -1;
    for (const XRectangle &r : shape()) {
      if (y < r.y || y >= r.y + r.height) continue;
      if (first < 0 || r.x < first) first = r.x;
      if (r.x + r.width - 1 > last) last = r.x + r.width - 1;
    }
    return {first, last};
  }
  V geometry(gui_object *o) { return {o->x, o->y, o->width, o->height}; }
};

TEST_F(TipTest, AButtonShowsItsTipAfterTheDelay) {
  tip_delay(60);
  gui_object *b = button("save", 20, 20, "Save the file");
  xtest::move_into(input, b->window, 5, 5);
  ASSERT_TRUE(run_until([] { return tip() && timer_armed(&tip()->header, TIP_DELAY_TIMER); }));
  EXPECT_FALSE(tip_is_shown()) << "not before the delay";
  ASSERT_TRUE(run_until([&] { return shown_for(b); }));
  EXPECT_STREQ(tip()->text, "Save the file");
  // Below the button, its left edge a sixth into it.
  int bx = 0, by = 0;
  Window child;
  XTranslateCoordinates(dpy, b->window, DefaultRootWindow(dpy), 0, 0, &bx, &by, &child);
  EXPECT_EQ(tip()->placement, TIP_BELOW | TIP_RIGHT);
  EXPECT_EQ(V({tip()->header.x, tip()->header.y}), V({bx + 60 / 6, by + 24}));
  // Leaving the button closes it.
  xtest::move_into(input, main_screen->window, 250, 150);
  ASSERT_TRUE(run_until([] { return !tip_is_shown(); }));
}

TEST_F(TipTest, RightAfterAClosingTheNextTipOpensAtOnce) {
  tip_delay(5000);  // far longer than the loop's bound below
  gui_object *one = button("one", 20, 20, nullptr), *two = button("two", 120, 20, "Second");
  xtest::move_into(input, one->window, 5, 5);
  ASSERT_TRUE(run_until([&] { return (as_button(one)->state & BUTTON_INSIDE) != 0; }));
  i_button_set_tip(one, "First");
  display_tip(one, "First", 0);
  ASSERT_TRUE(shown_for(one)) << "no delay asked: at once";
  close_tip();
  EXPECT_FALSE(tip_is_shown());
  EXPECT_TRUE(dont_wait);
  EXPECT_TRUE(timer_armed(&tip()->header, TIP_DONT_WAIT_TIMER));
  EXPECT_FALSE(can_open_tip);
  xtest::move_into(input, two->window, 5, 5);
  ASSERT_TRUE(run_until([&] { return shown_for(two); }, 10000, std::chrono::seconds(2)));
  EXPECT_STREQ(tip()->text, "Second");
  EXPECT_FALSE(timer_armed(&tip()->header, TIP_DELAY_TIMER));
  // The window closes by itself.
  xtest::move_into(input, main_screen->window, 250, 150);
  ASSERT_TRUE(run_until([] { return !dont_wait; }));
  display_tip(two, "Later", -1);
  EXPECT_TRUE(timer_armed(&tip()->header, TIP_DELAY_TIMER)) << "after the window: the delay again";
  EXPECT_FALSE(tip_is_shown());
}

TEST_F(TipTest, ASecondTipDuringTheDelayShowsOnlyTheLatestText) {
  tip_delay(80);
  gui_object *a = spot("a", 20, 300, 60, 20), *b = spot("b", 200, 300, 60, 20);
  display_tip(a, "First", -1);
  display_tip(b, "Latest", -1);
  EXPECT_FALSE(tip_is_shown());
  ASSERT_TRUE(run_until([&] { return tip_is_shown(); }));
  EXPECT_EQ(tip()->owner, b);
  EXPECT_STREQ(tip()->text, "Latest");
  EXPECT_FALSE(timer_armed(&tip()->header, TIP_DELAY_TIMER));
  // A closing before the delay ends: nothing opens.
  close_tip();
  ASSERT_TRUE(run_until([] { return !dont_wait; }));
  display_tip(a, "Cancelled", -1);
  close_tip();
  ASSERT_TRUE(run_until([] { return !timer_armed(&tip()->header, TIP_DELAY_TIMER); }));
  EXPECT_FALSE(tip_is_shown());
}

TEST_F(TipTest, AtTheBottomTheTipOpensAboveWithItsBeakBelow) {
  tip_delay(60);
  gui_object *low = button("low", 100, 456, "Bottom", true);
  xtest::move_into(input, low->window, 5, 5);
  ASSERT_TRUE(run_until([&] { return shown_for(low); }));
  gui_object *t = &tip()->header;
  EXPECT_EQ(tip()->placement, TIP_ABOVE | TIP_RIGHT);
  EXPECT_EQ(t->y + t->height, 456);
  EXPECT_EQ(t->x, 100 + 60 / 6);
  // The beak's apex, on the last row, under the middle of the button.
  const auto apex = row_span(t->height - 1);
  EXPECT_LE(apex.first, 30);
  EXPECT_GE(apex.second, 30);
  EXPECT_LE(apex.second - apex.first, 2) << "only the apex on the last row";
  const auto top = row_span(0);
  EXPECT_GT(top.second - top.first, t->width / 2) << "the straight edge on top";
  EXPECT_GT(shape().size(), 1u) << "not a rectangle";
}

TEST_F(TipTest, AtTheRightEdgeTheTipIsPushedLeftAndItsBeakMirrored) {
  tip_delay(60);
  gui_object *edge = button("edge", 570, 100, "A rather long tip text", true);
  xtest::move_into(input, edge->window, 5, 5);
  ASSERT_TRUE(run_until([&] { return shown_for(edge); }));
  gui_object *t = &tip()->header;
  EXPECT_EQ(tip()->placement, TIP_BELOW | TIP_PUSHED_LEFT);
  EXPECT_EQ(t->y, 124);
  EXPECT_EQ(t->x + t->width, 570 + 60 - 1) << "one pixel inside the aimed area's right edge";
  const auto apex = row_span(0);
  EXPECT_LE(apex.first, t->width - 30);
  EXPECT_GE(apex.second, t->width - 30);
  EXPECT_LE(apex.second - apex.first, 2);
  EXPECT_GT(row_span(t->height - 1).second - row_span(t->height - 1).first, t->width / 2);
}

// An aimed tip explains a rectangle inside its owner: placed by that rectangle,
// its beak's apex under the rectangle's middle.
TEST_F(TipTest, AnAimedTipPointsAtItsRectangle) {
  gui_object *panel = spot("panel", 100, 100, 200, 40);
  display_aimed_tip(panel, "Icon", 0, 60, 10, 24, 20);
  ASSERT_TRUE(tip_is_shown());
  gui_object *t = &tip()->header;
  EXPECT_EQ(V({tip()->aim_x, tip()->aim_y, tip()->aim_width, tip()->aim_height}), V({60, 10, 24, 20}));
  EXPECT_EQ(V({t->x, t->y}), V({100 + 60 + 24 / 6, 100 + 10 + 20}));
  const auto apex = row_span(0);
  EXPECT_LE(apex.first, 12);
  EXPECT_GE(apex.second, 12);
  // A new text replaces the shown one at once when asked without delay.
  display_tip(panel, "Whole panel", 0);
  EXPECT_STREQ(tip()->text, "Whole panel");
  EXPECT_EQ(V({t->x, t->y}), V({100 + 200 / 6, 140}));
}

TEST_F(TipTest, TheCornerRadiusOfNarrowTipsStaysAtLeastFour) {
  struct Case {
    int height, width, radius;
  };
  gui_object probe{};
  for (const Case &c : {Case{36, 100, 12}, Case{36, 16, 5}, Case{36, 8, 4}, Case{36, 2, 4}, Case{9, 100, 4}}) {
    probe.height = c.height;
    EXPECT_EQ(tip_corner_width(&probe, c.width), c.radius) << c.height << "x" << c.width;
  }
  // An empty text: the empty bubble, still shaped.
  gui_object *a = spot("a", 20, 300, 60, 20);
  display_tip(a, "", 0);
  ASSERT_TRUE(tip_is_shown());
  gui_object *t = &tip()->header;
  EXPECT_GE(tip_corner_width(t, t->width), 4);
  EXPECT_GT(shape().size(), 1u);
}

TEST_F(TipTest, ThePointerEnteringTheTipHidesIt) {
  gui_object *a = spot("a", 20, 300, 60, 20);
  xtest::move_to(input, 600, 10);
  display_tip(a, "Go away", 0);
  ASSERT_TRUE(tip_is_shown());
  gui_object *t = &tip()->header;
  xtest::move_into(input, t->window, t->width / 2, t->height / 2);
  ASSERT_TRUE(run_until([] { return !tip_is_shown(); }));
}

TEST_F(TipTest, TheWindowAndItsBorder) {
  gui_object *t = create_tip("flat_tip", main_shell, 0, 0, 10, 10, get_attr_num("TIP", "FLAT"));
  ASSERT_NE(t, nullptr);
  gui_object *m = create_tip("main_tip", main_shell, 0, 0, 10, 10, get_attr_num("TIP", "MAIN"));
  ASSERT_NE(m, nullptr);
  XSync(dpy, False);
  XWindowAttributes wa;
  ASSERT_TRUE(XGetWindowAttributes(dpy, t->window, &wa));
  EXPECT_EQ(wa.your_event_mask, 0x801F) << "the toolkit's own selection";
  EXPECT_TRUE(wa.override_redirect);
  EXPECT_TRUE(wa.save_under);
  EXPECT_EQ(wa.border_width, 1) << "no relief: an X border";
  ASSERT_TRUE(XGetWindowAttributes(input, m->window, &wa));
  EXPECT_EQ(wa.border_width, 0);
  EXPECT_EQ(create_tip(nullptr, main_shell, 0, 0, 1, 1, -1), nullptr);
  EXPECT_EQ(create_tip("x", nullptr, 0, 0, 1, 1, -1), nullptr);
  // The class procedure: timers are its own, other messages are not.
  EXPECT_EQ(tip_proc(t, GM_TIMER, nullptr, t, 9, 0), -1);
  EXPECT_EQ(tip_proc(t, GM_HELP, nullptr, t, 0, 0), 0);
}

TEST_F(TipTest, TheBubbleIsDrawn) {
  gui_object *a = spot("a", 40, 40, 90, 20);
  display_tip(a, "Save\nthe file", 0);
  ASSERT_TRUE(tip_is_shown());
  gui_object *t = &tip()->header;
  t->user_proc = guitest::user_proc;
  ASSERT_TRUE(run_until([&] { return saw("gui_tip.user", GM_EXPOSE); }));
  XSync(dpy, False);
  EXPECT_TRUE(xtest::window_matches(input, t->window, ref("tip_two_lines.ppm")));
}
}  // namespace
