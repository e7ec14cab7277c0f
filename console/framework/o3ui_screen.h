// What every screen of the console shares: its requests of each kind (one at a
// time, the "already running" bell, the record handed back with GM_TSA_FREE), the
// dispatch of answers by count and transaction number, the history of display
// messages with its status button, aborts, the check of a mandatory zone and the
// generic procedure of history windows. A screen module names only what differs.
#pragma once
#include <cstdint>

struct gui_object;
struct plist_elem;
struct tsa;

// One kind of request of a screen: the transaction and its pending record (null
// when none runs).
struct screen_request {
  const char *trans;
  int version;
  tsa *pending;
};

// Makes the record of a request of the kind for global_curhost and OKUTRANS, with
// argc slots for the caller to fill with copies it owns. Null when the kind runs
// already (the bell rings) or the record cannot be made (a display message of type
// 'E', the module's table and the code goes to the screen itself).
tsa *o3ui_new_request(const char *screen, int table, int code, screen_request &kind, int argc);
// Posts the filled record to the router under the wait pointer; the kind is pending
// until GM_TSA_FREE.
void o3ui_post_request(const char *screen, screen_request &kind, tsa *request);
// Called with the kind whose final, successful answer arrived; the answer stays the
// caller's (clear a slot to keep its value).
using screen_answer_fn = void (*)(screen_request &kind, tsa *answer, void *data);
// GM_TSA_INFO: display messages go to the screen itself as GM_DSP_MESSAGE, a final
// answer with status 0 to the handler of its kind, an answer of another count
// becomes a display message (code 20); the answer is freed. -1.
int o3ui_take_answer(const char *screen, int table, tsa *answer, screen_request *kinds, int count,
                     screen_answer_fn handler, void *data);
// GM_TSA_FREE: frees what the screen put in its record and the record, and frees
// the kind. -1, or 0 when the record is none of the screen's.
int o3ui_request_freed(const char *screen, tsa *record, screen_request *kinds, int count);

// Records a display message: a new last element of the history list, the history
// selection list redrawn on it, "Status: " and the text on the status button with
// the kind's image, and the panel's clearing timer. -1, or 0 for a null message or
// a history list that cannot be extended.
int o3ui_addhist(const char *status_name, const char *sellist_name, const char *list_name, const char *text);
// The same, the text written into the panel line of its kind (as add_infopanel_msg)
// in place of the message area's scroll.
int old_o3ui_addhist(const char *status_name, const char *sellist_name, const char *list_name, const char *text);
// Redraws a selection list with that line current (null: none) when its window is
// open; the list of a closed window does not exist and is left alone.
void redraw_sellist_if_open(const char *sellist_name, plist_elem *current);
// The owner of the first window's information panel and its clearing delay
// (XOKUMEN_INFOPANEL_TIMEOUT seconds, 5 by default).
void init_message_infopanel(gui_object *owner);
// The first window's panel "login3_msgip": a text of kind 'E', 'W' or 'I' into
// line 1, 2 or 3 (another kind does nothing), the owner's timer of that number armed
// with the clearing delay unless it is 0; a line emptied (0: all three); a failure
// shown as an error line without a dialog (the help key unused).
void add_infopanel_msg(char kind, const char *text);
void clear_message_infopanel(int line);
void okux_xspace(const char *text, const char *help_key);
// Posts GM_TSA_ABORT for the request from the screen; -1. With a question, it is
// asked first and a no gives 0.
int abort_trans(const char *screen, tsa *request, const char *question);
// -1 when the text holds a word; else the error dialog (message 67 "MUST_INPUT" for
// an empty text, 77 "NULL_CONTENT" for blanks) and 0.
int o3_valid_zone_content(const char *text);
int hst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
