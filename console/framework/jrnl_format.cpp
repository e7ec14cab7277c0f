#include "console/framework/jrnl_format.h"

#include <cstring>
#include <string_view>

#include "guikit/gfunc.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

// A table: ten columns, then the entry whose null text ends it.
using jrnl_table = jrnl_column[JRNL_COLUMNS + 1];

static jrnl_column *make_table(jrnl_table &table, bool &made) {
  if (made) return table;
  for (int i = 0; i < JRNL_COLUMNS; ++i) {
    table[i].text = static_cast<char *>(oku_malloc(JRNL_COLUMN_SIZE));
    if (!table[i].text) return nullptr;
    table[i].text[0] = '\0';
    table[i].width = 0;
  }
  table[JRNL_COLUMNS] = {nullptr, 0};
  made = true;
  return table;
}

// Copies at most 1023 characters: a longer word or text is cut, never the buffer.
static void put(jrnl_column &col, std::string_view text) {
  const size_t n = text.size() < JRNL_COLUMN_SIZE - 1 ? text.size() : JRNL_COLUMN_SIZE - 1;
  std::memcpy(col.text, text.data(), n);
  col.text[n] = '\0';
}

// Reads up to `words` blank-ended words into the first columns (one blank skipped
// after each), then one more blank; the number read, the rest of the line in rest.
static int split_words(std::string_view line, jrnl_column *cols, int words, std::string_view &rest) {
  int n = 0;
  size_t pos = 0;
  while (n < words && pos < line.size()) {
    size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) end = line.size();
    put(cols[n++], line.substr(pos, end - pos));
    pos = end < line.size() ? end + 1 : end;
  }
  if (pos < line.size() && line[pos] == ' ') ++pos;
  rest = line.substr(pos);
  return n;
}

static const char *kind_icon(const char *kind) {
  switch (kind[0]) {
    case 'E':
      return "info-error11.rgb";
    case 'I':
      return "info-ok11.rgb";
    default:
      return "info-warning11.rgb";
  }
}

// Icon, date (10), hour and minute (5), text.
static void finish(jrnl_column *cols) {
  put(cols[0], kind_icon(cols[0].text));
  cols[0].width = -1;
  cols[1].width = 10;
  cols[2].width = 5;
  cols[3].width = static_cast<std::int32_t>(std::strlen(cols[3].text));
  for (int i = 1; i <= 3; ++i)
    if (static_cast<int>(std::strlen(cols[i].text)) > cols[i].width) cols[i].text[cols[i].width] = '\0';
}

// The element's line, with the formatter's table made and emptied; null when the
// element has no NAME (or the table cannot be made).
static const char *start_line(plist_elem *elem, jrnl_table &cols, bool &made) {
  char **name = elem ? xgetprop(elem, "NAME") : nullptr;
  if (!name || !*name || !make_table(cols, made)) return nullptr;
  for (int i = 0; i < JRNL_COLUMNS; ++i) cols[i].text[0] = '\0';
  return *name;
}

int jrnl_format_fn(plist_elem *elem, plist *, jrnl_column **table) {
  static jrnl_table cols;
  static bool made = false;
  const char *line = start_line(elem, cols, made);
  if (!line) return 0;
  std::string_view rest;
  const int n = split_words(line, cols, 4, rest);
  if (n > 0) put(cols[n - 1], rest);
  cols[n].text[0] = '\0';
  // Kind, date, time.
  char kind[JRNL_COLUMN_SIZE];
  std::memcpy(kind, cols[2].text, JRNL_COLUMN_SIZE);
  put(cols[2], cols[1].text);
  put(cols[1], cols[0].text);
  put(cols[0], kind);
  finish(cols);
  *table = cols;
  return -1;
}

int journal_format_fn(plist_elem *elem, plist *, jrnl_column **table) {
  static jrnl_table cols;
  static bool made = false;
  const char *line = start_line(elem, cols, made);
  if (!line) return 0;
  std::string_view rest;
  const int n = split_words(line, cols, 5, rest);
  cols[4].text[0] = '\0';
  put(cols[0], cols[3].text);
  if (n > 0) put(cols[3], rest);
  finish(cols);
  *table = cols;
  return -1;
}

int misc_init() {
  add_func("jrnl_format_fn", jrnl_format_fn);
  add_func("journal_format_fn", journal_format_fn);
  return -1;
}
