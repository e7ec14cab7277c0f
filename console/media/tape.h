// The tape screens of the console: the tape list window (all tapes of the server
// or those of one pool) with its actions (recycle, delete, journal, drag) and the
// action context that the tape windows share.
#pragma once
#include <cstdint>
#include <string>

struct gui_object;
struct plist;
struct plist_elem;
struct tsa;

// The pool whose tapes the tape list shows (null: all tapes); written by the pool
// screens, which own the texts, and only cleared here.
extern char *tp_pool_id;
extern char *tp_pool_name;
// The action context: the GUI list of the tapes, the selection list and the window
// that an action works for.
extern const char *tp_main_list;
extern const char *tp_main_sellist;
extern const char *tp_main_window;
// The pending drag, shared with the library slot window.
extern tsa *tape_dnd_ptsa;

int tape_init();

int tpmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int tpdelete_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);

// Sends the selected tapes of the GUI list (those with a TPID) to the drop target
// described by target, from the window; the request, or null.
tsa *tape_dnd(const char *list, char *target, const char *window);
// The TP_RECYCLE request over the TPIDs of the list's selected tapes, made as the
// recycle action makes it but not posted; null when it cannot be made.
tsa *tp_recycle_request(plist *list);
// Copies a cache's list into "tpmain_pool_lst" / "tpmain_lib_lst"; a null list
// changes nothing and gives 0.
int tp_reset_pool_lst(plist *list);
int tp_reset_lib_lst(plist *list);
// Shows a new tape list in "tpmain_sel1_lst" and selects the remembered tape again.
void tp_refresh_sel(plist *list);
// The remembered tape in the shown list (by prefix once after a range), or null.
plist_elem *tp_reselect(plist *shown);
// Remembers the tape to select again ("%.1023s"), as a prefix when several is set.
void tp_remember(const char *name, bool several);

// The creation window's number checks. For the last number against the first:
// both empty or last >= first accepted; the first empty makes it "0" and the last
// is then validated; the first alone refused; last < first exchanged and refused.
// For the maximum of uses against the current number: accepted (the maximum then
// validated) unless both are filled and the maximum is lower (exchanged, refused).
enum tp_number_verdict { TN_ACCEPT, TN_FIRST_ZERO, TN_REFUSE, TN_EXCHANGE };
tp_number_verdict tp_check_range(const char *first, const char *last);
tp_number_verdict tp_check_uses(const char *current, const char *max);
// CAPACITY goes only with the type named exactly "DISK VAR".
bool tp_sends_capacity(const char *type);
// The ST_DENY mask of the five toggles' states (read, write, recycle, delete,
// clean; state 1 allows): bits 1, 2, 4, 8, 16.
int tp_deny_mask(const int states[5]);

int tpcreate_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
int tpmodify_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);

// The label window: -1 when the tape read on a cartridge may be overwritten (no
// content state, new or recycled); 0 after message 230 with its name.
int can_overwrite(plist *tape);
int tpwlabel_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
// Makes the element the current tape of the tape list and remembers its name.
void tpmain_setcurelem(plist_elem *elem);

// A statistics table: {zone, family (the NAME of an answer element), counter}, ended
// by a row whose zone is null.
struct tp_stat_row {
  const char *zone;
  const char *family;
  const char *counter;
};
// Calls put for every row whose family and counter the answer has.
void tp_stat_fill(const tp_stat_row *table, plist *stats, void (*put)(const char *zone, const char *text));
// The 15 rows of the tape statistics window.
extern const tp_stat_row tp_stat_zonedef[];
// A date property's text: empty when absent, never for the value 1, else the local
// time through the national date and time formats ("%m-%d-%Y", "%H:%M:%S").
std::string tp_date_text(const char *value, const char *never);

int tpexamine_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int tpadvopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam);
int tpstat_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
