// Special objects: the widgets a screen holds besides zones, labels and buttons
// (gauges, editors, scroll bars, lists, trees, calendars, panels, progress bars),
// read from SPEC_OBJ blocks into a pending table that the next SCREEN block takes,
// and opened by the opener of their kind when that screen is created.
#pragma once
#include <cstdint>
#include <cstdio>

#include "guikit/glib.h"
#include "guikit/gprf.h"

// One row of a special-object table.
struct specobj_entry {
  uint32_t kind;     // the widget's GUI_ kind; 0 = no TYPE given
  char *name;        // owned, prefixed
  char *list_name;   // owned: the GUI list of options, or null
  char *dot1, *dot2;  // owned, prefixed: the points of two corners of the box
  char *proc_name;   // owned: the WINPROC word, kept only
  int32_t family;    // -1 = none
  int32_t used;      // -1 once a screen names the row
};

// The pending table: its rows, the rows used, the capacity.
extern specobj_entry *specobj_tab;
extern int specobj_index, specobj_maxindex;

// A SPEC_OBJ block whose keyword has been read: -1, or 0 (reported).
int read_specobj(FILE *fp);
// A SCREEN block's SPEC_OBJ line: marks the pending row of that name as used; -1,
// or 0 with "Unknown special object named: %s." under "BAD_OBJ".
int validate_specobj_in_screen(const char *name);
// The screen's closing bracket: the pending table becomes the screen's.
void add_specobj_to_screen(gui_object *screen);
// Opens the screen's special objects in order, reporting the rows its block did not
// name; the table is freed whatever happens. -1, or 0 when a row has no kind or its
// opener failed.
int create_specobj_in_screen(gui_object *screen);
// NB_SPECIAL_OBJECTS n: a new pending table of n rows (rows not yet taken are
// dropped); writes nothing.
int prf_special_obj(prf_arg *args, int count, FILE *fp, const char *mode);
// Registers NB_SPECIAL_OBJECTS and empties the pending table; -1, or 0.
int init_specobj();
// Test-only: the pending table emptied and the tables screens took freed, as before
// any reading.
void specobj_reset_for_tests();
