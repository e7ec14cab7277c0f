// The journal screens' transactions against the stand-in under a real daemon on
// 127.0.0.1, through the router: the screens' procedures answer on objects declared
// by code (their labels too), so that what they send, what they keep of the answers
// and what they give up can be read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "console/backup_restore/bkpdone.h"
#include "console/backup_restore/verbosity.h"
#include "console/backup_restore/tests/journal_seed.h"
#include "console/backup_restore/xjrnl.h"
#include "console/tests/router_fixture.h"
#include "guikit/glabel.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"
#include "guiwidgets/gsellist.h"
#include "runtime/memory.h"

namespace {
using namespace journaltest;
using routertest::Router;

std::vector<std::string> &server_messages() {
  static std::vector<std::string> v;
  return v;
}

int server_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  if (msg != GM_DSP_MESSAGE) return 0;
  if (auto *text = reinterpret_cast<char *>(lparam)) {
    server_messages().push_back(text);
    xmfree(text);
  }
  return -1;
}

int month_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon + 1;
}



class JournalScreens : public Router {
 protected:
  void SetUp() override {
    Router::SetUp();
    if (HasFatalFailure()) return;
    start_router();
    ASSERT_EQ(xjrnl_init(), -1);
    ASSERT_EQ(bkpdone_init(), -1);
    for (const char *name : {"jrnl_win", "jrnl_list_win", "change_verbo_win", "bkpdone_win", "server_win"})
      alloc_xobject(GUI_SLEEP, name, sizeof(gui_object));
    name_to_object("jrnl_win", 0)->user_proc = jrnl_win_proc;
    name_to_object("jrnl_list_win", 0)->user_proc = jrnl_list_win_proc;
    name_to_object("change_verbo_win", 0)->user_proc = change_verbo_win_proc;
    name_to_object("bkpdone_win", 0)->user_proc = bkpdone_win_proc;
    name_to_object("server_win", 0)->user_proc = server_proc;
    for (const char *name : {"jrnl_month", "change_verbo_complete_msg", "change_verbo_template_msg",
                             "change_verbo_value", "bkpjrnl_comment"})
      alloc_object(GUI_LABEL, name, sizeof(gui_label));
    for (const char *name :
         {"jrnl_sel1_lst", "jrnl_list_sel1_lst", "change_verbo_value_lst", "bkpdone_sel1_lst", "bkpjrnl_sel1_lst"})
      create_list(name);
    server_messages().clear();
    seed("journal", item({{"NAME", LINE_START}}) + item({{"NAME", LINE_WARN}}) + item({{"NAME", LINE_FULL}}) +
                        item({{"NAME", LINE_KEEP}}) + item({{"NAME", LINE_MARCH}, {"MONTH", "3"}}));
  }


  std::vector<std::string> sent(const std::string &trans) { return lines_of(request_lines(), trans); }

  bool wait_lines(const std::string &trans, size_t n) {
    return run_until([&] { return sent(trans).size() >= n; });
  }
  // Nothing pending any more: the router's slots idle and no message due.
  void quiet() { settle(std::chrono::milliseconds(300)); }
};

TEST_F(JournalScreens, LoadSendsTheExpressionAndShowsTheLinesOfTheLevel) {
  ASSERT_EQ(refresh_logconsult(), -1);
  ASSERT_TRUE(wait_lines("JRNL_LIST_LOG", 1));
  quiet();
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL"),
            (std::vector<std::string>{"OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^K]...*\" "
                                      "I:255 -> 0"}));
  EXPECT_EQ(names("jrnl_sel1_lst"), (std::vector<std::string>{LINE_START, LINE_WARN, LINE_FULL}));
  // The month list followed: the months held, sorted as text, named.
  EXPECT_EQ(sent("JRNL_LIST_LOG"), (std::vector<std::string>{"OKUTRANS JRNL_LIST_LOG v2 -> 0"}));
  plist *months = get_list_struct("jrnl_list_sel1_lst", 0);
  std::vector<std::string> numbers;
  for (plist_elem *e = months->elems; e; e = e->next) numbers.push_back(*xgetprop(e, "MONTH"));
  std::vector<std::string> expected{"3", std::to_string(month_now())};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(numbers, expected);
  for (const std::string &n : names("jrnl_list_sel1_lst")) EXPECT_FALSE(n.empty() || n == "-");
  // The server's word on each answer reached server_win.
  EXPECT_EQ(server_messages().size(), 2u);
}

