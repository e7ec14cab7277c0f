// The journal screens of the console in this process under Xvfb, from its resource
// file, against the stand-in behind a real daemon on 127.0.0.1: the journal consult
// with its kind toggles and levels clicked through XTest, the tape history, the
// completed backups and the journal of one backup.

#include <algorithm>
#include <chrono>
#include <map>
#include <ctime>
#include <string>
#include <vector>

#include "console/backup_restore/bkpdone.h"
#include "console/backup_restore/verbosity.h"
#include "console/backup_restore/xjrnl.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/held_descriptors.h"
#include "console/xokumen/tests/in_process_console.h"
#include "console/backup_restore/tests/journal_seed.h"
#include "console/xokumen/xokumen.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/sellist_parts.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using namespace journaltest;

class JournalConsole : public consoletest::InProcessConsole {
 protected:
  void SetUp() override {
    InProcessConsole::SetUp();
    if (HasFatalFailure()) return;
    standintest::AsRoot root;
    seed("journal", item({{"NAME", LINE_START}}) + item({{"NAME", LINE_WARN}}) + item({{"NAME", LINE_TAPE}}));
  }

  // A click on a created object once it is viewable and the pointer is over it.
  void click_on(const char *name) {
    gui_object *o = name_to_object(name, 0);
    ASSERT_TRUE(o && o->window) << name;
    ASSERT_TRUE(run_until([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(input_, o->window, &a) && a.map_state == IsViewable;
    })) << name;
    xtest::move_into(input_, o->window, 4, 4);
    ASSERT_TRUE(run_until([&] {
      Window root, child;
      int rx, ry, wx, wy;
      unsigned mask;
      return XQueryPointer(input_, o->window, &root, &child, &rx, &ry, &wx, &wy, &mask) && wx == 4 && wy == 4;
    })) << name;
    xtest::click(input_, 1);
    XSync(input_, False);
  }
};

TEST_F(JournalConsole, KindsAndLevelsReloadTheJournal) {
  start();
  char word0[] = "logconsult";
  char *words[] = {word0};
  ASSERT_EQ(logconsult(nullptr, nullptr, 1, words), -1);
  ASSERT_TRUE(wait_sent("JRNL_LOAD_LOG_WITH_LEVEL", 1));
  ASSERT_TRUE(run_until([] { return names("jrnl_sel1_lst").size() == 3; }));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[0],
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^K]...*\" I:255 -> 0");
  // Warnings off: loaded again at once.
  click_on("jrnl_warning");
  ASSERT_TRUE(wait_sent("JRNL_LOAD_LOG_WITH_LEVEL", 2));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[1],
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^WK]...*\" I:255 -> 0");
  ASSERT_TRUE(run_until([] { return names("jrnl_sel1_lst").size() == 2; }));
  // The medium level: the load carries 128 and keeps the kinds.
  click_on("jrnl_med_level");
  ASSERT_TRUE(run_until([&] {
    const auto s = sent("JRNL_LOAD_LOG_WITH_LEVEL");
    return s.back().find(" I:128 -> 0") != std::string::npos;
  })) << requests();
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL").back(),
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^WK]...*\" I:128 -> 0");
  // The start message and the tape's are of the medium level, the warning is off.
  ASSERT_TRUE(run_until([] { return names("jrnl_sel1_lst").size() == 2; }));
  EXPECT_EQ(names("jrnl_sel1_lst"), (std::vector<std::string>{LINE_START, LINE_TAPE}));
  settle();
}

