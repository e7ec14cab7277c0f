// The periodic screens in the console against the stand-in: the list, the refused
// names and the whole creation (one PER_CREATE with its rule and level), its
// cancellation, the levels offered and removed, the general information sent only
// when changed and the re-run question, a level's configuration with its hidden
// zones, its checks and its free parameters kept (mend), the exception dates sent
// only when changed, and the calendar of scheduled runs with its marks and a day's
// runs, and the marks of a month set once per day and type.
#include <cstring>
#include <string>

#include "console/config/periodic_rules.h"
#include "console/config/periodics.h"
#include "console/config/tests/screens_fixture.h"
#include "guikit/gask_dial.h"
#include "guikit/glabel.h"
#include "guikit/tests/gui_later.h"
#include "guiwidgets/gcal.h"

namespace {

// One record in the text form that seed takes, so several can be joined with +. Names and values
// are put between quotes as they are, with no escaping, so they must hold no quote themselves.
std::string item(std::initializer_list<std::pair<const char *, const char *>> pairs) {
  std::string s = "ITEM\t{\n";
  for (const auto &[n, v] : pairs) s += std::string("\t\"") + n + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

// The month shown by the calendars when they open.
std::string this_month() {
  const time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  char buf[32];
  // The padding gives six digits, such as 202403, so a day and time can be appended to make a
  // run's TIME.
  std::snprintf(buf, sizeof buf, "%.4d%.2d", t.tm_year + 1900, t.tm_mon + 1);
  return buf;
}

class Periodics : public configtest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // tested here before seeding.
    if (HasFatalFailure()) return;
    seed("savepacks", item({{"SKID", "1"}, {"NAME", "demo-spk"}}) + item({{"SKID", "2"}, {"NAME", "other-spk"}}));
    seed("pools", item({{"PLID", "1"}, {"NAME", "scratch"}}) + item({{"PLID", "2"}, {"NAME", "weekly"}}));
    seed("drivepacks", item({{"DKID", "1"}, {"NAME", "dk1"}}));
    // "nightly" carries RAN_TODAY and LAST_DAY, which the re-run question needs; "single" has
    // neither and can be changed or removed without being asked about it.
    seed("periodics",
         item({{"PERID", "1"}, {"PRID", "1"}, {"NAME", "nightly"}, {"OWNER", "admin"}, {"DO_EMAIL", "1"},
               {"EMAIL_VERBO", "0"}, {"EMAIL_SEND", "0"}, {"BKP_ACTIVE", "ACTIVE"}, {"RAN_TODAY", "1"}, {"LAST_DAY", "20240305"}}) +
             item({{"PERID", "2"}, {"PRID", "2"}, {"NAME", "single"}, {"OWNER", "admin"}, {"DO_EMAIL", "0"},
                   {"BKP_ACTIVE", "ACTIVE"}}));
    seed("counters", item({{"NAME", "periodics"}, {"LAST", "2"}}));
    // Three levels for "nightly" and one for "single" give both ends of the add and remove
    // buttons. Level 1 is the fullest: a rule and start to read back, a retention, and two free
    // parameters that a change must not lose.
    seed("perlevels",
         item({{"PRID", "1"}, {"LEVEL", "1"}, {"NAME", "nightly"}, {"LSPK", "demo-spk"}, {"LTYPE", "ARCHIVE"},
               {"LPOOL", "weekly"}, {"L_BASE_NAME", "nightly"}, {"LVAL_NBU", "3"}, {"LVAL_UNITS", "W"},
               {"RRULE", "W1 MO *0"}, {"START_DATE", "20240101T220000"}, {"adv_param_alpha", "1"},
               {"adv_param_beta", "two"}, {"RAN_TODAY", "1"}, {"LAST_DAY", "20240305"}}) +
             item({{"PRID", "1"}, {"LEVEL", "2"}, {"NAME", "nightly"}, {"LTYPE", "TOTAL"}, {"RRULE", "D1 *0"}}) +
             item({{"PRID", "1"}, {"LEVEL", "3"}, {"NAME", "nightly"}, {"LTYPE", "INCREMENTAL"}}) +
             item({{"PRID", "2"}, {"LEVEL", "1"}, {"NAME", "single"}, {"LTYPE", "TOTAL"}}));
    // The exception dates of level 1 of periodic 1, in eight digits; their window shows them with
    // slashes.
    seed("perlevels.1.1", item({{"NAME", "20240310"}}) + item({{"NAME", "20240320"}}));
    const std::string m = this_month();
    // The pointers from c_str() belong to temporary strings. They stay valid because the
    // temporaries live until the end of the whole statement, after item has copied the texts. The
    // runs cover two types on the 5th, a type with no mark, a shortened one, and a run far outside
    // the months shown.
    seed("schedule", item({{"TIME", (m + "05T2200").c_str()}, {"PER_NAME", "nightly"}, {"PER_LEVEL", "1"}, {"LTYPE", "ARCHIVE"}}) +
                         item({{"TIME", (m + "05T0130").c_str()}, {"PER_NAME", "single"}, {"PER_LEVEL", "1"}, {"LTYPE", "TOTAL"}}) +
                         item({{"TIME", (m + "09T0100").c_str()}, {"PER_NAME", "nightly"}, {"LTYPE", "Xtra"}}) +
                         item({{"TIME", (m + "12T0100").c_str()}, {"PER_NAME", "nightly"}, {"LTYPE", "DIFF"}}) +
                         item({{"TIME", "19990101T0100"}, {"PER_NAME", "old"}, {"LTYPE", "TOTAL"}}));
  }

