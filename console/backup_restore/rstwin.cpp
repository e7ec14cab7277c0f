/*
 * Follows a running restore or verification: a timer asks for statistics, and each good answer
 * replaces stats_list, redraws the gauge, drive and flows from it and sets the timer for the next
 * request. Buttons and the slider change the same shared state, then redraw from the kept list or
 * send a request of their own. Replies come back through take_answer, which tells them apart by
 * transaction number. The scales move in steps as values rise and fall. Opening resets the state
 * before the first request goes out.
 */
#include "console/backup_restore/rstwin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/monitor_share.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/ginf_dial.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gscroll.h"
#include "guiwidgets/gmetrix.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1428;
static constexpr const char *SCREEN = "rst_rstwin";
static constexpr int POLL_TIMER = 1;
static constexpr int POLL_MS = 1000;
// The scales grow and shrink by this much per call, and shrinking stops at this value.
static constexpr int STEP = 30;

// ---- arithmetic ----

std::int32_t rst_speed_shown(std::int64_t r, int unit) {
  // Unit 1 is the raw rate, 2 divides it by 60 and 3 multiplies by 1024 before dividing. A raw
  // 6000 is shown as 6000, 100 or 102400. The work is done in 64 bits and clamped at the end.
  switch (unit) {
    case 2: return clamp32(r / 60);
    case 3: return clamp32((r << 10) / 60);
    default: return clamp32(r);
  }
}

// Moves the end at most one step per call and returns true if it moved, so that the caller can
// redo what depends on it. With an end of 150, a value of 150 gives 180, a value of 90 gives 120,
// and 91 to 149 change nothing.
bool rst_job_scale(std::int32_t instant, std::int32_t *end) {
  if (instant >= *end) {
    *end = clamp32(static_cast<std::int64_t>(*end) + STEP);
    return true;
  }
  // Shrinking waits for a gap of two steps. With a gap of one, a value of 150 that had just raised
  // the end to 180 would bring it straight back down.
  if (*end > STEP && static_cast<std::int64_t>(instant) <= static_cast<std::int64_t>(*end) - 2 * STEP) {
    *end = *end - STEP < STEP ? STEP : *end - STEP;
    return true;
  }
  return false;
}

// The same stepping for one drive, with the gradation recomputed only when the maximum moves. From
// a maximum of 150, a minimum of 0 and an interval of 3, a value of 200 gives 180 and a step of
// 60. The value is unsigned and compared in 64 bits, so a large rate does not turn negative.
void rst_drive_scale(std::uint32_t value, std::int32_t *maximum, std::int32_t *step, std::int32_t minimum,
                     std::int32_t interval) {
  auto gradation = [&] { *step = interval > 0 ? clamp32((static_cast<std::int64_t>(*maximum) - minimum) / interval) : 0; };
  if (static_cast<std::int64_t>(value) >= *maximum) {
    *maximum = clamp32(static_cast<std::int64_t>(*maximum) + STEP);
    gradation();
  }
  if (*maximum > STEP && static_cast<std::int64_t>(value) <= static_cast<std::int64_t>(*maximum) - 2 * STEP) {
    *maximum = *maximum - STEP < STEP ? STEP : *maximum - STEP;
    gradation();
  }
}

// Like rst_job_scale, but shrinking needs a gap of only 45, and the gradation is a sixth of the
// end. From 60, a value of 60 gives an end of 90 and a gradation of 15, and a value of 15 gives 30
// and 5.
bool rst_flow_scale(std::int32_t instant, std::int32_t *end, std::int32_t *grad) {
  bool moved = false;
  if (instant >= *end) {
    *end = clamp32(static_cast<std::int64_t>(*end) + STEP);
    moved = true;
  } else if (*end > 45 && static_cast<std::int64_t>(instant) <= static_cast<std::int64_t>(*end) - 45) {
    *end = *end - STEP < STEP ? STEP : *end - STEP;
    moved = true;
  }
  if (moved) *grad = *end / 6;
  return moved;
}

