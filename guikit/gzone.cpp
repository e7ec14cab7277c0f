#include "guikit/gzone.h"

int i_zone_notrens(gui_object *) { return 0; }
int i_zone_rens(gui_object *) { return 0; }
int zone_is_editable(gui_object *) { return -1; }
int zone_is_valid(gui_object *) { return -1; }
gui_object *next_zone(gui_object *) { return nullptr; }
gui_object *next_zone_or_check(gui_object *) { return nullptr; }
gui_object *previous_zone_or_check(gui_object *) { return nullptr; }
gui_object *first_zone_or_check(gui_object *) { return nullptr; }
gui_object *last_zone_or_check(gui_object *) { return nullptr; }
int init_zone() { return -1; }
