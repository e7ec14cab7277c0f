// The plain baseline of the console's list benchmarks: what a plain C program does
// with the same records — copies them into plain arrays (one strdup per value), draws
// the visible rows with plain Xlib into a bare window of the list window's size on
// the same display, sorts the names with qsort(strcmp), and, where the screen shows
// a fresh list in place of the last, frees the copy it replaces as the screen frees
// its old list — timed in a process of its own (PlainProcess).
#pragma once
#include <X11/Xlib.h>

#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/plist.h"

namespace benchsupport {

// Records flattened for a plain program of its own (PlainProcess): per row its
// number of cells, then each cell as its name and value, each ended by a NUL.
class FlatRows {
 public:
  // Flattens the list (a null value as "").
  static std::string flatten(plist *src) {
    std::string out;
    for (plist_elem *e = src->elems; e && !plist_is_end_marker(e); e = e->next) {
      uint32_t n = 0;
      for (plist_prop *p = e->props; p; p = p->next) ++n;
      out.append(reinterpret_cast<const char *>(&n), sizeof n);
      for (plist_prop *p = e->props; p; p = p->next) {
        out.append(p->name ? p->name : "").push_back('\0');
        out.append(p->value ? p->value : "").push_back('\0');
      }
    }
    return out;
  }
  // Takes a flattened text; the cells point into it.
  explicit FlatRows(std::string bytes) : bytes_(std::move(bytes)) {
    const char *p = bytes_.data(), *end = p + bytes_.size();
    while (p < end) {
      uint32_t n = 0;
      std::memcpy(&n, p, sizeof n);
      p += sizeof n;
      start_.push_back(names_.size());
      for (uint32_t c = 0; c < n; ++c) {
        names_.push_back(p);
        p += std::strlen(p) + 1;
        values_.push_back(p);
        p += std::strlen(p) + 1;
      }
    }
    start_.push_back(names_.size());
  }
  size_t rows() const { return start_.size() - 1; }
  size_t cells() const { return names_.size(); }
  size_t start(size_t r) const { return start_[r]; }
  const char *name(size_t c) const { return names_[c]; }
  const char *value(size_t c) const { return values_[c]; }

