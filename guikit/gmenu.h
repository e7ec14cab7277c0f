// Menus: menu descriptions and their items, which run item functions. Until they
// exist there is no item to grey or run.
#pragma once
#include "guikit/glib.h"
#include "runtime/plist.h"

int inactivate_menu_item(gui_object *item);
int activate_menu_item(gui_object *item);
// Runs the item named for the object; -1 when a function ran, 0 when not.
int execute_item(gui_object *obj, const char *item_name);
// Opens the menu on the object (target: the object itself when empty or unknown);
// a menu that does not exist answers -1 (0 with gui_warn_ifnotexist), one that
// cannot be opened 0. Until menus exist none opens.
int open_menu(const char *menu, const char *object, const char *target, int x, int y);
// -1 when at least one item of the menu stays usable, else 0.
int validate_menu(const char *menu);
void set_popup_parent(gui_object *obj);
gui_object *get_popup_parent();
void close_child_menu(gui_object *window, int focus);
// A pop-up menu description of that name holding the items named by the
// property of the list's elements; null when it cannot be made.
gui_object *make_menu_pane(const char *name, plist *list, const char *prop);
// The module's start-up; -1.
int init_menus();
