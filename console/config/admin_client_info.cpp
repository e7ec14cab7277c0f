// The client settings window of the client administration: a host's daemon
// settings shown, one setting changed at a time, the daemon restarted.
#include <cstring>
#include <string>

#include "acx/session.h"
#include "console/config/admin.h"
#include "console/framework/console_msgs.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "guikit/gask_dial.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/plist.h"

namespace {
constexpr media_screen INFO_WIN{"admin_client_info_win", ADMIN_LOG_MODULE, "admin_client_info_histo",
                                ADMIN_HIST_SELLIST, ADMIN_HIST_LIST, SD_NO_COUNT_CHECK | SD_DROP_PROGRESS};
// A restart that cannot be asked for is told in the host list window.
constexpr media_screen RESTART_FAILURE{"adminmain_win", ADMIN_LOG_MODULE, "adminmain_histo", ADMIN_HIST_SELLIST,
                                       ADMIN_HIST_LIST, 0};
// This window keeps its own host selection: GM_INIT seeds it from the host list window's current
// element, and a later move here is written back there. Loading and setting read the host from
// this list, while a restart reads it from the host list window.
constexpr const char *HOSTS = "admin_client_info_sel1";

enum { GET, SET, RESTART, KINDS };
// The entries stand in the order of the enum, since the references below pick them by index. The
// whole table goes to admin_common_message, which matches incoming answers against it.
media_request kinds[KINDS] = {
    {{"ADMIN_GET_CLIENT_INFO", 1, nullptr}, nullptr},
    {{"ADMIN_SET_CLIENT_INFO", 1, nullptr}, nullptr},
    {{"ADMIN_RESTART_OKUMEND", 1, nullptr}, nullptr},
};
// These must stay references into the table: answered() tells the kinds apart by address, and a
// copy would match none of them.
media_request &get_client_info_ptsa = kinds[GET];
media_request &set_client_info_ptsa = kinds[SET];
media_request &restart_okumend_ptsa = kinds[RESTART];

// One row per setting: where it is shown, its change button, and whether an
// emptied zone is sent (as an empty value) or sends nothing.
struct setting_row {
  const char *prop;
  const char *zone;
  const char *label;
  const char *button;  // null: shown only
  bool send_empty;
};
// The first column is both the property looked up in a loaded answer and the one sent in a change,
// so one spelling serves both directions.
constexpr setting_row SETTINGS[] = {
    {"VERSION", "admin_client_info_version", "admin_client_info_version_lab", nullptr, false},
    {"SERVNAME", "admin_client_info_servname", "admin_client_info_servname_lab", "admin_client_info_change_srvname",
     false},
    {"SERVPORT", "admin_client_info_servport", "admin_client_info_servport_lab", "admin_client_info_change_srvport",
     false},
    {"PORT_NUMBER", "admin_client_info_cliport", "admin_client_info_cliport_lab", "admin_client_info_change_cliport",
     true},
    {"NLP_HOSTNAME", "admin_client_info_virthost", "admin_client_info_virthost_lab",
     "admin_client_info_change_virthost", true},
    {"NLP_HOSTFILE", "admin_client_info_hostfile", "admin_client_info_hostfile_lab",
     "admin_client_info_change_hostfile", true},
    {"OKUMENDLOGLEVEL", "admin_client_info_loglevel", "admin_client_info_loglevel_lab",
     "admin_client_info_change_loglevel", false},
    {"MAX_LOGSIZE", "admin_client_info_logsize", "admin_client_info_logsize_lab", "admin_client_info_change_logsize",
     true},
};

// Sends the zone's present text as the new value of one setting. A null text is an emptied zone:
// for SERVPORT nothing is sent and 0 comes back, while for PORT_NUMBER the null goes on to
// set_client_info, which sends it as "".
int change(const char *prop) {
  for (const setting_row &row : SETTINGS) {
    if (std::strcmp(row.prop, prop) != 0) continue;
    const char *text = get_zonecont(row.zone);
    if (!text && !row.send_empty) {
      OKU_LOG(40, ADMIN_LOG_MODULE, 20, "Empty %s: nothing sent", prop);
      return 0;
    }
    return set_client_info(prop, text);
  }
  return 0;
}

// The zone and its button change together, so a user without the right to set can neither type nor
// press. Rows without a button are skipped here; examine_client_info makes their zones
// insensitive.
void rights() {
  const bool may_set = gui_validate_transaction("ADMIN_SET_CLIENT_INFO", 0) != 0;
  for (const setting_row &row : SETTINGS) {
    if (!row.button) continue;
    for (const char *o : {row.zone, row.button}) may_set ? sensitive(o) : insensitive(o);
  }
  media_right("ADMIN_RESTART_OKUMEND", {"admin_client_info_restart_okumend"});
}

// A finished load fills the window. After a set, any outcome except progress loads the settings
// again, so a refused change does not leave the typed text standing as if it were the host's
// value.
void answered(media_request &kind, tsa *answer, media_answer what, void *) {
  if (&kind == &get_client_info_ptsa) {
    if (what == MA_DONE) examine_client_info(answer);
  } else if (&kind == &set_client_info_ptsa && what != MA_PROGRESS) {
    get_client_info();
  }
}
}  // namespace

