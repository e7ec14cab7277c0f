// Progress bars under Xvfb: the filled part in the four orientations (its pixels),
// the activity block's steps and turns, the block divisor (a value below 1
// ignored), the colour progression, the text over the bar, the sizes refused, the
// settings list, opening between two dots, the name operations and the class
// procedure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gfont.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gprogressbar.h"
#include "guikit/tests/gui_widgets.h"
#include "runtime/plist.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::SHADOW_IN_2;
using guitest::SHADOW_OUT_2;
using V = std::vector<int>;
constexpr int FLAT = 7;                   // a shadow entry of thickness 0
constexpr std::uint32_t TEXT_RED = 0xff0000;  // the bar's text colour
constexpr std::uint32_t FILL = 0x0000ff;  // the filled part (BAR's back colour)

class ProgressBarTest : public guitest::Widgets {
 protected:
  // The block attribute's colours: text and back.
  virtual const char *bar_text() const { return "black"; }
  virtual const char *bar_back() const { return "#0000ff"; }
  virtual int bar_shadow() const { return FLAT; }

  void SetUp() override {
    Widgets::SetUp();
    shadow_entry[FLAT] = {8, NO_SHADOW, 0, 0};
    add_section("PROGRESSBAR");
    // The frame: sunken, 2 pixels, on yellow; the filled part without relief, so that its
    // pixels are all of its colour.
    ASSERT_EQ(add_attr_entry(0, "MAIN", "red", "#ffff00", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(1, "BAR", bar_text(), bar_back(), "fixed", bar_shadow(), bar_shadow()), 0);
    ASSERT_EQ(add_attr_entry(2, "OTHER", "black", "#00ff00", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    make_main(320, 240);
  }

  gui_progressbar *bar(const char *name, int w, int h, int y = 10) {
    gui_object *o = create_progressbar(name, main_screen, 10, y, w, h, -1, PB_FRACTION);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return nullptr;
    i_show(o);
    XSync(dpy, False);
    return reinterpret_cast<gui_progressbar *>(o);
  }
  // A settings list of name-value pairs.
  plist *settings(const char *name, std::vector<std::pair<const char *, const char *>> values) {
    plist *l = create_list(name);
    for (auto &[k, v] : values) xlmodprop(l, k, v);
    return l;
  }
  // The bounding box (x, y, width, height) of the pixels of a colour; empty when none.
  V box_of(gui_object *o, std::uint32_t colour) {
    xtest::Image img = shot(o);
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.at(x, y) == colour) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    return x1 < 0 ? V{} : V{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
};

TEST_F(ProgressBarTest, TheFilledPartInEachOrientation) {
  struct Case {
    int width, height;
    uint32_t orientation;
    double fraction;
    V part;
  };
  const Case cases[] = {
      {200, 20, PB_LEFT_TO_RIGHT, 0.5, {2, 2, 98, 16}},  {200, 20, PB_RIGHT_TO_LEFT, 0.5, {100, 2, 98, 16}},
      {20, 100, PB_BOTTOM_TO_TOP, 0.25, {2, 74, 16, 24}}, {20, 100, PB_TOP_TO_BOTTOM, 0.25, {2, 2, 16, 24}},
      {200, 20, PB_LEFT_TO_RIGHT, 1, {2, 2, 196, 16}},    {200, 20, PB_LEFT_TO_RIGHT, 0, {}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "pb" + std::to_string(n++);
    gui_progressbar *b = bar(name.c_str(), c.width, c.height);
    ASSERT_NE(b, nullptr);
    b->orientation = c.orientation;
    progressbar_set_fraction(name.c_str(), c.fraction);
    EXPECT_EQ(box_of(&b->header, FILL), c.part);
  }
}

TEST_F(ProgressBarTest, AnUnknownOrientationDrawsOnlyTheFrame) {
  gui_progressbar *b = bar("odd", 100, 20);
  b->orientation = 7;
  progressbar_set_fraction("odd", 0.5);
  EXPECT_TRUE(box_of(&b->header, FILL).empty());
  EXPECT_NE(logged().find("Bad end: unknown progress bar orientation"), std::string::npos);
}

TEST_F(ProgressBarTest, TheFractionIsClamped) {
  bar("f", 100, 20);
  struct Case {
    double given, stored;
  };
  for (const Case &c : {Case{1.7, 1}, Case{-0.2, 0}, Case{0.3, 0.3f}}) {
    progressbar_set_fraction("f", c.given);
    EXPECT_DOUBLE_EQ(progressbar_get_fraction("f"), c.stored) << c.given;
  }
  // Other names: nothing, and -1.
  EXPECT_EQ(progressbar_get_fraction("nosuch"), -1);
  EXPECT_EQ(progressbar_get_fraction("main"), -1);
  progressbar_set_fraction("main", 0.5);
  progressbar_pulse("nosuch");
  progressbar_set_text("main", "x", 1);
  progressbar_set_pulse_step("main", 0.5);
  EXPECT_EQ(name_to_pb("main"), nullptr);
}

TEST_F(ProgressBarTest, ActivityPulsesStepAndTurn) {
  struct Case {
    uint32_t orientation;
    int from;
    int to;
    uint32_t then;
  };
  // 200 wide, frame 2, step 0.1 and 5 blocks: 20 pixels a pulse, a block 40 wide.
  const Case cases[] = {
      {PB_LEFT_TO_RIGHT, 100, 120, PB_LEFT_TO_RIGHT},
      {PB_LEFT_TO_RIGHT, 150, 158, PB_RIGHT_TO_LEFT},
      {PB_RIGHT_TO_LEFT, 100, 80, PB_RIGHT_TO_LEFT},
      {PB_RIGHT_TO_LEFT, 10, 2, PB_LEFT_TO_RIGHT},
  };
  gui_progressbar *b = bar("act", 200, 20);
  EXPECT_EQ(b->block_position, 2) << "starts at the frame's thickness";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    b->orientation = c.orientation;
    b->block_position = c.from;
    progressbar_pulse("act");
    EXPECT_EQ(b->mode, PB_ACTIVITY);
    EXPECT_EQ(b->block_position, c.to);
    EXPECT_EQ(b->orientation, c.then);
    EXPECT_EQ(box_of(&b->header, FILL), (V{c.to, 2, 40, 16}));
  }
  // Vertically: the height is the length; down then up.
  gui_progressbar *v = bar("vact", 20, 100, 40);
  v->orientation = PB_TOP_TO_BOTTOM;
  v->block_position = 70;
  progressbar_pulse("vact");
  EXPECT_EQ(V({v->block_position, static_cast<int>(v->orientation)}), V({78, PB_BOTTOM_TO_TOP}));
  EXPECT_EQ(box_of(&v->header, FILL), (V{2, 78, 16, 20}));
  v->block_position = 5;
  progressbar_pulse("vact");
  EXPECT_EQ(V({v->block_position, static_cast<int>(v->orientation)}), V({2, PB_TOP_TO_BOTTOM}));
  // A set pulse step takes effect at the next pulse.
  b->orientation = PB_LEFT_TO_RIGHT;
  b->block_position = 10;
  progressbar_set_pulse_step("act", 0.25);
  progressbar_pulse("act");
  EXPECT_EQ(b->block_position, 60);
  // Back to fraction mode: the direction stays as the pulses left it.
  b->orientation = PB_RIGHT_TO_LEFT;
  progressbar_set_fraction("act", 0.5);
  EXPECT_EQ(box_of(&b->header, FILL), (V{100, 2, 98, 16}));
}

TEST_F(ProgressBarTest, TheActivityBlockDivisor) {
  struct Case {
    const char *blocks;
    int width;
    int divisor, block;
  };
  // Below 1 the divisor keeps its value: a 0 divided every pulse by zero.
  const Case cases[] = {{"200", 150, 200, 2}, {"3", 150, 3, 50}, {"0", 150, 5, 30}, {"-4", 150, 5, 30}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blocks);
    const std::string name = "blk" + std::to_string(n++);
    plist *l = settings((name + "_lst").c_str(), {{"MODE", "ACTIVITY"}, {"ACTIVITY_BLOCKS", c.blocks}});
    gui_object *o = i_open_progressbar(name.c_str(), main_screen, 10, 10, c.width, 20, -1, l);
    ASSERT_NE(o, nullptr);
    i_show(o);
    auto *b = reinterpret_cast<gui_progressbar *>(o);
    EXPECT_EQ(b->mode, PB_ACTIVITY);
    EXPECT_EQ(b->activity_blocks, c.divisor);
    progressbar_pulse(name.c_str());
    const V box = box_of(o, FILL);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[2], c.block);
  }
}

TEST_F(ProgressBarTest, TheSettingsList) {
  plist *l = settings("s_lst", {{"TEXT", "Busy"}, {"ORIENTATION", "TOP_TO_BOTTOM"}, {"PULSE_STEP", "0.5"},
                                {"ACTIVITY_BLOCKS", "4"}});
  gui_object *o = i_open_progressbar("s", main_screen, 10, 10, 100, 40, -1, l);
  ASSERT_NE(o, nullptr);
  auto *b = reinterpret_cast<gui_progressbar *>(o);
  EXPECT_EQ(V({static_cast<int>(b->mode), static_cast<int>(b->orientation), b->activity_blocks}),
            V({PB_FRACTION, PB_TOP_TO_BOTTOM, 5})) << "fraction mode takes no activity settings";
  EXPECT_FLOAT_EQ(b->pulse_step, 0.1f);
  EXPECT_STREQ(b->text, "Busy");
  EXPECT_EQ(b->attribute, get_attr_num("PROGRESSBAR", "MAIN"));
  EXPECT_EQ(b->block_attribute, get_attr_num("PROGRESSBAR", "BAR"));
  EXPECT_EQ(static_cast<long>(b->start_colour.pixel), -1);

  // Reopened: the same object, its mode kept; an unknown orientation and an empty
  // text leave theirs.
  plist *again = settings("again_lst", {{"MODE", "ACTIVITY"}, {"ORIENTATION", "DIAGONAL"}, {"TEXT", ""},
                                        {"PULSE_STEP", "0.25"}});
  EXPECT_EQ(i_open_progressbar("s", main_screen, 0, 0, 10, 10, -1, again), o);
  EXPECT_EQ(V({static_cast<int>(b->mode), static_cast<int>(b->orientation), o->width}),
            V({PB_FRACTION, PB_TOP_TO_BOTTOM, 100}));
  EXPECT_FLOAT_EQ(b->pulse_step, 0.25f);
  EXPECT_STREQ(b->text, "Busy");
  // Another object of that name is no bar.
  EXPECT_EQ(i_open_progressbar("main", main_screen, 0, 0, 10, 10, -1, again), nullptr);
}

TEST_F(ProgressBarTest, SizesOfOnePixelAreRefused) {
  EXPECT_EQ(create_progressbar("w1", main_screen, 0, 0, 1, 20, -1, PB_FRACTION), nullptr);
  EXPECT_EQ(create_progressbar("h1", main_screen, 0, 0, 20, 1, -1, PB_FRACTION), nullptr);
  EXPECT_NE(create_progressbar("w2", main_screen, 0, 0, 2, 20, -1, PB_FRACTION), nullptr);
  EXPECT_EQ(create_progressbar(nullptr, main_screen, 0, 0, 20, 20, -1, PB_FRACTION), nullptr);
  EXPECT_EQ(create_progressbar("np", nullptr, 0, 0, 20, 20, -1, PB_FRACTION), nullptr);
  // A bar made in a screen is one of its children.
  gui_object *w2 = name_to_object("w2", 0);
  bool child = false;
  for (gui_object *c = screen_first_child(main_screen); c; c = c->next_sibling) child |= c == w2;
  EXPECT_TRUE(child);
  EXPECT_EQ(w2->class_proc, progressbar_proc);
}

TEST_F(ProgressBarTest, TheTextOverTheBar) {
  gui_progressbar *narrow = bar("narrow", 40, 20), *wide = bar("wide", 200, 20, 40);
  progressbar_set_text("narrow", "MMMMMMMMMMMM", 1);
  const V spread = box_of(&narrow->header, TEXT_RED);
  ASSERT_EQ(spread.size(), 4u);
  EXPECT_EQ(spread[0], 0) << "wider than the bar: from x = 0";
  progressbar_set_text("wide", "MMMM", 1);
  const V box = box_of(&wide->header, TEXT_RED);
  ASSERT_EQ(box.size(), 4u);
  const int tw = text_width(wide->font, "MMMM", 4);
  EXPECT_EQ(box[0], (200 - tw) / 2);
  progressbar_set_text("wide", "", 1);
  EXPECT_EQ(wide->text, nullptr);
  EXPECT_TRUE(box_of(&wide->header, TEXT_RED).empty());
  progressbar_set_text("wide", "Later", 0);
  EXPECT_STREQ(wide->text, "Later");
  EXPECT_TRUE(box_of(&wide->header, TEXT_RED).empty()) << "not redrawn";
}

TEST_F(ProgressBarTest, OpeningBetweenTwoDots) {
  guitest::make_dot("d1", 2, 2);
  guitest::make_dot("d2", 20, 4);
  settings("o_lst", {{"ATTRIB", "2"}});
  ASSERT_EQ(open_progressbar("o", "main", "o_lst", "d1", "d2"), -1);
  gui_progressbar *b = name_to_pb("o");
  ASSERT_NE(b, nullptr);
  int x, y, w, h;
  ASSERT_NE(i_get_box(main_screen, nullptr, "d1", "d2", &x, &y, &w, &h), 0);
  EXPECT_EQ(V({b->header.x, b->header.y, b->header.width, b->header.height}), V({x, y, w, h}));
  EXPECT_EQ(b->attribute, rel_get_attr_num("PROGRESSBAR", 2));
  // A list not found is made empty under its name; no list at all: the defaults.
  ASSERT_EQ(open_progressbar("o2", "main", "missing_lst", "d1", "d2"), -1);
  EXPECT_NE(get_list_struct("missing_lst", 0), nullptr);
  EXPECT_EQ(name_to_pb("o2")->attribute, get_attr_num("PROGRESSBAR", "MAIN"));
  // Failures: no such screen, not a screen, no box.
  EXPECT_EQ(open_progressbar("o3", "nosuch", "", "d1", "d2"), 0);
  EXPECT_EQ(open_progressbar("o3", "main_shell", "", "d1", "d2"), 0);
  EXPECT_EQ(open_progressbar("o3", "main", "", "d1", "nodot"), 0);
  EXPECT_EQ(name_to_object("o3", 0), nullptr);
}

TEST_F(ProgressBarTest, TheClassProcedure) {
  gui_progressbar *b = bar("p", 100, 20);
  gui_object *o = &b->header;
  EXPECT_EQ(progressbar_proc(o, GM_EXPOSE, nullptr, o, 0, 0), -1);
  EXPECT_EQ(progressbar_proc(o, GM_GEOM, nullptr, o, 0, 0), -1);
  EXPECT_EQ(progressbar_proc(o, GM_HELP, nullptr, o, 0, 0), 0) << "no help shown";
  EXPECT_EQ(progressbar_proc(o, GM_IMAGE_NAME, nullptr, o, 0, 0), -1);
  EXPECT_EQ(progressbar_proc(o, GM_BUTTON, nullptr, o, 0, 0), 0);
}

// A block attribute from black to white.
class ColourProgressionTest : public ProgressBarTest {
 protected:
  const char *bar_text() const override { return "black"; }
  const char *bar_back() const override { return "#ffffff"; }
};

TEST_F(ColourProgressionTest, HalfWayFromBlackToWhiteIsTheMiddleGrey) {
  gui_object *o = i_open_progressbar("cp", main_screen, 10, 10, 200, 20, -1,
                                     settings("cp_lst", {{"COLOR_PROGRESSION", "1"}}));
  ASSERT_NE(o, nullptr);
  i_show(o);
  auto *b = reinterpret_cast<gui_progressbar *>(o);
  EXPECT_EQ(V({b->start_colour.red, b->start_colour.green, b->end_colour.red, b->end_colour.blue}),
            V({0, 0, 65535, 65535}));
  progressbar_set_fraction("cp", 0.5);
  EXPECT_EQ(box_of(o, 0x7f7f7f), (V{2, 2, 98, 16})) << "components 32767";
  progressbar_set_fraction("cp", 1);
  EXPECT_EQ(box_of(o, 0xffffff), (V{2, 2, 196, 16}));

  // Opened in activity mode it ignores the progression; in fraction mode later it
  // fills with the block attribute's back colour.
  gui_object *a = i_open_progressbar("ap", main_screen, 10, 40, 200, 20, -1,
                                     settings("ap_lst", {{"MODE", "ACTIVITY"}, {"COLOR_PROGRESSION", "1"}}));
  ASSERT_NE(a, nullptr);
  i_show(a);
  EXPECT_EQ(static_cast<long>(reinterpret_cast<gui_progressbar *>(a)->start_colour.pixel), -1);
  progressbar_set_fraction("ap", 0.5);
  EXPECT_TRUE(box_of(a, 0x7f7f7f).empty());
  EXPECT_EQ(xtest::pixel_at(input, a->window, 50, 10), 0xffffffu);
}
}  // namespace

namespace {
// A filled part with a raised relief of 2.
class RaisedBlockTest : public ProgressBarTest {
 protected:
  int bar_shadow() const override { return guitest::SHADOW_OUT_2; }
};

TEST_F(RaisedBlockTest, AnEmptyBarShowsNoRelief) {
  gui_progressbar *b = bar("empty", 200, 20);
  progressbar_set_fraction("empty", 0);
  const xtest::Image img = shot(&b->header);
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 198; ++x) ASSERT_EQ(img.at(x, y), 0xffff00u) << x << "," << y;
  // Half full: the relief around the blue inside.
  progressbar_set_fraction("empty", 0.5);
  EXPECT_EQ(box_of(&b->header, FILL), (V{4, 4, 94, 12}));
}
}  // namespace
