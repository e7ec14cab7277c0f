// SCREEN blocks without X: what a block declares (place, attribute, decorations,
// procedure, background records, points) and the messages of its failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gfunc.h"
#include "guikit/gimage.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gzone.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/rsc_screen.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/progenv.h"
#include "testsupport/test_hooks.h"

namespace {

// Both procedures do nothing and answer 0. The tests compare only their addresses, so what counts
// is that they are two different functions, each registered under its own name in SetUp.
int main_win_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }
int my_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }

// Flattens each report into "key: text" so that a whole list can be compared with one EXPECT_EQ.
// The tests call testhooks::clear() before a read, which keeps the reports of earlier cases and of
// SetUp out of the list.
std::vector<std::string> reports() {
  std::vector<std::string> out;
  for (const auto &r : testhooks::reports()) out.push_back(r.key + ": " + r.text);
  return out;
}

gui_screen *screen(const char *name) { return as_screen(name_to_object(name, 0)); }

// The files BACKG named: the centre's, then the nine parts' ("-" for none).
std::vector<std::string> background_files(const gui_screen *s) {
  // A missing centre gives "-" like a missing part, so the list keeps one place per slot and a
  // wrong slot shows up by its position.
  std::vector<std::string> files{s->back_image ? s->back_image->file : "-"};
  for (const gui_image *p : s->nine_part) files.push_back(p ? p->file : "-");
  return files;
}

std::vector<std::string> item_texts(const gui_screen *s) {
  std::vector<std::string> out;
  // Follows the next links, so the result also proves the order of the items. An item without
  // text, such as a frame, prints "-" after its kind: a frame gives "3:-".
  for (const screen_item *it = s->items; it; it = it->next)
    out.push_back(std::to_string(it->kind) + ":" + (it->text ? it->text : "-"));
  return out;
}

// Prepares the attribute sections and the procedures a SCREEN block looks up, then lets each test
// read blocks from a file. The readers answer -1 for success and 0 for failure, while
// add_attr_entry answers 0 for success.
class ScreenBlockTest : public guitest::LoggedTest {
 protected:
  ScreenBlockTest() : LoggedTest(80) {}
  void SetUp() override {
    LoggedTest::SetUp();
    // pathapplic keeps a bare pointer into this string, so the string must outlive SetUp; hence
    // the static. It hides the member of the same name, which holds the path of the file being
    // read.
    static std::string path;
    path = tree.path("appl");
    pathapplic = path.data();
    ASSERT_EQ(init_rsc(), -1);
    ASSERT_EQ(init_attr(), -1);
    // The shadow numbers 1 to 4 given to the attribute entries below fall inside these six.
    for (int i = 0; i < 6; ++i) shadow_entry[i] = {8, SHADOW_IN, 2, 0};
    // Sections of two entries, each with its own shadows, so that the numbers
    // tell which entry an item took.
    for (const char *section : {"SCREEN", "TITLE", "TEXT", "FRAME"}) {
      add_section(section);
      // The last two numbers are the IN and the OUT shadow. A title in MAIN is expected to show 2,
      // its OUT shadow, and a text in SECOND to show 3, its IN shadow.
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "grey", "fixed", 1, 2), 0);
      ASSERT_EQ(add_attr_entry(1, "SECOND", "black", "white", "fixed", 3, 4), 0);
    }
    // Blocks refer to procedures by name, so both must be registered before a file is read. A
    // screen called main_win finds the first one without any WINPROC line.
    ASSERT_EQ(add_func("main_win_proc", main_win_proc), -1);
    ASSERT_EQ(add_func("my_proc", my_proc), -1);
    testhooks::clear();
  }
  // Writes the content as s.rsc and reads it, giving -1 when the whole file was accepted and 0
  // when it stopped at a failure. The path is kept in the member because some messages quote it.
  int read(const std::string &content) {
    path = tree.write("s.rsc", content);
    return read_rsc_file(path.c_str(), 0);
  }
  std::string path;
};

