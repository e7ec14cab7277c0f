// What a client host reports about itself: its machine information, the classes of
// its WMI with the result lists of one class paged through, and its WFP list.
#include <cstdio>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/config/admin.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/tsa.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
// The three windows share one set of flags, so a flag added here changes how each of them behaves.
constexpr unsigned DEPARTURES = SD_NO_COUNT_CHECK | SD_DROP_PROGRESS;
constexpr media_screen INFO_WIN{"admin_machine_info_win", ADMIN_LOG_MODULE, "admin_machine_info_histo",
                                ADMIN_HIST_SELLIST, ADMIN_HIST_LIST, DEPARTURES};
constexpr media_screen WMI_WIN{"admin_wmi_get_win", ADMIN_LOG_MODULE, "admin_wmi_get_histo", ADMIN_HIST_SELLIST,
                               ADMIN_HIST_LIST, DEPARTURES};
constexpr media_screen WFP_WIN{"admin_wfp_get_win", ADMIN_LOG_MODULE, "admin_wfp_get_histo", ADMIN_HIST_SELLIST,
                               ADMIN_HIST_LIST, DEPARTURES};

constexpr const char *HOST_SEL = "admin_machine_info_sel1";
constexpr const char *WMI_BUTTON = "admin_machine_info_wmi_get";
constexpr const char *WFP_BUTTON = "admin_machine_info_wfp_get";
constexpr const char *NEXT_BUTTON = "admin_wmi_get_next";

media_request get_machine_info_ptsa{{"ADMIN_GET_MACHINE_INFO", 1, nullptr}, nullptr};
enum { WMI_ALL, WMI_ONE, WMI_KINDS };
// Both entries send the same transaction, so its name can't tell their answers apart; wmi_answered
// compares the address of the request instead. The order must stay that of the enum above.
media_request wmi_kinds[WMI_KINDS] = {
    {{"ADMIN_WMI_GET", 1, nullptr}, nullptr},
    {{"ADMIN_WMI_GET", 1, nullptr}, nullptr},
};
// Aliases into the array, not copies: a request posted through the alias shows as pending in the
// array that the window procedure hands on and aborts.
media_request &wmi_get_all_ptsa = wmi_kinds[WMI_ALL];
media_request &wmi_get_ptsa = wmi_kinds[WMI_ONE];
media_request wfp_get_ptsa{{"ADMIN_WFP_GET", 1, nullptr}, nullptr};

// The last WMI values answer: its argument count and its arguments from position 2
// on (null where one is not a LIST), owned here until the next one replaces them.
struct kept_answer {
  // Zero means that no answer is kept, which wmi_next tests before it turns a page.
  int argc = 0;
  // Argument k of the answer sits at index k - 2, with null entries kept so that this mapping
  // holds.
  std::vector<plist *> lists;
  void clear() {
    for (plist *l : lists) freelist(l);
    lists.clear();
    argc = 0;
  }
};
kept_answer s_ptsar;
// The position of the shown page, counted as in the answer: 2 is the first result. It is 0 until a
// page has been shown.
int s_index = 0;

// The host of every request of the three windows.
const char *host_name() { return admin_current_name(HOST_SEL); }

// Posts a request of the host and an optional text.
bool post_for_host(const media_screen &s, int code, media_request &kind, const char *text) {
  const char *host = host_name();
  if (!host) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 40, "No current host");
    return false;
  }
  // The request is made from a copy, so it doesn't depend on the pointer from admin_current_name
  // staying valid.
  const std::string name = host;
  return admin_post_host(s, code, kind, name.c_str(), text, nullptr);
}

// The display rows of a list of NAME and VALUE into a window list, shown.
void show_rows(const char *gui_list, const char *sellist, plist *source) {
  // The source itself is not handed to the window: machine_rows builds a separate list, which lets
  // a kept WMI page be shown again later.
  if (plist *rows = machine_rows(source)) set_listcont(gui_list, rows);
  else gui_razlist(gui_list);
  sellist_update(sellist, nullptr);
}

