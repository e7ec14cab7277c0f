// The selection tree under Xvfb: opening by mode and slot, reading directories of a
// temporary tree, going up and to typed paths within a block directory, the veto of
// a selection, the mode-3 abort question, the keys, the letter search, the mouse
// with its double click and drag, the marks from the result list, select all and
// unselect all, the view of the selection and the grid's columns.
// The fixture first: it brings gtest before Xlib, whose X.h defines None.
#include "guikit/tests/gui_dialogs.h"

#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gask_dial.h"
#include "guikit/gfont.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gnav.h"
#include "guiwidgets/gstree.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "guikit/gzone.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::Call;
using guitest::calls;

// The messages a tree's frame heard at its user procedure, and the vetoes its
// handler gives.
struct Heard {
  std::vector<std::string> browse, done, titles, can_display;
  int can_select = 0;
  bool veto_select = false;
  std::string veto_display;
};
Heard &tree_heard() {
  static Heard h;
  return h;
}

int tree_user_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  Heard &h = tree_heard();
  switch (msg) {
    case GM_STREE_BROWSE:
    case GM_STREE_DONE: {
      auto *e = reinterpret_cast<plist_elem *>(lparam);
      const char *n = e ? stree_prop(e, "NOM") : nullptr;
      (msg == GM_STREE_BROWSE ? h.browse : h.done).push_back(n ? n : "-");
      return -1;
    }
    case GM_STREE_TITLE:
      h.titles.push_back(reinterpret_cast<const char *>(lparam));
      return -1;
    case GM_STREE_CAN_DISPLAY: {
      auto *q = reinterpret_cast<stree_query *>(lparam);
      const char *name = static_cast<const char *>(q->entry);
      h.can_display.push_back(name);
      if (h.veto_display == name) stree_cant_display();
      return -1;
    }
    case GM_STREE_CAN_SELECT:
      ++h.can_select;
      if (h.veto_select) stree_cant_select();
      return -1;
    default:
      return 0;
  }
}

class Trees : public guitest::Dialogs {
 protected:
  std::string tmp;
  std::string cwd_before;

  void SetUp() override {
    Dialogs::SetUp();
    base_char_width = 9;
    base_half_char_height = 12;
    struct Section {
      const char *name;
      std::vector<const char *> entries;
    };
    const Section sections[] = {{"STREE", {"MAIN", "BORDER", "SCROLL", "TITLE", "ACTIVE"}},
                                {"ZONE", {"MAIN", "CURSOR", "XZ_BORDER", "XZ_ITEM", "XZ_SCROLL"}},
                                {"SCROLLBAR", {"MAIN"}},
                                {"SELLIST", {"MAIN", "BORDER", "SCROLL", "ACTIVE"}},
                                {"EDITOR", {"MAIN", "BORDER", "SELECTION", "CURSOR", "SCROLL"}},
                                {"FRAME", {"MAIN"}},
                                {"TITLE", {"MAIN"}}};
    for (const Section &s : sections) {
      add_section(s.name);
      int i = 0;
      for (const char *e : s.entries)
        ASSERT_EQ(add_attr_entry(i++, e, "black", std::string(e) == "ACTIVE" ? "#000080" : "white", "fixed",
                                 guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
                  0);
    }
    static char images[] = OKU_BINARY_DIR "/product/gui/images";
    pathimage = images;
    guitest::make_dot("t1", 1, 1);
    guitest::make_dot("t2", 32, 16);
    xlog_setlevel(40);
    init_stree();
    init_ed_funcs();
    tree_heard() = Heard{};
    cwd_before = mygetcwd();
    char tmpl[] = "/tmp/stree_xXXXXXX";
    tmp = mkdtemp(tmpl);
    calls().clear();
    testhooks::clear();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(cwd_before.c_str()), 0);
    std::system(("rm -rf '" + tmp + "'").c_str());
    Dialogs::TearDown();
  }

  std::string mkdirs(const std::string &rel) {
    std::system(("mkdir -p '" + tmp + "/" + rel + "'").c_str());
    return tmp + "/" + rel;
  }
  void touch(const std::string &rel) { std::ofstream(tmp + "/" + rel) << "x"; }