TEST_F(JournalScreens, LevelsFilterTheLinesAndTheTapeTextIsAppended) {
  // A low level keeps the messages of level 8 and the lines without catalogue entry.
  plist *params = create_list("tape_consult_lst");
  xlmodprop(params, "TITLE", "Tapes of %s");
  char ignored[] = "", list[] = "tape_consult_lst", text[] = "T1", title[] = "Tape T1";
  char *words[] = {ignored, list, text, title};
  EXPECT_EQ(logconsult(nullptr, nullptr, 4, words), 0) << "jrnl_win is no screen here";
  ASSERT_EQ(refresh_logconsult(), -1);
  ASSERT_TRUE(wait_lines("JRNL_LIST_LOG", 1));
  quiet();
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL").back(),
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^K]...*T1*\" I:255 -> 0");
  EXPECT_EQ(names("jrnl_sel1_lst"), (std::vector<std::string>{LINE_FULL}));
  // A menu call without words keeps the tape's filter.
  EXPECT_EQ(logconsult(nullptr, nullptr, 1, words), 0);
  ASSERT_EQ(refresh_logconsult(), -1);
  ASSERT_TRUE(wait_lines("JRNL_LOAD_LOG_WITH_LEVEL", 2));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL").back(),
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^K]...*T1*\" I:255 -> 0");
  // A template too short for the kind's place is padded.
  xlmodprop(params, "REGEXP", "A 2026");
  ASSERT_EQ(refresh_logconsult(), -1);
  ASSERT_TRUE(wait_lines("JRNL_LOAD_LOG_WITH_LEVEL", 3));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL").back(),
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A 2026................[^K]T1*\" I:255 -> 0");
  quiet();
}

TEST_F(JournalScreens, AnAnswerToASupersededLoadLeavesTheListAlone) {
  // The first load (March) is held back until the second (this month) has been shown.
  faults({pair("FAULT", "HOLD") + pair("NAME", "JRNL_LOAD_LOG_WITH_LEVEL") + pair("MS", "1500")});
  char ignored[] = "", march[] = "3";
  char *words[] = {ignored, march};
  EXPECT_EQ(log_set_month(nullptr, nullptr, 2, words), 0);
  ASSERT_EQ(refresh_logconsult(), -1);
  ASSERT_TRUE(wait_lines("JRNL_LOAD_LOG_WITH_LEVEL", 1));
  std::string now = std::to_string(month_now());
  char current[8];
  std::snprintf(current, sizeof current, "%s", now.c_str());
  words[1] = current;
  EXPECT_EQ(log_set_month(nullptr, nullptr, 2, words), 0);
  ASSERT_EQ(refresh_logconsult(), -1);
  ASSERT_TRUE(run_until([&] { return names("jrnl_sel1_lst").size() == 3; }));
  // The held answer arrives: its message is shown, the list stays.
  auto has = [](const std::string &text) {
    return std::count_if(server_messages().begin(), server_messages().end(),
                         [&](const std::string &m) { return m.find(text) != std::string::npos; });
  };
  ASSERT_TRUE(run_until([&] { return has("Journal of month 3") == 1; })) << ::testing::PrintToString(server_messages());
  quiet();
  const auto loads = sent("JRNL_LOAD_LOG_WITH_LEVEL");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_NE(loads[0].find(" v1 I:3 T:"), std::string::npos) << loads[0];
  EXPECT_NE(loads[1].find(" v1 I:0 T:"), std::string::npos) << loads[1];
  EXPECT_EQ(names("jrnl_sel1_lst"), (std::vector<std::string>{LINE_START, LINE_WARN, LINE_FULL}));
  EXPECT_EQ(has("Journal of month 3"), 1);
  EXPECT_EQ(has("Journal of month " + now), 1);
}