// The slider at its top means no limit, which is sent as 0. With a top of 290, a value of 60
// becomes 1024 and 290 becomes 0.
std::int32_t rst_cruise_kilo_of(std::int32_t value, std::int32_t max_cruise_value) {
  return value == max_cruise_value ? 0 : clamp32(static_cast<std::int64_t>(value) * 1024 / 60);
}

// ---- the monitor's state ----

namespace {
// stats_list is the last good answer's list, kept so that the mode and unit buttons can redraw
// without waiting for the next one. It may be null before the first answer.
plist *stats_list = nullptr, *asked_drives = nullptr;
// A shown_drive of 0 stands for the whole job; other values are matched against DRV_NUM. last_msg
// goes out with each statistics request.
std::int32_t drives = 0, shown_drive = 0, last_msg = 0;
std::int32_t flows = 0, first_flow_row = 1, flows_drawn = 0;
drive_value drive = {};
std::int32_t rst_mode = 0, rst_instant = 0, rst_average = 0, rst_size = 0;
// rst_cruise is the slider's position and rst_cruise_kilo the same limit as exchanged with the
// server. rst_cruise equal to rst_max_cruise means no limit.
std::int32_t rst_cruise = 0, rst_cruise_kilo = 0, rst_max_cruise = 0;
// Kept across openings: the unit of the rates.
std::int32_t rst_speed_mode = 1;
std::int32_t rst_start = 0, rst_end = 150, rst_grad = 50, rst_inc = 30, rst_interval = 3;
std::int32_t rst_flow_end = 60, rst_flow_grad = 10;
// first turns true once the drive list has been filled from statistics. opened decides whether
// take_answer sets the timer again.
bool first = false, opened = false;

// One record for each kind of request. Its pending entry is what an answer is matched against, and
// it also holds back a second drive answer while one is under way.
screen_request okurst_stat_ptsa{"OKUBKP_STAT", 2, nullptr};
screen_request okurst_cruise_ptsa{"OKUBKP_CRUISE", 2, nullptr};
screen_request okurst_answer_ptsa{"OKUBKP_ANSWER", 2, nullptr};
screen_request okurst_abort_ptsa{"OKUBKP_ABORT", 2, nullptr};

// Gives the shared monitor functions pointers to this window's variables, so those functions can
// change them too. last_msg, for one, is only ever reset in this code.
const monitor_state RST{"rst",  LOG_MODULE,      &asked_drives, &drives,     &shown_drive, &last_msg,
                        &flows, &first_flow_row, &flows_drawn,  &stats_list, &opened};
}  // namespace

char *DriveParam = nullptr;

static std::int32_t shown(std::int64_t r) { return rst_speed_shown(r, rst_speed_mode); }

// The format must hold exactly one 64-bit conversion, such as %lld or %llu, because the value is
// always passed as 64 bits.
static void set_number_zone(const char *zone, const char *format, std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  set_zonecont(zone, text);
}

// A zero or negative interval, which the metrix list could supply, gives 0 instead of a division
// by zero.
static std::int32_t gradation() {
  return rst_interval > 0 ? clamp32((static_cast<std::int64_t>(rst_end) - rst_start) / rst_interval) : 0;
}

// The slider from start + 1 to twice the end; a cruise at the old top follows it.
static void rst_init_cruise() {
  scroll_setrange("rst_csb", rst_start + 1, clamp32(2LL * rst_end), 1, 10);
  const std::int32_t top = clamp32(2LL * rst_end - 10);
  // Compared with the old top before that is replaced. Otherwise a slider left at "no limit" would
  // turn into a real limit as soon as the scale grew. With an end of 150 the top is 290; at 180 it
  // becomes 350 and the slider moves with it.
  if (rst_cruise == rst_max_cruise) rst_cruise = top;
  rst_max_cruise = top;
  scroll_setval("rst_csb", rst_cruise);
}

static void job_gauge(std::int32_t red) {
  metrix_setall("rst_mx", rst_instant, rst_start, rst_end, rst_grad, rst_size, 0, red);
}

