#include "guikit/gpointer.h"

void set_pointer(gui_object *, int) {}
void unset_pointer(gui_object *, int) {}
