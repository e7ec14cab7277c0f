// The savepack options: without X, the shown values of an absent option stored as
// shown (the retries excepted) and the run flags of the commands;
// then against the stand-in, both windows saving the whole savepack, the command
// rule refusing OK, moving to another savepack from the window's own list, the
// windows without the right to modify or without a savepack, the filter wizard,
// and which window a change of the list closes.
#include "console/config/savepack_options.h"

#include <map>

#include "console/config/savepacks.h"
#include "console/config/tests/savepack_fixture.h"
#include "console/media/media_screen.h"
#include "guikit/gbutton.h"
#include "guikit/gzone.h"

namespace {
using namespace spk;

// The list-level properties in order, "NAME=value;".
std::string props(plist *l) {
  std::string s;
  for (plist_prop *p = l ? l->props : nullptr; p; p = p->next) s += std::string(p->name) + "=" + (p->value ? p->value : "") + ";";
  return s;
}

// What the zones and boxes hold for the store functions.
std::map<std::string, std::string> zones;
std::map<std::string, int> boxes;
const char *zone_of(const char *name) {
  auto it = zones.find(name);
  return it == zones.end() || it->second.empty() ? nullptr : it->second.c_str();
}
int box_of(const char *name) {
  auto it = boxes.find(name);
  return it == boxes.end() ? 2 : it->second;
}

TEST(SavepackOptionValues, ShownValuesOfAbsentOptionsAreStored) {
  plist *spk = newlist();
  xlmodprop(spk, "NAME", "bare");
  zones.clear();
  boxes.clear();
  for (const spk_option &o : spkopt_zones) zones[o.zone] = spk_option_shown(spk, o);
  for (const spk_option &o : spkadvopt_zones) zones[o.zone] = spk_option_shown(spk, o);
  EXPECT_EQ(zones["spkopt_xzcomp"], "ANY_COMPRESS");
  EXPECT_EQ(zones["spkopt_xzcryp"], "NO_CRYPT");
  EXPECT_EQ(zones["spkadvopt_xzretry"], "DEFAULT");
  spkopt_store(spk, zone_of, box_of);
  spkadvopt_store(spk, zone_of);
  // New properties go in front of the others.
  EXPECT_EQ(props(spk),
            "u_posixacl=0;u_ratim=0;s_allowedfs=NORMAL_FS;FOLLOWFS=1;s_folln=0;s_cryp=NO_CRYPT;s_cpres=ANY_COMPRESS;"
            "NAME=bare;");

  // Present values are shown as they are; emptied zones remove them, "DEFAULT"
  // only removes the retries.
  plist *set = newlist();
  for (const char *p : {"s_cpres", "s_cryp", "COMMENT", "MAX_RETRY", "s_fltr", "s_allowedfs"}) xlmodprop(set, p, "x");
  for (const spk_option &o : spkopt_zones) EXPECT_STREQ(spk_option_shown(set, o), "x") << o.prop;
  zones = {{"spkadvopt_xzretry", "DEFAULT"}, {"spkadvopt_zlfind", ""}, {"spkadvopt_xzfs", "DEFAULT"}};
  spkadvopt_store(set, zone_of);
  EXPECT_EQ(props(set), "s_allowedfs=DEFAULT;COMMENT=x;s_cryp=x;s_cpres=x;");
  zones = {{"spkadvopt_xzretry", "3"}};
  spkadvopt_store(set, zone_of);
  EXPECT_EQ(list_text(set, "MAX_RETRY"), std::string("3"));
  freelist(set);
  freelist(spk);
}

TEST(SavepackOptionValues, RunFlagOnlyWithACommandAndTheBoxOn) {
  struct Case {
    const char *command;
    int box;
    const char *after;  // the savepack's properties after the save
  };
  const Case cases[] = {
      {"srv:/bin/x", 1, "DO_CMD_AFTER=OUI;CMD_AFTER=srv:/bin/x;DO_CMD_BEFORE=OUI;CMD_BEFORE=srv:/bin/x;"},
      {"srv:/bin/x", 2, "CMD_AFTER=srv:/bin/x;CMD_BEFORE=srv:/bin/x;"},
      {"", 1, ""},
      {"", 2, ""},
  };
  for (const Case &c : cases) {
    // The savepack had both commands with their run flags.
    plist *spk = newlist();
    for (const char *p : {"CMD_BEFORE", "DO_CMD_BEFORE", "CMD_AFTER", "DO_CMD_AFTER"})
      xlmodprop(spk, p, p[0] == 'D' ? "OUI" : "old:/bin/x");
    zones = {{"spkopt_zl2", c.command}, {"spkopt_zl3", c.command}, {"spkopt_xzcomp", "NO_COMPRESS"}};
    boxes = {{"spkopt_cb1", c.box}, {"spkopt_cb2", c.box}};
    spkopt_store(spk, zone_of, box_of);
    EXPECT_EQ(props(spk), "s_cpres=NO_COMPRESS;" + std::string(c.after)) << c.command << " " << c.box;
    freelist(spk);
  }
}

class SavepackOptions : public configtest::SavepackScreens {
 protected:
  // The list shown, demo-spk loaded, then its options opened by activating it in the
  // list; the window's own load done.
  void open_options() {
    login();
    open_list();
    choose("demo-spk");
    send_msg(GM_SELLIST_ACTIVATE, name_to_object("spk_sel1", 0), name_to_object("spk_win", 0), 0, 0);
    ASSERT_TRUE(run_until([] { return shown("spkopt_win"); }));
    ASSERT_TRUE(wait_lines("SK_LIST_ONE", 2)) << requests();
    ASSERT_TRUE(run_until([] { return !std::strcmp(calling_prefix, "spkopt_") && zone("spkopt_xzcomp") == "LZ1_COMPRESS"; }));
    settle(200);
  }
  void click(const char *button) {
    gui_object *b = name_to_object(button, 0);
    ASSERT_TRUE(b && b->window) << button;
    XSync(global_rootid->display, False);
    xtest::move_into(input_, b->window, 3, 3);
    xtest::click(input_, 1);
  }
  bool wait_log(const std::string &text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (console_log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      settle(50);
    }
    return true;
  }
  // What the window's OK button does: the zones validated, then GM_OK.
  void ok(const char *window) {
    const std::string button = std::string(window, std::strlen(window) - 3) + "ok";
    upost_msg(GM_VALIDATE, button.c_str(), window, 0, 0);
  }
  static bool sensitive_now(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o && is_sensitive(o);
  }
};

TEST_F(SavepackOptions, ChangedAndOkSendsTheWholeSavepack) {
  open_options();
  EXPECT_EQ(cut_off("spkopt_win"), "");
  EXPECT_EQ(zone("spkopt_xzcryp"), "NO_CRYPT");
  EXPECT_EQ(get_state("spkopt_cb1"), 2);
  set_zonecont("spkopt_zl2", "127.0.0.1:/bin/pre");
  set_zonecont("spkopt_zl3", "127.0.0.1:/bin/post");
  set_zonecont("spkopt_zl1", "nightly");
  // The box through the pointer; OK validates the zones and saves.
  click("spkopt_cb1");
  ASSERT_TRUE(run_until([] { return get_state("spkopt_cb1") == 1; }));
  ok("spkopt_win");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  EXPECT_EQ(last_line("SK_MODIFY"),
            "OKUTRANS SK_MODIFY v2 L:{SKID=\"1\" NAME=\"demo-spk\" s_cpres=\"LZ1_COMPRESS\" X_SERVER_ONLY=\"kept\" "
            "CMD_BEFORE=\"127.0.0.1:/bin/pre\" DO_CMD_BEFORE=\"OUI\" CMD_AFTER=\"127.0.0.1:/bin/post\" "
            "s_cryp=\"NO_CRYPT\" COMMENT=\"nightly\"|[FULLNAME=\"127.0.0.1:/data\"] [SKID=\"2\" FULLNAME=\"other-spk\"] "
            "[FAMILY=\"3\" FULLNAME=\"127.0.0.1:/etc\"]} -> 0");
  EXPECT_FALSE(shown("spkopt_win"));
  // Loaded again: the current savepack is the server's, with the change.
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 3)) << requests();
  ASSERT_TRUE(run_until([] { return !spkname_modified[0] && list_text(pcurrentinfo, "COMMENT"); }));
  EXPECT_STREQ(list_text(pcurrentinfo, "DO_CMD_BEFORE"), "OUI");
  EXPECT_EQ(list_text(pcurrentinfo, "DO_CMD_AFTER"), nullptr);
}

