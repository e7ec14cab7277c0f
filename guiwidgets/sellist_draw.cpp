// How a selection list lays out and paints its lines: the line height, the plain,
// multi-column, journal and icon-grid layouts, the box of the current line with the
// selection marks, the placeholder of an empty list, and the widest line with the
// horizontal scroll bar it brings.
#include <cstring>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gdraw.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "guikit/gimage.h"
#include "guikit/greport.h"
#include "guikit/gscreen.h"
#include "guikit/gscroll.h"
#include "guikit/gshadow.h"
#include "guiwidgets/list_lines.h"
#include "guiwidgets/sellist_parts.h"
#include "guiwidgets/widget_open.h"
#include "runtime/plist.h"

static constexpr int SB_PAGE_STOP = 128;

// Thickness of the shadow round a line's box, used as the inner margin throughout the layouts; 0
// when the list has no such shadow.
int sel_t(gui_sellist *w) { return w->out_shadow ? get_shad_attr(&w->header, w->out_shadow, 1) : 0; }

// Thickness of the frame's own shadow. A pop-up list has a separate one, so the choice needs the
// list window, which may still be null.
int sel_s(gui_sellistmain *f) {
  const int shadow = f->list_window && f->list_window->mode == SEL_POPUP ? f->popup_shadow : f->border_shadow;
  return shadow ? get_shad_attr(&f->header, shadow, 1) : 0;
}

// The first button stands for the whole header; without a header the list window starts right
// below the frame's shadow.
int sel_header_height(gui_sellistmain *f) {
  return f->header_count > 0 && f->header_buttons && f->header_buttons[0] ? f->header_buttons[0]->height : 0;
}

static int font_height(gui_sellist *w) {
  return w->font && w->font->font ? w->font->font->ascent + w->font->font->descent : 0;
}
static int ascent(gui_sellist *w) { return w->font && w->font->font ? w->font->font->ascent : 0; }

// An image of the list by name, as found (-1) or at a size.
static gui_image *image(gui_sellist *w, const char *name, int size = -1) {
  return name && *name ? find_image(&w->header, name, size, size) : nullptr;
}

// The width of one character cell, in which journal columns are measured: the digit 0, else the
// font's default character, else the widest glyph, and 8 without a font.
int sel_unit(gui_sellist *w) {
  XFontStruct *fs = w->font ? w->font->font : nullptr;
  if (!fs) return 8;
  auto advance = [fs](unsigned c) -> int {
    // The index into per_char below holds only for single-row fonts, so a font with two-byte rows
    // answers 0 and falls through to the next choice.
    if (c < fs->min_char_or_byte2 || c > fs->max_char_or_byte2 || fs->min_byte1 || fs->max_byte1) return 0;
    // In Xlib a null per_char means that all glyphs share the same metrics, those of max_bounds.
    if (!fs->per_char) return fs->max_bounds.width;
    const XCharStruct &cs = fs->per_char[c - fs->min_char_or_byte2];
    return cs.width;
  };
  if (int u = advance('0')) return u;
  if (int u = advance(fs->default_char)) return u;
  return fs->max_bounds.width;
}

// Without a named mark icon the column is as wide as a line is high, for the drawn square. A named
// icon that cannot be found leaves no column.
int sel_mark_width(gui_sellist *w) {
  const char *name = sel_option(w, "GUI_ICON_SELECTED");
  if (!name) return w->line_height;
  gui_image *img = image(w, name);
  return img ? img->width : 0;
}

// All lines share one height, so only the first shown element's icon is looked at. An icon for the
// selection mark replaces that height instead of being compared with it.
int sel_line_height(gui_sellist *w) {
  const int t = sel_t(w);
  const int base = font_height(w) + 2 * t;
  int ih = 0;
  if (plist_elem *first = first_shown(w->list, w->main_prop))
    if (gui_image *img = image(w, line_text(first, "GUI_ICON"))) ih = img->height + 2 * t;
  if (gui_image *img = image(w, sel_option(w, "GUI_ICON_SELECTED"))) ih = img->height + 2 * t;
  switch (w->dispmode) {
    case 1:
      return ih + t + 2 * w->spacer;
    case 2:
      return base + ih;
    case SEL_GRID:
      return base + ih + 3 * w->spacer;
    default:
      // Text and icon stand side by side here, so the taller decides: a font of 14 with t 2 gives
      // 18, an icon of 16 gives 20, and the line is 20 high.
      return base > ih ? base : ih;
  }
}

