// Alert screens of the console (log module 1454).
#include "console/config/alerts.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/media/media_screen.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gspin.h"
#include "guikit/gxzinlist.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1454;
static constexpr int CONSOLE_MESSAGES = 30;
// The wparam that marks a master message as carrying the user list.
static constexpr int USERS_KIND = 17;

static constexpr const char *MAIN_WIN = "alertmain_win";
static constexpr const char *LIST_WIN = "alert_list_win";
static constexpr const char *RAISED_WIN = "alert_raised_win";
static constexpr const char *MODIFY_WIN = "alert_modify_win";

// The four windows share one history and status button.
static constexpr media_screen MAIN_SCREEN{MAIN_WIN, LOG_MODULE, "alertmain_histo", "alertmainhst_histo",
                                          "alertmainhst_histolst", 0};
static constexpr media_screen LIST_SCREEN{LIST_WIN, LOG_MODULE, "alertmain_histo", "alertmainhst_histo",
                                          "alertmainhst_histolst", 0};
static constexpr media_screen RAISED_SCREEN{RAISED_WIN, LOG_MODULE, "alertmain_histo", "alertmainhst_histo",
                                            "alertmainhst_histolst", 0};
static constexpr media_screen MODIFY_SCREEN{MODIFY_WIN, LOG_MODULE, "alertmain_histo", "alertmainhst_histo",
                                            "alertmainhst_histolst", 0};

// Compares the text, not the pointer, because callers also pass the result of getname. A name that
// matches none of the three gets MODIFY_SCREEN, so there is a valid reference for every name.
static const media_screen &screen_of(const char *window) {
  for (const media_screen *s : {&MAIN_SCREEN, &LIST_SCREEN, &RAISED_SCREEN})
    if (std::strcmp(window, s->window) == 0) return *s;
  return MODIFY_SCREEN;
}

// One pending request of each kind, shared by every alert window.
static screen_request alert_list_ptsa{"ALERT_LIST_ALL", 1, nullptr};
static screen_request alert_list_one_ptsa{"ALERT_LIST_ONE", 1, nullptr};
static screen_request alert_modify_ptsa{"ALERT_MODIFY", 1, nullptr};
static screen_request alert_check_ptsa{"ALERT_CHECK", 1, nullptr};

// The alert in the editor, held as properties of the list itself. refresh_one_alert creates and
// fills it, alert_apply compares the zones with it, and modify_alert replaces it by the alert just
// sent.
plist *s_current_modify_list = nullptr;

// ---- zone groups of the editor ----

static constexpr const char *EMAIL_GROUP[] = {"alert_modify_sendemail", "alert_modify_emailaddr", "alert_modify_and",
                                              "alert_modify_zuser", nullptr};
static constexpr const char *POOL_GROUP[] = {"alert_modify_nospace", "alert_modify_percentfree",
                                             "alert_modify_percent", "alert_modify_percent_lab",
                                             "alert_modify_tapefree", "alert_modify_tape",
                                             "alert_modify_tape_lab", nullptr};
static constexpr const char *PER_GROUP[] = {"alert_modify_nosavepack", "alert_modify_nodrivepack",
                                            "alert_modify_nopool", nullptr};
static constexpr const char *DRV_GROUP[] = {"alert_modify_drvclean", "alert_modify_drvpredict",
                                            "alert_modify_drvtemperature", nullptr};
// Shown for a disabled alert as well, unlike the e-mail and type groups, so that the alert can be
// enabled again.
static constexpr const char *HEAD_ZONES[] = {"alert_modify_name_lab", "alert_modify_name", "alert_modify_type_lab",
                                             "alert_modify_type", "alert_modify_enabled", nullptr};

// Ties an alert TYPE to the zones that only this type uses.
struct type_group {
  const char *type;
  const char *const *members;
};
// alert_apply tests the same three types by name. A type added here needs a branch there too, or
// its OK ends in ALERT_APPLY_STOP.
static constexpr type_group TYPE_GROUPS[] = {{"POOL", POOL_GROUP}, {"PER", PER_GROUP}, {"DRV", DRV_GROUP}};

