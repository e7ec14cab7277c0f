/*
 * Asks the operator for one text value in a modal screen and hands the answer back. ask_value puts
 * the request into file statics and opens the screen; askvalsc_proc fills the zones from those
 * statics and checks the typed text while the screen is up. The statics hold a single request, and
 * init_askval has to register the procedure under its name before the first prompt.
 */
#include "guikit/gask_val.h"

#include <cstring>

#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gprompt.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "runtime/log.h"

static constexpr int MODULE = 803;
static constexpr int TEXT_SIZE = 1024;
// Modal (32), and placed as a window of its own when it gets a shell.
static constexpr int OPEN_FLAGS = 33;

static char prompt[TEXT_SIZE];
static char default_value[TEXT_SIZE];
// Cleared before the screen opens and handed by address to prompt_message; a non-zero value makes
// ask_value take the zone's text instead of the default.
static int result_flag = 0;
static int reference = 0;
static askval_check check_function = nullptr;
static const char *help_token = nullptr;

int init_askval() { return add_func("askvalsc_proc", askvalsc_proc) ? -1 : 0; }

int ask_value(int ref, const char *text, const char *def, askval_check check, char *result, int result_len,
              const char *help) {
  if (!result) return 0;
  OKU_LOG(40, MODULE, 0, "Entering");
  // The default may lie in the result buffer: copied before that is emptied.
  prompt_copy(prompt, TEXT_SIZE, text);
  prompt_copy(default_value, TEXT_SIZE, def);
  reference = ref;
  check_function = check;
  help_token = help;
  result_flag = 0;
  // Comes before the opening, so that the early return below leaves an empty text and not the
  // caller's old content.
  prompt_copy(result, result_len, "");
  if (!open_screen("askvalsc", nullptr, OPEN_FLAGS)) {
    OKU_LOG(10, MODULE, 0, "Bad end: %s", "Can't open the value prompt.");
    return 0;
  }
  prompt_copy(result, result_len, result_flag ? get_zonecont("askval_zone") : default_value);
  OKU_LOG(40, MODULE, 0, "Normal end");
  return result_flag;
}

int askvalsc_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short, intptr_t) {
  switch (msg) {
    case GM_INIT:
      if (!prompt_from(src, "askvalsc")) return -1;
      set_zonecont("askval_label", prompt);
      set_zonecont("askval_zone", default_value);
      return 0;
    case GM_AFTER_INIT:
      unset_pointer_on_top(obj, WAIT_POINTER);
      set_keyboardfocus("askval_zone");
      return -1;
    case GM_CLOSE:
      set_pointer_on_top(obj, WAIT_POINTER);
      return 0;
    // A refusal travels through zone_is_notok, not through the return value, which is -1 either
    // way.
    case GM_ZONE_VERIFY: {
      if (!prompt_from(src, "askval_zone")) return -1;
      const char *value = i_get_zonecont(src);
      // An empty zone is never offered to the check.
      if (value && *value && check_function && !check_function(reference, value)) zone_is_notok("askval_zone");
      return -1;
    }
    default:
      return prompt_message(obj, msg, src, &result_flag, help_token);
  }
}
