#include <cstdint>

#include "demo/demo.h"
#include "guikit/gbutton.h"
#include "guikit/gmsg.h"
#include "guikit/gprogressbar.h"
#include "guikit/gscroll.h"

static void set_fraction(double fraction) {
  for (const char *bar : {"demo_pb_fraction", "demo_pb_vertical"}) progressbar_set_fraction(bar, fraction);
}

// Each release of the step button fills the fraction bars a tenth more (back to
// empty after full) and moves the activity block one pulse; the scroll bar, from 0
// to 100, sets the fraction bars to its value.
int specobj_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  if (msg == GM_CREATE && dest == obj) {
    scroll_setrange("demo_scroll", 0, 100, 10, 10);
    scroll_setval("demo_scroll", 0);
    return 0;
  }
  if (msg == GM_SCROLL && src == name_to_object("demo_scroll", 0)) {
    const int value = static_cast<int>(lparam);
    scroll_setval("demo_scroll", value);
    set_fraction(value / 100.0);
    demo_trace("scroll %d", value);
    return -1;
  }
  if (msg != GM_BUTTON || wparam != BUTTON_UP || !src || src != name_to_object("demo_step", 0)) return 0;
  double next = progressbar_get_fraction("demo_pb_fraction") + 0.1;
  if (next > 1.05) next = 0;
  set_fraction(next);
  progressbar_pulse("demo_pb_activity");
  demo_trace("progress %.1f", next);
  return -1;
}
