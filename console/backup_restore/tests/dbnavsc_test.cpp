// The backup-database navigator under Xvfb: its screen, the remote navigator's and
// the start-restore screen's parts of the console's resource file, a router that
// answers the tree's OKUNAV requests at once and keeps the other requests for the test.
// The range as positions over the backups, the scroll bars pushing each other, the
// browsed element's version date and listing line, Done and Escape in restore mode.
#include "console/backup_restore/tests/screen_router.h"

#include <ctime>
#include <string>
#include <vector>

#include "console/backup_restore/cpt.h"
#include "console/backup_restore/dbnavsc.h"
#include "console/backup_restore/o3nav.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gscroll.h"
#include "guiwidgets/gnav.h"

namespace {
using jobscreens::Pairs;

int answering_router(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  tsa *t = msg == GM_TSA_INIT ? reinterpret_cast<tsa *>(lparam) : nullptr;
  if (!t || std::string(t->server) != "OKUNAV") return jobscreens::router_proc(obj, msg, src, dest, wparam, lparam);
  tsa *a = tsa_alloc(nullptr, 3);
  a->magic = TSA_MAGIC_ANSWER;
  a->trans_num = t->trans_num;
  a->trans_name = merge_str(t->trans_name, nullptr);
  a->last = -1;
  auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  *s = 0;
  a->argv[0] = s;
  a->types[0] = DTS_INT4;
  a->argv[1] = merge_str("2026/12/13 01:00:00 I14100001 OKUNAV: ok", nullptr);
  a->types[1] = DTS_DSP_MESSAGE;
  const bool listing = std::string(t->trans_name) == "OKUNAV_LIST";
  a->argv[2] = listing ? jobscreens::list({{{"NOM", "127.0.0.1"}, {"ISDIR", "h"}}}) : nullptr;
  a->types[2] = listing ? DTS_LIST : DTS_NOT_AN_ARG;
  send_msg(GM_TSA_INFO, nullptr, name_to_object("o3nav_win", 0), 0, reinterpret_cast<intptr_t>(a));
  send_msg(GM_TSA_FREE, nullptr, name_to_object("o3nav_win", 0), 0, reinterpret_cast<intptr_t>(t));
  return -1;
}

using jobscreens::column;

// Backups b1 to bn, a day apart, the first of savepack "spk" and the others without.
plist *backups(int n) {
  std::vector<Pairs> rows;
  for (int i = 1; i <= n; ++i) {
    Pairs p = {{"BKSID", "b" + std::to_string(i)}, {"DATE", std::to_string(1796000000 + i * 86400)}};
    if (i == 1) p.push_back({"SK_NAME", "spk"});
    rows.push_back(p);
  }
  return jobscreens::list(rows);
}

std::string disp_date(long seconds, const char *spk) {
  const std::time_t t = seconds;
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%b %d,%Y  %H:%M", &tm);
  return std::string(text) + ", (savepack: " + spk + ")";
}

class DatabaseNavigator : public jobscreens::JobScreens {
 protected:
  void SetUp() override {
    ToolkitScreens::SetUp();
    ASSERT_EQ(o3nav_init(), -1);
    ASSERT_EQ(strst_init(), -1);
    ASSERT_EQ(cpt_init(), -1);
    ASSERT_EQ(dbnavsc_init(), -1);
    set_up({"# ---- The backup-database navigator", "# ---- The remote navigator", "# ---- The start-restore screen",
            "# ---- The element history"});
    name_to_object("router_win", 0)->user_proc = answering_router;
    nb_bkp = from_val = to_val = 0;
  }
  void TearDown() override {
    tear_down({"cpt_cptwin", "dbnavsc_win", "o3nav_win", "strst_win"});
    pfn_o3nav_list = nullptr;
    pfn_o3nav_stop = nullptr;
    ToolkitScreens::TearDown();
  }
  static plist *paths() { return get_list_struct("$strst_list", 0); }
  static plist *results() { return get_list_struct("$dbnavsc_res_list", 0); }
  static const char *bound(const char *name) {
    char **v = xlgetprop(get_list_struct("dbnavsc_nav_list", 0), name);
    return v && *v ? *v : "-";
  }
  // Opens the navigator in restore mode and answers its BKP_LIST_SOME with n backups.
  void open_restore(int n) {
    char empty[] = "", mode[] = "restore";
    char *words[] = {empty, mode, nullptr};
    ASSERT_EQ(start_dbnavsc(nullptr, nullptr, 2, words), -1);
    EXPECT_EQ(restore_mode, -1);
    tsa *t = next("BKP_LIST_SOME");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->version, 2);
    EXPECT_STREQ(t->server, "OKUTRANS");
    ASSERT_EQ(t->argc, 1);
    EXPECT_EQ(jobscreens::int_arg(t, 0), 0);
    answer("dbnavsc_win", t, 0, backups(n));
    settle_queue();
  }
  // As the tree tells its screen about the element under the cursor.
  void browse(plist_elem *item) {
    upost_msg(GM_STREE_BROWSE, "dbnavsc_nav1", "dbnavsc_nav1", 0,
              reinterpret_cast<intptr_t>(pelem_to_str(item, "NOM", get_list_struct("dbnavsc_nav_list", 0))));
    settle_queue();
  }
  static void scroll(const char *bar, int kind, int value) {
    send_msg(GM_SCROLL, name_to_object(bar, 0), name_to_object("dbnavsc_win", 0), kind, value);
  }
};

