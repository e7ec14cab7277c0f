// The editor's commands, bound to keys and menu items: paging, opening a line,
// inserting and deleting characters, joining and deleting lines, and the jumps to
// the ends of the line and of the text. In read-only mode those that would change
// the text move the cursor instead, except the deletion of a line.
#include <algorithm>
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gcursor.h"
#include "guikit/greport.h"
#include "guiwidgets/ged.h"
#include "runtime/plist.h"

static constexpr int MODULE = 1063;

gui_edit *ed_window(gui_object *obj) {
  return obj && obj->type == GUI_EDIT ? reinterpret_cast<gui_edit *>(obj) : nullptr;
}

// The window cleared and drawn again after a change of many lines, the bars following.
static void redraw_all(gui_edit *w, int v_value) {
  edclear(w);
  eddraw_screen(w);
  update_v_scroll(w, v_value);
  update_h_scroll(w, -1);
}

// The lines of one page from *line on, each laid out, in the direction of `to`:
// their heights summed up to two thirds of the window or the end of the text.
// The sum; *line is the line reached.
static int page_lines(gui_edit *w, plist_elem **line, plist_elem *(*to)(plist_elem *)) {
  const int step = (w->header.height / 3) * 2;
  int sum = 0;
  while (sum < step && to(*line)) {
    *line = to(*line);
    make_editobj(w, *line);
    sum += ed_line_height(w);
  }
  return sum;
}

// Moves the view by `sum` after the line reached became current: the cursor on the
// cell nearest the goal at y, the whole window redrawn.
static void page_to(gui_edit *w, plist_elem *line, int y, int offset) {
  set_curline(w, line);
  ed_cell *cell = &w->cells[vertical_sameobj(w)];
  edmove_cursor(w, line, cell, cell->x, y, -1, 3);
  w->cursor->y_offset = offset;
  redraw_all(w, offset);
}

int edpage_down(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor, 0);
  plist_elem *line = w->curline;
  const int sum = page_lines(w, &line, ed_next_line);
  if (sum == 0) {
    set_curline(w, w->curline);
    return 0;
  }
  page_to(w, line, w->cursor->y + sum, w->cursor->y_offset + sum);
  return 0;
}

int edpage_up(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor, 0);
  plist_elem *line = w->curline;
  const int sum = page_lines(w, &line, ed_prev_line);
  const int offset = std::max(w->cursor->y_offset - sum, 0);
  if (offset == w->cursor->y_offset) {
    set_curline(w, w->curline);
    return 0;
  }
  page_to(w, line, std::max(w->cursor->y - sum, 0), offset);
  return 0;
}

// The text window when the text may change; in read-only mode the command moves
// the cursor instead, and null is returned.
static gui_edit *editable(gui_edit *w, void (*read_only_move)(gui_edit *)) {
  if (!w || !w->cursor) return nullptr;
  if (w->mode != 0) return w;
  read_only_move(w);
  return nullptr;
}

int edopen_line(gui_object *window, const char *, int, char **) {
  gui_edit *w = editable(ed_window(window), edcursor_down);
  if (!w) return 0;
  save_editobj(w);
  int i;
  if (!cursor_obj(w, &i)) return 0;
  const std::string full = ed_line_text(w, w->curline);
  const int old_height = ed_line_height(w), old_top = w->cursor->y;
  if (!w->curline) w->curline = xpielem(nullptr, w->list);
  plist_elem *line = w->curline ? xpielem(w->curline, w->list) : nullptr;
  if (!line) {
    GUI_BAD_END(MODULE, "Can't add a line.");
    return 0;
  }
  xmodprop(w->curline, w->line_prop, full.substr(0, static_cast<size_t>(i)).c_str());
  xmodprop(line, w->line_prop, full.c_str() + i);
  w->state |= ED_MODIFIED;
  set_curline(w, line);
  const int y = old_top + old_height, new_height = ed_line_height(w);
  edmove_cursor(w, line, &w->cells[0], 0, y, 0, 3);
  text_cursor *c = w->cursor;
  gui_object *o = &w->header;
  if (y + new_height - c->y_offset <= w->margin_bottom && c->x_offset <= w->margin_left) {
    // The lines below move down by one line; only the two lines are drawn anew.
    clear_cursor(c, 0);
    const int top = old_top - c->y_offset + ED_MARGIN, kept = o->height - top - new_height;
    GC gc = o->display ? get_gc(o, w->text_attr, 0) : nullptr;
    if (gc && kept > 0 && !gui_display_gone)
      XCopyArea(o->display, o->window, o->window, gc, 0, top, static_cast<unsigned>(o->width),
                static_cast<unsigned>(kept), 0, top + new_height);
    edclear_area(w, 0, top, o->width, old_height + new_height);
    eddraw_screen(w);
    update_v_scroll(w, -1);
    update_h_scroll(w, -1);
  } else {
    redraw_all(w, -1);
  }
  return 0;
}

// The line cleared from the cell before `from` and drawn again.
static void redraw_from(gui_edit *w, int from) {
  edceol(w, w->cells[std::max(from, 0)].x);
  eddraw_curline(w);
}

