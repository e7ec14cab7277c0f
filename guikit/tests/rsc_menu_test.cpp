// MENU, ITEM and LIST blocks without X: the records a menu block makes (start
// values, attributes, flags, parameters, mnemonics), the patch rules for menus,
// items and lists, the property types, and every failure with its message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmenu.h"
#include "guikit/grsc.h"
#include "guikit/rsc_menu.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"
#include "testsupport/test_hooks.h"

namespace {
using V = std::vector<int>;

std::vector<std::string> reports() { return testhooks::keyed_texts(); }

// The tests compare only the address of this function, so its result does not matter.
int demo_fn(gui_object *, const char *, int, char **) { return 0; }

// Each test writes block text to a file, reads it as a normal or as a patch file, and then checks
// the records found by name. Both ways of reading give -1 for success and 0 for failure. The patch
// flag and the declared objects are global, so the fixture sets them up afresh and clears them
// afterwards.
class MenuBlockTest : public guitest::LoggedTest {
 protected:
  MenuBlockTest() : LoggedTest(80) {}
  void SetUp() override {
    LoggedTest::SetUp();
    // A failed ASSERT inside start() only leaves start() itself; the wrapper is what makes SetUp
    // stop as well.
    ASSERT_NO_FATAL_FAILURE(start());
    testhooks::clear();
  }
  // Three MENU attributes with the shadows 1/2, 3/4 and 5/6.
  static void start() {
    // Dropping the old state first lets start() be called again in the middle of a test. Failures
    // does so before each case, because menus and items can stay declared after a failed read.
    rsc_reset_for_tests();
    ASSERT_EQ(init_attr(), -1);
    ASSERT_EQ(init_rsc(), -1);
    add_section("MENU");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "white", "fixed", 1, 2), 0);
    ASSERT_EQ(add_attr_entry(1, "SECOND", "blue", "white", "fixed", 3, 4), 0);
    ASSERT_EQ(add_attr_entry(2, "THIRD", "red", "white", "fixed", 5, 6), 0);
    ASSERT_EQ(init_menus(), -1);
    add_func("demo_fn", demo_fn);
  }
  void TearDown() override {
    // The flag is global and would otherwise change how the next test reads its blocks.
    is_reading_patch = 0;
    rsc_reset_for_tests();
  }
  int read(const std::string &content, const char *file = "t.rsc") {
    // The path is kept in the fixture because messages quote it; Failures needs it to complete its
    // expected texts.
    path = tree.write(file, content);
    return read_rsc_file(path.c_str(), 0);
  }
  int read_patch(const std::string &content) {
    // This flag alone decides how a block with an existing name is taken: with it the menu or item
    // is changed, without it a second menu of the same name is refused. The result is held in r so
    // that the flag is off again before returning.
    is_reading_patch = 1;
    const int r = read(content, "p.rsc");
    is_reading_patch = 0;
    return r;
  }
  static gui_menu_pane *pane(const char *name) { return as_menu_pane(name_to_object(name, 0)); }
  static gui_item *item(const char *name) { return as_item(name_to_object(name, 0)); }
  static std::vector<std::string> items_of(const char *menu) {
    std::vector<std::string> out;
    // The names come in menu order and include any prefix. The menu must exist, since the pane is
    // used without a check.
    for (gui_item_node *n = pane(menu)->first; n; n = n->next) out.emplace_back(n->item->name);
    return out;
  }
  std::string path;
};

