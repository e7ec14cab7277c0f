/*
 * Shows the server's running jobs and lets the user open a job's monitor or abort the job.
 * get_bkplist posts the list request, take_answer receives the reply and hands its list to
 * bkpact_refresh, and a timer then triggers the next request. Each shown line carries the job's id
 * and port as properties, which bkpact_connect and bkpact_abort read back from the current line.
 * The two request records hold what is in flight, and the opened and timer_active flags decide
 * whether polling goes on. Closing the screen must clear opened before the pending request is
 * dropped, or polling could start again.
 */
#include "console/backup_restore/jobs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/duplication.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/dspmsg.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1430;
static constexpr const char *SCREEN = "jobs_win";
static constexpr const char *LIST = "jobs_sel1_lst";
static constexpr const char *SELLIST = "jobs_sel1";
static constexpr int POLL_TIMER = 1;
static constexpr int POLL_MS = 3000;

// The pending member of each record is the request in flight. It blocks a second request of the
// same kind and is what replies and freed records are compared with.
static screen_request bkp_list_ptsa{"BKP_LIST_ACTIVE", 2, nullptr};
static screen_request okubkp_abort_ptsa{"OKUBKP_ABORT", 2, nullptr};
static bool timer_active = false;
// Open from GM_INIT to GM_CLOSE: only an open screen asks again.
static bool opened = false;

// Built once, on the first call. The strftime codes are passed as arguments to "%s", so snprintf
// copies them instead of reading them as its own conversions; the result is "%y/%m/%d %H:%M".
static const std::string &date_format() {
  static const std::string format = [] {
    char text[32];
    std::snprintf(text, sizeof text, "%s %s", "%y/%m/%d", "%H:%M");
    return std::string(text);
  }();
  return format;
}

// The kinds of job by the id property that tells them, with their kind text and the
// abort question.
struct job_kind {
  const char *id;
  int text;
  int question;
  const char *help;
};
// kind_of takes the first row whose id property the job has, so the order decides if a job carries
// several. Restores and verifications share one question and one help topic.
static constexpr job_kind KINDS[] = {{"BKSID", 186, 27, "QUIT_BKP"},
                                     {"RSTID", 187, 89, "QUIT_RST"},
                                     {"VRFID", 188, 89, "QUIT_RST"},
                                     {"DUPID", 189, 93, "QUIT_DUP"}};

static const job_kind *kind_of(plist_elem *job) {
  for (const job_kind &k : KINDS)
    if (elem_prop(job, k.id)) return &k;
  return nullptr;
}

// Null or text that is not hexadecimal gives 0; "1f" gives 31.
static std::uint32_t hex_of(const char *text) {
  unsigned id = 0;
  if (text) std::sscanf(text, "%x", &id);
  return id;
}

int get_bkplist(gui_object *, const char *, int, char **) {
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  // One at a time: a second ask rings the bell and is no failure.
  tsa *request = o3ui_new_request(SCREEN, LOG_MODULE, 10, bkp_list_ptsa, 0);
  // A null result has two meanings, told apart by pending: a request already under way counts as
  // success, anything else is a failure.
  if (!request) {
    if (bkp_list_ptsa.pending) return -1;
    OKU_LOG(10, LOG_MODULE, 2, "Bad end");
    return 0;
  }
  o3ui_post_request(SCREEN, bkp_list_ptsa, request);
  OKU_LOG(40, LOG_MODULE, 3, "Normal end");
  return -1;
}

// The shown element of one job of the answer, appended to out; false when a
// required property is missing.
static bool add_job(plist *out, plist_elem *job) {
  // These five properties are required. The job's id is not: a job of no known kind is still
  // listed.
  const char *comment = elem_prop(job, "COMMENT");
  const char *node = elem_prop(job, "NODE");
  const char *owner = elem_prop(job, "OWNER");
  const char *date = elem_prop(job, "DATE");
  const char *port = elem_prop(job, "TCPPORT");
  if (!comment || !node || !owner || !date || !port) return false;
  std::string when;
  unsigned seconds = 0;
  // DATE is read as decimal seconds since the epoch. Text that does not parse leaves 0, so the
  // line then shows the epoch's date.
  std::sscanf(date, "%u", &seconds);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local)) when = nlstime(&local, date_format().c_str());
  // The element joins the list before it is filled, so a failure further down leaves a partial
  // line in out. The caller must then discard the whole list, as bkpact_refresh does.
  plist_elem *e = xpielem(xlastelm(out), out);
  if (!e) return false;
  char kind_text[DSP_MSG_TEXT_MAX];
  // Stays as the kind text when no id property is found. Such a line gets no id either, so
  // connecting to it or aborting it ends with 0.
  std::snprintf(kind_text, sizeof kind_text, "%s", "Unknown");
  if (const job_kind *k = kind_of(job)) {
    console_text(kind_text, k->text);
    if (!xmodprop(e, k->id, elem_prop(job, k->id)) || !xmodprop(e, "TYPE", kind_text)) return false;
  }
  // The tabs separate the columns of the line. TCPPORT is stored apart from the text, because the
  // selection is found again by it and both actions need it.
  const std::string name = std::string(kind_text) + "\t" + when + "\t" + node + "\t" + owner + "\t" + comment;
  return xmodprop(e, "NAME", name.c_str()) && xmodprop(e, "TCPPORT", port);
}

