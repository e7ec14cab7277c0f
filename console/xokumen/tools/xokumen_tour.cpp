// The main job's headless tour of the console: on the X server of DISPLAY it finds
// the console's windows by their titles, types the server, the login and the
// password through XTest, waits on the stand-in's request log for the login and the
// role list and on the server window; then, through the server window's Backup
// menu, it starts a backup of the first savepack with a retention of 7 days,
// follows it on the backup monitor until the job refuses its last state request,
// and opens the active jobs screen. It writes screenshots of the screen (PPM).
//   xokumen_tour <request log> <screenshot directory> <server> <login> <password>
// Every wait is bounded; the exit status is 0 when every step was reached.
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/xokumen/tools/tour_x.h"

using namespace tour;

namespace {

// Where the tour's own requests begin in the request log (the main job's earlier
// steps wrote before it).
size_t log_start = 0;

// The tour's lines of the request log holding the fragment (and ending with the end
// given).
int count_lines(const std::string &log, const std::string &fragment, const std::string &end = "") {
  const std::string all = read_file(log);
  std::istringstream in(all.size() > log_start ? all.substr(log_start) : std::string());
  int n = 0;
  for (std::string line; std::getline(in, line);)
    n += line.find(fragment) != std::string::npos && line.size() >= end.size() &&
         line.compare(line.size() - end.size(), end.size(), end) == 0;
  return n;
}

bool wait_line(const std::string &log, const std::string &fragment, int at_least = 1) {
  if (wait_for([&] { return count_lines(log, fragment) >= at_least; })) return true;
  std::fprintf(stderr, "xokumen_tour: no \"%s\" in %s\n", fragment.c_str(), log.c_str());
  return false;
}

// An item of the server window's Backup menu, by its mnemonic, with the server
// window holding the focus.
// The top-level window holding w put below its siblings.
void lower_top(Window w) {
  XLowerWindow(dpy, top_of(w));
  XSync(dpy, False);
}

// A click in the window's lower right corner (the screens leave it empty): the
// window's screen takes the focus, and the keys that follow reach the console.
void click_corner(Window w) {
  XWindowAttributes a;
  XGetWindowAttributes(dpy, w, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), a.width - 10, a.height - 10, &x, &y, &child);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XSync(dpy, False);
}

void backup_menu_item(Window server, KeySym item) {
  // The server window's corner is covered by no other window.
  click_corner(server);
  key(XK_Alt_L, true);
  tap(XK_b);
  key(XK_Alt_L, false);
  // The menu drawn before its item is chosen.
  XSync(dpy, False);
  tap(item);
}

// The start-backup screen filled and validated, the monitor followed to the job's
// end, then the active jobs screen. 0 when all was seen.
int backup_road(const std::string &log, const std::string &shots, Window server) {
  log_start = read_file(log).size();
  backup_menu_item(server, XK_s);
  Window start = wait_window("Start a backup");
  // The screen asked the recent backups and the three caches filled it.
  if (!start || !wait_line(log, "BKP_LIST_SOME") || !wait_line(log, "DK_LIST_ALL")) return 1;
  for (int i = 0; i < 20; ++i) pause_a_little();
  // The retention zone: below the savepack zone (the first), in its column, and
  // narrower by half.
  const std::vector<Window> rows = children_by_row(start);
  if (rows.empty()) return 1;
  auto place = [](Window w, int &x, int &width) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    int y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    width = a.width;
  };
  int x0 = 0, w0 = 0;
  place(rows.front(), x0, w0);
  Window retention = 0;
  for (Window w : rows) {
    int x = 0, width = 0;
    place(w, x, width);
    if (!retention && std::abs(x - x0) <= 2 && width < w0 / 2) retention = w;
  }
  if (!retention) {
    std::fprintf(stderr, "xokumen_tour: no retention zone\n");
    return 1;
  }
  click_into(retention);
  type("7");
  XSync(dpy, False);
  screenshot(shots + "/4-start-backup.ppm");
  // Return goes from zone to zone; on the last one it validates the screen.
  for (int i = 0; i < 12 && count_lines(log, "OKUBKP OKUBKP_EXEC v2") == 0; ++i) {
    tap(XK_Return);
    for (int j = 0; j < 6; ++j) pause_a_little();
  }
  if (!wait_line(log, "OKUBKP OKUBKP_EXEC v2")) return 1;
  // The monitor follows the job: its state requests, once a second.
  const Window monitor = wait_window("Backup monitor");
  if (!monitor || !wait_line(log, "OKUBKP_STAT")) return 1;
  XSync(dpy, False);
  screenshot(shots + "/5-backup-monitor.ppm");
  // The job ends: its state request is refused, and the monitor stops asking.
  if (!wait_for([&] { return count_lines(log, "OKUBKP_STAT", "-> 2") > 0; })) {
    std::fprintf(stderr, "xokumen_tour: the backup did not end\n");
    return 1;
  }
  XSync(dpy, False);
  screenshot(shots + "/6-backup-ended.ppm");
  // The monitor covers the server window: it goes below the others (there is no
  // window manager to do it), then the server window's Backup menu.
  lower_top(monitor);
  backup_menu_item(server, XK_a);
  Window jobs = wait_window("Active jobs");
  if (!jobs || !wait_line(log, "BKP_LIST_ACTIVE v2 ->")) return 1;
  XSync(dpy, False);
  screenshot(shots + "/7-active-jobs.ppm");
  return 0;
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
  // Return on the password zone logs in. The console may still be finishing the
  // opening of the login window when the typing is done (its focus then goes back to
  // the first zone, or to the server list): while nothing was sent, the password zone
  // is clicked again and Return pressed again (a few times, each after a bounded wait).
  const size_t before = read_file(log).size();
  auto sent_login = [&] { return read_file(log).find("USR_VALIDATE", before) != std::string::npos; };
  for (int i = 0; i < 4 && !sent_login(); ++i) {
    if (i > 0) click_into(zones[2]);
    tap(XK_Return);
    for (int j = 0; j < 100 && !sent_login(); ++j) pause_a_little();
  }
  if (!wait_for([&] { return read_file(log).find("ROLE_LIST_ALL", before) != std::string::npos; })) {
    std::fprintf(stderr, "xokumen_tour: no login in %s\n", log.c_str());
    return 1;
  }
  Window server = wait_window("Backup server");
  if (!server) return 1;
  // The window drawn: a round trip after the console's last request.
  XSync(dpy, False);
  screenshot(shots + "/3-server-window.ppm");
  const int rc = backup_road(log, shots, server);
  XCloseDisplay(dpy);
  return rc;
}
