// What the console's headless tours share: on the X server of DISPLAY, windows found
// by their titles, keys and clicks through XTest, bounded waits on a condition (the
// stand-in's request log, a window) and screenshots of the screen as PPM files.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tour {

inline Display *dpy = nullptr;
inline constexpr auto LIMIT = std::chrono::seconds(30);

inline void pause_a_little() {
  timespec ts{0, 50 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

// The window's own name (WM_NAME), empty for none.
inline std::string name_of(Window w) {
  char *name = nullptr;
  std::string out = XFetchName(dpy, w, &name) && name ? name : "";
  if (name) XFree(name);
  return out;
}
inline bool viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// The top-level window whose name is the title, or 0.
inline Window find_window(Window w, const std::string &title) {
  if (name_of(w) == title && viewable(w)) return w;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_window(children[i], title);
  if (children) XFree(children);
  return found;
}

template <class Cond>
inline bool wait_for(Cond cond) {
  const auto end = std::chrono::steady_clock::now() + LIMIT;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pause_a_little();
  }
  return true;
}

inline Window wait_window(const std::string &title) {
  Window w = 0;
  wait_for([&] { return (w = find_window(DefaultRootWindow(dpy), title)) != 0; });
  if (!w) std::fprintf(stderr, "tour: no window \"%s\"\n", title.c_str());
  return w;
}

// The top-level window holding w (a child of the root).
inline Window top_of(Window w) {
  Window top = w;
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, top, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root) break;
    top = parent;
  }
  return top;
}
// The X keyboard focus: a window, None or PointerRoot.
inline Window input_focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  return focus;
}
// Whether the X keyboard focus lies in the window's top-level window (under a window
// manager: it has given that window the keys).
inline bool has_keyboard(Window w) {
  const Window focus = input_focus();
  return focus != None && focus != PointerRoot && top_of(focus) == top_of(w);
}
// Whether keys typed now reach the top-level window under the pointer. A window
// manager gives that window the focus when the pointer comes in, a moment after the
// move; a key typed before would go to the window left. No window manager (the focus
// follows the pointer), a menu (it never takes the focus) or the bare root ask for
// no wait.
inline bool keys_follow_pointer() {
  Window root, under = 0;
  int rx, ry, wx, wy;
  unsigned mask;
  if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &under, &rx, &ry, &wx, &wy, &mask) || !under) return true;
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, under, &a) || a.override_redirect) return true;
  return input_focus() == PointerRoot || has_keyboard(under);
}

// A key pressed or released; a press once it reaches the window under the pointer.
inline void key(KeySym sym, bool press) {
  if (press) wait_for(keys_follow_pointer);
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press, CurrentTime);
  XSync(dpy, False);
}
inline void tap(KeySym sym) {
  key(sym, true);
  key(sym, false);
}
inline void type(const std::string &text) {
  for (char c : text) tap(static_cast<KeySym>(static_cast<unsigned char>(c)));
}
inline void point_into(Window w, int dx = 5, int dy = 5) {
  // Windows overlap without a window manager: the target comes on top first.
  XRaiseWindow(dpy, top_of(w));
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), dx, dy, &x, &y, &child);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XSync(dpy, False);
}
// The viewable windows inside w that have the height of a text line, top to bottom
// (in the login window: its zones).
inline void collect(Window w, std::vector<std::pair<int, Window>> &rows) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, children[i], root, 0, 0, &x, &y, &child);
    if (a.height >= 10 && a.height <= 40 && a.width >= 40) rows.emplace_back(y * 10000 + x, children[i]);
    collect(children[i], rows);
  }
  if (children) XFree(children);
}
inline std::vector<Window> children_by_row(Window w) {
  std::vector<std::pair<int, Window>> rows;
  collect(w, rows);
  std::sort(rows.begin(), rows.end());
  std::vector<Window> out;
  for (auto &r : rows) out.push_back(r.second);
  return out;
}
// A click into the window: the console gives it the keyboard focus before it reads
// the keys that follow (it handles its events in order).
inline void click_into(Window w) {
  point_into(w);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}
