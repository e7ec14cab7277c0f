#include "guikit/recurrence.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

void set_zone(const char *zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// A broken-down local time as written (the fields not normalised).
struct tm broken(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return tm;
}

// A local time, the daylight-saving state left to mktime.
time_t lt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm tm = broken(y, mo, d, h, mi, s);
  return mktime(&tm);
}

std::string str(time_t t) { return t == -1 ? "end" : cal_time_to_timestr(t); }

// The first n answers of an iterator over the rule text, as local date-times,
// "end" for -1 (and nothing after it).
std::vector<std::string> occurrences(const char *text, time_t start, time_t from, int n,
                                     time_t to = 0, plist *exceptions = nullptr) {
  recur_rule rule;
  EXPECT_EQ(cal_parse_rule(&rule, text), 1) << text;
  rule.start = start;
  if (exceptions) {
    EXPECT_EQ(cal_load_exception(&rule, exceptions), -1);
  }
  recur_itr *itr = cal_new_itr(&rule, from, to);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(str(cal_itr_next(itr)));
    if (out.back() == "end") break;
  }
  cal_free_itr(itr);
  if (rule.exc_dates) xmfree(rule.exc_dates);
  return out;
}

plist *dates_list(const std::vector<const char *> &names) {
  plist *list = newlist();
  plist_elem *last = nullptr;
  for (const char *name : names) {
    last = xpielem(last, list);
    if (name) xputprop(last, "NAME", pool_copy(name, std::strlen(name)));
    xputprop(last, "LEVEL", pool_copy("F", 1));
  }
  return list;
}

// Rules whose results do not depend on daylight saving, run in UTC and in a zone
// with daylight-saving changes.
class Rules : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override { set_zone(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Zones, Rules, ::testing::Values("UTC", "Europe/Paris"));

class Calendar : public ::testing::Test {
 protected:
  void SetUp() override { set_zone("Europe/Paris"); }
};

// ---- Parsing ----

struct ParseCase {
  const char *text;
  int kind, interval, day, pos, count;
};

TEST_F(Calendar, ParseAcceptsTheRulesOfTheScheduleScreens) {
  const ParseCase cases[] = {
      {"D2 *0", CAL_DAILY, 2, 0, 0, 0},
      {"W1 MO WE FR *3", CAL_WEEKLY, 1, 2 | 8 | 32, 0, 3},
      {"MP1 2 TU *1", CAL_MONTHLY_POS, 1, 2, 2, 1},
      {"MP1 -1 FR", CAL_MONTHLY_POS, 1, 5, -1, 0},
      {"MD1 15 *7", CAL_MONTHLY_DAY, 1, 15, 0, 7},
      {"MD1 -1", CAL_MONTHLY_DAY, 1, -1, 0, 0},
      {"YM1 6 15 *2", CAL_YEARLY_MONTH, 1, 15, 5, 2},
      {"YD1 -10", CAL_YEARLY_DAY, 1, 0, -10, 0},
      {"S30", CAL_SECONDLY, 30, 0, 0, 0},
      {"M5", CAL_MINUTELY, 300, 0, 0, 0},
      {"H2", CAL_HOURLY, 7200, 0, 0, 0},
      {" \tD1\t *4", CAL_DAILY, 1, 0, 0, 4},
      {"D+3", CAL_DAILY, 3, 0, 0, 0},
      {"D2x", CAL_DAILY, 2, 0, 0, 0},
      // An empty weekday list ends the rule: the count is not read.
      {"W1 *4", CAL_WEEKLY, 1, 0, 0, 0},
      {"W2", CAL_WEEKLY, 2, 0, 0, 0},
      {"W1 SU SA", CAL_WEEKLY, 1, 1 | 64, 0, 0},
      // The largest intervals whose seconds fit in 32 bits.
      {"M35791394", CAL_MINUTELY, 2147483640, 0, 0, 0},
      {"H596523", CAL_HOURLY, 2147482800, 0, 0, 0},
      {"D2147483647", CAL_DAILY, 2147483647, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    recur_rule r;
    ASSERT_EQ(cal_parse_rule(&r, c.text), 1);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.interval, c.interval);
    EXPECT_EQ(r.day_data, c.day);
    EXPECT_EQ(r.pos_data, c.pos);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.until, 0);
    EXPECT_EQ(r.exc_count, 0);
    EXPECT_EQ(r.exc_dates, nullptr);
  }
}

