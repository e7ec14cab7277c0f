// The restore road of the console in this process under Xvfb, from its resource
// file, against the stand-in behind a real daemon on 127.0.0.1 through the router:
// a path typed into the start-restore screen, the tapes it needs (one deselected and
// sent in front of the path), the files to read, the launch at version 2, the
// restore monitor polling, and the stand-in's drive question answered through the
// drive choice by an activation of its first line.

#include "console/xokumen/tests/in_process_console.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/backup_restore/rstape.h"
#include "console/backup_restore/rstwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/backup_restore/tests/journal_seed.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/held_descriptors.h"
#include "console/xokumen/xokumen.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/tests/gui_later.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using journaltest::item;
using journaltest::lines_of;

class RestoreRoad : public consoletest::InProcessConsole {
 protected:
  void SetUp() override {
    InProcessConsole::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    seed("tapes", item({{"TPID", "1"}, {"NAME", "TAPE1"}}) + item({{"TPID", "2"}, {"NAME", "TAPE2"}}));
    seed("drives", item({{"DRVID", "3"}, {"NAME", "DRIVE3"}}) + item({{"DRVID", "4"}, {"NAME", "DRIVE4"}}));
    seed("stored", item({{"FULLNAME", "127.0.0.1:/data/a.txt"}, {"TPID", "1"}, {"BKSID", "5"}, {"BKDATE", "1700000000"}}) +
                       item({{"FULLNAME", "127.0.0.1:/data/a.txt"}, {"TPID", "2"}, {"BKSID", "6"}, {"BKDATE", "1700000100"}}));
    // The restore's drive asks for a drive for tape 1, then the job runs on.
    seed("jobscript", item({{"STEP", "ask"}, {"QUESTION", "231"}, {"PARAM", "1"}, {"TAPE", "TAPE1"}}) +
                          item({{"STEP", "running"}}) + item({{"STEP", "running"}}));
  }

  // The start-restore screen with a path given to its value prompt, then OK: the
  // tapes screen asks the tapes the path needs and lists them, all selected.
  void open_tapes_screen() {
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(start_strst(), -1);
    ASSERT_TRUE(run_until([] { return shown("strst_win"); }));
    // The path given to the value prompt, confirmed.
    static int prompts;
    prompts = 0;
    guitest::later(0, [] {
      if (!shown("askvalsc")) return false;
      ++prompts;
      set_zonecont("askval_zone", "127.0.0.1:/data/a.txt");
      send_msg(GM_OK, nullptr, name_to_object("askvalsc", 0), 0, 0);
      return true;
    });
    ASSERT_EQ(strst_creat(), -1);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(list_column("$strst_list", "FULLNAME"), "127.0.0.1:/data/a.txt");

    // OK: the tapes asked, all selected.
    send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
    ASSERT_TRUE(run_until([] { return shown("rstape_win"); }));
    ASSERT_TRUE(wait_sent("OKURST_LIST_TAPE", 1));
    EXPECT_EQ(sent("OKURST_LIST_TAPE")[0].rfind("OKURST OKURST_LIST_TAPE v1 L:", 0), 0u) << sent("OKURST_LIST_TAPE")[0];
    ASSERT_TRUE(run_until([] { return list_column("rstape_sel1_lst", "TPID") == "1,2"; }))
        << list_column("rstape_sel1_lst", "TPID");
    EXPECT_EQ(list_column("rstape_sel1_lst", "SELECT"), "1,1");
  }

  // The selection list's activation of its first line (a double click), as the list
  // sends it: the element as its text.
  static void activate_first_line(const char *sellist, const char *list_name, const char *screen, const char *prop) {
    plist *l = get_list_struct(list_name, 0);
    ASSERT_TRUE(l && l->elems) << list_name;
    send_msg(GM_SELLIST_DONE, name_to_object(sellist, 0), name_to_object(screen, 0), 0,
             reinterpret_cast<intptr_t>(pelem_to_str(l->elems, prop, l)));
  }
};

