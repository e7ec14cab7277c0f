// Routing of X events and messages without destination, driven through XTest,
// and the default procedure.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gfocus.h"
#include "guikit/gmsg.h"
#include "guikit/groute.h"
#include "guikit/gstartup.h"
#include "guikit/tests/gui_world.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_input.h"

namespace {
using guitest::calls;
using V = std::vector<std::string>;

// A screen with two zones a and b, the pointer in b.
class Routing : public guitest::TwoZones {
 protected:
  // Order matters here. The pointer goes into b and the events this causes are drained before the
  // focus is dropped and the record emptied, so a test starts with no focus object and nothing in
  // calls().
  void SetUp() override {
    TwoZones::SetUp();
    xtest::move_into(input, b->window, 5, 5);
    // The map notifications follow the focus rule: the first window takes the focus.
    ASSERT_TRUE(settle());
    setfocus(nullptr, 1);
    calls().clear();
  }
  // The user procedures that received the message number.
  V users_of(int number) {
    V out;
    // Matching on ".user" leaves out class procedures that got the same message. The order of the
    // calls is kept, and an object that got the message twice is listed twice.
    for (const auto &c : calls())
      if (c.number == number && c.who.find(".user") != std::string::npos) out.push_back(c.who);
    return out;
  }
};

// The focus is on a while the pointer stays in b, so the receiver shows which of the two decided
// the route.
TEST_F(Routing, EscapeAbortsOnReleaseOnly) {
  setfocus(a, 1);
  calls().clear();
  xtest::key(input, XK_Escape, true);
  // The press must be fully handled before its lack of effect can be checked; otherwise the next
  // two checks would pass merely because nothing had arrived yet.
  ASSERT_TRUE(settle());
  EXPECT_TRUE(users_of(GM_ABORT).empty()) << "a press does nothing";
  EXPECT_FALSE(saw_key(XK_Escape, KeyPress));
  xtest::key(input, XK_Escape, false);
  ASSERT_TRUE(run_until([&] { return !users_of(GM_ABORT).empty(); }));
  EXPECT_EQ(users_of(GM_ABORT), (V{"a.user", "screen.user"})) << "the focus object, not the one under the pointer";
}

// Relies on SetUp leaving no focus object and the pointer in b. The focus is given before the key
// is turned into a message: the first recorded call is GM_FOCUS_IN for b, and GM_ABORT then finds
// b as its receiver.
TEST_F(Routing, WithoutFocusTheObjectUnderThePointerTakesItFirst) {
  ASSERT_EQ(getfocus(), nullptr);
  xtest::tap(input, XK_Escape);
  ASSERT_TRUE(run_until([&] { return !users_of(GM_ABORT).empty(); }));
  EXPECT_EQ(getfocus(), b);
  ASSERT_GE(calls().size(), 2u);
  EXPECT_EQ(calls()[0].who, "b.user");
  EXPECT_EQ(calls()[0].number, GM_FOCUS_IN);
  EXPECT_EQ(users_of(GM_ABORT).front(), "b.user");
}

// The screen itself refuses the focus, as every created screen does; after a closed
// window left no focus, a key or click on its empty part still reaches the window:
// a key goes to the object of the screen that takes the focus, a click to the screen.
TEST_F(Routing, WithoutFocusTheEmptyPartOfAScreenGivesTheFocusToAnObjectOfIt) {
  screen->focus_refusal = -1;
  xtest::move_into(input, screen->window, 250, 150);
  // Waits until the server has moved the pointer, so that the first key already belongs to the
  // empty part of the screen.
  XSync(input, False);
  const struct {
    const char *what;
    bool click;
    const char *receiver;
    int number;
  } cases[] = {{"key", false, "a.user", GM_ABORT}, {"click", true, "screen.user", GM_XEVENT}};
  // A round ends with a holding the focus, so the next one must drop it and empty the record
  // again. The key case expects the abort at a, the object that took the focus; the click case
  // expects the raw event at the screen, though a takes the focus there too.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    setfocus(nullptr, 1);
    calls().clear();
    if (c.click)
      xtest::click(input, 1);
    else
      xtest::tap(input, XK_Escape);
    ASSERT_TRUE(run_until([&] { return saw(c.receiver, c.number); }));
    EXPECT_EQ(getfocus(), a);
    EXPECT_FALSE(saw("a.user", GM_XEVENT)) << "the click is the screen's, not the zone's";
    EXPECT_FALSE(saw("b.user", GM_FOCUS_IN));
  }
}