TEST_F(Calendar, ParseEndDate) {
  recur_rule r;
  ASSERT_EQ(cal_parse_rule(&r, "MD1 -1 20051231T000000"), 1);
  EXPECT_EQ(r.until, lt(2005, 12, 31));
  ASSERT_EQ(cal_parse_rule(&r, "D1 20051231T235958 trailing"), 1);
  EXPECT_EQ(r.until, lt(2005, 12, 31, 23, 59, 58));
  // A malformed end is kept as -1 and the rule is still accepted.
  for (const char *text : {"D1 2005", "D1 20051231 000000", "D1 20051231T0000", "D1 x", "D1 00001231T000000"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(cal_parse_rule(&r, text), 1);
    EXPECT_EQ(r.until, -1);
  }
}

TEST_F(Calendar, ParseRejects) {
  const char *cases[] = {
      "M 5",            // blank after the letter
      "D0",             // zero interval
      "X1", "MQ1", "Y1", "A1", "Z1", "d1",  // no such frequency
      "", "   ", "D", "M", "MP",
      "D-2", "W-1 MO",  // negative interval
      "H596524",        // 2147486400 seconds
      "M35791395",      // 2147483700 seconds
      "D2147483648",    // beyond 32 bits
      "D12345678901",   // a word of 11 characters
      "MP1 2 XX", "MP1 2", "MP1 2 mo",  // no weekday code
      "YM1 13 1", "YM1 0 1", "YM1 -1 1",  // no such month
      "D1 *-3",         // negative count
      "D1 *12345678901",
  };
  for (const char *text : cases) {
    recur_rule r;
    EXPECT_EQ(cal_parse_rule(&r, text), 0) << text;
  }
  recur_rule r;
  EXPECT_EQ(cal_parse_rule(&r, nullptr), 0);
  EXPECT_EQ(cal_parse_rule(nullptr, "D1"), 0);
}

// ---- Iteration ----

struct IterCase {
  const char *text;
  time_t start, from;
  std::vector<std::string> expected;
};

TEST_P(Rules, OccurrencesFromTheStart) {
  const IterCase cases[] = {
      // Starting on a Tuesday: Wednesday, Monday, Wednesday, Monday.
      {"W1 MO WE *4", lt(2024, 1, 2, 10), lt(2024, 1, 2, 10),
       {"20240103T100000", "20240108T100000", "20240110T100000", "20240115T100000", "end"}},
      {"W2 MO", lt(2024, 1, 1, 9), lt(2024, 1, 1, 9),
       {"20240101T090000", "20240115T090000", "20240129T090000", "20240212T090000"}},
      // An empty weekday list: the same weekday every interval weeks, from the
      // start's weekday (not in the list, so the start itself is not one).
      {"W3", lt(2024, 1, 3, 9), lt(2024, 1, 3, 9),
       {"20240124T090000", "20240214T090000", "20240306T090000"}},
      {"MP1 -1 FR", lt(2024, 1, 1, 8), lt(2024, 1, 1, 8),
       {"20240126T080000", "20240223T080000", "20240329T080000", "20240426T080000",
        "20240531T080000"}},
      {"MP1 5 MO", lt(2024, 1, 1, 8), lt(2024, 1, 1, 8),
       {"20240129T080000", "20240429T080000", "20240729T080000", "20240930T080000",
        "20241230T080000"}},
      {"MP2 1 SU *3", lt(2024, 1, 10, 8), lt(2024, 1, 10, 8),
       {"20240303T080000", "20240505T080000", "20240707T080000", "end"}},
      {"MD1 -1", lt(2024, 1, 15, 12), lt(2024, 1, 15, 12),
       {"20240131T120000", "20240229T120000", "20240331T120000", "20240430T120000",
        "20240531T120000"}},
      {"MD1 -1", lt(2023, 1, 31, 12), lt(2023, 1, 31, 12),
       {"20230131T120000", "20230228T120000", "20230331T120000"}},
      {"MD1 -30", lt(2023, 1, 1, 12), lt(2023, 1, 1, 12),
       {"20230102T120000", "20230302T120000", "20230401T120000"}},
      {"MD1 31", lt(2024, 1, 1, 6), lt(2024, 1, 1, 6),
       {"20240131T060000", "20240331T060000", "20240531T060000", "20240731T060000",
        "20240831T060000", "20241031T060000", "20241231T060000"}},
      // 29 February of leap years only; the next, 2040, is past the default bound.
      {"YM1 2 29", lt(2021, 1, 1, 10), lt(2021, 1, 1, 10),
       {"20240229T100000", "20280229T100000", "20320229T100000", "20360229T100000", "end"}},
      {"YM1 6 15 20260101T000000", lt(2024, 7, 1, 10), lt(2024, 7, 1, 10),
       {"20250615T100000", "end"}},
      {"YD1 -1", lt(2023, 3, 1, 10), lt(2023, 3, 1, 10),
       {"20231231T100000", "20241231T100000"}},
      {"YD2 60", lt(2023, 1, 1, 10), lt(2023, 1, 1, 10),
       {"20230301T100000", "20250301T100000", "20270301T100000"}},
      {"YD1 366", lt(2023, 1, 1, 10), lt(2023, 1, 1, 10),
       {"20241231T100000", "20281231T100000"}},
      {"D2 *3", lt(2024, 2, 27, 23, 30), lt(2024, 2, 27, 23, 30),
       {"20240227T233000", "20240229T233000", "20240302T233000", "end"}},
      {"H6 *3", lt(2024, 1, 1, 20), lt(2024, 1, 1, 20),
       {"20240101T200000", "20240102T020000", "20240102T080000", "end"}},
      {"M90", lt(2024, 1, 1, 23), lt(2024, 1, 1, 23),
       {"20240101T230000", "20240102T003000"}},
      {"S45", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10),
       {"20240101T100000", "20240101T100045", "20240101T100130"}},
      // The end date-time is the last possible occurrence.
      {"D1 20240103T100000", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10),
       {"20240101T100000", "20240102T100000", "20240103T100000", "end"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(occurrences(c.text, c.start, c.from, static_cast<int>(c.expected.size())),
              c.expected);
  }
}

// An iterator asked from a time after the start begins with the first occurrence
// at or after that time, for every kind, with and without count.
TEST_P(Rules, IteratorStartedAfterTheStart) {
  const IterCase cases[] = {
      {"S45", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10, 1), {"20240101T100130"}},
      {"S45", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10, 1, 30), {"20240101T100130"}},
      {"M30", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10, 45), {"20240101T110000", "20240101T113000"}},
      {"H2", lt(2024, 1, 1, 10), lt(2024, 1, 1, 13), {"20240101T140000"}},
      {"D2", lt(2024, 1, 1, 10), lt(2024, 1, 4, 12), {"20240105T100000", "20240107T100000"}},
      {"D2", lt(2024, 1, 1, 10), lt(2024, 1, 5, 9), {"20240105T100000"}},
      {"D3", lt(2024, 1, 1, 10), lt(2024, 1, 5, 9), {"20240107T100000"}},
      {"W2 MO", lt(2024, 1, 1, 9), lt(2024, 1, 10), {"20240115T090000", "20240129T090000"}},
      {"W2 MO", lt(2024, 1, 1, 9), lt(2024, 1, 15, 8), {"20240115T090000"}},
      {"W2 MO", lt(2024, 1, 1, 9), lt(2024, 1, 15, 10), {"20240129T090000"}},
      {"W1 MO WE FR", lt(2024, 1, 1, 9), lt(2024, 1, 4), {"20240105T090000", "20240108T090000"}},
      {"W2 TU TH", lt(2024, 1, 2, 9), lt(2024, 1, 8), {"20240116T090000", "20240118T090000"}},
      {"MP1 2 TU", lt(2024, 1, 1, 8), lt(2024, 3, 13), {"20240409T080000", "20240514T080000"}},
      {"MP2 -1 FR", lt(2024, 1, 1, 8), lt(2024, 2, 1), {"20240329T080000", "20240531T080000"}},
      {"MD1 15", lt(2024, 1, 1, 8), lt(2024, 3, 16), {"20240415T080000"}},
      {"MD1 15", lt(2024, 1, 1, 8), lt(2024, 3, 15), {"20240315T080000"}},
      {"MD3 31", lt(2024, 1, 1, 8), lt(2024, 2, 1), {"20240731T080000", "20241031T080000"}},
      {"YM1 6 15", lt(2020, 1, 1, 10), lt(2024, 7, 1), {"20250615T100000"}},
      {"YM2 6 15", lt(2020, 1, 1, 10), lt(2023, 1, 1), {"20240615T100000", "20260615T100000"}},
      {"YD1 -10", lt(2020, 1, 1, 10), lt(2024, 12, 25), {"20251222T100000"}},
      {"YD1 -10", lt(2020, 1, 1, 10), lt(2024, 12, 1), {"20241222T100000"}},
      // With a count, the occurrences before the time still count.
      {"D1 *10", lt(2024, 1, 1, 10), lt(2024, 1, 5, 10),
       {"20240105T100000", "20240106T100000", "20240107T100000", "20240108T100000",
        "20240109T100000", "20240110T100000", "end"}},
      {"W1 MO WE *4", lt(2024, 1, 2, 10), lt(2024, 1, 9), {"20240110T100000", "20240115T100000", "end"}},
      {"D1 *3", lt(2024, 1, 1, 10), lt(2024, 2, 1), {"end"}},
      {"S10 *5", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10, 0, 25),
       {"20240101T100030", "20240101T100040", "end"}},
      {"S10 *3", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10, 0, 25), {"end"}},
      {"H1 *5", lt(2024, 1, 1, 10), lt(2024, 1, 1, 13), {"20240101T130000", "20240101T140000", "end"}},
      // Decades of seconds are not walked one by one.
      {"S1 *2000000000", lt(2000, 1, 1), lt(2024, 6, 1, 10, 0, 1), {"20240601T100001", "20240601T100002"}},
      {"M1 *2000000000", lt(2000, 1, 1), lt(2024, 6, 1, 10, 0, 1), {"20240601T100100"}},
      // A time before the start gives the start.
      {"D1", lt(2024, 1, 1, 10), lt(2023, 1, 1), {"20240101T100000"}},
      {"D1 *2", lt(2024, 1, 1, 10), lt(2023, 1, 1), {"20240101T100000", "20240102T100000", "end"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + str(c.from));
    EXPECT_EQ(occurrences(c.text, c.start, c.from, static_cast<int>(c.expected.size())),
              c.expected);
  }
}

