// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/gmsg.h"

#include <cstring>
#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gscreen.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/gui_recorder.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace {
using guitest::calls;
using guitest::who;
using V = std::vector<std::string>;

// A screen holding a frame holding a button, each with recording procedures, and
// the log in a private tree.
class Delivery : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  gui_object *screen = nullptr, *frame = nullptr, *button = nullptr;

  // Builds the chain that the walks climb, button to frame to screen. Calls and reports from
  // making the objects are thrown away at the end, so that a test counts only its own.
  void SetUp() override {
    ASSERT_TRUE(guitest::start_log(tree, 20));
    // The object table is a global and may exist from an earlier test in the same process.
    if (!obj_htable) {
      ASSERT_EQ(init_object_manager(), -1);
    }
    screen = guitest::recorded(GUI_SCREEN, "screen", nullptr);
    frame = guitest::recorded(GUI_FRAME, "frame", screen);
    button = guitest::recorded(GUI_BUTTON, "button", frame);
    ASSERT_TRUE(screen && frame && button);
    guitest::reset();
    testhooks::clear();
  }
  // Both globals are switched on by single tests. Left at -1 they would send the next test's posts
  // at once or trace its messages on stderr.
  void TearDown() override {
    guitest::reset();
    gui_sync = 0;
    msg_debug = 0;
  }
  std::string logged() { return guitest::logged(tree); }
};

// Answers are keyed by object and procedure, and a -1 ends the climb. With frame.user answering,
// button.user and button.class come first, and neither frame.class nor the screen's two procedures
// are called.
TEST_F(Delivery, GoesUpTheParentsUntilAProcedureHandlesIt) {
  const V all = {"button.user", "button.class", "frame.user", "frame.class", "screen.user", "screen.class"};
  struct Case {
    const char *what;
    const char *handler;  // the procedure answering -1, or null
    V seen;
    int result;
  } cases[] = {
      {"the user procedure hides it from the class procedure and the ancestors", "button.user", {"button.user"}, -1},
      {"the class procedure ends it", "button.class", {"button.user", "button.class"}, -1},
      {"the parent's user procedure ends it", "frame.user", {"button.user", "button.class", "frame.user"}, -1},
      {"the top screen's class procedure ends it", "screen.class", all, -1},
      {"nobody: the default procedure's answer", nullptr, all, 0},
  };
  for (const Case &c : cases) {
    // Also drops the answer of the case before; with button.user still at -1 the second case would
    // end one procedure too early.
    guitest::reset();
    if (c.handler) guitest::answers()[c.handler] = -1;
    EXPECT_EQ(send_msg(GM_CALL_MENU, screen, button, 8, 42), c.result) << c.what;
    EXPECT_EQ(who(), c.seen) << c.what;
    // Every procedure on the way sees the message as sent to the button.
    for (const auto &call : calls()) {
      EXPECT_EQ(call.dest, "button") << c.what;
      EXPECT_EQ(call.src, "screen") << c.what;
      EXPECT_EQ(call.number, GM_CALL_MENU) << c.what;
      EXPECT_EQ(call.wparam, 8) << c.what;
      EXPECT_EQ(call.lparam, 42) << c.what;
    }
  }
}

TEST_F(Delivery, AnUnhandledMessageIsLoggedAsForgotten) {
  // GM_REFRESH has no printable name of its own, so the log line says GM_INTERN_MSG. Level 20, set
  // in SetUp(), is just enough for it.
  EXPECT_EQ(send_msg(GM_REFRESH, nullptr, button, 0, 0), 0);
  EXPECT_NE(logged().find("Forgot msg GM_INTERN_MSG, src=<No src>, dest=button, wparam=0, lparam=(nil)"),
            std::string::npos)
      << logged();
  // Below level 20 nothing is written.
  xlog_setlevel(10);
  send_msg(GM_PROC_DONE, nullptr, button, 0, 0);
  EXPECT_EQ(logged().find("GM_PROC_DONE"), std::string::npos);
}

// The low 16 bits survive, unsigned: 0x12345 becomes 0x2345 and -1 becomes 65535. Nobody handles
// either message, so the first recorded call belongs to the send and the last one to the post,
// which waited for dispatch_pending_msg().
TEST_F(Delivery, WparamIsSixteenBitsWide) {
  post_msg(GM_YES_NO, nullptr, button, -1, 0);
  send_msg(GM_YES_NO, nullptr, button, 0x12345, 0);
  dispatch_pending_msg();
  ASSERT_GE(calls().size(), 2u);
  EXPECT_EQ(calls().front().wparam, 0x2345);  // sent, so delivered first
  EXPECT_EQ(calls().back().wparam, 65535);
}