// A copy of the answer's list shown, or the shown list emptied.
void show_copy(const char *gui_list, const char *sellist, plist *source) {
  // The source still belongs to the answer, so the window is given a list of its own.
  plist *copy = source ? newlist() : nullptr;
  if (copy && o3ui_copy_list(source, copy)) {
    set_listcont(gui_list, copy);
  } else {
    // A copy that failed halfway is dropped and the window emptied, so neither a partial list nor
    // the previous one stays on display.
    freelist(copy);
    gui_razlist(gui_list);
  }
  sellist_update(sellist, nullptr);
}

// The list is only borrowed: it stays in the answer. The count is tested first because a shorter
// answer has no type at position 2 to read.
plist *answer_list(tsa *answer) {
  return answer->argc >= 3 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr;
}

void info_answered(media_request &, tsa *answer, media_answer what, void *) {
  if (what == MA_DONE) examine_machine_info(answer);
}

void wmi_answered(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  if (&kind == &wmi_get_ptsa) {
    examine_wmi_info(answer);
    return;
  }
  // A successful answer without its list only shows its message.
  if (plist *classes = answer_list(answer)) wmi_all_refresh_sel(classes);
}

void wfp_answered(media_request &, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  if (plist *l = answer_list(answer)) examine_wfp_info(l);
}

// Returns -1 when the window opened and 0 otherwise. Without a current element there would be no
// host to ask about, so the user hears the bell instead.
int open_for(const char *sellist, const media_screen &s) {
  if (!sellist_getcurelem(sellist)) {
    media_bell(s, "HOST_NOCURELEM");
    return 0;
  }
  return open_screen(s.window, nullptr, 1) ? -1 : 0;
}
}  // namespace

// ---- Without X ----

std::string machine_row(const char *name, const char *value) {
  std::string row;
  append_machine_row(row, name, value);
  return row;
}

// Returns a new list that the caller owns, or null when memory runs out. A null source is no
// failure: it gives an empty list.
plist *machine_rows(plist *source) {
  plist *rows = newlist();
  if (!rows) return nullptr;
  // The rows' records and texts are carved from one arena, each a block of its own;
  // one text serves every row while it is made.
  xmem_arena arena;
  std::string row;
  bool ok = true;
  static constexpr const char *NAME_VALUE[2] = {"NAME", "VALUE"};
  for (plist_elem *e = source ? source->elems : nullptr; ok && e; e = e->next) {
    const char *item[2];
    xgetvalues(e, NAME_VALUE, 2, item);
    // An element without a NAME makes no row, while a missing VALUE counts as empty. NAME "CPU"
    // with VALUE "4" becomes "CPU", a tab, four spaces and "4".
    if (!item[0]) continue;
    row.clear();
    append_machine_row(row, item[0], item[1]);
    plist_elem *r = xpielem_carved(nullptr, rows, &arena);
    ok = r && xputcopy_carved(r, "NAME", 4, row.data(), row.size(), &arena);
  }
  // Closed on success and failure alike, before the list is either returned or freed.
  xmem_arena_close(&arena);
  if (ok) return rows;
  freelist(rows);
  return nullptr;
}

// Pages run from 2 to argc - 1 and wrap round. With argc 5 the pages are 2, 3 and 4, so 2 gives 3,
// 3 gives 4 and 4 gives 2; with argc 3 the only page follows itself. An index below 2 also starts
// at 2.
int wmi_page_after(int index, int argc) {
  return index > 1 && index <= argc - 1 && index + 1 <= argc - 1 ? index + 1 : 2;
}

// ---- The windows ----

int admin_machine_info() { return open_for(ADMIN_HOSTS_SEL, INFO_WIN); }
// This window and the WFP one take their host from the machine information window's selection, not
// from the main host list, because host_name reads it there.
int wmi_get() { return open_for(HOST_SEL, WMI_WIN); }
int wfp_get() { return open_for(HOST_SEL, WFP_WIN); }