TEST_P(Rules, UpperBound) {
  EXPECT_EQ(occurrences("D1", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10), 4, lt(2024, 1, 3, 10)),
            (std::vector<std::string>{"20240101T100000", "20240102T100000", "20240103T100000", "end"}));
  // The rule's end lowers a later bound, not an earlier one.
  EXPECT_EQ(occurrences("D1 20240102T100000", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10), 3,
                        lt(2024, 1, 5)),
            (std::vector<std::string>{"20240101T100000", "20240102T100000", "end"}));
  EXPECT_EQ(occurrences("D1 20240105T100000", lt(2024, 1, 1, 10), lt(2024, 1, 1, 10), 2,
                        lt(2024, 1, 1, 12)),
            (std::vector<std::string>{"20240101T100000", "end"}));
  // No bound given: none after 0x7fffffff.
  EXPECT_EQ(occurrences("YD1 19", lt(2037, 1, 1, 0), lt(2037, 1, 1), 3),
            (std::vector<std::string>{"20370119T000000", "20380119T000000", "end"}));
}

TEST_P(Rules, ExceptionDatesAreSkippedAndCounted) {
  plist *list = dates_list({"20240103", nullptr});
  recur_rule rule;
  ASSERT_EQ(cal_parse_rule(&rule, "D1 *5"), 1);
  rule.start = lt(2024, 1, 1, 10);
  ASSERT_EQ(cal_load_exception(&rule, list), -1);
  ASSERT_EQ(rule.exc_count, 1);
  recur_itr *itr = cal_new_itr(&rule, rule.start, 0);
  ASSERT_NE(itr, nullptr);
  EXPECT_EQ(str(cal_itr_next(itr)), "20240101T100000");
  EXPECT_EQ(str(cal_itr_next(itr)), "20240102T100000");
  EXPECT_EQ(str(cal_itr_next(itr)), "20240104T100000");
  EXPECT_EQ(itr->count, 4);
  EXPECT_EQ(str(cal_itr_next(itr)), "20240105T100000");
  EXPECT_EQ(cal_itr_next(itr), -1);
  cal_free_itr(itr);
  xmfree(rule.exc_dates);
  freelist(list);

  // A counted rule of hours placed in the middle of an excluded day.
  list = dates_list({"20240110"});
  EXPECT_EQ(occurrences("H1 *1000", lt(2024, 1, 1), lt(2024, 1, 10, 5), 2, 0, list),
            (std::vector<std::string>{"20240111T000000", "20240111T010000"}));
  // The 18 occurrences up to 9 January 12:00 use up a count of 18; with 19, the
  // nineteenth is on the excluded day, so the one after it is still given.
  EXPECT_EQ(occurrences("H12 *18", lt(2024, 1, 1), lt(2024, 1, 10, 5), 2, 0, list),
            (std::vector<std::string>{"end"}));
  EXPECT_EQ(occurrences("H12 *19", lt(2024, 1, 1), lt(2024, 1, 10, 5), 2, 0, list),
            (std::vector<std::string>{"20240111T000000", "end"}));
  freelist(list);

  // Several dates, unsorted in the list, and an iterator started past some of them.
  list = dates_list({"20240110", "20240102", "20240105"});
  EXPECT_EQ(occurrences("D1", lt(2024, 1, 1, 10), lt(2024, 1, 3), 5, 0, list),
            (std::vector<std::string>{"20240103T100000", "20240104T100000", "20240106T100000",
                                      "20240107T100000", "20240108T100000"}));
  EXPECT_EQ(occurrences("W1 TU WE", lt(2024, 1, 1, 10), lt(2024, 1, 1), 4, 0, list),
            (std::vector<std::string>{"20240103T100000", "20240109T100000", "20240116T100000",
                                      "20240117T100000"}));
  freelist(list);
}

