// SPEC_OBJ blocks and NB_SPECIAL_OBJECTS without X: the rows a block fills (names
// prefixed but CLIST's), the TYPE words, the capacity of the pending table, screens
// taking their own rows, a second NB_SPECIAL_OBJECTS dropping the rows before it,
// the SPEC_OBJ lines of SCREEN blocks, and every failure with its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/rsc_specobj.h"
#include "guikit/tests/gui_blocks.h"
#include "guikit/tests/gui_screens.h"
#include "testsupport/test_hooks.h"

namespace {
using V = std::vector<int>;
using S = std::vector<std::string>;
std::vector<std::string> reports() { return testhooks::keyed_texts(); }

// Starts each test with an empty pending table and no capacity. The SCREEN section gets an entry 0
// because a SCREEN block without ATTRIB takes that one.
class SpecobjBlockTest : public guitest::BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    ASSERT_EQ(init_specobj(), -1);
    add_section("SCREEN");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "white", "fixed", 1, 2), 0);
    testhooks::clear();
  }
  static std::string text(const char *t) { return t ? t : "-"; }
  // A row as "name kind list dot1 dot2 proc family used".
  static std::string row(const specobj_entry &r) {
    return text(r.name) + ' ' + std::to_string(r.kind) + ' ' + text(r.list_name) + ' ' + text(r.dot1) + ' ' +
           text(r.dot2) + ' ' + text(r.proc_name) + ' ' + std::to_string(r.family) + ' ' + std::to_string(r.used);
  }
  // A null table gives an empty list, which is the state after a screen has taken the rows.
  static S rows(const specobj_entry *tab, int count) {
    S out;
    for (int i = 0; tab && i < count; ++i) out.push_back(row(tab[i]));
    return out;
  }
  // Goes by specobj_index, the number of rows filled, and not by specobj_maxindex, the capacity.
  static S pending() { return rows(specobj_tab, specobj_index); }
  // The screen holds its rows through an untyped pointer, hence the cast. A missing screen gives
  // the text "no screen", so it cannot pass for a screen without rows.
  static S of_screen(const char *name) {
    gui_screen *s = as_screen(name_to_object(name, 0));
    return s ? rows(static_cast<specobj_entry *>(s->special_objects), s->special_count) : S{"no screen"};
  }
};

TEST_F(SpecobjBlockTest, TheRowsABlockFills) {
  // Under PREFIX p_ the NAME, LIST, DOT1, DOT2 and FAMILY words get the prefix, while the WINPROC
  // and CLIST words stay as written. LIST and CLIST fill the same field. The third block has a
  // second bracket before its NAME, which is accepted; after the NAME it would be an error.
  ASSERT_EQ(read("PREFIX p_\n"
                 "NB_SPECIAL_OBJECTS 3\n"
                 "SPEC_OBJ {\n NAME gauge\n TYPE METRIX\n LIST opts\n DOT1 a\n DOT2 b\n FAMILY f\n"
                 " WINPROC gauge_proc\n}\n"
                 "SPEC_OBJ { NAME shared CLIST common_lst TYPE SELLIST }\n"
                 "SPEC_OBJ { { NAME bare }\n"),
            -1);
  // The number is looked up under the prefixed name, so the test does not depend on how families
  // are numbered.
  const int f = family_num("p_f");
  // A block with only a NAME leaves kind 0, family -1, no texts and used 0.
  EXPECT_EQ(pending(), (S{"p_gauge 17 p_opts p_a p_b gauge_proc " + std::to_string(f) + " 0",
                          "p_shared 22 common_lst - - - -1 0", "p_bare 0 - - - - -1 0"}));
  EXPECT_EQ(specobj_maxindex, 3);
  EXPECT_TRUE(reports().empty());
  EXPECT_NE(logged().find("Creating Specobj p_gauge\n"), std::string::npos);
}

TEST_F(SpecobjBlockTest, TheTypeWords) {
  struct Case {
    const char *word;
    int kind;
  };
  const Case cases[] = {{"METRIX", 17},   {"EDITOR", 5},    {"SCROLLBAR", 21}, {"SELLIST", 22},
                        {"NAVIGATOR", 26}, {"CALENDAR", 34}, {"INFOPANEL", 35}, {"PROGRESSBAR", 36}};
  // The capacity equals the number of words, so the last block also fills the last free row.
  std::string text = "NB_SPECIAL_OBJECTS 8\n";
  for (const Case &c : cases) text += std::string("SPEC_OBJ { NAME ") + c.word + " TYPE " + c.word + " }\n";
  ASSERT_EQ(read(text), -1);
  // Stops here when the count is wrong, since the loop below reads eight rows of the table.
  ASSERT_EQ(specobj_index, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int>(specobj_tab[i].kind), cases[i].kind) << cases[i].word;

  // Compared exactly: another word fails the block with no message of its own.
  for (const char *word : {"metrix", "GAUGE", "METRIX2"}) {
    SCOPED_TRACE(word);
    testhooks::clear();
    EXPECT_EQ(read(std::string("NB_SPECIAL_OBJECTS 1\nSPEC_OBJ { NAME w TYPE ") + word + " }\n"), 0);
    EXPECT_TRUE(reports().empty());
    EXPECT_NE(logged().find("Bad end: Error during read of a specobj. name: w.\n"), std::string::npos);
  }
}