TEST_F(DatabaseNavigator, RangeAsPositionsOverTheBackups) {
  plist *ten = backups(10);
  ASSERT_TRUE(rcv_bkplist(ten));
  freelist(ten);
  EXPECT_EQ(nb_bkp, 10);
  plist *shown = get_list_struct("$dbnavsc_bkp_list", 0);
  EXPECT_EQ(column(shown, "NUM"), "1,2,3,4,5,6,7,8,9,10");
  char **first = xgetprop(shown->elems, "DISP_DATE");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(*first), disp_date(1796000000 + 86400, "spk"));
  EXPECT_NE(std::string(*xgetprop(shown->elems->next, "DISP_DATE")).find(", (savepack: Unknown)"), std::string::npos);
  // Position 1 is the last backup of the list, 10 the first.
  dbnav_display_elem(1, 1);
  dbnav_display_elem(10, 2);
  EXPECT_STREQ(bound("START_BKID"), "b10");
  EXPECT_STREQ(bound("END_BKID"), "b1");
  EXPECT_EQ(dbnav_position_of("b3"), 8);
  EXPECT_EQ(dbnav_position_of("gone"), 0);
  // A position that names no backup: a blank, the bound kept.
  dbnav_display_elem(11, 1);
  EXPECT_STREQ(get_zonecont("dbnavsc_zl1"), " ");
  EXPECT_STREQ(bound("START_BKID"), "b10");
  // The same count keeps the range, another resets it; a backup without DATE
  // changes nothing.
  from_val = 2;
  to_val = 5;
  plist *again = backups(10);
  ASSERT_TRUE(rcv_bkplist(again));
  freelist(again);
  EXPECT_EQ(from_val, 2);
  plist *broken = backups(3);
  xremprop(broken->elems->next, "DATE");
  EXPECT_FALSE(rcv_bkplist(broken));
  freelist(broken);
  EXPECT_EQ(nb_bkp, 10);
  EXPECT_EQ(xnbrnodes(get_list_struct("$dbnavsc_bkp_list", 0)), 10);
  plist *three = backups(3);
  ASSERT_TRUE(rcv_bkplist(three));
  freelist(three);
  EXPECT_EQ(nb_bkp, 3);
  EXPECT_EQ(from_val, 0);
  EXPECT_EQ(to_val, 0);
}

