// Scroll bars: the arithmetic of clamping and layout on bare records, then under
// Xvfb the held arrow with its first delay and repeats, the trough click that
// centres the slider, the wheel and keys, dragging, an owner that ignores
// GM_SCROLL, the slider redrawn only when something changed, and the openers.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <sys/time.h>

#include <string>
#include <utility>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/tests/gui_compound.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::Call;
using guitest::calls;
constexpr std::uint32_t RED = 0xff0000;

class ScrollTest : public guitest::Compound {
 protected:
  void SetUp() override {
    Compound::SetUp();
    add_section("SCROLLBAR");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
              0);
    ASSERT_EQ(add_attr_entry(1, "OTHER", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
              0);
    sb_init_timeout = 400;
    sb_repeat_timeout = 20;
  }
  void TearDown() override {
    for (gui_object *o = object_stack; o; o = o->next)
      if (o->type == GUI_SCROLLBAR && o->display) remove_timer(o, SB_REPEAT_TIMER);
    Compound::TearDown();
  }
  // A bare record of that size, thickness 2, laid out on the given range.
  gui_scrollbar *bare(int width, int height, int min, int max, int page, uint32_t flags) {
    static int n = 0;
    const std::string name = "bare" + std::to_string(n++);
    gui_object *o = alloc_xobject(GUI_SCROLLBAR, name.c_str(), sizeof(gui_scrollbar));
    gui_scrollbar *sb = as_scrollbar(o);
    o->width = width;
    o->height = height;
    sb->bar_shadow = sb->slider_shadow = guitest::SHADOW_IN_2;
    sb->step = 1;
    sb->minimum = min;
    sb->maximum = max;
    sb->page = page;
    sb->flags = flags;
    sb_calc_params(o);
    return sb;
  }
  // A shown vertical bar 20 x 220 in an opened screen "s", on 0..100 with page 10
  // and step 1, at the value.
  gui_object *bar(int value, int width = 20, int height = 220) {
    opened(300, 260);
    gui_object *b = i_open_scroll("sb", s, 10, 10, width, height, -1, SB_WHOLE_PAGE);
    EXPECT_NE(b, nullptr);
    if (!b) return nullptr;
    i_scroll_setrange(b, 0, 100, 1, 10);
    i_scroll_setval(b, value);
    b->user_proc = guitest::user_proc;
    i_show(b);
    redraw(b, -1, -1, -1, -1);
    deliver();
    calls().clear();
    return b;
  }
  // The GM_SCROLL the screen heard, as (wparam, value).
  std::vector<std::pair<int, int>> scrolls() {
    std::vector<std::pair<int, int>> out;
    for (const Call &c : calls())
      if (c.who == "s.user" && c.number == GM_SCROLL) out.emplace_back(c.wparam, static_cast<int>(c.lparam));
    return out;
  }
  // Milliseconds until the repeat timer is due; -1 when not armed.
  static long due_in(gui_object *o) {
    timeval now{};
    gettimeofday(&now, nullptr);
    for (gui_timer *t = timer_queue; t; t = t->next)
      if (t->obj == o && t->number == SB_REPEAT_TIMER)
        return static_cast<long>((t->sec - now.tv_sec) * 1000 + (t->usec - now.tv_usec) / 1000);
    return -1;
  }
  void press_at(gui_object *b, int x, int y, unsigned button = 1) {
    xtest::move_into(input, b->window, x, y);
    xtest::button(input, button, true);
  }
};