  // A GUI list of options.
  plist *options(const char *name, std::vector<std::pair<std::string, std::string>> opts) {
    plist *l = create_list(name);
    for (auto &[k, v] : opts) xlmodprop(l, k.c_str(), v.c_str());
    return l;
  }
  // Opens the tree "tr" over the list in the main screen; its frame's user procedure
  // is the recording handler above.
  gui_stree *open(const char *list, int mode = -1, const char *result = nullptr, int slot = -1) {
    add_func("tr_proc", tree_user_proc);
    EXPECT_EQ(open_stree("tr", "main", list, result, "t1", "t2", slot, mode), -1);
    gui_stree *t = stree_by_name("tr");
    if (t) stree_frame(t)->header.user_proc = tree_user_proc;
    return t;
  }
  bool settle_tree() {
    sync_all();
    return run_until([&] { return quiet(); });
  }
  bool logged_warning(const std::string &text) {
    return run_until([&] { return logged().find("Warning: " + text) != std::string::npos; });
  }
  // Keys go to the focus: a consult tree is given it first.
  void key(gui_stree *t, KeySym sym) {
    if (getfocus() != &t->header) setfocus(&t->header, 1);
    key_over(&t->header, sym);
    settle_tree();
  }
  static std::string current(gui_stree *t) {
    const char *n = t->cur_item ? stree_prop(t->cur_item, "NOM") : nullptr;
    return n ? n : "(none)";
  }
  static stree_item_geom *geom(plist_elem *e) {
    char **v = xgetprop(e, "PITEM");
    return v ? reinterpret_cast<stree_item_geom *>(*v) : nullptr;
  }
  static plist_elem *item(gui_stree *t, const char *name) { return xlefind(t->list, name, "NOM"); }
  // The pointer on a point of an item: in its box, or on its label.
  void point(gui_stree *t, plist_elem *e, bool box) {
    stree_item_geom *g = geom(e);
    ASSERT_NE(g, nullptr);
    const int x = box ? g->left + 4 : g->right - 4;
    XSync(dpy, False);
    xtest::move_into(input, t->header.window, x, g->top - t->offset + t->row_height / 2);
  }
  static bool selected(plist_elem *e) { return xgetpnode(e, "SELECT") != nullptr; }
  static std::vector<std::string> fullnames(plist *l) {
    std::vector<std::string> out;
    for (plist_elem *e = l->elems; e; e = e->next)
      if (const char *n = stree_prop(e, "FULLNAME")) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Trees, ConsultTreeByDefaultStartsAtTheRootWithoutFocus) {
  options("l", {});
  gui_object *before = getfocus();
  gui_stree *t = open("l");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mode, 1);
  EXPECT_EQ(t->nav_slot, 0);
  EXPECT_STREQ(t->cur_dir, "/");
  EXPECT_EQ(getfocus(), before);
  EXPECT_NE(item(t, "/"), nullptr);
  EXPECT_EQ(item(t, ".."), nullptr);
  EXPECT_EQ(current(t), "/");
  gui_streemain *f = stree_frame(t);
  ASSERT_NE(f->zone, nullptr);
  EXPECT_STREQ(f->zone->name, "tr_zone");
  EXPECT_STREQ(f->sb->name, "tr_sb");
  EXPECT_STREQ(t->header.name, "tr_wnd");
  EXPECT_NE(xlefind(get_list_struct("tr_choicelist", 0), "/", "NAME"), nullptr);
  settle_tree();
  // Both titles of the read travel in the one title buffer, which holds the last.
  EXPECT_EQ(tree_heard().titles, (std::vector<std::string>{"Directory `/'", "Directory `/'"}));
  EXPECT_EQ(tree_heard().browse, std::vector<std::string>{"/"});
  // A screen no object bears.
  EXPECT_EQ(open_stree("tr2", "nosuch", "l", nullptr, "t1", "t2", -1, -1), 0);
  EXPECT_TRUE(testhooks::reported("Screen nosuch is unknown"));
}

TEST_F(Trees, ChoiceAndSelectionTreesTakeTheFocus) {
  options("l", {{"STARTDIR", tmp}});
  open("l", 3);
  EXPECT_EQ(std::string(getfocus() ? getfocus()->name : "none"), "tr_wnd");
  // A mode-3 tree does not choose one item.
  touch("a");
  EXPECT_EQ(stree_go_select_one("tr", tmp.c_str(), "a"), 0);
}