inline void clear_zone() {
  key(XK_Control_L, true);
  tap(XK_y);
  key(XK_Control_L, false);
}

inline std::string read_file(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void screenshot(const std::string &path) {
  const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
  XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) return;
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>((p & img->red_mask) >> 16),
                                      static_cast<unsigned char>((p & img->green_mask) >> 8),
                                      static_cast<unsigned char>(p & img->blue_mask)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
    std::printf("screenshot %s\n", path.c_str());
  }
  XDestroyImage(img);
}

}  // namespace tour

namespace tour {

// A key with Alt held: the console's accelerators (menu titles, buttons).
inline void alt(KeySym sym) {
  key(XK_Alt_L, true);
  tap(sym);
  key(XK_Alt_L, false);
}

// The request log's lines that hold the text (a transaction's name between blanks).
inline std::vector<std::string> log_lines(const std::string &log, const std::string &trans) {
  std::vector<std::string> out;
  std::istringstream in(read_file(log));
  for (std::string line; std::getline(in, line);)
    if (line.find(" " + trans + " ") != std::string::npos) out.push_back(line);
  return out;
}
// Waits until the log holds more than `before` lines of the transaction; its last one
// printed (indented) and given back, or "" after the limit.
inline std::string wait_request(const std::string &log, const std::string &trans, size_t before) {
  std::vector<std::string> lines;
  if (!wait_for([&] { return (lines = log_lines(log, trans)).size() > before; })) {
    std::fprintf(stderr, "tour: no %s in %s\n", trans.c_str(), log.c_str());
    return "";
  }
  std::printf("  %s\n", lines.back().c_str());
  return lines.back();
}

// A viewable window inside another, with its place on the screen.
struct Placed {
  Window window;
  int x, y, width, height;
};
// Every viewable window inside w (at any depth), the screen's own containers (as
// large as w) left out.
inline std::vector<Placed> viewable_inside(Window w) {
  std::vector<Placed> out;
  XWindowAttributes top;
  if (!XGetWindowAttributes(dpy, w, &top)) return out;
  std::vector<Window> todo{w};
  while (!todo.empty()) {
    Window cur = todo.back();
    todo.pop_back();
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, cur, &root, &parent, &children, &n)) continue;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
      todo.push_back(children[i]);
      if (a.width >= top.width - 4 && a.height >= top.height - 40) continue;
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(dpy, children[i], DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
      out.push_back({children[i], x, y, a.width, a.height});
    }
    if (children) XFree(children);
  }
  return out;
}

// The viewable window inside w of the largest area (a screen's main list).
inline Window largest_child(Window w) {
  Window best = 0;
  long best_area = 0;
  for (const Placed &p : viewable_inside(w))
    if (static_cast<long>(p.width) * p.height > best_area) {
      best_area = static_cast<long>(p.width) * p.height;
      best = p.window;
    }
  return best;
}

// A click 5 pixels into a window as it lies, without restacking: the console keeps
// its own windows' order (a menu bar is a window of its own over its screen).
inline void click_in_place(Window w, int dx = 5, int dy = 5) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return;
  if (dx < 0) dx += a.width;  // from the right edge
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), dx, dy, &x, &y, &child);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}

// A click on a window's screen beside its title (under its menu bar, away from its
// objects): the screen takes the keys, its accelerators (Alt) among them, where a
// list or zone with the focus would read the letters itself.
inline void click_title(Window shell) {
  // The screen is the shell's largest child: a window with a menu bar holds the
  // bar's place first, and a click there would open the bar's last menu.
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, shell, &root, &parent, &children, &n)) return;
  Window screen = shell;
  long area = 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
        static_cast<long>(a.width) * a.height > area) {
      area = static_cast<long>(a.width) * a.height;
      screen = children[i];
    }
  }
  if (children) XFree(children);
  click_in_place(screen, -30, 5);
}

