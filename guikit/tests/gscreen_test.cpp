// Screens under Xvfb, declared by code: the messages of opening and closing, the
// stack of screens opened inside the main screen and its path list, the path
// unwinding, modal openings with their nested loops and limits, focus moves, child
// order, the tree walk, the rights check and the dot boxes of a real screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glabel.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "guikit/tests/gui_screens.h"
#include "runtime/plist.h"
#include "testsupport/console_hooks_rec.h"
#include "testsupport/test_hooks.h"

namespace {
using guitest::calls;
using guitest::Call;
using V = std::vector<int>;

// Adds two tools to the common screen fixture: a look at the real stacking order on the X server,
// and a timer that can act while an opening is still waiting in its own loop.
class ScreenTest : public guitest::Screens {
 protected:
  // The place of a top-level window among the root window's children, bottom first.
  static int stacked_at(gui_object *shell) {
    // The sync lets pending raises and restacks take effect before the tree is read. XQueryTree
    // lists children from bottom to top, so a larger index means nearer to the front. The result
    // is -1 if the query fails or the window is not a direct child of the root.
    XSync(shell->display, False);
    Window root_w, parent_w, *children = nullptr;
    unsigned count = 0;
    int at = -1;
    if (!XQueryTree(shell->display, DefaultRootWindow(shell->display), &root_w, &parent_w, &children, &count)) return at;
    for (unsigned i = 0; i < count; ++i)
      if (children[i] == shell->window) at = static_cast<int>(i);
    if (children) XFree(children);
    return at;
  }
  // The object whose timer runs the test's action inside a nested loop.
  gui_object *timer_object(int (*on_timer)()) {
    // The class procedure below is a plain function pointer and cannot capture, so the action
    // lives in a static variable. There is one such variable: a later call replaces the action for
    // the shared timer object.
    static int (*action)() = nullptr;
    action = on_timer;
    gui_object *o = name_to_object("test_timer", 0);
    if (!o) o = alloc_xobject(GUI_SLEEP, "test_timer", sizeof(gui_object));
    // Answers GM_TIMER with -1 after running the action and lets other messages go by with 0.
    o->class_proc = [](gui_object *, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
      if (n == GM_TIMER && action) action();
      return n == GM_TIMER ? -1 : 0;
    };
    return o;
  }
};

TEST_F(ScreenTest, MessagesAtTheFirstAndALaterOpening) {
  make_main();
  gui_object *a = screen("a", nullptr, 10, 10, 100, 80);
  calls().clear();
  ASSERT_EQ(open_screen("a", nullptr, 1), -1);
  // GM_CLOSE is part of the filter although it is not expected, which proves that opening sends
  // none.
  EXPECT_EQ(heard("a", {GM_CREATE, GM_INIT, GM_AFTER_INIT, GM_CLOSE}), (V{GM_CREATE, GM_INIT, GM_AFTER_INIT}));
  // The 100 ms after GM_INIT let the window be exposed before GM_AFTER_INIT.
  EXPECT_EQ(heard("a", {GM_INIT, GM_EXPOSE, GM_AFTER_INIT}), (V{GM_INIT, GM_EXPOSE, GM_AFTER_INIT}));
  // An opening without a named parent puts the screen inside the main screen and makes it the
  // first child there.
  EXPECT_EQ(a->parent, main_screen);
  EXPECT_EQ(screen_first_child(main_screen), a);

  calls().clear();
  EXPECT_EQ(open_screen("a", nullptr, 1), -1) << "already shown: success";
  // A second opening of a shown screen reports success without sending it a single message.
  EXPECT_TRUE(heard("a").empty());

  EXPECT_EQ(i_close_screen(a), -1);
  EXPECT_EQ(heard("a", {GM_CLOSE}), (V{GM_CLOSE}));
  EXPECT_FALSE(a->flags & OBJ_SHOWN);
  calls().clear();
  ASSERT_EQ(open_screen("a", nullptr, 1), -1);
  // The window outlives the closing, so a later opening starts at GM_INIT and sends no second
  // GM_CREATE.
  EXPECT_EQ(heard("a", {GM_CREATE, GM_INIT, GM_AFTER_INIT}), (V{GM_INIT, GM_AFTER_INIT}));
}

TEST_F(ScreenTest, AScreenDeclaredWithAParentHearsGmCreateTwice) {
  make_main();
  calls().clear();
  gui_object *k = screen("k", "main", 5, 5, 50, 40);
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k->display, nullptr) << "created at its declaration";
  EXPECT_EQ(heard("k"), (V{GM_CREATE}));
  ASSERT_EQ(open_screen("k", "main", 1), -1);
  // The records were not cleared after the declaration, so the list holds the GM_CREATE from there
  // and another one from the opening.
  EXPECT_EQ(heard("k", {GM_CREATE, GM_INIT, GM_AFTER_INIT}), (V{GM_CREATE, GM_CREATE, GM_INIT, GM_AFTER_INIT}));
  EXPECT_EQ(screennumber, 1) << "a screen opened in a given screen stays off the stack";
}

TEST_F(ScreenTest, RefusedRightsOpenNothingAndSayNothing) {
  make_main();
  screen("secret", nullptr, 0, 0, 40, 40);
  consolehooks::calls().clear();
  calls().clear();
  testhooks::clear();
  // The hook's answer 0 means refused. The check comes before the window is made, which is why the
  // screen has heard nothing and still has no display afterwards.
  consolehooks::validate_answer() = 0;
  EXPECT_EQ(open_screen("secret", nullptr, 1), 0);
  EXPECT_EQ(consolehooks::calls(), (std::vector<std::string>{"gui_validate_screen(secret,-1)"}));
  EXPECT_TRUE(heard("secret").empty());
  EXPECT_TRUE(testhooks::reports().empty());
  EXPECT_EQ(name_to_object("secret", 0)->display, nullptr);
  EXPECT_EQ(screennumber, 1);
}