// Both user procedures answer -1, so each message makes one call and the numbers show the order of
// delivery; otherwise the hook would fire again further up and post GM_CLOSE more than once.
// GM_CLOSE is queued while GM_CREATE and GM_OK still wait, so it follows them, yet the same
// dispatch delivers it.
TEST_F(Delivery, APostDuringDeliveryComesAfterEverythingQueuedBefore) {
  guitest::answers()["button.user"] = -1;
  guitest::answers()["frame.user"] = -1;
  guitest::on_call() = [this](const guitest::Call &c) {
    if (c.number == GM_INIT) post_msg(GM_CLOSE, nullptr, frame, 0, 0);
  };
  post_msg(GM_INIT, nullptr, button, 0, 0);
  post_msg(GM_CREATE, nullptr, button, 0, 0);
  post_msg(GM_OK, nullptr, frame, 0, 0);
  dispatch_pending_msg();
  std::vector<int> order;
  for (const auto &c : calls()) order.push_back(c.number);
  EXPECT_EQ(order, (std::vector<int>{GM_INIT, GM_CREATE, GM_OK, GM_CLOSE}));
  EXPECT_EQ(msg_queue, nullptr);
}

TEST_F(Delivery, SynchronousModeSendsEveryPost) {
  gui_sync = -1;
  guitest::answers()["button.user"] = -1;
  // Null is no failure here: the message was delivered during the call and no queued record is
  // left to return.
  EXPECT_EQ(post_msg(GM_INIT, nullptr, button, 3, 0), nullptr);
  EXPECT_EQ(who(), V{"button.user"});  // before post_msg returned
  EXPECT_EQ(msg_queue, nullptr);
  // Without destination it is dropped like a sent message.
  EXPECT_EQ(post_msg(GM_INIT, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(msg_queue, nullptr);
}

TEST_F(Delivery, ASendWithoutDestinationIsDropped) {
  // The same 0 as for a message nobody handled, but no procedure runs and no Forgot line is
  // logged.
  EXPECT_EQ(send_msg(GM_INIT, button, nullptr, 0, 0), 0);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(logged().find("Forgot"), std::string::npos);
}

// Sends and posts draw from one counter: the first post gets before + 1, the send before + 2, the
// second post before + 3. A message filled in by make_msg() carries serial -1 and kind 0 instead.
TEST_F(Delivery, SerialsCountSendsAndPosts) {
  long before = msg_serial;
  gui_msg *m = post_msg(GM_INIT, nullptr, button, 0, 0);
  send_msg(GM_INIT, nullptr, button, 0, 0);
  gui_msg *m2 = post_msg(GM_INIT, nullptr, button, 0, 0);
  ASSERT_TRUE(m && m2);
  EXPECT_EQ(m->kind, 2);
  EXPECT_EQ(m->serial, before + 1);
  EXPECT_EQ(m2->serial, before + 3);
  gui_msg made;
  make_msg(&made, GM_OK, button, frame, -1, 7);
  EXPECT_EQ(made.kind, 0);
  EXPECT_EQ(made.serial, -1);
  EXPECT_EQ(made.wparam, 65535);
  // Empties the global queue so that the two posts do not reach the next test.
  dispatch_pending_msg();
}

TEST_F(Delivery, UniqueDestinationSkipsTheParents) {
  EXPECT_EQ(send_msg_uniq_dest(GM_ACCELERATOR, nullptr, button, 0, 0), 0);
  EXPECT_EQ(who(), (V{"button.user", "button.class"}));
  guitest::reset();
  // The 5 comes back as -1: the caller learns that the message was handled, not the procedure's
  // value. The answer stays in force for the last call, whose 0 is therefore due to the missing
  // destination alone.
  guitest::answers()["button.class"] = 5;
  EXPECT_EQ(send_msg_uniq_dest(GM_ACCELERATOR, nullptr, button, 0, 0), -1);
  EXPECT_EQ(send_msg_uniq_dest(GM_ACCELERATOR, nullptr, nullptr, 0, 0), 0);
}

// A null source name is allowed and means no source. A null destination name gives 0 without a
// report, while an unknown name on either side stops the message and is reported.
TEST_F(Delivery, ByNames) {
  guitest::answers()["button.user"] = -1;
  EXPECT_EQ(usend_msg(GM_INIT, "frame", "button", 1, 0), -1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].src, "frame");
  EXPECT_EQ(usend_msg(GM_INIT, nullptr, "button", 1, 0), -1);
  EXPECT_EQ(calls().back().src, "");
  EXPECT_EQ(usend_msg(GM_INIT, "button", "button", 1, 0), -1);
  EXPECT_EQ(calls().back().src, "button");
  ASSERT_NE(upost_msg(GM_INIT, "screen", "button", 1, 0), nullptr);
  dispatch_pending_msg();
  EXPECT_EQ(calls().back().src, "screen");
  EXPECT_TRUE(testhooks::reports().empty());

  // Three refused calls follow but only two reports, since the null destination name is silent:
  // the first report belongs to nosuchsrc, the second to nosuchdest.
  size_t n = calls().size();
  EXPECT_EQ(usend_msg(GM_INIT, "frame", nullptr, 1, 0), 0);
  EXPECT_EQ(usend_msg(GM_INIT, "nosuchsrc", "button", 1, 0), 0);
  EXPECT_EQ(upost_msg(GM_INIT, "frame", "nosuchdest", 1, 0), nullptr);
  EXPECT_EQ(msg_queue, nullptr);
  EXPECT_EQ(calls().size(), n);
  ASSERT_EQ(testhooks::reports().size(), 2u);
  EXPECT_EQ(testhooks::reports()[0].text, "Object 'nosuchsrc' is unknown");
  EXPECT_EQ(testhooks::reports()[1].key, "UNKNOWN_OBJECT");
}

// The lparam values label the messages in queue order. remove_posted_timers() takes out 10 and 50,
// the button's timers with wparam 1; 30 is another message and 40 belongs to another object, so
// both stay.
TEST_F(Delivery, PickTakesTheFirstMatchingMessage) {
  gui_object *other = guitest::recorded(GUI_BUTTON, "other", nullptr);
  post_msg(GM_TIMER, nullptr, button, 1, 10);
  post_msg(GM_TIMER, nullptr, button, 2, 20);
  post_msg(GM_INIT, nullptr, button, 1, 30);
  post_msg(GM_TIMER, nullptr, other, 1, 40);
  post_msg(GM_TIMER, nullptr, button, 1, 50);
  post_msg(GM_TIMER, nullptr, button, -1, 60);

  remove_posted_timers(button, 1);
  gui_msg m;
  // Here -1 is not a wildcard, or 20 would be picked first. It finds the message whose -1 was
  // stored as 65535, so the comparison has to allow for the narrowing.
  pick_win_pair minus_one{button, -1};
  ASSERT_EQ(pick_msg(&m, GM_TIMER, pick_win_pred, &minus_one), -1);
  EXPECT_EQ(m.lparam, 60);
  EXPECT_EQ(m.next, nullptr);
  EXPECT_EQ(pick_msg(&m, GM_TIMER, pick_win_pred, &minus_one), 0);

  // What is left keeps its order, and posts still go to the tail.
  post_msg(GM_OK, nullptr, button, 0, 70);
  // Number -1 without a predicate matches any message, so the loop drains the queue from its head.
  // Picking 60 had removed the last record; if the tail had not moved back to 40, the post of 70
  // would be missing here.
  std::vector<intptr_t> left;
  while (pick_msg(&m, -1, nullptr, nullptr)) left.push_back(m.lparam);
  EXPECT_EQ(left, (std::vector<intptr_t>{20, 30, 40, 70}));
  EXPECT_EQ(msg_queue, nullptr);
  // After a complete drain a post must become the head again, not hang on a record already taken
  // out.
  post_msg(GM_OK, nullptr, button, 0, 80);
  ASSERT_NE(msg_queue, nullptr);
  EXPECT_EQ(msg_queue->lparam, 80);
  dispatch_pending_msg();
}

// The function is looked up as the object's name plus _proc. Without such an entry user_proc stays
// null, and set_defuserproc() has to be called again after add_func().
TEST_F(Delivery, UserProcedureFromTheFunctionTable) {
  gui_object *w = alloc_xobject(GUI_SCREEN, "login_win", sizeof(gui_screen));
  set_defuserproc(w);
  EXPECT_EQ(w->user_proc, nullptr);
  ASSERT_EQ(add_func("login_win_proc", &guitest::user_proc), -1);
  set_defuserproc(w);
  EXPECT_EQ(w->user_proc, &guitest::user_proc);
}

// The send takes over the record, so ev must not be used or freed afterwards, even though
// button.user ended the walk at the first procedure.
TEST_F(Delivery, EventMessagesAreSentToTheRouterWhichReleasesTheirRecord) {
  gui_xevent *ev = alloc_xevent();
  ASSERT_NE(ev, nullptr);
  ev->event.type = Expose;
  ev->region = XCreateRegion();
  guitest::answers()["button.user"] = -1;
  EXPECT_EQ(send_msg(GM_EXPOSE, nullptr, button, 0, reinterpret_cast<intptr_t>(ev)), -1);
  EXPECT_EQ(who(), V{"button.user"});
  // The record and its region are gone (the sanitizer would see a leak otherwise).
}

// The text form is a marker line, then the value, the property name and the list name. If the
// property is missing, one bracketed line replaces those three.
TEST_F(Delivery, ElementTexts) {
  plist *list = newlist();
  ASSERT_NE(list, nullptr);
  xlmodprop(list, "x", "y");
  list->name = static_cast<char *>(oku_malloc(8));
  std::strcpy(list->name, "drives");
  plist_elem *e = xaddelem(list);
  xmodprop(e, "NAME", "dlt1");
  char *text = pelem_to_str(e, "NAME", list);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "__MAGIC_PELEM__\ndlt1\nNAME\ndrives");
  xmfree(text);
  text = pelem_to_str(e, "SIZE", list);
  EXPECT_STREQ(text, "__MAGIC_PELEM__\n<No val for prop SIZE in list drives>");
  // Without the list (no GUI list of that name) the element is gone: null.
  EXPECT_EQ(str_to_pelem(text), nullptr);
  EXPECT_EQ(str_to_pelem(nullptr), nullptr);
  freelist(list);
}

