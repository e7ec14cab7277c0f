#include "guikit/gstartup.h"

Atom wm_delete_window = 0;
Atom wm_protocols = 0;
const char *Gtitle = nullptr;
const char *Gicon_name = nullptr;
const char *Gicon_title = nullptr;
const char *Gapplic_name = nullptr;
Pixmap Gicon_pixmap = 0;