  // The list of periodics shown.
  void open_list() {
    // The list is filled when the reply comes, so opening the window is not enough; the wait ends
    // once a seeded name is in it.
    open("perall_win");
    ASSERT_TRUE(run_until([] { return names("per_list").find("nightly") != std::string::npos; })) << requests();
  }
  // The periodic of that name made current in the list.
  void choose(const char *name) {
    plist_elem *e = xlefind(get_list_struct("per_list", 0), name, "NAME");
    ASSERT_NE(e, nullptr) << name;
    // Setting the current element moves the selection, and the update passes it on to the screen.
    // The wait below makes sure that the module's current name has followed before a test goes on.
    sellist_setcurelem("perall_sel1", e);
    sellist_update("perall_sel1", e);
    ASSERT_TRUE(run_until([&] { return cur_per_name == name; }));
  }
  // The levels window on that periodic, once its first level is the current record.
  void open_levels(const char *name) {
    open_list();
    choose(name);
    // Counted before opening, so a request logged by an earlier window cannot satisfy the wait.
    const size_t before = lines_with("PER_LIST_ONE v3");
    open("perone_win");
    ASSERT_TRUE(wait_lines("PER_LIST_ONE v3", before + 1)) << requests();
    // The logged line proves that the request was made, not that its reply was handled. The record
    // must be present and the request no longer pending before a test types into zones.
    ASSERT_TRUE(run_until([] { return pcurrentinfo && !list_one_ptsa.req.pending; }));
  }
  // The message is queued and handled later by the loop, so callers wait for its effect with
  // run_until or wait_lines.
  void ok(const char *window) { upost_msg(GM_OK, window, window, 0, 0); }
  // The next question is answered yes, its text kept.
  void yes_to_next_question() {
    // Call it before the action that raises the question. The text is copied while the dialog is
    // at hand, and a missing one is kept as an empty string, so the size of asked_ still counts
    // the questions.
    answer_next(true, [this](gui_askok_dial *d) {
      const char *text = d->message ? i_get_labelcont(d->message) : nullptr;
      asked_.push_back(text ? text : "");
    });
  }
  // The texts of the questions answered so far, in order; the tests check both their number and
  // their wording.
  std::vector<std::string> asked_;
  bool ready_for(const char *window) {
    return shown(window) && !list_one_ptsa.req.pending && pcurrentinfo != nullptr;
  }
};

