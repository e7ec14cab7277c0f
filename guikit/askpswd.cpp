/*
 * Runs a modal login and password prompt on module-wide buffers. ask_password copies the caller's
 * texts into them and opens the screen; GM_INIT then moves them into the zones, and other messages
 * go to prompt_message with the address of result_flag. Once open_screen returns, accepted texts
 * are copied out of the zones and the typed data is wiped. The statics are shared, so a second
 * prompt must not start before the first has ended.
 */
#include "guikit/askpswd.h"

#include <cstring>

#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprompt.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gshell.h"
#include "guikit/gzone.h"
#include "runtime/log.h"

static constexpr int MODULE = 802;
static constexpr int TEXT_SIZE = 1024;
// Modal (32), and placed as a window of its own.
static constexpr int OPEN_FLAGS = 33;

static char prompt[TEXT_SIZE];
static char login[TEXT_SIZE];
static char password[TEXT_SIZE];
static char title[TEXT_SIZE];
static int result_flag = 0;
static int reference = 0;
static const char *help_token = nullptr;

int init_askpswd() { return add_func("askpswdsc_proc", askpswdsc_proc) ? -1 : 0; }

// A wipe the compiler keeps even though the bytes are never read again.
static void wipe(char *text, std::size_t size) {
  if (text && size) explicit_bzero(text, size);
}

// Nothing of the typed login and password outlives the call: the module's buffers
// and the password zone's texts (current and previous) are wiped in place before
// the zone lets them go.
static void wipe_all() {
  wipe(login, sizeof login);
  wipe(password, sizeof password);
  if (gui_zone *z = as_zone(name_to_object("askpswd_zone", 0))) {
    wipe(z->text, z->text ? std::strlen(z->text) : 0);
    wipe(z->previous_text, z->previous_text ? std::strlen(z->previous_text) : 0);
    i_set_zonecont(&z->header, "");
    // The pointer is read afresh, so a text that the call above moved into previous_text is wiped
    // too.
    wipe(z->previous_text, z->previous_text ? std::strlen(z->previous_text) : 0);
  }
}

int ask_password(int ref, const char *screen_title, const char *text, char *login_buf, int login_len,
                 char *password_buf, int password_len, const char *help) {
  if (!password_buf) return 0;
  OKU_LOG(40, MODULE, 0, "Entering");
  prompt_copy(prompt, TEXT_SIZE, text);
  prompt_copy(title, TEXT_SIZE, screen_title);
  prompt_copy(login, TEXT_SIZE, login_buf);
  prompt_copy(password, TEXT_SIZE, password_len > 0 ? password_buf : "");
  // Emptied before the opening, so a cancel or failure leaves no old password with the caller. The
  // copy into the module's buffer must come first, as it reads the same memory.
  prompt_copy(password_buf, password_len, "");
  reference = ref;
  help_token = help;
  result_flag = 0;
  const bool opened = global_rootid && open_screen("askpswdsc", global_rootid->name, OPEN_FLAGS);
  if (opened && result_flag) {
    // The zones must be read before wipe_all empties them.
    prompt_copy(password_buf, password_len, get_zonecont("askpswd_zone"));
    if (login_buf) prompt_copy(login_buf, login_len, get_zonecont("asklogin_zone"));
  }
  const int answer = opened ? result_flag : 0;
  wipe_all();
  OKU_LOG(40, MODULE, 0, opened ? "Normal end" : "Bad end: Can't open the password prompt.");
  return answer;
}

// Scans both arrays to their full size, so bytes left behind a terminating zero count as well.
int askpswd_buffers_wiped() {
  for (char c : login)
    if (c) return 0;
  for (char c : password)
    if (c) return 0;
  return -1;
}

int askpswdsc_proc(gui_object *obj, int msg, gui_object *src, gui_object *, unsigned short, intptr_t) {
  switch (msg) {
    case GM_INIT:
      if (!prompt_from(src, "askpswdsc")) return -1;
      // These statics were filled by ask_password before it opened the screen.
      set_zonecont("askpswd_label", prompt);
      set_zonecont("askpswd_zone", password);
      set_zonecont("asklogin_zone", login);
      i_set_screen_title(obj, title);
      if (obj->parent && obj->parent->type == GUI_CLIP_WND) i_set_shell_title(find_top_shell(obj), title);
      set_keyboardfocus("asklogin_zone");
      return 0;
    default:
      return prompt_message(obj, msg, src, &result_flag, help_token);
  }
}