// F5 and F1 act on the release, like Escape. F2 acts twice: its press sends GM_CALL_MENU with 2
// and its release sends it again with 4.
TEST_F(Routing, FunctionKeysBecomeToolkitMessages) {
  setfocus(a, 1);
  calls().clear();
  xtest::key(input, XK_F5, true);
  xtest::key(input, XK_F1, true);
  // Both keys are still held here, so any refresh or help message seen now could come only from a
  // press.
  ASSERT_TRUE(settle());
  EXPECT_TRUE(users_of(GM_REFRESH).empty());
  EXPECT_TRUE(users_of(GM_HELP).empty());
  xtest::key(input, XK_F5, false);
  xtest::key(input, XK_F1, false);
  xtest::key(input, XK_F2, true);
  xtest::key(input, XK_F2, false);
  ASSERT_TRUE(settle());
  EXPECT_EQ(users_of(GM_REFRESH), (V{"a.user", "screen.user"}));
  // Pins the number itself, so that renumbering the messages fails here and not just in code that
  // relies on the value.
  EXPECT_EQ(GM_REFRESH, 36);
  EXPECT_EQ(users_of(GM_HELP), (V{"a.user", "screen.user"}));
  // Shows the full path of an unanswered message: the user procedure of a, its class procedure,
  // then the same pair for the parent screen.
  EXPECT_EQ(of(GM_CALL_MENU), (V{"a.user:2", "a.class:2", "screen.user:2", "screen.class:2", "a.user:4",
                                 "a.class:4", "screen.user:4", "screen.class:4"}));
}

// The first half runs without a modal window and proves that the right click does produce menu
// messages. Without it, the empty result of the second half could also mean that the click never
// arrived.
TEST_F(Routing, InModalModeF2AndTheRightButtonOutsideTheModalWindowsDoNothing) {
  setfocus(a, 1);
  xtest::click(input, 3);
  ASSERT_TRUE(settle());
  EXPECT_EQ(users_of(GM_CALL_MENU), (V{"b.user", "screen.user", "b.user", "screen.user"}))
      << "the right button goes to the window under the pointer";
  // One message passes through four procedures, user and class of b and then of the screen. Index
  // 0 is therefore the first call for the press, with 8, and index 4 the first call for the
  // release, with 16.
  EXPECT_EQ(of(GM_CALL_MENU)[0], "b.user:8");
  EXPECT_EQ(of(GM_CALL_MENU)[4], "b.user:16");
  gui_object *modal = win(GUI_SCREEN, "modal", root, 400, 10, 100, 100);
  set_modal(modal);
  calls().clear();
  xtest::tap(input, XK_F2);
  xtest::click(input, 3);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(of(GM_CALL_MENU).empty());
}

TEST_F(Routing, AClickOutsideTheModalWindowIsRefusedAndTheModalScreenComesBack) {
  gui_object *modal = win(GUI_SCREEN, "modal", root, 100, 100, 100, 100);
  gui_object *field = win(GUI_ZONE, "field", modal, 5, 5, 50, 20);
  setfocus(field, 1);
  set_modal(modal);
  // With the other screen raised, the modal one can end up on top only if the refused click brings
  // it back.
  XRaiseWindow(input, screen->window);  // the modal screen under the other
  XSync(input, False);
  calls().clear();
  xtest::move_into(input, a->window, 3, 3);
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([&] { return !users_of(GM_ILL_BUTPRESS).empty(); }));
  // run_until returns as soon as the message is recorded. The sync lets requests still under way
  // take effect before the stacking order is asked for.
  sync_all();
  EXPECT_EQ(users_of(GM_ILL_BUTPRESS).front(), "field.user");
  EXPECT_EQ(getfocus(), field);
  Window rootw, parent, *children = nullptr;
  unsigned n = 0;
  // XQueryTree lists the children from bottom to top, so the last entry is the topmost window. The
  // list belongs to the caller and is released with XFree.
  ASSERT_TRUE(XQueryTree(input, DefaultRootWindow(input), &rootw, &parent, &children, &n));
  ASSERT_GT(n, 0u);
  EXPECT_EQ(children[n - 1], modal->window) << "the modal screen is on top again";
  XFree(children);
}

