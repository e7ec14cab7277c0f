// Special objects: the widgets a screen holds besides zones, labels and buttons,
// described by SPEC_OBJ blocks into a pending table that the next SCREEN block
// takes. Until the blocks are read the table stays empty: no screen can name one.
#pragma once
#include "guikit/glib.h"

// A SCREEN block's SPEC_OBJ line: marks the pending row of that name as used; -1,
// or 0 with "Unknown special object named: %s." under "BAD_OBJ".
int validate_specobj_in_screen(const char *name);
// The screen's closing bracket: the pending table becomes the screen's.
void add_specobj_to_screen(gui_object *screen);
// The module's start-up; -1.
int init_specobj();
