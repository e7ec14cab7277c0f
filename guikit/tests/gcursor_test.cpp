// The text cursor under Xvfb: the I-beam's width by the font's widest character,
// erasing that restores the pixels (reference image), one cursor blinking in the
// program, the tick of a cursor that is no longer active, and a save-under area
// that grows for a large font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/gcursor.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/tests/gui_widgets.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::BLACK;
using guitest::WHITE;

// Fixture for cursors built by hand on small white windows. owner() makes a window whose class
// procedure passes timer 1 on to cursor_timeout_func for the cursors it owns, and cursor() creates
// one and records it in cursors(). That list is the only link between the two: a cursor that is
// not in it would never blink, and TearDown would not release it.
class CursorTest : public guitest::Widgets {
 protected:
  void TearDown() override {
    // Cleared first so that the toolkit's global does not point to a cursor freed just below. The
    // pixmaps have to go before Widgets::TearDown, while dpy can still be used.
    active_cursor = nullptr;
    for (text_cursor *c : cursors()) {
      XFreePixmap(dpy, c->save_under);
      std::free(c);
    }
    cursors().clear();
    Widgets::TearDown();
  }
  // A white owner whose GM_TIMER of timer 1 blinks its cursor.
  gui_object *owner(const char *name, int x) {
    gui_object *o = alloc_xobject(GUI_ZONE, name, sizeof(gui_zone));
    EXPECT_NE(o, nullptr);
    guitest::make_editable(o);
    EXPECT_EQ(create_window(o, root, x, 10, 100, 60, attr("TEXT", "MAIN"), ExposureMask, nullptr), -1);
    // A lambda without captures, since it has to become a plain function pointer; it therefore
    // finds the cursor through the static cursors() list. It returns -1 for a timer message it has
    // handled and 0 for everything else.
    o->class_proc = [](gui_object *obj, int n, gui_object *, gui_object *, unsigned short w, intptr_t) {
      if (n != GM_TIMER || w != 1) return 0;
      for (text_cursor *c : cursors())
        if (c->owner == obj) cursor_timeout_func(c);
      return -1;
    };
    i_show(o);
    XSync(dpy, False);
    return o;
  }
  static std::vector<text_cursor *> &cursors() {
    static std::vector<text_cursor *> v;
    return v;
  }
  // Gives the current and the new font and position the same values, so that the cursor starts
  // with no move pending. A test that wants a move changes only new_x or new_y afterwards.
  text_cursor *cursor(gui_object *o, gui_font *f, int x, int y) {
    text_cursor *c = create_cursor(o, attr("TEXT", "MAIN"), attr("TEXT", "MAIN"));
    EXPECT_NE(c, nullptr);
    c->font = c->new_font = f;
    c->x = c->new_x = x;
    c->y = c->new_y = y;
    c->ascent = f->font->ascent;
    cursors().push_back(c);
    return c;
  }
  // The columns of black pixels on the row.
  static std::vector<int> black_columns(const xtest::Image &img, int row) {
    std::vector<int> out;
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, row) == BLACK) out.push_back(x);
    return out;
  }
  void SetUp() override {
    Widgets::SetUp();
    cursors().clear();
  }
};