TEST_F(ScrollTest, ClampingAndLayout) {
  // The upper limit: a whole page before the maximum with flag 128, else half one.
  gui_scrollbar *whole = bare(20, 220, 0, 100, 10, SB_WHOLE_PAGE);
  gui_scrollbar *half = bare(20, 220, 0, 100, 10, 0);
  struct Case {
    gui_scrollbar *sb;
    int value, expected;
  } cases[] = {{whole, 500, 90}, {whole, 90, 90}, {whole, -4, 0}, {half, 500, 95}, {half, 93, 93}, {half, 95, 95}};
  for (const Case &c : cases) EXPECT_EQ(sbbound_val(&c.sb->header, c.value), c.expected) << c.value;
  // Limits that cross: the minimum wins.
  EXPECT_EQ(sbbound_val(&bare(20, 220, 50, 60, 40, SB_WHOLE_PAGE)->header, 55), 50);

  // 20 x 220 with t = 2: arrows of 16, a trough of 184; page 10 of 100 is 18 pixels.
  EXPECT_EQ(whole->arrow_size, 16u);
  EXPECT_EQ(whole->slider_length, 18u);
  EXPECT_FALSE(whole->flags & SB_DISABLED);
  whole->value = 50;
  sb_calc_params(&whole->header);
  EXPECT_EQ(whole->slider_offset, 92u);

  // A tiny page still gives a slider of 8.
  EXPECT_EQ(bare(20, 220, 0, 100000, 1, 0)->slider_length, 8u);
  // A page covering the range disables the bar: the slider fills the trough.
  for (int page : {100, 150}) {
    gui_scrollbar *off = bare(20, 220, 0, 100, page, 0);
    EXPECT_TRUE(off->flags & SB_DISABLED) << page;
    EXPECT_EQ(off->slider_length, 184u);
    EXPECT_EQ(off->slider_offset, 0u);
    EXPECT_EQ(sb_dec(&off->header), 0);
    EXPECT_EQ(sb_inc(&off->header), 0);
  }
  // A slider that would leave one pixel before the second arrow reaches it: 0..10
  // with page 5 on 20 x 53 (trough 17) gives 8 at 8, ending one pixel short.
  gui_scrollbar *gap = bare(20, 53, 0, 10, 5, SB_WHOLE_PAGE);
  gap->value = 5;
  sb_calc_params(&gap->header);
  EXPECT_EQ(gap->slider_offset, 8u);
  EXPECT_EQ(gap->slider_length, 9u);

  // The hit test along the axis.
  struct Hit {
    int y, zone;
  } hits[] = {{-1, SB_NOWHERE}, {221, SB_NOWHERE}, {0, SB_FIRST_ARROW},     {18, SB_FIRST_ARROW},
              {19, SB_TROUGH_BEFORE}, {110, SB_TROUGH_BEFORE}, {111, SB_SLIDER}, {128, SB_SLIDER},
              {129, SB_TROUGH_AFTER}, {201, SB_TROUGH_AFTER}, {202, SB_SECOND_ARROW}, {220, SB_SECOND_ARROW}};
  for (const Hit &h : hits) EXPECT_EQ(sbget_zonenum(&whole->header, 5, h.y, 2), h.zone) << h.y;
}

TEST_F(ScrollTest, RangeChangesWaitForTheNextValue) {
  gui_scrollbar *sb = bare(20, 220, 0, 100, 10, 0);
  EXPECT_EQ(i_scroll_setrange(&sb->header, 40, 40, -1, -1), -1);
  EXPECT_EQ(sb->minimum, 40);
  EXPECT_EQ(sb->maximum, 41);
  EXPECT_EQ(sb->step, 1u);
  EXPECT_EQ(sb->page, 10);
  EXPECT_TRUE(sb->flags & SB_RANGE_CHANGED);
  // Laid out again only by a value: the same value then still applies the range.
  EXPECT_EQ(sb->slider_length, 18u);
  EXPECT_EQ(i_scroll_setval(&sb->header, -1), -1);
  EXPECT_FALSE(sb->flags & SB_RANGE_CHANGED);
  EXPECT_TRUE(sb->flags & SB_DISABLED);
  // Setting every value to what it is changes nothing.
  i_scroll_setrange(&sb->header, 40, 41, 1, 10);
  EXPECT_FALSE(sb->flags & SB_RANGE_CHANGED);
}

TEST_F(ScrollTest, HoldingTheFirstArrowRepeatsUntilTheMinimum) {
  gui_object *b = bar(3);
  auto *sb = as_scrollbar(b);
  ASSERT_EQ(sb->first_delay, 400u);
  ASSERT_EQ(sb->repeat_delay, 20u);
  press_at(b, 10, 5);
  // One step at once, then the first delay is armed.
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 1; }));
  EXPECT_EQ(scrolls()[0], std::make_pair(1, 2));
  EXPECT_EQ(sb->value, 2);
  EXPECT_GT(due_in(b), 100);
  EXPECT_TRUE(sb->flags & SB_FIRST_HELD);
  // The second step comes with the first delay, and arms the repeat delay.
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 2; }));
  EXPECT_LE(due_in(b), 20);
  EXPECT_TRUE(sb->flags & SB_REPEATING);
  // Then it stops at the minimum.
  ASSERT_TRUE(run_until([&] { return sb->value == 0 && due_in(b) == -1; }));
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{1, 2}, {1, 1}, {1, 0}}));
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 4; }));
  EXPECT_EQ(scrolls()[3], std::make_pair(2, 0));
  EXPECT_FALSE(sb->flags & (SB_FIRST_HELD | SB_REPEATING));
}

