/*
 * Holds the steps that prompts have in common: prompt_message maps a message to an answer, and
 * prompt_end stores that answer in the caller's flag and closes the screen.
 */
#include "guikit/gprompt.h"

#include <cstdio>
#include <cstring>

#include "guikit/ghelp.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"

void prompt_copy(char *to, int size, const char *from) {
  if (!to || size < 1) return;
  std::snprintf(to, static_cast<std::size_t>(size), "%s", from ? from : "");
}

int prompt_end(gui_object *screen, int *flag, int answer) {
  *flag = answer;
  // The answer is stored before this call, so it is already in place for whatever runs during the
  // closing.
  i_close_screen(screen);
  return -1;
}

int prompt_help(gui_object *screen, const char *help) {
  if (!help || !*help) return -1;
  return show_help(screen, 0, help, 0) ? -1 : 0;
}

int prompt_wm_close(gui_object *screen, gui_object *src, int *flag) {
  if (!src || src == screen) prompt_end(screen, flag, 0);
  return -1;
}

bool prompt_from(gui_object *src, const char *name) {
  // Objects may have no name, and strcmp must not be given null.
  return src && src->name && std::strcmp(src->name, name) == 0;
}

int prompt_message(gui_object *screen, int msg, gui_object *src, int *flag, const char *help) {
  switch (msg) {
    case GM_OK: case GM_GETZONES_DONE:
      return prompt_end(screen, flag, -1);
    case GM_ABORT:
      return prompt_end(screen, flag, 0);
    case GM_WM_CLOSE:
      return prompt_wm_close(screen, src, flag);
    case GM_HELP:
      return prompt_help(screen, help);
    default:
      return 0;
  }
}
