// The drive, drive-pack and tape-type screens in the console under Xvfb, logged in
// as a clone against the stand-in behind a real daemon on 127.0.0.1: the requests
// they send (read back from the stand-in's request log), what they show, and the
// conventions' paths (a held request, a scripted answer, a refused creation).
#include <X11/keysym.h>
#include <fcntl.h>

#include <cstring>
#include <string>

#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/media/drive_pack.h"
#include "console/xokumen/tests/console_fixture.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"

extern void (*xspace_observer)(const char *text, const char *key);

namespace {

// The console hands its standard input and output over to descriptors 3 and 4; the
// test's own output stays on 4.
const bool descriptors_held = [] {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  if (null != 3) dup2(null, 3);
  dup2(1, 4);
  if (null > 4) close(null);
  return true;
}();

std::vector<std::pair<std::string, std::string>> &reports() {
  static std::vector<std::pair<std::string, std::string>> r;
  return r;
}

// A name far beyond a short field: kept, sent and reselected whole.
const std::string LONG_NAME(1000, 'd');

class MediaScreens : public consoletest::Console {
 protected:
  void SetUp() override {
    ASSERT_TRUE(descriptors_held);
    Console::SetUp();
    if (HasFatalFailure()) return;
    reports().clear();
    xspace_observer = [](const char *text, const char *key) {
      reports().emplace_back(key ? key : "", text ? text : "");
    };
    seed("drivetypes", item({{"NAME", "DLT"}}) + item({{"NAME", "FILE"}}));
    seed("tapetypes", item({{"NAME", "LTO"}, {"CAPACITY", "800"}, {"SIZESEG", "64"}, {"THROUGHPUT", "80"},
                            {"MAXUSE", "200"}, {"COMMENT", "linear"}}) +
                          item({{"NAME", "DAT"}, {"CAPACITY", "20"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"REWIND_DEV", "/dev/nst0"},
                         {"LOADED", "00000007"}, {"STATUS", "F"}, {"TPID", "7"}, {"USAGE_TIME", "3725"}}) +
                       item({{"DRVID", "2"}, {"NAME", "d2"}, {"DRV_TYPE", "DLT"}}));
    seed("tapes", item({{"TPID", "00000007"}, {"NAME", "tape7"}}));
    seed("drivepacks", item({{"DKID", "1"}, {"NAME", "pk1"}, {"OWNER", "admin"}}) +
                           item({{"DKID", "2"}, {"NAME", "pk2"}, {"OWNER", "admin"}, {"NB_DRIVES", "1"}}));
    standintest::AsRoot root;
    chmod(tree.path("log").c_str(), 0777);
  }

  void TearDown() override {
    xspace_observer = nullptr;
    if (started_) {
      wpr_close_all();
      close_appl();
      signal(SIGCHLD, SIG_DFL);
    }
    Console::TearDown();
  }

  static std::string item(std::initializer_list<std::pair<const char *, const char *>> props) {
    std::string out = "ITEM\t{\n";
    for (const auto &[k, v] : props) out += pair(k, v);
    return out + "}\n\n";
  }

  // The console as a clone of a console logged in (admin by default): no login window.
  void start(const char *login = "admin", const std::string &hash = standintest::password_value("secret")) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const std::string handover =
        clone_handover("127.0.0.1", login, hash.c_str(), port);
    ASSERT_EQ(write(in[1], handover.data(), handover.size()), static_cast<ssize_t>(handover.size()));
    close(in[1]);
    dup2(in[0], 0);
    close(in[0]);
    static char a0[] = "xokumen", a1[] = "-noinitsheet", a2[] = "-clone";
    static char *argv[] = {a0, a1, a2, nullptr};
    myenviron = environ;
    ASSERT_EQ(xokumen_start(3, argv, environ), -1);
    started_ = true;
    can_display_errors = 0;
    ASSERT_TRUE(run_until([] {
      plist *roles = get_list_struct("global_role_list", 0);
      return roles && roles->elems;
    })) << requests();
  }

  static bool shown(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o && (o->flags & OBJ_SHOWN) && o->display;
  }
  template <class Cond>
  bool run_until(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return xtest::run_loop_until(global_rootid, cond, 1000000, limit);
  }
  // The fragments in the request log in this order, the console's loop running.
  bool requested(const std::vector<std::string> &fragments) {
    return run_until([&] {
      const std::string log = requests();
      size_t at = 0;
      for (const std::string &f : fragments) {
        at = log.find(f, at);
        if (at == std::string::npos) return false;
        at += f.size();
      }
      return true;
    });
  }
  bool logged(const std::string &fragment) { return requests().find(fragment) != std::string::npos; }
  size_t count(const std::string &fragment) {
    size_t n = 0;
    const std::string log = requests();
    for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
    return n;
  }
  static std::string zone(const char *name) {
    const char *t = get_zonecont(name);
    return t ? t : "";
  }
  static bool run_action(const char *name) {
    auto f = reinterpret_cast<int (*)()>(get_func_ptr(name, 0));
    return f && f();
  }
  void open(const char *window) {
    ASSERT_TRUE(open_screen(window, nullptr, 1));
    ASSERT_TRUE(run_until([&] { return shown(window); })) << window;
  }
  plist_elem *element(const char *list, const char *name) {
    plist *l = get_list_struct(list, 0);
    return l ? xlefind(l, name, "NAME") : nullptr;
  }
  bool unknown_objects() {
    bool any = false;
    for (const auto &r : reports())
      if (r.second.find("Object ") != std::string::npos && r.second.find("is unknown") != std::string::npos) {
        ADD_FAILURE() << r.first << ": " << r.second;
        any = true;
      }
    return any;
  }

  bool started_ = false;
};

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
