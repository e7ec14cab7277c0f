// Buttons under Xvfb, driven by XTest: push buttons released inside and outside,
// the resize button's drag, radio buttons already on, families within a screen and
// none, check buttons, mnemonics with Alt (the accelerator's release), the anchors
// after a resize, the alignment of push and check labels, the glow and the class
// procedure's answers.
#include <gtest/gtest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/gmsg.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "guikit/tests/gui_widgets.h"
#include "runtime/progenv.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::BLACK;
using guitest::calls;
using guitest::Call;
using V = std::vector<int>;

class ButtonTest : public guitest::Widgets {
 protected:
  // A shown button of that kind on the screen, one of its children, with the
  // recording user procedure.
  gui_object *button(const char *name, gui_object *screen, int x, int y, int w, int h, uint16_t kind,
                     const char *label = "Ok") {
    gui_object *b = declare_button(name, nullptr, x, y, w, h, -1);
    EXPECT_NE(b, nullptr) << name;
    if (!b) return nullptr;
    as_button(b)->kind = kind;
    as_button(b)->attribute = -1;  // the default of its kind at creation
    i_set_buttonlabel(b, label);
    b->user_proc = guitest::user_proc;
    place(b, screen, create_button);
    return b;
  }
  gui_object *opened(const char *name, int w = 240, int h = 120) {
    gui_object *s = screen(name, nullptr, 0, 0, w, h);
    EXPECT_EQ(open_screen(name, "rootwindow", 1), -1);
    return s;
  }
  // The wparams of a notification as the widget's own user procedure heard it.
  std::vector<int> heard_from(const std::string &name, int number) {
    std::vector<int> out;
    for (const Call &c : calls())
      if (c.who == name + ".user" && c.dest == name && c.number == number) out.push_back(c.wparam);
    return out;
  }
  bool on(gui_object *b) { return i_get_buttonstate(b) == 1; }
  // Clicks into the window and waits until the widget heard the notification.
  bool click_until(gui_object *b, int number, size_t count) {
    xtest::move_into(input, b->window, 3, 3);
    xtest::click(input, 1);
    return run_until([&] { return heard_from(b->name, number).size() >= count; });
  }
};

TEST_F(ButtonTest, APushButtonReleasedOutsideOrInside) {
  gui_object *s = opened("s");
  gui_object *b = button("b", s, 10, 10, 60, 24, BUTTON_PUSH);
  xtest::move_into(input, b->window, 5, 5);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return heard_from("b", GM_BUTTON) == V{BUTTON_DOWN}; }));
  EXPECT_TRUE(on(b));
  EXPECT_EQ(getfocus(), b);
  xtest::move_into(input, s->window, 200, 100);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return !on(b); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(heard_from("b", GM_BUTTON), V{BUTTON_DOWN}) << "released outside: no 48";

  calls().clear();
  ASSERT_TRUE(click_until(b, GM_BUTTON, 2));
  EXPECT_EQ(heard_from("b", GM_BUTTON), (V{BUTTON_DOWN, BUTTON_UP}));
  EXPECT_FALSE(on(b));
  // The notification carries the button's name and bubbles to the screen.
  for (const Call &c : calls())
    if (c.number == GM_BUTTON && c.who == "b.user") {
      EXPECT_STREQ(reinterpret_cast<const char *>(c.lparam), "b");
    }
  EXPECT_TRUE(saw("s.user", GM_BUTTON));
}

TEST_F(ButtonTest, AResizeButtonResizesItsScreenByThePointersTravel) {
  gui_object *s = opened("r", 200, 100);
  gui_object *grip = button("grip", s, 170, 70, 20, 20, BUTTON_RESIZE, nullptr);
  const int w0 = s->width, h0 = s->height;
  xtest::move_into(input, grip->window, 5, 5);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return heard_from("grip", GM_BUTTON) == V{BUTTON_DOWN}; }));
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(input, grip->window, DefaultRootWindow(input), 5, 5, &x, &y, &child);
  xtest::move_to(input, x + 30, y + 20);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return heard_from("grip", GM_BUTTON).size() == 2; }));
  EXPECT_EQ(heard_from("grip", GM_BUTTON), (V{BUTTON_DOWN, BUTTON_UP})) << "48 also released outside";
  EXPECT_EQ(V({s->width, s->height}), V({w0 + 30, h0 + 20}));
  gui_object *shell = name_to_object("r_shell", 0);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(V({shell->width, shell->height}), V({w0 + 30, h0 + 20}));
}

