// Menu bars, menu boxes and the pool of menu windows under Xvfb: where bars and
// boxes are put (read back from the server), choosing and aborting through
// synthetic input, and the windows reused per owner.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gimage.h"
#include "guikit/gmenu.h"
#include "guikit/gmenu_bar.h"
#include "guikit/gmenu_vbox.h"
#include "guikit/gpointer.h"
#include "guikit/grsc.h"
#include "guikit/gshell.h"
#include "guikit/tests/gui_screens.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/x_pixels.h"

namespace {
// Position in root coordinates and size without the border, both as the server reports them, so
// windows of different parents can be compared directly.
struct Geometry {
  int x, y, width, height;
};

// One line for each run of menu_fn, in order. This and the two values below live outside the
// fixture, so SetUp resets them before each test.
std::vector<std::string> ran;
// Whether a GM_MENU_DONE had been recorded by the time the item's function ran; a later run
// overwrites it.
bool done_before_run = false;
// The pointer of the top shell as seen from inside the item's function; -1 means that nothing ran
// or that there was no shell to ask.
int busy_during_run = -1;

// Several tests reach "more" as the fourth node of filemenu (open, sep, greyed, more) and "quit"
// as its last, and separators count as nodes. A new item in between shifts what those tests act
// on.
constexpr const char *MENUS =
    "MENU { NAME bar TYPE HORIZONTAL\n"
    "  ITEM { NAME file LABEL \"&File\" FUNCTION submenu PARAM \"filemenu\" }\n"
    "  ITEM { NAME edit LABEL \"&Edit\" FUNCTION menu_fn PARAM \"e1\" }\n"
    "  ITEM { NAME help LABEL \"&Help\" FUNCTION menu_fn PARAM \"h1\" } }\n"
    "MENU { NAME single TYPE HORIZONTAL ITEM { NAME only LABEL \"Only\" FUNCTION menu_fn } }\n"
    "MENU { NAME filemenu\n"
    "  ITEM { NAME open LABEL \"&Open\" FUNCTION menu_fn PARAM \"one, two\" }\n"
    "  ITEM { NAME sep TYPE SEPARATOR }\n"
    "  ITEM { NAME greyed LABEL \"&Greyed\" FUNCTION menu_fn }\n"
    "  ITEM { NAME more LABEL \"&More\" FUNCTION submenu PARAM \"moremenu\" }\n"
    "  ITEM { NAME quit LABEL \"&Quit\" FUNCTION menu_fn PARAM \"q\" } }\n"
    "MENU { NAME moremenu ITEM { NAME deep LABEL \"Deep item\" FUNCTION menu_fn } }\n"
    "MENU { NAME empty ITEM { NAME s1 TYPE SEPARATOR } }\n";

class MenuX : public guitest::Screens {
 protected:
  static constexpr int T = 1;  // the MENU attribute's shadow: SHADOW_OUT 1

  void SetUp() override {
    Screens::SetUp();
    shadow_entry[1] = {8, SHADOW_IN, 1, 0};
    shadow_entry[2] = {8, SHADOW_OUT, 1, 0};
    add_section("MENU");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", 1, 2), 0);
    ASSERT_EQ(init_pointers(), -1);
    ASSERT_EQ(init_rsc(), -1);
    ASSERT_EQ(init_menus(), -1);
    // Several tests compare window names such as "menu_pane1", so the numbering has to start
    // afresh whatever ran before.
    reset_menu_pool_for_tests();
    add_func("menu_fn", menu_fn);
    ran.clear();
    done_before_run = false;
    busy_during_run = -1;
    ASSERT_NO_FATAL_FAILURE(make_main(300, 200));
  }
  // The pool is emptied while the base fixture is still up, the reverse of the order in SetUp.
  void TearDown() override {
    reset_menu_pool_for_tests();
    Screens::TearDown();
  }

  // Appends "object item: words" to ran, with "-" for a null object. Choosing "open" in a box over
  // the main screen gives "main open: one two". It also samples the recorded messages and the
  // pointer at the moment of the call, because afterwards the tests could no longer tell what came
  // first.
  static int menu_fn(gui_object *obj, const char *item, int count, char **words) {
    std::string line = std::string(obj ? obj->name : "-") + " " + item + ":";
    for (int i = 0; i < count; ++i) line += std::string(" ") + words[i];
    ran.push_back(line);
    done_before_run = saw_done();
    // The busy pointer is looked up on the top shell, since the object handed in may be a screen
    // inside it.
    gui_object *shell = obj ? find_top_shell(obj) : nullptr;
    busy_during_run = shell ? get_pointer(shell) : -1;
    return 0;
  }
  // Goes by the message number alone, whichever object received it, over everything recorded since
  // the calls were last cleared.
  static bool saw_done() {
    for (const guitest::Call &c : guitest::calls())
      if (c.number == GM_MENU_DONE) return true;
    return false;
  }