TEST_F(SavepackOptions, CommandRuleRefusesOkAndAbortSendsNothing) {
  open_options();
  set_zonecont("spkopt_zl2", "pre");
  ok("spkopt_win");
  // The refusal on the information panel, which the console's log records.
  ASSERT_TRUE(wait_log("The command is not valid")) << console_log();
  settle(300);
  EXPECT_TRUE(shown("spkopt_win"));
  upost_msg(GM_ABORT, "spkopt_win", "spkopt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spkopt_win"); }));
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);
  EXPECT_EQ(list_text(pcurrentinfo, "CMD_BEFORE"), nullptr);
}

TEST_F(SavepackOptions, AdvancedDefaultsStoredWizardAndOkAnsweredAfterClosing) {
  open_options();
  open("spkadvopt_win");
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 3)) << requests();
  ASSERT_TRUE(run_until([] { return !std::strcmp(calling_prefix, "spkadvopt_"); }));
  settle(200);
  EXPECT_EQ(cut_off("spkadvopt_win"), "");
  EXPECT_EQ(zone("spkadvopt_xzretry"), "DEFAULT");
  // Shown as words, given back as the stored values.
  EXPECT_EQ(zone("spkadvopt_xzfolfs"), "1");
  EXPECT_EQ(std::string(as_zone(name_to_object("spkadvopt_xzfolfs", 0))->text), "Yes");
  set_zonecont("spkadvopt_zlireg", "*.c");
  // The exclude button's wizard writes its expression into the exclude zone.
  send_msg(GM_BUTTON, name_to_object("spkadvopt_bexcl", 0), name_to_object("spkadvopt_win", 0), BUTTON_UP,
           reinterpret_cast<intptr_t>("spkadvopt_bexcl"));
  ASSERT_TRUE(run_until([] { return shown("filter_win"); }));
  set_zonecont("filter_zcontain", "core");
  set_state("filter_bcontain", 1);
  send_msg(GM_OK, nullptr, name_to_object("filter_win", 0), 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("filter_win"); }));
  EXPECT_EQ(zone("spkadvopt_zlereg"), "/[^/]*core[^/]*$");
  gui_object *win = name_to_object("spkadvopt_win", 0);
  EXPECT_EQ(spkadvopt_proc(win, GM_OK, win, win, 0, 0), 0);
  EXPECT_FALSE(shown("spkadvopt_win"));
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  EXPECT_EQ(last_line("SK_MODIFY"),
            "OKUTRANS SK_MODIFY v2 L:{SKID=\"1\" NAME=\"demo-spk\" s_cpres=\"LZ1_COMPRESS\" X_SERVER_ONLY=\"kept\" "
            "s_folln=\"0\" FOLLOWFS=\"1\" s_allowedfs=\"NORMAL_FS\" u_ratim=\"0\" u_posixacl=\"0\" s_rexi=\"*.c\" "
            "s_rexe=\"/[^/]*core[^/]*$\"|"
            "[FULLNAME=\"127.0.0.1:/data\"] [SKID=\"2\" FULLNAME=\"other-spk\"] "
            "[FAMILY=\"3\" FULLNAME=\"127.0.0.1:/etc\"]} -> 0");

  // A change of the savepack list closes the advanced window only.
  EXPECT_TRUE(shown("spkopt_win"));
  open("spkadvopt_win");
  for (const char *w : {"spkopt_win", "spkadvopt_win"}) upost_msg(GM_MASTER_HAS_CHANGED, w, w, 4, 0);
  ASSERT_TRUE(run_until([] { return !shown("spkadvopt_win"); }));
  settle(200);
  EXPECT_TRUE(shown("spkopt_win"));
}

