// Attributes: declaration from preference lines and the look-ups without X; the
// colours and graphic contexts under Xvfb, read back as pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/glabel.h"
#include "guikit/gfont.h"
#include "guikit/gprf.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_pixels.h"

namespace {

// Checks attributes from their declaration to what is drawn with them. A declaration lands in the
// section opened last and takes a number in attr_entry, whose i_attr leads to an i_attr_entry of
// colours and font that several attributes can share. AttrTest judges the tables and the recorded
// reports without a window, while AttrXTest gives a window three attributes and reads pixels back.
// Both start with init_attr, which empties the tables, and tests that compare reports clear
// earlier ones first where setup could have left some.
class AttrTest : public guitest::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    ASSERT_EQ(init_attr(), -1);
  }
  // Goes through a real file, so the parser is tested together with the tables; -1 means the file
  // was read.
  int read_text(const std::string &content) { return gui_read_prf(tree.write("a.prf", content).c_str()); }
};

TEST_F(AttrTest, SharedColourAndFontEntries) {
  // The order of the lines matters: fonts 1 and 2 come before their use, while font 5 is defined
  // only after the entry that names it.
  ASSERT_EQ(read_text("FONT_DEF 1 \"f1\"\nFONT_DEF 2 \"f2\"\n"
                      "ATTR_SECTION BUTTON\n"
                      "ATTR_ENTRY 0 MAIN \"black\" \"grey\" 1 3 4\n"
                      "ATTR_ENTRY 1 OTHERFONT \"black\" \"grey\" 2 0 0\n"
                      "ATTR_ENTRY 2 NOFONT \"black\" \"grey\" -1 0 0\n"
                      "ATTR_SECTION ZONE\n"
                      "ATTR_ENTRY 0 MAIN \"black\" \"grey\" 1 0 0\n"
                      "ATTR_ENTRY 1 LATER \"red\" \"\" 5 0 0\n"
                      "FONT_DEF 5 \"f5\"\n"),
            -1);
  EXPECT_TRUE(testhooks::reports().empty());
  int b_main = get_attr_num("BUTTON", "MAIN"), z_main = get_attr_num("ZONE", "MAIN");
  EXPECT_EQ(b_main, 0);
  EXPECT_EQ(z_main, 4) << "entries 0, 1 and 2 and one spare number";
  // Both are black on grey in font 1, so two numbers in different sections lead to one shared
  // entry.
  EXPECT_EQ(attr_entry[b_main].i_attr, attr_entry[z_main].i_attr);
  EXPECT_NE(attr_entry[1].i_attr, attr_entry[0].i_attr) << "another font";
  EXPECT_EQ(attr_entry[2].i_attr, attr_entry[0].i_attr) << "no font takes the entry of the same colours";
  int later = get_attr_num("ZONE", "LATER");
  EXPECT_EQ(i_attr_entry[attr_entry[later].i_attr].font_name, nullptr) << "font 5 was defined after";
  // Five attributes need three shared entries: black on grey in f1, the same in f2, and red with
  // no back colour and no font.
  EXPECT_EQ(i_attr_index, 3);
  // Relative numbers count from the section's start: LATER is 5 overall and ZONE starts at 4,
  // which gives 1.
  EXPECT_EQ(get_rel_num("ZONE", "LATER"), 1);
  EXPECT_EQ(rel_get_attr_num("BUTTON", 2), 2);
  EXPECT_EQ(get_shad_num(b_main, "IN"), 3);
  EXPECT_EQ(rel_get_shad_num("BUTTON", 0, "OUT"), 4);
  char buf[ATTR_STR_SIZE];
  get_attr_str(z_main, buf);
  EXPECT_STREQ(buf, "sec=ZONE typ=MAIN [4]");
  // Number 3 is the spare one between the sections; it has no entry, so placeholders stand in for
  // both names.
  get_attr_str(3, buf);
  EXPECT_STREQ(buf, "sec=?? typ=?? [3]");
  get_attr_str(-1, buf);
  EXPECT_STREQ(buf, "No attribut");
  EXPECT_STREQ(get_font(2), "f2");
  EXPECT_EQ(get_font_num("f5"), 5);
  // An unknown font name gives 0, not the -1 of the attribute look-ups.
  EXPECT_EQ(get_font_num("nosuch"), 0);
}

