// The periodic screens of the console (log module 1425): the list of periodics with
// their creation and removal, the general information and levels windows, each
// level's configuration, advanced settings, free parameters, recurrence rule and
// exception dates, and the calendar of the runs the server has scheduled. All
// windows share one current level record, edited in place and sent whole.
#pragma once
#include <cstdint>
#include <string>

#include "console/media/media_screen.h"

struct gui_object;
struct plist;

// ---- module state ----
extern plist *pcurrentinfo;
extern std::string cur_per_name, cur_per_id;
extern int curlev, maxlev;
extern bool can_modify, createmode, createlvlmode, cur_per_changed;
// The zone that opened the file chooser or the date picker.
extern std::string recipient;
extern plist *pperlist, *pspklist, *pusrlist, *ppoollist, *pdrklist, *pschlist;
// The pending request of each kind, shared by every periodic window.
enum per_kind { PER_K_LIST_ALL, PER_K_CREATE, PER_K_REMOVE, PER_K_MODIFY, PER_K_LIST_ONE, PER_K_REMOVE_LEVEL, PER_KINDS };
extern media_request per_requests[PER_KINDS];
extern media_request &list_all_ptsa, &create_ptsa, &remove_ptsa, &modify_ptsa, &list_one_ptsa, &remove_level_ptsa;

// ---- registrar and window procedures ----
int per_init();
#define PER_WINPROC(name) \
  int name(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
PER_WINPROC(perall_win_proc)
PER_WINPROC(percreate_win_proc)
PER_WINPROC(perinfo_win_proc)
PER_WINPROC(perone_win_proc)
PER_WINPROC(perconf_win_proc)
PER_WINPROC(peradv_win_proc)
PER_WINPROC(peradv_param_win_proc)
PER_WINPROC(perfile_proc)
PER_WINPROC(perper_win_proc)
PER_WINPROC(perper_calwin_proc)
PER_WINPROC(perper_excwin_proc)
PER_WINPROC(perallcal_win_proc)
#undef PER_WINPROC
// Actions (menu entries and buttons).
int perdelet();
int peraddlevel();
int perdellevel();
int perperexc_del();
// The buttons of the free-parameter window (the backup start screen has its own
// actions of the same names).
namespace per_params {
int remove_from_list();
int clean_list();
int add_prop();
}  // namespace per_params

// ---- module operations the windows share ----
const media_screen &per_screen(const char *window);
int per_modify(const char *window, plist *record);
int examine_percurlev(const char *window);
void perone_get_selected(const char *sellist);
int perall_get_selected(const char *sellist);
void init_perlev_title(const char *window, const char *text);
void per_insensitive_buttons(const char *prefix, bool all);
void ask_sch_refresh(const char *window);
void check_reinit();
int init_perall();
int percreate();
// A new current record (the previous one freed).
void per_set_current(plist *record);
// The creation or a level's addition given up from the recurrence or configuration window.
void per_cancel_creation();
void per_cancel_addition();
// The level list set for n levels.
void perone_menu_set_lvl(int n);
// The choice lists refreshed from a cache's list (kinds 4, 3, 6).
void per_choice_list(int kind, plist *list);
// GM_TSA_INFO of a periodic window: done(kind, answer) for each success.
using per_done_fn = void (*)(int kind, tsa *answer);
int per_take_answer(const char *window, tsa *answer, per_done_fn done);
// GM_TSA_FREE of a periodic window: the kind freed (-1: superseded or foreign).
int per_request_freed(const char *window, tsa *record, int &kind);
// The messages every periodic window takes alike: GM_DSP_MESSAGE, GM_TSA_INFO
// (success work by done) and GM_TSA_FREE (the kind freed into freed). True when
// msg was one of them.
bool per_window_messages(const media_screen &s, int msg, intptr_t lparam, per_done_fn done, int &freed);
// The calendar's schedule notice (kind 14), also while its window is not created.
void perallcal_take_schedule(plist *list);
// The cells of the days of month m of year y that runs (in TIME order) fall on get
// the mark of their type, in a calendar's inner list; with rows, the runs of day d
// are listed there in the same walk (as sch_day_rows does).
void sch_mark_month(plist *runs, int m, int y, plist *inner, int d = 0, plist *rows = nullptr);
// The rows of the runs of day d (NAME "hh:mm name", with message 140 for a level),
// each at the head of rows. -1, or 0 when a row cannot be made.
int sch_day_rows(plist *runs, int d, int m, int y, plist *rows);
// The free-parameter list refilled from the current record.
void peradv_param_fill();
// Row r of mainzones put into its zone.
void per_set_zonecont(int row);
