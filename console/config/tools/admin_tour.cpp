// The main job's tour of the client administration: the console runs in this
// process as a clone of a session logged in to the stand-in, opens the client hosts,
// the settings of the run tree's host (relayed to its okuadmin), changes its daemon's
// log level and shows its configuration values; screenshots go to a directory.
// Given a directory of the host (one the tour may write in), it goes on: an
// encrypted tree "secret" there with two keys and its key file "secret.key", the
// tree's keys viewed, the directory "scratch" there marked as not to be backed up
// through the host's file tree, and the host's machine information.
// Every wait is bounded; the exit status is 0 when the new level was read back and
// the further steps, when asked for, were seen through.
// Usage: admin_tour <screenshot directory> <server> <login> <password> <port> <host> <level> [<directory>]
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "console/xokumen/tools/console_tour.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"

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

bool exists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The type code the no-backup tree shows for an entry of its directory.
std::string tree_type(const char *entry) {
  plist *l = stree_get_list("admin_nobackup_config_nav_adminnav_tree");
  plist_elem *e = l ? xlefind(l, entry, "NOM") : nullptr;
  char **v = e ? xgetprop(e, "ISDIR") : nullptr;
  return v && *v ? *v : "";
}

// The encrypted tree with its two keys, then its keys viewed.
bool crypt_tour(const std::string &dir) {
  const std::string tree = dir + "/secret", keyfile = dir + "/secret.key";
  if (!tour::action("crypt_config") || !tour::until("the encrypted trees", [] { return tour::shown("admin_crypt_config_win"); }))
    return false;
  if (open_screen("add_crypt_win", nullptr, 1) != -1 ||
      !tour::until("the new tree's window", [] { return tour::shown("add_crypt_win"); }))
    return false;
  set_zonecont("add_crypt_dir_zone", tree.c_str());
  set_zonecont("add_crypt_crypt_file_zone", keyfile.c_str());
  set_zonecont("add_crypt_DES_zone", "demo-DES-key");
  set_zonecont("add_crypt_FISH_zone", "demo-Blowfish-key");
  tour::screenshot("add_crypt_win", "10-encrypted-tree-added.ppm");
  if (!tour::action("apply_crypt") || !tour::until("the key file", [&] { return exists(keyfile); })) return false;
  upost_msg(GM_OK, "add_crypt_win", "add_crypt_win", 0, 0);
  if (!tour::until("the encrypted trees again", [] { return tour::shown("admin_crypt_config_win"); })) return false;
  upost_msg(GM_REFRESH, "admin_crypt_config_win", "admin_crypt_config_win", 0, 0);
  if (!tour::until("the new tree listed", [&] { return tour::find("admin_crypt_config_cryptsel_lst", keyfile.c_str(), "CRYPTFILENAME"); }))
    return false;
  sellist_update("admin_crypt_config_sel1", tour::find("admin_crypt_config_cryptsel_lst", keyfile.c_str(), "CRYPTFILENAME"));
  if (!tour::until("the tree chosen", [] { return sellist_getcurelem("admin_crypt_config_sel1") != nullptr; }))
    return false;
  tour::screenshot("admin_crypt_config_win", "11-encrypted-trees.ppm");
  if (open_screen("view_keys_win", nullptr, 1) != -1 ||
      !tour::until("the tree's keys", [] { return !zone("view_keys_DES_zone").empty(); }))
    return false;
  tour::screenshot("view_keys_win", "12-encrypted-tree-keys.ppm");
  upost_msg(GM_OK, "view_keys_win", "view_keys_win", 0, 0);
  upost_msg(GM_OK, "admin_crypt_config_win", "admin_crypt_config_win", 0, 0);
  return tour::until("the keys' window closed", [] { return !tour::shown("view_keys_win"); });
}

// The directory "scratch" marked in the host's file tree.
bool nobackup_tour(const char *host, const std::string &dir) {
  if (!tour::action("nobackup_config_nav") ||
      !tour::until("the host's file tree", [] { return tour::shown("admin_nobackup_config_nav_win"); }))
    return false;
  const std::string at = std::string(host) + "!file:" + dir;
  if (stree_go_select_one("admin_nobackup_config_nav_adminnav_tree", at.c_str(), "scratch") != -1 ||
      !tour::until("the directory listed", [] { return tree_type("scratch") == "d"; }))
    return false;
  if (!tour::action("exclude_dir") ||
      !tour::until("the directory marked", [] { return tree_type("scratch") == "n"; }) ||
      !exists(dir + "/scratch/.OKU_NOBACKUP"))
    return false;
  tour::screenshot("admin_nobackup_config_nav_win", "13-no-backup-marked.ppm");
  upost_msg(GM_OK, "admin_nobackup_config_nav_win", "admin_nobackup_config_nav_win", 0, 0);
  return tour::until("the tree closed", [] { return !tour::shown("admin_nobackup_config_nav_win"); });
}

bool machine_tour() {
  if (!tour::action("admin_machine_info") ||
      !tour::until("the machine information", [] { return list_numelems("admin_machine_info_info_lst") > 1; }))
    return false;
  tour::screenshot("admin_machine_info_win", "14-machine-information.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr, "usage: admin_tour <screenshot directory> <server> <login> <password> <port> <host> <level>"
                         " [<directory>]\n");
    return 2;
  }
  tour::name = "admin_tour";
  tour::shots = argv[1];
  if (!tour::start_console(argv[2], argv[3], argv[4], std::atoi(argv[5]), envp)) return 1;
  bool done = admin_tour(argv[6], argv[7]);
  if (done && argc == 9) {
    upost_msg(GM_OK, "admin_client_config_win", "admin_client_config_win", 0, 0);
    done = crypt_tour(argv[8]) && nobackup_tour(argv[6], argv[8]) && machine_tour();
  }
  std::fflush(stdout);
  // The console's own end, which closes its connections.
  _exit(done ? 0 : 1);
}
