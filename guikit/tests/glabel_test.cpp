// Labels under Xvfb: the colours of the window over a framed screen, the centred
// line, several lines as a block, a final line feed, the text kept until the first
// exposure, the frame of an empty label, the grid geometry and the class procedure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gfont.h"
#include "guikit/glabel.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/tests/gui_widgets.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::BLACK;
using guitest::RED;
using guitest::WHITE;
using V = std::vector<int>;

// Most cases here open a screen first and then put labels on it. The label() helper shows and
// redraws at once, so a shot() after it reads drawn pixels without waiting for an exposure.
class LabelTest : public guitest::Widgets {
 protected:
  // An opened screen holding a red frame from (10, 10) to (109, 69).
  gui_object *framed() {
    // The frame record is built by hand: calloc clears the fields not named below, while the four
    // grid fields need -1, because the position is given in pixels by left, top, right and bottom.
    gui_object *s = screen("s", nullptr, 0, 0, 200, 100);
    auto *frame = static_cast<screen_item *>(std::calloc(1, sizeof(screen_item)));
    frame->kind = ITEM_FRAME;
    frame->attribute = static_cast<int16_t>(attr("TEXT", "REDBACK"));
    frame->shadow = guitest::SHADOW_IN_2;
    frame->left = frame->top = 10;
    frame->right = 109;
    frame->bottom = 69;
    frame->grid_left = frame->grid_top = frame->grid_right = frame->grid_bottom = -1;
    // The item must hang on the screen before open_screen. A label on this screen is then created
    // with the frame already under it.
    as_screen(s)->items = frame;
    // The toolkit answers -1 for success and 0 for failure. EXPECT is used because the ASSERT
    // macros return without a value and cannot stand in a function that returns a pointer.
    EXPECT_EQ(open_screen("s", "rootwindow", 1), -1);
    return s;
  }
  // Without a parent the label is only declared and given its text. Showing and drawing need a
  // window, so they are left out in that case.
  gui_object *label(const char *name, gui_object *parent, int x, int y, int w, int h, int a, const char *text) {
    gui_object *l = declare_label(name, parent, x, y, w, h, a);
    EXPECT_NE(l, nullptr) << name;
    if (!l) return nullptr;
    i_change_labelcont(l, text);
    if (parent) {
      i_show(l);
      redraw(l, -1, -1, -1, -1);
    }
    return l;
  }
};

// The first two labels lie inside the frame (x from 20 to 99, y from 20 to 39), the third begins
// at x 140, past the frame's right edge at 109. None has a text, so the point (20, 10), the middle
// of each 40 x 20 label, shows the plain background.
TEST_F(LabelTest, OwnBackColourKeptElseTheScreenAreasUnderIt) {
  gui_object *s = framed();
  gui_object *opaque = label("opaque", s, 20, 20, 40, 20, attr("TEXT", "MAIN"), nullptr);
  gui_object *clear = label("clear", s, 60, 20, 40, 20, attr("TEXT", "CLEAR"), nullptr);
  gui_object *outside = label("outside", s, 140, 20, 40, 20, attr("TEXT", "CLEAR"), nullptr);
  // A screen_attribute of -1 means that the label's own back colour is used. Otherwise it holds
  // the attribute of the frame or screen found beneath the label.
  EXPECT_EQ(as_label(opaque)->screen_attribute, -1);
  EXPECT_EQ(as_label(clear)->screen_attribute, attr("TEXT", "REDBACK"));
  EXPECT_EQ(as_label(outside)->screen_attribute, as_screen(s)->attribute);
  EXPECT_EQ(shot(opaque).at(20, 10), WHITE);
  EXPECT_EQ(shot(clear).at(20, 10), RED);
  EXPECT_EQ(shot(outside).at(20, 10), guitest::SCREEN_BACK);
}

TEST_F(LabelTest, DefaultsOfADeclaredLabel) {
  // The attribute -1 asks for the default, which the next check expects to be TEXT on MAIN. With
  // no parent there is no window, hence the null display below.
  gui_object *l = declare_label("d", nullptr, 1, 2, 30, 40, -1);
  ASSERT_NE(l, nullptr);
  gui_label *r = as_label(l);
  EXPECT_EQ(V({r->attribute, r->baseline, r->alignment, r->grid_x, r->grid_y, r->grid_width}),
            V({attr("TEXT", "MAIN"), -1, LABEL_CENTER, 0, 0, 0}));
  EXPECT_EQ(r->shadow, guitest::SHADOW_IN_2);
  EXPECT_EQ(l->display, nullptr);
  EXPECT_EQ(i_get_labelcont(l), nullptr);
  i_change_labelcont(l, "");
  EXPECT_EQ(i_get_labelcont(l), nullptr) << "an empty text counts as none";
  EXPECT_EQ(declare_label(nullptr, nullptr, 0, 0, 1, 1, -1), nullptr);
}