TEST_F(ButtonTest, RadioFamiliesInTheirScreenAndNone) {
  gui_object *s1 = opened("s1", 240, 160);
  // Another screen, inside the first one.
  gui_object *s2 = screen("s2", "s1", 10, 80, 120, 40);
  ASSERT_EQ(open_screen("s2", "s1", 1), -1);
  const int f = family_num("f");
  gui_object *r1 = button("r1", s1, 10, 10, 50, 20, BUTTON_RADIO);
  gui_object *r2 = button("r2", s1, 70, 10, 50, 20, BUTTON_RADIO);
  gui_object *lone1 = button("lone1", s1, 10, 40, 50, 20, BUTTON_RADIO);
  gui_object *lone2 = button("lone2", s1, 70, 40, 50, 20, BUTTON_RADIO);
  gui_object *check = button("check", s1, 130, 40, 50, 20, BUTTON_CHECK);
  gui_object *far = button("far", s2, 10, 10, 50, 20, BUTTON_RADIO);
  r1->family = r2->family = far->family = check->family = f;
  lone1->family = lone2->family = -1;
  for (gui_object *o : {r2, lone2, far, check}) as_button(o)->state |= BUTTON_ON;

  ASSERT_TRUE(click_until(r1, GM_STATE_MODIFIED, 1));
  EXPECT_EQ(heard_from("r1", GM_STATE_MODIFIED), V{1});
  EXPECT_EQ(std::vector<bool>({on(r1), on(r2), on(far), on(check)}), std::vector<bool>({true, false, true, true}))
      << "the family in this screen only, and radio buttons only";
  EXPECT_TRUE(heard_from("r2", GM_STATE_MODIFIED).empty()) << "nothing posted for the released one";

  ASSERT_TRUE(click_until(r1, GM_STATE_MODIFIED, 2));
  EXPECT_EQ(heard_from("r1", GM_STATE_MODIFIED), (V{1, 1})) << "already on: 1 again";
  EXPECT_TRUE(on(r1));

  ASSERT_TRUE(click_until(lone1, GM_STATE_MODIFIED, 1));
  EXPECT_TRUE(on(lone1));
  EXPECT_TRUE(on(lone2)) << "family -1 excludes nothing";

  ASSERT_TRUE(click_until(check, GM_STATE_MODIFIED, 1));
  ASSERT_TRUE(click_until(check, GM_STATE_MODIFIED, 2));
  EXPECT_EQ(heard_from("check", GM_STATE_MODIFIED), (V{2, 1})) << "a check button toggles";

  // By code: the others are released, nothing is posted.
  calls().clear();
  i_change_buttonstate(r2, 1);
  EXPECT_EQ(std::vector<bool>({on(r1), on(r2)}), std::vector<bool>({false, true}));
  change_buttonstate("r2", 2);
  EXPECT_EQ(i_get_buttonstate(r2), 2);
  // A radio button turned off by code releases nobody: a screen that sets the
  // states of a family one by one keeps the one it turned on.
  i_change_buttonstate(r1, 1);
  i_change_buttonstate(r2, 2);
  EXPECT_EQ(std::vector<bool>({on(r1), on(r2)}), std::vector<bool>({true, false}));
  change_buttonstate("s1", 1);  // not a button: nothing
  EXPECT_TRUE(heard_from("r2", GM_STATE_MODIFIED).empty());
}