TEST_F(DatabaseNavigator, RestoreModeRangeBrowseDoneAndEscape) {
  razlist(paths());
  xmodprop(xaddelem(paths()), "FULLNAME", "127.0.0.1:/data/a.txt");
  xlmodprop(paths(), "START_BKID", "no-longer-there");
  xlmodprop(paths(), "END_BKID", "b9");
  open_restore(10);
  ASSERT_TRUE(is_shown("dbnavsc_win"));
  // The restore list's paths copied; the unknown start at position 1, b9 at 2.
  EXPECT_EQ(column(results(), "FULLNAME"), "127.0.0.1:/data/a.txt");
  EXPECT_EQ(from_val, 1);
  EXPECT_EQ(to_val, 2);
  EXPECT_STREQ(bound("START_BKID"), "b10");
  EXPECT_STREQ(bound("END_BKID"), "b9");
  EXPECT_STREQ(list_prop(get_list_struct("dbnavsc_nav_list", 0), "MODE"), "3");
  EXPECT_EQ(scroll_getval("dbnavsc_sb1"), 0);
  EXPECT_EQ(scroll_getval("dbnavsc_sb2"), 1);
  // The start dragged past the end pushes the end; the end moved before the start
  // pulls the start back.
  scroll("dbnavsc_sb1", SB_DRAG, 6);
  EXPECT_EQ(from_val, 7);
  EXPECT_EQ(to_val, 7);
  EXPECT_EQ(scroll_getval("dbnavsc_sb2"), 6);
  EXPECT_STREQ(bound("END_BKID"), "b4");
  scroll("dbnavsc_sb2", SB_STEP, 2);
  EXPECT_EQ(to_val, 3);
  EXPECT_EQ(from_val, 3);
  EXPECT_STREQ(bound("START_BKID"), "b8");
  // The last button (pressed) takes the end to the first backup.
  send_msg(GM_BUTTON, name_to_object("dbnavsc_bt4", 0), name_to_object("dbnavsc_win", 0), 0x100, 0);
  EXPECT_EQ(to_val, 10);
  EXPECT_STREQ(bound("END_BKID"), "b1");

  // Browsing an element of the tree: its version date and listing line.
  plist *tree = get_list_struct("dbnavsc_nav_list", 0);
  plist_elem *item = xaddelem(tree);
  for (const auto &[n, v] : Pairs{{"NOM", "b.txt"}, {"FULLNAME", "127.0.0.1:/data/b.txt"}, {"BKDATE", "1796100000"},
                                  {"TYPE", "f"}, {"MODE", "1a4"}, {"UID", "0"}, {"GID", "0"}, {"FSIZE", "c"},
                                  {"MDATE", "1796100000"}})
    xmodprop(item, n, v.c_str());
  plist_elem *bare = xaddelem(tree);
  xmodprop(bare, "NOM", "x");
  xmodprop(bare, "FULLNAME", "127.0.0.1:/x");
  browse(item);
  EXPECT_EQ(curcpt, "127.0.0.1:/data/b.txt");
  EXPECT_TRUE(is_shown("dbnavsc_zl5"));
  EXPECT_NE(zone("dbnavsc_zl5"), "");
  EXPECT_TRUE(is_shown("dbnavsc_zl4"));
  EXPECT_NE(zone("dbnavsc_zl4").find(" 0/0 12 "), std::string::npos) << zone("dbnavsc_zl4");
  // An element without date nor type hides both.
  browse(bare);
  EXPECT_EQ(curcpt, "127.0.0.1:/x");
  EXPECT_FALSE(is_shown("dbnavsc_zl5"));
  EXPECT_FALSE(is_shown("dbnavsc_zl4"));

  // Escape leaves the restore list as it was (the tree asks first).
  answer_next_question(true);
  send_msg(GM_ABORT, nullptr, name_to_object("dbnavsc_nav1", 0), 0, 0);
  settle_queue();
  EXPECT_FALSE(is_shown("dbnavsc_win"));
  EXPECT_EQ(column(paths(), "FULLNAME"), "127.0.0.1:/data/a.txt");
  EXPECT_STREQ(list_prop(paths(), "START_BKID"), "no-longer-there");

  // Done replaces the paths and the range by the navigator's.
  open_restore(10);
  for (const char *p : {"127.0.0.1:/data/b.txt", "127.0.0.1:/data/c"})
    xmodprop(xpielem(xlastelm(results()), results()), "FULLNAME", p);
  send_msg(GM_STREE_DONE, name_to_object("dbnavsc_nav1", 0), name_to_object("dbnavsc_win", 0), 0, 0);
  settle_queue();
  EXPECT_FALSE(is_shown("dbnavsc_win"));
  EXPECT_EQ(column(paths(), "FULLNAME"), "127.0.0.1:/data/a.txt,127.0.0.1:/data/b.txt,127.0.0.1:/data/c");
  EXPECT_STREQ(list_prop(paths(), "START_BKID"), "b10");
  EXPECT_STREQ(list_prop(paths(), "END_BKID"), "b9");
}
}  // namespace
