// The users screen and the password window: the backup server's users listed,
// shown, changed, created and removed, and passwords changed as crypt(3) hashes
// (only hashes travel and are compared).
#include <cstdio>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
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
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1429;
static constexpr const char *SCREEN = "user_win";
static constexpr int USERS_KIND = 17;

static plist *current_user = nullptr;  // the last USR_LIST_ONE answer's list
static std::string stored_password;    // the shown user's PASSWORD when shown
// Set while a new user is entered, and already while the shown user's changes are sent first: the
// update's answer then opens the creation.
static bool creating = false;
// The user last sent for creation, selected again when the refilled list arrives; empty selects
// none.
static std::string name_to_select;
// Set when the password window changes the session's own user; the successful update then copies
// the new hash into the session.
static bool own_password = false;

enum { K_SERVERS, K_ONE, K_UPDATE, K_CREATE, K_REMOVE, K_COUNT };
// The rows must keep the order of the enum: a row is picked by its K_ constant, and take() turns
// its position back into that constant.
static screen_request kinds[K_COUNT] = {{"SERVER_LIST_ALL", 2, nullptr},
                                        {"USR_LIST_ONE", 2, nullptr},
                                        {"USR_UPDATE", 2, nullptr},
                                        {"USR_CREATE", 2, nullptr},
                                        {"USR_REMOVE", 2, nullptr}};

static const char *prop_text(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v ? *v : nullptr;
}

