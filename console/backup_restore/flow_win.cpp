// The flow meter window flow_win: one flow of a running job on its own gauge; the
// monitors fill it at each poll for the flow in cur_flow.
#include <cstdint>

#include "console/backup_restore/bkpwin.h"
#include "console/backup_restore/runjob.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gmetrix.h"

static constexpr int LOG_MODULE = 1429;
static constexpr const char *SCREEN = "flow_win";

std::int32_t nb_flow_digits = 60;

int flow_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                  std::intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (dest != obj) {
        handled = 0;
        break;
      }
      nb_flow_digits = 60;
      if (!open_metrix("flow_mx", SCREEN, "flow_mx_list", "flow_p1", "flow_p2")) {
        handled = 0;
        break;
      }
      metrix_setrange("flow_mx", 0, nb_flow_digits, 10);
      metrix_setval("flow_mx", 0);
      metrix_setdigit("flow_mx", 0);
      metrix_setzones("flow_mx", 0, nb_flow_digits + 1);
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_ABORT:
    case GM_OK:
      cur_flow = 0;
      close_screen(SCREEN);
      break;
    case GM_CLOSE:
    case GM_INIT:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int flow_init() {
  add_func("flow_win_proc", flow_win_proc);
  return -1;
}
