// Image objects and X images under Xvfb: cache keys, the search along the image
// path, use counts, drawing through masks and the half-tone, backgrounds and
// shapes, the missing-image log, pixel allocation on colour and one-bit screens,
// the writers against the X library's own, and nine-part backgrounds.
#include <gtest/gtest.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/gscreen_look.h"
#include "guikit/gimage.h"
#include "guikit/gil_bmp.h"
#include "guikit/gil_ico.h"
#include "guikit/gil_image.h"
#include "guikit/gil_xbm.h"
#include "guikit/gmenu.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/image_samples.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/x_pixels.h"

namespace {
// Loads image files through find_image, draws them into windows and reads the pixels back from the
// X server. ImageTest prepares each case: a scratch tree with the path one:two, the log, the
// colours and a window painted GREY, so a pixel that stays GREY was transparent. Tests write a
// file below one or two, ask for it by name, and compare the object's cache name, the drawn pixels
// or the missing-image log. Several switches are process-wide variables, set in SetUp or put back
// by the test that changes them. Later cases call the pixel, shifter and nine-part functions
// directly.
constexpr uint32_t GREY = 0x808080;

// A 4 x 2 XPM: red, green, blue, a transparent pixel; yellow, cyan, magenta, white.
const char *const kPicture =
    "/* XPM */\nstatic char *p[] = {\n\"4 2 8 1\",\n\"r c #ff0000\",\n\"g c #00ff00\",\n\"b c #0000ff\",\n"
    "\". c none\",\n\"y c #ffff00\",\n\"c c #00ffff\",\n\"m c #ff00ff\",\n\"w c #ffffff\",\n\"rgb.\",\n\"ycmw\"\n};\n";

// The display depth goes to GuiTest, so a derived fixture repeats the same set-up on a different
// screen. The members tree and path must live as long as a test runs, because global pointers
// refer to them.
class ImageTest : public xtest::GuiTest {
 protected:
  explicit ImageTest(int depth = 24) : GuiTest(320, 200, depth) {}
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(guitest::start_log(tree, 80));
    ASSERT_EQ(init_color(), -1);
    dirvusk = const_cast<char *>(tree.root().c_str());
    nomapplic = const_cast<char *>("xt");
    path = tree.path("one") + ":" + tree.path("two");
    // Points into path's own buffer, so path must not be changed afterwards.
    pathimage = path.data();
    // In this mode the cache key is size and name; the recolouring modes put the requester's name
    // there instead.
    Ggil_change_image = PUT_IMAGE;
    one_depth_mode = 0;
    gui_warn_ifnotexist = -1;
    win = window("img_win", GUI_LABEL);
  }
  gui_object *window(const char *name, uint32_t type, int w = 64, int h = 32) {
    gui_object *o = alloc_xobject(type, name, sizeof(gui_object));
    EXPECT_EQ(create_window(o, root, 0, 0, w, h, -1, 0, nullptr), -1);
    i_show(o);
    // A new background is not painted by itself; the clear that follows fills the window with it.
    XSetWindowBackground(dpy, o->window, grey_pixel());
    XClearWindow(dpy, o->window);
    return o;
  }
  // 0x8080 is 0x80 stretched to X's 16-bit channels. The server answers with the pixel value that
  // shows this colour or the nearest it has.
  unsigned long grey_pixel() {
    XColor c{};
    c.red = c.green = c.blue = 0x8080;
    XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    return c.pixel;
  }
  std::string file(const std::string &rel, const std::string &bytes) { return tree.write(rel, bytes); }
  xtest::Image shot(gui_object *o, int w, int h) {
    // The grab goes through input, not dpy, so requests still queued on dpy have to be sent and
    // carried out first.
    XSync(dpy, False);
    return xtest::grab(input, o->window, 0, 0, w, h);
  }
  std::string missing() { return tree.read("log/xt.mis"); }

  testsupport::ProductTree tree;
  std::string path;
  gui_object *win = nullptr;
};

// A 16 x 16 icon of 16 colours, colour i in column i; with the mask, its top-left
// pixel is transparent.
std::string column_icon(bool masked) {
  using imgtest::le16;
  using imgtest::le32;
  std::string s;
  le16(s, 0);
  le16(s, 1);
  le16(s, 1);
  // 16 x 16 pixels and 16 colours; the explicit length keeps the zero byte, at which a plain C
  // string would end.
  s += std::string("\x10\x10\x10\0", 4);
  le16(s, 1);
  le16(s, 4);
  // Bytes of the picture: 40 of header, 64 of palette (16 x 4), 128 of pixels (16 rows of 8) and
  // 64 of mask (16 rows of 4), 296 in all. It starts at 22, behind 6 bytes of file header and 16
  // of directory entry.
  le32(s, 40 + 64 + 128 + 64);
  le32(s, 22);
  le32(s, 40);
  le32(s, 16);
  // Height 32 counts the 16 colour rows and the 16 mask rows.
  le32(s, 32);
  le16(s, 1);
  le16(s, 4);
  s.append(24, '\0');
  // Colour 0 is 0x0f0d0b and colour 15 is 0xf0d0b0; no channel carries into the next, and none of
  // the colours is pure black, which would be drawn transparent.
  for (uint32_t i = 0; i < 16; ++i) le32(s, (i + 1) * 0x0f0d0b);
  // Each byte holds two pixels, the left one in the high half: x = 3 gives 0x67, columns 6 and 7.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) s += static_cast<char>((2 * x) << 4 | (2 * x + 1));
  s.append(60, '\0');  // mask rows from the bottom: the last is the top row
  s += masked ? std::string("\x80\0\0\0", 4) : std::string(4, '\0');
  return s;
}