// The first element of the current record that has NAME.
static plist_elem *shown_user() {
  for (plist_elem *e = current_user ? current_user->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (xgetprop(e, "NAME")) return e;
  return nullptr;
}

static void free_current_user() {
  freelist(current_user);
  current_user = nullptr;
}

static plist *servers() { return get_list_struct("user_sel2_lst", 0); }

// Null counts as an empty string, so a user without EMAIL and an empty zone are equal. Returns -1
// for a difference.
int different_strings(const char *a, const char *b, const char *prop) {
  const char *x = a ? a : "", *y = b ? b : "";
  if (std::strcmp(x, y) == 0) return 0;
  OKU_LOG(60, LOG_MODULE, 1, "Property %s has been changed", prop ? prop : "");
  return -1;
}

int prop_exist(void *elem, const char *prop, const char *value) {
  return xegetpnode(static_cast<plist_elem *>(elem), value, prop) ? -1 : 0;
}

// Compares the zones and the server marks with the record of the last USR_LIST_ONE answer. Without
// a shown user it returns 0, so nothing is sent between free_current_user and the next such
// answer.
int change_made() {
  plist_elem *user = shown_user();
  if (!user) return 0;
  int changed = different_strings(get_zonecont("user_role"), prop_text(user, "ROLE"), "ROLE") ||
                different_strings(get_zonecont("user_email"), prop_text(user, "EMAIL"), "EMAIL");
  for (plist_elem *s = servers() ? servers()->elems : nullptr; !changed && s && !plist_is_end_marker(s); s = s->next) {
    const char *name = prop_text(s, "NAME");
    if (!name) {
      OKU_LOG(10, LOG_MODULE, 2, "Bad end");
      return 0;
    }
    const bool selected = xgetprop(s, "SELECT") != nullptr;
    // A server differs when its mark and the user's NODE entries disagree, in either direction.
    // With NODE alpha in the record and alpha and beta selected, alpha matches and beta makes the
    // result -1.
    if (selected != (prop_exist(user, "NODE", name) != 0)) {
      OKU_LOG(60, LOG_MODULE, 3, "Property NODE has been changed for node : %s", name);
      changed = -1;
    }
  }
  if (!changed) {
    const char *pw = prop_text(user, "PASSWORD");
    if (!pw) {
      // user_modify refuses a record without PASSWORD, so an empty one is added before the change
      // is reported.
      xmodprop(user, "PASSWORD", "");
      changed = -1;
    } else if (stored_password != pw) {
      // pass_set_new writes the new hash into the record and leaves stored_password alone; this
      // difference is how a password change is noticed.
      changed = -1;
    }
  }
  OKU_LOG(30, LOG_MODULE, 4, changed ? "Return OUI" : "Return NON");
  return changed ? -1 : 0;
}

void user_refresh() { upost_msg(GM_INVALIDATE_CACHE, SCREEN, "buffer_usr", 0, 0); }

// A request of a kind with one argument of the type, posted from the screen.
static bool post_one(int k, int type, void *value) {
  // The value is handed over with the call: when no request can be had it is freed here, as a list
  // or as plain memory according to type. Callers must not use or free it afterwards, whatever the
  // result.
  tsa *t = o3ui_new_request(SCREEN, LOG_MODULE, 10, kinds[k], 1);
  if (!t) {
    if (type == DTS_LIST)
      freelist(static_cast<plist *>(value));
    else
      xmfree(value);
    return false;
  }
  t->argv[0] = value;
  t->types[0] = type;
  o3ui_post_request(SCREEN, kinds[k], t);
  return true;
}

// One NODE per selected server of user_sel2_lst; false for a server without NAME.
static bool add_nodes(plist *list) {
  for (plist_elem *s = servers() ? servers()->elems : nullptr; s && !plist_is_end_marker(s); s = s->next) {
    const char *name = prop_text(s, "NAME");
    // The list may already hold some NODE entries here; user_list then frees it whole, so that no
    // request goes out with part of the servers.
    if (!name) return false;
    if (xgetprop(s, "SELECT")) xlputprop(list, "NODE", merge_str(name, nullptr));
  }
  return true;
}

// The user's list-level properties for an update or a creation.
static plist *user_list(const char *name, const char *password) {
  // Email, role and nodes are read from the screen as it stands now, so the zones must not be
  // reset before this call. The caller owns the result, null when it could not be built.
  plist *l = newlist();
  if (!l) return nullptr;
  if (!add_nodes(l)) {
    freelist(l);
    return nullptr;
  }
  xlputprop(l, "PASSWORD", merge_str(password, nullptr));
  const char *email = get_zonecont("user_email");
  xlputprop(l, "EMAIL", merge_str(email ? email : "", nullptr));
  const char *role = get_zonecont("user_role");
  if (role && *role) xlputprop(l, "ROLE", merge_str(role, nullptr));
  xlputprop(l, "NAME", merge_str(name, nullptr));
  return l;
}

// Sends the shown user with the values on the screen. The name comes from the record and not from
// user_sel1, whose current element may already be another user when a move in the list led here.
// Returns -1 when posted.
static int user_modify() {
  plist_elem *user = shown_user();
  if (!user) {
    OKU_LOG(10, LOG_MODULE, 5, "Bad end");
    return 0;
  }
  const char *pw = prop_text(user, "PASSWORD");
  if (!pw) {
    OKU_LOG(10, LOG_MODULE, 6, "Bad end");
    return 0;
  }
  if (kinds[K_UPDATE].pending) {
    o3ui_new_request(SCREEN, LOG_MODULE, 10, kinds[K_UPDATE], 1);  // the bell
    return 0;
  }
  plist *l = user_list(prop_text(user, "NAME"), pw);
  return l && post_one(K_UPDATE, DTS_LIST, l) ? -1 : 0;
}

// Asks for the record of the list's current user; the answer reaches user_examine through take().
// Until then the zones and the record still belong to the user shown before.
static void user_start_examine() {
  const char *name = prop_text(sellist_getcurelem("user_sel1"), "NAME");
  if (!name) {
    OKU_LOG(10, LOG_MODULE, 7, "Bad end");
    return;
  }
  if (kinds[K_ONE].pending) {
    o3ui_new_request(SCREEN, LOG_MODULE, 10, kinds[K_ONE], 1);
    return;
  }
  post_one(K_ONE, DTS_ASCIIZ, merge_str(name, nullptr));
}

// With normal false, for a creation, the user list and the other objects named here are off and
// user_name accepts input; with true it is the reverse.
static void set_normal_state(bool normal) {
  for (const char *o : {"user_sel1", "user_itp1", "user_create", "user_itp2", "user_delete", "user_itp3", "user_passwd"})
    normal ? sensitive(o) : insensitive(o);
  normal ? insensitive("user_name") : sensitive("user_name");
}

static void deselect_servers() {
  for (plist_elem *s = servers() ? servers()->elems : nullptr; s && !plist_is_end_marker(s); s = s->next)
    xremprop(s, "SELECT");
}

// The USR_LIST_ONE answer's list becomes the shown user.
static void user_examine(plist *list) {
  // Takes over the list, which stays in current_user until the next free_current_user, even when
  // no element has a NAME. That is why take() empties the answer's slot after the call.
  free_current_user();
  current_user = list;
  // The marks of the user shown before must go first, or they would count as this user's servers
  // and change_made would report a change.
  deselect_servers();
  plist_elem *user = shown_user();
  if (!user) {
    OKU_LOG(10, LOG_MODULE, 8, "Bad end");
    return;
  }
  set_zonecont("user_name", prop_text(user, "NAME"));
  if (const char *role = prop_text(user, "ROLE")) set_zonecont("user_role", role);
  const char *email = prop_text(user, "EMAIL");
  set_zonecont("user_email", email ? email : "");
  if (const char *pw = prop_text(user, "PASSWORD")) stored_password = pw;
  for (plist_prop *p = user->props; p; p = p->next) {
    if (std::strcmp(p->name, "NODE") != 0) continue;
    if (p->value && !std::strcmp(p->value, "*")) {
      // Every server: one NODE each in place of "*".
      xremprop(user, "NODE");
      // With servers alpha and beta, "*" becomes NODE alpha and NODE beta, both selected.
      // change_made looks for a NODE per server and would report a change if the record still held
      // "*".
      for (plist_elem *s = servers() ? servers()->elems : nullptr; s && !plist_is_end_marker(s); s = s->next) {
        xmodprop(s, "SELECT", "1");
        if (const char *n = prop_text(s, "NAME")) xaddprop(user, "NODE", merge_str(n, nullptr));
      }
      // The loop must end here: the property that p points to has just been removed from the list
      // being walked.
      break;
    }
    if (plist_elem *s = servers() && p->value ? xlefind(servers(), p->value, "NAME") : nullptr) xmodprop(s, "SELECT", "1");
  }
  setfocus(name_to_object("user_sel1_wnd", 0), 1);
  redraw_sellist_if_open("user_sel2", nullptr);
}

// Runs when the users cache delivers its list, which stays the sender's: the rows are copied and
// nothing of it is freed here.
static void user_refresh_sel1(plist *list) {
  plist *shown = get_list_struct("user_sel1_lst", 0);
  if (!shown) return;
  razlist(shown);
  const bool any = list && list->elems;
  if (any) o3ui_copy_list(list, shown);
  for (const char *o : {"user_itp2", "user_delete", "user_itp3", "user_passwd"}) any ? sensitive(o) : insensitive(o);
  plist_elem *cur = name_to_select.empty() ? nullptr : xlefind(shown, name_to_select.c_str(), "NAME");
  redraw_sellist_if_open("user_sel1", cur);
  // Without a record change_made returns 0, so the zones of the user shown until now cannot be
  // sent as a change.
  free_current_user();
}

static void enter_creation() {
  creating = true;
  set_normal_state(false);
  sensitive("user_email");
  set_zonecont("user_name", "");
  set_zonecont("user_email", "");
  deselect_servers();
  if (plist_elem *s = servers() && global_curhost ? xlefind(servers(), global_curhost, "NAME") : nullptr)
    xmodprop(s, "SELECT", "1");
  redraw_sellist_if_open("user_sel2", nullptr);
  setfocus(name_to_object("user_name", 0), 1);
}

int user_add(gui_object *, const char *, int, char **) {
  // Unsaved changes go out first. With creating set, the successful update makes take() call
  // enter_creation, so the creation waits for that answer.
  if (!creating && change_made()) {
    creating = true;
    user_modify();
    return 0;
  }
  enter_creation();
  return 0;
}

static void user_create() {
  if (kinds[K_CREATE].pending) {
    o3ui_new_request(SCREEN, LOG_MODULE, 10, kinds[K_CREATE], 1);
    return;
  }
  const char *name = get_zonecont("user_name");
  // A new user is sent with an empty PASSWORD; pass_check_old accepts an empty old password for
  // such a user.
  plist *l = user_list(name ? name : "", "");
  if (!l) return;
  name_to_select = name ? name : "";
  insensitive("user_name");
  post_one(K_CREATE, DTS_LIST, l);
}

int user_remove(gui_object *, const char *, int, char **) {
  if (kinds[K_REMOVE].pending) {
    o3ui_new_request(SCREEN, LOG_MODULE, 10, kinds[K_REMOVE], 1);
    return 0;
  }
  plist_elem *e = sellist_getcurelem("user_sel1");
  if (!e) return 0;
  const char *name = prop_text(e, "NAME");
  if (!name) {
    OKU_LOG(10, LOG_MODULE, 9, "Bad end");
    return 0;
  }
  char text[DSP_MSG_TEXT_MAX];
  if (Gsession_login && !std::strcmp(name, Gsession_login)) {
    if (okux_message(text, 84, name)) xspace(text, "CANT_DELETE_USER");
    return 0;
  }
  // Without a question text nobody can confirm, so a failing okux_message ends the removal just as
  // a refusal does.
  if (!okux_message(text, 85, name) || !okux_askok(text, "USER_REMOVE")) return 0;
  post_one(K_REMOVE, DTS_ASCIIZ, merge_str(name, nullptr));
  return 0;
}

int start_pwd(gui_object *, const char *, int, char **) {
  return open_screen("pass_win", global_rootid ? global_rootid->name : nullptr, 1) ? -1 : 0;
}

// The password zones emptied (their clear text wiped in place first).
static void wipe_password_zones(std::initializer_list<const char *> zones) {
  for (const char *z : zones) {
    if (const char *t = get_zonecont(z)) explicit_bzero(const_cast<char *>(t), std::strlen(t));
    set_zonecont(z, "");
  }
}

// Hashes the entry and compares it with stored_password; an empty entry passes only when that is
// empty too. Returns -1 when passed. After a mismatch all three zones are wiped and the window
// stays open for another try.
int pass_check_old() {
  plist_elem *user = shown_user();
  if (!user) {
    OKU_LOG(10, LOG_MODULE, 10, "Bad end");
    return 0;
  }
  const char *old = get_zonecont("pass_oldpwd");
  bool passed;
  if (old && *old) {
    std::string hash;
    if (!console_crypt(old, hash, LOG_MODULE)) return 0;
    passed = hash == stored_password;
  } else {
    passed = stored_password.empty();
    if (passed) xmodprop(user, "PASSWORD", "");
  }
  if (passed) return -1;
  char text[DSP_MSG_TEXT_MAX];
  if (okux_message(text, 86)) xspace(text, "BAD_PASSWD");
  wipe_password_zones({"pass_oldpwd", "pass_pwd", "pass_pwd2"});
  setfocus(name_to_object("pass_oldpwd", 0), 1);
  return 0;
}

// Does not look at the old password, so pass_check_old must have passed before. The hash goes into
// the shown record, from which user_modify takes it.
int pass_set_new() {
  plist_elem *user = shown_user();
  if (!user) return 0;
  const char *a = get_zonecont("pass_pwd");
  const char *b = get_zonecont("pass_pwd2");
  if (std::strcmp(a ? a : "", b ? b : "") != 0) {
    char text[DSP_MSG_TEXT_MAX];
    if (okux_message(text, 64)) xspace(text, "BAD_PASSWD");
    wipe_password_zones({"pass_pwd", "pass_pwd2"});
    setfocus(name_to_object("pass_pwd", 0), 1);
    return 0;
  }
  std::string hash;
  if (!console_crypt(a, hash, LOG_MODULE)) return 0;
  xmodprop(user, "PASSWORD", hash.c_str());
  return -1;
}

// Answers of status 0 with the last flag, by kind.
static void take(screen_request &kind, tsa *answer, void *) {
  // The kind must be an element of kinds, since its distance from the start of the array is the
  // constant: for &kinds[2] it is 2, K_UPDATE.
  const int k = static_cast<int>(&kind - kinds);
  switch (k) {
    case K_SERVERS:
      if (answer->argc > 2 && answer->types[2] == DTS_LIST &&
          set_listcont("user_sel2_lst", static_cast<plist *>(answer->argv[2]))) {
        // The list now belongs to user_sel2_lst, so the slot is emptied to leave it one owner; if
        // set_listcont fails, the answer keeps it.
        answer->argv[2] = nullptr;
        answer->types[2] = DTS_NOT_AN_ARG;
        redraw_sellist_if_open("user_sel2", nullptr);
      }
      break;
    case K_ONE:
      if (answer->argc > 2 && answer->types[2] == DTS_LIST) {
        user_examine(static_cast<plist *>(answer->argv[2]));
        answer->argv[2] = nullptr;
        answer->types[2] = DTS_NOT_AN_ARG;
      }
      break;
    case K_UPDATE:
      if (own_password) {
        // Done on the server's success status and not in the password window, so that a refused
        // update leaves the session's password as it was.
        if (plist_elem *u = shown_user()) session_set_text(Gsession_passwd, prop_text(u, "PASSWORD"));
        own_password = false;
      }
      // Here creating means that user_add had changes to save first. Otherwise the list's current
      // user is read, which may be the one a move in the list has just reached.
      if (creating)
        enter_creation();
      else
        user_start_examine();
      break;
    case K_CREATE:
      set_normal_state(true);
      user_refresh();
      break;
    case K_REMOVE:
      name_to_select.clear();
      user_refresh();
      break;
  }
}

static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  // Requests of these kinds have the cache fetch the users again after the list of
  // servers; a creation ends the creation mode whatever its status.
  const bool servers_answer = kinds[K_SERVERS].pending && answer->trans_num == kinds[K_SERVERS].pending->trans_num &&
                              (answer->argc == 2 || answer->argc == 3);
  if (kinds[K_CREATE].pending && answer->trans_num == kinds[K_CREATE].pending->trans_num &&
      (answer->argc == 2 || answer->argc == 3))
    creating = false;
  o3ui_take_answer(SCREEN, LOG_MODULE, answer, kinds, K_COUNT, take, nullptr);
  // The users come after the servers because user_examine marks a user's nodes in the server list.
  if (servers_answer) user_refresh();
}

