// Preferences: every setting of the library and the programs is looked up by name
// through nlppref, which asks the environment (private, then process), then the
// preference table filled from the programs' ".prf" files, then the list-level
// properties of the daemon settings list. The first source that has it wins.
#pragma once

struct htab;
struct plist;

// The preference table: 201 cells, text keys, removals allowed; null until the
// first preference file is found (or addpref's caller makes it with setup_preftab).
// Each record is a `preference`; both texts are pool blocks kept for the process.
extern htab *preftab;
struct preference {
  char *keyword;  // first: the table's key
  char *value;
};

// The daemon settings list (one list-level property per setting), null until the
// transport's start-up loads it; the transport fills this very global. Only its
// list-level properties are consulted.
extern plist *pnlplist;

// Creates preftab when it does not exist. -1 when the table exists afterwards, 0
// when it cannot be made.
int setup_preftab();
// Reads the first <dir>/<name>.prf along pathapplic into preftab: pairs of a keyword
// (bare word or quoted text) and a quoted value; the first definition of a keyword
// wins and a second one is reported (xspace, "HINSX"). A pair whose value is not
// quoted ends the reading of the file (warning logged); what came before stays.
// Afterwards pfngetpref is nlppref. -1 read, 0 no such file, -2 no table.
int setup_prefs(const char *name);
// The value of keyword in preftab, or null (also when there is no table).
char *search_in_preftab(const char *keyword);
// The value of a setting from the first source that has it, or null: the private
// environment, the process environment, preftab, the daemon settings list.
char *nlppref(const char *name);
// The same as nlppref.
char *getpref(const char *name);
// Sets one preference from a text KEYWORD=value (the text is left as it is): an
// existing keyword gets a copy of the new value. -1 done, 0 when there is no table,
// no "=" in the text, or the preference could not be stored.
int addpref(const char *text);