TEST_F(MenuBlockTest, AMenuAndItsItems) {
  // The items are nested in the menu and take the same prefix as it does. The separator stands
  // without a LABEL, which fails for an ordinary item.
  ASSERT_EQ(read("PREFIX p_\n"
                 "MENU {\n"
                 "  NAME m\n"
                 "  TYPE HORIZONTAL\n"
                 "  POSITION 1 2 3 4\n"
                 "  NBITEM 2\n"
                 "  ITEM {\n"
                 "    NAME a\n"
                 "    LABEL \"&File\"\n"
                 "    TIP \"The file\"\n"
                 "    ICON open.xpm\n"
                 "    FUNCTION demo_fn\n"
                 "    GPARAM \"one, two  three\"\n"
                 "  }\n"
                 "  ITEM {\n"
                 "    NAME sep\n"
                 "    TYPE SEPARATOR\n"
                 "  }\n"
                 "}\n"),
            -1);
  gui_menu_pane *m = pane("p_m");
  ASSERT_NE(m, nullptr);
  // HORIZONTAL is what makes the pane a PANE_BAR. The four POSITION numbers follow in the order x,
  // y, width, height, and the remaining values are start values that no line of the block sets.
  EXPECT_EQ(V({m->pane_type, m->pos_x, m->pos_y, m->pos_w, m->pos_h, m->state, m->saved_state, m->focus_flag,
               m->has_icons, m->icon_column}),
            V({PANE_BAR, 1, 2, 3, 4, ITEM_RAISED, 0, 0, 0, 0}));
  const int main_attr = get_attr_num("MENU", "MAIN");
  // Without an ATTRIB line a menu takes the first MENU attribute itself, where a button would keep
  // -1. The shadow is the second number of the pair: 2 from 1/2.
  EXPECT_EQ(V({m->attribute, m->shadow}), V({main_attr, 2}));
  EXPECT_EQ(items_of("p_m"), (std::vector<std::string>{"p_a", "p_sep"}));
  // The nodes are linked both ways, and current starts on the first item. With two items, the one
  // before the last must be the first.
  EXPECT_EQ(m->current, m->first);
  EXPECT_EQ(m->last->prev, m->first);
  gui_item *a = item("p_a");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->label, "File");
  // The mnemonic is the character after the & in "&File", which is itself dropped from the label.
  EXPECT_EQ(a->mnemonic, 'F');
  EXPECT_STREQ(a->tip, "The file");
  EXPECT_STREQ(a->icon_name, "open.xpm");
  EXPECT_EQ(a->function, reinterpret_cast<xfunc>(demo_fn));
  // The words start at index 1 and param_count does not include slot 0, so the last word is
  // params[param_count]. "one, two  three" gives three words: neither the comma with its blank nor
  // the double blank makes an empty one.
  ASSERT_EQ(a->param_count, 3) << "a comma and blanks separate the words";
  EXPECT_STREQ(a->params[1], "one");
  EXPECT_STREQ(a->params[3], "three");
  EXPECT_EQ(V({a->attribute, static_cast<int>(a->flags)}), V({main_attr, 0}));
  gui_item *sep = item("p_sep");
  EXPECT_EQ(sep->label, nullptr) << "a separator needs no label";
  EXPECT_EQ(sep->flags, ITEM_SEPARATOR);
  EXPECT_TRUE(reports().empty());
  const std::string log = logged();
  EXPECT_NE(log.find("Creating Menu p_m\n"), std::string::npos);
  EXPECT_NE(log.find("Creating Item p_a\n"), std::string::npos);
}

TEST_F(MenuBlockTest, AttributesAndFlags) {
  // The menu's ATTRIB works on the items that follow it: "before" keeps entry 0 and "after" gets
  // entry 2. An item's own OFF 1 wins over that. ON x is read and ignored, even though x is no
  // number, so "on" still gets entry 2.
  ASSERT_EQ(read("MENU {\n NAME m\n"
                 " ITEM { NAME before LABEL \"b\" }\n"
                 " ATTRIB 2\n"
                 " ITEM { NAME after LABEL \"a\" }\n"
                 " ITEM { NAME own LABEL \"o\" ATTRIB OFF 1 }\n"
                 " ITEM { NAME on LABEL \"o\" ATTRIB ON x }\n"
                 " ITEM { NAME subsep FUNCTION submenu TYPE SEPARATOR }\n"
                 " ITEM { NAME sepsub TYPE SEPARATOR FUNCTION submenu LABEL \"s\" }\n"
                 "}\n"),
            -1);
  const int main_attr = get_attr_num("MENU", "MAIN");
  gui_menu_pane *m = pane("m");
  EXPECT_EQ(V({m->attribute, m->shadow}), V({main_attr + 2, 6})) << "the third attribute and its OUT shadow";
  EXPECT_EQ(V({item("before")->attribute, item("after")->attribute, item("own")->attribute, item("on")->attribute}),
            V({main_attr, main_attr + 2, main_attr + 1, main_attr + 2}));
  // The two flags replace each other and are not combined. FUNCTION submenu followed by TYPE
  // SEPARATOR leaves ITEM_SEPARATOR alone, and the opposite order leaves ITEM_SUBMENU alone.
  EXPECT_EQ(V({static_cast<int>(item("subsep")->flags), static_cast<int>(item("sepsub")->flags)}),
            V({static_cast<int>(ITEM_SEPARATOR), static_cast<int>(ITEM_SUBMENU)}))
      << "the later line decides";
  // The later TYPE line changes the flag but not the function that the earlier line stored.
  EXPECT_EQ(item("subsep")->function, get_func_ptr("submenu", 0));
}

