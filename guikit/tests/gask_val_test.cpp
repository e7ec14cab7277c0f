// The value and password prompts under Xvfb over the toolkit's own resource file:
// cancelling and accepting, the check of the typed text, answers cut to the
// caller's room, and nothing of a typed password left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guikit/gask_val.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gmenu.h"
#include "guikit/gnameops.h"
#include "guikit/grsc.h"
#include "guikit/gzone.h"
#include "guikit/tests/gui_dialogs.h"
#include "runtime/log.h"

namespace {
// Drives the value prompt and the password prompt with synthetic keys while ask_value or
// ask_password runs its own loop. A test first queues steps with script, whose callback runs
// inside that loop, then makes the call and checks its answer (-1 accepted, 0 cancelled or not
// opened), the caller's buffer and the texts that check recorded in this shared list. SetUp starts
// the toolkit's modules, reads in both prompts and empties the list last, so a test sees only its
// own texts.
std::vector<std::string> &checked() {
  static std::vector<std::string> v;
  return v;
}
// Accepts anything but "bad".
int check(int ref, const char *text) {
  // Keeps the reference beside the text, so a test also sees that ask_value handed its first
  // argument on: "bad" typed under reference 7 is recorded as "7:bad".
  checked().push_back(std::to_string(ref) + ":" + text);
  // Zero refuses the text and keeps the prompt open; strcmp gives 0 for "bad" only, so other texts
  // return 1.
  return std::strcmp(text, "bad") != 0;
}

class PromptTest : public guitest::Dialogs {
 protected:
  void SetUp() override {
    main_width = 500;
    main_height = 300;
    Dialogs::SetUp();
    xlog_setlevel(80);
    // The init calls here and read_prompts answer -1 for success, while add_attr_entry answers 0,
    // so the two kinds of assertion must not be swapped.
    ASSERT_EQ(init_rsc(), -1);
    // Entries go to the section opened last and are numbered from 0 within it, so add_section has
    // to come before its entries.
    add_section("ZONE");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(1, "CURSOR", "black", "#ffffff", "fixed", 0, 0), 0);
    for (const char *section : {"MENU", "TITLE"}) {
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
                0);
    }
    ASSERT_EQ(init_menus(), -1);
    ASSERT_EQ(init_zone(), -1);
    ASSERT_EQ(init_askval(), -1);
    ASSERT_EQ(init_askpswd(), -1);
    // A resource file without the expected markers also stops the test here, since read_prompts
    // then returns 0.
    ASSERT_EQ(read_prompts(), -1) << ::testing::PrintToString(testhooks::keyed_texts());
    checked().clear();
    testhooks::clear();
  }
  static gui_object *obj(const char *name) { return name_to_object(name, 0); }
  // The prompts' blocks of the toolkit's resource file, read alone.
  int read_prompts() {
    std::ifstream in(OKU_SOURCE_DIR "/guikit/data/gui.rsc");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const std::size_t from = text.find("# The value prompt and the password prompt");
    const std::size_t last = text.find("NAME askpswdsc");
    // Zero reads as a failed load in SetUp; without this test the npos of a missing marker would
    // be used as an offset below.
    if (from == std::string::npos || last == std::string::npos) return 0;
    // The cut ends with the first closing brace alone on its line after the password screen's
    // name. The pattern has 3 characters, hence to + 3: with from 100 and to 400, the 303
    // characters 100 to 402 are kept, the last being the newline after the brace.
    const std::size_t to = text.find("\n}\n", last);
    const std::string path = tree.write("prompts.rsc", text.substr(from, to + 3 - from));
    return read_rsc_file(path.c_str(), 0);
  }
  // Types the text into the zone, then Return.
  void type_in(const char *zone, const std::string &text) {
    gui_object *z = obj(zone);
    // The toolkit draws on dpy and the keys go through input, two connections with no order
    // between them; waiting here makes the server handle the toolkit's requests before the pointer
    // moves.
    XSync(dpy, False);
    xtest::move_into(input, z->window, 2, 2);
    // The keysyms of printable ASCII equal their character codes, so the cast is enough for
    // letters and digits. An empty text sends Return alone.
    for (char c : text) xtest::tap(input, static_cast<KeySym>(c));
    xtest::tap(input, XK_Return);
  }
  // Runs the steps in turn from inside the prompt's loop, each once the previous
  // one is done and the zone it names has the focus.
  struct Step {
    const char *zone;  // waits until this zone has the focus
    std::function<void()> act;
  };
  void script(std::vector<Step> steps) {
    // Shared storage, because script returns before the prompt opens and the callback is called
    // again later on the same list.
    auto left = std::make_shared<std::vector<Step>>(std::move(steps));
    later(0, [this, left] {
      if (left->empty()) return true;
      gui_object *z = obj(left->front().zone);
      // Returning false keeps the callback waiting. Focus alone is not enough: the zone must also
      // be viewable before synthetic input is sent to it.
      if (!z || getfocus() != z || !viewable(z)) return false;
      // Copied and taken off the list before it runs, as the erase destroys the list's own
      // element. One step at most runs per call, so the prompt's loop gets to handle the typed
      // keys before the next step looks at their effect.
      Step s = left->front();
      left->erase(left->begin());
      s.act();
      return left->empty();
    });
  }
};

