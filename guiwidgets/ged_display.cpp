// The editor's display: the lines drawn into the text window from the invalid
// rectangle, the view scrolled by copying or redrawn whole, the scroll bars kept
// in step, and the text cursor placed, moved and kept in view.
#include <algorithm>
#include <cstdlib>

#include "guikit/gattr.h"
#include "guikit/gcursor.h"
#include "guikit/gfont.h"
#include "guikit/greport.h"
#include "guikit/gscroll.h"
#include "guiwidgets/ged.h"
#include "runtime/plist.h"

// Draws the lines of the list into the text window and keeps the view, the scroll bars and the
// cursor in step. The cells hold one line at a time, so a walk over other lines lays each out in
// turn and the current line has to be restored afterwards. Cells and cursor are in text
// coordinates; a window position is the text position less the view's offset, plus ED_MARGIN.
// Clearing records the invalid rectangle that limits the drawing after it, so it comes first.
// Cursor moves that may scroll go through cursor_viewable to scroll_view, which clears, draws and
// updates the bars.
static constexpr int MODULE = 1062;

// The longest run of one attribute drawn by one request.
static constexpr int RUN_MAX = 1023;

plist_elem *ed_prev_line(plist_elem *line) { return line ? line->prev : nullptr; }
// The list may close with a marker element that is no line; it is turned into null here, so that
// walks can simply stop on null.
plist_elem *ed_next_line(plist_elem *line) {
  plist_elem *n = line ? line->next : nullptr;
  return n && !plist_is_end_marker(n) ? n : nullptr;
}

// The height of the line last laid out, not necessarily the current one: for another line,
// make_editobj has to run first.
int ed_line_height(gui_edit *w) { return w->line_ascent + w->line_descent; }

// Both offsets read as 0 without a cursor, so an area can be cleared before the editor has one.
static int hoff(gui_edit *w) { return w->cursor ? w->cursor->x_offset : 0; }
static int voff(gui_edit *w) { return w->cursor ? w->cursor->y_offset : 0; }

void edit_bell(const char *hint) {
  if (!global_rootid) return;
  OKU_LOG(40, MODULE, 0, "Warning: %s", hint ? hint : "");
  bell(global_rootid);
}

// ---- invalid rectangle and clearing ----------------------------------------------------

void edinvalid_rect(gui_edit *w, int x, int y, int width, int height) {
  GUI_ASSERT(w);
  // Zero stands for the full window size, counted from x or y, so the rectangle may reach past the
  // window's edge.
  if (width == 0) width = w->header.width;
  if (height == 0) height = w->header.height;
  w->inv_x1 = x;
  w->inv_y1 = y;
  // Both corners belong to the rectangle: x 10 and width 5 cover 10 to 14.
  w->inv_x2 = x + width - 1;
  w->inv_y2 = y + height - 1;
  if (text_cursor *c = w->cursor) {
    // The rectangle is in window coordinates and the cursor in text coordinates, so the
    // rectangle's corner is converted before they are compared.
    const int tx = x + hoff(w) - ED_MARGIN, ty = y + voff(w) - ED_MARGIN;
    // The image goes first: an exposure handled after a blink drew the cursor
    // finds it on the pixels the server had cleared, and the text drawn anew
    // would leave it there, no longer known as drawn.
    if (c->x >= tx && c->x <= tx + width && c->y >= ty && c->y <= ty + height) {
      if (c->state & CURSOR_DRAWN) clear_cursor(c, 0);
      unset_cursor_state(c, CURSOR_DRAWN);
    }
  }
}

