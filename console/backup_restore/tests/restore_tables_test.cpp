// The restore road's rules without a display: the option bitmask and what the
// options window shows of it, the redirection checks, the typed paths, the list
// sent with the deselected tapes in front, and the tapes of an answer merged over
// the shown ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <string>
#include <vector>

#include "console/backup_restore/cpt.h"
#include "console/backup_restore/rstape.h"
#include "console/backup_restore/rstwin.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "runtime/plist.h"

namespace {
using Pairs = std::vector<std::pair<const char *, const char *>>;

// Each inner Pairs becomes one element appended after the current last one, so element order is
// the order written in the test. The caller owns the list and must release it with freelist.
plist *list_of(const std::vector<Pairs> &elems) {
  plist *l = newlist();
  for (const Pairs &e : elems) {
    plist_elem *x = xpielem(xlastelm(l), l);
    for (const auto &[n, v] : e) xmodaddprop(x, n, v);
  }
  return l;
}

// Each element as "name=value,..." in name order, joined by "|" (copies may
// reorder an element's properties).
std::string dump(plist *l) {
  std::string out;
  // The walk ends at the end marker as well as at null, so a list closed by a marker element dumps
  // only its real elements. A null list gives an empty string.
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    if (!out.empty()) out += "|";
    std::vector<std::string> props;
    for (plist_prop *p = e->props; p; p = p->next) props.push_back(std::string(p->name) + "=" + p->value);
    std::sort(props.begin(), props.end());
    std::string one;
    for (const std::string &p : props) one += (one.empty() ? "" : ",") + p;
    out += one;
  }
  return out;
}

// State 1 presses a button and state 2 releases it. The paired buttons exclude each other:
// pressing rstopt_buser2 on 0x8 gives 0x4, but releasing rstopt_buser1 on 0x8 gives 0 without
// setting the other bit. rstopt_bchktime is inverted: pressing it clears 0x10 and releasing it
// sets it. Releasing either level button changes nothing, so a verification keeps its level, and
// an unknown button returns the mask as it came.
TEST(RestoreOptions, ButtonsChangeTheirBitsAndClearTheOtherOfTheirPair) {
  struct Case {
    std::int32_t from;
    const char *button;
    int state;
    std::int32_t to;
  } cases[] = {
      {4379, "rstopt_btime", 2, 4378},          {4378, "rstopt_btime", 1, 4379},
      {4379, "rstopt_bchktime", 1, 4379 & ~0x10}, {0, "rstopt_bchktime", 2, 0x10},
      {0x8, "rstopt_buser2", 1, 0x4},            {0x4, "rstopt_buser1", 1, 0x8},
      {0x8, "rstopt_buser1", 2, 0},              {0x100, "rstopt_btype2", 1, 0x200},
      {0x200, "rstopt_btype1", 1, 0x100},        {0x200, "rstopt_bveriflvl2", 1, 0xA00},
      {0xA00, "rstopt_bveriflvl1", 1, 0x200},    {0xA00, "rstopt_bveriflvl2", 2, 0xA00},
      {0x200, "rstopt_bveriflvl1", 2, 0x200},    {0, "rstopt_bexist", 1, 0x400},
      {0, "rstopt_bposixacl", 1, 0x1000},        {0, "rstopt_bperm", 1, 0x2},
      {77, "no_such_button", 1, 77},
  };
  for (const Case &c : cases) EXPECT_EQ(rstopt_apply(c.from, c.button, c.state), c.to) << c.button << " " << c.from;
}

TEST(RestoreOptions, VerificationAtTheSecondLevelFromTheDefaultGives6683) {
  // The mask goes from 0x111B to 0x121B when 0x200 replaces 0x100, then to 0x1A1B when the second
  // level adds 0x800. The user, time and permission bits are carried through untouched.
  std::int32_t p = RST_DEFAULT_OPTIONS;
  p = rstopt_apply(p, "rstopt_btype2", 1);
  p = rstopt_apply(p, "rstopt_bveriflvl2", 1);
  EXPECT_EQ(p, 6683);
  EXPECT_EQ(p, 0x1A1B);
}