// Screens a, b and c opened inside the main screen, with local-menu lists.
class PathTest : public ScreenTest {
 public:
  // Public, unlike the rest, because the setup functions of the unwinding cases are lambdas
  // outside the class and reach the list through a PathTest pointer.
  plist *path = nullptr;

 protected:
  gui_object *a = nullptr, *b = nullptr, *c = nullptr;
  void SetUp() override {
    ScreenTest::SetUp();
    // The list has to exist before the main screen opens, as that opening already writes the base
    // level 00 into it.
    path = make_path_list();
    make_main();
    for (const char *n : {"a", "b", "c"}) {
      gui_screen *s = as_screen(screen(n, nullptr, 10, 10, 120, 90));
      // Gives each screen recognisable menu names, such as la and pane_a for a, so that base_menu
      // can tell whose menu the main screen carries at the moment.
      s->local_menu_list = strdup((std::string("l") + n).c_str());
      s->local_menu_pane = strdup((std::string("pane_") + n).c_str());
    }
    a = name_to_object("a", 0);
    b = name_to_object("b", 0);
    c = name_to_object("c", 0);
    as_screen(c)->info = strdup("info of c");
    as_screen(c)->path_icon = const_cast<char *>("icon_c");
  }
  void open_all() {
    // The assertion leaves just this helper when it fails; the calling test runs on. The records
    // are cleared so that tests see nothing of the openings.
    for (const char *n : {"a", "b", "c"}) ASSERT_EQ(open_screen(n, nullptr, 1), -1) << n;
    calls().clear();
  }
  std::string prop(const char *level, const char *name) {
    plist_elem *e = xlefind(path, level, "NAME");
    char **v = e ? xgetprop(e, name) : nullptr;
    return v && *v ? *v : "<none>";
  }
  std::string base_menu() {
    gui_screen *m = as_screen(main_screen);
    return std::string(m->local_menu_list ? m->local_menu_list : "<null>") + "/" +
           (m->local_menu_pane ? m->local_menu_pane : "<null>");
  }
};

TEST_F(PathTest, LevelsFollowTheStack) {
  EXPECT_EQ(guitest::path_levels(path), "00*") << "the first screen opened with a parent is the base";
  EXPECT_EQ(prop("00", "GUI_SCREEN_NAME"), "main");
  open_all();
  EXPECT_EQ(guitest::path_levels(path), "00 01 02 03*");
  EXPECT_EQ(guitest::panel_updates().back(), "path_panel: 00 01 02 03*");
  EXPECT_EQ(prop("03", "GUI_SCREEN_NAME"), "c");
  EXPECT_EQ(prop("03", "TIP"), "info of c");
  EXPECT_EQ(prop("03", "GUI_ICON_BACK"), "icon_c");
  EXPECT_EQ(prop("03", "GUI_ICON_SELECT"), "icon_c");
  EXPECT_EQ(prop("03", "DONT_DISPLAY"), "03");
  EXPECT_EQ(prop("02", "TIP"), "<none>");
  EXPECT_EQ(prop("02", "GUI_ICON_BACK"), "<none>");

  // The main screen counts as the first, so three openings give 4.
  EXPECT_EQ(screennumber, 4);
  EXPECT_EQ(get_current_screen(), c);
  // The parent here is the neighbour below on the stack and not the window's parent: c and b both
  // lie in the main screen, yet b is the parent of c.
  EXPECT_EQ(get_parent_screen(c), b);
  EXPECT_EQ(get_parent_screen(a), main_screen);
  EXPECT_EQ(get_parent_screen(main_screen), nullptr);
  EXPECT_EQ(get_parent_screen(root), nullptr);
  EXPECT_EQ(find_the_parent_screen(), main_screen);
  EXPECT_TRUE(c->flags & OBJ_SHOWN);
  EXPECT_FALSE(b->flags & OBJ_SHOWN) << "only the top is visible";
  EXPECT_EQ(base_menu(), "lc/pane_c");

  // Closing the top removes its level, shows the screen below again and hands that screen's menu
  // names to the main screen.
  i_close_screen(c);
  EXPECT_EQ(guitest::path_levels(path), "00 01 02*");
  EXPECT_TRUE(b->flags & OBJ_SHOWN);
  EXPECT_EQ(base_menu(), "lb/pane_b");
  i_close_screen(b);
  EXPECT_EQ(base_menu(), "la/pane_a");
  i_close_screen(a);
  EXPECT_EQ(guitest::path_levels(path), "00*");
  EXPECT_EQ(screennumber, 1);
  EXPECT_EQ(base_menu(), "la/pane_a") << "back at the base: the names of the last screen closed";
  EXPECT_EQ(guitest::panel_updates().back(), "path_panel: 00*");
}

