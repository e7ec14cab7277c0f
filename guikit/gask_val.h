// Value and password dialogs: the console asks for a value, or for a login and a
// password. Until they exist only their start-ups are here.
#pragma once

// The module's start-up; -1.
int init_askval();
// The module's start-up; -1.
int init_askpswd();