TEST(RestoreOptions, TheDefaultShownAndTheVerificationShowsItsLevels) {
  // 4379 is 0x111B. Its bit 0x10 is set, and that is why bchktime must be false here: the view
  // inverts this bit just as rstopt_apply does.
  const rstopt_view d = rstopt_view_of(4379);
  EXPECT_TRUE(d.btime && d.bperm && d.buser1 && d.bposixacl && d.btype1);
  EXPECT_FALSE(d.buser2 || d.bchktime || d.btype2 || d.bexist || d.levels_shown || d.bveriflvl1 || d.bveriflvl2);
  const rstopt_view v = rstopt_view_of(6683);
  EXPECT_TRUE(v.btype2 && v.levels_shown && v.bveriflvl2);
  EXPECT_FALSE(v.btype1 || v.bveriflvl1);
  // The first level has no bit of its own: it shows when 0x200 is set and 0x800 is not.
  const rstopt_view first = rstopt_view_of(0x200);
  EXPECT_TRUE(first.bveriflvl1 && first.levels_shown);
  // With neither 0x100 nor 0x200 set, no type is shown and the levels stay hidden. bchktime is
  // true because 0x10 is clear.
  const rstopt_view neither = rstopt_view_of(0x4);
  EXPECT_TRUE(neither.buser2 && neither.bchktime);
  EXPECT_FALSE(neither.btype1 || neither.btype2 || neither.levels_shown);
}

// Adding "srv" or "/data/a.txt" is refused with 50, the second for its missing colon, while
// modifying accepts "anything". An empty text gives 49 in both modes.
TEST(RestorePaths, AddingNeedsAColonAndASlashModifyingOnlyAText) {
  struct Case {
    const char *path;
    bool adding;
    int message;
    const char *key;
  } cases[] = {
      {"127.0.0.1:/data/a.txt", true, 0, nullptr}, {"srv!db:/base", true, 0, nullptr},
      {"srv", true, 50, "R_TRCODSRC_ERROR"},       {"/data/a.txt", true, 50, "R_TRCODSRC_ERROR"},
      {"", true, 49, "INVALID"},                   {"", false, 49, "INVALID"},
      {"anything", false, 0, nullptr},
  };
  for (const Case &c : cases) {
    // The starting text is only a placeholder: the key is compared just for the rows that expect a
    // refusal.
    const char *key = "unset";
    EXPECT_EQ(rst_path_refusal(c.path, c.adding, &key), c.message) << c.path;
    if (c.key) {
      EXPECT_STREQ(key, c.key) << c.path;
    }
  }
}

// The source is judged before the destination. Without a usable source the message is 40 or 41 and
// the focus goes to strst_zr1; with one, a bad or empty destination gives 42 or 43 and strst_zr2.
// Two empty fields are accepted and mean no redirection. In the last row h:/other is not the start
// of h:/data/a.txt, so ask44 is raised, yet both properties are set all the same.
TEST(Redirection, ChecksGiveTheirMessageKeyAndFocusAndSetTheProperties) {
  struct Case {
    const char *src, *dst;
    int message;
    const char *key, *focus;
    bool ask44;
    const char *props;  // s_trcsrc and s_trcdest after the check
  } cases[] = {
      {"", "", 0, nullptr, nullptr, false, ""},
      {"host", "", 40, "R_TRCODSRC_ERROR", "strst_zr1", false, ""},
      {"", "h2:/x", 41, "R_TRCODSRC_ERROR", "strst_zr1", false, ""},
      {"h:/data", "h2", 42, "R_TRCODDEST_ERROR", "strst_zr2", false, "s_trcsrc=h:/data;"},
      {"h:/data", "", 43, "R_TRCODDEST_ERROR", "strst_zr2", false, "s_trcsrc=h:/data;"},
      {"h:/data", "h2:/x", 0, nullptr, nullptr, false, "s_trcdest=h2:/x;s_trcsrc=h:/data;"},
      {"h:/other", "h2:/x", 0, nullptr, nullptr, true, "s_trcdest=h2:/x;s_trcsrc=h:/other;"},
  };
  for (const Case &c : cases) {
    plist *paths = list_of({{{"FULLNAME", "h:/data/a.txt"}}});
    // Both properties start with a stale value, so a check that failed to replace or remove them
    // would show up as "old".
    xlmodprop(paths, "s_trcsrc", "old");
    xlmodprop(paths, "s_trcdest", "old");
    const redir_verdict v = redir_check(paths, c.src, c.dst);
    EXPECT_EQ(v.message, c.message) << c.src << " " << c.dst;
    if (c.key) {
      EXPECT_STREQ(v.key, c.key);
      EXPECT_STREQ(v.focus, c.focus);
    }
    EXPECT_EQ(v.ask44, c.ask44) << c.src;
    if (c.message == 0) {
      std::string props;
      for (plist_prop *p = paths->props; p; p = p->next) props += std::string(p->name) + "=" + p->value + ";";
      EXPECT_EQ(props, c.props) << c.src << " " << c.dst;
    } else if (std::string(c.props).empty()) {
      // An empty source removes the stale property, while the refused "host" must leave one
      // present.
      EXPECT_EQ(xlgetprop(paths, "s_trcsrc") == nullptr, std::string(c.src).empty()) << c.src;
    }
    freelist(paths);
  }
}

