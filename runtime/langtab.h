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

// Selects a language: text is a language, optionally followed by "." and a code set
// (aliases from "alias.lang" and "alias.codeset" apply). Sets nlslangue and, with a
// code set, nlscodeset and its tables, reads the accented letters and the language's
// time words. Returns 0 when the time-word file was read to its end, -1 when it is
// missing or faulty (the built-in words then stay); null or empty text: 0 with the
// built-in time words.
int nlsset(const char *text);
// nlsset, except when the last selection of the process was made with the same text,
// from the same "lang" directory, and nothing has changed the language state since:
// the files are then not read again and that selection's result is returned. For
// callers that select the session's language on every session (the message loader),
// which is nearly always the one chosen at start-up; the files are product data that
// a running process does not expect to change.
int nlsset_once(const char *text);
// Loads the time words of "timeinfo.<language>" in the "lang" directory of
// OKUMEN_DIR (else of the default product directory). Returns 0 when read to the
// end, 1 when there is no such file or a value is not a quoted text, 2 when a count
// is not a number. Values read so far stay in force.
int nlstinit(const char *language);
// Reads the file "nis.<codeset>" along path into tab (the byte of each character
// identity, "?" when not given) and, when not null, main (non-zero when the code
// set has the character). Returns -1, or 0 when the file is not found.
int nlsegetset(const char *codeset, const char *path, unsigned char *tab, int *main);
// Fills a 256-byte translation table from code set from to code set to (bytes of
// characters the first set lacks map to themselves). Returns -1, or 0 for a null
// argument, a product directory path too long, or tables that cannot be read.
int nlsxcode(const char *from, const char *to, unsigned char *table);
// Reads the accented letters of "codeset.nis" along path into tabdiac. Returns -1,
// or 0 when the file is not found (tabdiac then stays as it was).
int rddiac(const char *path);
// Reads the site default language ("lang.default") and the user's item of the
// permission file ("usrperm"), setting nlslangue, nlscodeset and the permission
// flags. Returns the user's default language, followed by "." and the code set
// when one is set (a static text), or null on failure.
char *permset();
// The login name: LOGNAME, else the system's login name, else the effective user's
// name; found once and cached, and put into the private environment as LOGNAME when
// it did not come from there. "xxxxxxx" when none is found.
char *mygetlogin();
// The hexadecimal number at the start of text (after blanks and tabs).
int hextoi(const char *text);

// Formats a broken-down time with the library's own directives: "%y" is the year on
// four digits and "%Y" on two, "%O"/"%h" and "%A"/"%a" the month and day names of the
// current language. Returns a static 256-byte buffer, overwritten by the next call;
// longer results are cut at 255 characters.
char *nlstime(const struct tm *t, const char *format);
