// The restore search by expression: the expressions of its criteria, the start
// path as the server reads it and the merge of found elements (tables, no display),
// then the window under Xvfb over the start-restore screen: NAV_LIST_REGEXP with the
// converted path and the paths to restore lent, the found elements added at the head
// without duplicates, refusals that send nothing.
#include "console/backup_restore/tests/screen_router.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "console/backup_restore/rstfilt.h"
#include "console/backup_restore/strst.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
using jobscreens::column;
using jobscreens::reports;

struct ExprCase {
  const char *exact, *contain, *finish, *start, *expected;
};

TEST(RestoreSearch, ExpressionsStartPathsAndMerge) {
  const ExprCase cases[] = {
      {"a.b", nullptr, nullptr, nullptr, "^a\\.b$"},
      {"a.b", "x", nullptr, nullptr, "(^a\\.b$)|(x)"},
      {nullptr, nullptr, "log", nullptr, "log$"},
      {nullptr, nullptr, nullptr, "/etc", "^/etc"},
      {"a", "b", "c", "d", "(^a$)|(b)|(c$)|(^d)"},
      {nullptr, "*.o", nullptr, nullptr, "*\\.o"},
      {"", nullptr, "", nullptr, ""},
  };
  for (const ExprCase &c : cases) {
    const char *texts[4] = {c.exact, c.contain, c.finish, c.start};
    EXPECT_EQ(rstfilt_expression(texts), c.expected);
  }
  const std::pair<const char *, const char *> paths[] = {
      {"srv:/home", "srv!file:/home"}, {"srv!db:/base", "srv!db:/base"}, {":", ":"},
      {"127.0.0.1:/data", "127.0.0.1!file:/data"}, {"srv", "srv"}};
  for (const auto &[in, out] : paths) EXPECT_EQ(rstfilt_start_path(in), out);

  plist *target = jobscreens::list({{{"FULLNAME", "h:/a"}}, {{"FULLNAME", "h:/b"}}});
  plist *found = jobscreens::list({{{"FULLNAME", "h:/c"}, {"BKDATE", "1796000000"}},
                                   {{"FULLNAME", "h:/a"}, {"BKDATE", "1796000000"}},
                                   {{"BKDATE", "1"}},
                                   {{"FULLNAME", "h:/d"}, {"BKDATE", "1796000000"}},
                                   {{"FULLNAME", "h:/c"}, {"BKDATE", "1796000001"}}});
  EXPECT_EQ(rstfilt_merge(target, found), 2);
  EXPECT_EQ(column(target, "FULLNAME"), "h:/c,h:/d,h:/a,h:/b");
  EXPECT_EQ(column(target, "BKDATE"), "1796000000,1796000000,-,-");
  EXPECT_NE(column(target, "DISP_BKDATE").substr(0, 2), "-,");
  freelist(target);
  freelist(found);
}

// A copy carries the element's properties in their order behind the two display
// texts, a null value as an empty text; an element naming itself twice keeps its
// first place and its last name, which later elements then find already there.
// Every block of the copies is the list's own (the found list is freed first).
TEST(RestoreSearch, MergedCopiesAndRepeatedNames) {
  const char *tz = std::getenv("TZ");
  const std::string saved = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  plist *target = jobscreens::list({{{"FULLNAME", "h:/a"}}, {}, {{"FULLNAME", ""}}});
  plist *found = jobscreens::list({{{"TYPE", "f"}, {"FULLNAME", "h:/b"}, {"MODE", "420"}, {"BKDATE", "86400"},
                                    {"DISP_BKDATE", "old"}, {"FSIZE", "ff"}},
                                   {{"FULLNAME", "h:/c"}, {"TYPE", "d"}},
                                   {{"FULLNAME", "h:/d"}}, {{"FULLNAME", ""}},
                                   {{"FULLNAME", "h:/a"}}, {{"FULLNAME", "h:/b"}}});
  // The second element names itself twice: its copy holds the last name.
  xaddprop(found->elems->next, "FULLNAME", pool_copy("h:/d", 4));
  // A value left null is copied as an empty text.
  xputprop(found->elems, "NOTE", nullptr);
  EXPECT_EQ(rstfilt_merge(target, found), 2);
  freelist(found);
  std::string chains;
  for (plist_elem *e = target->elems; e; e = e->next) {
    for (plist_prop *p = e->props; p; p = p->next) chains += std::string(p->name) + "=" + (p->value ? p->value : "") + ";";
    chains += "\n";
  }
  EXPECT_EQ(chains,
            "DISP_LS=-rw-r--r-- 0/0 255 Jan 01 1970  00:00;NOTE=;TYPE=f;FULLNAME=h:/b;MODE=420;BKDATE=86400;"
            "DISP_BKDATE=Jan 02 1970  00:00;FSIZE=ff;\n"
            "DISP_LS=d--------- 0/0 0 Jan 01 1970  00:00;FULLNAME=h:/d;TYPE=d;\n"
            "FULLNAME=h:/a;\n\nFULLNAME=;\n");
  freelist(target);
  if (tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// Lists longer than the set's first table, names that are prefixes of each other:
// every name already in the target is found, every other one is added once.
TEST(RestoreSearch, LargeMergeAddsEachNewNameOnce) {
  plist *target = newlist();
  plist *found = newlist();
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "h:/d/f" + std::to_string(i);
    if (i % 2 == 0) xmodprop(xaddelem(target), "FULLNAME", name.c_str());
    xmodprop(xaddelem(found), "FULLNAME", name.c_str());
    if (i % 3 == 0) xmodprop(xaddelem(found), "FULLNAME", (name + "0").c_str());
  }
  // The 1,500 odd names, and of the names ending in 0 f00 and those past f2999 (from
  // f3000 on, 900 of them): f30 and the like are even names the target has.
  const int expected = 1500 + 1 + 900;
  EXPECT_EQ(rstfilt_merge(target, found), expected);
  EXPECT_EQ(xnbrnodes(target), 1500 + expected);
  EXPECT_EQ(rstfilt_merge(target, found), 0) << "everything is there now";
  freelist(target);
  freelist(found);
}

class SearchWindow : public jobscreens::JobScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    ASSERT_EQ(strst_init(), -1);
    ASSERT_EQ(rstfilt_init(), -1);
    set_up({"# ---- The restore search by expression", "# ---- The start-restore screen"});
    paths_list = get_list_struct("$strst_list", 0);
    ASSERT_NE(paths_list, nullptr);
    razlist(paths_list);
    xmodprop(xaddelem(paths_list), "FULLNAME", "127.0.0.1:/data/a.txt");
    ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
    ASSERT_EQ(strst_search(nullptr, nullptr, 0, nullptr), -1);
    settle_queue();
    ASSERT_TRUE(is_shown("rstfilt_win"));
    reports().clear();
  }
  void TearDown() override {
    tear_down({"rstfilt_win", "strst_win"});
    ToolkitScreens::TearDown();
  }
  static void criterion(const char *button, const char *zone, const char *text) {
    set_zonecont(zone, text);
    set_state(button, 1);
    send_msg(GM_STATE_MODIFIED, name_to_object(button, 0), name_to_object("rstfilt_win", 0), 0, 0);
  }
  static void search() { send_msg(GM_OK, nullptr, name_to_object("rstfilt_win", 0), 0, 0); }
  plist *paths_list = nullptr;
};

