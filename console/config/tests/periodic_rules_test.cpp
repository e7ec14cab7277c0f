// The periodic screens' texts without a display, in a time zone set here: the
// recurrence rule written and read back, the typed dates, the controls' defaults,
// the months the calendar asks for, the marks of its days, a run's line, the
// re-run question's date slices and the file chooser's start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/config/periodic_rules.h"

namespace {

// Shared helpers for the tests below. Pinning the zone to UTC makes the times built here and the
// texts expected from them agree on whatever machine runs the tests.
class PeriodicRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 1 replaces a TZ already in the environment, and tzset makes the C library
    // take it up before a test converts a time. The setting stays for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // The local time of a date and time.
  static time_t at(int year, int month, int day, int hour, int min) {
    // The braces zero the fields not set below, such as the seconds. Years count from 1900 and
    // months from 0, so March 2024 is stored as 124 and 2; tm_isdst at -1 leaves the summer time
    // question to mktime.
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_isdst = -1;
    return mktime(&t);
  }
  // Valid controls for Tuesday 5 March 2024 at 10:00, daily with interval 1 and no end. Tests
  // change one or two fields of them, so a different result comes from those fields.
  static perper_controls defaults() {
    perper_controls c;
    perper_defaults(at(2024, 3, 5, 10, 0), c);
    return c;
  }
};

TEST_F(PeriodicRules, WrittenRulesReadBackIntoTheSameControls) {
  struct Case {
    const char *rule;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // receives the controls just read as its argument.
    void (*check)(const perper_controls &);
  };
  // A rule is a frequency with its interval, then the chosen days, then the end. "W2 MO FR *10"
  // reads as two weeks apart, Monday and Friday, ten times; *0 means no end, and a date in that
  // place ends on that day. A negative day counts from the end: "MD1 -1" gives the kind
  // PK_DAY_FROM_END with the positive text "1".
  const Case cases[] = {
      {"D1 *0", [](const perper_controls &c) { EXPECT_EQ(c.freq, PF_DAILY); EXPECT_EQ(c.end, PE_NONE); }},
      {"W2 MO FR *10",
       [](const perper_controls &c) {
         EXPECT_EQ(c.freq, PF_WEEKLY);
         EXPECT_TRUE(c.wday[1] && c.wday[5] && !c.wday[0] && !c.wday[2]);
         EXPECT_EQ(c.interval, "2");
         EXPECT_EQ(c.end, PE_AFTER);
         EXPECT_EQ(c.count, "10");
       }},
      {"MD1 -1 20301231T000000",
       [](const perper_controls &c) {
         EXPECT_EQ(c.freq, PF_MONTHLY);
         EXPECT_EQ(c.monthly, PK_DAY_FROM_END);
         EXPECT_EQ(c.mdayn, "1");
         EXPECT_EQ(c.end, PE_ON);
         EXPECT_EQ(c.until, "2030/12/31");
       }},
      {"MP3 2 TU *0",
       [](const perper_controls &c) {
         EXPECT_EQ(c.monthly, PK_POSITION);
         EXPECT_EQ(c.nwday, "2");
         EXPECT_EQ(c.wday_code, "TU");
         EXPECT_EQ(c.interval, "3");
       }},
      {"YM1 7 14 *0",
       [](const perper_controls &c) {
         EXPECT_EQ(c.freq, PF_YEARLY);
         EXPECT_EQ(c.yearly, PK_POSITION);
         EXPECT_EQ(c.ymonth, "7");
         EXPECT_EQ(c.ymday, "14");
       }},
      {"YD1 -1 *0",
       [](const perper_controls &c) {
         EXPECT_EQ(c.yearly, PK_DAY_FROM_END);
         EXPECT_EQ(c.ydayn, "1");
       }},
      {"MD2 15 *4",
       [](const perper_controls &c) {
         EXPECT_EQ(c.monthly, PK_DAY);
         EXPECT_EQ(c.mday, "15");
         EXPECT_EQ(c.count, "4");
       }},
      {"YD1 100 *0", [](const perper_controls &c) { EXPECT_EQ(c.yday, "100"); }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.rule);
    // Fresh controls for each rule, so a value left by the previous one cannot make a check pass.
    perper_controls c = defaults();
    // The start's time replaces the default 10:00. It is read without leading zeros, "09" becoming
    // "9", and the writer must put them back for the start to come out equal below.
    ASSERT_EQ(perper_read_rule(k.rule, "20240305T093000", c), 1);
    k.check(c);
    EXPECT_EQ(c.hour, "9");
    EXPECT_EQ(c.min, "30");
    EXPECT_EQ(c.sdate, "2024/03/05");
    std::string rule, start;
    perper_fault fault;
    ASSERT_TRUE(perper_write_rule(c, rule, start, fault)) << fault.zone;
    EXPECT_EQ(rule, k.rule);
    EXPECT_EQ(start, "20240305T093000");
  }
}