// SetUp left the pointer in b, so the click lands there while a has the focus. The very first call
// must be GM_FOCUS_OUT for a.
TEST_F(Routing, AClickInAnotherWindowMovesTheFocusFirst) {
  setfocus(a, 1);
  calls().clear();
  xtest::click(input, 1);
  ASSERT_TRUE(settle());
  EXPECT_EQ(getfocus(), b);
  ASSERT_FALSE(calls().empty());
  EXPECT_EQ(calls()[0].who + ":" + std::to_string(calls()[0].number), "a.user:" + std::to_string(GM_FOCUS_OUT));
  EXPECT_TRUE(saw("b.user", GM_XEVENT));
}

TEST_F(Routing, HelpDebugActionsOfTheRightButton) {
  // Static because myenviron may still point at the list after the test body has returned.
  static char *none[] = {nullptr};
  myenviron = none;
  std::vector<std::string> heard;
  // Assigning the hook replaces the one in place, so it calls note itself to keep the fixture's
  // record going. Ghelp_debug is sampled during the call because it is -1 only around the delivery
  // and is back at 0 when the test checks it at the end.
  guitest::on_call() = [&](const guitest::Call &c) {
    note(c);
    if ((c.number == GM_IMAGE_NAME || c.number == GM_HELP) && c.who == "b.user")
      heard.push_back(message_num_str(c.number, 0, 0) + ":" + std::to_string(c.wparam) + ":" +
                      std::to_string(Ghelp_debug));
  };
  // The modifier is held from before the button press until after its release, so both button
  // events carry it.
  auto click_with = [&](KeySym modifier) {
    xtest::key(input, modifier, true);
    xtest::click(input, 3);
    xtest::key(input, modifier, false);
  };
  click_with(XK_Shift_L);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(heard.empty()) << "without GUI_HELP_DEBUG";
  setenv("GUI_HELP_DEBUG", "1", 1);
  click_with(XK_Shift_L);
  click_with(XK_Control_L);
  ASSERT_TRUE(settle());
  unsetenv("GUI_HELP_DEBUG");
  // With the variable set, Shift gives GM_IMAGE_NAME and Control gives GM_HELP, one message per
  // click. The 16 of GM_HELP is the same value that a right button release carries in
  // GM_CALL_MENU.
  EXPECT_EQ(heard, (V{"GM_IMAGE_NAME:0:-1", "GM_HELP:16:-1"})) << "on the release only";
  EXPECT_EQ(Ghelp_debug, 0);
  EXPECT_TRUE(of(GM_CALL_MENU).empty());
}

TEST_F(Routing, WindowManagerDeleteRequestBecomesWmClose) {
  // Atoms are the same for all clients of a server, so values interned through dpy also fit the
  // event sent through input.
  wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  wm_delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = screen->window;
  ev.xclient.message_type = wm_protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(wm_delete_window);
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is how window managers send this request.
  XSendEvent(input, screen->window, False, NoEventMask, &ev);
  XSync(input, False);
  ASSERT_TRUE(run_until([&] { return !users_of(GM_WM_CLOSE).empty(); }));
  EXPECT_EQ(users_of(GM_WM_CLOSE), V{"screen.user"});
}

// Shift is held only around the second tap, so the first gives GM_TAB and the second GM_SHIFT_TAB.
// The test checks who receives the messages, not where the focus ends.
TEST_F(Routing, TabMovesThroughTheScreenByDefault) {
  setfocus(a, 1);
  calls().clear();
  xtest::tap(input, XK_Tab);
  xtest::key(input, XK_Shift_L, true);
  xtest::tap(input, XK_Tab);
  xtest::key(input, XK_Shift_L, false);
  ASSERT_TRUE(settle());
  EXPECT_EQ(users_of(GM_TAB), (V{"a.user", "screen.user"}));
  EXPECT_EQ(users_of(GM_SHIFT_TAB), (V{"a.user", "screen.user"}));
}