TEST_F(AttrTest, LookUpFailures) {
  read_text("ATTR_SECTION BUTTON\nATTR_ENTRY 0 MAIN \"black\" \"grey\" 0 0 0\n");
  testhooks::clear();
  EXPECT_EQ(get_attr_num("BUTTON", "NONE"), -1);
  EXPECT_EQ(get_attr_num("NOSEC", "MAIN"), -1);
  EXPECT_EQ(get_rel_num("BUTTON", "NONE"), -1);
  EXPECT_EQ(rel_get_attr_num("BUTTON", 1), -1);
  // Failed shadow look-ups still return a usable number: 1 for IN, 2 for OUT, and 0 for a side
  // that is neither. Callers cannot tell these from declared values except by the report.
  EXPECT_EQ(get_shad_num(-1, "IN"), 1);
  EXPECT_EQ(get_shad_num(-1, "OUT"), 2);
  EXPECT_EQ(get_shad_num(0, "SIDE"), 0);
  EXPECT_EQ(rel_get_shad_num("BUTTON", 5, "OUT"), 2);
  // One report for each of the eight calls above, in call order, so a new look-up placed among
  // them needs its line at the same place.
  std::vector<std::string> want = {
      "ATTR_ERROR: No attribut 'NONE' defined for 'BUTTON'",
      "ATTR_ERROR: No attribut 'MAIN' defined for 'NOSEC'",
      "ATTR_ERROR: No attribut defined for 'BUTTON' of type 'NONE'",
      "ATTR_ERROR: No attribut defined for 'BUTTON'",
      "ATTR_ERROR: No shadow 'IN' defined for attribut '-1'",
      "ATTR_ERROR: No shadow 'OUT' defined for attribut '-1'",
      "ATTR_ERROR: No shadow 'SIDE' defined for attribut '0'",
      "ATTR_ERROR: No shadow 'OUT' defined for 'BUTTON'",
  };
  std::vector<std::string> got;
  for (const auto &r : testhooks::reports()) got.push_back(r.key + ": " + r.text);
  EXPECT_EQ(got, want);
}

TEST_F(AttrTest, DeclarationFailures) {
  // No section is open after SetUp, so the entry has nowhere to go and is refused with -1.
  EXPECT_EQ(add_attr_entry(0, "MAIN", "black", "grey", nullptr, 0, 0), -1);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"No ATTR_SECTION declared."}));
  EXPECT_EQ(testhooks::reports()[0].key, "ATTR_SYNTAXE");
  testhooks::clear();
  // The 101st combination of colours and font.
  add_section("MANY");
  // Fills the shared table with 100 different colour strings, from "#000010" for i = 0 to
  // "#0000109" for i = 99. Only their difference counts, as no colour is allocated in this
  // fixture.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(add_attr_entry(i, "A", "black", ("#0000" + std::to_string(10 + i)).c_str(), nullptr, 0, 0), 0);
  }
  EXPECT_EQ(add_attr_entry(100, "B", "black", "white", "fixed", 0, 0), -1);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"No more intern attr for 'black' 'white' 'fixed'"}));
  // The refused entry must leave its number unused, with no half-filled name behind.
  EXPECT_EQ(attr_entry[100].name, nullptr);
  testhooks::clear();
  // Beyond the 300 numbers.
  EXPECT_EQ(add_attr_entry(300, "C", "black", "#000010", nullptr, 0, 0), -1);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"No more attr for '300' 'C' 'black' '#000010' ''"}));
}

