/*
 * Runs the screen stbkp_win, where a backup is described and launched. Opening it requests the
 * cached lists and the earlier backups, which arrive later as messages and fill the choices. OK
 * makes verify_zones turn the zones into the property list plist_out, and launch_stbkp then sends
 * a copy of it as OKUBKP_EXEC, so the two must run in that order. A successful last answer closes
 * the screen and opens the backup monitor, while a refusal leaves it open for another try. The
 * accepted ids, the launch flag and the pending requests are file-level state shared by these
 * steps.
 */
#include "console/backup_restore/stbkp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/dspmsg.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1432;
static constexpr const char *SCREEN = "stbkp_win";
static constexpr int STEP_TIMER = 10;
static constexpr int STEP_REPEAT_MS = 200;
static constexpr int DAY = 86400;
static constexpr int CONSOLE_MESSAGES = 30;

std::int64_t startbkpstime = 0;
// Rebuilt by each verify_zones and kept here; launch_stbkp sends only a copy of it.
static plist *plist_out = nullptr;
// The ids last accepted, of any length: a cut id would reselect another entry.
static std::string spknamid, plnamid, dpknamid;
// Nonzero once OK has passed the checks. Opening or closing the screen resets it, and so does a
// refusal by the server. While it is set, a further OK closes the screen instead of launching
// again.
static int bkp_asked = 0;
static screen_request bkp_list_req{"BKP_LIST_SOME", 2, nullptr};
static screen_request exec_req{"OKUBKP_EXEC", 2, nullptr};

// ---- start time ----

struct step_name {
  const char *button;
  bkp_time_step step;
};
static constexpr step_name STEP_BUTTONS[] = {
    {"stbkp_bkpbu7", HOUR_UP},    {"stbkp_bkpbu8", HOUR_DOWN},    {"stbkp_bkpbu9", MINUTE_UP},
    {"stbkp_bkpbu10", MINUTE_DOWN}, {"stbkp_bkpbu11", DAY_UP},    {"stbkp_bkpbu12", DAY_DOWN},
    {"stbkp_bkpbu13", MONTH_UP},  {"stbkp_bkpbu14", MONTH_DOWN}, {"stbkp_bkpbu15", YEAR_UP},
    {"stbkp_bkpbu16", YEAR_DOWN},
};

// A null name or one outside the table gives STEP_NONE, so on_button can pass in whichever button
// was pressed.
bkp_time_step bkp_step_of(const char *button) {
  for (const step_name &s : STEP_BUTTONS)
    if (button && std::strcmp(button, s.button) == 0) return s.step;
  return STEP_NONE;
}

// Day of the month in local time, or 0, which is no real day, when the time cannot be converted.
static int mday(std::int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  return localtime_r(&tt, &local) ? local.tm_mday : 0;
}

// Starts 27 days ahead, which is short of the same day in even the shortest month, and walks on a
// day at a time until the day number matches. If the target month lacks that day, the walk runs
// into the following month and steps back once: from 31 January of a common year it passes 27 and
// 28 February, sees 1 March and returns 28 February. The guard bounds the walk.
static std::int64_t next_month(std::int64_t start) {
  const int d = mday(start);
  std::int64_t t = start + 27LL * DAY;
  for (int guard = 0; guard < 40; ++guard, t += DAY) {
    const int now = mday(t);
    if (now == d) return t;
    if (d >= 28 && now <= 6) return t - DAY;  // past the month's last day
  }
  return t;
}

// The mirror of next_month. Days up to 27 exist in every month, so those wait for an exact match.
// For later days the first date met from 28 up to the starting day is taken: from 31 March of a
// common year the walk goes from 4 March back to 1 March and then accepts 28 February.
static std::int64_t previous_month(std::int64_t start) {
  const int d = mday(start);
  std::int64_t t = start - 27LL * DAY;
  for (int guard = 0; guard < 40; ++guard, t -= DAY) {
    const int now = mday(t);
    if (d <= 27 ? now == d : (now >= 28 && now <= d)) return t;
  }
  return t;
}