// Depth 8 gives a map of 256 colour cells, so cells are shared and counted in pixel_usage.
class Image8Test : public ImageTest {
 protected:
  Image8Test() : ImageTest(8) {}
};

TEST_F(ImageTest, CacheKeysAndUseCounts) {
  file("one/logo.xpm", kPicture);
  // 33 x 17 and the later 32 x 16 come to the same key, 32x16:logo, so the second call returns the
  // first object and adds a use.
  gui_image *a = find_image(win, "logo", 33, 17);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->name, "32x16:logo");
  EXPECT_EQ(a->use_count, 1);
  EXPECT_EQ(find_image(win, "logo", 32, 16), a);
  EXPECT_EQ(a->use_count, 2);
  free_image(a);
  EXPECT_EQ(a->use_count, 1) << "found twice, freed once";
  // -1 x -1 asks for the file's own size and makes a separate object beside the scaled one.
  gui_image *own = find_image(win, "logo", -1, -1);
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->name, "-1x-1:logo");
  EXPECT_NE(own, a);
  EXPECT_EQ(own->width, 4);
  EXPECT_EQ(own->height, 2);
  EXPECT_EQ(own->format, uint32_t(GIL_XPM));
  free_image(own);
  // Looking the name up, not reading own, tests the release: own may point to freed memory by now.
  EXPECT_EQ(name_to_object("-1x-1:logo", 0), nullptr) << "the last use frees the object";
  free_image(nullptr);
}

TEST_F(ImageTest, RecolouringModesKeyByRequester) {
  file("one/back.xpm", kPicture);
  gui_object *s1 = window("scr1", GUI_SCREEN), *s2 = window("scr2", GUI_SCREEN);
  for (int mode : {REPAINT_IMAGE, CHANGE_ONE_COLOR}) {
    Ggil_change_image = mode;
    gui_image *a = find_image(s1, "back", -1, -1), *b = find_image(s2, "back", -1, -1);
    Ggil_change_image = PUT_IMAGE;
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->name, "scr1:back");
    EXPECT_STREQ(b->name, "scr2:back");
    free_image(a);
    free_image(b);
  }
}

// logo.ico would win if extensions were tried first, since ico heads the table, but a match in one
// comes before a match in two. Empty files will do, as only their names are looked up.
TEST_F(ImageTest, SearchTakesDirectoriesBeforeExtensions) {
  file("two/logo.ico", "");
  file("one/logo.rgb", "");
  file("one/logo.xbm", "");
  char found[EXPAND_BUFSIZE];
  ASSERT_EQ(expand_filename("logo", found, pathimage, ext_tab), 0);
  EXPECT_EQ(std::string(found), tree.path("one/logo.xbm")) << "xbm comes before rgb in the table";
  std::vector<std::string> order;
  for (const ext_entry *e = ext_tab; e->ext; ++e) order.push_back(e->ext);
  EXPECT_EQ(order, (std::vector<std::string>{"ico", "ICO", "bmp", "BMP", "xpm", "pm", "xbm", "bm", "rgb"}));
  // The part after the last dot decides, and its case must match the table: Xpm and PM have no
  // entry and give 0.
  EXPECT_EQ(get_file_type("a.b.xpm"), GIL_XPM);
  EXPECT_EQ(get_file_type("a.Xpm"), 0);
  EXPECT_EQ(get_file_type("a.PM"), 0);
  EXPECT_EQ(get_file_type("noext"), 0);
  EXPECT_EQ(get_file_type("x.rgb"), GIL_SGIRGB);
}

// The name with its extension leads to an existing file, yet type 0 gives no reader, so the result
// is null and the image is logged as missing like one that is not there.
TEST_F(ImageTest, UnknownExtensionIsFoundButNotLoaded) {
  file("one/pic.Xpm", kPicture);
  gui_object *ok = window("ok", GUI_BUTTON);
  EXPECT_EQ(find_image(ok, "pic.Xpm", -1, -1), nullptr);
  EXPECT_EQ(find_image(ok, "x", -1, -1), nullptr);
  EXPECT_EQ(missing(),
            "Image `pic.Xpm' requested by a BUTTON called 'ok' is missing\n"
            "Image `x' requested by a BUTTON called 'ok' is missing\n");
  EXPECT_NE(guitest::logged(tree).find("Bad end: Can't load image 'x'"), std::string::npos);
}

