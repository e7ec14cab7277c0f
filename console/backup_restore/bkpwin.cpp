// The backup monitor's window: its requests (the job's state once a second, its
// pool, drive pack and savepack, the answer, the abort), the statistics shown, the
// drive list and the drives' questions.
#include "console/backup_restore/bkpwin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/bkpop.h"
#include "console/backup_restore/monitor_share.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/ginf_dial.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gmetrix.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1413;
static constexpr const char *SCREEN = "bkp_bkpwin";
static constexpr int POLL_TIMER = 1;
// The next poll is set when an answer has been shown in take_stat, so a slow server stretches the
// interval beyond this second.
static constexpr int POLL_MS = 1000;

plist *pstatlist = nullptr, *asklist = nullptr;
std::int32_t nb_drive = 0, num_drive = 0, last_message = 0;
drive_value DriveValue = {};
std::int32_t plid = 0, dkid = 0, skid = 0;
static bool opened = false;
// Gives the shared monitor code the addresses of this window's variables, so the drive list, the
// drive questions and the job messages work on the same state as the functions below. The
// initializers follow the member order of monitor_state, so a swapped pair of same-typed addresses
// would compile and mix up the figures.
const monitor_state bkp_monitor{"bkp",    LOG_MODULE, &asklist,        &nb_drive,  &num_drive, &last_message,
                                &nb_flow, &num_flow,  &first_for_flow, &pstatlist, &opened};

// The cruise slot is kept outside KINDS, so take_answer and request_freed each ask for it
// separately.
screen_request *bkp_cruise_request();

// The request slots, one pending request of each kind.
static screen_request okubkp_stat_ptsa{"OKUBKP_STAT", 2, nullptr};
static screen_request okubkp_answer_ptsa{"OKUBKP_ANSWER", 2, nullptr};
static screen_request okubkp_abort_ptsa{"OKUBKP_ABORT", 2, nullptr};
static screen_request bk_one_ptsa{"BKP_ONE_ACTIVE", 2, nullptr};
static screen_request pl_one_ptsa{"PL_LIST_ONE", 2, nullptr};
static screen_request dk_one_ptsa{"DK_LIST_ONE", 2, nullptr};
static screen_request sk_one_ptsa{"SK_LIST_ONE", 2, nullptr};

// request_freed walks this table to find the slot a returned record belongs to; a new slot of this
// window has to be entered here too.
static screen_request *const KINDS[] = {&okubkp_stat_ptsa, &okubkp_answer_ptsa, &okubkp_abort_ptsa, &bk_one_ptsa,
                                        &pl_one_ptsa,      &dk_one_ptsa,        &sk_one_ptsa};

// The numbers go in the order of the format's letters. last_message travels with each poll;
// on_init sets it back to 0 when the window opens.
static int send_stat() {
  const std::int32_t numbers[] = {bksid, tcp_port, last_message};
  return send_job_request(SCREEN, LOG_MODULE, okubkp_stat_ptsa, "xii", numbers, nullptr, false);
}

// The format must take a 64-bit integer (%lld or %llu), since the value is passed as one. 32 bytes
// hold the longest such number, 20 characters with its sign.
static void set_number_zone(const char *zone, const char *format, std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  set_zonecont(zone, text);
}

static void show_drive_button(bool asks) { monitor_drive_button(bkp_monitor, asks); }

// ---- drives ----

int init_drives(plist *stats) { return monitor_drive_list(bkp_monitor, stats, true); }

void check_drv_ask(plist *stats) { monitor_drive_questions(bkp_monitor, stats); }

// ---- statistics ----

// A rate or size of the statistics, read unsigned, in the display unit.
static std::int32_t whole_job_value(plist *stats, int index, bool convert) {
  // The property read depends on the display mode: indexes 0 to 2 are the whole job's average,
  // instant and size, and show_drive reads 3 to 5 for a single drive.
  const char *v = list_prop(stats, StatProp[bkp_mode][index]);
  // A missing property counts as 0. The result is later kept in 32 signed bits, so an unconverted
  // 3000000000 comes back as -1294967296 and has to be cast to unsigned again before it is
  // printed.
  const std::uint32_t raw = v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : 0;
  return convert ? speed_shown(raw) : static_cast<std::int32_t>(raw);
}