TEST_F(LabelTest, OneLineCentredAndAFinalLineFeedOpensNoLine) {
  gui_object *s = screen("s", nullptr, 0, 0, 300, 100);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  gui_object *one = label("one", s, 10, 10, 80, 40, -1, "Ab");
  gui_object *fed = label("fed", s, 100, 10, 80, 40, -1, "Ab\n");
  xtest::Image a = shot(one), b = shot(fed);
  EXPECT_TRUE(xtest::matches_reference(a, ref("label_centred.ppm")));
  EXPECT_EQ(a.rgb, b.rgb) << "\"Ab\\n\" draws as \"Ab\"";
  // Centred: the same space above the ink of "A" as between its baseline and the
  // bottom less the descent.
  gui_font *f = as_label(one)->font;
  // For example, an ascent of 11 and a descent of 2 give a line of 13, a top at (40 - 13) / 2 = 13
  // and a baseline at 24, so the last ink row is 23.
  const int line = f->font->ascent + f->font->descent, baseline = (40 - line) / 2 + f->font->ascent;
  // The bounds 3 and 77 keep the dark edges of the label's frame out of the search for ink.
  auto [top, bottom] = rows_of(a, BLACK, 3, 77);
  EXPECT_EQ(bottom, baseline - 1) << "\"Ab\" has no descent: its last ink row is above the baseline";
  EXPECT_GT(top, 2);
}

TEST_F(LabelTest, SeveralLinesAreCentredAsABlock) {
  gui_object *s = screen("s", nullptr, 0, 0, 300, 120);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  gui_object *lines = label("lines", s, 10, 10, 80, 80, -1, "ab\n\ncd");
  xtest::Image got = shot(lines);
  EXPECT_TRUE(xtest::matches_reference(got, ref("label_lines.ppm")));
  gui_font *f = as_label(lines)->font;
  // With a line height of 13 the block takes 39 of the 80 rows and starts at 20; its bands are
  // rows 20 to 32, 33 to 45 and 46 to 58.
  const int lh = f->font->ascent + f->font->descent, top = (80 - 3 * lh) / 2;
  // "ab", an empty line, "cd": each in its own band of one line height.
  auto ink = [&](int from, int to) {
    // The upper bound is exclusive, so neighbouring bands share no row, and columns 4 to 75 leave
    // out the frame at both sides.
    for (int y = from; y < to; ++y)
      for (int x = 4; x < 76; ++x)
        if (got.at(x, y) == BLACK) return true;
    return false;
  };
  EXPECT_TRUE(ink(top, top + lh));
  EXPECT_FALSE(ink(top + lh, top + 2 * lh)) << "the empty line";
  EXPECT_TRUE(ink(top + 2 * lh, top + 3 * lh));
  // The search starts at row 2 and the one below ends before row 78, as the two outermost rows at
  // each edge belong to the frame.
  EXPECT_FALSE(ink(2, top)) << "nothing above the block";
  EXPECT_FALSE(ink(top + 3 * lh, 78)) << "nothing below it";
}

TEST_F(LabelTest, AlignmentPlacesEachLine) {
  gui_object *s = screen("s", nullptr, 0, 0, 300, 100);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  struct Case {
    uint16_t alignment;
    int x;
  };
  const int t = 2;
  // The text is 12 pixels wide in a label of 80, so it starts at 2 + 2 = 4, at 80 - 12 - 2 - 4 =
  // 62 and at 68 / 2 = 34.
  for (const Case &c : {Case{LABEL_LEFT, t + 2}, Case{LABEL_RIGHT, 80 - 12 - t - 4}, Case{LABEL_CENTER, (80 - 12) / 2}}) {
    SCOPED_TRACE(c.alignment);
    std::string name = "al" + std::to_string(c.alignment);
    gui_object *l = declare_label(name.c_str(), s, 10, 10, 80, 30, -1);
    ASSERT_NE(l, nullptr);
    // The alignment has to be set before the redraw below, which places the line by it.
    as_label(l)->alignment = c.alignment;
    i_change_labelcont(l, "||");  // 6 pixels each in "fixed", their ink in the middle column
    i_show(l);
    redraw(l, -1, -1, -1, -1);
    // The ink lies 2 pixels into the first character, so the columns found are 6, 64 and 36.
    EXPECT_EQ(first_column(shot(l), BLACK, 5, 25, t + 1, 80 - t - 1), c.x + 2);
  }
}

