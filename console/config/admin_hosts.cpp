// The client host list window and the add-client window of the client
// administration, the module's registration, the openers of the per-host windows
// and what the windows of the module share.
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/config/admin.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/framework/xuiwpr.h"
#include "guikit/gask_dial.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
// Shows the client hosts, adds and removes them, and gives the other windows of the module their
// shared helpers. admin_init must run first, since it registers the procedures and actions under
// the names the resource files use. screen_init then asks for the host list, and the answer comes
// back through adminmain_win_proc and main_answer to admin_refresh_sel, which fills the list; a
// removal that succeeds starts this round again. The current element of ADMIN_HOSTS_SEL is the
// state the per-host windows share: they read their host from it, so they open only when one is
// current.
constexpr media_screen MAIN_WIN{"adminmain_win", ADMIN_LOG_MODULE, "adminmain_histo", ADMIN_HIST_SELLIST,
                                ADMIN_HIST_LIST, SD_NO_COUNT_CHECK};
constexpr media_screen ADD_WIN{"add_client_win", ADMIN_LOG_MODULE, "add_client_histo", ADMIN_HIST_SELLIST,
                               ADMIN_HIST_LIST, SD_NO_COUNT_CHECK | SD_DROP_PROGRESS};

// Indexes into main_kinds, whose rows must keep this order; main_answer compares addresses of
// these rows to tell a removal from a list.
enum { HOSTLIST, REMOVE, MAIN_KINDS };
media_request main_kinds[MAIN_KINDS] = {
    {{"ADMIN_GET_HOSTLIST", 2, nullptr}, nullptr},
    {{"ADMIN_REMOVE_HOST_FROM_HOSTLIST", 1, nullptr}, nullptr},
};
media_request &admin_hostlist_ptsa = main_kinds[HOSTLIST];
media_request &remove_host_ptsa = main_kinds[REMOVE];
media_request add_client_ptsa{{"ADMIN_ADD_CLIENT", 1, nullptr}, nullptr};

constexpr const char *SELMENU = "adminmain_selmenu";
constexpr const char *HOSTS_LIST = "adminmain_sel1_lst";

void log_silent_end(const char *what) { OKU_LOG(40, ADMIN_LOG_MODULE, 2, "%s: nothing to do", what); }

// The request posted with a text argument per value; false (and nothing pending)
// when it cannot be made or filled.
bool post_texts(const media_screen &s, media_request &kind, int code, std::initializer_list<const char *> texts) {
  // The argument count is fixed when the request is made and follows the texts given: a removal
  // has one or two, an added client four.
  tsa *req = media_new_request(s, code, kind, static_cast<int>(texts.size()));
  if (!req) return false;
  int k = 0;
  for (const char *t : texts)
    if (!media_arg_text(req, k++, t)) {
      // Not posted yet, so no GM_TSA_FREE will come for it: it has to be given back here.
      media_discard(req);
      return false;
    }
  media_post(s, kind, req);
  return true;
}

void show_simple_view() {
  show(ADMIN_HOSTS_SEL);
  show(SELMENU);
  hide("adminmain_sel2");
}

// State 1 shows the detailed list in place of the simple list and its menu; any other value, such
// as the 2 set at opening, brings the simple view back.
void switch_view(int state) {
  if (state != 1) {
    show_simple_view();
    return;
  }
  hide(ADMIN_HOSTS_SEL);
  hide(SELMENU);
  show("adminmain_sel2");
  // Built anew from the host list at each switch to this view. When nothing can be built, the
  // detailed list keeps its former content.
  if (plist *detailed = build_detailed_list(get_list_struct(HOSTS_LIST, 0))) {
    set_listcont("adminmain_sel2_lst", detailed);
    sellist_update("adminmain_sel2", nullptr);
  }
}

