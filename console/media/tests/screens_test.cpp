// The drive, drive-pack and tape-type screens in the console under Xvfb, logged in
// as a clone against the stand-in behind a real daemon on 127.0.0.1: the requests
// they send (read back from the stand-in's request log), what they show, and the
// conventions' paths (a held request, a scripted answer, a refused creation).
#include "console/media/drive.h"
#include "console/media/tests/media_fixture.h"

namespace {
using mediatest::LONG_NAME;
using mediatest::MediaScreens;

TEST_F(MediaScreens, DriveListStartsWithTypesThenOneFetchAndShowsADrive) {
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; })) << requests();
  EXPECT_TRUE(requested({"OKUTRANS DRV_LIST_TYPE v2", "OKUTRANS DRV_LIST_ALL v2"})) << requests();
  EXPECT_EQ(list_numelems("drvmain_drvtype_lst"), 2);
  EXPECT_FALSE(unknown_objects());

  // The drive window on d1: its content, usage and rewind device.
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "d1"));
  ASSERT_TRUE(run_action("drive_examine"));
  ASSERT_TRUE(run_until([&] { return shown("drvexamine_win") && zone("drvexamine_usage") == "1h02'05''"; }))
      << requests();
  EXPECT_TRUE(logged("DRV_LIST_ONE v2 T:\"1\" -> 0")) << requests();
  EXPECT_EQ(zone("drvexamine_name"), "d1");
  EXPECT_EQ(zone("drvexamine_rewind"), "/dev/nst0");
  EXPECT_EQ(get_state("drvexamine_auth_read"), 1);
  EXPECT_FALSE(unknown_objects());

  // Nothing changed: OK closes without a request.
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !shown("drvexamine_win"); }));
  EXPECT_EQ(count("DRV_MODIFY"), 0u);

  // A cache that failed (no list) empties the shown list.
  upost_msg(GM_INFO_MASTER, "buffer_drive", "drvmain_win", 7, 0);
  ASSERT_TRUE(run_until([&] { return list_numelems("drvmain_sel1_lst") == 0; }));
}

TEST_F(MediaScreens, ModifyHeldByTheServerIsSentOnceAndTheSecondRings) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DRV_MODIFY") + pair("MS", "3000")});
  setenv("OKUXLOGLEVEL", "40", 1);
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; }));
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "d1"));
  ASSERT_TRUE(run_action("drive_examine"));
  ASSERT_TRUE(run_until([&] { return zone("drvexamine_name") == "d1"; })) << requests();
  set_zonecont("drvexamine_comment", "changed");
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("DRV_MODIFY v2"); })) << requests();
  ASSERT_TRUE(run_until([&] { return !shown("drvexamine_win"); })) << requests();
  EXPECT_EQ(count("DRV_MODIFY v2"), 1u);
  EXPECT_NE(console_log().find("Ringing the Bell (DRV_MODIFY already running)"), std::string::npos);
}

TEST_F(MediaScreens, ReadOnlyRoleLeavesCreateRemoveAndReadInsensitive) {
  start("oper", "");
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; })) << requests();
  for (const char *o : {"drvmain_create", "drvmain_delete"}) {
    gui_object *obj = name_to_object(o, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(obj->flags & OBJ_SENSITIVE) << o;
  }
  plist_elem *read = xlefind(get_list_struct("drvmain_selmenu_lst", 0), "drvmain_item3", "GUI_MENUITEM");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(xgetprop(read, "INSENS"), nullptr);
  EXPECT_STREQ(*xgetprop(read, "INSENS"), "1");
  // The Delete key on the list sends nothing.
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "d1"));
  upost_msg(GM_SELLIST_DELETE, "drvmain_sel1", "drvmain_win", 0, 0);
  upost_msg(GM_REFRESH, "drvmain_win", "drvmain_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return count("DRV_LIST_ALL v2") >= 2; })) << requests();
  EXPECT_EQ(count("DRV_REMOVE"), 0u);
}

