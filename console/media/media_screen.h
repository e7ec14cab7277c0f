// What every media and configuration screen of the console follows on top of the
// shared screen pattern: requests with their bell texts and superseded records,
// answers by count with the departures a module switches on, zone tables, rights,
// lists shown from the caches and status lines. A module states only what differs.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/framework/o3ui_screen.h"

struct gui_object;
struct plist;
struct plist_elem;
struct tsa;

// Departures from the common answer and request handling, one bit each.
enum : unsigned {
  SD_NO_WAIT_POINTER = 1,   // requests posted without the wait pointer
  SD_NO_BELL = 2,           // a pending kind refuses silently
  SD_DROP_PROGRESS = 4,     // progress answers freed unshown
  SD_NO_COUNT_CHECK = 8,    // any answer but a progress one reads as status and message
  SD_HIST_DIRECT = 16,      // the answer's message goes to the history at once
  SD_ANY_ANSWER = 32,       // success work on status 0 without the last flag
};

// What a window of a module says of itself.
struct media_screen {
  const char *window;        // "drvmain_win"
  int module;                // log module and display-message table
  const char *status;        // status button, "drvmain_histo"
  const char *hist_sellist;  // "drvmainhst_histo"
  const char *hist_list;     // "drvmainhst_histolst"
  unsigned departures;
};

// One kind of request of a module, with the text its bell logs while it is
// pending (null: the transaction followed by " already running").
struct media_request {
  screen_request req;
  const char *busy;
};

// The console's catalogue of texts.
constexpr int CONSOLE_TABLE = 30;

// A window procedure's answer, logged at level 80 ("%s. Return(OUI)" or "(NON)").
int media_return(const media_screen &s, int handled, int msg, gui_object *src, gui_object *dest,
                 unsigned short wparam, intptr_t lparam);
// True when the object is the window itself (messages travelling up from a child
// are not).
bool media_is_self(const media_screen &s, gui_object *obj);

// True when the object is named so (messages of a list or a zone).
bool media_from(gui_object *src, const char *name);
// An element's or a list's property text, null when absent.
const char *elem_text(plist_elem *e, const char *name);
const char *list_text(plist *l, const char *name);

// Logs "Ringing the Bell (%s)" at level 40 and rings on the window.
void media_bell(const media_screen &s, const char *text);
// Steps 1, 4 and 7 of a request: the bell when the kind is pending, else the record
// (null after the 'E' display message of the code).
tsa *media_new_request(const media_screen &s, int code, media_request &kind, int argc);
// Steps 5 and 6 for the common argument shapes: an owned copy of a text (type 1),
// an owned INT4 block (type 5), a list (type 6, now the request's). False when the
// copy cannot be made.
bool media_arg_text(tsa *request, int k, const char *text);
bool media_arg_int(tsa *request, int k, std::int32_t value);
void media_arg_list(tsa *request, int k, plist *list);
void media_post(const media_screen &s, media_request &kind, tsa *request);
// Frees a request that was never posted, with the values put into it.
void media_discard(tsa *request);
// A request sent while one of its kind runs: the older record is kept aside, its
// answers do no success work and its GM_TSA_FREE still frees it.
void media_supersede(media_request &kind);
// GM_TSA_FREE: frees the values, the record and the wait pointer of a pending or
// superseded record and gives its kind (null for a superseded one) through *which.
// -1, or 0 for a foreign record.
int media_request_freed(const media_screen &s, tsa *record, media_request *kinds, int count,
                        media_request **which = nullptr);

// What an answer is to the kind it belongs to.
enum media_answer { MA_PROGRESS, MA_FAILED, MA_DONE };
using media_answer_fn = void (*)(media_request &kind, tsa *answer, media_answer what, void *data);
// GM_TSA_INFO: messages shown, the illegal count reported (code), the handler told
// of every answer of a pending kind; the answer is freed. -1.
int media_take_answer(const media_screen &s, int code, tsa *answer, media_request *kinds, int count,
                      media_answer_fn handler, void *data);
// Argument k of an answer when it has it with that type, else null.
void *media_answer_arg(const tsa *answer, int k, int type);
// Takes argument k (a list) out of the answer; null when it has none.
plist *media_take_list(tsa *answer, int k);

// GM_DSP_MESSAGE: the text into the window's status and history, then freed.
void media_show_dsp(const media_screen &s, char *text);
// A line of the window's own into the information panel only (". . W . text").
void media_panel_line(char kind, const char *text);
// Gives back the drag content that GM_DND_INITIATE carries (a block of the X
// library, read by the selection list) once the drop was handled; null is fine.
void media_drag_content_free(char *content);
// The name of the screen that holds a window (empty when none): where a window
// opened unseen has the windows it opens put, so that they are seen.
std::string media_home_screen(const char *window);
// The catalogue's message formatted at full length (an empty text when the
// catalogue lacks it); arguments are never formats.
std::string media_msg(int code, ...);

// Rights: each object sensitive when the role may run the transaction.
bool media_right(const char *trans, std::initializer_list<const char *> objects);
// A menu entry of a GUI list (found under GUI_MENUITEM) marked INSENS "1" or not.
void media_menu_right(const char *menu_list, const char *item, bool allowed);

// A copy of a cache's list shown in the GUI list, the remembered name made current
// again (none when absent or empty); a null list empties the shown one. The shown
// current element, or null.
plist_elem *media_show_list(const char *gui_list, const char *sellist, plist *src, const std::string &remembered);

// A module's history window: the generic one, also taking GM_CLOSE, GM_CREATE and
// GM_GETZONES_DONE.
int media_hst_win_proc(const media_screen &s, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                       unsigned short wparam, intptr_t lparam);

// ---- Zone tables ----

// A row: the zone, the property (empty where the window computes the text) and
// the module's flag columns; a null zone ends the table.
struct zone_row {
  const char *zone;
  const char *prop;
  unsigned char flag[8];
};
// Reads a zone's content (null when empty); get_zonecont by default.
using zone_reader = const char *(*)(const char *zone);
// Rows taken besides their flag, one bit per row index.
using zone_rows = std::uint64_t;

// Absent and empty are the same text.
bool zone_texts_differ(const char *a, const char *b);
// Each row flagged in col (or in also) gets the object's list-level property, or
// an empty text.
void zt_fill(const zone_row *table, int col, zone_rows also, plist *object);
// A new list with one list-level property per flagged row: a copy of the zone's
// content, empty when none. Null when no list can be made.
plist *zt_build(const zone_row *table, int col, zone_rows also, zone_reader read = nullptr);
// True at the first flagged row whose zone differs from the object's property.
bool zt_changed(const zone_row *table, int col, zone_rows also, plist *object, zone_reader read = nullptr);
// Calls fn with the zone of every row flagged in col.
void zt_each(const zone_row *table, int col, void (*fn)(const char *zone));
// Zone operations usable with zt_each.
void zone_show(const char *zone);
void zone_hide(const char *zone);
void zone_sensitive(const char *zone);
void zone_insensitive(const char *zone);
void zone_clear(const char *zone);
// GM_ZONE_VERIFY of one zone: o3_valid_zone_content, the zone marked when refused.
// -1 when it holds a word.
int media_zone_check(const char *zone);
