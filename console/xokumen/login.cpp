// The console's login road: the first window that lives for the whole run, the
// server choice over the remembered servers of server.lst, the login window that
// has the backup server check server, login and password, and the completion of a
// login (role, role list, cache refresh at a later login, the server window).
#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/session.h"
#include "client/passwd_salt.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/dialogs.h"
#include "console/xokumen/screen_util.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/ginit_sheet.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "nlp/nlpsettings.h"
#include "runtime/dspmsg.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/safefile.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1421;
static constexpr int32_t GATE_VERSION = 0xB0801;  // 722945: 4.1.8
static constexpr int32_t ROUTER_FAILURE = 200;    // the router's own answer: no server reached

// ---- module state ----

static const char *pserver = nullptr;  // borrowed from the chosen element
// While a request is under way its pending record is set: take_answer matches answers to it by
// trans_num, and request_freed clears it when GM_TSA_FREE brings the same record back.
// validate_login also uses it to hold off a second login.
static screen_request user_validate{"USR_VALIDATE", 2, nullptr};
static screen_request role_list{"ROLE_LIST_ALL", 2, nullptr};
// The session saved for an Escape: kept whole.
static std::string old_login, old_passwd, old_role, old_server, old_portnum;
static bool session_saved = false;
// Stays true until server.lst is found missing or has given at least one server. After that, a new
// opening of the server choice works from the list in memory and does not read the file again.
static bool server_list_unread = true;
// Set by the first login that completes. From then on a login also refreshes the server window's
// caches, and Escape can show the restored session as connected.
static bool first_login_done = false;

void login_reset_for_tests() {
  pserver = nullptr;
  user_validate.pending = role_list.pending = nullptr;
  old_login.clear();
  old_passwd.clear();
  old_role.clear();
  old_server.clear();
  old_portnum.clear();
  session_saved = false;
  server_list_unread = true;
  first_login_done = false;
}

// Null when there is no element or it has no NAME. The text is borrowed from the element, so it
// must not be used after the element has gone.
static const char *name_of(plist_elem *e) {
  char **v = e ? xgetprop(e, "NAME") : nullptr;
  return v ? *v : nullptr;
}

// A window that receives GM_DSP_MESSAGE owns the text block in lparam, so the block is released
// here after it has been logged. A null is logged as an empty text.
static void free_dsp(intptr_t lparam) {
  const char *text = reinterpret_cast<const char *>(lparam);
  OKU_LOG(40, LOG_MODULE, 1, "%s", text ? text : "");
  xmfree(reinterpret_cast<void *>(lparam));
}

// ---- passwords ----

bool console_crypt(const char *password, std::string &hash, int log_module) {
  // An empty or null password is a success with an empty hash, so callers can tell "no password"
  // from a failed encryption, which also leaves the hash empty but returns false.
  hash.clear();
  if (!password || !*password) return true;
  const char salt[3] = {OKU_SALT_FIRST, OKU_SALT_SECOND, '\0'};
  // crypt_r needs its work area zeroed before the first use; the braces do that.
  crypt_data data{};
  const char *h = crypt_r(password, salt, &data);
  // Depending on the library, crypt_r reports a failure by a null pointer or by a string that
  // starts with '*', which can never be a real hash. Both must be caught, or the failure text
  // would be sent as a password.
  const bool ok = h && *h && *h != '*';
  if (ok) hash = h;
  // The result h points into data, so the copy into hash has to come before this wipe.
  explicit_bzero(&data, sizeof data);
  if (!ok) OKU_LOG(60, log_module, 2, "Crypt error");
  return ok;
}

// Keeps only the hash in the session, never the clear text. If hashing fails, the session password
// becomes empty, so the hash of the previous login cannot be used with the new login name. Returns
// -1 when done and 0 on failure.
int set_passwd(const char *password) {
  std::string hash;
  if (!console_crypt(password, hash, LOG_MODULE)) {
    session_set_text(Gsession_passwd, "");
    return 0;
  }
  session_set_text(Gsession_passwd, hash.c_str());
  return -1;
}

