// Help: the help paragraph of a token, shown in the help screen.
#pragma once
#include "guikit/glib.h"

// Shows the help of the token for the object; -1 when something was shown, 0 when
// not. For now there is no help screen: nothing is shown.
int show_help(gui_object *obj, int attr, const char *token, int always);
// The module's start-up; -1.
int init_help();
