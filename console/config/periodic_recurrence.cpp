// When a level of a periodic runs: the recurrence window, which reads the level's
// rule and start into its controls and writes them back, and its date picker.
#include <cstring>
#include <ctime>

#include "console/config/periodic_rules.h"
#include "console/config/periodics.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gspin.h"
#include "guiwidgets/gcal.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/plist.h"

// The zones of each frequency mode.
const char *const daily_mode[] = {nullptr};
// The null at the end of each of these arrays stops the loops in perper_switch and
// perper_sensitiveness, so new zones go before it.
const char *const weekly_mode[] = {"perper_bsun", "perper_bmon", "perper_btue", "perper_bwed",
                                   "perper_bthu", "perper_bfri", "perper_bsat", nullptr};
const char *const monthly_mode[] = {"perper_bbyday", "perper_mday",  "perper_byday_lab", "perper_bbydayn",
                                    "perper_mdayn",  "perper_bydayn_lab", "perper_bbypos", "perper_nwday",
                                    "perper_wday",   nullptr};
const char *const yearly_mode[] = {"perper_bybyday",  "perper_yday",       "perper_ybyday_lab",
                                   "perper_bybydayn", "perper_ydayn",      "perper_ybydayn_lab",
                                   "perper_bybymonth", "perper_ymonth",    "perper_ymday",
                                   "perper_ydate_lab", nullptr};
// The index is the frequency itself, in the same order as FREQ_TOGGLES: toggle m shows the zones
// of recur_mode[m], and perper_controls::freq is used as the index too. Reordering one array means
// reordering the other.
const char *const *const recur_mode[4] = {daily_mode, weekly_mode, monthly_mode, yearly_mode};

