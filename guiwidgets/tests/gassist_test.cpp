// The assistant under Xvfb: a table of three steps whose hooks record their calls,
// driven by clicks on the frame's buttons through XTest. The hooks' steps and modes
// for start, Next, Next and Finish; the buttons' states and labels; a step with an
// invalid zone; the first-initialisation hook once per step; an after hook that
// jumps; refusing hooks; the history; and the item function's errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/gassist.h"
#include "guikit/gbutton.h"
#include "guikit/g_geom.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/tests/toolkit_screens.h"
#include "guikit/gimbox.h"
#include "guikit/glist.h"
#include "guikit/tests/image_samples.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "testsupport/console_hooks_rec.h"

namespace {

// What the hooks were called with, as "before <step> <mode>" and "after <step> <mode>".
std::vector<std::string> hook_calls;
// The answers of the hooks by step: -1 refuses; an after hook's -2 means "the next
// step".
int before_answer[3], after_answer[3];
// The zone of the first step refuses its text while this is set.
bool first_zone_invalid = false;

int before_hook(assist_step *, int index, int mode) {
  hook_calls.push_back("before " + std::to_string(index) + " " + std::to_string(mode));
  return before_answer[index];
}
int after_hook(assist_step *, int index, int mode) {
  hook_calls.push_back("after " + std::to_string(index) + " " + std::to_string(mode));
  return after_answer[index] == -2 ? index + 1 : after_answer[index];
}

// The step screens' window procedure: OK and Escape go to the frame, which moves.
int step_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg == GM_OK || msg == GM_ABORT) {
    post_msg(msg, obj, name_to_object("assist_win", 0), 0, 0);
    return -1;
  }
  return 0;
}

int first_zone_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg == GM_ZONE_VERIFY && first_zone_invalid) zone_is_notok("t_zone0");
  return 0;
}

assist_step steps[] = {
    {"t_step0", "First", before_hook, after_hook, "t_picture", nullptr},
    {"t_step1", "Second", before_hook, after_hook, nullptr, nullptr},
    {"t_step2", "Third", before_hook, after_hook, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

class AssistTest : public widgettest::ToolkitScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    hook_calls.clear();
    for (int i = 0; i < 3; ++i) {
      before_answer[i] = 0;
      after_answer[i] = -2;
    }
    first_zone_invalid = false;
    add_func("t_zone0_proc", first_zone_proc);
    std::string rsc;
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      rsc += "ZONE { NAME t_zone" + n + " POSITION 2 2 10 }\n";
      rsc += "SCREEN { NAME t_step" + n + " POSITION 0 0 30 10 TITLE \"Step " + n + "\" ZONE t_zone" + n + " }\n";
    }
    read_rsc_text("steps.rsc", rsc);
    images = tree.path("images");
    pathimage = images.data();
    tree.write("images/t_picture.xpm", imgtest::plain_xpm(20, 30, "#ff0000"));
    ASSERT_EQ(add_assist("t_assist", steps, "Test - ", step_proc), -1);
    make_path_list();
    make_main(200, 100);
    consolehooks::calls().clear();
  }

  // The item function as a menu item runs it: "assist <name>".
  int start(const char *name = "t_assist") {
    char *words[] = {const_cast<char *>("assist"), const_cast<char *>(name), nullptr};
    return assist(nullptr, "t_item", 2, words);
  }
  gui_object *obj(const char *name) { return name_to_object(name, 0); }
  bool shown(const char *name) {
    gui_object *o = obj(name);
    return o && o->display && (o->flags & OBJ_SHOWN);
  }
  bool is_sensitive(const char *name) {
    gui_object *o = obj(name);
    return o && (o->flags & OBJ_SENSITIVE);
  }
  std::string label(const char *name) {
    const char *l = i_get_buttonlabel(obj(name));
    return l ? l : "";
  }
  // Clicks the button and runs the loop until the hooks were called that many
  // times in all (or the bound runs out).
  void press(const char *button, size_t calls_after) {
    ASSERT_TRUE(is_sensitive(button)) << button;
    click_on(obj(button));
    EXPECT_TRUE(run_until([&] { return hook_calls.size() >= calls_after; })) << button;
    EXPECT_TRUE(settle_queue());
  }
  // Back, Next and Cancel as the step shows them: sensitive ones in capitals.
  std::string buttons() {
    std::string out;
    for (const char *b : {"assist_b1", "assist_b2", "assist_b3"}) {
      std::string l = label(b);
      out += (is_sensitive(b) ? "+" : "-") + l + " ";
    }
    return out;
  }
  std::vector<std::string> calls(std::initializer_list<const char *> l) { return {l.begin(), l.end()}; }
  std::string images;
};