TEST_F(ScrollTest, AReleaseBeforeTheFirstDelayStepsOnce) {
  gui_object *b = bar(50);
  auto *sb = as_scrollbar(b);
  sb->first_delay = 5000;
  press_at(b, 10, 210);
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 1; }));
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 2; }));
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{1, 51}, {2, 51}}));
  EXPECT_EQ(due_in(b), -1);
}

TEST_F(ScrollTest, ATroughClickCentresTheSliderOnThePointer) {
  gui_object *b = bar(0);
  // y 110 is 92 pixels into the trough of 184: the value 50, less half a page.
  press_at(b, 10, 110);
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 1; }));
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 2; }));
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{1, 45}, {2, 45}}));
  EXPECT_EQ(scroll_getval("sb"), 45);
}

TEST_F(ScrollTest, DraggingTheSlider) {
  gui_object *b = bar(0);
  // The slider covers 18..36 of the axis; it is taken at 25 and moved 46 down.
  press_at(b, 10, 25);
  xtest::move_into(input, b->window, 10, 71);
  ASSERT_TRUE(run_until([&] { return !scrolls().empty(); }));
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return scrolls().size() == 2; }));
  // 46 pixels of 184 are 25.
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{3, 25}, {2, 25}}));
  EXPECT_FALSE(as_scrollbar(b)->flags & SB_DRAGGING);
}

TEST_F(ScrollTest, WheelAndKeysStepWithoutRepeat) {
  gui_object *b = bar(50);
  setfocus(b, 1);
  // Each step is taken before the next one is proposed.
  for (unsigned button : {4u, 5u, 5u}) {
    press_at(b, 10, 100, button);
    xtest::button(input, button, false);
    ASSERT_TRUE(settle());
  }
  for (KeySym k : {XK_Up, XK_Down, XK_Left}) {
    xtest::move_into(input, b->window, 10, 100);
    xtest::tap(input, k);
    ASSERT_TRUE(settle());
  }
  // Left goes across a vertical bar: nothing.
  EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{1, 49}, {1, 50}, {1, 51}, {1, 50}, {1, 51}}));
  EXPECT_EQ(due_in(b), -1);
  EXPECT_FALSE(as_scrollbar(b)->flags & (SB_FIRST_HELD | SB_SECOND_HELD));
}

TEST_F(ScrollTest, ABarWhoseOwnerIgnoresScrollDoesNotMove) {
  gui_object *b = bar(50);
  b->user_proc = [](gui_object *o, int n, gui_object *src, gui_object *d, unsigned short w, intptr_t l) {
    guitest::record("user", o, n, src, d, w, l);
    return n == GM_SCROLL ? -1 : 0;
  };
  press_at(b, 10, 5);
  xtest::button(input, 1, false);
  press_at(b, 10, 150);
  xtest::button(input, 1, false);
  ASSERT_TRUE(settle());
  int seen = 0;
  for (const Call &c : calls()) seen += c.who == "sb.user" && c.number == GM_SCROLL;
  EXPECT_EQ(seen, 4);
  EXPECT_TRUE(scrolls().empty());
  EXPECT_EQ(scroll_getval("sb"), 50);
}

TEST_F(ScrollTest, TheSliderIsRedrawnOnlyWhenSomethingChanged) {
  gui_object *b = bar(0);
  // The slider's frame runs along x = 2 from y 18 to 35.
  const auto slider_edge = [&] { return xtest::pixel_at(input, b->window, 2, 25); };
  EXPECT_NE(slider_edge(), RED);
  GC red = XCreateGC(dpy, b->window, 0, nullptr);
  XSetForeground(dpy, red, 0xff0000);
  XFillRectangle(dpy, b->window, red, 0, 0, 20, 220);
  XFreeGC(dpy, red);
  XSync(dpy, False);
  EXPECT_EQ(i_scroll_setval(b, 0), -1);
  XSync(dpy, False);
  EXPECT_EQ(slider_edge(), RED) << "the same value redraws nothing";
  i_scroll_setrange(b, 0, 200, 1, 20);
  i_scroll_setval(b, 0);
  XSync(dpy, False);
  EXPECT_NE(slider_edge(), RED) << "a changed range redraws the slider";
  // Only the slider: the arrows keep what was drawn over them.
  EXPECT_EQ(xtest::pixel_at(input, b->window, 10, 10), RED);
}

