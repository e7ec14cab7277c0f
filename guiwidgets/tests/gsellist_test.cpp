// The selection list under Xvfb: the sort rule and the start item, the geometry
// of lines and columns, the keys, the pointer and the double click driven through
// XTest, the marks per mode, the placeholder, the update, and the drawing read back
// pixel by pixel.
// The fixture first: it brings gtest before Xlib, whose X.h defines None.
#include "guiwidgets/tests/widget_world.h"

#include <X11/keysym.h>

#include <algorithm>

#include "guikit/gbutton.h"
#include "guikit/gfocus.h"
#include "guikit/gfont.h"
#include "guikit/gfunc.h"
#include "guikit/gprf.h"
#include "guikit/gscroll.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/sellist_parts.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using widgettest::Widgets;

class Lists : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    make_main(400, 300);
    xlog_setlevel(40);  // the bells' warnings
    dot("d1", 1, 1, 1, 1);
    dot("d2", 30, 20, 30, 20);
    guitest::calls().clear();
  }

  // Opens the list "sl" on the GUI list in the main screen; its frame records what
  // it hears, and its window has the keyboard focus.
  gui_sellist *open(const char *list, int mode = -1, const char *name = "sl") {
    EXPECT_EQ(open_sellist(name, "main", list, "d1", "d2", mode), -1);
    auto *f = reinterpret_cast<gui_sellistmain *>(name_to_object(name, 0));
    if (!f) return nullptr;
    f->header.user_proc = guitest::user_proc;
    setfocus(&f->list_window->header, 1);
    return f->list_window;
  }
  static std::vector<std::string> order(plist *list, const char *prop = "NAME") {
    std::vector<std::string> out;
    for (plist_elem *e = first_shown(list, prop); e; e = next_shown(e, prop)) out.push_back(line_text(e, prop));
    return out;
  }
  static std::string current(const char *name = "sl") {
    plist_elem *e = sellist_getcurelem(name);
    return e ? line_text(e, "NAME") : "(none)";
  }
  std::vector<std::string> heard(std::vector<int> numbers, const char *name = "sl") {
    return heard_elems(name, numbers);
  }
  bool wait_heard(size_t n, std::vector<int> numbers) {
    return run_until([&] { return heard(numbers).size() >= n; });
  }
  bool wait_logged(const std::string &text) {
    return run_until([&] { return logged().find(text) != std::string::npos; });
  }
  // The pointer on line n of the list window, at x.
  void point(gui_sellist *w, int line, int x = 40) {
    XSync(dpy, False);  // the window made on the toolkit's connection exists for the other
    xtest::move_into(input, w->header.window, x, line * w->line_height + w->line_height / 2);
  }
};

// ---- tables without drawing

TEST_F(Lists, SortRule) {
  plist *list = names_list("l", {"bravo", "alpha", "Beta"});
  xmodaddprop(xpielem(nullptr, list), "OTHER", "not shown");
  gui_sellist *w = open("l");
  EXPECT_EQ(order(list), (std::vector<std::string>{"Beta", "alpha", "bravo"}));
  EXPECT_EQ(w->elem_count, 3);
  xlmodprop(list, "IGNORE_CASE", "");
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  EXPECT_EQ(order(list), (std::vector<std::string>{"alpha", "Beta", "bravo"}));

  // On a column: an unset column sorts field 0, an unset order descending.
  plist *rows = names_list("rows", {"a\t2", "c\t1", "b\t3"});
  xlmodprop(rows, "TABSORT", "");
  w = open("rows", -1, "rl");
  EXPECT_EQ(order(rows), (std::vector<std::string>{"c\t1", "b\t3", "a\t2"}));
  w->sort_column = 1;
  w->sort_order = -1;
  ASSERT_EQ(sellist_update("rl", nullptr), -1);
  EXPECT_EQ(order(rows), (std::vector<std::string>{"b\t3", "a\t2", "c\t1"}));
  w->sort_order = 1;
  ASSERT_EQ(sellist_update("rl", nullptr), -1);
  EXPECT_EQ(order(rows), (std::vector<std::string>{"c\t1", "a\t2", "b\t3"}));
  // NOSORT keeps the list's order.
  plist *kept = names_list("kept", {"z", "a"});
  xlmodprop(kept, "NOSORT", "1");
  open("kept", -1, "kl");
  EXPECT_EQ(order(kept), (std::vector<std::string>{"z", "a"}));
}