// The threadsafe style runs the test anew in a child process, so the exit leaves this process and
// its queue untouched and the second half can go on.
TEST_F(Delivery, AnElementMessageWithoutElementTextEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        char *bad = static_cast<char *>(oku_malloc(16));
        std::strcpy(bad, "not an element");
        post_msg(GM_SELLIST_DONE, nullptr, button, 0, reinterpret_cast<intptr_t>(bad));
        dispatch_pending_msg();
      },
      ::testing::ExitedWithCode(255), "");
  // An element message with a null lparam is delivered with a null element.
  post_msg(GM_SELLIST_DONE, nullptr, button, 0, 0);
  dispatch_pending_msg();
  ASSERT_FALSE(calls().empty());
  EXPECT_EQ(calls()[0].lparam, 0);
}

// Numbers below 1024 without a name give GM_INTERN_MSG, those from 1024 on GM_USER. For GM_XEVENT
// the lparam is followed as a pointer to the event record to name its type, and null is accepted.
TEST(MessageNames, ByNumber) {
  gui_xevent ev{};
  ev.event.type = KeyPress;
  struct Case {
    int number;
    intptr_t lparam;
    const char *name;
  } cases[] = {
      {GM_ABORT, 0, "GM_ABORT"},
      {GM_ZONE_VERIFY, 0, "GM_ZONE_VERIFY"},
      {GM_SELLIST_DELETE, 0, "GM_INTERN_MSG"},
      {GM_REFRESH, 0, "GM_INTERN_MSG"},
      {GM_CAL_UNSELECT, 0, "GM_INTERN_MSG"},
      {GM_DND_INITIATE, 0, "GM_DND_INITIATE"},
      {GM_DND_NOTIFY, 0, "GM_DND_NOTIFY"},
      {GM_IP_ICON, 0, "GM_INTERN_MSG"},
      {GM_IP_LINE, 0, "GM_INTERN_MSG"},
      {45, 0, "GM_INTERN_MSG"},
      {0, 0, "GM_INTERN_MSG"},
      {GM_ACCELERATOR, 0, "GM_ACCELERATOR"},
      {GM_XEVENT, reinterpret_cast<intptr_t>(&ev), "GM_XEVENT(KeyPress)"},
      {GM_XEVENT, 0, "GM_XEVENT(Unknown event)"},
      {GM_ZONE_VALIDATE, 0, "GM_ZONE_VALIDATE"},
      {123, 0, "GM_INTERN_MSG"},
      {1023, 0, "GM_INTERN_MSG"},
      {1024, 0, "GM_USER"},
      {5000, 0, "GM_USER"},
  };
  for (const Case &c : cases) EXPECT_EQ(message_num_str(c.number, 0, c.lparam), c.name) << c.number;

  // When the hook answers null, as for 1031, the general GM_USER is used.
  pfn_usr_msgstr = [](int n, unsigned short, intptr_t) -> const char * { return n == 1030 ? "WM_TSA_INIT" : nullptr; };
  EXPECT_EQ(message_num_str(1030, 0, 0), "WM_TSA_INIT");
  EXPECT_EQ(message_num_str(1031, 0, 0), "GM_USER");
  pfn_usr_msgstr = nullptr;
}

