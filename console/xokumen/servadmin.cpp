// The server administration screen: the hosts that the backup server knows in its
// index, with address, daemon port and version, and the removal of a host from the
// index and the database.
#include <cstdio>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/xokumen/dialogs.h"
#include "console/xokumen/screen_util.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1453;
static constexpr const char *SCREEN = "servadmin_win";

static tsa *hostlist_ptsa = nullptr;  // the newest host-list request
// The removal under way; while it is set a second one is refused, until GM_TSA_FREE brings the
// record back.
static tsa *remove_ptsa = nullptr;

// The fallback stands in for an absent property or a null value; an empty string is returned as it
// is.
static const char *prop_or(plist_elem *e, const char *name, const char *fallback) {
  char **v = xgetprop(e, name);
  return v && *v ? *v : fallback;
}

// A host-list request; a pending one is superseded (its end frees it).
static void request_hostlist() {
  tsa *t = acx_new_trans(global_curhost, "OKUTRANS", "ADMIN_GET_HOSTLIST", 2, 1);
  if (!t) {
    post_dsp_text(SCREEN, SCREEN, 'E', LOG_MODULE, 20, "ADMIN_GET_HOSTLIST", acx_errmsg(acx_errno, nlp_errno));
    return;
  }
  t->argv[0] = merge_str("2", nullptr);
  t->types[0] = DTS_ASCIIZ;
  // From here on take_answer compares with this request's trans_num, so a late answer to an older
  // request no longer refills the list.
  hostlist_ptsa = t;
  set_wait_pointer(SCREEN);
  upost_msg(GM_TSA_INIT, SCREEN, "router_win", 0, reinterpret_cast<intptr_t>(t));
}

// Rebuilds the list from the third argument of the answer. An answer of another shape leaves the
// rows as they are; a null or empty host list empties them.
static void refill(tsa *answer) {
  if (answer->argc != 3 || answer->types[2] != DTS_LIST) {
    OKU_LOG(10, LOG_MODULE, 2, "Bad end");
    return;
  }
  plist *shown = get_list_struct("servadmin_sel1_lst", 1);
  if (!shown) return;
  razlist(shown);
  plist *hosts = static_cast<plist *>(answer->argv[2]);
  for (plist_elem *h = hosts ? hosts->elems : nullptr; h && !plist_is_end_marker(h); h = h->next) {
    // A host without NOM gets no row, even if it has a VNAME.
    if (!xgetprop(h, "NOM")) continue;
    const char *name = prop_or(h, "VNAME", prop_or(h, "NOM", "unknown"));
    char line[4096];
    // The row is one text with tabs between its columns. A host with NOM alpha, PORT 4000 and no
    // VNAME, INETADDR or VERSION gives alpha, unknown, 4000, unknown. A longer text is cut at 4095
    // characters.
    std::snprintf(line, sizeof line, "%s\t%s\t%s\t%s", name, prop_or(h, "INETADDR", "unknown"),
                  prop_or(h, "PORT", "unknown"), prop_or(h, "VERSION", "unknown"));
    plist_elem *e = xaddelem(shown);
    // The row's NOM holds the name chosen above, VNAME before NOM; servadmin_remove_client asks
    // about and sends this value. A failure ends the filling, and the rows so far are still drawn.
    if (!e || !xmodprop(e, "NOM", name) || !xmodprop(e, "NAME", line)) break;
  }
  redraw_sellist_if_open("servadmin_sel1", nullptr);
}

// A single argument is a bare display message, passed on to the window. With two or three, the
// first is the status and the second may be a message, shown whatever the status. The answer is
// freed here on every path.
static void take_answer(tsa *answer) {
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    pass_answer_message(answer, 0, SCREEN, SCREEN);
  } else if (answer->argc == 2 || answer->argc == 3) {
    if (answer->types[1] == DTS_DSP_MESSAGE && answer->argv[1])
      post_dsp_line(SCREEN, SCREEN, static_cast<const char *>(answer->argv[1]));
    const bool ok = answer->types[0] == DTS_INT4 && answer->argv[0] && *static_cast<int32_t *>(answer->argv[0]) == 0;
    // Earlier parts of an answer and failed ones change nothing on the screen. A successful
    // removal asks for the hosts again instead of deleting the row itself.
    if (answer->last && ok) {
      if (hostlist_ptsa && answer->trans_num == hostlist_ptsa->trans_num)
        refill(answer);
      else if (remove_ptsa && answer->trans_num == remove_ptsa->trans_num)
        request_hostlist();
    }
  }
  tsa_free(answer);
}

