// Spin zones: zones that step through numbers or list values with up and down
// buttons. Until they exist no zone has a button part.
#pragma once
#include "guikit/glib.h"

// Makes the button part of a spin zone once the resource files are read; any
// other zone is left alone. -1, or 0.
int setup_spin(gui_object *zone);
