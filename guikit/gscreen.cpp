#include "guikit/gscreen.h"

gui_object *screen_first_child(gui_object *screen) {
  if (!screen || screen->type != GUI_SCREEN) return nullptr;
  return reinterpret_cast<gui_screen *>(screen)->first_child;
}

gui_object *find_top_screen(gui_object *) { return nullptr; }
gui_object *get_current_screen() { return nullptr; }
gui_object *visible_parent_screen(gui_object *) { return nullptr; }
int i_close_screen(gui_object *) { return 0; }
int next_obj_in_screen() { return 0; }
int previous_obj_in_screen() { return 0; }

// A shell met on the way will yield its screen once shells hold one.
gui_object *parent_screen_or_dialog(gui_object *obj) {
  for (gui_object *o = obj; o && is_windowed(o); o = o->parent) {
    switch (o->type) {
      case GUI_ASKOK_DIAL: case GUI_ERROR_DIAL: case GUI_INF_DIAL: case GUI_SCREEN:
        return o;
      default:
        break;
    }
    if (o->parent == o) break;
  }
  return nullptr;
}

int focus_in_screen(gui_object *) { return 0; }
