// Display messages: the one-line texts, stamped with date, type letter, message
// table and code and the name of who speaks, that services send to clients and
// the console shows ("2007/03/05 10:11:12 E00270012 01okuadmin: text").
#pragma once
#include <ctime>

// Room of a display message (and of its text), zero byte included.
constexpr int DSP_MSG_MAX = 1024;
// Room of the date-and-time text ("2007/03/05 10:11:12"), zero byte included.
constexpr int DSP_DATE_MAX = 32;

// The clock that display messages and the journal read instead of time();
// time() by default. Only tests point it elsewhere.
extern time_t (*pfn_time)(time_t *);

// Writes the current local date and time, "%y/%m/%d %H:%M:%S" of the library's
// own formatter (four-digit year), into `out` (DSP_DATE_MAX bytes); returns out.
char *dsp_msg_date(char *out);

// Writes into `out` (DSP_MSG_MAX bytes) the display message: the head "<date>
// <type><table id on 4 digits><code on 4 digits> 01<source>: " and the formatted
// text. The text is cut so that the whole line fits; the head is kept whole (only
// a source too long for the line itself is cut). Returns -1.
__attribute__((format(printf, 6, 7))) int make_dsp_msg(char *out, char type, int table_id,
                                                       int code, const char *source,
                                                       const char *format, ...);

// The address of the text of a display message: what follows its first four
// blank-separated fields (the end of the message when it has fewer).
char *acx_extract_message(const char *msg);

// Takes a display message apart; every output may be null. `date` receives the
// date and the time (DSP_DATE_MAX bytes, cut), `source` the source field with its
// leading "01" and `text` the text (DSP_MSG_MAX bytes each, cut). Returns -1, or 0
// when the message ends before the type letter, a number, the source or the text.
int split_dsp_msg(const char *msg, char *date, char *type, int *table_id, int *code,
                  char *source, char *text);

// Writes into `out` (DSP_MSG_MAX bytes) the short form "<time> <type, table id and
// code>: <text>", without the date and the source. A message that cannot be taken
// apart is copied as it is.
void truncate_message(char *out, const char *msg);
