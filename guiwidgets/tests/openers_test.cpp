// The openers of the least data widgets: each makes its window in the screen at
// the box of its two dots, listed among the screen's children at the first dot's
// place, and answers -1; an unknown screen gets each its own report.
#include "guiwidgets/tests/widget_world.h"

#include <functional>

#include "guikit/gscroll.h"
#include "guiwidgets/gcal.h"
#include "guiwidgets/ged.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gmetrix.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "guiwidgets/list_lines.h"
#include "runtime/plist.h"
#include "testsupport/x_pixels.h"

namespace {
using widgettest::Widgets;

struct Opener {
  const char *name;
  uint32_t kind;
  std::function<int(const char *screen)> open;
  const char *report;  // for an unknown screen, or null when it makes none
};

const Opener openers[] = {
    {"sl", GUI_SELLISTMAIN, [](const char *s) { return open_sellist("sl", s, "opts", "d1", "d2", -1); },
     "Screen nosuch is unknowm"},
    {"ed", GUI_EDITMAIN,
     [](const char *s) { return open_edit("ed", s, "opts", "d1", "d2", nullptr, nullptr, -1); },
     "Screen nosuch is unknown"},
    {"tree", GUI_STREEMAIN,
     [](const char *s) { return open_stree("tree", s, "opts", nullptr, "d1", "d2", -1, -1); },
     "Screen nosuch is unknown"},
    {"cal", GUI_CALENDAR, [](const char *s) { return open_cal("cal", s, "calopts", "d1", "d2"); },
     "Screen nosuch is unknowm"},
    {"ip", GUI_INFOPANEL, [](const char *s) { return open_ip("ip", s, "opts", "d1", "d2"); },
     "Screen nosuch is unknowm"},
    {"gauge", GUI_METRIX, [](const char *s) { return open_metrix("gauge", s, "opts", "d1", "d2"); }, nullptr},
};

class Openers : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    make_main(400, 300);
    testhooks::clear();  // the test screens keep no path list
    dot("d1", 2, 2, 2, 2);
    dot("d2", 21, 9, 21, 9);
    names_list("opts", {"first line", "second line"});
    xlmodprop(get_list_struct("opts", 0), "MAINPROP", "NAME");
    calendar_list("calopts");
  }
};

TEST_F(Openers, EachOpensItsWindowInTheScreenAtTheBox) {
  for (const Opener &o : openers) {
    SCOPED_TRACE(o.name);
    // A sibling already in the screen: the widget goes before it (the first dot's
    // place is the end when no object bears its name).
    EXPECT_EQ(o.open("main"), -1);
    gui_object *obj = name_to_object(o.name, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->type, o.kind);
    EXPECT_EQ(obj->parent, main_screen);
    EXPECT_TRUE(obj->flags & OBJ_SHOWN);
    const int t = reinterpret_cast<gui_screen *>(main_screen)->border;
    EXPECT_EQ(obj->x, 2 * 9 + t);
    EXPECT_EQ(obj->y, 2 * 12 + t);
    if (o.kind == GUI_CALENDAR) {
      // The calendar takes the size of its grid of 44 by 30 pixel days.
      EXPECT_EQ(obj->width, 7 * 44);
    } else {
      EXPECT_EQ(obj->width, 20 * 9 + 1);
      EXPECT_EQ(obj->height, 8 * 12 + 1);
    }
    EXPECT_GT(get_child_order_in_screen(main_screen, obj), 0);
    // Opening again reuses the window.
    EXPECT_EQ(o.open("main"), -1);
    EXPECT_EQ(name_to_object(o.name, 0), obj);
  }
  EXPECT_EQ(testhooks::texts(), std::vector<std::string>{});
}

TEST_F(Openers, AnUnknownScreenIsReported) {
  for (const Opener &o : openers) {
    SCOPED_TRACE(o.name);
    testhooks::clear();
    EXPECT_EQ(o.open("nosuch"), 0);
    EXPECT_EQ(name_to_object(o.name, 0), nullptr);
    if (!o.report) {
      EXPECT_TRUE(testhooks::reports().empty());
      continue;
    }
    ASSERT_EQ(testhooks::reports().size(), 1u);
    EXPECT_EQ(testhooks::reports()[0].text, o.report);
    EXPECT_EQ(testhooks::reports()[0].key, "NO_SCREEN");
  }
}

