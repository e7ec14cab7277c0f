// The restore monitor and the drive choice under Xvfb: their screens read from the
// console's resource file with the console's catalogue, a recording router_win
// answered by the test. The monitor's title and menu for a restore and for a
// verification, its polling, a drive question answered through the modal drive
// choice (TP_COMP_DRIVE with the question's tape, the title of message 220, the
// chosen drive sent last in OKUBKP_ANSWER), the choice left without a drive, an
// Escape while the drives are asked, and the abort's question.
#include "guiwidgets/tests/toolkit_screens.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/rstwin.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gmenu.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gstartup.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
std::vector<tsa *> &requests() {
  static std::vector<tsa *> v;
  return v;
}
// Called with each request as it arrives (inside the drive choice's own loop).
std::function<void(tsa *)> &on_request() {
  static std::function<void(tsa *)> f;
  return f;
}

int router_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg == GM_TSA_ABORT) {
    requests().push_back(nullptr);
    return -1;
  }
  if (msg != GM_TSA_INIT) return 0;
  auto *t = reinterpret_cast<tsa *>(lparam);
  requests().push_back(t);
  if (on_request()) on_request()(t);
  return -1;
}

using Pairs = std::vector<std::pair<const char *, std::string>>;

plist *list(const Pairs &level, const std::vector<Pairs> &elems = {}) {
  plist *l = newlist();
  for (const auto &[n, v] : level) xlmodprop(l, n, v.c_str());
  for (const Pairs &e : elems) {
    plist_elem *x = xpielem(xlastelm(l), l);
    for (const auto &[n, v] : e) xmodaddprop(x, n, v.c_str());
  }
  return l;
}

std::string text_of(tsa *t, int i) {
  return t && i < t->argc && t->types[i] == DTS_ASCIIZ && t->argv[i] ? static_cast<const char *>(t->argv[i]) : "";
}
std::int32_t number_of(tsa *t, int i) {
  return t && i < t->argc && t->types[i] == DTS_INT4 && t->argv[i] ? *static_cast<std::int32_t *>(t->argv[i]) : -1;
}

