// The start-restore road under Xvfb: its screens read from the console's resource
// file, a recording router_win answered by the test. The OK of the start-restore
// screen asks the tapes, a deselected tape survives a refresh and travels in front
// of the paths, a double click asks the files into the file list view, the launch
// sends OKURST_EXEC or OKURST_EXEC_VERIFY at version 2 on OKURST and its accepted
// answer names the job; a list without paths is refused.
#include "guiwidgets/tests/toolkit_screens.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/cpt.h"
#include "console/backup_restore/rstape.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen_look.h"
#include "guikit/gprf.h"
#include "guikit/gstartup.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
std::vector<std::string> &reports() {
  static std::vector<std::string> v;
  return v;
}

std::vector<tsa *> &requests() {
  static std::vector<tsa *> v;
  return v;
}

int router_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_TSA_INIT) return 0;
  requests().push_back(reinterpret_cast<tsa *>(lparam));
  return -1;
}

using Pairs = std::vector<std::pair<const char *, const char *>>;

plist *list_of(const std::vector<Pairs> &elems) {
  plist *l = newlist();
  for (const Pairs &e : elems) {
    plist_elem *x = xpielem(xlastelm(l), l);
    for (const auto &[n, v] : e) xmodaddprop(x, n, v);
  }
  return l;
}

// The values of one property over the elements, "-" where it is missing.
std::string column(plist *l, const char *name = "NAME") {
  std::string out;
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    char **v = xgetprop(e, name);
    out += std::string(out.empty() ? "" : ",") + (v && *v ? *v : "-");
  }
  return out;
}

// The console's resource file, the parts named, each up to the next part.
std::string rsc_parts(const std::vector<const char *> &parts) {
  std::ifstream in(OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc");
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::string mine;
  for (const char *part : parts) {
    const size_t from = text.find(part);
    if (from == std::string::npos) return "";
    const size_t to = text.find("\n# ---- ", from + 1);
    mine += text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
  }
  return mine;
}

class RestoreRoad : public widgettest::ToolkitScreens {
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
    session_set_text(global_curhost, "127.0.0.1");
    gui_object *router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
    router->user_proc = router_proc;
    ASSERT_EQ(strst_init(), -1);
    ASSERT_EQ(rstape_init(), -1);
    ASSERT_EQ(rstfile_init(), -1);
    ASSERT_EQ(runjob_init(), -1);
    ASSERT_EQ(cpt_init(), -1);
      reports().clear();
    xspace_observer = [](const char *text, const char *key) { reports().push_back(std::string(key ? key : "") + ":" + text); };
    const std::string rsc =
        rsc_parts({"# ---- The start-restore screen", "# ---- The restore from tape", "# ---- The element history"});
    ASSERT_FALSE(rsc.empty());
    read_rsc_text("restore.rsc", rsc);
    obj_final_init();
    plist *paths = get_list_struct("$strst_list", 0);
    ASSERT_NE(paths, nullptr);
    razlist(paths);
    xmodprop(xaddelem(paths), "FULLNAME", "127.0.0.1:/data/a.txt");
  }
  void TearDown() override {
    xspace_observer = nullptr;
    for (const char *s : {"cpt_cptwin", "rstfile_win", "rstape_win", "strst_win"})
      if (is_shown(s)) close_screen(s);
    for (tsa *t : requests()) freed(t);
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
  // The record back to its requester, as the router ends a request.
  static const char *owner(tsa *request) {
    const std::string name = request->trans_name;
    return name.rfind("OKURST_EXEC", 0) == 0 ? "strst_win" : name == "CPT_LIST_ONE" ? "cpt_cptwin" : "rstape_win";
  }
  static void freed(tsa *request) {
    const char *screen = owner(request);
    send_msg(GM_TSA_FREE, nullptr, name_to_object(screen, 0), 0, reinterpret_cast<intptr_t>(request));
  }
  // The final answer: status, message, then the values given (lists and texts
  // handed over).
  static void answer(tsa *request, const char *screen, std::int32_t status, std::vector<std::pair<int, void *>> more) {
    tsa *a = tsa_alloc(nullptr, 2 + static_cast<int>(more.size()));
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
    for (size_t i = 0; i < more.size(); ++i) {
      a->types[2 + i] = more[i].first;
      a->argv[2 + i] = more[i].second;
    }
    send_msg(GM_TSA_INFO, nullptr, name_to_object(screen, 0), 0, reinterpret_cast<intptr_t>(a));
    freed(request);
  }
  static void *number(std::int32_t n) {
    auto *v = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *v = n;
    return v;
  }
  static plist *sent_list(tsa *t) { return t && t->argc > 0 && t->types[0] == DTS_LIST ? static_cast<plist *>(t->argv[0]) : nullptr; }
  static plist *shown_tapes() { return get_list_struct("rstape_sel1_lst", 0); }

  // Opens the start-restore screen and confirms it: rstape_win asks its tapes,
  // answered with these.
  void to_tapes(plist *tapes) {
    ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
    send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
    ASSERT_TRUE(is_shown("rstape_win"));
    EXPECT_FALSE(is_shown("strst_win"));
    tsa *t = next("OKURST_LIST_TAPE");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->version, 1);
    EXPECT_STREQ(t->server, "OKURST");
    ASSERT_EQ(t->argc, 1);
    EXPECT_EQ(column(sent_list(t), "FULLNAME"), "127.0.0.1:/data/a.txt");
    // The stored options travel with the paths.
    const char *stored = list_prop(get_list_struct("$strst_optlist", 0), "s_rstcr");
    const char *sent = list_prop(sent_list(t), "s_rstcr");
    EXPECT_EQ(std::string(sent ? sent : "-"), std::string(stored ? stored : "-"));
    answer(t, "rstape_win", 0, {{DTS_LIST, tapes}});
  }
};