static bool is_29_february(std::int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  return localtime_r(&tt, &local) && local.tm_mon == 1 && local.tm_mday == 29;
}

std::int64_t bkp_stepped_time(bkp_time_step step, std::int64_t start) {
  switch (step) {
    case HOUR_UP: return start + 3600;
    // Within the first hour of the epoch the time comes back unchanged, so it never goes negative
    // here; step_bkp_time recognises that case.
    case HOUR_DOWN: return start < 3600 ? start : start - 3600;
    case MINUTE_UP: return start + 60;
    case MINUTE_DOWN: return start < 60 ? start : start - 60;
    case DAY_UP: return start + DAY;
    case DAY_DOWN: return start - DAY;
    case MONTH_UP: return next_month(start);
    case MONTH_DOWN: return previous_month(start);
    case YEAR_UP: {
      // 365 days fall one short when a 29 February lies between: 1 March 2023 lands on 29 February
      // 2024, the day number differs, and one more day gives 1 March 2024. From a 29 February
      // itself the result stays on 28 February.
      const std::int64_t t = start + 365LL * DAY;
      return !is_29_february(start) && mday(t) != mday(start) ? t + DAY : t;
    }
    case YEAR_DOWN: {
      // Going back over a 29 February needs one day more: 1 March 2024 less 365 days is 2 March
      // 2023, corrected to 1 March. Starting on 29 February 2024 gives 1 March 2023 and then 28
      // February.
      const std::int64_t t = start - 365LL * DAY;
      return is_29_february(start) || mday(t) != mday(start) ? t - DAY : t;
    }
    case STEP_NONE: break;
  }
  return start;
}

// Accepts local years 1990 to 2099 only. Outside them it logs, returns 0 and changes neither
// startbkpstime nor the zone.
int set_bkp_time(std::int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm local{};
  if (!localtime_r(&tt, &local) || local.tm_year + 1900 < 1990 || local.tm_year + 1900 > 2099) {
    OKU_LOG(10, LOG_MODULE, 1, "Bad end: %s", "year out of range");
    return 0;
  }
  startbkpstime = t;
  set_zonecont("stbkp_bkpzl1", nlstime(&local, "%A %O %d, %y %T"));
  return -1;
}

void step_bkp_time(bkp_time_step step) {
  if (step == STEP_NONE) return;
  const std::int64_t t = bkp_stepped_time(step, startbkpstime);
  // An unchanged time means the step down met the lower limit, so there is nothing to show.
  if (t == startbkpstime && (step == HOUR_DOWN || step == MINUTE_DOWN)) return;
  // Hour and minute steps are stored before the year check in set_bkp_time; day, month and year
  // steps are stored only if that check accepts them.
  if (step == HOUR_UP || step == HOUR_DOWN || step == MINUTE_UP || step == MINUTE_DOWN)
    startbkpstime = t;
  set_bkp_time(t);
}

// ---- check ----

static const char *elem_text(plist_elem *e, const char *name) {
  const char *v = elem_prop(e, name);
  return v && *v ? v : nullptr;
}

// The element of the list whose key is the value and that has a NAME.
static bool known_id(plist *list, const char *key, const char *value) {
  for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *id = elem_text(e, key);
    if (id && std::strcmp(id, value) == 0 && elem_text(e, "NAME")) return true;
  }
  return false;
}

// One id zone to check: the zone read, the list key its value must match, where the accepted id is
// remembered, and the message and help key shown when it is refused.
struct id_check {
  const char *zone;
  const char *key;
  std::string *kept;
  int message;
  const char *help;
};

// The request's properties in the order they are sent; the list takes them at its
// head, so they go in from the last.
using prop_order = std::vector<std::pair<std::string, std::string>>;

static bool has_prop(const prop_order &props, const std::string &name) {
  for (const auto &p : props)
    if (p.first == name) return true;
  return false;
}

