// Spin zones under Xvfb: list spins wrapping both ways and starting on the first
// element, numeric spins clamping and refusing a step past their limits, the keys
// (typing refused, a step per Up or Down release), the auto-repeat of a held half
// and its no-repeat form, a read-only zone, the part's setup from PARAM and the
// list check of the validation.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/gspin.h"
#include "guikit/tests/gui_compound.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::Call;

class SpinTest : public guitest::Compound {
 protected:
  void SetUp() override {
    Compound::SetUp();
    spin_init_timeout = 300;
    spin_repeat_timeout = 20;
    opened();
  }
  gui_object *spin(const char *name, const char *param, int y = 10) {
    return shown(declare_spin(name, s, 10, y, 120, 20, -1, param));
  }
  static gui_object *part(gui_object *z) { return as_zone(z)->part; }
  // Steps once and runs the loop until the step's message (if any) is delivered.
  std::string step(gui_object *z, bool up) {
    guitest::calls().clear();
    spin_activate(part(z), up ? 1 : 0);
    deliver();
    return text_of(z);
  }
};

TEST_F(SpinTest, SetupFromParam) {
  words("cols", {"red"}, true);
  struct Case {
    const char *param, *shown, *stored;
    bool list;
  } cases[] = {{"cols:NAME:CODE", "NAME", "CODE", true},
               {"cols:NAME", "NAME", nullptr, true},
               {"cols", nullptr, nullptr, true},
               {"", nullptr, nullptr, false},
               {"nolist:NAME", "NAME", nullptr, false}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.param);
    gui_object *z = spin(("z" + std::to_string(n++)).c_str(), c.param);
    ASSERT_NE(z, nullptr);
    gui_spin *sp = as_spin(part(z));
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(std::string(part(z)->name), std::string(z->name) + "_button");
    EXPECT_EQ(sp->shown ? std::string(sp->shown) : "<null>", c.shown ? c.shown : "<null>");
    EXPECT_EQ(sp->stored ? std::string(sp->stored) : "<null>", c.stored ? c.stored : "<null>");
    EXPECT_EQ(sp->list != nullptr, c.list);
    // The part sits at the right end, 4/5 of the height made odd; typing refused.
    EXPECT_EQ(part(z)->x, 103);
    EXPECT_EQ(part(z)->width, 17);
    EXPECT_EQ(part(z)->height, 20);
    EXPECT_EQ(part(z)->class_proc, spin_proc);
    EXPECT_TRUE(as_zone(z)->flags & ZONE_NOTYPING);
    EXPECT_EQ(get_pointer(part(z)), ZONE_PART_POINTER);
  }
}

TEST_F(SpinTest, ListSpinsWrapAndStartOnTheFirstElement) {
  plist *list = words("cols", {"red", "green", "blue"}, true);
  // An element without the shown property is stepped over.
  xmodaddprop(xpielem(list->elems, list), "OTHER", "x");
  gui_object *z = spin("z", "cols:NAME:CODE");
  struct Case {
    const char *from;
    bool up;
    const char *to;
  } cases[] = {{"red", true, "blue"},   {"blue", false, "red"},  {"red", false, "green"}, {"green", true, "red"},
               {"green", false, "blue"}, {"", true, "red"},      {"", false, "red"},      {"purple", true, "red"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
    i_change_zonecont(z, c.from);
    EXPECT_EQ(step(z, c.up), c.to);
    const std::vector<Call> m = heard(z, GM_SPIN_MODIFIED);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].wparam, 0);
    auto *e = reinterpret_cast<plist_elem *>(m[0].lparam);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(*xgetprop(e, "NAME")), c.to);
  }
  // The program gets the stored property.
  i_change_zonecont(z, "green");
  EXPECT_STREQ(i_get_zonecont(z), "green_code");
  // A PARAM naming only the list shows and compares NAME.
  gui_object *bare = spin("bare", "cols", 40);
  i_change_zonecont(bare, "red");
  EXPECT_EQ(step(bare, true), "blue");
  // A list without any element having the property: nothing.
  words("empty", {});
  gui_object *none = spin("none", "empty:NAME", 70);
  EXPECT_EQ(step(none, true), "");
  EXPECT_TRUE(heard(none, GM_SPIN_MODIFIED).empty());
}

