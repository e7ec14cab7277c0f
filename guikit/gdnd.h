// Drag and drop between copies of the console through a window property. Until it
// exists no property change belongs to a drag.
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

// -1 when the event reports the deletion of the drag property, else 0.
int dnd_treat_notify(XPropertyEvent *event, gui_object *obj);
// Prepares a shell's window for drops when the pointer enters it; nothing until
// drag and drop exists.
void dnd_init_window(gui_object *shell);
// The module's start-up; -1.
int init_dnd();
