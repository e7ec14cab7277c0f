// Recurrence rules: the rule reader, the iterator with its daylight-saving
// correction, and the calendar routines. Rules come from the backup server, so
// the reader never reads past a word or the text, intervals that would not fit in
// seconds are refused, and every search for a day ends after a bounded number of
// candidates or as soon as a candidate passes the iterator's upper bound.
#include "guikit/recurrence.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "runtime/memory.h"
#include "runtime/plist.h"

int daylightgap = 0;

namespace {

constexpr int days_in_month[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
constexpr std::string_view wday_codes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr size_t MAX_WORD = 10;  // characters of a number word
constexpr int MONDAY = 1;
constexpr time_t DAY = 86400;
constexpr time_t WEEK = 7 * DAY;
constexpr time_t HOUR = 3600;
// The Gregorian calendar repeats every 400 years (4800 months), weekdays included:
// a monthly or yearly step that found no day in that many candidates never will.
constexpr int MAX_CANDIDATES = 4800;

}  // namespace

// ---- Calendar arithmetic ----

static bool leap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days of month m0 (0 January) of year; m0 must lie in 0 to 11.
static int month_length(long long year, int m0) { return days_in_month[leap(year)][m0]; }

static long long floor_div(long long a, long long b) {
  long long q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Weekday (0 Sunday) of a valid date, for any year of the Gregorian calendar.
static int weekday_of(long long year, int month, int day) {
  static constexpr int offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  long long w = year + floor_div(year, 4) - floor_div(year, 100) + floor_div(year, 400) +
                offset[month - 1] + day;
  return static_cast<int>(((w % 7) + 7) % 7);
}

static bool local(time_t t, struct tm &tm) { return localtime_r(&t, &tm) != nullptr; }

time_t hubmktime(struct tm *tm) {
  int requested = ((tm->tm_hour % 24) + 24) % 24;
  tm->tm_isdst = -1;
  time_t t = mktime(tm);
  daylightgap = (t != -1 && tm->tm_hour != requested) ? 1 : 0;
  return t;
}

// The local time year-m0-day at the time of day of tod; -1 when it cannot be
// represented.
static time_t make_local(long long year, long long m0, long long day, const struct tm &tod) {
  long long tm_year = year - 1900;
  if (tm_year < std::numeric_limits<int>::min() || tm_year > std::numeric_limits<int>::max() ||
      day > std::numeric_limits<int>::max() || m0 > std::numeric_limits<int>::max())
    return -1;
  struct tm tm = {};
  tm.tm_year = static_cast<int>(tm_year);
  tm.tm_mon = static_cast<int>(m0);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = tod.tm_hour;
  tm.tm_min = tod.tm_min;
  tm.tm_sec = tod.tm_sec;
  return hubmktime(&tm);
}

// True when the first day of month m0 of year can no longer be represented.
static bool after_max_time(long long year, int m0) {
  if (year - 1900 > std::numeric_limits<int>::max()) return true;
  struct tm tm = {};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = m0;
  tm.tm_mday = 1;
  tm.tm_isdst = -1;
  return mktime(&tm) == -1;
}

// Local midnight of the day of t.
static time_t cal_get_date(time_t t) {
  struct tm tm;
  if (!local(t, tm)) return -1;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  return hubmktime(&tm);
}

// The local time of day of t, in seconds from midnight as the clock reads.
static long cal_get_time_from_date(time_t t) {
  struct tm tm;
  if (!local(t, tm)) return 0;
  return tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
}

// The day of t at the clock time tod (seconds from midnight).
static time_t at_time_of_day(time_t t, long tod) {
  struct tm tm;
  if (!local(t, tm)) return -1;
  tm.tm_hour = static_cast<int>(tod / 3600);
  tm.tm_min = static_cast<int>(tod / 60 % 60);
  tm.tm_sec = static_cast<int>(tod % 60);
  return hubmktime(&tm);
}

// The same local time n days after t.
static time_t cal_add_day(time_t t, long long n) {
  struct tm tm;
  if (!local(t, tm)) return -1;
  long long day = tm.tm_mday + n;
  if (day > std::numeric_limits<int>::max() || day < std::numeric_limits<int>::min()) return -1;
  tm.tm_mday = static_cast<int>(day);
  return hubmktime(&tm);
}

// Local midnight of the Monday of t's week (a Sunday ends the week).
static time_t cal_week_begin(time_t t) {
  struct tm tm;
  if (!local(t, tm)) return -1;
  tm.tm_mday -= (tm.tm_wday + 6) % 7;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  return hubmktime(&tm);
}

// Whole units between two local midnights; a remainder above an hour counts as
// one more, so that days of 23 or 25 hours count as one.
static long long units_between(time_t from, time_t to, time_t unit) {
  time_t d = to - from;
  return d / unit + (d % unit > HOUR ? 1 : 0);
}

static long long diff_in_days(time_t a, time_t b) {
  return units_between(cal_get_date(a), cal_get_date(b), DAY);
}

static long long diff_in_weeks(time_t a, time_t b) {
  return units_between(cal_week_begin(a), cal_week_begin(b), WEEK);
}

// Day of the month of the n-th weekday wday of month m0 (n < 0 counts from the
// end); 0 when the month has no such day.
static int go_to_n_wday(long long year, int m0, int wday, long long n) {
  int len = month_length(year, m0);
  long long day;
  if (n > 0) {
    day = 1 + (wday - weekday_of(year, m0 + 1, 1) + 7) % 7 + 7 * (n - 1);
  } else if (n < 0) {
    day = len - (weekday_of(year, m0 + 1, len) - wday + 7) % 7 + 7 * (n + 1);
  } else {
    return 0;
  }
  return (day >= 1 && day <= len) ? static_cast<int>(day) : 0;
}

// Day of the month for the day d of month m0 (negative from the end); 0 when the
// month is too short. Day 0 names no day.
static int go_to_day_month(long long year, int m0, long long d) {
  int len = month_length(year, m0);
  if (d == 0 || d > len || d < -len) return 0;
  return static_cast<int>(d > 0 ? d : len + d + 1);
}

// Day of the year for n (n <= 0 from the end: 0 is past the last); 0 when the year
// has no such day.
static int go_to_yday(long long year, long long n) {
  long long len = leap(year) ? 366 : 365;
  if (n <= 0) n = len + n + 1;
  return (n >= 1 && n <= len) ? static_cast<int>(n) : 0;
}

// ---- Lexical reading ----

static void ignore_blanks(std::string_view &s) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
}

// Removes and answers the word at the head of s (up to a blank or the end).
static std::string_view next_word(std::string_view &s) {
  size_t n = 0;
  while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
  std::string_view w = s.substr(0, n);
  s.remove_prefix(n);
  return w;
}

// Reads a number word: at most MAX_WORD characters, an optional sign and the
// leading digits (0 when none). False for a longer word or a value beyond 32 bits.
static bool get_numeric(std::string_view &s, int32_t &value) {
  std::string_view w = next_word(s);
  if (w.size() > MAX_WORD) return false;
  bool negative = false;
  if (!w.empty() && (w[0] == '-' || w[0] == '+')) {
    negative = w[0] == '-';
    w.remove_prefix(1);
  }
  long long v = 0;
  for (size_t i = 0; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) v = v * 10 + (w[i] - '0');
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
    return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Exactly n digits at the head of s, removed; -1 when fewer.
static int extract_sized_int(std::string_view &s, size_t n) {
  if (s.size() < n) return -1;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  s.remove_prefix(n);
  return v;
}

// YYYYMMDD at the head of s into tm (midnight); false when malformed.
static bool get_date(std::string_view &s, struct tm &tm) {
  int year = extract_sized_int(s, 4);
  int month = extract_sized_int(s, 2);
  int day = extract_sized_int(s, 2);
  if (year < 1 || month < 1 || day < 0) return false;
  tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  return true;
}

// YYYYMMDDTHHMMSS at the head of s in local time; -1 when malformed.
static time_t get_datetime(std::string_view s) {
  struct tm tm;
  if (!get_date(s, tm) || s.empty() || s[0] != 'T') return -1;
  s.remove_prefix(1);
  int h = extract_sized_int(s, 2);
  int m = extract_sized_int(s, 2);
  int sec = extract_sized_int(s, 2);
  if (h < 0 || m < 0 || sec < 0) return -1;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = sec;
  return hubmktime(&tm);
}

// 0 (SU) to 6 (SA) for a weekday code, -1 for any other word.
static int day_to_int(std::string_view word) {
  for (int i = 0; i < 7; ++i)
    if (word == wday_codes[i]) return i;
  return -1;
}

// The mask of the weekday codes at the head of s, each removed with the blanks
// after it; the list ends at the first word that is not a code.
static int32_t get_weekdays(std::string_view &s) {
  int32_t mask = 0;
  for (;;) {
    std::string_view rest = s;
    int d = day_to_int(next_word(rest));
    if (d < 0) return mask;
    mask |= 1 << d;
    s = rest;
    ignore_blanks(s);
  }
}

static int cmp_time_t(const void *a, const void *b) {
  time_t x = *static_cast<const time_t *>(a), y = *static_cast<const time_t *>(b);
  return (x > y) - (x < y);
}

// ---- Parsing ----

// The frequency at the head of s, removed; -1 when there is none.
static int read_kind(std::string_view &s) {
  if (s.empty() || s[0] < 'D' || s[0] > 'Y') return -1;
  char next = s.size() > 1 ? s[1] : '\0';
  int kind = -1;
  size_t len = 1;
  switch (s[0]) {
    case 'S': kind = CAL_SECONDLY; break;
    case 'H': kind = CAL_HOURLY; break;
    case 'D': kind = CAL_DAILY; break;
    case 'W': kind = CAL_WEEKLY; break;
    case 'M':
      if (next >= '0' && next <= '9') kind = CAL_MINUTELY;
      else if (next == 'P') kind = CAL_MONTHLY_POS, len = 2;
      else if (next == 'D') kind = CAL_MONTHLY_DAY, len = 2;
      break;
    case 'Y':
      if (next == 'M') kind = CAL_YEARLY_MONTH, len = 2;
      else if (next == 'D') kind = CAL_YEARLY_DAY, len = 2;
      break;
    default: break;
  }
  if (kind >= 0) s.remove_prefix(len);
  return kind;
}

// The details of the rule's kind; false when they are malformed.
static bool read_details(recur_rule &r, std::string_view &s) {
  switch (r.kind) {
    case CAL_MONTHLY_POS: {
      if (!get_numeric(s, r.pos_data)) return false;
      ignore_blanks(s);
      r.day_data = day_to_int(next_word(s));
      if (r.day_data < 0) return false;
      break;
    }
    case CAL_MONTHLY_DAY:
    case CAL_YEARLY_DAY:
      if (!get_numeric(s, r.kind == CAL_MONTHLY_DAY ? r.day_data : r.pos_data)) return false;
      break;
    case CAL_YEARLY_MONTH: {
      int32_t month;
      if (!get_numeric(s, month) || month < 1 || month > 12) return false;
      r.pos_data = month - 1;
      ignore_blanks(s);
      if (!get_numeric(s, r.day_data)) return false;
      break;
    }
    default: break;
  }
  ignore_blanks(s);
  return true;
}

int cal_parse_rule(recur_rule *rule, const char *text) {
  if (!rule) return 0;
  std::memset(rule, 0, sizeof *rule);
  if (!text) return 0;
  recur_rule &r = *rule;
  std::string_view s = text;
  ignore_blanks(s);
  r.kind = read_kind(s);
  if (r.kind < 0 || !get_numeric(s, r.interval) || r.interval <= 0) return 0;
  // Minutes and hours are kept in seconds, which must fit the field.
  long long unit = r.kind == CAL_MINUTELY ? 60 : r.kind == CAL_HOURLY ? 3600 : 1;
  if (r.interval * unit > std::numeric_limits<int32_t>::max()) return 0;
  r.interval = static_cast<int32_t>(r.interval * unit);
  ignore_blanks(s);
  if (r.kind == CAL_WEEKLY) {
    r.day_data = get_weekdays(s);
    if (r.day_data == 0) return 1;
  }
  if (!read_details(r, s)) return 0;
  if (s.empty()) return 1;
  if (s[0] == '*') {
    s.remove_prefix(1);
    return get_numeric(s, r.count) && r.count >= 0 ? 1 : 0;
  }
  r.until = get_datetime(next_word(s));
  return 1;
}

int cal_load_exception(recur_rule *rule, plist *list) {
  if (!rule) return 0;
  if (rule->exc_dates) xmfree(rule->exc_dates);
  rule->exc_dates = nullptr;
  rule->exc_count = 0;
  if (!list) return -1;
  int n = 0;
  for (plist_elem *e = list->elems; e; e = e->next)
    if (char **v = xgetprop(e, "NAME"); v && *v) ++n;
  if (n == 0) return -1;
  auto *dates = static_cast<time_t *>(oku_malloc(static_cast<unsigned>(n * sizeof(time_t))));
  if (!dates) return 0;
  int i = 0;
  for (plist_elem *e = list->elems; e; e = e->next) {
    char **v = xgetprop(e, "NAME");
    if (!v || !*v) continue;
    dates[i] = cal_str2date(*v);
    if (dates[i++] == -1) {
      xmfree(dates);
      return 0;
    }
  }
  std::qsort(dates, n, sizeof(time_t), cmp_time_t);
  rule->exc_dates = dates;
  rule->exc_count = n;
  return -1;
}

time_t cal_get_starttime(const char *text) { return text ? get_datetime(text) : -1; }

// ---- Steps ----
// Each answers the next candidate after the iterator's current point, -1 when
// there is none. At the first call (count 0) the current point itself, or the
// current period, may be the answer.

static bool first_call(const recur_itr &it) { return it.count == 0; }

static time_t recur_secondly(recur_itr &it) {
  if (first_call(it) && it.current >= it.lower) return it.current;
  if (it.current > std::numeric_limits<time_t>::max() - it.rule->interval) return -1;
  return it.current + it.rule->interval;
}

static time_t recur_daily(recur_itr &it) {
  if (first_call(it) && it.current >= it.lower) return it.current;
  return cal_add_day(it.current, it.rule->interval);
}

static time_t recur_weekly(recur_itr &it) {
  struct tm tm;
  if (!local(it.current, tm)) return -1;
  int32_t mask = it.rule->day_data;
  if (first_call(it) && (mask & (1 << tm.tm_wday)) && it.current >= it.lower) return it.current;
  // Count the days first and move once, so that the time of day is normalised
  // only on the day reached.
  int wday = tm.tm_wday;
  long long days = 0;
  do {
    ++days;
    wday = (wday + 1) % 7;
    if (wday == MONDAY) days += 7LL * (it.rule->interval - 1);
  } while (!(mask & (1 << wday)) && wday != tm.tm_wday);
  return cal_add_day(it.current, days);
}

// The shared search of the monthly and yearly steps, from month m0 of year of the
// current point's year on: day_in(year, m0) names the day of the month that the
// rule takes in that month (0 when none; a day past the month's length rolls over,
// as a day of the year in January does), step_months the distance between
// candidates. Ends at the first day found, when a candidate passes the upper bound
// or cannot be represented, or after MAX_CANDIDATES.
template <typename DayIn>
static time_t search_months(recur_itr &it, int m0, long long step_months, DayIn day_in) {
  struct tm tod;
  if (!local(it.current, tod)) return -1;
  long long year = tod.tm_year + 1900LL;
  if (first_call(it)) {
    if (int day = day_in(year, m0)) {
      time_t t = make_local(year, m0, day, tod);
      if (t == -1 || t >= it.lower) return t;
    }
  }
  for (int n = 0; n < MAX_CANDIDATES; ++n) {
    long long index = year * 12 + m0 + step_months;
    year = index / 12;
    m0 = static_cast<int>(index % 12);
    if (after_max_time(year, m0)) return -1;
    if (int day = day_in(year, m0)) return make_local(year, m0, day, tod);
    struct tm midnight = {};
    if (make_local(year, m0, 1, midnight) > it.upper) return -1;
  }
  return -1;
}

// Month (0 January) of the current point.
static int current_month(const recur_itr &it) {
  struct tm tm;
  return local(it.current, tm) ? tm.tm_mon : 0;
}

static time_t recur_monthly_by_pos(recur_itr &it) {
  const recur_rule &r = *it.rule;
  return search_months(it, current_month(it), r.interval, [&r](long long y, int m0) {
    return go_to_n_wday(y, m0, r.day_data, r.pos_data);
  });
}

static time_t recur_monthly_by_day(recur_itr &it) {
  const recur_rule &r = *it.rule;
  return search_months(it, current_month(it), r.interval,
                       [&r](long long y, int m0) { return go_to_day_month(y, m0, r.day_data); });
}

static time_t recur_yearly_by_month(recur_itr &it) {
  const recur_rule &r = *it.rule;
  return search_months(it, r.pos_data, 12LL * r.interval, [&r](long long y, int m0) {
    return r.day_data >= 1 ? go_to_day_month(y, m0, r.day_data) : 0;
  });
}

static time_t recur_yearly_by_day(recur_itr &it) {
  const recur_rule &r = *it.rule;
  return search_months(it, 0, 12LL * r.interval,
                       [&r](long long y, int) { return go_to_yday(y, r.pos_data); });
}

// True when t falls on the next exception date; moves the index past the dates
// before it (occurrences come in increasing order).
static bool isexception(recur_itr &it, time_t t) {
  const recur_rule &r = *it.rule;
  if (it.exc_index >= r.exc_count) return false;
  time_t day = cal_get_date(t);
  while (it.exc_index < r.exc_count && r.exc_dates[it.exc_index] < day) ++it.exc_index;
  return it.exc_index < r.exc_count && r.exc_dates[it.exc_index] == day;
}

// ---- Iteration ----

static time_t (*const steps[])(recur_itr &) = {
    recur_secondly,       recur_secondly,       recur_secondly,        recur_daily,
    recur_weekly,         recur_monthly_by_pos, recur_monthly_by_day, recur_yearly_by_month,
    recur_yearly_by_day};

time_t cal_itr_next(recur_itr *itr) {
  if (!itr || !itr->rule || itr->current < 0) return -1;
  const recur_rule &r = *itr->rule;
  if (r.count > 0 && itr->count >= r.count) return -1;
  if (r.kind < 0 || r.kind >= static_cast<int>(std::size(steps)) || r.interval <= 0) return -1;
  for (;;) {
    daylightgap = 0;  // a step that normalises nothing ran into no gap
    time_t t = steps[r.kind](*itr);
    if (t < 0) return -1;
    // Past a gap (and on the step after it) the occurrence goes back to the
    // rule's own time of day, so that 02:30 moved to 03:30 on the night the
    // clocks go forward is 02:30 again the next time. The flag then tells
    // whether the occurrence kept is still a moved one.
    if (daylightgap || itr->dst) t = at_time_of_day(t, cal_get_time_from_date(r.start));
    itr->dst = daylightgap;
    if (t < 0 || t > itr->upper) return -1;
    itr->current = t;
    ++itr->count;
    if (!isexception(*itr, t)) return t;
  }
}

// Where an iterator of a rule without count starts when asked for occurrences
// from `from`, after the rule's start.
static time_t place_after_start(const recur_rule &r, time_t from) {
  time_t start = r.start;
  long tod = cal_get_time_from_date(start);
  struct tm s, f;
  if (!local(start, s) || !local(from, f)) return -1;
  long long interval = r.interval;
  switch (r.kind) {
    case CAL_SECONDLY:
    case CAL_MINUTELY:
    case CAL_HOURLY: {
      long long k = (from - start + interval - 1) / interval;
      return start + k * interval;
    }
    case CAL_DAILY: {
      long long k = diff_in_days(start, from) % interval;
      time_t day = at_time_of_day(from, tod);
      return k == 0 ? day : cal_add_day(day, interval - k);
    }
    case CAL_WEEKLY: {
      long long k = diff_in_weeks(start, from) % interval;
      if (k == 0) return at_time_of_day(from, tod);
      return cal_add_day(at_time_of_day(cal_week_begin(from), tod), 7 * (interval - k));
    }
    case CAL_MONTHLY_POS:
    case CAL_MONTHLY_DAY: {
      long long ms = (s.tm_year + 1900LL) * 12 + s.tm_mon;
      long long mf = (f.tm_year + 1900LL) * 12 + f.tm_mon;
      long long m = mf > ms ? ms + (mf - ms + interval - 1) / interval * interval : ms;
      return make_local(m / 12, m % 12, 1, s);
    }
    case CAL_YEARLY_MONTH:
    case CAL_YEARLY_DAY: {
      long long ys = s.tm_year + 1900LL, yf = f.tm_year + 1900LL;
      long long y = yf > ys ? ys + (yf - ys + interval - 1) / interval * interval : ys;
      return make_local(y, s.tm_mon, s.tm_mday, s);
    }
    default: return start;
  }
}

// A counted rule of seconds, minutes or hours has its occurrences at fixed
// distances: move the iterator at once to where walking from the start would
// leave it, short of the last occurrence before `from`, so that the walk that
// follows takes a few steps, not one per second since the start. The count stays
// below the rule's, as it does at every point the walk passes.
static void skip_counted_seconds(recur_itr &it, time_t from) {
  const recur_rule &r = *it.rule;
  if (r.kind > CAL_HOURLY || r.start < 0 || from <= r.start) return;
  long long interval = r.interval;
  long long before = (from - r.start + interval - 1) / interval;
  long long upto = it.upper < r.start ? 0 : (it.upper - r.start) / interval + 1;
  long long k = std::min({before, upto, static_cast<long long>(r.count) - 1});
  if (k < 1) return;
  it.current = r.start + (k - 1) * interval;
  it.count = static_cast<int32_t>(k);
  time_t day = cal_get_date(it.current);
  while (it.exc_index < r.exc_count && r.exc_dates[it.exc_index] < day) ++it.exc_index;
}

recur_itr *cal_new_itr(const recur_rule *rule, time_t from, time_t to) {
  if (!rule) return nullptr;
  auto *itr = static_cast<recur_itr *>(oku_malloc(sizeof(recur_itr)));
  if (!itr) return nullptr;
  if (from == 0) from = time(nullptr);
  *itr = {};
  itr->rule = rule;
  itr->upper = to ? to : CAL_NO_LIMIT;
  if (rule->until > 0 && rule->until < itr->upper) itr->upper = rule->until;
  itr->lower = itr->current = rule->start;
  if (rule->count > 0) {
    // Walk from the start so that the count of the occurrences before `from` is
    // known, and stay on the last of them.
    skip_counted_seconds(*itr, from);
    for (;;) {
      recur_itr before = *itr;
      time_t t = cal_itr_next(itr);
      if (t == -1 || t >= from) {
        *itr = before;
        break;
      }
    }
  } else if (from > rule->start && rule->interval > 0) {
    itr->lower = from;
    daylightgap = 0;
    itr->current = place_after_start(*rule, from);
    // A place in a local-time gap is corrected like a step that ran into one.
    itr->dst = daylightgap;
  }
  return itr;
}

void cal_free_itr(recur_itr *itr) {
  if (itr) xmfree(itr);
}

// ---- Calendar routines ----

int cal_days_in_year(int year) { return leap(year) ? 366 : 365; }

int cal_days_in_month(int year, int month) {
  return month < 1 || month > 12 ? 0 : month_length(year, month - 1);
}

int cal_weekday(int year, int month, int day) {
  int len = cal_days_in_month(year, month);
  if (len == 0 || day < 1 || day > len) return -1;
  return weekday_of(year, month, day);
}

time_t cal_str2date(const char *text) {
  struct tm tm;
  std::string_view s = text ? text : "";
  return get_date(s, tm) ? hubmktime(&tm) : -1;
}

time_t cal_str2month(const char *text) {
  std::string_view s = text ? text : "";
  int year = extract_sized_int(s, 4);
  int month = extract_sized_int(s, 2);
  if (year < 1 || month < 1) return -1;
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = 1;
  return hubmktime(&tm);
}

time_t cal_str2year(const char *text) {
  std::string_view s = text ? text : "";
  int year = extract_sized_int(s, 4);
  if (year < 1) return -1;
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mday = 1;
  return hubmktime(&tm);
}

// 23:59:59 local on day `day` of month m0 of t's year.
static time_t last_second(struct tm &tm, int m0, int day) {
  tm.tm_mon = m0;
  tm.tm_mday = day;
  tm.tm_hour = 23;
  tm.tm_min = tm.tm_sec = 59;
  return hubmktime(&tm);
}

time_t cal_end_of_month(time_t t) {
  struct tm tm;
  if (!local(t, tm)) return -1;
  return last_second(tm, tm.tm_mon, month_length(tm.tm_year + 1900LL, tm.tm_mon));
}

time_t cal_end_of_year(time_t t) {
  struct tm tm;
  if (!local(t, tm)) return -1;
  return last_second(tm, 11, 31);
}

const char *cal_time_to_datestr(time_t t) {
  static char buf[48];
  struct tm tm;
  if (!local(t, tm)) return nullptr;
  std::snprintf(buf, sizeof buf, "%.4d%.2d%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

const char *cal_time_to_timestr(time_t t) {
  static char buf[96];
  struct tm tm;
  if (!local(t, tm)) return nullptr;
  std::snprintf(buf, sizeof buf, "%.4d%.2d%.2dT%.2d%.2d%.2d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}
