// The start-backup screen: the operator picks what to back up and how, the screen
// checks its zones, sends one OKUBKP_EXEC and hands the accepted job to the backup
// monitor. The start time it shows moves by step buttons and is not sent.
#pragma once
#include <cstdint>
#include <ctime>

struct gui_object;
struct plist;
struct tsa;

// The start time shown (seconds since the epoch) and the step buttons that move it.
extern std::int64_t startbkpstime;
enum bkp_time_step { STEP_NONE, HOUR_UP, HOUR_DOWN, MINUTE_UP, MINUTE_DOWN, DAY_UP, DAY_DOWN,
                     MONTH_UP, MONTH_DOWN, YEAR_UP, YEAR_DOWN };
// The step of a button by its name ("stbkp_bkpbu7" to "stbkp_bkpbu16"), else STEP_NONE.
bkp_time_step bkp_step_of(const char *button);
// The time one step moves `start` to, in local time; start itself when the step does
// nothing (a minus hour or minute that would go below zero).
std::int64_t bkp_stepped_time(bkp_time_step step, std::int64_t start);
// Shows the time in stbkp_bkpzl1 and keeps it; 0 (nothing changed) when its local
// year is outside 1990 to 2099.
int set_bkp_time(std::int64_t t);
// One step of the start time, as a button press does.
void step_bkp_time(bkp_time_step step);

// The zones' texts by name (null for an empty zone), for the check.
using zone_reader = const char *(*)(const char *name);
// The check of the zones into `out` (list-level properties only): 0 and the number
// of the catalogue message to show (-1 for none) with its help key on failure. The
// ids accepted go to the kept ids.
int verify_zone_values(zone_reader read, plist *spk, plist *pool, plist *dpk, plist *adv, plist *out,
                       int *message, const char **key);
// The same over the screen's zones and lists into plist_out, showing the failure.
int verify_zones();
// Sends plist_out as OKUBKP_EXEC; -1 when posted.
int launch_stbkp();
// Asks the caches and the recent backups; -1 when the request is posted.
int stbkp_refresh();
// The accepted answer: the job's id ("%x") and port into the job globals, then the
// monitor. Nothing for an answer of fewer than four values.
void backup_is_started(tsa *answer);
// The recent backups of a BKP_LIST_SOME answer into rows ("%s (%s)" date and savepack).
void treat_bkp_list(plist *rows, plist *answer);
// The 201 flow counts, "0" carrying the catalogue's message 144.
void build_flows_list(plist *flows);
// The zone takes the first value of the property found in the GUI list's elements
// (nothing when none has it).
void set_first_value(const char *zone, const char *list, const char *prop);
// Adds or replaces a free parameter in the list; -1, or 0 for an empty name or value.
int add_adv_param(plist *params, const char *name, const char *value);

int stbkp_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam);
int stbkphst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      std::intptr_t lparam);
int adv_param_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       std::intptr_t lparam);
int add_prop(gui_object *obj, const char *item, int count, char **words);
int remove_from_list(gui_object *obj, const char *item, int count, char **words);
int clean_list(gui_object *obj, const char *item, int count, char **words);
// Registers the screen's procedures and actions; -1.
int stbkp_init();
