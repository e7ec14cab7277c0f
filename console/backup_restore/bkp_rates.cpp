// The backup monitor's numbers: display units and their button, the display mode
// with the gauge's zone colours, the gauges' automatic scale, the cruise slider and
// its request, the flows' rows and scroll bar, and the flow meter's filling.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/monitor_share.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/o3ui_screen.h"
#include "guikit/gattr.h"
#include "guikit/gbutton.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gscroll.h"
#include "guiwidgets/gmetrix.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"

static constexpr int LOG_MODULE = 1413;
static constexpr const char *SCREEN = "bkp_bkpwin";

// speed_mode holds one of the UNITS codes, and calc_mx_values also uses the code as a factor for
// its steps, so a new code has to suit both uses.
std::int32_t speed_mode = 10, use_mbs = 0, bkp_mode = 0;
std::int32_t bkp_instant = 0, bkp_average = 0, bkp_size = 0;
std::int32_t start_metrix = 0, end_metrix = 15, grad_metrix = 5, metrix_inc = 3, metrix_interval = 3;
// bkp_cruise and max_cruise are kept in MB per minute whatever unit is shown, bkp_cruise_kilo in
// KB per second. A cruise equal to max_cruise is the slider's top, which travels as 0 and has its
// own text.
std::int32_t bkp_cruise = 0, bkp_cruise_kilo = 0, max_cruise = 0;
std::int32_t nb_flow = 0, num_flow = 1, first_for_flow = 0;
std::int32_t flow_instant = 0, flow_average = 0, flow_size = 0, flow_phy_size = 1, flow_dsk_size = 1;
std::int32_t flow_end_metrix = 15, flow_grad_metrix = 2, flow_metrix_interval = 3;

static screen_request okubkp_cruise_ptsa{"OKUBKP_CRUISE", 2, nullptr};
screen_request *bkp_cruise_request() { return &okubkp_cruise_ptsa; }
bool cruise_pending() { return okubkp_cruise_ptsa.pending != nullptr; }

// The units by code: the button's label and the unit text of a shown value.
static constexpr struct {
  std::int32_t code;
  int label, unit;
} UNITS[] = {{10, 179, 197}, {1, 180, 194}, {60, 178, 196}, {100, 177, 195}};

// Takes a rate in MB per minute. With r = 600, code 1 gives 10, code 60 gives 36000 and code 100
// gives 614400 / 60 = 10240.
std::int32_t speed_shown(std::int64_t r) {
  switch (speed_mode) {
    case 1: return clamp32(r / 60);
    case 60: return clamp32(r * 60);
    case 100: return clamp32((r << 10) / 60);
    default: return clamp32(r);
  }
}

// Inverse of speed_shown, but only as exact as integer division allows: under code 1 a rate of 659
// shows as 10 and comes back as 600.
std::int32_t shown_to_mb_min(std::int64_t v) {
  switch (speed_mode) {
    case 1: return clamp32(v * 60);
    case 100: return clamp32((v * 60) >> 10);
    case 60: return clamp32(v / 60);
    default: return clamp32(v);
  }
}

std::int32_t shown_to_kb_s(std::int64_t v) {
  switch (speed_mode) {
    case 1: return clamp32(v << 10);
    case 10: return clamp32((v << 10) / 60);
    case 60: return clamp32((v << 10) / 3600);
    default: return clamp32(v);
  }
}

void str_unit_speed(char *out, std::int32_t shown) {
  int unit = 197;
  for (const auto &u : UNITS)
    if (u.code == speed_mode) unit = u.unit;
  char number[16];
  std::snprintf(number, sizeof number, "%d", shown);
  console_text(out, unit, number);
}

void next_speed_mode() {
  switch (speed_mode) {
    case 1: speed_mode = 100; break;
    case 100: speed_mode = 60; break;
    case 60: speed_mode = 10; break;
    // From 10 the cycle passes through 1 only when use_mbs is set: 10, 1, 100, 60, 10; otherwise
    // 10, 100, 60, 10.
    default: speed_mode = use_mbs ? 1 : 100; break;
  }
  for (const auto &u : UNITS)
    if (u.code == speed_mode) {
      char label[DSP_MSG_TEXT_MAX];
      console_text(label, u.label);
      change_buttonlabel("bkp_bt3", label);
    }
}