TEST_F(Trees, GoingUpMakesTheDirectoryLeftCurrent) {
  const std::string bin = mkdirs("usr/bin");
  touch("usr/aaa");
  options("l", {{"STARTDIR", bin}});
  gui_stree *t = open("l");
  EXPECT_EQ(current(t), "..");
  key(t, XK_Return);
  EXPECT_EQ(std::string(t->cur_dir), tmp + "/usr");
  EXPECT_EQ(current(t), "bin");
  EXPECT_EQ(std::string(mygetcwd()), cwd_before);  // the working directory restored
  // Entering the item current now goes back down.
  key(t, XK_Return);
  EXPECT_EQ(std::string(t->cur_dir), bin);
}

TEST_F(Trees, BlockDirectoryRefusesGoingAboveAndPathsBeside) {
  const std::string home = mkdirs("home"), a = mkdirs("home/a");
  mkdirs("homework");
  options("l", {{"STARTDIR", home}, {"BLOCKDIR", home}});
  gui_stree *t = open("l");
  ASSERT_EQ(current(t), "..");
  key(t, XK_Return);
  EXPECT_TRUE(logged_warning("Can't go up .."));
  EXPECT_EQ(std::string(t->cur_dir), home);
  EXPECT_EQ(stree_go_path("tr", (tmp + "/homework").c_str()), 0);
  EXPECT_TRUE(logged_warning("Can't go there"));
  EXPECT_EQ(std::string(t->cur_dir), home);
  EXPECT_EQ(stree_go_path("tr", a.c_str()), -1);
  EXPECT_EQ(std::string(t->cur_dir), a);
  key(t, XK_Return);  // ".." below the block goes up
  EXPECT_EQ(std::string(t->cur_dir), home);
  EXPECT_EQ(current(t), "a");
}

TEST_F(Trees, AMissingStartDirectoryRevertsWithItsMessage) {
  const std::string none = tmp + "/none";
  options("l", {{"STARTDIR", none}});
  gui_stree *t = open("l");
  EXPECT_TRUE(testhooks::reported("Can't find the directory `" + none + "'"));
  EXPECT_STREQ(t->cur_dir, "/");
  EXPECT_EQ(t->list->elems, nullptr);
}

TEST_F(Trees, StartdirExpandsTheEnvironment) {
  mkdirs("data");
  setenv("STREE_X_HOME", tmp.c_str(), 1);
  if (!myenviron) myenviron = environ;
  options("l", {{"STARTDIR", "$(STREE_X_HOME)/data"}, {"STARTFILE", "..x"}});
  gui_stree *t = open("l");
  EXPECT_EQ(std::string(t->cur_dir), tmp + "/data");
}

TEST_F(Trees, AVetoedSelectionRingsAndSelectsNothing) {
  touch("a");
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l", 3);
  tree_heard().veto_select = true;
  plist_elem *a = item(t, "a");
  stree_go_to_item(t, a);
  key(t, XK_space);
  EXPECT_TRUE(logged_warning("can't select"));
  EXPECT_FALSE(selected(a));
  EXPECT_EQ(tree_heard().can_select, 1);
  tree_heard().veto_select = false;
  stree_go_to_item(t, a);
  key(t, XK_space);
  EXPECT_TRUE(selected(a));
  EXPECT_EQ(std::string(stree_prop(a, "SELECT")), tmp + "/a");
  // A second select unselects.
  stree_go_to_item(t, a);
  key(t, XK_space);
  EXPECT_FALSE(selected(a));
  // ".." is never selected.
  stree_go_to_item(t, item(t, ".."));
  key(t, XK_space);
  EXPECT_TRUE(logged_warning("Can't select .."));
}

TEST_F(Trees, TheAbortQuestionAnsweredNoKeepsTheScreen) {
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l", 3);
  later(0, [&] {
    gui_object *d = name_to_object("askok_window", 0);
    if (!d || !viewable(d)) return false;
    key_over(d, XK_Escape);
    return true;
  });
  EXPECT_EQ(send_msg(GM_ABORT, &t->header, &t->header, 0, 0), -1);
  EXPECT_TRUE(is_visible(&stree_frame(t)->header));
  // Answered yes, the abort goes on to the screen.
  later(0, [&] {
    gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
    if (!d || !viewable(&d->header)) return false;
    click(d->yes_button);
    return true;
  });
  calls().clear();
  send_msg(GM_ABORT, &t->header, &t->header, 0, 0);
  bool main_heard = false;
  for (const Call &c : calls()) main_heard = main_heard || (c.who == "main.user" && c.number == GM_ABORT);
  EXPECT_TRUE(main_heard);
}