// A check or radio button without an image draws its box or ring before the label,
// and its state inside: the mark's edge in the text colour in both states, its
// centre in the text colour when on and not when off; clicked on and off (a radio
// button off when another of its family is pressed). The pictures of both states
// are kept beside the tests.
TEST_F(ButtonTest, CheckAndRadioButtonsWithoutAnImageShowTheirState) {
  gui_object *s = opened("s", 240, 120);
  gui_object *check = button("check", s, 10, 10, 90, 24, BUTTON_CHECK, "Check");
  gui_object *one = button("one", s, 10, 40, 90, 24, BUTTON_RADIO, "One");
  gui_object *two = button("two", s, 110, 40, 90, 24, BUTTON_RADIO, "Two");
  one->family = two->family = family_num("f");
  const int t = 2, top = (24 - BUTTON_MARK_SIDE) / 2, middle = top + BUTTON_MARK_SIDE / 2;
  const int centre = t + BUTTON_MARK_SIDE / 2;
  struct Row {
    gui_object *b;
    std::function<void()> press_off;  // what turns it off again
    const char *picture;
  };
  const Row rows[] = {
      {check, [&] { ASSERT_TRUE(click_until(check, GM_STATE_MODIFIED, 2)); }, "check_mark"},
      {one, [&] { ASSERT_TRUE(click_until(two, GM_STATE_MODIFIED, 1)); }, "radio_mark"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.b->name);
    auto expect_mark = [&](bool filled, const char *state) {
      const xtest::Image img = shot(r.b);
      EXPECT_EQ(img.at(t, middle), BLACK) << state << ": the box's or ring's left edge";
      const int right = t + BUTTON_MARK_SIDE - 1;
      EXPECT_TRUE(img.at(right, middle) == BLACK || img.at(right + 1, middle) == BLACK) << state << ": its right edge";
      EXPECT_EQ(img.at(centre, middle) == BLACK, filled) << state << ": the mark's centre";
      EXPECT_EQ(first_column(img, BLACK, 2, 22, right + 1, right + 2), -1) << "a gap before the label";
      EXPECT_GT(first_column(img, BLACK, 2, 22, right + 2), 0) << "the label";
      return img;
    };
    EXPECT_TRUE(xtest::matches_reference(expect_mark(false, "off"), ref((std::string(r.picture) + "_off.ppm").c_str())));
    ASSERT_TRUE(click_until(r.b, GM_STATE_MODIFIED, 1));
    ASSERT_TRUE(on(r.b));
    EXPECT_TRUE(xtest::matches_reference(expect_mark(true, "on"), ref((std::string(r.picture) + "_on.ppm").c_str())));
    r.press_off();
    ASSERT_FALSE(on(r.b));
    expect_mark(false, "off again");
  }
}

TEST_F(ButtonTest, MnemonicsWithAlt) {
  struct Case {
    const char *name;
    bool shift;
    V buttons;
    bool stays_on;
  };
  const Case cases[] = {
      {"lower case: the release is the accelerator's", false, {BUTTON_DOWN, BUTTON_UP}, false},
      {"the mnemonic's own case: the button keeps the release", true, {BUTTON_DOWN}, true},
  };
  gui_object *s = opened("s");
  gui_object *other = win(GUI_ZONE, "other", s, 150, 10, 60, 20);
  gui_object *b = button("save", s, 10, 10, 60, 24, BUTTON_PUSH, "&Save");
  EXPECT_EQ(as_button(b)->mnemonic, 'S');
  EXPECT_STREQ(i_get_buttonlabel(b), "Save");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    as_button(b)->state = 0;
    setfocus(other, 1);
    xtest::move_into(input, other->window, 3, 3);
    ASSERT_TRUE(settle());
    calls().clear();
    xtest::key(input, XK_Alt_L, true);
    if (c.shift) xtest::key(input, XK_Shift_L, true);
    xtest::tap(input, XK_s);
    if (c.shift) xtest::key(input, XK_Shift_L, false);
    xtest::key(input, XK_Alt_L, false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(heard_from("save", GM_BUTTON), c.buttons);
    EXPECT_EQ(getfocus(), b);
    EXPECT_EQ(on(b), c.stays_on);
  }
}

