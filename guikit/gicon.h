// Window-manager icons: the small window a shell hands the window manager in place
// of an icon pixmap. It shows the screen's icon image in a relief, the shell's
// title as a tip, and restores the shell on a double click.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_image;

// An icon window (GUI_ICON), "%s_wm_icon" after its shell.
struct gui_icon {
  gui_object header;
  int16_t attribute;  // "MAIN" of section "ICON" when -1 was given
  int16_t shadow_in, shadow_out;
  gui_image *image;
  gui_object *shell;
  char *tip;            // owned copy of the shell's title, or null
  int32_t click_state;  // ICON_IDLE, ICON_PENDING or ICON_TIMED_OUT
};
constexpr int32_t ICON_IDLE = 1, ICON_PENDING = 2, ICON_TIMED_OUT = 4;

// The size of every icon window, from the window manager's published sizes.
extern int icon_max_width, icon_max_height;

// Computes the icon size: 64 x 64 when the window manager publishes none, else the
// largest each published entry reaches from its minimum by its increments below 64
// (at least 32 x 32; an entry with a zero increment stays at its minimum). -1.
int init_icons();
// The icon window of the shell showing the image of the icon name, or 0 (an empty
// name, an image not found, no object: the shell uses the icon pixmap).
Window create_icon(const char *icon_name, const char *tip, gui_object *shell, int back_attr, int attr);
// Paints the icon: above 32 pixels both ways a relief and a band, the image centred.
void draw_icon(gui_object *icon);
int icon_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
              intptr_t lparam);
// The image becomes the background of the shell's icon window; nothing without one.
void set_shell_icon(gui_object *shell, gui_image *image);
// The tip of the shell's icon window becomes a copy of the text; nothing without one.
void i_set_icon_tip(gui_object *shell, const char *text);
