/*
 * Turns the recurrence window's control texts into a rule and a start date, turns a rule back into
 * those texts, and builds the small texts for dates, calendar months, run marks and chooser paths.
 * Reading is layered: perper_defaults fills a perper_controls first, then perper_read_rule
 * overwrites the fields it has values for. Writing goes through perper_write_rule, which checks
 * the typed texts with read_num and parse_date before it hands out its results. The file keeps no
 * state beyond two constant tables.
 */
#include "console/config/periodic_rules.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "guikit/recurrence.h"

const char *const wday_tab[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
const char *const wday_zone[7] = {"perper_bsun", "perper_bmon", "perper_btue", "perper_bwed",
                                  "perper_bthu", "perper_bfri", "perper_bsat"};

// A decimal number at the start of the text, with an optional sign; 0 for a text
// that begins otherwise. Large values are clamped, never wrapped.
static long read_num(const char *text) {
  if (!text) return 0;
  const char *p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long n = 0;
  // Digits stop being added once nine significant ones are in, so the value stays at or below
  // 999999999 and fits a 32-bit long: "1234567890123" gives 123456789.
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    if (n < 100000000L) n = n * 10 + (*p - '0');
  return negative ? -n : n;
}

static bool positive(const std::string &text) { return read_num(text.c_str()) > 0; }

static std::string two_digits(long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2ld", n);
  return buf;
}

// Adding 299 before the integer division moves up to the next multiple of 300 seconds and leaves
// an exact multiple alone: 1000 becomes 1200, 1200 stays 1200.
time_t perper_reference_time(time_t now) { return (now + 299) / 300 * 300; }

void perper_defaults(time_t reference, perper_controls &c) {
  struct tm t {};
  localtime_r(&reference, &t);
  const int year = t.tm_year + 1900, month = t.tm_mon + 1, mday = t.tm_mday;
  // The reset clears weekday toggles left from an earlier use, so the one set below is the only
  // one on.
  c = perper_controls{};
  c.freq = PF_DAILY;
  c.monthly = PK_DAY;
  c.yearly = PK_DAY;
  c.interval = "1";
  c.wday[t.tm_wday] = true;
  c.mday = c.ymday = std::to_string(mday);
  // Counts from the month's end with the last day as 1: the 10th of a 30-day month gives 21.
  c.mdayn = std::to_string(cal_days_in_month(year, month) - mday + 1);
  // Which occurrence of its weekday this day is in the month: days 1 to 7 give 1, day 8 gives 2,
  // day 31 gives 5.
  c.nwday = std::to_string((mday + 6) / 7);
  c.wday_code = wday_tab[t.tm_wday];
  c.yday = std::to_string(t.tm_yday + 1);
  c.ydayn = std::to_string(cal_days_in_year(year) - t.tm_yday);
  c.ymonth = std::to_string(month);
  c.sdate = c.until = slash_date(year, month, mday);
  c.hour = std::to_string(t.tm_hour);
  c.min = std::to_string(t.tm_min);
  c.end = PE_NONE;
}

// Two characters of a date-time text without a leading "0".
static std::string no_leading_zero(const char *two) {
  std::string s(two, 2);
  if (s[0] == '0') s.erase(0, 1);
  return s;
}

static void read_start(const char *start, perper_controls &c) {
  // In yyyymmddThhmm the hour stands at index 9 and the minute at 11, so 13 characters are needed.
  // A shorter or null start leaves the three fields as they were.
  if (!start || std::strlen(start) <= 12) return;
  c.hour = no_leading_zero(start + 9);
  c.min = no_leading_zero(start + 11);
  c.sdate = slash_date(start);
}

int perper_read_rule(const char *rrule, const char *start, perper_controls &c) {
  recur_rule r{};
  if (!rrule || !cal_parse_rule(&r, rrule)) {
    c.freq = PF_DAILY;
    c.end = PE_NONE;
    read_start(start, c);
    return 0;
  }
  switch (r.kind) {
    case CAL_DAILY:
      c.freq = PF_DAILY;
      break;
    case CAL_WEEKLY:
      c.freq = PF_WEEKLY;
      // Bit 0 is Sunday: a day_data of 10 has bits 1 and 3 set, which turns on Monday and
      // Wednesday and turns the other days off.
      for (int d = 0; d < 7; ++d) c.wday[d] = (r.day_data >> d) & 1;
      break;
    case CAL_MONTHLY_POS:
      c.freq = PF_MONTHLY;
      c.monthly = PK_POSITION;
      c.nwday = std::to_string(r.pos_data);
      if (r.day_data >= 0 && r.day_data < 7) c.wday_code = wday_tab[r.day_data];
      break;
    case CAL_MONTHLY_DAY:
      c.freq = PF_MONTHLY;
      // The sign carries the direction: -3 becomes "3" in mdayn with the from-end kind, and
      // perper_write_rule puts the minus back.
      if (r.day_data < 0) {
        c.monthly = PK_DAY_FROM_END;
        c.mdayn = std::to_string(-r.day_data);
      } else {
        c.monthly = PK_DAY;
        c.mday = std::to_string(r.day_data);
      }
      break;
    case CAL_YEARLY_MONTH:
      c.freq = PF_YEARLY;
      c.yearly = PK_POSITION;
      // The parsed month counts from 0 and the control's from 1, so 0 becomes "1".
      c.ymonth = std::to_string(r.pos_data + 1);
      c.ymday = std::to_string(r.day_data);
      break;
    case CAL_YEARLY_DAY:
      c.freq = PF_YEARLY;
      if (r.pos_data < 0) {
        c.yearly = PK_DAY_FROM_END;
        c.ydayn = std::to_string(-r.pos_data);
      } else {
        c.yearly = PK_DAY;
        c.yday = std::to_string(r.pos_data);
      }
      break;
    default:
      return -1;
  }
  c.interval = std::to_string(r.interval);
  if (r.until > 0) {
    const char *t = std::strrchr(rrule, 'T');
    // The end date is cut from the rule's own text: in "D1 20240630T000000" the T is at index 11
    // and the eight characters before it give 2024/06/30. The last T is the one sought because the
    // codes TU and TH hold one too.
    if (t && t - rrule > 8) c.until = slash_date(t - 8);
    c.end = PE_ON;
  } else if (r.count != 0) {
    c.count = std::to_string(r.count);
    c.end = PE_AFTER;
  } else {
    c.end = PE_NONE;
  }
  read_start(start, c);
  return 1;
}

static bool fail(perper_fault &fault, const char *zone, int message) {
  fault.zone = zone;
  fault.message = message;
  return false;
}

// Builds the rule in the order frequency, interval, days, end: weekly, interval 2, Monday and
// Sunday without end gives "W2 MO SU *0". The first failing check stops the work, and rrule and
// start are assigned after the last one, so a failure leaves both untouched.
bool perper_write_rule(const perper_controls &c, std::string &rrule, std::string &start, perper_fault &fault) {
  constexpr int NOT_VALID = 55, NO_WEEKDAY = 60;
  std::string rule;
  switch (c.freq) {
    case PF_DAILY: rule = "D"; break;
    case PF_WEEKLY: rule = "W"; break;
    case PF_MONTHLY: rule = c.monthly == PK_POSITION ? "MP" : "MD"; break;
    default: rule = c.yearly == PK_POSITION ? "YM" : "YD"; break;
  }
  if (!positive(c.interval)) return fail(fault, "perper_interval", NOT_VALID);
  rule += c.interval;
  if (c.freq == PF_WEEKLY) {
    bool any = false;
    for (int k = 1; k <= 7; ++k) {  // Monday first, Sunday last
      const int d = k % 7;
      if (!c.wday[d]) continue;
      rule += std::string(" ") + wday_tab[d];
      any = true;
    }
    if (!any) return fail(fault, "perper_bmon", NO_WEEKDAY);
  } else if (c.freq == PF_MONTHLY && c.monthly == PK_POSITION) {
    rule += " " + c.nwday + " " + c.wday_code;
  } else if (c.freq == PF_MONTHLY) {
    const bool from_end = c.monthly == PK_DAY_FROM_END;
    const std::string &day = from_end ? c.mdayn : c.mday;
    if (!positive(day)) return fail(fault, from_end ? "perper_mdayn" : "perper_mday", NOT_VALID);
    rule += (from_end ? " -" : " ") + day;
  } else if (c.freq == PF_YEARLY && c.yearly == PK_POSITION) {
    rule += " " + c.ymonth + " " + c.ymday;
  } else if (c.freq == PF_YEARLY) {
    const bool from_end = c.yearly == PK_DAY_FROM_END;
    const std::string &day = from_end ? c.ydayn : c.yday;
    if (!positive(day)) return fail(fault, from_end ? "perper_ydayn" : "perper_yday", NOT_VALID);
    rule += (from_end ? " -" : " ") + day;
  }
  if (c.hour.empty()) return fail(fault, "perper_hour", 0);
  if (c.min.empty()) return fail(fault, "perper_min", 0);
  char iso[12];
  if (!parse_date(c.sdate.c_str(), iso)) return fail(fault, "perper_sdate", NOT_VALID);
  // The start text must be built before the end date is parsed, because both use the iso buffer.
  const std::string first = std::string(iso) + "T" + two_digits(read_num(c.hour.c_str())) +
                            two_digits(read_num(c.min.c_str())) + "00";
  if (c.end == PE_ON) {
    if (!parse_date(c.until.c_str(), iso)) return fail(fault, "perper_until", NOT_VALID);
    rule += std::string(" ") + iso + "T000000";
  } else if (c.end == PE_AFTER) {
    if (!positive(c.count)) return fail(fault, "perper_count", NOT_VALID);
    rule += " *" + c.count;
  } else {
    rule += " *0";
  }
  rrule = rule;
  start = first;
  return true;
}

bool parse_date(const char *text, char *isodate, int *year, int *month, int *day) {
  if (!text || std::strlen(text) < 8) return false;
  int y = 0;
  for (int i = 0; i < 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    y = y * 10 + (text[i] - '0');
  }
  // The fifth character separates: a fifth digit would make no year of four.
  if (std::isdigit(static_cast<unsigned char>(text[4]))) return false;
  const long m = read_num(text + 5);
  // The seventh character tells the month's width: in "2024/3/7" it is the separator, so the day
  // starts at index 7; in "2024/03/07" it is a digit, so the day starts at 8.
  const bool one_digit = !std::isdigit(static_cast<unsigned char>(text[6]));
  const long d = read_num(text + 5 + (one_digit ? 2 : 3));
  // These bounds keep month and day to two digits, so isodate gets exactly eight characters. The
  // calendar is not consulted: 2024/02/31 passes.
  if (y == 0 || m < 1 || m > 99 || d < 1 || d > 99) return false;
  // Four digits made the year; the remainder only tells the compiler so.
  std::snprintf(isodate, 12, "%.4d%.2d%.2d", y % 10000, static_cast<int>(m), static_cast<int>(d));
  if (year) *year = y;
  if (month) *month = static_cast<int>(m);
  if (day) *day = static_cast<int>(d);
  return true;
}

std::string slash_date(int year, int month, int day) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4d/%.2d/%.2d", year, month, day);
  return buf;
}