// The slider's range is derived from the end, so both it and the gradation are redone whenever the
// end moves.
static void rescale_job() {
  if (rst_job_scale(rst_instant, &rst_end)) {
    rst_init_cruise();
    rst_grad = gradation();
  }
}

// ---- statistics ----

static std::int32_t job_value(plist *stats, int index, bool convert) {
  // StatProp has a row per mode. Columns 0 to 2 are the job's average, instant and size, 3 to 5 a
  // drive's instant, average and size, and 6 to 8 the same for a flow. A missing property counts
  // as 0.
  const char *v = list_prop(stats, StatProp[rst_mode][index]);
  const std::uint32_t raw = v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : 0;
  return convert ? shown(raw) : static_cast<std::int32_t>(raw);
}

static void show_drive(plist *stats) {
  // If the statistics have no entry for the chosen drive, the display is left as it stands.
  plist_elem *d = find_numbered(stats, "DRV_NUM", shown_drive);
  if (!d) {
    OKU_LOG(10, LOG_MODULE, 40, "Can't find info for drive %d", shown_drive);
    return;
  }
  if (const char *ask = elem_prop(d, "DRV_ASK")) {
    char text[DSP_MSG_TEXT_MAX];
    console_text(text, 185);
    set_zonecont("rst_zl7", text);
    // The number of the drive's question is kept for rst_answer_button, which sends it back with
    // the chosen drive. A drive without DRV_ASK resets it to 0.
    drive.question = std::atoi(ask);
    if (const char *param = elem_prop(d, "DRV_ASK_PARAM")) {
      session_set_text(DriveParam, param);
    }
    monitor_drive_button(RST, true);
  } else {
    if (const char *info = elem_prop(d, "DRV_INFO")) set_zonecont("rst_zl7", info);
    drive.question = 0;
    monitor_drive_button(RST, false);
  }
  const char *ins = elem_prop(d, StatProp[rst_mode][3]);
  std::uint32_t raw = 0;
  if (ins) std::sscanf(ins, "%u", &raw);
  // Converted to the displayed unit before scaling, so that the needle, the average and the
  // maximum of the gauge share one unit.
  const auto instant = static_cast<std::uint32_t>(shown(raw));
  drive.instant = static_cast<std::int32_t>(instant);
  set_number_zone("rst_zl5", "%llu", instant);
  const char *avg = elem_prop(d, StatProp[rst_mode][4]);
  drive.average = shown(avg ? std::strtoul(avg, nullptr, 10) & 0xffffffffu : 0);
  set_number_zone("rst_zl6", "%lld", drive.average);
  const char *size = elem_prop(d, StatProp[rst_mode][5]);
  drive.size = size ? std::atoi(size) : 0;
  drive.minimum = 0;
  rst_drive_scale(instant, &drive.maximum, &drive.step, drive.minimum, rst_interval);
  metrix_setall("rst_mx", drive.instant, drive.minimum, drive.maximum, drive.step, drive.size, 0, drive.average);
}

// The followed flow in the flow meter: the received rates shown as they came.
static void fill_flow_window(plist_elem *flow) {
  set_zonecont("flow_slot", elem_prop(flow, "FLOW_DRV_NUM") ? elem_prop(flow, "FLOW_DRV_NUM") : "0");
  const char *phy = elem_prop(flow, "FLOW_PHY_SIZ"), *dsk = elem_prop(flow, "FLOW_DSK_SIZ");
  char text[DSP_MSG_TEXT_MAX];
  compression_ratio(text, dsk ? std::atoll(dsk) : 1, phy ? std::atoll(phy) : 1);
  set_zonecont("flow_compress", text);
  const char *instant = elem_prop(flow, StatProp[rst_mode][6]);
  const char *average = elem_prop(flow, StatProp[rst_mode][7]);
  set_zonecont("flow_instant", instant ? instant : "");
  set_zonecont("flow_average", average ? average : "");
  set_zonecont("flow_info", elem_prop(flow, "FLOW_INFO") ? elem_prop(flow, "FLOW_INFO") : "");
  if (const char *name = elem_prop(flow, "FLOW_NAME"))
    std::snprintf(text, sizeof text, "Flow: %s", name);
  else
    std::snprintf(text, sizeof text, "Flow: %d", cur_flow);
  set_screen_title("flow_win", text);
  const std::int32_t value = instant ? clamp32(std::atoll(instant)) : 0;
  // Scaled before the gauge is drawn, so that the value is set against the updated end. The flow
  // meter has its own end, apart from the job's.
  rst_flow_scale(value, &rst_flow_end, &rst_flow_grad);
  const char *size = elem_prop(flow, StatProp[rst_mode][8]);
  metrix_setall("flow_mx", value, 0, rst_flow_end, rst_flow_grad, size ? std::atoi(size) : 0, 0,
                average ? clamp32(std::atoll(average)) : 0);
}