TEST_F(MediaScreens, FileDriveIsCreatedWithoutRewindAndALongNameIsReselected) {
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; })) << requests();
  ASSERT_TRUE(run_action("drive_create"));
  ASSERT_TRUE(run_until([&] { return shown("drvexamine_win"); }));
  set_zonecont("drvexamine_name", LONG_NAME.c_str());
  set_zonecont("drvexamine_drvtype", "FILE");
  set_zonecont("drvexamine_rewind", "/dev/never");
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", LONG_NAME.c_str()) != nullptr; }))
      << requests();
  EXPECT_FALSE(shown("drvexamine_win"));
  const std::string log = requests();
  const size_t create = log.find("DRV_CREATE v2 L:{");
  ASSERT_NE(create, std::string::npos) << log;
  const std::string line = log.substr(create, log.find('\n', create) - create);
  EXPECT_EQ(line.find("REWIND_DEV"), std::string::npos) << line;
  EXPECT_NE(line.find(LONG_NAME), std::string::npos);
  EXPECT_NE(line.find("DRV_DENY=\"0\""), std::string::npos) << line;
  // The new drive is the current one again after the refresh.
  plist_elem *current = sellist_getcurelem("drvmain_sel1");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(std::string(*xgetprop(current, "NAME")), LONG_NAME);
}

TEST_F(MediaScreens, RefusedCreationFocusesTheNameAndStillCloses) {
  locked("DRV_CREATE", 1, 6);
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; }));
  ASSERT_TRUE(run_action("drive_create"));
  ASSERT_TRUE(run_until([&] { return shown("drvexamine_win"); }));
  set_zonecont("drvexamine_name", "d9");
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("DRV_CREATE") && !shown("drvexamine_win"); })) << requests();
  EXPECT_TRUE(logged("DRV_CREATE v2 L:{")) << requests();
  EXPECT_TRUE(logged("-> 6")) << requests();
}

TEST_F(MediaScreens, ReadAsksForTheCartridgeThenReadsWithProgress) {
  // A drive of a file type has its medium whatever it was given.
  seed("drives", item({{"DRVID", "1"}, {"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"LOADED", "00000007"}}) +
                     item({{"DRVID", "2"}, {"NAME", "d2"}, {"DRV_TYPE", "DLT"}}) +
                     item({{"DRVID", "3"}, {"NAME", "f3"}, {"DRV_TYPE", "FILE"}}));
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; }));
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "d1"));
  ASSERT_TRUE(run_action("drive_read"));
  ASSERT_TRUE(requested({"DRV_HASCART v2 T:\"1\" I:1 -> 0", "DRV_READ v2 T:\"1\" I:1 -> 0"})) << requests();
  // Without a cartridge (d2): no read.
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "d2"));
  ASSERT_TRUE(run_action("drive_read"));
  ASSERT_TRUE(run_until([&] { return logged("DRV_HASCART v2 T:\"2\" I:1 -> 3"); })) << requests();
  EXPECT_EQ(count("DRV_READ"), 1u);
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "f3"));
  // Tried again while the console still holds the former request.
  ASSERT_TRUE(run_until([&] { return run_action("drive_read"); }));
  ASSERT_TRUE(requested({"DRV_HASCART v2 T:\"3\" I:1 -> 0", "DRV_READ v2 T:\"3\" I:1 -> 0"})) << requests();
}

