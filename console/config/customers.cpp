// Customer window of the console (log module 1443).
#include "console/config/customers.h"

#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "console/framework/xuiwpr.h"
#include "console/media/media_screen.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gask_dial.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

// Drives a window with two states: browsing the customer list, or creating a customer when
// in_creation is set. The window procedure turns GUI messages into requests, and each answer is
// matched to its pending request by transaction number before on_success handles it. A successful
// creation or removal asks for a new listing, and customer_refresh_sel1 then shows that listing.
// The port number kept in customer_portnum is what links a creation to the row selected
// afterwards. customer_init has to run first, since it registers the procedures by name.
static constexpr int LOG_MODULE = 1443;
static constexpr int CONSOLE_MESSAGES = 30;
static constexpr const char *WIN = "customer_win";

// These three objects serve as identities as well as data: on_success compares their addresses,
// and their pending fields block a second request of the same kind. They must stay single static
// objects and never be passed as copies.
static screen_request customer_list_all_ptsa{"CUSTOMER_LIST_ALL", 2, nullptr};
static screen_request customer_create_ptsa{"CUSTOMER_CREATE", 2, nullptr};
static screen_request customer_remove_ptsa{"CUSTOMER_REMOVE", 2, nullptr};
// Decides what OK, abort and a move in the list mean. customer_add sets it; an abort, the window's
// initialisation or the last answer to a creation clears it.
static bool in_creation = false;
// Port number of the last creation sent, used to find its row again after a listing. An empty text
// means no row is looked for.
static char customer_portnum[1024];

static constexpr const char *PASSWORD_ZONES[] = {"customer_user_password", "customer_user_password2",
                                                 "customer_root_password", "customer_root_password2"};
static constexpr const char *PASSWORD_LABELS[] = {"customer_luser_password", "customer_luser_password2",
                                                  "customer_lroot_password", "customer_lroot_password2"};
static constexpr const char *EDIT_ZONES[] = {"customer_portnum", "customer_name", "customer_vuskdir"};

// A password zone emptied with its clear text overwritten first.
static void wipe_password_zones() {
  for (const char *zone : PASSWORD_ZONES) {
    if (const char *text = get_zonecont(zone)) explicit_bzero(const_cast<char *>(text), std::strlen(text));
    set_zonecont(zone, "");
  }
}

// Changes only the controls and leaves in_creation alone, so callers must have cleared the flag
// themselves. The password zones are emptied before they are hidden, so no typed text stays behind
// in an invisible zone.
static void normal_state() {
  sensitive("customer_itp1");
  sensitive("customer_itp2");
  for (const char *z : EDIT_ZONES) insensitive(z);
  for (const char *z : PASSWORD_ZONES) insensitive(z);
  wipe_password_zones();
  for (const char *z : PASSWORD_ZONES) hide(z);
  for (const char *z : PASSWORD_LABELS) hide(z);
}

static void creation_state() {
  insensitive("customer_itp1");
  insensitive("customer_itp2");
  for (const char *z : EDIT_ZONES) sensitive(z);
  for (const char *z : PASSWORD_ZONES) {
    sensitive(z);
    show(z);
  }
  for (const char *z : PASSWORD_LABELS) show(z);
  set_zonecont("customer_portnum", "");
  set_zonecont("customer_name", "");
  wipe_password_zones();
  set_keyboardfocus("customer_portnum");
}

// Leaving the creation state forgets the typed passwords.
static void leave_creation() {
  in_creation = false;
  normal_state();
}

// Both passwords go through the same hashing as the session's own password: DES
// with one fixed salt, so equal passwords give equal values.
plist *customer_create_list(const char *name, const char *portnum, const char *dir, const char *user_password,
                            const char *root_password) {
  std::string user_hash, root_hash;
  if (!console_crypt(user_password, user_hash, LOG_MODULE) || !console_crypt(root_password, root_hash, LOG_MODULE))
    return nullptr;
  plist *list = newlist();
  if (!list) return nullptr;
  // Each property is put in at the head, as every creation list is built: the
  // server reads them back in the order given here.
  bool ok = xlmodprop(list, "NAME", name ? name : "") && xlmodprop(list, "PORTNUM", portnum ? portnum : "");
  if (ok && dir && *dir) ok = xlmodprop(list, "DIRVUSK", dir);
  ok = ok && xlmodprop(list, "USER_PASSWORD", user_hash.c_str()) && xlmodprop(list, "ROOT_PASSWORD", root_hash.c_str());
  // The overwrite comes before the test of ok, so the local hashes are wiped whether the list was
  // completed or not.
  explicit_bzero(user_hash.data(), user_hash.size());
  explicit_bzero(root_hash.data(), root_hash.size());
  if (!ok) {
    freelist(list);
    return nullptr;
  }
  return list;
}

static constexpr media_screen SCREEN{WIN, LOG_MODULE, nullptr, nullptr, nullptr, 0};

