// Special objects opened at the creation of their screen, under Xvfb: each kind's
// opener with its arguments (the widgets' openers recorded through their hooks),
// the gauge's start values, rows the screen does not name reported and left
// closed, the family of a row given to the objects its opener declares only, a
// progress bar opened between its dots, and the failures that stop the creation
// with the table freed, so that a second opening touches no row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gprogressbar.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/rsc_specobj.h"
#include "guikit/tests/gui_widgets.h"
#include "guikit/widget_hooks.h"
#include "testsupport/test_hooks.h"

namespace {
using S = std::vector<std::string>;

// The calls of the widget hooks in the order they came, one line of text for each. The hooks
// capture nothing, so they share this list through a function; being static it outlives a test,
// and SetUp empties it.
S &opened() {
  static S v;
  return v;
}
// A null argument is written as "-", so the expected lines show which arguments an opener was
// given no value for.
std::string text(const char *t) { return t ? t : "-"; }
// The object an opener declares: the widget, and one part of it.
int declare(const char *name) {
  // Plain dots stand for the widget and its part: enough to find them by name and to read the
  // family they were given, with nothing to draw.
  alloc_object(GUI_DOT, name, sizeof(gui_dot));
  alloc_object(GUI_DOT, (std::string(name) + "_part").c_str(), sizeof(gui_dot));
  return -1;
}
// An opener reports failure with 0 and success with -1. The row named broken fails before it
// declares any object.
int fails_for(const char *name) { return std::string(name) == "broken" ? 0 : declare(name); }

class SpecobjTest : public guitest::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    ASSERT_EQ(init_specobj(), -1);
    // No hook is replaced for these two kinds, so the toolkit's own openers run, and a section
    // with a MAIN entry is set up for each. The expected result is 0 here, unlike the -1 of
    // init_specobj above.
    for (const char *section : {"PROGRESSBAR", "SCROLLBAR"}) {
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", guitest::SHADOW_IN_2, guitest::SHADOW_OUT_2),
                0);
    }
    opened().clear();
    // The hooks write their arguments in the order received, so two swapped arguments or a missing
    // one change the recorded line.
    pfn_open_edit = [](const char *n, const char *s, const char *l, const char *d1, const char *d2, const char *f,
                       const char *p, int m) {
      opened().push_back("edit " + text(n) + ' ' + text(s) + ' ' + text(l) + ' ' + text(d1) + ' ' + text(d2) + ' ' +
                         text(f) + ' ' + text(p) + ' ' + std::to_string(m));
      return declare(n);
    };
    // The only opener here that can fail: it goes through fails_for, so a METRIX row named broken
    // makes a screen's creation stop.
    pfn_open_metrix = [](const char *n, const char *s, const char *l, const char *d1, const char *d2) {
      opened().push_back("metrix " + text(n) + ' ' + text(s) + ' ' + text(l) + ' ' + text(d1) + ' ' + text(d2));
      return fails_for(n);
    };
    // The three gauge setters return nothing and are recorded in the same list, which lets a test
    // check that they come after the opener and in which order.
    pfn_metrix_setrange = [](const char *n, int a, int b, int c) {
      opened().push_back("setrange " + text(n) + ' ' + std::to_string(a) + ' ' + std::to_string(b) + ' ' +
                         std::to_string(c));
    };
    pfn_metrix_setval = [](const char *n, int v) { opened().push_back("setval " + text(n) + ' ' + std::to_string(v)); };
    pfn_metrix_setzones = [](const char *n, int g, int r) {
      opened().push_back("setzones " + text(n) + ' ' + std::to_string(g) + ' ' + std::to_string(r));
    };
    pfn_open_sellist = [](const char *n, const char *s, const char *l, const char *d1, const char *d2, int m) {
      opened().push_back("sellist " + text(n) + ' ' + text(s) + ' ' + text(l) + ' ' + text(d1) + ' ' + text(d2) +
                         ' ' + std::to_string(m));
      return declare(n);
    };
    pfn_open_stree = [](const char *n, const char *s, const char *l, const char *r, const char *d1, const char *d2,
                        int slot, int m) {
      opened().push_back("stree " + text(n) + ' ' + text(s) + ' ' + text(l) + ' ' + text(r) + ' ' + text(d1) + ' ' +
                         text(d2) + ' ' + std::to_string(slot) + ' ' + std::to_string(m));
      return declare(n);
    };
    pfn_open_cal = [](const char *n, const char *s, const char *l, const char *d1, const char *d2) {
      opened().push_back("cal " + text(n) + ' ' + text(s) + ' ' + text(l) + ' ' + text(d1) + ' ' + text(d2));
      return declare(n);
    };
    pfn_open_ip = [](const char *n, const char *s, const char *l, const char *d1, const char *d2) {
      opened().push_back("ip " + text(n) + ' ' + text(s) + ' ' + text(l) + ' ' + text(d1) + ' ' + text(d2));
      return declare(n);
    };
  }
  void TearDown() override {
    // The hooks are global, so they go back to null, the state in which a kind counts as missing
    // from the program; otherwise these recorders would stay in place for later tests.
    pfn_open_edit = nullptr;
    pfn_open_metrix = nullptr;
    pfn_metrix_setrange = nullptr;
    pfn_metrix_setval = nullptr;
    pfn_metrix_setzones = nullptr;
    pfn_open_sellist = nullptr;
    pfn_open_stree = nullptr;
    pfn_open_cal = nullptr;
    pfn_open_ip = nullptr;
    Widgets::TearDown();
  }
  int read(const std::string &content) { return read_rsc_file(tree.write("s.rsc", content).c_str(), 0); }
  // An object that does not exist gives -2, because -1 is a real answer: an object without a
  // family.
  static int family_of(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o ? o->family : -2;
  }
};

