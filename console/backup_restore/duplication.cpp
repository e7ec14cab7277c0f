/*
 * Starts a tape duplication from one screen and follows it on another. launch_dup turns the start
 * screen's zones into a property list and posts DUP_DUPLICATE; a final answer with status 0 closes
 * that screen and leaves the job's id and port in dupid and dup_port, which the monitor's requests
 * then carry. The monitor runs on a timer: a tick sends a statistics request, and a good answer
 * refreshes the zones, progress bar and dial, handles the job's messages and sets the timer again
 * while the window is open. Each screen_request tracks its pending request, and answers are
 * matched to it by transaction number.
 */
#include "console/backup_restore/duplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/monitor_share.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/stbkp.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/ginf_dial.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gprogressbar.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guiwidgets/gmetrix.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1444;
static constexpr const char *START = "dupstart_win";
static constexpr const char *MONITOR = "dup_win";
static constexpr int POLL_TIMER = 1;
static constexpr int POLL_MS = 1000;
static constexpr int CHECK_ON = 1, CHECK_OFF = 2;

// ---- the start screen ----

static screen_request dup_ptsa{"DUP_DUPLICATE", 3, nullptr};

static const char *const LIBRARY_OBJECTS[] = {"dupstart_lib", "dupstart_slot_lab", "dupstart_slot"};

static void show_library(bool on) {
  for (const char *name : LIBRARY_OBJECTS) on ? show(name) : hide(name);
}

static void add_history(const char *line) {
  o3ui_addhist("dupstart_histo", "dupstarthst_histo", "dupstarthst_histolst", line);
}

// Returns -1 when the request is posted or one is already pending, 0 when the list or the request
// cannot be made.
int launch_dup() {
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  if (dup_ptsa.pending) {
    OKU_LOG(40, LOG_MODULE, 2, "%s", "DUP_DUPLICATE already running");
    bell(name_to_object(START, 0));
    return -1;
  }
  plist *desc = newlist();
  if (!desc) {
    std::fputs("Not enough memory to allocate a list head\n", stderr);
    OKU_LOG(10, LOG_MODULE, 3, "Bad end");
    return 0;
  }
  // Decides whether DST_LIBID and DST_SLOT are sent: text left in the library zones is ignored
  // while the box is off.
  const bool library = get_state("dupstart_use_lib") == CHECK_ON;
  const struct {
    const char *zone;
    const char *prop;
    bool wanted;
  } zones[] = {{"dupstart_src_tape", "SRC_TPID", true},
               {"dupstart_src_drive", "SRC_DRVID", true},
               {"dupstart_dst_drive", "DST_DRVID", true},
               {"dupstart_lib", "DST_LIBID", library},
               {"dupstart_slot", "DST_SLOT", library}};
  // The list takes its properties at its head: they go in from the last.
  if (get_state("dupstart_force") == CHECK_ON) xlmodprop(desc, "FORCE", "1");
  // Empty zones add no property. With FORCE on and the library off, the finished list reads
  // SRC_TPID, SRC_DRVID, DST_DRVID, FORCE.
  for (auto z = std::rbegin(zones); z != std::rend(zones); ++z)
    if (const char *text = get_zonecont(z->zone); z->wanted && text && *text) xlmodprop(desc, z->prop, text);
  tsa *request = acx_new_trans(global_curhost, "OKUDUP", "DUP_DUPLICATE", 3, 1);
  if (!request) {
    post_dsp_text(START, START, 'E', LOG_MODULE, 10, "DUP_DUPLICATE", acx_errmsg(acx_errno, nlp_errno));
    // The list is not yet attached to a request, so it has to be freed here.
    freelist(desc);
    OKU_LOG(10, LOG_MODULE, 4, "Bad end");
    return 0;
  }
  request->argv[0] = desc;
  request->types[0] = DTS_LIST;
  o3ui_post_request(START, dup_ptsa, request);
  OKU_LOG(40, LOG_MODULE, 5, "Normal end");
  return -1;
}

