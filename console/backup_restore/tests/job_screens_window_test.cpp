// The active jobs screen, the duplication screens and the backup monitor's
// add-savepack window and keep-alive requests under Xvfb, with a recording router:
// what each sends (transactions, versions, services, values), what it shows of the
// answers, when it asks again and when it stops.
#include "console/backup_restore/tests/screen_router.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "console/backup_restore/bkpop.h"
#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/duplication.h"
#include "console/backup_restore/jobs.h"
#include "console/backup_restore/runjob.h"
#include "guikit/gmenu.h"
#include "guikit/gprogressbar.h"
#include "guiwidgets/gsellist.h"
#include "runtime/msgtab.h"

namespace {
using namespace jobscreens;

// Lives as long as the process, so the catalogue loaded by the first test serves the following
// ones.
dsp_msg_table catalogue = {30, 234, nullptr};

// Common ground of the window tests: a fixed time zone, the message catalogue and the three
// modules' procedures. The derived fixtures add the screens they need with set_up, then play the
// server by taking each request with next() and replying with answer().
class JobWindows : public JobScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    // Fixes the dates shown whatever the machine's zone: 1700000000 reads 2023/11/14 22:13 in UTC.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ, which localtime_r is not required to do by
    // itself.
    tzset();
    // The console's catalogue, for the texts the screens show.
    tree.install_lang();
    // Filled records mean that an earlier test has already loaded and added the table; it must not
    // be added twice.
    if (!catalogue.records) {
      ASSERT_NE(err_load("EN", "okuml:okux_dsp_msg", &catalogue, nullptr), 0);
      ASSERT_NE(add_error_table(&catalogue), 0);
    }
    ASSERT_EQ(bkp_init(), -1);
    ASSERT_EQ(jobs_init(), -1);
    ASSERT_EQ(duplication_init(), -1);
  }
  void TearDown() override {
    // Names the windows of all the derived fixtures, although each one sets up only its own.
    tear_down({"jobs_win", "dupstart_win", "dup_win", "bkpspk_win", "bkp_bkpwin"});
    ToolkitScreens::TearDown();
  }
  // A menu item not greyed, or a button that takes input.
  static bool item_sensitive(const char *name) {
    // The two flags have opposite senses: a menu item is usable when ITEM_INACTIVE is clear,
    // another object when OBJ_SENSITIVE is set. An unknown name counts as not sensitive.
    gui_object *o = name_to_object(name, 0);
    if (o && o->type == GUI_ITEM) return !(as_item(o)->flags & ITEM_INACTIVE);
    return o && (o->flags & OBJ_SENSITIVE);
  }
};

// ---- active jobs ----

class ActiveJobs : public JobWindows {
 protected:
  void SetUp() override {
    JobWindows::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so the failure has to be
    // tested here before going on.
    if (HasFatalFailure()) return;
    set_up({"# ---- The active jobs screen"}, read_write);
  }
  // A member rather than a constant so that ReadOnlyJobs can change it before set_up receives it.
  bool read_write = true;
  // One job for each kind of id (BKSID, RSTID, VRFID, DUPID), plus a second line with no id at
  // all. The ports all differ, as the tests find a line by its port.
  static plist *four_kinds() {
    return list({{{"BKSID", "2a"}, {"TCPPORT", "20001"}, {"COMMENT", "nightly"}, {"NODE", "alpha"}, {"OWNER", "admin"}, {"DATE", "1700000000"}},
                 {{"COMMENT", ""}, {"NODE", "beta"}, {"OWNER", "oper"}, {"DATE", "1700000060"}, {"TCPPORT", "20005"}},
                 {{"RSTID", "2b"}, {"TCPPORT", "20002"}, {"COMMENT", "restore"}, {"NODE", "alpha"}, {"OWNER", "admin"}, {"DATE", "1700000000"}},
                 {{"VRFID", "2c"}, {"TCPPORT", "20003"}, {"COMMENT", "verify"}, {"NODE", "alpha"}, {"OWNER", "admin"}, {"DATE", "1700000000"}},
                 {{"DUPID", "2d"}, {"TCPPORT", "20004"}, {"COMMENT", "copy"}, {"NODE", "gamma"}, {"OWNER", "admin"}, {"DATE", "1700000000"}}});
  }
  // A missing property reads "-", which keeps it distinct from one that is present but empty.
  static std::vector<std::string> shown(const char *prop) {
    std::vector<std::string> v;
    for (plist_elem *e = get_list_struct("jobs_sel1_lst", 0)->elems; e && !plist_is_end_marker(e); e = e->next)
      v.push_back(elem_prop(e, prop) ? elem_prop(e, prop) : "-");
    return v;
  }
  static std::string current_port() {
    const char *p = elem_prop(sellist_getcurelem("jobs_sel1"), "TCPPORT");
    return p ? p : "";
  }
  // Hands back the list request still unanswered; the test decides when and how to answer it.
  tsa *open_jobs() {
    EXPECT_NE(open_screen("jobs_win", nullptr, 0), 0);
    tsa *list_req = next("BKP_LIST_ACTIVE");
    EXPECT_NE(list_req, nullptr);
    return list_req;
  }
  void current(const char *port) {
    // Makes the line with this port the current one, as the operator's pick would.
    sellist_update("jobs_sel1", xlefind(get_list_struct("jobs_sel1_lst", 0), port, "TCPPORT"));
  }
  // Waits for the next list request for up to the time; the seconds it took.
  double seconds_to_next(tsa **got, std::chrono::seconds limit) {
    // On a timeout the request comes back null and the time is about the limit, so a caller must
    // check the request before it trusts the seconds.
    const auto from = std::chrono::steady_clock::now();
    run_until([&] { return pending("BKP_LIST_ACTIVE") > 0; }, 100000, limit);
    *got = pending("BKP_LIST_ACTIVE") ? next("BKP_LIST_ACTIVE") : nullptr;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  }
};

