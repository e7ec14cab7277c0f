#include "guikit/groute.h"

#include "guikit/gevent.h"

int dispatch_msg(gui_msg *m) {
  int result = 0;
  if (m->number != 0 && m->dest) result = perform_msg(m);
  if ((m->number == GM_XEVENT || m->number == GM_EXPOSE) && m->lparam) {
    auto *ev = reinterpret_cast<gui_xevent *>(m->lparam);
    if (ev->region) give_back_region(ev->region);
    free_xevent(ev);
  }
  return result;
}

int def_msg_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }
