// Browsing through the backup server with the console in this process under Xvfb,
// from its resource file, against the stand-in behind a real daemon on 127.0.0.1
// through the router: the remote navigator's tree walked with the keyboard (hosts,
// a host's plug-ins, directories, mount points, directories only) and its stop; the
// backup-database navigator in restore mode (the range over the stand-in's backups,
// a file browsed, selected and given a version in the element history, Done handing
// it to the restore whose tapes are then asked, Escape keeping the paths); the
// search by expression from the start-restore screen and from the navigator.

#include "console/xokumen/tests/in_process_console.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "console/backup_restore/dbnavsc.h"
#include "console/backup_restore/o3nav.h"
#include "console/backup_restore/rstfilt.h"
#include "console/backup_restore/strst.h"
#include "console/backup_restore/tests/journal_seed.h"
#include "console/framework/console_msgs.h"
#include "guikit/gask_dial.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "guikit/tests/gui_later.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"

namespace {
using journaltest::item;

using journaltest::stored;

class Browsing : public consoletest::InProcessConsole {
 protected:
  void SetUp() override {
    InProcessConsole::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    seed("hosts", item({{"NAME", "127.0.0.1"}}));
    seed("tapes", item({{"TPID", "1"}, {"NAME", "TAPE1"}}));
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "home"}}));
    // Two backups, newest first as the server lists them: a.txt is in both.
    seed("backups", item({{"BKSID", "6"}, {"DATE", "1700000100"}, {"SKID", "1"}}) +
                        item({{"BKSID", "5"}, {"DATE", "1700000000"}, {"SKID", "1"}}));
    seed("stored", stored("127.0.0.1!file:/data/a.txt", "5", "1700000000") +
                       stored("127.0.0.1!file:/data/a.txt", "6", "1700000100") +
                       stored("127.0.0.1:/data/logs/b.log", "6", "1700000100") +
                       stored("127.0.0.1!file:/etc/hosts", "6", "1700000100"));
  }

  static std::string list_prop(const char *list_name, const char *prop) {
    plist *l = get_list_struct(list_name, 0);
    char **v = l ? xlgetprop(l, prop) : nullptr;
    return v && *v ? *v : "";
  }
  // Keys typed into a tree's window, the pointer in it (no window manager: keys go
  // to the window under the pointer).
  void type_into(const char *tree_window, const std::vector<KeySym> &keys) {
    gui_object *w = name_to_object(tree_window, 0);
    ASSERT_TRUE(w && w->window) << tree_window;
    xtest::move_into(input_, w->window, 5, 5);
    for (KeySym k : keys) xtest::tap(input_, k);
  }
  // The last listing the stand-in got ("" when none).
  std::string last_listing() {
    const std::vector<std::string> l = sent("OKUNAV_LIST");
    return l.empty() ? "" : l.back();
  }
  // Waits until the n-th listing has been answered and its tree list holds the names.
  bool listed(size_t n, const char *list_name, const std::string &names) {
    return run_until([&] { return sent("OKUNAV_LIST").size() >= n && list_column(list_name, "NOM") == names; });
  }
  static bool pending_listing() { return nav_running != 0; }
  // A listing of the top reached the stand-in after the n-th request of trans.
  bool listed_after(const std::string &trans, size_t n) {
    size_t seen = 0;
    for (const std::string &l : request_lines()) {
      if (l.find(" " + trans + " ") != std::string::npos) ++seen;
      if (seen >= n && l.find(" OKUNAV_LIST v1 I:1 T:\":\"") != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(Browsing, TheRemoteNavigatorWalksTheStoredTreeAndStops) {
  start();
  // Nothing started yet: the stop sends nothing.
  EXPECT_EQ(o3nav_stop(0), -1);
  ASSERT_NE(open_screen("o3nav_win", nullptr, 0), 0);
  ASSERT_TRUE(listed(1, "o3nav_list1", "127.0.0.1")) << requests();
  const std::string top = sent("OKUNAV_LIST")[0];
  EXPECT_EQ(top.rfind("OKUNAV OKUNAV_LIST v1 I:0 T:\":\" L:{", 0), 0u) << top;
  EXPECT_NE(top.find("COMM_NUM=\"10\""), std::string::npos) << top;
  EXPECT_EQ(top.substr(top.size() - 6), "} -> 0") << top;

  // The host, its plug-in, then a directory, each opened with Return.
  type_into("o3nav_nav_wnd", {XK_1, XK_Return});
  ASSERT_TRUE(listed(2, "o3nav_list1", "file")) << last_listing();
  EXPECT_NE(last_listing().find("T:\"127.0.0.1\""), std::string::npos) << last_listing();
  type_into("o3nav_nav_wnd", {XK_Return});
  ASSERT_TRUE(listed(3, "o3nav_list1", "data,etc")) << last_listing();
  EXPECT_NE(last_listing().find("T:\"127.0.0.1!file\""), std::string::npos) << last_listing();
  ASSERT_TRUE(run_until([] { return shown("o3nav_show_mount_points"); }));
  type_into("o3nav_nav_wnd", {XK_d, XK_Return});
  ASSERT_TRUE(listed(4, "o3nav_list1", "a.txt,logs")) << last_listing();
  EXPECT_NE(last_listing().find("T:\"127.0.0.1!file:/data\""), std::string::npos) << last_listing();
  ASSERT_TRUE(run_until([] { return !shown("o3nav_show_mount_points"); }));

  // Mount points: asked with SHOWMOUNTPOINTS "1" at the plug-in, entered through
  // their real names.
  ASSERT_EQ(stree_go_path("o3nav_nav", "127.0.0.1!file"), -1);
  ASSERT_TRUE(run_until([] { return shown("o3nav_show_mount_points"); }));
  set_state("o3nav_show_mount_points", 1);
  send_msg(GM_STATE_MODIFIED, name_to_object("o3nav_show_mount_points", 0), name_to_object("o3nav_win", 0), 0, 0);
  ASSERT_TRUE(listed(6, "o3nav_list1", "/data,/etc")) << last_listing();
  EXPECT_NE(last_listing().find("SHOWMOUNTPOINTS=\"1\""), std::string::npos) << last_listing();
  type_into("o3nav_nav_wnd", {XK_Home, XK_Return});
  ASSERT_TRUE(listed(7, "o3nav_list1", "a.txt,logs")) << last_listing();
  EXPECT_NE(last_listing().find("T:\"127.0.0.1!file:/data\""), std::string::npos) << last_listing();
  EXPECT_EQ(list_prop("o3nav_list1", "SHOWMOUNTPOINTS"), "1");

  // Directories only: a fourth value "1", and only the directory comes back.
  xlmodprop(get_list_struct("o3nav_list1", 0), "DISPLAY_ONLY_DIRS", "1");
  send_msg(GM_REFRESH, nullptr, name_to_object("o3nav_win", 0), 0, 0);
  ASSERT_TRUE(listed(8, "o3nav_list1", "logs")) << last_listing();
  EXPECT_EQ(last_listing().substr(last_listing().size() - 12), "} T:\"1\" -> 0") << last_listing();

  // Closing the screen closes the tree's slot: the navigation is stopped.
  EXPECT_TRUE(sent("OKUNAV_STOP").empty());
  send_msg(GM_ABORT, nullptr, name_to_object("o3nav_win", 0), 0, 0);
  ASSERT_TRUE(wait_sent("OKUNAV_STOP", 1)) << requests();
  EXPECT_EQ(sent("OKUNAV_STOP")[0], "OKUNAV OKUNAV_STOP v1 I:0 -> 0");
  EXPECT_FALSE(pending_listing());
  settle();
}

TEST_F(Browsing, TheDatabaseNavigatorHandsAFileAndItsVersionToTheRestore) {
  start();
  ASSERT_EQ(start_strst(), -1);
  ASSERT_TRUE(run_until([] { return shown("strst_win"); }));
  xmodprop(xaddelem(get_list_struct("$strst_list", 0)), "FULLNAME", "127.0.0.1!file:/etc/hosts");
  auto open_navigator = [&](size_t backup_lists) {
    // The start-restore screen's message 1030 opens the navigator in restore mode.
    send_msg(GM_OLDLIST_FREE, nullptr, name_to_object("strst_win", 0), 0, 0);
    ASSERT_TRUE(run_until([] { return shown("dbnavsc_win"); }));
    ASSERT_TRUE(wait_sent("BKP_LIST_SOME", backup_lists));
    // The backups' answer sets the range up and moves the tree to the top again.
    ASSERT_TRUE(run_until([&] {
      return listed_after("BKP_LIST_SOME", backup_lists) && !pending_listing() &&
             list_column("dbnavsc_nav_list", "NOM") == "127.0.0.1";
    })) << requests();
  };

  // Escape leaves the paths to restore as they were.
  open_navigator(1);
  EXPECT_EQ(sent("BKP_LIST_SOME")[0], "OKUTRANS BKP_LIST_SOME v2 I:0 -> 0");
  // The navigator works on a copy of the paths.
  EXPECT_EQ(list_column("$dbnavsc_res_list", "FULLNAME"), "127.0.0.1!file:/etc/hosts");
  xmodprop(xaddelem(get_list_struct("$dbnavsc_res_list", 0)), "FULLNAME", "127.0.0.1!file:/data");
  // The tree asks whether to leave without keeping the selection.
  answer_next();
  send_msg(GM_ABORT, nullptr, name_to_object("dbnavsc_win", 0), 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("dbnavsc_win"); }));
  EXPECT_EQ(list_column("$strst_list", "FULLNAME"), "127.0.0.1!file:/etc/hosts");
  EXPECT_EQ(list_prop("$strst_list", "START_BKID"), "");

  // The range: position 1 is the last backup of the server's list, the end the first.
  open_navigator(2);
  EXPECT_NE(last_listing().find("START_BKID=\"5\""), std::string::npos) << last_listing();
  EXPECT_NE(last_listing().find("END_BKID=\"6\""), std::string::npos) << last_listing();
  EXPECT_NE(std::string(get_zonecont("dbnavsc_zl1")).find(", (savepack: home)"), std::string::npos)
      << get_zonecont("dbnavsc_zl1");
  // Down to the file: its version date and listing line shown as it is browsed.
  type_into("dbnavsc_nav1_wnd", {XK_Return});
  ASSERT_TRUE(run_until([] { return list_column("dbnavsc_nav_list", "NOM") == "file"; }));
  type_into("dbnavsc_nav1_wnd", {XK_Return});
  ASSERT_TRUE(run_until([] { return list_column("dbnavsc_nav_list", "NOM") == "data,etc"; }));
  type_into("dbnavsc_nav1_wnd", {XK_d, XK_Return});
  ASSERT_TRUE(run_until([] { return list_column("dbnavsc_nav_list", "NOM") == "a.txt,logs" && shown("dbnavsc_zl4"); }))
      << last_listing();
  // The stand-in has no such local file: a plain file of size 0.
  EXPECT_EQ(std::string(get_zonecont("dbnavsc_zl4")).rfind("-rw-r--r-- 0/0 0 ", 0), 0u) << get_zonecont("dbnavsc_zl4");
  EXPECT_TRUE(shown("dbnavsc_zl5"));
  const std::string newest_date = get_zonecont("dbnavsc_zl5");
  // Selected (the space moves on to the next item: back to it), then its older
  // version chosen in the element history.
  type_into("dbnavsc_nav1_wnd", {XK_space, XK_Left});
  ASSERT_TRUE(run_until([] {
    return list_column("$dbnavsc_res_list", "FULLNAME").find("127.0.0.1!file:/data/a.txt") != std::string::npos;
  })) << list_column("$dbnavsc_res_list", "FULLNAME");
  ASSERT_EQ(dbnavsc_cpt_info(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(wait_sent("CPT_LIST_ONE", 1));
  EXPECT_NE(sent("CPT_LIST_ONE")[0].find("T:\"127.0.0.1!file:/data/a.txt\""), std::string::npos)
      << sent("CPT_LIST_ONE")[0];
  ASSERT_TRUE(run_until([] { return shown("cpt_cptwin") && list_column("cpt_cptlst", "BKSID") == "6,5"; }))
      << list_column("cpt_cptlst", "BKSID");
  settle();
  type_into("cpt_sel1", {XK_Down});
  ASSERT_TRUE(run_until([] {
    plist_elem *cur = sellist_getcurelem("cpt_sel1");
    char **id = cur ? xgetprop(cur, "BKSID") : nullptr;
    return id && *id && std::string(*id) == "5";
  }));
  send_msg(GM_OK, nullptr, name_to_object("cpt_cptwin", 0), 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("cpt_cptwin") && shown("dbnavsc_zl5"); }));
  plist_elem *chosen = xlefind(get_list_struct("$dbnavsc_res_list", 0), "127.0.0.1!file:/data/a.txt", "FULLNAME");
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(*xgetprop(chosen, "BKSID"), "5");
  ASSERT_TRUE(run_until([&] { return std::string(get_zonecont("dbnavsc_zl5")) != newest_date; }))
      << get_zonecont("dbnavsc_zl5");

  // Done: the paths and the range replace those of the restore.
  send_msg(GM_OK, nullptr, name_to_object("dbnavsc_win", 0), 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("dbnavsc_win"); }));
  // (The start-restore screen's view keeps its paths in name order.)
  EXPECT_EQ(list_column("$strst_list", "FULLNAME"), "127.0.0.1!file:/data/a.txt,127.0.0.1!file:/etc/hosts");
  EXPECT_EQ(list_column("$strst_list", "BKSID"), "5,-");
  EXPECT_EQ(list_prop("$strst_list", "START_BKID"), "5");
  EXPECT_EQ(list_prop("$strst_list", "END_BKID"), "6");
  // The restore asks the tapes of the browsed file as the tree named it.
  send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
  ASSERT_TRUE(wait_sent("OKURST_LIST_TAPE", 1));
  EXPECT_NE(sent("OKURST_LIST_TAPE")[0].find("FULLNAME=\"127.0.0.1!file:/data/a.txt\""), std::string::npos)
      << sent("OKURST_LIST_TAPE")[0];
  ASSERT_TRUE(run_until([] { return shown("rstape_win") && list_column("rstape_sel1_lst", "TPID") == "1"; }))
      << list_column("rstape_sel1_lst", "TPID");
  settle();
}