  void read(const std::string &content) {
    const std::string path = tree.write("menus.rsc", content);
    ASSERT_EQ(read_rsc_file(path.c_str(), 0), -1);
  }
  // The menus read, the bar opened on the main screen and the pointer over File.
  void open_bar_over_file() {
    read(MENUS);
    ASSERT_EQ(open_menu("bar", "main", "", -1, -1), -1);
    gui_object *bar = as_shell(main_shell)->menu_bar;
    ASSERT_NE(bar, nullptr);
    const Geometry g = geometry(bar);
    // An item's start and end are offsets along the bar, so the middle of File is the bar's root x
    // plus half their sum.
    gui_item_node *file = pane("bar")->first;
    xtest::move_to(input, g.x + (file->start + file->end) / 2, g.y + g.height / 2);
  }
  Geometry geometry(gui_object *w) {
    // Requests still queued on the connection are carried out first; otherwise the server could be
    // asked about a place the window is yet to move to.
    XSync(dpy, False);
    Window root_w, child;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(dpy, w->window, &root_w, &x, &y, &width, &height, &border, &depth);
    // XGetGeometry gives x and y relative to the parent window, which for a bar is the shell. This
    // call replaces them with the root position of the window's origin.
    XTranslateCoordinates(dpy, w->window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
  }
  static gui_menu_pane *pane(const char *name) { return as_menu_pane(name_to_object(name, 0)); }
  static gui_item *item(const char *name) { return as_item(name_to_object(name, 0)); }
  static bool item_is_inactive(const char *name) { return item(name)->flags & ITEM_INACTIVE; }
  // Opens a menu as a box at the pointer, with the main screen as target, and returns its window
  // as found by already_open. The result may be a hidden window, as for a menu without active
  // items, so callers that need it on screen check OBJ_SHOWN.
  gui_object *open_box_at(const char *menu, int px, int py) {
    xtest::move_to(input, px, py);
    // The pointer moves on a connection of its own, and the server keeps no order between two
    // connections. Without this sync the toolkit could still find the old pointer position when it
    // places the box.
    XSync(input, False);
    EXPECT_EQ(open_menu(menu, "main_shell", "main", -2, -2), -1);
    XSync(dpy, False);
    return already_open(name_to_object(menu, 0), main_shell, main_shell);
  }
};

TEST_F(MenuX, TheLastBarItemEndsAtTheRightEdge) {
  read(MENUS);
  ASSERT_EQ(open_menu("bar", "main", "", -1, -1), -1);
  gui_object *bar = as_shell(main_shell)->menu_bar;
  ASSERT_NE(bar, nullptr);
  const Geometry g = geometry(bar);
  // The last item stops short of the bar's width by a shadow on either side and 4 pixels more:
  // with T = 1, a bar 290 pixels wide has it end at 284.
  EXPECT_EQ(pane("bar")->last->end, g.width - 2 * T - 4);
  // A gap between Edit and Help shows that the last item was pushed to the right edge and does not
  // merely follow its neighbour.
  EXPECT_LT(pane("bar")->first->next->end, pane("bar")->last->start);
  EXPECT_EQ(std::string(bar->name), "menu_pane1");

  // A bar of one item, on a second screen and shell.
  gui_object *s2 = declare_screen("s2", nullptr, 0, 0, 200, 100, -1, 1);
  gui_object *sh2 = create_shell("s2_shell", root, nullptr, "S2", "S2", "okutest", s2, 350, 10, 204, 104, -1, -1);
  ASSERT_EQ(open_screen("s2", "s2_shell", 1), -1);
  ASSERT_EQ(open_menu("single", "s2", "", -1, -1), -1);
  gui_object *bar2 = as_shell(sh2)->menu_bar;
  ASSERT_NE(bar2, nullptr);
  // Here the first item is also the last one, so the same rule applies to it.
  EXPECT_EQ(pane("single")->first->end, geometry(bar2).width - 2 * T - 4);
  EXPECT_EQ(std::string(bar2->name), "menu_pane2") << "another owner, another window";
}

TEST_F(MenuX, PressingTheBarItemOfTheOpenSubmenuClosesIt) {
  // A failed assertion inside the helper only returns from the helper; the macro is what ends the
  // test before a missing bar is used.
  ASSERT_NO_FATAL_FAILURE(open_bar_over_file());
  gui_object *bar = as_shell(main_shell)->menu_bar;
  gui_menu_window *w = as_menu_window(bar);
  const Geometry g = geometry(bar);
  gui_item_node *file = pane("bar")->first;
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([&] { return w->child && (w->child->flags & OBJ_SHOWN); }));
  gui_object *sub = w->child;
  const Geometry sg = geometry(sub);
  // With the bar at x 100 and File starting at 30, the submenu's left edge is at 100 + 30 - 1 - 4
  // = 125.
  EXPECT_EQ(sg.x, g.x + file->start - T - 4) << "below its item";
  // The submenu overlaps the bar's lower edge by the width of one shadow.
  EXPECT_EQ(sg.y, g.y + g.height - T);
  xtest::click(input, 1);
  // The press closes the submenu and sets the mode that swallows the release.
  ASSERT_TRUE(run_until([&] { return !(sub->flags & OBJ_SHOWN) && w->mode == MENU_MODE_NORMAL; }));
  // The wait above also asks for the normal mode, so the release has been handled by now. Waiting
  // for the hidden window alone could end between press and release and miss a reopening.
  EXPECT_EQ(w->child, nullptr) << "the release did not reopen it";