// A screen that opened the one above it and then closed (the start of a restore
// hands over to its tapes so) leaves the stack and does not come back when the
// screens above it close; the levels above it come down one.
TEST_F(PathTest, AScreenClosedBelowTheTopLeavesTheStackForGood) {
  open_all();
  // Removes the lowest of the three while c stays on top. Then b moves from level 02 to 01 and c
  // from 03 to 02, with DONT_DISPLAY renumbered to match.
  i_close_screen(a);
  EXPECT_EQ(screennumber, 3);
  EXPECT_EQ(get_current_screen(), c);
  EXPECT_EQ(get_parent_screen(b), main_screen);
  EXPECT_EQ(guitest::path_levels(path), "00 01 02*");
  EXPECT_EQ(prop("01", "GUI_SCREEN_NAME"), "b");
  EXPECT_EQ(prop("02", "GUI_SCREEN_NAME"), "c");
  EXPECT_EQ(prop("02", "DONT_DISPLAY"), "02");
  EXPECT_EQ(guitest::panel_updates().back(), "path_panel: 00 01 02*");
  EXPECT_TRUE(c->flags & OBJ_SHOWN);
  // From here on the closings run from the top down. After b the main screen is next, and a must
  // not be shown again although it once lay between them.
  i_close_screen(c);
  EXPECT_TRUE(b->flags & OBJ_SHOWN);
  EXPECT_FALSE(a->flags & OBJ_SHOWN);
  EXPECT_EQ(guitest::path_levels(path), "00 01*");
  i_close_screen(b);
  EXPECT_EQ(screennumber, 1);
  EXPECT_FALSE(a->flags & OBJ_SHOWN) << "the screen closed first stays closed";
  EXPECT_EQ(guitest::path_levels(path), "00*");
}

TEST_F(PathTest, WithoutPanelThePathIsLeftAlone) {
  // The list names a panel that does not exist. The stack still grows to four, but the path keeps
  // its base level alone.
  xlmodprop(path, "PATHIP", "no_such_panel");
  open_all();
  EXPECT_EQ(guitest::path_levels(path), "00*");
  EXPECT_EQ(screennumber, 4);
}

// What the unwinding sends, by the screens' answers.
struct UnwindCase {
  const char *what;
  // The level whose icon is pressed. It stays open itself, and the levels above it are asked to
  // close.
  int icon;
  // A plain function pointer, so the lambdas given for it cannot capture and get the running test
  // as their argument. Null means no preparation.
  void (*setup)(PathTest *t);
  std::vector<std::string> aborts;  // "<screen>:<wparam>"
  // Includes the main screen: after a press on level 01 the main screen and a remain, which makes
  // 2.
  int left_on_stack;
};

// GoogleTest calls this to print a parameter, so a failing case shows its name.
void PrintTo(const UnwindCase &c, std::ostream *os) { *os << c.what; }

class UnwindTest : public PathTest, public ::testing::WithParamInterface<UnwindCase> {};

TEST_P(UnwindTest, ClosesTheLevelsAboveTheIcon) {
  open_all();
  const UnwindCase &k = GetParam();
  if (k.setup) k.setup(this);
  // Sent to the top screen, with the level of the icon in the last argument. The unwinding starts
  // from there and works downwards.
  send_msg(GM_IP_ICON, nullptr, c, 1, k.icon);
  std::vector<std::string> aborts;
  // A message can be recorded at more than one stage; keeping the records of the screen's own user
  // function counts each abort once.
  for (const Call &call : calls())
    if (call.number == GM_ABORT && call.who == call.dest + ".user") aborts.push_back(call.dest + ":" + std::to_string(call.wparam));
  EXPECT_EQ(aborts, k.aborts);
  EXPECT_EQ(screennumber, k.left_on_stack);
  // Both marks belong to a running unwinding. If one stayed behind in the list, it could affect
  // the next press.
  EXPECT_EQ(xlgetprop(path, "ABORTING"), nullptr);
  EXPECT_EQ(xlgetprop(path, "CANCEL"), nullptr);
}

// With all four on the stack, icon 1 closes c and b, and icon 0 closes a as well. A screen that
// answers its abort with -1 stays open and ends the unwinding: c is gone, b refuses, a is not
// asked, and 3 remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwindTest,
    ::testing::Values(
        UnwindCase{"icon1", 1, nullptr, {"c:1", "b:1"}, 2},
        UnwindCase{"icon0", 0, nullptr, {"c:1", "b:1", "a:1"}, 1},
        UnwindCase{"cancel", 0,
                   [](PathTest *) {
                     // The cancellation arrives while b is handling its abort. That is too late
                     // for b, which still closes, but a is spared, so the main screen and a
                     // remain.
                     guitest::on_call() = [](const Call &call) {
                       if (call.who == "b.user" && call.number == GM_ABORT) cancel_abort_procedure();
                     };
                   },
                   {"c:1", "b:1"}, 2},
        UnwindCase{"staysopen", 0, [](PathTest *) { guitest::answers()["b.user"] = -1; }, {"c:1", "b:1"}, 3},
        UnwindCase{"nameless", 0,
                   [](PathTest *t) {
                     // Renames the last level from 03 to 09, so the level expected for c is no
                     // longer in the list. No abort is sent and all four screens stay.
                     plist_elem *e = xpielem(xlastelm(t->path), t->path);
                     xmodaddprop(e, "NAME", "09");
                   },
                   {}, 4}),
    [](const ::testing::TestParamInfo<UnwindCase> &i) { return std::string(i.param.what); });

TEST_F(PathTest, CancelOutsideAnUnwindingDoesNothing) {
  // Without an unwinding in progress no CANCEL mark may be set, or it would lie in wait for the
  // next one.
  cancel_abort_procedure();
  EXPECT_EQ(xlgetprop(path, "CANCEL"), nullptr);
}

