// Drawing primitives under Xvfb: bevels, separators, arrows, clearing and the
// mnemonic underline, read back as pixels and compared with reference images.
#include <gtest/gtest.h>

#include <string>

#include "guikit/garrow.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/glabel.h"
#include "guikit/gdraw.h"
#include "guikit/gframe.h"
#include "guikit/gmsg.h"
#include "guikit/gfont.h"
#include "guikit/gshadow.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_pixels.h"

namespace {

// Serves both as the window's background and as the sign of a pixel that no drawing has touched.
constexpr std::uint32_t WHITE = 0xffffff;

// Fixture with one 80 by 24 white window and one attribute entry, from which the tests take their
// colours and graphics contexts. The toolkit draws through dpy and the tests read the pixels back
// through the second connection, input, so each reading needs an XSync on dpy first. light and
// dark are the two relief pixels that the bevel tests compare with.
class DrawTest : public xtest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(init_color(), -1);
    ASSERT_EQ(init_attr(), -1);
    add_section("T");
    // The entry must get index 0, since the tests pass a literal 0 as their attribute.
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#808080", nullptr, 0, 0), 0);
    win = alloc_xobject(GUI_LABEL, "draw_win", sizeof(gui_label));
    ASSERT_EQ(create_window(win, root, 0, 0, 80, 24, -1, 0, nullptr), -1);
    i_show(win);
    // Setting the background does not repaint the window, so it is cleared explicitly.
    XSetWindowBackground(dpy, win->window, WHITE);
    XClearWindow(dpy, win->window);
    light = static_cast<std::uint32_t>(get_pixel(win, 0, 3));
    dark = static_cast<std::uint32_t>(get_pixel(win, 0, 4));
    // With equal pixels the bevel tests could not tell a lit side from a shaded one.
    ASSERT_NE(light, dark);
  }
  // Without the XSync, requests still buffered on dpy could be missing from what the other
  // connection reads.
  std::uint32_t at(int x, int y) {
    XSync(dpy, False);
    return xtest::pixel_at(input, win->window, x, y);
  }
  // True when nothing but the background is in the rectangle.
  bool blank(int x, int y, int w, int h) {
    XSync(dpy, False);
    xtest::Image img = xtest::grab(input, win->window, x, y, w, h);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (img.at(i, j) != WHITE) return false;
    return true;
  }
  gui_object *win = nullptr;
  std::uint32_t light = 0, dark = 0;
};

// The 10 by 10 square at 5,5 covers pixels 5 to 14. Only the top left corner is light; the two
// corners where a light side meets a dark one belong to the dark side.
TEST_F(DrawTest, RaisedBevelCorners) {
  draw_shadow(win, 5, 5, 10, 10, 0, SHADOW_OUT, 2, nullptr);
  EXPECT_EQ(at(5, 5), light);
  EXPECT_EQ(at(14, 5), dark);
  EXPECT_EQ(at(5, 14), dark);
  EXPECT_EQ(at(14, 14), dark);
  EXPECT_EQ(at(6, 6), light) << "second outline";
  EXPECT_EQ(at(7, 7), WHITE) << "two outlines only";
}