TEST_F(Periodics, RefusedNamesAndACreationSendingOneRequest) {
  login();
  open_list();
  EXPECT_EQ(last_line("PER_LIST_ALL"), "OKUTRANS PER_LIST_ALL v2 -> 0");
  choose("single");
  open("percreate_win");
  for (const auto &[name, key] : {std::pair{"two words", "INVALID_NAME"}, std::pair{"nightly", "NAME_USED"}}) {
    // Cleared for each name, so the report for the first cannot pass for that of the second.
    configtest::reports().clear();
    set_zonecont("percreate_name", name);
    ok("percreate_win");
    ASSERT_TRUE(run_until([&] { return reported(key); })) << name;
    EXPECT_TRUE(shown("percreate_win"));
  }
  set_zonecont("percreate_name", "demo-per");
  ok("percreate_win");
  ASSERT_TRUE(run_until([] { return shown("perper_win"); }));
  EXPECT_FALSE(shown("perone_win")) << "the levels window stays hidden while a periodic is created";
  EXPECT_TRUE(shown("perper_next"));
  EXPECT_FALSE(shown("perper_ok"));
  // Weekly on Monday and Friday.
  set_state("perper_bdaily", 2);
  // 1 is pressed and 2 is released, here and where states are read back.
  set_state("perper_bweekly", 1);
  // Each weekday is set one way or the other, so the rule does not depend on a day the window may
  // have preset. Indexes 1 and 5 are Monday and Friday.
  for (int d = 0; d < 7; ++d) set_state(wday_zone[d], d == 1 || d == 5 ? 1 : 2);
  // Typed without padding on purpose: with hour 22 and minute 5 it must be sent as
  // 20300107T220500.
  set_zonecont("perper_sdate", "2030/1/7");
  set_zonecont("perper_hour", "22");
  set_zonecont("perper_min", "5");
  ok("perper_win");
  ASSERT_TRUE(run_until([] { return shown("perconf_win"); }));
  EXPECT_FALSE(shown("perper_win"));
  // The two lists come from separate requests. Both must hold elements before their content is
  // compared and the zones are filled.
  ASSERT_TRUE(run_until([] {
    plist *l = get_list_struct("perconf_spklist", 0);
    plist *p = get_list_struct("perconf_poollist", 0);
    return l && l->elems && p && p->elems;
  }));
  EXPECT_EQ(names("perconf_poollist"), "weekly;") << "the scratch pool is never offered";
  set_zonecont("perconf_spk", "demo-spk");
  set_zonecont("perconf_pool", "weekly");
  // The name and the recurrence are already validated, yet nothing has gone out: the creation is
  // gathered window by window and sent at the last OK.
  EXPECT_EQ(lines_with("PER_CREATE"), 0u);
  ok("perconf_win");
  ASSERT_TRUE(wait_lines("PER_CREATE", 1)) << requests();
  const std::string line = last_line("PER_CREATE");
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the line.
  EXPECT_EQ(line.rfind("OKUTRANS PER_CREATE v2 L:{", 0), 0u) << line;
  // The fields are looked for one by one, so their order is free. The rule and start come from one
  // window and the savepack and pool from the other, which shows that both ended up in one
  // request.
  for (const char *part : {"NAME=\"demo-per\"", "NB_LEVEL=\"1\"", "LEVEL=\"1\"", "OWNER=\"admin\"",
                           "RRULE=\"W1 MO FR *0\"", "START_DATE=\"20300107T220500\"", "LSPK=\"demo-spk\"",
                           "LTYPE=\"TOTAL\"", "LPOOL=\"weekly\""})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  EXPECT_NE(line.find("-> 0"), std::string::npos) << line;
  // The end of the creation shows in two places: the mode is switched off, and the list asked
  // again holds the new name.
  ASSERT_TRUE(run_until([] { return !createmode && names("per_list").find("demo-per") != std::string::npos; }))
      << requests();
  EXPECT_FALSE(shown("perone_win"));
  EXPECT_EQ(pcurrentinfo, nullptr);
  // Leaves time for a second request to appear if one were sent by mistake; the count that follows
  // would then be 2.
  settle(300);
  EXPECT_EQ(lines_with("PER_CREATE"), 1u);
}

TEST_F(Periodics, RemovalAsksWithTheNameThenSendsTheId) {
  login();
  open_list();
  choose("single");
  yes_to_next_question();
  // The question is asked and answered inside this call, so the answer had to be prepared before
  // it and asked_ can be checked without a wait.
  EXPECT_EQ(perdelet(), -1);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "Remove the periodic backup single?");
  ASSERT_TRUE(wait_lines("PER_REMOVE", 1)) << requests();
  // The user is asked with the name but the request carries the id: "single" was seeded with PERID
  // 2.
  EXPECT_EQ(last_line("PER_REMOVE"), "OKUTRANS PER_REMOVE v2 T:\"2\" -> 0");
  // The list is asked again and the schedule refreshed.
  ASSERT_TRUE(run_until([] { return names("per_list").find("single") == std::string::npos; })) << requests();
  // One listing when the window opened and one after the removal.
  EXPECT_EQ(lines_with("PER_LIST_ALL"), 2u);
}

