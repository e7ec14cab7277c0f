// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/gfont.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "guikit/g_geom.h"
#include "guikit/glib.h"
#include "guikit/gscreen.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/langtab.h"
#include "runtime/plist.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_pixels.h"

namespace {
// The font's full name as the server gives it, in lower case ("" when it has none).
std::string font_name(Display *dpy, XFontStruct *f) {
  unsigned long atom;
  if (!XGetFontProperty(f, XA_FONT, &atom)) return "";
  char *name = XGetAtomName(dpy, static_cast<Atom>(atom));
  std::string out = name ? name : "";
  if (name) XFree(name);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Fonts under a server with the system's fonts; the program's character set is
// "iso", from the tree's language defaults, whose nls files also describe "asc".
class FontsOn : public xtest::GuiTest {
 protected:
  explicit FontsOn(const std::string &fonts = "") : GuiTest(320, 240, 24, fonts) {}
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(guitest::start_log(tree, 20));
    tree.write("lang/lang.default", "EN.iso\n");
    // Character 0 is an e with an acute accent: 0xE9 here, 0x82 in "asc".
    tree.write("lang/nis.iso", "0\te9\t1\n1\t41\t1\n");
    tree.write("lang/nis.asc", "0\t82\t1\n1\t41\t1\n");
    nlsset(permset());
    ASSERT_STREQ(nlscodeset, "iso");
  }
  testsupport::ProductTree tree;
};
using Fonts = FontsOn;

TEST_F(Fonts, AMissingSizeTakesTheNearestSmallerOneFirst) {
  gui_font *f = loadfont(dpy, "-*-helvetica-medium-r-normal--20-*-*-*-*-*-iso8859-1", "fixed");
  ASSERT_NE(f, nullptr);
  // 19 is missing too; 18 comes before 21 to 24 (24 exists).
  EXPECT_NE(font_name(dpy, f->font).find("-helvetica-medium-r-normal--18-"), std::string::npos) << font_name(dpy, f->font);
  EXPECT_STREQ(f->charset, "iso");
  EXPECT_EQ(f->xlat, nullptr);  // the program's own set
}

TEST_F(Fonts, AnUnknownNameWithoutDashTakesTheFallback) {
  gui_font *f = loadfont(dpy, "nosuchfont", "fixed");
  ASSERT_NE(f, nullptr);
  XFontStruct *fixed = XLoadQueryFont(dpy, "fixed");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(font_name(dpy, f->font), font_name(dpy, fixed));
  XFreeFont(dpy, fixed);
  // An empty name too.
  EXPECT_EQ(font_name(dpy, loadfont(dpy, "", "fixed")->font), font_name(dpy, f->font));
}

TEST_F(Fonts, NeitherFontNorFallbackEndsTheProgram) {
  EXPECT_EXIT(
      {
        // The recording of the child is its only witness: written out at its end.
        std::atexit([] {
          for (const auto &r : testhooks::reports()) std::fprintf(stderr, "%s: %s", r.key.c_str(), r.text.c_str());
        });
        loadfont(dpy, "-*-nosuch-medium-r-normal--12-*-*-*-*-*-iso8859-1", "nosuchfallback");
      },
      ::testing::ExitedWithCode(255),
      "FONT_ERR: Error loading fonts \\[-\\*-nosuch-medium-r-normal--12-\\*-\\*-\\*-\\*-\\*-iso8859-1\\]\n"
      "\\[nosuchfallback\\]");
  EXPECT_EXIT(
      {
        std::atexit([] {
          for (const auto &r : testhooks::reports()) std::fprintf(stderr, "%s: %s", r.key.c_str(), r.text.c_str());
        });
        loadfont(dpy, nullptr, "");
      },
      ::testing::ExitedWithCode(255), "FONT_ERR: Error loading fonts \\[<null>\\]\n\\[<null>\\]");
}

TEST_F(Fonts, TheCursorFontIsAscWithASharedTranslationTable) {
  gui_font *f = loadfont(dpy, "cursor", nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_LT(f->font->max_char_or_byte2, 255u);
  EXPECT_STREQ(f->charset, "asc");
  ASSERT_NE(f->xlat, nullptr);
  EXPECT_EQ(f->xlat[0xE9], 0x82);
  EXPECT_EQ(f->xlat['A'], 'A');
  EXPECT_EQ(f->xlat['z'], 'z');
  EXPECT_EQ(loadfont(dpy, "cursor", nullptr)->xlat, f->xlat);

  // Measured and drawn through the table; the caller's text stays as it was.
  char text[] = "\xE9";
  const char glyph[] = "\x82";
  EXPECT_EQ(text_width(f, text, 1), XTextWidth(f->font, glyph, 1));
  EXPECT_GT(text_width(f, text, 1), 0);
  EXPECT_GT(text_height(f, text, 1), 0);
  Window win[2];
  GC gc = XCreateGC(dpy, root->window, 0, nullptr);
  XSetFont(dpy, gc, f->font->fid);
  XSetForeground(dpy, gc, BlackPixel(dpy, 0));
  for (int i = 0; i < 2; ++i) {
    win[i] = XCreateSimpleWindow(dpy, root->window, 10 + 60 * i, 10, 40, 40, 0, 0, WhitePixel(dpy, 0));
    XMapWindow(dpy, win[i]);
  }
  XSync(dpy, False);
  draw_string(dpy, win[0], f, gc, 20, 20, text, 1);
  XDrawString(dpy, win[1], gc, 20, 20, glyph, 1);
  XSync(dpy, False);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xE9);
  xtest::Image a = xtest::grab(dpy, win[0]), b = xtest::grab(dpy, win[1]);
  EXPECT_EQ(a.rgb, b.rgb);
  bool inked = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) inked = inked || a.at(x, y) == 0;
  EXPECT_TRUE(inked);
  XFreeGC(dpy, gc);
}