// The update sorts the list again, counts the shown elements (those with the
// main property), finds the current element's new line and drops the marks (but
// in multiple mode and with KEEP_SELECT), in the one walk the sort makes; with
// NOSORT the walk is the update's own.
TEST_F(Lists, UpdateSortsCountsKeepsTheCurrentAndDropsTheMarks) {
  plist *list = names_list("l", {"delta", "alpha", "charlie", "bravo"});
  xmodaddprop(xpielem(nullptr, list), "OTHER", "not shown");
  gui_sellist *w = open("l");
  EXPECT_EQ(order(list), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  ASSERT_EQ(sellist_setcurelem("sl", xlefind(list, "charlie", "NAME")), -1);
  // New elements at the head and at the end, one without the main property; marks.
  xmodaddprop(xpielem(xlastelm(list), list), "NAME", "aardvark");
  xmodaddprop(xpielem(nullptr, list), "NAME", "echo");
  xmodaddprop(xpielem(nullptr, list), "OTHER", "still not shown");
  for (const char *n : {"bravo", "echo"}) xmodaddprop(xlefind(list, n, "NAME"), "SELECT", "1");
  xaddprop(xlefind(list, "bravo", "NAME"), "SELECT", nullptr);  // a second mark: the first goes
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  EXPECT_EQ(order(list), (std::vector<std::string>{"aardvark", "alpha", "bravo", "charlie", "delta", "echo"}));
  EXPECT_EQ(current(), "charlie");
  EXPECT_EQ(w->cur_index, 3);
  EXPECT_EQ(w->elem_count, 6);
  EXPECT_EQ(w->total_lines, 6);
  EXPECT_EQ(xgetpnode(xlefind(list, "echo", "NAME"), "SELECT"), nullptr);
  ASSERT_NE(xgetpnode(xlefind(list, "bravo", "NAME"), "SELECT"), nullptr);
  EXPECT_EQ(xgetpnode(xlefind(list, "bravo", "NAME"), "SELECT")->value, nullptr);
  // The elements without the main property went to the end, in their order.
  std::vector<std::string> others;
  for (plist_elem *e = list->elems; e; e = e->next)
    if (char **v = xgetprop(e, "OTHER")) others.push_back(*v);
  EXPECT_EQ(others, (std::vector<std::string>{"still not shown", "not shown"}));
  EXPECT_EQ(xgetprop(xlastelm(list), "NAME"), nullptr);
  // KEEP_SELECT keeps the marks; an insensitive current element gives its place to
  // the first sensitive one.
  xlmodprop(list, "KEEP_SELECT", "");
  xmodaddprop(xlefind(list, "echo", "NAME"), "SELECT", "1");
  xmodaddprop(xlefind(list, "charlie", "NAME"), "INSENS", "1");
  xmodaddprop(xlefind(list, "aardvark", "NAME"), "INSENS", "1");
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  EXPECT_NE(xgetpnode(xlefind(list, "echo", "NAME"), "SELECT"), nullptr);
  EXPECT_EQ(current(), "alpha");
  EXPECT_EQ(w->cur_index, 1);
  // NOSORT: the list's order, the same count and the same current line.
  xlrmvprop(list, "KEEP_SELECT");
  xlmodprop(list, "NOSORT", "");
  xmodaddprop(xpielem(nullptr, list), "NAME", "zulu");
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  EXPECT_EQ(order(list).front(), "zulu");
  EXPECT_EQ(w->elem_count, 7);
  EXPECT_EQ(current(), "alpha");
  EXPECT_EQ(w->cur_index, 2);
  EXPECT_EQ(xgetpnode(xlefind(list, "echo", "NAME"), "SELECT"), nullptr);
}

TEST_F(Lists, StartItemExactThenPrefixAndTheFirstSensitive) {
  plist *exact = names_list("exact", {"abc", "aa", "ab"});
  xlmodprop(exact, "STARTITEM", "ab");
  open("exact", -1, "e");
  EXPECT_EQ(current("e"), "ab");
  plist *prefix = names_list("prefix", {"x", "abd", "abc"});
  xlmodprop(prefix, "STARTITEM", "ab");
  open("prefix", -1, "p");
  EXPECT_EQ(current("p"), "abc");
  // Case-sensitive: "AB" is no prefix of "abc"; the first sensitive element instead.
  plist *other = names_list("other", {"abc", "b", "a"});
  xlmodprop(other, "STARTITEM", "AB");
  xmodaddprop(xlefind(other, "a", "NAME"), "INSENS", "1");
  open("other", -1, "o");
  EXPECT_EQ(current("o"), "abc");
  // All insensitive: the first is current all the same.
  plist *dead = names_list("dead", {"b", "a"});
  for (plist_elem *e = dead->elems; e; e = e->next) xmodaddprop(e, "INSENS", "1");
  open("dead", -1, "d");
  EXPECT_EQ(current("d"), "a");
}

TEST_F(Lists, ColumnRuleFormula) {
  EXPECT_EQ(sellist_column_width(130, 4, 9), 72);
  EXPECT_EQ(sellist_column_width(130, 2, 9), 43);
  EXPECT_EQ(sellist_column_width(0, 4, 9), 0);
  EXPECT_EQ(sellist_column_width(1000, 0, 1), 1000);
}

TEST_F(Lists, LineHeightPerDisplayModeAndMarkSize) {
  const struct {
    const char *dispmode;
    const char *spacer;
    int expected_extra;  // over the font height; t is 2
  } cases[] = {{"3", nullptr, 4}, {"2", nullptr, 4}, {"5", "2", 4 + 6}};
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dispmode);
    const std::string list = "h" + std::to_string(n), name = "hl" + std::to_string(n++);
    plist *l = names_list(list.c_str(), {"one"});
    xlmodprop(l, "DISPMODE", c.dispmode);
    if (c.spacer) xlmodprop(l, "SPACER", c.spacer);
    gui_sellist *w = open(list.c_str(), -1, name.c_str());
    const int fh = w->font->font->ascent + w->font->font->descent;
    EXPECT_EQ(w->line_height, fh + c.expected_extra);
    EXPECT_EQ(w->mark_size % 2, w->line_height % 2);
    EXPECT_LE(w->mark_size, w->line_height);
  }
  // DISPMODE 1 without icons: t + 2 x spacer.
  plist *l = names_list("one", {"one"});
  xlmodprop(l, "DISPMODE", "1");
  xlmodprop(l, "SPACER", "3");
  gui_sellist *w = open("one", -1, "onel");
  EXPECT_EQ(w->line_height, 2 + 6);
  EXPECT_EQ(w->mark_size, 6);  // 8 - 8 / 3
}

// ---- keys and the letter search

TEST_F(Lists, LetterSearchRefinesThenRingsAndRestarts) {
  plist *list = names_list("l", {"alpha", "Beta", "bravo"});
  xlmodprop(list, "NOSORT", "");
  gui_sellist *w = open("l");
  point(w, 0);
  xtest::tap(input, XK_b);
  ASSERT_TRUE(wait_heard(2, {GM_SELLIST_MOTION}));
  xtest::tap(input, XK_r);
  ASSERT_TRUE(wait_heard(3, {GM_SELLIST_MOTION}));
  EXPECT_EQ(heard({GM_SELLIST_MOTION}), (std::vector<std::string>{"18:alpha", "18:Beta", "18:bravo"}));
  EXPECT_STREQ(w->typed, "br");
  xtest::tap(input, XK_z);
  ASSERT_TRUE(wait_logged("Warning: No match [brz]"));
  EXPECT_EQ(w->typed_len, 0);
  EXPECT_EQ(current(), "bravo");
  EXPECT_NE(logged().find("Ringing the Bell"), std::string::npos);
}