TEST_F(SpecobjBlockTest, TheCapacityOfThePendingTable) {
  // The third block exceeds the capacity of 2. The report quotes that capacity, not the number of
  // rows asked for.
  EXPECT_EQ(read("NB_SPECIAL_OBJECTS 2\nSPEC_OBJ { NAME a }\nSPEC_OBJ { NAME b }\nSPEC_OBJ { NAME c }\n"), 0);
  EXPECT_EQ(reports(), S{"SPECOBJ_SYNTAXE: Error in file '" + path +
                         "':\nBad number of special objects: actual num is '2'."});
  EXPECT_EQ(pending(), (S{"a 0 - - - - -1 0", "b 0 - - - - -1 0"})) << "the table unchanged";

  // No line at all, and a capacity of 0: no row.
  for (const char *text : {"SPEC_OBJ { NAME a }\n", "NB_SPECIAL_OBJECTS 0\nSPEC_OBJ { NAME a }\n"}) {
    // Brings the capacity back to 0. Otherwise the 2 of the read above would still stand and the
    // first text would be reported with '2'.
    ASSERT_EQ(init_specobj(), -1);
    testhooks::clear();
    EXPECT_EQ(read(text), 0) << text;
    EXPECT_EQ(reports(), S{"SPECOBJ_SYNTAXE: Error in file '" + path +
                           "':\nBad number of special objects: actual num is '0'."});
  }
  // A large capacity costs rows only as they come.
  ASSERT_EQ(init_specobj(), -1);
  std::string many = "NB_SPECIAL_OBJECTS 2000000000\n";
  for (int i = 0; i < 40; ++i) many += "SPEC_OBJ { NAME r" + std::to_string(i) + " }\n";
  ASSERT_EQ(read(many), -1);
  // The index counts the 40 rows that came, whatever the capacity announced.
  EXPECT_EQ(specobj_index, 40);
  EXPECT_EQ(pending().back(), "r39 0 - - - - -1 0");
}

TEST_F(SpecobjBlockTest, EachScreenTakesItsOwnRows) {
  // A screen takes over the whole pending table, not just the rows it names: s2 names c alone and
  // still receives b. The used field tells them apart, -1 for a named row and 0 for the other.
  ASSERT_EQ(read("NB_SPECIAL_OBJECTS 1\n"
                 "SPEC_OBJ { NAME a TYPE METRIX }\n"
                 "SCREEN { NAME s1 POSITION 0 0 10 10 SPEC_OBJ a }\n"
                 "NB_SPECIAL_OBJECTS 2\n"
                 "SPEC_OBJ { NAME b TYPE CALENDAR }\n"
                 "SPEC_OBJ { NAME c TYPE EDITOR }\n"
                 "SCREEN { NAME s2 POSITION 0 0 10 10 SPEC_OBJ c }\n"),
            -1);
  EXPECT_EQ(of_screen("s1"), S{"a 17 - - - - -1 -1"});
  EXPECT_EQ(of_screen("s2"), (S{"b 34 - - - - -1 0", "c 5 - - - - -1 -1"})) << "b is not named: not used";
  // The rows now belong to s2, so the pending table is gone and its index is back at 0.
  EXPECT_EQ(specobj_tab, nullptr);
  EXPECT_EQ(specobj_index, 0);
  EXPECT_EQ(specobj_maxindex, 2) << "the capacity stays";
  EXPECT_TRUE(reports().empty());

  // Without a further NB_SPECIAL_OBJECTS line, no table takes rows.
  EXPECT_EQ(read("SPEC_OBJ { NAME d }\n"), 0);
  EXPECT_EQ(reports(), S{"SPECOBJ_SYNTAXE: Error in file '" + path +
                         "':\nBad number of special objects: actual num is '2'."});
}