TEST_F(SpecobjTest, EachKindOpensWithItsArguments) {
  // The count announces the eight rows that follow, of which the screen names seven. The row sel
  // gives its list with CLIST instead of LIST, and cal gives none.
  ASSERT_EQ(read("POINT { NAME a POSITION 1 1 }\nPOINT { NAME b POSITION 20 4 }\n"
                 "NB_SPECIAL_OBJECTS 8\n"
                 "SPEC_OBJ { NAME ed TYPE EDITOR LIST ed_lst DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME gauge TYPE METRIX LIST g_lst DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME sel TYPE SELLIST CLIST shared_lst DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME nav TYPE NAVIGATOR LIST n_lst DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME cal TYPE CALENDAR DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME ip TYPE INFOPANEL LIST ip_lst DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME pb TYPE PROGRESSBAR DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME spare TYPE CALENDAR }\n"
                 "SCREEN { NAME s POSITION 0 0 30 10 SPEC_OBJ ed SPEC_OBJ gauge SPEC_OBJ sel SPEC_OBJ nav "
                 "SPEC_OBJ cal SPEC_OBJ ip SPEC_OBJ pb }\n"),
            -1);
  // Drops reports collected while the file was read, so those compared below come from the
  // opening.
  testhooks::clear();
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  // The lines follow the order in which the screen names its rows. The gauge makes four: its
  // opener, then range, value and zones. CLIST arrives in the same argument as LIST, and the
  // calendar's missing list shows as "-". The progress bar has no line since it does not go
  // through a hook.
  EXPECT_EQ(opened(), (S{
                          "edit ed s ed_lst a b - - -1",
                          "metrix gauge s g_lst a b",
                          "setrange gauge 0 1000 200",
                          "setval gauge 0",
                          "setzones gauge 200 800",
                          "sellist sel s shared_lst a b -1",
                          "stree nav s n_lst - a b -1 -1",
                          "cal cal s - a b",
                          "ip ip s ip_lst a b",
                      }));
  EXPECT_EQ(testhooks::keyed_texts(), S{"UNUSED_OBJ: Unused special object named: spare."});
  EXPECT_EQ(name_to_object("spare", 0), nullptr) << "not opened";
  // The progress bar: opened between its dots, one of the screen's children.
  gui_progressbar *pb = name_to_pb("pb");
  ASSERT_NE(pb, nullptr);
  int x, y, w, h;
  gui_object *s = name_to_object("s", 0);
  // The expected box is computed from the same two dots rather than written as pixel numbers, so
  // the check does not depend on how positions are scaled.
  ASSERT_NE(i_get_box(s, nullptr, "a", "b", &x, &y, &w, &h), 0);
  EXPECT_EQ((std::vector<int>{pb->header.x, pb->header.y, pb->header.width, pb->header.height}),
            (std::vector<int>{x, y, w, h}));
  EXPECT_EQ(pb->header.parent, s);
  // The pointer and the count are cleared together; a count left behind would describe rows that
  // are gone.
  EXPECT_EQ(as_screen(s)->special_objects, nullptr) << "the table is freed";
  EXPECT_EQ(as_screen(s)->special_count, 0);
}

// At the screen's creation, before its opening shows its children: the scroll bar
// is shown already, the progress bar (whose opener shows nothing) not yet.
TEST_F(SpecobjTest, AScrollBarIsShownAtOnce) {
  ASSERT_EQ(read("POINT { NAME a POSITION 1 1 }\nPOINT { NAME b POSITION 20 2 }\n"
                 "NB_SPECIAL_OBJECTS 2\n"
                 "SPEC_OBJ { NAME sb TYPE SCROLLBAR DOT1 a DOT2 b }\n"
                 "SPEC_OBJ { NAME pb TYPE PROGRESSBAR DOT1 a DOT2 b }\n"
                 "SCREEN { NAME s POSITION 0 0 30 10 SPEC_OBJ sb SPEC_OBJ pb }\n"),
            -1);
  gui_object *s = name_to_object("s", 0);
  // Called directly, because open_screen would go on to show the children and hide the difference
  // between the two bars.
  ASSERT_EQ(create_screen(s, root, 1), -1);
  gui_object *sb = name_to_object("sb", 0), *pb = name_to_object("pb", 0);
  // Both must exist before their flags are read; a null pointer would end the whole test program
  // instead of failing this test.
  ASSERT_TRUE(sb && pb);
  EXPECT_EQ(sb->type, GUI_SCROLLBAR);
  EXPECT_TRUE(sb->flags & OBJ_SHOWN);
  EXPECT_FALSE(pb->flags & OBJ_SHOWN);
  // The screen names both rows, so neither is reported as unused.
  EXPECT_TRUE(testhooks::keyed_texts().empty());
}