TEST_F(Lists, TheTwentiethLetterStartsANewSearch) {
  names_list("l", {std::string(30, 'a')});
  gui_sellist *w = open("l");
  point(w, 0);
  for (int i = 0; i < 19; ++i) xtest::tap(input, XK_a);
  ASSERT_TRUE(run_until([&] { return w->typed_len == 19; }));
  xtest::tap(input, XK_a);
  ASSERT_TRUE(run_until([&] { return w->typed_len == 1; }));
  EXPECT_STREQ(w->typed, "a");
}

TEST_F(Lists, MovesAndTheirBells) {
  plist *list = names_list("l", {"a", "b", "c", "d"});
  xmodaddprop(xlefind(list, "c", "NAME"), "INSENS", "1");
  gui_sellist *w = open("l");
  point(w, 0);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(2, {GM_SELLIST_MOTION}));
  // The insensitive "c" is skipped: index 3.
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(3, {GM_SELLIST_MOTION}));
  EXPECT_EQ(w->cur_index, 3);
  // Down on the last line: the bell, no motion.
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_logged("Warning: Last line"));
  EXPECT_EQ(heard({GM_SELLIST_MOTION}), (std::vector<std::string>{"18:a", "18:b", "18:d"}));
  xtest::tap(input, XK_Home);
  ASSERT_TRUE(wait_heard(4, {GM_SELLIST_MOTION}));
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(wait_logged("Warning: First line"));
  xtest::tap(input, XK_End);
  ASSERT_TRUE(wait_heard(5, {GM_SELLIST_MOTION}));
  EXPECT_EQ(current(), "d");
  xtest::tap(input, XK_Delete);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_DELETE}));
  // Return activates in mode 1.
  xtest::tap(input, XK_Return);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_ACTIVATE}));
  EXPECT_EQ(heard({GM_SELLIST_ACTIVATE}), (std::vector<std::string>{"16:d"}));
  // Home on an insensitive first element rings "No elem".
  xmodaddprop(xlefind(list, "a", "NAME"), "INSENS", "1");
  xtest::tap(input, XK_Home);
  ASSERT_TRUE(wait_logged("Warning: No elem"));
}

TEST_F(Lists, PagesComputeTheirIndexFromTheOldOne) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("n" + std::to_string(1000 + i));
  names_list("l", names);
  gui_sellist *w = open("l");
  const int page = (2 * (w->header.height / 3)) / w->line_height;
  point(w, 0);
  xtest::tap(input, XK_Next);
  ASSERT_TRUE(wait_heard(2, {GM_SELLIST_MOTION}));
  EXPECT_EQ(w->cur_index, page);
  EXPECT_EQ(current(), "n" + std::to_string(1000 + page));
  xtest::tap(input, XK_End);
  ASSERT_TRUE(wait_heard(3, {GM_SELLIST_MOTION}));
  EXPECT_EQ(w->cur_index, 99);
  EXPECT_EQ(current(), "n1099");
  // The last line at the window's bottom, the window full.
  EXPECT_EQ(w->first_visible, 100 - w->header.height / w->line_height);
  xtest::tap(input, XK_Prior);
  ASSERT_TRUE(wait_heard(4, {GM_SELLIST_MOTION}));
  EXPECT_EQ(w->cur_index, 99 - page);
}

// With ALL_MOTIONS a move onto the current element is reported too.
TEST_F(Lists, AllMotionsReportsTheSameElement) {
  plist *list = names_list("l", {"a", "b"});
  gui_sellist *w = open("l");
  point(w, 0);
  xtest::click(input, 1);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(2, {GM_SELLIST_MOTION}));
  EXPECT_EQ(heard({GM_SELLIST_MOTION}), (std::vector<std::string>{"18:a", "18:b"}));
  xlmodprop(list, "ALL_MOTIONS", "");
  point(w, 1);
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(3, {GM_SELLIST_MOTION}));
  EXPECT_EQ(heard({GM_SELLIST_MOTION}), (std::vector<std::string>{"18:a", "18:b", "18:b"}));
}

// ---- the pointer

TEST_F(Lists, DoubleClickWithinTheTimeOutOnly) {
  names_list("l", {"a", "b", "c"});
  gui_sellist *w = open("l");
  sellist_timeout = 60000;
  point(w, 1);
  xtest::click(input, 1);
  xtest::button(input, 1, true);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_ACTIVATE}));
  xtest::button(input, 1, false);
  EXPECT_EQ(heard({GM_SELLIST_ACTIVATE}), (std::vector<std::string>{"16:b"}));
  ASSERT_TRUE(run_until([&] { return w->click_state == 1; }));
  // The timer fires between the release and the second press: a new click.
  sellist_timeout = 1;
  point(w, 2);
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([&] { return w->click_state == 4; }));
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return w->click_state == 2; }));
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return w->click_state != 2; }));
  EXPECT_EQ(heard({GM_SELLIST_ACTIVATE}).size(), 1u);
  sellist_timeout = 400;
}

TEST_F(Lists, ExclusiveModeKeepsTheSelectedMark) {
  names_list("l", {"a", "b", "c"});
  gui_sellist *w = open("l", 2);
  point(w, 1, 2);
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_DONE}));
  // Clicking the selected mark again keeps it selected.
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(2, {GM_SELLIST_DONE}));
  EXPECT_EQ(heard({GM_SELLIST_SELECT, GM_SELLIST_DONE}),
            (std::vector<std::string>{"19:b", "17:b", "19:b", "17:b"}));
  for (const auto &c : guitest::calls())
    if (c.who == "sl.user" && c.number == GM_SELLIST_SELECT) {
      EXPECT_EQ(c.wparam, 65535);
    }
  // Another element: the one before loses its mark.
  point(w, 2, 2);
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(3, {GM_SELLIST_DONE}));
  EXPECT_EQ(order(w->list).size(), 3u);
  EXPECT_FALSE(xgetpnode(xlefind(w->list, "b", "NAME"), "SELECT"));
  EXPECT_TRUE(xgetpnode(xlefind(w->list, "c", "NAME"), "SELECT"));
}