TEST_F(ActiveJobs, EveryKindListedWithItsDateAndTheLineKeptByPort) {
  tsa *first = open_jobs();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->server, "OKUTRANS");
  EXPECT_EQ(first->version, 2);
  EXPECT_EQ(first->argc, 0);
  EXPECT_TRUE(item_sensitive("server_itjob3"));
  answer("jobs_win", first, 0, four_kinds());
  // NAME is the whole line, its columns separated by tabs: kind, date, node, owner, comment. The
  // job without an id shows as Unknown, its date 60 seconds later giving 22:14.
  EXPECT_EQ(shown("NAME"), (std::vector<std::string>{"Backup\t2023/11/14 22:13\talpha\tadmin\tnightly",
                                                    "Unknown\t2023/11/14 22:14\tbeta\toper\t",
                                                    "Restore\t2023/11/14 22:13\talpha\tadmin\trestore",
                                                    "Verification\t2023/11/14 22:13\talpha\tadmin\tverify",
                                                    "Duplication\t2023/11/14 22:13\tgamma\tadmin\tcopy"}));
  // Unknown appears in the line only: the job without an id gets no TYPE.
  EXPECT_EQ(shown("TYPE"), (std::vector<std::string>{"Backup", "-", "Restore", "Verification", "Duplication"}));
  EXPECT_EQ(shown("VRFID"), (std::vector<std::string>{"-", "-", "-", "2c", "-"}));
  current("20003");
  // Asked again (here at once): the line follows its port to its new place.
  send_msg(GM_REFRESH, nullptr, name_to_object("jobs_win", 0), 0, 0);
  tsa *second = next("BKP_LIST_ACTIVE");
  // The verification moves from the fourth place to the first, so a line kept by position would
  // now be on another job.
  answer("jobs_win", second, 0,
         list({{{"VRFID", "2c"}, {"TCPPORT", "20003"}, {"COMMENT", "verify"}, {"NODE", "alpha"}, {"OWNER", "admin"}, {"DATE", "1700000000"}},
               {{"BKSID", "2e"}, {"TCPPORT", "20006"}, {"COMMENT", "c"}, {"NODE", "n"}, {"OWNER", "o"}, {"DATE", "1700000000"}}}));
  EXPECT_EQ(current_port(), "20003");
  // A job without its owner: the list stays as it was.
  send_msg(GM_REFRESH, nullptr, name_to_object("jobs_win", 0), 0, 0);
  answer("jobs_win", next("BKP_LIST_ACTIVE"), 0,
         list({{{"BKSID", "2f"}, {"TCPPORT", "20007"}, {"COMMENT", "c"}, {"NODE", "n"}, {"DATE", "1700000000"}}}));
  // The refused answer held only port 20007, so finding these two shows that nothing of it was
  // taken.
  EXPECT_EQ(shown("TCPPORT"), (std::vector<std::string>{"20003", "20006"}));
  // The job ended: no current line.
  send_msg(GM_REFRESH, nullptr, name_to_object("jobs_win", 0), 0, 0);
  answer("jobs_win", next("BKP_LIST_ACTIVE"), 0,
         list({{{"BKSID", "2e"}, {"TCPPORT", "20006"}, {"COMMENT", "c"}, {"NODE", "n"}, {"OWNER", "o"}, {"DATE", "1700000000"}}}));
  EXPECT_EQ(current_port(), "");
}