TEST_F(Browsing, TheSearchAddsWhatItFindsToTheRestoreOnce) {
  start();
  ASSERT_EQ(start_strst(), -1);
  ASSERT_TRUE(run_until([] { return shown("strst_win"); }));
  xmodprop(xaddelem(get_list_struct("$strst_list", 0)), "FULLNAME", "127.0.0.1!file:/data/a.txt");
  ASSERT_EQ(strst_search(), -1);
  ASSERT_TRUE(run_until([] { return shown("rstfilt_win"); }));
  gui_object *search = name_to_object("rstfilt_win", 0);
  set_state("rstfilt_bcontain", 1);
  set_zonecont("rstfilt_zcontain", ".");
  // Without a start path nothing is sent and the window stays.
  send_msg(GM_OK, nullptr, search, 0, 0);
  settle();
  EXPECT_TRUE(sent("NAV_LIST_REGEXP").empty());
  EXPECT_TRUE(shown("rstfilt_win"));
  // A refusal only shows its message.
  set_zonecont("rstfilt_pathname", "127.0.0.1:/data");
  locked("NAV_LIST_REGEXP", 1, 3);
  send_msg(GM_OK, nullptr, search, 0, 0);
  ASSERT_TRUE(wait_sent("NAV_LIST_REGEXP", 1));
  ASSERT_TRUE(run_until([] { return list_column("rstfilhst_histolst", "NOM") != "" || xnbrnodes(get_list_struct("rstfilhst_histolst", 0)) > 0; }));
  EXPECT_EQ(list_column("$strst_list", "FULLNAME"), "127.0.0.1!file:/data/a.txt");
  // The search itself: the host path with "!file", the paths to restore lent. While
  // it is pending the start-restore screen's OK does nothing.
  send_msg(GM_OK, nullptr, search, 0, 0);
  EXPECT_TRUE(rstfilt_search_pending());
  send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
  EXPECT_NE(name_to_object("strst_win", 0), nullptr);
  ASSERT_TRUE(wait_sent("NAV_LIST_REGEXP", 2));
  const std::string line = sent("NAV_LIST_REGEXP")[1];
  EXPECT_EQ(line.rfind("OKUTRANS NAV_LIST_REGEXP v2 T:\"", 0), 0u) << line;
  EXPECT_NE(line.find("T:\"127.0.0.1!file:/data\" L:{"), std::string::npos) << line;
  EXPECT_NE(line.find("FULLNAME=\"127.0.0.1!file:/data/a.txt\""), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 4), "-> 0") << line;
  // Found: a.txt (already there) and b.log, which is added with its date.
  ASSERT_TRUE(run_until([] { return xnbrnodes(get_list_struct("rstfilt_sel1_lst", 0)) == 2; }));
  EXPECT_EQ(list_column("rstfilt_sel1_lst", "FULLNAME"), "127.0.0.1!file:/data/a.txt,127.0.0.1!file:/data/logs/b.log");
  plist *paths = get_list_struct("$strst_list", 0);
  EXPECT_EQ(xnbrnodes(paths), 2) << list_column("$strst_list", "FULLNAME");
  plist_elem *added = xlefind(paths, "127.0.0.1!file:/data/logs/b.log", "FULLNAME");
  ASSERT_NE(added, nullptr) << list_column("$strst_list", "FULLNAME");
  EXPECT_NE(xgetprop(added, "DISP_BKDATE"), nullptr);
  EXPECT_NE(xgetprop(added, "DISP_LS"), nullptr);
  EXPECT_TRUE(sent("OKURST_LIST_TAPE").empty());
  // Once the search has ended, the OK goes on to the tapes.
  ASSERT_TRUE(run_until([] { return !rstfilt_search_pending(); }));
  send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
  ASSERT_TRUE(wait_sent("OKURST_LIST_TAPE", 1));
  settle();
}

