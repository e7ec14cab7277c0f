#include "guikit/gxzinlist.h"

int i_close_xzinlist(gui_object *) { return 0; }
int xzbutton_is_sensitive(gui_object *) { return 0; }
int setup_xzinlist(gui_object *) { return -1; }
