// The tape library and device auto-detection screens in the console under Xvfb,
// logged in as a clone against the stand-in behind a real daemon on 127.0.0.1: the
// requests they send (read back from the stand-in's request log) and what they show.
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>

#include <filesystem>

#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/media/drive.h"
#include "console/media/media_screen.h"
#include "console/media/xuilibrary_state.h"
#include "console/config/tests/screens_fixture.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gprogressbar.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "guikit/gask_dial.h"
#include "guikit/tests/gui_later.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {

using Props = std::initializer_list<std::pair<const char *, const char *>>;

class LibraryScreens : public configtest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    if (HasFatalFailure()) return;
    seed("libtypes", item({{"NAME", "DLT-LIB"}}) + item({{"NAME", "FILE"}}) +
                         item({{"NAME", "QUANTUM-DX100"}, {"VARIABLE_SLOTS", "3"}, {"VARIABLE_DRIVES", "2"}}) +
                         item({{"NAME", "QUANTUM-DX1000"}}));
    seed("libraries", item({{"LIBID", "1f"}, {"NAME", "lib1"}, {"LIB_TYPE", "DLT-LIB"}, {"REWIND_DEV", "/dev/ch0"}, {"NODE", "127.0.0.1"},
                            {"ARM_DEV", "/dev/ch0"}, {"NB_SLOTS", "3"}, {"NB_DRV", "2"}, {"START_PINGS", "0,0,1"},
                            {"STOP_PINGS", "2"}}) +
                          item({{"LIBID", "2"}, {"NAME", "lib2"}, {"LIB_TYPE", "FILE"}, {"REWIND_DEV", "/lib2"}, {"NB_DRV", "1"}}));
    seed("libraries.1f", item({{"SLOT", "1"}, {"CONTENT", "EMPTY"}, {"STATUS", "EMPTY"}}) +
                             item({{"SLOT", "2"}, {"CONTENT", "EMPTY"}, {"STATUS", "RESERVED"}}) +
                             item({{"SLOT", "3"}, {"CONTENT", "FULL"}, {"LABEL", "t3"}, {"VOLTAG", "V3"}}) +
                             item({{"IOE_NUM", "1"}, {"CONTENT", "EMPTY"}}) + item({{"DRV_NUM", "1"}}) +
                             item({{"DRV_NUM", "2"}}));
    seed("libraries.2", item({{"SLOT", "1"}, {"CONTENT", "EMPTY"}}));
    seed("tapes", item({{"TPID", "a"}, {"NAME", "demo-001"}, {"LIBID", "0"}}) +
                      item({{"TPID", "b"}, {"NAME", "demo-002"}}) +
                      item({{"TPID", "c"}, {"NAME", "demo-003"}, {"LIBID", "3A"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"REWIND_DEV", "/dev/nst0"}}) +
                       item({{"DRVID", "2"}, {"NAME", "d2"}, {"DRV_TYPE", "FILE"}, {"REWIND_DEV", "/f"}}) +
                       item({{"DRVID", "3"}, {"NAME", "d3"}, {"DRV_TYPE", "FILES"}, {"REWIND_DEV", "/g"}}));
    seed("bays", item({{"LIBID", "1f"}, {"DRV_NUM", "2"}, {"DRVID", "1"}}) +
                     item({{"LIBID", "2"}, {"DRV_NUM", "1"}, {"DRVID", "3"}}));
    seed("drivetypes", item({{"NAME", "DLT"}}) + item({{"NAME", "LTO"}}));
    seed("detected_drives", item({{"NAME", "/dev/nst5"}, {"VENDOR", "ACME"}, {"MODEL", "T9"}, {"OKU_SUGGEST", "DLT"},
                                  {"OKU_SUGGEST", "LTO"}}));
    seed("detected_libraries", item({{"NAME", "/dev/sg4"}, {"VENDOR", "ACME"}, {"MODEL", "C7"}}));
  }

  static std::string item(Props props) {
    std::string out = "ITEM\t{\n";
    for (const auto &[k, v] : props) out += pair(k, v);
    return out + "}\n\n";
  }

  void start() { login(); }
  template <class Cond>
  bool until(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return run_until(cond, limit);
  }
  bool logged(const std::string &fragment) { return requests().find(fragment) != std::string::npos; }
  bool appears(const std::string &fragment) {
    return until([&] { return logged(fragment); });
  }
  size_t count(const std::string &fragment) {
    size_t n = 0;
    const std::string log = requests();
    for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
    return n;
  }
  // The request log line holding the fragment.
  std::string line_of(const std::string &fragment) {
    const std::string log = requests();
    const size_t at = log.find(fragment);
    if (at == std::string::npos) return {};
    const size_t begin = log.rfind('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1, log.find('\n', at) - begin - 1);
  }
  static bool visible(const char *name) { return shown(name); }
  static bool sensitive_now(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o && (o->flags & OBJ_SENSITIVE);
  }
  static bool action(const char *name) {
    auto f = reinterpret_cast<int (*)()>(get_func_ptr(name, 0));
    return f && f();
  }
  static plist_elem *find(const char *list, const char *value, const char *prop = "NAME") {
    plist *l = get_list_struct(list, 0);
    return l ? xlefind(l, value, prop) : nullptr;
  }
  static std::string values(const char *list, const char *prop = "NAME") {
    std::string out;
    plist *l = get_list_struct(list, 0);
    for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
      char **v = xgetprop(e, prop);
      out += (v && *v ? *v : "?") + std::string("|");
    }
    return out;
  }
  // The library list with lib1 examined (its LIB_LIST_ONE and first LIB_PING answered).
  void examine_lib1() {
    // In a window of its own, as from the server window's menu: what it draws is on
    // the screen.
    ASSERT_EQ(open_screen("libmain_win", global_rootid->name, 1), -1);
    ASSERT_TRUE(until([] { return shown("libmain_win"); }));
    ASSERT_TRUE(until([] { return find("lib_lst", "lib1") != nullptr; })) << requests();
    // Showing its list selects the first library, lib1, and examines it; a selection
    // made by the test as well would examine it once more or not, as the first
    // examination happened to be over or not.
    ASSERT_TRUE(appears("LIB_PING v2 T:\"1f\" -> 0")) << requests();
    ASSERT_TRUE(until([] { return pcurrentinfo && !lib_pending(LK_EXAMINE) && !lib_pending(LK_PING); }));
    EXPECT_EQ(count("LIB_LIST_ONE v2 T:\"1f\""), 1u) << requests();
    EXPECT_EQ(sellist_getcurelem("libmain_sel1"), find("lib_lst", "lib1"));
  }
  // True when the lamp button's window holds a pixel of that colour.
  bool lamp_shows(std::uint32_t rgb) {
    gui_object *o = name_to_object("libmain_status", 0);
    if (!o || !o->window) return false;
    XSync(o->display, False);
    const xtest::Image img = xtest::grab(input_, o->window);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.at(x, y) == rgb) return true;
    return false;
  }
  static void deselect_all_named() {
    deselect_all("libsltopt_sltsel");
    deselect_all("libsltopt_tpsel");
  }
  static void select_elems(const char *list, std::initializer_list<const char *> values, const char *prop) {
    for (const char *v : values) xmodprop(find(list, v, prop), "SELECT", "1");
  }
};