TEST_F(Lists, MultipleModeSpaceAndDragAcrossTheMarks) {
  names_list("l", {"a", "b", "c", "d", "e"});
  gui_sellist *w = open("l", 3);
  point(w, 0);
  xtest::tap(input, XK_space);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_SELECT}));
  ASSERT_TRUE(run_until([&] { return w->cur_index == 1; }));
  EXPECT_TRUE(xgetpnode(xlefind(w->list, "a", "NAME"), "SELECT"));
  // A drag from b's mark down to d's: all take the state b took (selected); a,
  // already selected, stays so.
  point(w, 1, 2);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return xgetpnode(xlefind(w->list, "b", "NAME"), "SELECT") != nullptr; }));
  point(w, 2, 2);
  ASSERT_TRUE(run_until([&] { return xgetpnode(xlefind(w->list, "c", "NAME"), "SELECT") != nullptr; }));
  point(w, 3, 2);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return xgetpnode(xlefind(w->list, "d", "NAME"), "SELECT") != nullptr; }));
  for (const char *n : {"a", "b", "c", "d"}) EXPECT_TRUE(xgetpnode(xlefind(w->list, n, "NAME"), "SELECT")) << n;
  EXPECT_FALSE(xgetpnode(xlefind(w->list, "e", "NAME"), "SELECT"));
  // Dragging back from d unselects what it crosses.
  point(w, 3, 2);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return !xgetpnode(xlefind(w->list, "d", "NAME"), "SELECT"); }));
  point(w, 2, 2);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return !xgetpnode(xlefind(w->list, "c", "NAME"), "SELECT"); }));
  EXPECT_FALSE(xgetpnode(xlefind(w->list, "d", "NAME"), "SELECT"));
  EXPECT_TRUE(xgetpnode(xlefind(w->list, "b", "NAME"), "SELECT"));
  // Return ends the choice: GM_SELLIST_DONE without element.
  xtest::tap(input, XK_Return);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_DONE}));
  EXPECT_EQ(heard({GM_SELLIST_DONE}), (std::vector<std::string>{"17:0"}));
}

TEST_F(Lists, OneTouchFollowsThePointerUnlessNoFollow) {
  plist *list = names_list("l", {"a", "b", "c"});
  xlmodprop(list, "ONE_TOUCH", "");
  gui_sellist *w = open("l");
  point(w, 0);
  xtest::button(input, 1, true);
  point(w, 2);
  xtest::button(input, 1, false);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_ACTIVATE}));
  EXPECT_EQ(heard({GM_SELLIST_ACTIVATE}), (std::vector<std::string>{"16:c"}));
  // With NO_FOLLOW a release on another line activates nothing.
  plist *still = names_list("still", {"a", "b", "c"});
  xlmodprop(still, "ONE_TOUCH", "");
  xlmodprop(still, "NO_FOLLOW", "");
  gui_sellist *s = open("still", -1, "st");
  point(s, 0);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return s->click_state == 2; }));
  point(s, 2);
  xtest::button(input, 1, false);
  ASSERT_TRUE(run_until([&] { return s->click_state == 1; }));
  EXPECT_TRUE(heard({GM_SELLIST_ACTIVATE}, "st").empty());
  EXPECT_EQ(current("st"), "a");
}

// ---- the placeholder and the update

TEST_F(Lists, PlaceholderOfAnEmptyList) {
  plist *list = create_list("empty");
  xlmodprop(list, "EMPTYTEXT", "Nothing here");
  xlmodprop(list, "MODE", "2");
  gui_sellist *w = open("empty");
  ASSERT_TRUE(run_until([&] { return w->placeholder != nullptr; }));
  EXPECT_EQ(sellist_getcurelem("sl"), nullptr);
  EXPECT_EQ(w->mode, 1);
  point(w, 0);
  xtest::tap(input, XK_Return);
  xtest::tap(input, XK_Down);
  xtest::tap(input, XK_q);
  ASSERT_TRUE(wait_logged("Warning: No match [q]"));
  EXPECT_TRUE(heard({GM_SELLIST_ACTIVATE, GM_SELLIST_MOTION}).empty());
  // Something to show: the placeholder goes at the next reset, the mode comes back.
  names_list("empty", {"x"});
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  EXPECT_EQ(w->placeholder, nullptr);
  EXPECT_EQ(w->mode, 2);
  EXPECT_EQ(current(), "x");
}

TEST_F(Lists, UpdateAfterTheCurrentElementWentAway) {
  plist *list = names_list("l", {"a", "b", "c"});
  xmodaddprop(xlefind(list, "a", "NAME"), "INSENS", "1");
  gui_sellist *w = open("l");
  ASSERT_EQ(sellist_setcurelem("sl", xlefind(list, "c", "NAME")), -1);
  xrmvelem(xlefind(list, "c", "NAME"), list);
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  EXPECT_EQ(current(), "b");
  EXPECT_EQ(w->cur_index, 1);
  EXPECT_EQ(w->total_lines, 2);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_UPDATE}));
  EXPECT_EQ(heard({GM_SELLIST_UPDATE}), (std::vector<std::string>{"20:b"}));
  EXPECT_EQ(sellist_update("nosuch", nullptr), 0);
  EXPECT_NE(logged().find("Bad end for nosuch : "), std::string::npos);
  EXPECT_EQ(sellist_setcurelem("sl", xlefind(list, "zz", "NAME")), 0);
  EXPECT_EQ(sellist_getlist("sl"), list);
  EXPECT_EQ(sellist_set_main_prop("sl", nullptr), 0);
}