// Empties a password zone's text in place before it is replaced, so that the clear
// text does not stay in the freed block.
static void wipe_zone(const char *name) {
  if (const char *text = get_zonecont(name)) explicit_bzero(const_cast<char *>(text), std::strlen(text));
  set_zonecont(name, "");
}

// ---- server.lst ----

std::string server_list_path() {
  // An empty variable counts as unset. With NLHOME unset, HOME=/home/op and no OKUXAPPLIC, the
  // result is /home/op/.xokumen/server.lst; the dot is put in by the %c.
  const char *home = mygetenv("NLHOME");
  if (!home || !*home) home = mygetenv("HOME");
  if (!home || !*home) home = "/";
  const char *applic = mygetenv("OKUXAPPLIC");
  if (!applic || !*applic) applic = "xokumen";
  char path[4096];
  std::snprintf(path, sizeof path, "%s/%c%s/server.lst", home, '.', applic);
  return path;
}

static plist_elem *find_server(plist *list, const char *name) {
  return list && name ? xlefind(list, name, "NAME") : nullptr;
}

// A new element named after the host at the head of the list.
static bool add_server_at_head(plist *list, const char *host) {
  plist_elem *e = xaddelem(list);
  if (!e) return false;
  return xmodprop(e, "NAME", host) != 0;
}

// global_servers_list is the master list, and login2_servlst is the copy that the server choice
// displays. The order matters: read the file, add the current host, copy, then set icons, because
// login_seticon works on the copy. Returns 0 without the master list or when the file holds no
// server.
int load_server_list() {
  OKU_LOG_FUNCTION();
  OKU_LOG(40, LOG_MODULE, 3, "Entering");
  plist *servers = get_list_struct("global_servers_list", 0);
  if (!servers) {
    OKU_LOG(10, LOG_MODULE, 4, "Bad end: %s", "no global_servers_list");
    return 0;
  }
  if (server_list_unread) {
    const std::string path = server_list_path();
    if (FILE *f = std::fopen(path.c_str(), "r")) {
      razlist(servers);
      razlprops(servers);
      const int n = gloadlist(f, servers);
      std::fclose(f);
      if (n == 0) {
        // Tried again at the next opening.
        OKU_LOG(10, LOG_MODULE, 5, "Bad end: %s", "server.lst holds no server");
        return 0;
      }
    }
    // Also reached when the file could not be opened: a missing server.lst is no error, and the
    // list then starts with just the current host, if there is one.
    server_list_unread = false;
  }
  // The current host is added in memory only; the file is written when a login to a new server
  // completes, in treat_user_login.
  if (global_curhost && *global_curhost && !find_server(servers, global_curhost))
    add_server_at_head(servers, global_curhost);
  if (plist *shown = get_list_struct("login2_servlst", 0)) {
    razlist(shown);
    razlprops(shown);
    o3ui_copy_list_nc(servers, shown);
  }
  login_seticon("login2_serv");
  OKU_LOG(40, LOG_MODULE, 6, "Normal end");
  return -1;
}

