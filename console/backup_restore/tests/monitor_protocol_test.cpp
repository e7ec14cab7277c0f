// The backup monitor's running-job protocol against the stand-in under a real
// daemon on 127.0.0.1: the monitor's procedure on an object of its name, the router
// between them, a backup job seeded in the stand-in's state and followed by its id
// and port. What travels is read in the stand-in's request log.
#include "console/tests/router_fixture.h"

#include <chrono>
#include <string>
#include <vector>

#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/o3ui_screen.h"
#include "guikit/glist.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string item(std::initializer_list<std::pair<const char *, std::string>> pairs) {
  std::string text = "ITEM\t{\n";
  for (const auto &[name, value] : pairs) text += "\t\"" + std::string(name) + "\"\t\"" + value + "\"\n";
  return text + "}\n\n";
}

class Monitor : public routertest::Router {
 protected:
  void SetUp() override {
    Router::SetUp();
    if (HasFatalFailure()) return;
    start_router();
    seed("pools", item({{"PLID", "3"}, {"NAME", "daily"}}));
    seed("drivepacks", item({{"DKID", "4"}, {"NAME", "pack4"}}));
    seed("savepacks", item({{"SKID", "5"}, {"NAME", "home"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "drive1"}}));
    for (const char *l : {"bkp_sel1_lst", "bkp_drv_lst", "bkp_mx_lst", "bkphst_histolst"})
      if (!get_list_struct(l, 0)) create_list(l);
    gui_razlist("bkp_sel1_lst");
    monitor = alloc_xobject(GUI_SLEEP, "bkp_bkpwin", sizeof(gui_object));
    ASSERT_NE(monitor, nullptr);
    monitor->user_proc = bkpwin_proc;
    speed_mode = 10;
  }

  void TearDown() override {
    if (monitor) send_msg(GM_CLOSE, monitor, monitor, 0, 0);
    Router::TearDown();
  }

  // A running backup 2a on port 20042 whose script is the steps given.
  void seed_job(const std::string &steps, int count = 100, const std::string &messages = "") {
    seed("jobs", item({{"JOBID", "2a"}, {"KIND", "BKP"}, {"SERVICE", "OKUBKP"}, {"BKSID", "2a"},
                       {"TCPPORT", "20042"}, {"STEP", "0"}, {"STEPS", std::to_string(count)}, {"DRIVE", "drive1"},
                       {"PLID", "3"}, {"DKID", "4"}, {"SKID", "5"}, {"START", "0"}}));
    seed("job.2a.steps", steps);
    seed("job.2a.msgs", messages);
    bksid = 0x2a;
    tcp_port = 20042;
  }

  void open_monitor() {
    send_msg(GM_INIT, monitor, monitor, 0, 0);
    send_msg(GM_AFTER_INIT, monitor, monitor, 0, 0);
  }

  std::vector<std::string> lines_of(const std::string &trans) {
    std::vector<std::string> out;
    for (const std::string &l : request_lines())
      if (l.find(" " + trans + " ") != std::string::npos) out.push_back(l);
    return out;
  }

  // Runs until n state requests were answered, noting when each answer's line came.
  std::vector<Clock::time_point> polls(size_t n, std::chrono::seconds limit = std::chrono::seconds(15)) {
    std::vector<Clock::time_point> seen;
    run_until(
        [&] {
          const size_t now = lines_of("OKUBKP_STAT").size();
          while (seen.size() < now) seen.push_back(Clock::now());
          return seen.size() >= n;
        },
        limit);
    return seen;
  }

  gui_object *monitor = nullptr;
};

std::string running(int n) {
  std::string steps;
  for (int i = 0; i < n; ++i) steps += item({{"STEP", "running"}, {"BK_DSK_INS", std::to_string(10 * (i + 1))}});
  return steps;
}

