// Option helpers: the preference file of okuc, access and restore flag words, the
// word map, journal letter lists, the backup nearest a time and word-list columns.
#include "cmdline/options.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "client/handle.h"
#include "client/prefstore.h"
#include "cmdline/mlcutil.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

// Turns preference text, option words and server lists into values the commands can use.
// mlc_init_pref finds and loads a preference file, then copies it into the session, with the two
// answer bounds going to globals. The three flag resolvers share resolve_flags, which pulls words
// one by one through getstring_fromboolean and folds them into a number. The other helpers stand
// alone, but myscreenprint keeps its position in a static counter, so myscreenprint_reset has to
// run before a new list.
passwd *(*mlc_getpwuid)(uid_t) = getpwuid;

static bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

static std::string pref_value(const char *key) {
  char buffer[1024];
  return okuc_getpref(key, buffer, sizeof buffer);
}

// Returns 0 only when a file was found, loaded and holds at least LOGIN and NODE. An answer bound
// stored before a later step fails keeps its new value.
int mlc_init_pref(mlcsess *s) {
  const char *given = mlcsess_userfile(s);
  if (!given) return -1;
  std::string path = given;
  // An empty name starts a search: the home directory first, then dirapplic. A name that was given
  // is used as it stands, without fallback.
  if (path.empty()) {
    const passwd *pw = mlc_getpwuid(getuid());
    if (!pw || !pw->pw_dir) return -1;
    const std::string home = pw->pw_dir;
    const std::string dir = home == "/" ? "/.okuc" : home + "/.okuc";
    path = dir + "/okuc.param";
    if (!exists(path)) path = std::string(dirapplic ? dirapplic : "") + "/okuc.param";
    if (exists(path) && mlcsess_set_userfile(s, path.c_str()) < 0) return -1;
  }
  if (!exists(path)) {
    OKU_LOG(10, MLC_MOD_OPTIONS, 1, "Can't stat %s", path.c_str());
    return -1;
  }
  if (okuc_load_pref(path.c_str()) == 0) return -1;
  const std::string login = pref_value("LOGIN"), node = pref_value("NODE"), port = pref_value("PORTNUM");
  if (login.empty() || node.empty()) return -1;
  int portnum = 617;
  if (!port.empty()) {
    // A port that is not a plain decimal number is refused rather than guessed.
    if (port.size() > 9 || port.find_first_not_of("0123456789") != std::string::npos) return -1;
    // At most nine digits get here, so the largest value, 999999999, fits a 32-bit int.
    portnum = std::atoi(port.c_str());
  }
  // The bounds of the waits for the server and of one answer: plain decimal numbers,
  // seconds and bytes (0: none), else the preference file is refused.
  for (const auto &[name, seconds] : {std::pair{"ANSWER_TIMEOUT", true}, std::pair{"ANSWER_LIMIT", false}}) {
    const std::string v = pref_value(name);
    if (v.empty()) continue;
    if (v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos) return -1;
    const long long n = std::atoll(v.c_str());
    if (seconds) {
      // Twelve digits fit a long long but may exceed an int, so the range is checked before the
      // cast.
      if (n > INT_MAX) return -1;
      okuc_answer_timeout = static_cast<int>(n);
    } else {
      okuc_answer_limit = static_cast<long>(n);
    }
  }
  if (mlcsess_set_login(s, login.c_str()) < 0 || mlcsess_set_password(s, pref_value("PASSWORD").c_str()) < 0 ||
      mlcsess_set_lang(s, pref_value("LANG").c_str()) < 0 || mlcsess_set_host(s, node.c_str()) < 0 ||
      mlcsess_set_nlpport(s, portnum) < 0)
    return -1;
  return 0;
}

static bool separator(char c) { return c == ' ' || c == '\t' || c == '|' || c == '&'; }

// Returns the position after the word, to be passed to the next call, or null when no word is
// left. Blanks, '|' and '&' all merely separate: "READ|~WRITE" gives READ, then ~WRITE, then null.
const char *getstring_fromboolean(const char *text, std::string &word) {
  word.clear();
  if (!text) return nullptr;
  while (*text && separator(*text)) ++text;
  if (!*text) return nullptr;
  while (*text && !separator(*text)) word += *text++;
  return text;
}