TEST_F(LibraryScreens, ExaminationThenPingAndStartUntilTheLampIsOn) {
  start();
  examine_lib1();
  EXPECT_TRUE(logged("LIB_LIST_TYPE v2  -> 0") || logged("LIB_LIST_TYPE v2 -> 0")) << requests();
  const std::string log = requests();
  EXPECT_LT(log.find("LIB_LIST_ONE v2 T:\"1f\""), log.find("LIB_PING v2 T:\"1f\"")) << log;
  EXPECT_EQ(lib_is_on, 0);
  EXPECT_TRUE(until([] { return list_numelems("libshow_libtype_lst") == 4; }));
  EXPECT_TRUE(sensitive_now("libmain_status"));
  EXPECT_TRUE(until([&] { return lamp_shows(0x606060); })) << "no grey lamp";
  EXPECT_FALSE(lamp_shows(0x00C000));
  // Start: one ping at once, then one a second while it reports off: 0, 0, 1.
  ASSERT_TRUE(action("library_startstop"));
  ASSERT_TRUE(appears("LIB_START v2 T:\"1f\" -> 0")) << requests();
  ASSERT_TRUE(until([] { return lib_is_on == 1; }, std::chrono::seconds(30))) << requests();
  EXPECT_EQ(count("LIB_PING v2 T:\"1f\""), 4u) << requests();
  // The lamp drawn: the button shows the green of "led-on.rgb".
  EXPECT_TRUE(until([&] { return lamp_shows(0x00C000); })) << "no green lamp";
  // A stop that stays in state 2 keeps pinging every second.
  answer_next();
  ASSERT_TRUE(action("library_startstop"));
  ASSERT_TRUE(appears("LIB_STOP v2 T:\"1f\" -> 0")) << requests();
  ASSERT_TRUE(until([&] { return count("LIB_PING v2 T:\"1f\"") >= 11u; }, std::chrono::seconds(30))) << requests();
  EXPECT_EQ(lib_is_on, 2);
  // In state 2 the status button does nothing.
  EXPECT_FALSE(action("library_startstop"));
  // Closing removes timer 1: the pings stop.
  upost_msg(GM_OK, "libmain_win", "libmain_win", 0, 0);
  ASSERT_TRUE(until([] { return !visible("libmain_win") && !lib_pending(LK_PING); }));
  const size_t pings = count("LIB_PING v2");
  settle(2500);
  EXPECT_EQ(count("LIB_PING v2"), pings) << requests();
}