std::string slash_date(const char *compact) {
  if (!compact || std::strlen(compact) < 8) return {};
  return std::string(compact, 4) + "/" + std::string(compact + 4, 2) + "/" + std::string(compact + 6, 2);
}

static std::string month_word(int year, int month) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4d%.2d", year, month);
  return buf;
}

std::string build_criteria(int year, int month, int first, int last) {
  if (first > last) return month_word(year, month);
  // With the range 2020 to 2025, January 2020 wraps back to 2025 and gives "202512 202001 202002
  // 202501 202101".
  const int before = year == first ? last : year - 1;
  const int after = year == last ? first : year + 1;
  std::string s = month == 1 ? month_word(before, 12) : month_word(year, month - 1);
  s += " " + month_word(year, month);
  s += " " + (month == 12 ? month_word(after, 1) : month_word(year, month + 1));
  s += " " + month_word(before, month);
  s += " " + month_word(after, month);
  return s;
}

const char *sch_mark(const char *ltype) {
  switch (ltype ? *ltype : 0) {
    case 'A': return "TYPE1";
    case 'T': return "TYPE2";
    case 'D': return "TYPE3";
    case 'I': return "TYPE4";
    default: return nullptr;
  }
}

std::string sch_run_text(const char *time, const char *per_name) {
  const std::string t = time ? time : "";
  const std::string hour = t.size() >= 11 ? t.substr(9, 2) : "00";
  const std::string min = t.size() >= 13 ? t.substr(11, 2) : "00";
  return hour + ":" + min + " " + (per_name ? per_name : "");
}

last_day_slices reinit_slices(const char *last_day) {
  const char *s = last_day ? last_day : "";
  const size_t n = std::strlen(s);
  // The slices point into last_day itself and are valid only as long as that text is. For "2024"
  // the month and the day both point at its terminator and so print as empty.
  return {s, s + (n < 4 ? n : 4), s + (n < 6 ? n : 6)};
}

void split_chooser_path(const char *text, std::string &dir, std::string &name) {
  std::string path = text ? text : "";
  // One trailing slash is dropped, so "/a/b/" splits into "/a" and "b". A lone "/" becomes empty
  // and takes the branch without a slash.
  if (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = "/";
    name.clear();
    return;
  }
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}
