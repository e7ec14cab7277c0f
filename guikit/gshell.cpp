#include "guikit/gshell.h"

gui_object *find_top_shell(gui_object *) { return nullptr; }
gui_object *find_transient(gui_object *) { return nullptr; }
int shell_show(gui_object *) { return 0; }
int check_shell_scroll(gui_object *) { return 0; }
void shell_set_last_focus(gui_object *, gui_object *) {}
