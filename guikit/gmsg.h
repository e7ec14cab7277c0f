// Messages between objects: sent (delivered at once) or posted (queued, delivered
// first in, first out by the loop). Delivery offers a message to the destination's
// user and class procedures, then to each ancestor's, and last to the default
// procedure. Messages naming a list element carry it as an element text.
#pragma once
#include <cstdint>
#include <string>

#include "guikit/glib.h"

struct plist;
struct plist_elem;

// Message numbers: 1 to 44 to objects and the application, 100 to 122 internal,
// 1024 and above the application's own.
enum : int {
  GM_ABORT = 1, GM_AFTER_INIT = 2, GM_BUTTON = 3, GM_CALL_MENU = 4, GM_CLOSE = 5, GM_CREATE = 6,
  GM_DSP_MESSAGE = 7, GM_GETZONES_DONE = 8, GM_INIT = 9, GM_INPUT = 10, GM_INPUT_ERR = 11,
  GM_JOURNAL_SELECT = 12, GM_OK = 13, GM_PROC_DONE = 14, GM_SCROLL = 15, GM_SELLIST_ACTIVATE = 16,
  GM_SELLIST_DONE = 17, GM_SELLIST_MOTION = 18, GM_SELLIST_SELECT = 19, GM_SELLIST_UPDATE = 20,
  GM_SPIN_MODIFIED = 21, GM_STATE_MODIFIED = 22, GM_STREE_BROWSE = 23, GM_STREE_CAN_DISPLAY = 24,
  GM_STREE_CAN_SELECT = 25, GM_STREE_DONE = 26, GM_STREE_TITLE = 27, GM_TIMER = 28, GM_WM_CLOSE = 29,
  GM_XZINLIST_BROWSE = 30, GM_XZINLIST_FOCUS_IN = 31, GM_XZINLIST_FOCUS_OUT = 32, GM_XZINLIST_MODIFIED = 33,
  GM_ZONE_VERIFY = 34, GM_SELLIST_DELETE = 35, GM_REFRESH = 36, GM_CAL_CHANGED = 37,
  GM_CAL_DOUBLE_CLICK = 38, GM_CAL_SELECT = 39, GM_CAL_UNSELECT = 40, GM_DND_INITIATE = 41,
  GM_DND_NOTIFY = 42, GM_IP_ICON = 43, GM_IP_LINE = 44,
  GM_ACCELERATOR = 100, GM_ACTIVATE_MENU = 101, GM_EXPOSE = 102, GM_FOCUS_IN = 103, GM_FOCUS_OUT = 104,
  GM_GEOM = 105, GM_HELP = 106, GM_ILL_BUTPRESS = 107, GM_IMAGE_NAME = 108, GM_INFO_BUTTON = 109,
  GM_INSENSITIVE = 110, GM_MENU_DONE = 111, GM_NEXT_BUTTON = 112, GM_NEXT_ZONE = 113,
  GM_PREVIOUS_BUTTON = 114, GM_PREVIOUS_ZONE = 115, GM_SENSITIVE = 116, GM_SHIFT_TAB = 117, GM_TAB = 118,
  GM_VALIDATE = 119, GM_XEVENT = 120, GM_YES_NO = 121, GM_ZONE_VALIDATE = 122,
  GM_USER_FIRST = 1024,
};

struct gui_msg {
  gui_msg *next;
  int32_t kind;    // 0 made, 1 sent, 2 posted
  int32_t serial;  // -1 when only made
  int32_t number;
  gui_object *src;
  gui_object *dest;
  uint16_t wparam;  // -1 arrives as 65535
  intptr_t lparam;  // pointer or integer
};

extern gui_msg *msg_queue;
extern long msg_serial;
extern int msg_debug;  // trace on the error stream (GUI_MSG_DEBUG)
extern int gui_sync;   // every post is a send
// Names the application's own message numbers for the trace; null = "GM_USER".
extern const char *(*pfn_usr_msgstr)(int number, unsigned short wparam, intptr_t lparam);

void make_msg(gui_msg *m, int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam);
// Delivers at once: -1 when a procedure handled it, 0 when none did or there is no
// destination (GM_XEVENT and GM_EXPOSE go to the router).
int send_msg(int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam);
// Queues the message (the queue owns it) and returns it; in synchronous mode sends
// it and returns null.
gui_msg *post_msg(int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam);
// The same by object names; nothing for a null destination name or an unknown name.
gui_msg *upost_msg(int number, const char *src, const char *dest, int wparam, intptr_t lparam);
int usend_msg(int number, const char *src, const char *dest, int wparam, intptr_t lparam);
// Offers the message to the destination's user and class procedures only.
int send_msg_uniq_dest(int number, gui_object *src, gui_object *dest, int wparam, intptr_t lparam);
int perform_msg(gui_msg *m);
// Dispatches and frees queued messages until the queue is empty (messages posted
// meanwhile included).
void dispatch_pending_msg();
// Takes the first queued message of that number (-1 any) accepted by the predicate
// (null any) into *out; -1, or 0 when none.
int pick_msg(gui_msg *out, int number, int (*pred)(gui_msg *m, void *data), void *data);
// For pick_msg: data is a pick_win_pair; -1 when the destination and wparam match.
struct pick_win_pair {
  gui_object *obj;
  int number;
};
int pick_win_pred(gui_msg *m, void *pair);
void remove_posted_timers(gui_object *obj, int number);
// The element text of an element of a list (the caller owns it until it posts it).
char *pelem_to_str(plist_elem *elem, const char *prop, plist *list);
// The element an element text designates, or null when it is gone; frees the text.
// A text that is not an element text ends the process.
plist_elem *str_to_pelem(char *text);
std::string message_num_str(int number, unsigned short wparam, intptr_t lparam);
std::string message_str(int number, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
void set_defuserproc(gui_object *obj);
// A class procedure's answer r logged at level 80 as "%s. Return(OUI)" or
// "%s. Return(NON)" with the message under the module (a display message's text
// not read: its receiver may have freed it); r.
int log_proc_answer(int module, int r, int number, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int init_msg();
