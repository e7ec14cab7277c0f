// The main job's tour of the completed backups, after the login tour left the
// console at its server window: the Administration menu's completed backups, the
// journal of the first backup of the list (one the main job made), each with a
// screenshot; the request-log lines of the list and of the journal's load printed.
//   xokumen_tour_journal <request log> <screenshot directory>
// Every wait is bounded; the exit status is 0 when the journal was loaded.
#include "console/xokumen/tools/tour_x.h"

using namespace tour;

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xokumen_tour_journal <request log> <screenshot directory>\n");
    return 2;
  }
  const std::string log = argv[1], shots = argv[2];
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xokumen_tour_journal: cannot open the display\n");
    return 1;
  }
  Window server = wait_window("Backup server");
  if (!server) return 1;
  const size_t lists = log_lines(log, "BKP_LIST_SOME").size(), loads = log_lines(log, "JRNL_LOAD_LOG_WITH_LEVEL").size();
  // Administration, then "Completed backups" by its letter.
  if (!take_keys(server)) return 1;
  menu_item(XK_a, XK_b);
  Window done = wait_window("Completed backups");
  if (!done) {
    screenshot(shots + "/journal-failed.ppm");
    return 1;
  }
  std::printf("The completed backups (BKP_LIST_SOME):\n");
  if (wait_request(log, "BKP_LIST_SOME", lists).empty()) return 1;
  const Window list = largest_child(done);
  wait_drawn(list);
  screenshot(shots + "/4-completed-backups.ppm");
  // The first line made current by a click, then Return: its journal.
  click_in_place(list);
  tap(XK_Return);
  // The journal's screen opens inside the console's main window: it is waited for
  // through its load and the screen's stillness.
  std::printf("The journal of that backup (JRNL_LOAD_LOG_WITH_LEVEL with its month and session):\n");
  if (wait_request(log, "JRNL_LOAD_LOG_WITH_LEVEL", loads).empty()) {
    screenshot(shots + "/journal-failed.ppm");
    return 1;
  }
  settle();
  screenshot(shots + "/5-backup-journal.ppm");
  // Both windows closed again (Escape on each), the server window left on top.
  tap(XK_Escape);
  settle();
  if (take_keys(done)) tap(XK_Escape);
  settle();
  XCloseDisplay(dpy);
  return 0;
}