TEST_F(LibraryScreens, HeldExaminationSendsNothingMoreAndTheFirstAbortOnlyAbortsIt) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "LIB_LIST_ONE") + pair("MS", "4000")});
  start();
  open("libmain_win");
  ASSERT_TRUE(until([] { return find("lib_lst", "lib1") != nullptr; })) << requests();
  sellist_update("libmain_sel1", find("lib_lst", "lib1"));
  ASSERT_TRUE(until([] { return lib_pending(LK_EXAMINE); }));
  // The console waits in the router while the server holds the answer: the second
  // choice and the abort are queued behind the request.
  sellist_update("libmain_sel1", find("lib_lst", "lib2"));
  upost_msg(GM_ABORT, "libmain_win", "libmain_win", 0, 0);
  ASSERT_TRUE(until([] { return !lib_pending(LK_EXAMINE); }, std::chrono::seconds(30)));
  EXPECT_STREQ(lib_name, "lib1");
  EXPECT_STREQ(calling_prefix, "libmain_");
  settle(300);
  EXPECT_TRUE(visible("libmain_win"));
  upost_msg(GM_ABORT, "libmain_win", "libmain_win", 0, 0);
  ASSERT_TRUE(until([] { return !visible("libmain_win"); }));
  ASSERT_TRUE(appears("LIB_LIST_ONE v2 T:\"1f\"")) << requests();
  EXPECT_EQ(count("LIB_LIST_ONE"), 1u) << requests();
}