TEST_F(ButtonTest, AnchorsAfterAResize) {
  gui_object *s = opened("r", 200, 100);
  gui_object *top = button("top", s, 5, 5, 50, 10, BUTTON_PUSH);
  gui_object *bottom = button("bottom", s, 5, 5, 50, 10, BUTTON_PUSH);
  gui_object *free = button("free", s, 100, 50, 20, 10, BUTTON_PUSH);
  gui_object *corner = button("corner", s, 10, 8, 20, 10, BUTTON_PUSH);
  top->anchor = ANCHOR_C1L;
  bottom->anchor = ANCHOR_C4L;
  corner->anchor = ANCHOR_C3;
  const int t = as_screen(s)->border;
  gui_object *shell = name_to_object("r_shell", 0);
  ASSERT_EQ(screen_resize(s, 300, 160, 0, 0, 0), -1);
  ASSERT_EQ(check_shell_scroll(shell), -1);
  const int W = s->width, H = s->height;
  EXPECT_EQ(V({top->x, top->y, top->width, top->height}), V({5 + t, 5 + t, W - 4 * t, 10}));
  EXPECT_EQ(V({bottom->x, bottom->y, bottom->width}), V({5 + t, H - 5 - 10 - 2 * t, W - 4 * t}));
  EXPECT_EQ(V({corner->x, corner->y, corner->width}), V({W - 10 - 20 - 2 * t, H - 8 - 10 - 2 * t, 20}));
  EXPECT_GT(free->x, 100) << "moved with the width";
  EXPECT_GT(free->y, 50);
  // The proportional case: divisor 1000, truncated.
  button_resize(free, 1500, 2000, 500, 999);
  EXPECT_EQ(V({free->x, free->y, free->width, free->height}), V({150 + t, 100 + t, 20, 10}));
}

TEST_F(ButtonTest, AlignmentZeroCentresAPushAndLeftAlignsACheck) {
  gui_object *s = opened("s");
  gui_object *push = button("push", s, 10, 10, 80, 24, BUTTON_PUSH, "||");
  gui_object *check = button("check", s, 10, 50, 80, 24, BUTTON_CHECK, "||");
  EXPECT_EQ(as_button(push)->alignment, 0);
  EXPECT_EQ(as_button(check)->alignment, 2);
  const int t = 2, tw = text_width(as_button(push)->font, "||", 2);
  const int px = first_column(shot(push), BLACK, 6, 18, t, 80 - t);
  // The check's label follows its box.
  const int cx = first_column(shot(check), BLACK, 6, 18, t + BUTTON_MARK_SIDE, 80 - t);
  ASSERT_GE(cx, 0);
  // The same glyph: the difference of the two origins.
  EXPECT_EQ(px - cx, (t + (80 - t - t - tw) / 2) - (t + BUTTON_MARK_SIDE + 3 + 1));
}

TEST_F(ButtonTest, TheGlowRunsWithinItsFrames) {
  gui_object *s = opened("s");
  gui_object *b = button("g", s, 10, 10, 40, 20, BUTTON_PUSH);
  gui_button *r = as_button(b);
  // Frames are counted without images here: the images issue draws them.
  r->glow_count = 3;
  r->glow_period = 5;
  button_glow_animation(b, 1);
  EXPECT_EQ(r->glow_index, 1);
  ASSERT_TRUE(run_until([&] { return r->glow_index == 2 && !timer_armed(b, BUTTON_GLOW_TIMER); }));
  button_glow_animation(b, 0);
  EXPECT_EQ(r->glow_index, 2) << "stopped on the last frame";
  button_glow_animation(b, -1);
  ASSERT_TRUE(run_until([&] { return r->glow_index == 0 && !timer_armed(b, BUTTON_GLOW_TIMER); }));
  r->continue_flag = -1;
  r->glow_index = 2;
  button_glow_animation(b, 0);
  EXPECT_EQ(r->glow_index, 0) << "an endless glow wraps";
  EXPECT_EQ(r->glow_direction, 1);
  remove_timer(b, BUTTON_GLOW_TIMER);
  r->continue_flag = 0;
  gui_object *c = button("c", s, 60, 10, 40, 20, BUTTON_CHECK);
  as_button(c)->glow_count = 3;
  as_button(c)->state |= BUTTON_ON;
  button_glow_animation(c, 1);
  EXPECT_EQ(as_button(c)->glow_index, 0) << "a checked check button does not glow";
}

