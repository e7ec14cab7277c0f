// The error dialog: one dialog "error_window" over the top-level shell of the
// focus with an exclamation-mark sign, the failure text and the buttons OK and
// HELP, shown by the failure hook xspace once start-up has finished. While it is
// shown, further failures only go to the log.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_error_dial {
  gui_object header;
  int16_t attribute;        // "MAIN" of section "DIAL_BOX"
  int16_t frame_attribute;  // "MAIN" of section "TOOLBAR"
  int16_t shadow_in;
  int16_t shadow_out;
  gui_object *image_box;    // "error_image"
  gui_object *help_button;  // "error_helpbutton"
  gui_object *ok_button;    // "error_valibutton"
  gui_object *message;      // "error_msg"
  const char *help_token;   // the key of the failure; the caller's, not copied
};

gui_error_dial *as_error_dial(gui_object *obj);

// Shows the text and returns once the operator acknowledged it; nothing without a
// top-level shell.
void error_dial(const char *text, const char *key);
// Opens the error dialog and returns it, or null. The acknowledgement is posted to
// the dialog as GM_YES_NO (wparam -1, arriving as 65535, for OK; 0 for Escape or
// the window's close).
gui_object *async_error(const char *text, gui_proc user_proc, const char *key);
int error_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
int error_user_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
