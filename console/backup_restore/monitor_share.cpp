/*
 * Carries out the work common to the backup and restore monitors. The caller passes a
 * monitor_state whose prefix selects the screen objects and whose pointers lead to that monitor's
 * own figures, so the functions keep no state of their own. Statistics go first into lists, for
 * drives, questions and flows, and the drawing then reads those lists and the current positions.
 * Drives and flows are numbered from 1, and drive 0 stands for the whole job.
 */
#include "console/backup_restore/monitor_share.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guikit/gnameops.h"
#include "guikit/gscroll.h"
#include "runtime/dspmsg.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

// Values outside the range stick to the nearest limit instead of wrapping: 3000000000 becomes
// 2147483647.
std::int32_t clamp32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// The size of 64 is fixed here, so each buffer passed in must hold at least that much; a longer
// name is cut. Returning the buffer lets the call stand directly as an argument.
const char *monitor_object(char *out, const monitor_state &m, const char *rest) {
  std::snprintf(out, 64, "%s%s", m.prefix, rest);
  return out;
}

static void set_number_zone(const char *zone, std::int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  set_zonecont(zone, text);
}

void monitor_drive_button(const monitor_state &m, bool asks) {
  char button[64], count[64];
  monitor_object(button, m, "_drvbt");
  monitor_object(count, m, "_sl5");
  if (asks) {
    show(button);
    hide(count);
  } else {
    hide(button);
    show(count);
  }
}