// Null for a null type as well as for an unknown one, so callers can pass a property that may be
// absent.
static const char *const *group_of(const char *type) {
  for (const type_group &g : TYPE_GROUPS)
    if (type && std::strcmp(type, g.type) == 0) return g.members;
  return nullptr;
}

// The closing nullptr of the array is the only stop, so every group must end with one. The results
// of fn are ignored.
static void each(const char *const *names, int (*fn)(const char *)) {
  for (; *names; ++names) fn(*names);
}

// Hides the zones of all types, not just the current one, because the alert shown before may have
// been of another type.
void alert_modify_hide_all() {
  each(HEAD_ZONES, hide);
  each(EMAIL_GROUP, hide);
  for (const type_group &g : TYPE_GROUPS) each(g.members, hide);
}

// ---- small helpers ----

static bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Here line is a small number that tells the stopping points of func apart, not a source line. The
// nl_ globals describe the message that nl_log writes next, so they are set just before it.
static void bad_end(const char *func, int line) {
  if (!nl_logon(10)) return;
  nl_funcname = func;
  nl_module = LOG_MODULE;
  nl_level = 10;
  nl_msgnum = 90;
  nl_line = line;
  nl_log("Bad end: %s", "the alert cannot be used");
}

// ---- pure parts ----

plist *alert_rows(plist *alerts, const char *enabled_text, const char *disabled_text) {
  // Makes one row per alert, with NAME rebuilt as name, state and type separated by tabs: alert
  // "A" with ENABLE "YES" and TYPE "POOL" becomes "A", enabled_text, "POOL". Null alerts give an
  // empty list. Null comes back only on failure, and the caller owns the result.
  plist *rows = newlist();
  if (!rows) return nullptr;
  for (plist_elem *a = alerts ? xefirstelm(alerts, "NAME") : nullptr; a; a = xenextelm(a, "NAME")) {
    const char *enable = elem_text(a, "ENABLE"), *type = elem_text(a, "TYPE");
    // One alert without ENABLE or TYPE rejects the whole list, so no partial list is shown.
    if (!enable || !type) {
      freelist(rows);
      return nullptr;
    }
    const std::string name = std::string(elem_text(a, "NAME")) + "\t" +
                             (std::strcmp(enable, "YES") == 0 ? enabled_text : disabled_text) + "\t" + type;
    // Each row goes in at the head, so the rows come out in the reverse order of the alerts.
    plist_elem *row = xaddelem(rows);
    // The alert's properties are copied first and NAME is replaced afterwards; the other way round
    // the copy would overwrite the composed text.
    if (!row || !xelmcpy(row, a) || !xmodprop(row, "NAME", name.c_str())) {
      freelist(rows);
      return nullptr;
    }
  }
  return rows;
}

// Returns false and leaves name alone for a message without MSG or whose RAISED is not YES.
// Without a date, the name is the message text by itself.
bool alert_raised_name(plist_elem *message, std::string &name) {
  const char *msg = elem_text(message, "MSG");
  if (!msg || !same(elem_text(message, "RAISED"), "YES")) return false;
  const char *date = elem_text(message, "RAISED_DATE");
  name = msg;
  if (!date) return true;
  // The date is decimal seconds since the epoch, shown in local time: in a UTC zone "86400" adds "
  // (70/01/02 00:00)".
  const time_t when = static_cast<time_t>(std::strtoul(date, nullptr, 10));
  struct tm local {};
  localtime_r(&when, &local);
  name += " (";
  name += nlstime(&local, "%y/%m/%d %H:%M");
  name += ")";
  return true;
}

// Writes value under name into changed when it differs from the alert's.
static void write_if_different(plist *alert, plist *changed, const char *name, const char *value, bool &any) {
  const char *now = list_text(alert, name);
  // The comparison is by text, so "5" and "05" differ. A property the alert lacks counts as
  // different and is written.
  if (now && std::strcmp(now, value) == 0) return;
  xlmodprop(changed, name, value);
  any = true;
}