// Half of 8 is 4, so a thickness of 6 must give the same pixels as 4. Pixel 3,3 lies on the fourth
// and innermost outline.
TEST_F(DrawTest, ThicknessIsLimitedToHalfTheSides) {
  draw_shadow(win, 0, 0, 8, 8, 0, SHADOW_OUT, 6, nullptr);
  draw_shadow(win, 20, 0, 8, 8, 0, SHADOW_OUT, 4, nullptr);
  XSync(dpy, False);
  xtest::Image a = xtest::grab(input, win->window, 0, 0, 8, 8), b = xtest::grab(input, win->window, 20, 0, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << x << "," << y;
  EXPECT_NE(a.at(3, 3), WHITE) << "four outlines fill it";
}

TEST_F(DrawTest, EtchedInIsDarkThenLightOutside) {
  // Thickness 2 gives two outlines of one pixel with opposite relief: the outer one is dark at the
  // top left and light at the bottom right, the inner one the reverse.
  draw_shadow(win, 5, 5, 10, 10, 0, ETCHED_IN, 2, nullptr);
  EXPECT_EQ(at(5, 5), dark);
  EXPECT_EQ(at(5, 10), dark);
  EXPECT_EQ(at(14, 10), light);
  EXPECT_EQ(at(14, 14), light);
  EXPECT_EQ(at(6, 6), light);
  EXPECT_EQ(at(13, 10), dark);
  EXPECT_EQ(at(13, 13), dark);
}

TEST_F(DrawTest, RegionLeavesOutsidePiecesOut) {
  Region r = XCreateRegion();
  // The region covers columns 0 to 5 and the bevel columns 2 to 21, so the left side falls inside
  // it and the right side outside. The region stays the caller's and is destroyed here after the
  // call.
  XRectangle rect{0, 0, 6, 40};
  XUnionRectWithRegion(&rect, r, r);
  draw_shadow(win, 2, 2, 20, 10, 0, SHADOW_OUT, 1, r);
  XDestroyRegion(r);
  EXPECT_EQ(at(2, 6), light) << "the left side meets the region";
  EXPECT_EQ(at(21, 6), WHITE) << "the right side is outside";
}

// With no height there is no box to outline: the result is a dark row at y and a light row right
// below it, two rows in all.
TEST_F(DrawTest, ZeroHeightIsASeparator) {
  draw_shadow(win, 2, 5, 20, 0, 0, SHADOW_IN, 1, nullptr);
  EXPECT_EQ(at(10, 5), dark);
  EXPECT_EQ(at(10, 6), light);
  EXPECT_EQ(at(10, 7), WHITE);
}

TEST_F(DrawTest, BevelStylesMatchTheirReference) {
  const int styles[] = {ETCHED_IN, ETCHED_OUT, NO_SHADOW, SHADOW_IN, SHADOW_OUT};
  // Boxes of 14 pixels every 16 start at 2 and end at column 79, which just fills the window's
  // width; the circle below them takes rows 16 to 23, the last ones. A wider step would push part
  // of the picture out of the window.
  for (int i = 0; i < 5; ++i) draw_shadow(win, 2 + 16 * i, 2, 14, 14, 0, styles[i], 4, nullptr);
  draw_circle_shadow(win, 2, 16, 8, 8, 0, SHADOW_OUT, 1, nullptr);
  XSync(dpy, False);
  EXPECT_TRUE(xtest::window_matches(input, win->window, OKU_SOURCE_DIR "/guikit/tests/refs/bevels.ppm"));
}

TEST_F(DrawTest, ArrowsMatchTheirReference) {
  GC face = get_gc(win, 0, 1);
  for (int d = 1; d <= 4; ++d) draw_arrow(win, 2 + 14 * (d - 1), 2, 12, 12, 1, d, get_gc(win, 0, 5), get_gc(win, 0, 6), face);
  draw_onecolor_arrow(win, 60, 2, 8, 6, face, ARROW_UP);
  draw_onecolor_arrow(win, 70, 2, 7, 6, face, ARROW_DOWN);
  XSync(dpy, False);
  EXPECT_TRUE(xtest::window_matches(input, win->window, OKU_SOURCE_DIR "/guikit/tests/refs/arrows.ppm"));
}

TEST_F(DrawTest, ArrowSquareAndTinyRectangle) {
  GC face = get_gc(win, 0, 1);
  // The arrow is drawn in the largest centred square: side 8 in a width of 12 leaves (12 - 8) / 2
  // = 2 pixels on each side. The outermost column of the square stays empty too, so the arrow's
  // pixels lie in columns 3 to 8.
  draw_arrow(win, 0, 0, 12, 8, 0, ARROW_UP, nullptr, nullptr, face);
  EXPECT_TRUE(blank(0, 0, 3, 8)) << "the square begins 2 pixels in";
  EXPECT_TRUE(blank(9, 0, 3, 8));
  EXPECT_FALSE(blank(3, 0, 6, 8));
  // A 2 by 2 rectangle leaves no room for an arrow, and nothing is drawn.
  draw_arrow(win, 30, 0, 2, 2, 0, ARROW_UP, nullptr, nullptr, face);
  EXPECT_TRUE(blank(30, 0, 2, 2));
}

TEST_F(DrawTest, ClearBorder) {
  GC back = get_gc(win, 0, 2);
  XFillRectangle(dpy, win->window, back, 0, 0, 20, 20);
  // XClearArea takes a width of 0 to mean as far as the window's edge, so an empty border must not
  // reach it as such.
  clear_border(win, 2, 0, 0, 0, 10);
  EXPECT_EQ(at(0, 0), 0x808080u) << "width 0 clears nothing";
  // A border of 2 in a 10 by 10 square clears columns 0, 1, 8 and 9 and the same rows; the middle,
  // and what lies beyond the square, keep the grey fill.
  clear_border(win, 2, 0, 0, 10, 10);
  EXPECT_EQ(at(1, 5), WHITE);
  EXPECT_EQ(at(8, 5), WHITE);
  EXPECT_EQ(at(5, 9), WHITE);
  EXPECT_EQ(at(5, 5), 0x808080u);
  EXPECT_EQ(at(12, 5), 0x808080u);
  // This rectangle lies wholly outside the window. Pixel 14,14 is still grey from the fill and
  // would turn white if the clearing ran on to the window's edge.
  clear_area(win, -5, -5, 3, 3);
  EXPECT_EQ(at(14, 14), 0x808080u);
}

TEST_F(DrawTest, MnemonicUnderline) {
  gui_font *font = get_attr_font(win, 0);
  ASSERT_NE(font, nullptr);
  GC gc = get_gc(win, 0, 1);
  // The word has no z, so there is no letter to underline and the window stays blank.
  draw_mnemonic(win, font, gc, 'z', 2, 10, "File");
  EXPECT_TRUE(blank(0, 0, 80, 24));
  draw_mnemonic(win, font, gc, 'i', 2, 10, "File");
  int w = font->font->min_bounds.width;  // "fixed" is a fixed-width font
  int d = font->font->descent / 2;
  // The i is the second letter, so its line begins one character width after x = 2, half the
  // descent below the baseline at 10. The pixel just before it belongs to the F and stays white.
  EXPECT_EQ(at(2 + w, 10 + d), 0u);
  EXPECT_EQ(at(2 + w - 1, 10 + d), WHITE);
}

}  // namespace

