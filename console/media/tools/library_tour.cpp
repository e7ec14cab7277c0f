// The main job's tour of the tape library screens: the console runs in this process
// as a clone of a session logged in to the stand-in (the login's hand-over on its
// standard input), detects the server's devices, creates the library from the
// detected one, starts it until its lamp is on, puts a tape into a slot and writes
// that slot's label; screenshots of the lamp and of the full bar go to a directory.
// Every wait is bounded; the exit status is 0 when the labels were written.
// Usage: library_tour <screenshot directory> <server> <login> <password> <port> <tape>
#include <cstring>

#include "console/media/media_screen.h"
#include "console/media/xuilibrary_state.h"
#include "console/xokumen/tools/console_tour.h"
#include "guikit/gfocus.h"
#include "guikit/gprogressbar.h"
#include "guiwidgets/gsellist.h"

namespace {

using tour::action;
using tour::find;
using tour::screenshot;
using tour::shown;
using tour::until;

bool library_steps(const char *tape) {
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
  if (!tour::begin("library_tour", argv[1], argv + 2, envp)) return 1;
  tour::end(library_steps(argv[6]));
}
