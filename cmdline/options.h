// Option helpers shared by the front end and the handlers: the preference file,
// access and restore flag words, word maps, letter lists, the backup nearest a time
// and the column layout of word lists.
#pragma once
#include <sys/types.h>

#include <string>

#include "cmdline/session.h"

struct plist;
struct passwd;

int mlc_init_pref(mlcsess *s);
// Hook for tests: the password entry of a user id (getpwuid by default).
extern passwd *(*mlc_getpwuid)(uid_t);

const char *getstring_fromboolean(const char *text, std::string &word);
int resolve_tape_options(const char *text, std::string &out);
int resolve_drive_options(const char *text, std::string &out);
int resolve_restore_options(const char *text, std::string &out);
const char *is_valid_option(const char *word, ...);
int parse_percent(const char *text, std::string &out);
int fromdate_tobksid(plist *list, const char *key, unsigned long time, std::string &out);
void myscreenprint(int width, int per_line, std::string &text, const char *word);
// Starts a new word list (the entry counter back to 1).
void myscreenprint_reset();