// Expects the job id as hexadecimal text in the third argument and the port as a number in the
// fourth: "1f" gives dupid 31. An answer of another shape starts no monitor. Both globals are set
// before start_dup, since the monitor's polls read them.
void duplication_is_started(tsa *answer) {
  if (!answer || answer->argc < 4 || answer->types[2] != DTS_ASCIIZ || answer->types[3] != DTS_INT4) return;
  unsigned id = 0;
  std::sscanf(static_cast<const char *>(answer->argv[2]), "%x", &id);
  dupid = static_cast<std::int32_t>(id);
  dup_port = *static_cast<const std::int32_t *>(answer->argv[3]);
  start_dup();
}

// A cache's list: copied into the screen's list, its first value into the zones
// while the screen is shown.
static void take_cached(int kind, plist *list) {
  static const struct {
    int kind;
    const char *gui_list;
    const char *key;
    const char *zones[2];
  } CACHED[] = {{9, "dupstart_tape_lst", "TPID", {"dupstart_src_tape", nullptr}},
                {7, "dupstart_drive_lst", "DRVID", {"dupstart_src_drive", "dupstart_dst_drive"}},
                {2, "dupstart_lib_lst", "LIBID", {"dupstart_lib", nullptr}}};
  // The kind picks the row: 9 fills the tape list, 7 the drive list, which serves both the source
  // and the destination zone, and 2 the library list. Other kinds are ignored.
  for (const auto &c : CACHED) {
    if (c.kind != kind) continue;
    plist *shown = get_list_struct(c.gui_list, 0);
    if (!shown) return;
    plist *copy = newlist();
    // The received list is left alone and a copy handed to the screen. With no list or a failed
    // copy the shown list is emptied, so that no outdated entries stay on offer.
    if (copy && list && o3ui_copy_list(list, copy)) {
      set_listcont(c.gui_list, copy);
    } else {
      if (copy) freelist(copy);
      razlist(shown);
    }
    if (kind == 2) {
      // The library option can be used only while there is a library to choose. The list is looked
      // up again because set_listcont may have replaced the one in `shown`.
      if (xnbrnodes(get_list_struct(c.gui_list, 0)) > 0) sensitive("dupstart_use_lib"); else insensitive("dupstart_use_lib");
    }
    if (is_shown(START))
      for (const char *zone : c.zones)
        if (zone) set_first_value(zone, c.gui_list, c.key);
    return;
  }
}

// Handles two kinds of answer: a lone message, which goes to the history, and a reply with a
// status that may carry a message as its second argument. A live answer is freed at the end, after
// its texts and numbers have been used.
static void take_start_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    add_history(static_cast<const char *>(answer->argv[0]));
  } else {
    if (answer->argc > 1 && answer->types[1] == DTS_DSP_MESSAGE) add_history(static_cast<const char *>(answer->argv[1]));
    // Only the last answer to the pending request, with status 0, moves on to the monitor. After a
    // failure the start screen stays open with the message in its history, ready for another try.
    if (dup_ptsa.pending && answer->trans_num == dup_ptsa.pending->trans_num && answer->last &&
        answer_status(answer) == 0) {
      close_screen(START);
      duplication_is_started(answer);
    }
  }
  tsa_free(answer);
}