static int verify_into(zone_reader read, plist *spk, plist *pool, plist *dpk, plist *adv, prop_order &out,
                       int *message, const char **key);

int verify_zone_values(zone_reader read, plist *spk, plist *pool, plist *dpk, plist *adv, plist *out,
                       int *message, const char **key) {
  // Everything is collected here first, so a refused zone leaves out untouched.
  prop_order props;
  if (!verify_into(read, spk, pool, dpk, adv, props, message, key)) return 0;
  for (auto p = props.rbegin(); p != props.rend(); ++p) xlmodprop(out, p->first.c_str(), p->second.c_str());
  return -1;
}

// Stops at the first zone that fails. A message of -1 on failure means there is no text to show,
// as when the new tape or type zone has no value. Values come through read and the lists are
// parameters, so the checks themselves do not depend on the screen.
static int verify_into(zone_reader read, plist *spk, plist *pool, plist *dpk, plist *adv, prop_order &out,
                       int *message, const char **key) {
  *message = -1;
  *key = nullptr;
  const id_check ids[] = {{"stbkp_bkpz1", "SKID", &spknamid, 31, "SBK_UNK_SPK"},
                          {"stbkp_bkpz2", "PLID", &plnamid, 32, "SBK_UNK_POOL"},
                          {"stbkp_bkpz3", "DKID", &dpknamid, 33, "SBK_UNK_DEVPACK"}};
  // Same order as ids: entry i of one is checked against entry i of the other. A null list knows
  // no id, so it refuses the zone.
  plist *lists[] = {spk, pool, dpk};
  for (int i = 0; i < 3; ++i) {
    const char *v = read(ids[i].zone);
    if (!v || !known_id(lists[i], ids[i].key, v)) {
      *message = ids[i].message;
      *key = ids[i].help;
      return 0;
    }
    *ids[i].kept = v;
    out.emplace_back(ids[i].key, v);
  }
  const char *new_tape = read("stbkp_bkpz7");
  if (!new_tape) return 0;
  out.emplace_back("NEW_TAPE", new_tape);
  const char *type = read("stbkp_bkpz4");
  if (!type) return 0;
  out.emplace_back("TYPE", type);
  const bool total_a = std::strcmp(type, "TOTAL_A") == 0;
  // INC_D, the backup this one builds on, goes out for this type only; its zone is filled from the
  // UDATE of the rows made by treat_bkp_list.
  if (std::strcmp(type, "INCREMENTAL") == 0) {
    const char *base = read("stbkp_bkpz6");
    if (!base) {
      *message = 34;
      *key = "SBK_UNK_INC";
      return 0;
    }
    out.emplace_back("INC_D", base);
  }
  // For TOTAL_A the retention zones are hidden by show_type_zones, so fixed values are sent and
  // the zones are not read.
  if (total_a) {
    out.emplace_back("RET_TIME", "1");
    out.emplace_back("RET_TIME_UNIT", "A");
  } else {
    const char *ret = read("stbkp_bkpz9");
    if (!ret) {
      *message = 35;
      *key = "SBK_RET_TIME";
      return 0;
    }
    out.emplace_back("RET_TIME", ret);
    const char *unit = read("stbkp_bkpz10");
    if (!unit) {
      *message = 36;
      *key = "SBK_RET_TIME_UNIT";
      return 0;
    }
    out.emplace_back("RET_TIME_UNIT", unit);
  }
  // Left out altogether when the zone is missing or its number is 0.
  if (const char *c = read("stbkp_continuous"); c && std::atoi(c) != 0) out.emplace_back("KEEP_ALIVE", c);
  static constexpr const char *OPTIONAL[][2] = {
      {"stbkp_flows", "NB_FLOWS"}, {"stbkp_comment", "COMMENT"}, {"stbkp_tag", "TAG"}, {"stbkp_email", "DO_EMAIL"}};
  for (const auto &o : OPTIONAL)
    if (const char *v = read(o[0])) out.emplace_back(o[1], v);
  // Entries without a NAME or a property name are skipped, but an empty value is still sent. A
  // PROPNAME of "X" goes out as "adv_param_X". When a name occurs twice the first entry wins,
  // since the later one is found by has_prop.
  for (plist_elem *e = adv ? adv->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *name = elem_text(e, "PROPNAME");
    const char *value = elem_prop(e, "PROPVAL");
    if (!elem_text(e, "NAME") || !name || !value) continue;
    const std::string prop = std::string("adv_param_") + name;
    if (!has_prop(out, prop)) out.emplace_back(prop, value);
  }
  return -1;
}

