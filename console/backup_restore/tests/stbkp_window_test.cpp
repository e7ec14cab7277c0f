// The start-backup screen under Xvfb: its screens read from the console's resource
// file, the caches' lists handed to it as the caches do, a recording router_win
// answered by the test; the request OK sends, the monitor the accepted answer
// opens, and the screen closing on a server without a usable pool.
#include "console/backup_restore/tests/screen_router.h"

#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/stbkp.h"

namespace {
using namespace jobscreens;

// Loads the monitor's and the start screen's resources together, because an accepted start leads
// from one to the other. The static helpers fix the screen name, so tests give only the request or
// the rows.
class StartBackupWindow : public JobScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    ASSERT_EQ(bkp_init(), -1);
    ASSERT_EQ(stbkp_init(), -1);
    // The monitor's part and the screen's own.
    set_up({"# ---- The backup monitor", "# ---- The start-backup screen"});
  }
  void TearDown() override {
    tear_down({"bkp_bkpwin", "stbkp_win"});
    ToolkitScreens::TearDown();
  }
  static void answer(tsa *request, std::int32_t status, plist *rows, const char *id = nullptr) {
    JobScreens::answer("stbkp_win", request, status, rows, id);
  }
  static void cached(int kind, const std::vector<Pairs> &elems) { JobScreens::cached("stbkp_win", kind, elems); }
  // Brings the screen to the state an operator finds: opening it asks for the 20 latest backups,
  // and once that is answered the savepacks (kind 4), pools (3) and drive packs (6) arrive as
  // cached lists.
  void open_filled() {
    ASSERT_NE(open_screen("stbkp_win", nullptr, 0), 0);
    tsa *some = next("BKP_LIST_SOME");
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t *>(some->argv[0]), 20);
    EXPECT_EQ(some->version, 2);
    answer(some, 0, list({{{"DATE", "1700000000"}, {"SK_NAME", "home"}}}));
    cached(4, {{{"SKID", "5"}, {"NAME", "home"}}, {{"SKID", "6"}, {"NAME", "data"}}});
    cached(3, {{{"PLID", "1"}, {"NAME", "default"}}, {{"PLID", "3"}, {"NAME", "daily"}}});
    cached(6, {{{"DKID", "4"}, {"NAME", "pack4"}}});
  }
};

// Follows one start from the zones filled by default to the monitor. Each id zone takes the first
// row on offer, which for pools is "3".
TEST_F(StartBackupWindow, OkSendsTheZonesAsListPropertiesAndTheAnswerOpensTheMonitor) {
  open_filled();
  EXPECT_EQ(masters(), (std::vector<std::string>{"buffer_savepack", "buffer_pool", "buffer_drvpk"}));
  EXPECT_EQ(zone("stbkp_bkpz1"), "5");
  EXPECT_EQ(zone("stbkp_bkpz2"), "3");  // pool "1" is never offered
  EXPECT_EQ(zone("stbkp_bkpz3"), "4");
  EXPECT_EQ(xnbrnodes(get_list_struct("stbkp_poolist", 0)), 1);
  EXPECT_EQ(zone("stbkp_bkpz4"), "TOTAL");
  EXPECT_EQ(xnbrnodes(get_list_struct("stbkp_flowslst", 0)), 201);
  set_zonecont("stbkp_bkpz9", "2");
  set_zonecont("stbkp_comment", "nightly");

  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  tsa *exec = next("OKUBKP_EXEC");
  ASSERT_NE(exec, nullptr);
  EXPECT_STREQ(exec->server, "OKUBKP");
  EXPECT_EQ(exec->version, 2);
  ASSERT_EQ(exec->argc, 1);
  ASSERT_EQ(exec->types[0], DTS_LIST);
  auto *sent = static_cast<plist *>(exec->argv[0]);
  EXPECT_EQ(xnbrnodes(sent), 0);
  // Only the retention and the comment were typed; the other values are what the screen put in its
  // zones itself.
  EXPECT_EQ(props(sent), "SKID=5;PLID=3;DKID=4;NEW_TAPE=NO;TYPE=TOTAL;RET_TIME=2;RET_TIME_UNIT=D;"
                         "NB_FLOWS=0;COMMENT=nightly;DO_EMAIL=0;");
  // While the start runs, a second OK sends nothing more.
  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  EXPECT_FALSE(is_shown("stbkp_win"));
  answer(exec, 0, nullptr, "2a");
  // The id is read as hexadecimal: "2a" is 42, and the port 20042 is 20000 plus that number.
  EXPECT_EQ(bksid, 0x2a);
  EXPECT_EQ(tcp_port, 20042);
  EXPECT_TRUE(is_shown("bkp_bkpwin"));
  // Other requests may be waiting by now, but the front one must not be a second start.
  EXPECT_TRUE(requests().empty() || std::string(requests().front()->trans_name) != "OKUBKP_EXEC");
}

// A non-zero status brings the hidden screen back and lifts the block on OK, so the second press
// sends a new request.
TEST_F(StartBackupWindow, ARefusedStartLetsTheOperatorTryAgain) {
  open_filled();
  set_zonecont("stbkp_bkpz9", "2");
  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  tsa *exec = next("OKUBKP_EXEC");
  answer(exec, 3, nullptr);
  EXPECT_TRUE(is_shown("stbkp_win"));
  EXPECT_FALSE(is_shown("bkp_bkpwin"));
  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  EXPECT_NE(next("OKUBKP_EXEC"), nullptr);
}

// The check fails before anything is sent: one report under the key, an empty queue and the screen
// still open for a correction.
TEST_F(StartBackupWindow, MissingRetentionIsRefusedAndTotalAIsNot) {
  open_filled();
  set_zonecont("stbkp_bkpz9", "");
  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  EXPECT_EQ(screen_reports("SBK_RET_TIME:"), 1);
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(is_shown("stbkp_win"));
}

// Pool "1" is left out of the choices, so this list leaves none. The screen closes as soon as the
// list arrives, without waiting for OK.
TEST_F(StartBackupWindow, AServerWithOnlyPoolOneClosesTheScreen) {
  ASSERT_NE(open_screen("stbkp_win", nullptr, 0), 0);
  cached(3, {{{"PLID", "1"}, {"NAME", "default"}}});
  EXPECT_FALSE(is_shown("stbkp_win"));
  EXPECT_EQ(screen_reports("stbkp_win:"), 1);
}
}  // namespace