TEST_F(ImageTest, MissingImageLogFollowsTheSwitch) {
  gui_warn_ifnotexist = 0;
  EXPECT_EQ(find_image(win, "nothing", -1, -1), nullptr);
  EXPECT_EQ(missing(), "");
  gui_warn_ifnotexist = -1;
  find_image(win, "nothing", -1, -1);
  EXPECT_NE(missing(), "");
  EXPECT_EQ(init_image(), -1);
  EXPECT_NE(missing(), "") << "kept while reporting is on";
  struct stat st;
  ASSERT_EQ(stat(tree.path("log/xt.mis").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  gui_warn_ifnotexist = 0;
  init_image();
  EXPECT_EQ(missing(), "") << "removed while it is off";
  // A menu window that shows a description names the description (the menus set
  // the hook at their start-up); one that shows none names itself.
  gui_warn_ifnotexist = -1;
  ASSERT_EQ(init_menus(), -1);
  gui_object *menu = alloc_object(GUI_MENU_PANE, "file_menu", sizeof(gui_menu_pane));
  ASSERT_NE(menu, nullptr);
  gui_object *mw = create_menu_id("menu_win", root, -1, nullptr);
  ASSERT_NE(mw, nullptr);
  add_missing_image(mw, "before");
  as_menu_window(mw)->pane = as_menu_pane(menu);
  add_missing_image(mw, "open");
  as_menu_window(mw)->pane = nullptr;
  // The hook set by init_menus is a process-wide pointer, so it is cleared for the cases that
  // follow.
  missing_image_menu_of = nullptr;
  EXPECT_EQ(missing(),
            "Image `before' requested by a MENU_WINDOW called 'menu_win' is missing\n"
            "Image `open' requested by a MENU_PANE called 'file_menu' is missing\n");
}

TEST_F(ImageTest, CachedImageRestoresItsBaseColour) {
  file("one/a.xpm", kPicture);
  file("one/b.xpm", "/* XPM */\nstatic char *p[] = {\n\"1 1 1 1\",\n\"x c #204060\",\n\"x\"\n};\n");
  use_base_color = 1;
  gui_image *a = find_image(win, "a", -1, -1);
  XColor base_a = Ggil_base_color;
  gui_image *b = find_image(win, "b", -1, -1);
  use_base_color = 0;
  ASSERT_TRUE(a && b);
  // Grey 0x40 is the average; only blue lies above it, by 0x20.
  EXPECT_EQ(Ggil_base_color.red, 0x4000);
  EXPECT_EQ(Ggil_base_color.green, 0x4000);
  EXPECT_EQ(Ggil_base_color.blue, 0x6000);
  // Found in the cache, with use_base_color off: nothing is loaded, yet the global goes back to
  // a's colour.
  EXPECT_EQ(find_image(win, "a", -1, -1), a);
  EXPECT_EQ(Ggil_base_color.red, base_a.red);
  EXPECT_EQ(Ggil_base_color.green, base_a.green);
  EXPECT_EQ(Ggil_base_color.blue, base_a.blue);
}

TEST_F(ImageTest, InsensitiveDrawShowsTheHalfToneOnce) {
  file("one/w.xpm", "/* XPM */\nstatic char *p[] = {\n\"4 4 1 1\",\n\"x c #ff0000\",\n\"xxxx\",\n\"xxxx\",\n"
                    "\"xxxx\",\n\"xxxx\"\n};\n");
  gui_image *img = find_image(win, "w", -1, -1);
  ASSERT_NE(img, nullptr);
  GC gc = XCreateGC(dpy, win->window, 0, nullptr);
  // draw_image takes the flag as an order for one drawing and clears it, so the second draw at x =
  // 8 is solid.
  img->insensitive = 1;
  draw_image(win, img, gc, 0, 0);
  EXPECT_EQ(img->insensitive, 0u);
  draw_image(win, img, gc, 8, 0);
  xtest::Image got = shot(win, 12, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // The half-tone lets every other pixel through: (0, 0) is red, (1, 0) keeps the window's
      // grey.
      EXPECT_EQ(got.at(x, y), (x + y) % 2 ? GREY : 0xff0000u) << x << "," << y;
      EXPECT_EQ(got.at(8 + x, y), 0xff0000u);
    }
  XFreeGC(dpy, gc);
}

TEST_F(ImageTest, XbmFileAndBuiltInBitmaps) {
  // 0x05 has bits 0 and 2, 0x02 has bit 1; the lowest bit is the leftmost pixel, so the rows are
  // x.x and .x.
  file("one/shape.xbm", "#define s_width 3\n#define s_height 2\nstatic unsigned char s_bits[] = {\n   0x05, 0x02};\n");
  gui_image *img = find_image(win, "shape", -1, -1);
  ASSERT_NE(img, nullptr);
  EXPECT_STREQ(img->name, "-1x-1:shape");
  EXPECT_EQ(img->pixmap, 0u);
  EXPECT_EQ(img->width, 3);
  GC gc = XCreateGC(dpy, win->window, 0, nullptr);
  // Without a pixmap the picture has no colours of its own: set bits take the GC's foreground.
  XSetForeground(dpy, gc, BlackPixel(dpy, DefaultScreen(dpy)));
  draw_image(win, img, gc, 0, 0);
  xtest::Image got = shot(win, 3, 2);
  EXPECT_EQ(got.at(0, 0), 0u);
  EXPECT_EQ(got.at(1, 0), GREY);
  EXPECT_EQ(got.at(2, 0), 0u);
  EXPECT_EQ(got.at(1, 1), 0u);
  XFreeGC(dpy, gc);
  gui_image *s1 = make_image_from_bitmap(win, 0, for_50_bits.bits, for_50_bits.name, 4, 4);
  gui_image *s2 = make_image_from_bitmap(win, 0, for_50_bits.bits, for_50_bits.name, 4, 4);
  ASSERT_TRUE(s1 && s2);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(std::string(s1->name).substr(0, 6), "-1x-1_");
  EXPECT_NE(std::string(s1->name).find(":Compiled: for_50_bits"), std::string::npos);
  EXPECT_EQ(std::vector<int>(for_50_bits.bits, for_50_bits.bits + 4), (std::vector<int>{0x05, 0x0a, 0x05, 0x0a}));
  struct {
    const gil_bitmap &b;
    int w, h;
  } signs[] = {{info_bits, 25, 26}, {askok_bits, 26, 26}, {error_bits, 26, 26}};
  for (auto &s : signs) {
    EXPECT_EQ(s.b.width, s.w);
    EXPECT_EQ(s.b.height, s.h);
    int set = 0;
    for (int i = 0; i < (s.w + 7) / 8 * s.h; ++i) set += __builtin_popcount(s.b.bits[i]);
    EXPECT_GT(set, 40) << s.b.name;
  }
}

TEST_F(ImageTest, BackgroundAndShapeOfAShell) {
  file("one/round.xpm", "/* XPM */\nstatic char *p[] = {\n\"4 4 2 1\",\n\"x c #ff0000\",\n\". c none\",\n"
                        "\".xx.\",\n\"xxxx\",\n\"xxxx\",\n\".xx.\"\n};\n");
  gui_object *shell = window("shell", GUI_SHELL, 4, 4);
  gui_image *img = find_image(shell, "round", -1, -1);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(set_back_image(shell, img), -1);
  XClearWindow(dpy, shell->window);
  int count = 0, order = 0;
  XSync(dpy, False);
  // The server lists the shape as rectangles in no fixed number, so their areas are added: 16
  // pixels less 4 clear corners is 12.
  XRectangle *r = XShapeGetRectangles(dpy, shell->window, ShapeBounding, &count, &order);
  int area = 0;
  for (int i = 0; i < count; ++i) area += r[i].width * r[i].height;
  XFree(r);
  EXPECT_EQ(area, 12) << "the mask's opaque pixels";
  EXPECT_EQ(shot(shell, 2, 2).at(1, 1), 0xff0000u);
  gui_object *label = window("plain", GUI_LABEL, 4, 4);
  set_back_image(label, img);
  XSync(dpy, False);
  r = XShapeGetRectangles(dpy, label->window, ShapeBounding, &count, &order);
  XFree(r);
  EXPECT_EQ(count, 1) << "a label is not shaped";
}

TEST_F(ImageTest, NoneWithCapitalNIsWhiteAndPureBlackIsTransparent) {
  file("one/n.xpm", "/* XPM */\nstatic char *p[] = {\n\"3 1 3 1\",\n\"a c None\",\n\"b c none\",\n\"k c #000000\",\n"
                    "\"abk\"\n};\n");
  gui_image *img = find_image(win, "n", -1, -1);
  ASSERT_NE(img, nullptr);
  GC gc = XCreateGC(dpy, win->window, 0, nullptr);
  draw_image(win, img, gc, 0, 0);
  xtest::Image got = shot(win, 3, 1);
  EXPECT_EQ(got.at(0, 0), 0xffffffu);
  EXPECT_EQ(got.at(1, 0), GREY);
  EXPECT_EQ(got.at(2, 0), GREY);
  XFreeGC(dpy, gc);
}

TEST_F(ImageTest, OneBitRules) {
  // Applies the one-bit rules while the display keeps its 24 bits, so the result can still be read
  // as colours.
  one_depth_mode = 1;
  // One colour: its grey is the average, not above it, so it is black.
  file("one/dark.xpm", "/* XPM */\nstatic char *p[] = {\n\"2 1 1 1\",\n\"x c #e0e0e0\",\n\"xx\"\n};\n");
  // A BMP palette entry (0, 0, 0) stays black here.
  std::string bmp = "BM";
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  auto le16 = [&](uint32_t v) {
    for (int i = 0; i < 2; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  // File size 66: 14 of file header, 40 of picture header, 8 of palette, 4 for the one row. The
  // pixels start at 62, the same sum without the row.
  le32(14 + 40 + 8 + 4);
  le32(0);
  le32(14 + 40 + 8);
  le32(40);
  le32(2);
  le32(1);
  le16(1);
  le16(1);
  bmp.append(24, '\0');
  bmp += std::string("\0\0\0\0\xff\xff\xff\0", 8);
  bmp += std::string("\x40\0\0\0", 4);  // black, then white
  file("one/bw.bmp", bmp);
  gui_image *dark = find_image(win, "dark", -1, -1), *bw = find_image(win, "bw", -1, -1);
  one_depth_mode = 0;
  ASSERT_TRUE(dark && bw);
  GC gc = XCreateGC(dpy, win->window, 0, nullptr);
  draw_image(win, dark, gc, 0, 0);
  draw_image(win, bw, gc, 4, 0);
  xtest::Image got = shot(win, 6, 1);
  EXPECT_EQ(got.at(0, 0), 0u);
  EXPECT_EQ(got.at(1, 0), 0u);
  EXPECT_EQ(got.at(4, 0), 0u) << "black stays black on one bit";
  EXPECT_EQ(got.at(5, 0), 0xffffffu);
  // On the colour screen the same file shows the black entry transparent.
  gui_image *colour = load_image(win, "bw", 0, 0);
  ASSERT_NE(colour, nullptr);
  draw_image(win, colour, gc, 8, 0);
  got = shot(win, 10, 1);
  EXPECT_EQ(got.at(8, 0), GREY);
  EXPECT_EQ(got.at(9, 0), 0xffffffu);
  XFreeGC(dpy, gc);
}

TEST_F(ImageTest, AttributeBackNamedByAnImage) {
  file("one/wood.xpm", "/* XPM */\nstatic char *p[] = {\n\"2 2 2 1\",\n\"a c #204060\",\n\"b c #ff0000\",\n"
                       "\"aa\",\n\"ab\"\n};\n");
  ASSERT_EQ(init_attr(), -1);
  add_section("T");
  ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "wood", nullptr, 0, 0), 0);
  ASSERT_EQ(add_attr_entry(1, "PLAIN", "black", "wood", "fixed", 0, 0), 0);
  gui_image *img = get_image(win, 0);
  ASSERT_NE(img, nullptr);
  EXPECT_STREQ(img->name, "-1x-1:wood");
  // The base colour: the average grey of the four pixels, (3 x 0x40 + 0x55) / 4 = 0x45,
  // plus the offsets of the most frequent colour a from its own grey (blue + 0x20).
  XColor c{};
  c.pixel = static_cast<unsigned long>(get_pixel(win, 0, 1));
  XQueryColor(dpy, DefaultColormap(dpy, 0), &c);
  EXPECT_EQ(c.red >> 8, 0x45);
  EXPECT_EQ(c.green >> 8, 0x45);
  EXPECT_EQ(c.blue >> 8, 0x65);
  // Kind 2 tiles the window with the image.
  XFillRectangle(dpy, win->window, get_gc(win, 0, 2), 0, 0, 4, 4);
  xtest::Image got = shot(win, 4, 4);
  EXPECT_EQ(got.at(0, 0), 0x204060u);
  EXPECT_EQ(got.at(1, 1), 0xff0000u);
  EXPECT_EQ(got.at(3, 3), 0xff0000u);
  // The half-tone of kind 7 is the compiled bitmap's image in the attribute's colours.
  ASSERT_NE(get_gc(win, 0, 7), nullptr);
  i_attr_rec &e = i_attr_entry[attr_entry[0].i_attr];
  ASSERT_NE(e.pattern, nullptr);
  EXPECT_NE(std::string(e.pattern->name).find(":Compiled: for_50_bits"), std::string::npos);
  // Without background images the colour stays and the image is not kept.
  use_back_image = 0;
  EXPECT_EQ(get_image(win, 1), nullptr);
  use_back_image = -1;
  EXPECT_NE(get_pixel(win, 1, 1), -1);
}

TEST_F(ImageTest, ReaderFaultsReachTheOperatorOrTheLog) {
  // A complete 1 x 1 picture of 24 bits (0x18): the pixel offset 0x36 is 54, and the 28 zero bytes
  // are the rest of the header, 24, and a row of 4, so its length gives no cause for refusal.
  std::string bmp24 = std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30);
  bmp24.append(28, '\0');
  file("one/deep.bmp", bmp24);
  file("one/wrong.bmp", "XY" + bmp24.substr(2));
  file("one/array.bmp", "BA" + bmp24.substr(2));
  // Directory alone, 22 bytes: one entry that announces 48 x 48 (0x30) pixels and no picture
  // behind it.
  std::string ico = std::string("\0\0\x01\0\x01\0\x30\x30\x10\0\x01\0\x04\0", 14);
  ico.append(8, '\0');
  file("one/big.ico", ico);
  file("one/cursor.ico", std::string("\0\0\x02\0\x01\0", 6) + ico.substr(6));
  // Storage byte 1 means run-length packing. Zero bytes bring the file past the 512-byte header,
  // so the packing is what stops it; short.rgb ends one byte before the header does.
  std::string rle = std::string("\x01\xda\x01\x01\0\x03\0\x01\0\x01\0\x03", 12);
  rle.resize(600, '\0');
  file("one/packed.rgb", rle);
  file("one/short.rgb", rle.substr(0, 511));
  gui_object *ok = window("ok", GUI_BUTTON);
  // A null text marks a fault without a report to the operator; all cases are listed as missing
  // images.
  struct Case {
    const char *name, *text, *key;
  } cases[] = {
      {"deep.bmp", "Legal information that I can't handle yet in an image", "BMP_IMAGE"},
      {"wrong.bmp", "File is not a valid bitmap file", "BMP_IMAGE"},
      {"array.bmp", nullptr, nullptr},
      {"big.ico", "Illegal information in an image", "ICO_IMAGE"},
      {"cursor.ico", nullptr, nullptr},
      {"packed.rgb", nullptr, nullptr},
      {"short.rgb", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Reports collect across calls, so each case starts from none and may expect exactly one.
    testhooks::clear();
    EXPECT_EQ(find_image(ok, c.name, -1, -1), nullptr);
    if (c.text) {
      ASSERT_EQ(testhooks::reports().size(), 1u);
      EXPECT_EQ(testhooks::reports()[0].text, c.text);
      EXPECT_EQ(testhooks::reports()[0].key, c.key);
    } else {
      EXPECT_TRUE(testhooks::reports().empty());
    }
    EXPECT_NE(missing().find(std::string("Image `") + c.name + "' requested by a BUTTON called 'ok'"),
              std::string::npos);
  }
  std::string log = guitest::logged(tree);
  EXPECT_NE(log.find("RLE compression format not supported"), std::string::npos);
  EXPECT_NE(log.find("File is too short"), std::string::npos);
  EXPECT_NE(log.find("Bad end reading file '" + tree.path("one/big.ico") + "': Illegal information in an image"),
            std::string::npos);
}

TEST_F(ImageTest, IconMaskMakesItsPixelTransparent) {
  file("one/masked.ico", column_icon(true));
  gui_image *img = find_image(win, "masked", -1, -1);
  ASSERT_NE(img, nullptr);
  GC gc = XCreateGC(dpy, win->window, 0, nullptr);
  draw_image(win, img, gc, 0, 0);
  XFreeGC(dpy, gc);
  xtest::Image got = shot(win, 16, 2);
  EXPECT_EQ(got.at(0, 0), GREY);
  EXPECT_EQ(got.at(1, 0), 2 * 0x0f0d0bu);
  EXPECT_EQ(got.at(0, 1), 0x0f0d0bu);
}

// A picture taller than a band of rows is written and sent band by band: every pixel
// of 301 x 190 (rows of 1204 bytes, so bands of 108 rows, and a width that is no
// multiple of four) lands in place, with transparent pixels of the slot or of a
// colour, in the last band too; a colour named, or a name X cannot parse (white).
TEST_F(ImageTest, LargePictureArrivesWholeBandByBand) {
  constexpr int W = 301, H = 190;
  struct Case {
    const char *third;
    // Marks pixels with index 3, one past the last colour, which are drawn transparent.
    bool slot_pixels;
    uint32_t third_rgb;  // a name X cannot parse is white
  };
  gui_object *big = window("bands", GUI_LABEL, W, H);
  for (const Case &c : {Case{"#0000ff", false, 0x0000ff}, Case{"#0000ff", true, 0x0000ff}, Case{"none", false, 0},
                        Case{"navy", false, 0x000080}, Case{"no such colour", false, 0xffffff}}) {
    const uint32_t rgb[] = {0xff0000, 0x00ff00, c.third_rgb};
    SCOPED_TRACE(std::string(c.third) + (c.slot_pixels ? " with slot pixels" : ""));
    gil_data data{};
    data.width = W;
    data.height = H;
    data.color_kind = GIL_COLOR_NAMES;
    ASSERT_TRUE(gil_new_pixels(&data));
    ASSERT_TRUE(gil_new_colors(&data, 3));
    const char *names[] = {"#ff0000", "#00ff00", c.third};
    for (int i = 0; i < 3; ++i) data.colors[i].name = strdup(names[i]);
    auto at = [&](int x, int y) -> uint32_t & { return data.pixels[static_cast<size_t>(y) * W + x]; };
    // One bit of a hash of x and y chooses index 1 for some pixels; the others get 2 where x + y
    // divides by 3 and 0 elsewhere. (0, 0) hashes to 0 and gets 2. A row put in the wrong place
    // would therefore show.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)  // a pattern that repeats in no band
        at(x, y) = ((static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u)) >> 7 & 1 ? 1 : (x + y) % 3 ? 0 : 2;
    // With 108 rows to a band, row 120 lies in the second and last one, so both bands get slot
    // pixels.
    if (c.slot_pixels) at(0, 0) = at(5, 120) = at(W - 1, H - 1) = 3;
    ASSERT_EQ(gil_alloc_pixels(big, &data), -1);
    gui_image img{};
    ASSERT_EQ(gil_create_image(big, &data, &img, "bands"), -1);
    XClearWindow(dpy, big->window);
    GC gc = XCreateGC(dpy, big->window, 0, nullptr);
    draw_image(big, &img, gc, 0, 0);
    XFreeGC(dpy, gc);
    xtest::Image got = shot(big, W, H);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint32_t i = at(x, y);
        bool clear = i == 3 || (i == 2 && std::string(c.third) == "none");
        wrong += got.at(x, y) != (clear ? GREY : rgb[i]);
      }
    EXPECT_EQ(wrong, 0);
    // img is a local structure outside the cache, so its pixmap and mask are freed here by hand.
    XFreePixmap(dpy, img.pixmap);
    XFreePixmap(dpy, img.mask);
    gil_free(&data);
  }
}

TEST(Shifter, FiveSixFive) {
  gil_shifter s;
  // Five red bits from bit 11: left 11, right 8 - 5 = 3; green has six bits from bit 5, so its
  // right shift is 2.
  make_shifter(0xf800, 0x07e0, 0x001f, &s);
  EXPECT_EQ((std::vector<int>{s.red_left, s.red_right, s.green_left, s.green_right, s.blue_left, s.blue_right}),
            (std::vector<int>{11, 3, 5, 2, 0, 3}));
  // 0xff >> 3 is 0x1f, at bit 11 0xf800; 0x80 >> 2 is 0x20, at bit 5 0x0400; 0x40 >> 3 is 8.
  // Together 0xfc08.
  EXPECT_EQ(shift_rgb(0xff8040, &s), 0xfc08u);
  make_shifter(0, 0xff00, 0xff, &s);
  EXPECT_EQ(shift_rgb(0xff8040, &s), 0x8040u) << "an empty mask contributes nothing";
}

TEST_F(ImageTest, GenericWriterPutsPixelsAsTheXLibraryDoes) {
  Visual *v = DefaultVisual(dpy, DefaultScreen(dpy));
  struct Layout {
    int depth, bpp, byte_order, bit_order, unit;
  } layouts[] = {{1, 1, LSBFirst, LSBFirst, 32}, {1, 1, MSBFirst, LSBFirst, 32}, {1, 1, LSBFirst, MSBFirst, 16},
                 {1, 1, MSBFirst, MSBFirst, 8},  {4, 4, LSBFirst, LSBFirst, 32}, {4, 4, MSBFirst, MSBFirst, 32},
                 {8, 8, LSBFirst, LSBFirst, 32}, {16, 16, MSBFirst, MSBFirst, 32}, {24, 24, LSBFirst, LSBFirst, 32},
                 {24, 24, MSBFirst, LSBFirst, 32}, {24, 32, MSBFirst, MSBFirst, 32}, {12, 16, LSBFirst, LSBFirst, 32}};
  const int w = 13, h = 3;
  // Each pixel has its own table entry, so values[i] is the colour of pixel i and XPutPixel can be
  // given the same.
  std::vector<uint32_t> index(w * h), table(w * h);
  for (int i = 0; i < w * h; ++i) {
    index[size_t(i)] = uint32_t(i);
    table[size_t(i)] = (0x9e3779b9u * uint32_t(i + 1)) >> 3;
  }
  for (const Layout &l : layouts) {
    SCOPED_TRACE(std::to_string(l.depth) + "/" + std::to_string(l.bpp) + " " + std::to_string(l.byte_order) +
                 std::to_string(l.bit_order) + " unit " + std::to_string(l.unit));
    // Created without data, then given the layout under test. XInitImage has to follow these
    // changes: it picks the access functions and, as bytes_per_line is 0, works out the row length
    // anew.
    XImage *mine = XCreateImage(dpy, v, unsigned(l.depth), ZPixmap, 0, nullptr, w, h, 32, 0);
    XImage *theirs = XCreateImage(dpy, v, unsigned(l.depth), ZPixmap, 0, nullptr, w, h, 32, 0);
    for (XImage *x : {mine, theirs}) {
      x->bits_per_pixel = l.bpp;
      x->byte_order = l.byte_order;
      x->bitmap_bit_order = l.bit_order;
      x->bitmap_unit = l.unit;
      x->bytes_per_line = 0;
      ASSERT_NE(XInitImage(x), 0);
      // Zeroed, so padding bits agree and whole buffers can be compared; from calloc, since
      // XDestroyImage frees it.
      x->data = static_cast<char *>(std::calloc(size_t(x->bytes_per_line), h));
    }
    // Pixels never exceed the depth.
    std::vector<uint32_t> values(table);
    for (uint32_t &t : values) t &= l.depth >= 32 ? ~0u : (1u << l.depth) - 1;
    SetImagePixels(mine, w, h, index.data(), values.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) XPutPixel(theirs, x, y, values[size_t(y * w + x)]);
    ASSERT_EQ(std::string(mine->data, size_t(mine->bytes_per_line) * h),
              std::string(theirs->data, size_t(theirs->bytes_per_line) * h));
    XDestroyImage(mine);
    XDestroyImage(theirs);
  }
}

TEST_F(ImageTest, NinePartSizesAndComposition) {
  auto piece = [&](const char *name, int w, int h) {
    gui_image *p = declare_image(name, name, GIL_XPM);
    p->width = w;
    p->height = h;
    // X refuses a pixmap without width, so a piece of width 0 gets one of 1 and keeps 0 in its
    // field.
    p->pixmap = XCreatePixmap(dpy, win->window, unsigned(w ? w : 1), unsigned(h), unsigned(DefaultDepth(dpy, 0)));
    p->mask = XCreatePixmap(dpy, win->window, unsigned(w ? w : 1), unsigned(h), 1);
    return p;
  };
  gui_image *tl = piece("tl", 8, 8), *tr = piece("tr", 8, 8), *br = piece("br", 8, 8), *bl = piece("bl", 8, 8),
            *top = piece("top", 10, 8), *right = piece("right", 8, 10), *bottom = piece("bottom", 10, 8),
            *left = piece("left", 8, 10), *centre = piece("centre", 10, 10);
  int rw = 0, rh = 0;
  // Corners take 8 + 8 = 16. Of 100 the remaining 84 hold eight whole tiles of 10, so the width is
  // 96; a height of 10 is below the corners' 16 and becomes 16.
  ASSERT_EQ(gil_get_size_from9(100, 10, tl, tr, br, bl, top, right, bottom, left, centre, &rw, &rh), -1);
  EXPECT_EQ(rw, 96);
  EXPECT_EQ(rh, 16);
  ASSERT_EQ(gil_get_size_from9(10, 57, tl, tr, br, bl, top, right, bottom, left, centre, &rw, &rh), -1);
  EXPECT_EQ(rw, 16);
  EXPECT_EQ(rh, 56);
  gui_image *target = declare_image("nine", "nine", GIL_XPM);
  int iw = 0, ih = 0;
  ASSERT_EQ(gil_create_image_from9(win, 100, 57, tl, tr, br, bl, top, right, bottom, left, centre, target, &iw, &ih),
            -1);
  EXPECT_EQ(target->width, 96);
  EXPECT_EQ(target->height, 56);
  EXPECT_EQ(iw, 80);
  EXPECT_EQ(ih, 36);
  Pixmap before = target->pixmap;
  ASSERT_EQ(gil_create_image_from9(win, 97, 59, tl, tr, br, bl, top, right, bottom, left, centre, target, &iw, &ih),
            -1);
  EXPECT_EQ(target->pixmap, before) << "the size it has: nothing done";
  // A top piece without width could not fill any span; both functions return 0 and the target
  // keeps its pixmap.
  gui_image *flat = piece("flat", 0, 8);
  EXPECT_EQ(gil_get_size_from9(100, 10, tl, tr, br, bl, flat, right, bottom, left, centre, &rw, &rh), 0);
  EXPECT_EQ(gil_create_image_from9(win, 50, 50, tl, tr, br, bl, flat, right, bottom, left, centre, target, &iw, &ih),
            0);
  EXPECT_EQ(target->pixmap, before);
}

TEST_F(ImageTest, NinePartPiecesInPlace) {
  // Pieces of one colour each, composed into 3 x 3 tiles of 2 pixels.
  const char *names[] = {"tl", "tr", "br", "bl", "top", "right", "bottom", "left", "centre"};
  const char *colours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff", "#ff00ff", "#ffffff", "#808000",
                           "#008080"};
  std::vector<gui_image *> p;
  // The arrays run in the order of the nine parameters, so p can be passed straight through below.
  for (int i = 0; i < 9; ++i) {
    file(std::string("one/") + names[i] + ".xpm", std::string("/* XPM */\nstatic char *p[] = {\n\"2 2 1 1\",\n\"x c ") +
                                                    colours[i] + "\",\n\"xx\",\n\"xx\"\n};\n");
    p.push_back(find_image(win, names[i], -1, -1));
    ASSERT_NE(p.back(), nullptr);
  }
  gui_image *target = declare_image("nine", "nine", GIL_XPM);
  int iw, ih;
  // 8 pixels a side: two corners of 2 and two middle tiles of 2.
  ASSERT_EQ(gil_create_image_from9(win, 8, 8, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], target, &iw, &ih),
            -1);
  ASSERT_EQ(target->width, 8);
  GC gc = XCreateGC(dpy, win->window, 0, nullptr);
  draw_image(win, target, gc, 0, 0);
  XFreeGC(dpy, gc);
  EXPECT_TRUE(xtest::matches_reference(shot(win, 8, 8), OKU_SOURCE_DIR "/guikit/tests/refs/nine_part.ppm"));
}