// Shows the drive num_drive in the zones and on the gauge that otherwise carry the whole job's
// figures. When the list has no such drive, the zones keep what they showed before.
static void show_drive(plist *stats) {
  char num[16];
  std::snprintf(num, sizeof num, "%d", num_drive);
  plist_elem *d = find_numbered(stats, "DRV_NUM", num_drive);
  if (!d) {
    OKU_LOG(10, LOG_MODULE, 40, "Can't find info for drive %s", num);
    return;
  }
  char text[DSP_MSG_TEXT_MAX];
  // A pending question takes the text zone over from the drive's own information and brings up the
  // answer button. Its number is kept in DriveValue for do_answer_button, and 0 stands for no
  // question.
  if (const char *ask = elem_prop(d, "DRV_ASK")) {
    console_text(text, 184);
    set_zonecont("bkp_zl7", text);
    DriveValue.question = std::atoi(ask);
    show_drive_button(true);
  } else {
    if (const char *info = elem_prop(d, "DRV_INFO")) set_zonecont("bkp_zl7", info);
    DriveValue.question = 0;
    show_drive_button(false);
  }
  const char *ins = elem_prop(d, StatProp[bkp_mode][3]);
  DriveValue.instant = speed_shown(ins ? std::atoi(ins) : 0);
  set_number_zone("bkp_zl5", "%lld", DriveValue.instant);
  DriveValue.minimum = 0;
  calc_mx_values(DriveValue.instant, &DriveValue.maximum, metrix_inc);
  // The interval is tested first because a zero would divide by zero. A maximum of 600 with an
  // interval of 60 gives a step of 10; without an interval the step is 0.
  DriveValue.step = metrix_interval > 0 ? (DriveValue.maximum - DriveValue.minimum) / metrix_interval : 0;
  const char *avg = elem_prop(d, StatProp[bkp_mode][4]);
  // The mask keeps the low 32 bits where unsigned long is wider, and speed_shown takes 64 bits, so
  // an average above 2147483647 enters the conversion as a positive number.
  DriveValue.average = speed_shown(avg ? std::strtoul(avg, nullptr, 10) & 0xffffffffu : 0);
  set_number_zone("bkp_zl6", "%lld", DriveValue.average);
  const char *size = elem_prop(d, StatProp[bkp_mode][5]);
  DriveValue.size = size ? std::atoi(size) : 0;
  metrix_setall("bkp_mx", DriveValue.instant, DriveValue.minimum, DriveValue.maximum, DriveValue.step,
                DriveValue.size, 0, DriveValue.average);
  init_cruise();
}