int dupstart_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      std::intptr_t lparam) {
  const bool self = dest == obj;
  const char *from = src ? src->name : "";
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) {
        handled = 0;
        break;
      }
      // The box is switched off and the library objects hidden together, so the screen opens with
      // the two in agreement.
      set_state("dupstart_use_lib", CHECK_OFF);
      set_state("dupstart_force", CHECK_OFF);
      show_library(false);
      // Asks the three caches for their contents; lists arrive as GM_INFO_MASTER, later changes as
      // GM_MASTER_HAS_CHANGED, and both go through take_cached.
      for (const char *cache : {"buffer_tape", "buffer_drive", "buffer_device"})
        upost_msg(GM_GET_MASTER, START, cache, 0, 0);
      gui_razlist("dupstarthst_histolst");
      set_label("dupstart_histo", "");
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      take_cached(wparam, reinterpret_cast<plist *>(lparam));
      break;
    case GM_STATE_MODIFIED:
      if (std::strcmp(from, "dupstart_use_lib") == 0) show_library(wparam == CHECK_ON); else handled = 0;
      break;
    case GM_ZONE_VERIFY:
      if (std::strcmp(from, "dupstart_slot") == 0 && !o3_valid_zone_content(get_zonecont(from))) zone_is_notok(from);
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      launch_dup();
      break;
    case GM_ABORT:
      // While the request is pending, abort_trans puts the question first; if it returns false,
      // the abort is called off and the screen stays open.
      if (dup_ptsa.pending) {
        char question[DSP_MSG_TEXT_MAX];
        console_text(question, 159);
        if (!abort_trans(START, dup_ptsa.pending, question)) {
          cancel_abort_procedure();
          break;
        }
      }
      close_screen(START);
      break;
    case GM_DSP_MESSAGE:
      // Only a message addressed to the window itself is taken; its text is then freed here, after
      // it has gone into the history.
      if (!self) {
        handled = 0;
        break;
      }
      add_history(reinterpret_cast<const char *>(lparam));
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_TSA_INFO:
      take_start_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = o3ui_request_freed(START, reinterpret_cast<tsa *>(lparam), &dup_ptsa, 1);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// ---- the monitor ----

static std::int32_t last_message = 0;
// The dial's scale. The end moves by metrix_inc as the rate changes, and metrix_interval is the
// number of parts the scale is divided into: 0 to 150 in 3 parts gives steps of 50.
static std::uint32_t start_metrix = 0, end_metrix = 150, metrix_inc = 30, metrix_interval = 3;
// True from GM_AFTER_INIT to GM_CLOSE. A statistics answer that arrives after closing must not set
// the timer again.
static bool opened = false;
static screen_request okudup_stat_ptsa{"OKUBKP_STAT", 2, nullptr};
static screen_request okudup_abort_ptsa{"OKUBKP_ABORT", 2, nullptr};
// Only its history is shared with the other monitors: one flow, no drives.
static const monitor_state dup_monitor = {"dup",   LOG_MODULE, nullptr, nullptr, nullptr, &last_message,
                                          nullptr, nullptr,    nullptr, nullptr, &opened};

// The defaults are restored first because dup_scale changed end_metrix during an earlier
// duplication; properties present in dup_mx_lst then replace them.
static void init_tab_values() {
  start_metrix = 0;
  end_metrix = 150;
  metrix_interval = 3;
  metrix_inc = 30;
  if (plist *l = get_list_struct("dup_mx_lst", 0)) {
    if (const char *v = list_prop(l, "END_METRIX")) end_metrix = std::strtoul(v, nullptr, 10);
    if (const char *v = list_prop(l, "METRIX_INC")) metrix_inc = std::strtoul(v, nullptr, 10);
    if (const char *v = list_prop(l, "METRIX_INTERVAL")) metrix_interval = std::strtoul(v, nullptr, 10);
  }
}

// Stays within 0 and 1: a total of 0 gives 0 without dividing, and a size past the total gives 1.
// For example, 50 of 200 gives 0.25.
float dup_fraction(std::uint32_t size, std::uint32_t total) {
  if (total == 0) return 0.0f;
  if (size >= total) return 1.0f;
  return static_cast<float>(size) / static_cast<float>(total);
}