TEST_F(Routing, OnlyKeysWithoutCharacterAreLogged) {
  setfocus(a, 1);
  // The level is high enough for key lines to be written, as the line for the arrow key proves.
  // The missing letter is thus a choice made by key and not by level.
  xlog_setlevel(80);
  xtest::tap(input, XK_s);
  xtest::tap(input, XK_Left);
  ASSERT_TRUE(settle());
  xlog_setlevel(20);
  const std::string log = logged();
  EXPECT_EQ(log.find("(sym=0x0073)"), std::string::npos) << "a typed letter stays out of the log";
  EXPECT_EQ(log.find("(sym=0x006D)"), std::string::npos);
  EXPECT_NE(log.find("(sym=0xFF51)"), std::string::npos) << "an arrow key is logged";
}

TEST_F(Routing, KeysReachProceduresDecoded) {
  setfocus(a, 1);
  xtest::tap(input, XK_s);
  xtest::tap(input, XK_Left);
  xtest::tap(input, 'm');
  // Waiting for the last release guarantees that the earlier keys have been recorded. Press and
  // release are separate entries, so indexes 0 and 1 belong to s and 2 and 3 to the arrow key.
  ASSERT_TRUE(run_until([&] { return saw_key('m', KeyRelease); }));
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0].who, "a");
  EXPECT_EQ(events[0].sym, static_cast<KeySym>(XK_s));
  EXPECT_EQ(events[0].text, "s");
  EXPECT_EQ(events[2].sym, static_cast<KeySym>(XK_Left));
  EXPECT_EQ(events[2].text, "");
}

TEST_F(Routing, AMessageWithoutDestinationGoesToTheFocusOrIsTraced) {
  msg_debug = -1;
  ::testing::internal::CaptureStderr();
  gui_msg *m = post_msg(GM_OK, nullptr, nullptr, 0, 0);
  // The serial is copied first because the message is not to be read once it has been dispatched.
  long serial = m->serial;
  dispatch_pending_msg();
  std::string err = ::testing::internal::GetCapturedStderr();
  msg_debug = 0;
  EXPECT_NE(err.find("!Not using msg\t (" + std::to_string(serial) + "): msg GM_OK, src=<No src>"), std::string::npos)
      << err;
  setfocus(a, 1);
  calls().clear();
  xlog_setlevel(80);
  post_msg(GM_OK, nullptr, nullptr, 0, 0);
  dispatch_pending_msg();
  EXPECT_EQ(users_of(GM_OK), (V{"a.user", "screen.user"}));
  EXPECT_NE(logged().find("Got message(msg GM_OK, src=<No src>, dest=a"), std::string::npos);
}

// The return value -1 means the message was handled, logged as OUI, and 0 means it was not, logged
// as NON.
TEST_F(Routing, DefaultProcedureAnswers) {
  struct Case {
    int number;
    int handled;
  } cases[] = {
      {GM_ABORT, -1},  {GM_OK, -1},         {GM_CLOSE, -1},       {GM_TIMER, -1},     {GM_BUTTON, -1},
      {GM_GEOM, -1},   {GM_ILL_BUTPRESS, -1}, {GM_SELLIST_DONE, -1}, {GM_STREE_TITLE, -1}, {GM_TAB, -1},
      {GM_HELP, 0},    {GM_INPUT, 0},       {GM_WM_CLOSE, 0},     {GM_REFRESH, 0},    {GM_STATE_MODIFIED, 0},
      {GM_CALL_MENU, 0}, {1030, 0},
  };
  xlog_setlevel(80);
  for (const Case &c : cases)
    EXPECT_EQ(def_msg_proc(nullptr, c.number, nullptr, a, 0, 0), c.handled) << message_num_str(c.number, 0, 0);
  EXPECT_NE(logged().find("msg GM_OK, src=<No src>, dest=a, wparam=0, lparam=(nil). Return(OUI)"), std::string::npos);
  EXPECT_NE(logged().find("msg GM_HELP, src=<No src>, dest=a, wparam=0, lparam=(nil). Return(NON)"),
            std::string::npos);
  // Sensitivity goes up the windowed parents.
  a->flags &= ~OBJ_SENSITIVE;
  // Both flags are cleared first, so the single GM_SENSITIVE sent to a has to set its own and that
  // of its parent.
  screen->flags &= ~OBJ_SENSITIVE;
  EXPECT_EQ(def_msg_proc(nullptr, GM_SENSITIVE, nullptr, a, 0, 0), -1);
  EXPECT_TRUE(a->flags & OBJ_SENSITIVE);
  EXPECT_TRUE(screen->flags & OBJ_SENSITIVE);
  // The opposite message does not spread downwards: the screen loses its flag and a keeps it.
  EXPECT_EQ(def_msg_proc(nullptr, GM_INSENSITIVE, nullptr, screen, 0, 0), -1);
  EXPECT_FALSE(screen->flags & OBJ_SENSITIVE);
  EXPECT_TRUE(a->flags & OBJ_SENSITIVE);
}

