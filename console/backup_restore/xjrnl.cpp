/*
 * Shows the journal of one month in jrnl_win and the choice of months in jrnl_list_win.
 * logconsult, also reached through the tape and drive histories, stores its parameters in static
 * variables and opens or refreshes jrnl_win; refresh_logconsult turns them and the buttons into a
 * request. Answers arrive as GM_TSA_INFO and are matched by trans_num with the single pending
 * request of their kind, which GM_TSA_FREE later releases. A used load answer also asks for the
 * list of months. xjrnl_init comes first, as it sets both months and registers the functions by
 * name.
 */
#include "console/backup_restore/xjrnl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/backup_restore/jrnl_filter.h"
#include "console/backup_restore/jrnl_requests.h"
#include "console/backup_restore/verbosity.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1419;
static constexpr int CONSOLE_MESSAGES = 30;
static constexpr int MSG_TITLE = 64, MSG_NO_MONTH = 74, MSG_MONTH_LABEL = 125;
static constexpr int MSG_TAPE_TEXT = 102, MSG_TAPE_TITLE = 103, MSG_DRIVE_TEXT = 104, MSG_DRIVE_TITLE = 105;
// One bit of GM_BUTTON's wparam, tested with & because other bits may be set beside it.
static constexpr int BUTTON_RELEASED = 32;
static constexpr const char *LOAD = "JRNL_LOAD_LOG_WITH_LEVEL";
static constexpr const char *LIST = "JRNL_LIST_LOG";

// The month by the clock, 1 to 12, read again whenever either screen is initialised.
static int cur_month = 0;
// The month on show, which can differ from cur_month once the operator picks another.
static int consult_month = 0;
// Texts keep their full length.
static std::string global_jrnl_reg;
// The words of the last logconsult call that had any. They outlive it, so a refresh or a change of
// month repeats the same selection.
static std::string param_list_name;
static std::string param_tape_name;
static std::string param_title;
// The load whose answer may fill the list, or null. A newer load takes its place and the old one
// is orphaned.
static tsa *load_log_ptsa = nullptr;
// The running request for the months, or null. While it is set no second one is sent.
static tsa *list_log_ptsa = nullptr;
static unsigned got_modif = 0;

static int clock_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, and the months here from 1.
  return local.tm_mon + 1;
}

// A month outside 1 to 12 gives an empty text instead of reading beyond nlsmois.
static const char *month_name(int month) { return month >= 1 && month <= 12 ? nlsmois[month - 1] : ""; }

// A caller's title: its first "%s" receives the host (the text is never a format).
static std::string host_title(const char *format, const char *host) {
  std::string t = format;
  const auto at = t.find("%s");
  // "Log of %s" with host "srv1" becomes "Log of srv1"; a title without "%s" stays as it is.
  if (at != std::string::npos) t.replace(at, 2, host);
  return t;
}

static bool state_is(const char *button, int state) { return get_state(button) == state; }

