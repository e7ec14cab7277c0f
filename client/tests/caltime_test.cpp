// Date texts and the calendar functions, under a time zone without daylight saving
// and one with it.
#include "client/caltime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for the life of the object.
class Zone {
 public:
  explicit Zone(const char *tz) {
    // setenv may invalidate the text getenv returned, so it is copied before TZ is changed.
    const char *old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    // A TZ that was unset is removed again rather than left empty, which would mean something else
    // to the C library.
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Seconds of a UTC date.
time_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
  // Zeroed, so seconds are 0; timegm ignores TZ, which keeps the expected values independent of
  // the Zone in force.
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return timegm(&tm);
}

struct DateCase {
  const char *text;
  time_t utc_value;  // 0: refused
};

// Central European time: one hour ahead in winter, two in summer.
constexpr const char *CET = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(ClientDates, UnnlstimeInBothZones) {
  // A day up to 31 is accepted in any month and rolls over, so 30 February becomes 1 March, but
  // day 32 is refused.
  const DateCase cases[] = {
      {"2004/02/30", utc(2004, 3, 1)},
      {"2004/13/01", 0},
      {"2004-02-03", utc(2004, 2, 3)},
      {"1899/12/31", 0},
      {"2004/2/3", 0},
      {"2004/02/03 10:30", utc(2004, 2, 3, 10, 30)},
      {"2004/02/03 24:00", 0},
      {"2004/02/03 10:60", 0},
      {"2004/00/10", 0},
      {"2004/01/32", 0},
      {"2004/01/00", 0},
      {"abcd/01/01", 0},
      {"", 0},
      {"2004/07/14 12:00", utc(2004, 7, 14, 12, 0)},
  };
  for (const char *tz : {"UTC0", CET}) {
    Zone zone(tz);
    for (const auto &c : cases) {
      time_t expected = c.utc_value;
      // Comparing pointers is enough, since tz is taken from CET itself. July is the only summer
      // month among the cases: 12:00 on 14 July is 10:00 UTC, hence 7200 seconds off.
      if (expected && tz == CET) expected -= std::string(c.text).substr(5, 2) == "07" ? 7200 : 3600;
      EXPECT_EQ(unnlstime(c.text), expected) << tz << " " << c.text;
    }
  }
  EXPECT_EQ(unnlstime(nullptr), 0);
}

TEST(ClientDates, CalendarFunctions) {
  Zone zone(CET);
  struct tm tm {};
  tm.tm_year = 104;
  tm.tm_mon = 2;
  tm.tm_mday = 1;
  tm.tm_hour = 10;
  // mymktime and mytimegm read the fields as UTC despite the zone; mytimelocal applies it, so
  // 10:00 becomes 9:00 UTC.
  EXPECT_EQ(mymktime(&tm), utc(2004, 3, 1, 10));
  EXPECT_EQ(mytimegm(&tm), utc(2004, 3, 1, 10));
  EXPECT_EQ(mytimelocal(&tm), utc(2004, 3, 1, 9));
  tm.tm_year = 70;
  tm.tm_mon = 0;
  tm.tm_hour = 0;
  EXPECT_EQ(mymktime(&tm), 0);

  // One leading sign is passed over along with the digits.
  EXPECT_STREQ(next_non_digit("-123abc"), "abc");
  EXPECT_STREQ(next_non_digit("+7"), "");
  EXPECT_STREQ(next_non_digit("x"), "x");

  struct tm parsed {};
  EXPECT_STREQ(mystrptime("2004/03/01 10:30 rest", "%Y/%m/%d %H:%M", &parsed), " rest");
  EXPECT_EQ(parsed.tm_year, 104);
  EXPECT_EQ(parsed.tm_mon, 2);
  EXPECT_EQ(parsed.tm_mday, 1);
  EXPECT_EQ(parsed.tm_hour, 10);
  EXPECT_EQ(parsed.tm_min, 30);
  struct tm t2 {};
  mystrptime("11:05:09", "%T", &t2);
  // Packs the time into one number: 11, 05 and 09 give 110509.
  EXPECT_EQ(t2.tm_hour * 10000 + t2.tm_min * 100 + t2.tm_sec, 110509);
  EXPECT_EQ(mystrptime(nullptr, "%H", &t2), nullptr);

  struct tm n {};
  n.tm_year = 104;
  n.tm_mon = 1;
  n.tm_mday = 30;   // 30 February 2004: 1 March
  n.tm_hour = 25;   // and one hour into the next day
  // Borrowing an hour turns 25:-30 into 24:30, which is 0:30 a day later. Day 31 of a February
  // with 29 days is then 2 March.
  n.tm_min = -30;
  normalize_tm(&n);
  EXPECT_EQ(n.tm_mon, 2);
  EXPECT_EQ(n.tm_mday, 2);
  EXPECT_EQ(n.tm_hour, 0);
  EXPECT_EQ(n.tm_min, 30);
  struct tm back {};
  back.tm_year = 104;
  back.tm_mon = 0;
  back.tm_mday = 0;  // the day before 1 January
  normalize_tm(&back);
  EXPECT_EQ(back.tm_year, 103);
  EXPECT_EQ(back.tm_mon, 11);
  EXPECT_EQ(back.tm_mday, 31);
}

}  // namespace
