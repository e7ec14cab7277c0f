/*
 * Answers requests about the journal and its message catalogue, and writes the two lines of a
 * finished backup. Each request loads what it needs from the state, works on that copy and answers
 * with a new list; of the requests only a level change saves anything. Journal lines and the
 * catalogue meet in the message code, which is cut out of a fixed place in the line, so the layout
 * that is written and the place that is read must change together. A list that fails halfway is
 * freed and answered as a state failure, never sent in part.
 */
#include "standins/backup_server/journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/xregex.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/statedir.h"

namespace {
constexpr const char *JOURNAL = "journal";
constexpr const char *CATALOGUE = "jrnlmsgs";
// Places of the journal layout.
constexpr std::size_t CODE_POS = 23, CODE_LEN = 8;
// The level of a line whose code the catalogue does not hold: shown at every level.
constexpr int UNLISTED_LEVEL = 8;

// One catalogue entry in its starting state. The single level fills both CUR_LEVEL and DEF_LEVEL,
// so the two differ only after a level change.
struct SeedMessage {
  const char *section, *code, *msg, *level;
};
constexpr SeedMessage SEED[] = {
    {"BACKUP", "00100001", "Backup %s started", "128"},
    {"BACKUP", "00100002", "Backup %s ended: %d files saved", "8"},
    {"BACKUP", "00100003", "Savepack %s: file %s could not be read", "8"},
    {"TAPE", "00200001", "Tape %s mounted in drive %s", "128"},
    {"TAPE", "00200002", "Tape %s is full", "255"},
};

// The catalogue, seeded when the state holds none.
OwnedList load_catalogue() {
  // The seed goes into the loaded list only, not into the state file; it is stored when
  // journal_set_level saves the whole catalogue. Until then each load builds it again.
  OwnedList c = load_state(CATALOGUE);
  // A null list is a failed load and is passed on for the caller to report; a list with elements
  // is taken as it is, without adding seed messages to it.
  if (!c || c->elems) return c;
  for (const SeedMessage &m : SEED) {
    plist_elem *e = append_elem(c.get());
    if (!e || !set_value(e, "SECTION_NAME", m.section) || !set_value(e, "ERR_CODE", m.code) ||
        !set_value(e, "MSG", m.msg) || !set_value(e, "CUR_LEVEL", m.level) || !set_value(e, "DEF_LEVEL", m.level))
      return nullptr;
  }
  return c;
}

// Local time, as in journal_line; tm_mon counts from 0, hence the 1 added to get 1 to 12.
int current_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon + 1;
}

int line_level(plist *catalogue, const std::string &line) {
  // The code takes places 23 to 30 counted from 0, so a line under 31 characters cannot hold one.
  // The check also keeps substr from starting past the end, which would throw.
  if (line.size() < CODE_POS + CODE_LEN) return UNLISTED_LEVEL;
  plist_elem *m = find_elem(catalogue, "ERR_CODE", line.substr(CODE_POS, CODE_LEN));
  return m ? std::atoi(value_of(m, "CUR_LEVEL")) : UNLISTED_LEVEL;
}

// A list of copies of the chosen properties of the catalogue's elements that keep.
template <typename Keep>
plist *catalogue_part(plist *catalogue, std::initializer_list<const char *> names, Keep keep) {
  // Keep is called once per element, in list order, and may therefore remember what it has seen.
  // The result belongs to the caller; null means that memory or a property failed.
  plist *out = newlist();
  ListTail tail(out);
  for (plist_elem *m = catalogue->elems; out && m; m = m->next) {
    if (!keep(m)) continue;
    plist_elem *e = tail.append();
    for (const char *name : names)
      if (!e || !set_value(e, name, value_of(m, name))) {
        freelist(out);
        return nullptr;
      }
  }
  return out;
}
}  // namespace

std::string journal_text(plist_elem *line) {
  std::string text = value_of(line, "NAME");
  // CONT may occur several times, so the properties are walked in their order instead of being
  // looked up by name.
  for (plist_prop *p = line->props; p; p = p->next)
    if (std::strcmp(p->name, "CONT") == 0 && p->value) text += p->value;
  return text;
}

// No leading zero is written: 3 becomes "3", and journal_with_level compares that as text with
// MONTH.
std::string journal_month(int asked) { return std::to_string(asked == 0 ? current_month() : asked); }

Reply journal_with_level(const Request &req) {
  const std::string month = journal_month(req.number(0));
  const int level = req.number(2);
  xregexp *pattern = xregcmp(req.text(1));
  if (!pattern) return refused(req, 3, "Bad pattern");
  OwnedList journal = load_state(JOURNAL);
  OwnedList catalogue = load_catalogue();
  // From here on a failure only leaves out null. The loop is then skipped and control still
  // reaches xmfree, so the compiled pattern is released on both outcomes.
  plist *out = journal && catalogue ? newlist() : nullptr;
  ListTail tail(out);
  for (plist_elem *line = out ? journal->elems : nullptr; out && line; line = line->next) {
    // A line without MONTH passes this test whatever month is asked for.
    if (*value_of(line, "MONTH") && month != value_of(line, "MONTH")) continue;
    const std::string text = journal_text(line);
    // Asked for level 8, a line of level 8 shows and one of level 128 does not. The pattern is
    // tried on the joined text, so it can match across the border of NAME and CONT.
    if (line_level(catalogue.get(), text) > level || !xregxec(pattern, text.c_str())) continue;
    plist_elem *e = tail.append();
    if (!e || !set_value(e, "NAME", text)) {
      freelist(out);
      out = nullptr;
    }
  }
  xmfree(pattern);
  if (!out) return state_failure(req);
  return done(req, "Journal of month " + month, out);
}