// Builds the expression in steps: the template or the list's REGEXP, then the kinds chosen by the
// buttons, then the tape or drive text. The pending load is replaced only once the new request is
// complete, so a failure returns 0 with the old load still valid, though the title may have
// changed already.
int refresh_logconsult() {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  // Starts afresh each time; otherwise every refresh would append the tape text to the previous
  // expression.
  global_jrnl_reg = JRNL_TEMPLATE;
  if (!param_list_name.empty()) {
    plist *params = get_list_struct(param_list_name.c_str(), 0);
    if (!params) {
      OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", "no parameter list");
      return 0;
    }
    // A REGEXP of the list replaces the whole template, while an absent one keeps it.
    if (char **re = xlgetprop(params, "REGEXP"); re && *re) global_jrnl_reg = *re;
    const char *host = global_curhost ? global_curhost : "";
    std::string title;
    if (char **t = xlgetprop(params, "TITLE"); t && *t) {
      title = host_title(*t, host);
    } else {
      char text[DSP_MSG_TEXT_MAX];
      if (!err_msg(text, nullptr, MSG_TITLE, CONSOLE_MESSAGES, host)) {
        OKU_LOG(10, LOG_MODULE, 3, "Bad end: %s", "no title");
        return 0;
      }
      title = text;
    }
    set_screen_title("jrnl_win", title.c_str());
  }
  // A kind counts when its button's state is 2. GM_CREATE sets these buttons to 1, so they start
  // as not chosen.
  global_jrnl_reg = jrnl_expression(global_jrnl_reg, JRNL_KIND_POS,
                                    {state_is("jrnl_info", 2), state_is("jrnl_warning", 2), state_is("jrnl_error", 2)});
  if (!param_tape_name.empty()) {
    // Added after the kinds are set, at the end of the expression. The title given with it is set
    // last and so wins over the list's own.
    global_jrnl_reg += param_tape_name + "*";
    if (!param_title.empty()) set_screen_title("jrnl_win", param_title.c_str());
  }
  tsa *req = jrnl_new_request(LOAD, 1, 3, "jrnl_win", "jrnl_win", LOG_MODULE, 10);
  if (!req) {
    OKU_LOG(10, LOG_MODULE, 4, "Bad end: %s", "no request");
    return 0;
  }
  const int level = jrnl_load_level(state_is("jrnl_med_level", 1), state_is("jrnl_low_level", 1));
  // The arguments are month, expression and level, in this order. The first that cannot be set
  // ends the chain, and the incomplete request is freed here because it was never posted.
  if (!jrnl_set_int4(req, 0, jrnl_month_arg(consult_month, cur_month)) ||
      !jrnl_set_text(req, 1, global_jrnl_reg.c_str()) || !jrnl_set_int4(req, 2, level)) {
    jrnl_free_request(req);
    OKU_LOG(10, LOG_MODULE, 5, "Bad end: %s", "no memory");
    return 0;
  }
  // A load still running is not waited for: its answers no longer fill the list.
  jrnl_orphan(load_log_ptsa, "jrnl_win");
  // Stored before the post, so that the answer is compared with this request and not with the one
  // it replaces.
  load_log_ptsa = req;
  jrnl_post_request("jrnl_win", req);
  OKU_LOG(40, LOG_MODULE, 6, "Normal end");
  return -1;
}

// Unlike a load, a running request is kept and the new call returns 0; GM_TSA_FREE clears the
// pointer and allows the next one.
int refresh_log_list() {
  OKU_LOG_FUNCTION();
  if (list_log_ptsa) {
    OKU_LOG(40, LOG_MODULE, 10, "%s already running", LIST);
    return 0;
  }
  tsa *req = jrnl_new_request(LIST, 2, 0, "jrnl_list_win", "server_win", LOG_MODULE, 10);
  if (!req) return 0;
  list_log_ptsa = req;
  jrnl_post_request("jrnl_list_win", req);
  return -1;
}

int logmonths(gui_object *, const char *, int, char **) { return refresh_log_list(); }

// words[1] is the parameter list, words[2] the tape or drive text and words[3] the title; words[0]
// is not read. With fewer than two words the stored ones stay in use, which is how a change of
// month reloads the same journal.
int logconsult(gui_object *, const char *, int count, char **words) {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, LOG_MODULE, 20, "Entering");
  if (count >= 2 && words) {
    param_list_name = words[1] ? words[1] : "";
    param_tape_name = count > 2 && words[2] ? words[2] : "";
    param_title = count > 3 && words[3] ? words[3] : "";
    // A new consultation starts at the current month. Callers that have just chosen a month pass
    // no words, or their choice would be overwritten here.
    consult_month = cur_month;
  }
  gui_object *current = get_current_screen();
  if (current && std::strcmp(current->name, "jrnl_win") == 0) return refresh_logconsult();
  // Opening is enough: the screen's GM_AFTER_INIT then calls refresh_logconsult.
  if (!open_screen("jrnl_win", nullptr, 0)) {
    OKU_LOG(10, LOG_MODULE, 21, "Bad end: %s", "jrnl_win");
    return 0;
  }
  return -1;
}

// Makes the words of a logconsult action from two catalogue messages, each completed with the
// name: one to search for, one as title. A null name or a missing message returns 0 before the
// stored parameters change.
static int open_history(const char *list_name, int text_msg, int title_msg, const char *name) {
  char text[DSP_MSG_TEXT_MAX], title[DSP_MSG_TEXT_MAX];
  if (!name || !err_msg(text, nullptr, text_msg, CONSOLE_MESSAGES, name) ||
      !err_msg(title, nullptr, title_msg, CONSOLE_MESSAGES, name))
    return 0;
  char ignored[] = "";
  char list[64];
  std::snprintf(list, sizeof list, "%s", list_name);
  // Local buffers will do, since logconsult copies the words into its own strings.
  char *words[] = {ignored, list, text, title};
  return logconsult(nullptr, nullptr, 4, words);
}