TEST_F(ButtonTest, KeysOnAFocusedButton) {
  gui_object *s = opened("s");
  gui_object *b = button("k", s, 10, 10, 60, 24, BUTTON_PUSH);
  setfocus(b, 1);
  xtest::move_into(input, b->window, 3, 3);
  xtest::tap(input, XK_space);
  ASSERT_TRUE(run_until([&] { return heard_from("k", GM_BUTTON).size() == 2; }));
  EXPECT_EQ(heard_from("k", GM_BUTTON), (V{BUTTON_DOWN, BUTTON_UP}));
  xtest::tap(input, XK_Right);
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(run_until([&] { return saw("k.user", GM_PREVIOUS_BUTTON); }));
  EXPECT_TRUE(saw("k.user", GM_NEXT_BUTTON));
  // Losing the focus releases a push button that is down.
  as_button(b)->state |= BUTTON_ON;
  gui_object *other = win(GUI_ZONE, "other", s, 150, 10, 40, 20);
  setfocus(other, 1);
  EXPECT_FALSE(on(b));
}

TEST_F(ButtonTest, LabelsTipsParamsAndTheClassProcedure) {
  gui_object *b = declare_button("d", nullptr, 0, 0, 10, 10, -1);
  ASSERT_NE(b, nullptr);
  gui_button *r = as_button(b);
  EXPECT_EQ(V({r->kind, r->baseline, r->attribute, static_cast<int>(b->anchor), r->state}),
            V({BUTTON_PUSH, -1, attr("BUTTON", "MAIN"), 0, 0}));
  EXPECT_STREQ(r->label, "");
  struct Case {
    const char *text, *label;
    char mnemonic;
  };
  for (const Case &c : {Case{"Fi&le", "File", 'l'}, Case{"&", "&", 0}, Case{"a&&b", "a&b", '&'}}) {
    i_set_buttonlabel(b, c.text);
    EXPECT_STREQ(i_get_buttonlabel(b), c.label) << c.text;
    EXPECT_EQ(r->mnemonic, c.mnemonic) << c.text;
  }
  i_set_buttonlabel(b, nullptr);
  EXPECT_EQ(i_get_buttonlabel(b), nullptr);
  EXPECT_EQ(r->mnemonic, 0);
  change_buttonlabel("d", "Named");
  EXPECT_STREQ(i_get_buttonlabel(b), "Named");
  button_set_tip("d", "");
  EXPECT_EQ(r->tip, nullptr);
  button_set_tip("d", "Tip");
  EXPECT_STREQ(r->tip, "Tip");
  i_set_button_param(b, "item");
  EXPECT_STREQ(r->param, "item");
  i_set_button_param(b, nullptr);
  EXPECT_EQ(r->param, nullptr);
  EXPECT_EQ(create_button(b, nullptr), 0);
  EXPECT_EQ(button_proc(b, GM_IMAGE_NAME, nullptr, b, 0, 0), -1);
  EXPECT_EQ(button_proc(b, GM_TIMER, nullptr, b, 9, 0), -1) << "any timer";
  EXPECT_EQ(button_proc(b, GM_HELP, nullptr, b, 0, 0), 0);
  EXPECT_EQ(button_proc(b, GM_CLOSE, nullptr, b, 0, 0), 0);
  gui_accelerator other{2, 'x'};
  EXPECT_EQ(button_proc(b, GM_ACCELERATOR, nullptr, b, 0, reinterpret_cast<intptr_t>(&other)), 0);
  EXPECT_EQ(declare_button(nullptr, nullptr, 0, 0, 1, 1, -1), nullptr);
}
}  // namespace

