// Screens: the screen tree, the stack of opened screens, opening and closing, and
// the focus moves inside a screen. Until screens exist the operations below find
// no screen and change nothing.
#pragma once
#include "guikit/glib.h"

gui_object *find_top_screen(gui_object *obj);
gui_object *get_current_screen();
gui_object *visible_parent_screen(gui_object *obj);
int i_close_screen(gui_object *screen);
int next_obj_in_screen();
int previous_obj_in_screen();
gui_object *parent_screen_or_dialog(gui_object *obj);
int focus_in_screen(gui_object *screen);
