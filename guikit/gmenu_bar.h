// Menu bars: a menu description shown as a strip across the top of a screen's
// shell, its items side by side and the last one against the right edge; its
// layout, drawing, highlight, submenus below its items and its procedure.
#pragma once
#include <X11/Xutil.h>

#include "guikit/gmenu.h"

// Opens the pane as the bar of the screen's shell; the window or null.
gui_object *open_menu_bar(gui_object *pane, gui_object *screen, gui_object *target, gui_object *owner, int x, int y);
// Lays the items out along the total width; the window's size.
void calc_bar_geom(gui_object *window, int *width, int *height, int total_width);
void menu_bar_draw(gui_object *window, Region region);
void itemstate_in_bar(gui_object *window, gui_item_node *node, int state);
void draw_itemshadow_in_bar(gui_object *window, gui_item_node *node, int state);
gui_item_node *find_item_in_bar(gui_object *window, int x, int y);
void perform_submenu_in_bar(gui_object *window, gui_item_node *node);
void activate_item_in_bar(gui_object *window, gui_item_node *node);
int create_submenu_in_bar(gui_object *window, gui_item_node *node);
void open_menu_timer_in_bar(gui_object *window);
// Places the shell's bar again at its shell coordinates, above the shell.
void place_menu_bar(gui_object *shell);
// The bar that a screen shown inside another window's screen put on that window's
// shell goes while the screen is hidden and comes back with it, the shell shrinking
// and growing by it and laying out its clip window under it.
void hide_guest_bar(gui_object *screen);
void show_guest_bar(gui_object *screen);
int menu_bar_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