namespace {
// Buttons read from a resource file and named by a SCREEN block: the screen creates
// them on the grid at its opening, and its radio family works among them.
TEST_F(ButtonTest, ButtonsOfAResourceScreen) {
  const std::string path = tree.write("b.rsc",
                                      "BUTTON { NAME ok LABEL \"&Ok\" POSITION 2 2 0 PARAM ok_item }\n"
                                      "BUTTON { NAME one TYPE RADIO_BUTTON LABEL \"One\" POSITION 2 5 8 FAMILY f }\n"
                                      "BUTTON { NAME two TYPE RADIO_BUTTON LABEL \"Two\" POSITION 12 5 8 FAMILY f "
                                      "DEFAULT }\n"
                                      "BUTTON { NAME chk TYPE CHECK_BUTTON LABEL \"Check\" POSITION 2 7 0 }\n"
                                      "SCREEN { NAME rs POSITION 0 0 24 10 BUTTON ok BUTTON one BUTTON two "
                                      "BUTTON chk }\n");
  ASSERT_EQ(read_rsc_file(path.c_str(), 0), -1);
  gui_object *ok = name_to_object("ok", 0), *one = name_to_object("one", 0), *two = name_to_object("two", 0);
  ASSERT_TRUE(ok && one && two);
  for (gui_object *b : {ok, one, two}) b->user_proc = guitest::user_proc;
  ASSERT_EQ(open_screen("rs", "rootwindow", 1), -1);
  for (gui_object *b : {ok, one, two}) {
    EXPECT_NE(b->window, 0u) << b->name;
    EXPECT_EQ(b->class_proc, button_proc) << b->name;
  }
  // On the grid: (2, 3) is the baseline point of the label; the shell's layout then
  // puts the C1 button inside the screen's frame.
  gui_button *b = as_button(ok);
  const int border = as_screen(name_to_object("rs", 0))->border;
  ASSERT_GT(border, 0);
  EXPECT_EQ(b->attribute, attr("BUTTON", "MAIN"));
  XFontStruct *f = b->font->font;
  const int t = 2, gy = 3 * 12;
  EXPECT_EQ(V({ok->x, ok->y, ok->width, ok->height, b->baseline}),
            V({18 + border, gy - f->ascent - t + border, text_width(b->font, "Ok", 2) + 2 * t + 2, f->ascent + f->descent + 2 * t,
               f->ascent + t}));
  EXPECT_EQ(V({one->orig_x, one->width, as_button(one)->alignment}), V({18, 8 * 9 + BUTTON_MARK_SIDE + 3, 2}))
      << "a grid width and the ring before it, a radio left-aligned";
  // Placed before it has an attribute: measured in its kind's default one, the
  // attribute its creation gives it, without a failed assertion on the way.
  gui_object *chk = name_to_object("chk", 0);
  ASSERT_NE(chk, nullptr);
  EXPECT_EQ(as_button(chk)->attribute, attr("CHECK_BUTTON", "MAIN"));
  EXPECT_EQ(V({chk->width, chk->height}),
            V({text_width(as_button(chk)->font, "Check", 5) + 2 * t + 2 + BUTTON_MARK_SIDE + 3,
               f->ascent + f->descent + 2 * t}));
  EXPECT_EQ(logged().find("Assertion failed"), std::string::npos) << logged();
  EXPECT_TRUE(on(two));
  ASSERT_TRUE(click_until(one, GM_STATE_MODIFIED, 1));
  EXPECT_TRUE(on(one));
  EXPECT_FALSE(on(two)) << "the family in the screen the block made";
  ASSERT_TRUE(click_until(ok, GM_BUTTON, 2));
  EXPECT_EQ(heard_from("ok", GM_BUTTON), (V{BUTTON_DOWN, BUTTON_UP}));

  // A BUTTON line must name a button.
  ASSERT_NE(declare_label("lab", nullptr, 0, 0, 10, 10, -1), nullptr);
  testhooks::clear();
  EXPECT_EQ(read_rsc_file(tree.write("bad.rsc", "SCREEN { NAME bad BUTTON lab }\n").c_str(), 0), 0);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].key, "BOUTON");
  EXPECT_EQ(testhooks::reports()[0].text, "L'objet 'lab' n'est pas un bouton");
}
}  // namespace

