// The keyboard focus, modal phases and the accelerator search.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "guikit/gfocus.h"
#include "guikit/tests/gui_world.h"
#include "testsupport/test_hooks.h"

namespace {
using guitest::calls;
using V = std::vector<std::string>;

using Focus = guitest::TwoZones;

// Each case builds an object that fails one condition for taking the focus, then checks that
// can_accept_focus and setfocus agree and that a keeps the focus. The second half does the same
// for modal mode, where the answer for b changes with the phase while b itself stays as it was.
TEST_F(Focus, EveryRefusalCauseKeepsTheFocusWhereItIs) {
  gui_object *modal = win(GUI_SCREEN, "modal", root, 400, 10, 100, 100);
  struct Case {
    const char *what;
    std::function<gui_object *()> make;
  } cases[] = {
      {"hidden", [this] { auto *o = win(GUI_ZONE, "hidden", screen, 0, 50, 9, 9); i_hide(o); return o; }},
      {"insensitive", [this] { auto *o = win(GUI_ZONE, "insens", screen, 0, 60, 9, 9); o->flags &= ~OBJ_SENSITIVE; return o; }},
      {"in a hidden screen", [this] { auto *s = win(GUI_SCREEN, "hs", root, 0, 0, 9, 9); auto *o = win(GUI_ZONE, "inhs", s, 0, 0, 5, 5); i_hide(s); return o; }},
      {"windowless", [] { return alloc_object(GUI_DOT, "dot", 64); }},
      {"not taking input", [this] { auto *o = win(GUI_LABEL, "label", screen, 0, 70, 9, 9); o->flags &= ~OBJ_TAKES_INPUT; return o; }},
      {"focus refusal -1", [this] { auto *o = win(GUI_BUTTON, "refuser", screen, 0, 80, 9, 9); o->focus_refusal = -1; return o; }},
  };
  ASSERT_EQ(setfocus(a, 1), nullptr);  // no previous focus
  for (const Case &c : cases) {
    gui_object *o = c.make();
    // Building and hiding the object may produce calls of their own, so the record is cleared
    // after make and before the refusal is tried.
    calls().clear();
    EXPECT_EQ(can_accept_focus(o), 0) << c.what;
    // This refusal returns nullptr rather than the current focus a, so the result alone does not
    // tell a refusal from a first focus.
    EXPECT_EQ(setfocus(o, 1), nullptr) << c.what;
    EXPECT_EQ(getfocus(), a) << c.what;
    EXPECT_TRUE(calls().empty()) << c.what << ": no focus message";
  }
  // Outside the modal objects in modal mode; a child of a modal object is inside.
  gui_object *inside = win(GUI_ZONE, "inside", modal, 5, 5, 20, 20);
  EXPECT_EQ(can_accept_focus(b), -1);
  set_modal(modal);
  EXPECT_EQ(can_accept_focus(b), 0) << "outside the modal screen";
  // The object was never named to set_modal; it is accepted because its parent is the modal
  // screen.
  EXPECT_EQ(can_accept_focus(inside), -1);
  unset_modal();
  EXPECT_EQ(can_accept_focus(b), -1);
  EXPECT_EQ(can_accept_focus(nullptr), 0);
  xlog_setlevel(40);
  // The object of the first case still exists and is found again by name, now with a log level at
  // which the cause of the refusal is written.
  gui_object *hidden = name_to_object("hidden", 0);
  setfocus(hidden, 1);
  EXPECT_NE(logged().find("Bad end: 'hidden' refuses the focus. visi=NON"), std::string::npos) << logged();
}

TEST_F(Focus, ChangesTellTheOldAndTheNewFocus) {
  EXPECT_EQ(setfocus(a, 1), nullptr);
  // The object's own procedures come first, user before class, and then those of its screen.
  EXPECT_EQ(guitest::who(), (V{"a.user", "a.class", "screen.user", "screen.class"}));
  EXPECT_EQ(calls()[0].number, GM_FOCUS_IN);
  EXPECT_EQ(calls()[0].lparam, 0);
  calls().clear();
  EXPECT_EQ(setfocus(b, 4), a);
  // The second argument of setfocus travels as wparam in both messages, which is the 4 after each
  // name.
  EXPECT_EQ(of(GM_FOCUS_OUT), (V{"a.user:4", "a.class:4", "screen.user:4", "screen.class:4"}));
  EXPECT_EQ(of(GM_FOCUS_IN), (V{"b.user:4", "b.class:4", "screen.user:4", "screen.class:4"}));
  EXPECT_EQ(calls().front().lparam, reinterpret_cast<intptr_t>(b)) << "the old focus hears of the new";
  EXPECT_EQ(calls().back().lparam, reinterpret_cast<intptr_t>(a)) << "the new focus hears of the old";
  EXPECT_EQ(getlastfocus(), a);
  calls().clear();
  EXPECT_EQ(setfocus(b, 1), b) << "setting the focus it has";
  EXPECT_TRUE(calls().empty());
  // Passing nullptr takes the focus away: the old holder gets GM_FOCUS_OUT with lparam 0, as there
  // is no new one.
  EXPECT_EQ(setfocus(nullptr, 1), b);
  EXPECT_EQ(getfocus(), nullptr);
  EXPECT_EQ(of(GM_FOCUS_OUT).front(), "b.user:1");
  EXPECT_EQ(calls().front().lparam, 0);
  EXPECT_EQ(set_keyboardfocus("a"), 0);
  EXPECT_EQ(getfocus(), a);
}

TEST_F(Focus, AChangeAskedWhileTheFocusLeavesIsRefused) {
  setfocus(a, 1);
  xlog_setlevel(60);
  gui_object *asked = nullptr;
  // By the time a hears GM_FOCUS_OUT the focus is already promised to b. A request from inside
  // that message is turned down and returns b.
  guitest::on_call() = [&](const guitest::Call &c) {
    if (c.who == "a.user" && c.number == GM_FOCUS_OUT) asked = setfocus(screen, 1);
  };
  setfocus(b, 1);
  EXPECT_EQ(asked, b) << "the refused change returns the focus";
  EXPECT_EQ(getfocus(), b);
  // After a plain change from a to b, getlastfocus gives a; the refused request in between makes
  // it b.
  EXPECT_EQ(getlastfocus(), b);
  EXPECT_NE(logged().find("Refused for 'screen' (type=1): taken by 'b'"), std::string::npos) << logged();
  // GM_FOCUS_IN handlers may move it.
  guitest::on_call() = [&](const guitest::Call &c) {
    // The refusal covers the leaving half alone. Here b is asked for while a receives the focus,
    // and b ends up with it although the outer call named a.
    if (c.who == "a.user" && c.number == GM_FOCUS_IN) setfocus(b, 1);
  };
  setfocus(a, 1);
  EXPECT_EQ(getfocus(), b);
}

TEST_F(Focus, ElevenModalPhasesAndTheTwelfthIsReported) {
  std::vector<gui_object *> screens;
  for (int i = 0; i < 12; ++i) {
    std::string name = "m" + std::to_string(i);
    screens.push_back(win(GUI_SCREEN, name.c_str(), root, 5 * i, 300, 20, 20));
  }
  for (int i = 0; i < 11; ++i) {
    set_modal(screens[i]);
    EXPECT_EQ(is_in_modal_mode(), screens[i]) << i;
    // The first phase has nothing to save, so the index is 0; the eleventh has ten outer lists
    // stored, giving 10.
    EXPECT_EQ(modal_stor_index, i) << "a nested phase saves the outer list";
  }
  EXPECT_TRUE(testhooks::reports().empty());
  set_modal(screens[11]);
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "No more storage for modal stack.\nPerhaps some trouble will occure");
  EXPECT_EQ(testhooks::reports()[0].key, "MODAL_ERR");
  // The twelfth screen is not entered at all, so it needs no unset_modal of its own.
  EXPECT_EQ(is_modal_id(screens[11]), 0);
  EXPECT_EQ(is_in_modal_mode(), screens[10]) << "the current phase stays in force";
  unset_modal();
  EXPECT_EQ(is_in_modal_mode(), screens[9]) << "the outer phase comes back";
  EXPECT_EQ(is_modal_id(screens[10]), 0);
  // Together with the call above this makes eleven calls, one for each phase that was really
  // entered.
  for (int i = 9; i >= 0; --i) unset_modal();
  EXPECT_EQ(is_in_modal_mode(), nullptr);
  EXPECT_EQ(modal_stor_index, 0);
}