// GM_CREATE opens the two lists, GM_INIT empties them and resets the state, and GM_AFTER_INIT asks
// for the servers, whose answer brings the users. Answers arrive as GM_TSA_INFO and requests to be
// released as GM_TSA_FREE. The result is 0 for a message declined.
int user_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (dest != obj) break;
      if (!name_to_object("user_sel1", 0)) open_sellist("user_sel1", SCREEN, "user_sel1_lst", "user_p1", "user_p2", 1);
      if (!name_to_object("user_sel2", 0)) open_sellist("user_sel2", SCREEN, "user_sel2_lst", "user_p3", "user_p4", 3);
      break;
    case GM_INIT:
      if (dest != obj) break;
      for (const char *l : {"userhst_histolst", "user_sel1_lst", "user_sel2_lst"}) gui_razlist(l);
      for (const char *s : {"user_sel1", "user_sel2"})
        redraw_sellist_if_open(s, nullptr);
      free_current_user();
      set_normal_state(true);
      creating = false;
      name_to_select.clear();
      break;
    case GM_AFTER_INIT:
      if (dest != obj) break;
      free_current_user();
      post_one(K_SERVERS, DTS_LIST, newlist());
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == USERS_KIND) user_refresh_sel1(reinterpret_cast<plist *>(lparam));
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // Nine characters match user_sel1 and longer names that begin with it. Changes to the user
      // just left are sent first; the update's answer then reads the new one.
      if (src && std::strncmp(src->name, "user_sel1", 9) == 0) {
        if (change_made())
          user_modify();
        else
          user_start_examine();
      } else {
        handled = 0;
      }
      break;
    case GM_SELLIST_DELETE:
      user_remove(obj, nullptr, 0, nullptr);
      break;
    case GM_ZONE_VERIFY:
      if (src && !std::strcmp(src->name, "user_name") && !o3_valid_zone_content(get_zonecont("user_name")))
        zone_is_notok("user_name");
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      // Both messages save, but GM_OK alone closes the screen, and just when nothing has changed
      // and no request is pending.
      if (creating) {
        user_create();
      } else if (change_made()) {
        user_modify();
      } else if (msg == GM_OK) {
        bool pending = false;
        for (const auto &k : kinds) pending = pending || k.pending;
        if (!pending) close_screen(SCREEN);
      }
      break;
    case GM_ABORT:
      // A wparam of 1 closes without a look at changes. Otherwise an abort first leaves the
      // creation, or drops the edits by reading the user again; with nothing changed it closes the
      // screen.
      if (wparam == 1) {
        close_screen(SCREEN);
      } else if (creating) {
        creating = false;
        set_normal_state(true);
        user_start_examine();
      } else if (!change_made()) {
        close_screen(SCREEN);
      } else {
        user_start_examine();
      }
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("user_histo", "userhst_histo", "userhst_histolst", reinterpret_cast<const char *>(lparam));
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), kinds, K_COUNT);
      break;
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int pass_win_proc(gui_object *, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_AFTER_INIT: {
      const char *name = prop_text(sellist_getcurelem("user_sel1"), "NAME");
      if (!name) {
        handled = 0;
        break;
      }
      set_zonecont("pass_login", name);
      insensitive("pass_login");
      wipe_password_zones({"pass_oldpwd", "pass_pwd", "pass_pwd2"});
      setfocus(name_to_object("pass_oldpwd", 0), 1);
      break;
    }
    case GM_GETZONES_DONE:
    case GM_OK:
      if (pass_check_old() && pass_set_new()) {
        wipe_password_zones({"pass_oldpwd", "pass_pwd", "pass_pwd2"});
        // change_made looks at the whole user, so unsaved edits in the users screen go out
        // together with the new hash.
        if (change_made()) {
          const char *login = get_zonecont("pass_login");
          // Set before the update is posted, because take() reads it when the answer comes.
          own_password = login && Gsession_login && !std::strcmp(login, Gsession_login);
          user_modify();
        }
        close_screen("pass_win");
      }
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
      wipe_password_zones({"pass_oldpwd", "pass_pwd", "pass_pwd2"});
      close_screen("pass_win");
      break;
    case GM_INIT:
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int userhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  return console_hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

// Binds the functions to the names they are looked up by; user_change_pwd is the one that differs
// from its function, start_pwd.
int security_init() {
  add_func("user_win_proc", user_win_proc);
  add_func("user_add", user_add);
  add_func("user_remove", user_remove);
  add_func("user_change_pwd", start_pwd);
  add_func("pass_win_proc", pass_win_proc);
  add_func("userhst_win_proc", userhst_win_proc);
  return -1;
}