void get_client_info() {
  // One load at a time: a second call rings the bell and sends nothing. A caller that changes the
  // host must therefore abort the pending load first.
  if (get_client_info_ptsa.req.pending) {
    media_bell(INFO_WIN, "ADMIN_GET_CLIENT_INFO already running");
    return;
  }
  const char *host = admin_current_name(HOSTS);
  if (!host) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 21, "No current host");
    return;
  }
  tsa *req = media_new_request(INFO_WIN, 60, get_client_info_ptsa, 1);
  if (!req) return;
  if (!media_arg_text(req, 0, host)) {
    media_discard(req);
    return;
  }
  media_post(INFO_WIN, get_client_info_ptsa, req);
}

// Expects exactly three values: a status of 0 first and the list of settings last. With any other
// answer, or without a current host, the window stays as it was.
void examine_client_info(tsa *answer) {
  auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
  // The count is tested before types[2] is read, so a shorter answer is never indexed past its
  // end.
  if (!status || *status != 0 || answer->argc != 3 || answer->types[2] != DTS_LIST) return;
  plist_elem *host = nullptr;
  const char *name = admin_current_name(HOSTS, &host);
  if (!host) return;
  if (name) {
    set_zonecont("admin_client_info_machine", name);
    insensitive("admin_client_info_machine");
    show("admin_client_info_machine");
    show("admin_client_info_machine_lab");
  } else {
    hide("admin_client_info_machine");
    hide("admin_client_info_machine_lab");
  }
  auto *settings = static_cast<plist *>(answer->argv[2]);
  for (const setting_row &row : SETTINGS) {
    const char *value = list_text(settings, row.prop);
    // A setting missing from the answer hides its whole row, so the previous host's value does not
    // remain visible. The button is null for VERSION, hence the test on each name.
    for (const char *o : {row.zone, row.label, row.button}) {
      if (o) value ? show(o) : hide(o);
    }
    if (!value) continue;
    set_zonecont(row.zone, value);
    if (!row.button) insensitive(row.zone);
  }
}

// Sends a list of one element holding the single property to change; -1 when posted, 0 when
// nothing was sent.
int set_client_info(const char *setting, const char *value) {
  if (set_client_info_ptsa.req.pending) {
    media_bell(INFO_WIN, "ADMIN_SET_CLIENT_INFO already running");
    return 0;
  }
  plist *one = newlist();
  if (!one || !xlmodprop(one, setting, value ? value : "")) {
    freelist(one);
    return 0;
  }
  const char *host = admin_current_name(HOSTS);
  tsa *req = host ? media_new_request(INFO_WIN, 60, set_client_info_ptsa, 2) : nullptr;
  // Until media_arg_list hands the list to the request it is still owned here, so this exit frees
  // both separately. A missing host also ends here, through the null request.
  if (!req || !media_arg_text(req, 0, host)) {
    freelist(one);
    media_discard(req);
    return 0;
  }
  media_arg_list(req, 1, one);
  media_post(INFO_WIN, set_client_info_ptsa, req);
  return -1;
}

int change_servname() { return change("SERVNAME"); }
int change_servport() { return change("SERVPORT"); }
int change_cliport() { return change("PORT_NUMBER"); }
int change_virthost() { return change("NLP_HOSTNAME"); }
int change_hostfile() { return change("NLP_HOSTFILE"); }
int change_loglevel() { return change("OKUMENDLOGLEVEL"); }
int change_logsize() { return change("MAX_LOGSIZE"); }

int restart_okumend() {
  if (restart_okumend_ptsa.req.pending) {
    media_bell(INFO_WIN, "ADMIN_RESTART_OKUMEND already running");
    return 0;
  }
  const char *host = admin_current_name(ADMIN_HOSTS_SEL);
  if (!host) return 0;
  // The name is copied before the question is put, so the request names the host the user
  // confirmed, whatever happens to the selection meanwhile.
  const std::string name = host;
  const std::string question = media_msg(99, name.c_str());
  // A question text that cannot be found counts as a refusal: no restart goes out unasked.
  if (question.empty() || !gui_askok(question.c_str(), "RESTART_OKUMEND")) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 22, "Restart of %s not confirmed", name.c_str());
    return 0;
  }
  tsa *req = media_new_request(RESTART_FAILURE, 60, restart_okumend_ptsa, 1);
  if (!req) return 0;
  if (!media_arg_text(req, 0, name.c_str())) {
    media_discard(req);
    return 0;
  }
  media_post(INFO_WIN, restart_okumend_ptsa, req);
  return -1;
}

int admin_client_info_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                               intptr_t lparam) {
  const media_screen &s = INFO_WIN;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (media_is_self(s, dest)) {
        rights();
        sellist_update(HOSTS, sellist_getcurelem(ADMIN_HOSTS_SEL));
      }
      break;
    case GM_SELLIST_UPDATE:
    case GM_SELLIST_MOTION:
      if (media_from(src, HOSTS)) {
        // The old load must go first. Otherwise get_client_info would only ring the bell, and the
        // late answer would be shown under the new host's name, which is read when the answer
        // arrives.
        admin_abort(s, get_client_info_ptsa);
        get_client_info();
        if (lparam) sellist_setcurelem(ADMIN_HOSTS_SEL, reinterpret_cast<plist_elem *>(lparam));
      }
      break;
    case GM_REFRESH:
      get_client_info();
      break;
    case GM_ABORT:
    case GM_GETZONES_DONE:
    case GM_OK:
      // Only the load is aborted on closing; a change or restart already posted is left to run.
      admin_abort(s, get_client_info_ptsa);
      i_close_screen(obj);
      break;
    default:
      if (!admin_common_message(s, obj, msg, lparam, kinds, KINDS, answered, handled)) handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}
