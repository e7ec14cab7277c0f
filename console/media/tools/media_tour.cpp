// The main job's tour of the drive screens: the console runs in this process as a
// clone of a session logged in to the stand-in (the login's hand-over on its standard
// input), opens the drive list, creates a drive of the "FILE" type, reads its label,
// creates a drive pack holding it and opens the tape types; a screenshot of each
// window goes to a directory. Every wait is bounded; the exit status is 0 when every
// step was seen through (the stand-in's request log tells when an answer was sent).
// Usage: media_tour <screenshot directory> <request log> <server> <login> <password> <port>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "console/xokumen/tools/console_tour.h"
#include "guiwidgets/gsellist.h"

namespace {

using tour::action;
using tour::find;
using tour::screenshot;
using tour::shown;
using tour::until;

// The drive the tour creates; later steps (pools, tapes) work on it too.
constexpr const char *DEMO_DRIVE = "demo-file";
constexpr const char *DEMO_TYPE = "FILE";
constexpr const char *DEMO_PACK = "demo-pack";

std::string request_log;

// Whether the stand-in logged a request with this fragment (it logs once it answered).
bool logged(const std::string &fragment) {
  std::ifstream in(request_log);
  std::stringstream all;
  all << in.rdbuf();
  return all.str().find(fragment) != std::string::npos;
}

std::string zone(const char *name) {
  const char *t = get_zonecont(name);
  return t ? t : "";
}

const char *current_name(const char *sellist) {
  plist_elem *e = sellist_getcurelem(sellist);
  char **name = e ? xgetprop(e, "NAME") : nullptr;
  return name ? *name : nullptr;
}

// The drive list, then a drive of the file type created in the drive window (no
// rewind device for it), then its label read.
bool drive_steps() {
  if (open_screen("drvmain_win", "server_win", 1) != -1 ||
      !until("the drive list", [] {
        return shown("drvmain_win") && find("drvmain_drvtype_lst", DEMO_TYPE, "NAME") &&
               list_numelems("drvmain_sel1_lst") > 0;
      }))
    return false;
  screenshot("drvmain_win", "media-1-drives.ppm");
  if (!action("drive_create") || !until("the drive window", [] { return shown("drvexamine_win"); })) return false;
  set_zonecont("drvexamine_name", DEMO_DRIVE);
  set_zonecont("drvexamine_drvtype", DEMO_TYPE);
  set_zonecont("drvexamine_comment", "a file drive of the tour");
  // As a choice in the type zone: the rewind device goes away for a file type.
  upost_msg(GM_XZINLIST_MODIFIED, "drvexamine_drvtype", "drvexamine_win", 0, 0);
  if (!until("the rewind device hidden", [] { return !shown("drvexamine_rewind"); })) return false;
  screenshot("drvexamine_win", "media-2-drive-creation.ppm");
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  const auto created = [] {
    const char *name = current_name("drvmain_sel1");
    return !shown("drvexamine_win") && name && !std::strcmp(name, DEMO_DRIVE);
  };
  if (!until("the new drive in the list", created)) return false;
  if (!action("drive_read") || !until("the label read", [] { return logged("DRV_READ v2"); })) return false;
  screenshot("drvmain_win", "media-3-drive-read.ppm");
  return true;
}

// A drive pack created with the new drive in it, shown again once the server has it.
bool pack_steps() {
  if (open_screen("drvpkmain_win", "server_win", 1) != -1 ||
      !until("the drive packs", [] { return shown("drvpkmain_win") && find("drvpkmain_sel2_lst", DEMO_DRIVE, "NAME"); }))
    return false;
  if (!action("drvpk_create") || !until("the pack's creation", [] { return zone("drvpkmain_user") != ""; }))
    return false;
  set_zonecont("drvpkmain_name", DEMO_PACK);
  set_zonecont("drvpkmain_comment", "the tour's file drive");
  // The drive chosen in the list of drives, as a click in it would.
  plist_elem *drive = find("drvpkmain_sel2_lst", DEMO_DRIVE, "NAME");
  sellist_update("drvpkmain_sel2", drive);
  xmodprop(drive, "SELECT", "1");
  upost_msg(GM_SELLIST_SELECT, "drvpkmain_sel2", "drvpkmain_win", 1, 0);
  if (!until("the drive in the pack", [&] { return zone("drvpkmain_priority") == "1"; })) return false;
  upost_msg(GM_OK, "drvpkmain_win", "drvpkmain_win", 0, 0);
  if (!until("the new pack shown", [] {
        plist_elem *d = find("drvpkmain_sel2_lst", DEMO_DRIVE, "NAME");
        return logged("DK_CREATE v2") && zone("drvpkmain_name") == DEMO_PACK && d && xgetprop(d, "SELECT");
      }))
    return false;
  screenshot("drvpkmain_win", "media-4-drive-pack.ppm");
  return true;
}

bool tape_type_steps() {
  if (open_screen("type_win", "server_win", 1) != -1 ||
      !until("the tape types", [] { return shown("type_win") && list_numelems("type_sel1_lst") > 0; }))
    return false;
  screenshot("type_win", "media-5-tape-types.ppm");
  return true;
}

}  // namespace

int main(int argc, char **argv, char **envp) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: media_tour <screenshot directory> <request log> <server> <login> <password> <port>\n");
    return 2;
  }
  request_log = argv[2];
  if (!tour::begin("media_tour", argv[1], argv + 3, envp)) return 1;
  tour::end(drive_steps() && pack_steps() && tape_type_steps());
}