// Replaces plist_out on each call. After a failure the new list stays empty, because
// verify_zone_values writes to it only on success.
int verify_zones() {
  OKU_LOG_FUNCTION();
  if (plist_out) freelist(plist_out);
  plist_out = newlist();
  if (!plist_out) return 0;
  int message = -1;
  const char *key = nullptr;
  if (verify_zone_values(get_zonecont, get_list_struct("stbkp_spklist", 0), get_list_struct("stbkp_poolist", 0),
                         get_list_struct("stbkp_dpklist", 0), get_list_struct("adv_param_sel1_lst", 0), plist_out,
                         &message, &key))
    return -1;
  OKU_LOG(60, LOG_MODULE, 2, "%s", "Informations to start backup are not correct");
  // A negative message is a refusal without a text of its own, so it goes to the log alone.
  if (message >= 0) {
    char text[DSP_MSG_TEXT_MAX];
    console_text(text, message);
    xspace(text, key);
  }
  OKU_LOG(10, LOG_MODULE, 3, "%s", "Bad end");
  return 0;
}

// ---- requests ----

// Message `code` of the catalogue about OKUBKP_EXEC, to the screen's history.
static void post_console_message(int code) {
  char line[DSP_MSG_MAX];
  int status = 0;
  // The catalogue's full display line is preferred. If it cannot be had, a line is put together
  // from the message text, or from the bare request name when that is lacking too.
  if (err_get_message(&status, line, code, CONSOLE_MESSAGES, "OKUBKP_EXEC", "OKUBKP_EXEC")) {
    post_dsp_line(SCREEN, SCREEN, line);
    return;
  }
  char text[DSP_MSG_TEXT_MAX];
  console_text(text, code, "OKUBKP_EXEC");
  post_dsp_text(SCREEN, SCREEN, 'I', CONSOLE_MESSAGES, code, "OKUBKP_EXEC", text);
}

// Expects plist_out as left by a successful verify_zones. Only one launch may be under way: a
// second call rings the bell and sends nothing.
int launch_stbkp() {
  if (exec_req.pending) {
    OKU_LOG(40, LOG_MODULE, 4, "%s", "OKUBKP_EXEC already running");
    bell(name_to_object(SCREEN, 0));
    return 0;
  }
  // The request takes a list of its own, so plist_out can be freed by the next verify_zones while
  // the launch is still running.
  plist *copy = newlist();
  if (!copy || !o3ui_copy_list(plist_out, copy)) {
    if (copy) freelist(copy);
    return 0;
  }
  post_console_message(0);
  tsa *req = acx_new_trans(global_curhost, "OKUBKP", "OKUBKP_EXEC", 2, 1);
  // No request took the copy over, so it is released here before the error goes to the history.
  if (!req) {
    freelist(copy);
    post_dsp_text(SCREEN, SCREEN, 'E', LOG_MODULE, 60, "OKUBKP_EXEC", acx_errmsg(acx_errno, nlp_errno));
    return 0;
  }
  req->argv[0] = copy;
  req->types[0] = DTS_LIST;
  o3ui_post_request(SCREEN, exec_req, req);
  return -1;
}

