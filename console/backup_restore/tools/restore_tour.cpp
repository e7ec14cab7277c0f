// The main job's tour of the restore road: the console runs in this process as a
// clone of a session logged in to the stand-in (the login's hand-over on its
// standard input), gives a path to the start-restore screen, shows the tapes it
// needs, launches the restore, answers the drive question through the drive choice
// and follows the restore monitor until the job ends; screenshots go to a directory.
// A path as the navigator names it ("host!plug-in:/a/b") is not typed: the tour
// opens the backup-database navigator from the start-restore screen, browses the
// stored backups down to it, selects it, takes its newest version in the element
// history and hands it to the restore with Done.
// Every wait is bounded; the exit status is 0 when the job ended after the answer.
// Usage: restore_tour <screenshot directory> <server> <login> <password> <port> <path>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/backup_restore/dbnavsc.h"
#include "console/backup_restore/o3nav.h"
#include "console/backup_restore/rstape.h"
#include "console/backup_restore/rstwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/o3ui_screen.h"
#include "console/xokumen/tools/console_tour.h"
#include "console/xokumen/xokumen.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "runtime/progenv.h"

namespace {
using namespace tour;

std::string path;

// What the tour does inside the modal prompts (the value prompt and the drive
// choice run loops of their own): a timer of a helper object answers them.
int helper_proc(gui_object *self, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (n != GM_TIMER) return 0;
  if (shown("askvalsc")) {
    set_zonecont("askval_zone", path.c_str());
    upost_msg(GM_OK, "askvalsc", "askvalsc", 0, 0);
    return -1;
  }
  plist *drives = get_list_struct("rstdrv_sel1_lst", 0);
  if (shown("rstdrv_win") && drives && drives->elems) {
    screenshot("rstdrv_win", "13-restore-drive-choice.ppm");
    sellist_update("rstdrv_sel1", drives->elems);
    upost_msg(GM_OK, "rstdrv_win", "rstdrv_win", 0, 0);
    return -1;
  }
  add_timer(self, 1, 100, 0);
  return -1;
}

void answer_prompts() {
  static gui_object *helper = [] {
    gui_object *o = alloc_xobject(GUI_SLEEP, "restore_tour_helper", sizeof(gui_object));
    if (o) o->class_proc = helper_proc;
    return o;
  }();
  if (helper) add_timer(helper, 1, 100, 0);
}

// A history line of the monitor holding the text.
bool history_has(const char *text) {
  plist *l = get_list_struct("rsthst_histolst", 0);
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    for (plist_prop *p = e->props; p; p = p->next)
      if (p->value && std::strstr(p->value, text)) return true;
  return false;
}

// The navigator's tree, once its read has ended at the directory.
bool tree_at(const std::string &dir) {
  gui_stree *t = stree_by_name("dbnavsc_nav1");
  return t && !nav_running && dir == t->cur_dir;
}

// Makes the item of that name current, as the operator's moves do; entered when asked.
bool go_to_item(const std::string &item, const std::string &dir_after) {
  gui_stree *t = stree_by_name("dbnavsc_nav1");
  plist_elem *e = t ? xlefind(t->list, item.c_str(), "NOM") : nullptr;
  if (!e) {
    std::fprintf(stderr, "%s: no %s in the backup database\n", tour::name.c_str(), item.c_str());
    return false;
  }
  stree_go_to_item(t, e);
  if (dir_after.empty()) return true;
  stree_validate(t, nullptr, 2);
  return until(dir_after.c_str(), [&] { return tree_at(dir_after); });
}

// The backup-database navigator from the start-restore screen, down to the path
// ("host!plug-in:/a/b"), the path selected and its newest version handed over.
bool browse_to_path() {
  const size_t bang = path.find('!'), colon = path.find(':');
  if (bang == std::string::npos || colon == std::string::npos || colon < bang || path.size() < colon + 2 ||
      path[colon + 1] != '/')
    return false;
  // The start-restore screen's message 1030 opens the navigator in restore mode.
  upost_msg(GM_OLDLIST_FREE, "strst_win", "strst_win", 0, 0);
  if (!until("the backup-database navigator", [] {
        const char *first = get_zonecont("dbnavsc_zl1");
        return shown("dbnavsc_win") && nb_bkp > 0 && first && *first && std::strcmp(first, " ") != 0 && tree_at(":");
      }))
    return false;
  std::string dir = path.substr(0, bang);
  if (!go_to_item(dir, dir)) return false;
  dir = path.substr(0, colon);
  if (!go_to_item(path.substr(bang + 1, colon - bang - 1), dir)) return false;
  dir += ":";
  for (size_t at = colon + 2; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    const std::string name = path.substr(at, slash - at);
    const bool last = slash == path.size();
    dir += "/" + name;
    if (!go_to_item(name, last ? "" : dir)) return false;
    at = slash + 1;
  }
  if (!until("the version shown", [] { return shown("dbnavsc_zl4"); })) return false;
  screenshot("dbnavsc_win", "08-backup-database.ppm");
  gui_stree *t = stree_by_name("dbnavsc_nav1");
  stree_validate(t, nullptr, 1);
  if (!until("the path selected", [] { return find("$dbnavsc_res_list", path.c_str(), "FULLNAME") != nullptr; }))
    return false;
  // The element history: its newest version, the backup made last.
  if (!action("dbnavsc_cpt_info") || !until("the element history", [] {
        plist *versions = get_list_struct("cpt_cptlst", 0);
        return shown("cpt_cptwin") && versions && versions->elems;
      }))
    return false;
  plist *versions = get_list_struct("cpt_cptlst", 0);
  const std::string bksid = *xgetprop(versions->elems, "BKSID");
  sellist_update("cpt_sel1", versions->elems);
  const auto shown_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  until(nullptr, [&] { return std::chrono::steady_clock::now() >= shown_at; }, 2);
  screenshot("cpt_cptwin", "09-element-history.ppm");
  upost_msg(GM_OK, "cpt_cptwin", "cpt_cptwin", 0, 0);
  if (!until("the version chosen", [&] {
        plist_elem *chosen = find("$dbnavsc_res_list", path.c_str(), "FULLNAME");
        char **id = chosen ? xgetprop(chosen, "BKSID") : nullptr;
        return !shown("cpt_cptwin") && id && *id && bksid == *id;
      }))
    return false;
  std::printf("%s: %s, version of backup %s, handed to the restore\n", tour::name.c_str(), path.c_str(),
              bksid.c_str());
  upost_msg(GM_OK, "dbnavsc_win", "dbnavsc_win", 0, 0);
  return until("the path handed over", [] {
    return !shown("dbnavsc_win") && find("$strst_list", path.c_str(), "FULLNAME") != nullptr;
  });
}

bool restore_tour() {
  if (!action("start_strst") || !until("the start-restore screen", [] { return shown("strst_win"); })) return false;
  if (path.find('!') != std::string::npos) {
    if (!browse_to_path()) return false;
  } else {
    answer_prompts();
    if (!action("strst_creat")) return false;
  }
  screenshot("strst_win", "10-restore-paths.ppm");
  upost_msg(GM_OK, "strst_win", "strst_win", 0, 0);
  if (!until("the tapes needed", [] {
        plist *tapes = get_list_struct("rstape_sel1_lst", 0);
        return shown("rstape_win") && tapes && tapes->elems && !rstape_ptsa.pending;
      }))
    return false;
  screenshot("rstape_win", "11-restore-tapes.ppm");
  if (!action("launch_restore") || !until("the restore monitor", [] { return shown("rst_rstwin"); })) return false;
  if (!until("the drive question", [] { return shown("rst_drvbt"); }, 30)) return false;
  screenshot("rst_rstwin", "12-restore-question.ppm");
  answer_prompts();
  send_msg(GM_BUTTON, name_to_object("rst_drvbt", 0), name_to_object("rst_rstwin", 0), 16, 0);
  if (!until("the answer taken", [] { return history_has("answered"); }, 30)) return false;
  // The job runs its last steps, then refuses the polls: it has ended.
  if (!until("the end of the job", [] { return history_has("not active") || !shown("rst_drvbt"); }, 30)) return false;
  const auto ran = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  until(nullptr, [&] { return std::chrono::steady_clock::now() >= ran; }, 6);
  screenshot("rst_rstwin", "14-restore-ended.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: restore_tour <screenshot directory> <server> <login> <password> <port> <path>\n");
    return 2;
  }
  tour::name = "restore_tour";
  shots = argv[1];
  path = argv[6];
  if (!start_console(argv[2], argv[3], argv[4], std::atoi(argv[5]), envp)) return 1;
  const bool done = restore_tour();
  std::fflush(stdout);
  _exit(done ? 0 : 1);
}
