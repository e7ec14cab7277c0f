#include "demo/demo.h"
#include "guikit/gmsg.h"
#include "guikit/gspin.h"
#include "guikit/gzone.h"

// The screen of choices: a spin zone over a list of colours and a numeric one from
// 0 to 10 by 2, a drop-down zone that takes only its list's colours and one that
// takes any word. Once Return has been typed in the last zone the values are read
// back by name and traced as "choices <name>=<value> ..." ("-" for an empty zone).
static const char *const choice_zones[] = {"spin_colour", "spin_count", "pick_exact", "pick_free"};

int choice_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  demo_trace_msg(obj, msg, src, dest, wparam, lparam);
  switch (msg) {
    case GM_AFTER_INIT:
      spin_range("spin_count", 0, 10, 2);
      spin_set_firstval("spin_colour");
      getzones(obj->name);
      return 0;
    case GM_GETZONES_DONE:
      demo_trace_zones("choices", choice_zones, sizeof choice_zones / sizeof *choice_zones);
      return -1;
    default:
      return 0;
  }
}
