// The tape windows' tables without X: the creation window's number checks, the
// capacity's type and the deny mask of the modification window's toggles.
#include <gtest/gtest.h>

#include "console/media/tape.h"
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "runtime/plist.h"

namespace {

// Feeds fixed inputs to the checks and table fillers behind the tape windows and compares their
// answers, with no window opened. The number, capacity, mask and date checks take plain strings or
// arrays, while the overwrite and statistics checks build a property list, pass it in and free it.
// The statistics test also collects its output through a callback into a map shared at namespace
// scope.
TEST(TapeCreation, FirstAndLastNumbers) {
  struct Case {
    const char *first, *last;
    tp_number_verdict verdict;
  };
  // Two empty ends pass, but a first number without a last is refused. "10" and "9" must be
  // exchanged because they compare as numbers; as text, "10" would sort before "9".
  const Case cases[] = {
      {"", "", TN_ACCEPT},      {nullptr, nullptr, TN_ACCEPT}, {"", "5", TN_FIRST_ZERO}, {"5", "", TN_REFUSE},
      {"5", "5", TN_ACCEPT},    {"3", "9", TN_ACCEPT},         {"9", "3", TN_EXCHANGE},  {"10", "9", TN_EXCHANGE},
      {"0", "0", TN_ACCEPT},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tp_check_range(c.first, c.last), c.verdict)
        << (c.first ? c.first : "null") << " " << (c.last ? c.last : "null");
}

TEST(TapeCreation, UsesExchangedOnlyWhenTheMaximumIsLower) {
  EXPECT_EQ(tp_check_uses("", ""), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("", "3"), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("3", ""), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("3", "3"), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("3", "30"), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("30", "3"), TN_EXCHANGE);
}

TEST(TapeCreation, CapacityOnlyForTheVariableDiskType) {
  EXPECT_TRUE(tp_sends_capacity("DISK VAR"));
  // The type must match whole and in the same case, so neither a longer name nor a prefix counts.
  EXPECT_FALSE(tp_sends_capacity("DISK VARX"));
  EXPECT_FALSE(tp_sends_capacity("DISK VA"));
  EXPECT_FALSE(tp_sends_capacity("disk var"));
  EXPECT_FALSE(tp_sends_capacity(""));
  EXPECT_FALSE(tp_sends_capacity(nullptr));
}

TEST(TapeModification, DenyMaskOfTheToggles) {
  const int all_on[5] = {1, 1, 1, 1, 1};
  const int all_off[5] = {2, 2, 2, 2, 2};
  // A toggle at 2 sets its bit and one at 1 leaves it clear. The last toggle weighs 16, so the
  // other four give 31 - 16 = 15.
  const int clean_only[5] = {2, 2, 2, 2, 1};
  const int no_clean[5] = {1, 1, 1, 1, 2};
  EXPECT_EQ(tp_deny_mask(all_on), 0);
  EXPECT_EQ(tp_deny_mask(all_off), 31);
  EXPECT_EQ(tp_deny_mask(clean_only), 15);
  EXPECT_EQ(tp_deny_mask(no_clean), 16);
}

TEST(TapeLabel, CanOverwriteOnlyANewOrRecycledTapeOrOneWithoutContentState) {
  struct Case {
    const char *content;
    const char *name;
    int answer;
  };
  const Case cases[] = {
      {nullptr, "t1", -1},         {"TPSTC_NEW", "t1", -1},  {"TPSTC_RECYCLED", nullptr, -1},
      {"TPSTC_FULL", "t1", 0},     {"TPSTC_FULL", nullptr, 0}, {"TPSTC_NEWER", "t1", 0},
      {"TPSTC_NE", "t1", 0},       {"", "t1", 0},
  };
  for (const Case &c : cases) {
    plist *tape = newlist();
    // A null leaves the property out, which answers -1, whereas an empty string is stored and
    // answers 0.
    if (c.content) xlmodprop(tape, "ST_CONTENT", c.content);
    if (c.name) xlmodprop(tape, "NAME", c.name);
    EXPECT_EQ(can_overwrite(tape), c.answer) << (c.content ? c.content : "no content");
    freelist(tape);
  }
  EXPECT_EQ(can_overwrite(nullptr), -1);
}

}  // namespace

namespace {

std::map<std::string, std::string> shown;
void put(const char *zone, const char *text) { shown[zone] = text; }

TEST(TapeStatistics, AMissingFamilyKeepsItsZones) {
  plist *stats = newlist();
  plist_elem *bt = xaddelem(stats);
  xmodprop(bt, "NAME", "BACKUP_TAPE");
  xmodprop(bt, "TOTAL", "3");
  plist_elem *ct = xaddelem(stats);
  xmodprop(ct, "NAME", "CLEANING_TAPE");
  xmodprop(ct, "WORN_OUT", "1");
  // No element of the list feeds this zone, so its old text must survive the fill.
  shown = {{"tpstat_cc_total", "old"}};
  tp_stat_fill(tp_stat_zonedef, stats, put);
  // Comparing the whole map also proves that properties absent from a present family write
  // nothing.
  EXPECT_EQ(shown, (std::map<std::string, std::string>{
                       {"tpstat_bt_total", "3"}, {"tpstat_ct_wornout", "1"}, {"tpstat_cc_total", "old"}}));
  int rows = 0;
  for (const tp_stat_row *r = tp_stat_zonedef; r->zone; ++r) ++rows;
  EXPECT_EQ(rows, 15);
  freelist(stats);
}

TEST(TapeExamine, DatesUnderAFixedZone) {
  // The expected texts are in UTC, and tzset makes the new TZ take effect.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(tp_date_text(nullptr, "never"), "");
  EXPECT_EQ(tp_date_text("1", "never"), "never");
  // Without national formats: "%m-%d-%Y" (a two-digit year here) and "%H:%M:%S".
  EXPECT_EQ(tp_date_text("0", "never"), "01-01-70 00:00:00");
  // 20800 days of 86400 seconds plus 10800 seconds gives 03:00 on 13 December 2026.
  EXPECT_EQ(tp_date_text("1797130800", "never"), "12-13-26 03:00:00");
}

}  // namespace