namespace {

constexpr int ON = 1, OFF = 2;
constexpr const char *FREQ_TOGGLES[] = {"perper_bdaily", "perper_bweekly", "perper_bmonthly", "perper_byearly"};
// Positions in this and the next two arrays are stored as the monthly, yearly and end choices and
// turned back into toggles by put_controls, so their order has to agree with the PK_ and PE_
// constants.
constexpr const char *MONTHLY_TOGGLES[] = {"perper_bbyday", "perper_bbydayn", "perper_bbypos"};
constexpr const char *YEARLY_TOGGLES[] = {"perper_bybyday", "perper_bybydayn", "perper_bybymonth"};
constexpr const char *END_TOGGLES[] = {"perper_bnoend", "perper_bendon", "perper_bendafter"};
constexpr const char *OTHER_CONTROLS[] = {"perper_hour",    "perper_min",      "perper_interval", "perper_bdaily",
                                          "perper_bweekly", "perper_bmonthly", "perper_byearly",  "perper_sdate",
                                          "perper_bsdate",  "perper_bendon",   "perper_until",    "perper_buntil",
                                          "perper_bendafter", "perper_count",  "perper_bnoend"};

// A zone's text and its std::string member.
struct text_zone {
  // Pairing a zone with a pointer to member lets read_controls and put_controls walk one table, so
  // a text zone added to it is both read and written.
  const char *zone;
  std::string perper_controls::*text;
};
constexpr text_zone TEXT_ZONES[] = {
    {"perper_interval", &perper_controls::interval}, {"perper_mday", &perper_controls::mday},
    {"perper_mdayn", &perper_controls::mdayn},       {"perper_nwday", &perper_controls::nwday},
    {"perper_wday", &perper_controls::wday_code},    {"perper_yday", &perper_controls::yday},
    {"perper_ydayn", &perper_controls::ydayn},       {"perper_ymonth", &perper_controls::ymonth},
    {"perper_ymday", &perper_controls::ymday},       {"perper_hour", &perper_controls::hour},
    {"perper_min", &perper_controls::min},           {"perper_sdate", &perper_controls::sdate},
    {"perper_until", &perper_controls::until},       {"perper_count", &perper_controls::count},
};

bool is_on(const char *toggle) { return get_state(toggle) == ON; }

// Gives the position of the first toggle that is on, or -1 when none is; the caller chooses the
// default.
template <size_t N>
int first_on(const char *const (&toggles)[N]) {
  for (size_t k = 0; k < N; ++k)
    if (is_on(toggles[k])) return static_cast<int>(k);
  return -1;
}

// Turns one of a radio family on; the family turns the others off (turning one off
// would give the family's default the state back).
template <size_t N>
void turn_on(const char *const (&toggles)[N], int which) {
  // A choice outside the array changes nothing, so the family keeps the toggle it has.
  if (which >= 0 && which < static_cast<int>(N)) set_state(toggles[which], ON);
}

// Takes a copy of the window that perper_write_rule can check without touching the controls. Unset
// choices get a default: daily for the frequency, PK_DAY for the monthly and yearly kinds, PE_NONE
// for the end. A zone without content becomes an empty text.
perper_controls read_controls() {
  perper_controls c;
  for (const text_zone &t : TEXT_ZONES) {
    const char *text = get_zonecont(t.zone);
    c.*t.text = text ? text : "";
  }
  for (int d = 0; d < 7; ++d) c.wday[d] = is_on(wday_zone[d]);
  c.freq = first_on(FREQ_TOGGLES);
  if (c.freq < 0) c.freq = PF_DAILY;
  const int monthly = first_on(MONTHLY_TOGGLES), yearly = first_on(YEARLY_TOGGLES);
  c.monthly = monthly == PK_POSITION ? PK_POSITION : monthly < 0 ? PK_DAY : monthly;
  c.yearly = yearly == PK_POSITION ? PK_POSITION : yearly < 0 ? PK_DAY : yearly;
  c.end = is_on("perper_bendon") ? PE_ON : is_on("perper_bendafter") ? PE_AFTER : PE_NONE;
  return c;
}

void put_controls(const perper_controls &c, bool with_rule) {
  for (const text_zone &t : TEXT_ZONES) set_zonecont(t.zone, (c.*t.text).c_str());
  // The weekdays are independent toggles, not a radio family, so each one is set on or off
  // explicitly.
  for (int d = 0; d < 7; ++d) set_state(wday_zone[d], c.wday[d] ? ON : OFF);
  turn_on(MONTHLY_TOGGLES, c.monthly);
  turn_on(YEARLY_TOGGLES, c.yearly);
  // Without a readable rule the frequency and end toggles stay as they are, while the texts, the
  // weekdays and the monthly and yearly kinds are still filled.
  if (!with_rule) return;
  turn_on(FREQ_TOGGLES, c.freq);
  turn_on(END_TOGGLES, c.end);
}

// Shows the zones of one mode and hides those of the other three. Daily has no zones, so choosing
// it just hides the rest, and a mode outside 0 to 3 hides them all.
void perper_switch(int mode) {
  for (int m = 0; m < 4; ++m)
    if (m != mode)
      for (const char *const *z = recur_mode[m]; *z; ++z) hide(*z);
  if (mode >= 0 && mode < 4)
    for (const char *const *z = recur_mode[mode]; *z; ++z) show(*z);
}

void perper_sensitiveness() {
  for (const char *const *mode : recur_mode)
    for (const char *const *z = mode; *z; ++z) can_modify ? sensitive(*z) : insensitive(*z);
  for (const char *o : OTHER_CONTROLS) can_modify ? sensitive(o) : insensitive(o);
}

int init_perper() {
  const std::string title = media_msg(142);
  if (!pcurrentinfo || title.empty()) return 0;
  init_perlev_title("perper_win", title.c_str());
  spin_range("perper_hour", 0, 23, 1);
  spin_range("perper_min", 0, 59, 5);
  perper_controls c;
  // The defaults go in first and the rule is read over them, so what the rule does not set keeps a
  // usable value worked out from the present time.
  perper_defaults(perper_reference_time(std::time(nullptr)), c);
  const int read = perper_read_rule(list_text(pcurrentinfo, "RRULE"), list_text(pcurrentinfo, "START_DATE"), c);
  put_controls(c, read >= 0);
  // A negative result means that the rule could not be read. The return of 0 keeps the callers
  // from calling perper_sensitiveness.
  if (read < 0) return 0;
  perper_switch(c.freq);
  return -1;
}

constexpr const char *message_key(int message) { return message == 60 ? "WEEKDAY_VALUE" : "ILLEGAL_NUMVALUE"; }

// Returns 0 when the window has to stay open and -1 when it may close. A pending request or a
// read-only user gives -1 with nothing written, so GM_OK still closes the window in those cases.
int perper_validate() {
  if (modify_ptsa.req.pending || !can_modify) return -1;
  if (!pcurrentinfo) return 0;
  std::string rrule, start;
  perper_fault fault;
  if (!perper_write_rule(read_controls(), rrule, start, fault)) {
    // A fault without a message number moves the focus to the zone and shows no box. The record
    // has not been touched at this point, as the rule and start are built in local strings first.
    if (fault.message) xspace(media_msg(fault.message).c_str(), message_key(fault.message));
    set_keyboardfocus(fault.zone);
    return 0;
  }
  bool changed = false;
  for (const auto &[prop, value] : {std::pair{"RRULE", &rrule}, std::pair{"START_DATE", &start}}) {
    const char *have = list_text(pcurrentinfo, prop);
    if (have && *value == have) continue;
    if (!xlmodprop(pcurrentinfo, prop, value->c_str())) return 0;
    changed = true;
  }
  // In the creation modes the rule stays in the current record, which goes on to the configuration
  // window; the request is sent from there, once the remaining properties are filled in.
  if (changed && !createmode && !createlvlmode) per_modify("perper_win", pcurrentinfo);
  return -1;
}

// Stores the zone's name before opening the picker, which reads it for its starting date and again
// to put the chosen date back. The file chooser uses the same variable.
void perper_1date(const char *zone) {
  recipient = zone;
  open_screen("perper_calwin", nullptr, 1);
}

void perper_init_window() {
  if (init_perper()) perper_sensitiveness();
  sellist_update("perper_sel1", sellist_getcurelem("perone_sel1"));
  // Choosing another level would replace the current record with a stored one, so the list is
  // locked while a new level is being filled in.
  createlvlmode ? insensitive("perper_sel1") : sensitive("perper_sel1");
  createmode ? insensitive("perper_back") : sensitive("perper_back");
  const bool creating = createmode || createlvlmode;
  creating ? show("perper_next") : hide("perper_next");
  creating ? hide("perper_ok") : show("perper_ok");
}

void perper_done(int kind, tsa *answer) {
  if (kind != PER_K_LIST_ONE) return;
  per_set_current(media_take_list(answer, 2));
  if (init_perper()) perper_sensitiveness();
}

}  // namespace