TEST_F(SpinTest, NumericSpinsClampAndRefuseStepsPastTheLimits) {
  gui_object *z = spin("n", "");
  spin_range("n", 0, 10, 3);
  struct Case {
    const char *from;
    bool up;
    const char *to;
    bool posted;
  } cases[] = {{"9", true, "9", false}, {"2", false, "2", false}, {"abc", true, "0", true},
               {"25", false, "10", true}, {"", true, "0", true},  {"4", true, "7", true},
               {"4", false, "1", true},  {"7x", true, "10", true}, {"99999999999999999999", true, "10", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
    i_change_zonecont(z, c.from);
    EXPECT_EQ(step(z, c.up), c.to);
    const std::vector<Call> m = heard(z, GM_SPIN_MODIFIED);
    EXPECT_EQ(m.size(), c.posted ? 1u : 0u);
    if (!m.empty()) {
      EXPECT_EQ(m[0].lparam, 0);
    }
  }
  // The range is kept above a minimum.
  spin_range("n", 5, 8, 1);
  i_change_zonecont(z, "3");
  EXPECT_EQ(step(z, true), "5");
  // A numeric spin makes a list spin forget its list.
  words("cols", {"red"});
  gui_object *l = spin("l", "cols:NAME:CODE", 40);
  spin_range("l", 1, 2, 1);
  EXPECT_EQ(as_spin(part(l))->list, nullptr);
  EXPECT_EQ(as_spin(part(l))->shown, nullptr);
  EXPECT_EQ(step(l, true), "1");
}

TEST_F(SpinTest, KeysStepOnReleaseAndTypingIsRefused) {
  words("cols", {"red", "green", "blue"});
  gui_object *z = spin("z", "cols:NAME");
  i_change_zonecont(z, "green");
  xtest::move_into(input, z->window, 2, 2);
  setfocus(z, 1);
  for (KeySym k : {static_cast<KeySym>('a'), static_cast<KeySym>(XK_BackSpace), static_cast<KeySym>(XK_Delete)})
    xtest::tap(input, k);
  ASSERT_TRUE(settle());
  EXPECT_EQ(text_of(z), "green");
  EXPECT_TRUE(heard(z, GM_SPIN_MODIFIED).empty());
  // Up is the previous element; the press alone does nothing.
  xtest::key(input, XK_Up, true);
  ASSERT_TRUE(settle());
  EXPECT_EQ(text_of(z), "green");
  xtest::key(input, XK_Up, false);
  ASSERT_TRUE(settle());
  EXPECT_EQ(text_of(z), "red");
  xtest::tap(input, XK_Down);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(settle());
  EXPECT_EQ(text_of(z), "blue");
  EXPECT_EQ(heard(z, GM_SPIN_MODIFIED).size(), 3u);
}

TEST_F(SpinTest, HoldingAHalfRepeatsAndTheReleaseStepsOnceMore) {
  gui_object *z = spin("n", "");
  spin_range("n", 0, 100, 1);
  i_change_zonecont(z, "10");
  gui_object *p = part(z);
  // The upper half of the part.
  xtest::move_into(input, p->window, 8, 4);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return timer_armed(p, SPIN_INIT_TIMER) != 0; }));
  EXPECT_TRUE(as_spin(p)->flags & SPIN_UP_PRESSED);
  EXPECT_EQ(text_of(z), "10") << "no step before the first delay";
  ASSERT_TRUE(run_until([&] { return heard(z, GM_SPIN_MODIFIED).size() >= 3; }));
  EXPECT_TRUE(timer_armed(p, SPIN_REPEAT_TIMER));
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return !(as_spin(p)->flags & SPIN_UP_PRESSED); }));
  deliver();
  EXPECT_FALSE(timer_armed(p, SPIN_INIT_TIMER));
  EXPECT_FALSE(timer_armed(p, SPIN_REPEAT_TIMER));
  const size_t steps = heard(z, GM_SPIN_MODIFIED).size();
  EXPECT_EQ(text_of(z), std::to_string(10 + steps));
}