TEST_P(Rules, RulesWhoseDayNeverComesEnd) {
  const time_t far = std::numeric_limits<time_t>::max() / 2;
  struct Case {
    const char *text;
    time_t start, to;
  };
  const Case cases[] = {
      {"YM1 2 30", lt(2024, 1, 1, 10), 0},
      {"YM1 2 30", lt(2024, 1, 1, 10), far},
      {"YM4 2 29", lt(2001, 1, 1, 10), far},  // never a leap year
      {"YM1 4 31", lt(2024, 1, 1, 10), far},
      {"YD4 366", lt(2001, 1, 1, 10), far},
      {"YD1 367", lt(2001, 1, 1, 10), far},
      {"MD12 31", lt(2024, 4, 10, 10), 0},
      {"MD12 31", lt(2024, 4, 10, 10), far},
      {"MD1 32", lt(2024, 4, 10, 10), far},
      {"MD1 0", lt(2024, 4, 10, 10), far},
      {"MP1 6 MO", lt(2024, 4, 10, 10), far},
      {"MP1 0 MO", lt(2024, 4, 10, 10), far},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got = occurrences(c.text, c.start, c.start, 3, c.to);
    EXPECT_EQ(got, std::vector<std::string>{"end"});
  }
}

TEST_P(Rules, UnknownKindAndNullIterator) {
  recur_rule rule;
  ASSERT_EQ(cal_parse_rule(&rule, "D1"), 1);
  rule.start = lt(2024, 1, 1);
  rule.kind = 9;
  recur_itr *itr = cal_new_itr(&rule, rule.start, 0);
  ASSERT_NE(itr, nullptr);
  EXPECT_EQ(cal_itr_next(itr), -1);
  cal_free_itr(itr);
  EXPECT_EQ(cal_itr_next(nullptr), -1);
  EXPECT_EQ(cal_new_itr(nullptr, 1, 0), nullptr);
  cal_free_itr(nullptr);
}

