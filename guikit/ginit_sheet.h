// The start-up sheet: while the program starts, a second copy of it, run with
// "-start_initsheet", shows a picture and a few lines in the middle of the screen.
// The two processes meet through SIGUSR1 (the sheet is up; go away) and SIGCHLD.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct gui_image;

// The sheet (GUI_INIT_SHEET, "init_sheet"), a window on the root.
struct gui_init_sheet {
  gui_object header;
  int16_t attribute;         // "MAIN" of section "INIT_SHEET"
  int16_t border_attribute;  // "BORDER" of section "INIT_SHEET"
  gui_font *font;
  gui_image *image;
  char *text;  // owned; lines separated by line feeds
};

extern pid_t Ginit_pid;  // the sheet process, 0 when none runs
extern volatile sig_atomic_t sig_usr_received;

// Starts the sheet process (the program found by bin_pathname, the private
// environment, then the program's other arguments) and waits until it reports or
// ends. -1 when the fork fails, else 0.
int start_init_sheet2(const char *program, int argc, char **argv, const char *display_name, const char *text);
// The same, with the program path as given and no other arguments.
int start_init_sheet(const char *program, const char *display_name, const char *text);
// The body of the sheet process: returns only when the sheet cannot be shown (the
// parent has been told); ends the process with status 0 when told to go away.
void show_init_sheet(const char *display_name, const char *text);
// Ends the sheet process and waits for that process alone; nothing when none runs.
void hide_init_sheet();
// The parent's SIGUSR1 and SIGCHLD handlers during the start-up; the child's SIGUSR1.
void catch_sig_usr(int sig);
void catch_sig_cld(int sig);
void child_catch_sig_usr(int sig);
int init_sheet_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
void draw_init_sheet(gui_object *sheet);
// One line centred on the sheet at that baseline; nothing for an empty line.
void draw_init_string(gui_object *sheet, GC gc, const char *line, int len, int baseline);