// Expects changed to start as a full copy of alert, as modify_alert prepares it, and overwrites
// only what differs. On ALERT_APPLY_STOP some properties may already be overwritten, so the caller
// must discard changed.
alert_apply_result alert_apply(const alert_editor_view &view, plist *alert, plist *changed) {
  if (!alert || !list_text(alert, "ENABLE")) return ALERT_APPLY_STOP;
  bool any = false;
  write_if_different(alert, changed, "ENABLE", view.enabled == 1 ? "YES" : "NO", any);
  if (!list_text(alert, "DO_EMAIL")) return ALERT_APPLY_STOP;
  write_if_different(alert, changed, "DO_EMAIL", view.sendemail == 1 ? "YES" : "NO", any);
  // A single character is no address.
  const char *email = list_text(alert, "EMAIL");
  if (view.email && std::strlen(view.email) > 1) {
    write_if_different(alert, changed, "EMAIL", view.email, any);
  } else if (email && *email) {
    // An address zone that is empty or holds one character clears a stored address. If none is
    // stored, nothing is written and the alert does not count as changed.
    xlmodprop(changed, "EMAIL", "");
    any = true;
  }
  // An empty user zone leaves USER as it is, whereas an empty address zone clears EMAIL.
  if (view.user && *view.user) write_if_different(alert, changed, "USER", view.user, any);
  const char *type = list_text(alert, "TYPE");
  if (!type) return ALERT_APPLY_STOP;
  if (std::strcmp(type, "POOL") == 0) {
    // A POOL alert needs both stored numbers and both zones filled, since an empty zone would
    // otherwise be sent as a limit.
    if (!list_text(alert, "RATE") || !list_text(alert, "NB_TAPES") || !view.percent || !*view.percent ||
        !view.tape || !*view.tape)
      return ALERT_APPLY_STOP;
    // With RATE "10" and NB_TAPES "5" stored and "15" and "5" in the zones, only RATE is written
    // and the result is ALERT_APPLY_CHANGED.
    write_if_different(alert, changed, "RATE", view.percent, any);
    write_if_different(alert, changed, "NB_TAPES", view.tape, any);
  } else if (std::strcmp(type, "PER") != 0 && std::strcmp(type, "DRV") != 0) {
    // PER and DRV alerts have no numbers to compare and pass through; any other type stops here.
    return ALERT_APPLY_STOP;
  }
  return any ? ALERT_APPLY_CHANGED : ALERT_APPLY_UNCHANGED;
}

// ---- requests ----

// The bell of a kind that is pending, with its text in the log.
static bool refused_while_pending(const char *window, screen_request &kind, const char *text) {
  if (!kind.pending) return false;
  media_bell(screen_of(window), text);
  return true;
}

// The record of a request of the kind, or null after the display message of code.
static tsa *new_request(const char *window, screen_request &kind, int code, int argc) {
  return o3ui_new_request(window, LOG_MODULE, code, kind, argc);
}

// Posted from src (the window or one of its lists) with the wait pointer on the window.
static void post_request(const char *window, const char *src, screen_request &kind, tsa *request) {
  // Keeping the record in pending makes refused_while_pending turn away a second request, and lets
  // common match the answer by its trans_num.
  kind.pending = request;
  set_wait_pointer(window);
  upost_msg(GM_TSA_INIT, src, "router_win", 0, reinterpret_cast<intptr_t>(request));
}

// Does nothing when no request is pending. Clearing pending lets the next request through, and an
// answer that still arrives then matches no kind in common.
static void abort_pending(const char *window, screen_request &kind) {
  if (!kind.pending) return;
  abort_trans(window, kind.pending, nullptr);
  kind.pending = nullptr;
  unset_wait_pointer(window);
}

// The selected categories (the current one when none is), as a new list.
static plist *selected_categories() {
  plist *shown = get_list_struct("alertmain_sel1_lst", 0);
  // With nothing selected, the current category is selected first, so that mk_select_list finds
  // it.
  if (!count_select(shown)) select_curelem("alertmain_sel1");
  // A missing list gives an empty list, because null means failure to the callers. The caller owns
  // the result until it is placed in a request.
  return shown ? mk_select_list(shown, "NAME", nullptr, nullptr) : newlist();
}