TEST_F(Calendar, DailyRuleOverTheNightTheClocksGoForward) {
  // 31 March 2024 has no 02:30 in Paris.
  EXPECT_EQ(occurrences("D1", lt(2024, 3, 29, 2, 30), lt(2024, 3, 29, 2, 30), 5),
            (std::vector<std::string>{"20240329T023000", "20240330T023000", "20240331T033000",
                                      "20240401T023000", "20240402T023000"}));
  // The same from an iterator placed on the day of the change.
  EXPECT_EQ(occurrences("D1", lt(2024, 3, 29, 2, 30), lt(2024, 3, 31), 2),
            (std::vector<std::string>{"20240331T033000", "20240401T023000"}));
  // Weekly and monthly rules keep their time too.
  EXPECT_EQ(occurrences("W1 SU", lt(2024, 3, 24, 2, 30), lt(2024, 3, 24, 2, 30), 3),
            (std::vector<std::string>{"20240324T023000", "20240331T033000", "20240407T023000"}));
  EXPECT_EQ(occurrences("MD1 31", lt(2024, 1, 31, 2, 30), lt(2024, 1, 31, 2, 30), 3),
            (std::vector<std::string>{"20240131T023000", "20240331T033000", "20240531T023000"}));
  // Times outside the gap and the night the clocks go back keep the local time.
  EXPECT_EQ(occurrences("D1", lt(2024, 3, 30, 10), lt(2024, 3, 30, 10), 3),
            (std::vector<std::string>{"20240330T100000", "20240331T100000", "20240401T100000"}));
  EXPECT_EQ(occurrences("D1", lt(2024, 10, 26, 10), lt(2024, 10, 26, 10), 3),
            (std::vector<std::string>{"20241026T100000", "20241027T100000", "20241028T100000"}));
  // An iterator placed on a day of 23 or 25 hours keeps the rule's time of day.
  EXPECT_EQ(occurrences("D2", lt(2024, 3, 29, 10), lt(2024, 3, 31, 1), 2),
            (std::vector<std::string>{"20240331T100000", "20240402T100000"}));
  EXPECT_EQ(occurrences("W1 SU", lt(2024, 10, 20, 10), lt(2024, 10, 27, 1), 2),
            (std::vector<std::string>{"20241027T100000", "20241103T100000"}));
  // Hours are real seconds: across the change they are an hour apart on the clock too.
  EXPECT_EQ(occurrences("H1", lt(2024, 3, 31, 1), lt(2024, 3, 31, 1), 2),
            (std::vector<std::string>{"20240331T010000", "20240331T030000"}));
}