// Only tapes without SELECT travel, ahead of the paths: tapes 2 and 3 come first and tape 1 is
// left out. The list-level options such as s_rstcr must be carried over from the paths.
TEST(RestoreRequest, UnselectedTapesGoInFrontOfThePathsInTheirOrder) {
  plist *paths = list_of({{{"FULLNAME", "h:/a"}}, {{"FULLNAME", "h:/b"}, {"BKSID", "3"}}});
  xlmodprop(paths, "s_rstcr", "4379");
  plist *tapes = list_of({{{"TPID", "1"}, {"LABEL", "T1"}, {"SELECT", "1"}},
                          {{"TPID", "2"}, {"LABEL", "T2"}},
                          {{"TPID", "3"}, {"LABEL", "T3"}}});
  plist *sent = rst_request_list(paths, tapes);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(dump(sent), "LABEL=T2,TPID=2|LABEL=T3,TPID=3|FULLNAME=h:/a|BKSID=3,FULLNAME=h:/b");
  EXPECT_STREQ(list_prop(sent, "s_rstcr"), "4379");
  // The first two elements are tapes without a FULLNAME, so the search has to go on past them to
  // the paths.
  EXPECT_TRUE(rst_has_fullname(sent));
  freelist(sent);
  // Every tape selected: the paths alone.
  for (plist_elem *e = tapes->elems; e; e = e->next) xmodprop(e, "SELECT", "1");
  // The same paths list is used again after the first request was freed. The request must
  // therefore own its elements, and the earlier call must not have put tapes into paths.
  sent = rst_request_list(paths, tapes);
  EXPECT_EQ(dump(sent), "FULLNAME=h:/a|BKSID=3,FULLNAME=h:/b");
  freelist(sent);
  plist *nameless = list_of({{{"BKSID", "3"}}});
  EXPECT_FALSE(rst_has_fullname(nameless));
  freelist(nameless);
  freelist(tapes);
  freelist(paths);
}

// Tape 1 is missing from the answer but stays, still deselected. Tape 2 is in both lists and
// appears once, and the new tape 5 comes selected.
TEST(RestoreTapes, TheAnswersTapesComeSelectedAndADeselectedOneStaysDeselected) {
  plist *shown = list_of({{{"TPID", "1"}, {"LABEL", "T1"}}, {{"TPID", "2"}, {"LABEL", "T2"}, {"SELECT", "1"}}});
  plist *answer = list_of({{{"TPID", "2"}, {"LABEL", "T2"}}, {{"TPID", "5"}, {"LABEL", "T5"}}});
  plist *merged = rstape_merge(answer, shown);
  EXPECT_EQ(dump(merged), "LABEL=T1,TPID=1|LABEL=T2,SELECT=1,TPID=2|LABEL=T5,SELECT=1,TPID=5");
  freelist(merged);
  // A null answer gives an empty list, not null, and even the deselected tape 1 is not carried
  // over.
  plist *none = rstape_merge(nullptr, shown);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(xnbrnodes(none), 0);
  freelist(none);
  freelist(answer);
  freelist(shown);
}
// Reaching the end raises it by 30 (150 at 150 gives 180), and a low reading lowers it by one step
// only, so 60 against 180 gives 150 and not less. A reading of 130 leaves 180 alone, and 30 is not
// lowered even at 0. At the top of the 32-bit range the end stays there instead of wrapping, but
// still counts as moved.
TEST(RestoreMonitorScales, TheWholeJobMovesOneStepOf30PerPoll) {
  struct Case {
    std::int32_t instant, end, to;
    bool moved;
  } cases[] = {{150, 150, 180, true}, {130, 180, 180, false}, {60, 180, 150, true},
               {0, 60, 30, true},     {0, 30, 30, false},     {2147483647, 2147483647, 2147483647, true}};
  for (const Case &c : cases) {
    std::int32_t end = c.end;
    EXPECT_EQ(rst_job_scale(c.instant, &end), c.moved) << c.instant << " " << c.end;
    EXPECT_EQ(end, c.to) << c.instant << " " << c.end;
  }
}

