// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/gcolor.h"

#include <X11/Xlib.h>

#include <set>
#include <string>
#include <vector>

#include "guikit/glib.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"

namespace {
XColor rgb(unsigned short r, unsigned short g, unsigned short b) {
  XColor c{};
  c.red = r;
  c.green = g;
  c.blue = b;
  c.flags = DoRed | DoGreen | DoBlue;
  return c;
}
std::vector<unsigned> channels(const XColor &c, unsigned shift = 0) {
  return {static_cast<unsigned>(c.red) >> shift, static_cast<unsigned>(c.green) >> shift,
          static_cast<unsigned>(c.blue) >> shift};
}
int records() {
  int n = 0;
  for (gui_color *c = color_stack; c; c = c->next) ++n;
  return n;
}
gui_color *record_named(const std::string &name) {
  for (gui_color *c = color_stack; c; c = c->next)
    if (name == c->name) return c;
  return nullptr;
}

// ---- without X ----

TEST(ColourArithmetic, ContrastAndClasses) {
  struct Case {
    XColor colour;
    int contrast;
  };
  const Case cases[] = {
      {rgb(0, 0, 0), 0},              // dark
      {rgb(0xFFFF, 0xFFFF, 0xFFFF), 65534},  // light
      {rgb(0xFFFF, 0, 0), 20156},     // medium, just
      {rgb(0x1000, 0x2000, 0x3000), 7623},
      {rgb(0xE000, 0xE000, 0xE000), 57344},
  };
  for (const Case &c : cases) {
    XColor x = c.colour;
    EXPECT_EQ(calc_contrast(&x, "t"), c.contrast) << channels(c.colour)[0];
  }
  // Channels below 256 are 8-bit values, scaled in place.
  XColor eight = rgb(200, 0, 255);
  calc_contrast(&eight, nullptr);
  EXPECT_EQ(channels(eight), (std::vector<unsigned>{51200, 0, 65280}));
}

TEST(ColourArithmetic, DerivedColoursOfEachClass) {
  using F = void (*)(Display *, Colormap, int, XColor *);
  struct Case {
    const char *what;
    XColor back;
    F derive;
    std::vector<unsigned> expected;
  };
  const XColor dark = rgb(0x1000, 0x2000, 0x3000), red = rgb(0xFFFF, 0, 0), light = rgb(0xE000, 0xE000, 0xE000);
  const Case cases[] = {
      {"dark shadow-in", dark, calcshadowin, {47103, 48332, 49560}},
      {"dark shadow-out", dark, calcshadowout, {28671, 31129, 33586}},
      {"dark selected", dark, calcselected, {19455, 22527, 25599}},
      {"medium shadow-in", red, calcshadowin, {65535, 18349, 18349}},
      {"medium shadow-out is black", red, calcshadowout, {0, 0, 0}},
      {"medium selected", red, calcselected, {55704, 0, 0}},
      {"light shadow-in", light, calcshadowin, {45876, 45876, 45876}},
      {"light shadow-out", light, calcshadowout, {25805, 25805, 25805}},
      {"light selected", light, calcselected, {51610, 51610, 51610}},
  };
  for (const Case &c : cases) {
    XColor x = c.back, probe = c.back;
    c.derive(nullptr, 0, calc_contrast(&probe, nullptr), &x);
    EXPECT_EQ(channels(x), c.expected) << c.what;
  }
  XColor m = red;
  medium_calcshadowout(nullptr, 0, &m);
  EXPECT_EQ(channels(m), (std::vector<unsigned>{0, 0, 0}));
}

TEST(ColourArithmetic, Recolouring) {
  Ggil_old_color = rgb(0x1000, 0x2000, 0x3000);
  Ggil_new_color = rgb(0xFFFF, 0, 0);
  Ggil_change_image = CHANGE_ONE_COLOR;
  XColor same = rgb(0x1000, 0x2000, 0x3000), one_off = rgb(0x1000, 0x2000, 0x3001);
  change_color(&same);
  change_color(&one_off);
  EXPECT_EQ(channels(same), (std::vector<unsigned>{0xFFFF, 0, 0}));
  EXPECT_EQ(channels(one_off), (std::vector<unsigned>{0x1000, 0x2000, 0x3001}));
  // Mode 1: the source's contrast (7623) plus what the target has above its own (20156).
  Ggil_change_image = REPAINT_IMAGE;
  XColor c = rgb(0x1000, 0x2000, 0x3000);
  change_color(&c);
  EXPECT_EQ(channels(c), (std::vector<unsigned>{7623 + 65535 - 20156, 7623, 7623}));
  Ggil_change_image = PUT_IMAGE;
  change_color(&c);
  EXPECT_EQ(channels(c), (std::vector<unsigned>{7623 + 65535 - 20156, 7623, 7623}));
}

// ---- under X ----

// A server of the given depth, colours started, the log at level 80.
template <int Depth>
class ColoursAt : public xtest::GuiTest {
 protected:
  ColoursAt() : GuiTest(320, 240, Depth) {}
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(guitest::start_log(tree, 80));
    ASSERT_EQ(init_color(), -1);
    cmap = DefaultColormap(dpy, DefaultScreen(dpy));
  }
  void TearDown() override {
    one_depth_mode = 0;
    Ggil_change_image = PUT_IMAGE;
    GuiTest::TearDown();
  }
  std::string logged() { return guitest::logged(tree); }
  // A second client takes every free cell of the default colormap.
  void fill_colormap() {
    Colormap other = DefaultColormap(input, DefaultScreen(input));
    unsigned long pixel;
    while (XAllocColorCells(input, other, False, nullptr, 0, &pixel, 1)) {
    }
    XSync(input, False);
  }
  unsigned long black() { return BlackPixel(dpy, DefaultScreen(dpy)); }
  unsigned long white() { return WhitePixel(dpy, DefaultScreen(dpy)); }

