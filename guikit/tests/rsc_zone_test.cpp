// ZONE blocks without X: the values a block gives its zone or label (as tables), the
// sub-kinds and label types, ATTRIB resolved in the section in force on its line,
// the flag keywords combined in line order, and the failures with their messages; a
// failing block declares nothing and leaves its name free. SCREEN blocks naming
// zones and labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gfunc.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guikit/rsc_zone.h"
#include "guikit/tests/gui_blocks.h"
#include "testsupport/test_hooks.h"

namespace {
using V = std::vector<int>;

using guitest::named_proc;
using guitest::winproc;
std::vector<std::string> reports() { return testhooks::keyed_texts(); }

// Gives each section its own set of shadow numbers, so the shadow found in a zone or label tells
// both the section and the entry it came from.
class ZoneBlockTest : public guitest::BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    // Three attributes in each section; their shadows tell them apart: ZONE n has
    // shadows 10 + n and 20 + n, TEXT n 30 + n and 40 + n.
    for (int s = 0; s < 2; ++s) {
      add_section(s == 0 ? "ZONE" : "TEXT");
      for (int n = 0; n < 3; ++n) {
        static const char *names[] = {"MAIN", "SECOND", "THIRD"};
        // For example the THIRD entry of TEXT has s = 1 and n = 2, so its shadows are 10 + 20 + 2
        // = 32 and 20 + 20 + 2 = 42.
        ASSERT_EQ(add_attr_entry(n, names[n], "black", "white", "fixed", 10 + 20 * s + n, 20 + 20 * s + n), 0);
      }
    }
    add_section("SCREEN");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "white", "fixed", 1, 2), 0);
    add_func("winproc", winproc);
    // Registered as z_proc so that a zone named z finds it without a WINPROC line.
    add_func("z_proc", named_proc);
    testhooks::clear();
  }
  // Puts the lines into a ZONE block after its NAME and reads it as a file of its own: -1 when the
  // block was accepted, 0 when it failed.
  int block(const std::string &name, const std::string &lines) {
    return read("ZONE {\nNAME " + name + "\n" + lines + "\n}\n");
  }
  gui_zone *zone(const std::string &name) { return as_zone(name_to_object(name.c_str(), 0)); }
  gui_label *label(const std::string &name) { return as_label(name_to_object(name.c_str(), 0)); }
  // The entries of a section were added one after the other, so their attribute numbers follow
  // each other and n can be added to that of MAIN.
  int zattr(int n) { return get_attr_num("ZONE", "MAIN") + n; }
  int tattr(int n) { return get_attr_num("TEXT", "MAIN") + n; }
};

TEST_F(ZoneBlockTest, AZoneWithoutType) {
  ASSERT_EQ(block("z", ""), -1);
  gui_zone *z = zone("z");
  ASSERT_NE(z, nullptr);
  // The values of a block with nothing but a NAME. ZONE_RENS is set from the start, which the flag
  // test further down builds on.
  EXPECT_EQ(V({z->subkind, static_cast<int>(z->flags), z->filling, z->shift, static_cast<int>(z->header.anchor)}),
            V({ZONE_PLAIN, ZONE_RENS, '.', -1, 1}));
  // Entry 0 of the ZONE section: IN shadow 10 + 0, OUT shadow 20 + 0.
  EXPECT_EQ(V({z->attribute, z->shadow_in, z->shadow_out}), V({zattr(0), 10, 20}));
  EXPECT_EQ(V({z->cursor_pos, z->scroll_ref, z->part_width, z->baseline}), V({-1, 0, 0, 0}));
  EXPECT_EQ(z->text, nullptr);
  EXPECT_EQ(z->default_text, nullptr);
  EXPECT_EQ(z->previous_text, nullptr);
  EXPECT_EQ(z->cursor, nullptr);
  EXPECT_EQ(z->part, nullptr);
  EXPECT_EQ(z->header.family, -1);
  EXPECT_EQ(z->header.user_proc, named_proc) << "the procedure named after the zone";
  EXPECT_TRUE(reports().empty());
  EXPECT_NE(logged().find("Creating Zone z\n"), std::string::npos);
}