void main_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  // The removed host is not taken out of the rows here; the whole list is asked for again.
  if (&kind == &remove_host_ptsa) {
    screen_init(MAIN_WIN.window);
    return;
  }
  // A successful answer without its list is shown and changes nothing.
  if (answer->argc < 3 || answer->types[2] != DTS_LIST) return;
  admin_refresh_sel(static_cast<plist *>(answer->argv[2]));
}

// The generic opener of a per-host window.
int open_for_host(const char *window) {
  // The windows opened this way act on the current host, so without one the operator gets a bell
  // and no window. Returns -1 when the window opens, otherwise 0.
  if (!sellist_getcurelem(ADMIN_HOSTS_SEL)) {
    media_bell(MAIN_WIN, "HOST_NOCURELEM");
    return 0;
  }
  return open_screen(window, nullptr, 1) ? -1 : 0;
}


using window_proc = int (*)(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t);
using action = int (*)();

// Pairs a name from the resource files with its window procedure. Rows of PROCS are registered by
// admin_init.
struct proc_row {
  const char *name;
  window_proc proc;
};
// The same pairing for actions, which take no argument and return an int; kept apart because the
// function type differs.
struct action_row {
  const char *name;
  action fn;
};

// The 14 window procedures and 34 actions that the resource files name.
constexpr proc_row PROCS[] = {
    {"adminmain_win_proc", adminmain_win_proc},
    {"adminmainhst_win_proc", hst_win_proc},
    {"add_client_win_proc", add_client_win_proc},
    {"admin_client_info_win_proc", admin_client_info_win_proc},
    {"admin_client_config_win_proc", admin_client_config_win_proc},
    {"admin_plugin_config_win_proc", admin_plugin_config_win_proc},
    {"admin_crypt_config_win_proc", admin_crypt_config_win_proc},
    {"add_crypt_win_proc", add_crypt_win_proc},
    {"view_keys_win_proc", view_keys_win_proc},
    {"admin_nobackup_config_nav_win_proc", admin_nobackup_config_nav_win_proc},
    {"admin_nobackup_listall_win_proc", admin_nobackup_listall_win_proc},
    {"admin_machine_info_win_proc", admin_machine_info_win_proc},
    {"admin_wmi_get_win_proc", admin_wmi_get_win_proc},
    {"admin_wfp_get_win_proc", admin_wfp_get_win_proc},
};
// The string is what the resource files call, and it may differ from the function:
// "listall_refresh" runs listall_do_refresh. Renaming a function must leave its string alone.
constexpr action_row ACTIONS[] = {
    {"add_client", add_client},
    {"admin_remove_client", admin_remove_client},
    {"admin_client_info", admin_client_info},
    {"admin_client_config", admin_client_config},
    {"admin_plugin_config", admin_plugin_config},
    {"change_servname", change_servname},
    {"change_servport", change_servport},
    {"change_cliport", change_cliport},
    {"change_virthost", change_virthost},
    {"change_hostfile", change_hostfile},
    {"change_loglevel", change_loglevel},
    {"change_logsize", change_logsize},
    {"restart_okumend", restart_okumend},
    {"apply_set_config", apply_set_config},
    {"reset_set_config", reset_set_config},
    {"apply_set_plugin_config", apply_set_plugin_config},
    {"reset_set_plugin_config", reset_set_plugin_config},
    {"check_set_plugin_config", check_set_plugin_config},
    {"crypt_config", crypt_config},
    {"apply_crypt", apply_crypt},
    {"modify_crypt", modify_crypt},
    {"admin_remove_crypt", admin_remove_crypt},
    {"nobackup_config_nav", nobackup_config_nav},
    {"listall_dir", listall_dir},
    {"listall_refresh", listall_do_refresh},
    {"listall_remove", listall_remove},
    {"include_dir", include_dir},
    {"exclude_dir", exclude_dir},
    {"absolute_include_dir", absolute_include_dir},
    {"absolute_exclude_dir", absolute_exclude_dir},
    {"admin_machine_info", admin_machine_info},
    {"wmi_get", wmi_get},
    {"wmi_next", wmi_next},
    {"wfp_get", wfp_get},
};
// Stops the build when a row is added or lost without the count being changed too: a 35th action
// needs the 34 here raised.
static_assert(std::size(PROCS) == 14 && std::size(ACTIONS) == 34);
}  // namespace