int bkpact_refresh(plist *jobs) {
  OKU_LOG(40, LOG_MODULE, 10, "Entering");
  // The port is copied as text because the element it comes from belongs to the list about to be
  // replaced.
  std::string kept_port;
  bool has_kept = false;
  if (is_shown(SELLIST))
    if (const char *p = elem_prop(sellist_getcurelem(SELLIST), "TCPPORT")) {
      kept_port = p;
      has_kept = true;
    }
  // No list at all means that no job is running, so the screen is emptied and the selection
  // dropped.
  if (!jobs) {
    gui_razlist(LIST);
    sellist_clearcurelem(SELLIST);
    sellist_update(SELLIST, nullptr);
    sellist_clearcurelem(SELLIST);
    return -1;
  }
  plist *shown = newlist();
  if (!shown) return 0;
  // The chain can end with a null pointer or with an end marker element, and the marker must not
  // be taken for a job.
  for (plist_elem *job = jobs->elems; job && !plist_is_end_marker(job); job = job->next)
    if (!add_job(shown, job)) {
      OKU_LOG(10, LOG_MODULE, 11, "Bad end: %s", "a job lacks a property");
      // The new list has not been given to the screen yet, so it is freed here and the old lines
      // stay complete.
      freelist(shown);
      return 0;
    }
  set_listcont(LIST, shown);
  plist *now = get_list_struct(LIST, 0);
  // The kept job's line, else none (the widget's old line is gone with its list).
  plist_elem *cur = has_kept && now ? xlefind(now, kept_port.c_str(), "TCPPORT") : nullptr;
  // Cleared first too: an update compares the old line by its address.
  if (!cur) sellist_clearcurelem(SELLIST);
  sellist_update(SELLIST, cur);
  if (!cur) sellist_clearcurelem(SELLIST);
  OKU_LOG(40, LOG_MODULE, 12, "Normal end");
  return -1;
}

int bkpact_connect(gui_object *, const char *, int, char **) {
  plist_elem *cur = sellist_getcurelem(SELLIST);
  // With no line selected there is nothing to open, which is not treated as a failure.
  if (!cur) return -1;
  const char *port = elem_prop(cur, "TCPPORT");
  // Stays 0 when the line has no port or no known id, so both cases reach the log line at the end.
  int ok = 0;
  if (port) {
    const std::int32_t p = std::atoi(port);
    // The id and port go into the globals of the matching monitor before its start function is
    // called, since that call takes no arguments. Ids are hexadecimal and ports decimal: "1f" and
    // "4001" become 31 and 4001.
    if (const char *id = elem_prop(cur, "BKSID")) {
      bksid = static_cast<std::int32_t>(hex_of(id));
      tcp_port = p;
      ok = start_bkp();
    } else if (const char *rst = elem_prop(cur, "RSTID"), *vrf = elem_prop(cur, "VRFID"); rst || vrf) {
      // Restores and verifications open through the same start function; rst_is_verify tells them
      // apart. If a line had both ids, the restore would win.
      rstid = static_cast<std::int32_t>(hex_of(rst ? rst : vrf));
      rst_port = p;
      rst_is_verify = rst ? 0 : 1;
      ok = start_rst();
    } else if (const char *dup = elem_prop(cur, "DUPID")) {
      dupid = static_cast<std::int32_t>(hex_of(dup));
      dup_port = p;
      ok = start_dup();
    }
  }
  if (!ok) OKU_LOG(10, LOG_MODULE, 20, "Bad end");
  return ok;
}

int bkpact_abort(gui_object *, const char *, int, char **) {
  plist_elem *cur = sellist_getcurelem(SELLIST);
  // An abort still in flight blocks another one, and this returns before any question is asked.
  if (okubkp_abort_ptsa.pending || !cur) return -1;
  const char *port = elem_prop(cur, "TCPPORT");
  const job_kind *k = kind_of(cur);
  if (!port || !k) {
    OKU_LOG(10, LOG_MODULE, 30, "Bad end");
    return 0;
  }
  char question[DSP_MSG_TEXT_MAX];
  console_text(question, k->question);
  if (!gui_askok(question, k->help)) return -1;
  // The order follows the "ii" format: first the job's id, then its port.
  const std::int32_t numbers[] = {static_cast<std::int32_t>(hex_of(elem_prop(cur, k->id))), std::atoi(port)};
  return send_job_request(SCREEN, LOG_MODULE, okubkp_abort_ptsa, "ii", numbers, nullptr, true);
}

