// The calendar: a month of day cells drawn from the day templates of its GUI list;
// in this form its window shows the list's elements one per line.
#pragma once
#include <cstdint>

#include "guikit/glib.h"
#include "runtime/plist.h"

struct gui_font;

struct gui_calendar {
  gui_object header;
  gui_object *notified;  // never set: the calendar's messages go without destination
  int16_t attr, shadow;
  gui_font *font;
  plist *list;   // the day templates, not owned
  plist *inner;  // the cells of the month shown (owned), not made by this form
  char *key_prop;  // owned copy of MAINPROP
  int32_t columns, rows;
  int32_t select_mode, click_state, last_day, month, year;
  int32_t insensitive;
};

// Opens (making it on first use) the calendar in a screen: -1, or 0; an unknown
// screen reports "Screen %s is unknowm" ("NO_SCREEN").
int open_cal(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2);
int cal_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
