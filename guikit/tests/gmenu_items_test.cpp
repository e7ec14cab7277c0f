// Menu items without X: the rights check through the console's screen hook,
// moving along active items, the mnemonic look-up, and the built-in "system"
// and "userfunc" with and without parameters.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmenu.h"
#include "guikit/grsc.h"
#include "guikit/tests/gui_logged.h"
#include "testsupport/console_hooks_rec.h"
#include "testsupport/test_hooks.h"

namespace {
// Gives each report as its key, a colon and its text, so one comparison covers both.
std::vector<std::string> reports() { return testhooks::keyed_texts(); }

// The registered functions are plain pointers without a context argument, so the calls are
// recorded here. SetUp empties it for each test.
std::vector<std::string> seen;
// Records the item name, the word count and the words. The first word is the function's own name:
// PARAM "open_screen abc" on item usr gives "usr:2 open_screen abc".
int open_screen_fn(gui_object *, const char *item, int count, char **words) {
  std::string line = std::string(item) + ":" + std::to_string(count);
  for (int i = 0; i < count; ++i) line += std::string(" ") + words[i];
  seen.push_back(line);
  return 0;
}
int other_fn(gui_object *, const char *, int, char **) { return 0; }

// Each test starts from freshly set up resource tables and reads its own menus from text. The
// tables, the recorded calls and the console's answer outlive a test, so they are reset at both
// ends or cleared at the start.
class MenuItemsTest : public guitest::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    // Whatever an earlier test left is dropped before the init calls, which must all succeed
    // before a menu is read.
    rsc_reset_for_tests();
    ASSERT_EQ(init_attr(), -1);
    ASSERT_EQ(init_rsc(), -1);
    add_section("MENU");
    // Success is 0 here, while the init calls around it return -1.
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "white", "fixed", 1, 2), 0);
    ASSERT_EQ(init_menus(), -1);
    add_func("open_screen", open_screen_fn);
    add_func("other_fn", other_fn);
    // The recorders are cleared last, so nothing the setup itself caused can show up in a test's
    // expectations.
    consolehooks::calls().clear();
    consolehooks::validate_answer() = -1;
    seen.clear();
    testhooks::clear();
  }
  void TearDown() override {
    consolehooks::validate_answer() = -1;
    rsc_reset_for_tests();
  }
  // Writes the text to m.rsc in the test tree and reads it as a resource file; -1 means it was
  // accepted. A second call in the same test would overwrite the file.
  int read(const std::string &content) {
    const std::string path = tree.write("m.rsc", content);
    return read_rsc_file(path.c_str(), 0);
  }
  static gui_item *item(const char *name) { return as_item(name_to_object(name, 0)); }
  // The name must belong to an existing item, because the flags are read without a null check.
  static bool greyed(const char *name) { return item(name)->flags & ITEM_INACTIVE; }
};