// ALERT_LIST_ALL from a window, with the INT4 1 from the raised-alerts window.
int alert_list_screen_init(const char *window, bool raised) {
  // The kind is shared, so a list still pending from one alert window also makes another window
  // refuse. Returns -1 when posted and 0 otherwise, like the other request functions here.
  if (refused_while_pending(window, alert_list_ptsa, "Transaction ALERT_LIST_ALL already running")) return 0;
  plist *categories = selected_categories();
  if (!categories) return 0;
  tsa *req = new_request(window, alert_list_ptsa, 20, raised ? 2 : 1);
  // Allocated rather than local because the request keeps the pointer after this function returns.
  std::int32_t *one = raised ? static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t))) : nullptr;
  // Everything is obtained before the record is filled, so on failure the list and the number are
  // not yet arguments and are freed on their own.
  if (!req || (raised && !one)) {
    freelist(categories);
    if (one) xmfree(one);
    if (req) tsa_free(req);
    return 0;
  }
  req->argv[0] = categories;
  req->types[0] = DTS_LIST;
  if (raised) {
    *one = 1;
    req->argv[1] = one;
    req->types[1] = DTS_INT4;
  }
  post_request(window, window, alert_list_ptsa, req);
  return -1;
}

// The src is the list where the alert was chosen, while the wait pointer and the bell belong to
// window.
int alert_list_one(const char *window, const char *src, const char *alid) {
  if (refused_while_pending(window, alert_list_one_ptsa, "ALERT_LIST_ONE already running")) return 0;
  tsa *req = new_request(window, alert_list_one_ptsa, 60, 1);
  // The id points into an element of the selection list, so the request takes its own copy. Null
  // here means that either the record or the copy failed.
  char *copy = req ? merge_str(alid, nullptr) : nullptr;
  if (!copy) {
    if (req) tsa_free(req);
    return 0;
  }
  req->argv[0] = copy;
  req->types[0] = DTS_ASCIIZ;
  post_request(window, src, alert_list_one_ptsa, req);
  return -1;
}

// Sends a copy of the edited alert.
static int do_modify_alert(plist *alert) {
  tsa *req = new_request(MODIFY_WIN, alert_modify_ptsa, 60, 1);
  // The request gets a copy because modify_alert keeps the list it passes: after a successful post
  // that list becomes the edited alert.
  plist *copy = req ? newlist() : nullptr;
  if (!copy || !copy_list(alert, copy)) {
    if (copy) freelist(copy);
    if (req) tsa_free(req);
    return 0;
  }
  req->argv[0] = copy;
  req->types[0] = DTS_LIST;
  post_request(MODIFY_WIN, MODIFY_WIN, alert_modify_ptsa, req);
  return -1;
}

// Sends the selected categories for checking. When the answer succeeds, on_success opens the
// raised-alerts window, which then asks for its own list.
int alert_check() {
  if (refused_while_pending(MAIN_WIN, alert_check_ptsa, "Transaction ALERT_CHECK already running")) return 0;
  plist *categories = selected_categories();
  if (!categories) return 0;
  tsa *req = new_request(MAIN_WIN, alert_check_ptsa, 20, 1);
  if (!req) {
    freelist(categories);
    return 0;
  }
  req->argv[0] = categories;
  req->types[0] = DTS_LIST;
  post_request(MAIN_WIN, MAIN_WIN, alert_check_ptsa, req);
  return -1;
}

// ---- answers ----

static plist *answer_list(tsa *answer) {
  // The list is the third argument of the answer. Its slot is emptied and marked DTS_NOT_AN_ARG so
  // that releasing the answer leaves the list alone; from then on the caller must free it. Null
  // when the answer has no such list.
  if (answer->argc < 3 || answer->types[2] != DTS_LIST) return nullptr;
  plist *l = static_cast<plist *>(answer->argv[2]);
  answer->argv[2] = nullptr;
  answer->types[2] = DTS_NOT_AN_ARG;
  return l;
}

void alert_list_refresh_sel(plist *alerts) {
  const char *on = get_err_msg(nullptr, 213, CONSOLE_MESSAGES);
  const char *off = get_err_msg(nullptr, 214, CONSOLE_MESSAGES);
  // A missing message text becomes "", since alert_rows appends it to a std::string, which takes
  // no null pointer.
  plist *rows = alert_rows(alerts, on ? on : "", off ? off : "");
  // On failure the rows already on screen stay as they are.
  if (!rows) {
    bad_end(__func__, 1);
    return;
  }
  set_listcont("alert_list_alert_lst", rows);
  sellist_update("alert_list_alert", nullptr);
}