TEST_F(AssistTest, StartNextNextFinishCallTheHooksWithTheirModes) {
  ASSERT_EQ(start(), -1);
  EXPECT_TRUE(shown("assist_win"));
  EXPECT_TRUE(shown("t_step0"));
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5"}));
  EXPECT_STREQ(get_screen_title("assist_win"), "Test - First");
  // The step's picture in the frame's image box, at assist_p1 (column 1, line 3 of
  // the grid, inside the frame's border of 2 pixels).
  gui_imbox *box = as_imbox(obj("assist_image"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->image, nullptr);
  EXPECT_EQ(box->header.parent, obj("assist_win"));
  EXPECT_EQ(box->header.x, 1 * 9 + 2);
  EXPECT_EQ(box->header.y, 3 * 12 + 2);
  EXPECT_EQ(buttons(), "-< Back +Next > +Cancel ");
  EXPECT_EQ(as_screen(obj("t_step0"))->header.parent, obj("assist_win"));
  // The step is centred between assist_p3 and assist_p4.
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_EQ(get_box2("assist_win", "assist_p3", "assist_p4", &bx, &by, &bw, &bh, 0), -1);
  gui_object *step = obj("t_step0");
  EXPECT_NEAR(step->x + step->width / 2, bx + bw / 2, 3);
  EXPECT_NEAR(step->y + step->height / 2, by + bh / 2, 3);
  // The first zone of the step has the focus.
  EXPECT_TRUE(settle_queue());
  EXPECT_EQ(getfocus(), obj("t_zone0"));

  press("assist_b2", 5);
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5", "after 0 6", "before 1 6", "before 1 5"}));
  EXPECT_FALSE(shown("t_step0"));
  EXPECT_TRUE(shown("t_step1"));
  EXPECT_STREQ(get_screen_title("assist_win"), "Test - Second");
  EXPECT_EQ(buttons(), "+< Back +Next > +Cancel ");

  press("assist_b2", 8);
  EXPECT_EQ(current_assist_step(), 2);
  EXPECT_EQ(buttons(), "-< Back +Finish +Cancel ");

  press("assist_b2", 9);
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5", "after 0 6", "before 1 6", "before 1 5", "after 1 6",
                               "before 2 6", "before 2 5", "after 2 4"}));
  EXPECT_FALSE(shown("t_step2"));
  EXPECT_FALSE(shown("assist_win"));
}

// OK in the step (Return in its last zone) is Next; a zone that refuses its text
// stops the move before any hook.
TEST_F(AssistTest, NextWithAnInvalidZoneCallsNoHook) {
  ASSERT_EQ(start(), -1);
  hook_calls.clear();
  first_zone_invalid = true;
  click_on(obj("assist_b2"));
  // The click's release is delivered once the queue is empty after it.
  ASSERT_TRUE(run_until([&] { return !(as_button(obj("assist_b2"))->state & BUTTON_ON) && msg_queue == nullptr; }));
  EXPECT_TRUE(hook_calls.empty());
  EXPECT_TRUE(shown("t_step0"));
  EXPECT_EQ(buttons(), "-< Back +Next > +Cancel ");
  first_zone_invalid = false;
  xtest::move_into(input, obj("t_zone0")->window);
  xtest::tap(input, XK_Return);
  ASSERT_TRUE(run_until([] { return hook_calls.size() >= 3; }));
  EXPECT_EQ(hook_calls, calls({"after 0 6", "before 1 6", "before 1 5"}));
}

// Back and forth: the first-initialisation hook runs once per step and run; Back
// calls the after hook and the target's before hook in mode 1.
TEST_F(AssistTest, FirstInitialisationOncePerStepGoingBackAndForth) {
  after_answer[1] = -2;
  ASSERT_EQ(start(), -1);
  press("assist_b2", 5);
  after_answer[1] = 0;  // Back from the second step goes to the first
  press("assist_b1", 7);
  EXPECT_EQ(current_assist_step(), 0);
  EXPECT_TRUE(shown("t_step0"));
  after_answer[1] = -2;
  press("assist_b2", 9);
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5", "after 0 6", "before 1 6", "before 1 5", "after 1 1",
                               "before 0 1", "after 0 6", "before 1 6"}));
  // A new run initialises every step again.
  press("assist_b3", 10);
  EXPECT_FALSE(shown("assist_win"));
  hook_calls.clear();
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5"}));
}

// An after hook's result is the step to go to.
TEST_F(AssistTest, AfterHookChoosesTheNextStep) {
  after_answer[0] = 2;
  ASSERT_EQ(start(), -1);
  press("assist_b2", 5);
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5", "after 0 6", "before 2 6", "before 2 5"}));
  EXPECT_TRUE(shown("t_step2"));
  EXPECT_FALSE(shown("t_step1"));
  EXPECT_EQ(label("assist_b2"), "Finish");
}

