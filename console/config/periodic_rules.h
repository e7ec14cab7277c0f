// The texts of the periodic screens that need no display: a level's recurrence
// rule and start date written from the recurrence window's controls and read back
// into them, the controls' defaults, the dates typed in a zone, the months the
// calendar of scheduled runs asks for, the marks of its days and the re-run question.
#pragma once
#include <ctime>
#include <string>

// Frequency modes of the recurrence window, the index of recur_mode.
enum perper_freq { PF_DAILY, PF_WEEKLY, PF_MONTHLY, PF_YEARLY };
// Monthly kinds (perper_bbyday, perper_bbydayn, perper_bbypos) and yearly kinds
// (perper_bybyday, perper_bybydayn, perper_bybymonth).
enum perper_kind { PK_DAY, PK_DAY_FROM_END, PK_POSITION };
// End toggles (perper_bnoend, perper_bendon, perper_bendafter).
enum perper_end { PE_NONE, PE_ON, PE_AFTER };

// What the recurrence window's controls hold; texts are the zones' contents.
struct perper_controls {
  int freq = PF_DAILY;
  std::string interval;
  bool wday[7] = {};  // weekday toggles by weekday number, 0 Sunday
  int monthly = PK_DAY;
  std::string mday, mdayn, nwday, wday_code;
  int yearly = PK_DAY;  // PK_POSITION stands for perper_bybymonth
  std::string yday, ydayn, ymonth, ymday;
  std::string hour, min, sdate;
  int end = PE_NONE;
  std::string until, count;
};

// Day codes by weekday number (0 Sunday).
extern const char *const wday_tab[7];
// The zone of each weekday toggle, by weekday number.
extern const char *const wday_zone[7];

// The controls' defaults for the reference time (now rounded up to five minutes).
time_t perper_reference_time(time_t now);
void perper_defaults(time_t reference, perper_controls &c);

// Reads RRULE into the controls (over their defaults): 1 read, 0 when the reader
// refuses the rule (then the controls say daily without end), -1 when its frequency
// is none of the editor's (the controls keep their defaults). start, when longer
// than 12 characters, gives the hour, the minute and the start date.
int perper_read_rule(const char *rrule, const char *start, perper_controls &c);

// A zone that a rule cannot be written with: its name and the message to show (0:
// none, the zone's own check speaks).
struct perper_fault {
  const char *zone = nullptr;
  int message = 0;
};
// Writes RRULE and START_DATE from the controls; false with the zone at fault.
bool perper_write_rule(const perper_controls &c, std::string &rrule, std::string &start, perper_fault &fault);

// A typed date "yyyy/m/d" (separator free, month and day of one or two digits) as
// "yyyymmdd" in isodate (12 bytes) and its numbers; false when it is none (a
// month or a day outside 1 to 99 included).
bool parse_date(const char *text, char *isodate, int *year = nullptr, int *month = nullptr, int *day = nullptr);
// "yyyy/mm/dd" of numbers.
std::string slash_date(int year, int month, int day);
// "yyyy/mm/dd" of "yyyymmdd..." (the first eight characters), "" when shorter.
std::string slash_date(const char *compact);

// The criteria of PER_SCHEDULE for month m of year y: the month before, m, the
// month after, m of the year before and of the year after, each "yyyymm", one blank
// between; the years before and after wrap at the calendar's range [first, last].
// Without a range (first > last), m of y alone.
std::string build_criteria(int year, int month, int first, int last);

// The calendar mark of a run's backup type: "TYPE1" to "TYPE4" for a type that
// begins with A, T, D or I, null otherwise.
const char *sch_mark(const char *ltype);
// The text of one run in a day's list: "hh:mm " and the periodic's name.
std::string sch_run_text(const char *time, const char *per_name);

// The three slices of LAST_DAY that the re-run question shows (year, month, day,
// for "%.4s/%.2s/%.2s"): its first, fifth and seventh characters on, never past
// its end.
struct last_day_slices {
  const char *year, *month, *day;
};
last_day_slices reinit_slices(const char *last_day);

// The file chooser's start: the directory and the last name of a zone's path.
void split_chooser_path(const char *text, std::string &dir, std::string &name);
