// The console's hooks that the toolkit calls: every program that links the toolkit
// defines them (the console, the demo program, the test support). The exit hook
// myexit is the common one of runtime/hooks.h; the naming function of the console's
// own messages is pfn_usr_msgstr (guikit/gmsg.h), which the console fills.
#pragma once
#include "guikit/gmsg.h"
#include "runtime/hooks.h"

// Non-zero when the session's role may open the window of that name, 0 when not;
// with notify set a refusal is also reported to the user.
int gui_validate_screen(const char *window_name, int notify);
// Appends the display-message text as a new last element (property "NAME") of the
// named GUI list, refreshes the selection list on it and, with a status object,
// shows the text there; -1, or 0 when the list is missing.
int o3ui_addhist(const char *status_name, const char *sellist_name, const char *list_name, const char *text);