TEST_F(ScreenTest, TheStackHoldsNineteenScreens) {
  make_main();
  // The main screen holds place 1, so the loop fills places 2 to 19.
  for (int i = 2; i <= 19; ++i) {
    const std::string name = "s" + std::to_string(i);
    // The string is local to one turn of the loop, while the screen is looked up by name long
    // afterwards; keep holds a copy that lasts.
    screen(keep(name), nullptr, 0, 0, 20, 20);
    ASSERT_EQ(open_screen(name.c_str(), nullptr, 1), -1) << name;
  }
  EXPECT_EQ(screennumber, 19);
  screen("s20", nullptr, 0, 0, 20, 20);
  testhooks::clear();
  calls().clear();
  EXPECT_EQ(open_screen("s20", nullptr, 1), 0);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"Can't open screen `s20'"}));
  EXPECT_EQ(testhooks::reports().at(0).key, "OPEN_SCREEN");
  EXPECT_EQ(screennumber, 19);
  // The full stack is noticed before the screen is sent anything, and the screen on top is left
  // shown.
  EXPECT_TRUE(heard("s20").empty());
  EXPECT_TRUE(name_to_object("s19", 0)->flags & OBJ_SHOWN) << "the top stays";
}

TEST_F(ScreenTest, AModalOpeningReturnsAfterTheScreenCloses) {
  make_main();
  gui_object *m = screen("m", nullptr, 0, 0, 80, 60);
  gui_object *t = timer_object([] { return i_close_screen(name_to_object("m", 0)); });
  // The opening below does not return until the screen is closed, so the closing has to come from
  // within its loop. The timer is started once the screen is up and closes it from there.
  guitest::on_call() = [t](const Call &call) {
    if (call.who == "m.user" && call.number == GM_AFTER_INIT) add_timer(t, 1, 30, 0);
  };
  calls().clear();
  ASSERT_EQ(open_screen("m", "rootwindow", 33), -1);
  EXPECT_EQ(heard("m", {GM_INIT, GM_AFTER_INIT, GM_CLOSE}), (V{GM_INIT, GM_AFTER_INIT, GM_CLOSE}));
  // Both modal counters must be back at zero, or later openings would believe a loop is still
  // running.
  EXPECT_EQ(modal_screen_index, 0);
  EXPECT_EQ(modal_screen_closed, 0);
  EXPECT_EQ(is_in_modal_mode(), nullptr);
  gui_object *shell = name_to_object("m_shell", 0);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(find_top_shell(m), shell);
  EXPECT_FALSE(shell->flags & OBJ_SHOWN) << "its shell is hidden again";
}

TEST_F(ScreenTest, ASecondModalOpeningOfAModalScreenReturnsAtOnce) {
  make_main();
  screen("m", nullptr, 0, 0, 80, 60);
  gui_object *t = timer_object([] { return i_close_screen(name_to_object("m", 0)); });
  // Static so that the callback can write it without a capture. It starts at 1, which is neither
  // the success value -1 nor the failure value 0.
  static int second = 1;
  guitest::on_call() = [t](const Call &call) {
    if (call.who != "m.user" || call.number != GM_AFTER_INIT || call.dest != "m") return;
    // A screen that is still shown answers a further opening with plain success. Hiding it first
    // lets the second call get as far as the check for modal mode.
    hide_screen("m");
    second = open_screen("m", "rootwindow", 33);
    // Started after the second call has returned. Had that call entered a loop of its own, this
    // timer could not have ended it.
    add_timer(t, 1, 30, 0);
  };
  calls().clear();
  testhooks::clear();
  ASSERT_EQ(open_screen("m", "rootwindow", 33), -1);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"Screen 'm'\nis already in modal mode"}));
  EXPECT_EQ(testhooks::reports().at(0).key, "MODAL_ERR");
  EXPECT_EQ(heard("m", {GM_INIT, GM_CLOSE}), (V{GM_INIT, GM_CLOSE})) << "no GM_INIT for the second opening";
}

TEST_F(ScreenTest, TheEleventhNestedModalOpeningFails) {
  make_main();
  for (int i = 1; i <= 11; ++i) screen(keep("n" + std::to_string(i)), nullptr, 0, 0, 40, 30);
  // Each screen opens the next one when it is shown; then the innermost closes,
  // one a timer tick.
  static int eleventh = 1;
  gui_object *t = timer_object([] {
    // Closes the innermost modal screen, whose index is one below the count. The count is read
    // again afterwards, and the timer is started anew while any remain.
    if (modal_screen_index > 0) i_close_screen(modal_screen[modal_screen_index - 1]);
    if (modal_screen_index > 0) add_timer(name_to_object("test_timer", 0), 1, 10, 0);
    return 0;
  });
  guitest::on_call() = [t](const Call &call) {
    // Several functions record the same message, so the record of the screen's own user function
    // is picked out; otherwise each screen would try to open its successor more than once.
    if (call.number != GM_AFTER_INIT || call.who != call.dest + ".user" || call.dest[0] != 'n') return;
    const int i = std::atoi(call.dest.c_str() + 1);
    if (i < 10) {
      // This call returns after the next screen has closed, so the openings pile up within one
      // another. The temporary name lives until the end of the full expression and thus through
      // the whole nested loop.
      open_screen(("n" + std::to_string(i + 1)).c_str(), "rootwindow", 33);
    } else if (i == 10) {
      // All ten places are taken here. The eleventh opening must return 0 at once, and the timer
      // that starts the closing is set after it, with ten loops still waiting.
      EXPECT_EQ(modal_screen_index, 10);
      eleventh = open_screen("n11", "rootwindow", 33);
      add_timer(t, 1, 10, 0);
    }
  };
  testhooks::clear();
  calls().clear();
  ASSERT_EQ(open_screen("n1", "rootwindow", 33), -1);
  EXPECT_EQ(eleventh, 0);
  // One failure gives two reports: first the full modal table, then the general one that names the
  // screen.
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{
                                    "No more storage for modal screen.\nPerhaps some trouble will occure",
                                    "Can't open screen `n11'"}));
  EXPECT_EQ(testhooks::reports().at(0).key, "MODAL_ERR");
  EXPECT_EQ(testhooks::reports().at(1).key, "OPEN_SCREEN");
  EXPECT_EQ(modal_screen_index, 0);
  // Closed innermost first, each ending its own loop.
  std::vector<std::string> closed;
  for (const Call &call : calls())
    if (call.number == GM_CLOSE && call.who == call.dest + ".user") closed.push_back(call.dest);
  EXPECT_EQ(closed, (std::vector<std::string>{"n10", "n9", "n8", "n7", "n6", "n5", "n4", "n3", "n2", "n1"}));
}