  // Right on the last item moves to the first; with a submenu open the new
  // item's submenu opens after the bar's time-out.
  itemstate_in_bar(bar, pane("bar")->last, ITEM_RAISED);
  // Synthetic keys go to the window with the focus, so the bar needs it before the arrow keys are
  // tapped.
  setfocus(bar, 1);
  xtest::tap(input, XK_Right);
  ASSERT_TRUE(run_until([&] { return pane("bar")->current == file; }));
  // The item left behind was merely raised, so arriving on File selects it without opening its
  // submenu.
  EXPECT_EQ(w->child, nullptr);
  // Edit has no submenu of its own; its pressed state is enough to stand for a menu in use, and
  // the move to File then opens the submenu without another key.
  itemstate_in_bar(bar, file->next, ITEM_PRESSED);
  xtest::tap(input, XK_Left);
  ASSERT_TRUE(run_until([&] { return w->child != nullptr; }));
  EXPECT_EQ(pane("bar")->current, file);
}

// Pressing on a bar item and dragging into its submenu selects there as if
// pressed; the release chooses the item under the pointer.
TEST_F(MenuX, DraggingThroughTheMenus) {
  ASSERT_NO_FATAL_FAILURE(open_bar_over_file());
  gui_object *bar = as_shell(main_shell)->menu_bar;
  gui_menu_window *w = as_menu_window(bar);
  // The button stays down until the release further below, so everything in between counts as one
  // drag.
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return w->child && (w->child->flags & OBJ_SHOWN); }));
  gui_object *sub = w->child;
  const Geometry sg = geometry(sub);
  gui_item_node *quit = pane("filemenu")->last;
  xtest::move_to(input, sg.x + 15, sg.y + (quit->start + quit->end) / 2);
  // The selection has to reach Quit before the button is released, since the release chooses the
  // item under the pointer.
  ASSERT_TRUE(run_until([&] { return pane("filemenu")->current == quit; }));
  EXPECT_TRUE(is_in_motion);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([] { return !ran.empty(); }));
  // The object is main_shell although the item belongs to the submenu: a choice made below the bar
  // acts on the bar's target. The same item in a box opened over the screen reports "main".
  EXPECT_EQ(ran, (std::vector<std::string>{"main_shell quit: q"})) << "run by the bar";
  EXPECT_FALSE(is_in_motion);
  EXPECT_FALSE(sub->flags & OBJ_SHOWN);
  EXPECT_TRUE(bar->flags & OBJ_SHOWN);
}

TEST_F(MenuX, AltAndALetterOnTheBar) {
  read(MENUS);
  ASSERT_EQ(open_menu("bar", "main", "", -1, -1), -1);
  gui_object *bar = as_shell(main_shell)->menu_bar;
  gui_accelerator press{2, 'e'}, release{4, 'e'};
  // The accelerator travels as an address in the last parameter. The message is handled before the
  // call returns, so the selection can be checked at once without running the event loop.
  EXPECT_EQ(send_msg_uniq_dest(GM_ACCELERATOR, nullptr, bar, 0, reinterpret_cast<intptr_t>(&press)), -1);
  EXPECT_EQ(std::string(pane("bar")->current->item->name), "edit") << "selected on the press";
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(send_msg_uniq_dest(GM_ACCELERATOR, nullptr, bar, 0, reinterpret_cast<intptr_t>(&release)), -1);
  ASSERT_TRUE(run_until([] { return !ran.empty(); }));
  EXPECT_EQ(ran, (std::vector<std::string>{"main_shell edit: e1"})) << "run on the release";
  EXPECT_FALSE(done_before_run) << "the bar reports nothing and stays";
  EXPECT_TRUE(bar->flags & OBJ_SHOWN);
}