// The whole list into a window's alert list.
static void show_alerts(const char *gui_list, const char *sellist, plist *alerts) {
  // A copy is shown because on_success frees the answer's list afterwards. Null alerts give an
  // empty list, which clears the window.
  plist *copy = newlist();
  if (!copy) return;
  if (alerts) copy_list(alerts, copy);
  set_listcont(gui_list, copy);
  sellist_update(sellist, nullptr);
}

// Works on a copy, which takes a NAME made from text and date for each raised message. A message
// that was not raised stays in the list with its NAME untouched. Null clears the window.
void alert_raised_refresh_messages(plist *alert) {
  plist *copy = newlist();
  if (!copy) return;
  if (alert) copy_list(alert, copy);
  for (plist_elem *m = xefirstelm(copy, "MSG"); m; m = xenextelm(m, "MSG")) {
    std::string name;
    if (alert_raised_name(m, name)) xmodprop(m, "NAME", name.c_str());
  }
  set_listcont("alert_raised_alert_lst", copy);
  sellist_update("alert_raised_alert", nullptr);
}

// Empties the edited alert, so that OK after a fill that stopped sends nothing.
static void forget_edited_alert() {
  if (!s_current_modify_list) return;
  // The alert's values are properties of the list itself, so they are removed one by one from the
  // front as well. Without ENABLE, alert_apply then answers ALERT_APPLY_STOP.
  razlist(s_current_modify_list);
  while (s_current_modify_list->props) xlrmpprop(s_current_modify_list, s_current_modify_list->props);
}

// Fills the editor from an answer. Each early return first empties the edited alert, so the zones
// on screen can't be sent as changes to an alert that was not loaded completely.
void refresh_one_alert(plist *alert) {
  const char *name = list_text(alert, "NAME"), *type = list_text(alert, "TYPE");
  const char *enable = list_text(alert, "ENABLE");
  // Created with the first alert and reused for later ones; modify_alert copes with its absence
  // before that.
  if (!s_current_modify_list) s_current_modify_list = newlist();
  if (!name || !type || !enable) {
    forget_edited_alert();
    bad_end(__func__, 1);
    return;
  }
  set_zonecont("alert_modify_name", name);
  set_zonecont("alert_modify_type", type);
  each(HEAD_ZONES, show);
  const bool enabled = std::strcmp(enable, "YES") == 0;
  set_state("alert_modify_enabled", enabled ? 1 : 2);
  const char *do_email = list_text(alert, "DO_EMAIL");
  // Only an enabled alert must have DO_EMAIL here; a disabled one without it is shown with the
  // e-mail button in state 2.
  if (enabled && !do_email) {
    forget_edited_alert();
    bad_end(__func__, 2);
    return;
  }
  // A disabled alert's own values go into the hidden zones too, so that enabling it
  // shows and compares them, never those of the alert shown before.
  const char *email = list_text(alert, "EMAIL"), *user = list_text(alert, "USER");
  set_state("alert_modify_sendemail", same(do_email, "YES") ? 1 : 2);
  set_zonecont("alert_modify_emailaddr", email ? email : "");
  // USER comes first, then the session's login for an enabled alert, then "". For an enabled alert
  // without USER, alert_apply finds the login in the zone, writes it as USER and reports a change
  // even if nothing else was edited.
  set_zonecont("alert_modify_zuser", user ? user : enabled && Gsession_login ? Gsession_login : "");
  const char *tapes = list_text(alert, "NB_TAPES"), *rate = list_text(alert, "RATE");
  set_zonecont("alert_modify_tape", tapes ? tapes : "");
  set_zonecont("alert_modify_percent", rate ? rate : "");
  const char *const *group = group_of(type);
  if (enabled) {
    // An unknown type stops an enabled alert only, because a disabled one shows no type zones.
    if (!group) {
      forget_edited_alert();
      bad_end(__func__, 3);
      return;
    }
    each(EMAIL_GROUP, show);
    each(group, show);
  }
  // Comes last, once no check can stop the fill any more, so the edited alert and the zones
  // describe the same alert.
  copy_list(alert, s_current_modify_list);
}

