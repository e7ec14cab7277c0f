// Recurrence rules of periodic schedules: the rule text ("W1 MO WE *4",
// "MD1 -1 20051231T000000" ...) parsed into a record, the iteration of its
// occurrences in local time, and the calendar routines of the schedule screens.
// Everything is local time through localtime and mktime.
#pragma once
#include <cstdint>
#include <ctime>

struct plist;

// Rule kinds (recur_rule::kind).
constexpr int CAL_SECONDLY = 0;        // S
constexpr int CAL_MINUTELY = 1;        // M followed by a digit
constexpr int CAL_HOURLY = 2;          // H
constexpr int CAL_DAILY = 3;           // D
constexpr int CAL_WEEKLY = 4;          // W
constexpr int CAL_MONTHLY_POS = 5;     // MP
constexpr int CAL_MONTHLY_DAY = 6;     // MD
constexpr int CAL_YEARLY_MONTH = 7;    // YM
constexpr int CAL_YEARLY_DAY = 8;      // YD

// Upper bound of an iteration given none.
constexpr time_t CAL_NO_LIMIT = 0x7fffffff;

struct recur_rule {
  int32_t kind;
  // Seconds for S, M and H (minutes and hours converted), else days, weeks,
  // months or years; always 1 or more.
  int32_t interval;
  // W: weekday mask (bit 0 Sunday ... bit 6 Saturday); MP: weekday (0 Sunday);
  // MD: day of the month (negative from the end, -1 the last); YM: day of the month.
  int32_t day_data;
  // MP: position of the weekday in the month (negative from the end); YM: month - 1;
  // YD: day of the year (negative from the end, -1 the last).
  int32_t pos_data;
  int32_t count;  // occurrences, 0 for no limit
  time_t start;   // the first occurrence, set by the caller
  time_t until;   // 0 when none, -1 when the end text was malformed (then ignored)
  int32_t exc_count;
  time_t *exc_dates;  // local midnights, ascending; oku_malloc block owned by the rule
};

struct recur_itr {
  const recur_rule *rule;  // borrowed
  time_t lower;            // no occurrence before it
  time_t upper;            // none after it
  time_t current;          // the last occurrence, or where the next search starts
  int32_t dst;             // the previous step ran into a local-time gap
  int32_t count;           // occurrences generated, excluded ones included
  int32_t exc_index;       // position in the rule's exception dates
};

// Non-zero when the last hubmktime had to move the hour (a local time that does
// not exist because of a daylight-saving change).
extern int daylightgap;

// mktime with the daylight-saving state left to it; sets daylightgap.
time_t hubmktime(struct tm *tm);

// ---- Parsing ----

// Clears rule and fills it from text: 1 accepted, 0 rejected (the record is then
// cleared or partly filled). The exception dates are cleared, not freed: a caller
// that loaded some frees rule->exc_dates with xmfree first.
int cal_parse_rule(recur_rule *rule, const char *text);
// Replaces the rule's exception dates (the old array is freed) by the NAME values
// (YYYYMMDD) of the list's elements, sorted; elements without NAME are skipped.
// -1 done; 0 when a date is malformed or memory runs out: then no exception is left.
int cal_load_exception(recur_rule *rule, plist *list);
// YYYYMMDDTHHMMSS in local time; -1 when malformed.
time_t cal_get_starttime(const char *text);

// ---- Iteration ----

// A new iterator whose first cal_itr_next is the first occurrence at or after
// from (0: now), none after to (0: CAL_NO_LIMIT; the rule's until when earlier).
// Null for a null rule or when memory is short. Free it with cal_free_itr.
recur_itr *cal_new_itr(const recur_rule *rule, time_t from, time_t to);
// The next occurrence, or -1 at the end (count reached, past the upper bound, a
// time that cannot be represented, no further day that exists, unknown kind).
time_t cal_itr_next(recur_itr *itr);
// Frees the iterator (not its rule); null is ignored.
void cal_free_itr(recur_itr *itr);

// ---- Calendar routines (full years, months 1 to 12) ----

int cal_days_in_year(int year);
// 0 for a month outside 1 to 12.
int cal_days_in_month(int year, int month);
// 0 (Sunday) to 6; -1 for a month or day that does not exist.
int cal_weekday(int year, int month, int day);
// Local midnight of YYYYMMDD, of the first day of YYYYMM, of January 1st of
// YYYY; -1 when malformed.
time_t cal_str2date(const char *text);
time_t cal_str2month(const char *text);
time_t cal_str2year(const char *text);
// 23:59:59 local on the last day of the month or year of t; -1 when t cannot be
// converted.
time_t cal_end_of_month(time_t t);
time_t cal_end_of_year(time_t t);
// The local date "YYYYMMDD" and date-time "YYYYMMDDTHHMMSS" of t, in static
// buffers overwritten by the next call of the same function; null when t cannot
// be converted.
const char *cal_time_to_datestr(time_t t);
const char *cal_time_to_timestr(time_t t);