// The mode open() would give a new file asked for with `mode`: the list was always
// made that way, and a user's umask stays in force for it.
static mode_t umasked(mode_t mode) {
  // The process's umask can only be read by setting another one, so it is put back at once. With a
  // umask of 022, a mode of 0666 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

int save_server_list() {
  OKU_LOG_FUNCTION();
  plist *servers = get_list_struct("global_servers_list", 0);
  if (!servers) return 0;
  const std::string path = server_list_path();
  // Written into a private temporary file beside it and renamed, so that a failed
  // write leaves the previous list and nothing planted beside it is written through.
  file_rewrite w;
  FILE *f = rewrite_begin(&w, path.c_str(), umasked(0666));
  if (!f) return -1;
  // A result of zero or less counts as a failed write: the temporary file is dropped and
  // server.lst keeps its previous content.
  if (gsavelist(f, servers) <= 0) {
    rewrite_abort(&w);
  } else if (rewrite_commit(&w)) {
    return -1;
  }
  OKU_LOG(10, LOG_MODULE, 7, "Bad end");
  return 0;
}

// Does two jobs in one pass over the displayed list: it gives the server window's icon to elements
// that have none, and it finds the element of the current host, which is handed to the redraw as
// the current one. With no such host, the redraw gets null.
void login_seticon(const char *sellist) {
  plist *shown = get_list_struct("login2_servlst", 0);
  const char *icon = nullptr;
  if (gui_screen *w = as_screen(name_to_object("login2_win", 0))) icon = w->icon_name;
  plist_elem *current = nullptr;
  // The chain may end in an end marker element rather than in null, so both are tested; the marker
  // is not a server and must not get an icon.
  for (plist_elem *e = shown ? shown->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    if (icon && !xgetprop(e, "GUI_ICON")) xmodprop(e, "GUI_ICON", icon);
    const char *n = name_of(e);
    // With duplicate names the first match wins, but the loop goes on so that the later elements
    // still get their icon.
    if (!current && n && global_curhost && !std::strcmp(n, global_curhost)) current = e;
  }
  redraw_sellist_if_open(sellist, current);
}

// ---- requests ----

void get_user_role() {
  // Posted in the name of login_win, whose procedure takes the answer (GM_TSA_INFO) and the
  // record's release (GM_TSA_FREE). The server choice calls this too for a clone, without opening
  // the login window. If no request could be made, nothing is posted.
  tsa *t = o3ui_new_request("login_win", LOG_MODULE, 10, user_validate, 0);
  if (t) o3ui_post_request("login_win", user_validate, t);
}

void get_role_list() {
  tsa *t = o3ui_new_request("login_win", LOG_MODULE, 10, role_list, 0);
  if (t) o3ui_post_request("login_win", role_list, t);
}

void send_invalidate_to_buffer() {
  static constexpr const char *CACHES[] = {"buffer_tape",   "buffer_pool",   "buffer_savepack", "buffer_drvpk",
                                           "buffer_drive",  "buffer_device", "buffer_usr",      "buffer_sch"};
  for (const char *c : CACHES) upost_msg(GM_REFRESH_CACHE, "server_win", c, 0, 0);
}

int start_serv() {
  return open_screen("server_win", global_rootid ? global_rootid->name : nullptr, 1) ? -1 : 0;
}

// The text lives in one static buffer, so the next call overwrites it; copy it if it has to last.
// A null name gives "Starting ...".
const char *get_trans_comment(const char *trans) {
  static char buf[1024];
  std::snprintf(buf, sizeof buf, "Starting %s...", trans ? trans : "");
  return buf;
}

// Drops a selection tree's content; nothing while no tree of that name exists.
static void invalidate_tree(const char *name) {
  if (!name_to_object(name, 0)) return;
  OKU_LOG(40, LOG_MODULE, 8, "Tree %s emptied", name);
}

// The first window's line says who is connected where: "<login> <message 124>
// <server>"; false without the message.
static bool show_connected() {
  char connected[DSP_MSG_TEXT_MAX];
  if (!okux_message(connected, 124)) return false;
  const std::string line = std::string(Gsession_login ? Gsession_login : "") + " " + connected + " " +
                           (global_curhost ? global_curhost : "");
  set_zonecont("login3_server", line.c_str());
  return true;
}

// Completes a login once the server has accepted it. The role is looked up first, so a user who is
// missing from the list or has no role returns 0 before the session's role or a window is touched;
// take_validation then shows the login error. Returns -1 when the login is complete.
int treat_user_login(void *user_list, gui_object *login_window) {
  OKU_LOG_FUNCTION();
  plist *users = static_cast<plist *>(user_list);
  plist_elem *user = users && Gsession_login ? xlefind(users, Gsession_login, "NAME") : nullptr;
  char **role = user ? xgetprop(user, "ROLE") : nullptr;
  if (!role || !*role) {
    OKU_LOG(10, LOG_MODULE, 11, "Bad end");
    return 0;
  }
  session_set_text(Gsession_role, *role);
  if (!show_connected()) {
    OKU_LOG(10, LOG_MODULE, 12, "Bad end");
    return 0;
  }
  if (plist *servers = get_list_struct("global_servers_list", 0)) {
    if (global_curhost && !find_server(servers, global_curhost) && add_server_at_head(servers, global_curhost))
      save_server_list();
  }
  // The caches can still hold data of the session before, so a later login has them refreshed; the
  // first login has nothing to refresh.
  if (first_login_done) {
    send_invalidate_to_buffer();
    invalidate_tree("o3nav_nav");
    invalidate_tree("perfile_tree");
  } else {
    first_login_done = true;
  }
  get_role_list();
  unset_wait_pointer("login_win");
  if (login_window && is_created("login_win")) close_screen("login_win");
  start_serv();
  okux_can_hide_info();
  return -1;
}

// ---- the first window ----

int login3_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  // In these window procedures -1 means the message was handled and 0 that it was not. The value
  // starts as handled, so a case that only accepts its message just breaks, while unknown messages
  // fall to the default.
  int handled = -1;
  gui_object *current = get_current_screen();
  switch (msg) {
    case GM_INIT:
      init_message_infopanel(obj);
      break;
    case GM_AFTER_INIT:
      if (dest != obj) {
        handled = 0;
        break;
      }
      hide_init_sheet();
      open_screen("login2_win", global_rootid ? global_rootid->name : nullptr, 1);
      break;
    case GM_ABORT:
      // An abort goes on to the screen in front, but not to the server choice, which is therefore
      // not sent an abort from here.
      if (current && current != obj && std::strcmp(current->name, "login2_win") != 0)
        post_msg(GM_ABORT, src, current, wparam, lparam);
      break;
    case GM_OK:
    case GM_VALIDATE:
      // Both messages reach the front screen as a plain GM_OK, without their parameters. The test
      // against obj keeps this window from posting to itself without end.
      if (current && current != obj) post_msg(GM_OK, src, current, 0, 0);
      break;
    case GM_TIMER:
      // The panel's lines come with the information panel; its owner's timer is
      // accepted meanwhile.
      break;
    case GM_CLOSE:
    case GM_WM_CLOSE:
    case GM_CREATE:
    case GM_IP_ICON:
    case GM_IP_LINE:
      break;
    case GM_DSP_MESSAGE:
      free_dsp(lparam);
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// ---- the server choice ----

// Opens the login window on the chosen server.
static void choose_server(plist_elem *e) {
  // An element without a name is ignored. Otherwise the name is left in pserver, which the login
  // window's GM_INIT copies into its server zone and then clears; the element must live until
  // then.
  const char *n = name_of(e);
  if (!n) return;
  pserver = n;
  open_screen("login_win", global_rootid ? global_rootid->name : nullptr, 1);
}

int login2_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      // The server list of the window, until screens declare their special objects.
      if (dest == obj && !name_to_object("login2_serv", 0))
        open_sellist("login2_serv", "login2_win", "login2_servlst", "login2_p1", "login2_p2", 1);
      break;
    case GM_INIT:
      // The list is loaded at the window's own initialisation; a failed load is answered as not
      // handled.
      if (dest == obj && !load_server_list()) handled = 0;
      break;
    case GM_AFTER_INIT:
      setfocus(name_to_object("login2_serv_wnd", 0) ? name_to_object("login2_serv_wnd", 0) : obj, 1);
      // A clone got its host, login and hashed password from the hand-over, so the validation is
      // sent at once without asking the user. Gis_clone holds the handed-over port and is set to 0
      // when no login came with it, in which case the user chooses a server as usual.
      if (Gis_clone) {
        wpr_close_all();
        get_user_role();
      }
      break;
    case GM_OK:
      choose_server(sellist_getcurelem("login2_serv"));
      break;
    case GM_SELLIST_ACTIVATE:
      // The message may carry the activated element itself; without one, the list's current
      // element is used.
      choose_server(reinterpret_cast<plist_elem *>(lparam) ? reinterpret_cast<plist_elem *>(lparam)
                                                           : sellist_getcurelem("login2_serv"));
      break;
    case GM_ABORT:
    case GM_CLOSE:
    case GM_SELLIST_UPDATE:
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      break;
    case GM_DSP_MESSAGE:
      free_dsp(lparam);
      break;
    case GM_TSA_INFO:
    case GM_TSA_FREE:
      // A clone's validation is posted from the login window's name; nothing here.
      handled = 0;
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// ---- the login window ----

int doquit(gui_object *, const char *, int count, char **words) {
  // "quit" with a non-zero word ends the console.
  for (int i = 0; i < count && words && words[i]; ++i) {
    if (!std::strcmp(words[i], "quit")) continue;
    // Only the first word other than "quit" decides: "quit 1" ends the console with status 0,
    // while "quit 0", a bare "quit" and a word that is no number, which atoi reads as 0, do
    // nothing.
    if (std::atoi(words[i]) != 0) myexit(0);
    break;
  }
  return 0;
}

// Opens the login window for another login from a running session. The present session is saved
// first so that restore_session can bring it back. The zones are filled before the window opens;
// its GM_INIT only fills in a login name or port that is empty, so these values stay.
int perform_login(const char *server, const char *login) {
  OKU_LOG_FUNCTION();
  old_login = Gsession_login ? Gsession_login : "";
  old_passwd = Gsession_passwd ? Gsession_passwd : "";
  old_role = Gsession_role ? Gsession_role : "";
  old_server = global_curhost ? global_curhost : "";
  old_portnum = std::to_string(nlpportnum);
  session_saved = true;
  set_zonecont("login_server", server ? server : "");
  set_zonecont("login_name", login ? login : "");
  set_zonecont("login_port", old_portnum.c_str());
  if (!open_screen("login_win", global_rootid ? global_rootid->name : nullptr, 1)) {
    OKU_LOG(10, LOG_MODULE, 20, "Bad end");
    return 0;
  }
  return -1;
}

// The port zone's value: 1 to 65535.
static bool port_in_range(const char *text) {
  // Null and text that is no number count as 0 and so fail, as does 70000.
  const int port = text ? std::atoi(text) : 0;
  return port >= 1 && port <= 65535;
}

// A refused zone is reported through zone_is_notok, not through the return value, which is -1 on
// all paths. The password zone is accepted unseen, since an empty password is allowed.
static int verify_zone(gui_object *zone) {
  const char *name = zone ? zone->name : "";
  if (!std::strcmp(name, "login_pswd")) return -1;
  const char *text = get_zonecont(name);
  if (!o3_valid_zone_content(text)) {
    zone_is_notok(name);
    return -1;
  }
  if (use_portnum && !std::strcmp(name, "login_port") && !port_in_range(text)) {
    char out[DSP_MSG_TEXT_MAX];
    if (okux_message(out, 76)) xspace(out, "MUST_INPUT");
    zone_is_notok(name);
  }
  return -1;
}

// The validation: the new session, then the server's check of it.
static int validate_login() {
  // While a validation is under way, another OK is accepted but does nothing, so the session's
  // server, login and password do not change beneath the running check.
  if (user_validate.pending) return -1;
  session_set_text(global_curhost, get_zonecont("login_server") ? get_zonecont("login_server") : "");
  session_set_text(Gsession_login, get_zonecont("login_name") ? get_zonecont("login_name") : "");
  if (use_portnum) {
    const char *port = get_zonecont("login_port");
    if (!port || !*port) return 0;
    nlpportnum = std::atoi(port);
  }
  const char *pswd = get_zonecont("login_pswd");
  // The zone is wiped after hashing but before the result is tested, so the clear password leaves
  // it even when hashing failed.
  const int hashed = set_passwd(pswd ? pswd : "");
  wipe_zone("login_pswd");
  if (!hashed) return 0;
  // Connections of the previous session are closed first, so that the request goes out with the
  // new server and login.
  wpr_close_all();
  get_user_role();
  return -1;
}

// The USR_VALIDATE answer.
static void take_validation(tsa *answer) {
  // An answer without a proper integer status counts as -1, an error; a malformed answer can thus
  // not pass for the success value 0.
  const int32_t status = answer->types[0] == DTS_INT4 && answer->argv[0] ? *static_cast<int32_t *>(answer->argv[0])
                                                                        : -1;
  const bool has_msg = answer->argc > 1 && answer->types[1] == DTS_DSP_MESSAGE && answer->argv[1];
  // The version is tested before the status, so an old server is refused even if it accepted the
  // login: 722944 is refused, 722945 passes. When the router itself answered, no server was
  // reached and its version says nothing, so the error below is shown instead.
  if (server_version < GATE_VERSION && status != ROUTER_FAILURE) {
    char text[DSP_MSG_TEXT_MAX];
    std::snprintf(text, sizeof text,
                  "Bad server version '%d'.\nThis GUI can connect to server version >= 4.1.8", server_version);
    xspace(text, "BAD_SERVER");
    return;
  }
  if (status == 0) {
    plist *users = answer->argc > 2 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr;
    if (!users || !treat_user_login(users, name_to_object("login_win", 0))) {
      // A user without role, or no user list: the login does not complete.
      char text[DSP_MSG_TEXT_MAX];
      if (okux_message(text, 75)) xspace(text, "LOGIN_ERROR");
      return;
    }
    pass_answer_message(answer, 1, "login_win", "server_win");
    return;
  }
  OKU_LOG(10, LOG_MODULE, 21, "Connection error (res=0x%x)", static_cast<unsigned>(status));
  // The server's own message is preferred; message 75 stands in when the answer has none.
  if (has_msg) {
    xspace(acx_extract_message(static_cast<const char *>(answer->argv[1])), "LOGIN ERROR");
  } else {
    char text[DSP_MSG_TEXT_MAX];
    if (okux_message(text, 75)) xspace(text, "LOGIN_ERROR");
  }
}

// The ROLE_LIST_ALL answer with status 0: the session's rights.
static void take_roles(tsa *answer) {
  if (answer->argc != 3 || answer->types[2] != DTS_LIST) return;
  plist *roles = static_cast<plist *>(answer->argv[2]);
  const int32_t status = answer->types[0] == DTS_INT4 && answer->argv[0] ? *static_cast<int32_t *>(answer->argv[0])
                                                                        : -1;
  if (status != 0) return;
  // When set_listcont accepts the list it keeps it, so the list is taken out of the answer;
  // otherwise tsa_free in take_answer would release a list that is still in use.
  if (set_listcont("global_role_list", roles)) {
    answer->argv[2] = nullptr;
    answer->types[2] = DTS_NOT_AN_ARG;
  }
  gui_validate_lists();
  redraw_sellist_if_open("server_nav", nullptr);
}

// Sorts an answer by its shape first and then by its transaction number: a lone message is passed
// on, a count other than two or three is reported, and the rest goes to the request it belongs to.
// An answer that matches no pending request is dropped. The answer is freed here on all paths, so
// the functions called must not free it.
static void take_answer(tsa *answer) {
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    pass_answer_message(answer, 0, "login_win", "server_win");
  } else if (answer->argc != 2 && answer->argc != 3) {
    post_dsp_text("login_win", "login_win", 'E', LOG_MODULE, 20, answer->trans_name,
                  "Received an answer containing an illegal number of arguments");
  } else if (role_list.pending && answer->trans_num == role_list.pending->trans_num) {
    take_roles(answer);
  } else if (user_validate.pending && answer->trans_num == user_validate.pending->trans_num) {
    take_validation(answer);
  }
  tsa_free(answer);
}

// Here the record itself is compared, not its number, because the toolkit returns the very record
// that was posted. Clearing pending is what lets validate_login send again. Returns 0 for a record
// that belongs to neither request.
static int request_freed(tsa *record) {
  if (user_validate.pending && record == user_validate.pending) {
    // The pop-up and the wait pointer end with the request, whether the login was accepted or
    // refused.
    okux_can_hide_info();
    unset_wait_pointer("login_win");
    tsa_free(record);
    user_validate.pending = nullptr;
    return -1;
  }
  if (role_list.pending && record == role_list.pending) {
    tsa_free(record);
    role_list.pending = nullptr;
    return -1;
  }
  return 0;
}

// Escape: the saved session comes back.
static void restore_session() {
  session_set_text(Gsession_login, old_login.c_str());
  session_set_text(Gsession_passwd, old_passwd.c_str());
  session_set_text(Gsession_role, old_role.c_str());
  session_set_text(global_curhost, old_server.c_str());
  old_portnum = std::to_string(nlpportnum);
  // The session that comes back is still connected: the line says so again.
  if (first_login_done && !old_login.empty()) {
    if (!show_connected()) return;
  } else {
    char text[DSP_MSG_TEXT_MAX];
    if (!okux_message(text, 123)) return;
    set_zonecont("login3_server", text);
  }
  close_screen("login_win");
}

int login_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT: {
      // Initialisation messages for other objects are accepted without action, so the zones are
      // not filled a second time.
      if (dest != obj) break;
      // Used once and then cleared, so that a later opening by perform_login keeps the server
      // which that function put in the zone.
      if (pserver) {
        set_zonecont("login_server", pserver);
        pserver = nullptr;
      }
      const char *name = get_zonecont("login_name");
      // The Unix login is only a default; a name already in the zone stays.
      if (!name || !*name) {
        char *unix_login = mygetlogin();
        set_zonecont("login_name", unix_login ? unix_login : "");
      }
      if (use_portnum) {
        show("login_port");
        show("login_lport");
        const char *port = get_zonecont("login_port");
        if (!port || !*port) {
          old_portnum = std::to_string(nlpportnum);
          set_zonecont("login_port", old_portnum.c_str());
        }
      } else {
        hide("login_port");
        hide("login_lport");
      }
      // The password zone starts empty at each initialisation of the window, whatever an earlier
      // attempt left there.
      wipe_zone("login_pswd");
      break;
    }
    case GM_AFTER_INIT:
      setfocus(name_to_object("login_server", 0), 1);
      break;
    case GM_ZONE_VERIFY:
      handled = verify_zone(src);
      break;
    case GM_GETZONES_DONE:
    case GM_OK:
      // Both ways of finishing the window start the same check; 0 comes back when the port is
      // missing or the password could not be hashed.
      handled = validate_login();
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = request_freed(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_ABORT:
      restore_session();
      break;
    case GM_CLOSE:
    case GM_CREATE:
      break;
    case GM_DSP_MESSAGE:
      free_dsp(lparam);
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// Makes the window procedures and the quit action known by name. The strings are the keys of the
// registration, so a change here must be matched wherever the name is used.
int login_init() {
  add_func("login3_win_proc", login3_win_proc);
  add_func("login2_win_proc", login2_win_proc);
  add_func("login_win_proc", login_win_proc);
  add_func("quit", doquit);
  return -1;
}