// ---- What the windows share ----

const char *admin_current_name(const char *sellist, plist_elem **elem) {
  // The element is handed out even when it is null or has no NAME, so a caller can read further
  // properties, such as a plug-in's VERSION, from the same lookup.
  plist_elem *e = sellist_getcurelem(sellist);
  if (elem) *elem = e;
  return elem_text(e, "NAME");
}

// Handles the messages that the module's windows treat alike. True means the message was taken and
// handled holds the result; on false handled is still -1, so the caller sets 0 itself.
bool admin_common_message(const media_screen &s, gui_object *obj, int msg, intptr_t lparam, media_request *kinds,
                          int count, media_answer_fn answered, int &handled) {
  handled = -1;
  switch (msg) {
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      return true;
    case GM_CLOSE:
    case GM_CREATE:
      return true;
    case GM_DSP_MESSAGE:
      media_show_dsp(s, reinterpret_cast<char *>(lparam));
      return true;
    case GM_TSA_FREE:
      // The one case whose result is not fixed at -1: it depends on what media_request_freed makes
      // of the request among the window's own kinds.
      handled = media_request_freed(s, reinterpret_cast<tsa *>(lparam), kinds, count);
      return true;
    case GM_TSA_INFO:
      media_take_answer(s, 60, reinterpret_cast<tsa *>(lparam), kinds, count, answered, nullptr);
      return true;
    default:
      return false;
  }
}

// Takes over the list whatever the outcome: it is freed on failure and travels with the request on
// success, so callers must not use it afterwards.
bool admin_post_host(const media_screen &s, int code, media_request &kind, const char *host, const char *text,
                   plist *list) {
  // Text and list both go to argument 1, so a caller gives at most one of them. A host alone makes
  // one argument, a host with either makes two.
  tsa *req = media_new_request(s, code, kind, text || list ? 2 : 1);
  if (!req) {
    freelist(list);
    return false;
  }
  if (!media_arg_text(req, 0, host) || (text && !media_arg_text(req, 1, text))) {
    freelist(list);
    media_discard(req);
    return false;
  }
  // Attached once nothing can fail any more. On the paths above, the list is not yet part of the
  // request and is freed apart from it.
  if (list) media_arg_list(req, 1, list);
  media_post(s, kind, req);
  return true;
}

// GM_OK counts as closing too: in these windows it leaves without sending what was typed, which is
// the work of the apply actions.
bool admin_closing(int msg) { return msg == GM_ABORT || msg == GM_GETZONES_DONE || msg == GM_OK; }

// Gives up a pending request. Without one it returns at once, so closing code may call it for
// every kind without testing, and the wait pointer is left alone.
void admin_abort(const media_screen &s, media_request &kind) {
  if (!kind.req.pending) return;
  // Called before media_supersede, while the kind still leads to the pending request.
  abort_trans(s.window, kind.req.pending, nullptr);
  // Its GM_TSA_FREE still comes and frees it; its answers do nothing more.
  media_supersede(kind);
  unset_wait_pointer(s.window);
}

// ---- Registration ----

int admin_init() {
  // The names must be known before a window that uses them is opened.
  for (const proc_row &r : PROCS) add_func(r.name, r.proc);
  for (const action_row &r : ACTIONS) add_func(r.name, r.fn);
  // A plug-in's password travels as a value of its settings: never in the trace.
  wpr_add_secret_name_of("ADMIN_SET_PLUGIN_CONFIG", "PROPVAL");
  // The read brings the same password back from the host under another property, so both
  // directions are registered.
  wpr_add_secret_name_of("ADMIN_GET_PLUGIN_CONFIG", "CURVAL");
  // Encryption keys, in a tree's element or as list-level properties.
  for (const char *trans : {"ADMIN_CRYPT_ADD", "ADMIN_CRYPT_MODIFY", "ADMIN_CRYPT_VIEW_KEYS"})
    for (const char *key : {"DES", "FISH"}) wpr_add_secret_name_of(trans, key);
  return -1;
}