TEST_F(LibraryScreens, OptionsFollowTheTypeAndCreationCarriesTheNode) {
  start();
  examine_lib1();
  // Modification: nothing changed, nothing sent.
  upost_msg(GM_SELLIST_ACTIVATE, "libmain_sel1", "libmain_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("libshow_win") && zone("libshow_name") == "lib1"; })) << requests();
  EXPECT_EQ(zone("libshow_ctrldev"), "/dev/ch0");
  EXPECT_TRUE(visible("libshow_ctrldev"));
  EXPECT_FALSE(visible("libshow_nb_slots"));
  upost_msg(GM_OK, "libshow_win", "libshow_win", 0, 0);
  ASSERT_TRUE(until([] { return !visible("libshow_win"); }));
  EXPECT_EQ(count("LIB_MODIFY"), 0u);

  // Creation: "FILE" hides the control device, QUANTUM-DX100 offers 1, 2, 3.
  ASSERT_TRUE(action("library_create"));
  ASSERT_TRUE(until([] { return visible("libshow_win"); }));
  EXPECT_EQ(zone("libshow_libtype"), "DLT-LIB");
  EXPECT_EQ(zone("libshow_node"), "127.0.0.1");
  set_zonecont("libshow_libtype", "FILE");
  upost_msg(GM_XZINLIST_MODIFIED, "libshow_libtype", "libshow_win", 0, 0);
  ASSERT_TRUE(until([] { return !visible("libshow_ctrldev"); }));
  EXPECT_FALSE(visible("libshow_ctrldev_lab"));
  set_zonecont("libshow_libtype", "QUANTUM-DX1000");
  upost_msg(GM_XZINLIST_MODIFIED, "libshow_libtype", "libshow_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("libshow_ctrldev"); }));
  EXPECT_FALSE(visible("libshow_nb_slots")) << "a longer name is an ordinary type";
  set_zonecont("libshow_libtype", "QUANTUM-DX100");
  upost_msg(GM_XZINLIST_MODIFIED, "libshow_libtype", "libshow_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("libshow_nb_slots"); }));
  EXPECT_EQ(values("libshow_nbslots_lst", "NUM"), "1|2|3|");
  EXPECT_EQ(values("libshow_nbdrives_lst", "NUM"), "1|2|");
  set_zonecont("libshow_name", "lib3");
  set_zonecont("libshow_nb_slots", "2");
  set_zonecont("libshow_nb_drv", "1");
  upost_msg(GM_OK, "libshow_win", "libshow_win", 0, 0);
  ASSERT_TRUE(appears("LIB_CREATE v2 L:{")) << requests();
  const std::string line = line_of("LIB_CREATE v2");
  EXPECT_NE(line.find("OKULIB_NODE=\"127.0.0.1\""), std::string::npos) << line;
  EXPECT_NE(line.find("NB_SLOTS=\"2\""), std::string::npos) << line;
  EXPECT_EQ(line.find("COMMENT"), std::string::npos) << "empty zones are left out: " << line;
  ASSERT_TRUE(until([] { return find("lib_lst", "lib3") != nullptr; })) << requests();
}

TEST_F(LibraryScreens, SlotsStatusTapesAndLabels) {
  start();
  examine_lib1();
  open("libsltopt_win");
  ASSERT_TRUE(until([] { return list_numelems("libsltopt_slt_lst") == 3 && list_numelems("libsltopt_tp_lst") == 2; }))
      << requests() << values("libsltopt_slt_lst") << values("libsltopt_tp_lst", "TPID") << get_state("libsltopt_avtape");
  EXPECT_TRUE(logged("LIB_COMP_TAPE v2 T:\"1f\" -> 0"));
  // Available tapes: LIBID "0" and none offered, "3A" not.
  EXPECT_NE(find("libsltopt_tp_lst", "a", "TPID"), nullptr);
  EXPECT_EQ(find("libsltopt_tp_lst", "c", "TPID"), nullptr);
  // Each slot goes to the head of the shown list: the reverse of the answer's order.
  EXPECT_EQ(values("libsltopt_slt_lst"), "    1\tStandard\tEmpty|    2\tReserved\tEmpty|    3\tStandard\tt3|");

  // A status change with nothing selected acts on the current slot; CLEANING is sent as CLEAN.
  sellist_update("libsltopt_sltsel", find("libsltopt_slt_lst", "1", "SLOT"));
  settle(200);
  set_zonecont("libsltopt_spinstatus", "CLEANING");
  upost_msg(GM_SPIN_MODIFIED, "libsltopt_spinstatus", "libsltopt_spinstatus", 0, 0);
  ASSERT_TRUE(appears("LIB_MODIFY v2 L:{")) << requests();
  std::string line = line_of("LIB_MODIFY v2");
  EXPECT_NE(line.find("STATUS=\"CLEAN\""), std::string::npos) << line;
  EXPECT_NE(line.find("SLOT=\"1\""), std::string::npos) << line;
  EXPECT_EQ(line.find("SLOT=\"2\""), std::string::npos) << line;
  ASSERT_TRUE(until([] { return find("libsltopt_slt_lst", "    1\tCleaning\tEmpty") != nullptr; })) << requests();

  // Three slots and two tapes: two pairs, the first two slots in list order.
  deselect_all_named();
  select_elems("libsltopt_slt_lst", {"1", "2", "3"}, "SLOT");
  select_elems("libsltopt_tp_lst", {"a", "b"}, "TPID");
  ASSERT_TRUE(action("libsltopt_set_tape"));
  ASSERT_TRUE(appears("LIB_SET_TAPE v2 L:{")) << requests();
  line = line_of("LIB_SET_TAPE v2");
  EXPECT_NE(line.find("[SLOT=\"1\" TPID=\"a\"]"), std::string::npos) << line;
  EXPECT_NE(line.find("[SLOT=\"2\" TPID=\"b\"]"), std::string::npos) << line;
  EXPECT_EQ(line.find("SLOT=\"3\""), std::string::npos) << line;
  EXPECT_NE(line.find("LIBID=\"1f\""), std::string::npos) << line;
  ASSERT_TRUE(until([] { return find("libsltopt_slt_lst", "    2\tStandard\tdemo-002") != nullptr; })) << requests();

  // Labels of two slots: one progress vector each, the bar at 100%.
  deselect_all_named();
  select_elems("libsltopt_slt_lst", {"2", "3"}, "SLOT");
  ASSERT_TRUE(action("libsltopt_write_label"));
  ASSERT_TRUE(appears("LIB_WRITE_LABEL v2 L:{")) << requests();
  ASSERT_TRUE(until([] { return !lib_pending(LK_WRITE_LABEL); }));
  EXPECT_EQ(nb_labels, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(progressbar_get_fraction("libsltopt_pbar")), 1.0F);
  gui_progressbar *bar = name_to_pb("libsltopt_pbar");
  ASSERT_NE(bar, nullptr);
  EXPECT_STREQ(bar->text, "100%");
}

TEST_F(LibraryScreens, OkWhileAStatusChangeIsHeldLeavesTheSlotWindowOpen) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "LIB_MODIFY") + pair("MS", "3000")});
  start();
  examine_lib1();
  open("libsltopt_win");
  ASSERT_TRUE(until([] { return list_numelems("libsltopt_slt_lst") == 3; }));
  sellist_update("libsltopt_sltsel", find("libsltopt_slt_lst", "2", "SLOT"));
  ASSERT_TRUE(until([] { return zone("libsltopt_spinstatus") == "RESERVED"; }));
  set_zonecont("libsltopt_spinstatus", "STANDARD");
  // The OK is queued behind the change, before the server answers.
  upost_msg(GM_SPIN_MODIFIED, "libsltopt_spinstatus", "libsltopt_spinstatus", 0, 0);
  upost_msg(GM_OK, "libsltopt_win", "libsltopt_win", 0, 0);
  ASSERT_TRUE(until([] { return lib_pending(LK_SLT_MODIFY); }));
  ASSERT_TRUE(until([] { return !lib_pending(LK_SLT_MODIFY); })) << requests();
  EXPECT_TRUE(visible("libsltopt_win"));
  EXPECT_TRUE(logged("STATUS=\"STANDARD\"")) << requests();
}

