// The savepack screens: the list of the server's savepacks, their creation and
// removal, and the contents of the current savepack, which every savepack window
// edits in place and sends back whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/plist.h"

struct gui_object;
struct plist;
struct plist_elem;

// The module's state: the current savepack (the last SK_LIST_ONE answer's list),
// its current element and the names it is known by. In a namespace of its own, as
// the periodic screens have a current record of the same name.
namespace spk {
extern plist *pcurrentinfo;
extern plist_elem *cur_elem2;
extern char curspkname[];
extern char curtreename[];
extern char spkname_modified[];
extern char calling_prefix[16];
extern bool sk_modify;
}  // namespace spk

int spk_init();
int examine_spk(const char *prefix);
int do_save_spk();
int set_cur_elem2(plist_elem *display_elem);
int spk_sellist_update(const char *sellist);
int spk_insensitive_buttons(const char *prefix);
int init_spkwin();
// The edit cycle of every savepack window, once it changed the current savepack in
// place: the savepack marked as modified and saved. -1.
int spk_save_change();
// A console message shown on the information panel's error line (nothing when the
// catalogue lacks it).
void spk_show_message(int code, const char *key, const char *param = nullptr);
int spkdelete();
int spkdetdelete();
int spkwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam);
int spk2win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
int createspk_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);

// The SK_LIST_ONE success work: the list (now the module's) becomes the current
// savepack, shown in "spk2_list" with the current element chosen again, and the
// window that asked for it fills itself again.
void spk_refresh_sel2(plist *savepack);
// The contents display list of a savepack: one element per element with FULLNAME
// (FULLNAME, SKID of a reference, NAME shown), each pushed at the head. Null when
// an element lacks FULLNAME or memory runs out.
plist *spk_contents_list(plist *savepack);
// Removes from the savepack, for each name in turn, the first remaining element of
// that FULLNAME; the order of the others is kept.
void spk_remove_elements(plist *savepack, const std::vector<std::string> &fullnames);
