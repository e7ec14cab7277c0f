// Window-manager icons: the icon window a shell may hand the window manager. Until
// it exists no icon window is made, and shells use the icon pixmap.
#pragma once
#include <X11/Xlib.h>

#include "guikit/glib.h"

struct gui_image;

// The icon window of the shell, or 0 (none made: the shell uses the pixmap).
Window create_icon(const char *icon_name, const char *tip, gui_object *shell, int back_attr, int attr);
void set_shell_icon(gui_object *shell, gui_image *image);
void i_set_icon_tip(gui_object *shell, const char *text);
// The module's start-up; -1.
int init_icons();
