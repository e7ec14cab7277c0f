// The drive-pack screen of the console: list and editor of the server's drive
// packs in one window, each pack a set of the server's drives with priorities.
#pragma once
#include <cstdint>

struct gui_object;
struct plist;

int drvpk_init();
int drvpkmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
// True when the shown pack differs from the zones and the drive selection (only
// with a pack shown and the right DK_MODIFY).
bool drvpk_has_changed();
// Shows a pack (a DK_LIST_ONE answer, taken as the current pack): its zones, and its
// drives marked among all the server's drives with their priorities.
void drvpk_show(plist *pack);