// Asks the three caches for their lists and the server for the recent backups. Nothing is filled
// in here: the cached lists come in through take_cached, the backups through take_answer.
int stbkp_refresh() {
  for (const char *cache : {"buffer_savepack", "buffer_pool", "buffer_drvpk"})
    upost_msg(GM_GET_MASTER, SCREEN, cache, 0, 0);
  plist *rows = get_list_struct("stbkp_bkplist", 0);
  const char *nb = rows ? list_prop(rows, "NB_BKP") : nullptr;
  tsa *req = o3ui_new_request(SCREEN, LOG_MODULE, 60, bkp_list_req, 1);
  if (!req) return 0;
  // The row list's own NB_BKP property says how many backups to ask for; without it the number is
  // 20.
  if (!job_arg_int(req, 0, nb && *nb ? std::atoi(nb) : 20)) {
    tsa_free(req);
    return 0;
  }
  o3ui_post_request(SCREEN, bkp_list_req, req);
  startbkpstime = std::time(nullptr);
  return -1;
}

// Needs the four values of a full answer: value 2 is the job id as hexadecimal text ("1f" gives
// 31), value 3 its port. Both go into the globals before start_bkp, because the monitor reads them
// from there. A value of another type leaves its global as it was.
void backup_is_started(tsa *answer) {
  if (!answer || answer->argc < 4) return;
  unsigned id = 0;
  if (answer->types[2] == DTS_ASCIIZ && answer->argv[2] &&
      std::sscanf(static_cast<const char *>(answer->argv[2]), "%x", &id) == 1)
    bksid = static_cast<std::int32_t>(id);
  if (answer->types[3] == DTS_INT4 && answer->argv[3]) tcp_port = *static_cast<std::int32_t *>(answer->argv[3]);
  start_bkp();
}

// Emptied first, so a null answer leaves no rows. Each row carries the date twice: DATE is the
// readable text with the name in brackets, UDATE the seconds as received, which is the form later
// sent as INC_D. Entries without a date are dropped.
void treat_bkp_list(plist *rows, plist *answer) {
  razlist(rows);
  plist_elem *last = nullptr;
  for (plist_elem *b = answer ? answer->elems : nullptr; b && !plist_is_end_marker(b); b = b->next) {
    const char *date = elem_text(b, "DATE");
    if (!date) continue;
    unsigned seconds = 0;
    std::sscanf(date, "%u", &seconds);
    const std::time_t t = seconds;
    std::tm local{};
    const std::string when = localtime_r(&t, &local) ? nlstime(&local, "%O %d, %y %H:%M") : "";
    const char *spk = elem_text(b, "SK_NAME");
    const std::string shown = when + " (" + (spk ? spk : "Unknown") + ")";
    plist_elem *row = xpielem(last, rows);
    if (!row) return;
    last = row;
    xmodprop(row, "DATE", shown.c_str());
    xmodprop(row, "UDATE", date);
  }
}

// Makes 201 entries, 0 to 200. NAME is the plain number; UNAME is the same except for 0, which
// gets the text of message 144 when the catalogue has one. The entries are made in number order,
// which sorting as text would upset by putting "10" before "2".
void build_flows_list(plist *flows) {
  razlist(flows);
  plist_elem *last = nullptr;
  char zero[DSP_MSG_TEXT_MAX];
  console_text(zero, 144);
  for (int n = 0; n <= 200; ++n) {
    plist_elem *e = xpielem(last, flows);
    if (!e) return;
    last = e;
    const std::string v = std::to_string(n);
    xmodprop(e, "NAME", v.c_str());
    xmodprop(e, "UNAME", n == 0 && *zero ? zero : v.c_str());
  }
  xlmodprop(flows, "NOSORT", "1");
}

