// The two calendars of the periodic screens: the exception dates of a level, on
// which it must not run, and the calendar of the runs the server has scheduled,
// month by month, with the runs of a chosen day.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/config/periodic_rules.h"
#include "console/config/periodics.h"
#include "console/framework/console_msgs.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gcal.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

constexpr const char *EXC_LIST = "perper_exc_slist_lst";

void this_month(int &month, int &year) {
  const time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  month = t.tm_mon + 1;
  year = t.tm_year + 1900;
}

// The cell of a day of the month shown, by its NAME.
plist_elem *day_cell(plist *inner, int day) {
  return inner ? xlefind(inner, std::to_string(day).c_str(), "NAME") : nullptr;
}

// The cells of the month shown by their day, from one pass over the inner list.
struct day_cells {
  plist_elem *cell[32] = {};
};
day_cells index_cells(plist *inner) {
  day_cells cells;
  for (plist_elem *e = inner ? inner->elems : nullptr; e; e = e->next) {
    const char *name = elem_text(e, "NAME");
    const int day = name ? std::atoi(name) : 0;
    if (day >= 1 && day <= 31 && !cells.cell[day]) cells.cell[day] = e;
  }
  return cells;
}

// The day of a "yyyy/mm/dd" entry or of a "yyyymmdd" text at that offset, without a leading "0".
int two_digit_day(const char *text) {
  return (text[0] - '0') * 10 + (text[1] - '0');
}

}  // namespace

// ---- exception dates ----

void perper_exc_show_days(int month, int year, plist *inner) {
  plist *entries = get_list_struct(EXC_LIST, 0);
  if (!inner) inner = cal_get_innerlist("perper_exc");
  if (!entries || !inner) return;
  const std::string prefix = slash_date(year, month, 1).substr(0, 7);
  const day_cells cells = index_cells(inner);
  // Entries added on the calendar go to the head: a month's dates need not follow
  // each other, so every entry is looked at.
  for (plist_elem *e = entries->elems; e; e = e->next) {
    const char *name = elem_text(e, "NAME");
    if (!name || std::strlen(name) < 10 || std::strncmp(name, prefix.c_str(), 7) != 0) continue;
    const int day = two_digit_day(name + 8);
    if (day >= 1 && day <= 31 && cells.cell[day]) xmodprop(cells.cell[day], "SELECT", "1");
  }
}

static int perperexc_validate() {
  if (modify_ptsa.req.pending) return -1;
  if (!pcurrentinfo) return 0;
  plist *dates = newlist();
  plist *entries = get_list_struct(EXC_LIST, 0);
  if (!dates) return 0;
  plist_elem *last = nullptr;
  for (plist_elem *e = entries ? entries->elems : nullptr; e; e = e->next) {
    const char *name = elem_text(e, "NAME");
    if (!name || std::strlen(name) < 10) continue;
    const std::string compact = std::string(name, 4) + std::string(name + 5, 2) + std::string(name + 8, 2);
    if (!(last = xpielem(last, dates)) || !xmodprop(last, "NAME", compact.c_str())) {
      freelist(dates);
      return 0;
    }
  }
  bool changed = false;
  plist_elem *a = dates->elems, *b = pcurrentinfo->elems;
  for (; a && b && !changed; a = a->next, b = b->next) {
    const char *have = elem_text(b, "NAME");
    changed = !have || std::strcmp(have, elem_text(a, "NAME")) != 0;
  }
  changed = changed || a || b;
  int r = -1;
  if (changed) {
    if (copy_elem_of_list(dates, pcurrentinfo))
      per_modify("perper_excwin", pcurrentinfo);
    else
      r = 0;
  }
  freelist(dates);
  return r;
}

// Removes the entry and makes its neighbour current; the calendar's mark goes when
// it shows the entry's month.
static void remove_exception(plist_elem *entry) {
  plist *entries = get_list_struct(EXC_LIST, 0);
  if (!entries || !entry) return;
  plist_elem *next = entry->next;
  for (plist_elem *e = entries->elems; !next && e && e != entry; e = e->next) next = e;
  const char *name = elem_text(entry, "NAME");
  const std::string date = name ? name : "";
  xrmvelem(entry, entries);
  sellist_update("perper_exc_slist", next);
  int month = 0, year = 0;
  if (date.size() >= 10 && cal_get_datepi("perper_exc", &month, &year) &&
      date.compare(0, 7, slash_date(year, month, 1).substr(0, 7)) == 0) {
    if (plist_elem *cell = day_cell(cal_get_innerlist("perper_exc"), two_digit_day(date.c_str() + 8)))
      xremprop(cell, "SELECT");
    cal_redraw("perper_exc");
  }
}

int perperexc_del() {
  remove_exception(sellist_getcurelem("perper_exc_slist"));
  return -1;
}