// Frees a request the screen built: its text value and the record.
static void free_request(tsa *t) {
  for (int i = 0; i < t->argc; ++i)
    if (t->types[i] == DTS_ASCIIZ) xmfree(t->argv[i]);
  tsa_free(t);
}

// Returns -1 when the record was one of this screen's requests and has been freed, 0 to decline
// it. The pointers are compared first and cleared before the record goes, so that neither is left
// pointing to freed memory.
static int request_freed(tsa *record) {
  if (!record) return 0;
  if (record == hostlist_ptsa || record == remove_ptsa) {
    unset_wait_pointer(SCREEN);
    if (record == hostlist_ptsa) hostlist_ptsa = nullptr;
    if (record == remove_ptsa) remove_ptsa = nullptr;
    free_request(record);
    return -1;
  }
  // A host-list request superseded by a newer one comes back here: freed too.
  if (tsa_is_live(record) && record->trans_name && !std::strcmp(record->trans_name, "ADMIN_GET_HOSTLIST")) {
    unset_wait_pointer(SCREEN);
    free_request(record);
    return -1;
  }
  return 0;
}

int servadmin_remove_client(gui_object *, const char *, int, char **) {
  // Tested before the question, so that the operator is not asked to confirm a removal that cannot
  // start.
  if (remove_ptsa) {
    OKU_LOG(40, LOG_MODULE, 3, "%s", "ADMIN_REMOVE_HOST_FROM_INDEX already running");
    bell(name_to_object(SCREEN, 0));
    return 0;
  }
  plist_elem *e = sellist_getcurelem("servadmin_sel1");
  if (!e) return 0;
  char **nom = xgetprop(e, "NOM");
  if (!nom || !*nom) {
    OKU_LOG(10, LOG_MODULE, 4, "Bad end");
    return 0;
  }
  char question[2048];
  std::snprintf(question, sizeof question, "Are you sure you want to remove the host '%s' from the index and the database",
                *nom);
  if (!okux_askok(question, "REMOVE_HOST")) return 0;
  tsa *t = acx_new_trans(global_curhost, "OKUTRANS", "ADMIN_REMOVE_HOST_FROM_INDEX", 1, 1);
  if (!t) {
    post_dsp_text(SCREEN, SCREEN, 'E', LOG_MODULE, 60, "ADMIN_REMOVE_HOST_FROM_INDEX",
                  acx_errmsg(acx_errno, nlp_errno));
    return 0;
  }
  // The request gets its own copy of the name, as the row it comes from is deleted by the next
  // refill; free_request releases the copy.
  t->argv[0] = merge_str(*nom, nullptr);
  t->types[0] = DTS_ASCIIZ;
  remove_ptsa = t;
  set_wait_pointer(SCREEN);
  upost_msg(GM_TSA_INIT, SCREEN, "router_win", 0, reinterpret_cast<intptr_t>(t));
  return 0;
}

// GM_AFTER_INIT and GM_REFRESH both load the hosts. A request leaves through router_win, its
// answer returns as GM_TSA_INFO, and GM_TSA_FREE hands back the record for release, which also
// ends the wait pointer.
int servadmin_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (dest == obj && !name_to_object("servadmin_sel1", 0))
        open_sellist("servadmin_sel1", SCREEN, "servadmin_sel1_lst", "servadmin_p1", "servadmin_p2", 1);
      break;
    case GM_INIT:
      if (dest != obj) break;
      // The removal is offered just to a user whose rights include its transaction.
      if (gui_validate_transaction("ADMIN_REMOVE_HOST_FROM_INDEX", 0))
        sensitive("servadmin_remove_client");
      else
        insensitive("servadmin_remove_client");
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      request_hostlist();
      break;
    case GM_REFRESH:
      request_hostlist();
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = request_freed(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("servadmin_histo", "servadminhst_histo", "servadminhst_histolst",
                   reinterpret_cast<const char *>(lparam));
      // The text came with the message and is freed here, after the history has been given it.
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_OK:
    case GM_ABORT:
      close_screen(SCREEN);
      break;
    case GM_CLOSE:
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int servadminhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  // Caught before the shared procedure, so that an abort closes this history window under its own
  // name.
  if (msg == GM_ABORT) {
    close_screen(obj->name);
    return -1;
  }
  return console_hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

// Makes the removal action and the two window procedures known by name; this has to happen before
// a screen that names them is used.
int servadmin_init() {
  add_func("servadmin_remove_client", servadmin_remove_client);
  add_func("servadmin_win_proc", servadmin_win_proc);
  add_func("servadminhst_win_proc", servadminhst_win_proc);
  return -1;
}