// A screen f inside the main screen with the zones z1 and z2.
class FocusTest : public ScreenTest {
 protected:
  gui_object *f = nullptr, *z1 = nullptr, *z2 = nullptr;
  void SetUp() override {
    ScreenTest::SetUp();
    make_main();
    f = screen("f", "main", 10, 10, 200, 100);
    ASSERT_EQ(open_screen("f", "main", 1), -1);
    z1 = win(GUI_ZONE, "z1", f, 10, 10, 50, 20);
    z2 = win(GUI_ZONE, "z2", f, 80, 10, 50, 20);
    // Empties the chain of children before the zones are added by hand, so it holds exactly z1 and
    // z2 in this order whatever was linked before.
    as_screen(f)->first_child = nullptr;
    add_child_to_screen(f, z1, -1);
    add_child_to_screen(f, z2, -1);
  }
  // A child without the sensitive flag is passed over when the focus is handed out.
  static void refuse(gui_object *o) { o->flags &= ~OBJ_SENSITIVE; }
};

TEST_F(FocusTest, TheFirstChildThatAcceptsTakesTheFocus) {
  // The tests drop the focus first, so that focus_in_screen has to choose a taker afresh.
  setfocus(nullptr, 1);
  EXPECT_EQ(focus_in_screen(f), -1);
  EXPECT_EQ(getfocus(), z1);
  // Here -1 goes with a child having taken the focus. When the screen has to take it itself, the
  // field is 0, as the test without takers shows.
  EXPECT_EQ(f->focus_refusal, -1);
  refuse(z1);
  setfocus(nullptr, 1);
  focus_in_screen(f);
  EXPECT_EQ(getfocus(), z2);
}

TEST_F(FocusTest, TheShellsLastFocusedChildComesFirst) {
  // Giving z2 the focus and taking it away leaves z2 as the shell's memory. Without that memory
  // the first child, z1, would be chosen.
  setfocus(z2, 1);
  setfocus(nullptr, 1);
  EXPECT_EQ(shell_last_focus(main_shell), z2);
  focus_in_screen(f);
  EXPECT_EQ(getfocus(), z2);
}

TEST_F(FocusTest, AScreenWithoutTakersTakesTheFocusItself) {
  refuse(z1);
  refuse(z2);
  setfocus(nullptr, 1);
  focus_in_screen(f);
  EXPECT_EQ(getfocus(), f);
  EXPECT_EQ(f->focus_refusal, 0);
}

TEST_F(FocusTest, TabAndShiftTabMoveThroughTheChildren) {
  setfocus(z1, 1);
  calls().clear();
  EXPECT_EQ(next_obj_in_screen(), -1);
  EXPECT_EQ(getfocus(), z2);
  EXPECT_TRUE(saw("z2.user", GM_FOCUS_IN));
  EXPECT_EQ(calls().back().wparam, 4) << "reason 4: next";
  // The movement wraps around at the end: from z2, the last child, the next one is z1.
  EXPECT_EQ(next_obj_in_screen(), -1);
  EXPECT_EQ(getfocus(), z1) << "back to the first child";
  setfocus(z2, 1);
  EXPECT_EQ(previous_obj_in_screen(), -1);
  EXPECT_EQ(getfocus(), z1);
  setfocus(nullptr, 1);
  EXPECT_EQ(next_obj_in_screen(), 0) << "no focus";
}

TEST_F(FocusTest, NavigationUpTheTree) {
  // The climb goes past the nearest screen f to the outermost one. A shell and a null object lead
  // to the main screen as well.
  EXPECT_EQ(find_top_screen(z1), main_screen);
  EXPECT_EQ(find_top_screen(main_shell), main_screen);
  EXPECT_EQ(find_top_screen(nullptr), main_screen);
  EXPECT_EQ(parent_screen(z1), f);
  EXPECT_EQ(parent_screen_or_dialog(main_shell), main_screen);
  EXPECT_EQ(visible_parent_screen(z1), f);
  // Once f is hidden it no longer counts as a visible parent, and the search continues to the main
  // screen above it.
  hide_screen("f");
  EXPECT_EQ(visible_parent_screen(z1), main_screen);
  // The supposed ancestor comes first and the object second. Being a parent holds over several
  // levels, whereas is_child below accepts just the nearest screen.
  EXPECT_EQ(is_parent(f, z1), -1);
  EXPECT_EQ(is_parent(z1, f), 0);
  EXPECT_EQ(is_parent(f, nullptr), 0);
  EXPECT_EQ(is_child(f, z1), -1);
  EXPECT_EQ(is_child(main_screen, z1), 0) << "only the nearest screen counts";
  EXPECT_EQ(is_child(main_screen, f), -1);
  EXPECT_EQ(is_child(f, nullptr), 0);
}