TEST_F(MediaScreens, PackWithoutNbDrivesThenAChangedPriorityIsSavedFirst) {
  start();
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvpkmain_sel1_lst", "pk1") && list_numelems("drvpkmain_sel2_lst") == 2; }))
      << requests();
  EXPECT_EQ(list_numelems("drvpkmain_priority_lst"), 128);
  EXPECT_EQ(list_numelems("drvpkmain_nbdrives_lst"), 129);
  EXPECT_FALSE(unknown_objects());
  sellist_update("drvpkmain_sel1", element("drvpkmain_sel1_lst", "pk1"));
  ASSERT_TRUE(run_until([&] { return logged("DK_LIST_ONE v2 T:\"1\" -> 0") && zone("drvpkmain_name") == "pk1"; }))
      << requests();
  EXPECT_EQ(zone("drvpkmain_nbdrives"), "0");
  EXPECT_FALSE(drvpk_has_changed());
  // A drive selected: the shown pack changed, so choosing pk2 saves pk1 first.
  plist_elem *d1 = element("drvpkmain_sel2_lst", "d1");
  ASSERT_NE(d1, nullptr);
  xmodprop(d1, "SELECT", "1");
  xmodprop(d1, "PRIORITY", "3");
  EXPECT_TRUE(drvpk_has_changed());
  sellist_update("drvpkmain_sel1", element("drvpkmain_sel1_lst", "pk2"));
  ASSERT_TRUE(requested({"DK_MODIFY v2 L:{", "DK_LIST_ONE v2 T:\"2\""})) << requests();
  const std::string log = requests();
  const size_t modify = log.find("DK_MODIFY");
  EXPECT_NE(log.find("PRIORITY=\"3\"", modify), std::string::npos) << log;
}

// A pack chosen while the one chosen before is still being read is the one shown: the
// earlier answer, coming first, does not take the form.
TEST_F(MediaScreens, PackChosenWhileAnotherIsReadIsTheOneShown) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DK_LIST_ONE") + pair("MS", "1000")});
  start();
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvpkmain_sel1_lst", "pk2") && list_numelems("drvpkmain_sel2_lst") == 2; }))
      << requests();
  sellist_update("drvpkmain_sel1", element("drvpkmain_sel1_lst", "pk1"));
  ASSERT_TRUE(run_until([&] { return logged("DK_LIST_ONE v2 T:\"1\""); })) << requests();
  // The server holds pk1's answer: the second choice is taken while it is awaited.
  sellist_update("drvpkmain_sel1", element("drvpkmain_sel1_lst", "pk2"));
  ASSERT_TRUE(requested({"DK_LIST_ONE v2 T:\"1\"", "DK_LIST_ONE v2 T:\"2\""})) << requests();
  ASSERT_TRUE(run_until([&] { return zone("drvpkmain_name") == "pk2"; })) << requests();
  EXPECT_EQ(zone("drvpkmain_nbdrives"), "1");
}

TEST_F(MediaScreens, WithoutModifyRightOneDriveAtATimeAndNothingChanges) {
  start("oper", "");
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return zone("drvpkmain_name") == "pk1" && list_numelems("drvpkmain_sel2_lst") == 2; }))
      << requests();
  plist *drives = get_list_struct("drvpkmain_sel2_lst", 0);
  ASSERT_NE(xlgetprop(drives, "MODE"), nullptr);
  EXPECT_STREQ(*xlgetprop(drives, "MODE"), "1");
  xmodprop(element("drvpkmain_sel2_lst", "d1"), "SELECT", "1");
  EXPECT_FALSE(drvpk_has_changed());
}

TEST_F(MediaScreens, FourValueAnswerIsReportedInTheHistory) {
  script("DK_LIST_ONE", "last\nint 0\nmsg 2026/01/01 00:00:00 I00010001 01x: four\ntext a\ntext b\n");
  start();
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvpkmain_sel1_lst", "pk1") != nullptr; })) << requests();
  sellist_update("drvpkmain_sel1", element("drvpkmain_sel1_lst", "pk1"));
  const auto reported = [] {
    plist *hist = get_list_struct("drvpkmainhst_histolst", 0);
    for (plist_elem *e = hist ? hist->elems : nullptr; e; e = e->next)
      if (char **v = xgetprop(e, "NAME"))
        if (std::string(*v).find(" E14170020 01DK_LIST_ONE: Received an answer containing an illegal number of "
                                 "arguments") != std::string::npos)
          return true;
    return false;
  };
  ASSERT_TRUE(run_until(reported)) << requests();
  // Nothing was shown from it.
  EXPECT_EQ(zone("drvpkmain_name"), "");
}