// Replies are matched by transaction number, not by address; GM_TSA_FREE, by contrast, compares
// the record's own address.
static bool is_of(const screen_request &kind, const tsa *answer) {
  return kind.pending && kind.pending->trans_num == answer->trans_num;
}

static void pass_message(tsa *answer, int i) {
  if (answer->argc <= i || answer->types[i] != DTS_DSP_MESSAGE || !answer->argv[i]) return;
  // A posted text changes owner: the GM_DSP_MESSAGE case frees it. Its slot is therefore blanked,
  // so that tsa_free does not release it as well. If posting fails, the answer keeps the text.
  if (upost_msg(GM_DSP_MESSAGE, SCREEN, SCREEN, 0, reinterpret_cast<std::intptr_t>(answer->argv[i]))) {
    answer->argv[i] = nullptr;
    answer->types[i] = DTS_NOT_AN_ARG;
  }
}

static void take_answer(gui_object *obj, tsa *answer) {
  if (!tsa_is_live(answer)) return;
  // Tested before the transaction number, so a reply made only of a message is displayed whichever
  // request it belongs to.
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    pass_message(answer, 0);
  } else if (is_of(bkp_list_ptsa, answer)) {
    // A refused request leaves the shown lines alone. An accepted one without a list in its third
    // value passes null, which empties the screen.
    if (answer_status(answer) == 0)
      bkpact_refresh(answer->argc > 2 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr);
    // Asked again three seconds after each answer, refused or not, while open.
    if (timer_active) remove_timer(obj, POLL_TIMER);
    // The old timer is removed first because a refresh or a finished abort can ask for the list
    // while one is still running; two timers would double the polling.
    timer_active = opened;
    if (opened) add_timer(obj, POLL_TIMER, POLL_MS, 0);
  } else if (answer->argc == 2 || answer->argc == 3) {
    pass_message(answer, 1);
  } else {
    post_dsp_text(SCREEN, SCREEN, 'E', LOG_MODULE, 20, answer->trans_name,
                  "Received an answer containing an illegal number of arguments");
  }
  tsa_free(answer);
}

static void on_close(gui_object *obj) {
  // Cleared first, so that anything handled during the close finds the screen closed and neither
  // rearms the timer nor asks for the list.
  opened = false;
  // A request in flight would arm the timer again with its answer: it goes too.
  if (bkp_list_ptsa.pending) abort_trans(SCREEN, bkp_list_ptsa.pending, nullptr);
  remove_timer(obj, POLL_TIMER);
  timer_active = false;
}

int jobs_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) {
        handled = 0;
        break;
      }
      opened = true;
      // The abort entry is usable only if the user may run OKUBKP_ABORT.
      if (gui_validate_transaction("OKUBKP_ABORT", 0)) sensitive("server_itjob3"); else insensitive("server_itjob3");
      gui_razlist(LIST);
      if (!get_bkplist()) {
        OKU_LOG(10, LOG_MODULE, 40, "Bad end");
        handled = 0;
      }
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_TIMER:
      if (!self) {
        handled = 0;
        break;
      }
      // The timer that fired counts as spent; take_answer arms the next one when the reply
      // arrives, so a slow server is not asked again meanwhile.
      timer_active = false;
      get_bkplist();
      break;
    case GM_REFRESH:
      get_bkplist();
      break;
    case GM_SELLIST_ACTIVATE:
      bkpact_connect();
      break;
    case GM_ZONE_VERIFY: {
      const char *text = src ? get_zonecont(src->name) : nullptr;
      // An empty zone is refused with message 65; a message without a source is ignored.
      if (src && (!text || !*text)) {
        char message[DSP_MSG_TEXT_MAX];
        console_text(message, 65);
        xspace(message, "MUST_INPUT");
        zone_is_notok(src->name);
      }
      break;
    }
    case GM_TSA_INFO:
      take_answer(obj, reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE: {
      auto *record = reinterpret_cast<tsa *>(lparam);
      // Noted before the loop, because o3ui_request_freed is given the request and may reset its
      // pending member.
      const bool aborted = okubkp_abort_ptsa.pending == record;
      screen_request *kinds[] = {&bkp_list_ptsa, &okubkp_abort_ptsa};
      // Stays 0 unless one of the two requests owned the freed record.
      handled = 0;
      for (screen_request *k : kinds)
        if (o3ui_request_freed(SCREEN, record, k, 1)) handled = -1;
      // After an abort the list shows at once what is left.
      if (aborted && opened) get_bkplist();
      break;
    }
    case GM_DSP_MESSAGE:
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      if (self) on_close(obj);
      break;
    case GM_OK:
    case GM_CREATE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int jobs_init() {
  add_func("jobs_win_proc", jobs_win_proc);
  add_func("jobs_get_bkplist", get_bkplist);
  add_func("jobs_job_connect", bkpact_connect);
  add_func("jobs_job_abort", bkpact_abort);
  return -1;
}