// Only shows or hides zones; ENABLE itself is compared and sent by modify_alert on OK. With no
// alert selected, or one of unknown type, nothing moves.
static void enabled_toggled() {
  const char *type = elem_text(sellist_getcurelem("alert_modify_sel1"), "TYPE");
  const char *const *group = group_of(type);
  if (!group) return;
  const bool on = get_state("alert_modify_enabled") == 1;
  each(EMAIL_GROUP, on ? show : hide);
  each(group, on ? show : hide);
}

int modify_alert() {
  plist *changed = newlist();
  if (!changed) return 0;
  // Starting from a full copy means the request carries the whole alert, including the properties
  // the editor has no zone for.
  if (s_current_modify_list) copy_list(s_current_modify_list, changed);
  const alert_editor_view view{get_state("alert_modify_enabled"), get_state("alert_modify_sendemail"),
                               get_zonecont("alert_modify_emailaddr"), get_zonecont("alert_modify_zuser"),
                               get_zonecont("alert_modify_percent"), get_zonecont("alert_modify_tape")};
  const alert_apply_result result = alert_apply(view, s_current_modify_list, changed);
  int done = 0;
  // An unchanged alert leads to no message and no request. For a changed one the pending test runs
  // before do_modify_alert, so the bell rings and no record is made.
  if (result == ALERT_APPLY_STOP) {
    bad_end(__func__, 1);
  } else if (result == ALERT_APPLY_CHANGED &&
             !refused_while_pending(MODIFY_WIN, alert_modify_ptsa, "ALERT_MODIFY already running") &&
             do_modify_alert(changed)) {
    // Only a change on its way becomes the edited alert: a refused one is found again
    // by the next OK.
    std::swap(s_current_modify_list, changed);
    done = -1;
  }
  // After the swap, changed holds the former alert; on the other paths it holds the unsent copy.
  // Either way it is the list no longer needed.
  freelist(changed);
  return done;
}

void refresh_usrlist(plist *users) {
  plist *copy = newlist();
  if (!copy) return;
  if (users) copy_list(users, copy);
  set_listcont("alert_modify_usrlist", copy);
  plist *shown = get_list_struct("alert_modify_usrlist", 0);
  // Tests the list as the window now holds it, so null users and an empty answer both lead to the
  // "ERR_NOUSR" text.
  if (!shown || !shown->elems) {
    const char *text = get_err_msg(nullptr, 56, CONSOLE_MESSAGES);
    xspace(text ? text : "", "ERR_NOUSR");
  }
}

// Choosing an alert in the raised-alerts window or the editor.
static void choose_alert(const char *window, const char *sellist, bool editor) {
  // While the alert list itself is on its way, the selection is about to be replaced, so no
  // details are asked for.
  if (alert_list_ptsa.pending) return;
  // Moving through the list drops the request for the alert chosen before; otherwise
  // alert_list_one would refuse the new one with a bell.
  abort_pending(window, alert_list_one_ptsa);
  const char *alid = elem_text(sellist_getcurelem(sellist), "ALID");
  if (!alid) return;
  // Hides the previous alert's zones until the answer for the new one fills them.
  if (editor) alert_modify_hide_all();
  alert_list_one(window, sellist, alid);
}

// ---- window procedures ----

struct answer_place {
  // Tells on_success which window took the answer. The struct lives on the stack of common, so its
  // address is good only while o3ui_take_answer runs.
  const char *window;
};

// Chooses by the address of the kind, then by window, since the two list requests serve several
// windows.
static void on_success(screen_request &kind, tsa *answer, void *data) {
  const char *window = static_cast<answer_place *>(data)->window;
  if (&kind == &alert_check_ptsa) {
    open_screen(RAISED_WIN, nullptr, 1);
  } else if (&kind == &alert_list_ptsa) {
    // The list now belongs to this branch. The functions that show it make their own copies, so it
    // is freed at the end.
    plist *alerts = answer_list(answer);
    if (std::strcmp(window, LIST_WIN) == 0)
      alert_list_refresh_sel(alerts);
    else if (std::strcmp(window, RAISED_WIN) == 0)
      show_alerts("alert_raised_sel1_lst", "alert_raised_sel1", alerts);
    else if (std::strcmp(window, MODIFY_WIN) == 0)
      show_alerts("alert_modify_sel1_lst", "alert_modify_sel1", alerts);
    if (alerts) freelist(alerts);
  } else if (&kind == &alert_list_one_ptsa) {
    plist *alert = answer_list(answer);
    // The raised-alerts window is refreshed even without a list, which clears its messages; the
    // editor is left alone in that case.
    if (std::strcmp(window, RAISED_WIN) == 0)
      alert_raised_refresh_messages(alert);
    else if (alert)
      refresh_one_alert(alert);
    if (alert) freelist(alert);
  }
}

