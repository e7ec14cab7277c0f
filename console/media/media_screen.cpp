/*
 * Carries requests and answers between a media screen's window and the server, and fills, reads
 * and compares its zones and lists. A request is created, given its arguments and posted; its
 * record then stays pending in its kind, which blocks a second one until the record is freed or
 * superseded. An answer is matched to the pending record by transaction number, its message is
 * shown, and the screen's handler learns the outcome before the answer is freed. The zone
 * functions at the end walk tables that end at a null zone name.
 */
#include "console/media/media_screen.h"

#include <X11/Xlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

// The zone-table functions are given no screen, so they log under this number instead of a
// screen's own module.
static constexpr int LOG_MODULE = 1416;

// Records sent while a newer one of their kind replaced them: still freed at their
// GM_TSA_FREE, never doing success work.
static std::vector<tsa *> superseded;

int media_return(const media_screen &s, int handled, int msg, gui_object *src, gui_object *dest,
                 unsigned short wparam, intptr_t lparam) {
  return log_proc_answer(s.module, handled, msg, src, dest, wparam, lparam);
}

bool media_is_self(const media_screen &s, gui_object *obj) {
  const char *name = obj ? getname(obj) : nullptr;
  return name && std::strcmp(name, s.window) == 0;
}

bool media_from(gui_object *src, const char *name) {
  const char *n = src ? getname(src) : nullptr;
  return n && name && std::strcmp(n, name) == 0;
}

// Gives null alike for a null element, a missing property and a property without a value. The text
// is not copied here, so callers must not free it or keep it past a change to that property.
const char *elem_text(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v ? *v : nullptr;
}

const char *list_text(plist *l, const char *name) {
  char **v = l ? xlgetprop(l, name) : nullptr;
  return v ? *v : nullptr;
}

void media_bell(const media_screen &s, const char *text) {
  OKU_LOG(40, s.module, 1, "Ringing the Bell (%s)", text ? text : "");
  bell(name_to_object(s.window, 0));
}

// Returns null while a request of the same kind is pending, so callers must test the result before
// setting arguments. Unless the screen asks for silence, the bell is rung with the kind's own text
// or, for instance, "DK_CREATE already running".
tsa *media_new_request(const media_screen &s, int code, media_request &kind, int argc) {
  if (kind.req.pending) {
    if (!(s.departures & SD_NO_BELL)) {
      std::string busy = kind.busy ? kind.busy : std::string(kind.req.trans) + " already running";
      media_bell(s, busy.c_str());
    }
    return nullptr;
  }
  return o3ui_new_request(s.window, s.module, code, kind.req, argc);
}

// The slot gets its own copy because media_discard frees text arguments with xmfree. A null text
// is sent as an empty one. On false the slot is left untouched and the caller still owns the
// request, which it should discard.
bool media_arg_text(tsa *request, int k, const char *text) {
  char *copy = merge_str(text ? text : "", nullptr);
  if (!copy) return false;
  request->argv[k] = copy;
  request->types[k] = DTS_ASCIIZ;
  return true;
}

// The value needs a heap block of its own: the slot holds a pointer, and media_discard releases it
// like a text.
bool media_arg_int(tsa *request, int k, std::int32_t value) {
  auto *block = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  if (!block) return false;
  *block = value;
  request->argv[k] = block;
  request->types[k] = DTS_INT4;
  return true;
}

// The list is handed over, not copied: from here it goes with the request, and the caller must not
// free it.
void media_arg_list(tsa *request, int k, plist *list) {
  request->argv[k] = list;
  request->types[k] = DTS_LIST;
}

// Both paths are given the kind's pending record, by which answers and the final release are
// recognised. The direct path sets it here before posting to the router window.
void media_post(const media_screen &s, media_request &kind, tsa *request) {
  if (s.departures & SD_NO_WAIT_POINTER) {
    kind.req.pending = request;
    upost_msg(GM_TSA_INIT, s.window, "router_win", 0, reinterpret_cast<intptr_t>(request));
    return;
  }
  o3ui_post_request(s.window, kind.req, request);
}

