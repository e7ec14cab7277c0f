/*
 * Runs a nested message loop that ends once its own timer has been dispatched: dosleep arms the
 * timer and sleep_proc, called from the loop, raises the shared flag that the loop tests.
 */
#include "guikit/gsleep.h"

#include <sys/time.h>

#include "guikit/gevent.h"
#include "guikit/gmsg.h"
#include "guikit/greport.h"
#include "guikit/groute.h"

int timer_received = 0;

int sleep_proc(gui_object *, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg != GM_TIMER) return 0;
  timer_received = -1;
  return -1;
}

gui_object *create_sleep(const char *name) {
  GUI_ASSERT(name, nullptr);
  gui_object *obj = alloc_xobject(GUI_SLEEP, name, sizeof(gui_object));
  if (obj) obj->class_proc = sleep_proc;
  return obj;
}

int pick_predicate(gui_msg *m, void *obj) { return m->dest == obj ? -1 : 0; }

void dosleep(int milliseconds, int restricted) {
  // Nothing can be shown on a lost connection, and its loop would call back into it.
  if (!global_rootid || gui_display_gone) return;
  gui_object *sleeper = name_to_object("gui_sleep", 0);
  if (!sleeper) sleeper = create_sleep("gui_sleep");
  GUI_ASSERT(sleeper);
  // Cleared before the timer is armed: the flag keeps its value from an earlier sleep and would
  // end this one at once.
  timer_received = 0;
  add_timer(sleeper, 1, milliseconds, 0);
  for (;;) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    if (!restricted) {
      dispatch_all_gui_msg(global_rootid, &now);
    } else {
      get_all_pending_msg(global_rootid, &now);
      gui_msg m;
      while (pick_msg(&m, GM_EXPOSE, nullptr, nullptr)) dispatch_msg(&m);
      while (pick_msg(&m, GM_TIMER, pick_predicate, sleeper)) dispatch_msg(&m);
    }
    // Tested before waiting, so a timer dispatched in this round ends the sleep without blocking
    // for another event.
    if (timer_received) return;
    wait_for_msg(global_rootid, &now);
  }
}
