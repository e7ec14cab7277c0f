// What the main job's tours of the console's screens share: the console started in
// the tour's own process as a clone of a session logged in to the stand-in, its loop
// run until a condition holds (bounded), and screenshots of its windows (PPM).
#pragma once
#include <X11/Xutil.h>
#include <crypt.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/passwd_salt.h"
#include "console/framework/console_msgs.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

namespace tour {

// The tour's name in its messages, and the directory of its screenshots.
inline std::string name = "tour";
inline std::string shots;

// Runs the console's loop until the condition holds (reported when it does not and
// what is given); a timer of a helper object wakes the loop every 50 ms, so that
// every wait ends by the time bound.
// The helper object is made once for the whole tour: every wait shares it (a static
// inside the template would be one per condition, and the toolkit refuses the name twice).
inline gui_object *ticker() {
  static gui_object *const o = [] {
    gui_object *made = alloc_xobject(GUI_SLEEP, "console_tour_ticker", sizeof(gui_object));
    if (made) made->class_proc = [](gui_object *self, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
      if (n != GM_TIMER) return 0;
      add_timer(self, 1, 50, 0);
      return -1;
    };
    return made;
  }();
  return o;
}

template <class Cond>
bool until(const char *what, Cond cond, int seconds = 20) {
  if (gui_object *t = ticker()) add_timer(t, 1, 50, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(global_rootid, &now);
    if (cond()) return true;
    gettimeofday(&now, nullptr);
    wait_for_msg(global_rootid, &now);
  }
  if (cond()) return true;
  if (what) std::fprintf(stderr, "%s: %s did not happen\n", name.c_str(), what);
  return false;
}

inline bool shown(const char *object) {
  gui_object *o = name_to_object(object, 0);
  return o && (o->flags & OBJ_SHOWN) && o->display;
}

inline plist_elem *find(const char *list, const char *value, const char *prop) {
  plist *l = get_list_struct(list, 0);
  return l ? xlefind(l, value, prop) : nullptr;
}

// Runs a registered action by its name.
inline bool action(const char *registered) {
  auto f = reinterpret_cast<int (*)()>(get_func_ptr(registered, 0));
  return f && f();
}

// The window's pixels as a binary PPM (a 24-bit true-colour display).
inline void screenshot(const char *window, const std::string &file) {
  // A screen draws in its shell's window.
  gui_object *o = name_to_object(window, 0);
  while (o && !o->window) o = o->parent;
  if (!o) {
    std::fprintf(stderr, "%s: no window for %s\n", name.c_str(), window);
    return;
  }
  Display *dpy = global_rootid->display;
  // A clone's server choice, a top-level window of its own, is put out of the way.
  hide("login2_win");
  // Raised above the other screens of its parent, then redrawn.
  for (gui_object *w = o; w && w != global_rootid; w = w->parent)
    if (w->window) XRaiseWindow(dpy, w->window);
  XSync(dpy, False);
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  until(nullptr, [&] { return std::chrono::steady_clock::now() >= settled; }, 2);
  XSync(dpy, False);
  XWindowAttributes at;
  if (!XGetWindowAttributes(dpy, o->window, &at) || at.map_state != IsViewable) {
    std::fprintf(stderr, "%s: %s is not shown\n", name.c_str(), window);
    return;
  }
  // The part of the window on the screen, read from the root window (what is shown).
  const Window root = DefaultRootWindow(dpy);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy, o->window, root, 0, 0, &x, &y, &child);
  const int right = std::min(x + at.width, DisplayWidth(dpy, DefaultScreen(dpy)));
  const int bottom = std::min(y + at.height, DisplayHeight(dpy, DefaultScreen(dpy)));
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (right <= x || bottom <= y) return;
  at.width = right - x;
  at.height = bottom - y;
  XImage *img = XGetImage(dpy, root, x, y, static_cast<unsigned>(at.width), static_cast<unsigned>(at.height),
                          AllPlanes, ZPixmap);
  const std::string path = shots + "/" + file;
  FILE *f = img ? std::fopen(path.c_str(), "wb") : nullptr;
  if (!f) std::fprintf(stderr, "%s: %s cannot be written\n", name.c_str(), path.c_str());
  if (!img) return;
  if (f) {
    std::fprintf(f, "P6\n%d %d\n255\n", at.width, at.height);
    for (int row = 0; row < at.height; ++row)
      for (int col = 0; col < at.width; ++col) {
        const unsigned long p = XGetPixel(img, col, row);
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
    std::printf("screenshot %s\n", path.c_str());
  }
  XDestroyImage(img);
}

// Starts the console in this process as a clone of a session of login on server
// (the login's hand-over on its standard input) and waits for its server window.
inline bool start_console(const char *server, const char *login, const char *password, int port, char **envp) {
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  const char *hash = crypt(password, salt);
  const std::string handover = clone_handover(server, login, hash ? hash : "", port);
  int in[2];
  if (pipe(in) != 0 || write(in[1], handover.data(), handover.size()) != static_cast<ssize_t>(handover.size()))
    return false;
  close(in[1]);
  dup2(in[0], 0);
  close(in[0]);
  static char a0[] = "xokumen", a1[] = "-noinitsheet", a2[] = "-clone";
  static char *args[] = {a0, a1, a2, nullptr};
  myenviron = envp;
  if (xokumen_start(3, args, envp) != -1) return false;
  can_display_errors = 0;
  return until("the login", [] {
    plist *roles = get_list_struct("global_role_list", 0);
    return roles && roles->elems && shown("server_win");
  });
}

// A tour's start: its name and screenshot directory, then the console as a clone of
// the session that the words server, login, password and port name.
inline bool begin(const char *tour_name, const char *shot_dir, char *const *words, char **envp) {
  name = tour_name;
  shots = shot_dir;
  return start_console(words[0], words[1], words[2], std::atoi(words[3]), envp);
}

// A tour's end: its output out, then the console's own end, which closes its
// connections; status 0 when the steps were seen through.
[[noreturn]] inline void end(bool done) {
  std::fflush(stdout);
  _exit(done ? 0 : 1);
}

}  // namespace tour