int open_tape_history(const char *tape_name) {
  return open_history("tape_consult_lst", MSG_TAPE_TEXT, MSG_TAPE_TITLE, tape_name);
}

int open_drive_history(const char *drive_name) {
  return open_history("drv_consult_lst", MSG_DRIVE_TEXT, MSG_DRIVE_TITLE, drive_name);
}

int log_set_month(gui_object *, const char *, int count, char **words) {
  // A word "3" selects March; without a word the consulted month is simply loaded again.
  if (count >= 2 && words && words[1]) consult_month = std::atoi(words[1]);
  return logconsult(nullptr, nullptr, 0, nullptr);
}

int change_jrnl_verbo_msg(gui_object *, const char *, int, char **) {
  plist_elem *e = sellist_getcurelem("jrnl_sel1");
  char **line = e ? xgetprop(e, "NAME") : nullptr;
  if (!line || !*line) return 0;
  return change_message_verbosity(*line);
}

// A null list, as after a failed load, empties the screen. The current row is dropped because it
// belonged to the old lines, and the label names the consulted month in both cases.
void examine_log(plist *lines) {
  if (lines)
    set_listcont("jrnl_sel1_lst", lines);
  else
    gui_razlist("jrnl_sel1_lst");
  sellist_update("jrnl_sel1", nullptr);
  char label[DSP_MSG_TEXT_MAX];
  if (err_msg(label, nullptr, MSG_MONTH_LABEL, CONSOLE_MESSAGES, month_name(consult_month)))
    set_zonecont("jrnl_month", label);
}

// An empty answer is freed here and only reported, leaving the choices as they were. Otherwise the
// answer's months become the list's rows.
void examine_log_list(plist *months) {
  if (!months || !months->elems) {
    freelist(months);
    char text[DSP_MSG_TEXT_MAX];
    if (err_msg(text, nullptr, MSG_NO_MONTH, CONSOLE_MESSAGES)) xspace(text, "NO_PREV");
    return;
  }
  char choice[32];
  // All twelve are switched off before the answered ones are switched on, so a month no longer in
  // the answer cannot stay selectable.
  for (int m = 1; m <= 12; ++m) {
    std::snprintf(choice, sizeof choice, "jrnl_month%d", m);
    insensitive(choice);
  }
  for (plist_elem *e = months->elems; e; e = e->next) {
    char **month = xgetprop(e, "MONTH");
    if (!month || !*month) continue;
    const int m = std::atoi(*month);
    if (m >= 1 && m <= 12) {
      std::snprintf(choice, sizeof choice, "jrnl_month%d", m);
      sensitive(choice);
    }
    // NAME must be set before the list is shown: the search for the consulted month's row below
    // goes by this text.
    xmodprop(e, "NAME", month_name(m));
  }
  jrnl_sort_months(months);
  set_listcont("jrnl_list_sel1_lst", months);
  sellist_update("jrnl_list_sel1", first_elem("jrnl_list_sel1_lst", "NAME", month_name(consult_month)));
}

// Answers of both screens: a lone display message and the display message of an
// answer go to "server_win"; a wrong count is reported there. True when the answer
// is to be used (its count is 2 or 3).
static bool route_answer(tsa *answer, const char *screen) {
  if (jrnl_is_message_only(answer)) {
    jrnl_pass_message(answer, 0, screen, "server_win");
    return false;
  }
  if (answer->argc != 2 && answer->argc != 3) {
    jrnl_bad_count(answer, screen, "server_win", LOG_MODULE);
    return false;
  }
  jrnl_pass_message(answer, 1, screen, "server_win");
  return true;
}

// An answer whose number is not that of the pending load can still pass on its message, but its
// lines are dropped. Every live answer is freed here, so the list has to be taken out first.
static int take_load_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return -1;
  if (route_answer(answer, "jrnl_win") && load_log_ptsa && answer->trans_num == load_log_ptsa->trans_num) {
    // A bad status passes null, which clears the lines of the previous load instead of leaving
    // them under the new month.
    examine_log(jrnl_status_ok(answer) ? jrnl_take_list(answer) : nullptr);
    refresh_log_list();
  }
  tsa_free(answer);
  return -1;
}

