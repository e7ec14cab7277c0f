// The main job's tour of the drive, pool and tape screens: the console runs in this
// process as a clone of a session logged in to the stand-in (the login's hand-over on
// its standard input), opens the drive list, creates a drive of the "FILE" type,
// reads its label, creates a drive pack holding it and opens the tape types; then
// creates the pool "demo-pool", opens its tapes, creates the range "demo" 1 to 3 in
// it, writes the first one's label on the FILE drive, examines it and counts the
// three, printing the requests of that road. A screenshot of each window goes to a
// directory. Every wait is bounded; the exit status is 0 when every step was seen
// through (the stand-in's request log tells when an answer was sent).
// Usage: media_tour <screenshot directory> <request log> <server> <login> <password> <port>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/framework/o3ui_lists.h"
#include "console/media/media_screen.h"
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

// ---- Pools and tapes ----

constexpr const char *DEMO_POOL = "demo-pool";
constexpr const char *DEMO_RANGE = "demo";

std::vector<std::string> log_lines() {
  std::ifstream in(request_log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether a line of the history list holds the text.
bool history_has(const char *list, const char *text) {
  plist *l = get_list_struct(list, 0);
  for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next)
    if (char **v = xgetprop(e, "NAME"))
      if (std::strstr(*v, text)) return true;
  return false;
}

// A window closed as its window manager's close button would.
bool close_window(const char *window) {
  upost_msg(GM_WM_CLOSE, window, window, 0, 0);
  return until(window, [window] { return !shown(window); });
}

bool pool_steps() {
  // Opened as the Administration menu opens it: a window of its own.
  if (open_screen("plmain_win", global_rootid->name, 1) != -1 ||
      !until("the pool list", [] { return shown("plmain_win"); }) ||
      !action("pool_create") || !until("the pool's creation", [] { return shown("plcreate_win"); }))
    return false;
  set_zonecont("plcreate_name", DEMO_POOL);
  set_zonecont("plcreate_comment", "the tour's tapes");
  screenshot("plcreate_win", "media-6-pool-creation.ppm");
  upost_msg(GM_OK, "plcreate_win", "plcreate_win", 0, 0);
  const auto created = [] {
    const char *name = current_name("plmain_sel1");
    return logged("PL_CREATE v2") && name && !std::strcmp(name, DEMO_POOL);
  };
  if (!until("the new pool current in the list", created)) return false;
  screenshot("plmain_win", "media-7-pools.ppm");
  // Back in the pool list, as the operator's click in it would: the tape list opens
  // in the screen that holds the focus.
  focus_in_screen(name_to_object("plmain_win", 0));
  return action("pool_manage_tapes") &&
         until("the pool's tapes", [] { return shown("tpmain_win") && logged("TP_LIST_BY_POOL v2"); });
}

// The range demo1 to demo3 in one request, its first tape current afterwards.
bool range_steps() {
  if (!action("tape_create") ||
      !until("the tape creation", [] { return shown("tpcreate_win") && list_numelems("tpcreate_type_lst") > 0; }))
    return false;
  const char *type = elem_text(get_list_struct("tpcreate_type_lst", 0)->elems, "NAME");
  set_zonecont("tpcreate_name", DEMO_RANGE);
  set_zonecont("tpcreate_firstnum", "1");
  set_zonecont("tpcreate_lastnum", "3");
  set_zonecont("tpcreate_type", type ? type : "");
  screenshot("tpcreate_win", "media-8-tape-range.ppm");
  upost_msg(GM_OK, "tpcreate_win", "tpcreate_win", 0, 0);
  const auto shown_range = [] {
    const char *name = current_name("tpmain_sel1");
    return !shown("tpcreate_win") && list_numelems("tpmain_sel1_lst") == 3 && name && !std::strcmp(name, "demo1");
  };
  if (!until("the range in the pool's tapes", shown_range)) return false;
  screenshot("tpmain_win", "media-9-pool-tapes.ppm");
  return true;
}

// The first tape's label written on the FILE drive, the tape examined, the three
// counted.
bool label_examine_stat_steps() {
  if (!action("tape_wlabel") ||
      !until("the label window", [] { return shown("tpwlabel_win") && find("tpwlabel_seldrive_lst", DEMO_DRIVE, "NAME"); }))
    return false;
  sellist_update("tpwlabel_seldrive", find("tpwlabel_seldrive_lst", DEMO_DRIVE, "NAME"));
  upost_msg(GM_OK, "tpwlabel_win", "tpwlabel_win", 0, 0);
  if (!until("the label written", [] { return history_has("tpwlabelhst_histolst", "Label demo1 written"); }))
    return false;
  screenshot("tpwlabel_win", "media-10-tape-label.ppm");
  if (!close_window("tpwlabel_win")) return false;

  if (!action("tape_examine") ||
      !until("the tape examined", [] { return shown("tpexamine_win") && zone("tpexamine_status") != ""; }))
    return false;
  screenshot("tpexamine_win", "media-11-tape-examined.ppm");
  if (!close_window("tpexamine_win")) return false;

  select_all("tpmain_sel1");
  if (!action("tape_statistics") ||
      !until("the statistics of the three", [] { return shown("tpstat_win") && zone("tpstat_bt_total") == "3"; }))
    return false;
  screenshot("tpstat_win", "media-12-tape-statistics.ppm");
  return true;
}

// The pools' and tapes' road, with the lines that the stand-in logged for it.
bool pool_tape_steps() {
  const size_t from = log_lines().size();
  const bool done = pool_steps() && range_steps() && label_examine_stat_steps();
  const std::vector<std::string> lines = log_lines();
  constexpr const char *ROAD[] = {"PL_CREATE",   "TP_LIST_BY_POOL", "TP_LIST_TYPE", "TP_CREATE", "TP_COMP_DRIVE",
                                  "DRV_HASCART", "DRV_READ",        "DRV_WRITE",    "TP_LIST_ONE", "TP_STATISTICS"};
  for (size_t i = from; i < lines.size(); ++i)
    for (const char *t : ROAD)
      if (lines[i].find(std::string(t) + " v") != std::string::npos) {
        std::printf("media_tour: request %s\n", lines[i].c_str());
        break;
      }
  return done;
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
  tour::end(drive_steps() && pack_steps() && tape_type_steps() && pool_tape_steps());
}
