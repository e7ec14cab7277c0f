// The pool screens of the console: the list of the server's pools with creation
// and removal, the statistics of a pool's tapes, the tapes of a pool and the
// module's history. The tape list window of a pool belongs to the tape screens.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct plist_elem;

int pool_init();

int plmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int plcreate_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
int pldelete_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
int plstat_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int plview_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int plmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);

// Makes the element the current line of the pool list and remembers its name.
void plmain_setcurelem(plist_elem *elem);

// Shows a pool's tapes in its tape window "plview_win" (the pool current in
// "plview_sel1"): the title message 150 with its name, a copy of the list with a
// DISP_NAME on every tape; null empties the window's list.
void plview_refresh(plist *tapes);
// Sets DISP_NAME "%s\t%s\t%s" (name, thread, number) on every tape of the list,
// "?????" for a missing field and thread000 for the thread "000". False, with the
// list partly marked, when a tape has a thread and thread000 is null.
bool pl_set_disp_names(plist *tapes, const char *thread000);
// Calls put for every statistics zone whose family and counter the answer has.
void pl_stat_values(plist *stats, void (*put)(const char *zone, const char *text));