// Sets elem_count and total_lines. They are equal except in the icon grid, where total_lines
// counts rows and the cell width and cells per row are worked out as well.
void sel_count_lines(gui_sellist *w) {
  int n = 0;
  if (w->dispmode != SEL_GRID) {
    for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop)) ++n;
    w->elem_count = w->total_lines = n;
    return;
  }
  const int t = sel_t(w);
  int cell = 0;
  for (plist_elem *e = first_shown(w->list, w->main_prop); e; e = next_shown(e, w->main_prop), ++n) {
    if (gui_image *img = image(w, line_text(e, "GUI_ICON")))
      if (img->width + 2 * (t + w->spacer) > cell) cell = img->width + 2 * (t + w->spacer);
    // A cell must hold the wider of icon and text, so the widest of all elements sets the width
    // for the whole grid.
    const char *s = sel_text(w, e);
    const int tw = w->font ? text_width(w->font, s, static_cast<int>(std::strlen(s))) + 4 * t : 0;
    if (tw > cell) cell = tw;
  }
  w->elem_count = n;
  w->cell_width = cell;
  // Leaves before the division below when there is no cell width to divide by.
  if (!n || cell <= 0) {
    w->total_lines = n;
    return;
  }
  w->per_row = w->header.width / cell;
  if (w->per_row < 1) w->per_row = 1;
  // Rounds up so that a partly filled row counts: a width of 300 with cells of 80 gives 3 per row,
  // and 7 elements then take (7 + 2) / 3 = 3 rows.
  w->total_lines = (n + w->per_row - 1) / w->per_row;
}

// A column's share of the window is its dots plus one over the rule's length plus one, in integer
// thousandths. For a window of 400, 4 dots and a length plus one of 11: k is 5000, 5000 / 11 is
// 454 remainder 6, and (400 * 454 + 6) / 1000 is 181. The header uses the same function, which
// keeps titles above their columns.
int sellist_column_width(int window_width, int dots, int rule_length_plus_one) {
  if (rule_length_plus_one <= 0) return 0;
  const int k = 1000 * (dots + 1);
  return (window_width * (k / rule_length_plus_one) + k % rule_length_plus_one) / 1000;
}

// ---- the placeholder

void sel_drop_placeholder(gui_sellist *w) {
  if (!w->placeholder) return;
  // The placeholder's element belongs to the list freed below, so pointers to it must be cleared
  // first.
  if (w->cur_elem == w->placeholder) w->cur_elem = nullptr;
  if (w->prev_elem == w->placeholder) w->prev_elem = nullptr;
  w->placeholder = nullptr;
  freelist(w->placeholder_list);
  w->placeholder_list = nullptr;
  w->mode = w->mode_before_placeholder;
}

// Puts the text into a list of its own, so the program's list is never changed. The element
// becomes the current one, which lets the normal painting show it.
static bool make_placeholder(gui_sellist *w, const char *text) {
  if (!w->placeholder_list && !(w->placeholder_list = newlist())) return false;
  plist_elem *e = xaddelem(w->placeholder_list);
  if (!e || !xmodaddprop(e, w->main_prop, text)) return false;
  w->placeholder = e;
  w->cur_elem = e;
  w->cur_index = 0;
  w->first_visible = 0;
  // The real mode is saved here and put back by sel_drop_placeholder; in mode 1 no selection mark
  // is drawn beside the text.
  w->mode_before_placeholder = w->mode;
  w->mode = 1;
  return true;
}

// ---- the box and the marks

static GC gc_of(gui_sellist *w, int attr, int role) { return attr >= 0 ? get_gc(&w->header, attr, role) : nullptr; }

static void draw_icon(gui_sellist *w, gui_image *img, plist_elem *e, int x, int y, bool grid) {
  const bool grey = !is_sensitive(&w->header) || sel_is_insensitive(e);
  // In the icon grid DONT_GREY has no effect. The flag lives on the image itself, so it is reset
  // after drawing, or the next element using the same image would come out grey too.
  if (grey && (grid || !xgetpnode(e, "DONT_GREY"))) img->insensitive = 1;
  draw_image(&w->header, img, gc_of(w, w->main_attr, 1), x, y);
  img->insensitive = 0;
}