TEST_F(Periodics, CancellingTheCreationSendsNothing) {
  login();
  open_list();
  choose("single");
  open("percreate_win");
  set_zonecont("percreate_name", "later");
  ok("percreate_win");
  ASSERT_TRUE(run_until([] { return shown("perper_win"); }));
  upost_msg(GM_ABORT, "perper_win", "perper_win", 0, 0);
  // Both conditions matter: a hidden window with the creation mode still on would make the next
  // window opened act as part of a creation.
  ASSERT_TRUE(run_until([] { return !shown("perper_win") && !createmode; }));
  settle(300);
  EXPECT_EQ(lines_with("PER_CREATE"), 0u);
  EXPECT_EQ(pcurrentinfo, nullptr);
  // The periodic chosen before the creation is current again, in the name, in the id and in the
  // list's selection, so a later action applies to it and not to the abandoned "later".
  EXPECT_EQ(cur_per_name, "single");
  EXPECT_EQ(cur_per_id, "2");
  // xgetprop gives the address of the value, or null when the property is absent, hence the star
  // here and the null tests elsewhere.
  EXPECT_STREQ(*xgetprop(sellist_getcurelem("perall_sel1"), "NAME"), "single");
  // A request left pending would show that the cancelled creation had started something whose
  // reply was still to come.
  for (const media_request &k : per_requests) EXPECT_EQ(k.req.pending, nullptr) << k.req.trans;
}

TEST_F(Periodics, LevelsOfferedAndTheLastOneOnlyRemoved) {
  login();
  open_levels("nightly");
  // The first argument is the periodic's id. The levels window asks with I:1, where the general
  // information window asks with I:0.
  EXPECT_EQ(last_line("PER_LIST_ONE v3"), "OKUTRANS PER_LIST_ONE v3 T:\"1\" I:1 -> 0");
  ASSERT_TRUE(run_until([] { return maxlev == 3; }));
  EXPECT_EQ(names("perone_sel1_lst"), "Level 1;Level 2;Level 3;");
  EXPECT_FALSE(is_sensitive(name_to_object("perone_create", 0))) << "three levels: no addition";
  EXPECT_TRUE(is_sensitive(name_to_object("perone_delete", 0)));
  // Level 2 of three is refused.
  plist_elem *second = xlefind(get_list_struct("perone_sel1_lst", 0), "2", "LVL");
  // The element was found by its LVL property and not by its label "Level 2". As in choose, the
  // selection is set first and then passed on.
  sellist_setcurelem("perone_sel1", second);
  sellist_update("perone_sel1", second);
  // The removal works on the current level, so the wait covers both the new number and the arrival
  // of its record.
  ASSERT_TRUE(run_until([] { return curlev == 2 && !list_one_ptsa.req.pending && pcurrentinfo; }));
  configtest::reports().clear();
  // Removing a level in the middle would leave a gap in the numbering. The refusal is reported at
  // once and returns 0, with no question asked.
  EXPECT_EQ(perdellevel(), 0);
  EXPECT_TRUE(reported("MAX_LEVATTAINED"));
  settle(200);
  EXPECT_EQ(lines_with("PER_REMOVE_LEVEL"), 0u);
  upost_msg(GM_ABORT, "perone_win", "perone_win", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("perone_win"); }));

  // A periodic of one level offers no removal.
  choose("single");
  open("perone_win");
  // maxlev was 3 for the previous periodic, so the value 1 shows that the reply for "single" has
  // been taken in before the buttons are tested.
  ASSERT_TRUE(run_until([] { return maxlev == 1 && !list_one_ptsa.req.pending; }));
  EXPECT_TRUE(is_sensitive(name_to_object("perone_create", 0)));
  EXPECT_FALSE(is_sensitive(name_to_object("perone_delete", 0)));
}

