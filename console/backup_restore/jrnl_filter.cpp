/*
 * Builds the regular expressions that pick journal lines by session and kind, and translates
 * journal levels, months and message templates into what is shown or sent. The functions keep no
 * state between calls, except that sorting the months sets the global sort property. Unknown input
 * mostly falls back to a usable value, such as the number itself, the high level's icon or
 * JRNL_NO_CODE.
 */
#include "console/backup_restore/jrnl_filter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/plist.h"

// Lists the kinds to leave out, so a set flag hides its kind. K is left out in every case: nothing
// off gives "[^K]", info and error off give "[^IEK]".
std::string jrnl_kind_bracket(jrnl_kinds_off off) {
  std::string b = "[^";
  if (off.info) b += 'I';
  if (off.warning) b += 'W';
  if (off.error) b += 'E';
  return b + "K]";
}

std::string jrnl_expression(std::string_view tmpl, std::size_t pos, jrnl_kinds_off off) {
  std::string e(tmpl);
  // A template written for another layout may stop before the kind's place: the
  // padding asks for any characters, which every journal line has there.
  if (e.size() <= pos) e.resize(pos + 1, '.');
  // The bracket replaces exactly one character, the one at pos: "abcdef" with pos 2 and warnings
  // off becomes "ab[^WK]def". A short "ab" with pos 4 is first padded to "ab...", then becomes
  // "ab..[^K]".
  return e.substr(0, pos) + jrnl_kind_bracket(off) + e.substr(pos + 1);
}

std::string bkp_jrnl_expression(const char *bksid_hex, jrnl_kinds_off off) {
  if (!bksid_hex) return "";
  // Text that is not hexadecimal gives session 0; only null yields an empty expression.
  const unsigned long session = std::strtoul(bksid_hex, nullptr, 16);
  char text[64];
  std::snprintf(text, sizeof text, BKP_JRNL_TEMPLATE, static_cast<unsigned>(session));
  return jrnl_expression(text, BKP_JRNL_KIND_POS, off);
}

unsigned jrnl_modif_bit(std::string_view prefix, std::string_view button) {
  static constexpr struct {
    std::string_view suffix;
    unsigned bit;
  } BITS[] = {{"_info", 1}, {"_warning", 2}, {"_error", 4}, {"_high_level", 8}, {"_med_level", 8}, {"_low_level", 8}};
  // Also rejects names shorter than the prefix, which keeps the substr below within range.
  if (button.substr(0, prefix.size()) != prefix) return 0;
  for (const auto &b : BITS)
    if (button.substr(prefix.size()) == b.suffix) return b.bit;
  return 0;
}

int jrnl_load_level(bool med_on, bool low_on) {
  int level = LEVEL_HIGH;
  // Low is tested last and so wins when both are on.
  if (med_on) level = LEVEL_MED;
  if (low_on) level = LEVEL_LOW;
  return level;
}

int jrnl_month_arg(int consult_month, int cur_month) { return consult_month == cur_month ? 0 : consult_month; }

namespace {
struct LevelName {
  int level;
  const char *name;
  const char *value;
  const char *icon;
};
// level_icon picks rows by index, so the order high, medium, low must stay.
constexpr LevelName LEVELS[] = {
    {LEVEL_HIGH, "HIGH", "255", "high-level.rgb"},
    {LEVEL_MED, "MED", "128", "med-level.rgb"},
    {LEVEL_LOW, "LOW", "8", "low-level.rgb"},
};
}  // namespace

std::string level_name(std::string_view level) {
  const int n = std::atoi(std::string(level).c_str());
  for (const LevelName &l : LEVELS)
    if (l.level == n) return l.name;
  // A number without a name is returned as decimal text, and level_value in turn passes unknown
  // names through unchanged.
  return std::to_string(n);
}

std::string level_value(std::string_view name) {
  for (const LevelName &l : LEVELS)
    if (name == l.name) return l.value;
  return std::string(name);
}

const char *level_icon(std::string_view level) {
  const int n = std::atoi(std::string(level).c_str());
  if (n == LEVEL_MED) return LEVELS[1].icon;
  if (n == LEVEL_LOW) return LEVELS[2].icon;
  return LEVELS[0].icon;
}

std::string template_display(std::string_view msg) {
  std::string out;
  out.reserve(msg.size() + 16);
  for (std::size_t i = 0; i < msg.size(); ++i) {
    if (msg[i] != '%') {
      out += msg[i];
      continue;
    }
    // "Read %d of %s" becomes "Read ... of ...".
    out += "...";
    ++i;  // the conversion letter goes with it (nothing after a final "%")
  }
  return out;
}

std::string jrnl_line_code(std::string_view line) {
  if (line.size() < JRNL_CODE_POS + JRNL_CODE_LEN) return JRNL_NO_CODE;
  return std::string(line.substr(JRNL_CODE_POS, JRNL_CODE_LEN));
}

std::string_view jrnl_line_text(std::string_view line) {
  // The result points into the caller's line and is valid only as long as that line is.
  return line.size() > JRNL_TEXT_POS ? line.substr(JRNL_TEXT_POS) : std::string_view();
}

void jrnl_sort_months(plist *months) {
  // The sort takes its property from this global, so it must be set before each call.
  psortname = "MONTH";
  xlpsnsort(months, psnzurp);
}