// The pause between GM_INIT and GM_AFTER_INIT takes the operator's input: a screen
// opened from the first one meanwhile keeps the focus and stays above it, though
// the first one's GM_AFTER_INIT asks for the focus.
TEST_F(ScreenTest, AScreenOpenedDuringAnothersPauseKeepsTheFocusAndStaysOnTop) {
  make_main();
  gui_object *a = screen("a", nullptr, 0, 0, 120, 90);
  gui_object *b = screen("b", nullptr, 20, 20, 120, 90);
  // Both screens are opened once beforehand so that their windows exist and can take the zones,
  // then closed again for the real run.
  ASSERT_EQ(open_screen("a", "rootwindow", 1), -1);
  ASSERT_EQ(open_screen("b", "rootwindow", 1), -1);
  gui_object *za = win(GUI_ZONE, "za", a, 10, 10, 50, 20);
  gui_object *zb = win(GUI_ZONE, "zb", b, 10, 10, 50, 20);
  as_screen(a)->first_child = as_screen(b)->first_child = nullptr;
  add_child_to_screen(a, za, -1);
  add_child_to_screen(b, zb, -1);
  i_close_screen(a);
  i_close_screen(b);
  // Plays the operator who opens b and moves the focus there while the opening of a is still in
  // its pause.
  gui_object *t = timer_object([] {
    open_screen("b", "rootwindow", 1);
    setfocus(name_to_object("zb", 0), 1);
    return 0;
  });
  guitest::on_call() = [t](const Call &call) {
    if (call.who != "a.user" || call.dest != "a") return;
    // The timer is started at GM_INIT with a short delay so that it fires within the pause. At
    // GM_AFTER_INIT a then asks for the focus, which must not be taken from b.
    if (call.number == GM_INIT) add_timer(t, 1, 10, 0);
    if (call.number == GM_AFTER_INIT) setfocus(name_to_object("za", 0), 1);
  };
  ASSERT_EQ(open_screen("a", "rootwindow", 1), -1);
  // Removes the callback, so that the checks below cannot set off its timer or its focus request.
  guitest::on_call() = nullptr;
  EXPECT_EQ(getfocus(), zb);
  // b's shell above a's among the root window's children.
  ASSERT_NE(find_top_shell(a), find_top_shell(b));
  EXPECT_GT(stacked_at(find_top_shell(b)), stacked_at(find_top_shell(a))) << "the later screen lies under the earlier one";
}

// When the last screen inside the main screen closes, the main screen's window goes
// back under the other windows, over which its screens had brought it: the window
// that opened the screen may have gone meanwhile, and the others stayed hidden.
TEST_F(ScreenTest, TheMainWindowGoesBackUnderTheOthersWhenItsLastScreenCloses) {
  make_main();
  screen("o", nullptr, 0, 0, 120, 90);
  ASSERT_EQ(open_screen("o", "rootwindow", 1), -1);
  gui_object *other = find_top_shell(name_to_object("o", 0));
  ASSERT_NE(other, main_shell);
  gui_object *a = screen("a", nullptr, 10, 10, 100, 80);
  // Brings the other window in front of the main one first, so that the rise and the later fall of
  // the main window can both be observed.
  XRaiseWindow(other->display, other->window);
  setfocus(nullptr, 1);
  ASSERT_EQ(open_screen("a", nullptr, 1), -1);
  ASSERT_EQ(a->parent, main_screen);
  focus_in_screen(a);  // as the screens do once open
  EXPECT_GT(stacked_at(main_shell), stacked_at(other)) << "the main window comes up with its screen";
  i_close_screen(a);
  EXPECT_LT(stacked_at(main_shell), stacked_at(other));
}

TEST_F(ScreenTest, AScreenTooBigForTheWindowItWouldOpenInOpensAsAWindowOfItsOwn) {
  make_main(300, 200);
  gui_object *a = screen("a", nullptr, 10, 10, 100, 80);
  // It is too wide for the main window, 400 against 300, though its height of 150 would fit within
  // 200. One dimension is enough.
  gui_object *big = screen("big", nullptr, 10, 10, 400, 150);
  ASSERT_EQ(open_screen("a", nullptr, 1), -1);
  EXPECT_EQ(a->parent, main_screen) << "a screen that fits opens inside";
  // The first round creates the separate shell and the second meets the existing one; both must
  // come to the same decision.
  for (int opening = 1; opening <= 2; ++opening) {
    ASSERT_EQ(open_screen("big", nullptr, 1), -1) << opening;
    gui_object *shell = find_top_shell(big);
    ASSERT_NE(shell, nullptr);
    EXPECT_NE(shell, main_shell) << opening;
    EXPECT_STREQ(shell->name, "big_shell");
    EXPECT_GE(shell->width, big->width) << "shown whole";
    EXPECT_TRUE(big->flags & OBJ_SHOWN);
    EXPECT_EQ(screennumber, 3) << "on the stack above a";
    // The stack is counted from 1: the main screen, a and then big, so the top one has index 3,
    // equal to screennumber.
    EXPECT_EQ(screenlist[3], big);
    EXPECT_EQ(i_close_screen(big), -1);
    EXPECT_EQ(screennumber, 2);
    EXPECT_TRUE(a->flags & OBJ_SHOWN) << "the screen below comes back";
  }
}