TEST_F(MenuX, ASubmenuThatWouldLeaveTheOwnerOpensToTheLeft) {
  read(MENUS);
  // The pointer is put far to the right so that the box leaves too little room for a submenu on
  // its right side.
  gui_object *box = open_box_at("filemenu", 270, 60);
  ASSERT_NE(box, nullptr);
  gui_menu_pane *p = pane("filemenu");
  gui_item_node *more = p->first->next->next->next;
  // The item is made current before it is activated, as the pointer or a key would do it.
  itemstate_in_vbox(box, more, ITEM_RAISED);
  activate_item_in_vbox(box, more);
  // The submenu is linked to its parent within the activation itself, so no wait is needed here.
  gui_object *sub = as_menu_window(box)->child;
  ASSERT_NE(sub, nullptr);
  const Geometry bg = geometry(box), sg = geometry(sub);
  EXPECT_LT(sg.x, bg.x) << "to the left of its parent";
  EXPECT_EQ(as_menu_window(sub)->direction, MENU_DIR_LEFT);
}

// A window manager raises a shell when it gets to the request, which can be after the
// box opened by the same click: the covered chain comes back on top, the submenu over
// its parent, once per opening (a second covering stays).
TEST_F(MenuX, AShellRaisedLateLeavesTheOpenMenusOnTop) {
  read(MENUS);
  gui_object *box = open_box_at("filemenu", 150, 100);
  ASSERT_NE(box, nullptr);
  gui_item_node *more = pane("filemenu")->first->next->next->next;
  itemstate_in_vbox(box, more, ITEM_RAISED);
  activate_item_in_vbox(box, more);
  gui_object *sub = as_menu_window(box)->child;
  ASSERT_NE(sub, nullptr);
  // Stacking places among the root's children, bottom to top.
  const auto place = [&](gui_object *o) {
    Window root_w, parent, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root_w, &parent, &children, &n);
    // Stays -1 when the window is not a direct child of the root, which places it below every
    // window that is.
    int at = -1;
    for (unsigned i = 0; i < n; ++i)
      if (children[i] == o->window) at = static_cast<int>(i);
    if (children) XFree(children);
    return at;
  };
  // Both comparisons are strict, so the whole order is checked: shell lowest, then the box, then
  // its submenu.
  const auto on_top = [&] { return place(sub) > place(box) && place(box) > place(main_shell); };
  ASSERT_TRUE(run_until(on_top)) << "the submenu over its parent, both over the shell";
  // The condition never holds, so this just lets the event loop run for a while. Events caused by
  // opening the submenu over its parent are handled here and must not upset the order or use up
  // the one restacking.
  run_until([] { return false; }, 1000, std::chrono::milliseconds(200));
  ASSERT_TRUE(on_top()) << "a box under its own submenu leaves the chain as it is";

  // The raise comes from the other connection, as it would from a window manager, so the toolkit
  // learns of it only through events.
  XRaiseWindow(input, main_shell->window);
  XSync(input, False);
  EXPECT_TRUE(run_until(on_top)) << "brought back over the shell";

  XRaiseWindow(input, main_shell->window);
  XSync(input, False);
  // The expected outcome is that nothing happens, which cannot be waited for; the loop gets time
  // to restack the menus if it were going to.
  run_until([] { return false; }, 1000, std::chrono::milliseconds(300));
  EXPECT_GT(place(main_shell), place(sub)) << "once per opening";
  EXPECT_TRUE(box->flags & OBJ_SHOWN);
}