TEST_F(ActiveJobs, ThePickedJobOpensItsMonitorAndTheDuplicationIsAbortedAfterItsQuestion) {
  answer("jobs_win", open_jobs(), 0, four_kinds());
  // A duplication opens the duplication monitor with its id and port.
  current("20004");
  send_msg(GM_SELLIST_ACTIVATE, name_to_object("jobs_sel1", 0), name_to_object("jobs_win", 0), 0, 0);
  // The id travels as hexadecimal text, "2d" becoming 0x2d (45), while the port is decimal.
  EXPECT_EQ(dupid, 0x2d);
  EXPECT_EQ(dup_port, 20004);
  // A verification sets the restore globals in verification mode (its monitor is no
  // screen here, so the opening fails).
  current("20003");
  // Returns 0 for the monitor that cannot open, yet the id, the port and the mode are already set
  // by then.
  EXPECT_EQ(bkpact_connect(), 0);
  EXPECT_EQ(rstid, 0x2c);
  EXPECT_EQ(rst_port, 20003);
  EXPECT_EQ(rst_is_verify, 1);
  // A job of no kind cannot be aborted.
  current("20005");
  // Refused before any question: the count of two questions checked below comes from the two later
  // calls alone.
  EXPECT_EQ(bkpact_abort(), 0);
  EXPECT_EQ(pending("OKUBKP_ABORT"), 0);
  // No: nothing sent. Yes: the abort, then the list again at once.
  current("20004");
  answer_next_question(false);
  // A declined question returns -1 just as an accepted one does, so only the pending requests show
  // whether the abort went out.
  EXPECT_EQ(bkpact_abort(), -1);
  EXPECT_EQ(pending("OKUBKP_ABORT"), 0);
  answer_next_question(true);
  EXPECT_EQ(bkpact_abort(), -1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Abort the running duplication?");
  tsa *abort = next("OKUBKP_ABORT");
  ASSERT_NE(abort, nullptr);
  ASSERT_EQ(abort->argc, 2);
  EXPECT_EQ(int_arg(abort, 0), 0x2d);
  EXPECT_EQ(int_arg(abort, 1), 20004);
  // The list is not asked again when the abort is sent, only once its answer has arrived.
  EXPECT_EQ(pending("BKP_LIST_ACTIVE"), 0);
  answer("jobs_win", abort, 0, nullptr);
  settle_queue();
  EXPECT_EQ(pending("BKP_LIST_ACTIVE"), 1);
}

TEST_F(ActiveJobs, AskedAgainAboutThreeSecondsAfterEachAnswerRefusedOrNot) {
  answer("jobs_win", open_jobs(), 0, four_kinds());
  tsa *again = nullptr;
  // The lower bound of 2.5 leaves slack below the three seconds, and the limit of ten keeps a slow
  // machine from failing the test.
  const double waited = seconds_to_next(&again, std::chrono::seconds(10));
  ASSERT_NE(again, nullptr);
  EXPECT_GE(waited, 2.5);
  // Status 5 is a refusal without a list; the next request must still come after the same delay.
  answer("jobs_win", again, 5, nullptr);
  tsa *third = nullptr;
  EXPECT_GE(seconds_to_next(&third, std::chrono::seconds(10)), 2.5);
  ASSERT_NE(third, nullptr);
  answer("jobs_win", third, 0, four_kinds());
}

TEST_F(ActiveJobs, ClosedItAsksNoMoreAlsoWhenClosedWithARequestInFlight) {
  // Closed after an answer: the armed timer goes.
  answer("jobs_win", open_jobs(), 0, four_kinds());
  close_screen("jobs_win");
  tsa *late = nullptr;
  // Five seconds outlast the three-second delay, so a timer left armed would show up as a request
  // here.
  seconds_to_next(&late, std::chrono::seconds(5));
  EXPECT_EQ(late, nullptr);
  // The only request was answered before the closing, so there was nothing to abort.
  EXPECT_TRUE(aborts().empty());
  // Closed while asking: the request is aborted, and its answer arms nothing.
  tsa *flying = open_jobs();
  ASSERT_NE(flying, nullptr);
  close_screen("jobs_win");
  settle_queue();
  ASSERT_EQ(aborts().size(), 1u);
  EXPECT_EQ(aborts()[0], flying->trans_num);
  // The answer arrives after the window has closed, and must not start the cycle again.
  answer("jobs_win", flying, 200, nullptr);
  seconds_to_next(&late, std::chrono::seconds(5));
  EXPECT_EQ(late, nullptr);
}

class ReadOnlyJobs : public ActiveJobs {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which passes the value on to set_up.
    read_write = false;
    ActiveJobs::SetUp();
  }
};