// A procedure that takes a display message frees its text before it logs its answer:
// the answer's line must not read the text again (the sanitizer stops a read).
TEST_F(Routing, TheAnswerToADisplayMessageDoesNotReadItsFreedText) {
  xlog_setlevel(80);
  char *text = static_cast<char *>(oku_malloc(8));
  std::strcpy(text, "gone");
  // From here on only the address counts; the integer stays usable after the text is freed.
  const intptr_t lparam = reinterpret_cast<intptr_t>(text);
  xmfree(text);
  EXPECT_EQ(log_proc_answer(0, -1, GM_DSP_MESSAGE, nullptr, a, 0, lparam), -1);
  char pointer[40];
  std::snprintf(pointer, sizeof pointer, "%p", reinterpret_cast<void *>(lparam));
  EXPECT_NE(logged().find(std::string("msg GM_DSP_MESSAGE, src=<No src>, dest=a, wparam=0, lparam=") + pointer +
                          ". Return(OUI)"),
            std::string::npos)
      << logged();
}

// The blank at the cut becomes the line break. In the dated lines that is neither the first blank
// nor the one after the time, but the one after the code. A line that cannot be split is still
// answered with -1.
TEST_F(Routing, AJournalLineIsShownOnTwoLines) {
  struct Case {
    const char *line;
    const char *shown;  // null: nothing shown
  } cases[] = {
      {"26/12/12 21:10:05 I0851S0042 Backup started", "26/12/12 21:10:05 I0851S0042\nBackup started"},
      {"26/12/12 21:10:05 I0851S0042: started", "26/12/12 21:10:05 I0851S0042:\nstarted"},
      {"host:job:x: done", "host:job:x:\ndone"},
      {"only:one colon", nullptr},
      {"two:colons:", nullptr},
  };
  for (const Case &c : cases) {
    // Earlier reports must go, since a shown line has to produce exactly one.
    testhooks::clear();
    plist *list = newlist();
    plist_elem *e = xaddelem(list);
    char *value = static_cast<char *>(oku_malloc(static_cast<unsigned>(std::strlen(c.line) + 1)));
    std::strcpy(value, c.line);
    xaddprop(e, "NAME", value);
    EXPECT_EQ(def_msg_proc(nullptr, GM_JOURNAL_SELECT, nullptr, a, 0, reinterpret_cast<intptr_t>(e)), -1);
    if (c.shown) {
      ASSERT_EQ(testhooks::reports().size(), 1u) << c.line;
      EXPECT_EQ(testhooks::reports()[0].text, c.shown);
      EXPECT_EQ(testhooks::reports()[0].key, "JOURNAL_ELEM");
    } else {
      EXPECT_TRUE(testhooks::reports().empty()) << c.line;
    }
    freelist(list);
  }
  // A selection without an element is answered as handled too.
  EXPECT_EQ(def_msg_proc(nullptr, GM_JOURNAL_SELECT, nullptr, a, 0, 0), -1);
}
}  // namespace
