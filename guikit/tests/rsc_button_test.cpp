// BUTTON blocks without X: the values a block gives its button (as a table), the
// kind from the TYPE word, the ATTRIB forms, the mnemonic from the label, the glow
// frames, PARAM under a prefix, and the failures with their messages (or the
// internal assertion of a line before NAME); a failing block declares nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/gfunc.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/grsc.h"
#include "guikit/rsc_button.h"
#include "guikit/tests/gui_blocks.h"
#include "testsupport/test_hooks.h"

namespace {
using V = std::vector<int>;

using guitest::named_proc;
using guitest::winproc;
// Only the keyed messages. Other text goes to logged(), so a failing read can leave this list
// empty and still have a trace in the log, as the tests of lines before NAME show.
std::vector<std::string> reports() { return testhooks::keyed_texts(); }

// Each test feeds the text of a block to read() and then looks the object up by name. read() gives
// -1 for success and 0 for failure, so the checks against -1 are the success checks.
class ButtonBlockTest : public guitest::BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    // Two attributes per section, with shadows 1 and 2 for the first, 3 and 4 for
    // the second.
    for (const char *section : {"BUTTON", "CHECK_BUTTON", "RADIO_BUTTON", "RESIZE_BUTTON"}) {
      // add_attr_entry names no section: its entries go to the section added just before it, and
      // their index starts again at 0. The order of these calls therefore matters.
      add_section(section);
      ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "white", "fixed", 1, 2), 0);
      ASSERT_EQ(add_attr_entry(1, "OTHER", "blue", "white", "fixed", 3, 4), 0);
    }
    // Two ways to a procedure are prepared: "winproc" is named by a WINPROC line, while "b_proc"
    // is found without one, from the button name b plus "_proc".
    add_func("winproc", winproc);
    add_func("b_proc", named_proc);
    testhooks::clear();
  }
  gui_button *button(const char *name) { return as_button(name_to_object(name, 0)); }
};

TEST_F(ButtonBlockTest, ANameOnlyGivesAPushButton) {
  ASSERT_EQ(read("BUTTON {\n  NAME b\n}\n"), -1);
  gui_button *b = button("b");
  // A block that declares nothing leaves no object under its name, so the test must stop here
  // before it reads through the pointer.
  ASSERT_NE(b, nullptr);
  // The values are compared as one list, in the same order on both sides. Here -1 means not given:
  // the attribute stays -1 without an ATTRIB line, even though the shadows checked below already
  // come from entry 0 of the BUTTON section.
  EXPECT_EQ(V({b->kind, static_cast<int>(b->header.anchor), b->attribute, b->glow_period, b->baseline,
               b->header.focus_refusal, b->image_width, b->image_height, b->glow_count, b->state, b->alignment}),
            V({BUTTON_PUSH, 1, -1, 30, -1, 0, -1, -1, 0, 0, 0}));
  EXPECT_EQ(b->label, nullptr);
  EXPECT_EQ(b->header.family, -1);
  EXPECT_EQ(V({b->shadow_in, b->shadow_out}), V({1, 2})) << "of the first BUTTON attribute";
  EXPECT_EQ(b->header.user_proc, named_proc) << "the procedure named after the button";
  EXPECT_TRUE(reports().empty());
  const std::string log = logged();
  EXPECT_NE(log.find("Declaring Button b\n"), std::string::npos);
  EXPECT_NE(log.find("Normal end. name: b.\n"), std::string::npos);
}

