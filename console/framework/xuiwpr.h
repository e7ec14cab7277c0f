// The transaction router: the invisible object router_win runs every server
// transaction of every screen over a small pool of reused connections, reads the
// answers one argument per readable notice, and ends every request with exactly
// one GM_TSA_FREE to its requester after zero or more GM_TSA_INFO.
#pragma once
#include <cstdint>

struct gui_object;
struct pacx;
struct tsa;

constexpr int WPR_MAX_CONN = 10;  // slots unless the preference of that name says otherwise

// One connection slot; the slot itself is the user data of its input watch.
struct wpr_conn {
  pacx *conn;             // the session, or null
  tsa *request;           // the request running on the slot, or null when idle
  gui_object *requester;  // the object that posted it
  int index;              // 0 .. max_conn_num - 1
};

// A queued request, first in, first out.
struct wpr_trans {
  wpr_trans *next;
  tsa *request;
  gui_object *requester;
};

extern wpr_conn *pwpr_conns;
extern int max_conn_num;
extern wpr_trans *pfirst_trans;
extern int display_tsa;  // -3 not looked up yet, -1 trace on, 0 off

int router_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int wpr_init();
// Seconds an answer may stand still before its request ends as failed (preference
// WPR_ANSWER_TIMEOUT, default WPR_ANSWER_TIMEOUT); also the bound of each packet the
// console waits for. Each slot's timer is WPR_ANSWER_TIMER + its index.
constexpr int WPR_ANSWER_TIMEOUT = 300;
constexpr int WPR_ANSWER_TIMER = 1000;
extern int wpr_answer_timeout;
int wpr_add_trans(gui_object *requester, tsa *request);
void try_next_trans();
int get_free_slot(const char *host, const char *service);
int wpr_start_trans(int slot);
int wpr_get_input(wpr_conn *slot);
int wpr_disactivate_slot(int slot, int notify);
int wpr_send_error(gui_object *requester, tsa *request, const char *trans_name);
int wpr_abort_trans(gui_object *requester, unsigned trans_num);
int wpr_remove_trans(unsigned trans_num);
int wpr_send_tsa(gui_object *requester, tsa *record);
void wpr_close_all();
int wpr_strcmp(const char *a, const char *b);

// Property names whose values the trace prints as "****" (password hashes and other
// secrets); screens that send more of them add their names. -1, or 0 when the
// table is full.
int wpr_add_secret_name(const char *name);
// The same for one transaction's vectors only (the requests of trans and the
// answers that come for them).
int wpr_add_secret_name_of(const char *trans, const char *name);