// The messages every alert window takes alike; -1 when handled, 0 when not one of them.
static int common(const char *window, gui_object *obj, int msg, gui_object *dest, intptr_t lparam,
                  screen_request **kinds, int count, bool &handled) {
  // The caller goes by this flag, not by the return value, because the result of o3ui_take_answer
  // is passed through as it comes.
  handled = true;
  switch (msg) {
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      return -1;
    case GM_DSP_MESSAGE:
      // A display message meant for another object is left unhandled.
      if (dest != obj) break;
      media_show_dsp(screen_of(window), reinterpret_cast<char *>(lparam));
      return -1;
    case GM_TSA_INFO: {
      answer_place place{window};
      tsa *answer = reinterpret_cast<tsa *>(lparam);
      // The handler tells the kinds apart by address: each is passed on its own.
      for (int i = 0; i < count; ++i) {
        // tsa_is_live has to come before trans_num is read, since the record behind lparam may be
        // gone.
        if (kinds[i]->pending && tsa_is_live(answer) && kinds[i]->pending->trans_num == answer->trans_num)
          return o3ui_take_answer(window, LOG_MODULE, answer, kinds[i], 1, on_success, &place);
      }
      // An answer that matches no pending request, for instance after abort_pending, is passed on
      // without a kind, so on_success is not called for it.
      return o3ui_take_answer(window, LOG_MODULE, answer, nullptr, 0, nullptr, nullptr);
    }
    // Stops at the first kind that claims the freed record; if none does, the message counts as
    // unhandled.
    case GM_TSA_FREE:
      for (int i = 0; i < count; ++i)
        if (o3ui_request_freed(window, reinterpret_cast<tsa *>(lparam), kinds[i], 1)) return -1;
      break;
    default:
      break;
  }
  handled = false;
  return 0;
}


int alertmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  // Only the kinds listed here are matched with this window's answers, so a request posted from
  // the window needs its kind in this array.
  screen_request *kinds[] = {&alert_check_ptsa};
  bool handled = false;
  int r = common(MAIN_WIN, obj, msg, dest, lparam, kinds, 1, handled);
  if (!handled) {
    r = -1;
    switch (msg) {
      case GM_ABORT:
      case GM_OK:
        // The request is given up while the window still exists, as abort_pending also resets its
        // wait pointer.
        abort_pending(MAIN_WIN, alert_check_ptsa);
        i_close_screen(obj);
        break;
      default:
        r = 0;
    }
  }
  // Handled or not, each message goes through media_return, with 0 for one this window does not
  // take.
  return media_return(screen_of(getname(obj)), r, msg, src, dest, wparam, lparam);
}

int alert_list_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  screen_request *kinds[] = {&alert_list_ptsa};
  bool handled = false;
  int r = common(LIST_WIN, obj, msg, dest, lparam, kinds, 1, handled);
  if (!handled) {
    r = -1;
    // The alert list is asked for when the window opens and again when a choice is made in
    // alert_list_sel1.
    if (msg == GM_INIT && dest == obj)
      alert_list_screen_init(LIST_WIN, false);
    else if (msg == GM_SELLIST_SELECT && media_from(src, "alert_list_sel1"))
      alert_list_screen_init(LIST_WIN, false);
    else if (msg == GM_ABORT || msg == GM_OK) {
      abort_pending(LIST_WIN, alert_list_ptsa);
      i_close_screen(obj);
    } else
      r = 0;
  }
  return media_return(screen_of(getname(obj)), r, msg, src, dest, wparam, lparam);
}