namespace {
// A 6 x 6 square of one colour as an XPM file.
std::string square(const char *colour) {
  std::string row = "\"bbbbbb\"";
  std::string rows;
  for (int i = 0; i < 6; ++i) rows += row + (i < 5 ? ",\n" : "\n");
  return std::string("/* XPM */\nstatic char *i[] = {\n\"6 6 1 1\",\n\"b c ") + colour + "\",\n" + rows + "};\n";
}

// An image button: its frames found by name along the image path, the glow frame
// shown while it is off, the normal image while it is on, the insensitive image
// for an insensitive push button, the image part centred in its height.
TEST_F(ButtonTest, ImagesAndGlowFrames) {
  static std::string images;
  images = tree.path("images");
  for (auto [name, colour] : {std::pair{"norm", "#0000ff"}, {"g1", "#ff0000"}, {"g2", "#00ff00"}, {"ins", "#808080"}})
    tree.write(std::string("images/") + name + ".xpm", square(colour));
  pathimage = images.data();
  dirvusk = const_cast<char *>(tree.root().c_str());
  nomapplic = const_cast<char *>("t");
  gui_object *s = opened("s");
  // With a label: a label-less image button is shaped by its first frame.
  gui_object *b = declare_button("img", nullptr, 10, 10, 40, 16, -1);
  ASSERT_NE(b, nullptr);
  i_set_buttonlabel(b, "Go");
  gui_button *r = as_button(b);
  r->image_name = strdup("norm");
  r->insensitive_name = strdup("ins");
  r->glow_names = static_cast<char **>(std::calloc(2, sizeof(char *)));
  r->glow_names[0] = strdup("g1");
  r->glow_names[1] = strdup("g2");
  r->glow_count = 2;
  r->glow_period = 5;
  r->image_width = r->image_height = -1;
  b->user_proc = guitest::user_proc;
  add_child_to_screen(s, b, -1);
  ASSERT_EQ(create_button(b, s), -1);
  ASSERT_NE(r->image, nullptr);
  ASSERT_NE(r->glow_frames[1], nullptr);
  EXPECT_EQ(V({r->image_width, r->image_height}), V({6, 6}));
  i_show(b);
  auto centre = [&] {
    XSync(dpy, False);
    return xtest::pixel_at(input, b->window, 4, 8);  // the image at (2, (16 - 6) / 2), inside the relief
  };
  refresh_button(b);
  EXPECT_EQ(centre(), guitest::RED) << "off: the first glow frame";
  EXPECT_NE(xtest::pixel_at(input, b->window, 4, 4), guitest::RED) << "above the image";
  EXPECT_EQ(xtest::pixel_at(input, b->window, 4, 10), guitest::RED);
  button_glow_animation(b, 1);
  EXPECT_EQ(centre(), 0x00ff00u) << "the glow moved to the last frame";
  ASSERT_TRUE(run_until([&] { return !timer_armed(b, BUTTON_GLOW_TIMER); }));
  i_change_buttonstate(b, 1);
  EXPECT_EQ(centre(), guitest::BLUE) << "on: the normal image";
  i_change_buttonstate(b, 2);
  b->flags &= ~OBJ_SENSITIVE;
  refresh_button(b);
  EXPECT_EQ(centre(), 0x808080u) << "an insensitive push button";
  b->flags |= OBJ_SENSITIVE;
  // A name that is not found fails the creation.
  gui_object *missing = declare_button("missing", nullptr, 40, 10, 20, 16, -1);
  as_button(missing)->image_name = strdup("nowhere");
  char *names[] = {const_cast<char *>("g1")};
  EXPECT_EQ(i_set_button_image(missing, "nowhere", nullptr, names, 1, -1, -1, s), 0);
  EXPECT_EQ(create_button(missing, s), 0);
  EXPECT_EQ(i_set_button_image(missing, "norm", nullptr, names, 0, -1, -1, s), 0) << "no frame";
}

// A button without label takes the shape of its first frame's mask, bounding and
// clip; the same image under a label leaves the window rectangular.
TEST_F(ButtonTest, ALabellessImageButtonIsShapedByItsMask) {
  static std::string images;
  images = tree.path("images");
  tree.write("images/round.xpm",
             "/* XPM */\nstatic char *r[] = {\n\"6 6 2 1\",\n\"b c #0000ff\",\n\". c none\",\n"
             "\".bbbb.\",\n\"bbbbbb\",\n\"bbbbbb\",\n\"bbbbbb\",\n\"bbbbbb\",\n\".bbbb.\"\n};\n");
  pathimage = images.data();
  gui_object *s = opened("s");
  auto shaped_area = [&](gui_object *b, int kind) {
    int count = 0, order = 0, area = 0;
    XSync(dpy, False);
    XRectangle *r = XShapeGetRectangles(dpy, b->window, kind, &count, &order);
    for (int i = 0; i < count; ++i) area += r[i].width * r[i].height;
    XFree(r);
    return area;
  };
  auto image_button = [&](const char *name, const char *label, int x) {
    gui_object *b = declare_button(name, nullptr, x, 10, 6, 6, -1);
    EXPECT_NE(b, nullptr);
    if (!b) return b;
    if (label) i_set_buttonlabel(b, label);
    gui_button *r = as_button(b);
    r->kind = BUTTON_PUSH | BUTTON_FLAT;
    r->image_name = strdup("round");
    r->glow_names = static_cast<char **>(std::calloc(1, sizeof(char *)));
    r->glow_names[0] = strdup("round");
    r->glow_count = 1;
    r->image_width = r->image_height = -1;
    b->user_proc = guitest::user_proc;
    add_child_to_screen(s, b, -1);
    EXPECT_EQ(create_button(b, s), -1) << name;
    i_show(b);
    return b;
  };
  gui_object *bare = image_button("bare", nullptr, 10);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(shaped_area(bare, ShapeBounding), 32) << "the four transparent corners cut out";
  EXPECT_EQ(shaped_area(bare, ShapeClip), 32);
  gui_object *labelled = image_button("labelled", "Go", 40);
  ASSERT_NE(labelled, nullptr);
  EXPECT_EQ(shaped_area(labelled, ShapeBounding), labelled->width * labelled->height) << "not shaped";
}
}  // namespace