 private:
  std::string bytes_;
  std::vector<size_t> start_;
  std::vector<const char *> names_, values_;
};

// A list's records in plain arrays: row r's values are values[start[r]] up to
// values[start[r + 1]], each its own strdup; names[i] is the property name of
// values[i], borrowed from the source (a plain program knows its columns).
class PlainRows {
 public:
  explicit PlainRows(const FlatRows &src) : rows_(src.rows()) {
    const size_t cells = src.cells();
    values_ = static_cast<char **>(std::malloc((cells ? cells : 1) * sizeof(char *)));
    names_ = static_cast<const char **>(std::malloc((cells ? cells : 1) * sizeof(char *)));
    start_ = static_cast<size_t *>(std::malloc((rows_ + 1) * sizeof(size_t)));
    must(values_ && names_ && start_, "the plain arrays");
    for (size_t r = 0; r <= rows_; ++r) start_[r] = src.start(r);
    for (size_t c = 0; c < cells; ++c) {
      values_[c] = strdup(src.value(c));
      names_[c] = src.name(c);
      must(values_[c] != nullptr, "strdup");
    }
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
// copy is freed after the clock stops (PlainProcess keeps what it frees), or handed to
// `held` when the caller keeps several alive together.
inline double plain_copy_draw_seconds(const FlatRows &src, PlainWindow *window, const char *column,
                                      bool sorted = false, std::vector<PlainRows *> *held = nullptr) {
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
  if (held)
    held->push_back(rows);
  else
    delete rows;
  return s;
}

// The plain side as a program of its own: a process forked when the benchmark starts,
// before it has built anything, so that the plain copies meet a heap of their own as
// a plain program does, not the blocks the console's side has just given back or the
// pages it has just made. Both processes keep what they free (M_TRIM_THRESHOLD and
// M_MMAP_THRESHOLD at their largest, set before the fork): on this kind of machine a
// page fault costs 20 to 28 us, and the copies compare the work, not the faults of
// memory given back and taken again. Records reach the child flattened, once, and
// are copied there under its own clock; the drawing goes to a window of its own on
// the same display.
class PlainProcess {
 public:
  PlainProcess() {
    keep_freed_memory();
    int down[2], up[2];
    must(pipe(down) == 0 && pipe(up) == 0, "the plain process's pipes");
    pid_ = fork();
    must(pid_ >= 0, "fork");
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      serve(down[0], up[1]);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~PlainProcess() {
    send_word('Q');
    close(to_);
    close(from_);
    waitpid(pid_, nullptr, 0);
  }
  PlainProcess(const PlainProcess &) = delete;
  PlainProcess &operator=(const PlainProcess &) = delete;

  // A window of the child's: on the display, width by height at (x, y), lines of
  // line_height pixels (the font's height when 0). Its number for the timings.
  int window(const char *display, int x, int y, int width, int height, int line_height = 0) {
    send_word('W');
    for (int v : {x, y, width, height, line_height}) send_word(v);
    send_text(display);
    (void)read_seconds();
    return windows_++;
  }
  // The records under a number of the caller's choice.
  void load(int slot, plist *src) {
    send_word('L');
    send_word(slot);
    send_text(FlatRows::flatten(src));
    (void)read_seconds();
  }
  // plain_copy_draw_seconds of the slot's records in the child, times over (the
  // seconds added; the copies held together until the last is made, as that many
  // screens hold theirs), drawn into the child's window of that number (none: -1).
  double copy_draw_seconds(int slot, int window, const char *column, bool sorted = false, int times = 1) {
    return timed_copy(slot, window, column, sorted, times, false);
  }
  // The same once, the copy shown in the window in place of the one it showed: that
  // one is freed under the clock, after the new copy is drawn, as a screen frees the
  // list that a fresh one replaces. The window keeps the new copy until the next.
  double replace_draw_seconds(int slot, int window, const char *column, bool sorted = false) {
    return timed_copy(slot, window, column, sorted, 1, true);
  }
  // The same for records handed over now (slot ONCE_SLOT), as a benchmark that
  // fetches its list afresh each round.
  static constexpr int ONCE_SLOT = 63;
  double copy_draw_seconds(plist *src, int window, const char *column, bool sorted = false) {
    load(ONCE_SLOT, src);
    return copy_draw_seconds(ONCE_SLOT, window, column, sorted);
  }
  // And shown in the window in place of the records handed over before.
  double replace_draw_seconds(plist *src, int window, const char *column, bool sorted = false) {
    load(ONCE_SLOT, src);
    return replace_draw_seconds(ONCE_SLOT, window, column, sorted);
  }

 private:
  double timed_copy(int slot, int window, const char *column, bool sorted, int times, bool replace) {
    share_cpu();
    send_word('T');
    for (int v : {slot, window, sorted ? 1 : 0, times, replace ? 1 : 0}) send_word(v);
    send_text(column ? column : "");
    return read_seconds();
  }
  // Before the first timing, this thread and the child are bound to the processor
  // this thread runs on: the two sides of a pair then meet the same core and caches
  // (on this kind of machine two processors can differ by half), while the servers
  // started before keep every processor.
  void share_cpu() {
    if (cpu_shared_) return;
    cpu_shared_ = true;
    const int cpu = sched_getcpu();
    if (cpu < 0 || !bind_to_cpu(cpu)) return;
    send_word('C');
    send_word(cpu);
    (void)read_seconds();
  }
  static void keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  }
  static void put(int fd, const void *p, size_t n) { must(write_all(fd, p, n), "the plain process's pipe"); }
  static void get(int fd, void *p, size_t n) { must(read_all(fd, p, n), "the plain process's pipe"); }
  static int32_t get_word(int fd) {
    int32_t v = 0;
    get(fd, &v, sizeof v);
    return v;
  }
  static std::string get_text(int fd) {
    uint32_t n = 0;
    get(fd, &n, sizeof n);
    std::string t(n, '\0');
    if (n) get(fd, t.data(), n);
    return t;
  }
  void send_word(int32_t v) { put(to_, &v, sizeof v); }
  void send_text(const std::string &t) {
    const uint32_t n = static_cast<uint32_t>(t.size());
    put(to_, &n, sizeof n);
    put(to_, t.data(), n);
  }
  double read_seconds() {
    double s = 0;
    get(from_, &s, sizeof s);
    return s;
  }

  // The child's loop: one answer (seconds, 0 for the set-up commands) per command.
  static void serve(int in, int out) {
    Display *dpy = nullptr;
    std::vector<PlainWindow *> windows;
    std::vector<FlatRows *> slots;
    std::map<std::pair<int, int>, PlainRows *> shown;  // per list and window, the copy shown there
    for (;;) {
      const int32_t cmd = get_word(in);
      double seconds = 0;
      if (cmd == 'Q') break;
      if (cmd == 'W') {
        int v[5];
        for (int &x : v) x = get_word(in);
        const std::string name = get_text(in);
        if (!dpy) dpy = XOpenDisplay(name.c_str());
        must(dpy != nullptr, "the plain process's display");
        windows.push_back(new PlainWindow(dpy, v[0], v[1], v[2], v[3], v[4]));
      } else if (cmd == 'C') {
        (void)bind_to_cpu(get_word(in));
      } else if (cmd == 'L') {
        const int32_t slot = get_word(in);
        if (slots.size() <= static_cast<size_t>(slot)) slots.resize(static_cast<size_t>(slot) + 1);
        delete slots[static_cast<size_t>(slot)];
        slots[static_cast<size_t>(slot)] = new FlatRows(get_text(in));
      } else if (cmd == 'T') {
        const int32_t slot = get_word(in), window = get_word(in), sorted = get_word(in), times = get_word(in),
                      replace = get_word(in);
        const std::string column = get_text(in);
        PlainWindow *win = window >= 0 ? windows.at(static_cast<size_t>(window)) : nullptr;
        // Several copies stay alive together, as that many screens hold theirs.
        std::vector<PlainRows *> held;
        for (int i = 0; i < times; ++i)
          seconds += plain_copy_draw_seconds(*slots.at(static_cast<size_t>(slot)), win,
                                             column.empty() ? nullptr : column.c_str(), sorted != 0, &held);
        if (replace) {
          PlainRows *&before = shown[{slot, window}];
          const auto t0 = std::chrono::steady_clock::now();
          delete before;
          seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
          before = held.back();
          held.pop_back();
        }
        for (PlainRows *rows : held) delete rows;
      }
      put(out, &seconds, sizeof seconds);
    }
    for (auto &w : shown) delete w.second;
    for (FlatRows *f : slots) delete f;
    for (PlainWindow *w : windows) delete w;
    if (dpy) XCloseDisplay(dpy);
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int windows_ = 0;
  bool cpu_shared_ = false;
};

}  // namespace benchsupport