TEST_F(Periodics, GeneralInformationSentWhenChangedAndTheReRunQuestionOnce) {
  login();
  open_list();
  choose("nightly");
  open("perinfo_win");
  ASSERT_TRUE(wait_lines("PER_LIST_ONE v3 T:\"1\" I:0", 1)) << requests();
  ASSERT_TRUE(run_until([] { return pcurrentinfo && zone("perinfo_zowner") == "admin"; }));
  // The number comes from the three level records seeded for this periodic, not from a field of
  // the periodic itself.
  EXPECT_EQ(zone("perinfo_nblevel"), "Levels: 3");
  // No change: nothing sent.
  ok("perinfo_win");
  // The window closes even when there is nothing to send, so its closing proves nothing about a
  // request; the pause and the count below do.
  ASSERT_TRUE(run_until([] { return !shown("perinfo_win"); }));
  settle(300);
  EXPECT_EQ(lines_with("PER_MODIFY"), 0u);
  // The owner alone changed: one PER_MODIFY, then the question (the periodic ran
  // today), answered yes: a second one with IGNORE_LAST_DAY.
  open("perinfo_win");
  // On reopening, a request may still be on its way, and its reply would write over the owner
  // typed next, so the wait includes the pending test.
  ASSERT_TRUE(run_until([] { return pcurrentinfo && !list_one_ptsa.req.pending && zone("perinfo_zowner") == "admin"; }));
  set_zonecont("perinfo_zowner", "oper");
  // Prepared before OK, because the question follows the first PER_MODIFY without any further
  // action of the test.
  yes_to_next_question();
  ok("perinfo_win");
  // The first line saves the change and the second repeats the request with IGNORE_LAST_DAY after
  // the yes. Waiting for two covers the reply and the question between them.
  ASSERT_TRUE(wait_lines("PER_MODIFY v3", 2)) << requests();
  const auto lines = request_lines();
  std::vector<std::string> modifies;
  for (const auto &l : lines)
    if (l.find("PER_MODIFY v3") != std::string::npos) modifies.push_back(l);
  EXPECT_NE(modifies[0].find("OWNER=\"oper\""), std::string::npos) << modifies[0];
  EXPECT_EQ(modifies[0].find("IGNORE_LAST_DAY"), std::string::npos) << modifies[0];
  EXPECT_NE(modifies[1].find("IGNORE_LAST_DAY=\"1\""), std::string::npos) << modifies[1];
  // The second request also concerns a periodic that ran today, but it must not raise the question
  // again. The date in the text is LAST_DAY cut into its parts.
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "The periodic backup nightly ran today (2024/03/05): run it again today with the change?");
  settle(300);
  EXPECT_EQ(lines_with("PER_MODIFY v3"), 2u);
}