TEST_F(RestoreRoad, TapesAskedDeselectedKeptAndSentInFrontAtTheLaunch) {
  // The options window opened once stores the default.
  ASSERT_NE(open_screen("rstopt_win", nullptr, 0), 0);
  ASSERT_STREQ(list_prop(get_list_struct("$strst_optlist", 0), "s_rstcr"), "4379");
  EXPECT_EQ(get_state("rstopt_btype1"), 1);
  EXPECT_EQ(get_state("rstopt_bchktime"), 2);
  EXPECT_FALSE(is_shown("rstopt_bveriflvl1"));
  send_msg(GM_OK, nullptr, name_to_object("rstopt_win", 0), 0, 0);

  to_tapes(list_of({{{"TPID", "1"}, {"LABEL", "T1"}}, {{"TPID", "2"}, {"LABEL", "T2"}}}));
  EXPECT_EQ(column(shown_tapes(), "SELECT"), "1,1");
  // T1 deselected; the refresh sends it in front and keeps it deselected while the
  // server's new tape comes selected.
  xremprop(shown_tapes()->elems, "SELECT");
  send_msg(GM_REFRESH, nullptr, name_to_object("rstape_win", 0), 0, 0);
  tsa *t = next("OKURST_LIST_TAPE");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(column(sent_list(t), "TPID"), "1,-");
  EXPECT_EQ(column(sent_list(t), "FULLNAME"), "-,127.0.0.1:/data/a.txt");
  // A second refresh while one runs sends nothing.
  send_msg(GM_REFRESH, nullptr, name_to_object("rstape_win", 0), 0, 0);
  EXPECT_TRUE(requests().empty());
  // The refreshes empty the history, whose window is closed: no error in the log.
  EXPECT_EQ(logged().find("Not a selection list"), std::string::npos) << logged();
  answer(t, "rstape_win", 0, {{DTS_LIST, list_of({{{"TPID", "2"}, {"LABEL", "T2"}}, {{"TPID", "3"}, {"LABEL", "T3"}}})}});
  EXPECT_EQ(column(shown_tapes(), "TPID"), "1,2,3");
  EXPECT_EQ(column(shown_tapes(), "SELECT"), "-,1,1");

  // A double click on a tape asks the files; they fill the file list view.
  send_msg(GM_SELLIST_DONE, name_to_object("rstape_sel1", 0), name_to_object("rstape_win", 0), 0, 0);
  tsa *f = next("OKURST_LIST_FILES");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->version, 1);
  ASSERT_EQ(f->argc, 2);
  ASSERT_EQ(f->types[1], DTS_INT4);
  EXPECT_EQ(*static_cast<std::int32_t *>(f->argv[1]), 1);
  answer(f, "rstape_win", 0,
         {{DTS_LIST, list_of({{{"TPID", "2"}}, {{"TPID", "3"}}})},
          {DTS_LIST, list_of({{{"NAME", "127.0.0.1:/data/a.txt"}}, {{"NAME", "127.0.0.1:/data/b.txt"}}})}});
  ASSERT_TRUE(run_until([] { return is_shown("rstfile_win") && xnbrnodes(get_list_struct("rstfile_ed1_lst", 0)) == 2; }));
  EXPECT_EQ(column(get_list_struct("rstfile_ed1_lst", 0), "NAME"), "127.0.0.1:/data/a.txt,127.0.0.1:/data/b.txt");
  // A null list empties the view (the editor keeps one empty line).
  send_msg(GM_REFRESH_CACHE, nullptr, name_to_object("rstfile_win", 0), 0, 0);
  EXPECT_LE(xnbrnodes(get_list_struct("rstfile_ed1_lst", 0)), 1);
  EXPECT_EQ(column(get_list_struct("rstfile_ed1_lst", 0)).find("data"), std::string::npos);

  // The launch: OKURST_EXEC version 2, the deselected tape before the path.
  ASSERT_EQ(launch_restore(), -1);
  tsa *exec = next("OKURST_EXEC");
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->version, 2);
  EXPECT_STREQ(exec->server, "OKURST");
  ASSERT_EQ(exec->argc, 1);
  EXPECT_EQ(column(sent_list(exec), "TPID"), "1,-");
  EXPECT_EQ(column(sent_list(exec), "FULLNAME"), "-,127.0.0.1:/data/a.txt");
  EXPECT_EQ(rst_is_verify, 0);
  // A launch while one runs sends nothing.
  EXPECT_EQ(launch_restore(), 0);
  answer(exec, "strst_win", 0, {{DTS_ASCIIZ, merge_str("2b", nullptr)}, {DTS_INT4, number(20043)}});
  EXPECT_EQ(rstid, 0x2b);
  EXPECT_EQ(rst_port, 20043);
  EXPECT_EQ(okurst_exec_ptsa.pending, nullptr);
}

