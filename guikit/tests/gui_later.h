// Actions run from whatever loop of the toolkit runs when they are due (a timer of
// a helper object): a test answers a dialog that waits in its own nested loop.
#pragma once
#include <functional>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"

namespace guitest {
inline std::vector<std::function<bool()>> &later_actions() {
  static std::vector<std::function<bool()>> v;
  return v;
}
inline gui_object *later_actor() {
  if (gui_object *o = name_to_object("test_actor", 0)) return o;
  gui_object *o = alloc_xobject(GUI_SLEEP, "test_actor", sizeof(gui_object));
  o->class_proc = [](gui_object *self, int n, gui_object *, gui_object *, unsigned short w, intptr_t) {
    if (n != GM_TIMER || w == 0 || w > later_actions().size()) return 0;
    static int retries = 0;
    if (!later_actions()[w - 1]() && ++retries < 500) add_timer(self, w, 10, 0);
    return -1;
  };
  return o;
}
// Runs the action from the loop once the delay has passed; an action that returns
// false runs again 10 ms later (at most 500 times).
inline void later(int delay_ms, std::function<bool()> action) {
  later_actions().push_back(std::move(action));
  add_timer(later_actor(), static_cast<int>(later_actions().size()), delay_ms, 0);
}
}  // namespace guitest