// The same picture at depths 8, 16 and 24 shows the same colours.
class DepthTest : public ImageTest, public ::testing::WithParamInterface<int> {
 protected:
  DepthTest() : ImageTest(GetParam()) {}
  // A background that every depth shows exactly.
  void SetUp() override {
    // The base sets GREY, which five or six bits per channel cannot hold exactly, so black
    // replaces it after that call.
    ImageTest::SetUp();
    XSetWindowBackground(dpy, win->window, BlackPixel(dpy, DefaultScreen(dpy)));
    XClearWindow(dpy, win->window);
  }
  // Draws the image of that name at (1, 1) and compares with the depth-24 reference.
  void drawn_as_reference(const char *name) {
    gui_image *img = find_image(win, name, -1, -1);
    ASSERT_NE(img, nullptr);
    GC gc = XCreateGC(dpy, win->window, 0, nullptr);
    draw_image(win, img, gc, 1, 1);
    XFreeGC(dpy, gc);
    EXPECT_TRUE(xtest::matches_reference(shot(win, 6, 4), OKU_SOURCE_DIR "/guikit/tests/refs/image_depths.ppm"));
  }
};

TEST_P(DepthTest, PictureMatchesTheReference) {
  file("one/pic.xpm", kPicture);
  drawn_as_reference("pic");
}