TEST_F(ReadOnlyJobs, TheAbortItemIsInsensitive) {
  tsa *first = open_jobs();
  EXPECT_FALSE(item_sensitive("server_itjob3"));
  answer("jobs_win", first, 0, four_kinds());
}

// ---- duplication ----

class Duplication : public JobWindows {
 protected:
  void SetUp() override {
    JobWindows::SetUp();
    if (HasFatalFailure()) return;
    set_up({"# ---- The duplication start screen", "# ---- The duplication monitor"});
  }
  // Opens the start screen and delivers the tapes, drives and libraries it asked for. Without
  // libraries an empty list is still delivered, which differs from no answer at all.
  void open_filled(bool libraries = true) {
    ASSERT_NE(open_screen("dupstart_win", nullptr, 0), 0);
    settle_queue();
    cached("dupstart_win", 9, {{{"TPID", "a1"}, {"NAME", "MON01"}}, {{"TPID", "a2"}, {"NAME", "MON02"}}});
    cached("dupstart_win", 7, {{{"DRVID", "d1"}, {"NAME", "drive1"}}, {{"DRVID", "d2"}, {"NAME", "drive2"}}});
    if (libraries) cached("dupstart_win", 2, {{{"LIBID", "1f"}, {"NAME", "lib"}}});
    else cached("dupstart_win", 2, {});
  }
};

TEST_F(Duplication, WithTheLibraryBoxOffNeitherLibraryNorSlotIsSentAndASecondOkSendsNothing) {
  open_filled();
  EXPECT_EQ(masters(), (std::vector<std::string>{"buffer_tape", "buffer_drive", "buffer_device"}));
  // The zones hold ids, not names, and start on the first entry of their list; both drives
  // therefore start as d1.
  EXPECT_EQ(zone("dupstart_src_tape"), "a1");
  EXPECT_EQ(zone("dupstart_src_drive"), "d1");
  EXPECT_EQ(zone("dupstart_dst_drive"), "d1");
  EXPECT_EQ(zone("dupstart_lib"), "1f");
  // The library zone is filled although it is hidden while the box is off.
  EXPECT_FALSE(is_shown("dupstart_lib"));
  EXPECT_TRUE(item_sensitive("dupstart_use_lib"));
  set_zonecont("dupstart_dst_drive", "d2");
  set_zonecont("dupstart_slot", "7");
  set_state("dupstart_force", 1);
  // Both are sent before the queue is settled, so the second OK meets the first request still
  // unanswered.
  send_msg(GM_OK, nullptr, name_to_object("dupstart_win", 0), 0, 0);
  send_msg(GM_OK, nullptr, name_to_object("dupstart_win", 0), 0, 0);
  settle_queue();
  EXPECT_EQ(pending("DUP_DUPLICATE"), 1);
  tsa *dup = next("DUP_DUPLICATE");
  ASSERT_NE(dup, nullptr);
  EXPECT_STREQ(dup->server, "OKUDUP");
  EXPECT_EQ(dup->version, 3);
  ASSERT_EQ(dup->argc, 1);
  ASSERT_EQ(dup->types[0], DTS_LIST);
  // Everything travels as properties of the list itself, which has no elements.
  EXPECT_EQ(xnbrnodes(static_cast<plist *>(dup->argv[0])), 0);
  // The library 1f and the slot 7 are in their zones but stay out while the box is off.
  EXPECT_EQ(props(static_cast<plist *>(dup->argv[0])), "SRC_TPID=a1;SRC_DRVID=d1;DST_DRVID=d2;FORCE=1;");
  // Refused: the screen stays with the server's word in its history.
  answer("dupstart_win", dup, 3, nullptr);
  EXPECT_TRUE(is_shown("dupstart_win"));
  EXPECT_EQ(xnbrnodes(get_list_struct("dupstarthst_histolst", 0)), 1);
  // The library box on: the library and the slot go too.
  set_state("dupstart_use_lib", 1);
  // The library and slot zones appear through this message, sent here after the state is set.
  send_msg(GM_STATE_MODIFIED, name_to_object("dupstart_use_lib", 0), name_to_object("dupstart_win", 0), 1, 0);
  EXPECT_TRUE(is_shown("dupstart_lib"));
  EXPECT_TRUE(is_shown("dupstart_slot"));
  set_state("dupstart_force", 2);
  send_msg(GM_OK, nullptr, name_to_object("dupstart_win", 0), 0, 0);
  dup = next("DUP_DUPLICATE");
  ASSERT_NE(dup, nullptr);
  // The force button is now off, and FORCE is left out altogether rather than sent as 0.
  EXPECT_EQ(props(static_cast<plist *>(dup->argv[0])), "SRC_TPID=a1;SRC_DRVID=d1;DST_DRVID=d2;DST_LIBID=1f;DST_SLOT=7;");
  answer("dupstart_win", dup, 3, nullptr);
}