// The scales are carried from call to call, so the order of the calls matters. The flow's
// graduation comes out as a sixth of the new end: 90 gives 15 and 60 gives 10.
TEST(RestoreMonitorScales, TheFollowedFlowAndTheShownDrive) {
  std::int32_t end = 60, grad = 0;
  EXPECT_TRUE(rst_flow_scale(60, &end, &grad));
  EXPECT_EQ(end, 90);
  EXPECT_EQ(grad, 15);
  EXPECT_TRUE(rst_flow_scale(30, &end, &grad));
  EXPECT_EQ(end, 60);
  EXPECT_EQ(grad, 10);
  EXPECT_FALSE(rst_flow_scale(20, &end, &grad));
  EXPECT_EQ(end, 60);
  // The drive compares unsigned: a value above the signed range raises the maximum.
  std::int32_t maximum = 60, step = 0;
  // The drive's step comes out as a third of its maximum: 90 gives 30, then 60 gives 20.
  rst_drive_scale(60, &maximum, &step, 0, 3);
  EXPECT_EQ(maximum, 90);
  EXPECT_EQ(step, 30);
  rst_drive_scale(10, &maximum, &step, 0, 3);
  EXPECT_EQ(maximum, 60);
  EXPECT_EQ(step, 20);
  // Read as signed, this value would be -268435456 and could not raise anything. Even so large a
  // reading moves the maximum by one step of 30.
  rst_drive_scale(0xF0000000u, &maximum, &step, 0, 3);
  EXPECT_EQ(maximum, 90);
}

// From 600, unit 2 divides by 60 and gives 10; unit 3 also multiplies by 1024 and gives 600 * 1024
// / 60 = 10240.
TEST(RestoreMonitorScales, UnitsAndTheCruiseSliderInMegabytesPerMinute) {
  EXPECT_EQ(rst_speed_shown(600, 1), 600);
  EXPECT_EQ(rst_speed_shown(600, 2), 10);
  EXPECT_EQ(rst_speed_shown(600, 3), 10240);
  // Held to 32 bits, not wrapped.
  EXPECT_EQ(rst_speed_shown(4294967295LL, 3), 2147483647);
  // With the default end 150 the slider runs 1 to 300 and 290 means no limit.
  const std::int32_t max_cruise = 2 * 150 - 10;
  // Only the exact value 290 gives 0. The positions on either side convert normally: 120 * 1024 /
  // 60 = 2048, and 300 gives 5120.
  EXPECT_EQ(rst_cruise_kilo_of(290, max_cruise), 0);
  EXPECT_EQ(rst_cruise_kilo_of(120, max_cruise), 2048);
  EXPECT_EQ(rst_cruise_kilo_of(300, max_cruise), 5120);
}
// The display functions in universal time.
class DisplayFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *tz = std::getenv("TZ");
    // The zone is copied because setenv may invalidate the pointer that getenv returned. had_
    // keeps an unset TZ apart from an empty one, so TearDown can restore either.
    saved_ = tz ? tz : "";
    had_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    // tzset makes the C library take up the changed TZ; TearDown needs it again after restoring
    // the value.
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  static std::string made(const Pairs &props, int (*fn)(plist_elem *, const char *, const char *), const char *source) {
    plist *l = list_of({props});
    const int r = fn(l->elems, source, "OUT");
    char **v = xgetprop(l->elems, "OUT");
    // The text is copied before freelist releases the element that holds it.
    std::string out = r == 0 ? "<0>" : v && *v ? *v : "<none>";
    freelist(l);
    return out;
  }
  std::string saved_;
  bool had_ = false;
};