TEST_F(Trees, HalfPagesInAShortDirectoryRing) {
  touch("a");
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l");
  setfocus(&t->header, 1);
  key(t, XK_Next);
  EXPECT_TRUE(logged_warning("Last page"));
  EXPECT_EQ(t->offset, 0);
  key(t, XK_Prior);
  EXPECT_TRUE(logged_warning("First page"));
}

TEST_F(Trees, ALongDirectoryScrollsByHalfPagesAndKeepsTheCurrentItemInView) {
  for (int k = 0; k < 300; ++k) touch("f" + std::to_string(1000 + k));
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l");
  ASSERT_GT(t->content_height, t->header.height);
  EXPECT_EQ(t->offset, 0);
  key(t, XK_Next);
  EXPECT_EQ(t->offset, t->header.height / 2);
  stree_item_geom *g = geom(t->cur_item);
  EXPECT_LE(g->top - t->offset, t->header.height / 2 + t->row_height / 2);
  EXPECT_GE(g->bottom - t->offset, t->header.height / 2);
  EXPECT_EQ(scroll_getval("tr_sb"), t->offset);
  key(t, XK_End);
  EXPECT_EQ(current(t), "f1299");
  g = geom(t->cur_item);
  EXPECT_GE(g->top, t->offset);
  EXPECT_LT(g->bottom, t->offset + t->header.height);
  key(t, XK_Home);
  EXPECT_EQ(current(t), "..");
  EXPECT_EQ(t->offset, 0);
  // The scroll bar moves the content.
  send_msg(GM_SCROLL, stree_frame(t)->sb, &stree_frame(t)->header, 1, 3 * t->row_height);
  EXPECT_EQ(t->offset, 3 * t->row_height);
}

TEST_F(Trees, LettersFindANameWithoutRegardToCase) {
  for (const char *n : {"alpha", "Beta", "bravo"}) touch(n);
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l");
  key(t, XK_b);
  EXPECT_EQ(current(t), "Beta");
  key(t, XK_r);
  EXPECT_EQ(current(t), "bravo");
  key(t, XK_x);
  EXPECT_TRUE(logged_warning("No match [brx]"));
  key(t, XK_a);
  EXPECT_EQ(current(t), "alpha");
  key(t, XK_Home);
  EXPECT_EQ(current(t), "..");
  key(t, XK_End);
  EXPECT_EQ(current(t), "bravo");
  key(t, XK_End);
  EXPECT_TRUE(logged_warning("Last elem"));
}

TEST_F(Trees, DraggingOverBoxesPaintsTheFirstItemsState) {
  for (const char *n : {"a", "b", "c", "d"}) touch(n);
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l", 3);
  xmodaddprop(item(t, "b"), "SELECT", (tmp + "/b").c_str());
  point(t, item(t, "a"), true);
  xtest::button(input, 1, true);
  // Each motion handled before the next (the loop may merge motions in a row).
  for (const char *n : {"b", "c", "d"}) {
    settle_tree();
    point(t, item(t, n), true);
  }
  xtest::button(input, 1, false);
  settle_tree();
  for (const char *n : {"a", "b", "c", "d"}) EXPECT_TRUE(selected(item(t, n))) << n;
  // Pressed on a selected box, the drag unselects the selected ones it passes.
  point(t, item(t, "b"), true);
  xtest::button(input, 1, true);
  settle_tree();
  point(t, item(t, "c"), true);
  settle_tree();
  xtest::button(input, 1, false);
  settle_tree();
  EXPECT_FALSE(selected(item(t, "b")));
  EXPECT_FALSE(selected(item(t, "c")));
  EXPECT_TRUE(selected(item(t, "d")));
}

TEST_F(Trees, ADoubleClickOutsideTheBoxesOpens) {
  mkdirs("sub");
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l", 3);
  point(t, item(t, "sub"), false);
  xtest::click(input, 1);
  xtest::button(input, 1, true);
  xtest::button(input, 1, false);
  EXPECT_TRUE(run_until([&] { return std::string(t->cur_dir) == tmp + "/sub"; }));
  EXPECT_FALSE(selected(item(t, "..")));
}

TEST_F(Trees, InsideASelectedSubtreeEverythingIsSelectedAndFixed) {
  const std::string a = mkdirs("a");
  touch("a/x");
  plist *result = create_list("res");
  xmodaddprop(xaddelem(result), "FULLNAME", a.c_str());
  options("l", {{"STARTDIR", tmp}, {"SELECTALL", "1"}});
  gui_stree *t = open("l", 3, "res");
  EXPECT_TRUE(selected(item(t, "a")));
  ASSERT_EQ(stree_go_path("tr", a.c_str()), -1);
  EXPECT_TRUE(t->state & STREE_IN_SELECTED);
  EXPECT_TRUE(selected(item(t, "x")));
  stree_go_to_item(t, item(t, "x"));
  key(t, XK_space);
  EXPECT_TRUE(testhooks::reported("Sorry! `" + a + "'\nis selected"));
  EXPECT_EQ(stree_selectall(&t->header, nullptr, 0, nullptr), 0);
}