TEST_F(LibraryScreens, TransfersSendTheHexIdAsANumber) {
  start();
  open("libmain_win");
  ASSERT_TRUE(until([] { return find("lib_lst", "lib2") != nullptr; })) << requests();
  settle(500);
  // A library without ports: the port list and its moves hidden, an import rings.
  sellist_update("libmain_sel1", find("lib_lst", "lib2"));
  ASSERT_TRUE(until([] { return pcurrentinfo && !lib_pending(LK_EXAMINE) && !lib_pending(LK_PING); }));
  open("libsltio_win");
  ASSERT_TRUE(until([] { return list_numelems("libsltio_slt_lst") == 1 && !lib_pending(LK_DRV_LIST); }))
      << requests() << values("libsltio_slt_lst");
  EXPECT_FALSE(visible("libsltio_iosel"));
  EXPECT_FALSE(visible("libsltio_bimport"));
  sellist_update("libsltio_sltsel", find("libsltio_slt_lst", "1", "SLOT"));
  EXPECT_FALSE(action("libsltio_import"));
  EXPECT_EQ(count("LIB_IMPORT"), 0u);
  upost_msg(GM_OK, "libsltio_win", "libsltio_win", 0, 0);
  ASSERT_TRUE(until([] { return !visible("libsltio_win"); }));

  sellist_update("libmain_sel1", find("lib_lst", "lib1"));
  ASSERT_TRUE(until([] { return list_text(pcurrentinfo, "LIBID") && !std::strcmp(list_text(pcurrentinfo, "LIBID"), "1f"); }));
  ASSERT_TRUE(until([] { return !lib_pending(LK_EXAMINE) && !lib_pending(LK_PING); }));
  open("libsltio_win");
  ASSERT_TRUE(until([] { return list_numelems("libsltio_slt_lst") == 3 && list_numelems("libsltio_drv_lst") == 1; }))
      << requests();
  EXPECT_TRUE(visible("libsltio_iosel"));
  EXPECT_EQ(values("libsltio_drv_lst"), "d1\tEmpty\t|");
  sellist_update("libsltio_sltsel", find("libsltio_slt_lst", "3", "SLOT"));
  // Load slot 3 into bay 2, then unload it into slot 1: the library and its drives re-read.
  sellist_update("libsltio_drvsel", find("libsltio_drv_lst", "2", "DRV_NUM"));
  const size_t drive_lists = count("LIB_LIST_DRIVE v2 T:\"1f\"");
  ASSERT_TRUE(action("libsltio_load"));
  ASSERT_TRUE(appears("LIB_LOAD v1 I:31 I:2 I:3")) << requests();
  ASSERT_TRUE(until([&] { return count("LIB_LIST_DRIVE v2 T:\"1f\"") > drive_lists; })) << requests();
  // The re-reads over (the drives' too): a re-read asked while one is pending is not sent.
  ASSERT_TRUE(until([] {
    return find("libsltio_slt_lst", "1", "SLOT") && !lib_pending(LK_EXAMINE) && !lib_pending(LK_DRV_LIST);
  }));
  sellist_update("libsltio_sltsel", find("libsltio_slt_lst", "1", "SLOT"));
  sellist_update("libsltio_drvsel", find("libsltio_drv_lst", "2", "DRV_NUM"));
  ASSERT_TRUE(action("libsltio_unload"));
  ASSERT_TRUE(appears("LIB_UNLOAD v1 I:31 I:2 I:1 -> 0")) << requests();
  const std::string log = requests();
  const size_t unload = log.find("LIB_UNLOAD v1");
  ASSERT_TRUE(until([&] {
    const std::string now = requests();
    return now.find("LIB_LIST_ONE v2 T:\"1f\"", unload) != std::string::npos &&
           now.find("LIB_LIST_DRIVE v2 T:\"1f\"", unload) != std::string::npos;
  })) << requests();
}