// ---- The host list ----

void adminmain_init() {
  // The menu acts on a host, so it stays insensitive until admin_refresh_sel finds a named one.
  gui_razlist(ADMIN_HIST_LIST);
  insensitive(SELMENU);
}

// Asks for the host list and returns -1 once the request is on its way. Posts by hand instead of
// through media_post, which lets the wait pointer go on the screen the caller names, or on the
// main window when that is null.
int screen_init(const char *screen) {
  // A refresh while the list is asked for asks again; the older answer is dropped.
  media_supersede(admin_hostlist_ptsa);
  tsa *req = media_new_request(MAIN_WIN, 20, admin_hostlist_ptsa, 1);
  if (!req) return 0;
  if (!media_arg_text(req, 0, "1")) {
    media_discard(req);
    return 0;
  }
  // Recorded before the message goes out, so that the answer can be matched with this request.
  admin_hostlist_ptsa.req.pending = req;
  set_wait_pointer(screen ? screen : MAIN_WIN.window);
  upost_msg(GM_TSA_INIT, MAIN_WIN.window, "router_win", 0, reinterpret_cast<intptr_t>(req));
  return -1;
}

// Replaces the shown hosts by those of an answer. A null list empties the view, while a failure to
// mark or copy leaves the earlier hosts on screen.
void admin_refresh_sel(plist *hosts) {
  if (!hosts) {
    gui_razlist(HOSTS_LIST);
    insensitive(SELMENU);
    sellist_update(ADMIN_HOSTS_SEL, nullptr);
    return;
  }
  // Marks the answer's own list, and does so before the copy, so that the marks are copied along.
  if (!mark_generations(hosts)) {
    OKU_LOG(10, ADMIN_LOG_MODULE, 4, "Bad end: the host list cannot be marked");
    return;
  }
  // The list still belongs to the answer, so the window gets a copy of its own.
  plist *copy = newlist();
  if (!copy || !o3ui_copy_list(hosts, copy)) {
    freelist(copy);
    OKU_LOG(10, ADMIN_LOG_MODULE, 5, "Bad end: the host list cannot be copied");
    return;
  }
  set_listcont(HOSTS_LIST, copy);
  bool any = false;
  // One named host is enough for the menu; a list whose elements all lack a NAME leaves it
  // insensitive.
  for (plist_elem *e = hosts->elems; e && !any; e = e->next) any = elem_text(e, "NAME") != nullptr;
  any ? sensitive(SELMENU) : insensitive(SELMENU);
  sellist_update(ADMIN_HOSTS_SEL, nullptr);
}

int admin_remove_client() {
  if (remove_host_ptsa.req.pending) {
    media_bell(MAIN_WIN, "ADMIN_REMOVE_HOST_FROM_HOSTLIST already running");
    return 0;
  }
  plist_elem *host = sellist_getcurelem(ADMIN_HOSTS_SEL);
  const char *nom = elem_text(host, "NOM");
  if (!nom) {
    log_silent_end("admin_remove_client");
    return 0;
  }
  // An empty message text is taken as a refusal, so no host is removed without a readable
  // question.
  const std::string question = media_msg(228, nom);
  if (question.empty() || !gui_askok(question.c_str(), "REMOVE_HOST")) {
    log_silent_end("admin_remove_client");
    return 0;
  }
  // The ID is sent when the host has one, as a second argument; otherwise the request carries NOM
  // alone.
  const char *id = elem_text(host, "ID");
  const bool posted = id ? post_texts(MAIN_WIN, remove_host_ptsa, 60, {nom, id})
                         : post_texts(MAIN_WIN, remove_host_ptsa, 60, {nom});
  return posted ? -1 : 0;
}