TEST_F(PeriodicRules, WeekdaysGoMondayFirstAndNoneIsRefused) {
  perper_controls c = defaults();
  c.freq = PF_WEEKLY;
  // The defaults tick the weekday of the reference time, here Tuesday, which would otherwise add
  // TU to the rule.
  for (bool &d : c.wday) d = false;
  c.wday[0] = c.wday[3] = true;  // Sunday and Wednesday
  std::string rule, start;
  perper_fault fault;
  ASSERT_TRUE(perper_write_rule(c, rule, start, fault));
  // Index 0 is Sunday in the array but comes last in the rule, so 0 and 3 are written as WE SU.
  EXPECT_EQ(rule, "W1 WE SU *0");
  c.wday[0] = c.wday[3] = false;
  // A weekly rule without a day fails the write, and the fault names the Monday button with
  // message 60.
  EXPECT_FALSE(perper_write_rule(c, rule, start, fault));
  EXPECT_STREQ(fault.zone, "perper_bmon");
  EXPECT_EQ(fault.message, 60);
}

TEST_F(PeriodicRules, ZonesThatStopTheWriting) {
  struct Case {
    void (*change)(perper_controls &);
    const char *zone;
    int message;
  };
  // Each change breaks one control of otherwise valid defaults, so the zone reported can only come
  // from it. The day "-2" is refused although rules hold negative days: counting from the end is
  // chosen by the kind, with a positive number in the zone. An empty hour gives message 0 where
  // the others give 55.
  const Case cases[] = {
      {[](perper_controls &c) { c.interval = "0"; }, "perper_interval", 55},
      {[](perper_controls &c) { c.freq = PF_MONTHLY; c.mday = "-2"; }, "perper_mday", 55},
      {[](perper_controls &c) { c.freq = PF_YEARLY; c.yearly = PK_DAY_FROM_END; c.ydayn = ""; }, "perper_ydayn", 55},
      {[](perper_controls &c) { c.hour = ""; }, "perper_hour", 0},
      {[](perper_controls &c) { c.sdate = "2024"; }, "perper_sdate", 55},
      {[](perper_controls &c) { c.end = PE_ON; c.until = "20a4/01/01"; }, "perper_until", 55},
      {[](perper_controls &c) { c.end = PE_AFTER; c.count = "0"; }, "perper_count", 55},
  };
  for (const Case &k : cases) {
    perper_controls c = defaults();
    k.change(c);
    // Filled beforehand so that a refused write can be seen to leave the caller's rule as it was.
    std::string rule = "kept", start = "kept";
    perper_fault fault;
    EXPECT_FALSE(perper_write_rule(c, rule, start, fault));
    EXPECT_STREQ(fault.zone, k.zone);
    EXPECT_EQ(fault.message, k.message);
    EXPECT_EQ(rule, "kept");
  }
  // A count end and a date end.
  perper_controls c = defaults();
  c.end = PE_AFTER;
  c.count = "7";
  std::string rule, start;
  perper_fault fault;
  ASSERT_TRUE(perper_write_rule(c, rule, start, fault));
  EXPECT_EQ(rule, "D1 *7");
  EXPECT_EQ(start, "20240305T100000");
  // The count "7" is still in the controls, but the end kind decides which of the two is written.
  // The typed 2025/1/2 is padded and ends at midnight: 20250102T000000.
  c.end = PE_ON;
  c.until = "2025/1/2";
  ASSERT_TRUE(perper_write_rule(c, rule, start, fault));
  EXPECT_EQ(rule, "D1 20250102T000000");
}