TEST_F(Focus, HidingEveryModalWindowEndsModalMode) {
  gui_object *m = win(GUI_SCREEN, "modal", root, 400, 10, 50, 50);
  set_modal(m);
  EXPECT_EQ(parent_id_modal(win(GUI_ZONE, "child", m, 1, 1, 5, 5)), -1);
  EXPECT_EQ(parent_id_modal(a), 0);
  EXPECT_EQ(can_accept_focus(a), 0);
  i_hide(m);
  // This query has to come before the check of modal_stack: is_in_modal_mode itself empties the
  // list when it finds no modal window visible.
  EXPECT_EQ(is_in_modal_mode(), nullptr);
  EXPECT_EQ(modal_stack, nullptr) << "the list is emptied by the test";
  EXPECT_EQ(can_accept_focus(a), -1);
}

// A key event record as the router leaves it: decoded character included.
gui_xevent key_record(int type, char c) {
  gui_xevent ev{};
  ev.event.type = type;
  ev.key_text[0] = c;
  return ev;
}

TEST_F(Focus, AcceleratorsOfChildScreensComeAfterThePlainChildren) {
  gui_object *inner = win(GUI_SCREEN, "inner", screen, 10, 100, 200, 80);
  gui_object *c = win(GUI_BUTTON, "c", inner, 5, 5, 40, 20);
  gui_object *d = win(GUI_BUTTON, "d", screen, 200, 10, 40, 20);
  d->flags &= ~OBJ_SENSITIVE;  // cannot take the focus: never asked
  (void)c;
  // The takers are procedures set to answer -1, and the search ends at the first such answer. With
  // b.class as taker c is never asked; with c.user the search goes through a and b first and stops
  // before c.class.
  struct Case {
    const char *what;
    std::vector<std::string> takers;
    int result;
    V asked;
  } cases[] = {
      {"a plain child takes it", {"b.class"}, -1, {"a.user", "a.class", "b.user", "b.class"}},
      {"only the child screen's button takes it",
       {"c.user"},
       -1,
       {"a.user", "a.class", "b.user", "b.class", "c.user"}},
      {"nobody", {}, 0, {"a.user", "a.class", "b.user", "b.class", "c.user", "c.class"}},
  };
  for (const Case &k : cases) {
    guitest::answers().clear();
    calls().clear();
    for (const auto &t : k.takers) guitest::answers()[t] = -1;
    gui_xevent ev = key_record(KeyRelease, 'x');
    EXPECT_EQ(accelerator_in_object(screen, &ev), k.result) << k.what;
    EXPECT_EQ(guitest::who(), k.asked) << k.what;
    for (const auto &call : calls()) {
      EXPECT_EQ(call.number, GM_ACCELERATOR);
      // The pointer is followed after the search has ended, so the accelerator record must outlive
      // the calls that received it.
      const auto *acc = reinterpret_cast<const gui_accelerator *>(call.lparam);
      EXPECT_EQ(acc->kind, 4);
      EXPECT_EQ(acc->character, 'x');
    }
  }
  // A press gives kind 2 where the releases above gave 4. No procedure is looked at here:
  // is_obj_accelerator leaves the record it filled in the global accelerator.
  gui_xevent press = key_record(KeyPress, 'q');
  is_obj_accelerator(a, &press);
  EXPECT_EQ(accelerator.kind, 2);
  EXPECT_EQ(accelerator.character, 'q');
}
}  // namespace
