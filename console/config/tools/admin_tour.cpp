// The main job's tour of the client administration: the console runs in this
// process as a clone of a session logged in to the stand-in, opens the client hosts,
// the settings of the run tree's host (relayed to its okuadmin), changes its daemon's
// log level and shows its configuration values; screenshots go to a directory.
// Every wait is bounded; the exit status is 0 when the new level was read back.
// Usage: admin_tour <screenshot directory> <server> <login> <password> <port> <host> <level>
#include <cstring>
#include <string>

#include "console/xokumen/tools/console_tour.h"
#include "guiwidgets/gsellist.h"

namespace {

std::string zone(const char *name) {
  const char *t = get_zonecont(name);
  return t ? t : "";
}

bool admin_tour(const char *host, const char *level) {
  if (open_screen("adminmain_win", "server_win", 1) != -1 ||
      !tour::until("the client hosts", [&] { return tour::shown("adminmain_win") && tour::find("adminmain_sel1_lst", host, "NAME"); }))
    return false;
  sellist_update("adminmain_sel1", tour::find("adminmain_sel1_lst", host, "NAME"));
  if (!tour::until("the host chosen", [] { return sellist_getcurelem("adminmain_sel1") != nullptr; })) return false;
  tour::screenshot("adminmain_win", "6-client-hosts.ppm");
  if (!tour::action("admin_client_info") ||
      !tour::until("the host's settings", [] { return !zone("admin_client_info_loglevel").empty(); }))
    return false;
  tour::screenshot("admin_client_info_win", "7-client-settings.ppm");
  set_zonecont("admin_client_info_loglevel", level);
  if (!tour::action("change_loglevel")) return false;
  // The settings are read again after the change: the zone shows what the host holds.
  set_zonecont("admin_client_info_loglevel", "");
  if (!tour::until("the new level read back", [&] { return zone("admin_client_info_loglevel") == level; }))
    return false;
  tour::screenshot("admin_client_info_win", "8-client-settings-changed.ppm");
  upost_msg(GM_OK, "admin_client_info_win", "admin_client_info_win", 0, 0);
  if (!tour::action("admin_client_config") ||
      !tour::until("the configuration values", [] { return list_numelems("admin_client_config_conf_lst") > 0; }, 10))
    std::fprintf(stderr, "admin_tour: the host answered no configuration values\n");
  tour::screenshot("admin_client_config_win", "9-client-configuration.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: admin_tour <screenshot directory> <server> <login> <password> <port> <host> <level>\n");
    return 2;
  }
  tour::name = "admin_tour";
  tour::shots = argv[1];
  if (!tour::start_console(argv[2], argv[3], argv[4], std::atoi(argv[5]), envp)) return 1;
  const bool done = admin_tour(argv[6], argv[7]);
  std::fflush(stdout);
  // The console's own end, which closes its connections.
  _exit(done ? 0 : 1);
}
