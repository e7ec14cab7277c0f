#include "guikit/gmenu_bar.h"

gui_object *open_menu_bar(gui_object *, gui_object *, gui_object *, gui_object *, int, int) { return nullptr; }
void calc_bar_geom(gui_object *, int *, int *, int) {}
void menu_bar_draw(gui_object *, Region) {}
void itemstate_in_bar(gui_object *, gui_item_node *, int) {}
void draw_itemshadow_in_bar(gui_object *, gui_item_node *, int) {}
gui_item_node *find_item_in_bar(gui_object *, int, int) { return nullptr; }
void perform_submenu_in_bar(gui_object *, gui_item_node *) {}
void activate_item_in_bar(gui_object *, gui_item_node *) {}
int create_submenu_in_bar(gui_object *, gui_item_node *) { return 0; }
void open_menu_timer_in_bar(gui_object *) {}
void place_menu_bar(gui_object *) {}
int menu_bar_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }
