#include "guikit/gscreen.h"

gui_object *find_top_screen(gui_object *) { return nullptr; }
gui_object *get_current_screen() { return nullptr; }
gui_object *visible_parent_screen(gui_object *) { return nullptr; }
int i_close_screen(gui_object *) { return 0; }
int next_obj_in_screen() { return 0; }
int previous_obj_in_screen() { return 0; }
gui_object *parent_screen_or_dialog(gui_object *) { return nullptr; }
int focus_in_screen(gui_object *) { return 0; }
