/*
 * Lists the latest completed backups and shows the journal of a chosen one, both fetched by
 * requests that are answered later. bkpdone_win_proc asks for the list once its window is up; the
 * answer returns as GM_TSA_INFO, and take_answer matches it to the pending request and fills the
 * rows. Activating a row sends the journal request, built from that row and the journal window's
 * buttons; that window sends it again when a button changes. Both kinds of answer reach the list
 * window, and GM_TSA_FREE must clear the pending pointer before another request of that kind can
 * go out.
 */
#include "console/backup_restore/bkpdone.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/backup_restore/jrnl_filter.h"
#include "console/backup_restore/jrnl_requests.h"
#include "console/backup_restore/verbosity.h"
#include "console/framework/console_msgs.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1412;
static constexpr int DEFAULT_NB_BACKUP = 10;
static constexpr const char *SCREEN = "bkpdone_win";
static constexpr const char *JRNL_SCREEN = "bkpjrnl_win";

// The list's NB_BACKUP property replaces this count, and the new count lasts over refreshes until
// the window is initialised again.
static int nb_backup = DEFAULT_NB_BACKUP;
static int cur_month = 0;
// Each pointer is set just before its request is posted and cleared in request_freed, which allows
// one request of each kind at a time.
static tsa *bkp_list_ptsa = nullptr;
static tsa *load_log_ptsa = nullptr;
static unsigned got_modif = 0;
static bool s_is_bkpjrnl_win_proc_opened = false;

static int clock_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon + 1;
}

static const char *prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : nullptr;
}

