// Zones: one-line text entry fields. Until they exist every zone counts as
// editable and nothing changes its editability.
#pragma once
#include "guikit/glib.h"

int i_zone_notrens(gui_object *zone);
int i_zone_rens(gui_object *zone);
// -1 when the zone takes input (RENS), 0 when not.
int zone_is_editable(gui_object *zone);
