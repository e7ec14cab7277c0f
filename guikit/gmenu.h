// Menus: menu descriptions and their items, which run item functions. Until they
// exist there is no item to grey or run.
#pragma once
#include "guikit/glib.h"

int inactivate_menu_item(gui_object *item);
int activate_menu_item(gui_object *item);
// Runs the item named for the object; -1 when a function ran, 0 when not.
int execute_item(gui_object *obj, const char *item_name);