// An entry that already has this property name is overwritten, so adding a name twice changes its
// value instead of listing it twice. Empty names and values are refused with 0. The NAME is both
// parts joined by a tab; verify_into skips entries without one.
int add_adv_param(plist *params, const char *name, const char *value) {
  if (!params || !name || !*name || !value || !*value) return 0;
  plist_elem *e = nullptr;
  for (plist_elem *p = params->elems; p && !plist_is_end_marker(p); p = p->next)
    if (const char *n = elem_prop(p, "PROPNAME"); n && std::strcmp(n, name) == 0) e = p;
  if (!e) e = xpielem(nullptr, params);
  if (!e) return 0;
  const std::string line = std::string(name) + "\t" + value;
  xmodprop(e, "PROPNAME", name);
  xmodprop(e, "PROPVAL", value);
  xmodprop(e, "NAME", line.c_str());
  return -1;
}

// ---- screen ----

void set_first_value(const char *zone, const char *list, const char *prop) {
  plist *l = get_list_struct(list, 0);
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (const char *v = elem_text(e, prop)) {
      set_zonecont(zone, v);
      return;
    }
}

// Keeps the screen in line with verify_into: the base backup is shown only for INCREMENTAL, the
// retention zones for every type but TOTAL_A. A null type counts as neither.
static void show_type_zones(const char *type) {
  const bool incremental = type && std::strcmp(type, "INCREMENTAL") == 0;
  const bool total_a = type && std::strcmp(type, "TOTAL_A") == 0;
  for (const char *o : {"stbkp_bkpz6", "stbkp_bkpsl1"}) incremental ? show(o) : hide(o);
  for (const char *o : {"stbkp_bkpz9", "stbkp_bkpsl2", "stbkp_bkpz10"}) total_a ? hide(o) : show(o);
}

// How one kind of cached list is shown: its list and zone on the screen, the key of its ids, the
// id last accepted, the fewest entries it may have and the message shown when it has fewer.
struct cached_list {
  int kind;
  const char *gui_list;
  const char *zone;
  const char *key;
  std::string *kept;
  int min_count;
  int message;
};

static void take_cached(int kind, plist *list) {
  // Pools need two entries because the one with PLID 1 is taken out below; a list holding only
  // that one would leave nothing to choose.
  static const cached_list CACHED[] = {{4, "stbkp_spklist", "stbkp_bkpz1", "SKID", &spknamid, 1, 24},
                                       {3, "stbkp_poolist", "stbkp_bkpz2", "PLID", &plnamid, 2, 25},
                                       {6, "stbkp_dpklist", "stbkp_bkpz3", "DKID", &dpknamid, 1, 26}};
  for (const cached_list &c : CACHED) {
    if (c.kind != kind) continue;
    plist *shown = get_list_struct(c.gui_list, 0);
    if (!shown) return;
    if (list && xnbrnodes(list) >= c.min_count) {
      // The copy is what gets trimmed and shown, so the list that came with the message is not
      // altered.
      plist *copy = newlist();
      if (copy && o3ui_copy_list(list, copy)) {
        if (kind == 3)
          for (plist_elem *e = copy->elems; e && !plist_is_end_marker(e); e = e->next)
            if (const char *id = elem_prop(e, "PLID"); id && std::strcmp(id, "1") == 0) {
              xrmvelem(e, copy);
              // The removal has freed e, so the loop must not go on to read its next.
              break;
            }
        set_listcont(c.gui_list, copy);
        // The first entry is the default; the id last accepted then replaces it if the new list
        // still has it.
        set_first_value(c.zone, c.gui_list, c.key);
        if (!c.kept->empty() && xlefind(get_list_struct(c.gui_list, 0), c.kept->c_str(), c.key))
          set_zonecont(c.zone, c.kept->c_str());
        return;
      }
      if (copy) freelist(copy);
    }
    // Reached when the list is missing or too short, or when copying failed. Without a choice no
    // backup can be described, so a screen already shown gives the reason and closes.
    razlist(shown);
    set_zonecont(c.zone, "");
    if (is_shown(SCREEN)) {
      char text[DSP_MSG_TEXT_MAX];
      console_text(text, c.message);
      xspace(text, SCREEN);
      close_screen(SCREEN);
    }
    return;
  }
}

