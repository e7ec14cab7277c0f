// Journal commands. The server matches the lines against the pattern; the command
// builds the pattern, cuts the answered lines and writes them itself, one write for
// the text and one for its new line, never through the result box.
#include "cmdline/journal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "client/wrappers.h"
#include "cmdline/argbox.h"
#include "cmdline/backups.h"
#include "cmdline/handler_kit.h"
#include "cmdline/options.h"
#include "runtime/plist.h"

static constexpr std::int32_t MONTH_RANGE[] = {1, 12};
static constexpr const char *LEVEL_WORDS[] = {"%I", "%W", "%E", nullptr};
static constexpr const char *FILTER_WORDS[] = {"%D", "%T", "%L", "%I", "%S", nullptr};

const mlcprop jrnlall_proptab[] = {
    {"MONTH", MLCPROP_INTEGER, MONTH_RANGE, nullptr},
    {"level", MLCPROP_STRING, LEVEL_WORDS, nullptr},
    {"filter", MLCPROP_STRING, FILTER_WORDS, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
const mlcprop *const jrnltape_proptab = jrnlall_proptab;
const mlcprop *const jrnldrive_proptab = jrnlall_proptab;
const mlcprop *const jrnlrestore_proptab = jrnlall_proptab;
const mlcprop jrnlbksid_proptab[] = {
    {"bksid", MLCPROP_IDENT, nullptr, nullptr},
    {"level", MLCPROP_STRING, LEVEL_WORDS, nullptr},
    {"filter", MLCPROP_STRING, FILTER_WORDS, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

int trunc_string(int mask, const char *line, char *out) {
  if (!line || !out) return -1;
  if (line[0] == 'A' && line[1] == ' ') line += 2;
  if (mask == 0) {
    std::strcpy(out, line);
    return 0;
  }
  char *to = out;
  for (const int bit : {JRNL_DATE, JRNL_TIME, JRNL_LEVEL, JRNL_SESSION}) {
    const char *end = std::strchr(line, ' ');
    const std::size_t length = end ? static_cast<std::size_t>(end - line) + 1 : std::strlen(line);
    if (mask & bit) {
      std::memcpy(to, line, length);
      to += length;
    }
    line += length;
  }
  if (mask & JRNL_TEXT) {
    const std::size_t rest = std::strlen(line);
    std::memcpy(to, line, rest);
    to += rest;
  }
  *to = '\0';
  return 0;
}

namespace {

constexpr std::size_t PATTERN_SIZE = 512;
constexpr std::size_t LINE_SIZE = 1024;
constexpr const char *DATED_PREFIX = "A .......... ..:..:.. ";
constexpr const char *BACKUP_PREFIX = "A .* .* ";

struct Letter {
  char letter;
  int bit;
};
constexpr Letter FILTER_LETTERS[] = {
    {'D', JRNL_DATE}, {'T', JRNL_TIME}, {'L', JRNL_LEVEL}, {'I', JRNL_SESSION}, {'S', JRNL_TEXT},
};
constexpr char LEVELS[] = {'I', 'W', 'E'};

// The leading decimal digits of a text as a number; 0 without any.
unsigned long leading_number(const char *text) {
  unsigned long n = 0;
  for (const char *c = text; c && *c >= '0' && *c <= '9' && n < 100000000UL; ++c) n = n * 10 + (*c - '0');
  return n;
}

int month_of(std::time_t t) {
  std::tm tm {};
  localtime_r(&t, &tm);
  return tm.tm_mon + 1;
}

// The mask of the filter's letters; false with the error set.
bool field_mask(mlcobj *o, int &mask) {
  mask = 0;
  const char *filter = mlc_argbox_get(mlcobj_argbox(o), "filter");
  if (!filter) return true;
  std::string letters;
  if (parse_percent(filter, letters) < 0) return mlc_fail_value(o, "filter"), false;
  for (const char c : letters) {
    int bit = 0;
    for (const Letter &l : FILTER_LETTERS)
      if (l.letter == c) bit = l.bit;
    if (!bit) return mlc_fail_value(o, "filter"), false;
    mask |= bit;
  }
  return true;
}

// The level class: "[^", the levels not chosen, "K]"; false with the error set.
bool level_class(mlcobj *o, std::string &cls) {
  bool chosen[3] = {true, true, true};
  if (const char *level = mlc_argbox_get(mlcobj_argbox(o), "level")) {
    std::string letters;
    if (parse_percent(level, letters) < 0) return mlc_fail_value(o, "level"), false;
    chosen[0] = chosen[1] = chosen[2] = false;
    for (const char c : letters) {
      const char *at = std::strchr("IWE", c);
      if (!c || !at) return mlc_fail_value(o, "level"), false;
      chosen[at - "IWE"] = true;
    }
  }
  cls = "[^";
  for (int i = 0; i < 3; ++i)
    if (!chosen[i]) cls += LEVELS[i];
  cls += "K]";
  return true;
}

// The common steps once the month and the pattern's ends are known.
int journal_lines(mlcobj *o, int month, const char *prefix, const char *tail) {
  int mask = 0;
  std::string cls;
  if (!field_mask(o, mask) || !level_class(o, cls)) return -1;
  char pattern[PATTERN_SIZE];
  std::snprintf(pattern, sizeof pattern, "%s%s%s", prefix, cls.c_str(), tail);
  if (mlc_validating()) return 0;
  plist *lines = nullptr;
  const int loaded = okuc_jrnl_load_log(mlcobj_pokuc(o), &lines, month, pattern);
  mlc_owned_list owned(lines);
  if (!loaded) return mlc_fail_call(o);
  mlc_output out;
  if (out.open(o) < 0) return -1;
  char buffer[LINE_SIZE];
  std::vector<char> longer;
  for (plist_elem *e = lines ? lines->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *line = mlc_elem_value(e, "NAME");
    if (!line) continue;
    // A line longer than the buffer is cut in a buffer of its own size, never short.
    char *cut = buffer;
    const std::size_t size = std::strlen(line) + 1;
    if (size > sizeof buffer) {
      longer.resize(size);
      cut = longer.data();
    }
    if (trunc_string(mask, line, cut) < 0) return mlc_fail_call(o);
    if (!out.write(cut, std::strlen(cut)) || !out.write("\n", 1)) return mlc_fail_call(o);
  }
  return 0;
}

// "all": the current month is the current journal.
int journal_all(mlcobj *o) {
  int month = static_cast<int>(leading_number(mlc_argbox_get(mlcobj_argbox(o), "MONTH")));
  if (month == month_of(std::time(nullptr))) month = 0;
  return journal_lines(o, month, DATED_PREFIX, "...*");
}

// "jtape", "jdrive", "jrestore": the month as given, the lines of one category.
int journal_category(mlcobj *o, const char *tail) {
  const int month = static_cast<int>(leading_number(mlc_argbox_get(mlcobj_argbox(o), "MONTH")));
  return journal_lines(o, month, DATED_PREFIX, tail);
}

// "jbackup": the lines of the backup's session, in the month of its date.
int journal_backup(mlcobj *o) {
  const char *bksid = mlc_argbox_get(mlcobj_argbox(o), "bksid");
  if (!bksid) return mlc_fail_missing(o, "bksid");
  if (buffer_bkplist(o, 1) < 0) return -1;
  plist_elem *backup = mlc_find(bkplist, "BKSID", bksid);
  if (!backup) return mlc_fail_value(o, "bksid");
  std::uint32_t session = 0;
  mlc_read_id(bksid, session);
  const char *date = mlc_elem_value(backup, "DATE");
  if (!date) return mlc_fail_value(o, "bksid");
  int month = month_of(static_cast<std::time_t>(std::strtoul(date, nullptr, 10)));
  // The year is not compared: the same month of an earlier year is the current one.
  if (month == month_of(std::time(nullptr))) month = 0;
  char tail[32];
  std::snprintf(tail, sizeof tail, "........ .%u.*", static_cast<unsigned>(session));
  return journal_lines(o, month, BACKUP_PREFIX, tail);
}

}  // namespace

int mlc_jrnlall(mlcobj *o) { return mlc_run_handler(o, journal_all); }
int mlc_jrnltape(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return journal_category(c, "........ T.*"); });
}
int mlc_jrnldrive(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return journal_category(c, "........ D.*"); });
}
int mlc_jrnlrestore(mlcobj *o) {
  return mlc_run_handler(o, [](mlcobj *c) { return journal_category(c, "........ R.*"); });
}
int mlc_jrnlbksid(mlcobj *o) { return mlc_run_handler(o, journal_backup); }
