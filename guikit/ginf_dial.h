// The information pop-up: one window "tamtam_window" over the top-level shell of
// the focus, with an "i" sign and a short notice, drawn on the screen before tamtam
// returns; it goes the TAMTAM time-out after can_hide_tamtam lets it.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct gui_inf_dial {
  gui_object header;
  int16_t frame_attribute;  // "MAIN" of section "TOOLBAR"
  int16_t shadow_in;        // of "MAIN" of section "DIAL_BOX"
  int16_t shadow_out;
  gui_object *image_box;    // "inf_image"
  gui_object *message;      // "inf_msg"
};

// The timer that hides the pop-up.
constexpr int TAMTAM_TIMER = 1;

gui_inf_dial *as_inf_dial(gui_object *obj);

// Shows the notice; returns once it is on the screen.
void tamtam(const char *text);
// Lets the pop-up go after the TAMTAM time-out; nothing before the first notice.
void can_hide_tamtam();
int inf_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
