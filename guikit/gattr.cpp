#include "guikit/gattr.h"

long get_pixel(gui_object *, int, int) { return -1; }
gui_image *get_image(gui_object *, int) { return nullptr; }
GC get_gc(gui_object *, int, int) { return nullptr; }
int save_new_screen_back(FILE *) { return -1; }
