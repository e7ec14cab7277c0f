// The tape types view of the console: the server's tape types in a list, the
// chosen one's details in read-only zones.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;
struct plist_elem;

int tptyp_init();
int type_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
int init_tptyp();
void update_tptyp(plist *types);
void tptyp_display(plist_elem *type);