// A screen of the stack that opened in a window of its own stays in sight when a
// screen opens inside the main screen over it (hidden, its window stood empty); once
// that one closes, the main window goes back under the other windows, as nothing is
// in sight inside it any more.
TEST_F(ScreenTest, AScreenOfTheStackInAWindowOfItsOwnStaysInSight) {
  make_main(300, 200);
  gui_object *big = screen("big", nullptr, 10, 10, 400, 150);
  gui_object *a = screen("a", nullptr, 10, 10, 100, 80);
  screen("other", nullptr, 0, 0, 60, 40);
  ASSERT_EQ(open_screen("other", "rootwindow", 1), -1);
  gui_object *other = find_top_shell(name_to_object("other", 0));
  setfocus(nullptr, 1);
  ASSERT_EQ(open_screen("big", nullptr, 1), -1);
  gui_object *own = find_top_shell(big);
  ASSERT_NE(own, main_shell);
  ASSERT_EQ(screennumber, 2);
  // The foreign window is put on top so that the main window has to pass it when a opens and fall
  // back behind it when a closes.
  XRaiseWindow(other->display, other->window);
  ASSERT_EQ(open_screen("a", nullptr, 1), -1);
  ASSERT_EQ(a->parent, main_screen);
  focus_in_screen(a);
  EXPECT_TRUE(big->flags & OBJ_SHOWN) << "its window would stand empty";
  EXPECT_TRUE(own->flags & OBJ_SHOWN);
  EXPECT_GT(stacked_at(main_shell), stacked_at(other));
  i_close_screen(a);
  EXPECT_EQ(screennumber, 2);
  // The stack is back to the main screen and big, but big lives in its own window, so the main
  // window has nothing left to show and belongs at the bottom.
  EXPECT_TRUE(big->flags & OBJ_SHOWN);
  EXPECT_LT(stacked_at(main_shell), stacked_at(other)) << "the main window holds nothing in sight";
  EXPECT_LT(stacked_at(main_shell), stacked_at(own));
}

TEST_F(ScreenTest, ChildrenGoWhereThePositionSays) {
  gui_object *s = guitest::recorded(GUI_SCREEN, "holder", nullptr);
  // Reads the names forwards along next_sibling and backwards along prev_sibling. An insertion
  // that repaired just one of the two chains would make the strings differ.
  auto order = [&] {
    std::string out;
    for (gui_object *c = screen_first_child(s); c; c = c->next_sibling) out += c->name;
    std::string back;
    gui_object *last = screen_first_child(s);
    while (last && last->next_sibling) last = last->next_sibling;
    for (gui_object *c = last; c; c = c->prev_sibling) back = c->name + back;
    EXPECT_EQ(out, back) << "both chains agree";
    return out;
  };
  auto child = [](const char *n) { return alloc_xobject(GUI_LABEL, n, sizeof(gui_label)); };
  add_child_to_screen(s, child("x"), 5);
  EXPECT_EQ(order(), "x") << "an empty list";
  add_child_to_screen(s, child("w"), 5);
  // Position 5 is beyond the end, yet the child goes to the front, because with a single child "in
  // front of the last" is the first place.
  EXPECT_EQ(order(), "wx") << "any position puts it first in a one-child list";
  add_child_to_screen(s, child("y"), -1);
  add_child_to_screen(s, child("z"), -1);
  EXPECT_EQ(order(), "wxyz");
  // Positions count from 1, and -1 appends. So 1 puts a at the front, and 3 below puts c third:
  // "awxybz" becomes "awcxybz".
  add_child_to_screen(s, child("a"), 1);
  EXPECT_EQ(order(), "awxyz");
  add_child_to_screen(s, child("b"), 99);
  EXPECT_EQ(order(), "awxybz") << "beyond the end: in front of the last";
  add_child_to_screen(s, child("c"), 3);
  EXPECT_EQ(order(), "awcxybz");
  EXPECT_EQ(get_child_order_in_screen(s, name_to_object("c", 0)), 3);
  EXPECT_EQ(get_child_order_in_screen(s, name_to_object("z", 0)), 7);
  // Here -1 means not found, unlike in most functions of these tests, where it means success.
  EXPECT_EQ(get_child_order_in_screen(s, root), -1);
  EXPECT_EQ(get_child_order_in_screen(s, nullptr), -1);

  add_child_to_screen(s, nullptr, 1);
  // Made with alloc_object and not alloc_xobject, so it has no window and cannot join the chain.
  gui_object *item = alloc_object(GUI_ITEM, "an_item", 64);
  add_child_to_screen(s, item, 1);
  EXPECT_EQ(order(), "awcxybz") << "null and windowless children are refused";
  // A dot is not chained either, but the call still stores the screen in it.
  gui_object *dot = alloc_object(GUI_DOT, "a_dot", sizeof(gui_dot));
  add_child_to_screen(s, dot, 1);
  EXPECT_EQ(reinterpret_cast<gui_dot *>(dot)->screen, s) << "a dot names its screen";
  EXPECT_EQ(order(), "awcxybz");
}

TEST_F(ScreenTest, TheTreeWalkVisitsChildrenFirstAndStops) {
  make_main();
  gui_object *g = screen("g", nullptr, 0, 0, 60, 40);
  ASSERT_EQ(open_screen("g", "rootwindow", 1), -1);
  win(GUI_ZONE, "gz", g, 2, 2, 10, 10);
  // A label that is in the chain but was not created on the display. It separates the two modes of
  // the walk: 1 passes over it and 0 visits it.
  gui_object *unmade = guitest::recorded(GUI_LABEL, "unmade", g);
  add_child_to_screen(g, unmade, -1);
  // The walk takes a plain function pointer, so the visitor cannot capture and its state has to be
  // static.
  static std::vector<std::string> seen;
  static std::string refuse;
  auto fn = [](gui_object *o) {
    seen.push_back(o->name);
    return refuse == o->name ? 0 : -1;
  };
  seen.clear();
  EXPECT_EQ(gtw("g_shell", fn, 1), -1);
  EXPECT_EQ(seen, (std::vector<std::string>{"gz", "g", "g_shell_clip_wnd", "g_shell"}));
  seen.clear();
  EXPECT_EQ(gtw("g_shell", fn, 0), -1);
  EXPECT_EQ(seen, (std::vector<std::string>{"gz", "unmade", "g", "g_shell_clip_wnd", "g_shell"}));
  seen.clear();
  // The visitor now returns 0 at the clip window. The walk ends there with 0, and the shell, which
  // would have come last, is not visited.
  refuse = "g_shell_clip_wnd";
  EXPECT_EQ(gtw("g_shell", fn, 1), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"gz", "g", "g_shell_clip_wnd"}));
  // A null object counts as an empty tree and succeeds, while an unknown name is a failure.
  EXPECT_EQ(i_gtw(nullptr, fn, 1), -1);
  EXPECT_EQ(gtw("nothing_of_that_name", fn, 1), 0);
}

