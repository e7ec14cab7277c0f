// The backup-database navigator dbnavsc_win: a tree of what the stored backups hold
// between two backups chosen on two scroll bars, the version date and listing line
// of the element browsed, and, in restore mode, the paths to restore chosen in the
// tree and handed to the start-restore screen at Done.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

extern int restore_mode;          // -1 in restore mode, 0 else
extern int nb_bkp;                // backups in $dbnavsc_bkp_list
extern int from_val, to_val;      // the range as positions 1 to nb_bkp, 0 unset

// Numbers the backups, makes their DISP_DATE and puts them in $dbnavsc_bkp_list;
// a count that changes unsets the range. False (nothing changed) when an element
// has no DATE; a null list empties everything.
bool rcv_bkplist(plist *backups);
// The position of the backup with that BKSID, 0 when none.
int dbnav_position_of(const char *bksid);
// Moves one end (1 start, 2 end) to the position; the other end is pushed along when
// passed. Shows what moved.
void dbnav_move_range(int which, int position);
// The backup at the position into the zone and the bound of the end (1 or 2).
void dbnav_display_elem(int position, int which);

int start_dbnavsc(gui_object *obj, const char *item, int count, char **words);
int dbnavsc_cpt_info(gui_object *obj, const char *item, int count, char **words);
int dbnavsc_cpt_search(gui_object *obj, const char *item, int count, char **words);
int dbnavsc_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     std::intptr_t lparam);
int dbnavsc_init();
