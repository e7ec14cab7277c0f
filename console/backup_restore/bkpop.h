// Beside the backup monitor: the operation list window that polls the running
// backup's operations (trees, commands before and after) with their states and
// return codes, the add-savepack window, and the keep-alive requests with the menu
// items offered by the kind of backup. Their requests' answers reach the monitor.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct tsa;

// The operations of an OKUBKP_OPLIST answer into the shown list bkpop_oplst (names,
// types, states and return codes as texts), the current line kept on its TREENUM;
// -1, or 0 when a text cannot be made (nothing shown).
int treat_oplist(plist *ops);
// The TREENUM of the current line, null when none.
const char *current_op_treenum();
// The keep-alive items "bkp_it2" and "bkp_it3": item n sensitive, the other not.
void set_alive_item(int n);
extern int is_kept_alive;
// The item a statistics TYPE offers: 0 for exactly "NORMAL", else 1.
int alive_item_of(const char *type);
// Opens bkpop_win after asking the job's operations; -1, or 0 ("Bad end").
int bkp_oplist(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int bkpop_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam);
// OKUBKP_KEEP_ALIVE / OKUBKP_STOP_ALIVE with bksid, tcp_port and the console's
// process id, from bkp_bkpwin, unless one is pending; -1, or 0 when the request
// cannot be made.
int keep_alive(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int stop_alive(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
// OKUBKP_ADD_SAVEPACK with bksid, tcp_port and the savepack, from bkp_bkpwin; -1
// (also when one is pending), or 0 when the request cannot be made.
int add_skid_ts(const char *skid);
// Opens bkpspk_win; -1, or 0 ("Bad end").
int add_savepack(gui_object *obj = nullptr, const char *item = nullptr, int count = 0, char **words = nullptr);
int bkpspk_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam);
// For the monitor: whether an answer is one of these requests', and their records
// handed back (-1 when the record was one of them, else 0).
bool is_companion_answer(const tsa *answer);
int companion_request_freed(tsa *record);
// Registers the window procedures and the actions; -1.
int bkpop_init();