TEST_F(Calendar, HubmktimeReportsTheGap) {
  struct Case {
    struct tm asked;
    time_t normalised;
    bool gap;
  };
  const Case cases[] = {
      {broken(2024, 3, 31, 2, 30), lt(2024, 3, 31, 3, 30), true},
      {broken(2024, 3, 30, 26), lt(2024, 3, 31, 3), true},  // 02:00 the next day
      {broken(2024, 3, 32, 10), lt(2024, 4, 1, 10), false},
      {broken(2024, 10, 27, 2, 30), lt(2024, 10, 27, 2, 30), false},
  };
  for (auto c : cases) {
    daylightgap = c.gap ? 0 : 1;
    EXPECT_EQ(hubmktime(&c.asked), c.normalised);
    EXPECT_EQ(daylightgap != 0, c.gap);
  }
}

// ---- Exceptions ----

TEST_F(Calendar, LoadExceptionSortsAndDropsAllOnABadDate) {
  recur_rule rule;
  ASSERT_EQ(cal_parse_rule(&rule, "D1"), 1);
  plist *list = dates_list({"20240105", nullptr, "20240103", "20231231"});
  ASSERT_EQ(cal_load_exception(&rule, list), -1);
  ASSERT_EQ(rule.exc_count, 3);
  EXPECT_EQ(rule.exc_dates[0], lt(2023, 12, 31));
  EXPECT_EQ(rule.exc_dates[1], lt(2024, 1, 3));
  EXPECT_EQ(rule.exc_dates[2], lt(2024, 1, 5));
  freelist(list);

  // A new load replaces the old dates.
  list = dates_list({"20240301"});
  ASSERT_EQ(cal_load_exception(&rule, list), -1);
  ASSERT_EQ(rule.exc_count, 1);
  EXPECT_EQ(rule.exc_dates[0], lt(2024, 3, 1));
  freelist(list);

  list = dates_list({"20240105", "2024010x", "20240103"});
  EXPECT_EQ(cal_load_exception(&rule, list), 0);
  EXPECT_EQ(rule.exc_count, 0);
  EXPECT_EQ(rule.exc_dates, nullptr);
  freelist(list);

  EXPECT_EQ(cal_load_exception(&rule, nullptr), -1);
  EXPECT_EQ(rule.exc_count, 0);
}

// ---- Calendar routines ----