// In unit 1 no converter is passed, and the flow rates are drawn as received.
static void draw_flows() { monitor_draw_flows(RST, rst_speed_mode != 1 ? shown : nullptr); }

// Also called by the buttons on the kept list, so it has to give the same result when the same
// list comes twice. A null list only redraws the flows.
static int rst_treat_statistics(plist *stats) {
  if (stats) {
    char text[DSP_MSG_TEXT_MAX];
    // Starts from the known count, so statistics without NB_DRV do not look like a change of
    // drives.
    std::int32_t nb = drives;
    if (const char *v = list_prop(stats, "NB_DRV")) {
      nb = std::atoi(v);
      console_text(text, 191, v);
      set_zonecont("rst_sl5", text);
    }
    if (const char *v = list_prop(stats, "NB_FLOW")) {
      flows = std::atoi(v);
      set_zonecont("rst_fzl1", v);
    }
    // While a limit set here is still on its way, the server's figure is the old one and would
    // pull the slider back.
    if (const char *v = list_prop(stats, "BK_CRUISE"); v && !okurst_cruise_ptsa.pending) {
      const std::int64_t k = std::atoll(v);
      if (k != rst_cruise_kilo) {
        rst_cruise_kilo = clamp32(k);
        // The 1 makes up for the division's truncation: slider 100 is sent as 1706, and 1706 * 60
        // / 1024 gives 99, plus 1 is 100 again. A limit of 0 goes to the top of the slider.
        rst_cruise = k ? clamp32(k * 60 / 1024 + 1) : rst_max_cruise;
        scroll_setval("rst_csb", rst_cruise);
      }
    }
    if (const char *v = list_prop(stats, "BK_TIME")) {
      const long t = std::atol(v);
      // 3725 seconds are shown as 01h02'05''.
      std::snprintf(text, sizeof text, "%02ldh%02ld'%02ld''", t / 3600, (t % 3600) / 60, t % 60);
      set_zonecont("rst_zl8", text);
      // The drive list is refilled only the first time and when the number of drives changes, not
      // on every poll.
      if (!first || nb != drives) {
        drives = nb;
        first = true;
        monitor_drive_list(RST, stats, false);
      }
    }
    monitor_drive_questions(RST, stats);
    rst_average = job_value(stats, 0, true);
    rst_instant = job_value(stats, 1, true);
    rst_size = job_value(stats, 2, false);
    if (shown_drive == 0) {
      set_number_zone("rst_zl6", "%llu", static_cast<std::uint32_t>(rst_average));
      set_number_zone("rst_zl5", "%llu", static_cast<std::uint32_t>(rst_instant));
      monitor_drive_button(RST, false);
      if (const char *files = list_prop(stats, "BK_NB_FILE")) {
        console_text(text, 192, files);
        set_zonecont("rst_zl7", text);
      }
      // Before the gauge is drawn, so that a value past the end finds the scale already raised.
      // The marker is then the average in mode 1 and the cruise limit in mode 0.
      rescale_job();
      job_gauge(rst_mode == 1 ? rst_average : rst_cruise);
    } else {
      show_drive(stats);
    }
    plist_elem *followed = nullptr;
    if (!monitor_flow_rows(RST, stats, rst_mode, cur_flow, &followed)) return 0;
    if (followed) fill_flow_window(followed);
  }
  draw_flows();
  return -1;
}

// ---- buttons ----

