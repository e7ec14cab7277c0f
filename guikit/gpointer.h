// Pointers: the stack of pointer shapes of each window. Until it exists the
// pointer never changes.
#pragma once
#include "guikit/glib.h"

void set_pointer(gui_object *obj, int kind);
void unset_pointer(gui_object *obj, int kind);