// The rectangle of an element's box at a line (an index from the first visible
// row's first cell in the icon grid).
static void box_rect(gui_sellist *w, int line, int *x, int *y, int *width) {
  const int W = w->header.width, lh = w->line_height;
  if (w->dispmode == SEL_GRID && w->per_row > 0) {
    *x = (line % w->per_row) * w->cell_width - w->hpos;
    *y = (line / w->per_row) * lh;
    *width = w->cell_width;
    return;
  }
  *y = line * lh;
  if (w->mode == 2 || w->mode == 3) {
    // The mark column stays in place while the lines scroll sideways: the box
    // starts after it.
    const int mw = sel_mark_width(w), t = sel_t(w);
    *x = mw + t - 1;
    *width = W - (mw + t);
  } else {
    *x = -w->hpos;
    *width = W + w->hpos;
  }
}

static void draw_mark(gui_sellist *w, plist_elem *e, int line, bool selected) {
  gui_object *o = &w->header;
  const int lh = w->line_height, y = line * lh, t = sel_t(w);
  const char *named = sel_option(w, selected ? "GUI_ICON_SELECTED" : "GUI_ICON_UNSELECTED");
  // Remembers the line that last drew a selected mark, even if its icon turns out to be missing.
  if (selected) w->sel_line = line;
  if (named) {
    gui_image *img = image(w, named);
    if (!img) return;
    clear_area(o, 0, y, img->width, lh);
    draw_image(o, img, gc_of(w, w->main_attr, 1), 0, y + (lh - img->height) / 2);
    return;
  }
  (void)e;
  const int m = w->mark_size;
  // Centres the square in a box of line height: a mark of 12 in a line of 20 starts 4 pixels in,
  // both across and down.
  const int sx = (lh - m) / 2, sy = y + (lh - m) / 2;
  GC outline = gc_of(w, w->main_attr, 1);
  if (!outline) return;
  // An unselected square is cleared first, because a selected one may have been filled there
  // before.
  if (!selected) clear_area(o, sx, sy, m, m);
  XDrawRectangle(o->display, o->window, outline, sx, sy, static_cast<unsigned>(m - 1), static_cast<unsigned>(m - 1));
  if (!selected) return;
  const int shadow = w->active_attr >= 0 ? get_shad_num(w->active_attr, "OUT") : 0;
  const int style = shadow ? get_shad_attr(o, shadow, 2) : 0;
  if (w->active_attr >= 0 && t > 0) draw_shadow(o, sx + 1, sy + 1, m - 2, m - 2, w->active_attr, style, t, nullptr);
  if (GC fill = gc_of(w, w->active_attr, 2)) {
    // What is left inside the one-pixel outline and the shadow on both sides: a mark of 12 with t
    // 2 leaves 6.
    const int inner = m - 2 - 2 * t;
    if (inner > 0)
      XFillRectangle(o->display, o->window, fill, sx + 1 + t, sy + 1 + t, static_cast<unsigned>(inner),
                     static_cast<unsigned>(inner));
  }
}

// The box of the current element, or its clearing; with `cleared` the area is known
// blank and a box that is not drawn needs no clearing.
static void draw_box(gui_sellist *w, plist_elem *e, int line, bool cleared) {
  if (!e || !w->header.display || w->line_height <= 0) return;
  int x, y, width;
  box_rect(w, line, &x, &y, &width);
  const int t = sel_t(w);
  // The icon grid has no mark column, whatever the mode.
  const bool marks = (w->mode == 2 || w->mode == 3) && w->dispmode != SEL_GRID;
  // Scrolled sideways, the line's text and icon slid into the mark column: the
  // column is cleared for the mark alone.
  if (marks && w->hpos > 0) clear_area(&w->header, 0, y, sel_mark_width(w) + 2 * t, w->line_height);
  // Being current is decided by comparing pointers with cur_elem, so cur_elem must be set before a
  // box is drawn or cleared.
  if (e == w->cur_elem) {
    if (t > 0)
      draw_shadow(&w->header, x, y, width, w->line_height, w->main_attr, get_shad_attr(&w->header, w->out_shadow, 2),
                  t, nullptr);
  } else if (!cleared) {
    clear_border(&w->header, t, x, y, width, w->line_height);
  }
  if (marks) draw_mark(w, e, line, xgetpnode(e, "SELECT"));
}

