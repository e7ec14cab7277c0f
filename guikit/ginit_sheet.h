// The start-up sheet, shown by a second process while the console starts. Until
// it exists no sheet process runs.
#pragma once

// Ends the sheet process; nothing when none runs.
void hide_init_sheet();
// Starts the sheet process; until the sheet exists none is started. 0 only when
// the process cannot be made.
int start_init_sheet2(const char *program, int argc, char **argv, const char *display_name, const char *text);
// The body of the sheet process; nothing to show until the sheet exists.
void show_init_sheet(const char *display_name, const char *text);
// The parent's SIGCHLD handler during start-up: the toolkit's sig_cld for now.
void catch_sig_cld(int sig);