// Row one has a family and row two has none, in that order, so a family that stayed set after its
// row would show on two and two_part.
TEST_F(SpecobjTest, ARowsFamilyIsGivenOnlyToWhatItsOpenerDeclares) {
  ASSERT_EQ(read("NB_SPECIAL_OBJECTS 2\n"
                 "SPEC_OBJ { NAME one TYPE CALENDAR FAMILY f }\n"
                 "SPEC_OBJ { NAME two TYPE CALENDAR }\n"
                 "SCREEN { NAME s POSITION 0 0 30 10 SPEC_OBJ one SPEC_OBJ two }\n"),
            -1);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  const int f = family_num("f");
  // The part gets the family as well as the widget, although the row names only the widget: what
  // counts is being declared while the row's opener runs.
  EXPECT_EQ((std::vector<int>{family_of("one"), family_of("one_part"), family_of("two"), family_of("two_part")}),
            (std::vector<int>{f, f, -1, -1}));
  EXPECT_EQ(next_family_num, -1);
  // An object declared after the opening, outside any row, confirms that no family is left over
  // for it.
  gui_object *later = alloc_object(GUI_DOT, "later", sizeof(gui_dot));
  EXPECT_EQ(later->family, -1);
}

TEST_F(SpecobjTest, AFailingRowStopsTheCreationAndLeavesNoTable) {
  // The field type is pasted into the row's text, so an empty one yields a row without a TYPE. The
  // field opened lists the hook calls expected before the stop, and logged the message to be
  // found.
  struct Case {
    const char *screen, *row, *type;
    S opened;
    const char *logged;
  };
  // The row without a type fails before any hook is called. The broken gauge reaches its opener,
  // with null for the list and both dots, but none of the setters, since the opening failed.
  const Case cases[] = {
      {"s1", "notype", "", {}, "Bad end: The special object notype has no type."},
      {"s2", "broken", "TYPE METRIX", {"metrix broken s2 - - -"}, "Bad end: Can't open the special object broken."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    // Both cases run in one fixture, so each has a screen name of its own. The row after could be
    // opened without trouble: a "cal after" line in the list would mean the walk had gone on past
    // the failure.
    ASSERT_EQ(read(std::string("NB_SPECIAL_OBJECTS 2\nSPEC_OBJ { NAME ") + c.row + ' ' + c.type + " }\n" +
                   "SPEC_OBJ { NAME after TYPE CALENDAR }\n" + "SCREEN { NAME " + c.screen +
                   " POSITION 0 0 30 10 SPEC_OBJ " + c.row + " SPEC_OBJ after }\n"),
              -1);
    opened().clear();
    // The failure of one row becomes the result of the whole opening: 0 instead of -1.
    EXPECT_EQ(open_screen(c.screen, "rootwindow", 1), 0);
    EXPECT_EQ(opened(), c.opened) << "the walk stops at the failing row";
    EXPECT_NE(logged().find(c.logged), std::string::npos);
    // The screen object itself is still there after the failed opening, so its fields can be read.
    gui_screen *s = as_screen(name_to_object(c.screen, 0));
    EXPECT_EQ(s->special_objects, nullptr);
    EXPECT_EQ(s->special_count, 0);
    // The failing path has to reset the family number too, or objects declared later would inherit
    // one.
    EXPECT_EQ(next_family_num, -1);
    // A second opening finds no row.
    opened().clear();
    // The result is not checked; what matters is that no opener runs again.
    open_screen(c.screen, "rootwindow", 1);
    EXPECT_TRUE(opened().empty());
  }
}

TEST_F(SpecobjTest, AKindMissingFromTheProgramCannotBeOpened) {
  // Cleared after SetUp has filled it in, which is how a program without the calendar looks to the
  // toolkit.
  pfn_open_cal = nullptr;
  ASSERT_EQ(read("NB_SPECIAL_OBJECTS 1\nSPEC_OBJ { NAME c TYPE CALENDAR }\n"
                 "SCREEN { NAME s POSITION 0 0 30 10 SPEC_OBJ c }\n"),
            -1);
  EXPECT_EQ(open_screen("s", "rootwindow", 1), 0);
  // The null hook is noticed and reported by the name of the kind, and the opening returns 0,
  // instead of a call through a null pointer.
  EXPECT_NE(logged().find("Bad end: No calendar in this program."), std::string::npos);
}
}  // namespace
