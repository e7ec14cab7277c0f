// Screens with their images under Xvfb: a background image set on an opened screen
// and a nine-part background composed when the screen is resized, read as pixels.
#include <gtest/gtest.h>

#include <string>

#include "guikit/gcolor.h"
#include "guikit/gimage.h"
#include "guikit/grsc.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/tests/gui_screens.h"
#include "guikit/tests/image_samples.h"
#include "runtime/progenv.h"
#include "testsupport/x_pixels.h"

namespace {

class ScreenImageTest : public guitest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    images = tree.path("images");
    pathimage = images.data();
    dirvusk = const_cast<char *>(tree.root().c_str());
    nomapplic = const_cast<char *>("t");
    auto_image_style = PUT_IMAGE;
  }
  void TearDown() override {
    auto_image_style = REPAINT_IMAGE;
    Screens::TearDown();
  }
  xtest::Image shot(gui_object *o) {
    XSync(dpy, False);
    return xtest::grab(input, o->window);
  }
  std::string images;
};

TEST_F(ScreenImageTest, BackgroundImageFillsTheScreen) {
  gui_object *s = screen("backed", nullptr, 0, 0, 40, 30);
  ASSERT_EQ(open_screen("backed", "rootwindow", 1), -1);
  // A checkerboard of the screen's size (its shell takes the image's shape).
  std::string sky = "/* XPM */\nstatic char *p[] = {\n\"" + std::to_string(s->width) + " " + std::to_string(s->height) +
                    " 2 1\",\n\"r c #ff0000\",\n\"b c #0000ff\",\n";
  for (int y = 0; y < s->height; ++y) {
    sky += '"';
    for (int x = 0; x < s->width; ++x) sky += (x + y) % 2 ? 'b' : 'r';
    sky += y + 1 < s->height ? "\",\n" : "\"\n};\n";
  }
  tree.write("images/sky.xpm", sky);
  ASSERT_EQ(screen_background_image(s, "sky"), -1);
  ASSERT_NE(as_screen(s)->back_image, nullptr);
  EXPECT_STREQ(as_screen(s)->back_image->name, "-1x-1:sky");
  XClearWindow(dpy, s->window);
  xtest::Image got = shot(s);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) EXPECT_EQ(got.at(x, y), (x + y) % 2 ? 0x0000ffu : 0xff0000u) << x << "," << y;
  // Without background images the screen keeps none.
  use_back_image = 0;
  EXPECT_EQ(screen_background_image(s, "sky"), -1);
  EXPECT_EQ(as_screen(s)->back_image, nullptr);
  use_back_image = -1;
}

TEST_F(ScreenImageTest, NinePartBackgroundFollowsTheSize) {
  const char *names[] = {"tl", "tr", "br", "bl", "top", "right", "bottom", "left", "centre"};
  const char *colours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff",
                           "#ff00ff", "#ffffff", "#808000", "#008080"};
  gui_object *s = screen("framed", nullptr, 0, 0, 40, 40);
  ASSERT_EQ(open_screen("framed", "rootwindow", 1), -1);
  for (int i = 0; i < 9; ++i) {
    tree.write(std::string("images/") + names[i] + ".xpm", imgtest::plain_xpm(i == 4 || i == 6 ? 10 : 8, i == 5 || i == 7 ? 10 : 8,
                                                                      colours[i]));
    as_screen(s)->nine_part[i] = find_image(s, names[i], -1, -1);
    ASSERT_NE(as_screen(s)->nine_part[i], nullptr) << names[i];
  }
  // Corners 8 x 8, top and bottom 10 wide, left and right 10 high, centre 10 x 10.
  ASSERT_EQ(screen_resize(s, 100, 57, 0, 0, 0), -1);
  EXPECT_EQ(s->width, 96);
  EXPECT_EQ(s->height, 56);
  gui_image *back = as_screen(s)->back_image;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 96);
  XClearWindow(dpy, s->window);
  xtest::Image got = shot(s);
  EXPECT_EQ(got.at(0, 0), 0xff0000u);
  EXPECT_EQ(got.at(95, 0), 0x00ff00u);
  EXPECT_EQ(got.at(95, 55), 0x0000ffu);
  EXPECT_EQ(got.at(0, 55), 0xffff00u);
  EXPECT_EQ(got.at(40, 0), 0x00ffffu);
  EXPECT_EQ(got.at(95, 30), 0xff00ffu);
  EXPECT_EQ(got.at(40, 55), 0xffffffu);
  EXPECT_EQ(got.at(0, 30), 0x808000u);
  EXPECT_EQ(got.at(40, 30), 0x008080u);
  // Resizing within the same tiles keeps the composed picture.
  Pixmap before = back->pixmap;
  ASSERT_EQ(screen_resize(s, 97, 59, 0, 0, 0), -1);
  EXPECT_EQ(back->pixmap, before);
  EXPECT_EQ(s->width, 96);
}
// A resource file's BACKG line names nine files; creating the screen finds the
// images and lets the reader's records go (the leak check of the sanitizer run
// fails this case otherwise).
TEST_F(ScreenImageTest, ReadBackgroundBecomesTheFoundImages) {
  const char *names[] = {"centre", "tl", "tr", "br", "bl", "top", "right", "bottom", "left"};
  for (const char *name : names) tree.write(std::string("images/") + name + ".xpm", imgtest::plain_xpm(8, 8, "#008080"));
  ASSERT_EQ(init_rsc(), -1);
  const std::string rsc =
      tree.write("b.rsc", "SCREEN { NAME read_back POSITION 0 0 9 4 BACKG centre tl tr br bl top right bottom left }\n");
  ASSERT_EQ(read_rsc_file(rsc.c_str(), 0), -1);
  ASSERT_EQ(open_screen("read_back", "rootwindow", 1), -1);
  gui_screen *s = as_screen(name_to_object("read_back", 0));
  ASSERT_NE(s, nullptr);
  for (gui_image *piece : s->nine_part) {
    ASSERT_NE(piece, nullptr);
    EXPECT_NE(piece->name, nullptr) << "a cached image, not the reader's record";
  }
  ASSERT_NE(s->back_image, nullptr);
  EXPECT_STREQ(s->back_image->name, "read_back_back9");
}
}  // namespace
