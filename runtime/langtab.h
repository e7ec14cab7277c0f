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

// One row of the time-word table: keyword, token number and current value text
// (null for the name lists and the braces, whose values live elsewhere).
struct nlstok {
  const char *name;
  short tok;
  const char *val;
};
// The time words, in table order, ended by a row whose name is null. The lexer
// indexes the rows (getlex); the time-word file of a language replaces the values.
extern nlstok tdtok[];

// Current code set: for each character identity 0 to 1023 its byte (nistab) and
// whether the code set has that character (nismain, non-zero when it has).
extern unsigned char nistab[1024];
extern int nismain[1024];

// An accented letter: key = base character * 256 + accent character (both as
// signed bytes), its byte in the current code set and its character identity.
struct nlsdiac {
  int key;
  unsigned char code;
  int ident;
};
// The accented letters of the code set (at most 300), ended by an entry whose key is 0.
extern nlsdiac tabdiac[301];

// Login name once found by mygetlogin (null before).
extern char *thelogname;
// The user's permissions from the permission file: shell allowed (-1 at start),
// application allowed (0), super-user (0); -1 means yes.
extern int prushellok;
extern int pruappliok;
extern int fsuissu;

// Formats a broken-down time with the library's own directives: "%y" is the year on
// four digits and "%Y" on two, "%O"/"%h" and "%A"/"%a" the month and day names of the
// current language. Returns a static 256-byte buffer, overwritten by the next call;
// longer results are cut at 255 characters.
char *nlstime(const struct tm *t, const char *format);
