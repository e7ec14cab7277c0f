// Beside the backup monitor: the operation list window that polls the running
// backup's operations (trees, commands before and after) with their states and
// return codes, and the keep-alive menu items offered by the kind of backup.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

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
// Registers the window procedure and the action; -1.
int bkpop_init();
