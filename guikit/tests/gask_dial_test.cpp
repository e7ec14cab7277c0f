// The yes/no question under Xvfb: the answers by key, click and window close, the
// focus cycle through its three buttons, HELP keeping it open and modal, its size
// and place over the shell, its look, and the question before any shell.
#include <gtest/gtest.h>

#include <string>

#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gfocus.h"
#include "guikit/gimbox.h"
#include "guikit/glabel.h"
#include "guikit/tests/gui_dialogs.h"
#include "runtime/plist.h"

namespace {
// Adds access to the question window and its recorded answers to the common dialog fixture. The
// tests work with one dialog object, which later questions use again.
class AskokTest : public guitest::Dialogs {
 protected:
  // Looked up by name at each call, because a blocking question hands no pointer to the test and
  // the object may not exist before the first question.
  gui_askok_dial *dialog() { return as_askok_dial(name_to_object("askok_window", 0)); }
  // An open question whose answers the recording user procedure hears.
  gui_askok_dial *ask(const char *text = "Remove the tape?") {
    gui_object *d = async_askok(text, guitest::user_proc, "REMOVE_TAPE");
    EXPECT_NE(d, nullptr);
    return as_askok_dial(d);
  }
  bool answered() { return !answers_heard("askok_window").empty(); }
};

TEST_F(AskokTest, ReturnOnAFreshQuestionAnswersNo) {
  // gui_askok returns only with the answer, so the key press has to be queued before the call.
  later(0, [&] {
    key_over(&dialog()->header, XK_Return);
    return true;
  });
  EXPECT_EQ(gui_askok("Remove the tape?", "REMOVE_TAPE"), 0);
  EXPECT_FALSE(viewable(&dialog()->header));
  EXPECT_EQ(is_in_modal_mode(), nullptr);
}

TEST_F(AskokTest, ClickOnYesAnswers65535AndGivesTheFocusBack) {
  gui_object *before = getfocus();
  later(0, [&] {
    click(dialog()->yes_button);
    return true;
  });
  EXPECT_EQ(gui_askok("Remove the tape?", "REMOVE_TAPE"), 65535);
  EXPECT_EQ(getfocus(), before);
}

TEST_F(AskokTest, EscapeF3AndTheWindowsCloseAnswerNo) {
  // NoSymbol stands for the close request of the window manager, which goes through wm_close
  // instead of a key.
  for (KeySym sym : {KeySym{XK_Escape}, KeySym{XK_F3}, KeySym{NoSymbol}}) {
    SCOPED_TRACE(sym);
    // Without this the answer of the previous round would satisfy answered() at once.
    guitest::calls().clear();
    gui_askok_dial *d = ask();
    ASSERT_NE(d, nullptr);
    if (sym == NoSymbol) {
      wm_close(&d->header);
    } else {
      key_over(&d->header, sym);
    }
    ASSERT_TRUE(run_until([&] { return answered(); }));
    // Comparing the whole list also proves that the answer is reported just once.
    EXPECT_EQ(answers_heard("askok_window"), std::vector<int>{0});
    EXPECT_FALSE(viewable(&d->header));
  }
}

TEST_F(AskokTest, AsyncAnswerReachesTheUserProcedureAsGmYesNo) {
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(viewable(&d->header));
  EXPECT_EQ(getfocus(), d->no_button);
  click(d->yes_button);
  ASSERT_TRUE(run_until([&] { return answered(); }));
  EXPECT_EQ(answers_heard("askok_window"), std::vector<int>{65535});
  // The next question hears its own procedure's answer.
  EXPECT_EQ(async_askok("Again?", nullptr, nullptr), &d->header);
  EXPECT_EQ(d->header.user_proc, nullptr);
}

TEST_F(AskokTest, HelpKeepsTheQuestionOpenAndModal) {
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  // The test makes the asynchronous question modal itself and ends that state at its end.
  set_modal(&d->header);
  click(d->help_button);
  ASSERT_TRUE(run_until([&] { return saw("askok_window.user", GM_HELP); }));
  EXPECT_TRUE(viewable(&d->header));
  EXPECT_FALSE(answered());
  // A click outside the question is refused.
  guitest::calls().clear();
  // The refused click is reported as GM_ILL_BUTPRESS; the calls were cleared before, so the
  // message can only come from here.
  click(main_screen);
  ASSERT_TRUE(run_until([&] {
    for (const guitest::Call &c : guitest::calls())
      if (c.number == GM_ILL_BUTPRESS) return true;
    return false;
  }));
  EXPECT_TRUE(viewable(&d->header));
  EXPECT_FALSE(answered());
  unset_modal();
}

TEST_F(AskokTest, ArrowsAndTabsCycleThroughTheButtons) {
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  // The focus starts on No, and the order is Yes, No, Help with wrapping at both ends: three steps
  // to the right go to Help, Yes and back to No.
  struct Step {
    KeySym sym;
    bool shift;
    gui_object *then;
  } steps[] = {
      {XK_Right, false, d->help_button}, {XK_Right, false, d->yes_button}, {XK_Right, false, d->no_button},
      {XK_Left, false, d->yes_button},   {XK_Tab, false, d->no_button},    {XK_Tab, false, d->help_button},
      {XK_Tab, true, d->no_button},
  };
  for (const Step &s : steps) {
    // Input is sent over a connection of its own, so what was requested on dpy must have reached
    // the server first.
    XSync(dpy, False);
    xtest::move_into(input, d->header.window, 1, 1);
    if (s.shift) xtest::key(input, XK_Shift_L, true);
    xtest::tap(input, s.sym);
    if (s.shift) xtest::key(input, XK_Shift_L, false);
    // The focus changes only when the event is handled, so each step waits before the next key is
    // sent.
    ASSERT_TRUE(run_until([&] { return getfocus() == s.then; })) << s.then->name;
  }
  EXPECT_FALSE(answered());
}

TEST_F(AskokTest, LayoutFollowsTheTextAndStaysOnTheScreen) {
  gui_askok_dial *d = ask("?");
  ASSERT_NE(d, nullptr);
  // The spacing unit of the layout. The buttons start at 16 plus the height of the message, and 12
  // pixels remain below them.
  const int s = 2;
  gui_object *o = &d->header;
  EXPECT_GE(o->width, 50 + 8 * s);
  // Three buttons of one size on one line under the separator, inside the dialog.
  gui_object *b[] = {d->yes_button, d->no_button, d->help_button};
  for (gui_object *x : b) {
    EXPECT_EQ(x->width, b[0]->width);
    EXPECT_EQ(x->y, b[0]->y);
    EXPECT_GE(x->x, 0);
    EXPECT_LE(x->x + x->width, o->width);
  }
  EXPECT_LT(b[0]->x, b[1]->x);
  EXPECT_LT(b[1]->x, b[2]->x);
  EXPECT_EQ(b[0]->y, 8 * s + d->message->height);
  EXPECT_EQ(o->height, 14 * s + d->message->height + b[0]->height);
  // The image box holds the 26 x 26 sign at 4s + m.
  EXPECT_EQ(d->image_box->width, 26);
  EXPECT_EQ(d->image_box->y, 4 * s);
  // Centred on the main shell (304 x 204) where it is on the screen.
  XSync(dpy, False);
  int sx = 0, sy = 0;
  Window child = 0;
  XTranslateCoordinates(input, main_shell->window, DefaultRootWindow(input), 0, 0, &sx, &sy, &child);
  // The middle of the shell, 152 pixels right and 102 down from its corner, is the middle of the
  // dialog.
  EXPECT_EQ(o->x, sx + 304 / 2 - o->width / 2);
  EXPECT_EQ(o->y, sy + 204 / 2 - o->height / 2);
  // Wider than its shell: placed at 0.
  gui_askok_dial *wide = ask(std::string(80, 'W').c_str());
  ASSERT_NE(wide, nullptr);
  // The pointer o is still good here, since the second question uses the same object and only
  // resizes it.
  EXPECT_GT(o->width, 304);
  EXPECT_EQ(o->x, 0);
  XSync(dpy, False);
  XWindowAttributes a{};
  // Asks the server as well, because the fields of the object alone would not show that the window
  // really moved.
  XGetWindowAttributes(input, o->window, &a);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.width, o->width);
}