// Works from the general figures to the particular ones: counts, cruise and time, then the drives'
// questions, then either the whole job or one drive, and last the flows. A property missing from
// the list leaves its zone as it was, while missing rates and sizes count as 0.
int treat_statistics(plist *stats) {
  OKU_LOG(40, LOG_MODULE, 41, "Entering");
  if (stats) {
    char text[DSP_MSG_TEXT_MAX];
    if (const char *v = list_prop(stats, "NB_DRV")) {
      nb_drive = std::atoi(v);
      console_text(text, 191, v);
      set_zonecont("bkp_sl5", text);
    }
    if (const char *v = list_prop(stats, "NB_FLOW")) {
      nb_flow = std::atoi(v);
      set_zonecont("bkp_fzl1", v);
    }
    follow_server_cruise(list_prop(stats, "BK_CRUISE"));
    if (const char *v = list_prop(stats, "BK_TIME")) {
      const long t = std::atol(v);
      // 3725 seconds are shown as 01h02'05''. The hours are not wrapped into days, so 90000
      // seconds give 25h00'00''.
      std::snprintf(text, sizeof text, "%02ldh%02ld'%02ld''", t / 3600, (t % 3600) / 60, t % 60);
      set_zonecont("bkp_zl8", text);
      init_drives(stats);
    }
    // Must come before num_drive is tested below: a new question can switch the drive shown, and
    // this same pass then draws that drive.
    check_drv_ask(stats);
    const char *raw_instant = list_prop(stats, StatProp[bkp_mode][1]);
    // The test is on the raw figure, before speed_shown converts it: 480 leaves use_mbs alone, 481
    // sets it. Nothing in this function sets it back to 0 when the rate drops.
    if (raw_instant && std::strtoul(raw_instant, nullptr, 10) > 480) use_mbs = 1;
    bkp_average = whole_job_value(stats, 0, true);
    bkp_instant = whole_job_value(stats, 1, true);
    bkp_size = whole_job_value(stats, 2, false);
    // Drive 0 stands for the whole job.
    if (num_drive == 0) {
      // The cast back to unsigned undoes the signed storage, so a large value does not reach the
      // 64-bit format as a negative one.
      set_number_zone("bkp_zl6", "%llu", static_cast<std::uint32_t>(bkp_average));
      set_number_zone("bkp_zl5", "%llu", static_cast<std::uint32_t>(bkp_instant));
      show_drive_button(false);
      if (const char *files = list_prop(stats, "BK_NB_FILE")) {
        console_text(text, 192, files);
        set_zonecont("bkp_zl7", text);
      }
      whole_job_gauge();
    } else {
      show_drive(stats);
    }
    if (!treat_flows(stats)) {
      OKU_LOG(10, LOG_MODULE, 42, "Bad end");
      return 0;
    }
  }
  // Reached with a null list as well, which is how the flow rows are redrawn without new
  // statistics.
  if (!update_disp_flow()) return 0;
  OKU_LOG(40, LOG_MODULE, 43, "Normal end");
  return -1;
}

// ---- actions ----

int abort_backup(gui_object *, const char *, int, char **) {
  char question[DSP_MSG_TEXT_MAX];
  console_text(question, 27);
  // A refusal returns before anything is sent, and the job goes on.
  if (!gui_askok(question, "QUIT_BKP")) return -1;
  const std::int32_t numbers[] = {bksid, tcp_port};
  // The window stays open after this. The server's reply comes through take_answer, where a bad
  // status adds its message to the history.
  send_job_request(SCREEN, LOG_MODULE, okubkp_abort_ptsa, "ii", numbers, nullptr, true);
  return -1;
}

int do_answer_button() {
  // The question number is the one show_drive stored for the drive on display, so the answer goes
  // to the question the user sees.
  const std::int32_t numbers[] = {bksid, tcp_port, DriveValue.question};
  return send_job_request(SCREEN, LOG_MODULE, okubkp_answer_ptsa, "iii", numbers, nullptr, false);
}

// ---- answers ----

static const char *answer_message(tsa *answer) {
  // The type is checked before the cast, since argument 1 need not be a message. Null means there
  // is no text, and add_history skips it.
  return answer->argc > 1 && answer->types[1] == DTS_DSP_MESSAGE ? static_cast<const char *>(answer->argv[1]) : nullptr;
}

static void add_history(const char *line) {
  if (line) o3ui_addhist("bkp_histo", "bkphst_histo", "bkphst_histolst", line);
}

static void take_stat(tsa *answer, int status) {
  if (status != 0) {
    OKU_LOG(10, LOG_MODULE, 50, "Freeing okubkp_stat_ptsa on bad result: %d", status);
    // A bad status ends the polling: the timer is removed here and not set again below.
    remove_timer(name_to_object(SCREEN, 0), POLL_TIMER);
    // The last values stay; the status line tells why they no longer move (the job
    // has ended, or the server cannot be reached).
    add_history(answer_message(answer));
    return;
  }
  // The previous list is freed just before it is replaced. The new one stays in pstatlist until
  // the next good answer, because bkpwin_proc redraws from it between two polls.
  freelist(pstatlist);
  pstatlist = take_answer_list(answer, 2);
  treat_statistics(pstatlist);
  if (const char *type = list_prop(pstatlist, "TYPE")) set_alive_item(alive_item_of(type));
  monitor_job_messages(bkp_monitor, answer);
  // The next poll is set after this answer has been treated, and only while the window counts as
  // opened.
  if (opened) add_timer(name_to_object(SCREEN, 0), POLL_TIMER, POLL_MS, 0);
}