TEST_F(SpecobjBlockTest, ASecondCountDropsTheRowsBeforeIt) {
  // The second count discards a, so the screen finds b and then fails on a.
  EXPECT_EQ(read("NB_SPECIAL_OBJECTS 2\n"
                 "SPEC_OBJ { NAME a }\n"
                 "NB_SPECIAL_OBJECTS 2\n"
                 "SPEC_OBJ { NAME b }\n"
                 "SCREEN { NAME s POSITION 0 0 10 10 SPEC_OBJ b SPEC_OBJ a }\n"),
            0);
  EXPECT_EQ(reports(), S{"BAD_OBJ: Unknown special object named: a."});
  // The failed screen took nothing. Row b is still pending, but it already carries the used mark
  // -1 from the line before the failure.
  EXPECT_EQ(pending(), S{"b 0 - - - - -1 -1"});
}

TEST_F(SpecobjBlockTest, ScreenLinesArePrefixed) {
  ASSERT_EQ(read("PREFIX p_\nNB_SPECIAL_OBJECTS 1\nSPEC_OBJ { NAME a }\nSCREEN { NAME s SPEC_OBJ a }\n"), -1);
  // The prefix applies to the screen's own name as well as to the object on its SPEC_OBJ line.
  EXPECT_EQ(of_screen("p_s"), S{"p_a 0 - - - - -1 -1"});
  // Called directly, the function takes the name as given: the report says p_a, with no second
  // prefix.
  EXPECT_EQ(validate_specobj_in_screen("p_a"), 0) << "taken: no pending row left";
  EXPECT_EQ(reports(), S{"BAD_OBJ: Unknown special object named: p_a."});
}

TEST_F(SpecobjBlockTest, FailuresAndTheirMessages) {
  struct Case {
    const char *text;
    std::string report;
  };
  // The expected messages quote the path of the file that read() writes, so it is worked out
  // before the table is built.
  const std::string file = tree.path("t.rsc");
  const Case cases[] = {
      {"SPEC_OBJ NAME a }\n", "SPECOBJ_SYNTAXE: Syntax error"},
      {"SPEC_OBJ { NAME a {\n}\n", "SPECOBJ_SYNTAXE: { expected"},
      {"SPEC_OBJ { NAME a TYPE METRIX\n", "SPECOBJ_SYNTAXE: Unexpected end of file (read_specobj)"},
      {"SPEC_OBJ { NAME a LIST", "SPECOBJ_SYNTAXE: Unexpected end of file (read_specobj)"},
      {"SPEC_OBJ { NAME a POSITION 1 2 }\n",
       "SPECOBJ_SYNTAXE: Special object syntaxe error (168):\nIn file '" + file + "': Unknown token 'POSITION'"},
      {"SPEC_OBJ { TYPE METRIX NAME a }\n",
       "SPECOBJ_SYNTAXE: Special object syntaxe error (168):\nIn file '" + file + "': Unknown token 'TYPE'"},
      {"SPEC_OBJ { NAME a }\nSCREEN { NAME s SPEC_OBJ zz }\n", "BAD_OBJ: Unknown special object named: zz."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Every case starts from nothing. The reset also means that the attributes and the section of
    // SetUp have to be made again, which the last case needs for its SCREEN block.
    rsc_reset_for_tests();
    ASSERT_EQ(init_attr(), -1);
    add_section("SCREEN");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "white", "fixed", 1, 2), 0);
    ASSERT_EQ(init_specobj(), -1);
    testhooks::clear();
    // The count line gives room for four rows, so the failure comes from the block under test and
    // not from a full table.
    EXPECT_EQ(read(std::string("NB_SPECIAL_OBJECTS 4\n") + c.text), 0);
    EXPECT_EQ(reports(), S{c.report});
  }
  EXPECT_NE(logged().find("Bad end: Error during read of a specobj. name: ??.\n"), std::string::npos);
}

TEST_F(SpecobjBlockTest, TheKeywordsHandler) {
  // The handler writes nothing back, and when reading it wants exactly one word: none or two are
  // refused.
  EXPECT_EQ(guitest::prf_written(prf_special_obj), "");
  EXPECT_EQ(guitest::prf_read_words(prf_special_obj, {}), 0);
  EXPECT_EQ(guitest::prf_read_words(prf_special_obj, {"1", "2"}), 0);
  prf_arg arg;
  arg.num = -3;
  EXPECT_EQ(prf_special_obj(&arg, 1, nullptr, "r"), 0) << "no negative capacity";
  // An accepted count sets the capacity and starts with no rows.
  arg.num = 4;
  EXPECT_EQ(prf_special_obj(&arg, 1, nullptr, "r"), -1);
  EXPECT_EQ(specobj_maxindex, 4);
  EXPECT_EQ(specobj_index, 0);
}
}  // namespace