TEST_F(MenuX, TheBarFollowsItsShell) {
  read(MENUS);
  ASSERT_EQ(open_menu("bar", "main", "", -1, -1), -1);
  gui_object *bar = as_shell(main_shell)->menu_bar;
  const Geometry before = geometry(bar), shell_before = geometry(main_shell);
  // No fixed margin is written down: the test only asks that the distance from the shell's corner
  // is the same across and down.
  EXPECT_EQ(before.x - shell_before.x, before.y - shell_before.y) << "at the margin in both directions";
  // The bar's window lies in the shell's window: a move of the shell alone (by a
  // window manager or a drag) carries it.
  Window root_w, parent = 0, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(dpy, bar->window, &root_w, &parent, &children, &n));
  // Only the parent is of interest, but XQueryTree allocates the list of children, which the
  // caller has to free.
  if (children) XFree(children);
  EXPECT_EQ(parent, main_shell->window);
  i_move(main_shell, 120, 90);
  const Geometry after = geometry(bar), shell_after = geometry(main_shell);
  EXPECT_EQ(after.x - shell_after.x, before.x - shell_before.x);
  EXPECT_EQ(after.y - shell_after.y, before.y - shell_before.y);
  // Shows that the shell really moved; the two offsets above would also agree if nothing had.
  EXPECT_EQ(shell_after.x, 120);
}

// A screen opened inside the main screen with a bar of its own (its first-open
// menu) puts the bar on the main screen's shell, the clip window laid out under it;
// the bar goes while the screen is hidden under another one or closed, the shell
// shrinking back, and comes back with the screen.
TEST_F(MenuX, TheBarOfAScreenInsideTheMainScreenGoesAndComesWithIt) {
  read(MENUS);
  gui_object *inside = screen("inside", nullptr, 10, 10, 200, 100);
  ASSERT_NE(inside, nullptr);
  as_screen(inside)->first_open_menu = strdup("single");
  ASSERT_NE(screen("other", nullptr, 20, 20, 150, 80), nullptr);
  gui_shell *sh = as_shell(main_shell);
  // The height and the clip window's y without a bar. The latter is the shell's margin, and both
  // are the values to which the shell must return whenever the bar goes.
  const int height = main_shell->height, c = sh->clip->y;
  ASSERT_EQ(sh->menu_bar, nullptr);
  // Checks the whole layout for one state. With a margin of 2, a shell 204 high and a bar 20 high
  // at y 2, the shell grows to 204 + 20 + 2 = 226 and the clip window starts at 2 + 20 + 2 = 24.
  const auto expect_bar = [&](bool shown, const char *when) {
    SCOPED_TRACE(when);
    gui_object *bar = sh->menu_bar;
    ASSERT_EQ(bar != nullptr, shown);
    if (!shown) {
      EXPECT_EQ(main_shell->height, height);
      EXPECT_EQ(sh->clip->y, c);
      return;
    }
    EXPECT_TRUE(bar->flags & OBJ_SHOWN);
    EXPECT_EQ(main_shell->height, height + bar->height + c);
    EXPECT_EQ(sh->clip->y, bar->y + bar->height + c) << "the clip window lies under the bar";
    EXPECT_EQ(bar->width, main_shell->width - 2 * c);
  };
  ASSERT_EQ(open_screen("inside", nullptr, 1), -1);
  expect_bar(true, "inside opened");
  // Kept aside because the shell's own link becomes null while the bar is away; the later checks
  // need it to see that the window is hidden and that the same one returns.
  gui_object *bar = sh->menu_bar;
  ASSERT_EQ(open_screen("other", nullptr, 1), -1);
  expect_bar(false, "another screen over it");
  EXPECT_FALSE(bar->flags & OBJ_SHOWN);
  i_close_screen(name_to_object("other", 0));
  expect_bar(true, "back on top");
  EXPECT_EQ(sh->menu_bar, bar);
  i_close_screen(inside);
  expect_bar(false, "closed");
  EXPECT_FALSE(bar->flags & OBJ_SHOWN);
  ASSERT_EQ(open_screen("inside", nullptr, 1), -1);
  expect_bar(true, "opened again");
  EXPECT_EQ(sh->menu_bar, bar);
}

TEST_F(MenuX, ABoxOpensAtThePointer) {
  read(MENUS);
  // The box opens on the item that is current at that time. One far down the menu shows that the
  // box is moved up to meet the pointer: if "more" starts 48 pixels down, the top has to be at 52.
  pane("filemenu")->current = pane("filemenu")->first->next->next->next;  // "more"
  gui_object *box = open_box_at("filemenu", 150, 100);
  ASSERT_NE(box, nullptr);
  const Geometry g = geometry(box);
  EXPECT_EQ(g.x, 150 - 10) << "its left edge 10 pixels left of the pointer";
  EXPECT_EQ(g.y + pane("filemenu")->current->start, 100) << "the current item under the pointer";
  EXPECT_TRUE(item_is_inactive("sep")) << "a separator is made inactive";
  // Any submenu is closed first, then the box is hidden, and only then does its window go back to
  // the pool, from which the next opening takes it.
  close_child_menu(box, 0);
  i_hide(box);
  give_back_menu_id(box);

  // Near the owner's bottom the box opens with its top at the pointer.
  const Geometry sh = geometry(main_shell);
  gui_object *low = open_box_at("filemenu", 150, sh.y + sh.height - 10);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low, box) << "the pooled window of the same owner";
  const Geometry lg = geometry(low);
  EXPECT_LE(lg.y + lg.height, sh.y + sh.height) << "fits the owner";
  // Only 10 pixels lie between the pointer and the owner's bottom, so a taller box can fit only if
  // it starts above the pointer.
  EXPECT_LT(lg.y, sh.y + sh.height - 10);
}