static int rst_mode_button(int flag) {
  plist *l = get_list_struct("rst_mx_lst", 0);
  if (!l) {
    OKU_LOG(10, LOG_MODULE, 21, "Bad end");
    return 0;
  }
  // Each call switches mode. The button passes flag 0, and the values follow with the next
  // statistics; a nonzero flag also reopens the gauge and redraws at once.
  rst_mode = rst_mode ? 0 : 1;
  char label[DSP_MSG_TEXT_MAX];
  console_text(label, rst_mode ? (rst_is_verify ? 183 : 182) : 181);
  change_buttonlabel("rst_bt2", label);
  int green = 0, red = 0;
  if (!monitor_mode_zones(l, rst_mode, &green, &red)) {
    OKU_LOG(10, LOG_MODULE, 22, "Bad end");
    return 0;
  }
  if (flag) {
    // Opened again, the gauge takes the list's zones.
    if (!open_metrix("rst_mx", SCREEN, "rst_mx_lst", "rst_pt1", "rst_pt2")) {
      OKU_LOG(10, LOG_MODULE, 23, "Bad end");
      return 0;
    }
    rst_grad = gradation();
    rst_treat_statistics(stats_list);
  }
  return -1;
}

static void next_unit() {
  static constexpr struct {
    std::int32_t from, to;
    int label;
  } STEPS[] = {{1, 2, 180}, {2, 3, 177}, {3, 1, 179}};
  for (const auto &s : STEPS)
    if (s.from == rst_speed_mode) {
      rst_speed_mode = s.to;
      char label[DSP_MSG_TEXT_MAX];
      console_text(label, s.label);
      change_buttonlabel("rst_bt3", label);
      // Needed for more than speed: the rows form a chain, so without it unit 1 would pass through
      // 2 and 3 and end at 1 again.
      break;
    }
  rst_treat_statistics(stats_list);
}

static void rst_update_cruise(std::int32_t value) {
  rst_cruise = value;
  // Stored before the answer arrives, so that statistics reporting the same limit later leave the
  // slider alone.
  rst_cruise_kilo = rst_cruise_kilo_of(value, rst_max_cruise);
  const std::int32_t numbers[] = {rstid, rst_port, rst_cruise_kilo};
  send_job_request(SCREEN, LOG_MODULE, okurst_cruise_ptsa, "iii", numbers, nullptr, true);
}

static int on_scroll(gui_object *src, unsigned short wparam, std::intptr_t lparam) {
  const char *from = src && src->name ? src->name : "";
  const auto value = static_cast<std::int32_t>(lparam);
  if (std::strcmp(from, "rst_csb") == 0) {
    // With wparam 3 the value is only previewed in the gauge and rst_cruise keeps its old value;
    // with wparam 2 it is stored and sent.
    if (wparam == 3) {
      rescale_job();
      job_gauge(rst_mode == 1 ? rst_average : value);
    }
    // Must follow rescale_job, which can put the slider back to rst_cruise when the scale moves.
    scroll_setval("rst_csb", value);
    if (wparam == 2) rst_update_cruise(value);
    return -1;
  }
  return monitor_flow_scroll(RST, src, wparam, value, rst_speed_mode != 1 ? shown : nullptr);
}

// The drive choice opened modally on the tape in question; its chosen drive is
// sent, then freed whether or not it was sent.
static int rst_answer_button() {
  if (okurst_answer_ptsa.pending) return 0;
  // Cleared first, so that after the modal window a null rst_drvid means that no drive was chosen.
  // That case returns -1, as it is not an error.
  session_set_text(rst_drvid, nullptr);
  session_set_text(rst_tpid, DriveParam);
  const int opened_choice = open_screen("rstdrv_win", nullptr, 33);
  session_set_text(rst_tpid, nullptr);
  if (!opened_choice) {
    OKU_LOG(10, LOG_MODULE, 60, "Bad end: %s", "rstdrv_win");
    return 0;
  }
  if (!rst_drvid) return -1;
  const std::int32_t numbers[] = {rstid, rst_port, drive.question};
  const char *texts[] = {rst_drvid};
  const int sent = send_job_request(SCREEN, LOG_MODULE, okurst_answer_ptsa, "iiit", numbers, texts, true);
  session_set_text(rst_drvid, nullptr);
  return sent;
}