TEST_F(MenuBlockTest, AnUnregisteredFunctionIsReportedAndTheItemKept) {
  // An unknown function is reported, yet the read still succeeds, so the return value alone does
  // not tell that an item lacks its function.
  ASSERT_EQ(read("MENU { NAME m ITEM { NAME i LABEL \"x\" FUNCTION nowhere } }\n"), -1);
  EXPECT_EQ(reports(), (std::vector<std::string>{"MENU_SYNTAXE: Function `nowhere' undefined"}));
  ASSERT_NE(item("i"), nullptr);
  // The function stays null here. A FUNCTION property of a list gets stubfn in the same situation,
  // so code that calls an item's function must allow for null.
  EXPECT_EQ(item("i")->function, nullptr);
}

TEST_F(MenuBlockTest, Failures) {
  struct Case {
    const char *text;
    const char *report;
  };
  // The '@' marks where the path goes. Menus, items and lists have their own texts for similar
  // mistakes: an unknown ATTRIB word gives 418 in a menu and 169 in an item, and the end of file
  // names readmenu, readitem, read_list or readprop. A value of the wrong kind, such as LABEL bare
  // or TIP 12, is also reported as an end of file. These numbers and names are compared literally,
  // so changing them in the reader means changing them here.
  const Case cases[] = {
      {"MENU NAME m }", "MENU_SYNTAXE: Syntax error"},
      {"MENU { NAME m { }", "MENU_SYNTAXE: Syntax error"},
      {"MENU { TYPE VERTICAL NAME m }", "MENU_SYNTAXE: Syntax error"},
      {"MENU { ATTRIB 1 NAME m }", "MENU_SYNTAXE: Syntax error"},
      {"MENU { NAME m", "MENU_SYNTAXE: Unexpected end of file (readmenu)"},
      {"MENU { NAME m BOGUS }", "MENU_SYNTAXE: Menu syntaxe error (439):\nIn file '@': Unknown token 'BOGUS'"},
      {"MENU { NAME m ATTRIB HIGH }", "MENU_SYNTAXE: Menu syntax error (418):\nUnknown attribut 'HIGH' found in file '@'"},
      {"MENU { NAME m TYPE DIAGONAL }",
       "MENU_SYNTAXE: Menu syntax error (372):\nUnknown menu type 'DIAGONAL' found in file '@'"},
      {"MENU { NAME m }", "MENU_SYNTAXE: Pas d'items declares pour le menu 'm'"},
      {"MENU { NAME m ITEM NAME i }", "MENU_SYNTAXE: Syntax error"},
      {"MENU { NAME m ITEM { NAME i { } }", "MENU_SYNTAXE: { unexpected"},
      {"MENU { NAME m ITEM { ATTRIB 1 NAME i } }", "MENU_SYNTAXE: Syntax error"},
      {"MENU { NAME m ITEM { NAME i", "MENU_SYNTAXE: Unexpected end of file (readitem)"},
      {"MENU { NAME m ITEM { NAME i LABEL bare } }", "MENU_SYNTAXE: Unexpected end of file (readitem)"},
      {"MENU { NAME m ITEM { NAME i PARAM bare } }", "MENU_SYNTAXE: Unexpected end of file (readitem)"},
      {"MENU { NAME m ITEM { NAME i TIP 12 } }", "MENU_SYNTAXE: Unexpected end of file (readitem)"},
      {"MENU { NAME m ITEM { NAME i BOGUS } }", "MENU_SYNTAXE: Menu syntax error (243):\nIn file '@': Unknown token 'BOGUS'"},
      {"MENU { NAME m ITEM { NAME i ATTRIB HIGH } }",
       "MENU_SYNTAXE: Menu syntax error (169):\nUnknown attribut 'HIGH' found in file '@'"},
      {"MENU { NAME m ITEM { NAME i TYPE LINE } }",
       "MENU_SYNTAXE: Menu syntax error (187) :\nunknown menu type 'LINE' found in file '@'"},
      {"MENU { NAME m ITEM { NAME i } }", "ITEM_SYNTAXE: No label for item 'i'"},
      {"LIST NAME l }", "LIST_SYNTAXE: Syntax error"},
      {"LIST { NAME l { }", "LIST_SYNTAXE: { expected"},
      {"LIST { NAME l", "LIST_SYNTAXE: Unexpected end of file (read_list)"},
      {"LIST { NAME l 12 ALFA \"x\" }", "LIST_SYNTAXE: Unexpected end of file (read_list)"},
      {"LIST { NAME l PROPERTY 12 ALFA \"x\" }", "LIST_SYNTAXE: Unexpected end of file (read_list)"},
      {"LIST { NAME l BOGUS }", "LIST_SYNTAXE: List syntaxe error (269):\nIn file '@': Unknown token 'BOGUS'"},
      {"LIST { NAME l ITEM NAME }", "LIST_SYNTAXE: Syntax error"},
      {"LIST { NAME l ITEM { BOGUS } }", "LIST_SYNTAXE: List syntaxe error (255):\nIn file '@': Unknown token 'BOGUS'"},
      {"LIST { NAME l ITEM { \"a\" ALFA \"x\" { } }",
       "LIST_SYNTAXE: List syntaxe error (225):\nIn file '@': Unknown token '{'"},
      {"LIST { NAME l PROPERTY p TEXTE \"x\" }",
       "LIST_SYNTAXE: List syntaxe error (58):\nType propriete 'TEXTE' inconnu dans fichier '@'"},
      {"LIST { NAME l PROPERTY p ALFA bare }", "LIST_SYNTAXE: Unexpected end of file (readprop)"},
      {"LIST { NAME l PROPERTY p INT4", "LIST_SYNTAXE: Unexpected end of file (readprop)"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Most cases declare a menu m, and what a failed block leaves behind would make the next one
    // fail for the wrong reason.
    ASSERT_NO_FATAL_FAILURE(start());
    testhooks::clear();
    EXPECT_EQ(read(c.text, ("f" + std::to_string(++n) + ".rsc").c_str()), 0);
    std::string want = c.report;
    // This must come after read(), which sets the path. One replacement is enough because no text
    // has more than one '@'.
    if (auto at = want.find('@'); at != std::string::npos) want.replace(at, 1, path);
    const std::vector<std::string> got = reports();
    // Calling front() on an empty list is undefined, so the test must stop here if nothing was
    // reported.
    ASSERT_FALSE(got.empty());
    // Only the first message is compared; later ones that the same failure may cause are left
    // open.
    EXPECT_EQ(got.front(), want);
  }
}

TEST_F(MenuBlockTest, AFailingItemFailsItsMenuAndStaysDeclared) {
  // The item "bad" fails because its block closes without a label. The item before it is complete
  // and the one after it is never reached.
  ASSERT_EQ(read("MENU { NAME m ITEM { NAME ok LABEL \"o\" } ITEM { NAME bad } ITEM { NAME later LABEL \"l\" } }\n"),
            0);
  // An item is linked into its menu before the missing label is noticed, so "bad" is in the list
  // although the read gave 0. Unlike a failed BUTTON block, a failed MENU block leaves objects
  // behind.
  EXPECT_EQ(items_of("m"), (std::vector<std::string>{"ok", "bad"}));
  EXPECT_EQ(item("later"), nullptr) << "reading stopped at the failing item";
  // The log says Eof for the menu and for the item although the text was complete, so this wording
  // does not prove that a file was cut short.
  EXPECT_NE(logged().find("Bad end: Eof during read of a menu. name: m."), std::string::npos);
  EXPECT_NE(logged().find("Bad end: Eof during read of an item. name: bad."), std::string::npos);
}

TEST_F(MenuBlockTest, PatchFilesChangeMenusAndItemsInPlace) {
  ASSERT_EQ(read("MENU { NAME m ITEM { NAME a LABEL \"A\" } ITEM { NAME b LABEL \"B\" } }\n"
                 "MENU { NAME other ITEM { NAME c LABEL \"C\" } }\n"),
            -1);
  gui_menu_pane *m = pane("m");
  // Both fields are moved away from their start values; otherwise the checks after the patch would
  // pass even if the patch reset nothing.
  m->current = m->last;
  m->state = ITEM_PLAIN;
  // The same text fails as a new menu, because a menu needs at least one item. Here the items that
  // m already has count.
  ASSERT_EQ(read_patch("MENU { NAME m }\n"), -1) << "an existing menu with items";
  EXPECT_EQ(m->current, m->first);
  EXPECT_EQ(m->state, ITEM_RAISED);
  // Items are matched by name: b keeps its second place and gets the new label, d has no match and
  // goes to the end, and a is not mentioned and stays as it was.
  ASSERT_EQ(read_patch("MENU { NAME m ITEM { NAME b LABEL \"Bee\" } ITEM { NAME d LABEL \"D\" } }\n"), -1);
  EXPECT_EQ(items_of("m"), (std::vector<std::string>{"a", "b", "d"})) << "b changed in place, d added";
  EXPECT_STREQ(item("b")->label, "Bee");
  EXPECT_NE(logged().find("Patching Menu m\n"), std::string::npos);
  EXPECT_NE(logged().find("Patching Item b\n"), std::string::npos);
  testhooks::clear();
  // The first block fails because m exists and the patch flag is off. The two after it are read as
  // patches but name an object of the wrong kind, which a patch does not convert or replace.
  EXPECT_EQ(read("MENU { NAME m ITEM { NAME z LABEL \"Z\" } }\n"), 0) << "outside the patch files";
  EXPECT_EQ(read_patch("MENU { NAME a ITEM { NAME y LABEL \"Y\" } }\n"), 0) << "an item is no menu";
  EXPECT_EQ(read_patch("MENU { NAME m ITEM { NAME other LABEL \"Y\" } }\n"), 0) << "a menu is no item";
  // None of the three failed blocks has added an item to m.
  EXPECT_EQ(items_of("m"), (std::vector<std::string>{"a", "b", "d"}));
}

TEST_F(MenuBlockTest, ListsAndTheirProperties) {
  // A property begins with PROPERTY or directly with a quoted name; both forms can be mixed, also
  // inside an ITEM. After PROPERTY even a keyword such as NAME serves as the property's name. The
  // last ITEM opens with two brackets, which is accepted at the start of the block, while a
  // bracket after a property is an error.
  ASSERT_EQ(read("LIST {\n"
                 "  NAME l\n"
                 "  PROPERTY title ALFA \"Title\"\n"
                 "  \"count\" INT4 12\n"
                 "  PROPERTY fn FUNCTION demo_fn\n"
                 "  PROPERTY nofn FUNCTION nowhere\n"
                 "  ITEM { PROPERTY NAME ALFA \"one\" \"MENU_ITEM\" ALFA \"i1\" }\n"
                 "  ITEM { { PROPERTY NAME ALFA \"two\" }\n"
                 "}\n"),
            -1);
  plist *l = get_list_struct("l", 0);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name, "l");
  EXPECT_EQ(l->kind, 0);
  // xlgetprop gives the address of the slot that holds the value, hence the star. For a missing
  // property it gives null, so the star is right only where the property is known to exist.
  EXPECT_STREQ(*xlgetprop(l, "title"), "Title");
  // An INT4 value is kept in the pointer slot itself, so it has to be cast back and must not be
  // followed as an address.
  EXPECT_EQ(reinterpret_cast<intptr_t>(*xlgetprop(l, "count")), 12) << "the number itself";
  EXPECT_EQ(reinterpret_cast<xfunc>(*xlgetprop(l, "fn")), reinterpret_cast<xfunc>(demo_fn));
  // An unknown function in a list is replaced by stubfn, so the slot is not null and the block
  // still succeeds.
  EXPECT_EQ(reinterpret_cast<xfunc>(*xlgetprop(l, "nofn")), reinterpret_cast<xfunc>(stubfn));
  ASSERT_EQ(xnbrnodes(l), 2);
  EXPECT_STREQ(*xgetprop(l->elems, "NAME"), "one");
  EXPECT_STREQ(*xgetprop(l->elems, "MENU_ITEM"), "i1");
  EXPECT_STREQ(*xgetprop(l->elems->next, "NAME"), "two");
  // The order of the lines is kept.
  std::vector<std::string> names;
  for (plist_prop *p = l->props; p; p = p->next) names.emplace_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"title", "count", "fn", "nofn"}));
}