TEST_F(LabelTest, ATextSetBeforeTheWindowShowsAtTheFirstExposure) {
  gui_object *s = screen("s", nullptr, 0, 0, 300, 100);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  // The label() helper is avoided here because it redraws by itself; this label must get its text
  // on the screen through the exposure alone.
  gui_object *early = declare_label("early", nullptr, 10, 10, 80, 40, -1);
  ASSERT_NE(early, nullptr);
  i_change_labelcont(early, "Ab");
  EXPECT_STREQ(i_get_labelcont(early), "Ab");
  ASSERT_EQ(create_label(early, s), -1);
  i_show(early);
  // Either sign will do: the exposure message seen by the class procedure, or a pixel in the
  // middle that is no longer white.
  ASSERT_TRUE(run_until([&] { return saw("early.class", GM_EXPOSE) || shot(early).at(40, 20) != WHITE; }));
  gui_object *late = label("late", s, 100, 10, 80, 40, -1, "Ab");
  EXPECT_EQ(shot(early).rgb, shot(late).rgb);
}

TEST_F(LabelTest, AnEmptyLabelDrawsOnlyItsFrame) {
  gui_object *s = screen("s", nullptr, 0, 0, 300, 100);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  gui_object *empty = label("empty", s, 10, 10, 40, 20, -1, nullptr);
  gui_object *was = label("was", s, 60, 10, 40, 20, -1, "xx");
  // No redraw follows: the change of text has to clear the old "xx" by itself.
  i_change_labelcont(was, nullptr);
  xtest::Image e = shot(empty);
  EXPECT_EQ(e.rgb, shot(was).rgb) << "changing the text clears the inside";
  EXPECT_NE(e.at(0, 0), WHITE) << "the frame";
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 38; ++x) ASSERT_EQ(e.at(x, y), WHITE) << x << "," << y;
}

TEST_F(LabelTest, GridGeometry) {
  gui_object *s = screen("s", nullptr, 0, 0, 300, 200);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  gui_object *l = declare_label("g", nullptr, 0, 0, 0, 0, -1);
  gui_label *r = as_label(l);
  r->grid_x = 2;
  r->grid_y = 3;
  r->grid_width = 10;
  as_screen(s)->border = 2;
  // Size and position were declared as 0, and the label has no window yet; the call fills them in
  // from the grid fields and the font.
  calc_label_geom(l, s);
  gui_font *f = r->font;
  ASSERT_NE(f, nullptr);
  int gx, gy;
  calc_geom(2, 4, as_screen(s)->factors, &gx, &gy);
  int line = f->font->ascent + f->font->descent;
  // An odd line height is rounded up to an even one: 13 becomes 14, which makes the label 18 high.
  line += line % 2;
  EXPECT_EQ(V({l->x, l->y, l->width, l->height, r->baseline}),
            V({gx + 2, gy - f->font->ascent - 2 + 2, calc_width(10), line + 4, f->font->ascent + 2}));
}

TEST_F(LabelTest, TheClassProcedure) {
  gui_object *s = screen("s", nullptr, 0, 0, 100, 50);
  ASSERT_EQ(open_screen("s", "rootwindow", 1), -1);
  gui_object *l = declare_label("p", s, 0, 0, 20, 10, -1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->class_proc, label_proc);
  // The class procedure answers -1 for a message it handled and 0 for one it leaves alone.
  EXPECT_EQ(label_proc(l, GM_IMAGE_NAME, nullptr, l, 0, 0), -1);
  EXPECT_EQ(label_proc(l, GM_HELP, nullptr, l, 0, 0), 0) << "no help is shown yet";
  EXPECT_EQ(label_proc(l, GM_TIMER, nullptr, l, 0, 0), 0);
  EXPECT_EQ(create_label(l, nullptr), 0);
}
}  // namespace