TEST_F(AskokTest, ABurstOfResizesKeepsTheLastGeometry) {
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  XSync(dpy, False);
  // All three sizes are sent before the dialog handles any of them. Acting on an older event last
  // would leave a width of 300 or 320.
  for (int w : {300, 320, 340}) XResizeWindow(input, d->header.window, static_cast<unsigned>(w), 90);
  XSync(input, False);
  ASSERT_TRUE(run_until([&] { return d->header.width == 340; }));
  EXPECT_EQ(d->header.height, 90);
  EXPECT_FALSE(answered());
}

TEST_F(AskokTest, TheLetterOfAWordAnswers) {
  // The "&" marks the letter that answers and is not shown: "&Yes" appears as "Yes" and reacts to
  // y. The words must be in the list before the question is asked.
  for (auto [name, word] : {std::pair{"YES", "&Yes"}, {"NO", "&No"}})
    xmodaddprop(xlefind(get_list_struct("listynoh", 0), name, "NAME"), "UNAME", word);
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(i_get_buttonlabel(d->yes_button), "Yes");
  key_over(&d->header, XK_y);
  ASSERT_TRUE(run_until([&] { return answered(); }));
  EXPECT_EQ(answers_heard("askok_window"), std::vector<int>{65535});
}

TEST_F(AskokTest, TitleInstanceAndFixedSize) {
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  XSync(dpy, False);
  char *title = nullptr;
  ASSERT_TRUE(XFetchName(input, d->header.window, &title));
  EXPECT_STREQ(title, "Question");
  XFree(title);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(input, d->header.window, &hint));
  EXPECT_STREQ(hint.res_name, "GUI");
  XFree(hint.res_name);
  XFree(hint.res_class);
  XSizeHints size{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(input, d->header.window, &size, &supplied));
  // Equal smallest and largest sizes tell the window manager that the window cannot be resized.
  EXPECT_EQ(size.min_width, d->header.width);
  EXPECT_EQ(size.max_width, d->header.width);
  EXPECT_EQ(size.min_height, d->header.height);
  EXPECT_EQ(size.max_height, d->header.height);
  Window for_shell = 0;
  ASSERT_TRUE(XGetTransientForHint(input, d->header.window, &for_shell));
  EXPECT_EQ(for_shell, main_shell->window);
  EXPECT_STREQ(i_get_buttonlabel(d->yes_button), "Yes");
  EXPECT_STREQ(i_get_labelcont(d->message), "Remove the tape?");
}