TEST_F(RestoreRoad, APathTheTapesTheLaunchAndADriveQuestion) {
  open_tapes_screen();
  ASSERT_FALSE(HasFatalFailure());

  // TAPE2 deselected: the refresh sends it in front of the path and keeps it.
  plist *tapes = get_list_struct("rstape_sel1_lst", 0);
  xremprop(xlefind(tapes, "2", "TPID"), "SELECT");
  ASSERT_EQ(rstape_refresh(), -1);
  ASSERT_TRUE(wait_sent("OKURST_LIST_TAPE", 2));
  const std::string second = sent("OKURST_LIST_TAPE")[1];
  ASSERT_NE(second.find("TPID=\"2\""), std::string::npos) << second;
  EXPECT_LT(second.find("TPID=\"2\""), second.find("FULLNAME=\"127.0.0.1:/data/a.txt\"")) << second;
  // The stand-in leaves the deselected tape out; the screen keeps it, deselected, first.
  ASSERT_TRUE(run_until([] { return list_column("rstape_sel1_lst", "TPID") == "2,1"; }))
      << list_column("rstape_sel1_lst", "TPID") << " " << list_column("rstape_sel1_lst", "SELECT");
  EXPECT_EQ(list_column("rstape_sel1_lst", "SELECT"), "-,1");

  // A double click on a tape: the files to read in their view.
  settle();
  activate_first_line("rstape_sel1", "rstape_sel1_lst", "rstape_win", "TPID");
  ASSERT_TRUE(wait_sent("OKURST_LIST_FILES", 1));
  ASSERT_TRUE(run_until([] { return shown("rstfile_win") && list_column("rstfile_ed1_lst", "NAME") == "127.0.0.1:/data/a.txt"; }))
      << list_column("rstfile_ed1_lst", "NAME");
  close_screen("rstfile_win");

  // The launch: version 2 on OKURST with the deselected tape in front.
  ASSERT_EQ(launch_restore(), -1);
  ASSERT_TRUE(wait_sent("OKURST_EXEC", 1));
  const std::string exec = sent("OKURST_EXEC")[0];
  EXPECT_EQ(exec.rfind("OKURST OKURST_EXEC v2 L:", 0), 0u) << exec;
  EXPECT_LT(exec.find("TPID=\"2\""), exec.find("FULLNAME=\"127.0.0.1:/data/a.txt\"")) << exec;
  EXPECT_NE(exec.find("-> 0"), std::string::npos) << exec;
  ASSERT_TRUE(run_until([] { return shown("rst_rstwin"); }));
  ASSERT_TRUE(wait_sent("OKUBKP_STAT", 1));
  // The stand-in's drive asks for tape 1: the answer button comes.
  ASSERT_TRUE(run_until([] { return shown("rst_drvbt"); })) << requests();
  EXPECT_STREQ(DriveParam, "1");

  // The drive choice: its drives for tape 1, a double click on the first.
  guitest::later(0, [] {
    if (!shown("rstdrv_win") || list_column("rstdrv_sel1_lst", "DRVID") != "3,4") return false;
    activate_first_line("rstdrv_sel1", "rstdrv_sel1_lst", "rstdrv_win", "DRVID");
    return true;
  });
  send_msg(GM_BUTTON, name_to_object("rst_drvbt", 0), name_to_object("rst_rstwin", 0), 16, 0);
  EXPECT_FALSE(shown("rstdrv_win"));
  ASSERT_TRUE(wait_sent("TP_COMP_DRIVE", 1));
  EXPECT_EQ(sent("TP_COMP_DRIVE")[0], "OKUTRANS TP_COMP_DRIVE v2 T:\"1\" -> 0");
  ASSERT_TRUE(wait_sent("OKUBKP_ANSWER", 1)) << requests();
  const std::string reply = sent("OKUBKP_ANSWER")[0];
  EXPECT_NE(reply.find("I:231 T:\"3\" -> 0"), std::string::npos) << reply;
  settle();
}

// The tapes' lines: each tape's check picture in the mark column, its name after it,
// also once a name longer than the list has been scrolled sideways (Right in the
// list). The lines drawn again with empty names show the pictures alone: the name's
// pixels are the ones that differ; they start right of every pixel of the picture,
// and scrolled they still never show left of where the name began.
TEST_F(RestoreRoad, TheTapeNameStartsRightOfItsCheckPicture) {
  open_tapes_screen();
  ASSERT_FALSE(HasFatalFailure());
  gui_object *o = name_to_object("rstape_sel1_wnd", 0);
  ASSERT_TRUE(o && o->window);
  auto *list = reinterpret_cast<gui_sellist *>(o);
  const int lh = list->line_height;
  ASSERT_GT(lh, 0);
  plist *tapes = get_list_struct("rstape_sel1_lst", 0);
  auto name_tapes = [&](const std::string &name) {
    for (plist_elem *e = tapes->elems; e && !plist_is_end_marker(e); e = e->next) xmodprop(e, "LABEL", name.c_str());
    ASSERT_EQ(sellist_update("rstape_sel1", nullptr), -1);
    settle();
    XSync(global_rootid->display, False);
  };
  // The first two lines.
  auto lines = [&] { return xtest::grab(input_, o->window, 0, 0, -1, 2 * lh); };
  name_tapes("TAPE1 of the weekly pool, kept on the shelf of the second floor, in the box on the left behind the door");
  const xtest::Image named = lines();

  // Right, with the pointer in the list after a click on the first name.
  xtest::move_into(input_, o->window, o->width / 2, lh / 2);
  xtest::click(input_, 1);
  for (int i = 0; i < 12; ++i) xtest::tap(input_, XK_Right);
  ASSERT_TRUE(run_until([&] { return list->hpos == 12; })) << list->hpos;
  settle();
  XSync(global_rootid->display, False);
  const xtest::Image scrolled = lines();

  name_tapes("");
  const xtest::Image bare = lines();
  ASSERT_EQ(bare.width, named.width);
  ASSERT_EQ(bare.width, scrolled.width);
  // The second line is not the current one: beside its picture only the list's
  // background shows.
  const std::uint32_t background = bare.at(bare.width - 1, lh + lh / 2);
  int picture_right = -1, name_left = named.width;
  for (int y = lh; y < 2 * lh; ++y)
    for (int x = 0; x < named.width; ++x) {
      if (bare.at(x, y) != background) picture_right = std::max(picture_right, x);
      if (named.at(x, y) != bare.at(x, y)) name_left = std::min(name_left, x);
    }
  ASSERT_GE(picture_right, 0) << "no check picture";
  ASSERT_LT(name_left, named.width) << "no tape name";
  EXPECT_GT(name_left, picture_right) << "the name starts at column " << name_left << ", the picture ends at column "
                                      << picture_right;
  int leak_left = named.width;
  bool moved = false;
  for (int y = lh; y < 2 * lh; ++y)
    for (int x = 0; x < named.width; ++x) {
      if (x < name_left && scrolled.at(x, y) != bare.at(x, y)) leak_left = std::min(leak_left, x);
      moved = moved || scrolled.at(x, y) != named.at(x, y);
    }
  EXPECT_TRUE(moved) << "the name did not scroll";
  EXPECT_EQ(leak_left, named.width) << "scrolled, the name shows from column " << leak_left
                                    << ", left of its start at column " << name_left;
}