TEST_F(MediaScreens, TapeTypesFetchedOncePerOpeningAndShownInsensitive) {
  start();
  open("type_win");
  ASSERT_TRUE(run_until([&] { return list_numelems("type_sel1_lst") == 2; })) << requests();
  EXPECT_EQ(count("TP_LIST_TYPE v2"), 1u);
  EXPECT_FALSE(unknown_objects());
  sellist_update("type_sel1", element("type_sel1_lst", "LTO"));
  ASSERT_TRUE(run_until([&] { return zone("type_z2") == "800"; }));
  EXPECT_EQ(zone("type_z6"), "linear");
  sellist_update("type_sel1", element("type_sel1_lst", "DAT"));
  ASSERT_TRUE(run_until([&] { return zone("type_z1") == "DAT"; }));
  EXPECT_EQ(zone("type_z6"), "");
  close_screen("type_win");
  open("type_win");
  ASSERT_TRUE(run_until([&] { return count("TP_LIST_TYPE v2") == 2u; })) << requests();
}

}  // namespace

namespace {
using consoletest::reports;

TEST_F(MediaScreens, DriveDraggedOntoALibraryOfThisServerOnly) {
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return list_numelems("drvmain_sel1_lst") == 2; })) << requests();
  drag_onto_target("drvmain_sel1", 0, "127.0.0.1 LIBRARY 12");
  ASSERT_TRUE(run_until([&] { return logged("DRAG_DROP_GEN v1"); })) << requests();
  const std::string log = requests();
  const size_t at = log.find("DRAG_DROP_GEN v1");
  const std::string line = log.substr(at, log.find('\n', at) - at);
  for (const char *part : {"DST_TYPE=\"LIBRARY\"", "DST_ID=\"12\"", "SRC_TYPE=\"DRIVE\"", "[SRC_ID=\"1\"]", "-> 0"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  // A target of another server: nothing is sent.
  drag_onto_target("drvmain_sel1", 1, "elsewhere LIBRARY 12");
  upost_msg(GM_REFRESH, "drvmain_win", "drvmain_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return count("DRV_LIST_ALL v2") >= 2; })) << requests();
  EXPECT_EQ(count("DRAG_DROP_GEN"), 1u);
}

TEST_F(MediaScreens, ClosingWithACreationHeldAsksAndNoKeepsWindowAndRequest) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DK_CREATE") + pair("MS", "2500")});
  start();
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvpkmain_sel1_lst", "pk1") && list_numelems("drvpkmain_sel2_lst") == 2; }))
      << requests();
  ASSERT_TRUE(run_action("drvpk_create"));
  set_zonecont("drvpkmain_name", "pk9");
  upost_msg(GM_OK, "drvpkmain_win", "drvpkmain_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return logged("DK_CREATE v2"); })) << requests();
  // The question 156 shown, answered "no" through XTest: the window stays and the
  // held creation ends normally.
  answer_next_question(false);
  upost_msg(GM_ABORT, "drvpkmain_win", "drvpkmain_win", 1, 0);
  ASSERT_TRUE(run_until([&] {
    gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
    return answered_ && d && !(d->header.flags & OBJ_SHOWN);
  }));
  EXPECT_TRUE(shown("drvpkmain_win"));
  ASSERT_TRUE(run_until([&] { return count("DK_LIST_ALL v2") >= 2 || count("DK_LIST_ONE v2") >= 1; })) << requests();
  EXPECT_TRUE(shown("drvpkmain_win"));
  EXPECT_NE(requests().find("DK_CREATE v2 L:{"), std::string::npos);
}

// A pack creation begun while an answer of the opening is held by the server: the
// late answer must neither end the creation, replace its form, nor make the list come
// back on the old pack instead of the new one.
class PackCreationBesideAHeldAnswer : public MediaScreens {
 protected:
  // pk9 created holding d1, then shown with d1 selected once `refetched` was asked for
  // twice (the second time after the creation).
  void create_and_see_it(const char *refetched) {
    ASSERT_TRUE(run_action("drvpk_create"));
    set_zonecont("drvpkmain_name", "pk9");
    plist_elem *d1 = element("drvpkmain_sel2_lst", "d1");
    ASSERT_NE(d1, nullptr);
    xmodprop(d1, "SELECT", "1");
    upost_msg(GM_OK, "drvpkmain_win", "drvpkmain_win", 0, 0);
    ASSERT_TRUE(run_until([&] {
      plist_elem *d = element("drvpkmain_sel2_lst", "d1");
      return count(refetched) >= 2 && zone("drvpkmain_name") == "pk9" && d && xgetprop(d, "SELECT");
    })) << requests();
    EXPECT_NE(requests().find("DK_CREATE v2 L:{NAME=\"pk9\""), std::string::npos) << requests();
    plist_elem *current = sellist_getcurelem("drvpkmain_sel1");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(*xgetprop(current, "NAME")), "pk9");
  }
};

TEST_F(PackCreationBesideAHeldAnswer, TheShownPacksAnswer) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DK_LIST_ONE") + pair("MS", "1500")});
  start();
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvpkmain_sel1_lst", "pk1") && list_numelems("drvpkmain_sel2_lst") == 2; }))
      << requests();
  sellist_update("drvpkmain_sel1", element("drvpkmain_sel1_lst", "pk1"));
  ASSERT_TRUE(run_until([&] { return logged("DK_LIST_ONE v2 T:\"1\""); })) << requests();
  create_and_see_it("DK_LIST_ONE v2");
  EXPECT_EQ(count("DK_LIST_ONE v2 T:\"1\""), 1u) << requests();
}

