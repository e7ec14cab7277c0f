// Shells: the top-level windows that hold screens (through a clip window), their
// window-manager hints and decorations, the layout of a shell's screen after a
// resize, the pointer drag that moves a shell, and transient top-level windows.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>

#include "guikit/glib.h"

union prf_arg;

struct gui_shell {
  gui_object header;
  gui_object *menu_bar;
  gui_object *screen;
  gui_object *vscroll;  // "%s_vsb", or null
  gui_object *hscroll;  // "%s_hsb", or null
  gui_object *clip;     // "%s_clip_wnd"
  int32_t attribute;
  int32_t min_width, min_height;
  int32_t scroll_thick;
  gui_object *last_focus;
  int32_t width, height;    // the size given at creation
  int32_t move_x, move_y;   // the creation position, then a drag's start and result
  int32_t saved_x, saved_y, saved_width, saved_height;  // before gmaximize; width 0: none
};

struct gui_clip_wnd {
  gui_object header;
  int16_t attribute;
  int16_t shadow_in;
  int16_t shadow_out;
  int32_t margin;  // kept around the menu bar and the clip window
};

extern int use_colored_icons;

// The shell of a shell or clip window; null for anything else.
gui_shell *as_shell(gui_object *obj);

gui_object *create_shell(const char *name, gui_object *parent, Display *dpy, const char *title,
                         const char *icon_title, const char *appl_name, gui_object *screen, int x, int y,
                         int width, int height, int attr, int shadow);
gui_object *find_top_shell(gui_object *obj);
gui_object *find_transient(gui_object *obj);
int shell_show(gui_object *shell);
int shell_show2(gui_object *shell);
int shell_hide(gui_object *shell);
void shell_resize(gui_object *shell, int width, int height);
void shell_min_size(gui_object *shell, int width, int height);
void add_bar_to_shell(gui_object *shell, gui_object *menu_window);
// Lays the shell out: clip window, menu bar, the screen's children by their
// anchors, the screen at 0, 0.
int check_shell_scroll(gui_object *shell);
void resize_child(gui_object *first, int ax, int ay, int bx, int by);
// The kind when resize_child handles it, else 0.
uint32_t can_resize(gui_object *obj);
int shell_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
// The shell remembers the object as its last focused child.
void shell_set_last_focus(gui_object *shell, gui_object *obj);
gui_object *shell_last_focus(gui_object *shell);
void i_draw_move(gui_object *shell, int x, int y);

int create_one_shell_scroll(gui_object *shell, int vertical);
int init_one_shell_scroll(gui_object *shell, int vertical);
int shell_hscroll(gui_object *shell, gui_object *scrollbar, int value);
int shell_vscroll(gui_object *shell, gui_object *scrollbar, int value);
int init_shell();
int prf_colored_icons(prf_arg *args, int count, FILE *fp, const char *mode);

gui_object *create_clip_wnd(gui_object *shell, int unused);
int clip_wnd_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  intptr_t lparam);

int create_transientwindow(gui_object *obj, gui_object *parent, const char *title, const char *icon_title,
                           const char *appl_name, int x, int y, int width, int height, int attr, long event_mask,
                           Visual *visual);

// Window-manager properties.
void setstandardhints(Display *dpy, Window w, const char *appl_name, const char *title, int x, int y, int width,
                      int height, int min_width, int min_height, int initial_state, const char *icon_title,
                      Pixmap icon_pixmap, Window icon_window);
void setsizehints2(Display *dpy, Window w, int x, int y, int width, int height, int min_width, int min_height,
                   int max_width, int max_height);
void setsizehints(Display *dpy, Window w, int x, int y, int width, int height, int min_width, int min_height);
// The five values of "_MOTIF_WM_HINTS".
struct mwm_hints {
  long flags, functions, decorations, input_mode, status;
};
// Names of the atoms a shell's decorations ask for: "_MOTIF_WM_HINTS", then the five
// olwm decorations, the last of them the property that lists the other four.
constexpr int SHELL_DECORATION_ATOMS = 6;
extern char *const shell_decoration_atoms[SHELL_DECORATION_ATOMS];
void i_set_decorations(gui_object *obj, long decorations);
void i_set_mwm_hints(gui_object *obj, const mwm_hints *hints);
void i_rm_olwm_decorations(gui_object *obj);
void i_set_shell_title(gui_object *shell, const char *title);
