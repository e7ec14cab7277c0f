#include "guikit/gmenu.h"

int inactivate_menu_item(gui_object *) { return 0; }
int activate_menu_item(gui_object *) { return 0; }
int execute_item(gui_object *, const char *) { return 0; }

int open_menu(const char *menu, const char *, const char *, int, int) {
  if (!menu || !name_to_object(menu, 0)) return gui_warn_ifnotexist ? 0 : -1;
  return 0;
}
int validate_menu(const char *) { return 0; }

static gui_object *popup_parent = nullptr;
void set_popup_parent(gui_object *obj) { popup_parent = obj; }
gui_object *get_popup_parent() { return popup_parent; }
void close_child_menu(gui_object *, int) {}
gui_object *make_menu_pane(const char *, plist *, const char *) { return nullptr; }
int init_menus() { return -1; }
