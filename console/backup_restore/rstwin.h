// The restore monitor rst_rstwin, the backup monitor's twin for a running restore
// or verification (its scales in steps of 30, its units without unit texts, its
// drive questions answered through the drive choice), and the drive choice window
// rstdrv_win that asks the server which drives can take the tape in question.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct screen_request;

// ---- the monitor's arithmetic (64 bits, the shown values held to 32) ----
// A rate received in megabytes per minute in the unit: 1 as received, 2 megabytes
// per second, 3 kilobytes per second.
std::int32_t rst_speed_shown(std::int64_t mb_per_min, int unit);
// The whole job's end of scale by steps of 30 from the instant rate; true when it moved.
bool rst_job_scale(std::int32_t instant, std::int32_t *end);
// The shown drive's maximum and step by steps of 30 (unsigned comparisons).
void rst_drive_scale(std::uint32_t value, std::int32_t *maximum, std::int32_t *step, std::int32_t minimum,
                     std::int32_t interval);
// The followed flow's end by steps of 30 and its step (end / 6); true when it moved.
bool rst_flow_scale(std::int32_t instant, std::int32_t *end, std::int32_t *grad);
// The cruise of a released slider in kilobytes per second: 0 (no limit) at max_cruise.
std::int32_t rst_cruise_kilo_of(std::int32_t value, std::int32_t max_cruise);

// ---- the monitor ----
extern char *DriveParam;
int restore_init();
int rstwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                std::intptr_t lparam);
// Asks message 92 (verification) or 89 and aborts the job on yes (action rst_stop); -1.
int abort_restore(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);

// ---- the drive choice ----
extern const char *rstdrv_window, *rstdrv_sel, *rstdrv_sel_lst;
extern screen_request rstdrv_ptsa;
// The drives of an answer shown: the title from message 220 with a list-level LABEL,
// a copy of the list in rstdrv_sel1_lst (null empties it).
void rstdrv_refresh_sel(plist *drives);
int rstdrv_refresh();
int rstdrv_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam);
int rstdrvhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       std::intptr_t lparam);
int rstdrv_init();