TEST_F(SavepackOptions, AnotherSavepackFromTheWindowsListRefillsIt) {
  open_options();
  set_zonecont("spkopt_zl1", "dropped");
  plist_elem *other = xlefind(get_list_struct("spklist", 0), "other-spk", "NAME");
  ASSERT_NE(other, nullptr);
  sellist_setcurelem("spkopt_sel1", other);
  ASSERT_TRUE(wait_lines("SK_LIST_ONE v2 T:\"2\"", 1)) << requests();
  ASSERT_TRUE(run_until([] { return zone("spkopt_xzcomp") == "ANY_COMPRESS"; }));
  EXPECT_STREQ(curspkname, "other-spk");
  EXPECT_EQ(sellist_getcurelem("spk_sel1"), other);
  EXPECT_EQ(zone("spkopt_zl1"), "");
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);
}

TEST_F(SavepackOptions, WithoutTheRightNothingIsSent) {
  open_options();
  upost_msg(GM_ABORT, "spkopt_win", "spkopt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spkopt_win"); }));
  sk_modify = false;
  open("spkopt_win");
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 3)) << requests();
  settle(200);
  for (const char *z : {"spkopt_xzcomp", "spkopt_xzcryp", "spkopt_zl1", "spkopt_zl2", "spkopt_zl3", "spkopt_cb1",
                        "spkopt_cb2"})
    EXPECT_FALSE(sensitive_now(z)) << z;
  set_zonecont("spkopt_zl1", "local only");
  upost_msg(GM_OK, "spkopt_win", "spkopt_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("spkopt_win"); }));
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 0u);
  EXPECT_EQ(spkname_modified[0], '\0');
}

