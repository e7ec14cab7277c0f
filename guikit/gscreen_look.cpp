#include "guikit/gscreen_look.h"

screen_item *get_parent_frame(gui_object *, int, int, int, int) { return nullptr; }
int screen_resize(gui_object *, int, int, int, int, int) { return 0; }
void draw_text(gui_object *, screen_item *, int, Region) {}
void draw_rivet(gui_object *, gui_image *, int, int) {}