// For a request that was built but not posted. Lists need freelist to release their elements,
// other arguments are single blocks, and empty slots are skipped.
void media_discard(tsa *request) {
  if (!request) return;
  for (int i = 0; i < request->argc; ++i) {
    if (request->types[i] == DTS_LIST)
      freelist(static_cast<plist *>(request->argv[i]));
    else if (request->types[i] != DTS_NOT_AN_ARG)
      xmfree(request->argv[i]);
  }
  tsa_free(request);
}

// Clearing the pending record lets a new request of this kind start at once and keeps the older
// one's answers from reaching the handler. The record itself is only remembered here, not freed,
// until media_request_freed meets it.
void media_supersede(media_request &kind) {
  if (!kind.req.pending) return;
  superseded.push_back(kind.req.pending);
  kind.req.pending = nullptr;
}

// Compares record addresses, first among the pending requests and then among the superseded ones.
// A superseded record leaves which null, so the caller does no follow-up work for it. An unknown
// record gives 0.
int media_request_freed(const media_screen &s, tsa *record, media_request *kinds, int count,
                        media_request **which) {
  if (which) *which = nullptr;
  if (!record) return 0;
  for (int k = 0; k < count; ++k) {
    if (kinds[k].req.pending != record) continue;
    if (which) *which = &kinds[k];
    return o3ui_request_freed(s.window, record, &kinds[k].req, 1);
  }
  for (auto it = superseded.begin(); it != superseded.end(); ++it) {
    if (*it != record) continue;
    // Forgotten before the release, so the vector does not keep the address of a freed record. The
    // temporary request below stands in for the kind, whose own pending slot may already hold a
    // newer record.
    superseded.erase(it);
    screen_request older{record->trans_name, record->version, record};
    return o3ui_request_freed(s.window, record, &older, 1);
  }
  return 0;
}

// Null covers a missing answer, a slot out of range and a slot of another type, so callers can
// probe an optional argument without checking argc first.
void *media_answer_arg(const tsa *answer, int k, int type) {
  if (!answer || k < 0 || k >= answer->argc || !answer->types || answer->types[k] != type) return nullptr;
  return answer->argv[k];
}

// Emptying the slot passes ownership to the caller: media_take_answer frees the answer once the
// handler returns, while the list may be kept as a screen's current object.
plist *media_take_list(tsa *answer, int k) {
  auto *list = static_cast<plist *>(media_answer_arg(answer, k, DTS_LIST));
  if (list) {
    answer->argv[k] = nullptr;
    answer->types[k] = DTS_NOT_AN_ARG;
  }
  return list;
}

// The display message of slot k goes to the window (or straight into its history)
// and leaves the answer.
static void show_answer_message(const media_screen &s, tsa *answer, int k) {
  auto *text = static_cast<char *>(media_answer_arg(answer, k, DTS_DSP_MESSAGE));
  if (!text) return;
  if (s.departures & SD_HIST_DIRECT) {
    o3ui_addhist(s.status, s.hist_sellist, s.hist_list, text);
    return;
  }
  // Once posted, the text belongs to the message and media_show_dsp frees it, so the slot is
  // emptied. In gui_sync mode it is emptied whatever the post returned.
  if (upost_msg(GM_DSP_MESSAGE, s.window, s.window, 0, reinterpret_cast<intptr_t>(text)) || gui_sync) {
    answer->argv[k] = nullptr;
    answer->types[k] = DTS_NOT_AN_ARG;
  }
}

// Compares transaction numbers because the answer is a different record from the pending request.
// A superseded request is no longer pending, so its answer finds no kind.
static media_request *kind_of(const tsa *answer, media_request *kinds, int count) {
  for (int k = 0; k < count; ++k)
    if (kinds[k].req.pending && kinds[k].req.pending->trans_num == answer->trans_num) return &kinds[k];
  return nullptr;
}