TEST_F(PeriodicRules, RulesTheReaderRefusesOrTheEditorDoesNotWrite) {
  // Set away from the defaults on purpose: the refused rule below must bring the frequency and the
  // end back to daily and none, not just leave them.
  perper_controls c = defaults();
  c.freq = PF_WEEKLY;
  c.end = PE_AFTER;
  // The start has 11 characters, too short to be taken, so the hour remains 10. The result 0
  // stands for a rule that was not understood.
  EXPECT_EQ(perper_read_rule("nonsense", "20240305T00", c), 0);
  EXPECT_EQ(c.freq, PF_DAILY);
  EXPECT_EQ(c.end, PE_NONE);
  EXPECT_EQ(c.hour, "10") << "a start of 12 characters or fewer keeps the reference time";
  // Hourly: a rule the reader knows but the editor does not write; the start stays.
  perper_controls d = defaults();
  // The result -1 sets this case apart from 0. The start is long enough to be read, yet its date
  // of 2023/11/11 must not reach the controls.
  EXPECT_EQ(perper_read_rule("H2 *0", "20231111T111100", d), -1);
  EXPECT_EQ(d.sdate, "2024/03/05");
  EXPECT_EQ(perper_read_rule(nullptr, nullptr, d), 0);
}

TEST_F(PeriodicRules, TypedDates) {
  // Room for the eight digits and their terminator, and also for the word "untouched" used further
  // down.
  char iso[12];
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(parse_date("2024/3/5", iso, &y, &m, &d));
  EXPECT_STREQ(iso, "20240305");
  // One number compares the three parts at once: 2024 * 10000 + 3 * 100 + 5 = 20240305. The
  // pointers to them are optional, as the later calls show.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240305);
  ASSERT_TRUE(parse_date("2024-12-31", iso));
  EXPECT_STREQ(iso, "20241231");
  ASSERT_TRUE(parse_date("2024/03/5", iso));
  EXPECT_STREQ(iso, "20240305");
  for (const char *bad : {"2024", "20a4/01/01", "2024/0/1", "2024/1/100", "2024/-1/1", "0000/01/01", "20241/1/1",
                          "2024/12/", ""}) {
    // Refilled before each bad text, so a parser that wrote part of a date before failing would be
    // caught.
    std::snprintf(iso, sizeof iso, "untouched");
    EXPECT_FALSE(parse_date(bad, iso)) << bad;
    EXPECT_STREQ(iso, "untouched") << bad;
  }
  EXPECT_FALSE(parse_date(nullptr, iso));
}

TEST_F(PeriodicRules, DefaultsFromTheReferenceTime) {
  // 23:58 rounds up to midnight of the next day.
  const time_t late = perper_reference_time(at(2024, 3, 5, 23, 58));
  // The date has to follow the rounding: 23:58 goes up to 24:00, which is 0:00 on the 6th.
  EXPECT_EQ(late, at(2024, 3, 6, 0, 0));
  EXPECT_EQ(perper_reference_time(late), late) << "a multiple of five minutes is kept";
  perper_controls c;
  perper_defaults(late, c);
  EXPECT_EQ(c.sdate, "2024/03/06");
  EXPECT_EQ(c.until, "2024/03/06");
  EXPECT_EQ(c.hour, "0");
  EXPECT_EQ(c.min, "0");
  EXPECT_TRUE(c.wday[3]) << "6 March 2024 is a Wednesday";
  EXPECT_EQ(c.wday_code, "WE");
  EXPECT_EQ(c.nwday, "1");
  // Counted from the end with the last day as 1: 31 - 6 + 1 = 26. The day of the year below is 31
  // + 29 + 6 = 66, February having 29 days in 2024.
  EXPECT_EQ(c.mdayn, "26");
  EXPECT_EQ(c.yday, "66");
  EXPECT_EQ(c.interval, "1");
  perper_defaults(at(2023, 12, 31, 12, 0), c);
  EXPECT_EQ(c.ydayn, "1");
  EXPECT_EQ(c.yday, "365");
  EXPECT_EQ(c.ymonth, "12");
  // The leap year shows here too: 29 - 28 + 1 = 2 days from the end. The 28th is the fourth of its
  // weekday, since (28 - 1) / 7 + 1 = 4.
  perper_defaults(at(2024, 2, 28, 12, 0), c);
  EXPECT_EQ(c.mdayn, "2");
  EXPECT_EQ(c.nwday, "4");
}