// The walk ends at a null element or at the end marker, whichever comes first.
static bool has_name(plist *list, const char *name) {
  for (plist_elem *e = list ? list->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (const char *v = elem_prop(e, "NAME"); v && std::strcmp(v, name) == 0) return true;
  return false;
}

// Builds the wanted names first, then compares them with the list on screen, and rewrites the list
// only if they differ. When the old list is kept, the choice zone is not rewritten either.
int monitor_drive_list(const monitor_state &m, plist *stats, bool keep_same) {
  monitor_drive_button(m, false);
  const std::int32_t nb = *m.nb_drive;
  // A choice beyond the last drive falls back to it: with 2 drives, 4 becomes 2. A count of 0
  // leaves the choice alone.
  if (nb && *m.num_drive > nb) *m.num_drive = nb;
  std::vector<std::string> names;
  for (int k = 1; k <= nb; ++k) {
    const char *name = elem_prop(find_numbered(stats, "DRV_NUM", k), "DRV_NAME");
    char text[DSP_MSG_TEXT_MAX];
    if (name)
      std::snprintf(text, sizeof text, "%d: %s", k, name);
    else
      std::snprintf(text, sizeof text, "Drive %d", k);
    names.emplace_back(text);
  }
  char list_name[64], zone[64];
  monitor_object(list_name, m, "_drv_lst");
  monitor_object(zone, m, "_sel_drv");
  plist *list = get_list_struct(list_name, 0);
  if (!list) list = create_list(list_name);
  if (!list) return 0;
  // The extra element is the whole-job entry, so 3 drives need 4 elements. The names are then
  // looked up without regard to their order.
  bool same = keep_same && stats && xnbrnodes(list) == nb + 1;
  for (size_t i = 0; same && i < names.size(); ++i) same = has_name(list, names[i].c_str());
  if (same) return -1;
  gui_razlist(list_name);
  char whole[DSP_MSG_TEXT_MAX];
  console_text(whole, 190);
  plist_elem *e = xpielem(nullptr, list);
  // NUM "0" marks the whole job, and the drives below take 1 onward, matching the values num_drive
  // can hold.
  if (!e || !xmodprop(e, "NAME", whole) || !xmodprop(e, "NUM", "0")) return 0;
  for (size_t i = 0; i < names.size(); ++i) {
    e = xpielem(e, list);
    if (!e || !xmodprop(e, "NAME", names[i].c_str()) || !xmodprop(e, "NUM", std::to_string(i + 1).c_str())) return 0;
  }
  set_number_zone(zone, *m.num_drive);
  return -1;
}

// Compares the drives asking now with those in asklist from the previous call. Only a drive
// missing from that list counts as new, so a question left open does not keep pulling the display
// back to its drive.
void monitor_drive_questions(const monitor_state &m, plist *stats) {
  plist *asked = newlist();
  plist_elem *first_new = nullptr, *first_asking = nullptr;
  for (plist_elem *e = stats ? stats->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    const char *num = elem_prop(e, "DRV_NUM");
    if (!num || !elem_prop(e, "DRV_ASK")) continue;
    if (!first_asking) first_asking = e;
    if (asked) xmodprop(xpielem(xlastelm(asked), asked), "DRV_NUM", num);
    // If drives 2 and 3 ask and asklist already holds 2, drive 3 becomes first_new and is the one
    // shown.
    if (!first_new && !find_numbered(*m.asklist, "DRV_NUM", std::atoi(num))) first_new = e;
  }
  if (first_new) {
    *m.num_drive = std::atoi(elem_prop(first_new, "DRV_NUM"));
    char zone[64];
    set_number_zone(monitor_object(zone, m, "_sel_drv"), *m.num_drive);
  }
  // The old list is freed only after the loop, which still searches it; the new one then becomes
  // the reference for the next call.
  freelist(*m.asklist);
  *m.asklist = asked;
  // Order of preference for the reported question: a new one, then that of the drive shown, then
  // the first drive asking. With no question, or one without DRV_INFO, nothing is reported.
  plist_elem *report = first_new;
  if (!report && *m.num_drive) {
    plist_elem *shown = find_numbered(stats, "DRV_NUM", *m.num_drive);
    if (shown && elem_prop(shown, "DRV_ASK")) report = shown;
  }
  if (!report) report = first_asking;
  const char *info = elem_prop(report, "DRV_INFO");
  if (!info) return;
  char line[DSP_MSG_MAX];
  make_dsp_msg(line, 'W', m.module, 10, "drv_info", "%s", info);
  o3ui_addhist(nullptr, nullptr, nullptr, line);
}

void monitor_job_messages(const monitor_state &m, tsa *answer) {
  if (answer->argc <= 3) return;
  char status[64], sellist[64], list[64];
  monitor_object(status, m, "_histo");
  monitor_object(sellist, m, "hst_histo");
  monitor_object(list, m, "hst_histolst");
  // The list is taken out of the answer, so it is freed here. The guard above ensures that a
  // fourth value exists.
  plist *messages = take_answer_list(answer, 3);
  for (plist_elem *e = messages ? messages->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    if (const char *line = elem_prop(e, "DSP_MSG")) o3ui_addhist(status, sellist, list, line);
    // The last number in list order is kept, not the highest.
    if (const char *num = elem_prop(e, "NUM")) *m.last_message = std::atoi(num);
  }
  freelist(messages);
}

static const char *or_text(const char *v, const char *fallback) { return v ? v : fallback; }

// Rows are matched by NUM and updated in place, and unknown flows are appended. A flow missing
// from the statistics keeps its earlier row. The element given in *followed belongs to stats and
// lasts no longer than that list.
int monitor_flow_rows(const monitor_state &m, plist *stats, int mode, int followed_num, plist_elem **followed) {
  char list_name[64];
  plist *rows = get_list_struct(monitor_object(list_name, m, "_sel1_lst"), 0);
  if (!rows) return 0;
  for (int k = 1; k <= *m.nb_flow; ++k) {
    plist_elem *flow = find_numbered(stats, "FLOW_NUM", k);
    if (!flow) continue;
    plist_elem *row = find_numbered(rows, "NUM", k);
    if (!row) {
      row = xpielem(xlastelm(rows), rows);
      if (!row || !xmodprop(row, "NUM", std::to_string(k).c_str())) return 0;
    }
    xmodprop(row, "NAME", or_text(elem_prop(flow, "FLOW_NAME"), ""));
    xmodprop(row, "DRIVE", or_text(elem_prop(flow, "FLOW_DRV_NUM"), "0"));
    // The mode picks the property that holds the rate, so it must be a valid first index of
    // StatProp.
    xmodprop(row, "INSTANT", or_text(elem_prop(flow, StatProp[mode][6]), "0"));
    xmodprop(row, "DIR", or_text(elem_prop(flow, "FLOW_INFO"), ""));
    if (followed_num == k && followed) *followed = flow;
  }
  return -1;
}

int monitor_draw_flows(const monitor_state &m, std::int32_t (*shown)(std::int64_t)) {
  char name[64];
  plist *rows = get_list_struct(monitor_object(name, m, "_sel1_lst"), 0);
  if (!rows) {
    OKU_LOG(10, m.module, 30, "bad end: %s", "No message");
    return 0;
  }
  for (int i = 1; i <= 5; ++i) {
    char button[64], zone[64];
    std::snprintf(button, sizeof button, "%s_f%dbt", m.prefix, i);
    // Line i shows flow num_flow + i - 1: with num_flow 4, the five lines show flows 4 to 8, and
    // lines without a row are hidden.
    plist_elem *row = find_numbered(rows, "NUM", *m.num_flow + i - 1);
    if (row) show(button); else hide(button);
    static constexpr const char *FIELDS[] = {"NUM", "NAME", "DRIVE", "INSTANT", "DIR"};
    for (int z = 0; z < 5; ++z) {
      std::snprintf(zone, sizeof zone, "%s_f%dzl%d", m.prefix, i, z);
      if (!row) {
        hide(zone);
        continue;
      }
      show(zone);
      const char *v = elem_prop(row, FIELDS[z]);
      char text[32];
      // Column 3 is INSTANT, the one column whose number goes through the conversion; the others
      // are shown as stored.
      if (v && z == 3 && shown) {
        std::snprintf(text, sizeof text, "%d", shown(std::atoi(v)));
        v = text;
      }
      set_zonecont(zone, v && *v ? v : " ");
    }
  }
  char bar[64];
  monitor_object(bar, m, "_fsb");
  // Five flows or fewer fit without scrolling. Above that, first_for_flow remembers the count the
  // bar was last set up for, so redraws with the same count leave the bar alone.
  if (*m.nb_flow <= 5) {
    hide(bar);
  } else if (*m.nb_flow != *m.first_for_flow) {
    show(bar);
    scroll_setrange(bar, 1, *m.nb_flow + 1, 1, 5);
    scroll_setval(bar, *m.num_flow);
    *m.first_for_flow = *m.nb_flow;
  }
  return -1;
}

// Both indexes are written even when the result is false. If the red attribute cannot be set, the
// green one is not tried.
bool monitor_mode_zones(plist *options, int mode, int *green, int *red) {
  *red = get_rel_num("METRIX", mode ? "GREENZONE" : "REDZONE");
  *green = get_rel_num("METRIX", mode ? "BLUEZONE" : "GREENZONE");
  char number[16];
  std::snprintf(number, sizeof number, "%d", *red);
  const bool set_red = xlmodprop(options, "REDZONE_ATTR", number);
  std::snprintf(number, sizeof number, "%d", *green);
  return set_red && xlmodprop(options, "GREENZONE_ATTR", number);
}

int monitor_shared_message(const monitor_state &m, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                           std::intptr_t lparam, void (*refresh)()) {
  switch (msg) {
    case GM_CLOSE:
      // A close meant for another object is left unhandled, so this monitor's lists stay in place.
      if (dest != obj) return 0;
      *m.opened = false;
      // The timer stops before the data goes, and each pointer is nulled after its free so that a
      // later use does not reach freed lists.
      remove_timer(obj, 1);
      freelist(*m.stats);
      *m.stats = nullptr;
      freelist(*m.asklist);
      *m.asklist = nullptr;
      return -1;
    case GM_XZINLIST_MODIFIED: {
      char zone[64];
      monitor_object(zone, m, "_sel_drv");
      if (!src || !src->name || std::strcmp(src->name, zone) != 0) return 0;
      // Reading stops at the first character that is not a digit, so "2: name" gives 2; a missing
      // or non-numeric text gives 0, the whole job.
      const char *v = get_zonecont(zone);
      *m.num_drive = v ? std::atoi(v) : 0;
      refresh();
      return -1;
    }
    case GM_SELLIST_ACTIVATE:
      open_screen("flow_win", nullptr, 1);
      return -1;
    case GM_SELLIST_MOTION:
      // A cur_flow of 0 means that no flow is followed; the motion then changes nothing but still
      // counts as handled.
      if (cur_flow)
        if (const char *num = elem_prop(reinterpret_cast<plist_elem *>(lparam), "NUM")) cur_flow = std::atoi(num);
      return -1;
    default:
      return 0;
  }
}

int monitor_flow_scroll(const monitor_state &m, gui_object *src, unsigned short wparam, std::int32_t value,
                        std::int32_t (*shown)(std::int64_t)) {
  char bar[64];
  monitor_object(bar, m, "_fsb");
  if (!src || !src->name || std::strcmp(src->name, bar) != 0) return 0;
  *m.num_flow = value;
  scroll_setval(bar, value);
  // The rows are drawn from num_flow, set just above: a value of 3 with 9 flows shows flows 3 to
  // 7.
  if (wparam == 2) monitor_draw_flows(m, shown);
  return -1;
}
