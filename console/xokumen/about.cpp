// The about window: the start-up image, the console's and the toolkit's versions,
// and the backup server's version asked with INFO_ABOUT.
#include <cstring>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/xokumen/screen_util.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gimbox.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

// Drives the about window from one message procedure. GM_CREATE loads the image, GM_INIT writes
// the local versions and sends the INFO_ABOUT request, and the server's version arrives later as
// GM_TSA_INFO, which leads through about_answer to info_about_examine. The descriptor
// about_request is shared by sending, answering and freeing, so that an answer can be matched to
// its request. A result of -1 means the message was handled, 0 that it was not or that it failed.
static constexpr int LOG_MODULE = 1411;
static constexpr const char *SCREEN = "about_win";

static screen_request about_request{"INFO_ABOUT", 1, nullptr};

void info_about() {
  tsa *t = o3ui_new_request(SCREEN, LOG_MODULE, 60, about_request, 0);
  // Without a record there is nothing to post, and the zone keeps its present text.
  if (t) o3ui_post_request(SCREEN, about_request, t);
}

void info_about_examine(void *answer_list) {
  plist *list = static_cast<plist *>(answer_list);
  // A missing list leaves the zone alone, while a list without VERSION blanks it.
  if (!list) return;
  char **version = xlgetprop(list, "VERSION");
  if (!version || !*version) {
    set_zonecont("about_server_vers", "");
    return;
  }
  char line[DSP_MSG_TEXT_MAX];
  if (okux_message(line, 97, global_curhost ? global_curhost : "", *version))
    set_zonecont("about_server_vers", line);
}

static void about_answer(screen_request &, tsa *answer, void *) {
  // The count is tested before slot 2 is read, and the type before the value is used as a list.
  if (answer->argc > 2 && answer->types[2] == DTS_LIST) info_about_examine(answer->argv[2]);
}

int about_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_CREATE:
      if (dest != obj) break;
      // The image box has to exist before the image is set in it; if either step fails, the
      // creation is answered with 0.
      if (!open_imbox("about_image", SCREEN, "about_lst", "about_p1", "about_p2", 0) ||
          !set_image("about_image", "startup"))
        handled = 0;
      break;
    case GM_INIT: {
      if (dest != obj) break;
      char line[DSP_MSG_TEXT_MAX];
      // If the local text cannot be built, GM_INIT answers 0 and the server is not asked.
      if (!okux_message(line, 96, okux_version, get_gui_version())) {
        handled = 0;
        break;
      }
      set_zonecont("about_interface_vers", line);
      info_about();
      break;
    }
    case GM_AFTER_INIT:
      if (dest == obj) setfocus(obj, 1);
      break;
    case GM_REFRESH:
      // Only the server's version is asked again; the image and the local versions stay as they
      // are.
      info_about();
      break;
    case GM_OK:
    case GM_ABORT:
      close_screen(SCREEN);
      break;
    case GM_WM_CLOSE:
      if (dest == obj)
        close_screen(SCREEN);
      else
        handled = 0;
      // A close meant for another window is left unhandled.
      break;
    case GM_DSP_MESSAGE:
      // The text in lparam is allocated and belongs to the receiver; this screen doesn't show it
      // but must still free it.
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_TSA_INFO:
      o3ui_take_answer(SCREEN, LOG_MODULE, reinterpret_cast<tsa *>(lparam), &about_request, 1, about_answer,
                       nullptr);
      break;
    case GM_TSA_FREE:
      handled = o3ui_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), &about_request, 1);
      break;
    default:
      handled = 0;
  }
  // Every case leaves the switch by break, so each answer is logged here.
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int about_init() {
  // The procedure is registered under its name as text, so the two must stay in step when it is
  // renamed.
  add_func("about_win_proc", about_win_proc);
  return -1;
}