void get_machine_info() {
  if (get_machine_info_ptsa.req.pending) {
    media_bell(INFO_WIN, "ADMIN_GET_MACHINE_INFO already running");
    return;
  }
  post_for_host(INFO_WIN, 60, get_machine_info_ptsa, nullptr);
}

// Adds the machine's name to the answer's own list before the rows are made from it. Unlike
// answer_list, it wants exactly three arguments.
void examine_machine_info(tsa *answer) {
  if (answer->argc != 3 || answer->types[2] != DTS_LIST) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 41, "Machine information without its list");
    return;
  }
  auto *items = static_cast<plist *>(answer->argv[2]);
  const char *host = host_name();
  // xaddelem puts the new element in front, so the machine name becomes the first row. If it can't
  // be filled in, the window keeps what it showed.
  plist_elem *first = xaddelem(items);
  if (!first || !xmodprop(first, "NAME", "Machine Name") || !xmodprop(first, "VALUE", host ? host : "")) return;
  show_rows("admin_machine_info_info_lst", "admin_machine_info_info_sel", items);
  // The WMI item alone decides on both buttons, the WFP one included.
  const bool wmi = list_text(items, "WMI") != nullptr;
  for (const char *b : {WMI_BUTTON, WFP_BUTTON}) wmi ? show(b) : hide(b);
}

void wmi_init() {
  if (wmi_get_all_ptsa.req.pending) {
    media_bell(WMI_WIN, "ADMIN_WMI_GET already running");
    return;
  }
  post_for_host(WMI_WIN, 20, wmi_get_all_ptsa, nullptr);
}

void wmi_all_refresh_sel(plist *classes) {
  show_copy("admin_wmi_get_sel1_lst", "admin_wmi_get_sel1", classes);
}

// Refused while the classes are still loading too, since the list the current class comes from is
// about to be replaced.
void wmi_get_info() {
  if (wmi_get_all_ptsa.req.pending || wmi_get_ptsa.req.pending) {
    media_bell(WMI_WIN, "ADMIN_WMI_GET already running");
    return;
  }
  const char *id = elem_text(sellist_getcurelem("admin_wmi_get_sel1"), "WMIID");
  if (!id) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 42, "No current class");
    return;
  }
  const std::string wmiid = id;
  post_for_host(WMI_WIN, 20, wmi_get_ptsa, wmiid.c_str());
}

void examine_wmi_info(tsa *answer) {
  // An answer whose first result is not a list is neither shown nor kept.
  if (answer->argc < 3 || answer->types[2] != DTS_LIST) {
    OKU_LOG(40, ADMIN_LOG_MODULE, 43, "WMI values without a result list");
    return;
  }
  // Reached only after the checks above, so a malformed answer leaves the pages of the previous
  // one in place.
  s_ptsar.clear();
  s_ptsar.argc = answer->argc;
  // The lists are taken out of the answer, because later page turns need them after this call has
  // returned.
  for (int k = 2; k < answer->argc; ++k) s_ptsar.lists.push_back(media_take_list(answer, k));
  // An argc of 3 means a single result, which leaves nothing to page to.
  answer->argc > 3 ? show(NEXT_BUTTON) : hide(NEXT_BUTTON);
  show_wmi_info(2);
}

// Position 0 asks for the page after the current one; another value is taken as the position
// itself.
void show_wmi_info(int position) {
  s_index = position ? position : wmi_page_after(s_index, s_ptsar.argc);
  const int k = s_index - 2;
  // A position outside the kept lists, or one that held no LIST, gives a null page, which is shown
  // as an empty list.
  plist *page = k >= 0 && k < static_cast<int>(s_ptsar.lists.size()) ? s_ptsar.lists[k] : nullptr;
  show_rows("admin_wmi_get_info_lst", "admin_wmi_get_wmi_info_sel", page);
}

