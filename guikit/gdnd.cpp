#include "guikit/gdnd.h"

int dnd_treat_notify(XPropertyEvent *, gui_object *) { return 0; }