// The list's fetch runs when the creation ends: it may predate the new pack, so the
// list is fetched again.
TEST_F(PackCreationBesideAHeldAnswer, ThePackList) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DK_LIST_ALL") + pair("MS", "1500")});
  start();
  open("drvpkmain_win");
  ASSERT_TRUE(run_until([&] { return logged("DK_LIST_ALL v2") && list_numelems("drvpkmain_sel2_lst") == 2; }))
      << requests();
  create_and_see_it("DK_LIST_ALL v2");
}

TEST_F(MediaScreens, ReadingDriveTimerRunsUntilTheReadAnswers) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "DRV_READ") + pair("MS", "2500")});
  start();
  open("drvmain_win");
  ASSERT_TRUE(run_until([&] { return element("drvmain_sel1_lst", "d1") != nullptr; }));
  sellist_update("drvmain_sel1", element("drvmain_sel1_lst", "d1"));
  ASSERT_TRUE(run_action("drive_read"));
  ASSERT_TRUE(run_until([&] { return logged("DRV_READ v2 T:\"1\" I:1"); })) << requests();
  // The timer that puts "Reading drive..." into the panel every second runs while the
  // read is held, and ends with its answer.
  gui_object *list = name_to_object("drvmain_win", 0);
  EXPECT_TRUE(timer_armed(list, 1));
  // The line reaches the first window's message area, as its newest line.
  ASSERT_TRUE(run_until([] {
    const char *newest = ip_get_text("login3_msgip", 3);
    return newest && std::string(newest) == "Reading drive...";
  }));
  ASSERT_TRUE(run_until([&] { return !timer_armed(list, 1); }));
}

}  // namespace