// A null string counts as 0 seconds, so the caller gets a usable time even when the property is
// absent.
static std::tm local_time(const char *seconds) {
  const std::time_t t = seconds ? static_cast<std::time_t>(std::strtoll(seconds, nullptr, 10)) : 0;
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

void fill_backup_rows(plist *rows, plist *answer) {
  razlist(rows);
  plist_elem *last = nullptr;
  for (plist_elem *b = answer ? answer->elems : nullptr; b; b = b->next) {
    plist_elem *row = xpielem(last, rows);
    if (!row) return;
    last = row;
    const char *start = prop(b, "DATE");
    const std::tm begun = local_time(start);
    const std::tm ended = local_time(prop(b, "END_DATE"));
    const std::string date = nlstime(&begun, "%y/%m/%d %H:%M");
    const std::string end = nlstime(&ended, "%H:%M");
    std::string name = date + "\t" + end;
    // A missing name still fills its place, because tabs separate the five columns of NAME and a
    // gap would shift the later ones.
    for (const char *column : {"SK_NAME", "PL_NAME", "DK_NAME"}) {
      const char *v = prop(b, column);
      name += "\t";
      name += v ? v : "Unknown";
    }
    // Stored from 1 to 12 for load_backup_journal, which refuses a row without MONTH. UDATE and
    // BKSID are kept beside it as they came, for the heading and the filter expression.
    xmodprop(row, "MONTH", std::to_string(begun.tm_mon + 1).c_str());
    xmodprop(row, "DATE", date.c_str());
    xmodprop(row, "NAME", name.c_str());
    if (start) xmodprop(row, "UDATE", start);
    if (const char *id = prop(b, "BKSID")) xmodprop(row, "BKSID", id);
  }
}

int bkpdone_start_refresh() {
  OKU_LOG_FUNCTION();
  // Taken when the list is asked for; load_backup_journal later hands it to jrnl_month_arg
  // together with the row's own month.
  cur_month = clock_month();
  plist *rows = get_list_struct("bkpdone_sel1_lst", 0);
  if (!rows) {
    OKU_LOG(10, LOG_MODULE, 1, "Bad end: %s", "no bkpdone_sel1_lst");
    return 0;
  }
  if (char **n = xlgetprop(rows, "NB_BACKUP"); n && *n) nb_backup = std::atoi(*n);
  if (bkp_list_ptsa) {
    jrnl_bell(SCREEN, LOG_MODULE, "BKP_LIST_SOME already running");
    return 0;
  }
  tsa *req = jrnl_new_request("BKP_LIST_SOME", 2, 1, SCREEN, SCREEN, LOG_MODULE, 60);
  if (!req) return 0;
  // The record has not been posted yet, so on failure it has to be freed here.
  if (!jrnl_set_int4(req, 0, nb_backup)) {
    jrnl_free_request(req);
    return 0;
  }
  // Stored before the post, so that the answer can be matched by trans_num as soon as it comes.
  bkp_list_ptsa = req;
  jrnl_post_request(SCREEN, req);
  return -1;
}

// State 2 is the switched-off state; the journal window puts these buttons in state 1 when it is
// created, so the three kinds start switched on.
static bool kind_off(const char *button) { return get_state(button) == 2; }

// Loads the journal of the current backup; -1 when posted.
static int load_backup_journal() {
  if (load_log_ptsa) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_LOAD_LOG_WITH_LEVEL already running");
    return 0;
  }
  plist_elem *backup = sellist_getcurelem("bkpdone_sel1");
  if (!backup) {
    jrnl_bell(SCREEN, LOG_MODULE, "NO_BKP_DONE");
    return 0;
  }
  const char *month = prop(backup, "MONTH");
  if (!month) return 0;
  if (const char *udate = prop(backup, "UDATE")) {
    const std::time_t t = static_cast<std::time_t>(std::strtoll(udate, nullptr, 10));
    std::tm local{};
    set_zonecont("bkpjrnl_comment", localtime_r(&t, &local) ? nlstime(&local, "%A %O %d, %y %H:%M") : "");
  }
  const std::string expression = bkp_jrnl_expression(
      prop(backup, "BKSID"), {kind_off("bkpjrnl_info"), kind_off("bkpjrnl_warning"), kind_off("bkpjrnl_error")});
  const int level = jrnl_load_level(get_state("bkpjrnl_med_level") == 1, get_state("bkpjrnl_low_level") == 1);
  tsa *req = jrnl_new_request("JRNL_LOAD_LOG_WITH_LEVEL", 1, 3, SCREEN, SCREEN, LOG_MODULE, 60);
  if (!req) return 0;
  if (!jrnl_set_int4(req, 0, jrnl_month_arg(std::atoi(month), cur_month)) ||
      !jrnl_set_text(req, 1, expression.c_str()) || !jrnl_set_int4(req, 2, level)) {
    jrnl_free_request(req);
    return 0;
  }
  load_log_ptsa = req;
  // Undone in request_freed, so the wait pointer lasts until the record is freed, whatever the
  // answer was.
  set_wait_pointer(JRNL_SCREEN);
  jrnl_post_request(SCREEN, req);
  return -1;
}

int bkpdone_journal(gui_object *, const char *, int, char **) { return load_backup_journal(); }
static int bkpdone_refresh(gui_object *, const char *, int, char **) { return bkpdone_start_refresh(); }

int change_verbo_msg(gui_object *, const char *, int, char **) {
  const char *line = prop(sellist_getcurelem("bkpjrnl_sel1"), "NAME");
  return line ? change_message_verbosity(line) : 0;
}

static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  if (jrnl_is_message_only(answer)) {
    jrnl_pass_message(answer, 0, SCREEN, SCREEN);
  } else if (answer->argc != 2 && answer->argc != 3) {
    jrnl_bad_count(answer, SCREEN, SCREEN, LOG_MODULE);
  } else {
    jrnl_pass_message(answer, 1, SCREEN, SCREEN);
    const bool ok = jrnl_status_ok(answer);
    // Both kinds of answer come through the same window message, so trans_num tells them apart. An
    // answer that matches neither pending request changes no list.
    if (ok && bkp_list_ptsa && answer->trans_num == bkp_list_ptsa->trans_num) {
      if (plist *rows = get_list_struct("bkpdone_sel1_lst", 0)) {
        fill_backup_rows(rows, jrnl_answer_list(answer));
        sellist_update("bkpdone_sel1", nullptr);
      }
    } else if (ok && load_log_ptsa && answer->trans_num == load_log_ptsa->trans_num) {
      // The lines have to be in place before open_screen, because the journal window refreshes its
      // selection on GM_INIT. A window that is already open only needs the refresh.
      if (plist *lines = jrnl_take_list(answer)) set_listcont("bkpjrnl_sel1_lst", lines);
      if (s_is_bkpjrnl_win_proc_opened)
        sellist_update("bkpjrnl_sel1", nullptr);
      else if (!open_screen(JRNL_SCREEN, nullptr, 0))
        OKU_LOG(10, LOG_MODULE, 2, "Bad end: %s", JRNL_SCREEN);
    }
  }
  tsa_free(answer);
}