// Used when the box moves without a repaint of the lines; the old box may still be on screen, so a
// line that is not current has its border cleared.
void sel_draw_box(gui_sellist *w, plist_elem *e, int line) {
  if (w->header.flags & OBJ_SHOWN) draw_box(w, e, line, false);
}

// ---- the layouts of a line; each answers the width it needed (0: it fit)

struct line_ctx {
  // One line's place for the layout functions: line is the index from the first visible one, y its
  // top pixel. With paint false, the plain and journal layouts only measure.
  gui_sellist *w;
  int line, y;
  bool paint;
};

static void text_at(gui_sellist *w, GC gc, int x, int baseline, const char *s, int len) {
  draw_string(w->header.display, w->header.window, w->font, gc, x, baseline, s, len);
}

// Works in unscrolled coordinates and takes off hpos only when drawing, so the width answered does
// not depend on how far the list is scrolled.
static int plain_line(const line_ctx &c, plist_elem *e) {
  gui_sellist *w = c.w;
  const int t = sel_t(w), W = w->header.width, lh = w->line_height;
  int x = (w->mode == 2 || w->mode == 3) ? sel_mark_width(w) + 2 * t : 2 * t;
  int need = 0;
  if (gui_image *icon = image(w, line_text(e, "GUI_ICON"), font_height(w))) {
    if (c.paint) {
      clear_area(&w->header, x - w->hpos, c.y, icon->width, lh);
      draw_icon(w, icon, e, x - w->hpos, c.y + (lh - icon->height) / 2, false);
    }
    x += icon->width + sel_unit(w);
    // The icon alone fills the window, so the text is neither drawn nor measured and the width
    // answered is the one up to here.
    if (x >= W) {
      if (c.paint) draw_box(w, e, c.line, true);
      return x;
    }
  }
  const char *s = sel_text(w, e);
  const int len = static_cast<int>(std::strlen(s));
  if (c.paint && w->font)
    if (GC gc = gc_of(w, w->main_attr, 1))
      text_at(w, gc, x - w->hpos, c.y + lh / 2 - font_height(w) / 2 + ascent(w), s, len);
  // Measured whether or not the line is painted, since the scroll bar depends on lines outside the
  // exposed area too.
  const int tw = w->font ? text_width(w->font, s, len) : 0;
  if (x + tw + 2 * t > W) need = x + tw + 2 * t;
  if (c.paint) draw_box(w, e, c.line, true);
  return need;
}

// The text's next tab-separated field: [start, end) and where the next begins (null
// after the last).
static const char *next_field(const char *s, const char **end) {
  // For "a\tb" the first call ends at the tab and returns "b"; the second ends at the terminator
  // and returns null. A trailing tab yields one more, empty field.
  const char *tab = std::strchr(s, '\t');
  *end = tab ? tab : s + std::strlen(s);
  return tab ? tab + 1 : nullptr;
}