// Sends the abort request only if the user agrees. The window stays open and polling goes on, so
// the end of the job can still be seen.
int abort_restore(gui_object *, const char *, int, char **) {
  char question[DSP_MSG_TEXT_MAX];
  console_text(question, rst_is_verify ? 92 : 89);
  if (!gui_askok(question, "QUIT_RST")) return -1;
  const std::int32_t numbers[] = {rstid, rst_port};
  send_job_request(SCREEN, LOG_MODULE, okurst_abort_ptsa, "ii", numbers, nullptr, true);
  return -1;
}

static void on_button(gui_object *src) {
  const std::string from = src && src->name ? src->name : "";
  if (from == "rst_drvbt") {
    rst_answer_button();
  } else if (from == "rst_bt2") {
    rst_mode_button(0);
  } else if (from == "rst_bt3") {
    next_unit();
  } else if (from.size() == 8 && from.compare(0, 5, "rst_f") == 0 && from.compare(6, 2, "bt") == 0) {
    const int row = from[5] - '0';
    if (row >= 1 && row <= 5) {
      // The row on screen is turned into a flow number: with first_flow_row at 4, rst_f3bt gives
      // flow 6. It is set before the window opens because the statistics use cur_flow to find the
      // flow to show there.
      cur_flow = first_flow_row + row - 1;
      open_screen("flow_win", nullptr, 1);
    }
  }
}

// ---- answers ----

static void add_history(const char *line) {
  if (line) o3ui_addhist("rst_histo", "rsthst_histo", "rsthst_histolst", line);
}

static void take_answer(tsa *answer) {
  // Past this test the answer belongs to this function, and each way out frees it.
  if (!tsa_is_live(answer)) return;
  if (answer->argc >= 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    post_dsp_line(SCREEN, SCREEN, static_cast<const char *>(answer->argv[0]));
    tsa_free(answer);
    return;
  }
  const int status = answer_status(answer);
  const char *message =
      answer->argc > 1 && answer->types[1] == DTS_DSP_MESSAGE ? static_cast<const char *>(answer->argv[1]) : nullptr;
  // An answer is matched by transaction number with the pending request of its kind. One that
  // matches none is simply freed.
  auto is = [answer](const screen_request &k) { return k.pending && k.pending->trans_num == answer->trans_num; };
  if (is(okurst_stat_ptsa)) {
    if (status != 0) {
      // Polling stops for good with the last values shown; the status line says why.
      remove_timer(name_to_object(SCREEN, 0), POLL_TIMER);
      add_history(message);
    } else {
      freelist(stats_list);
      // The list is used long after this answer is freed below, so it must not remain part of it.
      stats_list = take_answer_list(answer, 2);
      rst_treat_statistics(stats_list);
      monitor_job_messages(RST, answer);
      // The next poll is set only now, after the answer has been dealt with, and not at all once
      // the window is no longer open.
      if (opened) add_timer(name_to_object(SCREEN, 0), POLL_TIMER, POLL_MS, 0);
    }
  } else if (is(okurst_cruise_ptsa)) {
    if (status == 0) scroll_setval("rst_csb", rst_cruise);
    add_history(message);
  } else if (is(okurst_answer_ptsa) || is(okurst_abort_ptsa)) {
    add_history(message);
  }
  tsa_free(answer);
}

// ---- the window ----

