#include "guikit/gzone.h"

int i_zone_notrens(gui_object *) { return 0; }
int i_zone_rens(gui_object *) { return 0; }
int zone_is_editable(gui_object *) { return -1; }
