// The gauge: an analogue dial whose needle shows a value within a range, with green
// and red zones; in this form it stores its range, value and zones, and draws
// nothing yet.
#pragma once
#include <cstdint>

#include "guikit/glib.h"
#include "runtime/plist.h"

struct gui_font;

struct gui_metrix {
  gui_object header;
  int16_t main_attr, digit_attr, red_attr, green_attr, panel_attr, needle_attr;
  int16_t shadow;
  gui_font *label_font, *digit_font;
  plist *options;
  int16_t state;  // 2 needle drawn, 4 geometry to rebuild at the next range setting
  uint32_t minimum, maximum, step;
  uint32_t shown, requested;  // the value where the needle is, the one asked for
  uint32_t red_start, green_start;  // -1: none
  uint32_t digit;
};

constexpr int16_t METRIX_REBUILD = 4;

// Registers the gauge's item functions by name; -1.
int init_metrix();
// Opens (making it on first use) the gauge in a screen: -1, or 0 when the screen
// is missing or no screen, the points give no box, or the gauge cannot be made.
int open_metrix(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2);
// By name: a name that is not a gauge reports "L'objet '%s' n'est pas un metrix"
// ("BAD_OBJECT") and changes nothing. -1 keeps a value.
void metrix_setrange(const char *name, int minimum, int maximum, int step);
void metrix_setval(const char *name, int value);
void metrix_setzones(const char *name, int green, int red);
void i_metrix_setrange(gui_metrix *m, int minimum, int maximum, int step);
void i_metrix_setval(gui_metrix *m, int value);
void i_metrix_setzones(gui_metrix *m, int green, int red);
int metrix_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam);