int wmi_next() {
  if (!s_ptsar.argc) return 0;
  show_wmi_info(0);
  return -1;
}

void wfp_get_info() {
  if (wfp_get_ptsa.req.pending) {
    media_bell(WFP_WIN, "ADMIN_WFP_GET already running");
    return;
  }
  post_for_host(WFP_WIN, 20, wfp_get_ptsa, nullptr);
}

void examine_wfp_info(plist *wfp) { show_copy("admin_wfp_get_sel1_lst", "admin_wfp_get_sel1", wfp); }

int admin_machine_info_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                                intptr_t lparam) {
  const media_screen &s = INFO_WIN;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      // The host chosen in the main list is carried over to this window's selection, which
      // host_name reads. No request is made here: get_machine_info runs on the selection's
      // messages and on GM_REFRESH.
      if (media_is_self(s, dest)) sellist_update(HOST_SEL, sellist_getcurelem(ADMIN_HOSTS_SEL));
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      // Both buttons stay hidden until examine_machine_info has found a WMI item.
      hide(WMI_BUTTON);
      hide(WFP_BUTTON);
      break;
    case GM_SELLIST_UPDATE:
    case GM_SELLIST_MOTION:
      if (!media_from(src, HOST_SEL)) {
        handled = 0;
        break;
      }
      // The request for the previous host is aborted first; while it was pending, get_machine_info
      // would only ring the bell.
      admin_abort(s, get_machine_info_ptsa);
      get_machine_info();
      // Keeps the main host list on the host picked here.
      if (lparam) sellist_setcurelem(ADMIN_HOSTS_SEL, reinterpret_cast<plist_elem *>(lparam));
      break;
    case GM_REFRESH:
      get_machine_info();
      break;
    default:
      if (admin_closing(msg)) {
        admin_abort(s, get_machine_info_ptsa);
        i_close_screen(obj);
      } else if (!admin_common_message(s, obj, msg, lparam, &get_machine_info_ptsa, 1, info_answered, handled)) {
        handled = 0;
      }
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

int admin_wmi_get_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                           intptr_t lparam) {
  const media_screen &s = WMI_WIN;
  int handled = -1;
  switch (msg) {
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      // Kept pages outlive the window, so the button stays hidden until examine_wmi_info has
      // counted the results of a new answer.
      hide(NEXT_BUTTON);
      wmi_init();
      break;
    case GM_SELLIST_UPDATE:
    case GM_SELLIST_MOTION:
      if (!media_from(src, "admin_wmi_get_sel1")) {
        handled = 0;
        break;
      }
      // Only the values request is aborted. If the classes are still loading, wmi_get_info refuses
      // and rings the bell.
      admin_abort(s, wmi_get_ptsa);
      wmi_get_info();
      break;
    case GM_REFRESH:
      wmi_get_info();
      break;
    case GM_INIT:
      break;
    default:
      if (admin_closing(msg)) {
        // Both requests are dropped before the window closes, so neither is left to answer into
        // it.
        for (media_request &k : wmi_kinds) admin_abort(s, k);
        i_close_screen(obj);
      } else if (!admin_common_message(s, obj, msg, lparam, wmi_kinds, WMI_KINDS, wmi_answered, handled)) {
        handled = 0;
      }
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}

int admin_wfp_get_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                           intptr_t lparam) {
  const media_screen &s = WFP_WIN;
  int handled = -1;
  if (msg == GM_AFTER_INIT) {
    focus_in_screen(obj);
    wfp_get_info();
  } else if (msg == GM_REFRESH) {
    wfp_get_info();
  } else if (admin_closing(msg)) {
    admin_abort(s, wfp_get_ptsa);
    i_close_screen(obj);
  } else if (msg != GM_INIT &&
             !admin_common_message(s, obj, msg, lparam, &wfp_get_ptsa, 1, wfp_answered, handled)) {
    handled = 0;
  }
  return media_return(s, handled, msg, src, dest, wparam, lparam);
}
