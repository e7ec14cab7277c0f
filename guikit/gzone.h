// Zones: one-line text entry fields. Until they exist every zone counts as
// editable and nothing changes its editability.
#pragma once
#include "guikit/glib.h"

int i_zone_notrens(gui_object *zone);
int i_zone_rens(gui_object *zone);
// -1 when the zone takes input (RENS), 0 when not.
int zone_is_editable(gui_object *zone);
// -1 when the zone accepts its text (every zone does until zones check theirs).
int zone_is_valid(gui_object *zone);
// The zone or check button to go to from an object, or a screen's first and last;
// null when none (none until zones exist).
gui_object *next_zone(gui_object *obj);
gui_object *next_zone_or_check(gui_object *obj);
gui_object *previous_zone_or_check(gui_object *obj);
gui_object *first_zone_or_check(gui_object *screen);
gui_object *last_zone_or_check(gui_object *screen);
// The module's start-up; -1.
int init_zone();
