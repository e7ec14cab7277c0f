// The active jobs screen jobs_win: the backups, restores, verifications and
// duplications the server runs now, asked again three seconds after each answer
// while the screen is open; the picked job's monitor opened, a job aborted.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

// Asks BKP_LIST_ACTIVE unless one is pending (then the bell rings); -1, or 0 when
// the request cannot be made.
int get_bkplist(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// Opens the monitor of the current line's job; -1, or 0 ("Bad end").
int bkpact_connect(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// Asks the question of the current job's kind and aborts it on yes; -1, or 0.
int bkpact_abort(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// The running jobs of an answer into jobs_sel1_lst, the current line kept by port;
// -1, or 0 when a job lacks a required property (the shown list stays).
int bkpact_refresh(plist *jobs);
int jobs_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  std::intptr_t lparam);
// Registers the procedure and the actions; -1.
int jobs_init();
