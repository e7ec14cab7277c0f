// The selection list's least form under Xvfb: the pop-up of a drop-down zone
// (mode 4) driven through XTest, its focus messages, and the drawing of the visible
// lines only.
// The fixture first: it brings gtest before Xlib, whose X.h defines None.
#include "guiwidgets/tests/widget_world.h"

#include <X11/keysym.h>

#include "guikit/gfocus.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/list_lines.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using widgettest::Widgets;

class Popup : public Widgets {
 protected:
  gui_object *zone = nullptr, *other = nullptr, *button = nullptr;
  plist *choices = nullptr;

  void SetUp() override {
    Widgets::SetUp();
    make_main(300, 300);
    zone = win(GUI_ZONE, "zone", main_screen, 10, 10, 100, 20);
    button = win(GUI_BUTTON, "zone_button", main_screen, 110, 10, 20, 20);
    other = win(GUI_ZONE, "other", main_screen, 10, 250, 100, 20);
    // Out of order: the list sorts by its shown property.
    choices = names_list("choices", {"delta", "alpha", "echo", "charlie", "bravo"});
    xlmodprop(choices, "STARTITEM", "charlie");
    guitest::calls().clear();
  }

  bool start() {
    return start_sellist("pop", main_shell, zone, -1, -1, -1, 12, 40, 120, 200, 0, choices, "NAME", -1, 4) != 0;
  }
  gui_sellist *list_window() {
    return reinterpret_cast<gui_sellistmain *>(name_to_object("pop", 0))->list_window;
  }
  std::vector<std::string> heard() {
    return heard_elems("zone", {GM_XZINLIST_FOCUS_IN, GM_XZINLIST_FOCUS_OUT, GM_SELLIST_MOTION, GM_SELLIST_DONE});
  }
  size_t heard_count() { return heard().size(); }
  bool wait_heard(size_t n) {
    return run_until([&] { return heard_count() >= n; });
  }
};

TEST_F(Popup, KeysMoveAndReturnChoosesWithTheFocusMessages) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  EXPECT_EQ(getfocus(), &w->header);
  ASSERT_TRUE(wait_heard(2));
  // The focus message is sent at once; the start item's motion is posted.
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie"}));
  xtest::move_into(input, w->header.window, 5, 5);
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(3));
  xtest::tap(input, XK_Down);
  ASSERT_TRUE(wait_heard(4));
  // The end of the list: no move, no motion.
  xtest::tap(input, XK_Down);
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(wait_heard(5));
  xtest::tap(input, XK_Return);
  ASSERT_TRUE(wait_heard(6));
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie", "18:delta", "18:echo", "18:delta",
                                               "17:delta"}));
  // Every message comes from the frame.
  for (const auto &c : guitest::calls())
    if (c.who == "zone.user" && c.number == GM_SELLIST_MOTION) {
      EXPECT_EQ(c.src, "pop");
    }
  // The focus going to the zone or its button part is no leaving; going elsewhere
  // is, with the object that takes the focus.
  setfocus(button, 1);
  setfocus(&w->header, 1);
  setfocus(zone, 1);
  setfocus(&w->header, 1);
  setfocus(other, 1);
  auto h = heard();
  ASSERT_EQ(h.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(h.begin() + 6, h.end()), (std::vector<std::string>{"31:0", "31:0", "32:other"}));
}

// The pop-up's five lines, sorted, the start item's line inverted.
TEST_F(Popup, DrawsItsLines) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  ASSERT_TRUE(wait_heard(2));
  XSync(dpy, False);
  EXPECT_TRUE(xtest::window_matches(input, w->header.window, OKU_SOURCE_DIR "/guiwidgets/tests/refs/popup.ppm"));
}

TEST_F(Popup, PointerMovesAndDoubleClickChooses) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  ASSERT_TRUE(wait_heard(2));
  const int lh = w->line_height;
  ASSERT_GT(lh, 0);
  // All five lines fit: line 0 is "alpha".
  EXPECT_EQ(w->first_visible, 0);
  xtest::move_into(input, w->header.window, 5, lh / 2);
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(3));
  xtest::move_into(input, w->header.window, 5, 4 * lh + lh / 2);
  xtest::click(input, 1);
  xtest::click(input, 1);
  ASSERT_TRUE(wait_heard(5));
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie", "18:alpha", "18:echo", "17:echo"}));
}

TEST_F(Popup, EscapeGoesBackToTheStartItemAndHides) {
  ASSERT_TRUE(start());
  gui_sellist *w = list_window();
  ASSERT_TRUE(wait_heard(2));
  xtest::move_into(input, w->header.window, 5, 5);
  xtest::tap(input, XK_Up);
  ASSERT_TRUE(wait_heard(3));
  xtest::tap(input, XK_Escape);
  ASSERT_TRUE(wait_heard(5));
  EXPECT_EQ(heard(), (std::vector<std::string>{"31:0", "18:charlie", "18:bravo", "18:charlie", "17:0"}));
  EXPECT_FALSE(name_to_object("pop", 0)->flags & OBJ_SHOWN);
}