// An answer is either a single display message or a status followed by an optional message and the
// data. It is matched to its request by transaction number, and one that fits neither pending
// request is simply freed. Whatever must outlive this function has to be taken out of the answer
// before the tsa_free at the end.
static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  if (answer->argc >= 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    if (answer->argv[0]) post_dsp_line(SCREEN, SCREEN, static_cast<const char *>(answer->argv[0]));
  } else {
    if (answer->argc >= 2 && answer->types[1] == DTS_DSP_MESSAGE && answer->argv[1]) {
      // The text passes to the GM_DSP_MESSAGE case, which frees it. Its slot is blanked so that
      // tsa_free does not release it as well.
      upost_msg(GM_DSP_MESSAGE, SCREEN, SCREEN, 0, reinterpret_cast<std::intptr_t>(answer->argv[1]));
      answer->argv[1] = nullptr;
      answer->types[1] = DTS_NOT_AN_ARG;
    }
    const int status = answer_status(answer);
    if (bkp_list_req.pending && answer->trans_num == bkp_list_req.pending->trans_num && status == 0) {
      if (plist *rows = get_list_struct("stbkp_bkplist", 0)) {
        plist *got = answer->argc >= 3 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr;
        treat_bkp_list(rows, got);
        set_first_value("stbkp_bkpz6", "stbkp_bkplist", "UDATE");
      }
    } else if (exec_req.pending && answer->trans_num == exec_req.pending->trans_num && answer->last) {
      if (status == 0) {
        close_screen(SCREEN);
        backup_is_started(answer);
      } else {
        // Lets the next OK check and launch again instead of closing the screen.
        bkp_asked = 0;
        post_console_message(1);
      }
    }
  }
  tsa_free(answer);
}

// Bit 16 stops the repetition and bit 4 does nothing. Otherwise a step button acts at once, and
// with bit 8 it also starts the timer, which carries the step as its value so that GM_TIMER can
// repeat it.
static void on_button(gui_object *obj, gui_object *src, unsigned short wparam) {
  const bkp_time_step step = bkp_step_of(src ? src->name : nullptr);
  if (wparam & 16) {
    remove_timer(obj, STEP_TIMER);
  } else if (wparam & 4) {
  } else if (step != STEP_NONE) {
    if (wparam & 8) add_timer(obj, STEP_TIMER, STEP_REPEAT_MS, step);
    step_bkp_time(step);
  }
}