// Moves the gauge's end to suit value: it grows once value reaches the end and shrinks only when
// value is at most half of it, so small changes do not make the scale jump.
void calc_mx_values(std::int32_t value, std::int32_t *maximum, std::int32_t increment) {
  const std::int64_t s = static_cast<std::int64_t>(increment) * speed_mode, f = 3LL * speed_mode;
  // A zero step would break the remainder and the division below, so the scale then stays as it
  // is.
  if (s <= 0) return;
  // Growing picks the next multiple of s strictly above value: increment 3 under code 10 gives s =
  // 30, and a value of 100 moves an end of 15 to 100 + 30 - 10 = 120.
  if (value >= *maximum) {
    *maximum = clamp32(value + s - value % s);
  } else if (*maximum > f && value <= *maximum / 2) {
    // Shrinking leaves headroom above value and stops at f: with s = 30, a value of 40 and an end
    // of 120 give 30 + (60 / 30) * 30 = 90.
    const std::int64_t m = s + (static_cast<std::int64_t>(value) * 3 / 2 / s) * s;
    *maximum = clamp32(m < f ? f : m);
  }
}

static std::int32_t gradation(std::int32_t maximum, std::int32_t minimum, std::int32_t interval) {
  return interval > 0 ? (maximum - minimum) / interval : 0;
}

void init_tab_values() {
  cur_flow = 0;
  flow_metrix_interval = 3;
  num_flow = 1;
  flow_end_metrix = 15;
  start_metrix = 0;
  end_metrix = 15;
  metrix_interval = 3;
  flow_grad_metrix = 2;
  metrix_inc = 3;
  if (plist *l = get_list_struct("bkp_mx_lst", 0)) {
    if (const char *v = list_prop(l, "END_METRIX")) end_metrix = std::atoi(v);
    if (const char *v = list_prop(l, "METRIX_INC")) metrix_inc = std::atoi(v);
    if (const char *v = list_prop(l, "METRIX_INTERVAL")) metrix_interval = std::atoi(v);
  }
  nb_flow = bkp_cruise_kilo = bkp_average = bkp_instant = bkp_size = 0;
  bkp_mode = 0;
  grad_metrix = gradation(end_metrix, start_metrix, metrix_interval);
  bkp_cruise = max_cruise = end_metrix * speed_mode * 2 - 10;
  use_mbs = getpref("USE_MBS") ? 1 : 0;
  // When bkp_mx_lst exists this call flips bkp_mode from 0, so the monitor starts in mode 1. It
  // also treats pstatlist again, so the scale has to be set before.
  do_mode_button(-1);
}

int do_mode_button(int flag) {
  OKU_LOG(40, LOG_MODULE, 20, "Entering");
  plist *l = get_list_struct("bkp_mx_lst", 0);
  if (!l) {
    OKU_LOG(10, LOG_MODULE, 21, "Bad end");
    return 0;
  }
  bkp_mode = bkp_mode ? 0 : 1;
  char label[DSP_MSG_TEXT_MAX];
  console_text(label, bkp_mode ? 176 : 181);
  change_buttonlabel("bkp_bt2", label);
  int green_index = 0, red_index = 0;
  if (!monitor_mode_zones(l, bkp_mode, &green_index, &red_index)) {
    OKU_LOG(10, LOG_MODULE, 22, "Bad end");
    return 0;
  }
  metrix_set_color("bkp_mx", green_index, red_index);
  if (flag) {
    grad_metrix = gradation(end_metrix, start_metrix, metrix_interval);
    treat_statistics(pstatlist);
  }
  OKU_LOG(40, LOG_MODULE, 23, "Normal end");
  return -1;
}