// Lays the fields out by the rule, a run of dots closed by a mark for each column. It draws
// without looking at c.paint, so the caller must leave out lines that need no painting.
static int multi_column_line(const line_ctx &c, plist_elem *e, const char *rule) {
  gui_sellist *w = c.w;
  gui_object *o = &w->header;
  const int t = sel_t(w), W = o->width, lh = w->line_height;
  const int L = static_cast<int>(std::strlen(rule)) + 1;
  int x;
  if (w->mode == 2 || w->mode == 3) {
    // With a mark column the element's icon is not drawn, and the text starts right after the
    // marks.
    x = sel_mark_width(w) + 2 * t;
  } else if (gui_image *icon = image(w, line_text(e, "GUI_ICON"), font_height(w))) {
    clear_area(o, -w->hpos, c.y, icon->width, lh);
    draw_icon(w, icon, e, -w->hpos, c.y + (lh - icon->height) / 2, false);
    x = icon->width + 2 * t;
  } else {
    x = 2 * t;
  }
  GC gc = gc_of(w, w->main_attr, 1);
  const char *field = sel_text(w, e);
  const char *r = rule;
  int need = 0;
  while (field && gc && w->font) {
    int dots = 0;
    while (r[dots] == '.') ++dots;
    const char *fend;
    const char *next = next_field(field, &fend);
    const int flen = static_cast<int>(fend - field);
    int width;
    bool rule_ends = false;
    if (r[dots] == '\0') {
      rule_ends = true;
      // The field at the rule's end takes the rest of the window if no dots remain, otherwise the
      // width of its own text. Fields beyond it are not drawn.
      width = dots == 0 ? W - x : text_width(w->font, field, flen) + 2 * t;
    } else {
      if (r[dots] != 'T') xspacef("TABSTOP_NOT_AVAIL", "Sorry only the 'T' tabstop mark is available");
      width = sellist_column_width(W, dots, L);
      // Steps over the dots and the mark, to the next column's run.
      r += dots + 1;
    }
    // Two pixels are kept free so that neighbouring columns do not touch.
    int clip = width - 2;
    if (x + width > W) {
      if (x + width > need) need = x + width;
      // The column sticks out on the right, so its clip is cut short to keep the text off the
      // box's shadow.
      if (x - w->hpos + clip > W - t) clip = W - t - (x - w->hpos);
    }
    if (clip > 0) {
      XRectangle rect{static_cast<short>(x - w->hpos), static_cast<short>(c.y), static_cast<unsigned short>(clip),
                      static_cast<unsigned short>(lh)};
      XSetClipRectangles(o->display, gc, 0, 0, &rect, 1, Unsorted);
      text_at(w, gc, x - w->hpos, c.y + lh / 2 - font_height(w) / 2 + ascent(w), field, flen);
      // The clip is set on the GC itself, so it must be removed again; otherwise the next drawing
      // through the same GC would be cut to this column.
      XSetClipMask(o->display, gc, 0);
    }
    x += width;
    if (rule_ends) break;
    field = next;
  }
  draw_box(w, e, c.line, true);
  return need;
}

// The formatter turns the element into an array of pieces, ended by a null or empty text. If it
// fails or gives no array, nothing is drawn and the line counts as fitting.
static int journal_line(const line_ctx &c, plist_elem *e) {
  gui_sellist *w = c.w;
  gui_object *o = &w->header;
  sel_piece *pieces = nullptr;
  if (!w->formatter(e, w->list, &pieces) || !pieces) return 0;
  const int t = sel_t(w), W = o->width, lh = w->line_height, fh = font_height(w), unit = sel_unit(w);
  int x = 2 * t - w->hpos;
  const int baseline = fh < lh ? c.y + lh / 2 + ascent(w) / 2 - t : c.y + ascent(w);
  GC gc = gc_of(w, w->main_attr, 1);
  const sel_piece *p = pieces;
  for (; p->text && *p->text && x < W; ++p) {
    // A width of -1 marks a piece whose text names an image; one that is not found takes no room.
    if (p->width == -1) {
      if (gui_image *img = image(w, p->text, fh)) {
        if (c.paint) draw_icon(w, img, e, x, c.y + (lh - img->height) / 2, false);
        x += img->width + unit;
      }
      continue;
    }
    // Widths count character cells, and one more cell separates the pieces: a width of 10 with a
    // unit of 7 takes 70 pixels and moves x by 77.
    const int fw = p->width * unit;
    if (c.paint && gc && w->font && fw > 0) {
      XRectangle rect{static_cast<short>(x), static_cast<short>(c.y), static_cast<unsigned short>(fw),
                      static_cast<unsigned short>(lh)};
      XSetClipRectangles(o->display, gc, 0, 0, &rect, 1, Unsorted);
      text_at(w, gc, x, baseline, p->text, static_cast<int>(std::strlen(p->text)));
      XSetClipMask(o->display, gc, 0);
    }
    x += fw + unit;
  }
  if (c.paint) draw_box(w, e, c.line, true);
  // A piece left over means that the loop stopped at the window's edge. The scroll position was
  // taken off x at the start, so it is added back to give an unscrolled width.
  return p->text && *p->text ? x + w->hpos : 0;
}