TEST_F(MenuBlockTest, ASecondListBlockRefillsOrExtends) {
  // The same name is read three times: the second block replaces the contents of the first, and
  // the third, read as a patch, adds to what is there.
  ASSERT_EQ(read("LIST { NAME l PROPERTY a ALFA \"1\" ITEM { PROPERTY NAME ALFA \"x\" } }\n"), -1);
  plist *l = get_list_struct("l", 0);
  ASSERT_EQ(read("LIST { NAME l PROPERTY b ALFA \"2\" ITEM { PROPERTY NAME ALFA \"y\" } }\n", "t2.rsc"), -1);
  // The contents are replaced inside the same plist, so a pointer taken before the second read
  // still refers to the list.
  EXPECT_EQ(get_list_struct("l", 0), l) << "the same list, refilled";
  // The old property a is gone and, as the count below shows, so is the old element x: a normal
  // second block merges nothing.
  EXPECT_EQ(xlgetprop(l, "a"), nullptr);
  EXPECT_STREQ(*xlgetprop(l, "b"), "2");
  ASSERT_EQ(xnbrnodes(l), 1);
  EXPECT_STREQ(*xgetprop(l->elems, "NAME"), "y");
  // With the patch flag on, b and the element y survive, while c and z are added. This makes two
  // elements, with z reached through next.
  ASSERT_EQ(read_patch("LIST { NAME l PROPERTY c ALFA \"3\" ITEM { PROPERTY NAME ALFA \"z\" } }\n"), -1);
  EXPECT_STREQ(*xlgetprop(l, "b"), "2");
  EXPECT_STREQ(*xlgetprop(l, "c"), "3");
  ASSERT_EQ(xnbrnodes(l), 2);
  EXPECT_STREQ(*xgetprop(l->elems->next, "NAME"), "z") << "added after the last element";
  EXPECT_TRUE(reports().empty());
}

// The numbers of INT4 properties are no blocks of memory: refilling the list
// must not stumble on them.
TEST_F(MenuBlockTest, RefillingAListOfNumbers) {
  // One number sits in a property of the list and the other in a property of an element, so
  // emptying the list passes over both places.
  ASSERT_EQ(read("LIST { NAME n PROPERTY w INT4 12 ITEM { PROPERTY v INT4 7 } }\n"), -1);
  // This block has no ITEM, which a list allows and a new menu does not.
  ASSERT_EQ(read("LIST { NAME n PROPERTY w INT4 3 }\n", "t2.rsc"), -1);
  EXPECT_EQ(reinterpret_cast<intptr_t>(*xlgetprop(get_list_struct("n", 0), "w")), 3);
}
}  // namespace