TEST_F(Trees, SelectAllAndUnselectAllKeepTheResultNormalised) {
  mkdirs("d/e");
  touch("f");
  plist *result = create_list("res");
  xmodaddprop(xaddelem(result), "FULLNAME", (tmp + "/d/e").c_str());
  xmodaddprop(xaddelem(result), "FULLNAME", "/elsewhere");
  options("l", {{"STARTDIR", tmp}, {"SELECTALL", "1"}});
  gui_stree *t = open("l", 3, "res");
  EXPECT_TRUE(xgetpnode(item(t, "d"), "DEMI_SELECT"));
  EXPECT_EQ(stree_selectall(&t->header, nullptr, 0, nullptr), -1);
  EXPECT_TRUE(selected(item(t, "d")));
  EXPECT_TRUE(selected(item(t, "f")));
  // Confirming normalises: the entry below d goes.
  send_msg(GM_OK, &t->header, &t->header, 0, 0);
  EXPECT_EQ(fullnames(result), (std::vector<std::string>{"/elsewhere", tmp + "/d", tmp + "/f"}));
  EXPECT_EQ(stree_unselectall(&t->header, nullptr, 0, nullptr), -1);
  EXPECT_EQ(fullnames(result), std::vector<std::string>{"/elsewhere"});
  EXPECT_FALSE(selected(item(t, "d")));
  settle_tree();
  EXPECT_EQ(tree_heard().done, std::vector<std::string>{"-"});

  // One select adds the item with the copies of its properties, a second removes it.
  plist *copied = create_list("copied");
  xmodaddprop(xaddelem(copied), "NAME", "EXTRA");
  xlmodprop(result, "COPY_ITEM_LST", "copied");
  xmodaddprop(item(t, "f"), "EXTRA", "kept");
  stree_go_to_item(t, item(t, "f"));
  key(t, XK_space);
  plist_elem *entry = xlefind(result, (tmp + "/f").c_str(), "FULLNAME");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(stree_prop(entry, "NOM"), "f");
  EXPECT_STREQ(stree_prop(entry, "ISDIR"), "NON");
  EXPECT_STREQ(stree_prop(entry, "EXTRA"), "kept");
  char **st = xgetprop(entry, "STAT");
  ASSERT_TRUE(st && *st);
  uint16_t mode;
  std::memcpy(&mode, *st, 2);
  EXPECT_TRUE(S_ISREG(mode));
  stree_go_to_item(t, item(t, "f"));
  key(t, XK_space);
  EXPECT_EQ(xlefind(result, (tmp + "/f").c_str(), "FULLNAME"), nullptr);
  EXPECT_FALSE(selected(item(t, "f")));

  // Without SELECTALL both are refused.
  options("l2", {{"STARTDIR", tmp}});
  EXPECT_EQ(open_stree("tr2", "main", "l2", "res", "t1", "t2", -1, 3), -1);
  gui_stree *t2 = stree_by_name("tr2");
  EXPECT_EQ(stree_selectall(&t2->header, nullptr, 0, nullptr), 0);
  EXPECT_EQ(stree_unselectall(&t2->header, nullptr, 0, nullptr), 0);
  EXPECT_EQ(testhooks::keyed_texts(),
            (std::vector<std::string>{"NOSELECTALL: Select all denied.", "NOSELECTALL: Unselect all denied."}));
}

TEST_F(Trees, TheViewOfTheSelectionShowsTheSortedPaths) {
  plist *result = create_list("res");
  for (const char *p : {"/b", "/A", "/c"}) xmodaddprop(xaddelem(result), "FULLNAME", p);
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l", 3, "res");
  EXPECT_EQ(stree_view_select(&t->header, nullptr, 0, nullptr), -1);
  std::vector<std::string> order;
  for (plist_elem *e = result->elems; e; e = e->next) order.push_back(stree_prop(e, "FULLNAME"));
  EXPECT_EQ(order, (std::vector<std::string>{"/A", "/b", "/c"}));
  EXPECT_STREQ(*xlgetprop(result, "TOOLBAR_LIST"), "stree_toolbar_lst");
  gui_object *viewer = name_to_object("stree_viewsc_edobj", 0);
  ASSERT_NE(viewer, nullptr);
  gui_edit *text = reinterpret_cast<gui_editmain *>(viewer)->text;
  EXPECT_EQ(text->list, result);
  EXPECT_STREQ(text->line_prop, "FULLNAME");
  // A consult tree has no selection to show; an empty result nothing either.
  razlist(result);
  EXPECT_EQ(stree_view_select(&t->header, nullptr, 0, nullptr), 0);
  EXPECT_TRUE(logged_warning("No items selected"));
}

