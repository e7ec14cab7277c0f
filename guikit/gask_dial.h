// The yes/no question: one dialog "askok_window" over the top-level shell of the
// focus with a question-mark sign, the question and the buttons YES, NO and HELP,
// asked synchronously (gui_askok, a nested loop) or with the answer posted as
// GM_YES_NO (async_askok). The terminal question is askok (runtime/askyesno.h).
#pragma once
#include <cstdint>

#include "guikit/glib.h"
#include "runtime/askyesno.h"

struct gui_askok_dial {
  gui_object header;
  int16_t attribute;        // "MAIN" of section "DIAL_BOX"
  int16_t frame_attribute;  // "MAIN" of section "TOOLBAR"
  int16_t shadow_in;
  int16_t shadow_out;
  gui_object *image_box;    // "askok_image"
  gui_object *no_button;    // "askok_abortbutton"
  gui_object *help_button;  // "askok_helpbutton"
  gui_object *yes_button;   // "askok_valibutton"
  gui_object *message;      // "askok_msg"
  const char *help_token;   // the caller's, not copied
};

gui_askok_dial *as_askok_dial(gui_object *obj);

// Asks and waits: 65535 for yes, 0 for no (callers test for non-zero). 0 at once
// without a top-level shell, and when the dialog cannot be opened.
int gui_askok(const char *text, const char *help);
// Opens the question and returns the dialog, or null. The answer is posted to the
// dialog as GM_YES_NO (wparam -1, arriving as 65535, for yes; 0 for no), reaching
// the user procedure first.
gui_object *async_askok(const char *text, gui_proc user_proc, const char *help);
int askok_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
int askok_user_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam);