namespace {

// The main job's tour program against the same stand-in: a file drive created and
// read, a pack holding it, the tape types; then a pool created, a range of three
// tapes in it, the first one's label written on the file drive, examined, the three
// counted; a screenshot of each window.
TEST_F(MediaScreens, TheToursProgramCreatesAFileDriveReadsItAndPacksIt) {
  // The log directory is the one every process of the test may write.
  const std::string shots = tree.path("log");
  EXPECT_EQ(run_tour(MEDIA_TOUR_BIN, {shots, tree.path("standin/requests.log"), "127.0.0.1", "admin", "secret",
                                      std::to_string(port)}),
            0)
      << requests();
  // The road in its order (the tour has ended: the log is whole).
  const std::string log = requests();
  size_t at = 0;
  for (const char *step : {"DRV_LIST_TYPE v2 -> 0", "DRV_CREATE v2 L:{NAME=\"demo-file\" DRV_TYPE=\"FILE\"",
                           "DRV_HASCART v2 T:\"3\" I:1 -> 0", "DRV_READ v2 T:\"3\" I:1 -> 0",
                           "DK_CREATE v2 L:{NAME=\"demo-pack\"", "[DRVID=\"3\" PRIORITY=\"1\"]} -> 0",
                           "TP_LIST_TYPE v2 -> 0", "PL_CREATE v2 L:{NAME=\"demo-pool\"", "TP_LIST_BY_POOL v2 I:0 T:\"",
                           "TP_CREATE v2 L:{NAME=\"demo\"", "} I:1 I:3 -> 0", "TP_COMP_DRIVE v2 T:\"",
                           "DRV_HASCART v2 T:\"3\" -> 0", "DRV_READ v2 T:\"3\" -> 0", "DRV_WRITE v2 T:\"3\" T:\"",
                           "TP_LIST_ONE v2 T:\"", "TP_STATISTICS v2 L:{|[TPID="}) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << "\n" << log;
  }
  EXPECT_EQ(log.find("REWIND_DEV"), std::string::npos) << log;
  for (const char *shot : {"/media-1-drives.ppm", "/media-2-drive-creation.ppm", "/media-3-drive-read.ppm",
                           "/media-4-drive-pack.ppm", "/media-5-tape-types.ppm", "/media-6-pool-creation.ppm",
                           "/media-7-pools.ppm", "/media-8-tape-range.ppm", "/media-9-pool-tapes.ppm",
                           "/media-10-tape-label.ppm", "/media-11-tape-examined.ppm", "/media-12-tape-statistics.ppm"})
    EXPECT_TRUE(std::filesystem::exists(shots + shot)) << shot;
}

}  // namespace

namespace {

// Whether the window a screen draws in is on the screen (its ancestors mapped too).
bool viewable(const char *screen) {
  gui_object *o = name_to_object(screen, 0);
  while (o && !o->window) o = o->parent;
  XWindowAttributes a;
  return o && (o->flags & OBJ_SHOWN) && XGetWindowAttributes(o->display, o->window, &a) && a.map_state == IsViewable;
}

// A creation asked by the device detection: the list window opens unseen, the drive
// window is seen all the same, and the list shows once the drive window is left.
TEST_F(MediaScreens, CreationFromTheDetectionIsSeenAndTheListAfterIt) {
  start();
  oto_to_creation = 1;
  ASSERT_EQ(open_screen("drvmain_win", "server_win", 1), -1);
  ASSERT_TRUE(run_until([&] { return shown("drvexamine_win") && zone("drvexamine_drvtype") == "DLT"; })) << requests();
  EXPECT_EQ(oto_to_creation, 0);
  EXPECT_TRUE(viewable("drvexamine_win"));
  EXPECT_FALSE(viewable("drvmain_win"));
  upost_msg(GM_ABORT, "drvexamine_win", "drvexamine_win", 0, 0);
  ASSERT_TRUE(run_until([&] { return !shown("drvexamine_win") && viewable("drvmain_win"); }));
}

}  // namespace