// BKP_ONE_ACTIVE accepted: the pool, drive pack and savepack asked by their ids.
static void take_one_active(tsa *answer) {
  plist *l = answer->argc > 2 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr;
  // Ties each property of the active job to the variable that keeps its id and to the request that
  // asks for its name. take_answer later puts the three names into their zones.
  const struct {
    const char *prop;
    std::int32_t *id;
    screen_request *kind;
  } ids[] = {{"PLID", &plid, &pl_one_ptsa}, {"DKID", &dkid, &dk_one_ptsa}, {"SKID", &skid, &sk_one_ptsa}};
  for (const auto &i : ids) {
    const char *v = list_prop(l, i.prop);
    if (!v) continue;
    unsigned id = 0;
    // The ids come as hexadecimal text: "1f" is stored as 31. Text that is not hexadecimal leaves
    // 0.
    std::sscanf(v, "%x", &id);
    *i.id = static_cast<std::int32_t>(id);
    // The new id is already stored at this point; a request still pending for this kind merely
    // means its name is not asked a second time.
    if (i.kind->pending) continue;
    // When one request cannot be sent, the remaining ones are not tried.
    if (!send_job_request(SCREEN, LOG_MODULE, *i.kind, "i", i.id, nullptr, true)) break;
  }
}

// Sorts an answer by comparing its transaction number with the pending request of each slot, so an
// answer that matches no slot has no effect on the window. A live answer is freed here on both
// ways out, and the functions called from here must not free it.
static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  // An answer with a display message in argument 0 is a progress line: it is posted to the message
  // line, and its status is not examined.
  if (answer->argc >= 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    post_dsp_line(SCREEN, SCREEN, static_cast<const char *>(answer->argv[0]));
    tsa_free(answer);
    return;
  }
  const int status = answer_status(answer);
  // The pending pointer is tested first because a slot is empty when no request of its kind is
  // out.
  auto is = [answer](const screen_request &k) { return k.pending && k.pending->trans_num == answer->trans_num; };
  if (is(bk_one_ptsa)) {
    if (status == 0) take_one_active(answer);
  } else if (is(pl_one_ptsa) || is(dk_one_ptsa) || is(sk_one_ptsa)) {
    const char *zone = is(pl_one_ptsa) ? "bkp_zl4" : is(dk_one_ptsa) ? "bkp_zl3" : "bkp_zl2";
    plist *l = answer->argc > 2 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr;
    // An unnamed or failed lookup leaves the blank that on_init put into the zone.
    if (status == 0 && list_prop(l, "NAME")) set_zonecont(zone, list_prop(l, "NAME"));
  } else if (is(okubkp_stat_ptsa)) {
    take_stat(answer, status);
  } else if (is(*bkp_cruise_request())) {
    cruise_answered(status, answer_message(answer));
  } else if (is(okubkp_answer_ptsa) || is(okubkp_abort_ptsa) || is_companion_answer(answer)) {
    if (status != 0) add_history(answer_message(answer));
  }
  tsa_free(answer);
}

// Offers the record to this window's slots, then to the cruise slot, then to the companion
// windows, and stops at the first that owns it. The 0 for an unknown record becomes the
// procedure's own answer to GM_TSA_FREE.
static int request_freed(tsa *record) {
  for (screen_request *k : KINDS)
    if (o3ui_request_freed(SCREEN, record, k, 1)) return -1;
  if (o3ui_request_freed(SCREEN, record, bkp_cruise_request(), 1)) return -1;
  return companion_request_freed(record);
}

// ---- the window ----

