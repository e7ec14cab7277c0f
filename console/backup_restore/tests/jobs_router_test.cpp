// The active jobs screen and the duplication monitor against the stand-in under a
// real daemon on 127.0.0.1, through the router, their procedures on objects declared
// by code: when the running-job list is asked (and when no more, also after closing
// with a request in flight), the list shown of the stand-in's jobs, and a stand-in
// duplication followed to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/backup_restore/duplication.h"
#include "console/backup_restore/jobs.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/tests/journal_seed.h"
#include "console/tests/router_fixture.h"
#include "guikit/glabel.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"

namespace {
using journaltest::item;
using journaltest::lines_of;
using routertest::Router;
using Clock = std::chrono::steady_clock;

class JobsAgainstTheStandin : public Router {
 protected:
  void SetUp() override {
    Router::SetUp();
    if (HasFatalFailure()) return;
    start_router();
    ASSERT_EQ(jobs_init(), -1);
    ASSERT_EQ(duplication_init(), -1);
    alloc_xobject(GUI_SLEEP, "jobs_win", sizeof(gui_object))->user_proc = jobs_win_proc;
    alloc_xobject(GUI_SLEEP, "dup_win", sizeof(gui_object))->user_proc = dup_win_proc;
    create_list("jobs_sel1_lst");
    for (const char *name : {"dup_info", "dup_instant", "dup_average"}) alloc_object(GUI_LABEL, name, sizeof(gui_label));
    // Two jobs that run until the test ends.
    seed("jobs", item({{"JOBID", "2a"}, {"KIND", "BKP"}, {"BKSID", "2a"}, {"TCPPORT", "20042"}, {"STEP", "0"},
                       {"STEPS", "1000"}, {"COMMENT", "nightly"}, {"NODE", "alpha"}, {"OWNER", "admin"},
                       {"START", "1700000000"}}) +
                     item({{"JOBID", "2b"}, {"KIND", "DUP"}, {"DUPID", "2b"}, {"TCPPORT", "20043"}, {"STEP", "0"},
                           {"STEPS", "4"}, {"COMMENT", ""}, {"NODE", "beta"}, {"OWNER", "oper"},
                           {"START", "1700000060"}}));
  }
  std::vector<std::string> sent(const std::string &trans) { return lines_of(request_lines(), trans); }
  gui_object *jobs() { return name_to_object("jobs_win", 0); }
  // The moments at which the n-th list request reached the stand-in's log.
  bool wait_asked(size_t n, Clock::time_point *at = nullptr) {
    const bool got = run_until([&] { return sent("BKP_LIST_ACTIVE").size() >= n; });
    if (at) *at = Clock::now();
    return got;
  }
};

TEST_F(JobsAgainstTheStandin, AskedAboutThreeSecondsAfterEachAnswerAndNoMoreOnceClosed) {
  send_msg(GM_INIT, nullptr, jobs(), 0, 0);
  Clock::time_point first, second;
  ASSERT_TRUE(wait_asked(1, &first));
  EXPECT_EQ(sent("BKP_LIST_ACTIVE")[0], "OKUTRANS BKP_LIST_ACTIVE v2 -> 0");
  ASSERT_TRUE(wait_asked(2, &second));
  EXPECT_GE(std::chrono::duration<double>(second - first).count(), 2.5);
  // The stand-in's jobs, in its order, with their kinds.
  plist *shown = get_list_struct("jobs_sel1_lst", 0);
  ASSERT_EQ(xnbrnodes(shown), 2);
  EXPECT_STREQ(*xgetprop(shown->elems, "BKSID"), "2a");
  EXPECT_STREQ(*xgetprop(shown->elems, "TCPPORT"), "20042");
  EXPECT_NE(std::string(*xgetprop(shown->elems, "NAME")).find("\talpha\tadmin\tnightly"), std::string::npos);
  EXPECT_STREQ(*xgetprop(shown->elems->next, "DUPID"), "2b");
  send_msg(GM_CLOSE, nullptr, jobs(), 0, 0);
  const size_t asked = sent("BKP_LIST_ACTIVE").size();
  settle(std::chrono::milliseconds(5000));
  EXPECT_EQ(sent("BKP_LIST_ACTIVE").size(), asked);
}

TEST_F(JobsAgainstTheStandin, ClosedWithTheRequestInFlightItAsksNoMore) {
  // The stand-in holds its answer while the screen closes.
  faults({pair("FAULT", "HOLD") + pair("NAME", "BKP_LIST_ACTIVE") + pair("MS", "1500")});
  send_msg(GM_INIT, nullptr, jobs(), 0, 0);
  settle(std::chrono::milliseconds(500));
  send_msg(GM_CLOSE, nullptr, jobs(), 0, 0);
  settle(std::chrono::milliseconds(5000));
  EXPECT_LE(sent("BKP_LIST_ACTIVE").size(), 1u);
}

TEST_F(JobsAgainstTheStandin, TheDuplicationIsAskedWithIntegersUntilItsCopyIsWholeAndItEnds) {
  dupid = 0x2b;
  dup_port = 20043;
  send_msg(GM_INIT, nullptr, name_to_object("dup_win", 0), 0, 0);
  send_msg(GM_AFTER_INIT, nullptr, name_to_object("dup_win", 0), 0, 0);
  ASSERT_TRUE(run_until([&] {
    const std::vector<std::string> s = sent("OKUBKP_STAT");
    return !s.empty() && s.back().size() > 4 && s.back().compare(s.back().size() - 4, 4, "-> 2") == 0;
  }));
  const std::vector<std::string> stats = sent("OKUBKP_STAT");
  EXPECT_EQ(stats.front(), "OKUTRANS OKUBKP_STAT v2 I:43 I:20043 I:0 -> 0");
  // Four steps, then the refusal; nothing more after it.
  EXPECT_EQ(stats.size(), 5u);
  EXPECT_STREQ(get_zonecont("dup_info"), "/data1");
  settle(std::chrono::milliseconds(1500));
  EXPECT_EQ(sent("OKUBKP_STAT").size(), stats.size());
  send_msg(GM_CLOSE, nullptr, name_to_object("dup_win", 0), 0, 0);
}
}  // namespace