// Answers 0 for a record that is not one of this screen's two, leaving it untouched.
static int request_freed(tsa *record) {
  if (!record) return 0;
  if (record == bkp_list_ptsa) {
    bkp_list_ptsa = nullptr;
  } else if (record == load_log_ptsa) {
    load_log_ptsa = nullptr;
    unset_wait_pointer(JRNL_SCREEN);
  } else {
    return 0;
  }
  unset_wait_pointer(SCREEN);
  jrnl_free_request(record);
  return -1;
}

int bkpdone_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (dest == obj) {
        gui_razlist("bkpdone_histolst");
        gui_razlist("bkpdone_sel1_lst");
        sellist_update("bkpdone_histo", nullptr);
        sellist_update("bkpdone_sel1", nullptr);
        nb_backup = DEFAULT_NB_BACKUP;
      }
      break;
    case GM_AFTER_INIT:
      if (dest == obj) {
        bkpdone_start_refresh();
        setfocus(obj, 1);
      }
      break;
    case GM_REFRESH:
      bkpdone_start_refresh();
      break;
    case GM_SELLIST_ACTIVATE:
      if ((dest && std::strcmp(dest->name, "bkpdone_sel1") == 0) ||
          (src && std::strcmp(src->name, "bkpdone_sel1") == 0))
        load_backup_journal();
      break;
    case GM_DSP_MESSAGE:
      // The text arrives by pointer and is not passed on, so it is freed here.
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_OK:
      // OK takes the journal window along; abort and close leave it open.
      if (is_shown(JRNL_SCREEN)) close_screen(JRNL_SCREEN);
      i_close_screen(obj);
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
      i_close_screen(obj);
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = request_freed(reinterpret_cast<tsa *>(lparam));
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int bkpjrnl_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (dest == obj)
        for (const char *b : {"bkpjrnl_info", "bkpjrnl_warning", "bkpjrnl_error", "bkpjrnl_high_level"})
          set_state(b, 1);
      break;
    case GM_INIT:
      if (dest == obj) {
        sellist_update("bkpjrnl_sel1", nullptr);
        s_is_bkpjrnl_win_proc_opened = true;
      }
      break;
    case GM_AFTER_INIT:
      if (dest == obj) setfocus(obj, 1);
      break;
    case GM_CLOSE:
      // From here on an answer has to open the window again instead of refreshing it.
      s_is_bkpjrnl_win_proc_opened = false;
      break;
    case GM_STATE_MODIFIED:
      // A changed button is applied by loading the journal anew with the states read at that
      // moment, not by filtering the lines shown. A source for which jrnl_modif_bit gives 0 starts
      // no load.
      got_modif ^= src ? jrnl_modif_bit("bkpjrnl", src->name) : 0;
      if (got_modif) {
        got_modif = 0;
        load_backup_journal();
      }
      break;
    case GM_OK:
    case GM_REFRESH:
      got_modif = 0;
      load_backup_journal();
      break;
    case GM_ABORT:
      got_modif = 0;
      i_close_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    // Reported as handled although nothing is done, unlike the messages that reach default.
    case GM_SELLIST_UPDATE:
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int bkpdone_init() {
  add_func("apply_set_new_level", apply_set_new_level);
  add_func("change_verbo_win_proc", change_verbo_win_proc);
  add_func("bkpdone_refresh", bkpdone_refresh);
  add_func("bkpdone_journal", bkpdone_journal);
  add_func("bkpdone_win_proc", bkpdone_win_proc);
  add_func("bkpjrnl_win_proc", bkpjrnl_win_proc);
  add_func("change_verbo_msg", change_verbo_msg);
  return -1;
}
