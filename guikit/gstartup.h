// Toolkit start-up: the display, the preference and resource files and the first
// screen. Until it exists only the atoms it interns and the application's names
// are kept here (0 or null until set).
#pragma once
#include <X11/Xlib.h>

extern Atom wm_delete_window;  // WM_DELETE_WINDOW of the display
extern Atom wm_protocols;      // WM_PROTOCOLS of the display
extern const char *Gtitle;        // the application's title
extern const char *Gicon_name;    // the image of the application's icon
extern const char *Gicon_title;
extern const char *Gapplic_name;
extern Pixmap Gicon_pixmap;       // made from Gicon_name at the first shell