// The lines painted by the journal formatter: the kind's icon, the date, hour and
// minute, then the text, each in its column (the first line is the current one).
TEST_F(JournalConsole, JournalLinesArePaintedInTheirColumns) {
  start();
  char word0[] = "logconsult";
  char *words[] = {word0};
  ASSERT_EQ(logconsult(nullptr, nullptr, 1, words), -1);
  ASSERT_TRUE(run_until([] { return names("jrnl_sel1_lst").size() == 3; }));
  settle();
  gui_object *o = name_to_object("jrnl_sel1_wnd", 0);
  ASSERT_TRUE(o && o->window);
  auto *list = reinterpret_cast<gui_sellist *>(o);
  ASSERT_GT(list->line_height, 0);
  XSync(o->display, False);
  const xtest::Image lines = xtest::grab(input_, o->window, 0, 0, std::min(o->width, 270), 3 * list->line_height);
  EXPECT_TRUE(xtest::matches_reference(lines, OKU_SOURCE_DIR "/console/xokumen/tests/refs/journal_lines.ppm"));
  // Probes on the second line: the icon from the list's inner edge, then the date
  // (ten units), hour and minute (five) and the text, a unit apart: ink at each
  // column's start, none in the unit before the next one.
  const int u = sel_unit(list), t = sel_t(list), y0 = list->line_height, y1 = 2 * list->line_height;
  std::map<std::uint32_t, int> colours;  // the paper: the line's most frequent colour
  for (int x = 0; x < lines.width; ++x)
    for (int y = y0; y < y1; ++y) ++colours[lines.at(x, y)];
  const std::uint32_t paper =
      std::max_element(colours.begin(), colours.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
  auto ink_in = [&](int from, int to) {
    for (int x = from; x < to && x < lines.width; ++x)
      for (int y = y0 + 1; y < y1 - 1; ++y)
        if (lines.at(x, y) != paper) return true;
    return false;
  };
  EXPECT_TRUE(ink_in(2 * t, 2 * t + u)) << "icon";
  int date = 2 * t;
  while (date < lines.width && ink_in(date, date + 1)) ++date;  // past the icon
  while (date < lines.width && !ink_in(date, date + 1)) ++date;  // to the date's first ink
  ASSERT_LT(date, lines.width);
  // (A glyph's ink may start a pixel into its cell: the gaps end two pixels early.)
  EXPECT_FALSE(ink_in(date + 10 * u, date + 11 * u - 2)) << "gap after the date at " << date;
  EXPECT_TRUE(ink_in(date + 11 * u - 2, date + 12 * u)) << "hour";
  EXPECT_FALSE(ink_in(date + 16 * u, date + 17 * u - 2)) << "gap after the minute";
  EXPECT_TRUE(ink_in(date + 17 * u - 2, date + 18 * u)) << "text";
  settle();
}

TEST_F(JournalConsole, TapeHistoryThenTheMenuShowsTheTapeAgain) {
  start();
  ASSERT_EQ(open_tape_history("T1"), -1);
  ASSERT_TRUE(wait_sent("JRNL_LOAD_LOG_WITH_LEVEL", 1));
  ASSERT_TRUE(run_until([] { return names("jrnl_sel1_lst").size() == 1; }));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[0],
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .......... ..:..:.. [^K]...*Tape T1*\" I:255 -> 0");
  EXPECT_EQ(names("jrnl_sel1_lst"), (std::vector<std::string>{LINE_TAPE}));
  EXPECT_STREQ(get_screen_title("jrnl_win"), "Journal of tape T1");
  char word0[] = "logconsult";
  char *words[] = {word0};
  ASSERT_EQ(logconsult(nullptr, nullptr, 1, words), -1);
  ASSERT_TRUE(wait_sent("JRNL_LOAD_LOG_WITH_LEVEL", 2));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[1], sent("JRNL_LOAD_LOG_WITH_LEVEL")[0]);
  settle();
}