TEST_F(Monitor, AsksOnceASecondAfterEachAnswerUntilTheJobEnds) {
  seed_job(running(3), 3, item({{"DSP_MSG", "2026/12/13 01:00:00 I12010360 OKUBKP: Backup 2a started"}}));
  open_monitor();
  // The information requests: the job's ids, then its pool, drive pack and savepack.
  ASSERT_TRUE(run_until([&] { return lines_of("SK_LIST_ONE").size() == 1; }));
  EXPECT_EQ(lines_of("BKP_ONE_ACTIVE"), std::vector<std::string>{"OKUTRANS BKP_ONE_ACTIVE v2 I:42 -> 0"});
  EXPECT_EQ(lines_of("PL_LIST_ONE"), std::vector<std::string>{"OKUTRANS PL_LIST_ONE v2 I:3 -> 0"});
  EXPECT_EQ(lines_of("DK_LIST_ONE"), std::vector<std::string>{"OKUTRANS DK_LIST_ONE v2 I:4 -> 0"});
  EXPECT_EQ(lines_of("SK_LIST_ONE"), std::vector<std::string>{"OKUTRANS SK_LIST_ONE v2 I:5 -> 0"});
  EXPECT_EQ(plid, 3);
  EXPECT_EQ(skid, 5);

  const auto seen = polls(4);
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(seen[i] - seen[i - 1]).count(), 900) << i;
  const auto stats = lines_of("OKUBKP_STAT");
  // The id as hexadecimal text; the first message (number 1) acknowledged from then on.
  EXPECT_EQ(stats[0].rfind("OKUTRANS OKUBKP_STAT v2 T:\"2a\" I:20042 I:0 -> 0", 0), 0u) << stats[0];
  EXPECT_EQ(stats[1].rfind("OKUTRANS OKUBKP_STAT v2 T:\"2a\" I:20042 I:1 -> 0", 0), 0u) << stats[1];
  EXPECT_EQ(stats[2].rfind("OKUTRANS OKUBKP_STAT v2 T:\"2a\" I:20042 I:1 -> 0", 0), 0u) << stats[2];
  // The fourth found the job over: refused, and nothing more is asked.
  EXPECT_NE(stats[3].find("-> 2"), std::string::npos) << stats[3];
  EXPECT_EQ(last_message, 1);
  const auto end = Clock::now() + std::chrono::seconds(3);
  run_until([&] { return Clock::now() >= end; }, std::chrono::seconds(6));
  EXPECT_EQ(lines_of("OKUBKP_STAT").size(), 4u);
  EXPECT_FALSE(timer_armed(monitor, 1));
  // The last statistics stay shown.
  ASSERT_NE(pstatlist, nullptr);
  EXPECT_STREQ(list_prop(pstatlist, "BK_DSK_INS"), "30");
  EXPECT_EQ(bkp_instant, 30);
}

TEST_F(Monitor, TheCruiseTravelsInKilobytesAndTheServersCruiseIsFollowed) {
  seed_job(running(50));
  open_monitor();
  ASSERT_EQ(polls(1).size(), 1u);
  // Released at 12 megabytes per minute: 12 x 1024 / 60 kilobytes per second.
  ASSERT_EQ(update_cruise(12), -1);
  ASSERT_TRUE(run_until([&] { return lines_of("OKUBKP_CRUISE").size() == 1; }));
  EXPECT_EQ(lines_of("OKUBKP_CRUISE")[0], "OKUTRANS OKUBKP_CRUISE v2 I:42 I:20042 I:204 -> 0");
  EXPECT_EQ(bkp_cruise_kilo, 204);
  // Another console sets 409: the next statistics bring it, 409 x 60 / 1024 + 1.
  tsa *t = acx_new_trans(global_curhost, "OKUTRANS", "OKUBKP_CRUISE", 2, 3);
  ASSERT_TRUE(job_arg_hex(t, 0, 0x2a) && job_arg_int(t, 1, 20042) && job_arg_int(t, 2, 409));
  post_record("other_console", t);
  const size_t before = lines_of("OKUBKP_STAT").size();
  ASSERT_TRUE(run_until([&] { return bkp_cruise_kilo == 409; }));
  EXPECT_EQ(bkp_cruise, 409 * 60 / 1024 + 1);
  EXPECT_GT(lines_of("OKUBKP_STAT").size(), before);
}

TEST_F(Monitor, ADrivesQuestionSwitchesTheDriveAndIsAnswered) {
  seed_job(item({{"STEP", "running"}, {"NB_DRV", "3"}, {"NB_FLOW", "6"}}) +
           item({{"STEP", "ask"}, {"QUESTION", "231"}, {"DRV_NUM", "2"}, {"DRIVE", "drive2"}, {"PARAM", "MON01"}}) +
           running(20));
  open_monitor();
  ASSERT_TRUE(run_until([&] { return DriveValue.question == 231; }));
  EXPECT_EQ(num_drive, 2);
  EXPECT_EQ(nb_drive, 3);
  // Four choices: the whole job, then the three drives by number and name.
  plist *drives = get_list_struct("bkp_drv_lst", 0);
  ASSERT_EQ(xnbrnodes(drives), 4);
  EXPECT_STREQ(elem_prop(drives->elems, "NUM"), "0");
  EXPECT_STREQ(elem_prop(drives->elems->next->next, "NAME"), "2: drive2");
  // Six flows in the flows' list.
  EXPECT_EQ(xnbrnodes(get_list_struct("bkp_sel1_lst", 0)), 6);
  ASSERT_EQ(do_answer_button(), -1);
  ASSERT_TRUE(run_until([&] { return lines_of("OKUBKP_ANSWER").size() == 1; }));
  EXPECT_EQ(lines_of("OKUBKP_ANSWER")[0], "OKUTRANS OKUBKP_ANSWER v2 I:42 I:20042 I:231 -> 0");
  ASSERT_TRUE(run_until([&] { return DriveValue.question == 0; }));
  // Still on the drive the question chose.
  EXPECT_EQ(num_drive, 2);
}
}  // namespace