TEST_F(AskokTest, WordsFallBackToTheElementNames) {
  // With the list emptied there are no words to look up, so the buttons show the names themselves.
  gui_razlist("listynoh");
  gui_askok_dial *d = ask();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(i_get_buttonlabel(d->yes_button), "YES");
  EXPECT_STREQ(i_get_buttonlabel(d->no_button), "NO");
  EXPECT_STREQ(i_get_buttonlabel(d->help_button), "HELP");
}

TEST_F(AskokTest, TheQuestionAsDrawn) {
  gui_askok_dial *d = ask("Overwrite the label?");
  ASSERT_NE(d, nullptr);
  // The picture is compared only after the expose has been handled and nothing more is pending;
  // otherwise a half-drawn window could be read.
  ASSERT_TRUE(run_until([&] { return saw("askok_window.user", GM_EXPOSE) && quiet(); }));
  EXPECT_TRUE(xtest::window_matches(input, d->header.window, ref("askok_dialog.ppm")));
}

TEST_F(AskokTest, RefusedWithoutTextOrShell) {
  EXPECT_EQ(async_askok("", guitest::user_proc, nullptr), nullptr);
  EXPECT_EQ(async_askok(nullptr, guitest::user_proc, nullptr), nullptr);
  // Without a shell the blocking question must answer No at once instead of waiting, and no dialog
  // object may have been created by any of these calls.
  global_topshell = nullptr;
  EXPECT_EQ(gui_askok("Quit?", nullptr), 0);
  EXPECT_EQ(name_to_object("askok_window", 0), nullptr);
}
}  // namespace

namespace {
// Kept outside the test because the user procedure is a plain function and cannot capture local
// state.
int asked = 0;
int ask_on_release(gui_object *, int msg, gui_object *, gui_object *, unsigned short wparam, intptr_t) {
  if (msg != GM_BUTTON || !(wparam & 32)) return 0;
  // Counted before the question blocks, so the number already includes a question that is still
  // open.
  ++asked;
  gui_askok("Again?", nullptr);
  return -1;
}
TEST_F(AskokTest, TheButtonThatAskedCanAskAgain) {
  gui_object *b = declare_button("asker", main_screen, 20, 20, 80, 30, -1);
  ASSERT_NE(b, nullptr);
  add_child_to_screen(main_screen, b, -1);
  i_change_buttonlabel(b, "Ask");
  b->user_proc = ask_on_release;
  i_show(b);
  for (int round = 1; round <= 2; ++round) {
    later(0, [&] {
      // Returning false makes the action run again later, until the question opened by the click
      // is visible and can take the key.
      if (!dialog() || !viewable(&dialog()->header)) return false;
      key_over(&dialog()->header, XK_Return);
      return true;
    });
    click(b);
    // Waits for the question to close too, as the second click must reach the button and not be
    // refused by an open question.
    ASSERT_TRUE(run_until([&] { return asked == round && !viewable(&dialog()->header); })) << round;
  }
}
}  // namespace