// Fits the slider to the current end_metrix. A nonzero flag takes value, in the shown unit, as the
// new cruise; zero keeps bkp_cruise.
void init_cruise2(int flag, std::int32_t value) {
  std::int32_t c = flag ? shown_to_mb_min(value) : bkp_cruise;
  scroll_setrange("bkp_csb", start_metrix + 1, 2 * end_metrix, 1, 10);
  const std::int32_t top = shown_to_mb_min(2LL * end_metrix - 10);
  // Tested before max_cruise is replaced, so that a cruise at the old top follows the new one.
  // Under code 10, an end_metrix going from 15 to 30 moves the top from 20 to 50, and a cruise of
  // 20 becomes 50.
  if (max_cruise == c) c = top;
  max_cruise = top;
  scroll_setval("bkp_csb", speed_shown(c));
  char text[DSP_MSG_TEXT_MAX];
  if (c == max_cruise)
    console_text(text, 193);
  else
    str_unit_speed(text, speed_shown(c));
  set_zonecont("bkp_zlcruise", text);
  bkp_cruise = c;
}

void init_cruise() { init_cruise2(0, 0); }

int update_cruise(std::int32_t value) {
  bkp_cruise = shown_to_mb_min(value);
  bkp_cruise_kilo = bkp_cruise == max_cruise ? 0 : shown_to_kb_s(value);
  const std::int32_t numbers[] = {bksid, tcp_port, bkp_cruise_kilo};
  return send_job_request(SCREEN, LOG_MODULE, okubkp_cruise_ptsa, "iii", numbers, nullptr, false);
}

void cruise_answered(int status, const char *message) {
  if (status == 0)
    scroll_setval("bkp_csb", speed_shown(bkp_cruise));
  else if (message)
    o3ui_addhist("bkp_histo", "bkphst_histo", "bkphst_histolst", message);
}

void follow_server_cruise(const char *kilo_text) {
  // While a cruise request is pending the reported figure may still be the old one, and taking it
  // would pull the slider back.
  if (!kilo_text || cruise_pending()) return;
  const std::int64_t k = std::atoll(kilo_text);
  if (k == bkp_cruise_kilo) return;
  bkp_cruise_kilo = clamp32(k);
  // The added 1 makes up for truncation, so a small nonzero limit does not become 0: k = 10 gives
  // 600 / 1024 + 1 = 1, and k = 1024 gives 61.
  bkp_cruise = k ? clamp32(k * 60 / 1024 + 1) : max_cruise;
  scroll_setval("bkp_csb", speed_shown(bkp_cruise));
}

// The gauge of the whole job, the red zone at `red` (the cruise or the average).
static void set_job_gauge(std::int32_t red) {
  metrix_setall("bkp_mx", bkp_instant, start_metrix, end_metrix, grad_metrix, bkp_size, 0, red);
}

// calc_mx_values runs first because it may move end_metrix, from which init_cruise2 derives the
// slider range and gradation the step.
void whole_job_gauge() {
  calc_mx_values(bkp_instant, &end_metrix, metrix_inc);
  init_cruise2(0, 0);
  grad_metrix = gradation(end_metrix, start_metrix, metrix_interval);
  set_job_gauge(bkp_mode == 1 ? bkp_average : bkp_cruise);
}

int do_bkp_scroll(gui_object *src, unsigned short wparam, std::intptr_t lparam) {
  const char *from = src ? src->name : "";
  const auto value = static_cast<std::int32_t>(lparam);
  if (std::strcmp(from, "bkp_csb") == 0) {
    // Code 3 only previews the position: scale, cruise text and red zone follow the slider and
    // nothing is sent. Code 2 below sends the request.
    if (wparam == 3) {
      calc_mx_values(bkp_instant, &end_metrix, metrix_inc);
      init_cruise2(2, value);
      grad_metrix = gradation(end_metrix, start_metrix, metrix_interval);
      set_job_gauge(bkp_mode == 1 ? bkp_average : value);
    }
    // Puts the slider back on the user's own value, which init_cruise2 may have rounded: under
    // code 100, 100 becomes 6000 >> 10 = 5 and shows as 5120 / 60 = 85.
    scroll_setval("bkp_csb", value);
    if (wparam == 2) update_cruise(value);
    return -1;
  }
  return monitor_flow_scroll(bkp_monitor, src, wparam, value, speed_mode != 10 ? speed_shown : nullptr);
}

// ---- flows ----