TEST_F(PromptTest, CancelLeavesTheDefaultEvenFromTheResultBuffer) {
  char result[64] = "/var/tapes";
  script({{"askval_zone", [&] {
             EXPECT_STREQ(get_zonecont("askval_zone"), "/var/tapes");
             EXPECT_STREQ(get_zonecont("askval_label"), "Where?");
             // Changes the zone before Escape, so that an edited text leaking into the result
             // would show as "/var/tape".
             key_over(obj("askval_zone"), XK_BackSpace);
             key_over(obj("askval_zone"), XK_Escape);
           }}});
  // One buffer serves as default and as result: had the call emptied its result before copying the
  // default, the zone would have come up empty.
  EXPECT_EQ(ask_value(7, "Where?", result, check, result, sizeof result, "WHERE"), 0);
  EXPECT_STREQ(result, "/var/tapes");
  EXPECT_TRUE(checked().empty());
}

TEST_F(PromptTest, AnEmptiedZoneIsAcceptedWithoutCheck) {
  char result[64] = "x";
  script({{"askval_zone", [&] {
             set_zonecont("askval_zone", "");
             type_in("askval_zone", "");
           }}});
  // The result held "x" and the default is "/tmp", so an empty string can only come from the
  // emptied zone: the default is not put back for it.
  EXPECT_EQ(ask_value(7, "Where?", "/tmp", check, result, sizeof result, nullptr), -1);
  EXPECT_STREQ(result, "");
  EXPECT_TRUE(checked().empty());
}

TEST_F(PromptTest, ARefusedTextKeepsThePromptOpen) {
  char result[64] = "";
  script({{"askval_zone",
           [&] {
             set_zonecont("askval_zone", "");
             type_in("askval_zone", "bad");
           }},
          {"askval_zone", [&] {
             // Refused, Return did not close it: the operator tries again.
             EXPECT_TRUE(viewable(obj("askvalsc")));
             EXPECT_EQ(checked(), std::vector<std::string>{"7:bad"});
             // Typing adds to what the zone holds, so the refused "bad" is cleared first;
             // otherwise "good" would be typed beside it.
             set_zonecont("askval_zone", "");
             type_in("askval_zone", "good");
           }}});
  EXPECT_EQ(ask_value(7, "Where?", "", check, result, sizeof result, nullptr), -1);
  EXPECT_STREQ(result, "good");
  EXPECT_EQ(checked().back(), "7:good");
}