TEST_F(Trees, AUserFilterIsAskedAboutEveryEntry) {
  touch("keep");
  touch("drop");
  options("l", {{"STARTDIR", tmp}, {"USER_PERMAFF", "1"}});
  tree_heard().veto_display = "drop";
  gui_stree *t = open("l");
  auto &asked = tree_heard().can_display;
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{".", "..", "drop", "keep"}));
  EXPECT_NE(item(t, "keep"), nullptr);
  EXPECT_EQ(item(t, "drop"), nullptr);
  EXPECT_NE(item(t, "."), nullptr);
}

TEST_F(Trees, ColumnsFromTheWindowWidthAtLeastOne) {
  for (const char *n : {"a", "b", "c"}) touch(n);
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l");
  ASSERT_GT(t->columns, 0);
  const int s = 2, f = t->font->font->ascent + t->font->font->descent;
  const int c = s + 3 * s + f + t->widest + 32;
  EXPECT_EQ(t->columns, (t->header.width - 2) / c > 0 ? (t->header.width - 2) / c : 1);
  i_move_resize(&stree_frame(t)->header, stree_frame(t)->header.x, stree_frame(t)->header.y, 40, 120);
  i_resize_stree(stree_frame(t));
  EXPECT_EQ(t->columns, 1);
  // One column: up and down are left and right.
  stree_go_to_item(t, item(t, "a"));
  stree_go_down(t, 1);
  EXPECT_EQ(current(t), "b");
}

TEST_F(Trees, ItemsSortedWithoutCaseAndDirectoriesFirstOnRequest) {
  for (const char *n : {"b", "C"}) touch(n);
  for (const char *n : {"a", "D"}) mkdirs(n);
  options("l", {{"STARTDIR", tmp}, {"STARTFILE", "C"}});
  gui_stree *t = open("l");
  auto order = [&] {
    std::vector<std::string> out;
    for (plist_elem *e = t->list->elems; e; e = e->next) out.push_back(stree_prop(e, "NOM"));
    return out;
  };
  EXPECT_EQ(order(), (std::vector<std::string>{"..", "a", "b", "C", "D"}));
  EXPECT_EQ(current(t), "C");
  xlmodprop(t->list, "DISP_DIR_FIRST", "1");
  stree_objinit(t, t->list, nullptr, "NOM", 0, 1);
  EXPECT_EQ(order(), (std::vector<std::string>{"..", "a", "D", "b", "C"}));
  // The operations by name.
  EXPECT_EQ(stree_get_list("tr"), t->list);
  EXPECT_EQ(stree_is_invalidate_content("tr"), 0);
  EXPECT_EQ(stree_invalidate_content("tr", 1), -1);
  EXPECT_NE(stree_is_invalidate_content("tr"), 0);
  EXPECT_EQ(stree_invalidate_content("tr", 0), -1);
  EXPECT_EQ(stree_is_invalidate_content("tr"), 0);
  EXPECT_EQ(stree_is_invalidate_content("nosuch"), 0);
  touch("e");
  EXPECT_EQ(stree_update("tr"), -1);
  EXPECT_NE(item(t, "e"), nullptr);
  EXPECT_EQ(stree_update("nosuch"), 0);
}

// A remote directory of files whose names are alike in their first eight bytes, or
// alike but for case, one the beginning of another, empty, or with bytes above 127.
int alike_names(int, plist *list, const char *, stree_filter, int) {
  razlist(list);
  for (const char *n : {"report_2024_b", "\xc3\xa9t\xc3\xa9", "REPORT_2024_A", "", "report_20", "Report_2024_a",
                        "reportX", "report_2024_a"}) {
    plist_elem *e = xaddelem(list);
    xmodaddprop(e, "NOM", n);
    xmodaddprop(e, "ISDIR", "NON");
  }
  return -1;
}