static void reset_values() {
  cur_flow = 0;
  first_flow_row = 1;
  rst_end = 150;
  rst_inc = 30;
  rst_interval = 3;
  rst_start = 0;
  rst_flow_end = 60;
  rst_flow_grad = 10;
  // The list's own values replace the defaults above where present, so the cruise top and the
  // gradation are computed only after this block.
  if (plist *l = get_list_struct("rst_mx_lst", 0)) {
    if (const char *v = list_prop(l, "END_METRIX")) rst_end = std::atoi(v);
    if (const char *v = list_prop(l, "METRIX_INC")) rst_inc = std::atoi(v);
    if (const char *v = list_prop(l, "METRIX_INTERVAL")) rst_interval = std::atoi(v);
  }
  flows = rst_size = rst_average = rst_instant = rst_cruise_kilo = 0;
  rst_cruise = rst_max_cruise = clamp32(2LL * rst_end - 10);
  rst_mode = 0;
  rst_grad = gradation();
  // Mode was just set to 0 and this call switches it, so the window opens in mode 1 with the
  // matching label and zones.
  rst_mode_button(-1);
}

static void on_init(gui_object *obj) {
  char text[DSP_MSG_TEXT_MAX];
  console_text(text, rst_is_verify ? 91 : 90);
  set_screen_title(SCREEN, text);
  i_change_screen_menu(obj, rst_is_verify ? "rst_toolbar_vrf" : "rst_toolbar");
  change_buttonlabel("rst_histo", "Status:");
  gui_razlist("rsthst_histolst");
  reset_values();
  set_zonecont("rst_zl1", global_curhost ? global_curhost : "");
  // Has to come after reset_values, whose redraw may have filled these zones from a list kept
  // since an earlier opening. The same goes for the drive counts and first below.
  for (const char *z : {"rst_zl5", "rst_zl6", "rst_zl7", "rst_zl8", "rst_sl5", "rst_fzl1"}) set_zonecont(z, " ");
  drives = shown_drive = flows_drawn = 0;
  first = false;
  monitor_drive_list(RST, nullptr, false);
  gui_razlist("rst_sel1_lst");
  draw_flows();
  rst_init_cruise();
  last_msg = 0;
}

static void close_monitor(gui_object *obj) {
  remove_timer(obj, POLL_TIMER);
  // Closing comes after the timer is removed, so no further poll is started for this window. The
  // flow meter is closed with it if a flow was followed.
  close_screen(SCREEN);
  if (cur_flow) close_screen("flow_win");
}

int rstwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                std::intptr_t lparam) {
  const bool to_me = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (to_me) on_init(obj); else handled = 0;
      break;
    case GM_AFTER_INIT:
      if (!to_me) {
        handled = 0;
        break;
      }
      add_timer(obj, POLL_TIMER, POLL_MS, 0);
      opened = true;
      can_hide_tamtam();
      focus_in_screen(obj);
      break;
    case GM_TIMER:
      if (to_me && wparam == POLL_TIMER) {
        const std::int32_t numbers[] = {rstid, rst_port, last_msg};
        send_job_request(SCREEN, LOG_MODULE, okurst_stat_ptsa, "xii", numbers, nullptr, false);
      } else {
        handled = 0;
      }
      break;
    case GM_BUTTON:
      if (wparam & 16) on_button(src); else handled = 0;
      break;
    case GM_SCROLL:
      handled = on_scroll(src, wparam, lparam);
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE: {
      screen_request *kinds[] = {&okurst_stat_ptsa, &okurst_cruise_ptsa, &okurst_answer_ptsa, &okurst_abort_ptsa};
      // Stays 0 unless one of the four kinds owns the freed record, so records of others are
      // passed on as not handled.
      handled = 0;
      for (screen_request *k : kinds)
        if (o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), k, 1)) {
          handled = -1;
          break;
        }
      break;
    }
    case GM_DSP_MESSAGE:
      // The text is handed over with the message, so it is freed here although nothing is shown.
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
      // The window manager's close stops the monitor as an abort does.
      close_monitor(obj);
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      close_screen(SCREEN);
      if (cur_flow) close_screen("flow_win");
      break;
    default:
      // Messages common to the monitors go to the shared handler, which is given a way to redraw
      // this window from the kept statistics.
      handled = monitor_shared_message(RST, obj, msg, src, dest, lparam, [] { rst_treat_statistics(stats_list); });
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int restore_init() {
  add_func("rst_stop", abort_restore);
  add_func("rst_rstwin_proc", rstwin_proc);
  add_func("rsthst_win_proc", hst_win_proc);
  return -1;
}