TEST_F(MenuItemsTest, ValidateMenuAsksTheConsoleForEveryScreen) {
  ASSERT_EQ(read("MENU { NAME screens\n"
                 "  ITEM { NAME s1 LABEL \"One\" FUNCTION userfunc PARAM \"open_screen first_sc\" }\n"
                 "  ITEM { NAME s2 LABEL \"Two\" FUNCTION userfunc PARAM \"open_screen second_sc\" } }\n"
                 "MENU { NAME top\n"
                 "  ITEM { NAME sub LABEL \"Sub\" FUNCTION submenu PARAM \"screens\" }\n"
                 "  ITEM { NAME plain LABEL \"Plain\" FUNCTION other_fn }\n"
                 "  ITEM { NAME uf LABEL \"Other\" FUNCTION userfunc PARAM \"other_fn x\" } }\n"
                 "MENU { NAME onlysub ITEM { NAME sub2 LABEL \"Sub\" FUNCTION submenu PARAM \"screens\" } }\n"),
            -1);
  consolehooks::validate_answer() = 0;
  // This item opens no screen, so validation has no answer to apply to it. Setting the flag by
  // hand shows that it is left alone.
  item("plain")->flags = ITEM_INACTIVE;
  EXPECT_EQ(validate_menu("screens"), 0) << "nothing usable is left";
  EXPECT_TRUE(greyed("s1") && greyed("s2"));
  // The console is asked once per item, in menu order, with the word that follows open_screen in
  // PARAM.
  EXPECT_EQ(consolehooks::calls(), (std::vector<std::string>{"gui_validate_screen(first_sc,0)",
                                                             "gui_validate_screen(second_sc,0)"}));
  // A menu is usable as soon as one item is. Here uf is enough, since its userfunc calls something
  // other than open_screen and does not depend on the console's refusal.
  EXPECT_EQ(validate_menu("top"), -1) << "the other items count as usable";
  EXPECT_TRUE(greyed("sub")) << "its submenu has nothing usable";
  EXPECT_TRUE(greyed("plain")) << "left as it was";
  EXPECT_FALSE(greyed("uf"));
  // The only item leads to a menu without usable items, so the result 0 passes up through the
  // submenu.
  EXPECT_EQ(validate_menu("onlysub"), 0);

  consolehooks::validate_answer() = -1;
  EXPECT_EQ(validate_menu("top"), -1);
  // Only top was validated since the answer changed, yet s1 and s2 are active again: the walk goes
  // down into submenus and also lifts the flag.
  EXPECT_FALSE(greyed("sub") || greyed("s1") || greyed("s2"));
  EXPECT_EQ(validate_menu("nowhere"), 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(MenuItemsTest, MovingAlongActiveItems) {
  ASSERT_EQ(read("MENU { NAME m\n"
                 "  ITEM { NAME a LABEL \"&Alpha\" }\n"
                 "  ITEM { NAME s TYPE SEPARATOR }\n"
                 "  ITEM { NAME b LABEL \"&beta\" }\n"
                 "  ITEM { NAME c LABEL \"&Bis\" } }\n"),
            -1);
  gui_menu_pane *m = as_menu_pane(name_to_object("m", 0));
  // The nodes are chained in file order, a, s, b, c, and the expectations below rely on it.
  gui_item_node *a = m->first, *s = a->next, *b = s->next, *c = b->next;
  item("s")->flags |= ITEM_INACTIVE;
  EXPECT_EQ(next_item(a), b) << "the inactive one is passed";
  EXPECT_EQ(next_item(c), a) << "wraps to the head";
  EXPECT_EQ(previous_item(b), a);
  EXPECT_EQ(previous_item(a), c) << "wraps to the tail";
  activate_menu_item(reinterpret_cast<gui_object *>(item("s")));
  EXPECT_EQ(is_menu_item_activate(reinterpret_cast<gui_object *>(item("s"))), -1);
  // Once activated, the separator is a stop like the others: the inactive flag decides, not the
  // item's type.
  EXPECT_EQ(next_item(a), s);
  for (const char *n : {"a", "s", "b", "c"}) inactivate_menu_item(reinterpret_cast<gui_object *>(item(n)));
  // With all items inactive the search ends with null after going round, and does not loop for
  // ever.
  EXPECT_EQ(next_item(a), nullptr);
  EXPECT_EQ(previous_item(a), nullptr);
  activate_menu_item(reinterpret_cast<gui_object *>(item("a")));
  EXPECT_EQ(next_item(a), a) << "the node itself when it is the only active one";

  // The letter look-up: the first match only, ignoring case.
  gui_object *w = alloc_xobject(GUI_MENU_WINDOW, "letters", sizeof(gui_menu_window));
  // The pane is attached by hand, as the letter look-up needs a window object but no window on a
  // display.
  as_menu_window(w)->pane = m;
  EXPECT_EQ(menu_get_item_by_letter(w, 'a'), a);
  EXPECT_EQ(menu_get_item_by_letter(w, 'B'), nullptr) << "beta is first and inactive; Bis is not tried";
  activate_menu_item(reinterpret_cast<gui_object *>(item("b")));
  // Bis has to be active as well, otherwise finding beta would not prove that the first match
  // wins.
  activate_menu_item(reinterpret_cast<gui_object *>(item("c")));
  EXPECT_EQ(menu_get_item_by_letter(w, 'B'), b);
  EXPECT_EQ(menu_get_item_by_letter(w, 'z'), nullptr);
}

TEST_F(MenuItemsTest, SystemAndUserfunc) {
  // The full path goes into the command's redirection, so the result does not depend on the
  // current directory.
  const std::string out = tree.root() + "/ran.txt";
  ASSERT_EQ(read("MENU { NAME m\n"
                 "  ITEM { NAME sys0 LABEL \"S\" FUNCTION system }\n"
                 "  ITEM { NAME usr0 LABEL \"U\" FUNCTION userfunc }\n"
                 "  ITEM { NAME usr LABEL \"U\" FUNCTION userfunc PARAM \"open_screen abc\" }\n"
                 "  ITEM { NAME sys LABEL \"S\" FUNCTION system PARAM \"printf %s. x >" + out + "\" } }\n"),
            -1);
  call_item_function(item("sys0"), nullptr);
  call_item_function(item("usr0"), nullptr);
  // An item without PARAM calls nothing and is reported under its own name, with a different key
  // for each of the two built-ins.
  EXPECT_EQ(reports(), (std::vector<std::string>{"MENU_ARG: Aucun argument defini pour l'item `sys0'",
                                                 "MENU_FUNC: No defined function for item `usr0'"}));
  call_item_function(item("usr"), nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"usr:2 open_screen abc"})) << "the same four arguments";

  // No SIGCHLD handler here: the test collects the command itself.
  call_item_function(item("sys"), nullptr);
  int status = 0;
  // The command runs in a child that call_item_function leaves uncollected. Waiting here also
  // makes sure the file is complete before it is read.
  ASSERT_GT(waitpid(-1, &status, 0), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(tree.read("ran.txt"), "x.");
}

TEST_F(MenuItemsTest, SubmenuOfAnUnknownMenuOpensNothing) {
  gui_object *window = alloc_xobject(GUI_MENU_WINDOW, "w", sizeof(gui_menu_window));
  // A writable array is needed because the words are passed as char pointers, which a string
  // literal does not convert to.
  char word[] = "nowhere";
  char *words[] = {word, nullptr};
  EXPECT_EQ(submenu(window, window, 0, 0, 1, words), 0);
  EXPECT_NE(logged().find("Menu nowhere is unknown"), std::string::npos);
  EXPECT_EQ(submenu(window, window, 0, 0, 0, nullptr), 0) << "no parameter: nothing";
  // A null first argument is an assertion failure, whereas an unknown menu is only logged; both
  // return 0.
  EXPECT_EQ(submenu(nullptr, window, 0, 0, 1, words), 0);
  EXPECT_NE(logged().find("Assertion failed"), std::string::npos);
}

TEST_F(MenuItemsTest, ItemParamsForTheScreenItOpens) {
  ASSERT_EQ(read("MENU { NAME m\n"
                 "  ITEM { NAME t LABEL \"&Label\" TIP \"Tip\" ICON i.xpm }\n"
                 "  ITEM { NAME l LABEL \"Label\" } }\n"),
            -1);
  // The call is given no buffer sizes, so the texts in the menu above must fit into 64 bytes with
  // their terminators.
  char info[64], icon[64];
  ASSERT_EQ(get_menu_item_params(0, "t", info, icon), -1);
  EXPECT_EQ(std::string(info) + "|" + icon, "Tip|i.xpm");
  ASSERT_EQ(get_menu_item_params(0, "l", info, icon), -1);
  // Without a TIP the label serves as the information text, and without an ICON the icon buffer
  // gets an empty string.
  EXPECT_EQ(std::string(info) + "|" + icon, "Label|");
  EXPECT_EQ(get_menu_item_params(0, "none", info, icon), 0);
}
}  // namespace