// A refusing after hook keeps the step on screen; a refusing before hook brings
// the step that was left back on screen; a start refused shows no step.
TEST_F(AssistTest, RefusingHooksKeepTheStepShown) {
  after_answer[0] = -1;
  ASSERT_EQ(start(), -1);
  press("assist_b2", 3);
  EXPECT_EQ(hook_calls.back(), "after 0 6");
  EXPECT_TRUE(shown("t_step0"));
  EXPECT_EQ(buttons(), "-< Back +Next > +Cancel ");

  after_answer[0] = -2;
  before_answer[1] = -1;
  press("assist_b2", 5);
  EXPECT_EQ(hook_calls, calls({"before 0 2", "before 0 5", "after 0 6", "after 0 6", "before 1 6"}));
  EXPECT_EQ(current_assist_step(), 0);
  EXPECT_TRUE(shown("t_step0"));
  EXPECT_FALSE(shown("t_step1"));
  EXPECT_EQ(buttons(), "-< Back +Next > +Cancel ");
  EXPECT_NE(logged().find("Stay in the same screen: t_step0"), std::string::npos);

  // Cancel refused by the after hook leaves everything shown.
  after_answer[0] = -1;
  press("assist_b3", 6);
  EXPECT_EQ(hook_calls.back(), "after 0 3");
  EXPECT_TRUE(shown("t_step0"));
  after_answer[0] = 0;
  press("assist_b3", 7);
  EXPECT_FALSE(shown("assist_win"));

  hook_calls.clear();
  before_answer[0] = -1;
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(hook_calls, calls({"before 0 2"}));
  EXPECT_FALSE(shown("t_step0"));
}

// A message sent to the assistant goes to the history through the console's hook.
TEST_F(AssistTest, HistoryReceivesTheMessagesSent) {
  ASSERT_EQ(start(), -1);
  consolehooks::calls().clear();
  send_dsp_msg(pool_copy("Tape loaded", 11));
  EXPECT_EQ(consolehooks::calls(),
            std::vector<std::string>{"o3ui_addhist((null),assist_histo,assist_histolst,Tape loaded)"});
}

// The history's list emptied, and its selection list shown again.
TEST_F(AssistTest, ResetEmptiesTheHistory) {
  ASSERT_EQ(start(), -1);
  plist *history = get_list_struct("assist_histolst", 0);
  ASSERT_NE(history, nullptr);
  xmodaddprop(xpielem(nullptr, history), "NAME", "Tape loaded");
  ASSERT_EQ(sellist_update("assist_histo", nullptr), -1);
  EXPECT_EQ(list_numelems("assist_histolst"), 1);
  reset_assist_histo();
  EXPECT_EQ(list_numelems("assist_histolst"), 0);
  EXPECT_EQ(sellist_getcurelem("assist_histo"), nullptr);
}

TEST_F(AssistTest, ItemFunctionErrors) {
  char *one[] = {const_cast<char *>("assist"), nullptr};
  EXPECT_EQ(assist(nullptr, "t_item", 1, one), 0);
  EXPECT_EQ(start("no_such_assistant"), 0);
  EXPECT_FALSE(shown("assist_win"));
  EXPECT_NE(logged().find("Bad end for screen : no_such_assistant"), std::string::npos);
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(testhooks::keyed_texts(),
            (std::vector<std::string>{"ASSIST ERROR: ASSIST USAGE: assist <assist_name>",
                                      "ASSIST ERROR: Sorry an assitant is already running.\nPlease finish it before"}));
  EXPECT_EQ(get_assist_data("t_assist"), steps);
  EXPECT_EQ(get_assist_data("no_such_assistant"), nullptr);
}

}  // namespace

namespace {
// An assistant run as the main window inside "assist2_win": Escape asks before
// quitting, and "no" leaves every screen, the step and the hooks as they were;
// "yes" cancels the step and ends the program with status 0.
class Assist2Test : public AssistTest {
 protected:
  void open_frame() {
    ASSERT_EQ(setup_assist("t_assist"), -1);
    ASSERT_EQ(open_screen("assist2_win", root->name, 1), -1);
    ASSERT_TRUE(run_until([&] { return shown("t_step0") && msg_queue == nullptr; }));
    ASSERT_EQ(obj("assist_win")->parent, obj("assist2_win"));
  }
  void escape_in_step() {
    XSync(dpy, False);
    xtest::move_into(input, obj("t_zone0")->window, 2, 2);
    xtest::tap(input, XK_Escape);
  }
};

TEST_F(Assist2Test, EscapeAsksAndNoLeavesEverythingAsItWas) {
  open_frame();
  const std::vector<std::string> before = hook_calls;
  answer_next_question(false);
  escape_in_step();
  ASSERT_TRUE(run_until([&] { return questions == 1 && msg_queue == nullptr; }));
  EXPECT_EQ(asked, std::vector<std::string>{"Do you really want to quit assistant ?"});
  EXPECT_EQ(hook_calls, before);
  for (const char *s : {"assist2_win", "assist_win", "t_step0"}) EXPECT_TRUE(shown(s)) << s;
  EXPECT_EQ(current_assist_step(), 0);
  EXPECT_EQ(buttons(), "-< Back +Next > +Cancel ");
}

TEST_F(Assist2Test, EscapeAnsweredYesCancelsAndEndsTheProgram) {
  open_frame();
  EXPECT_EXIT(
      {
        answer_next_question(true);
        escape_in_step();
        run_until([] { return false; });
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}
}  // namespace
