// What the backup and the restore monitors do alike, over the objects of either by
// its prefix ("bkp" or "rst"): the drive list and its question button, the drives'
// questions followed, the job's display messages taken from a statistics answer,
// the flows' rows filled and drawn, and the 64-bit arithmetic clamped to 32 bits.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct plist_elem;
struct tsa;

// One monitor's shared state: the object prefix, the log module, and where its
// drive and flow figures live.
struct monitor_state {
  const char *prefix;
  int module;
  plist **asklist;
  std::int32_t *nb_drive, *num_drive, *last_message;
  std::int32_t *nb_flow, *num_flow, *first_for_flow;
  plist **stats;  // the statistics kept for a redraw
  bool *opened;   // the polling runs
};

// A 64-bit value held to the 32-bit range.
std::int32_t clamp32(std::int64_t v);
// The object "<prefix><rest>" into out (64 bytes).
const char *monitor_object(char *out, const monitor_state &m, const char *rest);
// The question button shown in place of the drive count, or the reverse.
void monitor_drive_button(const monitor_state &m, bool asks);
// The drive choices: the whole-job entry first, then "%d: %s" (DRV_NAME of the
// statistics) or "Drive %d" for each drive; with keep_same a list that already
// names those drives is left alone. The choice zone set to num_drive. -1, or 0.
int monitor_drive_list(const monitor_state &m, plist *stats, bool keep_same);
// Follows the drives' questions: the first new one switches the drive shown; the
// question's DRV_INFO goes to the first window's panel as a warning.
void monitor_drive_questions(const monitor_state &m, plist *stats);
// The display messages (DSP_MSG, NUM) of a statistics answer's fourth value into
// the monitor's history; last_message follows their numbers.
void monitor_job_messages(const monitor_state &m, tsa *answer);
// The flows of the statistics into the rows list "<prefix>_sel1_lst" (NUM, NAME,
// DRIVE, INSTANT, DIR) with the rate names of the display mode; the element of
// the followed flow, when it is there, into *followed. -1, or 0 without the list.
int monitor_flow_rows(const monitor_state &m, plist *stats, int mode, int followed_num, plist_elem **followed);
// Draws the five flow rows from num_flow, the instant column through `shown`
// unless it is null, and the flows' scroll bar. -1, or 0 without the rows list.
int monitor_draw_flows(const monitor_state &m, std::int32_t (*shown)(std::int64_t));
// The display mode's zones of the gauge's options list: REDZONE_ATTR and
// GREENZONE_ATTR (mode 1: the green and blue zones, mode 0: the red and green
// ones), the indexes into *green and *red. False when one cannot be set.
bool monitor_mode_zones(plist *options, int mode, int *green, int *red);
// The messages both monitors handle alike: the monitor's own GM_CLOSE (the polling
// timer 1 stopped, the kept statistics and questions freed), a drive chosen in "<prefix>_sel_drv"
// (num_drive set, then `refresh` shows the kept statistics again), a flow row
// activated (the flow meter opened) or moved onto while a flow is followed. -1 when
// handled, else 0.
int monitor_shared_message(const monitor_state &m, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                           std::intptr_t lparam, void (*refresh)());
// The flows' scroll bar "<prefix>_fsb" moved: the first row follows it, the rows
// are drawn again once it is released (wparam 2). -1, or 0 for another bar.
int monitor_flow_scroll(const monitor_state &m, gui_object *src, unsigned short wparam, std::int32_t value,
                        std::int32_t (*shown)(std::int64_t));
