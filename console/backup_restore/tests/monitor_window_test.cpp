// The backup monitor's window under Xvfb: its screens read from the console's
// resource file, a recording router_win that takes each request and is answered
// by the test, and what the zones, buttons, scroll bars and the flow meter then
// show.
#include "guiwidgets/tests/toolkit_screens.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen_look.h"
#include "guikit/gscroll.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
std::vector<tsa *> &requests() {
  static std::vector<tsa *> v;
  return v;
}

int router_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_TSA_INIT) return 0;
  requests().push_back(reinterpret_cast<tsa *>(lparam));
  return -1;
}

using Pairs = std::vector<std::pair<const char *, std::string>>;

class MonitorWindow : public widgettest::ToolkitScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    // The console's own rights decide whether a screen opens: this role opens them all.
    session_set_text(Gsession_role, "operator");
    plist *roles = get_list_struct("global_role_list", 0);
    if (!roles) roles = create_list("global_role_list");
    plist_elem *role = xaddelem(roles);
    xmodprop(role, "NAME", "operator");
    xmodprop(role, "ANY_SCREEN", "1");
    make_main(300, 200);
    requests().clear();
    gui_object *router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
    router->user_proc = router_proc;
    ASSERT_EQ(bkp_init(), -1);
    ASSERT_EQ(flow_init(), -1);
    // The monitor's part of the console's resource file.
    std::ifstream in(OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t from = text.find("# ---- The backup monitor");
    ASSERT_NE(from, std::string::npos);
    // Up to the next part of the file: the other screens' parts need their own set-up.
    read_rsc_text("monitor.rsc", text.substr(from, text.find("\n# ---- ", from + 1) - from));
    bksid = 0x2a;
    tcp_port = 20042;
    speed_mode = 10;
  }
  void TearDown() override {
    if (is_shown("flow_win")) close_screen("flow_win");
    if (is_shown("bkp_bkpwin")) close_screen("bkp_bkpwin");
    for (tsa *t : requests()) finish(t);
    requests().clear();
    ToolkitScreens::TearDown();
  }

  // The next request of that transaction, waited for in the loop.
  tsa *next(const char *trans) {
    tsa *found = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Bounded in time: the loop may spin through many passes while a timer is due.
    while (!found && std::chrono::steady_clock::now() < end)
      run_until(
          [&] {
            for (tsa *t : requests())
              if (std::string(t->trans_name) == trans) found = t;
            return found != nullptr;
          },
          100000, std::chrono::seconds(2));
    if (found) std::erase(requests(), found);
    return found;
  }
  // Answers the request: status 0, a message, the list; then hands it back.
  void answer(tsa *request, plist *list, plist *messages = nullptr) {
    ASSERT_NE(request, nullptr);
    tsa *a = tsa_alloc(nullptr, messages ? 4 : 3);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = request->trans_num;
    a->trans_name = merge_str(request->trans_name, nullptr);
    a->last = -1;
    auto *status = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *status = 0;
    a->argv[0] = status;
    a->types[0] = DTS_INT4;
    a->argv[1] = merge_str("2026/12/13 01:00:00 I12010360 OKUBKP: ok", nullptr);
    a->types[1] = DTS_DSP_MESSAGE;
    a->argv[2] = list;
    a->types[2] = DTS_LIST;
    if (messages) {
      a->argv[3] = messages;
      a->types[3] = DTS_LIST;
    }
    send_msg(GM_TSA_INFO, nullptr, name_to_object("bkp_bkpwin", 0), 0, reinterpret_cast<intptr_t>(a));
    finish(request);
  }
  static void finish(tsa *request) {
    send_msg(GM_TSA_FREE, nullptr, name_to_object("bkp_bkpwin", 0), 0, reinterpret_cast<intptr_t>(request));
  }
  static plist *list(const Pairs &level, const std::vector<Pairs> &elems = {}) {
    plist *l = newlist();
    for (const auto &[n, v] : level) xlmodprop(l, n, v.c_str());
    for (const Pairs &e : elems) {
      plist_elem *x = xpielem(xlastelm(l), l);
      for (const auto &[n, v] : e) xmodaddprop(x, n, v.c_str());
    }
    return l;
  }
  // Statistics of three drives (drive 2 asking when `asking`) and six flows.
  static plist *stats(bool asking, const std::string &flow1_rate = "40", const std::string &cruise = "0") {
    std::vector<Pairs> elems = {{{"DRV_NUM", "1"}, {"DRV_NAME", "d1"}},
                                {{"DRV_NUM", "2"}, {"DRV_NAME", "d2"}, {"DRV_INFO", "Writing"}},
                                {{"DRV_NUM", "3"}, {"DRV_NAME", "d3"}}};
    if (asking) elems[1].push_back({"DRV_ASK", "231"});
    for (int k = 1; k <= 6; ++k)
      elems.push_back({{"FLOW_NUM", std::to_string(k)},
                       {"FLOW_NAME", "f" + std::to_string(k)},
                       {"FLOW_DRV_NUM", "1"},
                       {"FLOW_DSK_INS", k == 1 ? flow1_rate : "20"},
                       {"FLOW_DSK_SIZ", "2500"},
                       {"FLOW_PHY_SIZ", "1000"}});
    return list({{"NB_DRV", "3"}, {"NB_FLOW", "6"}, {"BK_TIME", "3725"}, {"BK_CRUISE", cruise}, {"BK_NB_FILE", "12"},
                 {"BK_DSK_INS", "90"}, {"BK_DSK_AVG", "60"}, {"BK_DSK_SIZ", "700"}},
                elems);
  }
  static std::string zone(const char *name) {
    const char *v = get_zonecont(name);
    return v ? v : "";
  }
};

