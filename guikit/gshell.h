// Shells: the top-level windows holding screens, with their window-manager hints.
// Until shells exist no shell or transient window is found.
#pragma once
#include "guikit/glib.h"

gui_object *find_top_shell(gui_object *obj);
gui_object *find_transient(gui_object *obj);
int shell_show(gui_object *shell);
int check_shell_scroll(gui_object *shell);
// The shell remembers the object as its last focused child.
void shell_set_last_focus(gui_object *shell, gui_object *obj);