// A user's file that reopens a section of the application's file may redefine its
// entries but not reach into the next section's numbers.
TEST_F(AttrTest, ReopenedSectionStaysInItsNumbers) {
  ASSERT_EQ(read_text("ATTR_SECTION BUTTON\nATTR_ENTRY 0 MAIN \"black\" \"grey\" 0 0 0\n"
                      "ATTR_SECTION ZONE\nATTR_ENTRY 0 MAIN \"red\" \"grey\" 0 0 0\n"
                      "ATTR_SECTION BUTTON\nATTR_ENTRY 0 MAIN \"blue\" \"grey\" 0 0 0\n"
                      "ATTR_ENTRY 1 SPARE \"blue\" \"grey\" 0 0 0\n"
                      "ATTR_ENTRY 2 ACTIVE \"blue\" \"grey\" 0 0 0\n"),
            -1);
  int zone = get_attr_num("ZONE", "MAIN");
  // BUTTON first held number 0 and one spare, so ZONE starts at 2.
  EXPECT_EQ(zone, 2);
  EXPECT_STREQ(attr_entry[zone].name, "MAIN");
  EXPECT_STREQ(i_attr_entry[attr_entry[zone].i_attr].fg_name, "red");
  EXPECT_STREQ(i_attr_entry[attr_entry[0].i_attr].fg_name, "blue") << "an existing index is redefined";
  EXPECT_EQ(get_rel_num("BUTTON", "SPARE"), 1) << "the spare number is the section's";
  // Relative number 2 of BUTTON would be overall number 2, which is ZONE's MAIN. The entry is
  // reported and dropped, yet the read as a whole still answers -1.
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"No more attr for '2' 'ACTIVE' 'blue' 'grey' ''"}));
}

// Starting the module again empties its four tables and gives back their names (the
// sanitizer's leak check sees any name dropped); the font definitions stay.
TEST_F(AttrTest, InitEmptiesTheTables) {
  // Puts something in each table that the second init_attr has to empty, plus a font that has to
  // stay.
  ASSERT_EQ(read_text("FONT_DEF 1 \"f1\"\nATTR_SECTION BUTTON\nATTR_ENTRY 0 MAIN \"black\" \"grey\" 1 3 4\n"
                      "ATTR_ENTRY 1 OTHER \"red\" \"grey\" 0 0 0\nSHADOW_ENTRY 3 ETCHED_IN 2\n"),
            -1);
  ASSERT_EQ(init_attr(), -1);
  EXPECT_EQ(get_object_index("BUTTON"), -1);
  EXPECT_EQ(attr_entry[0].name, nullptr);
  EXPECT_EQ(i_attr_entry[0].fg_name, nullptr);
  EXPECT_EQ(shadow_entry[3].flags, 0);
  EXPECT_EQ(i_attr_index, 0);
  EXPECT_STREQ(get_font(1), "f1");
  char buf[ATTR_STR_SIZE];
  get_attr_str(0, buf);
  EXPECT_STREQ(buf, "sec=?? typ=?? [0]");
  // Declared again, the tables fill from their start.
  ASSERT_EQ(read_text("ATTR_SECTION ZONE\nATTR_ENTRY 0 MAIN \"blue\" \"grey\" 1 0 0\n"), -1);
  // Numbering restarts at 0; had the BUTTON section survived with its two entries and a spare,
  // ZONE would have started at 3.
  EXPECT_EQ(get_attr_num("ZONE", "MAIN"), 0);
  EXPECT_EQ(i_attr_index, 1);
}