void edclear_area(gui_edit *w, int x, int y, int width, int height) {
  GUI_ASSERT(w);
  // Recorded even when there is no display to clear, so the drawing limits stay current. The zero
  // sizes are resolved again below because edinvalid_rect does so only in its own copies.
  edinvalid_rect(w, x, y, width, height);
  if (width == 0) width = w->header.width;
  if (height == 0) height = w->header.height;
  // The last argument, False, asks the server for no exposure event: the caller has to draw the
  // area itself.
  if (w->header.display && width > 0 && height > 0 && !gui_display_gone)
    XClearArea(w->header.display, w->header.window, x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
}

void edclear(gui_edit *w) {
  GUI_ASSERT(w);
  // The measure starts afresh, since the whole window is about to be drawn; eddraw_objline raises
  // it line by line.
  w->widest_drawn = 0;
  edclear_area(w, 0, 0, 0, 0);
}

void edceol(gui_edit *w, int x) {
  GUI_ASSERT(w && w->cursor);
  // x is a text position on the current line. Without ED_MARGIN added, the clearing starts one
  // margin to the left of where that cell is drawn.
  edclear_area(w, x - hoff(w), w->cursor->y + ED_MARGIN - voff(w), w->header.width, ed_line_height(w));
}

// ---- drawing ---------------------------------------------------------------------------

void eddraw_textpart(gui_edit *w, int x, int top, const char *text, int len, int attr) {
  gui_object *o = &w->header;
  if (!o->display || gui_display_gone) return;
  GC gc = get_gc(o, attr, 1);
  gui_font *font = get_attr_font(o, attr);
  if (!font) font = w->font;
  GUI_ASSERT(gc && font);
  // The baseline uses the ascent of the line and not of the run's font, so runs in different fonts
  // stand on one baseline. A top of 42, an offset of 28 and an ascent of 11 give 25 plus
  // ED_MARGIN.
  draw_string(o->display, o->window, font, gc, x - hoff(w) + ED_MARGIN, top - voff(w) + w->line_ascent + ED_MARGIN,
              text, len);
}

void eddraw_objline(gui_edit *w, int first_x, int last_x, int top) {
  GUI_ASSERT(w);
  int i = 0;
  while (i < w->ncells - 1 && w->cells[i].x + ED_MARGIN < first_x) ++i;
  // One cell back, because the cell before the edge may reach into the area.
  i = std::max(i - 1, 0);
  char run[RUN_MAX];
  int run_len = 0, run_x = 0, run_attr = 0;
  auto flush = [&] {
    if (run_len) eddraw_textpart(w, run_x, top, run, run_len, run_attr);
    run_len = 0;
  };
  for (; i < w->ncells && w->cells[i].kind != ED_END && w->cells[i].x <= last_x; ++i) {
    const ed_cell &c = w->cells[i];
    // A tab draws nothing; its gap lies in the x of the next cell. The run ends here so that the
    // next one starts at that x.
    if (c.character == '\t') {
      flush();
      continue;
    }
    // A run longer than the buffer is drawn in pieces, each at its own first cell.
    if (run_len && (c.attr != run_attr || run_len == RUN_MAX)) flush();
    if (!run_len) {
      run_x = c.x;
      run_attr = c.attr;
    }
    run[run_len++] = c.character;
  }
  flush();
  // The width of the whole line counts, even if only a part was drawn; update_h_scroll uses it to
  // widen the bar's range.
  w->widest_drawn = std::max(w->widest_drawn, w->line_width);
}

void eddraw_curline(gui_edit *w) {
  GUI_ASSERT(w && w->cursor);
  // Draws the cells as they stand, without laying the line out again, so the caller must have them
  // and the invalid rectangle ready, as after edceol.
  eddraw_objline(w, w->inv_x1 + hoff(w), w->inv_x2 + hoff(w), w->cursor->y);
}

void eddraw_screen(gui_edit *w) {
  GUI_ASSERT(w && w->cursor);
  if (!w->curline) return;
  const int x1 = w->inv_x1 + hoff(w), x2 = w->inv_x2 + hoff(w);
  int t = w->cursor->y - voff(w);
  plist_elem *line = w->curline;
  // Climbs from the current line to the first one needed. With lines of 14, a current top of 70
  // and a rectangle starting at 30, the tops go 56, 42, 28 and the walk stops there.
  while (t > w->inv_y1 && ed_prev_line(line)) {
    line = ed_prev_line(line);
    make_editobj(w, line);
    t -= ed_line_height(w);
  }
  for (; line; line = ed_next_line(line)) {
    make_editobj(w, line);
    const int h = ed_line_height(w);
    // Lines that end above the rectangle are only measured; t has to count them all the same.
    if (t + h + ED_MARGIN >= w->inv_y1) eddraw_objline(w, x1, x2, t + voff(w));
    t += h;
    if (t > w->inv_y2) break;
  }
  // The walk left the cells of another line in w->cells; the commands expect those of the current
  // line.
  set_curline(w, w->curline);
}

// ---- scroll bars -----------------------------------------------------------------------

static void bar_range(gui_object *bar, int min, int max, int step, int page) {
  if (bar) i_scroll_setrange(bar, min, max, step, page);
}
// A negative value keeps the bar's, applying a range change.
static void bar_value(gui_object *bar, int value) {
  if (bar) i_scroll_setval(bar, value < 0 ? -1 : value);
}

void hscroll_update(gui_editmain *frame, int value) {
  GUI_ASSERT(frame && frame->text);
  gui_edit *w = frame->text;
  // Sets the range outright, while update_h_scroll touches it only when a wider line has been
  // drawn.
  bar_range(frame->hsb, 0, w->widest, w->hstep, w->header.width - ED_MARGIN);
  bar_value(frame->hsb, value);
}

// The vertical bar's page: the whole lines that fit the frame.
static int v_page(gui_editmain *frame, int lh) { return (frame->header.height / lh) * lh; }

void vscroll_update(gui_editmain *frame, int value) {
  GUI_ASSERT(frame && frame->text);
  gui_edit *w = frame->text;
  const int lh = std::max(w->vstep, 1), t = w->text_height;
  const int page = v_page(frame, lh);
  // The text rounded up to whole lines, and one line more.
  int max = t % lh == 0 ? t + lh : t + 2 * lh - t % lh;
  // With lines of 14, a text of 140 gives 154 and one of 145 gives 168. The range is never less
  // than a page, so a short text leaves nothing to scroll.
  bar_range(frame->vsb, 0, std::max(max, page), lh, page);
  bar_value(frame->vsb, value);
}

void update_h_scroll(gui_edit *w, int value) {
  GUI_ASSERT(w);
  gui_editmain *frame = edit_frame(w);
  // The range only grows here: with widest at 400, a drawn line of 520 raises it to 520, and a
  // narrower one changes nothing.
  if (w->widest_drawn > w->widest) {
    w->widest = w->widest_drawn;
    if (frame) bar_range(frame->hsb, 0, w->widest, w->hstep, w->header.width - ED_MARGIN);
    w->widest_drawn = 0;
  }
  if (frame) bar_value(frame->hsb, value);
}

void update_v_scroll(gui_edit *w, int value) {
  GUI_ASSERT(w);
  gui_editmain *frame = edit_frame(w);
  const int lh = std::max(w->vstep, 1);
  // Takes over a height announced by an append, and only if it is larger; the range is cut to
  // whole lines.
  if (w->new_height > w->text_height) {
    w->text_height = w->new_height;
    if (frame) bar_range(frame->vsb, 0, (w->text_height / lh) * lh, lh, v_page(frame, lh));
    w->new_height = 0;
  }
  if (frame) bar_value(frame->vsb, value);
}

void ed_set_margins(gui_edit *w) {
  GUI_ASSERT(w);
  // Leaves a sixth free on each side: a size of 600 gives 100 and 500. cursor_viewable scrolls
  // when the cursor leaves this band.
  auto margins = [](int size, int32_t *low, int32_t *high) {
    *low = size / 6;
    *high = size - size / 6;
    // A window of no size has no inner band: halving would never part them.
    if (*high <= *low) {
      *low = 0;
      *high = size;
    }
  };
  margins(w->header.width, &w->margin_left, &w->margin_right);
  margins(w->header.height, &w->margin_top, &w->margin_bottom);
  XFontStruct *fs = w->font ? w->font->font : nullptr;
  // Without a font the steps are one pixel, so the scrolling still advances.
  w->hstep = fs ? fs->max_bounds.width : 1;
  w->vstep = fs ? fs->ascent + fs->descent : 1;
}

// ---- scrolling -------------------------------------------------------------------------

// Moves the view by copying what stays visible along one axis; the uncovered band
// is cleared and drawn. 4 when copied, 2 when redrawn whole, 0 when unchanged.
static int scroll_view(gui_edit *w, int offset, bool vertical) {
  text_cursor *c = w->cursor;
  GUI_ASSERT(c, 0);
  int32_t &current = vertical ? c->y_offset : c->x_offset;
  // The 0 tells edmove_cursor that nothing was redrawn and that it has to show the cursor itself.
  if (offset == current) return 0;
  const int diff = offset - current, size = vertical ? w->header.height : w->header.width;
  gui_object *o = &w->header;
  int result = 2;
  if (std::abs(diff) < size) {
    // The cursor's image must be gone before the copy, or it would be carried along with the text.
    clear_cursor(c, 0);
    w->widest_drawn = 0;
    // For a size of 300 and a move by 40, the 260 rows from 40 go to 0 and the band at 260 is
    // drawn; for a move by -40 the rows from 0 go to 40 and the band is at 0.
    const int kept = size - std::abs(diff), from = diff > 0 ? diff : 0, to = diff > 0 ? 0 : -diff;
    const int band = diff > 0 ? kept : 0;
    GC gc = o->display ? get_gc(o, w->text_attr, 0) : nullptr;
    if (gc && !gui_display_gone) {
      if (vertical)
        XCopyArea(o->display, o->window, o->window, gc, 0, from, static_cast<unsigned>(o->width),
                  static_cast<unsigned>(kept), 0, to);
      else
        XCopyArea(o->display, o->window, o->window, gc, from, 0, static_cast<unsigned>(kept),
                  static_cast<unsigned>(o->height), to, 0);
    }
    // Set after the copy and before the clearing, because the clearing and the drawing below work
    // with the new offset.
    current = offset;
    if (vertical)
      edclear_area(w, 0, band, o->width, std::abs(diff));
    else
      edclear_area(w, band, 0, std::abs(diff), o->height);
    result = 4;
  } else {
    current = offset;
    edclear(w);
  }
  eddraw_screen(w);
  // Lines that came into view may be wider than those before, so the horizontal range is brought
  // up to date too.
  if (vertical) {
    update_v_scroll(w, offset);
    update_h_scroll(w, -1);
  } else {
    update_h_scroll(w, offset);
  }
  return result;
}

int edscroll_vertical(gui_edit *w, gui_object *, int offset) {
  GUI_ASSERT(w, 0);
  return scroll_view(w, offset, true);
}

int edscroll_horizontal(gui_edit *w, gui_object *, int offset) {
  GUI_ASSERT(w, 0);
  return scroll_view(w, offset, false);
}

// ---- the cursor ------------------------------------------------------------------------

ed_cell *cursor_obj(gui_edit *w, int *index) {
  *index = 0;
  if (!w->cursor) return nullptr;
  // The match is exact, so the cursor must stand at the x of a cell, as the moves here ensure. A
  // failed search also leaves the index at 0: test the pointer.
  for (int i = 0; i < w->ncells; ++i)
    if (w->cells[i].x == w->cursor->x) {
      *index = i;
      return &w->cells[i];
    }
  return nullptr;
}

int vertical_sameobj(gui_edit *w) {
  // The half of a cell decides. With cells at 0, 8 and 16, a goal of 5 is past the middle of the
  // first, 4, and gives cell 1. A goal beyond the last middle gives the end cell.
  for (int i = 0; i < w->ncells - 1; ++i)
    if (w->cells[i].x + (w->cells[i + 1].x - w->cells[i].x) / 2 > w->goal_x) return i;
  return std::max(w->ncells - 1, 0);
}

// The cursor image drawn where it stands, in the editor that has the blinking cursor.
static void show_cursor(gui_edit *w) {
  if (w->cursor && w->cursor == active_cursor && w->cursor->font) draw_cursor(w->cursor, 0);
}

// The line argument is ignored: the caller makes the line current first. For x, y and goal, -1
// keeps the old value. Mode 2 only records the position, mode 3 also shows the cursor, and the
// others scroll it into view. The result is nonzero when the view moved and was therefore redrawn.
int edmove_cursor(gui_edit *w, plist_elem *, ed_cell *cell, int x, int y, int goal, int mode) {
  GUI_ASSERT(w && w->cursor, 0);
  text_cursor *c = w->cursor;
  c->new_x = x == -1 ? c->x : x;
  c->new_y = y == -1 ? c->y : y;
  if (goal != -1) w->goal_x = goal;
  c->new_font = cell && cell->font ? cell->font : w->font;
  cursor_newpos(c);
  c->font = c->new_font;
  if (mode == 2) return 0;
  if (mode == 3) {
    show_cursor(w);
    return 0;
  }
  const int r = cursor_viewable(w, mode);
  if (!r) show_cursor(w);
  return r;
}

int cursor_viewable(gui_edit *w, int mode) {
  GUI_ASSERT(w && w->cursor, 0);
  text_cursor *c = w->cursor;
  const int width = w->header.width, height = w->header.height;
  int left = w->margin_left, right = w->margin_right, top = w->margin_top, bottom = w->margin_bottom;
  // Mode 4 uses nearly the whole window instead of the inner band, so the view moves only when the
  // cursor would leave the window.
  if (mode == 4) {
    left = 0;
    right = width - ED_MARGIN;
    top = 0;
    bottom = height - ED_MARGIN;
  }
  const int vstep = std::max(w->vstep, 1), hstep = std::max(w->hstep, 1), lh = ed_line_height(w);
  // The new offsets are found in whole steps. A line at y 280, 14 high, with the bottom margin at
  // 250 and a step of 14, moves the offset from 0 to 56, where the line ends at 238.
  int nv = c->y_offset, nh = c->x_offset;
  while (c->y - nv < top && nv > 0) nv = std::max(nv - vstep, 0);
  while (c->y + lh - nv > bottom) nv += vstep;
  if (c->x - nh < left) {
    // Mode 1 goes on to the middle of the window, so that typing does not scroll at each
    // character. With width 600, right margin 500 and steps of 10, a cursor at x 510 gives an
    // offset of 210.
    const int target = mode == 1 ? width / 2 : left;
    while (c->x - nh < target && nh > 0) nh = std::max(nh - hstep, 0);
  } else if (c->x - nh > right) {
    const int target = mode == 1 ? width / 2 : right;
    while (c->x - nh > target) nh += hstep;
  }
  gui_editmain *frame = edit_frame(w);
  const int r = edscroll_horizontal(w, frame ? frame->hsb : nullptr, nh);
  return r | edscroll_vertical(w, frame ? frame->vsb : nullptr, nv);
}

// Moves to the cell nearest the goal on the line just made current, at y.
static void to_goal(gui_edit *w, int y) {
  ed_cell *cell = &w->cells[vertical_sameobj(w)];
  // The goal is kept, so a move across a short line returns to the old column on a longer one.
  edmove_cursor(w, w->curline, cell, cell->x, y, -1, 1);
}

void edcursor_up(gui_edit *w) {
  GUI_ASSERT(w && w->cursor);
  int i;
  if (!cursor_obj(w, &i)) return;
  plist_elem *prev = ed_prev_line(w->curline);
  if (!prev) {
    edit_bell("first line");
    return;
  }
  set_curline(w, prev);
  // The line above is current by now, so this is its height, the distance between the two tops.
  to_goal(w, w->cursor->y - ed_line_height(w));
}

void edcursor_down(gui_edit *w) {
  GUI_ASSERT(w && w->cursor);
  int i;
  if (!cursor_obj(w, &i)) return;
  plist_elem *next = ed_next_line(w->curline);
  if (!next) {
    edit_bell("last line");
    return;
  }
  // Taken before set_curline, since the way down is the height of the line being left: from a line
  // of 14 to one of 20 the cursor moves by 14.
  const int h = ed_line_height(w);
  set_curline(w, next);
  to_goal(w, w->cursor->y + h);
}

void edcursor_right(gui_edit *w) {
  GUI_ASSERT(w && w->cursor);
  int i;
  ed_cell *cell = cursor_obj(w, &i);
  if (!cell) return;
  if (cell->kind == ED_END) {
    edit_bell("end of line");
    return;
  }
  // There is a next cell, because the end cell was ruled out above.
  ed_cell *next = &w->cells[i + 1];
  edmove_cursor(w, w->curline, next, next->x, -1, next->x, 1);
}

void edcursor_left(gui_edit *w) {
  GUI_ASSERT(w && w->cursor);
  int i;
  if (!cursor_obj(w, &i)) return;
  if (i == 0) {
    edit_bell("start of line");
    return;
  }
  ed_cell *prev = &w->cells[i - 1];
  edmove_cursor(w, w->curline, prev, prev->x, -1, prev->x, 1);
}

// Finds the text position under a window point without moving the cursor. The cells are left on
// the line found, so the caller has to make that line, or the old one, current afterwards.
void ed_get_cursor_pos(gui_edit *w, int px, int py, plist_elem **line_out, int *cell, int *x, int *y, int *goal) {
  GUI_ASSERT(w && w->cursor);
  const int tx = std::max(px + hoff(w) - ED_MARGIN, 0), wy = std::max(py - ED_MARGIN, 0);
  int t = w->cursor->y - voff(w);
  plist_elem *line = w->curline;
  while (t > 0 && ed_prev_line(line)) {
    line = ed_prev_line(line);
    make_editobj(w, line);
    t -= ed_line_height(w);
  }
  for (;; line = ed_next_line(line)) {
    make_editobj(w, line);
    const int h = ed_line_height(w);
    // A point below the text falls to the last line. With lines of 14 starting at 0, a height of
    // 30 passes 14 and 28 and stops on the third line, whose top is 28.
    if (wy <= t + h || !ed_next_line(line)) break;
    t += h;
  }
  int i = 0;
  while (i < w->ncells - 1 && tx >= w->cells[i].x + (w->cells[i + 1].x - w->cells[i].x) / 2) ++i;
  // A point to the right of the end cell gets the goal ED_LINE_END, the one edlast_col sets, and
  // not the cell's x.
  const int end = std::max(w->ncells - 1, 0);
  *line_out = line;
  *cell = i;
  *x = w->cells[i].x;
  *y = t + voff(w);
  *goal = i < end || tx <= w->cells[end].x ? w->cells[i].x : ED_LINE_END;
}