// The argument count tells the answers apart: a lone display message is progress, while two or
// three arguments hold a status, a message and possibly a result. The message is shown even when
// no kind matches; only the handler call is skipped.
int media_take_answer(const media_screen &s, int code, tsa *answer, media_request *kinds, int count,
                      media_answer_fn handler, void *data) {
  if (!tsa_is_live(answer)) return -1;
  media_request *kind = kind_of(answer, kinds, count);
  const bool progress = answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE;
  const bool counted = answer->argc == 2 || answer->argc == 3;
  if (progress) {
    if (!(s.departures & SD_DROP_PROGRESS)) show_answer_message(s, answer, 0);
    if (kind && handler) handler(*kind, answer, MA_PROGRESS, data);
  } else if (counted || ((s.departures & SD_NO_COUNT_CHECK) && answer->argc >= 2)) {
    show_answer_message(s, answer, 1);
    if (kind && handler) {
      auto *status = static_cast<std::int32_t *>(media_answer_arg(answer, 0, DTS_INT4));
      const bool last = answer->last || (s.departures & SD_ANY_ANSWER);
      // Success needs a status of 0 in the last answer. A missing or wrongly typed status, a
      // status of 5, or a 0 in an answer that is not the last all report MA_FAILED, though
      // SD_ANY_ANSWER waives the last condition.
      handler(*kind, answer, status && *status == 0 && last ? MA_DONE : MA_FAILED, data);
    }
  } else if (!(s.departures & SD_NO_COUNT_CHECK)) {
    post_dsp_text(s.window, s.window, 'E', s.module, code, answer->trans_name,
                  "Received an answer containing an illegal number of arguments");
  }
  tsa_free(answer);
  return -1;
}

// Takes over the text and frees it after adding it to the history, so the caller must not use it
// afterwards.
void media_show_dsp(const media_screen &s, char *text) {
  if (text) o3ui_addhist(s.status, s.hist_sellist, s.hist_list, text);
  xmfree(text);
}

void media_panel_line(char kind, const char *text) {
  std::string line = std::string(". . ") + kind + " . " + (text ? text : "");
  o3ui_addhist(nullptr, nullptr, nullptr, line.c_str());
}

// Climbs from the window's parent to the screen holding it; a missing window, parent, screen or
// name gives an empty string.
std::string media_home_screen(const char *window) {
  gui_object *w = name_to_object(window, 0);
  gui_object *home = w && w->parent ? parent_screen(w->parent) : nullptr;
  return home && getname(home) ? getname(home) : "";
}

// The content comes from Xlib's allocator, so it goes back through XFree and not xmfree.
void media_drag_content_free(char *content) {
  if (content) XFree(content);
}

// Arguments must match the format stored under the code, which the compiler cannot check. An
// unknown code gives an empty text.
std::string media_msg(int code, ...) {
  char *format = get_err_msg(nullptr, code, CONSOLE_TABLE);
  if (!format) return {};
  va_list args;
  va_start(args, code);
  va_list again;
  // The measuring pass uses up the first argument list, so the writing pass needs its own copy.
  va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n));
    // The extra byte is for the terminator, which lands on the string's own closing null.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
#pragma GCC diagnostic pop
  va_end(again);
  va_end(args);
  return text;
}

// Sets each object both ways, so it can be called again after a change of state, and returns the
// right for callers that have more to adjust.
bool media_right(const char *trans, std::initializer_list<const char *> objects) {
  const bool allowed = gui_validate_transaction(trans, 0) != 0;
  for (const char *o : objects) allowed ? sensitive(o) : insensitive(o);
  return allowed;
}

void media_menu_right(const char *menu_list, const char *item, bool allowed) {
  plist *menu = get_list_struct(menu_list, 0);
  plist_elem *e = menu ? xlefind(menu, item, "GUI_MENUITEM") : nullptr;
  if (!e) return;
  if (allowed)
    xremprop(e, "INSENS");
  else
    xmodprop(e, "INSENS", "1");
}

// The screen shows a copy, so the source list stays with the caller. A null source or a failed
// copy empties the display. The remembered name is then looked up in the new content, and null is
// returned when it is no longer there.
plist_elem *media_show_list(const char *gui_list, const char *sellist, plist *src, const std::string &remembered) {
  plist *copy = src ? newlist() : nullptr;
  if (copy && o3ui_copy_list(src, copy)) {
    set_listcont(gui_list, copy);
  } else {
    freelist(copy);
    gui_razlist(gui_list);
  }
  plist_elem *current = nullptr;
  plist *shown = get_list_struct(gui_list, 0);
  if (shown && !remembered.empty()) current = xlefind(shown, remembered.c_str(), "NAME");
  redraw_sellist_if_open(sellist, current);
  return current;
}

