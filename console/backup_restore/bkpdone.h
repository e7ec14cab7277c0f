// The completed backups "bkpdone_win" and the journal of one of them "bkpjrnl_win",
// and the registrar of both (with the one-line verbosity screen).
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

int bkpdone_init();

// Sends the list of the latest completed backups; -1 when posted.
int bkpdone_start_refresh();
// Action: the journal of the current backup of "bkpdone_sel1".
int bkpdone_journal(gui_object *obj, const char *item, int count, char **words);
// Action: the verbosity of the current line of the backup's journal.
int change_verbo_msg(gui_object *obj, const char *item, int count, char **words);
// The rows of "bkpdone_sel1_lst" made from a BKP_LIST_SOME answer, in its order.
void fill_backup_rows(plist *rows, plist *answer);

int bkpdone_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
int bkpjrnl_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