int perper_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  const media_screen &s = per_screen("perper_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, perper_done, freed)) {
    if (freed == PER_K_MODIFY) ask_sch_refresh(s.window);
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      perper_init_window();
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(s, dest)) per_insensitive_buttons("perper_", false);
      break;
    case GM_STATE_MODIFIED: {
      const char *name = reinterpret_cast<const char *>(lparam);
      r = 0;
      // Only a frequency toggle that comes on, with wparam 1, changes the zones shown. The one
      // going off in the same family is left unhandled, so the zones are switched once per choice.
      for (int m = 0; name && wparam == 1 && m < 4; ++m)
        if (std::strcmp(name, FREQ_TOGGLES[m]) == 0) {
          perper_switch(m);
          r = -1;
        }
      break;
    }
    case GM_BUTTON: {
      const char *button = reinterpret_cast<const char *>(lparam);
      if (!(wparam & 16) || !button) break;
      if (std::strcmp(button, "perper_bsdate") == 0) perper_1date("perper_sdate");
      else if (std::strcmp(button, "perper_buntil") == 0) perper_1date("perper_until");
      else r = 0;
      break;
    }
    case GM_ZONE_VERIFY:
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "perper_sel1")) {
        const int before = curlev;
        perone_get_selected("perper_sel1");
        if (curlev != before) examine_percurlev(s.window);
      }
      break;
    case GM_OK:
      // In the creation modes the next step opens only once the rule is written, so
      // that the record never leaves without it.
      if (!perper_validate()) break;
      i_close_screen(obj);
      if (createmode || createlvlmode) open_screen("perconf_win", nullptr, 1);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      if (createmode)
        per_cancel_creation();
      else if (createlvlmode)
        per_cancel_addition();
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// ---- date picker ----

static int chosen_day = 0, chosen_month = 0, chosen_year = 0;

// Day cells are found by their number as text, so day 5 is looked up as "5". Without a list or a
// matching cell nothing is marked.
static void mark_day(plist *inner, int day) {
  plist_elem *cell = inner ? xlefind(inner, std::to_string(day).c_str(), "NAME") : nullptr;
  if (cell) xmodprop(cell, "SELECT", "1");
}

int perper_calwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = per_screen("perper_calwin");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, nullptr, freed)) {
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT: {
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      char iso[12];
      const char *text = recipient.empty() ? nullptr : get_zonecont(recipient.c_str());
      // The picker opens on the date already in the zone. If that is empty or cannot be read,
      // today's date in local time is used.
      if (!parse_date(text, iso, &chosen_year, &chosen_month, &chosen_day)) {
        const time_t now = std::time(nullptr);
        struct tm t {};
        localtime_r(&now, &t);
        // struct tm counts years from 1900 and months from 0, so a tm_year of 124 with a tm_mon of
        // 0 becomes January 2024.
        chosen_year = t.tm_year + 1900;
        chosen_month = t.tm_mon + 1;
        chosen_day = t.tm_mday;
      }
      cal_set_datei("perper_cal", chosen_month, chosen_year);
      mark_day(cal_get_innerlist("perper_cal"), chosen_day);
      break;
    }
    case GM_CAL_SELECT:
      chosen_day = static_cast<int>(lparam);
      // The message carries the day alone, so the month and year are read from the calendar,
      // giving the three values that belong together.
      cal_get_datepi("perper_cal", &chosen_month, &chosen_year);
      break;
    case GM_CAL_CHANGED: {
      int month = 0, year = 0;
      cal_get_datepi("perper_cal", &month, &year);
      // The mark is set again only when the month on display is the chosen one. With 15 March
      // chosen, moving to April leaves the 15th unmarked, and coming back to March marks it again.
      if (month == chosen_month && year == chosen_year) mark_day(reinterpret_cast<plist *>(lparam), chosen_day);
      cal_redraw("perper_cal");
      break;
    }
    case GM_OK:
    case GM_CAL_DOUBLE_CLICK:
      // A double click confirms in the same way as GM_OK. With no day chosen or no zone to fill,
      // the window closes and nothing is written.
      if (chosen_day && !recipient.empty())
        set_zonecont(recipient.c_str(), slash_date(chosen_year, chosen_month, chosen_day).c_str());
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}