// A click on the window under the prompt and keys that follow the answer's Return at
// once (read in one batch with it): the prompt's end gives the focus back where the
// prompt found it only when the operator has not put it elsewhere meanwhile, so the
// keys typed after that click, and those still to come, land where they clicked.
TEST_F(PromptTest, WhatFollowsTheAnswerAtOnceGoesWhereTheOperatorClicked) {
  gui_object *first = zone("first_zone", main_screen, 10, 10, 200),
             *second = zone("second_zone", main_screen, 10, 270, 200);
  ASSERT_TRUE(first && second);
  // Gives the prompt a focus to return to, which the click on the second zone must override.
  setfocus(first, 1);
  char result[16] = "";
  script({{"askval_zone", [&] {
             set_zonecont("askval_zone", "");
             type_in("askval_zone", "v");
             xtest::move_into(input, second->window, 5, 5);
             xtest::click(input, 1);
             for (char c : std::string("xy")) xtest::tap(input, static_cast<KeySym>(c));
             // Pushes the Return, the click and both letters to the server before the step hands
             // control back to the loop, so they wait there together.
             XSync(input, False);
           }}});
  EXPECT_EQ(ask_value(7, "Where?", "", nullptr, result, sizeof result, nullptr), -1);
  EXPECT_STREQ(result, "v");
  // Handles what is still queued once the prompt has closed; the limit of 100 rounds turns an
  // endless stream into a failed check instead of a hang.
  for (int i = 0; i < 100 && !quiet(); ++i) flush_all_guimsg();
  EXPECT_EQ(getfocus(), second);
  EXPECT_STREQ(get_zonecont("second_zone"), "xy");
  const char *left = get_zonecont("first_zone");
  EXPECT_TRUE(!left || !*left) << "the first zone took " << left;
}