TEST_F(Duplication, AServerWithoutLibraryLeavesTheBoxInsensitiveAndABlankSlotIsRefused) {
  open_filled(false);
  EXPECT_FALSE(item_sensitive("dupstart_use_lib"));
  // Spaces alone count as an empty slot.
  set_zonecont("dupstart_slot", "   ");
  gui_object *slot = name_to_object("dupstart_slot", 0);
  send_msg(GM_ZONE_VERIFY, slot, name_to_object("dupstart_win", 0), 0, 0);
  EXPECT_EQ(screen_reports("NULL_CONTENT:"), 1);
}

TEST_F(Duplication, TheAcceptedStartOpensTheMonitorWhichAsksWithIntegersAndFillsItsBar) {
  open_filled();
  send_msg(GM_OK, nullptr, name_to_object("dupstart_win", 0), 0, 0);
  // The accepted answer brings the new job's id as hexadecimal text and its port, which the
  // monitor then puts in its own requests as integers.
  answer("dupstart_win", next("DUP_DUPLICATE"), 0, nullptr, "2d", 20044);
  EXPECT_FALSE(is_shown("dupstart_win"));
  EXPECT_TRUE(is_shown("dup_win"));
  EXPECT_EQ(dupid, 0x2d);
  EXPECT_EQ(dup_port, 20044);
  tsa *stat = next("OKUBKP_STAT");
  ASSERT_NE(stat, nullptr);
  ASSERT_EQ(stat->argc, 3);
  EXPECT_EQ(int_arg(stat, 0), 0x2d);
  EXPECT_EQ(int_arg(stat, 1), 20044);
  EXPECT_EQ(int_arg(stat, 2), 0);
  // 50 copied out of 200 fills a quarter of the bar: "25%" and 0.25.
  plist *stats = list({{{"FLOW_NUM", "1"}, {"FLOW_INFO", "Copying"}, {"FLOW_PHY_INS", "40"}, {"FLOW_PHY_AVG", "60"},
                        {"FLOW_PHY_SIZ", "50"}, {"FLOW_TOT_SIZE", "200"}}});
  xlmodprop(stats, "NB_FLOW", "1");
  answer("dup_win", stat, 0, stats);
  EXPECT_EQ(zone("dup_info"), "Copying");
  EXPECT_EQ(zone("dup_instant"), "40");
  ASSERT_NE(name_to_pb("dup_pbar"), nullptr);
  EXPECT_STREQ(name_to_pb("dup_pbar")->text, "25%");
  EXPECT_FLOAT_EQ(progressbar_get_fraction("dup_pbar"), 0.25f);
  stat = next("OKUBKP_STAT");
  ASSERT_NE(stat, nullptr);
  // 250 out of 200 would be 125%, so the bar is held at 100%. FLOW_INFO is absent this time, which
  // must clear the earlier text.
  stats = list({{{"FLOW_NUM", "1"}, {"FLOW_PHY_SIZ", "250"}, {"FLOW_TOT_SIZE", "200"}}});
  xlmodprop(stats, "NB_FLOW", "1");
  answer("dup_win", stat, 0, stats);
  EXPECT_STREQ(name_to_pb("dup_pbar")->text, "100%");
  EXPECT_FLOAT_EQ(progressbar_get_fraction("dup_pbar"), 1.0f);
  EXPECT_EQ(zone("dup_info"), "");
  // Refused: the polling stops, the screen keeps its values.
  stat = next("OKUBKP_STAT");
  answer("dup_win", stat, 2, nullptr);
  // The condition is never true, so the loop runs its full 1.5 seconds and gives another request
  // time to appear.
  run_until([] { return false; }, 100000, std::chrono::milliseconds(1500));
  EXPECT_EQ(pending("OKUBKP_STAT"), 0);
  EXPECT_STREQ(name_to_pb("dup_pbar")->text, "100%");
}

