// The file list view rstfile_win: a read-only editor over the files a restore
// would read, handed over by the restore-from-tape screen.
#include <cstring>

#include "console/backup_restore/rstape.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/ged.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1439;
static constexpr const char *SCREEN = "rstfile_win";
static constexpr const char *LIST = "rstfile_ed1_lst";

// A null list empties the editor instead of leaving the previous files in it. In both cases
// edit_sync runs after the list has its new content, so that the editor follows it, and the
// window's wait pointer is taken off last.
int rstfile_refresh_edit(plist *files) {
  if (files)
    set_listcont(LIST, files);
  else
    gui_razlist(LIST);
  edit_sync("rstfile_ed1");
  unset_wait_pointer(SCREEN);
  return -1;
}

int rstfile_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     std::intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      // Only the window itself, by its whole name.
      if (dest && dest->name && std::memcmp(dest->name, SCREEN, std::strlen(SCREEN) + 1) == 0) {
        gui_razlist(LIST);
        edit_sync("rstfile_ed1");
      }
      break;
    case GM_REFRESH_CACHE:
      // lparam carries the list itself, not a name; a zero lparam clears the view.
      rstfile_refresh_edit(reinterpret_cast<plist *>(lparam));
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_ABORT:
    case GM_WM_CLOSE:
    // The view changes nothing, so OK, abort and the window manager's close all do the same: close
    // it, with nothing to write back.
    case GM_OK:
      i_close_screen(obj);
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int rstfile_init() {
  add_func("rstfile_win_proc", rstfile_win_proc);
  return -1;
}