TEST_P(DepthTest, DirectColoursMatchTheReference) {
  // Storage byte 0, so unpacked: three planes of 4 x 2. The header is filled up to its 512 bytes.
  std::string sgi = std::string("\x01\xda\x00\x01\x00\x03\x00\x04\x00\x02\x00\x03", 12);
  sgi.resize(512, '\0');
  // Bottom row first: yellow, cyan, magenta, white; then red, green, blue, black.
  const char planes[3][8] = {{'\xff', 0, '\xff', '\xff', '\xff', 0, 0, 0},
                             {'\xff', '\xff', 0, '\xff', 0, '\xff', 0, 0},
                             {0, '\xff', '\xff', '\xff', 0, 0, '\xff', 0}};
  for (auto &pl : planes) sgi.append(pl, 8);
  file("one/pic.rgb", sgi);
  drawn_as_reference("pic.rgb");
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthTest, ::testing::Values(24, 16, 8));

TEST_F(Image8Test, RgbNameLooksForBmpFirst) {
  gui_rgb_bmp = 1;
  std::string sgi = std::string("\x01\xda\x00\x01\x00\x03\x00\x01\x00\x01\x00\x03", 12);
  sgi.resize(512, '\0');
  sgi += std::string("\xff\x00\x00", 3);
  file("two/sky.rgb", sgi);
  gui_image *img = find_image(win, "sky.rgb", -1, -1);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(std::string(img->file), tree.path("two/sky.rgb"));
  EXPECT_EQ(img->format, uint32_t(GIL_SGIRGB));
  // Here .bmp is added to the whole name. The file is 1 x 1, one bit deep; 0x80 picks entry 1,
  // stored as blue, green, red.
  file("one/sky.rgb.bmp", std::string("BM\x3e\0\0\0\0\0\0\0\x3e\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x01\0", 30) +
                              std::string(24, '\0') + std::string("\0\0\0\0\0\0\xff\0", 8) + std::string("\x80\0\0\0", 4));
  // Size 2 x 2 makes a new key, so the cache does not answer with the image found above.
  gui_image *other = find_image(window("other", GUI_SCREEN), "sky.rgb", 2, 2);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(std::string(other->file), tree.path("one/sky.rgb.bmp"));
  EXPECT_EQ(other->format, uint32_t(GIL_BMP));
  gui_rgb_bmp = 0;
}