// The check is per kind: a listing may start while a creation is pending, but a second listing
// only rings the bell with "CUSTOMER_LIST_ALL already running". Callers test this first, before
// anything is allocated.
static bool refused_while_pending(screen_request &kind) {
  if (!kind.pending) return false;
  media_bell(SCREEN, (std::string(kind.trans) + " already running").c_str());
  return true;
}

static int customer_list_all() {
  if (refused_while_pending(customer_list_all_ptsa)) return 0;
  tsa *req = o3ui_new_request(WIN, LOG_MODULE, 60, customer_list_all_ptsa, 0);
  if (!req) return 0;
  o3ui_post_request(WIN, customer_list_all_ptsa, req);
  return -1;
}

// Reached from OK, from the end of zone entry and from a move in the list, so one user action may
// trigger it twice; the pending check lets one request through. When it returns 0 the zones keep
// their contents and the creation can be tried again.
static int customer_create() {
  if (refused_while_pending(customer_create_ptsa)) return 0;
  const char *port = get_zonecont("customer_portnum");
  plist *list = customer_create_list(get_zonecont("customer_name"), port, get_zonecont("customer_vuskdir"),
                                     get_zonecont("customer_user_password"), get_zonecont("customer_root_password"));
  if (!list) return 0;
  // strncpy adds no terminator when the source fills the count, so at most 1023 characters are
  // copied and the last byte is set by hand.
  std::strncpy(customer_portnum, port ? port : "", sizeof customer_portnum - 1);
  customer_portnum[sizeof customer_portnum - 1] = '\0';
  tsa *req = o3ui_new_request(WIN, LOG_MODULE, 60, customer_create_ptsa, 1);
  if (!req) {
    // Until the list is placed in a request's argument slot it belongs to this function, which
    // must free it on this path.
    freelist(list);
    return 0;
  }
  req->argv[0] = list;
  req->types[0] = DTS_LIST;
  o3ui_post_request(WIN, customer_create_ptsa, req);
  insensitive("customer_portnum");
  wipe_password_zones();
  return -1;
}

int customer_remove() {
  if (refused_while_pending(customer_remove_ptsa)) return 0;
  plist_elem *cur = sellist_getcurelem("customer_sel1");
  const char *name = elem_text(cur, "NAME");
  if (!name) return 0;
  // The buffer holds the name plus 1024 characters for the message wording around it: a name of 10
  // characters gives 1034.
  std::string question(std::strlen(name) + 1024, '\0');
  if (!err_msg(question.data(), nullptr, 85, CONSOLE_MESSAGES, name)) return 0;
  if (!gui_askok(question.c_str(), "CUSTOMER_REMOVE")) return 0;
  tsa *req = o3ui_new_request(WIN, LOG_MODULE, 60, customer_remove_ptsa, 1);
  // The name belongs to the list row, so the request gets its own copy. A null copy covers both
  // failures, a missing request and a failed allocation, and only an existing request is freed.
  char *copy = req ? merge_str(name, nullptr) : nullptr;
  if (!copy) {
    if (req) tsa_free(req);
    return 0;
  }
  req->argv[0] = copy;
  req->types[0] = DTS_ASCIIZ;
  o3ui_post_request(WIN, customer_remove_ptsa, req);
  return -1;
}

int customer_add() {
  in_creation = true;
  creation_state();
  return -1;
}

// Takes over the list it is given: one with rows goes to the display, an empty one is freed here.
// Null and empty both end in a cleared list and cleared edit zones.
static void customer_refresh_sel1(plist *customers) {
  if (customers && customers->elems) {
    set_listcont("customer_sel1_lst", customers);
    sensitive("customer_itp2");
  } else {
    if (customers) freelist(customers);
    gui_razlist("customer_sel1_lst");
    insensitive("customer_itp2");
    for (const char *z : EDIT_ZONES) set_zonecont(z, "");
  }
  // The search uses the list now on display, because the argument may just have been freed. After
  // creating port 1500, the row whose PORTNUM is 1500 becomes current; without a match the
  // selection is cleared.
  plist *shown = get_list_struct("customer_sel1_lst", 0);
  plist_elem *again = customer_portnum[0] && shown ? xlefind(shown, customer_portnum, "PORTNUM") : nullptr;
  sellist_update("customer_sel1", again);
  if (!again) sellist_clearcurelem("customer_sel1");
  set_keyboardfocus("customer_sel1");
}

static void on_success(screen_request &kind, tsa *answer, void *) {
  if (&kind == &customer_list_all_ptsa) {
    plist *l = nullptr;
    if (answer->argc > 2 && answer->types[2] == DTS_LIST) {
      l = static_cast<plist *>(answer->argv[2]);
      // The list is detached from the answer, with its slot emptied and retyped, so that freeing
      // the answer does not free the rows now on display.
      answer->argv[2] = nullptr;
      answer->types[2] = DTS_NOT_AN_ARG;
    }
    customer_refresh_sel1(l);
  } else if (&kind == &customer_create_ptsa) {
    normal_state();
    customer_list_all();
  } else if (&kind == &customer_remove_ptsa) {
    // Cleared before the new listing, so that the refresh does not look for a remembered port
    // after a removal.
    customer_portnum[0] = '\0';
    customer_list_all();
  }
}