TEST_F(RestoreRoad, SelectAllThenRefreshSendsNoTape) {
  to_tapes(list_of({{{"TPID", "1"}, {"LABEL", "T1"}}, {{"TPID", "2"}, {"LABEL", "T2"}}}));
  xremprop(shown_tapes()->elems, "SELECT");
  ASSERT_EQ(rstape_selectall(), -1);
  EXPECT_EQ(column(shown_tapes(), "SELECT"), "1,1");
  ASSERT_EQ(rstape_refresh(), -1);
  tsa *t = next("OKURST_LIST_TAPE");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(column(sent_list(t), "TPID"), "-");
  answer(t, "rstape_win", 0, {{DTS_LIST, nullptr}});
  EXPECT_EQ(xnbrnodes(shown_tapes()), 0);
}

TEST_F(RestoreRoad, VerificationSendsItsLevelByBit0x800) {
  struct Case {
    const char *mask;
    std::int32_t level;
  } cases[] = {{"6683", 1}, {"4635", 2}};  // 0x1A1B and 0x121B
  for (const Case &c : cases) {
    xlmodprop(get_list_struct("$strst_optlist", 0), "s_rstcr", c.mask);
    ASSERT_EQ(launch_restore(), -1);
    tsa *exec = next("OKURST_EXEC_VERIFY");
    ASSERT_NE(exec, nullptr) << c.mask;
    EXPECT_EQ(exec->version, 2);
    ASSERT_EQ(exec->argc, 2);
    ASSERT_EQ(exec->types[1], DTS_INT4);
    EXPECT_EQ(*static_cast<std::int32_t *>(exec->argv[1]), c.level) << c.mask;
    EXPECT_STREQ(list_prop(sent_list(exec), "s_rstcr"), c.mask);
    EXPECT_EQ(rst_is_verify, 1);
    // A refused start only shows its message; the operator may launch again.
    answer(exec, "strst_win", 5, {});
    EXPECT_EQ(okurst_exec_ptsa.pending, nullptr);
  }
}

