// The element windows of the savepack screens (a new element, an element's options
// and advanced options, the trees of any savepack) and the zone rules that every
// savepack window applies to paths, commands and numbers.
#pragma once
#include <cstdint>
#include <string_view>

struct gui_object;
struct plist_elem;

// ---- zone rules ----

// A tree path: a host, a colon and a path ("srv:/home"), or one word without '/'.
// Refused: a leading ':', or a '/' that comes before every ':'.
bool spk_path_ok(std::string_view text);
// A command: empty, or holding both ':' and '/' (in any order).
bool spk_command_ok(std::string_view text);
// Decimal digits only; empty passes.
bool spk_digits_ok(std::string_view text);

// -1 when the text is a valid tree path; else message 223 is shown with it and 0.
int check_spktree(const char *text);
// GM_ZONE_VERIFY of a zone under one rule: -1 when it passes; else the rule's
// message is shown, the zone marked as refused and 0. An empty path zone is
// refused without a message.
int spk_verify_path(const char *zone);
int spk_verify_command(const char *zone);
int spk_verify_digits(const char *zone);

// ---- element options ----

// What the windows read: a zone's text (null when empty) and a check box's state
// (1 on).
using spk_zone_text = const char *(*)(const char *zone);
using spk_box_state = int (*)(const char *box);

// The options window's zones written into the element, as OK saves them: shown
// defaults and "DEFAULT" remove their property, references keep their path and
// kind, a kind change adds or drops the object and tree properties. A non-empty
// path also becomes the current tree's name.
void spk_store_treeopt(plist_elem *elem, spk_zone_text text, spk_box_state state);
// The advanced options window's zones written into the element (nothing for a
// reference; the tree options only for a tree, RECOVERY always written).
void spk_store_treeadvopt(plist_elem *elem, spk_zone_text text, spk_box_state state);

// ---- windows ----

int init_spktreewin();
int createtree_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int spktreeopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
int spktreeadvopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
int spktree_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam);