TEST_F(MenuX, ChoosingAnItemOfTheTopBox) {
  read(MENUS);
  gui_object *box = open_box_at("filemenu", 150, 100);
  ASSERT_NE(box, nullptr);
  gui_item_node *open = pane("filemenu")->first;
  const Geometry g = geometry(box);
  xtest::move_to(input, g.x + 20, g.y + (open->start + open->end) / 2);
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([] { return !ran.empty(); }));
  // The parameter "one, two" arrives as two words without the comma, and the object is the screen
  // the box was opened for.
  EXPECT_EQ(ran, (std::vector<std::string>{"main open: one two"}));
  EXPECT_TRUE(done_before_run) << "GM_MENU_DONE before the item's function";
  EXPECT_EQ(busy_during_run, WAIT_POINTER);
  EXPECT_FALSE(box->flags & OBJ_SHOWN);
  EXPECT_NE(get_pointer(main_shell), WAIT_POINTER) << "the busy pointer is removed";
}

TEST_F(MenuX, EscapeClosesTheBoxAndGivesTheFocusBack) {
  read(MENUS);
  gui_object *box = open_box_at("filemenu", 150, 100);
  ASSERT_NE(box, nullptr);
  // The key tapped next goes to whichever window has the focus, so the box must have received it
  // first.
  ASSERT_TRUE(run_until([&] { return getfocus() == box; }));
  xtest::tap(input, XK_Escape);
  ASSERT_TRUE(run_until([&] { return !(box->flags & OBJ_SHOWN); }));
  EXPECT_TRUE(saw_done());
  EXPECT_NE(getfocus(), box);
}

// A box opened over a screen in a window of its own, left by Escape: the focus goes
// back to that screen, and the main screen's window stays behind it (it used to
// take the focus and come up over the window the box was opened on).
TEST_F(MenuX, EscapeOnTheBoxOfAnotherWindowGivesTheFocusBackThere) {
  read(MENUS);
  gui_object *s2 = declare_screen("s2", nullptr, 0, 0, 200, 100, -1, 1);
  gui_object *sh2 = create_shell("s2_shell", root, nullptr, "S2", "S2", "okutest", s2, 350, 10, 204, 104, -1, -1);
  ASSERT_EQ(open_screen("s2", "s2_shell", 1), -1);
  XRaiseWindow(dpy, sh2->window);
  // The focus is placed on the second screen beforehand, so that there is something to give back
  // when the box closes.
  setfocus(s2, 1);
  // The point (400, 50) lies inside the second shell, which covers x from 350 to 553 and y from 10
  // to 113.
  xtest::move_to(input, 400, 50);
  XSync(input, False);
  ASSERT_EQ(open_menu("filemenu", "s2_shell", "s2", -2, -2), -1);
  gui_object *box = already_open(name_to_object("filemenu", 0), sh2, sh2);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(run_until([&] { return getfocus() == box; }));
  xtest::tap(input, XK_Escape);
  ASSERT_TRUE(run_until([&] { return !(box->flags & OBJ_SHOWN); }));
  gui_object *f = getfocus();
  // Any object below the screen will do, as the focus may land on something inside it.
  EXPECT_TRUE(f && is_parent(s2, f)) << (f && f->name ? f->name : "no focus");
  // The stacking of the two windows: the box's window still over the main one.
  Window root_w, parent, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(dpy, DefaultRootWindow(dpy), &root_w, &parent, &children, &n));
  int at_main = -1, at_s2 = -1;
  for (unsigned i = 0; i < n; ++i) {
    if (children[i] == main_shell->window) at_main = static_cast<int>(i);
    if (children[i] == sh2->window) at_s2 = static_cast<int>(i);
  }
  if (children) XFree(children);
  EXPECT_GT(at_s2, at_main) << "the main window came up over the other one";
}

