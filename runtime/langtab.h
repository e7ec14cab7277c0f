// Language tables: the current language and code set, the month and day names,
// the time words, the code-set tables and accented letters read from the files of
// the product's "lang" directory, the user's default language, and the library's
// own date and time formatter.
#pragma once
#include <ctime>

// Current language ("EN" at start) and code set ("" at start); nlsset replaces both.
extern char *nlslangue;
extern char *nlscodeset;

// Abbreviated and full month names (January first) and day names (Sunday first)
// of the current language; the time-word file of a language replaces them.
extern const char *nlsamois[12];
extern const char *nlsmois[12];
extern const char *nlsasem[7];
extern const char *nlssem[7];

// Formats a broken-down time with the library's own directives: "%y" is the year on
// four digits and "%Y" on two, "%O"/"%h" and "%A"/"%a" the month and day names of the
// current language. Returns a static 256-byte buffer, overwritten by the next call;
// longer results are cut at 255 characters.
char *nlstime(const struct tm *t, const char *format);