TEST_F(JournalConsole, CompletedBackupsAndTheJournalOfOne) {
  const std::time_t now = std::time(nullptr);
  std::tm earlier{};
  localtime_r(&now, &earlier);
  const int this_month = earlier.tm_mon + 1;
  earlier.tm_mday = 1;
  earlier.tm_mon -= 1;  // mktime takes month -1 to December of the year before
  earlier.tm_isdst = -1;
  const std::time_t before = std::mktime(&earlier);
  const int last_month = this_month == 1 ? 12 : this_month - 1;
  seed("backups", item({{"BKSID", "499602d2"}, {"DATE", std::to_string(now)}, {"END_DATE", std::to_string(now)},
                        {"SK_NAME", "home"}, {"PL_NAME", "daily"}, {"DK_NAME", "dk1"}}) +
                      item({{"BKSID", "1f"}, {"DATE", std::to_string(before)}, {"END_DATE", std::to_string(before)}}));
  start();
  ASSERT_EQ(open_screen("bkpdone_win", nullptr, 0), -1);
  ASSERT_TRUE(run_until([] { return names("bkpdone_sel1_lst").size() == 2; }));
  EXPECT_EQ(sent("BKP_LIST_SOME"), (std::vector<std::string>{"OKUTRANS BKP_LIST_SOME v2 I:10 -> 0"}));
  plist *rows = get_list_struct("bkpdone_sel1_lst", 0);
  // The backup of this month: month 0 and its decimal session number.
  // The list is shown sorted: the backups are found by their session.
  ASSERT_EQ(sellist_setcurelem("bkpdone_sel1", xlefind(rows, "499602d2", "BKSID")), -1);
  ASSERT_EQ(bkpdone_journal(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(run_until([] { return shown("bkpjrnl_win") && names("bkpjrnl_sel1_lst").size() == 2; }))
      << requests() << testing::PrintToString(names("bkpjrnl_sel1_lst"));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[0],
            "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:0 T:\"A .* .* [^K]....* .1234567890.*\" I:255 -> 0");
  EXPECT_EQ(names("bkpjrnl_sel1_lst"), (std::vector<std::string>{LINE_START, LINE_WARN}));
  // OK on the journal reloads it.
  upost_msg(GM_OK, "bkpjrnl_win", "bkpjrnl_win", 0, 0);
  ASSERT_TRUE(wait_sent("JRNL_LOAD_LOG_WITH_LEVEL", 2));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[1], sent("JRNL_LOAD_LOG_WITH_LEVEL")[0]);
  settle();
  EXPECT_TRUE(shown("bkpjrnl_win"));
  // The earlier backup: its month's number and session 31.
  ASSERT_EQ(sellist_setcurelem("bkpdone_sel1", xlefind(rows, "1f", "BKSID")), -1);
  ASSERT_EQ(bkpdone_journal(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(wait_sent("JRNL_LOAD_LOG_WITH_LEVEL", 3));
  EXPECT_EQ(sent("JRNL_LOAD_LOG_WITH_LEVEL")[2], "OKUTRANS JRNL_LOAD_LOG_WITH_LEVEL v1 I:" + std::to_string(last_month) +
                                                     " T:\"A .* .* [^K]....* .31.*\" I:255 -> 0");
  settle();
}

}  // namespace

namespace {
using namespace journaltest;

std::vector<std::string> column(const char *list, const char *prop) {
  std::vector<std::string> out;
  plist *l = get_list_struct(list, 0);
  for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
    char **v = xgetprop(e, prop);
    out.push_back(v && *v ? *v : "-");
  }
  return out;
}

TEST_F(JournalConsole, CatalogueSectionChangeAndSetLevel) {
  start();
  ASSERT_EQ(open_screen("jrnl_verbo_win", nullptr, 0), -1);
  ASSERT_TRUE(run_until([] { return column("jrnl_verbo_sel1_lst", "SECTION_NAME").size() == 2; })) << requests();
  EXPECT_EQ(sent("JRNL_LIST_MSGS")[0], "OKUTRANS JRNL_LIST_MSGS v1 I:1 I:0 -> 0");
  plist *sections = get_list_struct("jrnl_verbo_sel1_lst", 0);
  // The messages of the first section are held back; the section changes meanwhile.
  faults({pair("FAULT", "HOLD") + pair("NAME", "JRNL_LIST_MSGS") + pair("MS", "1500")});
  ASSERT_EQ(sellist_setcurelem("jrnl_verbo_sel1", xlefind(sections, "BACKUP", "SECTION_NAME")), -1);
  ASSERT_TRUE(wait_sent("JRNL_LIST_MSGS", 2));
  ASSERT_EQ(sellist_setcurelem("jrnl_verbo_sel1", xlefind(sections, "TAPE", "SECTION_NAME")), -1);
  ASSERT_TRUE(run_until([] { return column("jrnl_verbo_msg_lst", "ERR_CODE").size() == 2; })) << requests();
  settle();
  // The held answer of the section left arrived since: the rows stay the tape's.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1800);
  run_until([&] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(5));
  EXPECT_EQ(column("jrnl_verbo_msg_lst", "ERR_CODE"), (std::vector<std::string>{"00200002", "00200001"}));
  EXPECT_NE(sent("JRNL_LIST_MSGS").back().find("T:\"TAPE\""), std::string::npos) << requests();
  // The chosen level of a message row goes, and the rows come again.
  plist *rows = get_list_struct("jrnl_verbo_msg_lst", 0);
  ASSERT_EQ(sellist_setcurelem("jrnl_verbo_msg_sel", xlefind(rows, "00200001", "ERR_CODE")), -1);
  ASSERT_TRUE(run_until([] {
    const char *v = get_zonecont("jrnl_verbo_value");
    return v && std::string(v) == "MED";
  }));
  set_zonecont("jrnl_verbo_value", "HIGH");
  const size_t lists = sent("JRNL_LIST_MSGS").size();
  ASSERT_EQ(apply_set_level(nullptr, nullptr, 0, nullptr), -1);
  ASSERT_TRUE(wait_sent("JRNL_LIST_MSGS", lists + 1));
  EXPECT_EQ(sent("JRNL_SET_LEVEL"),
            (std::vector<std::string>{"OKUTRANS JRNL_SET_LEVEL v1 T:\"TAPE\" T:\"00200001\" T:\"255\" -> 0"}));
  EXPECT_EQ(sent("JRNL_LIST_MSGS").back(), "OKUTRANS JRNL_LIST_MSGS v1 I:1 I:1 T:\"TAPE\" -> 0");
  ASSERT_TRUE(run_until([] {
    const auto levels = column("jrnl_verbo_msg_lst", "CUR_LEVEL");
    return levels == std::vector<std::string>{"255", "255"};
  }));
  settle();
}

}  // namespace

extern void (*xspace_observer)(const char *text, const char *key);

namespace {
std::vector<std::string> &no_prev_reports() {
  static std::vector<std::string> r;
  return r;
}

TEST_F(JournalConsole, AnEmptyMonthListIsReportedUnderNoPrev) {
  seed("journal", "");
  xspace_observer = [](const char *text, const char *key) {
    if (key && std::string(key) == "NO_PREV") no_prev_reports().push_back(text ? text : "");
  };
  start();
  char word0[] = "logconsult";
  char *words[] = {word0};
  ASSERT_EQ(logconsult(nullptr, nullptr, 1, words), -1);
  ASSERT_TRUE(run_until([] { return !no_prev_reports().empty(); })) << requests();
  xspace_observer = nullptr;
  EXPECT_EQ(no_prev_reports(), (std::vector<std::string>{"There is no previous element"}));
  EXPECT_EQ(sent("JRNL_LIST_LOG"), (std::vector<std::string>{"OKUTRANS JRNL_LIST_LOG v2 -> 0"}));
  EXPECT_TRUE(names("jrnl_sel1_lst").empty());
  settle();
}
}  // namespace