// Both orientations drawn: the frame, the arrows (the second one held) and the
// raised slider over the trough.
TEST_F(ScrollTest, TheBarsLook) {
  opened(300, 260);
  gui_object *v = i_open_scroll("v", s, 10, 10, 20, 120, -1, SB_WHOLE_PAGE);
  gui_object *h = i_open_scroll("h", s, 40, 10, 120, 20, -1, SB_WHOLE_PAGE);
  ASSERT_TRUE(v && h);
  for (gui_object *b : {v, h}) {
    i_scroll_setrange(b, 0, 100, 1, 20);
    i_scroll_setval(b, 30);
    i_show(b);
  }
  as_scrollbar(h)->flags |= SB_SECOND_HELD;
  deliver();
  EXPECT_TRUE(xtest::window_matches(input, v->window, ref("scrollbar_vertical.ppm")));
  EXPECT_TRUE(xtest::window_matches(input, h->window, ref("scrollbar_horizontal_held.ppm")));
}

TEST_F(ScrollTest, OpeningByNameAndTheirFailures) {
  opened(300, 260);
  // A width or a height of exactly 1 is refused.
  EXPECT_EQ(create_scrollbar("thin", s, 0, 0, 1, 100, -1, 0), nullptr);
  EXPECT_EQ(create_scrollbar("flat", s, 0, 0, 100, 1, -1, 0), nullptr);
  gui_object *h = i_open_scroll("h", s, 0, 0, 200, 20, -1, 0);
  ASSERT_NE(h, nullptr);
  auto *sb = as_scrollbar(h);
  EXPECT_EQ(h->class_proc, scrollbar_proc);
  EXPECT_EQ(sb->pointer_shape, SB_HPOINTER);
  EXPECT_EQ(sb->minimum, 0);
  EXPECT_EQ(sb->maximum, 1000);
  EXPECT_EQ(sb->page, 10);
  EXPECT_EQ(sb->step, 1u);
  EXPECT_EQ(sb->attribute, get_attr_num("SCROLLBAR", "MAIN"));
  EXPECT_TRUE(h->flags & OBJ_TAKES_INPUT);
  gui_object *last = screen_first_child(s);
  while (last && last->next_sibling) last = last->next_sibling;
  EXPECT_EQ(last, h);
  // Opening again only changes the attribute.
  EXPECT_EQ(i_open_scroll("h", s, 5, 5, 30, 300, get_attr_num("SCROLLBAR", "OTHER"), 0), h);
  EXPECT_EQ(sb->attribute, get_attr_num("SCROLLBAR", "OTHER"));
  EXPECT_EQ(h->width, 200);

  // The name operations on another kind are reported; unknown names are not.
  testhooks::clear();
  EXPECT_EQ(scroll_setval("s", 3), 0);
  EXPECT_EQ(scroll_getval("s"), 0);
  EXPECT_EQ(scroll_setrange("nothing", 0, 1, 1, 1), 0);
  ASSERT_EQ(testhooks::reports().size(), 3u);
  EXPECT_EQ(testhooks::reports()[0].key, "BAD_OBJECT");
  EXPECT_EQ(testhooks::reports()[0].text, "L'objet 's' n'est pas une bar de scroll");
  EXPECT_EQ(testhooks::reports()[1].key, "BAD_OBJECT");
  EXPECT_EQ(testhooks::reports()[2].key, "UNKNOWN_OBJECT");
}

TEST_F(ScrollTest, TheSpecialObjectOpener) {
  xlog_setlevel(40);
  opened(300, 260);
  guitest::make_dot("d1", 1, 1);
  guitest::make_dot("d2", 3, 10);
  plist *ext = create_list("ext_lst");
  xlmodprop(ext, "SCROLL_EXTENDED", "");
  xlmodprop(ext, "ATTRIB", "1");
  ASSERT_EQ(open_scroll("v1", "s", "ext_lst", "d1", "d2"), -1);
  auto *v1 = as_scrollbar(name_to_object("v1", 0));
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1->flags, 0u);
  EXPECT_EQ(v1->attribute, get_attr_num("SCROLLBAR", "OTHER"));
  EXPECT_EQ(v1->pointer_shape, SB_VPOINTER);
  // A list that does not exist is made empty: flag 128 and the attribute MAIN.
  ASSERT_EQ(open_scroll("v2", "s", "new_lst", "d1", "d2"), -1);
  auto *v2 = as_scrollbar(name_to_object("v2", 0));
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->flags, SB_WHOLE_PAGE);
  EXPECT_NE(get_list_struct("new_lst", 0), nullptr);
  EXPECT_NE(logged().find("Scroll `v2' openned."), std::string::npos);
  // The parent must be a screen.
  EXPECT_EQ(open_scroll("v3", "v1", "new_lst", "d1", "d2"), 0);
  EXPECT_EQ(open_scroll("v3", "nothing", "new_lst", "d1", "d2"), 0);
  EXPECT_EQ(name_to_object("v3", 0), nullptr);
}
}  // namespace