int admin_client_info() { return open_for_host("admin_client_info_win"); }
int admin_client_config() { return open_for_host("admin_client_config_win"); }
int admin_plugin_config() { return open_for_host("admin_plugin_config_win"); }

int adminmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = MAIN_WIN;
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
    case GM_OK:
      // Just the list request is given up; a removal already sent is left to run its course.
      admin_abort(s, admin_hostlist_ptsa);
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      media_right("ADMIN_ADD_CLIENT", {"adminmain_new_client"});
      media_right("ADMIN_REMOVE_HOST_FROM_HOSTLIST", {"adminmain_remove_client"});
      show_simple_view();
      // State 2 agrees with the simple view shown just above; switch_view takes 1 for the detailed
      // one.
      set_state("adminmain_detail", 2);
      screen_init(s.window);
      break;
    case GM_CLOSE:
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      break;
    case GM_DSP_MESSAGE:
      if (media_is_self(s, dest))
        media_show_dsp(s, reinterpret_cast<char *>(lparam));
      break;
    case GM_INIT:
      if (media_is_self(s, dest)) adminmain_init();
      break;
    case GM_STATE_MODIFIED:
      // lparam names the widget that changed and wparam carries its new state. The null test must
      // come first, because strcmp cannot take a null pointer.
      if (lparam && std::strcmp(reinterpret_cast<const char *>(lparam), "adminmain_detail") == 0)
        switch_view(wparam);
      else
        handled = 0;
      break;
    case GM_REFRESH:
      screen_init(s.window);
      break;
    case GM_TSA_FREE:
      handled = media_request_freed(s, reinterpret_cast<tsa *>(lparam), main_kinds, MAIN_KINDS);
      break;
    case GM_TSA_INFO:
      media_take_answer(s, 20, reinterpret_cast<tsa *>(lparam), main_kinds, MAIN_KINDS, main_answer, nullptr);
      break;
    default:
      handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

// ---- Adding a client host ----

int add_client() {
  if (add_client_ptsa.req.pending) {
    media_bell(ADD_WIN, "ADMIN_ADD_CLIENT already running");
    return 0;
  }
  const char *client = get_zonecont("add_client_add_client_zone");
  const char *port = get_zonecont("add_client_cliport");
  // Both zones are needed, and the port is normally there because the window's procedure fills in
  // a default.
  if (!client || !port) {
    log_silent_end("add_client");
    return 0;
  }
  const std::string question = media_msg(98, client);
  if (question.empty() || !gui_askok(question.c_str(), "ADMIN_ADD_CLIENT")) {
    log_silent_end("add_client");
    return 0;
  }
  // Named strings, because the request is filled from their c_str pointers, which must stay valid
  // throughout the post_texts call.
  const std::string console_port = std::to_string(nlpportnum);
  const std::string client_name = client, client_port = port;
  // Four texts in a fixed order: the new client, the current host or an empty text, the console's
  // port and the client's port. With the default zone the last one is "617".
  return post_texts(ADD_WIN, add_client_ptsa, 60,
                    {client_name.c_str(), global_curhost ? global_curhost : "", console_port.c_str(),
                     client_port.c_str()})
             ? -1
             : 0;
}

int add_client_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  const media_screen &s = ADD_WIN;
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
    case GM_GETZONES_DONE:
    case GM_OK:
      admin_abort(s, add_client_ptsa);
      i_close_screen(obj);
      break;
    case GM_INIT:
      break;
    default:
      if (!admin_common_message(s, obj, msg, lparam, &add_client_ptsa, 1, nullptr, handled)) handled = 0;
      // Runs after the common handling, which has already taken GM_AFTER_INIT to set the focus.
      // The default goes in only when the zone is empty, so a port already there is kept.
      if (msg == GM_AFTER_INIT && !get_zonecont("add_client_cliport")) set_zonecont("add_client_cliport", "617");
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}
