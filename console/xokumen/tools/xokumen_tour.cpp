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

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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
  XWindowAttributes a;
  XGetWindowAttributes(dpy, w, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 5, 5, &x, &y, &child);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XSync(dpy, False);
}
Window focus_now() {
  Window f;
  int revert;
  XGetInputFocus(dpy, &f, &revert);
  return f;
}
// True when w is the window or lies inside it.
bool inside(Window w, Window top) {
  while (w && w != PointerRoot) {
    if (w == top) return true;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    w = parent;
  }
  return false;
}
// The pointer into the window, and its keyboard focus given before keys are sent.
bool enter(Window w) {
  point_into(w);
  if (wait_for([&] { return inside(focus_now(), w); })) return true;
  std::fprintf(stderr, "xokumen_tour: the window never took the focus\n");
  return false;
}
// Tab, and the keyboard focus moved on before the next keys.
bool next_zone() {
  const Window before = focus_now();
  tap(XK_Tab);
  return wait_for([&] { return focus_now() != before; });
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
  if (!enter(choice)) return 1;
  tap(XK_Return);
  Window login = wait_window("Login");
  if (!login) return 1;
  if (!enter(login)) return 1;
  clear_zone();
  type(argv[3]);
  if (!next_zone()) return 1;
  clear_zone();
  type(argv[4]);
  if (!next_zone()) return 1;
  type(argv[5]);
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