int edadd_char(gui_edit *window, int character) {
  gui_edit *w = editable(window, edcursor_right);
  if (!w) return 0;
  int i;
  if (!cursor_obj(w, &i)) return 0;
  if (!ed_reserve_cells(w, w->ncells + 1)) return 0;
  const auto ch = static_cast<char>(character);
  const int x = w->cells[i].x;
  const int width = ch == '\t' ? get_tab_pos(w, x) - x : ed_char_width(w, static_cast<unsigned char>(ch));
  std::memmove(&w->cells[i + 1], &w->cells[i], static_cast<size_t>(w->ncells - i) * sizeof(ed_cell));
  w->cells[i].kind = ED_CHAR;
  w->cells[i].character = ch;
  ++w->ncells;
  for (int j = i + 1; j < w->ncells; ++j) w->cells[j].x += width;
  w->state |= ED_CELLS_EDITED;
  repos_tabs(w, i + 1);
  w->line_width = w->cells[w->ncells - 1].x;
  redraw_from(w, i - 1);
  ed_cell *next = &w->cells[i + 1];
  edmove_cursor(w, w->curline, next, next->x, -1, next->x, 1);
  return 0;
}

// Removes cell i, the cells after it moving left by its width.
static void remove_cell(gui_edit *w, int i) {
  const int width = w->cells[i + 1].x - w->cells[i].x;
  std::memmove(&w->cells[i], &w->cells[i + 1], static_cast<size_t>(w->ncells - i - 1) * sizeof(ed_cell));
  --w->ncells;
  for (int j = i; j < w->ncells; ++j) w->cells[j].x -= width;
  w->state |= ED_CELLS_EDITED;
}

int eddelete_char(gui_object *window, const char *, int, char **) {
  gui_edit *w = editable(ed_window(window), edcursor_left);
  if (!w) return 0;
  int i;
  ed_cell *cell = cursor_obj(w, &i);
  if (!cell) return 0;
  if (cell->kind == ED_END) return edjoin_two_lines(w);
  remove_cell(w, i);
  repos_tabs(w, i);
  w->line_width = w->cells[w->ncells - 1].x;
  redraw_from(w, i - 1);
  return 0;
}

int edbackspace(gui_object *window, const char *, int, char **) {
  gui_edit *w = editable(ed_window(window), edcursor_left);
  if (!w) return 0;
  int i;
  if (!cursor_obj(w, &i)) return 0;
  if (i == 0) {
    plist_elem *prev = ed_prev_line(w->curline);
    if (!prev) {
      edit_bell("start of text");
      return 0;
    }
    set_curline(w, prev);
    ed_cell *end = &w->cells[w->ncells - 1];
    edmove_cursor(w, prev, end, end->x, w->cursor->y - ed_line_height(w), end->x, 3);
    return edjoin_two_lines(w);
  }
  remove_cell(w, i - 1);
  repos_tabs(w, i - 1);
  w->line_width = w->cells[w->ncells - 1].x;
  redraw_from(w, i - 2);
  ed_cell *cell = &w->cells[i - 1];
  edmove_cursor(w, w->curline, cell, cell->x, -1, cell->x, 1);
  return 0;
}

int edjoin_two_lines(gui_edit *w) {
  GUI_ASSERT(w && w->cursor, 0);
  plist_elem *next = ed_next_line(w->curline);
  if (w->mode == 0 || !next) {
    edit_bell(w->mode == 0 ? "read only" : "last line");
    return 0;
  }
  save_editobj(w);
  // The joined line is built whole, at any length.
  const std::string joined = std::string(ed_line_text(w, w->curline)) + ed_line_text(w, next);
  plist_elem *gone = next;
  xremelem(&gone, w->list);
  w->state |= ED_MODIFIED;
  xmodprop(w->curline, w->line_prop, joined.c_str());
  set_curline(w, w->curline);
  redraw_all(w, -1);
  return 0;
}

int eddel_line(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor, 0);
  plist_elem *next = ed_next_line(w->curline);
  if (!next) {
    edit_bell("last line");
    return 0;
  }
  plist_elem *gone = w->curline;
  set_curline(w, next);
  xremelem(&gone, w->list);
  w->state |= ED_MODIFIED;
  edmove_cursor(w, next, &w->cells[0], 0, -1, 0, 3);
  redraw_all(w, -1);
  return 0;
}

int edfirst_col(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor, 0);
  edmove_cursor(w, w->curline, &w->cells[0], 0, -1, 0, 4);
  return 0;
}

int edlast_col(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor && w->ncells > 0, 0);
  ed_cell *end = &w->cells[w->ncells - 1];
  edmove_cursor(w, w->curline, end, end->x, -1, ED_LINE_END, 1);
  return 0;
}

int edfirst_char(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor && w->list, 0);
  set_curline(w, w->list->elems);
  edmove_cursor(w, w->curline, &w->cells[0], 0, 0, 0, 4);
  return 0;
}

int edlast_char(gui_object *window, const char *, int, char **) {
  gui_edit *w = ed_window(window);
  GUI_ASSERT(w && w->cursor, 0);
  int y = w->cursor->y;
  plist_elem *line = w->curline;
  make_editobj(w, line);
  while (plist_elem *next = ed_next_line(line)) {
    y += ed_line_height(w);
    line = next;
    make_editobj(w, line);
  }
  set_curline(w, line);
  edmove_cursor(w, line, &w->cells[0], 0, y, -1, 2);
  return edlast_col(window);
}
