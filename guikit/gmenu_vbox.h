// Menu boxes: a menu description shown as a pop-up box, its items one under the
// other; its placement beside its parent or under the pointer, layout, drawing,
// highlight, the submenu arrow, submenus beside its items and its procedures.
#pragma once
#include <X11/Xutil.h>

#include "guikit/gmenu.h"

// Opens the pane as a box for the parent; the window or null.
gui_object *open_menu_vbox(gui_object *pane, gui_object *parent, gui_object *target, gui_object *owner, int x,
                           int y);
gui_object *create_menu_vbox(gui_object *pane, gui_object *parent, gui_object *owner);
void getvboxsize(gui_object *window, int *width, int *height);
void menu_vbox_draw(gui_object *window, Region region);
void itemstate_in_vbox(gui_object *window, gui_item_node *node, int state);
void draw_itemshadow_in_vbox(gui_object *window, gui_item_node *node, int state);
void draw_item_arrow(gui_object *window, gui_item_node *node, int state);
gui_item_node *find_item_in_vbox(gui_object *window, int x, int y);
void perform_submenu_in_vbox(gui_object *window, gui_item_node *node);
void activate_item_in_vbox(gui_object *window, gui_item_node *node);
int create_submenu_in_vbox(gui_object *window, gui_item_node *node);
void open_menu_timer_in_vbox(gui_object *window);
int parent_has_top_manager(gui_object *window);
int menu_vbox_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
int menu_vbox_top_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam);
