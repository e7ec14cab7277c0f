// The value prompt: the screen "askvalsc" of the resource files shown modally with
// a prompt and a default value, its text checked by the caller's function before it
// is accepted. The password prompt has a module of its own (guikit/askpswd.h).
#pragma once
#include "guikit/askpswd.h"
#include "guikit/glib.h"

// Tells whether the text may be accepted: non-zero when it may. The reference
// number is the caller's, handed through.
using askval_check = int (*)(int ref, const char *text);

// Shows "askvalsc" with the prompt and the default. -1 when the operator accepted
// (the result holds the zone's text, cut to result_len - 1 characters), else 0 with
// the default in the result (also when the default lay in the result buffer). 0
// with an empty result when the screen cannot be opened; 0 without touching
// anything for a null result buffer. Texts longer than 1023 characters are cut.
int ask_value(int ref, const char *prompt, const char *default_value, askval_check check, char *result,
              int result_len, const char *help);
int askvalsc_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);
// Registers the screen's procedure; -1.
int init_askval();