// Tab and newline are shown as blanks, and the text stops at the \x01, so the last word does not
// appear.
TEST(MessageNames, LparamIsReadAsTextOnlyForTextMessages) {
  ASSERT_EQ(init_object_manager(), -1);
  gui_object *b = alloc_xobject(GUI_BUTTON, "ok_button", sizeof(gui_object));
  const char *text = "two\twords\nand\x01 hidden";
  char ptr[32];
  std::snprintf(ptr, sizeof ptr, "%p", static_cast<const void *>(text));
  auto lp = reinterpret_cast<intptr_t>(text);
  EXPECT_EQ(message_str(GM_DSP_MESSAGE, b, nullptr, 3, lp),
            std::string("msg GM_DSP_MESSAGE, src=ok_button, dest=<No dest>, wparam=3, lparam=") + ptr +
                " (two words and)");
  // The part up to lparam= is 64 characters long, so the first 70 have no room for the text; the
  // two checks together place it behind the pointer.
  EXPECT_EQ(message_str(GM_BUTTON, b, b, 48, lp).substr(0, 70).find("(two words and)"), std::string::npos);
  EXPECT_NE(message_str(GM_BUTTON, b, b, 48, lp).find("(two words and)"), std::string::npos);
  // Any other lparam may be a number: shown as a pointer only.
  EXPECT_EQ(message_str(GM_SCROLL, nullptr, b, 1, 0x12345),
            "msg GM_SCROLL, src=<No src>, dest=ok_button, wparam=1, lparam=0x12345");
  EXPECT_EQ(message_str(GM_MENU_DONE, nullptr, nullptr, 0, 0),
            "msg GM_MENU_DONE, src=<No src>, dest=<No dest>, wparam=0, lparam=(nil)");
  std::string longtext(100, 'x');
  EXPECT_NE(message_str(GM_MENU_DONE, nullptr, nullptr, 0, reinterpret_cast<intptr_t>(longtext.c_str()))
                .find("(" + std::string(70, 'x') + ")"),
            std::string::npos);
}