TEST_F(ZoneBlockTest, TheValuesOfABlock) {
  ASSERT_EQ(read("PREFIX p_\n"
                 "ZONE {\n"
                 "  NAME z\n"
                 "  TYPE ALFA\n"
                 "  POSITION 3 4 12\n"
                 "  DEFAULT \"initial\"\n"
                 "  PARAM \"list:NAME:ID\"\n"
                 "  FIELD f\n"
                 "  FILLING ab\n"
                 "  SHIFT OFF\n"
                 "  FAMILY fam\n"
                 "  WINPROC winproc\n"
                 "  ATTRIB C3\n"
                 "}\n"),
            -1);
  gui_zone *z = zone("p_z");
  ASSERT_NE(z, nullptr);
  // FILLING keeps only the first character of its word, SHIFT OFF turns the initial -1 into 0, and
  // ATTRIB C3 sets the anchor to 3 without choosing an attribute.
  EXPECT_EQ(V({z->subkind, z->grid_x, z->grid_y, z->grid_width, z->filling, z->shift,
               static_cast<int>(z->header.anchor)}),
            V({ZONE_ALFA, 3, 4, 12, 'a', 0, 3}));
  EXPECT_STREQ(z->param, "list:NAME:ID");
  EXPECT_STREQ(z->field, "f") << "FIELD is not prefixed";
  EXPECT_EQ(z->header.family, family_num("p_fam")) << "FAMILY is prefixed";
  EXPECT_EQ(z->header.user_proc, winproc);
  // The text, the default and the previous text all read the DEFAULT text, each its
  // own copy: changing the text leaves the default.
  EXPECT_STREQ(z->text, "initial");
  EXPECT_STREQ(z->default_text, "initial");
  EXPECT_STREQ(z->previous_text, "initial");
  EXPECT_NE(z->text, z->default_text);
  EXPECT_NE(z->text, z->previous_text);
  // Setting the content replaces only the current text. The previous and the default text keep
  // "initial", which would fail if the three shared one buffer.
  EXPECT_EQ(i_set_zonecont(&z->header, "changed"), -1);
  EXPECT_STREQ(z->text, "changed");
  EXPECT_STREQ(z->previous_text, "initial");
  EXPECT_STREQ(z->default_text, "initial");
  EXPECT_STREQ(i_get_zonecont(&z->header), "changed");
  EXPECT_TRUE(reports().empty());
  // GPARAM is PARAM; an unregistered WINPROC gets the stub.
  ASSERT_EQ(block("g", "GPARAM \"x\"\nWINPROC nowhere"), -1);
  ASSERT_NE(zone("p_g"), nullptr) << "the prefix is still in force";
  EXPECT_STREQ(zone("p_g")->param, "x");
  // The name nowhere was never registered, yet the block is accepted and the zone still has a
  // procedure to call.
  EXPECT_NE(zone("p_g")->header.user_proc, nullptr);
}

TEST_F(ZoneBlockTest, SubKindsAndLabelTypes) {
  struct Case {
    const char *type;
    int subkind;
  };
  int n = 0;
  // SPIN and INT4 are two words for the same sub-kind. The names k1 to k6 differ because each zone
  // stays declared.
  for (const Case &c : {Case{"ALFA", ZONE_ALFA}, Case{"DATE", ZONE_DATE}, Case{"FILE", ZONE_FILE},
                        Case{"SPIN", ZONE_SPIN}, Case{"INT4", ZONE_SPIN}, Case{"XZINLIST", ZONE_XZINLIST}}) {
    const std::string name = "k" + std::to_string(++n);
    ASSERT_EQ(block(name, std::string("TYPE ") + c.type), -1) << c.type;
    ASSERT_NE(zone(name), nullptr) << c.type;
    EXPECT_EQ(zone(name)->subkind, c.subkind) << c.type;
  }
  // LABEL with DEFAULT: a label showing the text, left-aligned, in TEXT MAIN.
  ASSERT_EQ(block("l", "TYPE LABEL\nDEFAULT \"Name:\"\nFIELD f\nPARAM \"dropped\""), -1);
  gui_label *l = label("l");
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->text, "Name:");
  EXPECT_STREQ(l->field, "f");
  // Alignment is left unless a keyword changes it, and the shadow 30 is the IN shadow of TEXT
  // MAIN. The baseline starts at -1, where a zone has 0.
  EXPECT_EQ(V({l->alignment, l->attribute, l->shadow, l->baseline}), V({LABEL_LEFT, tattr(0), 30, -1}));
  ASSERT_EQ(block("sl", "TYPE SLABEL\nCENTER"), -1);
  EXPECT_EQ(V({label("sl")->alignment, label("sl")->attribute}), V({LABEL_CENTER, tattr(0)}));
  // RIGHT comes before the TYPE line that makes the block a label, and still reaches the label.
  ASSERT_EQ(block("rl", "RIGHT\nTYPE LABEL"), -1);
  EXPECT_EQ(label("rl")->alignment, LABEL_RIGHT);
  ASSERT_EQ(block("zl", "TYPE ZLABEL"), -1);
  // ZLABEL makes a label but stays with the ZONE section, hence shadow 10 and not 30.
  EXPECT_EQ(V({label("zl")->attribute, label("zl")->shadow}), V({zattr(0), 10})) << "ZLABEL: ZONE MAIN";
  EXPECT_TRUE(reports().empty());
}

