// The calendar: one month as a grid of 7 columns and 6 rows of day cells under a
// month spin and a year spin, each day drawn from images (its background, a type
// mark, a level mark, a selected or unselected mark); the day templates, the
// images and the spins' choice lists come from its GUI list. Clicks select days per
// its mode and are posted, without destination, to the object with the focus.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "guikit/glib.h"

struct gui_font;
struct gui_image;
struct plist;

constexpr int CAL_CELLS = 42;

struct gui_calendar {
  gui_object header;
  gui_object *notified;  // never set: the calendar's messages go without destination
  int16_t attr, shadow;
  gui_font *font;
  plist *list;   // the day templates, not owned
  plist *inner;  // the 42 cells of the month shown, owned
  char *key_prop;  // owned copy of MAINPROP
  gui_image *backs[CAL_CELLS];  // one per template with the key property
  gui_image *unselected, *selected, *types[4], *levels[3], *empty;
  int32_t cell_width, cell_height;
  int32_t columns, rows;
  int32_t select_mode;  // 0 several, 1 none, 2 one
  const char **titles;  // owned array of the list's CAL_X1 to CAL_X7, or null
  gui_object *month_spin, *year_spin;
  Pixmap pixmap;
  int32_t click_state, last_day, month;
  int32_t insensitive;
  int32_t first_year, last_year;
};

// Opens (making it on first use) the calendar in a screen: -1, or 0; an unknown
// screen reports "Screen %s is unknowm" ("NO_SCREEN").
int open_cal(const char *name, const char *screen, const char *list_name, const char *dot1, const char *dot2);
// Takes the list's settings and images and rebuilds the cells: -1, or 0.
int cal_update_list(const char *name, plist *list);
// The numbers the spins hold: -1, or 0.
int cal_get_datepi(const char *name, int *month, int *year);
plist *cal_get_innerlist(const char *name);
int cal_get_range(const char *name, int *first, int *last);
// Rebuilds the cells of the month shown (marks dropped); the inner list, or null.
plist *cal_raz_list(const char *name);
// Shows that month and year and rebuilds the cells, without message or redraw.
int cal_set_dates(const char *name, const char *month, const char *year);
int i_cal_set_dates(gui_calendar *cal, const char *month, const char *year);
int cal_set_datei(const char *name, int month, int year);
int i_cal_set_datei(gui_calendar *cal, int month, int year);
void cal_redraw(const char *name);
void i_cal_set_sensitive(gui_calendar *cal);
void i_cal_set_insensitive(gui_calendar *cal);
int cal_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam, intptr_t lparam);
