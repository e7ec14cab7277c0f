// What the value and password prompts share: their texts cut to the room they are
// given, the end of the prompt (the answer kept, the screen closed), its help and
// its closing by the window manager.
#pragma once
#include "guikit/glib.h"

// Copies the text (null: empty) into size bytes, cut to size - 1 characters and
// always terminated; nothing for size below 1.
void prompt_copy(char *to, int size, const char *from);
// Records the answer (-1 accepted, 0 cancelled) and closes the screen; -1.
int prompt_end(gui_object *screen, int *flag, int answer);
// GM_HELP: the token's help when there is a token (-1 when shown, else 0); -1
// without token.
int prompt_help(gui_object *screen, const char *help);
// GM_WM_CLOSE: the screen's own, or one without source, cancels (-1); another
// object's is consumed (-1).
int prompt_wm_close(gui_object *screen, gui_object *src, int *flag);
// The message came from the object of that name.
bool prompt_from(gui_object *src, const char *name);
// The messages both prompts answer alike: GM_OK and GM_GETZONES_DONE accept,
// GM_ABORT cancels, GM_WM_CLOSE and GM_HELP as above (GM_VALIDATE is
// left to the screen procedure, which posts GM_OK once the zones are valid); 0 (left) for
// any other.
int prompt_message(gui_object *screen, int msg, gui_object *src, int *flag, const char *help);