// Returns the next end of the dial's scale. With end 150 and increment 30, an instant rate of 160
// gives 30 + 5 * 30 = 180, the next multiple above the rate.
std::uint32_t dup_scale(std::uint32_t end, std::uint32_t increment, std::uint32_t instant, std::uint32_t average) {
  if (increment == 0) return end;
  if (instant >= end) return increment + (instant / increment) * increment;
  // Shrinks by one increment at a time, and only when both rates leave room: from 150, instant 70
  // and average 80 give 120, as 70 <= 75 and 80 + 60 <= 150. The average test also keeps end -
  // increment from going below zero, and the result is never under 30.
  if (end > 30 && instant <= end / 2 && average + 2 * increment <= end) return end - increment < 30 ? 30 : end - increment;
  return end;
}

// Missing text, or text that does not start with a number, gives 0.
static std::uint32_t unsigned_of(const char *text) {
  unsigned v = 0;
  if (text) std::sscanf(text, "%u", &v);
  return v;
}

// Shows the figures of flow 1. Returns 0 and leaves the screen as it was when there is no flow or
// flow 1 is not in the list.
int dup_treat_statistics(plist *stats) {
  OKU_LOG(40, LOG_MODULE, 20, "Entering");
  const char *flows = list_prop(stats, "NB_FLOW");
  if (!flows || std::atoi(flows) <= 0) {
    OKU_LOG(40, LOG_MODULE, 21, "No flow");
    return 0;
  }
  plist_elem *flow = nullptr;
  for (plist_elem *e = stats->elems; e && !plist_is_end_marker(e) && !flow; e = e->next)
    if (const char *n = elem_prop(e, "FLOW_NUM"); n && std::strcmp(n, "1") == 0) flow = e;
  if (!flow) {
    OKU_LOG(10, LOG_MODULE, 22, "Bad end: %s", "Couldn't find flow 1");
    return 0;
  }
  const char *info = elem_prop(flow, "FLOW_INFO");
  const char *instant_text = elem_prop(flow, "FLOW_PHY_INS");
  const char *average_text = elem_prop(flow, "FLOW_PHY_AVG");
  set_zonecont("dup_info", info ? info : "");
  set_zonecont("dup_instant", instant_text ? instant_text : "");
  set_zonecont("dup_average", average_text ? average_text : "");
  const std::uint32_t instant = unsigned_of(instant_text), average = unsigned_of(average_text);
  const std::uint32_t size = unsigned_of(elem_prop(flow, "FLOW_PHY_SIZ"));
  const float fraction = dup_fraction(size, unsigned_of(elem_prop(flow, "FLOW_TOT_SIZE")));
  char percent[16];
  // The cast cuts off the fraction instead of rounding: 2 of 3 shows as 66%.
  std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(fraction * 100));
  progressbar_set_text("dup_pbar", percent, 0);
  progressbar_set_fraction("dup_pbar", fraction);
  // The new end is kept for the next answer, so the scale grows and shrinks from where it last
  // stood.
  end_metrix = dup_scale(end_metrix, metrix_inc, instant, average);
  // Zero intervals, possible through dup_mx_lst, give a step of 0 instead of a division by zero.
  const std::uint32_t step = metrix_interval ? (end_metrix - start_metrix) / metrix_interval : 0;
  metrix_setall("dup_mx", static_cast<int>(instant), static_cast<int>(start_metrix), static_cast<int>(end_metrix),
                static_cast<int>(step), static_cast<int>(size), 0, static_cast<int>(average));
  OKU_LOG(40, LOG_MODULE, 23, "Normal end");
  return -1;
}

static int send_stat() {
  const std::int32_t numbers[] = {dupid, dup_port, last_message};
  return send_job_request(MONITOR, LOG_MODULE, okudup_stat_ptsa, "iii", numbers, nullptr, false);
}

// Returns -1 with nothing sent when the question is declined or an earlier abort is still pending.
// The window stays open and polling goes on.
int abort_duplication(gui_object *, const char *, int, char **) {
  char question[DSP_MSG_TEXT_MAX];
  console_text(question, 93);
  if (!gui_askok(question, "QUIT_DUP") || okudup_abort_ptsa.pending) return -1;
  const std::int32_t numbers[] = {dupid, dup_port};
  return send_job_request(MONITOR, LOG_MODULE, okudup_abort_ptsa, "ii", numbers, nullptr, true);
}

