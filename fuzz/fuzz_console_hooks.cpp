// The console's hooks of the fuzz programs that link the toolkit: no screen may
// open and no history is kept.
#include "guikit/console_hooks.h"

int gui_validate_screen(const char *, int) { return 0; }
int o3ui_addhist(const char *, const char *, const char *, const char *) { return 0; }
