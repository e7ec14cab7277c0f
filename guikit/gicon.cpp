#include "guikit/gicon.h"

Window create_icon(const char *, const char *, gui_object *, int, int) { return 0; }
void set_shell_icon(gui_object *, gui_image *) {}
void i_set_icon_tip(gui_object *, const char *) {}
int init_icons() { return -1; }