TEST_F(Periodics, ConfigurationZonesChecksAndFreeParametersKept) {
  login();
  open_levels("nightly");
  open("perconf_win");
  ASSERT_TRUE(run_until([] { return zone("perconf_type") == "ARCHIVE"; }));
  // The level read is an ARCHIVE, the one type of those tried here that hides both the base and
  // the retention.
  EXPECT_FALSE(shown("perconf_base"));
  EXPECT_FALSE(shown("perconf_valid_nb"));
  // Checks of the retention and the cruise.
  for (const char *bad : {"0", "-1", ""}) {
    configtest::reports().clear();
    set_zonecont("perconf_valid_nb", bad);
    // Unlike a posted message this one is handled before the call returns, so the report is
    // checked at once. The verification is started by hand because the zone was filled by code.
    send_msg(GM_ZONE_VERIFY, name_to_object("perconf_valid_nb", 0), name_to_object("perconf_win", 0), 0, 0);
    EXPECT_TRUE(reported(*bad ? "ILLEGAL_NUMVALUE" : "MUST_INPUT")) << bad;
  }
  // Puts back a valid retention, so the bad values above play no part in what follows.
  set_zonecont("perconf_valid_nb", "3");
  // Another type shows the base with the periodic's name when it begins with T or A;
  // TOTAL hides only the base.
  set_zonecont("perconf_type", "INCREMENTAL");
  // Setting the zone changes its text; this message is what makes the window show or hide the
  // zones that depend on the type.
  send_msg(GM_SPIN_MODIFIED, name_to_object("perconf_type", 0), name_to_object("perconf_win", 0), 0, 0);
  EXPECT_TRUE(shown("perconf_base"));
  EXPECT_TRUE(shown("perconf_valid_nb"));
  set_zonecont("perconf_type", "TOTAL");
  send_msg(GM_SPIN_MODIFIED, name_to_object("perconf_type", 0), name_to_object("perconf_win", 0), 0, 0);
  EXPECT_FALSE(shown("perconf_base"));
  EXPECT_TRUE(shown("perconf_valid_nb"));
  set_zonecont("perconf_type", "ARCHIVE");
  send_msg(GM_SPIN_MODIFIED, name_to_object("perconf_type", 0), name_to_object("perconf_win", 0), 0, 0);
  // The archive level validated without the parameters window: the retention goes
  // empty, both free parameters stay.
  set_zonecont("perconf_spk", "other-spk");
  ok("perconf_win");
  ASSERT_TRUE(wait_lines("PER_MODIFY v3", 1)) << requests();
  const std::string line = last_line("PER_MODIFY v3");
  // The seeded retention of 3 W and the base "nightly" must be sent empty, because the level is an
  // ARCHIVE again. The two adv_param values were seeded and never shown in a window here, so
  // finding them proves that the whole record is sent back and not just the zones.
  for (const char *part : {"L_BASE_NAME=\"\"", "LVAL_NBU=\"\"", "LVAL_UNITS=\"\"", "LSPK=\"other-spk\"",
                           "adv_param_alpha=\"1\"", "adv_param_beta=\"two\"", "PRID=\"1\"", "LEVEL=\"1\""})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
  // The change must be finished before another window on the same level is opened.
  ASSERT_TRUE(run_until([] { return !modify_ptsa.req.pending; }));

  open("peradv_win");
  ASSERT_TRUE(run_until([] { return shown("peradv_win"); }));
  // Unlike the retention, the cruise may be left empty; 0 is refused and 5 accepted.
  for (const auto &[text, refused] : {std::pair{"", false}, std::pair{"0", true}, std::pair{"5", false}}) {
    configtest::reports().clear();
    set_zonecont("peradv_cruise", text);
    send_msg(GM_ZONE_VERIFY, name_to_object("peradv_cruise", 0), name_to_object("peradv_win", 0), 0, 0);
    EXPECT_EQ(reported("ILLEGAL_NUMVALUE"), refused) << text;
  }
}

TEST_F(Periodics, RecurrenceReadBackSendsNothingAChangeSendsItAndTheDatePicker) {
  login();
  open_levels("nightly");
  open("perper_win");
  ASSERT_TRUE(run_until([] { return zone("perper_sdate") == "2024/01/01"; }));
  EXPECT_EQ(get_state("perper_bweekly"), 1);
  EXPECT_EQ(get_state("perper_bmon"), 1);
  EXPECT_EQ(get_state("perper_bfri"), 2);
  EXPECT_EQ(zone("perper_hour"), "22");
  EXPECT_TRUE(shown("perper_ok"));
  EXPECT_FALSE(shown("perper_next"));
  // The date picker opens on the start's month with its day chosen; another day
  // chosen goes into the zone.
  static char button[] = "perper_bsdate";
  // The message is queued with the button's address inside, so the text must still exist when the
  // loop handles it; that is why the array is static.
  upost_msg(GM_BUTTON, button, "perper_win", 48, reinterpret_cast<intptr_t>(button));
  ASSERT_TRUE(run_until([] { return shown("perper_calwin"); }));
  int month = 0, year = 0;
  cal_get_datepi("perper_cal", &month, &year);
  // Month and year in one number: 1 * 10000 + 2024 = 12024 for January 2024.
  EXPECT_EQ(month * 10000 + year, 12024);
  EXPECT_NE(xgetprop(xlefind(cal_get_innerlist("perper_cal"), "1", "NAME"), "SELECT"), nullptr);
  // The day chosen travels in the last argument. The start zone changes after the OK that follows,
  // and the padded 2024/01/15 shows that the month and year came from the calendar.
  upost_msg(GM_CAL_SELECT, "perper_calwin", "perper_calwin", 0, 15);
  upost_msg(GM_OK, "perper_calwin", "perper_calwin", 0, 0);
  ASSERT_TRUE(run_until([] { return !shown("perper_calwin") && zone("perper_sdate") == "2024/01/15"; }));
  // Puts back the date as it was read; otherwise the OK below would find a change and send it.
  set_zonecont("perper_sdate", "2024/01/01");
  // The controls as read: nothing sent.
  ok("perper_win");
  ASSERT_TRUE(run_until([] { return !shown("perper_win"); }));
  settle(300);
  EXPECT_EQ(lines_with("PER_MODIFY"), 0u);
  // Friday added: the rule goes with PER_MODIFY from the window itself.
  open("perper_win");
  ASSERT_TRUE(run_until([] { return zone("perper_sdate") == "2024/01/01"; }));
  // Monday is still pressed from the rule read back, so adding Friday gives W1 MO FR.
  set_state("perper_bfri", 1);
  ok("perper_win");
  ASSERT_TRUE(wait_lines("PER_MODIFY v3", 1)) << requests();
  EXPECT_NE(last_line("PER_MODIFY v3").find("RRULE=\"W1 MO FR *0\""), std::string::npos) << requests();
}