TEST_F(CursorTest, TheBeamIsThreeOrFourPixelsWideByTheWidestCharacter) {
  struct Case {
    const char *font;
    int width;
    int segments_rows;  // bars at the top: 1 or 2 rows
  };
  // The windows are 100 pixels wide and stand 120 apart, at 10 and 130, so the second does not
  // cover the first.
  int x0 = 10;
  for (const Case &c : {Case{"fixed", 3, 1}, Case{"10x20", 4, 2}}) {
    SCOPED_TRACE(c.font);
    gui_font *f = loadfont(dpy, c.font, "fixed");
    ASSERT_NE(f, nullptr);
    const int m = f->font->max_bounds.width;
    // Stops the case when the loaded font is not in the width range it was chosen for, because the
    // expected columns below would then be wrong.
    ASSERT_TRUE(c.width == 3 ? m <= 9 : m >= 10 && m <= 19) << m;
    gui_object *o = owner(c.font, x0);
    x0 += 120;
    text_cursor *cur = cursor(o, f, 20, 5);
    draw_cursor(cur, 0);
    EXPECT_TRUE(cur->state & CURSOR_DRAWN);
    xtest::Image img = shot(o);
    // The cursor's y is the top of the text line, so the ascent cancels out and top is 5. bottom
    // is exclusive: the last row of the beam is bottom - 1.
    const int top = 5 + f->font->ascent - f->font->ascent, bottom = 5 + f->font->ascent + f->font->descent;
    // The beam is centred one pixel left of x. With x = 20, cx is 19 and hw is 1 for both fonts,
    // so the bar covers columns 18 to 20 for the narrow font and 18 to 21 for the wide one.
    const int cx = 20 - 1, hw = std::max(m / 10, 1);
    std::vector<int> bar;
    for (int x = cx - hw; x < cx - hw + c.width; ++x) bar.push_back(x);
    EXPECT_EQ(black_columns(img, top), bar);
    EXPECT_EQ(black_columns(img, bottom - 1), bar);
    // The second row repeats the bar only for the wide font; for the narrow one it must already
    // differ.
    EXPECT_EQ(black_columns(img, top + 1) == bar, c.segments_rows == 2);
    // The stem stands in the middle of the bar: column 19 for a bar of 3, columns 19 and 20 for a
    // bar of 4, where (4 - 1) / 2 rounds down to 1.
    const int mid = cx - hw + (c.width - 1) / 2;
    std::vector<int> stem = c.width == 3 ? std::vector<int>{mid} : std::vector<int>{mid, mid + 1};
    EXPECT_EQ(black_columns(img, (top + bottom) / 2), stem);
    EXPECT_EQ(black_columns(img, top - 1), std::vector<int>{});
    EXPECT_EQ(std::make_pair(cur->saved_width, cur->saved_height), std::make_pair(c.width, bottom - top));
  }
}

TEST_F(CursorTest, ErasingPutsThePixelsBack) {
  gui_font *f = loadfont(dpy, "fixed", "fixed");
  gui_object *o = owner("o", 10);
  GC gc = get_gc(o, attr("TEXT", "MAIN"), 1);
  ASSERT_NE(gc, nullptr);
  draw_string(dpy, o->window, f, gc, 8, 20, "Ab", 2);
  xtest::Image before = shot(o);
  text_cursor *c = cursor(o, f, 14, 10);  // over the "b"
  draw_cursor(c, 0);
  // Without this check, a cursor that drew nothing would pass the comparison after the erase.
  EXPECT_NE(shot(o).rgb, before.rgb);
  clear_cursor(c, 0);
  EXPECT_FALSE(c->state & CURSOR_DRAWN);
  xtest::Image after = shot(o);
  EXPECT_EQ(after.rgb, before.rgb);
  EXPECT_TRUE(xtest::matches_reference(after, ref("cursor_erased.ppm")));
  // Not drawn: a second erase copies nothing; forced, it copies the same pixels.
  clear_cursor(c, 1);
  EXPECT_EQ(shot(o).rgb, before.rgb);
}

TEST_F(CursorTest, ALargeFontGetsALargerSaveUnder) {
  gui_font *f = loadfont(dpy, "fixed", "fixed");
  gui_object *o = owner("o", 10);
  text_cursor *c = cursor(o, f, 20, 0);
  EXPECT_EQ(std::make_pair(c->save_width, c->save_height), std::make_pair(CURSOR_SAVE_SIZE, CURSOR_SAVE_SIZE));
  gui_font big{f->font, f->charset, f->xlat, nullptr};
  // A copy of the structure with other metrics, so the shared font f stays unchanged. Ascent 50
  // plus descent 30 asks for 80 rows, more than the save-under area has at first, while the width
  // still fits and must stay as it was.
  XFontStruct tall = *f->font;
  tall.ascent = 50;
  tall.descent = 30;
  big.font = &tall;
  c->font = &big;
  draw_cursor(c, 0);
  EXPECT_EQ(std::make_pair(c->save_width, c->save_height), std::make_pair(CURSOR_SAVE_SIZE, 80));
  EXPECT_EQ(c->saved_height, 80);
  // Erased while big and tall still exist, since the cursor points to these locals.
  clear_cursor(c, 0);
}