TEST_F(MenuX, HelpWithoutHelpTextGoesToTheScreen) {
  read(MENUS);
  gui_object *box = open_box_at("filemenu", 150, 100);
  ASSERT_NE(box, nullptr);
  // Messages recorded while the box was opening are dropped, so a GM_HELP found afterwards comes
  // from the message sent next.
  guitest::calls().clear();
  EXPECT_EQ(send_msg_uniq_dest(GM_HELP, nullptr, box, 0, 0), -1);
  EXPECT_TRUE(saw("main.user", GM_HELP)) << "from the topmost box to the screen of its shell";
}

TEST_F(MenuX, KeysSkipSeparatorsAndInactiveItems) {
  read(MENUS);
  // Set by hand before the box opens; the menu description itself leaves the item active.
  item("greyed")->flags |= ITEM_INACTIVE;
  gui_object *box = open_box_at("filemenu", 150, 100);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(run_until([&] { return getfocus() == box; }));
  // One step goes from "open" over the separator and the inactive item to "more", and Up takes the
  // same way back.
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(run_until([&] { return std::string(pane("filemenu")->current->item->name) == "more"; }));
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(run_until([&] { return std::string(pane("filemenu")->current->item->name) == "open"; }));
  // The letter of the inactive item comes first. Had it chosen anything, ran would begin with
  // "main greyed:" and the exact comparison below would fail.
  xtest::tap(input, 'g');
  xtest::tap(input, 'q');
  ASSERT_TRUE(run_until([] { return !ran.empty(); }));
  EXPECT_EQ(ran, (std::vector<std::string>{"main quit: q"})) << "the inactive item's letter chose nothing";
}

TEST_F(MenuX, ABoxWithoutActiveItemsRingsTheBell) {
  read(MENUS);
  // The menu holds nothing but a separator, which is made inactive, so no item is left to become
  // current. The window is still found under its owner although it is never shown.
  gui_object *w = open_box_at("empty", 150, 100);
  ASSERT_NE(w, nullptr) << "the window stays, hidden";
  EXPECT_FALSE(w->flags & OBJ_SHOWN);
  EXPECT_NE(logged().find("No items in popus"), std::string::npos);
}

// The right button (8) and F2 (2) alike, wherever the pointer is.
TEST_F(MenuX, TheScreensLocalMenuOpensAtThePointer) {
  read(MENUS);
  // The entries name items already read from the menu description. The toolkit builds the menu
  // "no_local_menu" from this list, and the box is looked up under that name.
  plist *def = create_list("toolbar_def_lst");
  xmodaddprop(xpielem(nullptr, def), "MENU_ITEM", "edit");
  xmodaddprop(xpielem(def->elems, def), "MENU_ITEM", "help");
  gui_object *box = nullptr;
  const struct {
    const char *how;
    int wparam, x, y;
  } calls[] = {{"right button", 8, 100, 80}, {"F2", 2, 140, 60}};
  for (const auto &c : calls) {
    SCOPED_TRACE(c.how);
    xtest::move_to(input, c.x, c.y);
    XSync(input, False);
    // The loop does not close the box between its rounds, so the second call meets the one from
    // the first and has to bring it to the new pointer position.
    EXPECT_EQ(send_msg(GM_CALL_MENU, nullptr, main_screen, c.wparam, 0), -1);
    box = already_open(name_to_object("no_local_menu", 0), main_shell, main_shell);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->flags & OBJ_SHOWN);
    const Geometry g = geometry(box);
    EXPECT_EQ(g.x, c.x - 10);
    EXPECT_EQ(g.y + pane("no_local_menu")->current->start, c.y);
  }
  EXPECT_EQ(as_menu_window(box)->target, main_screen);
  // The letter comes from the label "&Help": the items taken over by name keep their labels,
  // functions and parameters.
  xtest::tap(input, 'h');
  ASSERT_TRUE(run_until([] { return !ran.empty(); }));
  EXPECT_EQ(ran, (std::vector<std::string>{"main help: h1"})) << "the item acts on the screen";
}

