/*
 * Carries a screen's requests to the router and its answers back, and shows display messages in
 * the history, the status button and the information panel. The caller fills the record from
 * o3ui_new_request; o3ui_post_request then marks its kind pending, o3ui_take_answer matches
 * answers against that pending record, and o3ui_request_freed ends the cycle so that the kind can
 * run again. The panel functions share one owner window and one clearing delay, both set by
 * init_message_infopanel, and use a line's number as its timer number too.
 */
#include "console/framework/o3ui_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/gbutton.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1423;
static constexpr int CONSOLE_MESSAGES = 30;  // the console's catalogue
static constexpr size_t STATUS_TEXT_MAX = 247;

static gui_object *panel_owner = nullptr;
static int panel_delay_ms = 5000;

// ---- Requests ----

tsa *o3ui_new_request(const char *screen, int table, int code, screen_request &kind, int argc) {
  if (kind.pending) {
    std::string running = std::string(kind.trans) + " already running";
    OKU_LOG(40, LOG_MODULE, 1, "%s", running.c_str());
    bell(name_to_object(screen, 0));
    return nullptr;
  }
  tsa *req = acx_new_trans(global_curhost, "OKUTRANS", kind.trans, kind.version, argc);
  if (!req) post_dsp_text(screen, screen, 'E', table, code, kind.trans, acx_errmsg(acx_errno, nlp_errno));
  return req;
}

void o3ui_post_request(const char *screen, screen_request &kind, tsa *request) {
  // Pending is set before the post because a synchronous toolkit delivers at once, and
  // o3ui_take_answer finds the kind only through this pointer.
  kind.pending = request;
  set_wait_pointer(screen);
  upost_msg(GM_TSA_INIT, screen, "router_win", 0, reinterpret_cast<intptr_t>(request));
}

// Posts the display message of slot i to the screen itself and clears the slot.
static void pass_message_on(const char *screen, tsa *answer, int i, int wparam) {
  if (i >= answer->argc || answer->types[i] != DTS_DSP_MESSAGE || !answer->argv[i]) return;
  // Once posted, the text belongs to the receiver, so the slot is emptied to keep tsa_free from
  // releasing it too. After a failed post the slot stays filled and the text goes with the answer.
  if (upost_msg(GM_DSP_MESSAGE, screen, screen, wparam, reinterpret_cast<intptr_t>(answer->argv[i])) || gui_sync) {
    answer->argv[i] = nullptr;
    answer->types[i] = DTS_NOT_AN_ARG;
  }
}

int o3ui_take_answer(const char *screen, int table, tsa *answer, screen_request *kinds, int count,
                     screen_answer_fn handler, void *data) {
  if (!tsa_is_live(answer)) return -1;
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    pass_message_on(screen, answer, 0, 0);
  } else if (answer->argc == 2 || answer->argc == 3) {
    // With two or three slots, slot 0 is the status, slot 1 may hold a message and slot 2 is left
    // to the handler.
    pass_message_on(screen, answer, 1, 0);
    for (int k = 0; k < count; ++k) {
      // Transaction numbers are compared, not pointers, since the answer is a different record
      // from the request. An answer whose request is no longer pending still has its message shown
      // but reaches no handler.
      if (!kinds[k].pending || kinds[k].pending->trans_num != answer->trans_num) continue;
      const bool ok = answer->types[0] == DTS_INT4 && answer->argv[0] && *static_cast<std::int32_t *>(answer->argv[0]) == 0;
      // The kind stays pending here even after the last vector, so a handler that asks for a new
      // request of the same kind gets the bell.
      if (answer->last && ok && handler) handler(kinds[k], answer, data);
      break;
    }
  } else {
    post_dsp_text(screen, screen, 'E', table, 20, answer->trans_name,
                  "Received an answer containing an illegal number of arguments");
  }
  tsa_free(answer);
  return -1;
}

int o3ui_request_freed(const char *screen, tsa *record, screen_request *kinds, int count) {
  for (int k = 0; k < count; ++k) {
    // A null record has to be skipped first, as it would equal the null pending of an idle kind.
    if (!record || kinds[k].pending != record) continue;
    for (int i = 0; i < record->argc; ++i) {
      // tsa_free releases only the arrays of a console-built record, so the values go first, by
      // type: a list through freelist, another filled slot through xmfree.
      if (record->types[i] == DTS_LIST)
        freelist(static_cast<plist *>(record->argv[i]));
      else if (record->types[i] != DTS_NOT_AN_ARG && record->argv[i])
        xmfree(record->argv[i]);
    }
    unset_wait_pointer(screen);
    tsa_free(record);
    kinds[k].pending = nullptr;
    return -1;
  }
  return 0;
}

int abort_trans(const char *screen, tsa *request, const char *question) {
  if (question && !gui_askok(question, "ABORT_TRANS")) return 0;
  if (!request) return 0;
  // Only the number travels; the record stays pending until GM_TSA_FREE brings it back to
  // o3ui_request_freed.
  upost_msg(GM_TSA_ABORT, screen, "router_win", static_cast<int>(request->trans_num), 0);
  return -1;
}

// ---- History and panel ----

void init_message_infopanel(gui_object *owner) {
  panel_owner = owner;
  // The hook is asked in place of getpref when one is set. The value is in seconds: "3" gives
  // 3000, while a text that does not start with a number gives 0 through atoi.
  if (const char *v = pfngetpref ? pfngetpref("XOKUMEN_INFOPANEL_TIMEOUT") : getpref("XOKUMEN_INFOPANEL_TIMEOUT"))
    panel_delay_ms = std::atoi(v) * 1000;
}

