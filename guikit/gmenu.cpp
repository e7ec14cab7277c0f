#include "guikit/gmenu.h"

int inactivate_menu_item(gui_object *) { return 0; }
int activate_menu_item(gui_object *) { return 0; }
int execute_item(gui_object *, const char *) { return 0; }