TEST_F(Popup, SizeFollowsTheLinesAndTheAboveFlag) {
  ASSERT_TRUE(start());
  gui_object *frame = name_to_object("pop", 0);
  const int lh = list_window()->line_height;
  const int s = frame->width - 120;  // twice the pop-up shadow
  EXPECT_EQ(frame->height, 5 * lh + s);
  EXPECT_EQ(frame->y, 40);
  // Above its zone, it ends where the given box ends.
  ASSERT_TRUE(start_sellist("pop", main_shell, zone, -1, -1, -1, 12, 40, 120, 200, 1, choices, "NAME", -1, 4));
  EXPECT_EQ(frame->y + frame->height - s / 2, 40 + 200 - s / 2 - s / 2 + s / 2);
  // A box lower than one line, or an empty list, does not open.
  EXPECT_EQ(start_sellist("pop", main_shell, zone, -1, -1, -1, 12, 40, 120, lh - 1, 0, choices, "NAME", -1, 4), 0);
  EXPECT_EQ(start_sellist("pop", main_shell, zone, -1, -1, -1, 12, 40, 120, 200, 0, nullptr, "NAME", -1, 4), 0);
}

// A list of 10,000 elements in a screen: a redraw paints the lines of the window
// only, and the current line is found near the first visible one.
TEST_F(Widgets, RedrawPaintsOnlyTheVisibleLines) {
  make_main(300, 300);
  dot("d1", 1, 1, 20, 1);
  dot("d2", 20, 10, 20, 10);
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "line%05d", i);
    names.push_back(b);
  }
  names_list("big", names);
  ASSERT_EQ(open_sellist("big_sl", "main", "big", "d1", "d2", 1), -1);
  auto *frame = reinterpret_cast<gui_sellistmain *>(name_to_object("big_sl", 0));
  gui_sellist *w = frame->list_window;
  const int lh = w->line_height;
  const int lines = w->header.height / lh + (w->header.height % lh ? 1 : 0);
  EXPECT_EQ(sel_draw(w, 0, w->header.height), lines);
  // Far down the list, the current line at the window's bottom.
  plist_elem *e = w->list->elems;
  for (int i = 0; i < 7000; ++i) e = e->next;
  ASSERT_EQ(sellist_setcurelem("big_sl", e), -1);
  EXPECT_EQ(w->cur_index, 7000);
  EXPECT_EQ(w->first_visible, 7000 - (w->header.height + 1) / lh + 1);
  EXPECT_EQ(sel_draw(w, 0, w->header.height), lines);
  // The rows of an exposure only.
  EXPECT_EQ(sel_draw(w, lh, lh), 1);
  // The current line is drawn in the text colour, the others on the background.
  XSync(dpy, False);
  const int cur_line = w->cur_index - w->first_visible;
  EXPECT_EQ(xtest::pixel_at(input, w->header.window, w->header.width - 2, cur_line * lh + 1), 0x000000u);
  EXPECT_EQ(xtest::pixel_at(input, w->header.window, w->header.width - 2, 1), 0xffffffu);
  // The element of a line is the one the window shows there.
  EXPECT_EQ(sellist_getcurelem("big_sl"), e);
}

TEST_F(Widgets, UpdateSortsKeepsTheCurrentAndPosts) {
  make_main(300, 300);
  dot("d1", 1, 1, 20, 1);
  dot("d2", 20, 10, 20, 10);
  plist *list = names_list("l", {"b", "a", "c"});
  ASSERT_EQ(open_sellist("sl", "main", "l", "d1", "d2", -1), -1);
  auto *w = reinterpret_cast<gui_sellistmain *>(name_to_object("sl", 0))->list_window;
  EXPECT_EQ(w->mode, 1);
  EXPECT_STREQ(line_text(sellist_getcurelem("sl"), "NAME"), "a");
  plist_elem *z = xpielem(nullptr, list);
  xmodaddprop(z, "NAME", "0z");
  // Without the shown property an element is neither shown nor counted.
  xmodaddprop(xpielem(nullptr, list), "OTHER", "x");
  ASSERT_EQ(sellist_update("sl", z), -1);
  EXPECT_EQ(w->total_lines, 4);
  EXPECT_EQ(w->cur_index, 0);
  EXPECT_EQ(sellist_getcurelem("sl"), z);
  EXPECT_EQ(sellist_update("nosuch", nullptr), 0);
  EXPECT_EQ(sellist_setcurelem("sl", xlefind(list, "x", "OTHER")), 0);
}
}  // namespace
