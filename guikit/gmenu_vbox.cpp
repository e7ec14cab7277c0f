#include "guikit/gmenu_vbox.h"

gui_object *open_menu_vbox(gui_object *, gui_object *, gui_object *, gui_object *, int, int) { return nullptr; }
gui_object *create_menu_vbox(gui_object *, gui_object *, gui_object *) { return nullptr; }
void getvboxsize(gui_object *, int *, int *) {}
void menu_vbox_draw(gui_object *, Region) {}
void itemstate_in_vbox(gui_object *, gui_item_node *, int) {}
void draw_itemshadow_in_vbox(gui_object *, gui_item_node *, int) {}
void draw_item_arrow(gui_object *, gui_item_node *, int) {}
gui_item_node *find_item_in_vbox(gui_object *, int, int) { return nullptr; }
void perform_submenu_in_vbox(gui_object *, gui_item_node *) {}
void activate_item_in_vbox(gui_object *, gui_item_node *) {}
int create_submenu_in_vbox(gui_object *, gui_item_node *) { return 0; }
void open_menu_timer_in_vbox(gui_object *) {}
int parent_has_top_manager(gui_object *) { return 0; }
int menu_vbox_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }
int menu_vbox_top_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }
