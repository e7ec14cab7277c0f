// Tips: the one speech-bubble window "gui_tip" that explains what the pointer rests
// on (buttons, icons, the information panel's icons). It opens after the TIP delay,
// or at once within the short window that follows the closing of the previous one.
#pragma once
#include <cstdint>

#include <X11/Xlib.h>

#include "guikit/glib.h"

struct gui_font;

// The tip window (kind GUI_TIP).
struct gui_tip {
  gui_object header;
  gui_object *owner;  // the object the tip is shown for
  int16_t attribute;  // section "TIP", attribute "MAIN"
  int16_t shadow;     // the attribute's "OUT" shadow: its thickness pads the text
  gui_font *font;
  char *text;          // owned; lines separated by newlines
  uint32_t placement;  // TIP_ flags
  int32_t beak_height;  // the font height
  int32_t aim_x, aim_y, aim_width, aim_height;  // in the owner's window; aim_width 0: the whole owner
};

// Placement flags: above the aimed area (beak at the bottom), below it (beak on
// top), to the right of its left part, pushed back left (beak mirrored).
constexpr uint32_t TIP_ABOVE = 2, TIP_BELOW = 4, TIP_RIGHT = 8, TIP_PUSHED_LEFT = 16;
// Timer 1 of the tip: the opening delay; timer 2: the window after a closing in
// which the next tip opens at once (TIP_DONT_WAIT_MS long).
constexpr int TIP_DELAY_TIMER = 1, TIP_DONT_WAIT_TIMER = 2;
constexpr int TIP_DONT_WAIT_MS = 300;
// The event mask of the tip's window: keys, buttons, pointer entering, exposure.
constexpr long TIP_EVENTS = 0x801F;

// A pending delayed tip may open; the next tip opens without delay.
extern int can_open_tip, dont_wait;

// display_aimed_tip aimed at the whole owner.
void display_tip(gui_object *owner, const char *text, int delay);
// Sets the tip's text (a copy), owner and aimed rectangle (in the owner's
// coordinates), then shows it after the TIP delay when delay is non-zero, else at
// once; within the window after close_tip, and when a delay is already pending
// (which then shows this latest text), no new delay starts.
void display_aimed_tip(gui_object *owner, const char *text, int delay, int aim_x, int aim_y, int aim_width,
                       int aim_height);
// Hides the tip and lets the next one open at once for TIP_DONT_WAIT_MS.
void close_tip();
// Non-zero when "gui_tip" exists and is shown.
int tip_is_shown();

// A tip window on the parent shell (override-redirect, save-under); null on
// failure (logged).
gui_object *create_tip(const char *name, gui_object *parent, int x, int y, int width, int height, int attr);
// Places, shapes and maps the tip next to its aimed area; nothing when shown already.
void show_tip(gui_object *tip);
// Unmaps the tip and waits until the server has done it.
void hide_tip(gui_object *tip);
void tip_draw(gui_object *tip);
void tip_draw_back(gui_object *tip, int body_y, int width, int body_height);
// Sets the bubble's shape (bounding and clip) for the body's place and size.
void tip_shape(gui_object *tip, int body_y, int width, int body_height);
// The bubble's outline (corners, sides, the beak's edge) into the drawable; into
// anything but the tip's window the beak and the corners are filled too (the mask).
void draw_border(gui_object *tip, int body_y, int width, int body_height, int radius, Drawable d, GC gc);
// The corner radius for a bubble of that width: a third of the window's height,
// smaller for a narrow bubble, never below 4.
int tip_corner_width(gui_object *tip, int width);
int tip_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
             intptr_t lparam);
// The module's start-up: no tip opens at once; -1.
int init_tip();