TEST_F(PeriodicRules, MonthsTheCalendarAsksFor) {
  // The order is the month before, the month, the month after, then the same month a year earlier
  // and a year later.
  EXPECT_EQ(build_criteria(2024, 1, 2000, 2030), "202312 202401 202402 202301 202501");
  EXPECT_EQ(build_criteria(2024, 12, 2000, 2030), "202411 202412 202501 202312 202512");
  // At the first year of the range, going back wraps to the last one: the month before January
  // 2000 is December 2030, and the year before is 2030. The next case wraps the other way.
  EXPECT_EQ(build_criteria(2000, 1, 2000, 2030), "203012 200001 200002 203001 200101");
  EXPECT_EQ(build_criteria(2030, 12, 2000, 2030), "203011 203012 200001 202912 200012");
  // A range whose first year is above its last gives the month alone, with no neighbours.
  EXPECT_EQ(build_criteria(2024, 6, 1, 0), "202406");
}

TEST_F(PeriodicRules, MarksAndRunLines) {
  const std::pair<const char *, const char *> marks[] = {
      {"ARCHIVE", "TYPE1"}, {"TOTAL", "TYPE2"}, {"DIFFERENTIAL", "TYPE3"}, {"INCREMENTAL", "TYPE4"}};
  for (const auto &[type, mark] : marks) EXPECT_STREQ(sch_mark(type), mark) << type;
  // An unknown type, an empty one and a null one give a null mark rather than an empty text.
  EXPECT_EQ(sch_mark("XTRA"), nullptr);
  EXPECT_EQ(sch_mark(""), nullptr);
  EXPECT_EQ(sch_mark(nullptr), nullptr);
  EXPECT_EQ(sch_run_text("20240305T0730", "nightly"), "07:30 nightly");
  // A null name is accepted and leaves the blank after the time.
  EXPECT_EQ(sch_run_text("20240305T2305", nullptr), "23:05 ");
}

TEST_F(PeriodicRules, ReRunQuestionSlices) {
  // The precisions in the format below cut the printed parts to 4, 2 and 2 characters, so the text
  // does not depend on a slice ending where its part ends.
  const last_day_slices s = reinit_slices("20240305");
  char text[64];
  std::snprintf(text, sizeof text, "%s %.4s/%.2s/%.2s", "nightly", s.year, s.month, s.day);
  EXPECT_STREQ(text, "nightly 2024/03/05");
  // A short LAST_DAY is never read past its end.
  const last_day_slices t = reinit_slices("2024");
  // With four characters the month would start on the terminator and the day beyond it, so both
  // must be empty texts.
  EXPECT_STREQ(t.month, "");
  EXPECT_STREQ(t.day, "");
}

TEST_F(PeriodicRules, FileChooserStart) {
  // The last part becomes the name and the rest the directory, a trailing slash being dropped
  // first: "/usr/bin/" gives "/usr" and "bin". A text without a slash is not taken as a name; it
  // starts at the root with the name empty.
  const struct {
    const char *text, *dir, *name;
  } cases[] = {{"/usr/bin/ls", "/usr/bin", "ls"}, {"/usr/bin/", "/usr", "bin"}, {"/ls", "/", "ls"},
               {"ls", "/", ""},                   {"", "/", ""},                 {"/", "/", ""}};
  for (const auto &k : cases) {
    std::string dir, name;
    split_chooser_path(k.text, dir, name);
    EXPECT_EQ(dir, k.dir) << k.text;
    EXPECT_EQ(name, k.name) << k.text;
  }
}

}  // namespace
