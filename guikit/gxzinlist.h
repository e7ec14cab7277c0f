// Drop-down zones: a zone with a button part that opens a choice list. Until they
// exist no list is open and no button part is sensitive on its own.
#pragma once
#include "guikit/glib.h"

// Closes the open list of a drop-down zone; any other zone is left alone.
int i_close_xzinlist(gui_object *zone);
int xzbutton_is_sensitive(gui_object *part);
// Makes the button part of a drop-down zone once the resource files are read;
// any other zone is left alone. -1, or 0.
int setup_xzinlist(gui_object *zone);
