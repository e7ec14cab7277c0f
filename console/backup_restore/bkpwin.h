// The backup monitor bkp_bkpwin: a running backup followed once a second (its
// server, savepack, drive pack and pool, time, files, drives and their questions,
// flows) with its rates on a gauge in the chosen unit and display mode, its cruise
// speed steered by a slider, its abort; and the flow meter window flow_win.
#pragma once
#include <cstdint>

struct gui_object;
struct monitor_state;
struct plist;

// The drive shown on the gauge: its figures in the display unit, its pending question.
struct drive_value {
  std::int32_t instant, average, minimum, maximum, step, size, question;
};

// ---- the monitor's state (one monitor) ----
// Its objects and figures for what it shares with the restore monitor.
extern const monitor_state bkp_monitor;
extern plist *pstatlist, *asklist;
extern std::int32_t nb_drive, num_drive, last_message;
extern drive_value DriveValue;
extern std::int32_t plid, dkid, skid;
// ---- rates, cruise and flows ----
extern std::int32_t speed_mode, use_mbs, bkp_mode;
extern std::int32_t bkp_instant, bkp_average, bkp_size;
extern std::int32_t start_metrix, end_metrix, grad_metrix, metrix_inc, metrix_interval;
extern std::int32_t bkp_cruise, bkp_cruise_kilo, max_cruise;
extern std::int32_t nb_flow, num_flow, first_for_flow;
extern std::int32_t flow_instant, flow_average, flow_size, flow_phy_size, flow_dsk_size;
extern std::int32_t flow_end_metrix, flow_grad_metrix, flow_metrix_interval;

// Registers the monitor's actions and procedure (bkp_stop, bkp_bkpwin_proc, the
// openers); -1.
int bkp_init();
int bkpwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                std::intptr_t lparam);
// Shows a statistics list (null: only the flow rows redrawn); 0 when the flows' list
// is missing.
int treat_statistics(plist *stats);
// The drive choices from the statistics (null at opening).
int init_drives(plist *stats);
// Follows the drives' questions: the first new one switches the drive shown.
void check_drv_ask(plist *stats);
// Asks message 27 and aborts the job on yes (action bkp_stop); -1.
int abort_backup(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// Answers the shown drive's question.
int do_answer_button();

// Rates: a rate in megabytes per minute in the display unit; a shown value back in
// megabytes per minute and in kilobytes per second (64-bit, clamped to 32 bits).
std::int32_t speed_shown(std::int64_t mb_per_min);
std::int32_t shown_to_mb_min(std::int64_t shown);
std::int32_t shown_to_kb_s(std::int64_t shown);
// The shown value with the unit text of the present unit, into out (1024 bytes).
void str_unit_speed(char *out, std::int32_t shown);
// The unit button: the next unit, its label on bkp_bt3.
void next_speed_mode();
void init_tab_values();
int do_mode_button(int flag);
void calc_mx_values(std::int32_t value, std::int32_t *maximum, std::int32_t increment);
void init_cruise2(int flag, std::int32_t value);
void init_cruise();
int update_cruise(std::int32_t value);
int do_bkp_scroll(gui_object *src, unsigned short wparam, std::intptr_t lparam);
int update_disp_flow();
// The whole job's gauge from bkp_instant, bkp_average and the cruise.
void whole_job_gauge();
// BK_CRUISE of the statistics followed unless a cruise request is pending.
void follow_server_cruise(const char *kilo_text);
// The flows of the statistics into bkp_sel1_lst, and the flow meter for cur_flow.
int treat_flows(plist *stats);
// A flow's display message line without its first four fields.
const char *flow_message_text(const char *line);
// The compression ratio "%d.%d" of disk and physical sizes (0 taken as 1), into out.
void compression_ratio(char *out, std::int64_t dsk, std::int64_t phy);
// The flow row's button (1 to 5) followed: cur_flow set and flow_win opened.
void follow_flow_row(int row);
// A cruise request pending (its answer is awaited).
bool cruise_pending();
// Handles the cruise request's answer.
void cruise_answered(int status, const char *message);

// ---- the flow meter window ----
extern std::int32_t nb_flow_digits;
int flow_init();
int flow_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  std::intptr_t lparam);