TEST_F(JournalScreens, OneLineVerbosityFindsTheMessageAndSetsItsLevel) {
  // A line without catalogue entry: nothing is sent.
  upost_msg(GM_USER, "change_verbo_win", "change_verbo_win", 0,
            reinterpret_cast<intptr_t>(merge_str(LINE_KEEP, nullptr)));
  settle();
  EXPECT_TRUE(sent("JRNL_LIST_MSGS").empty());
  // The catalogue's set and reset without a section or message row send nothing.
  EXPECT_EQ(apply_set_level(nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(reset_set_level(nullptr, nullptr, 0, nullptr), 0);
  // Applying before any template answer sends nothing.
  EXPECT_EQ(apply_set_new_level(nullptr, nullptr, 0, nullptr), 0);
  // A line shorter than its code's place counts as one without code.
  upost_msg(GM_USER, "change_verbo_win", "change_verbo_win", 0,
            reinterpret_cast<intptr_t>(merge_str("A 2026/12/13 01:00:00 I0010", nullptr)));
  settle();
  EXPECT_TRUE(sent("JRNL_LIST_MSGS").empty());

  std::string line = LINE_START;
  getset_current_jrnlmsg(1, &line, nullptr);
  upost_msg(GM_USER, "change_verbo_win", "change_verbo_win", 0,
            reinterpret_cast<intptr_t>(merge_str(LINE_START, nullptr)));
  ASSERT_TRUE(run_until([] { return get_zonecont("change_verbo_template_msg") != nullptr; }));
  EXPECT_EQ(sent("JRNL_LIST_MSGS"),
            (std::vector<std::string>{"OKUTRANS JRNL_LIST_MSGS v1 I:0 I:2 T:\"00100001\" -> 0"}));
  EXPECT_STREQ(get_zonecont("change_verbo_template_msg"), "Backup ... started");
  EXPECT_STREQ(get_zonecont("change_verbo_complete_msg"), "Backup 499602d2 started");
  EXPECT_STREQ(get_zonecont("change_verbo_value"), "MED");
  EXPECT_EQ(names("change_verbo_value_lst"), (std::vector<std::string>{"LOW", "MED", "HIGH"}));
  std::string section;
  getset_current_jrnlmsg(0, nullptr, &section);
  EXPECT_EQ(section, "BACKUP");

  set_zonecont("change_verbo_value", "LOW");
  ASSERT_EQ(apply_set_new_level(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(wait_lines("JRNL_SET_LEVEL", 1));
  quiet();
  EXPECT_EQ(sent("JRNL_SET_LEVEL"),
            (std::vector<std::string>{"OKUTRANS JRNL_SET_LEVEL v1 T:\"BACKUP\" T:\"00100001\" T:\"8\" -> 0"}));
  // The level holds on the server: a low load now shows the line.
  upost_msg(GM_USER, "change_verbo_win", "change_verbo_win", 0,
            reinterpret_cast<intptr_t>(merge_str(LINE_START, nullptr)));
  ASSERT_TRUE(wait_lines("JRNL_LIST_MSGS", 2));
  ASSERT_TRUE(run_until([] {
    const char *v = get_zonecont("change_verbo_value");
    return v && std::string(v) == "LOW";
  }));
  quiet();
}

TEST_F(JournalScreens, CompletedBackupsAndTheJournalOfOne) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::tm earlier = local;
  earlier.tm_mon = (local.tm_mon + 11) % 12;  // last month
  earlier.tm_mday = 10;
  if (local.tm_mon == 0) earlier.tm_year -= 1;
  const std::time_t before = std::mktime(&earlier);
  seed("backups", item({{"BKSID", "499602d2"},
                        {"DATE", std::to_string(now)},
                        {"END_DATE", std::to_string(now)},
                        {"SK_NAME", "home"}}) +
                      item({{"BKSID", "1f"},
                            {"DATE", std::to_string(before)},
                            {"END_DATE", std::to_string(before)},
                            {"SKID", "1"},
                            {"PLID", "2a"}}));
  // The server names a backup's savepack and pool from their ids; a name the backup
  // has stays.
  seed("savepacks", item({{"SKID", "1"}, {"NAME", "docs"}}));
  seed("pools", item({{"PLID", "2a"}, {"NAME", "daily"}}));
  ASSERT_EQ(bkpdone_start_refresh(), -1);
  ASSERT_TRUE(run_until([&] { return names("bkpdone_sel1_lst").size() == 2; }));
  quiet();
  EXPECT_EQ(sent("BKP_LIST_SOME"), (std::vector<std::string>{"OKUTRANS BKP_LIST_SOME v2 I:10 -> 0"}));
  plist *rows = get_list_struct("bkpdone_sel1_lst", 0);
  // The last three columns of a row: savepack, pool, drive pack.
  auto names_of = [&](const char *bksid) {
    plist_elem *e = xlefind(rows, bksid, "BKSID");
    char **v = e ? xgetprop(e, "NAME") : nullptr;
    const std::string row = v && *v ? *v : "";
    size_t at = row.size();
    for (int tabs = 0; tabs < 3 && at != std::string::npos && at > 0; ++tabs) at = row.rfind('\t', at - 1);
    return at == std::string::npos ? row : row.substr(at + 1);
  };
  EXPECT_EQ(names_of("1f"), "docs\tdaily\tUnknown");
  EXPECT_EQ(names_of("499602d2"), "home\tUnknown\tUnknown");
  // The list's NB_BACKUP replaces the number asked.
  xlmodprop(get_list_struct("bkpdone_sel1_lst", 0), "NB_BACKUP", "1");
  ASSERT_EQ(bkpdone_start_refresh(), -1);
  ASSERT_TRUE(run_until([&] { return names("bkpdone_sel1_lst").size() == 1; }));
  quiet();
  EXPECT_EQ(sent("BKP_LIST_SOME").back(), "OKUTRANS BKP_LIST_SOME v2 I:1 -> 0");
}

}  // namespace