// Ends the pending load: pointer cleared, wait pointer removed, record freed. Any other record is
// left to jrnl_orphan_freed, whose result tells the caller whether it was handled.
static int load_freed(tsa *record) {
  if (!record || record != load_log_ptsa) return jrnl_orphan_freed(record);
  load_log_ptsa = nullptr;
  unset_wait_pointer("jrnl_win");
  jrnl_free_request(record);
  return -1;
}

int jrnl_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam) {
  int handled = -1;
  // Meaningful for the two TSA messages only; for the others lparam is no record and this pointer
  // is not used.
  auto *record = reinterpret_cast<tsa *>(lparam);
  switch (msg) {
    case GM_CREATE:
      if (dest == obj)
        for (const char *b : {"jrnl_info", "jrnl_warning", "jrnl_error", "jrnl_high_level"}) set_state(b, 1);
      break;
    case GM_INIT:
      if (dest == obj) {
        // Read again at each opening, since a session may run past the end of a month.
        cur_month = clock_month();
        gui_razlist("jrnl_sel1_lst");
        sellist_update("jrnl_sel1", nullptr);
      }
      break;
    case GM_AFTER_INIT:
      if (dest == obj) {
        refresh_logconsult();
        setfocus(obj, 1);
      }
      break;
    case GM_BUTTON:
      if ((wparam & BUTTON_RELEASED) && src && std::strcmp(src->name, "jrnl_bu1") == 0) refresh_log_list();
      break;
    case GM_STATE_MODIFIED:
      // A zero bit means the button is not one of the filters, and then nothing is reloaded.
      if (const unsigned bit = src ? jrnl_modif_bit("jrnl", src->name) : 0) {
        got_modif ^= bit;
        got_modif = 0;
        refresh_logconsult();
      }
      break;
    case GM_REFRESH:
      refresh_logconsult();
      break;
    case GM_OK:
    case GM_ABORT:
      got_modif = 0;
      i_close_screen(obj);
      break;
    case GM_CLOSE:
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      break;
    case GM_TSA_INFO:
      take_load_answer(record);
      break;
    case GM_TSA_FREE:
      handled = load_freed(record);
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// Lets the operator pick a month: the choice closes this screen and reloads the journal with the
// stored parameters. Without a current row, OK leaves the screen open.
int jrnl_list_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  auto *record = reinterpret_cast<tsa *>(lparam);
  switch (msg) {
    case GM_INIT:
      if (dest == obj) cur_month = clock_month();
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_OK: {
      plist_elem *e = sellist_getcurelem("jrnl_list_sel1");
      if (!e) break;
      char **month = xgetprop(e, "MONTH");
      // The number is copied before the screen closes, so the row is not needed afterwards. A row
      // without MONTH gives -1, which closes the screen and keeps the month on show.
      const int chosen = month && *month ? std::atoi(*month) : -1;
      i_close_screen(obj);
      if (chosen >= 0) {
        consult_month = chosen;
        logconsult(nullptr, nullptr, 0, nullptr);
      }
      break;
    }
    case GM_ABORT:
    case GM_WM_CLOSE:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      break;
    case GM_TSA_INFO:
      if (!tsa_is_live(record)) break;
      // Unlike a load, an answer with a bad status leaves the months already listed untouched.
      if (route_answer(record, "jrnl_list_win") && list_log_ptsa && record->trans_num == list_log_ptsa->trans_num &&
          jrnl_status_ok(record))
        examine_log_list(jrnl_take_list(record));
      tsa_free(record);
      break;
    case GM_TSA_FREE:
      // Requests for months are never orphaned here, so a foreign record is simply reported as not
      // handled.
      if (!record || record != list_log_ptsa) {
        handled = 0;
        break;
      }
      list_log_ptsa = nullptr;
      unset_wait_pointer("jrnl_list_win");
      jrnl_free_request(record);
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int xjrnl_init() {
  cur_month = clock_month();
  // Both months start equal, so the first journal shown is that of the current month.
  consult_month = cur_month;
  add_func("reset_set_level", reset_set_level);
  add_func("apply_set_level", apply_set_level);
  add_func("jrnl_verbo_win_proc", jrnl_verbo_win_proc);
  add_func("jrnl_verbohst_win_proc", jrnl_verbohst_win_proc);
  add_func("jrnl_win_proc", jrnl_win_proc);
  add_func("jrnl_list_win_proc", jrnl_list_win_proc);
  add_func("logconsult", logconsult);
  add_func("log_set_month", log_set_month);
  add_func("change_jrnl_verbo_msg", change_jrnl_verbo_msg);
  return -1;
}
