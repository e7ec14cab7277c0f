// The main job's tour of the tape library screens: the console runs in this process
// as a clone of a session logged in to the stand-in (the login's hand-over on its
// standard input), detects the server's devices, creates the library from the
// detected one, starts it until its lamp is on, puts a tape into a slot and writes
// that slot's label; screenshots of the lamp and of the full bar go to a directory.
// Every wait is bounded; the exit status is 0 when the labels were written.
// Usage: library_tour <screenshot directory> <server> <login> <password> <port> <tape>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/passwd_salt.h"
#include "console/framework/console_msgs.h"
#include "console/media/media_screen.h"
#include "console/media/xuilibrary_state.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gprogressbar.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"

#include <X11/Xutil.h>
#include <crypt.h>
#include <sys/time.h>

namespace {

std::string shots;

// Runs the console's loop until the condition holds (reported when it does not and
// what is given); a timer of a helper object
// wakes the loop every 50 ms, so that every wait ends by the time bound.
template <class Cond>
bool until(const char *what, Cond cond, int seconds = 20) {
  static gui_object *ticker = [] {
    gui_object *o = alloc_xobject(GUI_SLEEP, "library_tour_ticker", sizeof(gui_object));
    if (o) o->class_proc = [](gui_object *self, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
      if (n != GM_TIMER) return 0;
      add_timer(self, 1, 50, 0);
      return -1;
    };
    return o;
  }();
  if (ticker) add_timer(ticker, 1, 50, 0);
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
  if (what) std::fprintf(stderr, "library_tour: %s did not happen\n", what);
  return false;
}

bool shown(const char *name) {
  gui_object *o = name_to_object(name, 0);
  return o && (o->flags & OBJ_SHOWN) && o->display;
}

plist_elem *find(const char *list, const char *value, const char *prop) {
  plist *l = get_list_struct(list, 0);
  return l ? xlefind(l, value, prop) : nullptr;
}

bool action(const char *name) {
  auto f = reinterpret_cast<int (*)()>(get_func_ptr(name, 0));
  return f && f();
}

// The window's pixels as a binary PPM (a 24-bit true-colour display).
void screenshot(const char *window, const std::string &file) {
  // A screen draws in its shell's window.
  gui_object *o = name_to_object(window, 0);
  while (o && !o->window) o = o->parent;
  if (!o) {
    std::fprintf(stderr, "library_tour: no window for %s\n", window);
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
    std::fprintf(stderr, "library_tour: %s is not shown\n", window);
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
  if (!f) std::fprintf(stderr, "library_tour: %s cannot be written\n", path.c_str());
  if (!img) return;
  if (f) {
    std::fprintf(f, "P6\n%d %d\n255\n", at.width, at.height);
    for (int y = 0; y < at.height; ++y)
      for (int x = 0; x < at.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
    std::printf("screenshot %s\n", path.c_str());
  }
  XDestroyImage(img);
}

bool tour(const char *tape) {
  // The detection, then the detected library (its model unknown) created; the
  // screens open from the server window, as from its menu.
  if (open_screen("oto_win", "server_win", 1) != -1 || !until("the detection window", [] { return shown("oto_win"); }))
    return false;
  if (!action("oto_detect") || !until("the detected devices", [] { return find("oto_sel2_lst", "Library", "TYPE"); }))
    return false;
  sellist_update("oto_sel2", find("oto_sel2_lst", "Library", "TYPE"));
  upost_msg(GM_OK, "oto_win", "oto_win", 0, 0);
  if (!until("the detected library", [] { return shown("oto2_win"); })) return false;
  upost_msg(GM_OK, "oto2_win", "oto2_win", 0, 0);
  if (!until("the library creation", [] {
        const char *type = get_zonecont("libshow_libtype");
        return shown("libshow_win") && type && *type;
      }))
    return false;
  set_zonecont("libshow_name", "library1");
  upost_msg(GM_OK, "libshow_win", "libshow_win", 0, 0);
  if (!until("the new library in the list", [] { return find("lib_lst", "library1", "NAME"); })) return false;
  // A choice made while another examination runs is dropped: chosen again until the
  // new library is the current one.
  const auto examined = [] {
    const char *name = list_text(pcurrentinfo, "NAME");
    return name && !std::strcmp(name, "library1") && !lib_pending(LK_EXAMINE) && !lib_pending(LK_PING);
  };
  for (int tries = 0; tries < 10 && !examined(); ++tries) {
    until("the list settled", [] { return !lib_pending(LK_EXAMINE); });
    sellist_update("libmain_sel1", find("lib_lst", "library1", "NAME"));
    until(nullptr, examined, 3);
  }
  if (!until("the examination", examined)) return false;
  // Started until the lamp is on.
  if (!action("library_startstop") || !until("the lamp on", [] { return lib_is_on == 1; }, 30)) return false;
  screenshot("libmain_win", "4-library-lamp-on.ppm");
  // The tape into the first slot, then the label of that slot; the slot window opens
  // from the list window, as its menu would.
  focus_in_screen(name_to_object("libmain_win", 0));
  if (open_screen("libsltopt_win", nullptr, 1) != -1 ||
      !until("the slots and tapes", [&] {
        return shown("libsltopt_win") && find("libsltopt_slt_lst", "1", "SLOT") &&
               find("libsltopt_tp_lst", tape, "NAME") && !lib_pending(LK_COMP_TAPE);
      }))
    return false;
  sellist_update("libsltopt_sltsel", find("libsltopt_slt_lst", "1", "SLOT"));
  sellist_update("libsltopt_tpsel", find("libsltopt_tp_lst", tape, "NAME"));
  if (!until("the current slot and tape", [&] {
        return sellist_getcurelem("libsltopt_sltsel") && sellist_getcurelem("libsltopt_tpsel");
      }))
    return false;
  if (!action("libsltopt_set_tape") ||
      !until("the tape in its slot", [&] {
        plist_elem *slot = find("libsltopt_slt_lst", "1", "SLOT");
        char **label = slot ? xgetprop(slot, "LABEL") : nullptr;
        return !lib_pending(LK_SET_TAPE) && !lib_pending(LK_EXAMINE) && label && *label && !std::strcmp(*label, tape);
      }))
    return false;
  sellist_update("libsltopt_sltsel", find("libsltopt_slt_lst", "1", "SLOT"));
  if (!until("the slot current again", [] { return sellist_getcurelem("libsltopt_sltsel"); })) return false;
  if (!action("libsltopt_write_label") ||
      !until("the labels written", [] { return !lib_pending(LK_WRITE_LABEL) && !lib_pending(LK_EXAMINE); }))
    return false;
  gui_progressbar *bar = name_to_pb("libsltopt_pbar");
  if (!bar || !bar->text || std::strcmp(bar->text, "100%") != 0) {
    std::fprintf(stderr, "library_tour: the bar is not full\n");
    return false;
  }
  screenshot("libsltopt_win", "5-library-labels.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: library_tour <screenshot directory> <server> <login> <password> <port> <tape>\n");
    return 2;
  }
  shots = argv[1];
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  const char *hash = crypt(argv[4], salt);
  const std::string handover = clone_handover(argv[2], argv[3], hash ? hash : "", std::atoi(argv[5]));
  int in[2];
  if (pipe(in) != 0 || write(in[1], handover.data(), handover.size()) != static_cast<ssize_t>(handover.size()))
    return 1;
  close(in[1]);
  dup2(in[0], 0);
  close(in[0]);
  static char a0[] = "xokumen", a1[] = "-noinitsheet", a2[] = "-clone";
  static char *args[] = {a0, a1, a2, nullptr};
  myenviron = envp;
  if (xokumen_start(3, args, envp) != -1) return 1;
  can_display_errors = 0;
  if (!until("the login", [] {
        plist *roles = get_list_struct("global_role_list", 0);
        return roles && roles->elems && shown("server_win");
      }))
    return 1;
  const bool done = tour(argv[6]);
  std::fflush(stdout);
  // The console's own end, which closes its connections.
  _exit(done ? 0 : 1);
}