TEST_F(RestoreRoad, AListWithoutPathsIsRefusedWithoutARequest) {
  plist *paths = get_list_struct("$strst_list", 0);
  razlist(paths);
  xmodprop(xaddelem(paths), "BKSID", "3");
  EXPECT_EQ(launch_restore(), 0);
  EXPECT_TRUE(requests().empty());
  EXPECT_NE(logged().find("SELECT A DRIVE TO START RESTORATION"), std::string::npos);
  // An empty list is refused at the OK of the screen: no tapes asked.
  razlist(paths);
  ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
  send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
  EXPECT_TRUE(is_shown("strst_win"));
  EXPECT_FALSE(is_shown("rstape_win"));
}

TEST_F(RestoreRoad, TheRedirectionZonesAreCheckedAtTheOk) {
  ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
  set_zonecont("strst_zr2", "h2:/x");
  send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
  EXPECT_FALSE(is_shown("rstape_win"));
  EXPECT_TRUE(requests().empty());
  set_zonecont("strst_zr1", "127.0.0.1:/data");
  send_msg(GM_OK, nullptr, name_to_object("strst_win", 0), 0, 0);
  EXPECT_TRUE(is_shown("rstape_win"));
  plist *paths = get_list_struct("$strst_list", 0);
  EXPECT_STREQ(list_prop(paths, "s_trcsrc"), "127.0.0.1:/data");
  EXPECT_STREQ(list_prop(paths, "s_trcdest"), "h2:/x");
  // The launch carries the redirection the OK confirmed, though the redirection
  // window was never opened.
  ASSERT_EQ(launch_restore(), -1);
  tsa *exec = next("OKURST_EXEC");
  ASSERT_NE(exec, nullptr);
  EXPECT_STREQ(list_prop(sent_list(exec), "s_trcsrc"), "127.0.0.1:/data");
  EXPECT_STREQ(list_prop(sent_list(exec), "s_trcdest"), "h2:/x");
  answer(exec, "strst_win", 5, {});
  // The redirection window opens on it; emptied there, the screen's zones are
  // emptied too and the next launch carries none.
  ASSERT_NE(open_screen("rstredir_win", nullptr, 0), 0);
  EXPECT_STREQ(get_zonecont("rstredir_from_lst"), "127.0.0.1:/data");
  set_zonecont("rstredir_from_lst", "");
  set_zonecont("rstredir_to_lst", "");
  send_msg(GM_OK, nullptr, name_to_object("rstredir_win", 0), 0, 0);
  for (const char *zone : {"strst_zr1", "strst_zr2"}) {
    const char *text = get_zonecont(zone);
    EXPECT_TRUE(!text || !*text) << zone << ": " << text;
  }
  ASSERT_EQ(launch_restore(), -1);
  exec = next("OKURST_EXEC");
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(list_prop(sent_list(exec), "s_trcsrc"), nullptr);
  EXPECT_EQ(list_prop(sent_list(exec), "s_trcdest"), nullptr);
  answer(exec, "strst_win", 5, {});
}
TEST_F(RestoreRoad, TheElementHistoryAskedTwiceAsksTheLastAndWritesTheChosenVersionBack) {
  plist *paths = get_list_struct("$strst_list", 0);
  xmodprop(xaddelem(paths), "FULLNAME", "127.0.0.1:/data/b.txt");
  ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
  ASSERT_NE(open_screen("cpt_cptwin", nullptr, 0), 0);
  gui_object *history = name_to_object("cpt_cptwin", 0);
  // Two names in quick succession: the first is asked, the second waits for its end.
  for (const char *name : {"127.0.0.1:/data/b.txt", "127.0.0.1:/data/b.txt", "127.0.0.1:/data/a.txt"})
    send_msg(GM_INFO_MASTER, name_to_object("strst_win", 0), history, 0, reinterpret_cast<intptr_t>(name));
  tsa *first = next("CPT_LIST_ONE");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->version, 2);
  EXPECT_STREQ(first->server, "OKUTRANS");
  ASSERT_EQ(first->argc, 2);
  EXPECT_STREQ(static_cast<const char *>(first->argv[0]), "127.0.0.1:/data/b.txt");
  // The screen's own list travels.
  EXPECT_EQ(first->argv[1], get_list_struct("cpt_cptlst", 0));
  EXPECT_TRUE(requests().empty());
  answer(first, "cpt_cptwin", 0, {{DTS_LIST, list_of({})}});
  // The element without versions was reported; the last name asked is asked next.
  int no_history = 0;
  for (const std::string &r : reports()) no_history += r.rfind("CPT_NO_HIST:", 0) == 0;
  EXPECT_EQ(no_history, 1) << ::testing::PrintToString(reports());
  tsa *second = next("CPT_LIST_ONE");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(static_cast<const char *>(second->argv[0]), "127.0.0.1:/data/a.txt");
  answer(second, "cpt_cptwin", 0,
         {{DTS_LIST, list_of({{{"BKDATE", "1700000100"}, {"BKSID", "9"}, {"NOM", "a.txt"}, {"TYPE", "f"}, {"MODE", "420"},
                               {"UID", "0"}, {"GID", "0"}, {"FSIZE", "400"}, {"LABEL", "T1"}},
                              {{"BKDATE", "1700000000"}, {"BKSID", "8"}, {"NOM", "a.txt"}, {"TYPE", "f"}}})}});
  plist *versions = get_list_struct("cpt_cptlst", 0);
  EXPECT_STREQ(list_prop(versions, "MODE"), "2");
  EXPECT_EQ(column(versions, "BKSID"), "9,8");
  EXPECT_EQ(column(versions, "SELECT"), "1,-");
  const char *title = get_screen_title("cpt_cptwin");
  EXPECT_STREQ(title, "127.0.0.1:/data/a.txt");
  // The version under the cursor shows its details; OK writes it back.
  send_msg(GM_SELLIST_MOTION, name_to_object("cpt_sel1", 0), history, 0,
           reinterpret_cast<intptr_t>(pelem_to_str(versions->elems, "BKSID", versions)));
  EXPECT_STREQ(get_zonecont("cpt_zl1"), "a.txt");
  EXPECT_STREQ(get_zonecont("cpt_zl2"), "File");
  EXPECT_STREQ(get_zonecont("cpt_zl3"), "1024");
  EXPECT_STREQ(get_zonecont("cpt_zl5"), "T1");
  EXPECT_FALSE(is_shown("cpt_zl8"));
  sellist_setcurelem("cpt_sel1", versions->elems);
  send_msg(GM_OK, nullptr, history, 0, 0);
  EXPECT_FALSE(is_shown("cpt_cptwin"));
  plist_elem *entry = xlefind(paths, "127.0.0.1:/data/a.txt", "FULLNAME");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(elem_prop(entry, "BKDATE"), "1700000100");
  EXPECT_STREQ(elem_prop(entry, "BKSID"), "9");
  ASSERT_NE(elem_prop(entry, "DISP_LS"), nullptr);
  EXPECT_EQ(std::string(elem_prop(entry, "DISP_LS")).rfind("-rw-r--r-- 0/0 1024 ", 0), 0u);
  settle_queue();
  EXPECT_EQ(cur_elem, entry);
}
TEST_F(RestoreRoad, RemovingTheLastLineMakesThePreviousCurrent) {
  plist *paths = get_list_struct("$strst_list", 0);
  xmodprop(xpielem(xlastelm(paths), paths), "FULLNAME", "127.0.0.1:/data/b.txt");
  ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
  // Without a current path: message 47 and nothing asked.
  cur_elem = nullptr;
  EXPECT_EQ(strst_modify(), 0);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().rfind("RST_NO_ELEM:", 0), 0u);
  // The last line removed (yes to message 48): the line before it is current.
  cur_elem = paths->elems->next;
  answer_next_question(true);
  EXPECT_EQ(strst_delete(), -1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("127.0.0.1:/data/b.txt"), std::string::npos) << asked[0];
  EXPECT_EQ(column(paths, "FULLNAME"), "127.0.0.1:/data/a.txt");
  EXPECT_EQ(cur_elem, paths->elems);
  // Remove all, answered no: the list stays.
  answer_next_question(false);
  EXPECT_EQ(strst_delete_all(), 0);
  EXPECT_EQ(xnbrnodes(paths), 1);
}
}  // namespace