// Without a current element the lines stay painted with no box, the update goes
// with null, and the first key or click makes an element current again.
TEST_F(Lists, NoCurrentElementUntilAKeyOrAClick) {
  plist *list = names_list("l", {"a", "b", "c"});
  gui_sellist *w = open("l");
  ASSERT_EQ(sellist_setcurelem("sl", xlefind(list, "b", "NAME")), -1);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_MOTION}));
  guitest::calls().clear();
  ASSERT_EQ(sellist_clearcurelem("sl"), -1);
  EXPECT_EQ(sellist_getcurelem("sl"), nullptr);
  ASSERT_TRUE(wait_heard(1, {GM_SELLIST_UPDATE}));
  EXPECT_EQ(heard({GM_SELLIST_UPDATE}), (std::vector<std::string>{"20:0"}));
  XSync(dpy, False);
  const int lh = w->line_height;
  // No box on line 1 any more once repainted; the texts are still there.
  ASSERT_TRUE(run_until([&] { return xtest::pixel_at(input, w->header.window, w->header.width / 2, lh) == 0xffffffu; }));
  const xtest::Image shown = xtest::grab(input, w->header.window, 0, 0, 40, 3 * lh);
  for (int line = 0; line < 3; ++line) {
    bool ink = false;
    for (int y = line * lh; y < (line + 1) * lh && !ink; ++y)
      for (int x = 0; x < shown.width && !ink; ++x) ink = shown.at(x, y) != 0xffffffu;
    EXPECT_TRUE(ink) << "line " << line;
  }
  EXPECT_EQ(sellist_clearcurelem("nosuch"), 0);
  // Down: the first line.
  point(w, 2, 60);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(run_until([] { return current() == "a"; }));
  // Cleared again, a click on line 2 makes c current.
  ASSERT_EQ(sellist_clearcurelem("sl"), -1);
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([] { return current() == "c"; }));
  EXPECT_EQ(w->cur_index, 2);
}

TEST_F(Lists, OpeningMessagesInOrder) {
  names_list("l", {"a", "b"});
  gui_object *zone = win(GUI_ZONE, "z", main_screen, 300, 250, 50, 20);
  ASSERT_EQ(start_sellist("pl", main_shell, zone, -1, -1, -1, 10, 10, 200, 100, 0, get_list_struct("l", 0), nullptr,
                          -1, 1),
            -1);
  ASSERT_TRUE(run_until([&] { return !heard_elems("z", {GM_SELLIST_MOTION}).empty(); }));
  EXPECT_EQ(heard_elems("z", {GM_CREATE, GM_INIT, GM_SELLIST_MOTION}), (std::vector<std::string>{"6:0", "9:0", "18:a"}));
  EXPECT_EQ(open_sellist("x", "nosuch", "l", "d1", "d2", -1), 0);
  EXPECT_TRUE(testhooks::reported("Screen nosuch is unknowm"));
}

// ---- the column header

TEST_F(Lists, HeaderClicksSortAndShowTheArrows) {
  plist *list = names_list("cols", {"a\t3", "c\t1", "b\t2"});
  xlmodprop(list, "FORMAT_RULE", "....T..T");
  xlmodprop(list, "HEADER_TITLE", "Name\tSize\tMore");
  xlmodprop(list, "TABSORT", "");
  gui_sellist *w = open("cols");
  auto *f = sel_frame(w);
  ASSERT_EQ(f->header_count, 3);
  auto image_of = [&](int k) { return std::string(as_button(f->header_buttons[k])->glow_names[0]); };
  EXPECT_EQ(image_of(0), "arr_nt.rgb");
  EXPECT_EQ(w->header.y, sel_s(f) + f->header_buttons[0]->height);
  // The last column reaches the frame's right edge.
  gui_object *last = f->header_buttons[2];
  EXPECT_EQ(last->x + last->width, f->header.width);
  auto click = [&](int k) {
    xtest::move_into(input, f->header_buttons[k]->window, 5, 3);
    const size_t n = heard({GM_SELLIST_UPDATE}).size();
    xtest::click(input, 1);
    ASSERT_TRUE(wait_heard(n + 1, {GM_SELLIST_UPDATE}));
  };
  click(0);
  EXPECT_EQ(w->sort_order, -1);
  EXPECT_EQ(image_of(0), "arr_dn.rgb");
  EXPECT_EQ(order(list), (std::vector<std::string>{"c\t1", "b\t2", "a\t3"}));
  click(0);
  EXPECT_EQ(image_of(0), "arr_up.rgb");
  EXPECT_EQ(order(list), (std::vector<std::string>{"a\t3", "b\t2", "c\t1"}));
  click(1);
  EXPECT_EQ(image_of(0), "arr_nt.rgb");
  EXPECT_EQ(image_of(1), "arr_up.rgb");
  EXPECT_EQ(w->sort_column, 1);
  EXPECT_EQ(order(list), (std::vector<std::string>{"c\t1", "b\t2", "a\t3"}));
  // Without a rule no header is made.
  plist *bare = names_list("bare", {"x"});
  xlmodprop(bare, "HEADER_TITLE", "One");
  open("bare", -1, "bl");
  EXPECT_EQ(sel_frame(reinterpret_cast<gui_sellistmain *>(name_to_object("bl", 0))->list_window)->header_count, 0);
  EXPECT_NE(logged().find("HEADER_TITLE without FORMAT_RULE"), std::string::npos);
}

// ---- the field link