static void exc_fill() {
  init_perlev_title("perper_excwin", media_msg(224).c_str());
  gui_razlist(EXC_LIST);
  plist *entries = get_list_struct(EXC_LIST, 0);
  plist_elem *last = nullptr;
  for (plist_elem *e = pcurrentinfo->elems; e && entries; e = e->next) {
    const char *name = elem_text(e, "NAME");
    if (!name || std::strlen(name) < 8 || !(last = xpielem(last, entries))) continue;
    xmodprop(last, "NAME", slash_date(name).c_str());
  }
  sellist_update("perper_exc_slist", nullptr);
  int month = 0, year = 0;
  this_month(month, year);
  cal_set_datei("perper_exc", month, year);
  perper_exc_show_days(month, year, nullptr);
}

int perper_excwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = per_screen("perper_excwin");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, nullptr, freed)) {
    if (freed == PER_K_MODIFY) ask_sch_refresh(s.window);
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (media_is_self(s, dest) && pcurrentinfo)
        exc_fill();
      else
        r = 0;
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_CAL_SELECT: {
      int month = 0, year = 0;
      plist *entries = get_list_struct(EXC_LIST, 0);
      if (!can_modify || !entries || !cal_get_datepi("perper_exc", &month, &year)) break;
      plist_elem *e = xpielem(nullptr, entries);
      if (!e) break;
      xmodprop(e, "NAME", slash_date(year, month, static_cast<int>(lparam)).c_str());
      sellist_update("perper_exc_slist", e);
      break;
    }
    case GM_CAL_UNSELECT: {
      int month = 0, year = 0;
      plist *entries = get_list_struct(EXC_LIST, 0);
      if (!can_modify || !entries || !cal_get_datepi("perper_exc", &month, &year)) break;
      const std::string date = slash_date(year, month, static_cast<int>(lparam));
      if (plist_elem *e = xlefind(entries, date.c_str(), "NAME")) remove_exception(e);
      break;
    }
    case GM_SELLIST_DELETE:
      if (can_modify && media_from(src, "perper_exc_slist")) perperexc_del();
      break;
    case GM_SELLIST_ACTIVATE: {
      if (!media_from(src, "perper_exc_slist")) break;
      const char *name = elem_text(sellist_getcurelem("perper_exc_slist"), "NAME");
      char iso[12];
      int year = 0, month = 0, day = 0, shown_month = 0, shown_year = 0;
      if (!name || !parse_date(name, iso, &year, &month, &day)) break;
      cal_get_datepi("perper_exc", &shown_month, &shown_year);
      if (month != shown_month || year != shown_year) {
        cal_set_datei("perper_exc", month, year);
        perper_exc_show_days(month, year, nullptr);
        cal_redraw("perper_exc");
      }
      break;
    }
    case GM_CAL_CHANGED: {
      int month = 0, year = 0;
      cal_get_datepi("perper_exc", &month, &year);
      perper_exc_show_days(month, year, reinterpret_cast<plist *>(lparam));
      cal_redraw("perper_exc");
      break;
    }
    case GM_OK:
    case GM_CAL_DOUBLE_CLICK:
      if (can_modify) perperexc_validate();
      i_close_screen(obj);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// ---- calendar of scheduled runs ----

static int day = 1, month = 0, year = 0;
static bool from_cal = true;
// The last schedule notice brought a list: the cache's published one is read at
// each use, never a list the cache may have freed since.
static bool schedule_known = false;

static plist *schedule() {
  pschlist = schedule_known ? get_list_struct("buffer_schlist", 0) : nullptr;
  return pschlist;
}

// The first run whose TIME begins with the prefix, or null.
static plist_elem *first_run(plist *runs, const char *prefix, size_t n) {
  for (plist_elem *e = runs ? runs->elems : nullptr; e; e = e->next) {
    const char *time = elem_text(e, "TIME");
    if (time && std::strncmp(time, prefix, n) == 0) return e;
  }
  return nullptr;
}

// One run's row at the head of rows; false when it cannot be made.
static bool add_run_row(plist_elem *run, const char *time, plist *rows) {
  std::string text = sch_run_text(time, elem_text(run, "PER_NAME"));
  if (const char *level = elem_text(run, "PER_LEVEL")) text = media_msg(140, text.c_str(), level);
  if (text.empty()) return false;
  plist_elem *row = xpielem(nullptr, rows);
  return row && xmodprop(row, "NAME", text.c_str());
}

void sch_mark_month(plist *runs, int m, int y, plist *inner, int d, plist *rows) {
  if (!runs || !inner) return;
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%.4d%.2d", y, m);
  const day_cells cells = index_cells(inner);
  bool listing = rows != nullptr;
  // A day's mark of a type is set once: the month's other runs of that type on that
  // day would only write the same "1" again.
  unsigned char marked[32] = {};
  for (plist_elem *e = first_run(runs, prefix, 6); e; e = e->next) {
    const char *time = elem_text(e, "TIME");
    if (!time || std::strncmp(time, prefix, 6) != 0 || std::strlen(time) < 8) break;
    const int day = two_digit_day(time + 6);
    const char *mark = sch_mark(elem_text(e, "LTYPE"));
    if (mark && day >= 1 && day <= 31 && cells.cell[day]) {
      const unsigned char bit = static_cast<unsigned char>(1u << (mark[4] - '1'));
      if (!(marked[day] & bit) && xmodprop(cells.cell[day], mark, "1")) marked[day] |= bit;
    }
    if (listing && day == d) listing = add_run_row(e, time, rows);
  }
}

int sch_day_rows(plist *runs, int d, int m, int y, plist *rows) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%.4d%.2d%.2d", y, m, d);
  for (plist_elem *e = first_run(runs, prefix, 8); e; e = e->next) {
    const char *time = elem_text(e, "TIME");
    if (!time || std::strncmp(time, prefix, 8) != 0) break;
    if (!add_run_row(e, time, rows)) return 0;
  }
  return -1;
}

