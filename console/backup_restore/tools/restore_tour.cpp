// The main job's tour of the restore road: the console runs in this process as a
// clone of a session logged in to the stand-in (the login's hand-over on its
// standard input), gives a path to the start-restore screen, shows the tapes it
// needs, launches the restore, answers the drive question through the drive choice
// and follows the restore monitor until the job ends; screenshots go to a directory.
// Every wait is bounded; the exit status is 0 when the job ended after the answer.
// Usage: restore_tour <screenshot directory> <server> <login> <password> <port> <path>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/backup_restore/rstape.h"
#include "console/backup_restore/rstwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/o3ui_screen.h"
#include "console/xokumen/tools/console_tour.h"
#include "console/xokumen/xokumen.h"
#include "guiwidgets/gsellist.h"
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

bool restore_tour() {
  if (!action("start_strst") || !until("the start-restore screen", [] { return shown("strst_win"); })) return false;
  answer_prompts();
  if (!action("strst_creat")) return false;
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
