// The alert screens against the stand-in: the categories sent (the current one
// when none is selected), the alert list's rows, the check opening the raised
// alerts, the editor's fill, apply and its two mended faults, and the users list.
#include "console/config/alerts.h"
#include "console/config/tests/screens_fixture.h"

namespace {

std::string item(std::initializer_list<std::pair<const char *, const char *>> pairs) {
  std::string s = "ITEM\t{\n";
  for (const auto &[n, v] : pairs) s += std::string("\t\"") + n + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

class Alerts : public configtest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    if (HasFatalFailure()) return;
    seed("alerts", item({{"ALID", "1"}, {"NAME", "pool low"}, {"ENABLE", "YES"}, {"TYPE", "POOL"},
                         {"DO_EMAIL", "YES"}, {"EMAIL", "ops@site"}, {"USER", "admin"}, {"RATE", "20"},
                         {"NB_TAPES", "3"}}) +
                       item({{"ALID", "2"}, {"NAME", "pool off"}, {"ENABLE", "NO"}, {"TYPE", "POOL"}}) +
                       item({{"ALID", "3"}, {"NAME", "library"}, {"ENABLE", "YES"}, {"TYPE", "LIB"},
                             {"CATEGORY", "POOL"}, {"DO_EMAIL", "NO"}}));
    seed("alerts.1", item({{"MSG", "Pool short of tapes"}, {"RAISED", "NO"}}));
  }

  // The editor on the alert of that name, once its answer has filled the zones.
  void edit(const char *name) {
    if (!shown("alertmain_win")) open("alertmain_win");
    open("alert_modify_win");
    ASSERT_TRUE(run_until([] { return names("alert_modify_sel1_lst").find("pool low") != std::string::npos; }));
    plist *l = get_list_struct("alert_modify_sel1_lst", 0);
    plist_elem *e = xlefind(l, name, "NAME");
    ASSERT_NE(e, nullptr) << name;
    const size_t before = lines_with("ALERT_LIST_ONE");
    ASSERT_EQ(sellist_setcurelem("alert_modify_sel1", e), -1);
    sellist_update("alert_modify_sel1", e);
    ASSERT_TRUE(wait_lines("ALERT_LIST_ONE", before + 1)) << requests();
    ASSERT_TRUE(run_until([&] { return zone("alert_modify_name") == name; }));
  }
  void ok_and_settle() {
    upost_msg(GM_OK, "alert_modify_win", "alert_modify_win", 0, 0);
    settle();
  }
};