// One serial ties a post to its later delivery, and the send gets the next one. The comparison is
// exact, so the climb through the parents must add no lines of its own.
TEST_F(Delivery, TraceOfPostsAndDeliveries) {
  msg_debug = -1;
  const char *name = "the_item";
  ::testing::internal::CaptureStderr();
  post_msg(GM_MENU_DONE, frame, button, 0, reinterpret_cast<intptr_t>(name));
  long serial = msg_serial;
  dispatch_pending_msg();
  send_msg(GM_GEOM, nullptr, button, 0, 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  char ptr[32];
  std::snprintf(ptr, sizeof ptr, "%p", static_cast<const void *>(name));
  std::string msg = std::string("msg GM_MENU_DONE, src=frame, dest=button, wparam=0, lparam=") + ptr + " (the_item)";
  EXPECT_EQ(err, "Posting message (" + std::to_string(serial) + "): " + msg + "\n" + "Ex post message (" +
                     std::to_string(serial) + "): " + msg + "\n" + "Sending message (" +
                     std::to_string(serial + 1) +
                     "): msg GM_GEOM, src=<No src>, dest=button, wparam=0, lparam=(nil)\n");
}

TEST(MessageInit, TraceSwitchFromTheEnvironment) {
  // Static because myenviron still points at it after the test has returned.
  static char *none[] = {nullptr};
  myenviron = none;
  unsetenv("GUI_MSG_DEBUG");
  EXPECT_EQ(init_msg(), -1);
  EXPECT_EQ(msg_debug, 0);
  setenv("GUI_MSG_DEBUG", "1", 1);
  EXPECT_EQ(init_msg(), -1);
  EXPECT_NE(msg_debug, 0);
  unsetenv("GUI_MSG_DEBUG");
}
}  // namespace