class RestoreMonitor : public widgettest::ToolkitScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    session_set_text(Gsession_role, "operator");
    plist *roles = get_list_struct("global_role_list", 0);
    if (!roles) roles = create_list("global_role_list");
    plist_elem *role = xaddelem(roles);
    xmodprop(role, "NAME", "operator");
    xmodprop(role, "ANY_SCREEN", "1");
    session_set_text(global_curhost, "127.0.0.1");
    make_main(300, 200);
    requests().clear();
    on_request() = nullptr;
    // The console's catalogue, as the start-up loads it.
    tree.install_lang();
    static dsp_msg_table console_messages = {30, 234, nullptr};
    ASSERT_EQ(err_load("EN", "okuml:okux_dsp_msg", &console_messages, nullptr), -1);
    ASSERT_EQ(add_error_table(&console_messages), -1);
    gui_object *router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
    router->user_proc = router_proc;
    ASSERT_EQ(restore_init(), -1);
    ASSERT_EQ(rstdrv_init(), -1);
    ASSERT_EQ(flow_init(), -1);
    ASSERT_EQ(runjob_init(), -1);
    std::ifstream in(OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::string mine;
    for (const char *part : {"# ---- The backup monitor", "# ---- The restore monitor"}) {
      const size_t from = text.find(part);
      ASSERT_NE(from, std::string::npos) << part;
      const size_t to = text.find("\n# ---- ", from + 1);
      mine += text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    }
    read_rsc_text("restore_monitor.rsc", mine);
    obj_final_init();
    rstid = 0x2b;
    rst_port = 20043;
    rst_is_verify = 0;
  }
  void TearDown() override {
    on_request() = nullptr;
    for (const char *s : {"rstdrv_win", "flow_win", "rst_rstwin"})
      if (is_shown(s)) close_screen(s);
    for (tsa *t : requests())
      if (t) finish(t);
    requests().clear();
    ToolkitScreens::TearDown();
  }
  tsa *next(const char *trans) {
    tsa *found = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!found && std::chrono::steady_clock::now() < end)
      run_until(
          [&] {
            for (tsa *t : requests())
              if (t && std::string(t->trans_name) == trans) found = t;
            return found != nullptr;
          },
          100000, std::chrono::seconds(2));
    if (found) std::erase(requests(), found);
    return found;
  }
  static const char *owner(tsa *t) {
    return std::string(t->trans_name) == "TP_COMP_DRIVE" ? "rstdrv_win" : "rst_rstwin";
  }
  static void answer(tsa *request, std::int32_t status, plist *l) {
    tsa *a = tsa_alloc(nullptr, 3);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = request->trans_num;
    a->trans_name = merge_str(request->trans_name, nullptr);
    a->last = -1;
    auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *s = status;
    a->argv[0] = s;
    a->types[0] = DTS_INT4;
    a->argv[1] = merge_str("2026/12/13 01:00:00 I12010360 OKURST: ok", nullptr);
    a->types[1] = DTS_DSP_MESSAGE;
    a->argv[2] = l;
    a->types[2] = l ? DTS_LIST : DTS_NOT_AN_ARG;
    send_msg(GM_TSA_INFO, nullptr, name_to_object(owner(request), 0), 0, reinterpret_cast<intptr_t>(a));
    finish(request);
  }
  static void finish(tsa *request) {
    send_msg(GM_TSA_FREE, nullptr, name_to_object(owner(request), 0), 0, reinterpret_cast<intptr_t>(request));
  }
  static std::string title(const char *screen) {
    const char *t = get_screen_title(screen);
    return t ? t : "";
  }
  // Opens the monitor and answers its first poll with a drive asking question 231
  // about tape "7".
  void open_with_question() {
    ASSERT_EQ(start_rst(), -1);
    ASSERT_TRUE(is_shown("rst_rstwin"));
    tsa *stat = next("OKUBKP_STAT");
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(text_of(stat, 0), "2b");
    EXPECT_EQ(number_of(stat, 1), 20043);
    answer(stat, 0,
           list({{"NB_DRV", "1"}, {"NB_FLOW", "0"}, {"BK_TIME", "61"}, {"BK_PHY_INS", "150"}},
                {{{"DRV_NUM", "1"}, {"DRV_NAME", "DRIVE1"}, {"DRV_ASK", "231"}, {"DRV_ASK_PARAM", "7"},
                  {"DRV_INFO", "Waiting for an answer"}}}));
    EXPECT_EQ(std::string(get_zonecont("rst_zl8")), "00h01'01''");
    ASSERT_TRUE(is_shown("rst_drvbt"));
  }
  void press(const char *button) {
    send_msg(GM_BUTTON, name_to_object(button, 0), name_to_object("rst_rstwin", 0), 16, 0);
  }
};