// The confirmation zones: a differing one empties both and goes back to the first.
static void verify_zones(const char *zone) {
  if (std::strcmp(zone, "customer_name") == 0 || std::strcmp(zone, "customer_portnum") == 0) {
    if (!o3_valid_zone_content(get_zonecont(zone))) zone_is_notok(zone);
    return;
  }
  // Only the second zone of each pair triggers the comparison; any other zone gives null and is
  // left unchecked.
  const char *first = std::strcmp(zone, "customer_user_password2") == 0   ? "customer_user_password"
                      : std::strcmp(zone, "customer_root_password2") == 0 ? "customer_root_password"
                                                                          : nullptr;
  if (!first) return;
  const char *a = get_zonecont(first), *b = get_zonecont(zone);
  // Null contents count as an empty text, so two empty passwords agree and are accepted.
  if (std::strcmp(a ? a : "", b ? b : "") == 0) return;
  const char *text = get_err_msg(nullptr, 64, CONSOLE_MESSAGES);
  xspace(text ? text : "", "BAD_PASSWD");
  for (const char *z : {first, zone}) {
    if (const char *t = get_zonecont(z)) explicit_bzero(const_cast<char *>(t), std::strlen(t));
    set_zonecont(z, "");
  }
  set_keyboardfocus(first);
  zone_is_notok(zone);
}

int customer_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      intptr_t lparam) {
  screen_request *const places[] = {&customer_list_all_ptsa, &customer_create_ptsa, &customer_remove_ptsa};
  int r = -1;
  const bool from_sel1 = media_from(src, "customer_sel1");
  switch (msg) {
    case GM_INIT:
      // The message can also arrive for another object; only the window's own initialisation
      // resets the state.
      if (dest != obj) {
        r = 0;
        break;
      }
      gui_razlist("customer_histolst");
      gui_razlist("customer_sel1_lst");
      sellist_update("customer_histo", nullptr);
      sellist_update("customer_sel1", nullptr);
      in_creation = false;
      normal_state();
      customer_portnum[0] = '\0';
      break;
    case GM_AFTER_INIT:
      if (dest == obj) customer_list_all();
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (!from_sel1) {
        r = 0;
        break;
      }
      // Moving in the customer list during a creation submits it, just as OK does.
      if (in_creation) {
        customer_create();
        set_keyboardfocus("customer_sel1");
      }
      break;
    case GM_GETZONES_DONE:
      if (in_creation) customer_create();
      break;
    case GM_OK:
      if (in_creation) {
        customer_create();
      } else {
        // OK closes the window only when none of the three requests is pending.
        if (!customer_list_all_ptsa.pending && !customer_create_ptsa.pending && !customer_remove_ptsa.pending)
          i_close_screen(obj);
        set_keyboardfocus("customer_sel1");
      }
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
      // The first abort during a creation only returns to browsing; the next one closes the
      // window.
      if (in_creation)
        leave_creation();
      else
        i_close_screen(obj);
      break;
    case GM_ZONE_VERIFY:
      if (src) verify_zones(getname(src));
      break;
    case GM_DSP_MESSAGE:
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_TSA_INFO: {
      tsa *answer = reinterpret_cast<tsa *>(lparam);
      // The creation's answer ends the creation state whatever it says.
      if (tsa_is_live(answer) && customer_create_ptsa.pending &&
          customer_create_ptsa.pending->trans_num == answer->trans_num && answer->last)
        in_creation = false;
      r = -1;
      bool taken = false;
      for (screen_request *k : places) {
        // The liveness test must stay ahead of the read of trans_num, which would otherwise touch
        // an answer already freed.
        if (k->pending && tsa_is_live(answer) && k->pending->trans_num == answer->trans_num) {
          o3ui_take_answer(WIN, LOG_MODULE, answer, k, 1, on_success, nullptr);
          taken = true;
          break;
        }
      }
      // An answer that matches no pending request is still handed on, with no kind and no success
      // callback.
      if (!taken) o3ui_take_answer(WIN, LOG_MODULE, answer, nullptr, 0, nullptr, nullptr);
      break;
    }
    case GM_TSA_FREE: {
      r = 0;
      for (screen_request *k : places)
        if (o3ui_request_freed(WIN, reinterpret_cast<tsa *>(lparam), k, 1)) {
          r = -1;
          break;
        }
      break;
    }
    default:
      r = 0;
  }
  return media_return(SCREEN, r, msg, src, dest, wparam, lparam);
}

int customer_init() {
  add_func("customer_win_proc", customer_win_proc);
  add_func("customer_add", customer_add);
  add_func("customer_remove", customer_remove);
  // The hashes of the customers' passwords never show in the router's trace.
  wpr_add_secret_name("USER_PASSWORD");
  // Both names must stay equal to the property names written by customer_create_list, or the trace
  // would no longer recognise them.
  wpr_add_secret_name("ROOT_PASSWORD");
  return -1;
}
