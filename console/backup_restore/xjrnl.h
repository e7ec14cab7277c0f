// The journal consult screen "jrnl_win" with its month list "jrnl_list_win", the
// entry points with which the tape and drive screens open the journal on one tape
// or drive, and the registrar of the journal screens.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

// Registers the journal screens' procedures and actions (and those of the
// verbosity catalogue); -1.
int xjrnl_init();

// Action: with two words or more, word 1 names the parameter list, word 2 the
// extra text of the expression, word 3 the title, and the current month is shown;
// with fewer the previous ones stay. Loads the journal again when "jrnl_win" is the
// current screen, else opens it. -1, or 0 when opening or loading failed.
int logconsult(gui_object *obj, const char *item, int count, char **words);
// The journal of one tape or one drive (messages 102/103, 104/105 with the name).
int open_tape_history(const char *tape_name);
int open_drive_history(const char *drive_name);
// Action: word 1 (decimal) becomes the month shown, then logconsult without words.
int log_set_month(gui_object *obj, const char *item, int count, char **words);
// Action: the verbosity of the current journal line's message.
int change_jrnl_verbo_msg(gui_object *obj, const char *item, int count, char **words);
// Sends the load of the journal; -1 when posted.
int refresh_logconsult();
// Sends the request of the months kept; -1 when posted.
int refresh_log_list();
int logmonths(gui_object *obj, const char *item, int count, char **words);
// Shows the lines (taken over; null empties the journal) and the month's label.
void examine_log(plist *lines);
// The month list of an answer (taken over).
void examine_log_list(plist *months);

int jrnl_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
int jrnl_list_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
