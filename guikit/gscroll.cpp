#include "guikit/gscroll.h"

int scroll_setval(const char *, int) { return 0; }
#include "guikit/g_geom.h"

int get_scroll_thick(gui_object *) { return 2 * calc_width(1) * 7 / 8; }
gui_object *i_open_scroll(const char *, gui_object *, int, int, int, int, int, int) { return nullptr; }
int scroll_setrange(const char *, int, int, int, int) { return 0; }