TEST_F(MenuX, TheWindowsOfThePool) {
  gui_object *a = take_menu_id(main_shell, -1, menu_vbox_proc);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->name), "menu_pane1");
  const Geometry g = geometry(a);
  // A window fresh from the pool has only a token size.
  EXPECT_EQ(g.width, 10);
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, a->window, &attrs);
  // With this attribute a window manager neither decorates nor places the window, so it stays
  // where the toolkit puts it.
  EXPECT_TRUE(attrs.override_redirect);
  // This field holds the selection of the asking client alone, so it has to be read on the
  // toolkit's own connection.
  EXPECT_EQ(attrs.your_event_mask, MENU_EVENT_MASK);
  EXPECT_EQ(get_pointer(a), 58);
  EXPECT_EQ(give_back_menu_id(a), -1);
  EXPECT_EQ(give_back_menu_id(a), -1);
  // The first window is idle at this point but was made for the shell, so a request for the screen
  // creates a second one.
  gui_object *b = take_menu_id(main_screen, -1, menu_vbox_proc);
  EXPECT_EQ(std::string(b->name), "menu_pane2") << "a pooled window serves its own owner only";
  // The kind of menu does not matter for reuse: the window that served as a box comes back as a
  // bar, with its class procedure exchanged.
  EXPECT_EQ(take_menu_id(main_shell, -1, menu_bar_proc), a);
  EXPECT_EQ(a->class_proc, menu_bar_proc);
  // If the double return had pooled the window twice, it would be handed out here a second time
  // while in use as the bar. A new third window shows that it was not.
  gui_object *c = take_menu_id(main_shell, -1, menu_vbox_proc);
  EXPECT_EQ(std::string(c->name), "menu_pane3") << "given back twice, pooled once";
  // Null and an object that is no menu window are both refused with 0 and a log entry each, and
  // the screen stays as it was.
  EXPECT_EQ(give_back_menu_id(nullptr), 0);
  EXPECT_EQ(give_back_menu_id(main_screen), 0);
  EXPECT_NE(logged().find("Null id"), std::string::npos);
  EXPECT_NE(logged().find("Not a menu id"), std::string::npos);
}

// Item icons are images found along the image path at the menu's icon size and drawn
// in the icon column before the labels; an icon that is missing is logged as asked
// for by the menu description the box shows.
TEST_F(MenuX, ItemIconsAndTheMissingOnes) {
  // Static because pathimage is made to point into its buffer, which must therefore outlive the
  // body of the test.
  static std::string images;
  images = tree.path("images");
  std::string rows;
  // Sixteen quoted rows of sixteen "r" characters, with a comma after each but the last, as the
  // XPM array needs it.
  for (int i = 0; i < 16; ++i) rows += std::string("\"") + std::string(16, 'r') + (i < 15 ? "\",\n" : "\"\n");
  tree.write("images/red16.xpm",
             "/* XPM */\nstatic char *r[] = {\n\"16 16 1 1\",\n\"r c #ff0000\",\n" + rows + "};\n");
  // These are globals of the program, put back at the end so that later tests do not search this
  // test's tree.
  char *const old_path = pathimage, *const old_dir = dirvusk, *const old_appl = nomapplic;
  pathimage = images.data();
  dirvusk = const_cast<char *>(tree.root().c_str());
  nomapplic = const_cast<char *>("mt");
  gui_warn_ifnotexist = -1;
  read("MENU { NAME iconmenu\n"
       "  ITEM { NAME withicon LABEL \"Red\" ICON red16 FUNCTION menu_fn }\n"
       "  ITEM { NAME lost LABEL \"Lost\" ICON nowhere FUNCTION menu_fn } }\n");
  gui_object *box = open_box_at("iconmenu", 60, 60);
  ASSERT_NE(box, nullptr);
  gui_item *red = item("withicon");
  ASSERT_NE(red->icon, nullptr);
  // The image's name carries the size it was asked for in front of the name from the description.
  EXPECT_STREQ(red->icon->name, "16x16:red16");
  EXPECT_EQ(item("lost")->icon, nullptr);
  gui_item_node *first = pane("iconmenu")->first;
  // The middle of the icon: the column begins at 2 * 1 + 2 = 4 and half of the 16 pixels is 8, so
  // x is 12.
  const int x = 2 * T + 2 + 8, y = (first->start + first->end) / 2;
  // The box is drawn while the event loop runs, so the pixel is polled and not read just once.
  EXPECT_TRUE(run_until([&] { return xtest::pixel_at(input, box->window, x, y) == 0xff0000u; }))
      << "the icon in its column";
  // The log file takes its name from nomapplic. Comparing the whole content also shows that the
  // icon that was found left no entry and the missing one just one.
  EXPECT_EQ(tree.read("log/mt.mis"), "Image `nowhere' requested by a MENU_PANE called 'iconmenu' is missing\n");
  pathimage = old_path;
  dirvusk = old_dir;
  nomapplic = old_appl;
}
}  // namespace
