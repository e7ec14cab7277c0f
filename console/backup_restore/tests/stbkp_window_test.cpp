// The start-backup screen under Xvfb: its screens read from the console's resource
// file, the caches' lists handed to it as the caches do, a recording router_win
// answered by the test; the request OK sends, the monitor the accepted answer
// opens, and the screen closing on a server without a usable pool.
#include "guiwidgets/tests/toolkit_screens.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/stbkp.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gstartup.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

namespace {
std::vector<tsa *> &requests() {
  static std::vector<tsa *> v;
  return v;
}
std::vector<std::string> &reports() {
  static std::vector<std::string> v;
  return v;
}

int router_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_TSA_INIT) return 0;
  requests().push_back(reinterpret_cast<tsa *>(lparam));
  return -1;
}

// The caches asked, by name.
std::vector<std::string> &masters() {
  static std::vector<std::string> v;
  return v;
}
int cache_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg != GM_GET_MASTER) return 0;
  masters().push_back(obj->name);
  return -1;
}

using Pairs = std::vector<std::pair<const char *, std::string>>;

plist *list(const std::vector<Pairs> &elems) {
  plist *l = newlist();
  for (const Pairs &e : elems) {
    plist_elem *x = xpielem(xlastelm(l), l);
    for (const auto &[n, v] : e) xmodaddprop(x, n, v.c_str());
  }
  return l;
}

std::string props(plist *l) {
  std::string all;
  for (plist_prop *p = l ? l->props : nullptr; p; p = p->next) all += std::string(p->name) + "=" + (p->value ? p->value : "") + ";";
  return all;
}

class StartBackupWindow : public widgettest::ToolkitScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    session_set_text(Gsession_role, "operator");
    plist *roles = get_list_struct("global_role_list", 0);
    if (!roles) roles = create_list("global_role_list");
    plist_elem *role = xaddelem(roles);
    xmodprop(role, "NAME", "operator");
    xmodprop(role, "ANY_SCREEN", "1");
    make_main(300, 200);
    requests().clear();
    reports().clear();
    xspace_observer = [](const char *text, const char *key) { reports().push_back(std::string(key ? key : "") + ":" + text); };
    gui_object *router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
    router->user_proc = router_proc;
    ASSERT_EQ(bkp_init(), -1);
    ASSERT_EQ(stbkp_init(), -1);
    std::ifstream in(OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // The monitor's part and the screen's own, each up to the next part.
    std::string mine;
    for (const char *part : {"# ---- The backup monitor", "# ---- The start-backup screen"}) {
      const size_t from = text.find(part);
      ASSERT_NE(from, std::string::npos) << part;
      const size_t to = text.find("\n# ---- ", from + 1);
      mine += text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    }
    read_rsc_text("stbkp.rsc", mine);
    obj_final_init();
    masters().clear();
    for (const char *cache : {"buffer_savepack", "buffer_pool", "buffer_drvpk"})
      if (!name_to_object(cache, 0)) alloc_xobject(GUI_SLEEP, cache, sizeof(gui_object))->user_proc = cache_proc;
  }
  void TearDown() override {
    xspace_observer = nullptr;
    for (const char *s : {"bkp_bkpwin", "stbkp_win"})
      if (is_shown(s)) close_screen(s);
    for (tsa *t : requests()) finish(t);
    requests().clear();
    ToolkitScreens::TearDown();
  }
  tsa *next(const char *trans) {
    tsa *found = nullptr;
    run_until(
        [&] {
          for (tsa *t : requests())
            if (std::string(t->trans_name) == trans) found = t;
          return found != nullptr;
        },
        100000, std::chrono::seconds(5));
    if (found) std::erase(requests(), found);
    return found;
  }
  // Answers the request with the status and, for a start, the job's id and port.
  void answer(tsa *request, std::int32_t status, plist *rows, const char *id = nullptr) {
    ASSERT_NE(request, nullptr);
    tsa *a = tsa_alloc(nullptr, id ? 4 : 3);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = request->trans_num;
    a->trans_name = merge_str(request->trans_name, nullptr);
    a->last = -1;
    auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *s = status;
    a->argv[0] = s;
    a->types[0] = DTS_INT4;
    a->argv[1] = merge_str("2026/12/13 01:00:00 I12010360 OKUBKP: ok", nullptr);
    a->types[1] = DTS_DSP_MESSAGE;
    if (id) {
      a->argv[2] = merge_str(id, nullptr);
      a->types[2] = DTS_ASCIIZ;
      auto *port = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
      *port = 20042;
      a->argv[3] = port;
      a->types[3] = DTS_INT4;
      if (rows) freelist(rows);
    } else {
      a->argv[2] = rows;
      a->types[2] = rows ? DTS_LIST : DTS_NOT_AN_ARG;
    }
    send_msg(GM_TSA_INFO, nullptr, name_to_object("stbkp_win", 0), 0, reinterpret_cast<intptr_t>(a));
    finish(request);
  }
  static void finish(tsa *request) {
    send_msg(GM_TSA_FREE, nullptr, name_to_object("stbkp_win", 0), 0, reinterpret_cast<intptr_t>(request));
  }
  // The caches' lists, as GM_INFO_MASTER hands them (they stay the sender's).
  static void cached(int kind, const std::vector<Pairs> &elems) {
    plist *l = list(elems);
    send_msg(GM_INFO_MASTER, nullptr, name_to_object("stbkp_win", 0), kind, reinterpret_cast<intptr_t>(l));
    freelist(l);
  }
  static int screen_reports(const std::string &key) {
    int n = 0;
    for (const std::string &r : reports()) n += r.rfind(key, 0) == 0;
    return n;
  }
  static std::string zone(const char *name) {
    const char *v = get_zonecont(name);
    return v ? v : "";
  }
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
  EXPECT_EQ(props(sent), "SKID=5;PLID=3;DKID=4;NEW_TAPE=NO;TYPE=TOTAL;RET_TIME=2;RET_TIME_UNIT=D;"
                         "NB_FLOWS=0;COMMENT=nightly;DO_EMAIL=0;");
  // While the start runs, a second OK sends nothing more.
  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  EXPECT_FALSE(is_shown("stbkp_win"));
  answer(exec, 0, nullptr, "2a");
  EXPECT_EQ(bksid, 0x2a);
  EXPECT_EQ(tcp_port, 20042);
  EXPECT_TRUE(is_shown("bkp_bkpwin"));
  EXPECT_TRUE(requests().empty() || std::string(requests().front()->trans_name) != "OKUBKP_EXEC");
}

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

TEST_F(StartBackupWindow, MissingRetentionIsRefusedAndTotalAIsNot) {
  open_filled();
  set_zonecont("stbkp_bkpz9", "");
  send_msg(GM_OK, nullptr, name_to_object("stbkp_win", 0), 0, 0);
  EXPECT_EQ(screen_reports("SBK_RET_TIME:"), 1);
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(is_shown("stbkp_win"));
}

TEST_F(StartBackupWindow, AServerWithOnlyPoolOneClosesTheScreen) {
  ASSERT_NE(open_screen("stbkp_win", nullptr, 0), 0);
  cached(3, {{{"PLID", "1"}, {"NAME", "default"}}});
  EXPECT_FALSE(is_shown("stbkp_win"));
  EXPECT_EQ(screen_reports("stbkp_win:"), 1);
}
}  // namespace