TEST_F(Periodics, ExceptionDatesSentOnlyWhenChanged) {
  login();
  open_levels("nightly");
  open("perper_excwin");
  // Checked with no wait after the opening: the dates are there as soon as the window is.
  EXPECT_EQ(names("perper_exc_slist_lst"), "2024/03/10;2024/03/20;");
  ok("perper_excwin");
  ASSERT_TRUE(run_until([] { return !shown("perper_excwin"); }));
  settle(300);
  EXPECT_EQ(lines_with("PER_MODIFY"), 0u);
  open("perper_excwin");
  // Reordered: the first moves behind the second.
  plist *l = get_list_struct("perper_exc_slist_lst", 0);
  // The two names are swapped in place, so the dates and their number stay the same and the order
  // alone differs. That must count as a change.
  xmodprop(l->elems, "NAME", "2024/03/20");
  xmodprop(l->elems->next, "NAME", "2024/03/10");
  EXPECT_EQ(names("perper_exc_slist_lst"), "2024/03/20;2024/03/10;");
  ok("perper_excwin");
  ASSERT_TRUE(wait_lines("PER_MODIFY v3", 1)) << requests();
  const std::string line = last_line("PER_MODIFY v3");
  // The dates go back to eight digits and follow the level's own fields after the bar, in the new
  // order.
  EXPECT_NE(line.find("|[NAME=\"20240320\"] [NAME=\"20240310\"]}"), std::string::npos) << line;
}

TEST_F(Periodics, CalendarOfRunsMarksAndListsADay) {
  login();
  open("perallcal_win");
  ASSERT_TRUE(wait_lines("PER_SCHEDULE", 1)) << requests();
  const std::string line = last_line("PER_SCHEDULE");
  EXPECT_NE(line.find("T:\"ALL\" T:\""), std::string::npos) << line;
  EXPECT_NE(line.find(this_month()), std::string::npos) << line;
  // Five months, one blank between them.
  const size_t open_quote = line.rfind("T:\"") + 3;
  // The months are the last quoted argument of the line. The search from the end finds it, and
  // adding 3 steps over T:" to the first digit.
  const std::string criteria = line.substr(open_quote, line.find('"', open_quote) - open_quote);
  // Five months of six digits with four blanks between them make 34 characters, so a blank at
  // either end would fail here.
  EXPECT_EQ(criteria.size(), 5 * 6 + 4u) << criteria;
  // The cells are marked when the reply is handled, some time after the request is logged; waiting
  // for the mark of the 5th covers both.
  ASSERT_TRUE(run_until([] {
    plist_elem *c = xlefind(cal_get_innerlist("perallcal_cal"), "5", "NAME");
    return c && xgetprop(c, "TYPE1");
  }));
  plist *cells = cal_get_innerlist("perallcal_cal");
  plist_elem *fifth = xlefind(cells, "5", "NAME");
  EXPECT_NE(xgetprop(fifth, "TYPE2"), nullptr) << "a TOTAL run the same day";
  EXPECT_EQ(xgetprop(xlefind(cells, "9", "NAME"), "TYPE1"), nullptr);
  EXPECT_EQ(xgetprop(xlefind(cells, "9", "NAME"), "TYPE2"), nullptr) << "a type of another letter marks nothing";
  // This run was seeded as "DIFF" and not the full word, yet it gets the same mark as
  // DIFFERENTIAL.
  EXPECT_NE(xgetprop(xlefind(cells, "12", "NAME"), "TYPE3"), nullptr);
  // A day's runs: newest line first, with the level when the run has one.
  upost_msg(GM_CAL_SELECT, "perallcal_win", "perallcal_win", 0, 5);
  ASSERT_TRUE(run_until([] { return !names("perallcal_bkp_list").empty(); }));
  EXPECT_EQ(names("perallcal_bkp_list"), "22:00 nightly (level 1);01:30 single (level 1);");
  const std::string m = this_month();
  EXPECT_EQ(zone("perallcal_day"), "Runs of " + m.substr(0, 4) + "/" + m.substr(4, 2) + "/05");
  // A day without runs must empty the list left by the 5th and still change the title.
  upost_msg(GM_CAL_SELECT, "perallcal_win", "perallcal_win", 0, 6);
  ASSERT_TRUE(run_until([] { return names("perallcal_bkp_list").empty() && zone("perallcal_day").find("/06") != std::string::npos; }));
}