TEST_F(AttrTest, ShadowsAndWriters) {
  ASSERT_EQ(init_geom(), -1);
  ASSERT_EQ(init_prf(), -1);
  // Shadows are given out of order, one with an unknown style and one numbered beyond the table,
  // to see what the writers make of them.
  ASSERT_EQ(read_text("SHADOW_ENTRY 3 ETCHED_IN 2\nSHADOW_ENTRY 1 SHADOW_OUT 1\nSHADOW_ENTRY 4 OTHER 3\n"
                      "SHADOW_ENTRY 30 SHADOW_IN 2\n"
                      "FONT_DEF 2 \"-misc-fixed-*\"\n"
                      "ATTR_SECTION SCREEN\nATTR_ENTRY 0 MAIN \"black\" \"grey\" 2 1 3\n"
                      "ATTR_ENTRY 1 TITLE \"\" \"\" -1 0 0\n"),
            -1);
  // The unknown style word is stored as NO_SHADOW and later written out under that name, so OTHER
  // does not come back.
  EXPECT_EQ(shadow_entry[4].style, NO_SHADOW);
  std::string saved_path = tree.path("saved.prf");
  FILE *fp = std::fopen(saved_path.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  // The handler that reads a keyword also writes it: with no arguments, an open file and "w" it
  // puts out its whole table.
  for (const char *kw : {"FONT_DEF", "SHADOW_ENTRY", "ATTR_SECTION", "ATTR_ENTRY"})
    prf_lookup(kw)->handler(nullptr, 0, fp, "w");
  new_screen_back = strdup("navy");
  // Adds only the SCREEN section's MAIN line, with navy in place of grey; the lines written before
  // it keep the old colour.
  save_new_screen_back(fp);
  std::fclose(fp);
  const std::string rule = "#" + std::string(77, '-') + "\n";
  // Compared byte for byte, tabs included. Shadows come out by number, 1, 3, 4, although read as
  // 3, 1, 4, and number 30 left nothing to write.
  EXPECT_EQ(testsupport::read_file(saved_path),
            "\n" + rule + "\nFONT_DEF 2 \"-misc-fixed-*\"\n"
            "\n" + rule + "\nSHADOW_ENTRY 1\tSHADOW_OUT\t1\nSHADOW_ENTRY 3\tETCHED_IN\t2\n"
            "SHADOW_ENTRY 4\tNO_SHADOW\t3\n"
            "\n" + rule + "#\t   <attr>\t<text color>    <back color> <font> <shadin> <shadout>\n" + rule +
            "\n#------------\nATTR_SECTION SCREEN\n"
            "ATTR_ENTRY 0 MAIN\t\"black\"\t\"grey\"\t2\t1\t3\n"
            "ATTR_ENTRY 1 TITLE\t\"\"\t\"\"\t-1\t0\t0\n\n" +
            rule + "\nATTR_SECTION SCREEN\nATTR_ENTRY 0 MAIN\t\"black\"\t\"navy\"\t2\t1\t3\n");
  EXPECT_EQ(testhooks::texts().size(), 0u) << "a shadow number of 30 is an assertion failure, logged";
  // The failed assertion is found in the log by its source file's name, not among the reports.
  EXPECT_NE(logged().find("gattr.cpp"), std::string::npos);
}

// Gives a shown window three attributes, each for one case: red on blue to tell text from back in
// pixels, a black back for the focus context, and an empty back colour for a window without one.
class AttrXTest : public xtest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(init_color(), -1);
    ASSERT_EQ(init_attr(), -1);
    add_section("T");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "#ff0000", "#0000ff", nullptr, 0, 0), 0);
    ASSERT_EQ(add_attr_entry(1, "BLACK", "white", "black", nullptr, 0, 0), 0);
    ASSERT_EQ(add_attr_entry(2, "CLEAR", "white", "", nullptr, 0, 0), 0);
    win = alloc_xobject(GUI_LABEL, "attr_win", sizeof(gui_label));
    ASSERT_EQ(create_window(win, root, 0, 0, 40, 20, -1, 0, nullptr), -1);
    i_show(win);
    // Waits until the server has shown the window, since the tests read it back through another
    // connection.
    XSync(dpy, False);
  }
  gui_object *win = nullptr;
};

