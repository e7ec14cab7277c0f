#include "runtime/langtab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// 2007-03-05 14:07:09, a Monday, day 63 of the year.
struct tm mar5() {
  struct tm t = {};
  t.tm_year = 107;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  t.tm_wday = 1;
  t.tm_yday = 63;
  return t;
}

TEST(NlsTime, Directives) {
  struct Case {
    const char *format;
    const char *expected;
  } cases[] = {
      {"%y/%m/%d", "2007/03/05"},
      {"%Y", "07"},
      {"%D", "03/05/07"},
      {"%y/%m/%d %H:%M:%S", "2007/03/05 14:07:09"},
      {"%T|%r", "14:07:09|14:07:09"},
      {"%j %w", "063 1"},
      {"%A %a %O %h", "Monday Mon March Mar"},
      {"%O %d, %A %y", "March 05, Monday 2007"},
      {"a%nb%tc", "a\nb\tc"},
      {"100%% %q %Z %!", "100% q Z !"},
      {"end%", "end"},
      {"", ""},
      {"%Hh%M", "14h07"},
  };
  struct tm t = mar5();
  for (const auto &c : cases) EXPECT_STREQ(nlstime(&t, c.format), c.expected) << c.format;
}

TEST(NlsTime, FirstDayOfYearAndCenturies) {
  struct tm t = {};
  t.tm_year = 99;
  t.tm_mday = 1;
  t.tm_wday = 5;
  EXPECT_STREQ(nlstime(&t, "%j %y %Y %D"), "000 1999 99 01/01/99");
  t.tm_year = 100;
  EXPECT_STREQ(nlstime(&t, "%y %Y"), "2000 00");
  t.tm_year = 199;
  EXPECT_STREQ(nlstime(&t, "%y %Y"), "2099 99");
  t.tm_year = 200;  // past the two centuries the real year stays
  EXPECT_STREQ(nlstime(&t, "%y %Y"), "2100 00");
}

TEST(NlsTime, StaticBufferIsReusedAndBounded) {
  struct tm t = mar5();
  char *first = nlstime(&t, "%y");
  char *second = nlstime(&t, "%m");
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "03");
  std::string longfmt(300, 'x');
  longfmt += "%y";
  const char *r = nlstime(&t, longfmt.c_str());
  EXPECT_EQ(std::strlen(r), 255u);
  EXPECT_EQ(std::string(r), std::string(255, 'x'));
}

TEST(NlsTime, NamesFollowTheTables) {
  struct tm t = mar5();
  const char *saved = nlsmois[2];
  nlsmois[2] = "mars";
  EXPECT_STREQ(nlstime(&t, "%O"), "mars");
  nlsmois[2] = saved;
  t.tm_wday = 9;  // out of range: no name, no read past the table
  t.tm_mon = -1;
  EXPECT_STREQ(nlstime(&t, "[%A][%a][%O][%h]"), "[][][][]");
}

}  // namespace
