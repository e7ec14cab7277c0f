// The plain baseline of the console's list benchmarks: what a plain C program does
// with the same records — copies them into plain arrays (one strdup per value), draws
// the visible rows with plain Xlib into a bare window of the list window's size on
// the same display, and sorts the names with qsort(strcmp).
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/plist.h"

namespace benchsupport {

// A list's records in plain arrays: row r's values are values[start[r]] up to
// values[start[r + 1]], each its own strdup; names[i] is the property name of
// values[i], borrowed from the source (a plain program knows its columns).
class PlainRows {
 public:
  explicit PlainRows(plist *src) {
    size_t rows = 0, cells = 0;
    for (plist_elem *e = src->elems; e && !end_mark(e); e = e->next, ++rows)
      for (plist_prop *p = e->props; p; p = p->next) ++cells;
    values_ = static_cast<char **>(std::malloc((cells ? cells : 1) * sizeof(char *)));
    names_ = static_cast<const char **>(std::malloc((cells ? cells : 1) * sizeof(char *)));
    start_ = static_cast<size_t *>(std::malloc((rows + 1) * sizeof(size_t)));
    must(values_ && names_ && start_, "the plain arrays");
    size_t c = 0, r = 0;
    for (plist_elem *e = src->elems; e && !end_mark(e); e = e->next) {
      start_[r++] = c;
      for (plist_prop *p = e->props; p; p = p->next, ++c) {
        values_[c] = strdup(p->value ? p->value : "");
        names_[c] = p->name;
        must(values_[c] != nullptr, "strdup");
      }
    }
    start_[r] = c;
    rows_ = rows;
  }
  ~PlainRows() {
    for (size_t c = 0; c < start_[rows_]; ++c) std::free(values_[c]);
    std::free(values_);
    std::free(names_);
    std::free(start_);
  }
  PlainRows(const PlainRows &) = delete;
  PlainRows &operator=(const PlainRows &) = delete;

  size_t rows() const { return rows_; }
  static bool end_mark(const plist_elem *e) { return reinterpret_cast<uintptr_t>(e->prev) == PLIST_END_MARK; }
  // Row r's value of the column, its first value when column is null; "" for none.
  const char *text(size_t r, const char *column) const {
    for (size_t c = start_[r]; c < start_[r + 1]; ++c)
      if (!column || std::strcmp(names_[c], column) == 0) return values_[c];
    return "";
  }

 private:
  char **values_ = nullptr;
  const char **names_ = nullptr;
  size_t *start_ = nullptr;
  size_t rows_ = 0;
};

// A bare mapped window on a connection of its own, the font loaded and a GC made:
// draws one text per line from the top, as many lines as the window shows.
class PlainWindow {
 public:
  // A window of width by height pixels at (x, y) with lines of line_height pixels
  // (the font's height when 0).
  PlainWindow(Display *dpy, int x, int y, int width, int height, int line_height = 0, const char *font = "fixed")
      : dpy_(dpy) {
    font_ = XLoadQueryFont(dpy_, font);
    must(font_ != nullptr, "the plain client's font");
    line_ = line_height > 0 ? line_height : font_->ascent + font_->descent;
    lines_ = (height + line_ - 1) / line_;
    win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, 0, 0xFFFFFF);
    XMapRaised(dpy_, win_);
    XGCValues v{};
    v.foreground = 0;
    v.font = font_->fid;
    gc_ = XCreateGC(dpy_, win_, GCForeground | GCFont, &v);
    XSync(dpy_, False);
  }
  ~PlainWindow() {
    XFreeGC(dpy_, gc_);
    XDestroyWindow(dpy_, win_);
    XFreeFont(dpy_, font_);
    XSync(dpy_, False);
  }
  PlainWindow(const PlainWindow &) = delete;
  PlainWindow &operator=(const PlainWindow &) = delete;

  int lines() const { return lines_; }
  // The window cleared, the column's text of the rows from the first drawn, one per
  // line, and the server caught up (XSync).
  void draw(const PlainRows &rows, const char *column) {
    draw_lines(rows.rows(), [&](size_t r) { return rows.text(r, column); });
  }
  // The same with the texts given, in their order.
  void draw(const std::vector<const char *> &texts) {
    draw_lines(texts.size(), [&](size_t r) { return texts[r]; });
  }

 private:
  template <typename TextOf>
  void draw_lines(size_t count, TextOf text_of) {
    XClearWindow(dpy_, win_);
    for (size_t r = 0; r < count && r < static_cast<size_t>(lines_); ++r) {
      const char *t = text_of(r);
      XDrawString(dpy_, win_, gc_, 2, static_cast<int>(r) * line_ + font_->ascent, t,
                  static_cast<int>(std::strlen(t)));
    }
    XSync(dpy_, False);
  }

  Display *dpy_;
  XFontStruct *font_ = nullptr;
  Window win_ = 0;
  GC gc_ = nullptr;
  int line_ = 0, lines_ = 0;
};

// The seconds of qsort(strcmp) over the names, in the order given (the array is
// sorted in place).
inline double plain_sort_seconds(std::vector<const char *> &names) {
  const auto t0 = std::chrono::steady_clock::now();
  std::qsort(names.data(), names.size(), sizeof(const char *), [](const void *a, const void *b) {
    return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
  });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The seconds of the plain side of a list: src copied into plain arrays and, with a
// window, its visible rows' column drawn; with sorted, the column's texts sorted with
// qsort(strcmp) first and drawn in that order, as a screen that sorts its list. The
// copy is freed after the clock stops: the next one finds the heap as a running
// program does (the C library's default settings: the top of the heap given back to
// the system once enough of it is free, so that a copy after a large free meets
// fresh pages again).
inline double plain_copy_draw_seconds(plist *src, PlainWindow *window, const char *column, bool sorted = false) {
  const auto t0 = std::chrono::steady_clock::now();
  PlainRows *rows = new PlainRows(src);
  if (sorted) {
    std::vector<const char *> texts(rows->rows());
    for (size_t r = 0; r < texts.size(); ++r) texts[r] = rows->text(r, column);
    plain_sort_seconds(texts);
    if (window) window->draw(texts);
  } else if (window) {
    window->draw(*rows, column);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  delete rows;
  return s;
}

}  // namespace benchsupport