TEST_F(PromptTest, TheAnswerIsCutToTheCallersRoom) {
  char result[4] = "";
  script({{"askval_zone", [&] { type_in("askval_zone", ""); }}});
  // The size counts the terminating zero: 4 bytes leave room for "abc" of "abcdef".
  EXPECT_EQ(ask_value(1, "Name?", "abcdef", nullptr, result, sizeof result, nullptr), -1);
  EXPECT_STREQ(result, "abc");
  // Without a result buffer the call answers 0 at once. No step is queued here to close a prompt,
  // so it must not wait for the operator.
  EXPECT_EQ(ask_value(1, "Name?", "x", nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(PromptTest, ThePasswordWithoutLoginAndNothingLeftBehind) {
  char password[64] = "previous";
  // Even with no login buffer the login zone takes the focus first, and Return in it leads on to
  // the password zone.
  script({{"asklogin_zone",
           [&] {
             EXPECT_EQ(get_zonecont("asklogin_zone"), nullptr);
             // The given password is shown, and the caller's buffer emptied meanwhile.
             EXPECT_STREQ(get_zonecont("askpswd_zone"), "previous");
             EXPECT_STREQ(password, "");
             type_in("asklogin_zone", "");
           }},
          {"askpswd_zone", [&] {
             set_zonecont("askpswd_zone", "");
             type_in("askpswd_zone", "s3cr3t");
           }}});
  // A null login with size 0 asks for the password only; the accepted text still has to reach the
  // caller although the prompt's own copies are wiped.
  EXPECT_EQ(ask_password(0, "Password screen", "Please enter password", nullptr, 0, password, sizeof password,
                         "ENTER_PASSWD"),
            -1);
  EXPECT_STREQ(password, "s3cr3t");
  EXPECT_EQ(askpswd_buffers_wiped(), -1);
  // A zone keeps its current text and the one before it, so both are searched for the start of the
  // password.
  gui_zone *z = as_zone(obj("askpswd_zone"));
  for (const char *kept : {z->text, z->previous_text})
    EXPECT_TRUE(!kept || !std::strstr(kept, "s3cr")) << kept;
  const std::string log = logged();
  EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
  // The inner part alone is searched too, to catch a logged fragment that lacks the first or last
  // character.
  EXPECT_EQ(log.find("3cr3"), std::string::npos);
}

TEST_F(PromptTest, TheLoginAndPasswordAccepted) {
  char login[8] = "bob", password[5] = "";
  script({{"asklogin_zone",
           [&] {
             EXPECT_STREQ(get_zonecont("asklogin_zone"), "bob");
             type_in("asklogin_zone", "by");
           }},
          {"askpswd_zone", [&] { type_in("askpswd_zone", "longword"); }}});
  // "by" typed after the given "bob" makes "bobby", which fits in 8 bytes; "longword" is cut to
  // the 4 characters that 5 bytes can hold.
  EXPECT_EQ(ask_password(0, "Log in", "Who?", login, sizeof login, password, sizeof password, nullptr), -1);
  EXPECT_STREQ(login, "bobby");
  EXPECT_STREQ(password, "long");
  EXPECT_EQ(askpswd_buffers_wiped(), -1);
}

TEST_F(PromptTest, CancellingThePasswordEmptiesItAndKeepsTheLogin) {
  char login[8] = "bob", password[16] = "old";
  script({{"asklogin_zone",
           [&] {
             // Moves the focus by code rather than with Return, so the login zone is left without
             // being accepted.
             setfocus(obj("askpswd_zone"), 1);
           }},
          {"askpswd_zone", [&] {
             XSync(dpy, False);
             xtest::move_into(input, obj("askpswd_zone")->window, 2, 2);
             for (char c : std::string("typed")) xtest::tap(input, static_cast<KeySym>(c));
             // Closes through the window manager with the text typed but no Return given, a way to
             // cancel other than Escape.
             wm_close(find_top_shell(obj("askpswdsc")));
           }}});
  EXPECT_EQ(ask_password(0, "Log in", "Who?", login, sizeof login, password, sizeof password, nullptr), 0);
  // Unlike a cancelled ask_value, which leaves the default, a cancelled password empties the
  // buffer: neither "old" nor "typed" stays.
  EXPECT_STREQ(password, "");
  EXPECT_STREQ(login, "bob");
  EXPECT_EQ(askpswd_buffers_wiped(), -1);
  gui_zone *z = as_zone(obj("askpswd_zone"));
  for (const char *kept : {z->text, z->previous_text}) EXPECT_TRUE(!kept || !std::strstr(kept, "typ")) << kept;
  EXPECT_EQ(ask_password(0, "Log in", "Who?", login, sizeof login, nullptr, 0, nullptr), 0);
}

TEST_F(PromptTest, HelpWithoutTokenIsConsumed) {
  char result[8] = "";
  int help_answer = 0;
  script({{"askval_zone", [&] {
             // Sent directly to get the screen's answer; the variable starts at 0, so -1 shows
             // that the message was taken although the prompt was given no token.
             help_answer = send_msg(GM_HELP, obj("askvalsc"), obj("askvalsc"), 0, 0);
             key_over(obj("askval_zone"), XK_Escape);
           }}});
  EXPECT_EQ(ask_value(0, "Value?", "v", nullptr, result, sizeof result, nullptr), 0);
  EXPECT_EQ(help_answer, -1);
}

TEST_F(PromptTest, AMissingScreenCancels) {
  gui_object *s = obj("askvalsc");
  char result[8] = "old";
  consolehooks::validate_answer() = 0;
  EXPECT_EQ(ask_value(0, "Value?", result, nullptr, result, sizeof result, nullptr), 0);
  // A prompt that cannot open empties the result, even here where the default is that same buffer;
  // cancelling an open one keeps the default.
  EXPECT_STREQ(result, "");
  char password[8] = "pw";
  EXPECT_EQ(ask_password(0, "T", "P", nullptr, 0, password, sizeof password, nullptr), 0);
  EXPECT_STREQ(password, "");
  // The object was found before the calls, so the name itself is declared; what differs in this
  // test is the hook's answer of 0.
  EXPECT_NE(s, nullptr);
}
}  // namespace