static void close_companions() {
  // The flow window is closed on the strength of cur_flow, while the other two are checked for
  // existing and being shown, since either may not have been opened.
  if (cur_flow) close_screen("flow_win");
  for (const char *s : {"bkpop_win", "bkpspk_win"})
    if (name_to_object(s, 0) && is_shown(s)) close_screen(s);
}

// Brings the window and its state back to an empty monitor, so a second backup does not start with
// the drive, flow or message position of the one followed before. The counters are zeroed before
// the lists and flow rows are redrawn from them.
static void on_init(gui_object *obj) {
  gui_razlist("bkphst_histolst");
  init_tab_values();
  set_zonecont("bkp_zl1", global_curhost ? global_curhost : "");
  for (const char *z : {"bkp_zl2", "bkp_zl3", "bkp_zl4", "bkp_zl5", "bkp_zl6", "bkp_zl7", "bkp_zl8", "bkp_sl5", "bkp_fzl1"})
    set_zonecont(z, " ");
  nb_drive = num_drive = first_for_flow = 0;
  init_drives(nullptr);
  gui_razlist("bkp_sel1_lst");
  update_disp_flow();
  init_cruise();
  last_message = 0;
  focus_in_screen(obj);
}

static void on_button(gui_object *src) {
  // A source without a name becomes an empty string, which matches none of the buttons.
  const std::string from = src && src->name ? src->name : "";
  if (from == "bkp_drvbt") {
    do_answer_button();
  } else if (from == "bkp_bt2") {
    do_mode_button(0);
  } else if (from == "bkp_bt3") {
    next_speed_mode();
  } else if (from.size() == 8 && from.compare(0, 5, "bkp_f") == 0 && from.compare(6, 2, "bt") == 0) {
    // The row is the digit at index 5: "bkp_f3bt" gives row 3, whereas "bkp_f7bt" fits the pattern
    // but is dropped by the range test.
    const int row = from[5] - '0';
    if (row >= 1 && row <= 5) follow_flow_row(row);
  }
}

// handled starts at -1, taken care of, and a branch sets 0 for a message it does not accept. Both
// go through monitor_return at the end.
int bkpwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                std::intptr_t lparam) {
  const bool to_me = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (to_me) on_init(obj); else handled = 0;
      break;
    case GM_AFTER_INIT: {
      const std::int32_t numbers[] = {bksid};
      // The polling starts only when the job's identity could be asked. If that request is pending
      // or cannot be sent, the message is answered with 0, without a timer and without opened
      // being set.
      if (bk_one_ptsa.pending || !send_job_request(SCREEN, LOG_MODULE, bk_one_ptsa, "i", numbers, nullptr, true)) {
        handled = 0;
        break;
      }
      add_timer(obj, POLL_TIMER, POLL_MS, 0);
      opened = true;
      can_hide_tamtam();
      break;
    }
    case GM_TIMER:
      if (to_me && wparam == POLL_TIMER) send_stat(); else handled = 0;
      break;
    case GM_BUTTON:
      if (wparam & 16) on_button(src); else handled = 0;
      break;
    case GM_SCROLL:
      handled = do_bkp_scroll(src, wparam, lparam);
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = request_freed(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_DSP_MESSAGE:
      // The text is not displayed here, but it arrives owned by the receiver and has to be freed.
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
      // The timer goes first, while its window still exists.
      remove_timer(obj, POLL_TIMER);
      close_screen(SCREEN);
      close_companions();
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      close_screen(SCREEN);
      close_companions();
      break;
    default:
      // What is left goes to the code shared by the monitors. The callback lets it redraw from the
      // last statistics kept in pstatlist, without a new request to the server.
      handled = monitor_shared_message(bkp_monitor, obj, msg, src, dest, lparam, [] { treat_statistics(pstatlist); });
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// Makes the procedures and the abort action known by name, and brings in the companion windows and
// the job launcher through their own init functions.
int bkp_init() {
  add_func("bkp_stop", abort_backup);
  add_func("bkp_bkpwin_proc", bkpwin_proc);
  add_func("bkphst_win_proc", hst_win_proc);
  bkpop_init();
  runjob_init();
  return -1;
}