// The order of the whole names without regard to case, then with it.
TEST_F(Trees, NamesAlikeInTheirBeginningsSortByTheirWholeText) {
  pfn_o3nav_list = alike_names;
  options("l", {{"STARTDIR", "h:/a"}, {"COMM_NUM", "12"}});
  gui_stree *t = open("l");
  std::vector<std::string> order;
  for (plist_elem *e = t->list->elems; e; e = e->next) order.push_back(stree_prop(e, "NOM"));
  EXPECT_EQ(order, (std::vector<std::string>{"", "reportX", "report_20", "REPORT_2024_A", "Report_2024_a",
                                             "report_2024_a", "report_2024_b", "\xc3\xa9t\xc3\xa9"}));
  pfn_o3nav_list = nullptr;
}

// The remote navigator's stand-in: the hosts alpha and beta for ":", two
// directories x and y for any other path, a failure for a path holding "bad" (after
// emptying the list when it also holds "empty").
int remote_list(int, plist *list, const char *path, stree_filter, int) {
  if (std::strstr(path, "bad")) {
    if (std::strstr(path, "empty")) razlist(list);
    return 0;
  }
  razlist(list);
  const bool hosts = !std::strcmp(path, ":");
  for (const char *n : {hosts ? "alpha" : "x", hosts ? "beta" : "y"}) {
    plist_elem *e = xaddelem(list);
    xmodaddprop(e, "NOM", n);
    xmodaddprop(e, "ISDIR", hosts ? "h" : "d");
  }
  return -1;
}

TEST_F(Trees, AFailedListingFallsBackToThePreviousDirectory) {
  pfn_o3nav_list = remote_list;
  options("l", {{"STARTDIR", "h:/a"}, {"COMM_NUM", "12"}});
  gui_stree *t = open("l");
  EXPECT_STREQ(t->cur_dir, "h:/a");
  plist_elem *x = item(t, "x");
  ASSERT_NE(x, nullptr);
  // The list untouched: the old items stay.
  EXPECT_EQ(stree_go_path("tr", "h:/bad"), -1);
  EXPECT_STREQ(t->cur_dir, "h:/a");
  EXPECT_EQ(item(t, "x"), x);
  // The list emptied: the previous directory is listed again.
  EXPECT_EQ(stree_go_path("tr", "h:/bad/empty"), -1);
  EXPECT_STREQ(t->cur_dir, "h:/a");
  EXPECT_NE(item(t, "y"), nullptr);
  // Entering an item joins it as an anchor component.
  stree_go_to_item(t, item(t, "y"));
  EXPECT_EQ(stree_chdir(t), -1);
  EXPECT_STREQ(t->cur_dir, "h:/a/y");
  pfn_o3nav_list = nullptr;
  // Without the hook every read fails: the tree stays where it was, with its items.
  EXPECT_EQ(stree_go_path("tr", "h:/b"), -1);
  EXPECT_STREQ(t->cur_dir, "h:/a/y");
  EXPECT_NE(item(t, "x"), nullptr);
}

TEST_F(Trees, TheListOfHostsInTheLargeStyle) {
  pfn_o3nav_list = remote_list;
  options("l", {{"COMM_NUM", "10"}, {"STARTDIR", ":"}});
  gui_stree *t = open("l");
  EXPECT_STREQ(t->cur_dir, ":");
  settle_tree();
  EXPECT_EQ(tree_heard().titles.back(), "Hosts list");
  stree_item_geom *a = geom(item(t, "alpha")), *b = geom(item(t, "beta"));
  ASSERT_TRUE(a && b);
  const int r = t->row_height;
  // The icon above the label: each cell two rows and the icon high, narrowed around
  // its label.
  EXPECT_EQ(a->bottom - a->top + 1, 2 * r + 32);
  EXPECT_GE(a->right - a->left + 1, 32);
  EXPECT_EQ(a->type, 5);  // a host
  // Entering a host makes the anchor of the host.
  stree_go_to_item(t, item(t, "beta"));
  EXPECT_EQ(stree_chdir(t), -1);
  EXPECT_STREQ(t->cur_dir, "beta");
  ASSERT_NE(item(t, "x"), nullptr);
  EXPECT_EQ(geom(item(t, "x"))->bottom - geom(item(t, "x"))->top + 1, t->row_height);
  EXPECT_GT(t->row_height, r);  // the normal style keeps room for its small icon
  pfn_o3nav_list = nullptr;
}