// The month's runs mark their days once per type, whatever marks the cells held; runs
// of the months around it mark nothing, and the asked day's runs are listed.
TEST(PeriodicCalendarMarks, EachDayGetsOneMarkPerTypeFromItsMonthOnly) {
  // The function is called directly on lists built here, so no window, server or current date
  // takes part and the month can be fixed to June 2024.
  plist *runs = newlist();
  plist_elem *last = nullptr;
  // Two repeats of a type on one day, on the 3rd and the 4th, test the single mark. 31 May and 1
  // July lie just outside June: comparing days alone would put a mark on cell 1.
  const char *const table[][2] = {{"20240531T2300", "ARCHIVE"}, {"20240603T0100", "ARCHIVE"},
                                  {"20240603T0200", "ARCHIVE"}, {"20240603T0300", "TOTAL"},
                                  {"20240604T0100", "DIFFERENTIAL"}, {"20240604T0200", "DIFFERENTIAL"},
                                  {"20240701T0000", "INCREMENTAL"}};
  for (const auto &run : table) {
    // Each new element goes after the last one, and the null at the start begins the list. This
    // keeps the runs in the order of the table.
    last = xpielem(last, runs);
    xmodprop(last, "TIME", run[0]);
    xmodprop(last, "PER_NAME", "nightly");
    xmodprop(last, "LTYPE", run[1]);
  }
  plist *cells = newlist();
  last = nullptr;
  for (int d = 1; d <= 30; ++d) {
    last = xpielem(last, cells);
    xmodprop(last, "NAME", std::to_string(d).c_str());
  }
  // An old mark with another value on a day that has runs of that type. It must end up as a single
  // TYPE1=1, neither left at 0 nor doubled.
  xmodprop(xlefind(cells, "3", "NAME"), "TYPE1", "0");
  plist *rows = newlist();
  // June 2024 is the month to mark and 3 the day whose runs go into rows.
  sch_mark_month(runs, 6, 2024, cells, 3, rows);
  const auto marks = [&](const char *day) {
    std::string s;
    // Reads the cell's whole chain of properties and keeps those whose name begins with TYPE. A
    // lookup by name would not show a second copy of a mark.
    for (plist_prop *p = xlefind(cells, day, "NAME")->props; p; p = p->next)
      if (std::strncmp(p->name, "TYPE", 4) == 0) s += std::string(p->name) + "=" + p->value + " ";
    return s;
  };
  EXPECT_EQ(marks("1"), "");
  // The text also fixes the order of the properties in the chain, so a change in how marks are
  // added can fail here even with the right values.
  EXPECT_EQ(marks("3"), "TYPE2=1 TYPE1=1 ");
  EXPECT_EQ(marks("4"), "TYPE3=1 ");
  EXPECT_EQ(marks("30"), "");
  std::string listed;
  for (plist_elem *e = rows->elems; e; e = e->next) listed += std::string(*xgetprop(e, "NAME")) + ";";
  // The two ARCHIVE runs share one mark but each has its own line. The rows come in the reverse
  // order of the runs given.
  EXPECT_EQ(listed, "03:00 nightly;02:00 nightly;01:00 nightly;");
  // The caller owns the three lists; the marking filled two of them but freed none.
  freelist(rows);
  freelist(cells);
  freelist(runs);
}

}  // namespace