TEST_F(CursorTest, BlinkingOneCursorAtATime) {
  // The blink period from the test's preference file.
  tree.write("t.prf", "TIMEOUT CURSOR 40\n");
  ASSERT_EQ(init_prf(), -1);
  ASSERT_EQ(read_prf_file(tree.path("t.prf").c_str(), 0), -1);
  ASSERT_EQ(cursor_timeout, 40);
  gui_font *f = loadfont(dpy, "fixed", "fixed");
  gui_object *oa = owner("a", 10), *ob = owner("b", 130);
  text_cursor *a = cursor(oa, f, 20, 5), *b = cursor(ob, f, 20, 5);
  // Waiting for drawn, erased and drawn again shows that each tick arms the next one. It also
  // leaves a on the screen, so that starting b has something to erase.
  cursor_start_timer(a);
  EXPECT_EQ(active_cursor, a);
  ASSERT_TRUE(run_until([&] { return (a->state & CURSOR_DRAWN) != 0; }));
  ASSERT_TRUE(run_until([&] { return (a->state & CURSOR_DRAWN) == 0; })) << "it blinks";
  ASSERT_TRUE(run_until([&] { return (a->state & CURSOR_DRAWN) != 0; }));
  cursor_start_timer(b);
  EXPECT_EQ(active_cursor, b);
  // Checked with no wait in between: cursor_start_timer itself must erase the previous cursor and
  // stop its timer, not leave that to a later tick.
  EXPECT_FALSE(a->state & CURSOR_DRAWN) << "the other cursor is erased";
  EXPECT_FALSE(timer_armed(oa, 1));
  EXPECT_TRUE(timer_armed(ob, 1));
  ASSERT_TRUE(run_until([&] { return (b->state & CURSOR_DRAWN) != 0; }));
  // The tick of a cursor no longer active erases it and arms nothing.
  cursor_remove_timer(b);
  EXPECT_EQ(active_cursor, nullptr);
  // Removing the timer leaves the image on the screen; the erasing is left to the next tick.
  EXPECT_TRUE(b->state & CURSOR_DRAWN);
  // Stands for a tick that was already queued when the timer was removed. The owner's procedure
  // hands it to cursor_timeout_func, which finds that b is not the active cursor.
  post_msg(GM_TIMER, nullptr, ob, 1, 0);
  ASSERT_TRUE(run_until([&] { return (b->state & CURSOR_DRAWN) == 0; }));
  EXPECT_FALSE(timer_armed(ob, 1));
  xtest::Image img = shot(ob);
  // 100 by 60 is the whole owner window, so no pixel of the beam may be left anywhere.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(img.at(x, y), WHITE) << x << "," << y;
}

TEST_F(CursorTest, NewPositionAndState) {
  gui_font *f = loadfont(dpy, "fixed", "fixed");
  gui_object *o = owner("o", 10);
  text_cursor *c = cursor(o, f, 20, 5);
  draw_cursor(c, 0);
  // Only the wanted position changes here. cursor_newpos erases the beam at the old place and
  // takes over new_x, but does not draw; cursor_refresh puts the beam at the new place.
  c->new_x = 40;
  cursor_newpos(c);
  EXPECT_EQ(c->x, 40);
  EXPECT_FALSE(c->state & CURSOR_DRAWN) << "the old image is erased";
  cursor_refresh(c);
  EXPECT_TRUE(c->state & CURSOR_DRAWN);
  // With x = 40 the centre is column 39 and the bar reaches one pixel to each side; row 5 is the
  // top bar.
  EXPECT_EQ(black_columns(shot(o), 5), (std::vector<int>{38, 39, 40}));
  // Both calls work on single bits: 8 is added beside CURSOR_DRAWN, then only CURSOR_DRAWN is
  // taken away, which leaves exactly 8.
  set_cursor_state(c, 8);
  unset_cursor_state(c, CURSOR_DRAWN);
  EXPECT_EQ(c->state, 8);
  init_cursor(c);
  EXPECT_EQ(c->state, 0);
  EXPECT_EQ(c->font, nullptr);
  EXPECT_EQ(c->ascent, f->font->ascent) << "kept by init_cursor";
}
}  // namespace