#ifdef RESTORE_TOUR_BIN
// The main job's tour program against the same stand-in: the path, its tapes, the
// launch, the drive question answered, the monitor to the job's end, screenshots.
TEST_F(RestoreRoad, TheToursProgramRestoresAPathAndAnswersTheDriveQuestion) {
  const std::string shots = tree.path("log");
  EXPECT_EQ(run_tour(RESTORE_TOUR_BIN, {shots, "127.0.0.1", "admin", "secret", std::to_string(port), "127.0.0.1:/data/a.txt"}), 0)
      << requests();
  for (const char *trans : {"OKURST_LIST_TAPE", "OKURST_EXEC", "TP_COMP_DRIVE", "OKUBKP_ANSWER"})
    EXPECT_FALSE(sent(trans).empty()) << trans << "\n" << requests();
  for (const char *shot : {"/10-restore-paths.ppm", "/11-restore-tapes.ppm", "/12-restore-question.ppm",
                           "/13-restore-drive-choice.ppm", "/14-restore-ended.ppm"})
    EXPECT_TRUE(std::filesystem::exists(shots + shot)) << shot;
}
// The same tour given a path as the navigator names it: browsed to in the
// backup-database navigator, its newest version taken in the element history.
TEST_F(RestoreRoad, TheToursProgramBrowsesTheBackupDatabaseToThePath) {
  seed("backups", item({{"BKSID", "6"}, {"DATE", "1700000100"}}) + item({{"BKSID", "5"}, {"DATE", "1700000000"}}));
  const std::string shots = tree.path("log");
  EXPECT_EQ(run_tour(RESTORE_TOUR_BIN, {shots, "127.0.0.1", "admin", "secret", std::to_string(port),
                                        "127.0.0.1!file:/data/a.txt"}),
            0)
      << requests();
  EXPECT_EQ(sent("BKP_LIST_SOME"), std::vector<std::string>{"OKUTRANS BKP_LIST_SOME v2 I:0 -> 0"});
  for (const char *path : {":", "127.0.0.1", "127.0.0.1!file", "127.0.0.1!file:/data"}) {
    const std::string asked = std::string("OKUNAV_LIST v1 I:1 T:\"") + path + "\" L:{";
    EXPECT_NE(requests().find(asked), std::string::npos) << asked;
  }
  ASSERT_EQ(sent("CPT_LIST_ONE").size(), 1u) << requests();
  EXPECT_EQ(sent("CPT_LIST_ONE")[0].rfind("OKUTRANS CPT_LIST_ONE v2 T:\"127.0.0.1!file:/data/a.txt\" L:", 0), 0u)
      << sent("CPT_LIST_ONE")[0];
  // The restore takes the path with the version of backup 6 and the range.
  ASSERT_FALSE(sent("OKURST_EXEC").empty()) << requests();
  const std::string exec = sent("OKURST_EXEC")[0];
  EXPECT_NE(exec.find("FULLNAME=\"127.0.0.1!file:/data/a.txt\""), std::string::npos) << exec;
  EXPECT_NE(exec.find("BKSID=\"6\""), std::string::npos) << exec;
  for (const char *shot : {"/08-backup-database.ppm", "/09-element-history.ppm", "/10-restore-paths.ppm",
                           "/14-restore-ended.ppm"})
    EXPECT_TRUE(std::filesystem::exists(shots + shot)) << shot;
}
#endif
}  // namespace