namespace {
struct FlagWord {
  const char *word;
  int set;
  int clear;
};
// A plain word clears its bit and the "~" word sets it, the reverse of RST_TIMES and its like
// below.
constexpr FlagWord TAPE_WORDS[] = {
    {"READ", 0, 1},     {"~READ", 1, 0},     {"WRITE", 0, 2},   {"~WRITE", 2, 0},   {"RECYCLE", 0, 4},
    {"~RECYCLE", 4, 0}, {"DELETE", 0, 8},    {"~DELETE", 8, 0}, {"CLEAN", 0, 16},   {"~CLEAN", 16, 0},
    {nullptr, 0, 0},
};
// Drives know the tape words but "CLEAN".
constexpr const FlagWord *DRIVE_WORDS_END = TAPE_WORDS + 8;
// Bits 4 and 8 exclude each other: choosing one clears the other, so "~RST_BYNAME" equals
// "RST_BYID".
constexpr FlagWord RESTORE_WORDS[] = {
    {"RST_TIMES", 1, 0},    {"~RST_TIMES", 0, 1},   {"RST_PERMS", 2, 0},   {"~RST_PERMS", 0, 2},
    {"RST_CHKTIME", 16, 0}, {"~RST_CHKTIME", 0, 16}, {"RST_BYID", 4, 8},    {"~RST_BYNAME", 4, 8},
    {"RST_BYNAME", 8, 4},   {"~RST_BYID", 8, 4},    {nullptr, 0, 0},
};

int resolve_flags(const char *text, int value, const FlagWord *begin, const FlagWord *end, std::string &out) {
  std::string word;
  for (const char *p = text; (p = getstring_fromboolean(p, word));) {
    const FlagWord *f = begin;
    while (f != end && f->word && word != f->word) ++f;
    if (f == end || !f->word) return -1;
    // Words apply from left to right, so a later one wins. Tape text "~READ CLEAN" goes from 16 to
    // 17 and then to 1.
    value = (value & ~f->clear) | f->set;
  }
  out = std::to_string(value);
  return 0;
}
}  // namespace

int resolve_tape_options(const char *text, std::string &out) {
  return resolve_flags(text, 16, TAPE_WORDS, TAPE_WORDS + 10, out);
}
int resolve_drive_options(const char *text, std::string &out) {
  return resolve_flags(text, 0, TAPE_WORDS, DRIVE_WORDS_END, out);
}
int resolve_restore_options(const char *text, std::string &out) {
  // 4443 already holds bits 1, 2, 8 and 16, so "RST_BYID" alone gives 4439. The higher bits have
  // no word and stay set.
  return resolve_flags(text, 4443, RESTORE_WORDS, RESTORE_WORDS + 10, out);
}

// The arguments are key and value pairs closed by a null key, which must be passed as a pointer. A
// null value also ends the search.
const char *is_valid_option(const char *word, ...) {
  va_list ap;
  va_start(ap, word);
  const char *found = nullptr;
  while (const char *key = va_arg(ap, const char *)) {
    const char *value = va_arg(ap, const char *);
    if (!value) break;
    if (word && std::strcmp(word, key) == 0) {
      found = value;
      break;
    }
  }
  va_end(ap);
  return found;
}

int parse_percent(const char *text, std::string &out) {
  out.clear();
  if (!text) return -1;
  const std::string_view t(text);
  // Ten characters, or five pairs, are the most accepted: "%a%b" gives "ab", and empty text
  // succeeds with an empty result.
  if (t.size() >= 11) return -1;
  for (size_t i = 0; i < t.size(); i += 2) {
    if (t[i] != '%' || i + 1 >= t.size()) {
      out.clear();
      return -1;
    }
    out += t[i + 1];
  }
  return 0;
}

static const char *prop(plist_elem *e, const char *name) {
  char **v = xgetprop(e, name);
  return v ? *v : nullptr;
}

// Relies on the list running from the latest time to the earliest, because the scan stops at the
// first earlier entry. With 300, 200, 100 and time 240, the distances are 60 and 40, so 200 is
// chosen; a tie also goes to the earlier entry.
int fromdate_tobksid(plist *list, const char *key, unsigned long time, std::string &out) {
  if (!list || !key) return -1;
  plist_elem *above = nullptr, *below = nullptr;
  for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next) {
    const char *v = prop(e, key);
    if (!v) continue;
    if (std::strtoul(v, nullptr, 10) < time) {
      below = e;
      break;
    }
    above = e;
  }
  if (!below && !above) return -1;
  if (!below) below = above;
  if (!above) above = below;
  const char *va = prop(above, key), *vb = prop(below, key);
  if (!va || !vb) return -1;
  // If no later entry exists this subtraction wraps, but above and below are then the same
  // element, so the choice is unaffected.
  const unsigned long da = std::strtoul(va, nullptr, 10) - time;
  const unsigned long vbn = std::strtoul(vb, nullptr, 10);
  const unsigned long db = vbn < time ? time - vbn : vbn - time;
  const char *bksid = prop(db <= da ? below : above, "BKSID");
  if (!bksid) return -1;
  out = bksid;
  return 0;
}

static int screen_counter = 1;

void myscreenprint_reset() { screen_counter = 1; }

void myscreenprint(int width, int per_line, std::string &text, const char *word) {
  std::string entry = word ? word : "";
  const size_t padded = static_cast<size_t>(width) + 3;
  if (screen_counter == 1) {
    text += "  ";
    if (entry.size() < padded) entry.resize(padded, ' ');
    // The first entry also writes the indent of the first line; later indents come with the line
    // break that ends the previous row.
    text += entry;
  } else if (per_line > 0 && screen_counter % per_line == 0) {
    text += entry + "\n  ";
  } else {
    if (entry.size() < padded) entry.resize(padded, ' ');
    text += entry;
  }
  ++screen_counter;
}