// ATTRIB is resolved in the section in force when its line is read.
TEST_F(ZoneBlockTest, AttributesBySection) {
  struct Case {
    const char *lines;
    bool is_label;
    int attribute, shadow;
  };
  // TYPE LABEL moves to the TEXT section for the lines after it: ATTRIB 2 below it gives shadow
  // 32, above it shadow 12 from ZONE. A bare number or OFF with a number picks the entry. ON with
  // a number leaves the attribute as it was, and C3 touches only the anchor.
  const Case cases[] = {
      {"TYPE ZLABEL\nATTRIB 2", true, zattr(2), 12},
      {"TYPE LABEL\nATTRIB 2", true, tattr(2), 32},
      {"ATTRIB 2\nTYPE LABEL", true, zattr(2), 12},
      {"ATTRIB 1", false, zattr(1), 11},
      {"ATTRIB OFF 2", false, zattr(2), 12},
      {"ATTRIB ON 2", false, zattr(0), 10},
      {"ATTRIB 1\nATTRIB ON 0", false, zattr(1), 11},
      {"ATTRIB C3", false, zattr(0), 10},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string name = "a" + std::to_string(++n);
    ASSERT_EQ(block(name, c.lines), -1);
    if (c.is_label) {
      ASSERT_NE(label(name), nullptr);
      EXPECT_EQ(V({label(name)->attribute, label(name)->shadow}), V({c.attribute, c.shadow}));
    } else {
      ASSERT_NE(zone(name), nullptr);
      // The OUT shadow of each ZONE entry is its IN shadow plus 10, so the table lists only the IN
      // one.
      EXPECT_EQ(V({zone(name)->attribute, zone(name)->shadow_in, zone(name)->shadow_out}),
                V({c.attribute, c.shadow, c.shadow + 10}));
    }
  }
  EXPECT_TRUE(reports().empty());
}

// The flag keywords combine in the order of their lines.
TEST_F(ZoneBlockTest, FlagsInLineOrder) {
  struct Case {
    const char *lines;
    int flags;
  };
  // A zone starts with 8, which RENS sets and NOTRENS clears. INVIS adds 2 and OBLIG adds 4, and
  // both set 8 again. So NOTRENS then INVIS gives 0, then 2 | 8 = 10, while INVIS then NOTRENS
  // gives 10, then 2.
  const Case cases[] = {
      {"NOTRENS\nINVIS", 10},  {"INVIS\nNOTRENS", 2},      {"NOTRENS\nOBLIG", 12},
      {"NOTRENS", 0},          {"NOTRENS\nRENS", 8},       {"ATTRIB NUM\nATTRIB POSNUM", 8 | 64 | 128},
      {"ATTRIB NUM", 8 | 64},  {"OBLIG\nINVIS\nNOTRENS", 6},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string name = "f" + std::to_string(++n);
    ASSERT_EQ(block(name, c.lines), -1) << c.lines;
    EXPECT_EQ(static_cast<int>(zone(name)->flags), c.flags) << c.lines;
  }
}