TEST_F(LibraryScreens, BaysAttachAndDetachGoToTheLibraryNode) {
  faults({pair("FAULT", "HOLD") + pair("NAME", "LIB_MOUNT_DRIVE") + pair("MS", "2000")});
  setenv("OKUXLOGLEVEL", "40", 1);
  start();
  examine_lib1();
  open("libdrvopt_win");
  ASSERT_TRUE(until([] { return list_numelems("libdrvopt_sel1_lst") == 2 && list_numelems("libdrvopt_comp_lst") > 0; }))
      << requests();
  EXPECT_EQ(values("libdrvopt_sel1_lst"), "  1" + std::string(20, ' ') + "No drive attached|  2" +
                                             std::string(20, ' ') + "d1|");
  // d3 sits in another library: not offered; d1 (this library) neither; d2 is.
  EXPECT_EQ(values("libdrvopt_comp_lst"), "d2|");
  sellist_update("libdrvopt_sel1", find("libdrvopt_sel1_lst", "1", "DRV_NUM"));
  ASSERT_TRUE(until([] { return sensitive_now("libdrvopt_bitem1"); }));
  EXPECT_FALSE(sensitive_now("libdrvopt_bitem2"));
  EXPECT_FALSE(sensitive_now("libdrvopt_clean"));
  sellist_update("libdrvopt_sel1", find("libdrvopt_sel1_lst", "2", "DRV_NUM"));
  ASSERT_TRUE(until([] { return sensitive_now("libdrvopt_bitem2"); }));
  EXPECT_TRUE(sensitive_now("libdrvopt_clean"));
  EXPECT_FALSE(sensitive_now("libdrvopt_bitem1"));

  // Attach d2 to bay 1; a second attach while it is held only rings.
  sellist_update("libdrvopt_sel1", find("libdrvopt_sel1_lst", "1", "DRV_NUM"));
  sellist_update("libdrvopt_sel2", find("libdrvopt_comp_lst", "d2"));
  ASSERT_TRUE(action("libdrvopt_attach"));
  EXPECT_FALSE(action("libdrvopt_attach"));
  ASSERT_TRUE(appears("LIB_MOUNT_DRIVE v2 T:\"2\" T:\"1\" T:\"1f\" -> 0")) << requests();
  EXPECT_EQ(count("LIB_MOUNT_DRIVE"), 1u);
  EXPECT_NE(console_log().find("Ringing the Bell (library attach already running)"), std::string::npos);
  ASSERT_TRUE(until([] { return find("libdrvopt_sel1_lst", ("  1" + std::string(20, ' ') + "d2").c_str()) != nullptr; }))
      << requests();
  // Detach d1 from bay 2, confirmed: its id and the library's, as texts.
  ASSERT_TRUE(until([] { return !lib_pending(LK_DRV_LIST) && !lib_pending(LK_COMP_DRV); }));
  sellist_update("libdrvopt_sel1", find("libdrvopt_sel1_lst", "2", "DRV_NUM"));
  answer_next();
  ASSERT_TRUE(action("libdrvopt_detach"));
  ASSERT_TRUE(appears("LIB_UNMOUNT_DRIVE v2 T:\"1\" T:\"1f\" -> 0")) << requests();
}

