// The main job's headless tour of the console: on the X server of DISPLAY it finds
// the console's windows by their titles, types the server, the login and the
// password through XTest, waits on the stand-in's request log for the login and the
// role list and on the server window, and writes screenshots of the screen (PPM).
//   xokumen_tour <request log> <screenshot directory> <server> <login> <password>
// Every wait is bounded; the exit status is 0 when the server window was reached.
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

namespace {

Display *dpy = nullptr;
constexpr auto LIMIT = std::chrono::seconds(30);

void pause_a_little() {
  timespec ts{0, 50 * 1000 * 1000};
  nanosleep(&ts, nullptr);
}

// The top-level window whose name is the title, or 0.
Window find_window(Window w, const std::string &title) {
  char *name = nullptr;
  if (XFetchName(dpy, w, &name) && name) {
    const bool same = title == name;
    XFree(name);
    if (same) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_window(children[i], title);
  if (children) XFree(children);
  return found;
}

template <class Cond>
bool wait_for(Cond cond) {
  const auto end = std::chrono::steady_clock::now() + LIMIT;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pause_a_little();
  }
  return true;
}

Window wait_window(const std::string &title) {
  Window w = 0;
  wait_for([&] { return (w = find_window(DefaultRootWindow(dpy), title)) != 0; });
  if (!w) std::fprintf(stderr, "xokumen_tour: no window \"%s\"\n", title.c_str());
  return w;
}

void key(KeySym sym, bool press) {
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press, CurrentTime);
  XSync(dpy, False);
}
void tap(KeySym sym) {
  key(sym, true);
  key(sym, false);
}
void type(const std::string &text) {
  for (char c : text) tap(static_cast<KeySym>(static_cast<unsigned char>(c)));
}
void point_into(Window w) {
  // Windows overlap without a window manager: the target comes on top first.
  Window top = w;
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, top, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root) break;
    top = parent;
  }
  XRaiseWindow(dpy, top);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, w, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 5, 5, &x, &y, &child);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XSync(dpy, False);
}
// The viewable windows inside w that have the height of a text line, top to bottom
// (in the login window: its zones).
void collect(Window w, std::vector<std::pair<int, Window>> &rows) {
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
std::vector<Window> children_by_row(Window w) {
  std::vector<std::pair<int, Window>> rows;
  collect(w, rows);
  std::sort(rows.begin(), rows.end());
  std::vector<Window> out;
  for (auto &r : rows) out.push_back(r.second);
  return out;
}
// A click into the window: the console gives it the keyboard focus before it reads
// the keys that follow (it handles its events in order).
void click_into(Window w) {
  point_into(w);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}
void clear_zone() {
  key(XK_Control_L, true);
  tap(XK_y);
  key(XK_Control_L, false);
}

std::string read_file(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void screenshot(const std::string &path) {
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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: xokumen_tour <request log> <screenshot directory> <server> <login> <password>\n");
    return 2;
  }
  const std::string log = argv[1], shots = argv[2];
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xokumen_tour: cannot open the display\n");
    return 1;
  }
  Window choice = wait_window("Server choice");
  if (!choice) return 1;
  screenshot(shots + "/1-server-choice.ppm");
  // Return on the server list, the window's lowest child.
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, choice, &root, &parent, &children, &n) || n == 0) return 1;
  const Window list = children[n - 1];
  XFree(children);
  click_into(list);
  tap(XK_Return);
  Window login = wait_window("Login");
  if (!login) return 1;
  // The zones appear with the window's content: server, login, password.
  std::vector<Window> zones;
  wait_for([&] { return (zones = children_by_row(login)).size() >= 3; });
  if (zones.size() < 3) {
    std::fprintf(stderr, "xokumen_tour: the login window has no zones\n");
    return 1;
  }
  for (int i = 0; i < 3; ++i) {
    click_into(zones[i]);
    clear_zone();
    type(argv[3 + i]);
  }
  screenshot(shots + "/2-login.ppm");
  tap(XK_Return);
  if (!wait_for([&] { return read_file(log).find("ROLE_LIST_ALL") != std::string::npos; })) {
    std::fprintf(stderr, "xokumen_tour: no login in %s\n", log.c_str());
    return 1;
  }
  Window server = wait_window("Backup server");
  if (!server) return 1;
  // The window drawn: a round trip after the console's last request.
  XSync(dpy, False);
  screenshot(shots + "/3-server-window.ppm");
  XCloseDisplay(dpy);
  return 0;
}