// MODE is decimal while FSIZE is hexadecimal: 420 is octal 644, and "400" is 1024 bytes. File type
// bits inside MODE are ignored, so 33188 prints like 420, and the first character comes from TYPE.
// Missing numbers count as 0. A size of "-1" shows as 4294967295, whereas owner and group keep
// their sign.
TEST_F(DisplayFunctions, TheListingLine) {
  struct Case {
    Pairs props;
    const char *line;
  } cases[] = {
      {{{"TYPE", "f"}, {"MODE", "420"}, {"UID", "0"}, {"GID", "0"}, {"FSIZE", "400"}}, "-rw-r--r-- 0/0 1024 Jan 01 1970  00:00"},
      {{{"TYPE", "f"}, {"MODE", "33188"}, {"UID", "12"}, {"GID", "34"}, {"FSIZE", "ff"}, {"MDATE", "86400"}},
       "-rw-r--r-- 12/34 255 Jan 02 1970  00:00"},
      {{{"TYPE", "d"}, {"MODE", "16877"}}, "drwxr-xr-x 0/0 0 Jan 01 1970  00:00"},
      {{{"TYPE", "S"}, {"MODE", "511"}}, "lrwxrwxrwx 0/0 0 Jan 01 1970  00:00"},
      {{{"TYPE", "h"}}, "H--------- 0/0 0 Jan 01 1970  00:00"},
      {{{"TYPE", "v"}}, "V--------- 0/0 0 Jan 01 1970  00:00"},
      {{{"TYPE", "o"}}, "O--------- 0/0 0 Jan 01 1970  00:00"},
      {{{"TYPE", "L"}}, "---------- 0/0 0 Jan 01 1970  00:00"},
      {{{"TYPE", "x"}, {"FSIZE", "ffffffff"}}, "---------- 0/0 4294967295 Jan 01 1970  00:00"},
      {{{"MODE", "420"}}, "-rw-r--r-- 0/0 0 Jan 01 1970  00:00"},
      {{{"UID", "-2"}, {"GID", "-1"}, {"FSIZE", "-1"}, {"MDATE", "-86399"}}, "---------- -2/-1 4294967295 Dec 31 1969  00:00"},
  };
  for (const Case &c : cases) EXPECT_EQ(made(c.props, cpt_trans_ls, nullptr), c.line) << c.line;
  // A required property that is missing: nothing made.
  EXPECT_EQ(made({{"MODE", "420"}}, cpt_trans_ls, "TYPE"), "<0>");
}

// Unlike the listing line with its null source, these functions need the named property and return
// 0 without it. The date drops its seconds: 1700000000 is 22:13:20.
TEST_F(DisplayFunctions, DateTypeAndSize) {
  EXPECT_EQ(made({{"BKDATE", "1700000000"}}, cpt_trans_date, "BKDATE"), "Nov 14 2023  22:13");
  EXPECT_EQ(made({}, cpt_trans_date, "BKDATE"), "<0>");
  EXPECT_EQ(made({{"FSIZE", "400"}}, cpt_trans_hexa, "FSIZE"), "1024");
  EXPECT_EQ(made({{"FSIZE", "ffffffff"}}, cpt_trans_hexa, "FSIZE"), "4294967295");
  EXPECT_EQ(made({}, cpt_trans_hexa, "FSIZE"), "<0>");
  const std::pair<const char *, const char *> types[] = {{"h", "Host"},          {"d", "Directory"}, {"v", "Volume"},
                                                         {"S", "Symbolic link"}, {"L", "Link"},      {"f", "File"},
                                                         {"o", "Object"},        {"a", "Other"},     {"z", "Unknown"}};
  // A letter outside the table gives "Unknown", which is distinct from "a", shown as "Other".
  for (const auto &[letter, text] : types) EXPECT_EQ(made({{"TYPE", letter}}, cpt_trans_type, "TYPE"), text) << letter;
  EXPECT_EQ(made({}, cpt_trans_type, "TYPE"), "<0>");
}
}  // namespace
