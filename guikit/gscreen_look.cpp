#include "guikit/gscreen_look.h"

screen_item *get_parent_frame(gui_object *, int, int, int, int) { return nullptr; }
int screen_resize(gui_object *, int, int, int, int, int) { return 0; }
