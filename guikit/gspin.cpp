#include "guikit/gspin.h"

int setup_spin(gui_object *) { return -1; }