// Here c.line counts cells, not rows. Icon and text are centred in the cell, the text below the
// icon, or near the top if there is none.
static void grid_cell(const line_ctx &c, plist_elem *e) {
  gui_sellist *w = c.w;
  const int t = sel_t(w), cw = w->cell_width, lh = w->line_height;
  const int ox = (c.line % w->per_row) * cw - w->hpos, oy = (c.line / w->per_row) * lh;
  int ih = 0;
  if (gui_image *icon = image(w, line_text(e, "GUI_ICON"))) {
    ih = icon->height;
    draw_icon(w, icon, e, ox + (cw - icon->width) / 2, oy + t + w->spacer, true);
  }
  const char *s = sel_text(w, e);
  const int len = static_cast<int>(std::strlen(s));
  if (w->font)
    if (GC gc = gc_of(w, w->main_attr, 1))
      text_at(w, gc, ox + (cw - text_width(w->font, s, len)) / 2, oy + t + 2 * w->spacer + ih + font_height(w), s,
              len);
  draw_box(w, e, c.line, true);
}

// ---- the repaint

// The element of the first visible line (cell), walked from the current element.
static plist_elem *top_elem(gui_sellist *w) {
  // In the grid first_visible counts rows, so it is turned into an element index: row 2 with 4
  // cells per row starts at element 8.
  const int first = w->dispmode == SEL_GRID ? w->first_visible * w->per_row : w->first_visible;
  plist_elem *e = w->cur_elem;
  if (!e) {  // no current element: walked from the first line
    e = first_shown(w->list, w->main_prop);
    for (int n = 0; e && n < first; ++n)
      if (plist_elem *next = next_shown(e, w->main_prop)) e = next;
    return e;
  }
  if (e == w->placeholder) return e;
  // Only the distance between cur_index and the first visible line is walked. This relies on
  // cur_index being the position of cur_elem among the shown elements; if the two drift apart, the
  // wrong lines appear.
  for (int n = w->cur_index; n > first; --n) {
    plist_elem *p = prev_shown(e, w->main_prop);
    if (!p) break;
    e = p;
  }
  for (int n = w->cur_index; n < first; ++n) {
    plist_elem *p = next_shown(e, w->main_prop);
    if (!p) break;
    e = p;
  }
  return e;
}

static plist_elem *next_line_elem(gui_sellist *w, plist_elem *e) {
  // The placeholder stands alone, so nothing follows it.
  return e == w->placeholder ? nullptr : next_shown(e, w->main_prop);
}

// Paints the lines that meet the region or, without one, the rows y to y + height, and returns how
// many it painted. Lines further down the window are still walked, to find the widest.
int sel_draw(gui_sellist *w, Region region, int y, int height) {
  if (!w || !w->header.display || !(w->header.flags & OBJ_SHOWN) || gui_display_gone) return 0;
  // Another element has become current, so the placeholder goes first; that also restores the mode
  // which the layouts below depend on.
  if (w->placeholder && w->cur_elem != w->placeholder) sel_drop_placeholder(w);
  const bool no_line = !first_shown(w->list, w->main_prop);
  if (no_line || !w->cur_elem) {
    const char *empty = sel_option(w, "EMPTYTEXT");
    // Without EMPTYTEXT, lines without a current element are painted all the same.
    if (!w->placeholder && !(empty && make_placeholder(w, empty)) && no_line) return 0;
  }
  // Worked out again on each draw, since it depends on the font, the icons and the options; the
  // box and mark functions read the stored value.
  w->line_height = sel_line_height(w);
  const int lh = w->line_height;
  if (lh <= 0) return 0;
  gui_sellistmain *f = sel_frame(w);
  const int W = w->header.width;
  // Rows covered by the horizontal bar are included, so a wide line hidden behind the bar still
  // counts towards keeping it.
  const int bottom = w->header.height + (f->hsb && (f->hsb->flags & OBJ_SHOWN) ? f->hsb->height : 0);
  const char *rule = sel_option(w, "FORMAT_RULE");
  const bool grid = w->dispmode == SEL_GRID && w->per_row > 0;
  int painted = 0;
  bool wider = false;
  int n = 0;
  for (plist_elem *e = top_elem(w); e; e = next_line_elem(w, e), ++n) {
    const int row = grid ? n / w->per_row : n;
    const int top = row * lh;
    // Tops only grow from here on, so no later line can be visible.
    if (top >= bottom) break;
    bool meets;
    if (region)
      meets = XRectInRegion(region, 0, top, static_cast<unsigned>(W), static_cast<unsigned>(lh)) != RectangleOut;
    else
      meets = top + lh > y && top < y + height;
    const line_ctx c{w, n, top, meets};
    if (grid) {
      if (meets) grid_cell(c, e);
    } else if (w->mode == SEL_JOURNAL && w->formatter) {
      if (const int need = journal_line(c, e)) {
        wider = true;
        sel_max_width(w, need);
      }
    } else if (rule) {
      if (!meets) continue;
      // Lines that are not painted are not measured in this layout. Marking each painted one as
      // wide keeps a partial repaint, which may meet short lines only, from taking the bar away.
      wider = true;
      if (const int need = multi_column_line(c, e, rule)) sel_max_width(w, need);
    } else if (const int need = plain_line(c, e)) {
      wider = true;
      sel_max_width(w, need);
    }
    if (meets) ++painted;
  }
  // No line asked for more room, so the recorded width is reset and the bar is hidden.
  if (!wider) sel_max_width(w, 0);
  return painted;
}