TEST_F(MonitorWindow, TheMonitorShowsTheJobItsDrivesAndFlows) {
  ASSERT_EQ(start_bkp(), -1);
  ASSERT_TRUE(is_shown("bkp_bkpwin"));
  tsa *one = next("BKP_ONE_ACTIVE");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*static_cast<std::int32_t *>(one->argv[0]), 0x2a);
  answer(one, list({{"PLID", "3"}, {"DKID", "4"}, {"SKID", "5"}}));
  for (auto [trans, name] : {std::pair{"PL_LIST_ONE", "daily"}, std::pair{"DK_LIST_ONE", "pack4"},
                             std::pair{"SK_LIST_ONE", "home"}}) {
    tsa *t = next(trans);
    ASSERT_NE(t, nullptr) << trans;
    answer(t, list({{"NAME", name}}));
  }
  EXPECT_EQ(zone("bkp_zl4"), "daily");
  EXPECT_EQ(zone("bkp_zl3"), "pack4");
  EXPECT_EQ(zone("bkp_zl2"), "home");

  // The first statistics: drive 2 asks, the monitor turns to it.
  tsa *stat = next("OKUBKP_STAT");
  ASSERT_NE(stat, nullptr);
  EXPECT_STREQ(static_cast<char *>(stat->argv[0]), "2a");
  answer(stat, stats(true), list({}, {{{"DSP_MSG", "2026/12/13 01:00:00 I12010360 OKUBKP: one"}, {"NUM", "4"}}}));
  EXPECT_EQ(zone("bkp_zl8"), "01h02'05''");
  EXPECT_EQ(num_drive, 2);
  EXPECT_EQ(last_message, 4);
  EXPECT_TRUE(is_shown("bkp_drvbt"));
  EXPECT_FALSE(is_shown("bkp_sl5"));
  EXPECT_EQ(xnbrnodes(get_list_struct("bkp_drv_lst", 0)), 4);
  // Six flows: the flows' scroll bar from 1 to 7 by pages of 5.
  auto *fsb = reinterpret_cast<gui_scrollbar *>(name_to_object("bkp_fsb", 0));
  ASSERT_NE(fsb, nullptr);
  EXPECT_TRUE(is_shown("bkp_fsb"));
  EXPECT_EQ(fsb->minimum, 1);
  EXPECT_EQ(fsb->maximum, 7);
  EXPECT_EQ(fsb->page, 5);
  EXPECT_EQ(zone("bkp_f1zl1"), "f1");

  // The answer button sends the shown drive's question.
  send_msg(GM_BUTTON, name_to_object("bkp_drvbt", 0), name_to_object("bkp_bkpwin", 0), 48, 0);
  tsa *ans = next("OKUBKP_ANSWER");
  ASSERT_NE(ans, nullptr);
  EXPECT_EQ(*static_cast<std::int32_t *>(ans->argv[2]), 231);
  answer(ans, nullptr);

  // Flow 1 followed in the flow meter, filled at the next poll.
  send_msg(GM_BUTTON, name_to_object("bkp_f1bt", 0), name_to_object("bkp_bkpwin", 0), 48, 0);
  EXPECT_EQ(cur_flow, 1);
  ASSERT_TRUE(is_shown("flow_win"));
  stat = next("OKUBKP_STAT");
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(*static_cast<std::int32_t *>(stat->argv[2]), 4);  // the last message seen
  answer(stat, stats(false));
  EXPECT_STREQ(get_screen_title("flow_win"), "Flow: f1");
  EXPECT_EQ(zone("flow_compress"), "2.5");
  EXPECT_EQ(zone("flow_instant").rfind("40", 0), 0u) << zone("flow_instant");
  // No question any more: the button goes.
  EXPECT_FALSE(is_shown("bkp_drvbt"));
  EXPECT_TRUE(is_shown("bkp_sl5"));

  // Escape on the flow meter: nothing fills it any more.
  send_msg(GM_ABORT, nullptr, name_to_object("flow_win", 0), 0, 0);
  EXPECT_EQ(cur_flow, 0);
  stat = next("OKUBKP_STAT");
  ASSERT_NE(stat, nullptr);
  answer(stat, stats(false, "55", "204"));
  EXPECT_EQ(zone("flow_instant").rfind("40", 0), 0u) << zone("flow_instant");

  // The cruise slider released at 12 megabytes per minute sends 204 kilobytes per
  // second; the server's 256 then moves the slider to 256 x 60 / 1024 + 1.
  send_msg(GM_SCROLL, name_to_object("bkp_csb", 0), name_to_object("bkp_bkpwin", 0), 2, 12);
  tsa *cruise = next("OKUBKP_CRUISE");
  ASSERT_NE(cruise, nullptr);
  EXPECT_EQ(*static_cast<std::int32_t *>(cruise->argv[2]), 204);
  answer(cruise, nullptr);
  stat = next("OKUBKP_STAT");
  ASSERT_NE(stat, nullptr);
  answer(stat, stats(false, "40", "256"));
  auto *csb = reinterpret_cast<gui_scrollbar *>(name_to_object("bkp_csb", 0));
  ASSERT_NE(csb, nullptr);
  EXPECT_EQ(csb->value, 16);
  // The monitor goes on asking.
  EXPECT_NE(next("OKUBKP_STAT"), nullptr);
}
}  // namespace