TEST_F(Lists, AutoUpdateFillsTheZonesAndZonesWriteBack) {
  plist *list = names_list("l", {"a", "b"});
  xmodaddprop(xlefind(list, "a", "NAME"), "SIZE", "10");
  xmodaddprop(xlefind(list, "b", "NAME"), "SIZE", "20");
  xlmodprop(list, "AUTO_UPDATE", "");
  auto *key = as_zone(win(GUI_ZONE, "key", main_screen, 300, 10, 80, 20));
  auto *size = as_zone(win(GUI_ZONE, "size", main_screen, 300, 40, 80, 20));
  key->field = const_cast<char *>("NAME");
  size->field = const_cast<char *>("SIZE");
  gui_sellist *w = open("l");
  EXPECT_STREQ(i_get_zonecont(&key->header), "a");
  EXPECT_STREQ(i_get_zonecont(&size->header), "10");
  point(w, 0);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(run_until([&] { return std::string(i_get_zonecont(&size->header) ?: "") == "20"; }));
  EXPECT_STREQ(i_get_zonecont(&key->header), "b");
  // The second zone edited: written into the element the key names, no move.
  i_set_zonecont(&size->header, "25");
  const size_t updates = heard({GM_SELLIST_UPDATE}).size();
  EXPECT_EQ(sellist_update_list("sl"), 0);
  EXPECT_STREQ(line_text(xlefind(list, "b", "NAME"), "SIZE"), "25");
  EXPECT_EQ(current(), "b");
  // An unknown key: a new element at the head, current, sorted into place.
  i_set_zonecont(&key->header, "aa");
  i_set_zonecont(&size->header, "5");
  EXPECT_NE(sellist_update_list("sl"), 0);
  EXPECT_EQ(order(list), (std::vector<std::string>{"a", "aa", "b"}));
  EXPECT_EQ(current(), "aa");
  EXPECT_STREQ(line_text(xlefind(list, "aa", "NAME"), "SIZE"), "5");
  ASSERT_TRUE(wait_heard(updates + 1, {GM_SELLIST_UPDATE}));
  // An empty key writes nothing; the first sensitive element becomes current.
  i_set_zonecont(&key->header, "");
  i_set_zonecont(&size->header, "99");
  EXPECT_NE(sellist_update_list("sl"), 0);
  EXPECT_EQ(current(), "a");
  EXPECT_STREQ(line_text(xlefind(list, "a", "NAME"), "SIZE"), "10");
}

// ---- the pop-up of a drop-down zone

class Popup : public Widgets {
 protected:
  gui_object *zone = nullptr, *other = nullptr, *button = nullptr;
  plist *choices = nullptr;

  void SetUp() override {
    Widgets::SetUp();
    make_main(300, 300);
    zone = win(GUI_ZONE, "zone", main_screen, 10, 10, 100, 20);
    button = win(GUI_BUTTON, "zone_button", main_screen, 110, 10, 20, 20);
    as_zone(zone)->part = button;
    other = win(GUI_ZONE, "other", main_screen, 10, 250, 100, 20);
    // Out of order: the list sorts by its shown property.
    choices = names_list("choices", {"delta", "alpha", "echo", "charlie", "bravo"});
    xlmodprop(choices, "STARTITEM", "charlie");
    guitest::calls().clear();
  }

  bool start(int height = 200, int above = 0) {
    return start_sellist("pop", main_shell, zone, -1, -1, -1, 12, 40, 120, height, above, choices, "NAME", -1, 4) !=
           0;
  }
  gui_sellist *list_window() {
    return reinterpret_cast<gui_sellistmain *>(name_to_object("pop", 0))->list_window;
  }
  std::vector<std::string> heard() {
    return heard_elems("zone", {GM_XZINLIST_FOCUS_IN, GM_XZINLIST_FOCUS_OUT, GM_SELLIST_MOTION, GM_SELLIST_DONE});
  }
  bool wait_heard(size_t n) {
    return run_until([&] { return heard().size() >= n; });
  }
};

TEST_F(Popup, KeysMoveAndReturnChoosesWithTheFocusMessages) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  EXPECT_EQ(getfocus(), &w->header);
  ASSERT_TRUE(wait_heard(2));
  // The focus message is sent at once; the start item's motion is posted.
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie"}));
  xtest::move_into(input, w->header.window, 5, 5);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(3));
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(4));
  // The end of the list: no move, no motion.
  xtest::tap(input, XK_Down);
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(wait_heard(5));
  xtest::tap(input, XK_Return);
  ASSERT_TRUE(wait_heard(6));
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie", "18:delta", "18:echo", "18:delta",
                                               "17:delta"}));
  for (const auto &c : guitest::calls())
    if (c.who == "zone.user" && c.number == GM_SELLIST_MOTION) {
      EXPECT_EQ(c.src, "pop");
    }
  // The focus going to the zone's button part is no leaving; going elsewhere (the
  // zone itself included) is, with the object that takes the focus.
  setfocus(button, 1);
  setfocus(&w->header, 1);
  setfocus(other, 1);
  auto h = heard();
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(h.begin() + 6, h.end()), (std::vector<std::string>{"31:0", "32:other"}));
  EXPECT_EQ(is_xzinlist_obj(&w->header), 0);  // the test's zone is no drop-down zone
  as_zone(zone)->subkind = ZONE_XZINLIST;
  EXPECT_EQ(is_xzinlist_obj(&w->header), -1);
}

TEST_F(Popup, PressMovesReleaseChooses) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  ASSERT_TRUE(wait_heard(2));
  const int lh = w->line_height;
  ASSERT_GT(lh, 0);
  EXPECT_EQ(w->first_visible, 0);
  xtest::move_into(input, w->header.window, 5, 4 * lh + lh / 2);
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(4));
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie", "18:echo", "17:echo"}));
}

TEST_F(Popup, EscapeGoesBackToTheStartItemAndHides) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  ASSERT_TRUE(wait_heard(2));
  xtest::move_into(input, w->header.window, 5, 5);
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(wait_heard(3));
  xtest::tap(input, XK_Escape);
  ASSERT_TRUE(run_until([&] { return !heard_elems("zone", {GM_SELLIST_DONE}).empty(); }));
  EXPECT_EQ(heard_elems("zone", {GM_SELLIST_MOTION, GM_SELLIST_DONE}),
            (std::vector<std::string>{"18:charlie", "18:bravo", "18:charlie", "17:0"}));
  EXPECT_FALSE(name_to_object("pop", 0)->flags & OBJ_SHOWN);
}

TEST_F(Popup, SizeFollowsTheLinesAndTheAboveFlag) {
  ASSERT_TRUE(start());
  gui_object *frame = name_to_object("pop", 0);
  const int lh = list_window()->line_height;
  const int s = frame->width - 120;  // twice the pop-up shadow
  EXPECT_EQ(frame->height, 5 * lh + s);
  EXPECT_EQ(frame->y, 40);
  // Above its zone, it ends where the given box ends.
  ASSERT_TRUE(start(200, 1));
  EXPECT_EQ(frame->y + frame->height - s / 2, 40 + 200 - s / 2);
  // A box lower than one line, or an empty list, does not open.
  EXPECT_FALSE(start(lh - 1));
  EXPECT_EQ(start_sellist("pop", main_shell, zone, -1, -1, -1, 12, 40, 120, 200, 0, nullptr, "NAME", -1, 4), 0);
}

