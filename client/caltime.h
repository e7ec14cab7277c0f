// Date texts typed by users ("YYYY/MM/DD" or "YYYY/MM/DD HH:MM") turned into time
// values, and a small set of calendar functions on broken-down times that count
// every fourth year as a leap year.
#pragma once
#include <ctime>

// Day counts of the months: row 0 an ordinary year, row 1 a leap year.
extern const int day_per_month[2][12];
// Days that the months before each month have beyond 28 days each.
extern const int more_day[12];

// Local time of a date text of exactly 10 or 16 characters (separators not looked
// at); 0 for any bad input (year before 1900, month, day, hour or minute out of
// range, another length).
time_t unnlstime(const char *text);
// Seconds since 1970-01-01 00:00 UTC of a broken-down universal time (no century
// rule); both are the same.
time_t mymktime(const struct tm *tm);
time_t mytimegm(const struct tm *tm);
// Time value of a broken-down local time.
time_t mytimelocal(const struct tm *tm);
// Parses text after the format into tm; the text position reached, null for a null
// text or format.
const char *mystrptime(const char *text, const char *format, struct tm *tm);
// The position after an optional sign and the digits that follow it.
const char *next_non_digit(const char *text);
// Brings every field of tm into its range, carrying into the larger ones.
void normalize_tm(struct tm *tm);