TEST_F(SearchWindow, FoundElementsAddedAtTheHeadOfThePathsToRestore) {
  set_zonecont("rstfilt_pathname", "127.0.0.1:/data");
  criterion("rstfilt_bfinish", "rstfilt_zfinish", ".txt");
  EXPECT_EQ(zone("rstfilt_sresult"), "\\.txt$");
  search();
  tsa *t = next("NAV_LIST_REGEXP");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->version, 2);
  EXPECT_STREQ(t->server, "OKUTRANS");
  ASSERT_EQ(t->argc, 3);
  EXPECT_STREQ(static_cast<const char *>(t->argv[0]), "\\.txt$");
  EXPECT_STREQ(static_cast<const char *>(t->argv[1]), "127.0.0.1!file:/data");
  EXPECT_EQ(t->types[2], DTS_LIST);
  EXPECT_EQ(t->argv[2], paths_list);
  // A second search while one runs sends nothing.
  search();
  EXPECT_EQ(pending("NAV_LIST_REGEXP"), 0);
  answer("rstfilt_win", t,
         0, jobscreens::list({{{"FULLNAME", "127.0.0.1:/data/b.txt"}, {"BKDATE", "1796000000"}},
                              {{"FULLNAME", "127.0.0.1:/data/a.txt"}, {"BKDATE", "1796000000"}},
                              {{"FULLNAME", "127.0.0.1:/data/c.txt"}, {"BKDATE", "1796000000"}}}));
  settle_queue();
  // The lent list is still the screen's, the new elements in it once (its view
  // keeps it sorted by name).
  EXPECT_EQ(get_list_struct("$strst_list", 0), paths_list);
  EXPECT_EQ(column(paths_list, "FULLNAME"), "127.0.0.1:/data/a.txt,127.0.0.1:/data/b.txt,127.0.0.1:/data/c.txt");
  EXPECT_EQ(column(paths_list, "BKDATE"), "-,1796000000,1796000000");
  EXPECT_EQ(xnbrnodes(get_list_struct("rstfilt_sel1_lst", 0)), 3);
}

TEST_F(SearchWindow, RefusedSearchesSendNothing) {
  criterion("rstfilt_bcontain", "rstfilt_zcontain", "x");
  search();
  EXPECT_EQ(screen_reports("INVALID_PATHNAME"), 1);
  set_zonecont("rstfilt_pathname", "srv:/home");
  set_state("rstfilt_bcontain", 2);
  search();
  EXPECT_EQ(screen_reports("INVALID:"), 1);
  criterion("rstfilt_bexact", "rstfilt_zexact", "a**");
  search();
  EXPECT_EQ(screen_reports("INVALID:"), 2);
  EXPECT_EQ(pending("NAV_LIST_REGEXP"), 0);
  // An answer refusing the search only shows its message.
  set_state("rstfilt_bexact", 2);
  criterion("rstfilt_bcontain", "rstfilt_zcontain", "x");
  search();
  tsa *t = next("NAV_LIST_REGEXP");
  ASSERT_NE(t, nullptr);
  answer("rstfilt_win", t, 12, jobscreens::list({{{"FULLNAME", "127.0.0.1:/data/z"}}}));
  settle_queue();
  EXPECT_EQ(column(paths_list, "FULLNAME"), "127.0.0.1:/data/a.txt");
  EXPECT_GE(xnbrnodes(get_list_struct("rstfilhst_histolst", 0)), 1);
}
}  // namespace
