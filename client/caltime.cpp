// Date texts and the calendar functions.
#include "client/caltime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Converts between date texts, broken-down times and seconds since 1970. Fixed-layout texts go
// through the C library's mktime, while the calendar functions do their own arithmetic from the
// two month tables and treat every year divisible by 4 as a leap year. The format-driven parser
// fills a caller's tm field by field without range checks, so a result that may be out of range
// needs normalize_tm before its month serves as an index.
const int day_per_month[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
const int more_day[12] = {0, 3, 3, 6, 8, 11, 13, 16, 19, 21, 24, 26};

namespace {
constexpr time_t DAY = 86400;

// The number read with "%d" from `width` characters at text; 0 when none can be read.
int field(const char *text, size_t width) {
  // Holds seven characters and the terminator, so width must stay below 8.
  char piece[8] = {};
  std::memcpy(piece, text, width);
  int value = 0;
  if (std::sscanf(piece, "%d", &value) != 1) return 0;
  return value;
}

// Works on years since 1900 directly, because 1900 is itself divisible by 4.
int leap_row(int tm_year) { return tm_year % 4 == 0 ? 1 : 0; }

// Moves whole units of `low` into `high` so that low lies in 0 .. base-1.
void carry(int &low, int &high, int base) {
  int q = low / base, r = low % base;
  // Division truncates toward zero, so a negative remainder borrows one unit: -1 second becomes 59
  // with -1 carried to the minutes.
  if (r < 0) {
    r += base;
    --q;
  }
  low = r;
  high += q;
}

int take_number(const char *&text) {
  const int value = std::atoi(text);
  text = next_non_digit(text);
  return value;
}
}  // namespace

time_t unnlstime(const char *text) {
  if (!text) return 0;
  const size_t len = std::strlen(text);
  // The length check guarantees that the fixed offsets below lie inside the text.
  if (len != 10 && len != 16) return 0;
  struct tm tm {};
  tm.tm_year = field(text, 4);
  tm.tm_mon = field(text + 5, 2);
  tm.tm_mday = field(text + 8, 2);
  if (len == 16) {
    tm.tm_hour = field(text + 11, 2);
    tm.tm_min = field(text + 14, 2);
  }
  if (tm.tm_year < 1900 || tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour < 0 ||
      tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59)
    return 0;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // Lets mktime decide whether daylight saving time applies. It also rolls over days the month
  // lacks: 2023/02/31 becomes March 3.
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  return t == static_cast<time_t>(-1) ? 0 : t;
}

time_t mymktime(const struct tm *tm) {
  const long year = 1900L + tm->tm_year;
  // Counts leap days of completed years only: 1976 gives 1 (for 1972), 1977 gives 2. The current
  // year's own is added below, from March on.
  const long leap_days = year > 1972 ? (year - 1 - 1972) / 4 + 1 : 0;
  time_t t = static_cast<time_t>(year - 1970) * 31536000 + leap_days * DAY;
  // A month outside 0-11 (not normalised) still counts its 28 days; only the table
  // look-up needs a month of the year.
  t += (static_cast<time_t>(tm->tm_mon) * 28 + more_day[(tm->tm_mon % 12 + 12) % 12]) * DAY;
  if (tm->tm_mon >= 2 && year % 4 == 0) t += DAY;
  t += static_cast<time_t>(tm->tm_mday - 1) * DAY + tm->tm_hour * 3600L + tm->tm_min * 60L + tm->tm_sec;
  return t;
}

time_t mytimegm(const struct tm *tm) { return mymktime(tm); }

time_t mytimelocal(const struct tm *tm) {
  const time_t t = mymktime(tm);
  struct tm local {};
  localtime_r(&t, &local);
  // Reading the local fields as UTC gives t, and converting t back shows the zone offset, which is
  // then subtracted. At one hour east, 36000 maps to 39600 and yields 32400.
  return 2 * t - mymktime(&local);
}

const char *next_non_digit(const char *text) {
  if (*text == '+' || *text == '-') ++text;
  while (*text >= '0' && *text <= '9') ++text;
  return text;
}

const char *mystrptime(const char *text, const char *format, struct tm *tm) {
  if (!text || !format) return nullptr;
  // Stops when either string ends; fields not reached keep their previous values.
  while (*format && *text) {
    if (*format == *text) {
      ++format;
      ++text;
      continue;
    }
    if (*format != '%' || format[1] < '%' || format[1] > 'y') {
      // An unmatched format character is skipped without consuming text. This also handles a lone
      // % at the end.
      ++format;
      continue;
    }
    const char conversion = format[1];
    format += 2;
    switch (conversion) {
      case 'H':
      case 'k': tm->tm_hour = take_number(text); break;
      case 'I':
      // Assumes afternoon; a later AM takes the 12 hours off again, so 3 becomes 15, then 3.
      case 'l': tm->tm_hour = take_number(text) + 12; break;
      case 'M': tm->tm_min = take_number(text); break;
      case 'S': tm->tm_sec = take_number(text); break;
      case 'Y': tm->tm_year = take_number(text) - 1900; break;
      case 'y': tm->tm_year = take_number(text); break;
      case 'd':
      case 'e': tm->tm_mday = take_number(text); break;
      case 'm': {
        const int month = take_number(text);
        tm->tm_mon = month ? month - 1 : 0;
        break;
      }
      case 'j': {
        const int day = take_number(text);
        tm->tm_yday = tm->tm_mon ? day - 1 : day;
        break;
      }
      case 'p':
        if (std::strncmp(text, "AM", 2) == 0) {
          tm->tm_hour -= 12;
          text += 2;
        } else if (std::strncmp(text, "PM", 2) == 0) {
          text += 2;
        }
        break;
      case 'D': text = mystrptime(text, "%m/%d/%y", tm); break;
      case 'R': text = mystrptime(text, "%H:%M", tm); break;
      case 'T': text = mystrptime(text, "%H:%M:%S", tm); break;
      case 'r': text = mystrptime(text, "%I:%M:%S %p", tm); break;
      default: break;
    }
  }
  return text;
}

void normalize_tm(struct tm *tm) {
  carry(tm->tm_sec, tm->tm_min, 60);
  carry(tm->tm_min, tm->tm_hour, 60);
  carry(tm->tm_hour, tm->tm_mday, 24);
  // The month must be in 0-11 before the day loops use it as a table index.
  carry(tm->tm_mon, tm->tm_year, 12);
  while (tm->tm_mday <= 0) {
    if (--tm->tm_mon < 0) {
      tm->tm_mon = 11;
      --tm->tm_year;
    }
    tm->tm_mday += day_per_month[leap_row(tm->tm_year)][tm->tm_mon];
  }
  while (tm->tm_mday > day_per_month[leap_row(tm->tm_year)][tm->tm_mon]) {
    tm->tm_mday -= day_per_month[leap_row(tm->tm_year)][tm->tm_mon];
    if (++tm->tm_mon > 11) {
      tm->tm_mon = 0;
      ++tm->tm_year;
    }
  }
  carry(tm->tm_mon, tm->tm_year, 12);
}