TEST_F(LibraryScreens, DetectionCreatesADriveFromASuggestionAndALibraryOfUnknownModel) {
  start();
  open("oto_win");
  ASSERT_TRUE(appears("DRV_LIST_ALL v2 I:0 -> 0")) << requests();
  ASSERT_TRUE(appears("LIB_LIST_ALL v2 I:0 -> 0")) << requests();
  ASSERT_TRUE(until([] { return list_numelems("oto_sel1_lst") == 3; })) << values("oto_sel1_lst");
  const std::string configured = values("oto_sel1_lst");
  EXPECT_EQ(configured.find("\tFILE\t"), std::string::npos) << configured;
  EXPECT_NE(configured.find("/g\tFILES\td3\t"), std::string::npos) << configured;
  ASSERT_TRUE(action("oto_detect"));
  ASSERT_TRUE(until([] { return list_numelems("oto_sel2_lst") == 2; })) << requests();
  EXPECT_TRUE(logged("DRV_AUTODETECT v1  -> 0") || logged("DRV_AUTODETECT v1 -> 0")) << requests();
  plist_elem *drive = find("oto_sel2_lst", "/dev/nst5", "DEVICE");
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(std::string(*xgetprop(drive, "NAME")), "/dev/nst5\t2 suggestions\tACME\tT9\tDrive");
  // Suggestion mode without a choice: both windows close, nothing opens.
  sellist_update("oto_sel2", drive);
  upost_msg(GM_OK, "oto_win", "oto_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("oto2_win") && list_numelems("oto2_sel1_lst") == 2; }));
  EXPECT_EQ(values("oto2_sel1_lst"), "DLT|LTO|");
  EXPECT_FALSE(visible("oto2_z2"));
  sellist_clearcurelem("oto2_sel1");
  upost_msg(GM_OK, "oto2_win", "oto2_win", 0, 0);
  ASSERT_TRUE(until([] { return !visible("oto2_win") && !visible("oto_win"); }));
  EXPECT_EQ(oto_to_creation, 0);
  EXPECT_FALSE(visible("drvmain_win"));

  // Again, choosing LTO: the drive window creates with that type and the device.
  open("oto_win");
  ASSERT_TRUE(action("oto_detect"));
  ASSERT_TRUE(until([] { return list_numelems("oto_sel2_lst") == 2; }));
  sellist_update("oto_sel2", find("oto_sel2_lst", "/dev/nst5", "DEVICE"));
  upost_msg(GM_OK, "oto_win", "oto_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("oto2_win") && list_numelems("oto2_sel1_lst") == 2; }));
  sellist_update("oto2_sel1", find("oto2_sel1_lst", "LTO"));
  upost_msg(GM_OK, "oto2_win", "oto2_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("drvexamine_win") && zone("drvexamine_rewind") == "/dev/nst5"; }))
      << requests();
  EXPECT_EQ(zone("drvexamine_drvtype"), "LTO");
  set_zonecont("drvexamine_name", "dnew");
  upost_msg(GM_OK, "drvexamine_win", "drvexamine_win", 0, 0);
  ASSERT_TRUE(appears("DRV_CREATE v2 L:{")) << requests();
  std::string line = line_of("DRV_CREATE v2");
  EXPECT_NE(line.find("DRV_TYPE=\"LTO\""), std::string::npos) << line;
  EXPECT_NE(line.find("REWIND_DEV=\"/dev/nst5\""), std::string::npos) << line;

  // The library of unknown model gets the first library type.
  open("oto_win");
  ASSERT_TRUE(action("oto_detect"));
  ASSERT_TRUE(until([] { return list_numelems("oto_sel2_lst") == 2; }));
  sellist_update("oto_sel2", find("oto_sel2_lst", "/dev/sg4", "DEVICE"));
  upost_msg(GM_OK, "oto_win", "oto_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("oto2_win") && zone("oto2_z2") == "Unknown model"; }));
  upost_msg(GM_OK, "oto2_win", "oto2_win", 0, 0);
  ASSERT_TRUE(until([] { return visible("libshow_win") && zone("libshow_ctrldev") == "/dev/sg4"; })) << requests();
  EXPECT_EQ(zone("libshow_libtype"), "DLT-LIB");
  set_zonecont("libshow_name", "detected");
  upost_msg(GM_OK, "libshow_win", "libshow_win", 0, 0);
  ASSERT_TRUE(appears("LIB_CREATE v2 L:{")) << requests();
  line = line_of("LIB_CREATE v2");
  EXPECT_NE(line.find("LIB_TYPE=\"DLT-LIB\""), std::string::npos) << line;
  EXPECT_NE(line.find("ARM_DEV=\"/dev/sg4\""), std::string::npos) << line;
}

}  // namespace

namespace {

// The main job's tour program against the same stand-in: detection, creation, start,
// a tape into a slot and its label, with its two screenshots.
// A FILE drive has no rewind device by design, and a drive may lack one: neither
// keeps the other devices, libraries included, out of the configured list. FILE
// devices get no line; the drive without rewind device gets one with that column empty.
TEST_F(LibraryScreens, DetectionListsTheConfiguredDevicesWhenADriveHasNoRewindDevice) {
  seed("drives", item({{"DRVID", "1"}, {"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"REWIND_DEV", "/dev/nst0"}}) +
                     item({{"DRVID", "2"}, {"NAME", "d2"}, {"DRV_TYPE", "FILE"}}) +
                     item({{"DRVID", "4"}, {"NAME", "d4"}, {"DRV_TYPE", "LTO"}}));
  start();
  open("oto_win");
  ASSERT_TRUE(appears("LIB_LIST_ALL v2 I:0 -> 0")) << requests();
  ASSERT_TRUE(until([] { return list_numelems("oto_sel1_lst") > 0; })) << values("oto_sel1_lst");
  const std::string drive = media_msg(215), library = media_msg(216);
  // The list keeps its lines in order: the empty rewind column first.
  EXPECT_EQ(values("oto_sel1_lst"),
            "\tLTO\td4\t" + drive + "|/dev/ch0\tDLT-LIB\tlib1\t" + library + "|/dev/nst0\tDLT\td1\t" + drive + "|");
}

TEST_F(LibraryScreens, TheToursProgramGoesFromTheDetectionToTheWrittenLabel) {
  seed("tapes", item({{"TPID", "d2"}, {"NAME", "demo-002"}}));
  // The log directory is the one every process of the test may write.
  const std::string shots = tree.path("log");
  EXPECT_EQ(run_tour(LIBRARY_TOUR_BIN, {shots, "127.0.0.1", "admin", "secret", std::to_string(port), "demo-002"}), 0)
      << requests();
  for (const char *fragment : {"DRV_AUTODETECT v1", "LIB_CREATE v2 L:{", "LIB_START v2 T:", "LIB_PING v2 T:",
                               "LIB_SET_TAPE v2 L:{", "LIB_WRITE_LABEL v2 L:{"})
    EXPECT_TRUE(logged(fragment)) << fragment << "\n" << requests();
  EXPECT_NE(line_of("LIB_CREATE v2").find("LIB_TYPE=\"DLT-LIB\""), std::string::npos) << requests();
  EXPECT_NE(line_of("LIB_SET_TAPE v2").find("TPID=\"d2\""), std::string::npos) << requests();
  for (const char *shot : {"/4-library-lamp-on.ppm", "/5-library-labels.ppm"})
    EXPECT_TRUE(std::filesystem::exists(shots + shot)) << shot;
}

}  // namespace