TEST_F(Alerts, ListRowsCheckAndRaised) {
  login();
  open("alertmain_win");
  // The list shows its first category as the current one.
  ASSERT_TRUE(run_until([] { return sellist_getcurelem("alertmain_sel1") != nullptr; }));
  open("alert_list_win");
  // Nothing selected: the current category alone.
  ASSERT_TRUE(wait_lines("ALERT_LIST_ALL", 1)) << requests();
  EXPECT_EQ(last_line("ALERT_LIST_ALL"), "OKUTRANS ALERT_LIST_ALL v1 L:{|[NAME=\"POOL\"]} -> 0");
  ASSERT_TRUE(run_until([] { return !names("alert_list_alert_lst").empty(); }));
  EXPECT_EQ(names("alert_list_alert_lst"), "library\tEnabled\tLIB;pool off\tDisabled\tPOOL;pool low\tEnabled\tPOOL;");
  upost_msg(GM_OK, "alert_list_win", "alert_list_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("alert_list_win"); }));

  // A successful check opens the raised alerts, which ask with the INT4 1.
  ASSERT_EQ(alert_check(), -1);
  ASSERT_TRUE(wait_lines("ALERT_CHECK", 1)) << requests();
  EXPECT_EQ(last_line("ALERT_CHECK"), "OKUTRANS ALERT_CHECK v1 L:{|[NAME=\"POOL\"]} -> 0");
  ASSERT_TRUE(run_until([] { return shown("alert_raised_win"); }));
  ASSERT_TRUE(wait_lines("I:1", 1)) << requests();
  EXPECT_EQ(last_line("I:1"), "OKUTRANS ALERT_LIST_ALL v1 L:{|[NAME=\"POOL\"]} I:1 -> 0");
  ASSERT_TRUE(run_until([] { return names("alert_raised_sel1_lst") == "pool low;"; })) << names("alert_raised_sel1_lst");
  plist_elem *e = get_list_struct("alert_raised_sel1_lst", 0)->elems;
  sellist_setcurelem("alert_raised_sel1", e);
  sellist_update("alert_raised_sel1", e);
  ASSERT_TRUE(run_until([] { return names("alert_raised_alert_lst").find("Pool short of tapes (") == 0; }))
      << names("alert_raised_alert_lst");
}

TEST_F(Alerts, EditorFillApplyAndTheMends) {
  login();
  edit("pool low");
  EXPECT_EQ(zone("alert_modify_type"), "POOL");
  EXPECT_EQ(zone("alert_modify_tape"), "3");
  EXPECT_EQ(zone("alert_modify_percent"), "20");
  EXPECT_EQ(zone("alert_modify_emailaddr"), "ops@site");
  EXPECT_TRUE(shown("alert_modify_tape"));
  EXPECT_FALSE(shown("alert_modify_drvclean"));
  // OK without a change sends nothing.
  ok_and_settle();
  EXPECT_EQ(lines_with("ALERT_MODIFY"), 0u);
  // Clearing the address sends EMAIL empty; a second change while that request is
  // held is kept and sent by the OK after its end.
  faults({pair("FAULT", "HOLD") + pair("NAME", "ALERT_MODIFY") + pair("MS", "4000")});
  set_zonecont("alert_modify_emailaddr", "");
  upost_msg(GM_OK, "alert_modify_win", "alert_modify_win", 0, 0);
  ASSERT_TRUE(wait_lines("ALERT_MODIFY", 1)) << requests();
  const std::string first = last_line("ALERT_MODIFY");
  EXPECT_NE(first.find("EMAIL=\"\""), std::string::npos) << first;
  EXPECT_NE(first.find("NB_TAPES=\"3\""), std::string::npos) << first;
  set_zonecont("alert_modify_tape", "7");
  upost_msg(GM_OK, "alert_modify_win", "alert_modify_win", 0, 0);
  ASSERT_TRUE(run_until([] { return names("alertmainhst_histolst").find("modified") != std::string::npos; }))
      << names("alertmainhst_histolst");
  settle(300);
  EXPECT_EQ(lines_with("ALERT_MODIFY"), 1u);
  // This time through the window's OK button, which posts GM_VALIDATE.
  upost_msg(GM_VALIDATE, "alert_modify_ok", "alert_modify_win", 0, 0);
  ASSERT_TRUE(wait_lines("ALERT_MODIFY", 2)) << requests();
  EXPECT_NE(last_line("ALERT_MODIFY").find("NB_TAPES=\"7\""), std::string::npos) << requests();

  // After an alert of an unknown type, OK sends nothing, not the alert before.
  edit("library");
  ok_and_settle();
  EXPECT_EQ(lines_with("ALERT_MODIFY"), 2u) << requests();
  EXPECT_EQ(xlgetprop(s_current_modify_list, "ENABLE"), nullptr);
}

TEST_F(Alerts, ChoosingWhileTheListRunsSendsNothing) {
  login();
  open("alertmain_win");
  open("alert_modify_win");
  ASSERT_TRUE(run_until([] { return names("alert_modify_sel1_lst").find("pool low") != std::string::npos; }));
  // The first list's own choice answered first.
  ASSERT_TRUE(wait_lines("ALERT_LIST_ONE", 1)) << requests();
  ASSERT_TRUE(run_until([] { return !zone("alert_modify_name").empty(); }));
  settle(200);
  // A second list request held: choosing an alert meanwhile asks nothing.
  faults({pair("FAULT", "HOLD") + pair("NAME", "ALERT_LIST_ALL") + pair("MS", "5000")});
  const size_t lists = lines_with("ALERT_LIST_ALL");
  upost_msg(GM_INIT, "alert_modify_win", "alert_modify_win", 0, 0);
  ASSERT_TRUE(wait_lines("ALERT_LIST_ALL", lists + 1)) << requests();
  const size_t ones = lines_with("ALERT_LIST_ONE");
  plist_elem *e = xlefind(get_list_struct("alert_modify_sel1_lst", 0), "pool low", "NAME");
  ASSERT_NE(e, nullptr);
  sellist_update("alert_modify_sel1", e);
  settle(300);
  EXPECT_EQ(lines_with("ALERT_LIST_ONE"), ones) << requests();
}

TEST_F(Alerts, NoUserBringsUpTheError) {
  login();
  open("alert_modify_win");
  ASSERT_TRUE(run_until([&] { return lines_with("USR_LIST_ALL") > 0; })) << requests();
  ASSERT_TRUE(run_until([] { return get_list_struct("alert_modify_usrlist", 0)->elems != nullptr; }));
  EXPECT_FALSE(reported("ERR_NOUSR"));
  plist *none = newlist();
  send_msg(GM_MASTER_HAS_CHANGED, name_to_object("buffer_usr", 0), name_to_object("alert_modify_win", 0), 17,
           reinterpret_cast<intptr_t>(none));
  freelist(none);
  EXPECT_TRUE(reported("ERR_NOUSR"));
  for (const auto &r : configtest::reports())
    if (r.first == "ERR_NOUSR") {
      EXPECT_EQ(r.second, "No user is defined");
    }
}

}  // namespace