  testsupport::ProductTree tree;
  Colormap cmap = 0;
};
using Colours = ColoursAt<24>;
using Colours8 = ColoursAt<8>;

TEST_F(Colours, OneColourUnderTwoNamesIsOneRecordAndOnePixel) {
  long by_name = find_color_pixel(dpy, cmap, "#ff0000");
  long by_value = find_color_pixel(dpy, cmap, "#FF0000");
  EXPECT_EQ(by_name, 0xFF0000);
  EXPECT_EQ(by_value, by_name);
  EXPECT_EQ(records(), 1);
  ASSERT_NE(color_htable, nullptr);
  auto *rec = static_cast<gui_color *>(hlec(color_htable, "FF00:0:0"));
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->name, "#ff0000");
  XColor last;
  get_last_color_struct(&last);
  EXPECT_EQ(last.pixel, 0xFF0000u);
  // Transparent and unparsable names: -1 without a record.
  EXPECT_EQ(find_color_pixel(dpy, cmap, ""), -1);
  EXPECT_EQ(find_color_pixel(dpy, cmap, nullptr), -1);
  EXPECT_EQ(find_color_pixel(dpy, cmap, "no such colour"), -1);
  EXPECT_NE(logged().find("Can't parse color : no such colour\n"), std::string::npos);
  EXPECT_EQ(records(), 1);
  // A triple: 8-bit channels scaled, the record named by the counter.
  XColor c = rgb(200, 0, 0);
  EXPECT_EQ(find_rgb_pixel(dpy, cmap, &c), 0xC80000);
  ASSERT_NE(record_named("color0"), nullptr);
  EXPECT_EQ(record_named("color0")->red, 51200);
  // Freeing a pixel's records.
  EXPECT_EQ(free_pixel_in_stack(0xFF0000), -1);
  EXPECT_EQ(free_pixel_in_stack(0xFF0000), 0);
  EXPECT_EQ(hlec(color_htable, "FF00:0:0"), nullptr);
  EXPECT_EQ(records(), 1);
}