// The kind letter and the text of a display message: four blank-ended words, the
// kind the first character of the third.
static void message_parts(const char *msg, char &kind, const char *&text) {
  // For "A B E 20 Disk full" the kind is 'E' and the text is "Disk full". With fewer than three
  // words the kind stays '\0', and a message that ends early leaves the text empty but not null.
  kind = '\0';
  const char *p = msg;
  for (int word = 0; word < 4 && *p; ++word) {
    if (word == 2) kind = *p;
    while (*p && *p != ' ') ++p;
    if (*p == ' ') ++p;
  }
  text = p;
}

// The first window's information panel: lines 1, 2 and 3 hold the error, warning
// and information texts.
static constexpr const char *MESSAGE_PANEL = "login3_msgip";

static int line_of_kind(char kind) {
  switch (kind) {
    case 'E':
      return 1;
    case 'W':
      return 2;
    case 'I':
      return 3;
    default:
      return 0;
  }
}

void add_infopanel_msg(char kind, const char *text) {
  const int line = line_of_kind(kind);
  // 0 means no line here, but as a timer number it stands for the whole panel, so it must not get
  // past this check.
  if (!line) return;
  ip_change_text(MESSAGE_PANEL, line, text);
  if (panel_owner && panel_delay_ms != 0) add_timer(panel_owner, line, panel_delay_ms, 0);
}

void clear_message_infopanel(int line) {
  for (int n = line ? line : 1; n <= (line ? line : 3); ++n) ip_change_text(MESSAGE_PANEL, n, nullptr);
}

void okux_xspace(const char *text, const char *) {
  OKU_LOG(10, LOG_MODULE, 6, "Enterring for %s", text ? text : "(null)");
  add_infopanel_msg('E', text);
}

// Records a display message in the history trio and the status button, then shows
// it in the panel: scrolled into the message area with the whole panel's clearing
// timer, or (the former way) written into its kind's line with that line's timer.
static int record_message(const char *status_name, const char *sellist_name, const char *list_name,
                          const char *text, bool scroll) {
  OKU_LOG(40, LOG_MODULE, 2, "Adding message in the histo list");
  if (!text) {
    OKU_LOG(10, LOG_MODULE, 3, "Bad end");
    return 0;
  }
  // The history is touched only when all three names are given; without one of them the button, if
  // named, and the panel are still updated. A history that cannot be extended ends the call before
  // either changes.
  if (status_name && sellist_name && list_name) {
    plist *hist = get_list_struct(list_name, 1);
    plist_elem *e = hist ? xpielem(xlastelm(hist), hist) : nullptr;
    if (!e || !xmodprop(e, "NAME", text)) {
      OKU_LOG(10, LOG_MODULE, 4, "Bad end");
      return 0;
    }
    redraw_sellist_if_open(sellist_name, e);
  }
  char kind;
  const char *msg_text;
  message_parts(text, kind, msg_text);
  if (status_name) {
    std::string label = "Status: " + std::string(msg_text).substr(0, STATUS_TEXT_MAX);
    change_buttonlabel(status_name, label.c_str());
  }
  if (scroll) {
    if (panel_owner) add_timer(panel_owner, 0, panel_delay_ms, 0);
    ip_scroll_text(MESSAGE_PANEL, msg_text, kind);
  } else {
    add_infopanel_msg(kind, msg_text);
  }
  if (status_name) {
    static constexpr struct {
      char kind;
      const char *image;
    } IMAGES[] = {{'I', "info-ok11.rgb"}, {'W', "info-warning11.rgb"}, {'E', "info-error11.rgb"}};
    for (const auto &i : IMAGES)
      if (i.kind == kind) change_buttonimage(status_name, i.image);
  }
  return -1;
}

void redraw_sellist_if_open(const char *sellist_name, plist_elem *current) {
  if (name_to_object(sellist_name, 0)) sellist_update(sellist_name, current);
}

int o3ui_addhist(const char *status_name, const char *sellist_name, const char *list_name, const char *text) {
  return record_message(status_name, sellist_name, list_name, text, true);
}

int old_o3ui_addhist(const char *status_name, const char *sellist_name, const char *list_name, const char *text) {
  return record_message(status_name, sellist_name, list_name, text, false);
}

// ---- Zones and history windows ----

int o3_valid_zone_content(const char *text) {
  // "%1s" skips leading blanks and reads one character, so two bytes are enough. " a" passes; ""
  // and "  " both fail and are told apart below by their first byte.
  char word[2];
  if (text && std::sscanf(text, "%1s", word) == 1) return -1;
  const bool empty = !text || !*text;
  char msg[1024];
  if (err_msg(msg, nullptr, empty ? 67 : 77, CONSOLE_MESSAGES)) xspace(msg, empty ? "MUST_INPUT" : "NULL_CONTENT");
  return 0;
}

int hst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  // Handled unless the default case says otherwise: GM_INIT and GM_OK are claimed although nothing
  // is done for them.
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_DSP_MESSAGE:
      OKU_LOG(40, LOG_MODULE, 5, "%s", reinterpret_cast<char *>(lparam) ? reinterpret_cast<char *>(lparam) : "");
      xmfree(reinterpret_cast<char *>(lparam));
      break;
    case GM_INIT:
    case GM_OK:
      break;
    default:
      handled = 0;
  }
  OKU_LOG(80, LOG_MODULE, 6, handled ? "%s. Return(OUI)" : "%s. Return(NON)",
          message_str(msg, src, dest, wparam, lparam).c_str());
  return handled;
}
