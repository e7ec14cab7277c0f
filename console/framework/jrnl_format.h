// Line formatters of journal lists: a selection list names one in its FORMAT_FUNC
// option and shows each element's NAME as four columns: the kind's icon, the date,
// the hour and minute, and the message text.
#pragma once
#include <cstdint>

struct plist;
struct plist_elem;

constexpr int JRNL_COLUMNS = 10;
constexpr int JRNL_COLUMN_SIZE = 1024;  // a column holds 1023 characters

// One column: its text and its width (-1 for an image name).
struct jrnl_column {
  char *text;
  std::int32_t width;
};

// Lines in the display-message layout: date, time, kind, tag, text. -1 with the
// formatter's table stored through table (it stays the formatter's; the next call
// overwrites it), or 0 when the element has no NAME.
int jrnl_format_fn(plist_elem *elem, plist *list, jrnl_column **table);
// Lines in the journal-file layout: mark, date, time, kind, session, text.
int journal_format_fn(plist_elem *elem, plist *list, jrnl_column **table);
// Registers the two formatters by name; -1.
int misc_init();
