// The main job's tour of the periodic screens: the console runs in this process as
// a clone of a session logged in to the stand-in, creates the periodic "demo-per" on
// the savepack "demo-spk", weekly on Monday and Friday at 22:05, then opens the
// calendar of scheduled runs on the current month; screenshots of the recurrence,
// the configuration and the calendar go to a directory. Every wait is bounded; the
// exit status is 0 when the calendar shows its marks.
// Usage: periodic_tour <screenshot directory> <server> <login> <password> <port>
#include "console/config/periodics.h"
#include "console/config/periodic_rules.h"
#include "console/xokumen/tools/console_tour.h"
#include "guiwidgets/gcal.h"

namespace {

using tour::shown;
using tour::until;

bool has(const char *list, const char *name) {
  plist *l = get_list_struct(list, 0);
  return l && xlefind(l, name, "NAME");
}

bool marked_month() {
  plist *cells = cal_get_innerlist("perallcal_cal");
  for (plist_elem *e = cells ? cells->elems : nullptr; e; e = e->next)
    for (const char *mark : {"TYPE1", "TYPE2", "TYPE3", "TYPE4"})
      if (xgetprop(e, mark)) return true;
  return false;
}

bool periodics() {
  // The list, as the server window's Backup menu opens it.
  if (open_screen("perall_win", "server_win", 1) != -1 ||
      !until("the list of periodics", [] { return shown("perall_win") && !list_all_ptsa.req.pending; }))
    return false;
  if (open_screen("percreate_win", nullptr, 1) != -1 || !until("the creation window", [] { return shown("percreate_win"); }))
    return false;
  set_zonecont("percreate_name", "demo-per");
  upost_msg(GM_OK, "percreate_win", "percreate_win", 0, 0);
  if (!until("the recurrence window", [] { return shown("perper_win"); })) return false;
  // Weekly on Monday and Friday at 22:05.
  set_state("perper_bdaily", 2);
  set_state("perper_bweekly", 1);
  static char weekly[] = "perper_bweekly";
  upost_msg(GM_STATE_MODIFIED, weekly, "perper_win", 1, reinterpret_cast<intptr_t>(weekly));
  for (int d = 0; d < 7; ++d) set_state(wday_zone[d], d == 1 || d == 5 ? 1 : 2);
  set_zonecont("perper_hour", "22");
  set_zonecont("perper_min", "5");
  if (!until("the weekly mode", [] { return shown("perper_bmon"); })) return false;
  tour::screenshot("perper_win", "15-periodic-recurrence.ppm");
  upost_msg(GM_OK, "perper_win", "perper_win", 0, 0);
  if (!until("the configuration window", [] { return shown("perconf_win") && has("perconf_spklist", "demo-spk"); }))
    return false;
  set_zonecont("perconf_spk", "demo-spk");
  tour::screenshot("perconf_win", "16-periodic-configuration.ppm");
  upost_msg(GM_OK, "perconf_win", "perconf_win", 0, 0);
  if (!until("the new periodic in the list", [] { return !createmode && has("per_list", "demo-per"); })) return false;
  // The calendar of scheduled runs on this month.
  if (open_screen("perallcal_win", "server_win", 1) != -1 ||
      !until("the marked calendar", [] { return shown("perallcal_win") && marked_month(); }))
    return false;
  tour::screenshot("perallcal_win", "17-scheduled-runs.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: periodic_tour <screenshot directory> <server> <login> <password> <port>\n");
    return 2;
  }
  tour::name = "periodic_tour";
  tour::shots = argv[1];
  if (!tour::start_console(argv[2], argv[3], argv[4], std::atoi(argv[5]), envp)) return 1;
  const bool done = periodics();
  std::fflush(stdout);
  // The console's own end, which closes its connections.
  _exit(done ? 0 : 1);
}
