#include "guikit/gfocus.h"

int check_for_focus(gui_object *) { return 0; }