TEST_F(ButtonBlockTest, KindsAndAttributes) {
  struct Case {
    const char *lines;
    int kind, attribute, shadow_in, shadow_out;
  };
  // MAIN is entry 0 of its section, so its number plus n is what ATTRIB n must give. Looking it up
  // keeps the table independent of how many sections were added before.
  const int radio = get_attr_num("RADIO_BUTTON", "MAIN"), button_main = get_attr_num("BUTTON", "MAIN");
  // ATTRIB counts within the section of the TYPE: RADIO_BUTTON with ATTRIB 1 gives radio + 1 and
  // the shadows 3 and 4. The misspelt RADIO_BUTON falls back to a push button, so the same ATTRIB
  // 1 is then taken from BUTTON. OFF 1 equals a plain 1, while ON is read and changes nothing:
  // after ATTRIB 1, the line ATTRIB ON 0 still leaves button_main + 1.
  const Case cases[] = {
      {"TYPE RADIO_BUTTON\nATTRIB 1", BUTTON_RADIO, radio + 1, 3, 4},
      {"TYPE RADIO_BUTTON", BUTTON_RADIO, -1, 1, 2},
      {"TYPE CHECK_BUTTON\nATTRIB 0", BUTTON_CHECK, get_attr_num("CHECK_BUTTON", "MAIN"), 1, 2},
      {"TYPE RESIZE_BUTTON", BUTTON_RESIZE, -1, 1, 2},
      {"TYPE IMG_BUTTON", BUTTON_PUSH | BUTTON_FLAT, -1, 1, 2},
      {"TYPE RADIO_BUTON\nATTRIB 1", BUTTON_PUSH, button_main + 1, 3, 4},
      {"TYPE BUTTON", BUTTON_PUSH, -1, 1, 2},
      {"ATTRIB OFF 1", BUTTON_PUSH, button_main + 1, 3, 4},
      {"ATTRIB ON 1", BUTTON_PUSH, -1, 1, 2},
      {"ATTRIB 1\nATTRIB ON 0", BUTTON_PUSH, button_main + 1, 3, 4},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    // Earlier buttons stay declared during the loop and a second object of the same name is
    // refused, so the cases are named k1, k2 and so on.
    const std::string name = "k" + std::to_string(++n);
    ASSERT_EQ(read("BUTTON {\nNAME " + name + "\n" + c.lines + "\n}\n"), -1);
    gui_button *b = button(name.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(V({b->kind, b->attribute, b->shadow_in, b->shadow_out}),
              V({c.kind, c.attribute, c.shadow_in, c.shadow_out}));
  }
  EXPECT_TRUE(reports().empty()) << "a misspelt TYPE is no error";
}

TEST_F(ButtonBlockTest, TheValuesOfABlock) {
  // The three ATTRIB lines set different fields and add up; none undoes another. MENU and FIELD
  // are here to be accepted, and their values are not checked.
  ASSERT_EQ(read("PREFIX p_\n"
                 "BUTTON {\n"
                 "  NAME b\n"
                 "  POSITION 3 4 12\n"
                 "  LABEL \"Sa&ve\"\n"
                 "  TIP \"Saves\"\n"
                 "  PARAM save_item\n"
                 "  IMAGE norm insens 16 15 2 g1 g2\n"
                 "  SPEED 45\n"
                 "  DEFAULT\n"
                 "  RIGHT\n"
                 "  FAMILY fam\n"
                 "  WINPROC winproc\n"
                 "  MENU m\n"
                 "  FIELD f\n"
                 "  ATTRIB NOFOCUS\n"
                 "  ATTRIB C4L\n"
                 "  ATTRIB CONTINUE\n"
                 "}\n"),
            -1);
  // NAME b is declared with the prefix in front, so looking for plain "b" would miss it.
  gui_button *b = button("p_b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(V({b->grid_x, b->grid_y, b->grid_width}), V({3, 4, 12}));
  // The & is taken out of the label and the character after it becomes the mnemonic: "Sa&ve" gives
  // "Save" and 'v'.
  EXPECT_STREQ(b->label, "Save");
  EXPECT_EQ(b->mnemonic, 'v');
  EXPECT_STREQ(b->tip, "Saves");
  EXPECT_STREQ(b->param, "save_item") << "PARAM is not prefixed";
  EXPECT_STREQ(b->image_name, "norm");
  EXPECT_STREQ(b->insensitive_name, "insens");
  // IMAGE takes two names, width, height and a glow count, then as many frame names as the count
  // says: 16 15 2 is followed by g1 and g2. The period of 45 comes from SPEED and replaces the
  // start value 30.
  EXPECT_EQ(V({b->image_width, b->image_height, b->glow_count, b->glow_period}), V({16, 15, 2, 45}));
  ASSERT_NE(b->glow_names, nullptr);
  EXPECT_STREQ(b->glow_names[0], "g1");
  EXPECT_STREQ(b->glow_names[1], "g2");
  // Reading a block stores the names of the frames; the frames themselves stay null at this point.
  EXPECT_EQ(b->glow_frames, nullptr);
  // The state 2 comes from DEFAULT and the alignment 3 from RIGHT. The two flags are set to -1,
  // not 1, by CONTINUE and NOFOCUS.
  EXPECT_EQ(V({b->state, b->alignment, b->continue_flag, b->header.focus_refusal}), V({2, 3, -1, -1}));
  EXPECT_EQ(b->header.anchor, ANCHOR_C4L);
  EXPECT_EQ(b->header.family, family_num("p_fam")) << "FAMILY is prefixed";
  EXPECT_EQ(b->header.user_proc, winproc);
  EXPECT_TRUE(reports().empty());
}

TEST_F(ButtonBlockTest, AnchorWordsAndAlignment) {
  struct Case {
    const char *word;
    uint32_t anchor;
  };
  int n = 0;
  // The words ending in L follow the four plain ones with C4L before C1L, so the number cannot be
  // worked out from the digit in the word.
  for (const Case &c : {Case{"C1", 1}, Case{"C2", 2}, Case{"C3", 3}, Case{"C4", 4}, Case{"C4L", 5}, Case{"C1L", 6}}) {
    const std::string name = "a" + std::to_string(++n);
    ASSERT_EQ(read("BUTTON {\nNAME " + name + "\nATTRIB " + c.word + "\nLEFT\nCENTER\n}\n"), -1) << c.word;
    EXPECT_EQ(button(name.c_str())->header.anchor, c.anchor) << c.word;
    EXPECT_EQ(button(name.c_str())->alignment, 1) << "the last alignment line";
  }
  // A second bracket is accepted only while no other line has been read. After NAME it is an
  // error, which the case "a bracket later" below covers.
  ASSERT_EQ(read("BUTTON {\n{\nNAME w\nWINPROC not_registered\n}\n"), -1) << "a second bracket right away";
  EXPECT_NE(button("w")->header.user_proc, nullptr) << "the stub";
  EXPECT_TRUE(reports().empty());
}

TEST_F(ButtonBlockTest, FailuresDeclareNothing) {
  const std::string file = "In file '";
  struct Case {
    const char *what;
    std::string text;
    std::vector<std::string> reports;
  };
  // The message quotes the full path of the file, which is known only at run time.
  auto in = [&](const char *word) {
    return "BUTTON_SYNTAXE: Button syntaxe error (297):\nIn file '" + tree.path("t.rsc") + "': Unknown token '" +
           word + "'";
  };
  // An unquoted LABEL or TIP is reported with this same text although the file goes on, so three
  // cases share it.
  const std::string eof = "BUTTON_SYNTAXE: Unexpected end of file (read_button)";
  const Case cases[] = {
      {"no bracket", "BUTTON NAME x }\n", {"BUTTON_SYNTAXE: Syntax error"}},
      {"a bracket later", "BUTTON {\nNAME x\n{\n}\n", {"BUTTON_SYNTAXE: { expected"}},
      {"end of file", "BUTTON {\nNAME x\n", {eof}},
      {"a label not quoted", "BUTTON {\nNAME x\nLABEL word\n}\n", {eof}},
      {"a tip not quoted", "BUTTON {\nNAME x\nTIP word\n}\n", {eof}},
      {"an unknown keyword", "BUTTON {\nNAME x\nCOLOUR red\n}\n", {in("COLOUR")}},
      {"an unknown ATTRIB word", "BUTTON {\nNAME x\nATTRIB BOLD\n}\n",
       {"BUTTON_SYNTAXE: Button syntaxe error (189):\nAttribut 'BOLD' inconnu dans fichier '" + tree.path("t.rsc") +
        "'"}},
      {"a glow count of 0", "BUTTON {\nNAME x\nIMAGE a b 1 1 0\n}\n",
       {"BUTTON_SYNTAXE: Button syntaxe error (212):\n invalid glow_maxnuber (0)"}},
      {"a second object of the name", "BUTTON {\nNAME taken\n}\n", {"OBJECT_REDEFINED: Object taken already exist."}},
  };
  // The object holding the name is a label, not a button: names are unique across the kinds of
  // object.
  ASSERT_NE(alloc_xobject(GUI_LABEL, "taken", sizeof(gui_label)), nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Messages pile up from one read to the next, and the comparison below is with the whole list.
    testhooks::clear();
    EXPECT_EQ(read(c.text), 0);
    EXPECT_EQ(reports(), c.reports);
    // The cases reuse the name x, so a block that left it declared would also make the following
    // ones fail with OBJECT_REDEFINED.
    EXPECT_EQ(name_to_object("x", 0), nullptr);
  }
  EXPECT_NE(logged().find("Bad end: Error during read of a button. name: x.\n"), std::string::npos);
}

TEST_F(ButtonBlockTest, LinesBeforeNameFailThroughTheAssertion) {
  // These keywords are accepted after NAME, so it is their place before it that makes the block
  // fail.
  for (const char *line : {"LABEL \"Ok\"", "ATTRIB 1", "FAMILY f", "IMAGE a b 1 1 1 c", "MENU m", "PARAM p",
                           "POSITION 1 2 3", "TIP \"t\"", "TYPE CHECK_BUTTON", "WINPROC winproc", "SPEED 3",
                           "CENTER", "LEFT", "RIGHT", "DEFAULT"}) {
    SCOPED_TRACE(line);
    testhooks::clear();
    // The log keeps the text of earlier rounds. Without cutting it at this length, the assertion
    // of the first round would satisfy the search in the later ones.
    const std::size_t before = logged().size();
    EXPECT_EQ(read(std::string("BUTTON {\n") + line + "\nNAME x\n}\n"), 0);
    EXPECT_TRUE(reports().empty()) << "no message";
    EXPECT_NE(logged().substr(before).find("Assertion failed at line"), std::string::npos);
    EXPECT_EQ(name_to_object("x", 0), nullptr);
  }
  // Without NAME at all.
  EXPECT_EQ(read("BUTTON {\n}\n"), 0);
  EXPECT_TRUE(reports().empty());
}
}  // namespace
