// Toolkit start-up: the display, the preference and resource files and the first
// screen. Until it exists only the atoms it interns are kept here (0 until set).
#pragma once
#include <X11/Xlib.h>

extern Atom wm_delete_window;  // WM_DELETE_WINDOW of the display
extern Atom wm_protocols;      // WM_PROTOCOLS of the display