void perallcal_refresh(int m, int y, plist *inner) {
  sch_mark_month(schedule(), m, y, inner ? inner : cal_get_innerlist("perallcal_cal"));
}

// The day's title and its emptied list, or null when the day cannot be listed.
static plist *day_list(int d, int m, int y) {
  plist *shown = get_list_struct("perallcal_bkp_list", 0);
  if (!shown) return nullptr;
  const std::string title = media_msg(139, y, m, d);
  if (title.empty()) return nullptr;
  set_zonecont("perallcal_day", title.c_str());
  gui_razlist("perallcal_bkp_list");
  return shown;
}

void perallcal_oneday(int d, int m, int y) {
  plist *shown = day_list(d, m, y);
  if (!shown) return;
  if (plist *runs = schedule()) sch_day_rows(runs, d, m, y, shown);
  sellist_update("perallcal_sel_day", nullptr);
}

// The marks of the month and the runs of day d in one walk over the month's runs.
static void perallcal_month_and_day(int d, int m, int y, plist *inner) {
  if (!inner) inner = cal_get_innerlist("perallcal_cal");
  plist *shown = day_list(d, m, y);
  sch_mark_month(schedule(), m, y, inner, d, shown);
  if (shown) sellist_update("perallcal_sel_day", nullptr);
}

// The criteria of a month for the cache, handed over with the message.
static intptr_t criteria_of(int m, int y) {
  if (!m || !y) this_month(m, y);
  int first = 1, last = 0;
  if (!cal_get_range("perallcal_cal", &first, &last)) first = 1, last = 0;
  return reinterpret_cast<intptr_t>(merge_str(build_criteria(y, m, first, last).c_str(), nullptr));
}

static void init_perallcal() {
  if (!month || !year) this_month(month, year);
  cal_set_datei("perallcal_cal", month, year);
  day = 1;
  perallcal_month_and_day(day, month, year, nullptr);
}

void perallcal_take_schedule(plist *list) {
  schedule_known = list != nullptr;
  schedule();
  if (!is_created("perallcal_win")) return;
  if (from_cal) {
    sensitive("perallcal_cal");
    from_cal = false;
  }
  // The marks always follow the list that arrived: on a first opening the month
  // shown has none before it.
  perallcal_month_and_day(day, month, year, cal_raz_list("perallcal_cal"));
  cal_redraw("perallcal_cal");
}

int perallcal_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  const media_screen &s = per_screen("perallcal_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, nullptr, freed)) {
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      init_perallcal();
      if (from_cal) upost_msg(GM_GET_MASTER, s.window, "buffer_sch", 0, criteria_of(month, year));
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_REFRESH:
      upost_msg(GM_INVALIDATE_CACHE, s.window, "buffer_sch", 0, criteria_of(month, year));
      upost_msg(GM_GET_MASTER, s.window, "buffer_sch", 0, 0);
      break;
    case GM_CAL_CHANGED:
      insensitive("perallcal_cal");
      cal_get_datepi("perallcal_cal", &month, &year);
      day = 1;
      perallcal_month_and_day(day, month, year, reinterpret_cast<plist *>(lparam));
      from_cal = true;
      upost_msg(GM_GET_MASTER, s.window, "buffer_sch", 0, criteria_of(month, year));
      cal_redraw("perallcal_cal");
      break;
    case GM_CAL_SELECT:
      day = static_cast<int>(lparam);
      perallcal_oneday(day, month, year);
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 14) perallcal_take_schedule(reinterpret_cast<plist *>(lparam));
      break;
    case GM_CAL_DOUBLE_CLICK:
    case GM_CLOSE:
      break;
    case GM_OK:
    case GM_ABORT:
      i_close_screen(obj);
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}
