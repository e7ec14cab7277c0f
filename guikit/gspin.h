// Spin zones: zones whose value steps through the elements of a choice list or
// through numbers with the two arrow halves of a button part "%s_button" at their
// right end, or with the Up and Down keys; typing is refused.
#pragma once
#include <cstdint>

#include "guikit/glib.h"

struct plist;

struct gui_spin {
  gui_object header;
  plist *list;   // null for a numeric spin
  char *shown;   // owned, or null
  char *stored;  // owned, or null
  uint32_t flags;  // SPIN_ bits
  uint32_t minimum, maximum, step;
};

constexpr uint32_t SPIN_DOWN_PRESSED = 2, SPIN_UP_PRESSED = 8, SPIN_NOREPEAT = 64;
// The halves of spin_refresh_buttons.
constexpr int SPIN_UP_HALF = 2, SPIN_DOWN_HALF = 4;
// The part's timers: the first delay, then the repeat.
constexpr int SPIN_INIT_TIMER = 1, SPIN_REPEAT_TIMER = 2;

gui_spin *as_spin(gui_object *obj);
// The property a list spin shows and compares: its shown property, else "NAME".
const char *spin_shown_prop(const gui_spin *spin);

// A zone of sub-kind 4 with its part; null on failure.
gui_object *declare_spin(const char *name, gui_object *parent, int x, int y, int w, int h, int attr,
                         const char *param);
// Makes the button part of a spin zone once the resource files are read; any
// other zone is left alone. -1, or 0.
int setup_spin(gui_object *zone);
// The part's window in the zone; -1, or 0.
int create_spin(gui_object *zone);
void spin_range(const char *zone, unsigned min, unsigned max, unsigned step);
void i_spin_choice(gui_object *zone, const char *list_name);
void spin_choice(const char *zone, const char *list_name);
void spin_set_firstval(const char *zone);
void spin_set_notrepeatable(gui_object *zone);
// One step up (non-zero) or down.
void spin_activate(gui_object *part, int up);
void spin_refresh_buttons(gui_object *part, int halves);
int spin_proc(gui_object *part, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
              intptr_t lparam);