const char *flow_message_text(const char *line) {
  if (!line) return "";
  const char *p = line;
  // Each pass drops one word and one blank, so two blanks in a row count as an empty word. "1 2 3
  // 4 Tape ready" yields "Tape ready"; a line with fewer words yields an empty string.
  for (int field = 0; field < 4 && *p; ++field) {
    while (*p && *p != ' ') ++p;
    if (*p == ' ') ++p;
  }
  if (*p == ' ') ++p;
  return p;
}

// out needs room for 32 bytes. The ratio is taken in thousandths and cut to one decimal, not
// rounded: 1999 over 1000 prints as 1.9.
void compression_ratio(char *out, std::int64_t dsk, std::int64_t phy) {
  if (dsk == 0) dsk = 1;
  if (phy == 0) phy = 1;
  const std::int64_t r = dsk * 1000 / phy;
  std::snprintf(out, 32, "%d.%d", clamp32(r / 1000), clamp32((r % 1000) / 100));
}

static const char *or_text(const char *v, const char *fallback) { return v ? v : fallback; }

// The flow meter window for the flow element (cur_flow's).
static void fill_flow_window(plist_elem *flow, const char *drive, const char *instant) {
  set_zonecont("flow_slot", drive);
  // A size missing from the element leaves the previous figure in place, whereas a missing average
  // counts as 0.
  if (const char *v = elem_prop(flow, StatProp[bkp_mode][8])) flow_size = clamp32(std::atoll(v));
  if (const char *v = elem_prop(flow, "FLOW_PHY_SIZ")) flow_phy_size = clamp32(std::atoll(v));
  if (const char *v = elem_prop(flow, "FLOW_DSK_SIZ")) flow_dsk_size = clamp32(std::atoll(v));
  if (flow_phy_size == 0) flow_phy_size = 1;
  if (flow_dsk_size == 0) flow_dsk_size = 1;
  char text[DSP_MSG_TEXT_MAX];
  compression_ratio(text, flow_dsk_size, flow_phy_size);
  set_zonecont("flow_compress", text);
  flow_instant = speed_shown(std::strtoull(instant, nullptr, 10) & 0xffffffffu);
  str_unit_speed(text, flow_instant);
  set_zonecont("flow_instant", text);
  const char *avg = elem_prop(flow, StatProp[bkp_mode][7]);
  flow_average = speed_shown(avg ? std::strtoull(avg, nullptr, 10) & 0xffffffffu : 0);
  str_unit_speed(text, flow_average);
  set_zonecont("flow_average", text);
  set_zonecont("flow_info", or_text(elem_prop(flow, "FLOW_INFO"), ""));
  set_zonecont("flow_message", flow_message_text(elem_prop(flow, "FLOW_MSG")));
  if (const char *name = elem_prop(flow, "FLOW_NAME"))
    std::snprintf(text, sizeof text, "Flow: %s", name);
  else
    std::snprintf(text, sizeof text, "Flow: %d", cur_flow);
  set_screen_title("flow_win", text);
  calc_mx_values(flow_instant, &flow_end_metrix, metrix_inc);
  flow_grad_metrix = flow_metrix_interval > 0 ? flow_end_metrix / flow_metrix_interval : 0;
  metrix_setall("flow_mx", flow_instant, 0, flow_end_metrix, flow_grad_metrix, flow_size, 0, flow_average);
}

int treat_flows(plist *stats) {
  plist_elem *followed = nullptr;
  if (!monitor_flow_rows(bkp_monitor, stats, bkp_mode, cur_flow, &followed)) return 0;
  if (followed)
    fill_flow_window(followed, or_text(elem_prop(followed, "FLOW_DRV_NUM"), "0"),
                     or_text(elem_prop(followed, StatProp[bkp_mode][6]), "0"));
  return -1;
}

int update_disp_flow() { return monitor_draw_flows(bkp_monitor, speed_mode != 10 ? speed_shown : nullptr); }

void follow_flow_row(int row) {
  // num_flow is the flow in the first row and rows count from 1: num_flow 4 and row 2 give flow 5.
  cur_flow = num_flow + row - 1;
  open_screen("flow_win", nullptr, 1);
}