TEST_F(Calendar, DaysAndWeekdays) {
  EXPECT_EQ(cal_days_in_month(2000, 2), 29);
  EXPECT_EQ(cal_days_in_month(1900, 2), 28);
  EXPECT_EQ(cal_days_in_month(2004, 2), 29);
  EXPECT_EQ(cal_days_in_month(2005, 2), 28);
  EXPECT_EQ(cal_days_in_month(2005, 4), 30);
  EXPECT_EQ(cal_days_in_month(2005, 12), 31);
  EXPECT_EQ(cal_days_in_month(2005, 13), 0);
  EXPECT_EQ(cal_days_in_month(2005, 0), 0);
  EXPECT_EQ(cal_days_in_year(2000), 366);
  EXPECT_EQ(cal_days_in_year(1900), 365);
  EXPECT_EQ(cal_days_in_year(2004), 366);
  EXPECT_EQ(cal_days_in_year(2005), 365);

  EXPECT_EQ(cal_weekday(2005, 2, 30), -1);
  EXPECT_EQ(cal_weekday(2005, 2, 0), -1);
  EXPECT_EQ(cal_weekday(2005, 13, 1), -1);
  EXPECT_EQ(cal_weekday(2005, 2, 28), 1);
  EXPECT_EQ(cal_weekday(2024, 1, 1), 1);
  EXPECT_EQ(cal_weekday(2000, 1, 1), 6);
  EXPECT_EQ(cal_weekday(2000, 2, 29), 2);
  EXPECT_EQ(cal_weekday(1900, 3, 1), 4);
  // Every day of a few years agrees with the system's own calendar.
  for (time_t t = lt(1999, 12, 20, 12); t < lt(2005, 1, 10); t += 86400) {
    struct tm tm;
    localtime_r(&t, &tm);
    ASSERT_EQ(cal_weekday(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_wday);
  }
}

TEST_F(Calendar, DateTexts) {
  EXPECT_EQ(cal_str2date("20240315"), lt(2024, 3, 15));
  EXPECT_EQ(cal_str2date("20241301"), lt(2025, 1, 1));   // rolled over by mktime
  EXPECT_EQ(cal_str2date("20240431"), lt(2024, 5, 1));
  EXPECT_EQ(cal_str2date("20240300"), lt(2024, 2, 29));
  EXPECT_EQ(cal_str2date("20240331"), lt(2024, 3, 31));  // the day the clocks go forward
  for (const char *bad : {"2024031", "2024x315", "00000101", "20240015", "", " 20240315"})
    EXPECT_EQ(cal_str2date(bad), -1) << bad;
  EXPECT_EQ(cal_str2date(nullptr), -1);
  EXPECT_EQ(cal_str2month("202403"), lt(2024, 3, 1));
  EXPECT_EQ(cal_str2month("20240"), -1);
  EXPECT_EQ(cal_str2month("202400"), -1);
  EXPECT_EQ(cal_str2year("2024"), lt(2024, 1, 1));
  EXPECT_EQ(cal_str2year("0000"), -1);
  EXPECT_EQ(cal_str2year("24"), -1);

  EXPECT_EQ(cal_get_starttime("20240305T070809"), lt(2024, 3, 5, 7, 8, 9));
  for (const char *bad : {"20240305 070809", "20240305T0708", "20240305", "2024-03-05T07:08:09"})
    EXPECT_EQ(cal_get_starttime(bad), -1) << bad;
  EXPECT_EQ(cal_get_starttime(nullptr), -1);

  EXPECT_EQ(cal_end_of_month(lt(2024, 2, 10, 15)), lt(2024, 2, 29, 23, 59, 59));
  EXPECT_EQ(cal_end_of_month(lt(2023, 2, 10, 15)), lt(2023, 2, 28, 23, 59, 59));
  EXPECT_EQ(cal_end_of_month(lt(2024, 10, 1)), lt(2024, 10, 31, 23, 59, 59));
  EXPECT_EQ(cal_end_of_year(lt(2024, 2, 10, 15)), lt(2024, 12, 31, 23, 59, 59));

  EXPECT_STREQ(cal_time_to_datestr(lt(2024, 3, 5, 7, 8, 9)), "20240305");
  EXPECT_STREQ(cal_time_to_timestr(lt(2024, 3, 5, 7, 8, 9)), "20240305T070809");
  // One static buffer per function, overwritten by the next call.
  const char *first = cal_time_to_datestr(lt(2001, 1, 1));
  EXPECT_EQ(cal_time_to_datestr(lt(2002, 2, 2)), first);
  EXPECT_STREQ(first, "20020202");
  EXPECT_STREQ(cal_time_to_timestr(lt(999, 1, 2, 3, 4, 5)), "09990102T030405");
}

}  // namespace