TEST_F(Colours, BasicIconColours) {
  ASSERT_EQ(alloc_def_colors(), -1);
  EXPECT_EQ(records(), 16);
  struct Case {
    int number;
    unsigned long pixel;
  };
  for (Case c : {Case{0, 0x000000}, {1, 0xBF0000}, {7, 0xC0C0C0}, {8, 0x808080}, {14, 0x00FFFF}, {15, 0xFFFFFF}}) {
    gui_color *rec = record_named("basic_ico_color" + std::to_string(c.number));
    ASSERT_NE(rec, nullptr) << c.number;
    EXPECT_EQ(rec->pixel, c.pixel) << c.number;
  }
}

// A cell the server gave is known as it gave it: the colour of its pixel, and of the
// white pixel among the basic colours, is then had without asking, as the server
// answers it. A writable colormap's cells are still asked each time.
TEST_F(Colours, CellsGivenAreKnownWithoutAsking) {
  ASSERT_EQ(alloc_def_colors(), -1);
  const long navy = find_color_pixel(dpy, cmap, "#000080"), odd = find_color_pixel(dpy, cmap, "#123457");
  ASSERT_GE(navy, 0);
  ASSERT_GE(odd, 0);
  const unsigned long pixels[4] = {white(), black(), static_cast<unsigned long>(navy),
                                   static_cast<unsigned long>(odd)};
  XColor kept[4]{}, server[4]{};
  for (int i = 0; i < 4; ++i) kept[i].pixel = server[i].pixel = pixels[i];
  const unsigned long before = XNextRequest(dpy);
  query_colors(dpy, cmap, kept, 4);
  EXPECT_EQ(XNextRequest(dpy), before);
  XQueryColors(input, DefaultColormap(input, DefaultScreen(input)), server, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(channels(kept[i]), channels(server[i])) << i;
  // The shades of a back colour take the white pixel's colour from what is kept.
  XColor derived = kept[2];
  calcshadowin(dpy, cmap, calc_contrast(&derived, "navy"), &derived);
  EXPECT_EQ(XNextRequest(dpy), before);
}

TEST_F(Colours, MonochromeModeGivesBlackOrWhite) {
  one_depth_mode = -1;
  EXPECT_EQ(find_color_pixel(dpy, cmap, "#c0c0c0"), static_cast<long>(white()));
  EXPECT_EQ(find_color_pixel(dpy, cmap, "#404040"), static_cast<long>(black()));
  XColor light = rgb(0xD000, 0xD000, 0xD000);
  EXPECT_EQ(find_rgb_pixel(dpy, cmap, &light), static_cast<long>(white()));
  EXPECT_EQ(records(), 0);
}

TEST_F(Colours, RecolouringModes) {
  // A colour recorded outside image loading is answered as recorded in mode 1.
  long recorded = find_color_pixel(dpy, cmap, "#102030");
  Ggil_change_image = REPAINT_IMAGE;
  Ggil_new_color = rgb(0xFFFF, 0, 0);
  XColor again = rgb(0x1000, 0x2000, 0x3000);
  EXPECT_EQ(alloc_color(dpy, cmap, "again", &again), recorded);
  // Mode 3 replaces exactly the old colour and makes no record.
  Ggil_change_image = CHANGE_ONE_COLOR;
  Ggil_old_color = rgb(0x4000, 0x5000, 0x6000);
  XColor old = Ggil_old_color, near = rgb(0x4000, 0x5000, 0x6100);
  EXPECT_EQ(alloc_color(dpy, cmap, "old", &old), 0xFF0000);
  EXPECT_EQ(alloc_color(dpy, cmap, "near", &near), 0x405061);
  EXPECT_EQ(records(), 1);
}

// A true-colour colormap's cells cannot change: what the server answered about a
// pixel or a colour name is kept, and asking again sends no request.
TEST_F(Colours, AnswersOfAStaticColormapAreKept) {
  XColor asked[3]{}, server[3]{};
  const unsigned long pixels[3] = {white(), black(), 0x102030};
  for (int i = 0; i < 3; ++i) asked[i].pixel = server[i].pixel = pixels[i];
  XQueryColors(dpy, cmap, server, 3);
  query_colors(dpy, cmap, asked, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(channels(asked[i]), channels(server[i])) << i;
  XColor again[3]{};
  for (int i = 0; i < 3; ++i) again[i].pixel = pixels[2 - i];
  const unsigned long before = XNextRequest(dpy);
  query_colors(dpy, cmap, again, 3);
  EXPECT_EQ(XNextRequest(dpy), before);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(channels(again[i]), channels(server[2 - i])) << i;

  XColor parsed{}, by_server{};
  ASSERT_TRUE(XParseColor(dpy, cmap, "navy", &by_server));
  ASSERT_EQ(parse_color(dpy, cmap, "navy", &parsed), 1);
  EXPECT_EQ(channels(parsed), channels(by_server));
  XColor parsed_again{};
  const unsigned long before_name = XNextRequest(dpy);
  ASSERT_EQ(parse_color(dpy, cmap, "navy", &parsed_again), 1);
  EXPECT_EQ(XNextRequest(dpy), before_name);
  EXPECT_EQ(channels(parsed_again), channels(by_server));
  // A name X cannot parse is asked again each time.
  EXPECT_EQ(parse_color(dpy, cmap, "no such colour", &parsed), 0);
  const unsigned long before_bad = XNextRequest(dpy);
  EXPECT_EQ(parse_color(dpy, cmap, "no such colour", &parsed), 0);
  EXPECT_NE(XNextRequest(dpy), before_bad);

  // The derived colours take the white pixel's colour from what is kept.
  XColor base = rgb(0x8000, 0x8000, 0x8000), derived = base;
  const unsigned long before_derive = XNextRequest(dpy);
  calcshadowout(dpy, cmap, calc_contrast(&base, "grey"), &derived);
  EXPECT_EQ(XNextRequest(dpy), before_derive);
  EXPECT_EQ(channels(derived), (std::vector<unsigned>{0x4000, 0x4000, 0x4000}));

  // Forgotten (the connection closed), the server is asked again.
  forget_fixed_colors();
  const unsigned long before_forgotten = XNextRequest(dpy);
  query_colors(dpy, cmap, again, 1);
  EXPECT_NE(XNextRequest(dpy), before_forgotten);
}

// Black and white are the server's values, known without a request in any spelling
// of their case; another name is still the server's to say.
TEST_F(Colours, BlackAndWhiteParsedWithoutAskingAsTheServerSaysThem) {
  for (const char *name : {"black", "Black", "WHITE", "white"}) {
    SCOPED_TRACE(name);
    XColor by_server{}, parsed{};
    ASSERT_TRUE(XParseColor(dpy, cmap, name, &by_server));
    const unsigned long before = XNextRequest(dpy);
    ASSERT_EQ(parse_color(dpy, cmap, name, &parsed), 1);
    EXPECT_EQ(XNextRequest(dpy), before);
    EXPECT_EQ(channels(parsed), channels(by_server));
    EXPECT_EQ(parsed.flags, by_server.flags);
  }
  XColor by_server{}, parsed{};
  ASSERT_TRUE(XParseColor(dpy, cmap, "dark slate grey", &by_server));
  ASSERT_EQ(parse_color(dpy, cmap, "dark slate grey", &parsed), 1);
  EXPECT_EQ(channels(parsed), channels(by_server));
}

// A colormap of writable cells is asked every time: a cell stored anew shows its new
// colour.
TEST_F(Colours8, AWritableColormapIsAskedEveryTime) {
  unsigned long pixel;
  ASSERT_TRUE(XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1));
  XColor stored = rgb(0x1000, 0x2000, 0x3000);
  stored.pixel = pixel;
  XStoreColor(dpy, cmap, &stored);
  XColor seen{};
  seen.pixel = pixel;
  query_colors(dpy, cmap, &seen, 1);
  EXPECT_EQ(channels(seen, 8), (std::vector<unsigned>{0x10, 0x20, 0x30}));
  stored = rgb(0xA000, 0xB000, 0xC000);
  stored.pixel = pixel;
  XStoreColor(dpy, cmap, &stored);
  seen = XColor{};
  seen.pixel = pixel;
  const unsigned long before = XNextRequest(dpy);
  query_colors(dpy, cmap, &seen, 1);
  EXPECT_NE(XNextRequest(dpy), before);
  EXPECT_EQ(channels(seen, 8), (std::vector<unsigned>{0xA0, 0xB0, 0xC0}));
}

TEST_F(Colours8, AWritableColormapsAllocatedCellIsAskedAgain) {
  const long pixel = find_color_pixel(dpy, cmap, "#123456");
  ASSERT_GE(pixel, 0);
  XColor seen{};
  seen.pixel = static_cast<unsigned long>(pixel);
  const unsigned long before = XNextRequest(dpy);
  query_colors(dpy, cmap, &seen, 1);
  EXPECT_NE(XNextRequest(dpy), before);
}

TEST_F(Colours8, AFullColormapBindsTheNearestHeldColour) {
  ASSERT_EQ(DefaultVisual(dpy, DefaultScreen(dpy))->c_class, PseudoColor);
  XColor a = rgb(0x1000, 0x1000, 0x1000), b = rgb(0xF000, 0x1000, 0x1000);
  long pa = alloc_color(dpy, cmap, "a", &a), pb = alloc_color(dpy, cmap, "b", &b);
  ASSERT_NE(pa, -1);
  ASSERT_NE(pb, -1);
  EXPECT_NE(pa, pb);
  EXPECT_EQ(pixel_usage[pb], 1);
  fill_colormap();
  XColor c = rgb(0xE000, 0x1000, 0x2000);
  EXPECT_EQ(alloc_color(dpy, cmap, "c", &c), pb);
  EXPECT_EQ(pixel_usage[pb], 2);
  EXPECT_NE(logged().find("Bound color c (E000, 1000, 2000) on b (F000, 1000, 1000) (pixel=" + std::to_string(pb) +
                          ")\n"),
            std::string::npos)
      << logged();
  // The bound colour is recorded under its own value: asked again, the same pixel.
  XColor c2 = rgb(0xE000, 0x1000, 0x2000);
  EXPECT_EQ(alloc_color(dpy, cmap, "c2", &c2), pb);
  EXPECT_EQ(records(), 3);
}

// The basic icon colours are asked for at once and taken in order: with room in the
// colormap for only some of them, they end as when asked one by one (the first get
// cells, the others are bound to the nearest held), and no cell to be had reaches
// the error handler.
TEST_F(Colours8, BasicIconColoursAskedAtOnceEndAsOneByOne) {
  ASSERT_EQ(DefaultVisual(dpy, DefaultScreen(dpy))->c_class, PseudoColor);
  Colormap other = DefaultColormap(input, DefaultScreen(input));
  std::vector<unsigned long> held;
  unsigned long cell;
  while (XAllocColorCells(input, other, False, nullptr, 0, &cell, 1)) held.push_back(cell);
  ASSERT_GE(held.size(), 5u);
  XFreeColors(input, other, held.data() + held.size() - 5, 5, 0);  // five cells left
  XSync(input, False);
  static int errors;
  errors = 0;
  const XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) {
    ++errors;
    return 0;
  });
  auto bound_lines = [this](size_t from) {
    std::string lines;
    const std::string log = logged().substr(from);
    for (size_t at = log.find("Bound color"); at != std::string::npos; at = log.find("Bound color", at + 1))
      lines += log.substr(at, log.find('\n', at) - at + 1);
    return lines;
  };
  struct Taken {
    std::vector<long> pixels;
    std::vector<int> usage;
    std::string bound;
  };
  size_t log_from = logged().size();
  ASSERT_EQ(alloc_def_colors(), -1);
  XSync(dpy, False);
  Taken at_once;
  std::vector<XColor> asked;
  std::set<unsigned long> given;
  for (int i = 0; i < 16; ++i) {
    gui_color *rec = record_named("basic_ico_color" + std::to_string(i));
    ASSERT_NE(rec, nullptr) << i;
    at_once.pixels.push_back(rec->pixel);
    asked.push_back(rgb(rec->red, rec->green, rec->blue));
  }
  at_once.usage.assign(pixel_usage, pixel_usage + 256);
  at_once.bound = bound_lines(log_from);
  for (int i = 0; i < 16; ++i)
    if (at_once.bound.find("basic_ico_color" + std::to_string(i) + " ") == std::string::npos)
      given.insert(static_cast<unsigned long>(at_once.pixels[i]));
  EXPECT_GE(given.size(), 5u);
  EXPECT_NE(at_once.bound, "");
  // The cells given back, the records forgotten: the same colours one by one.
  std::vector<unsigned long> back(given.begin(), given.end());
  XFreeColors(dpy, cmap, back.data(), static_cast<int>(back.size()), 0);
  XSync(dpy, False);
  for (gui_color *c = color_stack, *next; c; c = next) {
    next = c->next;
    xmfree(c->name);
    xmfree(c->key);
    xmfree(c);
  }
  color_stack = nullptr;
  hfin(color_htable);
  ASSERT_EQ(init_color(), -1);
  log_from = logged().size();
  Taken one_by_one;
  for (int i = 0; i < 16; ++i) {
    XColor c = asked[static_cast<size_t>(i)];
    one_by_one.pixels.push_back(alloc_color(dpy, cmap, ("basic_ico_color" + std::to_string(i)).c_str(), &c));
  }
  one_by_one.usage.assign(pixel_usage, pixel_usage + 256);
  one_by_one.bound = bound_lines(log_from);
  XSetErrorHandler(previous);
  EXPECT_EQ(at_once.pixels, one_by_one.pixels);
  EXPECT_EQ(at_once.usage, one_by_one.usage);
  EXPECT_EQ(at_once.bound, one_by_one.bound);
  EXPECT_EQ(errors, 0);
}

