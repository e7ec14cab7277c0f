// The main job's tour of the customers and the alerts, after the login tour left
// the console at its server window: the customer "demo-cust" created with a user and
// a root password typed twice; the alert categories' alert list; the POOL alert's
// free-tape threshold raised by two in the alert editor; the alerts checked and the
// raised ones shown. Screenshots of each window; the request-log lines of each step
// printed (the stand-in masks the password hashes).
//   xokumen_tour_config <request log> <screenshot directory>
// Every wait is bounded; the exit status is 0 when the raised alerts were shown.
#include "console/xokumen/tools/tour_x.h"

#include <iterator>

using namespace tour;

namespace {

// The viewable windows of one text line inside w, by rows (top down, then left to
// right): the zones, labels and buttons of a screen.
std::vector<std::vector<Window>> rows_of(Window w) {
  std::vector<std::vector<std::pair<int, Window>>> rows;  // (x, window)
  int last_y = -1;
  for (Window c : children_by_row(w)) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, c, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    // A label and its zone may lie a few pixels apart: one row within 8 pixels.
    if (rows.empty() || y > last_y + 8) {
      rows.emplace_back();
      last_y = y;
    }
    rows.back().emplace_back(x, c);
  }
  std::vector<std::vector<Window>> out;
  for (auto &row : rows) {
    std::sort(row.begin(), row.end());
    out.emplace_back();
    for (auto &[x, c] : row) out.back().push_back(c);
  }
  return out;
}

// Button k of the window's last row of n windows (its row of buttons), clicked: the
// console gives the button the focus and runs its item.
bool click_button(Window w, size_t n, size_t k) {
  settle();
  const auto rows = rows_of(w);
  auto row = std::find_if(rows.rbegin(), rows.rend(), [n](const auto &r) { return r.size() == n; });
  if (row == rows.rend()) {
    std::fprintf(stderr, "xokumen_tour_config: no row of %zu buttons\n", n);
    return false;
  }
  click_in_place((*row)[k]);
  return true;
}

// Escape to the window: its leftmost list clicked first (on its first line, which a
// list shows as current already), so that the window has the focus.
void close_window(Window w) {
  Window left = 0;
  int left_x = 1 << 30;
  for (const Placed &p : viewable_inside(w))
    if (p.height > 40 && p.width >= 40 && p.x < left_x) {
      left_x = p.x;
      left = p.window;
    }
  settle();
  if (left) click_in_place(left);
  settle();
  tap(XK_Escape);
  settle();
}

// Administration, then the item of the letter; the window of the title.
Window open_admin(Window server, KeySym letter, const std::string &title) {
  if (!take_keys(server)) return 0;
  menu_item(XK_a, letter);
  return wait_window(title);
}

bool customers(Window server, const std::string &log, const std::string &shots) {
  const size_t lists = log_lines(log, "CUSTOMER_LIST_ALL").size(), creates = log_lines(log, "CUSTOMER_CREATE").size();
  Window win = open_admin(server, XK_c, "Customers");
  if (!win) return false;
  std::printf("The customers (CUSTOMER_LIST_ALL):\n");
  if (wait_request(log, "CUSTOMER_LIST_ALL", lists).empty()) return false;
  // New: the zones of the right column, top down: name, port, directory (left
  // empty), each password and its confirmation; each clicked, then typed into.
  if (!click_button(win, 2, 0)) return false;  // New
  settle();
  const auto rows = rows_of(win);
  static constexpr const char *TEXTS[] = {"demo-cust", "7001", "", "userpw", "userpw", "rootpw", "rootpw"};
  if (rows.size() < std::size(TEXTS)) {
    std::fprintf(stderr, "xokumen_tour_config: the customer window has %zu rows of zones\n", rows.size());
    return false;
  }
  for (size_t i = 0; i < std::size(TEXTS); ++i) {
    if (!*TEXTS[i]) continue;
    click_in_place(rows[i].back());
    settle();
    type(TEXTS[i]);
  }
  XSync(dpy, False);
  wait_drawn(win);
  screenshot(shots + "/6-customer-creation.ppm");
  tap(XK_Return);
  std::printf("The customer demo-cust created (CUSTOMER_CREATE, the hashes masked), the list again:\n");
  if (wait_request(log, "CUSTOMER_CREATE", creates).empty()) return false;
  if (wait_request(log, "CUSTOMER_LIST_ALL", lists + 1).empty()) return false;
  wait_drawn(win);
  screenshot(shots + "/7-customers.ppm");
  close_window(win);
  return true;
}