TEST_F(AttrXTest, TextOnBackAndFocusContext) {
  GC gc = get_gc(win, 0, 1);
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(get_gc(win, 0, 1), gc) << "made once";
  XFillRectangle(dpy, win->window, gc, 0, 0, 10, 10);
  // The square is drawn on dpy but read through input; without this wait the read could come
  // before the drawing.
  XSync(dpy, False);
  EXPECT_EQ(xtest::pixel_at(input, win->window, 5, 5), 0xff0000u);
  // The same context with the colours exchanged: kind 2 paints the back.
  XFillRectangle(dpy, win->window, get_gc(win, 0, 2), 10, 0, 10, 10);
  XSync(dpy, False);
  EXPECT_EQ(xtest::pixel_at(input, win->window, 15, 5), 0x0000ffu);
  // Kind 8 is chosen for attribute 1 because its back is black; attribute 0 has a blue back and
  // gets kind 0 on the next line.
  EXPECT_EQ(get_focus_gc(win, 1), get_gc(win, 1, 8)) << "black back: the white context";
  EXPECT_EQ(get_focus_gc(win, 0), get_gc(win, 0, 0));
  EXPECT_EQ(get_pixel(win, 2, 1), -1) << "no back colour";
  // Being opaque depends on a back colour: attribute 2 declares an empty one and gives 0,
  // attribute 0 gives -1 for yes.
  EXPECT_EQ(is_opaque(win, 2), 0);
  EXPECT_EQ(is_opaque(win, 0), -1);
  EXPECT_NE(get_pixel(win, 0, 3), -1);
  EXPECT_NE(get_pixel(win, 0, 3), get_pixel(win, 0, 4)) << "light and dark edges";
  EXPECT_NE(get_attr_font(win, 0), nullptr);
  testhooks::clear();
  // Only numbers 0 to 2 are declared, so the caller gets a null context and one report.
  EXPECT_EQ(get_gc(win, 7, 1), nullptr);
  EXPECT_EQ(testhooks::texts(), (std::vector<std::string>{"Attribut '7' non declare"}));
}

TEST_F(AttrXTest, HalfToneKinds) {
  // Kind 7 draws the text colour through the checkerboard, leaving every other pixel.
  XSetWindowBackground(dpy, win->window, 0x00ff00);
  XClearWindow(dpy, win->window);
  XFillRectangle(dpy, win->window, get_gc(win, 0, 7), 0, 0, 4, 4);
  XSync(dpy, False);
  int red = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) red += xtest::pixel_at(input, win->window, x, y) == 0xff0000u;
  // Half of the 4 x 4 square, 8 of its 16 pixels, whichever phase the checkerboard starts in.
  EXPECT_EQ(red, 8);
}

TEST_F(AttrXTest, UndeclaredShadows) {
  // Written straight into the table: kind 1 reads back its 4 and kind 2 its style.
  shadow_entry[5] = {8, ETCHED_IN, 4, 0};
  EXPECT_EQ(get_shad_attr(win, 5, 1), 4);
  EXPECT_EQ(get_shad_attr(win, 5, 2), ETCHED_IN);
  // Two rounds show how often a report is made. The four look-ups of number 7 give one report,
  // while number 30, outside the table, is reported both times; the fallback values stay the same
  // throughout.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(get_shad_attr(win, 7, 1), 2);
    EXPECT_EQ(get_shad_attr(win, 7, 2), 5);
    EXPECT_EQ(get_shad_attr(win, 30, 1), 2);
  }
  EXPECT_EQ(testhooks::texts(),
            (std::vector<std::string>{"Ombre '7' non declare", "Numero d'ombre '30' illegal",
                                      "Numero d'ombre '30' illegal"}));
  EXPECT_EQ(testhooks::reports()[0].key, "SHADOW_SYNTAXE");
}

}  // namespace