TEST_F(Image8Test, ScaledIconAndItsOriginalReleaseEachCellOnce) {
  file("one/ic.ico", column_icon(false));
  gui_image *own = find_image(win, "ic", -1, -1);
  ASSERT_NE(own, nullptr);
  std::vector<int> before(pixel_usage, pixel_usage + 256);
  gui_image *big = find_image(win, "ic", 24, 24);
  gui_image *small = find_image(win, "ic", 8, 8);
  ASSERT_TRUE(big && small);
  ASSERT_NE(big->pixels, nullptr);
  for (int i = 0; i < 24 * 24; ++i) EXPECT_LT(big->pixels[i], 16u);
  // Columns 2x and 2x + 1 both land on x, and the second overwrites the first.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(small->pixels[x], uint32_t(2 * x + 1)) << "the later, odd source column";
  // Source column x lands on x * 1.5; the columns between take the source that covers them.
  std::vector<int> want(24, -1);
  // Source columns 1 and 2 land on 1 and 3. No source lands on target column 2, which takes 2 * 16
  // / 24 = 1.
  for (int x = 0; x < 16; ++x) want[size_t(x * 3 / 2)] = x;
  for (int x = 0; x < 24; ++x) EXPECT_EQ(big->pixels[x], uint32_t(want[size_t(x)] >= 0 ? want[size_t(x)] : x * 16 / 24)) << x;
  std::vector<unsigned long> cells;
  for (int i = 0; i < 16; ++i) {
    unsigned long p = own->pixel_table[i];
    // The bound keeps p inside the 256 counts copied above; the screen's own black and white are
    // left out.
    if (p < 256 && p != WhitePixel(dpy, 0) && p != BlackPixel(dpy, 0)) cells.push_back(p);
  }
  ASSERT_FALSE(cells.empty());
  free_image(big);
  free_image(small);
  // The scaled images share the icon's cells. One release too many would let a cell go while own
  // still uses it.
  for (unsigned long p : cells) EXPECT_EQ(pixel_usage[p], before[p]) << "the original still shows " << p;
  free_image(own);
  for (unsigned long p : cells) EXPECT_EQ(pixel_usage[p], 0) << p;
}
}  // namespace