static void take_monitor_answer(gui_object *obj, tsa *answer) {
  if (!tsa_is_live(answer)) return;
  const int status = answer_status(answer);
  auto is = [answer](const screen_request &k) { return k.pending && k.pending->trans_num == answer->trans_num; };
  // A message in the first argument is shown whichever request it answers, so this is tested
  // before the pending requests.
  if (answer->argc >= 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    post_dsp_line(MONITOR, MONITOR, static_cast<const char *>(answer->argv[0]));
  } else if (is(okudup_stat_ptsa)) {
    if (status == 0) {
      // The list is taken out of the answer and so is freed separately from it.
      plist *stats = take_answer_list(answer, 2);
      dup_treat_statistics(stats);
      freelist(stats);
      monitor_job_messages(dup_monitor, answer);
      // The timer is set again only once the answer has been handled, so a slow server is not sent
      // a new poll while the last one is unanswered.
      if (opened) add_timer(obj, POLL_TIMER, POLL_MS, 0);
    } else {
      // A failed poll ends the polling; the window stays open with the last figures.
      remove_timer(obj, POLL_TIMER);
    }
  } else if (is(okudup_abort_ptsa) && status != 0 && answer->argc > 1 && answer->types[1] == DTS_DSP_MESSAGE) {
    o3ui_addhist("dup_histo", "duphst_histo", "duphst_histolst", static_cast<const char *>(answer->argv[1]));
  }
  tsa_free(answer);
}

int dup_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) {
        handled = 0;
        break;
      }
      init_tab_values();
      set_zonecont("dup_server", global_curhost ? global_curhost : "");
      for (const char *zone : {"dup_instant", "dup_average", "dup_info"}) set_zonecont(zone, "");
      set_label("dup_histo", "Status:");
      progressbar_set_text("dup_pbar", nullptr, 0);
      progressbar_set_fraction("dup_pbar", 0);
      gui_razlist("duphst_histolst");
      // Message numbers start over with each duplication, as the value goes out with every poll.
      last_message = 0;
      break;
    case GM_AFTER_INIT:
      add_timer(obj, POLL_TIMER, POLL_MS, 0);
      opened = true;
      can_hide_tamtam();
      setfocus(obj, 1);
      break;
    case GM_TIMER:
      if (self && wparam == POLL_TIMER) send_stat(); else handled = 0;
      break;
    case GM_TSA_INFO:
      take_monitor_answer(obj, reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE: {
      screen_request *kinds[] = {&okudup_stat_ptsa, &okudup_abort_ptsa};
      handled = 0;
      // Both requests are tried, and the message counts as handled if either one recognises the
      // freed transaction.
      for (screen_request *k : kinds)
        if (o3ui_request_freed(MONITOR, reinterpret_cast<tsa *>(lparam), k, 1)) handled = -1;
      break;
    }
    case GM_DSP_MESSAGE:
      if (!self) handled = 0;
      else if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_ABORT:
      // Leaves the monitor only: the job is not told to stop, which is what abort_duplication
      // does.
      remove_timer(obj, POLL_TIMER);
      i_close_screen(obj);
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      if (!self) {
        handled = 0;
        break;
      }
      // Cleared along with the timer, because an answer still under way could otherwise start the
      // polling again.
      opened = false;
      remove_timer(obj, POLL_TIMER);
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// Both history windows share hst_win_proc, and abort_duplication is registered under the name
// dup_stop.
int duplication_init() {
  add_func("dupstart_win_proc", dupstart_win_proc);
  add_func("dupstarthst_win_proc", hst_win_proc);
  add_func("dup_win_proc", dup_win_proc);
  add_func("duphst_win_proc", hst_win_proc);
  add_func("dup_stop", abort_duplication);
  return -1;
}
