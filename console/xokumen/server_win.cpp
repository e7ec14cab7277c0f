// The server windows: server_win, the frame from which the operator reaches the
// other screens after a login, four further windows of the same simple behaviour,
// and the action that starts a new login with another server or user.
#include <cstring>

#include "console/framework/session_state.h"
#include "console/xokumen/dialogs.h"
#include "console/xokumen/screen_util.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"

static constexpr int LOG_MODULE = 1430;
static constexpr const char *QUIT_QUESTION = "Do you really want to leave the console?";

// The shared procedure; the display messages that reach server_win (the login's and
// the rights' refusals) are dropped, the other windows decline them.
static int server_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam, bool takes_messages) {
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      // The server window is the operator's only road to the other screens: closed,
      // it could not be opened again, and the console would go on with its first
      // window alone. An Escape there asks whether to leave the console.
      if (!takes_messages)
        i_close_screen(obj);
      else if (okux_askok(QUIT_QUESTION, "QUIT_CONSOLE"))
        myexit(0);
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_CREATE:
      // The navigation list of server_win, until screens declare their special
      // objects.
      if (takes_messages && dest == obj && !name_to_object("server_nav", 0))
        open_sellist("server_nav", obj->name, "server_nav_lst", "server_p1", "server_p2", 1);
      break;
    case GM_INIT:
      // The session's server and login, which the change of login starts from.
      if (takes_messages && dest == obj) {
        set_zonecont("server_zl2", global_curhost ? global_curhost : "");
        set_zonecont("server_zl1", Gsession_login ? Gsession_login : "");
      }
      break;
    case GM_CLOSE:
    case GM_SELLIST_ACTIVATE:
      break;
    case GM_DSP_MESSAGE:
      if (takes_messages)
        xmfree(reinterpret_cast<void *>(lparam));
      else
        handled = 0;
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int server_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  return server_proc(obj, msg, src, dest, wparam, lparam, true);
}
int server2_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  return server_proc(obj, msg, src, dest, wparam, lparam, false);
}
int server4_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  return server_proc(obj, msg, src, dest, wparam, lparam, false);
}
int server5_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  return server_proc(obj, msg, src, dest, wparam, lparam, false);
}
int server6_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  return server_proc(obj, msg, src, dest, wparam, lparam, false);
}

int change_login(gui_object *, const char *, int, char **) {
  const char *server = get_zonecont("server_zl2");
  const char *login = get_zonecont("server_zl1");
  perform_login(server ? server : "", login ? login : "");
  return -1;
}

int server_init() {
  add_func("server_win_proc", server_win_proc);
  add_func("server2_win_proc", server2_win_proc);
  add_func("server4_win_proc", server4_win_proc);
  add_func("server5_win_proc", server5_win_proc);
  add_func("server6_win_proc", server6_win_proc);
  add_func("server_change_login", change_login);
  return -1;
}
