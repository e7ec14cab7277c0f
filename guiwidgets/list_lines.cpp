/*
 * Walks a GUI list by the elements that carry one property and paints them as text lines of equal
 * height. The walking functions skip elements without the property, and the counting and painting
 * are built on them. Painting goes from the window, through the range of line numbers that a pixel
 * range touches, down to one line at a time. Nothing is kept between calls, so each repaint walks
 * again from the element it is given.
 */
#include "guiwidgets/list_lines.h"

#include <cstring>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/gfont.h"
#include "runtime/plist.h"

static bool is_shown(plist_elem *e, const char *prop) { return !plist_is_end_marker(e) && xgetpnode(e, prop); }

plist_elem *first_shown(plist *list, const char *prop) {
  plist_elem *e = list ? list->elems : nullptr;
  while (e && !plist_is_end_marker(e) && !xgetpnode(e, prop)) e = e->next;
  // The loop may have stopped on null or on the end marker; both mean that no element is shown.
  return e && is_shown(e, prop) ? e : nullptr;
}

plist_elem *next_shown(plist_elem *elem, const char *prop) {
  for (plist_elem *e = elem ? elem->next : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (xgetpnode(e, prop)) return e;
  return nullptr;
}

plist_elem *prev_shown(plist_elem *elem, const char *prop) {
  for (plist_elem *e = elem ? elem->prev : nullptr; e; e = e->prev)
    if (xgetpnode(e, prop)) return e;
  return nullptr;
}

int count_shown(plist *list, const char *prop) {
  int n = 0;
  // Walks the whole list, so the cost grows with its length.
  for (plist_elem *e = first_shown(list, prop); e; e = next_shown(e, prop)) ++n;
  return n;
}

const char *line_text(plist_elem *elem, const char *prop) {
  char **v = elem ? xgetprop(elem, prop) : nullptr;
  return v && *v ? *v : "";
}

int font_line_height(gui_font *font) {
  // A missing font still gives a usable height, and the result is never zero, because callers
  // divide by it.
  if (!font || !font->font) return 13;
  const int h = font->font->ascent + font->font->descent;
  return h > 0 ? h : 1;
}

void paint_line(const line_painter &p, int n, plist_elem *elem) {
  gui_object *w = p.window;
  if (!w->display || p.attr < 0) return;
  const int y = n * p.line_height;
  const bool inverted = elem && elem == p.current;
  // Text colour filling the current line, the background filling the others: the
  // line's whole width is painted, so no clearing (and no exposure) is needed.
  GC fill = get_gc(w, p.attr, inverted ? 1 : 2);
  // The two roles are swapped against the fill, so the text stays legible on an inverted line.
  GC text = get_gc(w, p.attr, inverted ? 2 : 1);
  if (!fill || !text) return;
  XFillRectangle(w->display, w->window, fill, 0, y, static_cast<unsigned>(w->width), static_cast<unsigned>(p.line_height));
  if (!elem || !p.font || !p.font->font) return;
  const char *s = line_text(elem, p.prop);
  draw_string(w->display, w->window, p.font, text, p.margin, y + p.font->font->ascent, s,
              static_cast<int>(std::strlen(s)));
}

int paint_lines(const line_painter &p, plist_elem *top, int y, int height) {
  if (p.line_height <= 0) return 0;
  const int first = y / p.line_height;
  const int last = (y + height - 1) / p.line_height;
  const int window_last = (p.window->height - 1) / p.line_height;
  plist_elem *e = top;
  for (int n = 0; n < first && e; ++n) e = next_shown(e, p.prop);
  int painted = 0;
  for (int n = first; n <= last && n <= window_last; ++n) {
    // Once the elements run out, null is passed on so that the remaining lines are blanked; those
    // are not counted as painted.
    paint_line(p, n, e);
    if (e) {
      ++painted;
      e = next_shown(e, p.prop);
    }
  }
  return painted;
}

void paint_list_window(gui_object *window, int attr, gui_font *font, plist *list, const char *prop,
                       intptr_t expose) {
  if (!window || !window->display || !(window->flags & OBJ_SHOWN)) return;
  const line_painter p{window, attr, font, font_line_height(font), prop, 2, nullptr};
  const auto *ev = reinterpret_cast<const gui_xevent *>(expose);
  if (ev && ev->box_height > 0)
    paint_lines(p, first_shown(list, prop), ev->box_y, ev->box_height);
  else
    paint_lines(p, first_shown(list, prop), 0, window->height);
}