// The gauge opens only in a screen, and the dot names must give a box.
TEST_F(Openers, GaugeNeedsAScreenAndABox) {
  gui_object *zone = win(GUI_ZONE, "notascreen", main_screen, 0, 0, 10, 10);
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(open_metrix("g", "notascreen", "opts", "d1", "d2"), 0);
  EXPECT_EQ(open_metrix("g", "main", "opts", "d1", "nodot"), 0);
  EXPECT_EQ(name_to_object("g", 0), nullptr);
}

// The windows show their list one line per element: the editor's two lines are
// drawn in the text colour on the background.
TEST_F(Openers, TheEditorShowsItsLines) {
  ASSERT_EQ(open_edit("ed", "main", "opts", "d1", "d2", nullptr, nullptr, -1), -1);
  gui_object *text = name_to_object("ed_textwin", 0);
  ASSERT_NE(text, nullptr);
  XSync(dpy, False);
  auto img = xtest::grab(input, text->window);
  int dark_rows = 0;
  for (int y = 0; y < img.height; ++y) {
    bool dark = false;
    for (int x = 0; x < img.width && !dark; ++x) dark = img.at(x, y) == 0x000000u;
    dark_rows += dark;
  }
  // Two lines of text inside the window's margin, nothing below them.
  EXPECT_GT(dark_rows, 4);
  int last_dark = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == 0x000000u) last_dark = y;
  EXPECT_LT(last_dark, ED_MARGIN + 2 * font_line_height(reinterpret_cast<gui_edit *>(text)->font));
}
}  // namespace

namespace {
// The editor shows the lines of its file, and again its list once the program
// changed it; a mode outside 0 to 2 fails the opening.
TEST_F(Openers, EditorLoadsItsFileAndFollowsItsList) {
  const std::string path = tree.root() + "/lines.txt";
  {
    FILE *fp = std::fopen(path.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("one\ntwo\nthree\n", fp);
    std::fclose(fp);
  }
  plist *list = create_list("edlines");
  xlmodprop(list, "FILENAME", path.c_str());
  xlmodprop(list, "MAINPROP", "LINE");
  ASSERT_EQ(open_edit("ed", "main", "edlines", "d1", "d2", nullptr, nullptr, -1), -1);
  auto *frame = reinterpret_cast<gui_editmain *>(name_to_object("ed", 0));
  EXPECT_EQ(frame->text->mode, 0);
  EXPECT_STREQ(frame->text->line_prop, "LINE");
  EXPECT_EQ(count_shown(list, "LINE"), 3);
  gui_razlist("edlines");
  EXPECT_EQ(i_edit_sync(&frame->header), -1);
  EXPECT_EQ(edit_sync("nosuch"), 0);
  EXPECT_EQ(open_edit("ed", "main", "edlines", "d1", "d2", nullptr, nullptr, 3), 0);
}

// After a resize of its screen the selection list's frame keeps its distances to
// the right and bottom edges, and lays its parts out again on its GM_GEOM; HORIZ
// keeps its height.
TEST_F(Openers, SelectionListFollowsTheScreen) {
  ASSERT_EQ(open_sellist("sl", "main", "opts", "d1", "d2", -1), -1);
  gui_object *f = name_to_object("sl", 0);
  const int w = f->width, h = f->height;
  i_resize(main_screen, main_screen->width + 40, main_screen->height + 20);
  sellist_resize(f, 1000, 1000, 0, 0);
  EXPECT_EQ(f->width, w + 40);
  EXPECT_EQ(f->height, h + 20);
  auto *list_window = reinterpret_cast<gui_sellistmain *>(f)->list_window;
  const int s = list_window->header.x, th = get_scroll_thick(main_screen);
  ASSERT_TRUE(run_until([&] { return list_window->header.width == f->width - th - 2 * s; }));
  EXPECT_EQ(list_window->header.height, f->height - 2 * s);
  xlmodprop(get_list_struct("opts", 0), "HORIZ", "");
  ASSERT_EQ(open_sellist("sl", "main", "opts", "d1", "d2", -1), -1);
  i_resize(main_screen, main_screen->width + 10, main_screen->height + 10);
  sellist_resize(f, 1000, 1000, 0, 0);
  EXPECT_EQ(f->width, w + 50);
  EXPECT_EQ(f->height, h);
}
}  // namespace