// Handled starts as -1 and is set to 0 by the cases that leave a message to others. Every path
// ends in monitor_return, which logs it.
int stbkp_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (self) {
        set_first_value("stbkp_bkpz4", "stbkp_totinclist", "NAME");
        set_first_value("stbkp_continuous", "stbkp_contlst", "NAME");
        set_first_value("stbkp_bkpz7", "stbkp_newtapelist", "NAME");
        set_first_value("stbkp_bkpz10", "stbkp_retenlist", "UNAME");
        set_first_value("stbkp_email", "stbkp_emaillst", "UNAME");
        hide("stbkp_bkpz6");
        hide("stbkp_bkpsl1");
      }
      break;
    case GM_INIT:
      if (self) {
        gui_razlist("stbkphst_histolst");
        bkp_asked = 0;
        if (plist *flows = get_list_struct("stbkp_flowslst", 0)) build_flows_list(flows);
        set_zonecont("stbkp_flows", "0");
      }
      break;
    case GM_AFTER_INIT:
      if (self) {
        stbkp_refresh();
        setfocus(name_to_object("stbkp_bkpz1", 0), 1);
      }
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      // Here wparam is the cache kind that take_cached looks up; a kind outside its table changes
      // nothing.
      take_cached(wparam, reinterpret_cast<plist *>(lparam));
      break;
    case GM_SPIN_MODIFIED:
    case GM_XZINLIST_MODIFIED:
      if (src && std::strcmp(src->name, "stbkp_bkpz4") == 0) show_type_zones(get_zonecont("stbkp_bkpz4"));
      else handled = 0;
      break;
    case GM_BUTTON:
      on_button(obj, src, wparam);
      break;
    case GM_TIMER:
      if (wparam == STEP_TIMER && lparam) {
        // Armed afresh at each tick with the same step, so the repetition lasts until on_button or
        // GM_CLOSE removes the timer.
        add_timer(obj, STEP_TIMER, STEP_REPEAT_MS, lparam);
        step_bkp_time(static_cast<bkp_time_step>(lparam));
      } else {
        handled = 0;
      }
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      if (bkp_asked) {
        close_screen(SCREEN);
      } else if (verify_zones()) {
        bkp_asked = -1;
        launch_stbkp();
      }
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE: {
      // The array holds copies of the two records, so the pending pointers must be copied back
      // afterwards. Otherwise a finished launch would still count as running and launch_stbkp
      // would refuse the next one.
      screen_request kinds[] = {bkp_list_req, exec_req};
      handled = o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), kinds, 2);
      bkp_list_req.pending = kinds[0].pending;
      exec_req.pending = kinds[1].pending;
      break;
    }
    case GM_DSP_MESSAGE:
      o3ui_addhist("stbkp_histo", "stbkphst_histo", "stbkphst_histolst", reinterpret_cast<const char *>(lparam));
      // The handler owns the text it receives, as take_answer relies on when it hands one over.
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_ABORT:
      close_screen(SCREEN);
      break;
    case GM_WM_CLOSE:
      if (self) close_screen(SCREEN); else handled = 0;
      break;
    case GM_CLOSE:
      if (self) {
        bkp_asked = 0;
        // A step button may still be repeating when the screen closes, and its ticks must not go
        // on.
        remove_timer(obj, STEP_TIMER);
      }
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int stbkphst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      std::intptr_t lparam) {
  return hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

// OK and abort both just close. Parameters enter the list as soon as add_prop runs, so there is
// nothing to confirm or undo, and verify_zones reads that list at launch.
int adv_param_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       std::intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
    case GM_OK:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      if (dest == obj) setfocus(obj, 1);
      break;
    case GM_CLOSE:
    case GM_INIT:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// Both zones must be filled, otherwise message 67 is shown and the list stays as it is. The entry
// added or changed is looked up again by its name, so that it becomes the current one.
int add_prop(gui_object *, const char *, int, char **) {
  const char *name = get_zonecont("adv_param_propname");
  const char *value = get_zonecont("adv_param_propval");
  if (!name || !value) {
    char text[DSP_MSG_TEXT_MAX];
    console_text(text, 67);
    xspace(text, "MUST_INPUT");
    return 0;
  }
  plist *params = get_list_struct("adv_param_sel1_lst", 0);
  if (!add_adv_param(params, name, value)) return 0;
  sellist_update("adv_param_sel1", xlefind(params, name, "PROPNAME"));
  return -1;
}

// Returns 0 and changes nothing when no entry is selected.
int remove_from_list(gui_object *, const char *, int, char **) {
  plist *params = get_list_struct("adv_param_sel1_lst", 0);
  plist_elem *cur = sellist_getcurelem("adv_param_sel1");
  if (!params || !cur) return 0;
  // The removal frees the element itself and answers its neighbour, which stays listed.
  xrmvelem(cur, params);
  sellist_update("adv_param_sel1", nullptr);
  return -1;
}

int clean_list(gui_object *, const char *, int, char **) {
  if (plist *params = get_list_struct("adv_param_sel1_lst", 0)) razlist(params);
  // The entries are gone, so the widget is refreshed with no current element.
  sellist_update("adv_param_sel1", nullptr);
  return -1;
}

int stbkp_init() {
  add_func("stbkp_win_proc", stbkp_win_proc);
  add_func("stbkphst_win_proc", stbkphst_win_proc);
  add_func("adv_param_win_proc", adv_param_win_proc);
  add_func("add_prop", add_prop);
  add_func("remove_from_list", remove_from_list);
  add_func("clean_list", clean_list);
  return -1;
}