// Attributes that name the same font share one record, loaded once; another
// fallback or code set is another request, and a closed connection's fonts are
// asked for again.
TEST_F(Fonts, TheSameFontAskedAgainIsTheSameRecord) {
  const char *name = "-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1";
  gui_font *f = loadfont(dpy, name, "fixed");
  ASSERT_NE(f, nullptr);
  const unsigned long before = XNextRequest(dpy);
  EXPECT_EQ(loadfont(dpy, name, "fixed"), f);
  EXPECT_EQ(XNextRequest(dpy), before);
  gui_font *other_fallback = loadfont(dpy, name, "cursor");
  EXPECT_NE(other_fallback, f);
  char *const kept = nlscodeset;
  char none[] = "";
  nlscodeset = none;
  gui_font *untranslated = loadfont(dpy, name, "fixed");
  nlscodeset = kept;
  EXPECT_NE(untranslated, f);
  EXPECT_EQ(untranslated->xlat, nullptr);
  forget_asked_fonts();
  gui_font *anew = loadfont(dpy, name, "fixed");
  EXPECT_NE(anew, f);
  EXPECT_EQ(font_name(dpy, anew->font), font_name(dpy, f->font));
}

// A program without a code set of its own (no site default, no user choice) gives
// its bytes to every font as they are: no table, and no translation tried, so
// nothing is logged.
TEST_F(Fonts, WithoutAProgramCodeSetNoFontIsTranslated) {
  char *const kept = nlscodeset;
  char none[] = "";
  nlscodeset = none;
  for (const char *name : {"cursor", "-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1"}) {
    gui_font *f = loadfont(dpy, name, "fixed");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->xlat, nullptr) << name;
  }
  nlscodeset = kept;
  EXPECT_EQ(guitest::logged(tree).find("Bad end"), std::string::npos) << guitest::logged(tree);
}

TEST_F(Fonts, TextBoxes) {
  gui_font *f = loadfont(dpy, "fixed", nullptr);
  const int cw = XTextWidth(f->font, "a", 1), lh = f->font->ascent + f->font->descent;
  struct Case {
    const char *text;
    int width, height, lines;
  };
  const Case cases[] = {
      {"a\n\nb", cw, 3 * lh, 3},
      {"abc\n", 3 * cw, lh, 1},
      {"", 0, 0, 0},
      {nullptr, 0, lh, 0},
      {"ab\nabcd", 4 * cw, 2 * lh, 2},
      // Without the caller's buffers no line is lost.
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 2 * cw, 10 * lh, 10},
  };
  for (const Case &c : cases) {
    int w = -1, h = -1, n = -1;
    gettextbox(root, f, c.text, &w, &h, nullptr, nullptr, &n);
    EXPECT_EQ(w, c.width) << (c.text ? c.text : "(null)");
    EXPECT_EQ(h, c.height) << (c.text ? c.text : "(null)");
    EXPECT_EQ(n, c.lines) << (c.text ? c.text : "(null)");
  }
  // With the caller's buffers: the lines, at most six.
  char buf[TEXTBOX_BUFSIZE];
  char *tab[TEXTBOX_MAXLINES];
  int w, h, n;
  gettextbox(root, f, "one\n\nthree", &w, &h, buf, tab, &n);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(tab[0], "one");
  EXPECT_STREQ(tab[1], "");
  EXPECT_STREQ(tab[2], "three");
  gettextbox(root, f, "1\n2\n3\n4\n5\n6\n7\n8", &w, &h, buf, tab, &n);
  EXPECT_EQ(n, TEXTBOX_MAXLINES);
  EXPECT_STREQ(tab[5], "6");
  // Nothing asked: nothing done.
  n = -7;
  gettextbox(root, f, "x", nullptr, nullptr, nullptr, nullptr, &n);
  EXPECT_EQ(n, -7);
}

