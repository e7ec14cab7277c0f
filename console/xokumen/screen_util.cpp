/*
 * Serves the console's windows twice: it moves an answer's display text into a posted message, and
 * answers three messages before the framework's history procedure gets the rest.
 */
#include "console/xokumen/screen_util.h"

#include "acx/session.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gmsg.h"
#include "runtime/log.h"

void pass_answer_message(tsa *answer, int i, const char *src, const char *dest) {
  if (!answer || i >= answer->argc || answer->types[i] != DTS_DSP_MESSAGE || !answer->argv[i]) return;
  // If the post fails and gui_sync is unset, the slot stays filled and the answer keeps the text.
  if (upost_msg(GM_DSP_MESSAGE, src, dest, 0, reinterpret_cast<intptr_t>(answer->argv[i])) || gui_sync) {
    answer->argv[i] = nullptr;
    answer->types[i] = DTS_NOT_AN_ARG;
  }
}

int console_hst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                         intptr_t lparam) {
  switch (msg) {
    case GM_CLOSE:
    case GM_CREATE:
    case GM_GETZONES_DONE:
      return -1;
    default:
      return hst_win_proc(obj, msg, src, dest, wparam, lparam);
  }
}
