// Progress bars: a framed window filled in proportion to a fraction (in one of four
// directions, optionally changing colour as it grows), or with a block moving to and
// fro at each pulse of a task of unknown length, with a text over it. Screens
// declare them as PROGRESSBAR special objects and drive them by name.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct plist;

struct gui_progressbar {
  gui_object header;
  int16_t attribute;        // section "PROGRESSBAR": frame, background, text colour
  int16_t block_attribute;  // the filled part: "BAR" of "PROGRESSBAR", else the bar's
  gui_font *font;
  int16_t shadow;        // the bar attribute's "IN" shadow: the frame
  int16_t block_shadow;  // the block attribute's "OUT" shadow
  uint32_t mode;         // PB_FRACTION or PB_ACTIVITY
  uint32_t orientation;  // PB_ constants; in activity mode also the block's direction
  float pulse_step;      // part of the length one pulse moves the block
  int32_t block_position;  // pixel offset of the activity block along the length
  int32_t activity_blocks;  // the block is the length divided by this
  float fraction;           // 0 to 1
  XColor start_colour, end_colour;  // pixel -1 in both: no colour progression
  char *text;                       // owned, or null
};

constexpr uint32_t PB_FRACTION = 1, PB_ACTIVITY = 2;
constexpr uint32_t PB_LEFT_TO_RIGHT = 1, PB_RIGHT_TO_LEFT = 2, PB_BOTTOM_TO_TOP = 3, PB_TOP_TO_BOTTOM = 4;

// A bar of that mode in the parent (listed among a screen's children); null when a
// width or height is exactly 1 or on failure (logged). Attribute -1: "MAIN".
gui_object *create_progressbar(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                               int mode);
// The bar of that name (made when new), with the settings list applied and GM_INIT
// sent; null on failure.
gui_object *i_open_progressbar(const char *name, gui_object *parent, int x, int y, int width, int height, int attr,
                               plist *settings);
// The same in a screen between two dots, the settings list found (or made empty)
// by name; -1, or 0 (logged).
int open_progressbar(const char *name, const char *screen, const char *list_name, const char *dot1,
                     const char *dot2);

// By name; any other name does nothing. Fraction mode with the fraction clamped to
// 0..1, redrawn.
void progressbar_set_fraction(const char *name, double fraction);
// The fraction, or -1 for a name that is no progress bar.
double progressbar_get_fraction(const char *name);
// Activity mode, the block one step further, redrawn.
void progressbar_pulse(const char *name);
// Stored for the next pulses; no redraw.
void progressbar_set_pulse_step(const char *name, double step);
// A copy of the text (null or empty: none); redrawn when redraw is non-zero.
void progressbar_set_text(const char *name, const char *text, int redraw);
// The windowed progress bar of that name whose window exists, or null (an unknown
// name is reported as missing).
gui_progressbar *name_to_pb(const char *name);

void progressbar_draw(gui_object *bar);
int progressbar_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam);