// A rule that ends with dots: the field after its last mark takes its own width,
// and the fields after it are not drawn.
TEST_F(Lists, FieldsBeyondTheRuleAreNotDrawn) {
  plist *list = names_list("cols", {"a\tb\tc\tZZZZZZZZ"});
  xlmodprop(list, "FORMAT_RULE", "....T..T..");
  gui_sellist *w = open("cols");
  XSync(dpy, False);
  const int W = w->header.width, t = 2, lh = w->line_height, L = 11;
  const int x3 = 2 * t + sellist_column_width(W, 4, L) + sellist_column_width(W, 2, L);
  const xtest::Image img = xtest::grab(input, w->header.window);
  auto ink_in = [&](int x0, int x1) {
    for (int x = x0; x < x1 && x < W; ++x)
      for (int y = t + 1; y < lh - t - 1; ++y)
        if (img.at(x, y) == 0) return true;
    return false;
  };
  EXPECT_TRUE(ink_in(x3, x3 + 10));        // "c"
  EXPECT_FALSE(ink_in(x3 + 12, W - t - 1));  // no "ZZZZ"
}

// Journal lines (mode 5) cut by a registered formatter: an image and a text piece;
// a toggle posts GM_JOURNAL_SELECT. Without a formatter the lines are plain.
int journal_pieces(plist_elem *elem, plist *, sel_piece **pieces) {
  static sel_piece table[3];
  static std::string text;
  text = line_text(elem, "NAME");
  table[0] = {"ip_info.rgb", -1};
  table[1] = {text.c_str(), 4};
  table[2] = {nullptr, 0};
  *pieces = table;
  return -1;
}

TEST_F(Lists, JournalLinesThroughTheirFormatter) {
  add_func("journal_pieces", journal_pieces);
  plist *list = names_list("jl", {"first line of the journal", "second"});
  xlmodprop(list, "FORMAT_FUNC", "journal_pieces");
  gui_sellist *w = open("jl", 5);
  EXPECT_EQ(reinterpret_cast<void *>(w->formatter), reinterpret_cast<void *>(journal_pieces));
  XSync(dpy, False);
  // The image's green at the line's start, the text cut to 4 units after it.
  const xtest::Image img = xtest::grab(input, w->header.window);
  bool green = false;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < w->line_height; ++y) green = green || img.at(x, y) == 0x009000u;
  EXPECT_TRUE(green);
  point(w, 0);
  xtest::tap(input, XK_space);
  ASSERT_TRUE(wait_heard(1, {GM_JOURNAL_SELECT}));
  EXPECT_EQ(heard({GM_JOURNAL_SELECT}), (std::vector<std::string>{"12:first line of the journal"}));
  // A FORMAT_FUNC that names nothing: plain lines, no failure.
  plist *plain = names_list("pl", {"x"});
  xlmodprop(plain, "FORMAT_FUNC", "no_such_function");
  gui_sellist *p = open("pl", 5, "pls");
  EXPECT_EQ(p->formatter, nullptr);
  EXPECT_GT(sel_draw(p, nullptr, 0, p->header.height), 0);
}

// The icon grid: cells as wide as the widest icon or text, as many per row as fit,
// Right to the next cell and Down a row further.
TEST_F(Lists, IconGridRowsAndMoves) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("i" + std::to_string(10 + i));
  plist *list = names_list("grid", names);
  for (plist_elem *e = list->elems; e; e = e->next) xmodaddprop(e, "GUI_ICON", "sl_icon.rgb");
  xlmodprop(list, "DISPMODE", "5");
  gui_sellist *w = open("grid");
  ASSERT_GT(w->cell_width, 0);
  EXPECT_EQ(w->per_row, std::max(1, w->header.width / w->cell_width));
  EXPECT_EQ(w->total_lines, (20 + w->per_row - 1) / w->per_row);
  point(w, 0, 5);
  xtest::tap(input, XK_Right);
  ASSERT_TRUE(run_until([&] { return w->cur_index == 1; }));
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(run_until([&] { return w->cur_index == 1 + w->per_row; }));
  EXPECT_EQ(current(), "i" + std::to_string(11 + w->per_row));
}

// ---- the scroll bars

TEST_F(Lists, HorizontalBarMadeOnOverflowAndRemovedWhenAllFits) {
  plist *list = names_list("l", {"short", std::string(80, 'W')});
  gui_sellist *w = open("l");
  gui_sellistmain *f = sel_frame(w);
  ASSERT_TRUE(run_until([&] { return f->hsb && (f->hsb->flags & OBJ_SHOWN); }));
  EXPECT_GT(w->widest, w->header.width);
  EXPECT_EQ(std::string(f->hsb->name), "sl_hsb");
  const int full = f->header.height - 2 * sel_s(f);
  EXPECT_EQ(w->header.height, full - get_scroll_thick(main_screen));
  // Right scrolls one pixel.
  point(w, 0);
  xtest::tap(input, XK_Right);
  ASSERT_TRUE(run_until([&] { return w->hpos == 1; }));
  xmodprop(xlefind(list, std::string(80, 'W').c_str(), "NAME"), "NAME", "shorter");
  ASSERT_EQ(sellist_update("sl", nullptr), -1);
  ASSERT_TRUE(run_until([&] { return !(f->hsb->flags & OBJ_SHOWN); }));
  EXPECT_EQ(w->widest, 0);
  EXPECT_EQ(w->header.height, full);
}