void sel_redraw(gui_sellist *w) {
  if (!(w->header.flags & OBJ_SHOWN) || !w->header.display) return;
  // Through an exposure: the window is cleared and repainted by sel_proc.
  redraw(&w->header, -1, -1, -1, -1);
}

void sel_draw_line(gui_sellist *w, plist_elem *e, int line) {
  if (!e || !(w->header.flags & OBJ_SHOWN) || w->line_height <= 0) return;
  int y = line * w->line_height;
  // In the grid the index counts cells, and the whole row holding the cell is repainted.
  if (w->dispmode == SEL_GRID && w->per_row > 0) y = (line / w->per_row) * w->line_height;
  redraw(&w->header, 0, y, w->header.width, w->line_height);
}

// ---- the widest line and the horizontal scroll bar

void sel_max_width(gui_sellist *w, int width) {
  // Takes the width a line needs, or 0 when the lines fit. The recorded width only grows until a 0
  // resets it, so a smaller need returns at once.
  gui_sellistmain *f = sel_frame(w);
  if (width > 0 && width <= w->widest) return;
  const bool shown = f->hsb && (f->hsb->flags & OBJ_SHOWN);
  if (width == 0 && w->widest == 0 && !shown) return;
  const bool popup = w->mode == SEL_POPUP;
  const int s = sel_s(f), hh = sel_header_height(f);
  gui_object *screen = find_top_screen(&f->header);
  const int sb = get_scroll_thick(screen ? screen : &f->header);
  // A bar already on screen needs no new layout when the width grows, only the new range below.
  if (!(width > 0 && shown)) {
    const int th = width > 0 ? sb : 0;
    // The bar is created the first time a line is too wide and afterwards only shown or hidden.
    if (width > 0 && !f->hsb) {
      const std::string name = std::string(f->header.name) + "_hsb";
      // For a pop-up the height already includes the bar that the frame is about to grow by: 100
      // high with s 2 and a bar of 15 puts the bar at 115 - 15 - 2 = 98.
      const int x = popup ? s : 0, fw = f->header.width, fh = f->header.height + (popup ? th : 0);
      f->hsb = i_open_scroll(name.c_str(), &f->header, x, fh - th - (popup ? s : 0), fw - th - (popup ? 2 * s : 0), th,
                             w->scroll_attr, SB_PAGE_STOP);
      if (!f->hsb) return;
      f->hsb->user_proc = selsb_proc;
    }
    // A pop-up grows by the bar's height when the bar comes, and gives it back.
    if (popup && width > 0 && !shown) i_resize(&f->header, f->header.width, f->header.height + sb);
    if (popup && width == 0 && shown) i_resize(&f->header, f->header.width, f->header.height - sb);
    if (f->hsb && width > 0) {
      // Read again, because a pop-up's frame may have just been resized.
      const int fw = f->header.width, fh = f->header.height;
      i_move_resize(f->hsb, popup ? s : 0, fh - th - (popup ? s : 0), fw - th - (popup ? 2 * s : 0), th);
    }
    // The list window gets what the shadow, header and bar leave: a frame of 200 with s 2, a
    // header of 20 and a bar of 15 leaves 161.
    i_move_resize(&w->header, s, s + hh, w->header.width, f->header.height - 2 * s - hh - th);
    if (f->hsb) {
      if (width > 0)
        i_show(f->hsb);
      else
        i_hide(f->hsb);
    }
  }
  w->widest = width;
  if (width > 0) sel_scroll_range(f->hsb, width, w->header.width, w->hpos);
  sel_set_vsb(w);
}