TEST_F(SpinTest, WithoutRepeatAHeldHalfStepsOnceOnRelease) {
  gui_object *z = spin("n", "");
  spin_range("n", 0, 100, 1);
  i_change_zonecont(z, "10");
  spin_set_notrepeatable(z);
  gui_object *p = part(z);
  EXPECT_TRUE(as_spin(p)->flags & SPIN_NOREPEAT);
  // The lower half.
  xtest::move_into(input, p->window, 8, 15);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return (as_spin(p)->flags & SPIN_DOWN_PRESSED) != 0; }));
  EXPECT_FALSE(timer_armed(p, SPIN_INIT_TIMER));
  xtest::button(input, 1, false);
  ASSERT_TRUE(settle());
  EXPECT_EQ(text_of(z), "9");
  EXPECT_EQ(heard(z, GM_SPIN_MODIFIED).size(), 1u);
}

TEST_F(SpinTest, AReadOnlySpinDrawsNoArrowsAndDoesNotStep) {
  gui_object *on = spin("on", "");
  gui_object *off = spin("off", "", 40);
  spin_range("on", 0, 9, 1);
  spin_range("off", 0, 9, 1);
  i_zone_notrens(off);
  // The arrows are the only black pixels inside the halves' reliefs.
  const auto black_inside = [&](gui_object *z) {
    XSync(dpy, False);
    xtest::Image img = xtest::grab(input, part(z)->window);
    int n = 0;
    for (int y = 3; y < img.height - 3; ++y)
      for (int x = 3; x < img.width - 3; ++x)
        if ((y < 9 || y > 11) && img.at(x, y) == guitest::BLACK) ++n;
    return n;
  };
  redraw(part(on), -1, -1, -1, -1);
  redraw(part(off), -1, -1, -1, -1);
  deliver();
  EXPECT_GT(black_inside(on), 4);
  EXPECT_EQ(black_inside(off), 0);
  EXPECT_EQ(step(off, true), "");
  EXPECT_TRUE(heard(off, GM_SPIN_MODIFIED).empty());
  EXPECT_EQ(get_pointer(part(off)), -1);
}

// The part: two raised halves with their arrows; a pressed half sunken, its arrow
// moved by a pixel.
TEST_F(SpinTest, ThePartLooks) {
  gui_object *z = spin("z", "");
  gui_object *pressed = spin("pressed", "", 40);
  as_spin(part(pressed))->flags |= SPIN_UP_PRESSED;
  redraw(part(z), -1, -1, -1, -1);
  redraw(part(pressed), -1, -1, -1, -1);
  deliver();
  EXPECT_TRUE(xtest::window_matches(input, part(z)->window, ref("spin_part.ppm")));
  EXPECT_TRUE(xtest::window_matches(input, part(pressed)->window, ref("spin_part_up_pressed.ppm")));
}

TEST_F(SpinTest, OnlyListValuesPassTheValidation) {
  words("cols", {"red", "green"});
  gui_object *z = spin("z", "cols:NAME");
  gui_object *n = spin("n", "", 40);
  i_change_zonecont(z, "red");
  i_change_zonecont(z, "purple");
  testhooks::clear();
  EXPECT_EQ(zone_is_valid(z), 0);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "You must select a value in the list");
  EXPECT_EQ(testhooks::reports()[0].key, "SPIN_ERR");
  EXPECT_EQ(text_of(z), "red");
  EXPECT_EQ(zone_is_valid(z), -1);
  // A numeric spin has no list to check.
  i_change_zonecont(n, "abc");
  EXPECT_EQ(zone_is_valid(n), -1);
}

TEST_F(SpinTest, NameOperationsIgnoreOtherObjects) {
  words("cols", {"red", "green"});
  words("nums", {"one", "two"});
  gui_object *z = spin("z", "cols:NAME");
  gui_object *plain = declare_zone("plain", s, 10, 40, 100, 20, -1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(as_zone(plain)->part, nullptr);
  spin_range("plain", 0, 1, 1);
  spin_range("nothing", 0, 1, 1);
  spin_choice("s", "nums");
  spin_set_notrepeatable(plain);
  // A choice by name: an empty or unknown name keeps the list.
  spin_choice("z", "");
  spin_choice("z", "unknown");
  EXPECT_EQ(as_spin(part(z))->list, get_list_struct("cols", 0));
  spin_choice("z", "nums");
  EXPECT_EQ(as_spin(part(z))->list, get_list_struct("nums", 0));
  spin_set_firstval("z");
  EXPECT_EQ(text_of(z), "one");
}
}  // namespace