TEST_F(Lists, VerticalBarAsNeededOnResize) {
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back("n" + std::to_string(i));
  plist *list = names_list("l", names);
  xlmodprop(list, "VSB_AS_NEEDED", "");
  gui_sellist *w = open("l");
  gui_sellistmain *f = sel_frame(w);
  ASSERT_NE(f->vsb, nullptr);
  EXPECT_EQ(std::string(f->vsb->name), "sl_vsb");
  ASSERT_GE(sel_window_lines(w), 8);
  EXPECT_FALSE(f->vsb->flags & OBJ_SHOWN);
  // The screen shrinks until the lines no longer fit: the bar shows.
  const int shrink = f->header.height - 4 * w->line_height;
  i_resize(main_screen, main_screen->width, main_screen->height - shrink);
  sellist_resize(&f->header, 0, 0, 0, 0);
  ASSERT_TRUE(run_until([&] { return (f->vsb->flags & OBJ_SHOWN) != 0; }));
  EXPECT_LT(sel_window_lines(w), 8);
  EXPECT_EQ(as_scrollbar(f->vsb)->maximum, 8);
  // Grown back: hidden again.
  i_resize(main_screen, main_screen->width, main_screen->height + shrink);
  sellist_resize(&f->header, 0, 0, 0, 0);
  ASSERT_TRUE(run_until([&] { return !(f->vsb->flags & OBJ_SHOWN); }));
}

TEST_F(Lists, VertiAndHorizKeepTheirSide) {
  for (const char *option : {"VERTI", "HORIZ"}) {
    SCOPED_TRACE(option);
    const std::string list = std::string("l") + option, name = std::string("s") + option;
    plist *l = names_list(list.c_str(), {"a"});
    xlmodprop(l, option, "");
    gui_sellist *w = open(list.c_str(), -1, name.c_str());
    gui_object *f = &sel_frame(w)->header;
    const int width = f->width, height = f->height;
    i_resize(main_screen, main_screen->width + 30, main_screen->height + 20);
    sellist_resize(f, 0, 0, 0, 0);
    EXPECT_EQ(f->width, std::string(option) == "VERTI" ? width : width + 30);
    EXPECT_EQ(f->height, std::string(option) == "HORIZ" ? height : height + 20);
    i_resize(main_screen, main_screen->width - 30, main_screen->height - 20);
  }
}

TEST_F(Lists, ScrollingTheBarMovesTheWindow) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("n" + std::to_string(1000 + i));
  names_list("l", names);
  gui_sellist *w = open("l");
  gui_sellistmain *f = sel_frame(w);
  ASSERT_NE(f->vsb, nullptr);
  // The wheel over the list scrolls through its bar; the current element stays.
  point(w, 1);
  xtest::click(input, 5);
  ASSERT_TRUE(run_until([&] { return w->first_visible > 0; }));
  EXPECT_EQ(i_scroll_getval(f->vsb), w->first_visible);
  EXPECT_EQ(w->cur_index, 0);
}

// ---- drawing, read back

TEST_F(Lists, TheCurrentLineHasItsShadow) {
  names_list("l", {"a", "b", "c"});
  gui_sellist *w = open("l");
  ASSERT_EQ(sellist_setcurelem("sl", xlefind(w->list, "b", "NAME")), -1);
  ASSERT_TRUE(run_until([&] { return w->cur_index == 1; }));
  XSync(dpy, False);
  const int lh = w->line_height;
  // The frame of the box: its top row differs from the background; line 0 has none.
  EXPECT_NE(xtest::pixel_at(input, w->header.window, w->header.width / 2, lh), 0xffffffu);
  EXPECT_EQ(xtest::pixel_at(input, w->header.window, w->header.width / 2, 0), 0xffffffu);
  EXPECT_EQ(xtest::pixel_at(input, w->header.window, w->header.width / 2, 2 * lh), 0xffffffu);
}

TEST_F(Lists, FilledMarksInTheActiveColour) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    const std::string list = "m" + std::to_string(mode), name = "ml" + std::to_string(mode);
    plist *l = names_list(list.c_str(), {"a", "b"});
    xlmodprop(l, "KEEP_SELECT", "");
    xmodaddprop(xlefind(l, "b", "NAME"), "SELECT", "1");
    gui_sellist *w = open(list.c_str(), mode, name.c_str());
    ASSERT_EQ(sellist_update(name.c_str(), nullptr), -1);
    XSync(dpy, False);
    const int lh = w->line_height;
    // The centre of b's mark square is navy, a's is blank.
    EXPECT_EQ(xtest::pixel_at(input, w->header.window, lh / 2, lh + lh / 2), 0x000080u);
    EXPECT_EQ(xtest::pixel_at(input, w->header.window, lh / 2, lh / 2), 0xffffffu);
  }
}

TEST_F(Lists, MultiColumnFieldsClippedToTheirColumns) {
  plist *list = names_list("cols", {std::string(60, 'W') + "\t\t"});
  xlmodprop(list, "FORMAT_RULE", "....T..T");
  gui_sellist *w = open("cols");
  XSync(dpy, False);
  const int W = w->header.width, t = 2, lh = w->line_height;
  const int col = sellist_column_width(W, 4, 9);
  const xtest::Image img = xtest::grab(input, w->header.window);
  auto ink_in = [&](int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      for (int y = t + 1; y < lh - t - 1; ++y)
        if (img.at(x, y) == 0) return true;
    return false;
  };
  EXPECT_TRUE(ink_in(2 * t, 2 * t + col - 2));
  EXPECT_FALSE(ink_in(2 * t + col - 2 + 1, W - t - 1));
}

TEST_F(Lists, InsensitiveIconsAreGreyed) {
  plist *list = names_list("icons", {"a", "b"});
  for (plist_elem *e = list->elems; e; e = e->next) xmodaddprop(e, "GUI_ICON", "sl_icon.rgb");
  xmodaddprop(xlefind(list, "b", "NAME"), "INSENS", "1");
  gui_sellist *w = open("icons");
  XSync(dpy, False);
  const xtest::Image img = xtest::grab(input, w->header.window);
  const int lh = w->line_height;
  auto icon_pixels = [&](int line) {
    int n = 0;
    for (int x = 0; x < 20; ++x)
      for (int y = line * lh; y < (line + 1) * lh; ++y) n += img.at(x, y) == 0x2060c0u;
    return n;
  };
  EXPECT_GT(icon_pixels(0), 0);
  EXPECT_LT(icon_pixels(1), icon_pixels(0));
  EXPECT_GT(icon_pixels(1), 0);
}
}  // namespace