int alert_raised_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  screen_request *kinds[] = {&alert_list_ptsa, &alert_list_one_ptsa};
  bool handled = false;
  int r = common(RAISED_WIN, obj, msg, dest, lparam, kinds, 2, handled);
  if (!handled) {
    r = -1;
    if (msg == GM_INIT && dest == obj) {
      alert_list_screen_init(RAISED_WIN, true);
      // Clears the messages left from an earlier opening; new ones come only once an alert is
      // chosen.
      gui_razlist("alert_raised_alert_lst");
    } else if ((msg == GM_SELLIST_MOTION || msg == GM_SELLIST_UPDATE) && media_from(src, "alert_raised_sel1")) {
      choose_alert(RAISED_WIN, "alert_raised_sel1", false);
    } else if (msg == GM_ABORT || msg == GM_OK) {
      // Both kinds are given up, since the list or the details may still be on their way when the
      // window closes.
      abort_pending(RAISED_WIN, alert_list_ptsa);
      abort_pending(RAISED_WIN, alert_list_one_ptsa);
      i_close_screen(obj);
    } else {
      r = 0;
    }
  }
  return media_return(screen_of(getname(obj)), r, msg, src, dest, wparam, lparam);
}

int alert_modify_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  screen_request *kinds[] = {&alert_list_ptsa, &alert_list_one_ptsa, &alert_modify_ptsa};
  bool handled = false;
  int r = common(MODIFY_WIN, obj, msg, dest, lparam, kinds, 3, handled);
  if (!handled) {
    r = -1;
    if (msg == GM_CREATE && dest == obj) {
      // Set once, at creation. The tape count runs from 1 to 100 by 1, the percentage from 0 to
      // 100 by 5, so one step up from 10 is 15.
      spin_range("alert_modify_tape", 1, 100, 1);
      spin_range("alert_modify_percent", 0, 100, 5);
      xzinlist_choice("alert_modify_zuser", "alert_modify_usrlist");
    } else if (msg == GM_INIT && dest == obj) {
      // Hidden first, so the editor shows no zones until the details of an alert arrive.
      alert_modify_hide_all();
      alert_list_screen_init(MODIFY_WIN, false);
      // Asks for the user list, which refresh_usrlist takes when a master message with USERS_KIND
      // comes in.
      upost_msg(GM_GET_MASTER, MODIFY_WIN, "buffer_usr", 0, 0);
    } else if ((msg == GM_SELLIST_MOTION || msg == GM_SELLIST_UPDATE) && media_from(src, "alert_modify_sel1")) {
      choose_alert(MODIFY_WIN, "alert_modify_sel1", true);
    } else if (msg == GM_STATE_MODIFIED && lparam &&
               std::strcmp(reinterpret_cast<const char *>(lparam), "alert_modify_enabled") == 0) {
      enabled_toggled();
    } else if ((msg == GM_INFO_MASTER || msg == GM_MASTER_HAS_CHANGED) && wparam == USERS_KIND) {
      // Serves the first delivery and later changes alike; each message replaces the whole list.
      refresh_usrlist(reinterpret_cast<plist *>(lparam));
    } else if (msg == GM_OK) {
      // OK sends the change and leaves the editor open, whereas in the other three windows OK
      // closes the window.
      modify_alert();
    } else if (msg == GM_ABORT) {
      i_close_screen(obj);
    } else if (msg == GM_CLOSE) {
      // Requests are given up on GM_CLOSE here, not on GM_ABORT, which only asks for the close.
      abort_pending(MODIFY_WIN, alert_list_ptsa);
      abort_pending(MODIFY_WIN, alert_list_one_ptsa);
      abort_pending(MODIFY_WIN, alert_modify_ptsa);
    } else {
      r = 0;
    }
  }
  return media_return(screen_of(getname(obj)), r, msg, src, dest, wparam, lparam);
}

// Registers the functions under the names by which they are looked up, so it has to run before any
// of them is needed. The shared history window uses the general hst_win_proc.
int alert_init() {
  add_func("alert_check", alert_check);
  add_func("alertmain_win_proc", alertmain_win_proc);
  add_func("alert_list_win_proc", alert_list_win_proc);
  add_func("alert_raised_win_proc", alert_raised_win_proc);
  add_func("alert_modify_win_proc", alert_modify_win_proc);
  add_func("alertmainhst_win_proc", hst_win_proc);
  return -1;
}