// ---- the backup monitor's companions ----

class MonitorCompanions : public JobWindows {
 protected:
  void SetUp() override {
    JobWindows::SetUp();
    if (HasFatalFailure()) return;
    set_up({"# ---- The backup monitor", "# ---- The backup's operation list", "# ---- The add-savepack window"});
    // No backup is launched here, so the job's id and port that the requests carry are set by
    // hand.
    bksid = 0x2a;
    tcp_port = 20042;
  }
  // Finds the window that sent a request by comparing the request's address; "" when it is not
  // recorded.
  std::string requester_of(tsa *t) {
    for (const auto &[r, name] : requesters())
      if (r == t) return name;
    return "";
  }
};

TEST_F(MonitorCompanions, AddSavepackSendsTheChosenOneAndAnEmptyZoneNeitherSendsNorCloses) {
  // No savepack at all: the error, and the window closes.
  ASSERT_NE(add_savepack(), 0);
  EXPECT_EQ(masters(), (std::vector<std::string>{"buffer_savepack"}));
  cached("bkpspk_win", 4, {});
  EXPECT_EQ(screen_reports("STBKP_NO_SAVEPACK:There is no savepack to add"), 1);
  EXPECT_FALSE(is_shown("bkpspk_win"));
  ASSERT_NE(add_savepack(), 0);
  cached("bkpspk_win", 4, {{{"SKID", "5"}, {"NAME", "home"}}, {{"SKID", "6"}, {"NAME", "data"}}});
  // The zone starts on the first savepack's id, so it has to be emptied by hand to try the
  // refusal.
  EXPECT_EQ(zone("bkpspk_spkz"), "5");
  set_zonecont("bkpspk_spkz", "");
  send_msg(GM_OK, nullptr, name_to_object("bkpspk_win", 0), 0, 0);
  settle_queue();
  EXPECT_TRUE(is_shown("bkpspk_win"));
  EXPECT_TRUE(requests().empty());
  set_zonecont("bkpspk_spkz", "6");
  send_msg(GM_OK, nullptr, name_to_object("bkpspk_win", 0), 0, 0);
  EXPECT_FALSE(is_shown("bkpspk_win"));
  tsa *add = next("OKUBKP_ADD_SAVEPACK");
  ASSERT_NE(add, nullptr);
  // The request is sent in the monitor's name, as the small window is already closed when the
  // answer comes.
  EXPECT_EQ(requester_of(add), "bkp_bkpwin");
  ASSERT_EQ(add->argc, 3);
  EXPECT_EQ(int_arg(add, 0), 0x2a);
  EXPECT_EQ(int_arg(add, 1), 20042);
  // The savepack's id goes as text, unlike the two integers before it.
  ASSERT_EQ(add->types[2], DTS_ASCIIZ);
  EXPECT_STREQ(static_cast<char *>(add->argv[2]), "6");
  // A refusal's message reaches the monitor's history.
  answer("bkp_bkpwin", add, 4, nullptr);
  EXPECT_EQ(xnbrnodes(get_list_struct("bkphst_histolst", 0)), 1);
}