// These three messages are answered as handled here and do not reach the common history procedure.
int media_hst_win_proc(const media_screen &s, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                       unsigned short wparam, intptr_t lparam) {
  if (msg == GM_CLOSE || msg == GM_CREATE || msg == GM_GETZONES_DONE)
    return media_return(s, -1, msg, src, dest, wparam, lparam);
  return hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

// ---- Zone tables ----

bool zone_texts_differ(const char *a, const char *b) {
  // Null and "" count as the same content, so an absent property does not differ from a blank
  // zone, while "" against "0" does.
  const bool a_empty = !a || !*a;
  const bool b_empty = !b || !*b;
  if (a_empty || b_empty) return a_empty != b_empty;
  return std::strcmp(a, b) != 0;
}

// A row is taken by its column flag or by its bit in also: a value of 5 adds rows 0 and 2. Rows
// from 64 on have no bit and depend on the flag alone, which also keeps the shift in range.
static bool row_taken(const zone_row *table, int i, int col, zone_rows also) {
  return table[i].flag[col] || (i < 64 && (also >> i) & 1U);
}

static const char *object_prop(plist *object, const char *prop) {
  return prop && *prop ? list_text(object, prop) : nullptr;
}

// A taken row without a property, or whose property the object lacks, is blanked, so nothing of
// the object shown before remains.
void zt_fill(const zone_row *table, int col, zone_rows also, plist *object) {
  for (int i = 0; table[i].zone; ++i) {
    if (!row_taken(table, i, col, also)) continue;
    const char *value = object_prop(object, table[i].prop);
    set_zonecont(table[i].zone, value ? value : "");
  }
}

// Returns a new list that the caller owns, or null when memory is short, never a partly filled
// one. Blank zones are stored as empty texts. The property name is dereferenced, so a taken row
// must have a non-null one, possibly empty.
plist *zt_build(const zone_row *table, int col, zone_rows also, zone_reader read) {
  if (!read) read = get_zonecont;
  plist *list = newlist();
  if (!list) return nullptr;
  for (int i = 0; table[i].zone; ++i) {
    if (!row_taken(table, i, col, also) || !*table[i].prop) continue;
    const char *content = read(table[i].zone);
    char *copy = merge_str(content ? content : "", nullptr);
    // The list takes the copy itself, so it is freed here only when it could not be added.
    if (!copy || !xlputprop(list, table[i].prop, copy, 0)) {
      xmfree(copy);
      freelist(list);
      return nullptr;
    }
  }
  return list;
}

// Skips the same rows as zt_build and stops at the first difference. Passing the same reader to
// both keeps the comparison in line with what would be sent.
bool zt_changed(const zone_row *table, int col, zone_rows also, plist *object, zone_reader read) {
  if (!read) read = get_zonecont;
  for (int i = 0; table[i].zone; ++i) {
    if (!row_taken(table, i, col, also) || !*table[i].prop) continue;
    if (zone_texts_differ(read(table[i].zone), object_prop(object, table[i].prop))) {
      OKU_LOG(60, LOG_MODULE, 2, "YES: has changed (%s)", table[i].zone);
      return true;
    }
  }
  return false;
}

// Goes by the column flags alone; rows that other calls add through also are not visited.
void zt_each(const zone_row *table, int col, void (*fn)(const char *zone)) {
  for (int i = 0; table[i].zone; ++i)
    if (table[i].flag[col]) fn(table[i].zone);
}

// These wrappers have the exact signature zt_each expects, so a whole column can be shown, hidden
// or cleared in one call.
void zone_show(const char *zone) { show(zone); }
void zone_hide(const char *zone) { hide(zone); }
void zone_sensitive(const char *zone) { sensitive(zone); }
void zone_insensitive(const char *zone) { insensitive(zone); }
void zone_clear(const char *zone) { set_zonecont(zone, ""); }

// Returns -1 for acceptable content; otherwise the zone is flagged and 0 returned, so callers can
// stop before sending.
int media_zone_check(const char *zone) {
  if (o3_valid_zone_content(get_zonecont(zone))) return -1;
  zone_is_notok(zone);
  return 0;
}