TEST_F(Browsing, TheSearchFromTheNavigatorAddsToItsResultsAndRereadsTheTree) {
  start();
  ASSERT_EQ(start_dbnavsc(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(run_until([] { return shown("dbnavsc_win"); }));
  ASSERT_TRUE(wait_sent("BKP_LIST_SOME", 1));
  ASSERT_TRUE(run_until([] { return list_column("dbnavsc_nav_list", "NOM") == "127.0.0.1"; }));
  settle();
  ASSERT_EQ(stree_go_path("dbnavsc_nav1", "127.0.0.1!file:/data"), -1);
  ASSERT_TRUE(run_until([] { return list_column("dbnavsc_nav_list", "NOM") == "a.txt,logs"; }));
  // The directory browsed is where the search starts.
  type_into("dbnavsc_nav1_wnd", {XK_l});
  settle();
  ASSERT_EQ(dbnavsc_cpt_search(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(run_until([] { return shown("rstfilt_win"); }));
  ASSERT_TRUE(run_until([] { return std::string(get_zonecont("rstfilt_pathname")) == "127.0.0.1!file:/data/logs"; }))
      << get_zonecont("rstfilt_pathname");
  set_state("rstfilt_bfinish", 1);
  set_zonecont("rstfilt_zfinish", "log");
  const size_t listings = sent("OKUNAV_LIST").size();
  send_msg(GM_OK, nullptr, name_to_object("rstfilt_win", 0), 0, 0);
  ASSERT_TRUE(wait_sent("NAV_LIST_REGEXP", 1));
  EXPECT_EQ(sent("NAV_LIST_REGEXP")[0].rfind("OKUTRANS NAV_LIST_REGEXP v2 T:\"log$\" T:\"127.0.0.1!file:/data/logs\" L:{", 0), 0u)
      << sent("NAV_LIST_REGEXP")[0];
  ASSERT_TRUE(run_until([] { return list_column("$dbnavsc_res_list", "FULLNAME") == "127.0.0.1!file:/data/logs/b.log"; }))
      << list_column("$dbnavsc_res_list", "FULLNAME");
  // The navigator's tree is read again.
  ASSERT_TRUE(run_until([&] { return sent("OKUNAV_LIST").size() > listings; }));
  settle();
}

}  // namespace
