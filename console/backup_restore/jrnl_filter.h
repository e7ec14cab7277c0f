// What the journal screens compute without a display: the line expression and the
// level sent with a journal load, the month argument, the verbosity level names,
// the shown form of a message template and the fixed places of a journal line.
#pragma once
#include <string>
#include <string_view>

// Places of a journal line: the kind letter, the eight-digit message code, and the
// text of a line whose session number has ten digits.
constexpr std::size_t JRNL_KIND_POS = 22;
constexpr std::size_t JRNL_CODE_POS = 23;
constexpr std::size_t JRNL_CODE_LEN = 8;
constexpr std::size_t JRNL_TEXT_POS = 44;
// The code of a message without catalogue entry.
constexpr const char *JRNL_NO_CODE = "00000000";

constexpr int LEVEL_HIGH = 255;
constexpr int LEVEL_MED = 128;
constexpr int LEVEL_LOW = 8;

// The template of the whole journal, and that of one backup's lines (the session
// number in decimal after the level letter) whose kind letter stands at 8.
constexpr const char *JRNL_TEMPLATE = "A .......... ..:..:.. ....*";
constexpr const char *BKP_JRNL_TEMPLATE = "A .* .* .....* .%u.*";
constexpr std::size_t BKP_JRNL_KIND_POS = 8;

// Kinds switched off by their check buttons.
struct jrnl_kinds_off {
  bool info;
  bool warning;
  bool error;
};

// "[^", the letters of the kinds switched off, "K]".
std::string jrnl_kind_bracket(jrnl_kinds_off off);
// The template with the character at pos replaced by the kind bracket; a template
// too short for pos is first padded with "." (any character) up to it.
std::string jrnl_expression(std::string_view tmpl, std::size_t pos, jrnl_kinds_off off);
// The expression of one backup's lines from its hexadecimal session number; the
// empty text without one.
std::string bkp_jrnl_expression(const char *bksid_hex, jrnl_kinds_off off);
// The bit of a journal screen's toggle in its pending changes: 1, 2, 4 for the
// kinds "<prefix>_info", "_warning", "_error", 8 for the three level buttons, 0 for
// any other object.
unsigned jrnl_modif_bit(std::string_view prefix, std::string_view button);
// The level of a load: 255, then 128 for the medium button on, then 8 for the low
// one (the last match wins).
int jrnl_load_level(bool med_on, bool low_on);
// The month argument of a load: 0 for the current month.
int jrnl_month_arg(int consult_month, int cur_month);

// "HIGH", "MED", "LOW" or the decimal text of a level given as decimal text.
std::string level_name(std::string_view level);
// A level name sent back: "255", "128", "8", or the text itself.
std::string level_value(std::string_view name);
// The icon of a row by its current level.
const char *level_icon(std::string_view level);
// A template shown: each "%" and the character after it become "...".
std::string template_display(std::string_view msg);

// The message code of a journal line; JRNL_NO_CODE for a line too short to hold one.
std::string jrnl_line_code(std::string_view line);
// The message text of a line (from position 44), empty for a shorter line.
std::string_view jrnl_line_text(std::string_view line);

// Sorts a month list on MONTH compared as text byte by byte ("10" before "2"),
// elements without MONTH last.
struct plist;
void jrnl_sort_months(plist *months);