// The items' look: ".." without a box and current, a half-selected directory, a
// selected and an unselected file, each with its icon and label.
TEST_F(Trees, TheItemsLook) {
  mkdirs("d");
  touch("f");
  touch("g.c");
  plist *result = create_list("res");
  for (const std::string &p : {tmp + "/d/x", tmp + "/f"}) xmodaddprop(xaddelem(result), "FULLNAME", p.c_str());
  options("l", {{"STARTDIR", tmp}, {"MODE", "3"}});
  gui_stree *t = open("l", -1, "res");
  ASSERT_TRUE(xgetpnode(item(t, "d"), "DEMI_SELECT"));
  ASSERT_TRUE(selected(item(t, "f")));
  settle_tree();
  // The two rows of items, not the empty rest of the window.
  const xtest::Image rows = xtest::grab(input, t->header.window, 0, 0, -1, 2 * t->row_height + 4);
  EXPECT_TRUE(xtest::matches_reference(rows, OKU_SOURCE_DIR "/guiwidgets/tests/refs/stree_items.ppm"));
}

TEST_F(Trees, TheTitleTakesTheDirectoryAsItsOneArgument) {
  options("l", {{"STARTDIR", tmp}, {"TITLE", "[%s] %d %s 100%%"}});
  open("l");
  settle_tree();
  ASSERT_FALSE(tree_heard().titles.empty());
  EXPECT_EQ(tree_heard().titles.back(), "[" + tmp + "] %d %s 100%");
}

TEST_F(Trees, AChoiceInModeTwoIsPostedAndClosesItsSlot) {
  touch("a");
  touch("b");
  options("l", {{"STARTDIR", tmp}, {"MODE", "2"}, {"COMM_NUM", "3"}});
  gui_stree *t = open("l");
  // The empty slot 3 gave way to the first free one.
  EXPECT_EQ(t->nav_slot, 2);
  EXPECT_TRUE(t->state & STREE_NAV_OPEN);
  EXPECT_NE(stree_go_select_one("tr", tmp.c_str(), "b"), 0);
  EXPECT_EQ(current(t), "b");
  EXPECT_EQ(t->chosen_item, item(t, "b"));
  stree_go_to_item(t, item(t, "a"));
  key(t, XK_space);
  EXPECT_EQ(t->chosen_item, item(t, "a"));
  EXPECT_EQ(tree_heard().done, std::vector<std::string>{"a"});
  EXPECT_FALSE(t->state & STREE_NAV_OPEN);
  EXPECT_EQ(pnavdesc[2].list, nullptr);
  // The marks of a choice tree are its chosen item only.
  EXPECT_FALSE(selected(item(t, "a")));
}

TEST_F(Trees, APathTypedInTheZoneIsVisited) {
  const std::string sub = mkdirs("typed/here");
  options("l", {{"STARTDIR", tmp}});
  gui_stree *t = open("l");
  gui_streemain *f = stree_frame(t);
  ASSERT_EQ(i_set_zonecont(f->zone, sub.c_str()), -1);
  send_msg(GM_OK, f->zone, f->zone, 0, 0);
  EXPECT_EQ(std::string(t->cur_dir), sub);
  EXPECT_NE(xlefind(t->choice_list, sub.c_str(), "NAME"), nullptr);
  // Going to the top of a local tree without a block goes to "/".
  EXPECT_EQ(stree_gotop(&t->header, nullptr, 0, nullptr), -1);
  EXPECT_STREQ(t->cur_dir, "/");
}

TEST_F(Trees, SelectedBoxesAreFilledAndOthersEmpty) {
  touch("a");
  touch("b");
  options("l", {{"STARTDIR", tmp}, {"MODE", "3"}});
  gui_stree *t = open("l");
  stree_go_to_item(t, item(t, "a"));
  key(t, XK_space);
  settle_tree();
  auto navy_in_box = [&](const char *name) {
    stree_item_geom *g = geom(item(t, name));
    const int side = t->box_side, s = 2;
    const int x = g->left + s, y = g->top - t->offset + (t->row_height - side) / 2;
    const xtest::Image img = xtest::grab(input, t->header.window, x, y, side, side);
    int navy = 0;
    for (int yy = 0; yy < img.height; ++yy)
      for (int xx = 0; xx < img.width; ++xx) navy += img.at(xx, yy) == 0x000080;
    return navy;
  };
  EXPECT_GT(navy_in_box("a"), t->box_side);
  EXPECT_EQ(navy_in_box("b"), 0);
}

}  // namespace