// A server whose font path holds only the built-in fonts.
class BuiltinFonts : public FontsOn {
 protected:
  BuiltinFonts() : FontsOn("built-ins") {}
};

TEST_F(BuiltinFonts, AMissingFontFallsBackToFixedAndDrawingGoesOn) {
  gui_font *f = loadfont(dpy, "-adobe-helvetica-medium-r-normal--14-*-*-*-*-*-iso8859-1", "fixed");
  ASSERT_NE(f, nullptr);
  XFontStruct *fixed = XLoadQueryFont(dpy, "fixed");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(f->font->ascent, fixed->ascent);
  EXPECT_EQ(f->font->max_bounds.width, fixed->max_bounds.width);
  XFreeFont(dpy, fixed);
  Window w = XCreateSimpleWindow(dpy, root->window, 0, 0, 40, 20, 0, 0, WhitePixel(dpy, 0));
  XMapWindow(dpy, w);
  GC gc = XCreateGC(dpy, w, 0, nullptr);
  XSetFont(dpy, gc, f->font->fid);
  draw_string(dpy, w, f, gc, 2, 15, "Ab", 2);
  XSync(dpy, False);
  xtest::Image img = xtest::grab(dpy, w);
  int inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) inked += img.at(x, y) == 0;
  EXPECT_GT(inked, 10);
  XFreeGC(dpy, gc);
}

// ---- the grid, without X ----
using Grid = guitest::LoggedTest;

TEST_F(Grid, PointsAndBoxes) {
  ASSERT_EQ(init_geom(), -1);
  int x, y;
  calc_geom(10, 4, nullptr, &x, &y);
  EXPECT_EQ(x, 90);
  EXPECT_EQ(y, 48);
  EXPECT_EQ(calc_width(3), 27);
  EXPECT_EQ(calc_height(3), 36);

  // Around a preference file: set aside, zeroed, the defaults for what it left at 0.
  base_char_width = 8;
  base_half_char_height = 10;
  save_base_char();
  EXPECT_EQ(base_char_width, 0);
  base_half_char_height = 14;
  check_no_base_char();
  EXPECT_EQ(base_char_width, 9);
  EXPECT_EQ(base_half_char_height, 14);
  restore_base_char();
  EXPECT_EQ(base_char_width, 8);
  EXPECT_EQ(base_half_char_height, 10);
  init_geom();

  // A box between two dots on a screen with a border of 2.
  auto *screen = reinterpret_cast<gui_screen *>(alloc_xobject(GUI_SCREEN, "sc", sizeof(gui_screen)));
  screen->border = 2;
  auto dot = [](const char *name, gui_object *sc, int x1, int y1, int x2, int y2) {
    auto *d = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
    d->screen = sc;
    d->x1 = static_cast<int16_t>(x1);
    d->y1 = static_cast<int16_t>(y1);
    d->x2 = static_cast<int16_t>(x2);
    d->y2 = static_cast<int16_t>(y2);
    return d;
  };
  dot("top", &screen->header, 1, 2, 0, 0);
  dot("bottom", &screen->header, 3, 4, 5, 6);
  int w, h;
  ASSERT_EQ(i_get_box(nullptr, nullptr, "top", "bottom", &x, &y, &w, &h), -1);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({11, 26, 28, 37}));
  // The same through an element's TOP_DOT and BOTTOM_DOT (a screen must be given).
  plist *l = newlist();
  plist_elem *e = xaddelem(l);
  xmodprop(e, "TOP_DOT", "top");
  xmodprop(e, "BOTTOM_DOT", "bottom");
  ASSERT_EQ(i_get_box2(&screen->header, e, nullptr, nullptr, &x, &y, &w, &h, 1), -1);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({11, 26, 28, 37}));
  EXPECT_EQ(i_get_box2(nullptr, e, nullptr, nullptr, &x, &y, &w, &h, 0), 0);
  int dx = -1, dy = -1;
  get_dot_attr(e, "BOTTOM_DOT", &dx, &dy);
  EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(3, 4));
  // A dot without screen, a name that is no dot, an unknown screen.
  dot("lonely", nullptr, 0, 0, 1, 1);
  EXPECT_EQ(i_get_box(nullptr, nullptr, "lonely", "bottom", &x, &y, &w, &h), 0);
  xmodprop(e, "TOP_DOT", "sc");
  EXPECT_EQ(i_get_box(&screen->header, e, nullptr, nullptr, &x, &y, &w, &h), 0);
  EXPECT_EQ(get_box("nowhere", "top", "bottom", &x, &y, &w, &h), 0);
  std::vector<std::string> expected = {"No screen for dot `lonely'", "Error, 'sc' is not a dot",
                                       "Screen nowhere is unknown"};
  EXPECT_EQ(testhooks::texts(), expected);
  freelist(l);
}
}  // namespace
