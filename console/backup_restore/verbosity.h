// Message verbosity: the catalogue screen "jrnl_verbo_win" (sections, their
// messages with current and default levels, set and reset) with its history
// window, and the one-line screen "change_verbo_win" that finds the message of a
// journal line, shows its template and level and sets a new level.
#pragma once
#include <cstdint>
#include <string>

struct gui_object;
struct plist;

// Opens "change_verbo_win" on the journal line; -1, or 0 for a null line or a
// screen that cannot be opened.
int change_message_verbosity(const char *line);
// With set: stores copies of the given line and/or section (each only when given);
// without: copies the stored ones into the given strings (left alone when none is
// stored). Returns the stored line, or null.
const char *getset_current_jrnlmsg(int set, std::string *line, std::string *section);

// Actions of the catalogue screen: the chosen level, or the default level, of the
// current message; 0 when the current section or message row is missing.
int apply_set_level(gui_object *obj, const char *item, int count, char **words);
int reset_set_level(gui_object *obj, const char *item, int count, char **words);
// Action of the one-line screen: the chosen level for the line's message.
int apply_set_new_level(gui_object *obj, const char *item, int count, char **words);

// Rebuilds a level choice list so that it reads "LOW", "MED", "HIGH".
void fill_level_choices(plist *choices);
// The catalogue rows of a messages answer, in reverse answer order; false when an
// element without CUR_LEVEL, DEF_LEVEL or ERR_CODE ended the filling.
bool fill_message_rows(plist *rows, plist *answer);

int jrnl_verbo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam);
int jrnl_verbohst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                           intptr_t lparam);
int change_verbo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam);
