// Tips: the one tip window shown after a delay over buttons, icons and panels.
// Until it exists no tip ever opens, and closing one does nothing.
#pragma once
#include "guikit/glib.h"

void display_tip(gui_object *owner, const char *text, int delay);
void close_tip();
// The module's start-up; -1.
int init_tip();
