#include "guikit/gdnd.h"

int dnd_treat_notify(XPropertyEvent *, gui_object *) { return 0; }
void dnd_init_window(gui_object *) {}
int init_dnd() { return -1; }
