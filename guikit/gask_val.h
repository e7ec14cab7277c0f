// Value and password dialogs: the console asks for a value, or for a login and a
// password. Until their screens exist only their start-ups and the password
// prompt's minimal form are here.
#pragma once

// The module's start-up; -1.
int init_askval();
// The module's start-up; -1.
int init_askpswd();
// Asks for a login and a password. -1 when the operator accepted (the buffers
// hold the answers), else 0 with an empty password buffer. Until the prompt's
// screen exists it is never shown: the password buffer is emptied and 0 returned.
int ask_password(int ref, const char *title, const char *prompt, char *login, int login_len, char *password,
                 int password_len, const char *help);
