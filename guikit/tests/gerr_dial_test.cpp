// The error dialog and the information pop-up under Xvfb: acknowledging, HELP, the
// failures reported while the dialog is up, xspace before and after start-up, the
// notice drawn before tamtam returns and hidden only once it may go.
#include <gtest/gtest.h>

#include <string>

#include "guikit/gbutton.h"
#include "guikit/gerr_dial.h"
#include "guikit/gfocus.h"
#include "guikit/ginf_dial.h"
#include "guikit/glabel.h"
#include "guikit/gprf.h"
#include "guikit/tests/gui_dialogs.h"
#include "runtime/hooks.h"

namespace {
// Fixture for the error dialog and the notice, both looked up by name at each use, so that a test
// can also see that none exists yet. error_dial and xspace may run their own loop until the user
// answers, so whatever has to happen while the dialog is up is queued beforehand with later(). The
// global can_display_errors is -1 when a failure may open the dialog and 0 when it may only be
// logged.
class ErrorTest : public guitest::Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    // The notice's time-out shortened as a preference file does it.
    ASSERT_EQ(init_prf(), -1);
    // 20 replaces the default time-out, so the tests that wait for the notice's timer stay short.
    ASSERT_EQ(gui_read_prf(tree.write("t.prf", "TIMEOUT TAMTAM 20\n").c_str()), -1);
    ASSERT_EQ(tamtam_timeout, 20);
  }
  void TearDown() override {
    // From here on a failure during the tear-down is only logged; a dialog opened now would wait
    // for an answer that nobody gives.
    can_display_errors = 0;
    Dialogs::TearDown();
  }
  // Gives null as long as no dialog has been created, which the tests of refused dialogs rely on.
  gui_error_dial *dialog() { return as_error_dial(name_to_object("error_window", 0)); }
  gui_inf_dial *popup() { return as_inf_dial(name_to_object("tamtam_window", 0)); }
  // Acknowledges the dialog from inside its loop with Return.
  void acknowledge_later() {
    later(0, [&] {
      key_over(&dialog()->header, XK_Return);
      return true;
    });
  }
};

TEST_F(ErrorTest, ReturnAcknowledgesAndFailuresShowAgain) {
  bool shown = false;
  // Queued before error_dial, which returns only after the acknowledgement. The findings are kept
  // in a variable and checked once the call is back.
  later(0, [&] {
    shown = viewable(&dialog()->header) && getfocus() == dialog()->ok_button && !can_display_errors;
    key_over(&dialog()->header, XK_Return);
    return true;
  });
  can_display_errors = -1;
  error_dial("Tape not found", "NO_TAPE");
  EXPECT_TRUE(shown);
  EXPECT_FALSE(viewable(&dialog()->header));
  // The flag was 0 while the dialog was up and must be set again afterwards, or later failures
  // would no longer be shown.
  EXPECT_EQ(can_display_errors, -1);
  EXPECT_EQ(is_in_modal_mode(), nullptr);
  EXPECT_STREQ(i_get_labelcont(dialog()->message), "Tape not found");
  EXPECT_STREQ(i_get_buttonlabel(dialog()->ok_button), "OK");
}

TEST_F(ErrorTest, RaisedInsideAFocusChangeTheDialogStillTakesTheFocus) {
  bool ok_focused = false;
  later(0, [&] {
    ok_focused = getfocus() == dialog()->ok_button;
    key_over(&dialog()->header, XK_Return);
    return true;
  });
  // Simulates an error raised from inside a focus change, where this guard is set. The dialog has
  // to get its focus all the same and then hand the guard back as it found it.
  is_in_set_focus = -1;
  error_dial("Failure during a focus change", "FOCUS");
  EXPECT_TRUE(ok_focused);
  EXPECT_EQ(is_in_set_focus, -1) << "the guard is the caller's again";
  // The guard is a global, so it is put back by hand before the next test.
  is_in_set_focus = 0;
}

TEST_F(ErrorTest, HelpPostsGmHelpAndTheDialogStays) {
  // Unlike error_dial, this returns with the dialog still up, and the answer comes later through
  // user_proc. The flag is already 0 at that point.
  gui_object *d = async_error("Tape not found", guitest::user_proc, "NO_TAPE");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(can_display_errors, 0);
  click(dialog()->help_button);
  ASSERT_TRUE(run_until([&] { return saw("error_window.user", GM_HELP); }));
  EXPECT_TRUE(viewable(d));
  // HELP is a message to the user procedure and not an answer, so the dialog remains until Escape
  // closes it with the answer 0.
  EXPECT_TRUE(answers_heard("error_window").empty());
  key_over(d, XK_Escape);
  ASSERT_TRUE(run_until([&] { return !answers_heard("error_window").empty(); }));
  EXPECT_EQ(answers_heard("error_window"), std::vector<int>{0});
  EXPECT_EQ(can_display_errors, -1);
}

TEST_F(ErrorTest, AFailureWhileTheDialogIsUpIsOnlyLogged) {
  int dialogs_seen = 0;
  later(0, [&] {
    ++dialogs_seen;
    // Called from within the first dialog's loop. Opening a second dialog here would nest the
    // loops and replace the text the user is reading, so the failure goes to the log and the label
    // keeps the first text.
    xspace("Second failure", "SECOND");
    key_over(&dialog()->header, XK_Return);
    return true;
  });
  can_display_errors = -1;
  xspace("First failure", "FIRST");
  EXPECT_EQ(dialogs_seen, 1);
  EXPECT_NE(logged().find("Second failure"), std::string::npos);
  EXPECT_STREQ(i_get_labelcont(dialog()->message), "First failure");
  // After the acknowledgement the next failure opens the dialog again.
  bool again = false;
  later(0, [&] {
    again = viewable(&dialog()->header);
    key_over(&dialog()->header, XK_Return);
    return true;
  });
  xspace("Third failure", "THIRD");
  EXPECT_TRUE(again);
  EXPECT_STREQ(i_get_labelcont(dialog()->message), "Third failure");
}