TEST_F(SavepackOptions, WithoutACurrentSavepackTheWindowsCloseAtOnce) {
  // Opened before any savepack was loaded.
  login();
  ASSERT_EQ(pcurrentinfo, nullptr);
  for (const char *w : {"spkopt_win", "spkadvopt_win"}) {
    ASSERT_EQ(open_screen(w, nullptr, 1), -1) << w;
    ASSERT_TRUE(run_until([w] {
      gui_object *o = name_to_object(w, 0);
      return o && !(o->flags & OBJ_SHOWN);
    })) << w;
  }
  settle(200);
  EXPECT_EQ(lines_with("SK_LIST_ONE"), 0u);
}
// Two windows' changes in quick succession: the second, made while the first save
// runs, is sent once that save ends (loading the savepack after the first save alone
// would drop it).
TEST_F(SavepackOptions, AChangeMadeWhileASaveRunsIsSentAfterIt) {
  open_options();
  faults({pair("FAULT", "HOLD") + pair("NAME", "SK_MODIFY") + pair("MS", "3000")});
  set_zonecont("spkopt_zl1", "first");
  ok("spkopt_win");
  ASSERT_TRUE(wait_lines("SK_MODIFY", 1)) << requests();
  open("spkadvopt_win");
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 3)) << requests();
  ASSERT_TRUE(run_until([] { return zone("spkadvopt_xzretry") == "DEFAULT" && list_text(pcurrentinfo, "COMMENT"); }));
  set_zonecont("spkadvopt_xzretry", "4");
  ok("spkadvopt_win");
  ASSERT_TRUE(run_until([] { return !shown("spkadvopt_win"); }));
  EXPECT_EQ(lines_with("SK_MODIFY"), 1u);
  ASSERT_TRUE(wait_lines("SK_MODIFY", 2)) << requests();
  const std::string second = last_line("SK_MODIFY");
  EXPECT_NE(second.find("COMMENT=\"first\""), std::string::npos) << second;
  EXPECT_NE(second.find("MAX_RETRY=\"4\""), std::string::npos) << second;
  ASSERT_TRUE(wait_lines("SK_LIST_ONE", 4)) << requests();
  ASSERT_TRUE(run_until([] { return !spkname_modified[0] && list_text(pcurrentinfo, "MAX_RETRY"); }));
  EXPECT_STREQ(list_text(pcurrentinfo, "COMMENT"), "first");
  settle(300);
  EXPECT_EQ(lines_with("SK_MODIFY"), 2u);
  EXPECT_EQ(lines_with("SK_LIST_ONE"), 4u);
}

}  // namespace