TEST_F(ZoneBlockTest, FailuresDeclareNothing) {
  const std::string file = tree.path("t.rsc");
  // Keywords the block does not know, or meets before its NAME, are reported in this form. A known
  // keyword with a wrong word after it uses the form built by the next lambda, whose number
  // depends on the keyword.
  auto in = [&](const char *word) {
    return "ZONE_SYNTAXE: Zone syntaxe error (322):\nIn file '" + file + "': Unknown token '" + word + "'";
  };
  auto unknown = [&](int number, const char *what, const char *word) {
    return "ZONE_SYNTAXE: Zone syntaxe error (" + std::to_string(number) + "):\n" + what + " '" + word +
           "' inconnu dans fichier '" + file + "'";
  };
  // Also what a missing quote leads to: DEFAULT and PARAM look for their opening quote past the
  // closing bracket, up to the end of the file.
  const std::string eof = "ZONE_SYNTAXE: Unexpected end of file (read_zone)";
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"no bracket", "ZONE NAME x }\n", {"ZONE_SYNTAXE: Syntax error"}},
      {"a bracket later", "ZONE {\nNAME x\n{\n}\n", {"ZONE_SYNTAXE: { expected"}},
      {"end of file", "ZONE {\nNAME x\n", {eof}},
      {"a default not quoted", "ZONE {\nNAME x\nDEFAULT word\n}\n", {eof}},
      {"a param not quoted", "ZONE {\nNAME x\nPARAM word\n}\n", {eof}},
      {"an unknown keyword", "ZONE {\nNAME x\nCOLOUR red\n}\n", {in("COLOUR")}},
      {"an unknown ATTRIB word", "ZONE {\nNAME x\nATTRIB BOLD\n}\n", {unknown(247, "Attribut", "BOLD")}},
      {"OFF without number", "ZONE {\nNAME x\nATTRIB OFF BOLD\n}\n", {unknown(247, "Attribut", "BOLD")}},
      {"an unknown SHIFT", "ZONE {\nNAME x\nSHIFT MAYBE\n}\n", {unknown(117, "Shift", "MAYBE")}},
      {"an unknown TYPE", "ZONE {\nNAME x\nTYPE BUTTON\n}\n", {unknown(166, "Type de zone", "BUTTON")}},
      {"a line before NAME", "ZONE {\nTYPE ALFA\nNAME x\n}\n", {in("TYPE")}},
      {"WINPROC before NAME", "ZONE {\nWINPROC winproc\nNAME x\n}\n", {in("WINPROC")}},
      {"no NAME", "ZONE {\n}\n", {}},
      {"a second object of the name", "ZONE {\nNAME taken\n}\n", {"OBJECT_REDEFINED: Object taken already exist."}},
  };
  // The name is taken by a label, not a zone: names are shared between the kinds of objects.
  ASSERT_NE(alloc_xobject(GUI_LABEL, "taken", sizeof(gui_label)), nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    testhooks::clear();
    EXPECT_EQ(read(c.text), 0);
    // The block without NAME has an empty list here, so its failure shows only in the return value
    // and in the log.
    EXPECT_EQ(reports(), c.reports);
    // Checked after each case, and also what lets the next case use the name x again.
    EXPECT_EQ(name_to_object("x", 0), nullptr);
  }
  EXPECT_NE(logged().find("Bad end: Error during read of a zone. name: x.\n"), std::string::npos);
  EXPECT_NE(logged().find("Bad end: Error during read of a zone. name: ??.\n"), std::string::npos);
  // The name a failing block held stays free for a later block.
  testhooks::clear();
  // The first block fails on its TYPE and the reader stops there, so the second, correct block is
  // never reached and x stays undeclared.
  EXPECT_EQ(read("ZONE {\nNAME x\nTYPE NONE\n}\nZONE {\nNAME x\nTYPE DATE\n}\n"), 0) << "the file stops";
  EXPECT_EQ(name_to_object("x", 0), nullptr);
  // In a file of its own the same block succeeds, as the failure before it left nothing under the
  // name.
  ASSERT_EQ(block("x", "TYPE DATE"), -1);
  EXPECT_EQ(zone("x")->subkind, ZONE_DATE);
}

TEST_F(ZoneBlockTest, ASecondNameStartsTheRecordAgain) {
  // TYPE ALFA belongs to the record that the second NAME throws away, so the zone ends up plain.
  // DEFAULT comes after it and is kept.
  ASSERT_EQ(read("ZONE {\nNAME first\nTYPE ALFA\nNAME second\nDEFAULT \"d\"\n}\n"), -1);
  EXPECT_EQ(name_to_object("first", 0), nullptr) << "a second NAME starts the record again";
  ASSERT_NE(zone("second"), nullptr);
  EXPECT_EQ(zone("second")->subkind, ZONE_PLAIN);
  EXPECT_STREQ(zone("second")->text, "d");
}

// SCREEN blocks hold zones and labels: a ZONE line may name a label, a BUTTON line
// must name a button.
TEST_F(ZoneBlockTest, ScreensHoldingZones) {
  // The zone and the label stand before the screen in the file, because the screen looks them up
  // by name while its lines are read.
  ASSERT_EQ(read("ZONE { NAME z1 POSITION 2 2 10 }\n"
                 "ZONE { NAME l1 TYPE LABEL DEFAULT \"Label\" }\n"
                 "SCREEN { NAME s POSITION 0 0 20 10 ZONE z1 ZONE l1 }\n"),
            -1);
  gui_screen *s = as_screen(name_to_object("s", 0));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->first_child, nullptr);
  // The children are linked in the order of the ZONE lines, the label as well as the zone.
  EXPECT_STREQ(s->first_child->name, "z1");
  ASSERT_NE(s->first_child->next_sibling, nullptr);
  EXPECT_STREQ(s->first_child->next_sibling->name, "l1");
  EXPECT_TRUE(reports().empty());
  // z1 exists but is a zone, so the BUTTON line fails on the kind of the object and not on an
  // unknown name.
  EXPECT_EQ(read("SCREEN { NAME bad BUTTON z1 }\n"), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"BOUTON: L'objet 'z1' n'est pas un bouton"});
}
}  // namespace