TEST_F(RestoreMonitor, ADriveQuestionIsAnsweredWithTheChosenDriveLast) {
  open_with_question();
  EXPECT_EQ(title("rst_rstwin"), "Restore");
  EXPECT_EQ(DriveParam, std::string("7"));
  // Inside the modal choice: its request answered with two drives and a label,
  // then a double click on the second drive.
  on_request() = [](tsa *t) {
    if (std::string(t->trans_name) != "TP_COMP_DRIVE") return;
    guitest::later(0, [t] {
      EXPECT_EQ(text_of(t, 0), "7");
      EXPECT_EQ(t->version, 2);
      std::erase(requests(), t);
      answer(t, 0, list({{"LABEL", "TAPE7"}}, {{{"DRVID", "1"}, {"NAME", "DRIVE1"}}, {{"DRVID", "2"}, {"NAME", "DRIVE2"}}}));
      EXPECT_EQ(title("rstdrv_win"), "Drives for TAPE7");
      plist *drives = get_list_struct("rstdrv_sel1_lst", 0);
      EXPECT_EQ(xnbrnodes(drives), 2);
      // An element travels in a message as its text, as the selection list sends it.
      send_msg(GM_SELLIST_DONE, name_to_object("rstdrv_sel1", 0), name_to_object("rstdrv_win", 0), 0,
               reinterpret_cast<intptr_t>(pelem_to_str(drives->elems->next, "DRVID", drives)));
      return true;
    });
  };
  press("rst_drvbt");
  EXPECT_FALSE(is_shown("rstdrv_win"));
  // Its opening emptied the history, whose window was closed: no error in the log.
  EXPECT_EQ(logged().find("Not a selection list"), std::string::npos) << logged();
  // Nor was a text freed that was not there (the question's parameter and the chosen
  // drive start without one).
  for (const std::string &text : testhooks::texts()) EXPECT_EQ(text.find("nul pointer"), std::string::npos) << text;
  tsa *reply = next("OKUBKP_ANSWER");
  ASSERT_NE(reply, nullptr);
  ASSERT_EQ(reply->argc, 4);
  EXPECT_EQ(number_of(reply, 0), 0x2b);
  EXPECT_EQ(number_of(reply, 1), 20043);
  EXPECT_EQ(number_of(reply, 2), 231);
  EXPECT_EQ(text_of(reply, 3), "2");
  // The chosen drive is freed once sent; the tape's copy too.
  EXPECT_EQ(rst_drvid, nullptr);
  EXPECT_EQ(rst_tpid, nullptr);
}

TEST_F(RestoreMonitor, TheChoiceClosedWithoutADriveSendsNoAnswer) {
  open_with_question();
  on_request() = [](tsa *t) {
    if (std::string(t->trans_name) != "TP_COMP_DRIVE") return;
    guitest::later(0, [t] {
      std::erase(requests(), t);
      answer(t, 0, list({}, {{{"DRVID", "1"}, {"NAME", "DRIVE1"}}}));
      send_msg(GM_WM_CLOSE, nullptr, name_to_object("rstdrv_win", 0), 0, 0);
      return true;
    });
  };
  press("rst_drvbt");
  EXPECT_FALSE(is_shown("rstdrv_win"));
  settle_queue();
  for (tsa *t : requests()) EXPECT_TRUE(!t || std::string(t->trans_name) != "OKUBKP_ANSWER");
  EXPECT_EQ(rst_drvid, nullptr);
}

TEST_F(RestoreMonitor, EscapeWhileTheDrivesAreAskedAbortsTheRequest) {
  open_with_question();
  on_request() = [](tsa *t) {
    if (std::string(t->trans_name) != "TP_COMP_DRIVE") return;
    guitest::later(0, [] {
      send_msg(GM_ABORT, nullptr, name_to_object("rstdrv_win", 0), 0, 0);
      return true;
    });
  };
  press("rst_drvbt");
  EXPECT_FALSE(is_shown("rstdrv_win"));
  settle_queue();
  // The router was told to abort the pending request.
  EXPECT_NE(std::find(requests().begin(), requests().end(), nullptr), requests().end());
  std::erase(requests(), nullptr);
  for (tsa *t : requests()) EXPECT_NE(std::string(t->trans_name), "OKUBKP_ANSWER");
}

TEST_F(RestoreMonitor, AVerificationHasItsTitleMenuAndQuestion) {
  rst_is_verify = 1;
  ASSERT_EQ(start_rst(), -1);
  EXPECT_EQ(title("rst_rstwin"), "Verification");
  const char *menu = as_screen(name_to_object("rst_rstwin", 0))->local_menu_list;
  EXPECT_STREQ(menu, "rst_toolbar_vrf");
  answer_next_question(false);
  EXPECT_EQ(abort_restore(), -1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "The verification is still running: quit its monitor?");
  answer_next_question(true);
  abort_restore();
  tsa *abort = next("OKUBKP_ABORT");
  ASSERT_NE(abort, nullptr);
  EXPECT_EQ(number_of(abort, 0), 0x2b);
  EXPECT_EQ(number_of(abort, 1), 20043);
}
}  // namespace