TEST_F(ErrorTest, XspaceBeforeTheEndOfStartUpOnlyLogs) {
  can_display_errors = 0;
  xspace("Early failure", "EARLY");
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_NE(logged().find("Early failure"), std::string::npos);
  ASSERT_EQ(testhooks::reports().size(), 1u);
}

TEST_F(ErrorTest, ANoticeLeftUpGoesOnceAnErrorIsShown) {
  tamtam("Loading...");
  ASSERT_NE(popup(), nullptr);
  ASSERT_TRUE(viewable(&popup()->header));
  // The dialog stays until the notice has gone.
  later(0, [&] {
    // Returning false keeps the action queued for another try. Return is pressed only once the
    // notice is hidden, so error_dial cannot come back before that; can_hide_tamtam is not called
    // here, and the error alone makes the notice go.
    if (viewable(&popup()->header)) return false;
    key_over(&dialog()->header, XK_Return);
    return true;
  });
  error_dial("Load failed", "LOAD");
  EXPECT_FALSE(viewable(&popup()->header));
}

TEST_F(ErrorTest, RefusedWithoutText) {
  EXPECT_EQ(async_error("", guitest::user_proc, "K"), nullptr);
  // A refused dialog must not leave the flag at 0, as no acknowledgement would ever set it again.
  EXPECT_EQ(can_display_errors, -1);
  // Without a top shell there is nothing to attach the dialog to, and error_dial has to return at
  // once without creating one or waiting.
  global_topshell = nullptr;
  can_display_errors = 0;
  error_dial("No shell", "K");
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(ErrorTest, TheErrorDialogAsDrawn) {
  gui_object *d = async_error("Tape not found", guitest::user_proc, "NO_TAPE");
  ASSERT_NE(d, nullptr);
  // The picture is taken only after the expose has been handled and the dialog has settled,
  // otherwise it could be half drawn.
  ASSERT_TRUE(run_until([&] { return saw("error_window.user", GM_EXPOSE) && quiet(); }));
  EXPECT_TRUE(xtest::window_matches(input, d->window, ref("error_dialog.ppm")));
}

// The pop-up.

TEST_F(ErrorTest, TamtamIsOnTheScreenWhenItReturns) {
  tamtam("Saving file...");
  gui_inf_dial *p = popup();
  ASSERT_NE(p, nullptr);
  // Read by the other connection with no loop pass: the notice is already drawn.
  XWindowAttributes a{};
  // No events are handled between tamtam and these readings, so tamtam itself must have mapped and
  // drawn the notice and sent the requests to the server. That matters to callers that start long
  // work right after it.
  ASSERT_TRUE(XGetWindowAttributes(input, p->header.window, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_TRUE(a.override_redirect);
  const xtest::Image img = xtest::grab(input, p->message->window);
  int dark = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) dark += img.at(x, y) == guitest::BLACK;
  // Counting dark pixels shows that there is text, and below that there is an image, without tying
  // the test to exact glyphs.
  EXPECT_GT(dark, 20);
  const xtest::Image sign = xtest::grab(input, p->image_box->window);
  int sign_dark = 0;
  for (int y = 0; y < sign.height; ++y)
    for (int x = 0; x < sign.width; ++x) sign_dark += sign.at(x, y) == guitest::BLACK;
  EXPECT_GT(sign_dark, 20);
  char *title = nullptr;
  ASSERT_TRUE(XFetchName(input, p->header.window, &title));
  EXPECT_STREQ(title, "Information");
  XFree(title);
}

// Hiding takes two things: the time-out has passed and can_hide_tamtam has been called. When the
// timer has already run out, the call arms it again, and the notice goes at that tick and not at
// once.
TEST_F(ErrorTest, TheNoticeStaysUntilItMayGo) {
  tamtam("Loading...");
  gui_object *p = &popup()->header;
  // Its own timer passes without hiding it.
  ASSERT_TRUE(run_until([&] { return !timer_armed(p, TAMTAM_TIMER); }));
  EXPECT_TRUE(viewable(p));
  can_hide_tamtam();
  EXPECT_TRUE(timer_armed(p, TAMTAM_TIMER));
  ASSERT_TRUE(run_until([&] { return !viewable(p); }));
}

TEST_F(ErrorTest, TheSameTextAgainKeepsTheNoticeUp) {
  tamtam("Loading...");
  gui_object *p = &popup()->header;
  can_hide_tamtam();
  // Showing the same text again withdraws the permission given just before, so the timer runs out
  // and the notice stays.
  tamtam("Loading...");
  ASSERT_TRUE(run_until([&] { return !timer_armed(p, TAMTAM_TIMER); }));
  EXPECT_TRUE(viewable(p));
  // Another text is laid out anew and shown.
  const int narrow = p->width;
  tamtam("Loading a much longer list of tapes...");
  EXPECT_GT(p->width, narrow);
  EXPECT_TRUE(viewable(p));
}

TEST_F(ErrorTest, CanHideTamtamBeforeAnyNoticeDoesNothing) {
  can_hide_tamtam();
  EXPECT_EQ(popup(), nullptr);
  // An empty text creates no pop-up, just as can_hide_tamtam creates none when there is no notice
  // to hide.
  tamtam("");
  EXPECT_EQ(popup(), nullptr);
}
}  // namespace
