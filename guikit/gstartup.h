// Toolkit start-up: the toolkit's command-line options, the display connection,
// the start-ups of every module in their fixed order, the preference and resource
// files, the root object, the window-manager atoms and the first screen in its
// shell; also the signal handlers, the X error handlers and the keywords of the
// screen background (rivets and background images).
#pragma once
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

#include "guikit/glib.h"

union prf_arg;

extern Atom wm_delete_window;  // WM_DELETE_WINDOW of the display
extern Atom wm_protocols;      // WM_PROTOCOLS of the display
// Interns both on the display, with the atoms of the first shell's decorations and
// hints, in one round trip: false when either of the two is not had.
bool intern_wm_atoms(Display *dpy);
// Owned copies kept by guistart (null until then).
extern const char *Gtitle;        // the application's title
extern const char *Gicon_name;    // the image of the application's icon
extern const char *Gicon_title;
extern const char *Gapplic_name;  // base name of the preference and resource files
extern const char *Gdisplay_name; // from "-display"; null: the default display
extern Display *Gdisplay;
extern Pixmap Gicon_pixmap;       // made from Gicon_name at the first shell
extern int use_init_sheet;        // "-noinitsheet" clears it
extern const char *other_rsc_file;  // gui_add_file_to_load
extern char *Grivet_image;        // RIVET_IMAGE, "rivet" by default

// The start-up. The first screen name names the screen to open; when it is null or
// empty, the screen declared last opens, and when a buffer is given its name is
// copied into it (a name never exceeds 1023 characters: give 1024 bytes). -1, or 0
// when the start-up failed (reported; the caller ends the program).
int guistart(const char *title, const char *icon_name, int unused, const char *icon_title, const char *appl_name,
             int argc, char **argv, char *first_screen, const char *sheet_text);
// One more resource file to read after the application's (the last call wins).
void gui_add_file_to_load(const char *file);
// Opens the display and stores its default screen's root window; null on failure
// (reported under "ERR_OPENING_DPY" and on the error stream).
Display *connect_to_server(const char *display_name, Window *root);
// The root window object "rootwindow" over the display's root window (the default
// screen's colormap and size, shown); null when it cannot be allocated.
gui_object *declare_root_window(Display *dpy, Window root);
// Opens the first screen in the application's shell "<screen>_shell"; -1, or 0.
int create_global_topshell(gui_object *screen);
// The button parts of spin and drop-down zones, once the resource files are read.
void obj_final_init();
void gui_synchronize();
// Every module's start-up in the fixed order; -1, or 0 at the first failure.
int init_layers();
// Installs the handlers, the toolkit's own for each null one (SIGSEGV and SIGBUS
// only without the preference DONT_TRAP_CORE); -1.
int init_sighandlers(void (*segv)(int), void (*bus)(int), void (*hup)(int), void (*cld)(int));
void sig_segv(int sig);
void sig_bus(int sig);
void sig_hup(int sig);
void sig_cld(int sig);
void set_xerror_handlers();
int error_handler(Display *dpy, XErrorEvent *event);
int fatal_error_handler(Display *dpy);

int prf_bw_no_backimage(prf_arg *args, int count, FILE *fp, const char *mode);
int prf_gui_no_rivet(prf_arg *args, int count, FILE *fp, const char *mode);
int prf_rivet_image(prf_arg *args, int count, FILE *fp, const char *mode);

// Test-only: sees every X protocol error the toolkit's handler logs.
extern void (*xerror_observer)(const XErrorEvent *event);