TEST_F(Colours8, AFullColormapWithoutRecordsFallsBackToBlackOrWhite) {
  fill_colormap();
  XColor c = rgb(0x1234, 0x5678, 0x9ABC);
  EXPECT_EQ(alloc_color(dpy, cmap, "mine", &c), -1);
  EXPECT_NE(logged().find("Bad end: Can't alloc a color\n"), std::string::npos);
  EXPECT_EQ(find_color_pixel(dpy, cmap, "#123456"), static_cast<long>(black()));
  EXPECT_EQ(find_color_pixel(dpy, cmap, "#e0d0c0"), static_cast<long>(white()));
  EXPECT_EQ(records(), 0);
}

TEST_F(Colours8, BestPixelAndThePaletteFile) {
  tree.write("images/rgbcolormap", "# 1 2 3\n10 20 30\n#\n250 240 230\n");
  char *saved = pathimage;
  pathimage = merge_str((tree.path("nowhere") + ":" + tree.path("images")).c_str(), nullptr);
  XColor asked = rgb(0x0A00, 0x1400, 0x1F00);
  xbestpixel(dpy, &asked);
  unsigned long first = asked.pixel;
  XColor again = rgb(0x0A00, 0x1400, 0x1F00);
  xbestpixel(dpy, &again);
  EXPECT_EQ(again.pixel, first);
  // The palette's cells are in the colormap, the commented line's are not.
  std::vector<XColor> cells(256);
  for (unsigned long i = 0; i < 256; ++i) cells[i].pixel = i;
  XQueryColors(dpy, cmap, cells.data(), 256);
  std::set<std::vector<unsigned>> held;
  for (const XColor &c : cells) held.insert(channels(c, 8));
  EXPECT_TRUE(held.count({10, 20, 30}));
  EXPECT_TRUE(held.count({250, 240, 230}));
  EXPECT_FALSE(held.count({1, 2, 3}));
  // The nearest cell was chosen: the palette's own colour.
  EXPECT_EQ(channels(cells[first], 8), (std::vector<unsigned>{10, 20, 30}));
  xmfree(pathimage);
  pathimage = saved;
}
}  // namespace