namespace {
int param_item_fn(gui_object *obj, const char *item, int, char **) {
  guitest::calls().push_back({std::string("item:") + item, 0, obj ? obj->name : "", "", 0, 0});
  return 0;
}

// Released inside, a push button runs the menu item its PARAM names between
// GM_BUTTON 8 and 48; released outside, it runs nothing.
TEST_F(ButtonTest, ThePARAMItemRunsOnARelease) {
  add_section("MENU");
  ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2), 0);
  add_func("param_item_fn", param_item_fn);
  ASSERT_EQ(read_rsc_file(tree.write("m.rsc", "MENU { NAME pm ITEM { NAME run_it LABEL \"Run\" FUNCTION param_item_fn } }\n")
                              .c_str(),
                          0),
            -1);
  gui_object *s = opened("s");
  gui_object *b = button("p", s, 10, 10, 60, 24, BUTTON_PUSH);
  i_set_button_param(b, "run_it");
  ASSERT_TRUE(click_until(b, GM_BUTTON, 2));
  std::vector<std::string> seen;
  for (const Call &c : calls())
    if (c.who.rfind("item:", 0) == 0 || (c.who == "p.user" && c.number == GM_BUTTON))
      seen.push_back(c.who + (c.who == "p.user" ? ":" + std::to_string(c.wparam) : " " + c.src));
  EXPECT_EQ(seen, (std::vector<std::string>{"p.user:8", "item:run_it p", "p.user:48"}));

  calls().clear();
  xtest::move_into(input, b->window, 5, 5);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return on(b); }));
  xtest::move_into(input, s->window, 200, 100);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return !on(b); }));
  ASSERT_TRUE(settle());
  for (const Call &c : calls()) EXPECT_NE(c.who.rfind("item:", 0), 0u) << "released outside";
}
}  // namespace