bool alerts(Window server, const std::string &log, const std::string &shots) {
  size_t lists = log_lines(log, "ALERT_LIST_ALL").size();
  const size_t ones = log_lines(log, "ALERT_LIST_ONE").size(), modifies = log_lines(log, "ALERT_MODIFY").size(),
               checks = log_lines(log, "ALERT_CHECK").size();
  Window main_win = open_admin(server, XK_r, "Alerts");
  if (!main_win) return false;
  // The alert list of the current category (POOL): the buttons List, Raised,
  // Modify and Check.
  if (!click_button(main_win, 4, 0)) return false;
  Window list = wait_window("Alert list");
  if (!list) return false;
  std::printf("The alerts of the category POOL (ALERT_LIST_ALL):\n");
  if (wait_request(log, "ALERT_LIST_ALL", lists++).empty()) return false;
  wait_drawn(list);
  screenshot(shots + "/8-alert-list.ppm");
  close_window(list);
  // The editor on the first alert, the POOL alert "daily pool low": its free-tape
  // threshold two up, then OK.
  if (!click_button(main_win, 4, 2)) return false;
  Window editor = wait_window("Modify an alert");
  if (!editor) return false;
  std::printf("The editor's alerts and the POOL alert (ALERT_LIST_ALL, ALERT_LIST_ONE):\n");
  if (wait_request(log, "ALERT_LIST_ALL", lists++).empty() || wait_request(log, "ALERT_LIST_ONE", ones).empty())
    return false;
  wait_drawn(editor);
  // The free-tape row: its label, spin zone, unit and the OK button.
  const auto rows = rows_of(editor);
  auto tapes = std::find_if(rows.rbegin(), rows.rend(), [](const auto &row) { return row.size() == 4; });
  if (tapes == rows.rend()) {
    std::fprintf(stderr, "xokumen_tour_config: no threshold zones in the editor\n");
    return false;
  }
  click_in_place((*tapes)[1]);
  tap(XK_Up);
  tap(XK_Up);
  XSync(dpy, False);
  wait_drawn(editor);
  screenshot(shots + "/9-alert-editor.ppm");
  click_in_place((*tapes)[3]);  // OK
  std::printf("The threshold sent (ALERT_MODIFY):\n");
  if (wait_request(log, "ALERT_MODIFY", modifies).empty()) return false;
  settle();
  tap(XK_Escape);  // the editor closed
  // The check of the POOL category, then the raised alerts.
  if (!click_button(main_win, 4, 3)) return false;
  std::printf("The alerts checked (ALERT_CHECK), the raised ones listed (ALERT_LIST_ALL with INT4 1):\n");
  if (wait_request(log, "ALERT_CHECK", checks).empty()) return false;
  // The raised alerts' window opens inside the console's main window: waited for
  // through its request and the screen's stillness.
  if (wait_request(log, "ALERT_LIST_ALL", lists++).empty()) return false;
  settle();
  screenshot(shots + "/10-raised-alerts.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xokumen_tour_config <request log> <screenshot directory>\n");
    return 2;
  }
  const std::string log = argv[1], shots = argv[2];
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xokumen_tour_config: cannot open the display\n");
    return 1;
  }
  Window server = wait_window("Backup server");
  const bool ok = server && customers(server, log, shots) && alerts(server, log, shots);
  if (!ok) screenshot(shots + "/config-failed.ppm");
  XCloseDisplay(dpy);
  return ok ? 0 : 1;
}