namespace {
// A frame shows its item's relief; a frame of equal lines is a separator of even
// thickness.
TEST_F(DrawTest, FrameDrawsItsItem) {
  // An item's shadow field is an index into this global table, so the entries are filled in before
  // the frames are declared.
  shadow_entry[1] = {8, SHADOW_OUT, 1, 0};
  shadow_entry[2] = {8, SHADOW_IN, 1, 0};
  screen_item box{}, line{};
  box.attribute = line.attribute = 0;
  box.shadow = 1;
  box.grid_left = 0, box.grid_right = 2, box.grid_top = 0, box.grid_bottom = 2;
  box.left = 2, box.top = 2, box.right = 21, box.bottom = 11;
  line.shadow = 2;
  // Equal top and bottom grid lines make the item a separator. Its height is then 0, not the 5 - 5
  // + 1 = 1 that the inclusive pixel bounds would give, and draw_shadow draws a line for it; the
  // box has 21 - 2 + 1 = 20 columns.
  line.grid_left = 3, line.grid_right = 6, line.grid_top = 4, line.grid_bottom = 4;
  line.left = 30, line.top = 5, line.right = 49, line.bottom = 5;
  gui_object *f1 = declare_frame("frame_box", win, &box);
  gui_object *f2 = declare_frame("frame_line", win, &line);
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(f1->width, 20);
  EXPECT_EQ(f2->height, 0);
  EXPECT_EQ(f1->class_proc, frame_proc);
  i_show(f1);
  i_show(f2);
  XSync(dpy, False);
  draw_frame(f1, nullptr);
  draw_frame(f2, nullptr);
  EXPECT_EQ(at(2, 2), light);
  EXPECT_EQ(at(21, 11), dark);
  EXPECT_EQ(at(40, 5), dark) << "a sunken line: dark above";
  EXPECT_EQ(frame_proc(f1, GM_HELP, f1, f1, 0, 0), 0) << "no help";
}
}  // namespace