TEST_F(MonitorCompanions, KeepAliveSendsThreeIntegersEndingWithTheConsolesProcessId) {
  ASSERT_EQ(keep_alive(), -1);
  // Returns -1 like the first call but sends nothing: after one request is taken, none is pending.
  ASSERT_EQ(keep_alive(), -1);  // one at a time
  tsa *keep = next("OKUBKP_KEEP_ALIVE");
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(pending("OKUBKP_KEEP_ALIVE"), 0);
  EXPECT_EQ(requester_of(keep), "bkp_bkpwin");
  EXPECT_STREQ(keep->server, "OKUTRANS");
  ASSERT_EQ(keep->argc, 3);
  EXPECT_EQ(int_arg(keep, 0), 0x2a);
  EXPECT_EQ(int_arg(keep, 1), 20042);
  EXPECT_EQ(int_arg(keep, 2), static_cast<std::int32_t>(getpid()));
  answer("bkp_bkpwin", keep, 0, nullptr);
  ASSERT_EQ(stop_alive(), -1);
  tsa *stop = next("OKUBKP_STOP_ALIVE");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(int_arg(stop, 2), static_cast<std::int32_t>(getpid()));
  answer("bkp_bkpwin", stop, 0, nullptr);
}

TEST_F(MonitorCompanions, TheOperationListIsAskedWithTheHexIdAndAgainTenSecondsAfterItsAnswer) {
  ASSERT_EQ(bkp_oplist(), -1);
  tsa *first = next("OKUBKP_OPLIST");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->argc, 2);
  ASSERT_EQ(first->types[0], DTS_ASCIIZ);
  // This transaction takes the id as hexadecimal text, where the keep-alive requests send the same
  // 0x2a as an integer.
  EXPECT_STREQ(static_cast<char *>(first->argv[0]), "2a");
  EXPECT_EQ(int_arg(first, 1), 20042);
  answer("bkpop_win", first, 0, list({{{"TREENUM", "1"}, {"FULLNAME", "/home"}, {"STATE", "8"}},
                                      {{"TREENUM", "2"}, {"CMD_AFTER", "start db"}, {"STATE", "2"}}}));
  sellist_update("bkpop_op", xlefind(get_list_struct("bkpop_oplst", 0), "2", "TREENUM"));
  // Tells the window that the current line has moved, as the list would after an operator's move.
  send_msg(GM_SELLIST_MOTION, name_to_object("bkpop_op", 0), name_to_object("bkpop_win", 0), 0, 0);
  const auto from = std::chrono::steady_clock::now();
  run_until([&] { return pending("OKUBKP_OPLIST") > 0; }, 100000, std::chrono::seconds(25));
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  tsa *second = next("OKUBKP_OPLIST");
  ASSERT_NE(second, nullptr);
  EXPECT_GE(waited, 9.5);
  // The two operations come back in the other order, so the current line must follow tree number 2
  // from the second place to the first.
  answer("bkpop_win", second, 0, list({{{"TREENUM", "2"}, {"CMD_AFTER", "start db"}, {"STATE", "16"}},
                                       {{"TREENUM", "1"}, {"FULLNAME", "/home"}, {"STATE", "16"}}}));
  EXPECT_STREQ(elem_prop(sellist_getcurelem("bkpop_op"), "TREENUM"), "2");
  EXPECT_STREQ(elem_prop(sellist_getcurelem("bkpop_op"), "DISP_STATUS"), "Ended");
  // The base TearDown does not name this window, so the test closes it itself.
  close_screen("bkpop_win");
}
}  // namespace

// ---- without X: the duplication's progress and scale ----

TEST(DuplicationFigures, ProgressFractionAndScaleSteps) {
  EXPECT_FLOAT_EQ(dup_fraction(50, 200), 0.25f);
  EXPECT_FLOAT_EQ(dup_fraction(250, 200), 1.0f);
  EXPECT_FLOAT_EQ(dup_fraction(200, 200), 1.0f);
  // An unknown total of 0 gives an empty bar instead of a division by zero.
  EXPECT_FLOAT_EQ(dup_fraction(50, 0), 0.0f);
  // The arguments are the scale, its step, the instant rate and the average. An instant rate that
  // reaches the scale, even just equal to it, adds one step: 150 + 30 = 180.
  EXPECT_EQ(dup_scale(150, 30, 160, 0), 180u);
  EXPECT_EQ(dup_scale(150, 30, 150, 0), 180u);
  EXPECT_EQ(dup_scale(180, 30, 40, 60), 150u);
  EXPECT_EQ(dup_scale(180, 30, 40, 130), 180u);
  EXPECT_EQ(dup_scale(30, 30, 0, 0), 30u);
  EXPECT_EQ(dup_scale(50, 30, 0, 0), 50u);  // average 0 + 60 above 50: kept
  EXPECT_EQ(dup_scale(100, 30, 0, 0), 70u);
}
