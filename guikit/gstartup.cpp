#include "guikit/gstartup.h"

Atom wm_delete_window = 0;
Atom wm_protocols = 0;