// Blocks that declare a screen, each checked on what it declared.
TEST_F(ScreenBlockTest, Declaring) {
  // Each case brings its own check, which runs on the screen its content declared. The screens of
  // earlier cases stay declared, so every content needs a name of its own; a repeated one would be
  // refused as already existing.
  struct Case {
    const char *name;
    std::string content;
    std::function<void(gui_screen *)> check;
  } cases[] = {
      {"position", "SCREEN { NAME s1 POSITION 0 0 9 4 }\n",
       [](gui_screen *s) {
         // A grid cell is 9 pixels wide and 12 high, and the right and bottom numbers include
         // their cell. For 0 0 9 4 the right edge is (9 + 1) * 9 = 90 and the bottom (4 + 1) * 12
         // = 60, so the sizes are 90 - 0 + 1 = 91 and 60 - 0 + 1 = 61.
         EXPECT_EQ(s->header.x, 0);
         EXPECT_EQ(s->header.y, 0);
         EXPECT_EQ(s->header.width, 91);
         EXPECT_EQ(s->header.height, 61);
         EXPECT_EQ(std::vector<int>({s->grid_left, s->grid_top, s->grid_right, s->grid_bottom}),
                   std::vector<int>({0, 0, 9, 4}));
       }},
      {"offset position", "SCREEN { NAME s2 POSITION 2 3 5 6 }\n",
       [](gui_screen *s) {
         // The same rule with an offset: left 2 * 9 = 18, top 3 * 12 = 36, right (5 + 1) * 9 = 54,
         // bottom (6 + 1) * 12 = 84.
         EXPECT_EQ(std::vector<int>({s->header.x, s->header.y, s->header.width, s->header.height}),
                   std::vector<int>({18, 36, 54 - 18 + 1, 84 - 36 + 1}));
       }},
      {"compact keyword", "_,{ NAME s0 }\n", [](gui_screen *s) { EXPECT_EQ(s->header.width, 10); }},
      {"no ATTRIB", "SCREEN { NAME s3 }\n",
       [](gui_screen *s) {
         // Without ATTRIB the screen takes entry 0 of its section but no shadow: -1 stands for
         // none, although MAIN has two. The four factors start at 1.
         EXPECT_EQ(s->attribute, get_attr_num("SCREEN", "MAIN"));
         EXPECT_EQ(s->shadow, -1);
         EXPECT_EQ(std::vector<int>(s->factors, s->factors + 4), std::vector<int>({1, 1, 1, 1}));
       }},
      {"ATTRIB 1", "SCREEN { NAME s4 ATTRIB 1 }\n",
       [](gui_screen *s) { EXPECT_EQ(s->attribute, get_attr_num("SCREEN", "SECOND")); }},
      {"factors, minimum, colour, menus", "SCREEN { NAME s5 XFACTOR 2 3 PIXFACTOR 4 5 MAINSCREEN 300 200\n"
                                          "COLOR \"#102030\" MENU m TOOLBAR tb }\n",
       [](gui_screen *s) {
         // The two XFACTOR numbers come first in the array, then the two of PIXFACTOR.
         EXPECT_EQ(std::vector<int>(s->factors, s->factors + 4), std::vector<int>({2, 3, 4, 5}));
         // MAINSCREEN does two things: it sets the resizable flag, with -1 for true, and it stores
         // the minimum size.
         EXPECT_EQ(std::vector<int>({s->resizable, s->min_width, s->min_height}), std::vector<int>({-1, 300, 200}));
         EXPECT_STREQ(s->colour, "#102030");
         // The keywords and the fields have different names: MENU fills first_open_menu and
         // TOOLBAR fills local_menu_list.
         EXPECT_STREQ(s->first_open_menu, "m");
         EXPECT_STREQ(s->local_menu_list, "tb");
       }},
      {"icon", "SCREEN { NAME s6 ICON ic.xpm pic.xpm \"About this\" }\n",
       [](gui_screen *s) {
         // The third word of ICON has to be quoted. The f6 row of the Failures test leaves the
         // quotes out and the block runs to the end of the file.
         EXPECT_STREQ(s->icon_name, "ic.xpm");
         EXPECT_STREQ(s->path_icon, "pic.xpm");
         EXPECT_STREQ(s->info, "About this");
       }},
      {"two titles", "SCREEN { NAME s7 TITLE \"First\" TITLE \"Second\" }\n",
       [](gui_screen *s) {
         // A later TITLE takes the place of the earlier one. The null next link below shows that
         // the two are not chained, and the empty items list that a title is kept apart from texts
         // and frames.
         ASSERT_NE(s->title, nullptr);
         EXPECT_STREQ(s->title->text, "Second");
         EXPECT_EQ(s->title->kind, ITEM_TITLE);
         EXPECT_EQ(s->title->attribute, get_attr_num("TITLE", "MAIN"));
         EXPECT_EQ(s->title->shadow, 2) << "the OUT shadow of TITLE MAIN";
         EXPECT_EQ(std::vector<int>({s->title->left, s->title->top, s->title->right, s->title->bottom}),
                   std::vector<int>({-1, -1, -1, -1}));
         EXPECT_EQ(s->title->next, nullptr);
         EXPECT_EQ(s->items, nullptr);
       }},
      {"texts and frames in order", "SCREEN { NAME s8 TEXT 1 2 3 \"a\" FRAME 0 1 1 9 4 TEXT 0 0 0 \"b\" }\n",
       [](gui_screen *s) {
         // Texts and frames share one list in the order of their lines, whatever their kind: 1 is
         // a text, 3 a frame.
         EXPECT_EQ(item_texts(s), (std::vector<std::string>{"1:a", "3:-", "1:b"}));
         const screen_item *t = s->items, *f = t->next;
         EXPECT_EQ(t->attribute, get_attr_num("TEXT", "SECOND"));
         EXPECT_EQ(t->shadow, 3) << "the IN shadow of TEXT entry 1";
         // The first number of TEXT picks the attribute entry, the next two are column and line. A
         // text gives no right or bottom, so these stay -1 in the grid values and 0 in pixels.
         EXPECT_EQ(std::vector<int>({t->grid_left, t->grid_top, t->grid_right, t->grid_bottom}),
                   std::vector<int>({2, 3, -1, -1}));
         // The base line: the bottom of line 3.
         EXPECT_EQ(std::vector<int>({t->left, t->top, t->rel_x, t->rel_y, t->right, t->bottom}),
                   std::vector<int>({18, 48, 18, 48, 0, 0}));
         EXPECT_EQ(f->attribute, get_attr_num("FRAME", "MAIN"));
         EXPECT_EQ(f->shadow, 2) << "the OUT shadow of FRAME entry 0";
         EXPECT_EQ(std::vector<int>({f->grid_left, f->grid_top, f->grid_right, f->grid_bottom}),
                   std::vector<int>({1, 1, 9, 4}));
         // After the entry number, a frame's corners follow the rule of POSITION: 1 1 9 4 gives
         // left 9, top 12, right (9 + 1) * 9 = 90 and bottom (4 + 1) * 12 = 60.
         EXPECT_EQ(std::vector<int>({f->left, f->top, f->right, f->bottom}), std::vector<int>({9, 12, 90, 60}));
         EXPECT_EQ(std::vector<int>({f->rel_x, f->rel_y, f->rel_right, f->rel_bottom}),
                   std::vector<int>({9, 12, 90, 60}));
       }},
      {"default procedure", "SCREEN { NAME main_win }\n",
       [](gui_screen *s) { EXPECT_EQ(s->header.user_proc, main_win_proc); }},
      {"WINPROC", "SCREEN { NAME s9 WINPROC my_proc }\n",
       [](gui_screen *s) { EXPECT_EQ(s->header.user_proc, my_proc); }},
      {"unknown WINPROC: the stub", "SCREEN { NAME s10 WINPROC nowhere_proc }\n",
       [](gui_screen *s) {
         // An unregistered name is no error for the block. With 1 as second argument get_func_ptr
         // hands out the stub, with 0 it gives null, which proves that the name itself was not
         // registered.
         ASSERT_NE(s->header.user_proc, nullptr);
         EXPECT_EQ(reinterpret_cast<xfunc>(s->header.user_proc), get_func_ptr("nowhere_proc", 1));
         EXPECT_EQ(get_func_ptr("nowhere_proc", 0), nullptr);
       }},
      {"background", "SCREEN { NAME s11 BACKG c tl tr br bl t r b l }\n",
       [](gui_screen *s) {
         // BACKG names the centre first, then the corners clockwise from the top left, then the
         // sides clockwise from the top. The centre's file comes back as the last of the nine
         // parts, in a record of its own.
         EXPECT_EQ(background_files(s), (std::vector<std::string>{"c", "tl", "tr", "br", "bl", "t", "r", "b", "l", "c"}));
         EXPECT_NE(s->nine_part[8], s->back_image) << "a second record of the centre";
       }},
      {"two backgrounds: the second kept", "SCREEN { NAME s13 BACKG c tl tr br bl t r b l BACKG C TL TR BR BL T R B L }\n",
       [](gui_screen *s) {
         // All ten places change, so nothing of the first BACKG is left mixed in with the second.
         EXPECT_EQ(background_files(s), (std::vector<std::string>{"C", "TL", "TR", "BR", "BL", "T", "R", "B", "L", "C"}));
       }},
      {"family", "SCREEN { NAME s12 FAMILY fam }\n",
       [](gui_screen *s) {
         // The family is kept as an index into family_names. The assertion stops a negative number
         // from being used as an index on the next line.
         ASSERT_GE(s->header.family, 0);
         EXPECT_STREQ(family_names[s->header.family], "fam");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testhooks::clear();
    ASSERT_EQ(read(c.content), -1);
    EXPECT_EQ(reports(), std::vector<std::string>{});
    // Cuts the screen's name out of the content: the text after the first "NAME " up to the next
    // space, so "SCREEN { NAME s1 POSITION" gives "s1". A content must therefore keep one space
    // after NAME and a space after the name.
    const std::string name = c.content.substr(c.content.find("NAME ") + 5);
    gui_screen *s = screen(name.substr(0, name.find(' ')).c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header.type, GUI_SCREEN);
    c.check(s);
  }
  EXPECT_NE(logged().find("Declaring Screen s1\n"), std::string::npos);
}

// Points, zones and buttons named by a screen must be declared before it.
TEST_F(ScreenBlockTest, PointsAndChildren) {
  ASSERT_EQ(read("POINT { NAME p POSITION 3 4 }\n"
                 "SCREEN { NAME s POINT p }\n"),
            -1);
  gui_object *p = name_to_object("p", 0);
  ASSERT_NE(p, nullptr);
  auto *dot = reinterpret_cast<gui_dot *>(p);
  // Reading the POINT line of the screen sets the link from the point back to its screen.
  EXPECT_EQ(dot->screen, name_to_object("s", 0));
  // Both corners of the point fall on the same pixel, 3 * 9 = 27 and 4 * 12 = 48; x2 and y2 keep
  // the grid numbers.
  EXPECT_EQ(std::vector<int>({dot->px1, dot->py1, dot->px2, dot->py2}), std::vector<int>({27, 48, 27, 48}));
  EXPECT_EQ(std::vector<int>({dot->x2, dot->y2}), std::vector<int>({3, 4}));

  // These objects are allocated directly, without ZONE or BUTTON blocks, since the screen only
  // needs a name and a type to find them by.
  gui_object *zone = alloc_xobject(GUI_ZONE, "z", sizeof(gui_zone));
  gui_object *label = alloc_xobject(GUI_LABEL, "l", sizeof(gui_label));
  gui_object *button = alloc_xobject(GUI_BUTTON, "b", sizeof(gui_object));
  ASSERT_TRUE(zone && label && button);
  // The lines mix the kinds on purpose: the children must follow line order, not kind. A ZONE line
  // also accepts a label, and MAINZONE marks z as the main zone without listing it a second time.
  ASSERT_EQ(read("SCREEN { NAME s2 ZONE z BUTTON b ZONE l MAINZONE z }\n"), -1);
  gui_screen *s2 = screen("s2");
  std::vector<gui_object *> children;
  for (gui_object *c = s2->first_child; c; c = c->next_sibling) children.push_back(c);
  EXPECT_EQ(children, (std::vector<gui_object *>{zone, button, label}));
  EXPECT_EQ(s2->main_zone, zone);
}

// Failures: the message, and the screen declared so far kept.
TEST_F(ScreenBlockTest, Failures) {
  // One object of each kind, so that the wrong-kind rows name something that exists. The zone also
  // serves the last row, where a screen tries to take the name z.
  alloc_xobject(GUI_ZONE, "z", sizeof(gui_zone));
  alloc_xobject(GUI_LABEL, "l", sizeof(gui_label));
  alloc_xobject(GUI_BUTTON, "b", sizeof(gui_object));
  // In the expected reports '@' stands for the path of the file, which is known only once the
  // temporary tree exists.
  struct Case {
    std::string content;
    std::vector<std::string> reports;
    // Null goes with the rows that fail before a NAME is accepted, as there is no screen to keep
    // then.
    const char *kept;  // the screen declared before the failure, or null
    // BACKG takes nine names, so f3 with eight uses up the closing bracket as the ninth and meets
    // the end of the file. A block appended after it would supply further tokens and change the
    // message. Rows with a missing quote need no such care, as the search for the quote runs
    // through whatever follows.
    bool at_end = false;  // the failure needs the end of the file
  } cases[] = {
      {"SCREEN NAME f1 }\n", {"ECRAN_SYNTAXE: Syntax error"}, nullptr},
      {"SCREEN { NAME f2 WHATEVER 3 }\n",
       {"SCREEN_SYNTAXE: Screen syntaxe error (412):\nIn file '" + std::string("@") + "': Unknown token 'WHATEVER'"},
       "f2"},
      {"SCREEN { NAME f3 BACKG c tl tr br bl t r b }\n",
       {"ECRAN_SYNTAXE: Unexpected end of file (read_screen)"}, "f3", true},
      {"SCREEN { NAME f4 TITLE word }\n", {"ECRAN_SYNTAXE: Unexpected end of file (read_screen)"}, "f4"},
      {"SCREEN { NAME f5 TEXT 0 1 1 word }\n", {"ECRAN_SYNTAXE: Unexpected end of file (read_screen)"}, "f5"},
      {"SCREEN { NAME f6 ICON a b c }\n", {"ECRAN_SYNTAXE: Unexpected end of file (read_screen)"}, "f6"},
      {"SCREEN { NAME f7 POSITION 1 2\n", {"ECRAN_SYNTAXE: Unexpected end of file (read_screen)"}, "f7", true},
      {"SCREEN { NAME f8 ZONE b }\n", {"ZONE: L'objet 'b' n'est pas une zone"}, "f8"},
      {"SCREEN { NAME f9 MAINZONE l }\n", {"ZONE: L'objet 'l' n'est pas une zone"}, "f9"},
      {"SCREEN { NAME f10 BUTTON z }\n", {"BOUTON: L'objet 'z' n'est pas un bouton"}, "f10"},
      {"SCREEN { NAME f11 POINT z }\n", {"POINT: L'objet 'z' n'est pas un point"}, "f11"},
      {"SCREEN { NAME f12 ZONE nowhere }\n", {"UNKNOWN_OBJECT: Object 'nowhere' is unknown"}, "f12"},
      {"SCREEN { NAME f13 SPEC_OBJ so }\n", {"BAD_OBJ: Unknown special object named: so."}, "f13"},
      {"SCREEN { FAMILY fam NAME f14 }\n",
       {"SCREEN_SYNTAXE: Screen syntaxe error (412):\nIn file '@': Unknown token 'FAMILY'"}, nullptr},
      {"SCREEN { BACKG c tl tr br bl t r b l NAME f15 }\n",
       {"SCREEN_SYNTAXE: Screen syntaxe error (412):\nIn file '@': Unknown token 'BACKG'"}, nullptr},
      {"SCREEN { NAME z }\n", {"OBJECT_REDEFINED: Object z already exist."}, nullptr},
  };
  // The f12 row names an object that does not exist and expects the UNKNOWN_OBJECT report, so
  // warnings about unknown names are switched on.
  gui_warn_ifnotexist = 1;
  for (Case &c : cases) {
    SCOPED_TRACE(c.content);
    testhooks::clear();
    path = tree.path("s.rsc");
    // Edits the table in place, which is why the loop takes the cases by non-const reference. Only
    // the first '@' of a report is replaced, and no report has more than one.
    for (std::string &r : c.reports) {
      if (auto at = r.find('@'); at != std::string::npos) r.replace(at, 1, path);
    }
    // The row's index makes the name unique: the first row appends a point called after_0. If that
    // point exists after the read, the reader went on past the failed block.
    const std::string after = "after_" + std::to_string(&c - cases);
    EXPECT_EQ(read(c.content + (c.at_end ? "" : "POINT { NAME " + after + " }\n")), 0);
    // The reports are compared before name_to_object looks for the point below, because looking up
    // an unknown name can itself add a report.
    EXPECT_EQ(reports(), c.reports);
    if (c.kept) {
      EXPECT_NE(screen(c.kept), nullptr);
      EXPECT_NE(logged().find(std::string("Bad end: Error during read of a screen. name: ") + c.kept + ".\n"),
                std::string::npos);
    }
    EXPECT_EQ(name_to_object(after.c_str(), 0), nullptr) << "the file stops at the failed block";
  }
  EXPECT_NE(logged().find("Bad end: Error during read of a screen. name: ??.\n"), std::string::npos);
}

// A block without NAME fails at its bracket; a keyword other than NAME before NAME
// is an assertion failure of the block.
TEST_F(ScreenBlockTest, NoName) {
  // Neither block leaves a report, so the return value and the log are the only signs of failure.
  // Not every keyword acts like TITLE here: FAMILY and BACKG before NAME are reported as unknown
  // tokens in the Failures test.
  EXPECT_EQ(read("SCREEN { }\n"), 0);
  EXPECT_EQ(read("SCREEN { TITLE \"t\" }\n"), 0);
  EXPECT_NE(logged().find("Assertion failed"), std::string::npos);
  EXPECT_EQ(reports(), std::vector<std::string>{});
}

}  // namespace