// Waits until the screen has held still for five looks: the console has done what
// the last input and answers asked of it. A text cursor blinking in the zone with the
// keys does not count as a change: a look that shows the picture before the last
// change again (the cursor back on or off) is still. On a busy machine the looks can
// take longer than the cursor's half period.
inline void settle() {
  const int w = DisplayWidth(dpy, DefaultScreen(dpy)), h = DisplayHeight(dpy, DefaultScreen(dpy));
  std::string before, earlier;
  int still = 0;
  wait_for([&] {
    XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!img) return true;
    std::string now(img->data, static_cast<size_t>(img->bytes_per_line) * img->height);
    XDestroyImage(img);
    if (now == before) {
      ++still;
      return still >= 5;
    }
    still = now == earlier && !earlier.empty() ? still + 1 : 0;
    earlier.swap(before);
    before.swap(now);
    return still >= 5;
  });
}

// The viewable top-level windows, bottom first.
inline std::vector<Window> top_windows() {
  std::vector<Window> out;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i)
    if (viewable(children[i])) out.push_back(children[i]);
  if (children) XFree(children);
  return out;
}
// The title of a window, or of the window a window manager's frame holds; empty for
// none (menus and bars have none).
inline std::string title_of(Window w) {
  std::string title = name_of(w);
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!title.empty() || !XQueryTree(dpy, w, &root, &parent, &children, &n)) return title;
  for (unsigned i = 0; i < n && title.empty(); ++i) title = name_of(children[i]);
  if (children) XFree(children);
  return title;
}
inline bool titled(Window w) { return !title_of(w).empty(); }
// True when two rectangles (anything with x, y, width and height) share a pixel.
template <class Rect>
bool overlaps(const Rect &a, const Rect &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// True when no titled window lies over the shell's top-level window (stacked above it
// and overlapping it).
inline bool on_top(Window shell) {
  const std::vector<Window> tops = top_windows();
  auto at = std::find(tops.begin(), tops.end(), top_of(shell));
  if (at == tops.end()) return false;
  const auto box = [](Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    return a;
  };
  const XWindowAttributes s = box(*at);
  for (++at; at != tops.end(); ++at)
    if (overlaps(box(*at), s) && titled(*at)) return false;
  return true;
}

// Waits until the window no longer shows. A titled window under a window manager
// leaves its frame a moment longer: until that goes too, a click at the place reaches
// the frame, not the window now seen there.
inline bool wait_closed(Window w) {
  const Window frame = name_of(w).empty() ? w : top_of(w);
  return wait_for([&] { return !viewable(w) && !viewable(frame); });
}

// The screen's keys: a click beside its title until the window comes on top (the
// console raises the window that takes the focus; a click made while it still
// settles after the last step may be overtaken).
inline bool take_keys(Window shell) {
  return wait_for([&] {
    settle();
    XRaiseWindow(dpy, shell);
    // A window manager raises the window when it gets to the request: a click before
    // that lands on whatever still lies over the place.
    wait_for([&] { return on_top(shell); });
    click_title(shell);
    settle();
    return on_top(shell);
  });
}

// A menu title of the menu bar of the window with the keys, by its Alt letter, then
// the item of its letter once the menu is shown.
inline void menu_item(KeySym title, KeySym item) {
  const size_t before = top_windows().size();
  alt(title);
  wait_for([&] { return top_windows().size() > before; });
  tap(item);
}

// Waits until the window's pixels hold still between two looks (its answer drawn).
inline void wait_drawn(Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return;
  std::string before;
  wait_for([&] {
    XImage *img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return true;
    std::string now(img->data, static_cast<size_t>(img->bytes_per_line) * img->height);
    XDestroyImage(img);
    const bool same = now == before;
    before.swap(now);
    return same;
  });
}

}  // namespace tour
