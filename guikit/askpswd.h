// The password prompt: the screen "askpswdsc" of the resource files, in a shell of
// its own, asking for a login and a password. Nothing of the typed password is
// kept once the call returns, except in the caller's buffer.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

// Shows "askpswdsc" with the title, the prompt, the login (empty without login
// buffer) and the password. -1 when the operator accepted: the password buffer
// holds the password zone's text and a given login buffer the login zone's, each
// cut to its length less one. 0 with an empty password buffer and the login
// untouched when the operator cancelled or the screen cannot be opened; 0 at once
// for a null password buffer. Texts longer than 1023 characters are cut.
int ask_password(int ref, const char *title, const char *prompt, char *login, int login_len, char *password,
                 int password_len, const char *help);
int askpswdsc_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam);
// Registers the screen's procedure; -1.
int init_askpswd();
// Test-only: -1 when the module's login and password buffers hold only zero bytes.
int askpswd_buffers_wiped();