TEST_F(ScreenTest, BroadcastsReachScreens) {
  make_main();
  screen("made", "main", 0, 0, 20, 20);
  screen("unmade", nullptr, 0, 0, 20, 20);
  calls().clear();
  // With a last argument of 1 the broadcast goes to screens that have been created; with 0 it
  // reaches the others too. The messages are queued, so each call needs a dispatch before the
  // check.
  scbroadcast(1030, "main", 7, 0, 1);
  dispatch_pending_msg();
  EXPECT_EQ(heard("made", {1030}), (V{1030}));
  EXPECT_EQ(heard("main", {1030}), (V{1030}));
  EXPECT_TRUE(heard("unmade").empty());
  calls().clear();
  scbroadcast(1030, nullptr, 7, 0, 0);
  dispatch_pending_msg();
  EXPECT_EQ(heard("unmade", {1030}), (V{1030}));
  calls().clear();
  // An unknown source silences the broadcast completely, even for screens that would otherwise
  // hear it.
  scbroadcast(1030, "no_such_source", 7, 0, 0);
  dispatch_pending_msg();
  EXPECT_TRUE(heard("main", {1030}).empty());
}

TEST_F(ScreenTest, MenuFunctionsOpenScreens) {
  make_main();
  // After this the two actions can be looked up by name. They are stored as general function
  // pointers and must be cast to their real signature before the call.
  ASSERT_EQ(init_screen(), -1);
  screen("inside", nullptr, 0, 0, 30, 30);
  screen("outside", nullptr, 0, 0, 30, 30);
  char name1[] = "inside", name2[] = "outside";
  char *p1[] = {name1, nullptr}, *p2[] = {name2, nullptr};
  auto in = reinterpret_cast<int (*)(gui_object *, const char *, int, char **)>(get_func_ptr("open_screen_inside", 0));
  auto out = reinterpret_cast<int (*)(gui_object *, const char *, int, char **)>(get_func_ptr("open_screen", 0));
  ASSERT_TRUE(in && out);
  // These actions return 0 when they have worked, not the -1 of open_screen.
  EXPECT_EQ(in(nullptr, "item", 1, p1), 0);
  EXPECT_EQ(get_current_screen(), name_to_object("inside", 0));
  EXPECT_EQ(out(nullptr, "item", 1, p2), 0);
  EXPECT_NE(name_to_object("outside_shell", 0), nullptr);
  // The main screen and inside make 2. The screen opened as a window of its own does not count.
  EXPECT_EQ(screennumber, 2);
  // Through a menu's userfunc the action's own name comes first.
  screen("third", nullptr, 0, 0, 30, 30);
  char self[] = "open_screen", name3[] = "third";
  char *p3[] = {self, name3, nullptr};
  EXPECT_EQ(out(nullptr, "item", 2, p3), 0);
  EXPECT_NE(name_to_object("third_shell", 0), nullptr);
  EXPECT_STREQ(get_gui_version(), "2.1.2");
  // Asked for again while open under another window: it comes up with the keys, once.
  gui_object *outside = name_to_object("outside_shell", 0), *third = name_to_object("third_shell", 0);
  // Covers the window of outside with that of third and drops the focus, so that both the raise
  // and the return of the focus can be seen.
  XRaiseWindow(third->display, third->window);
  setfocus(nullptr, 1);
  ASSERT_LT(stacked_at(outside), stacked_at(third));
  EXPECT_EQ(out(nullptr, "item", 1, p2), 0);
  EXPECT_GT(stacked_at(outside), stacked_at(third));
  gui_object *f = getfocus();
  EXPECT_TRUE(f && is_parent(name_to_object("outside", 0), f));
  EXPECT_EQ(screennumber, 2) << "not opened a second time";
}

TEST_F(ScreenTest, DotBoxesOnARealScreen) {
  make_main();
  gui_object *d = screen("dots", "main", 0, 0, 100, 100);
  // The expected box depends on this border, so it is checked before the numbers are.
  ASSERT_EQ(as_screen(d)->border, 2);
  guitest::make_dot("d1", 1, 2);
  guitest::make_dot("d2", 3, 4);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(get_box("dots", "d1", "d2", &x, &y, &w, &h), -1);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{11, 26, 28, 37}));
  testhooks::clear();
  EXPECT_EQ(get_box("nowhere", "d1", "d2", &x, &y, &w, &h), 0);
  guitest::make_dot("d3", 5, 5);
  // Neither a screen nor a name is given, so the screen would have to come from the dot itself. As
  // d3 has none, the call fails and reports that dot.
  EXPECT_EQ(i_get_box(nullptr, nullptr, "d3", "d2", &x, &y, &w, &h), 0);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"Screen nowhere is unknown", "No screen for dot `d3'"}));
}
}  // namespace