Reply journal_months(const Request &req) {
  OwnedList journal = load_state(JOURNAL);
  if (!journal) return state_failure(req);
  // The set drops repeated months and puts them in ascending numeric order, 2 before 10.
  std::set<int> months;
  for (plist_elem *line = journal->elems; line; line = line->next)
    months.insert(*value_of(line, "MONTH") ? std::atoi(value_of(line, "MONTH")) : current_month());
  plist *out = newlist();
  for (int m : months) {
    plist_elem *e = out ? append_elem(out) : nullptr;
    if (!e || !set_value(e, "MONTH", std::to_string(m))) {
      freelist(out);
      return state_failure(req);
    }
  }
  // An empty journal never enters the loop, so a list that could not be made is noticed only here.
  if (!out) return state_failure(req);
  return done(req, "Journal months", out);
}

Reply journal_messages(const Request &req) {
  OwnedList catalogue = load_catalogue();
  if (!catalogue) return state_failure(req);
  const int what = req.number(1);
  plist *out = nullptr;
  std::string text;
  if (what == 0 && req.argc == 2) {
    std::set<std::string> seen;
    // Insert reports true only for a section not met before, so each section is listed once, at
    // its first place in the catalogue.
    out = catalogue_part(catalogue.get(), {"SECTION_NAME"},
                         [&](plist_elem *m) { return seen.insert(value_of(m, "SECTION_NAME")).second; });
    text = "Message sections";
  } else if (what == 1 && req.argc == 3) {
    const std::string section = req.text(2);
    // Looked up first so that an unknown section is answered as not found and not as an empty
    // list.
    if (!find_elem(catalogue.get(), "SECTION_NAME", section)) return not_found(req, "Section " + section);
    out = catalogue_part(catalogue.get(), {"MSG", "CUR_LEVEL", "DEF_LEVEL", "ERR_CODE"},
                         [&](plist_elem *m) { return section == value_of(m, "SECTION_NAME"); });
    text = "Messages of " + section;
  } else if (what == 2 && req.argc == 3) {
    const std::string code = req.text(2);
    if (!find_elem(catalogue.get(), "ERR_CODE", code)) return not_found(req, "Message " + code);
    out = catalogue_part(catalogue.get(), {"SECTION_NAME", "MSG", "CUR_LEVEL", "DEF_LEVEL", "ERR_CODE"},
                         [&](plist_elem *m) { return code == value_of(m, "ERR_CODE"); });
    text = "Message " + code;
  } else {
    return refused(req, 3, "Bad request");
  }
  if (!out) return state_failure(req);
  return done(req, text, out);
}

Reply journal_set_level(const Request &req) {
  OwnedList catalogue = load_catalogue();
  if (!catalogue) return state_failure(req);
  const std::string section = req.text(0), code = req.text(1), level = req.text(2);
  char *end = nullptr;
  const long n = std::strtol(level.c_str(), &end, 10);
  // The whole text must be a number from 0 to 255: "255" passes, while "256", "-1", "12x" and an
  // empty text are refused.
  if (level.empty() || *end || n < 0 || n > 255) return refused(req, 3, "Bad level " + level);
  plist_elem *m = find_elem(catalogue.get(), "ERR_CODE", code);
  // The code alone picks the element; the section must then agree with it, or nothing is changed.
  if (!m || section != value_of(m, "SECTION_NAME")) return not_found(req, "Message " + code);
  if (!set_value(m, "CUR_LEVEL", std::to_string(n)) || !save_state(CATALOGUE, catalogue.get()))
    return state_failure(req);
  return done(req, "Level of " + code + " set to " + std::to_string(n));
}

std::string journal_line(std::time_t when, char kind, const char *code, char level, unsigned long session,
                         const std::string &text) {
  std::tm local{};
  localtime_r(&when, &local);
  char head[96];
  // Two characters, the date, a blank, the time, a blank and the kind fill places 0 to 22, which
  // puts the code at CODE_POS. The buffer holds only this head; the text is joined as a string and
  // may have any length.
  std::snprintf(head, sizeof head, "A %04d/%02d/%02d %02d:%02d:%02d %c%s %c%lu ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, kind, code, level, session);
  return head + text;
}

bool journal_backup_ended(const std::string &bksid_hex) {
  std::uint32_t session = 0;
  // The id arrives in hexadecimal and the line shows it in decimal: 1A is written as 26.
  if (!read_hex(bksid_hex.c_str(), session)) return false;
  OwnedList journal = load_state(JOURNAL);
  if (!journal) return false;
  const std::time_t now = std::time(nullptr);
  const std::string month = std::to_string(current_month());
  const std::string lines[] = {
      journal_line(now, 'I', "00100001", 'M', session, "Backup " + bksid_hex + " started"),
      journal_line(now, 'I', "00100002", 'L', session, "Backup " + bksid_hex + " ended"),
  };
  for (const std::string &text : lines) {
    plist_elem *e = append_elem(journal.get());
    if (!e || !set_value(e, "NAME", text) || !set_value(e, "MONTH", month)) return false;
  }
  // Saved once after both lines are in the list, so a failure while adding them leaves the stored
  // journal as it was.
  return save_state(JOURNAL, journal.get());
}
