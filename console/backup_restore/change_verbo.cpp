// The one-line verbosity screen: the message of a journal line found in the
// server's catalogue, its template and level shown, a new level set, and the
// journal screen below reloaded.
#include <cstring>
#include <optional>
#include <string>

#include "console/backup_restore/jrnl_filter.h"
#include "console/backup_restore/jrnl_requests.h"
#include "console/backup_restore/verbosity.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1412;
static constexpr int CONSOLE_MESSAGES = 30;
static constexpr int MSG_NO_CATALOGUE = 218;
static constexpr const char *SCREEN = "change_verbo_win";

// Each pointer is set while a request of its kind is out. It serves as the guard against a second
// one and supplies the transaction number that take_answer compares.
static tsa *get_template_msg_ptsa = nullptr;
static tsa *set_level_ptsa = nullptr;
// The line and section outlive the call that stored them: change_message_verbosity and
// show_template fill them, apply_set_new_level reads them. Being optional, they tell "not stored
// yet" from an empty text.
static std::optional<std::string> s_jrnlmsg;
static std::optional<std::string> s_sectionname;

// With set, a null argument leaves its stored value alone, so line and section can be stored at
// different moments. Without set, the caller's string is overwritten only when there is a stored
// value. The returned pointer belongs to the stored line and holds until the next line is stored.
const char *getset_current_jrnlmsg(int set, std::string *line, std::string *section) {
  if (set) {
    if (line) s_jrnlmsg = *line;
    if (section) s_sectionname = *section;
  } else {
    if (line && s_jrnlmsg) *line = *s_jrnlmsg;
    if (section && s_sectionname) *section = *s_sectionname;
  }
  return s_jrnlmsg ? s_jrnlmsg->c_str() : nullptr;
}

int change_message_verbosity(const char *line) {
  OKU_LOG_FUNCTION();
  if (!line) return 0;
  if (!open_screen(SCREEN, nullptr, 0)) {
    OKU_LOG(10, LOG_MODULE, 1, "Bad end: %s", SCREEN);
    return 0;
  }
  // The level and its button stay hidden until show_template has found both a section and a
  // current level, so a line without a catalogue entry offers nothing to change.
  hide("change_verbo_value");
  hide("change_verbo_apply_level");
  std::string stored = line;
  getset_current_jrnlmsg(1, &stored, nullptr);
  // The message carries a heap copy because the caller's line may be gone when GM_USER is handled.
  // That branch frees the copy after use; it is freed here only when posting fails and gui_sync is
  // off.
  char *copy = merge_str(line, nullptr);
  if (copy && !upost_msg(GM_USER, SCREEN, SCREEN, 0, reinterpret_cast<intptr_t>(copy)) && !gui_sync) xmfree(copy);
  return -1;
}

// Null stands alike for no element, no such property and a property without a value, so callers
// need a single test.
static const char *prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : nullptr;
}

// Steps 1-3 for the line handed over with GM_USER.
static void show_line(const char *line) {
  set_zonecont("change_verbo_complete_msg", std::string(jrnl_line_text(line)).c_str());
  // Clears the template of the line shown before, which would otherwise stand beside the new
  // message until the answer comes, or for good if none comes.
  set_zonecont("change_verbo_template_msg", "");
  const std::string code = jrnl_line_code(line);
  if (code == JRNL_NO_CODE) {
    // A message without catalogue entry, or a line of another layout: no level.
    char text[DSP_MSG_TEXT_MAX];
    if (err_msg(text, nullptr, MSG_NO_CATALOGUE, CONSOLE_MESSAGES)) set_zonecont("change_verbo_template_msg", text);
    return;
  }
  if (get_template_msg_ptsa) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_LIST_MSGS already running");
    return;
  }
  tsa *req = jrnl_new_request("JRNL_LIST_MSGS", 1, 3, SCREEN, SCREEN, LOG_MODULE, 60);
  if (!req) return;
  // The arguments are filled in order and the first failure ends the chain. The request has not
  // been posted at that point, so it is still ours to free.
  if (!jrnl_set_int4(req, 0, 0) || !jrnl_set_int4(req, 1, 2) || !jrnl_set_text(req, 2, code.c_str())) {
    jrnl_free_request(req);
    return;
  }
  // Stored before posting, so that an answer finds the transaction number it is compared with.
  get_template_msg_ptsa = req;
  jrnl_post_request(SCREEN, req);
}

// Works from the first element of the answer. Each missing property ends the display at that
// point: without a section or level the controls stay hidden, and without MSG the level can still
// be changed although no template is shown.
static void show_template(plist *answer) {
  plist_elem *first = answer ? answer->elems : nullptr;
  const char *section = prop(first, "SECTION_NAME");
  if (!section) return;
  const char *cur = prop(first, "CUR_LEVEL");
  if (!cur) return;
  fill_level_choices(get_list_struct("change_verbo_value_lst", 0));
  std::string stored = section;
  // The section is stored before the button appears, because apply_set_new_level refuses to work
  // without one.
  getset_current_jrnlmsg(1, nullptr, &stored);
  set_zonecont("change_verbo_value", level_name(cur).c_str());
  show("change_verbo_value");
  show("change_verbo_apply_level");
  const char *msg = prop(first, "MSG");
  if (!msg) return;
  set_zonecont("change_verbo_template_msg", template_display(msg).c_str());
}

// Sends the stored section, the code taken from the stored line and the level chosen on screen.
// Returns -1 when the request is sent or one is still running, and 0 when something needed is
// missing or the request cannot be built.
int apply_set_new_level(gui_object *, const char *, int, char **) {
  if (set_level_ptsa) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_SET_LEVEL already running");
    return -1;
  }
  if (!s_sectionname) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_SET_LEVEL: no section");
    return 0;
  }
  // The stored line is checked again: one without a code sets nothing.
  const std::string code = jrnl_line_code(s_jrnlmsg ? *s_jrnlmsg : "");
  if (code == JRNL_NO_CODE) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_SET_LEVEL: no message code");
    return 0;
  }
  const char *chosen = get_zonecont("change_verbo_value");
  // The zone holds the level's display name, as put there by level_name; level_value turns it back
  // into the form the server takes.
  const std::string level = level_value(chosen ? chosen : "");
  tsa *req = jrnl_new_request("JRNL_SET_LEVEL", 1, 3, SCREEN, SCREEN, LOG_MODULE, 60);
  if (!req) return 0;
  if (!jrnl_set_text(req, 0, s_sectionname->c_str()) || !jrnl_set_text(req, 1, code.c_str()) ||
      !jrnl_set_text(req, 2, level.c_str())) {
    jrnl_free_request(req);
    return 0;
  }
  set_level_ptsa = req;
  jrnl_post_request(SCREEN, req);
  return -1;
}

static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  if (!jrnl_is_message_only(answer)) {
    // The message in argument 1 is passed on for partial and failed answers too, so the user sees
    // the server's reason even when nothing else is done.
    jrnl_pass_message(answer, 1, SCREEN, SCREEN);
    // An answer that is not the last one, or has a bad status, changes nothing on the screen.
    const bool final_ok = answer->last && jrnl_status_ok(answer);
    if (final_ok && get_template_msg_ptsa && answer->trans_num == get_template_msg_ptsa->trans_num) {
      show_template(jrnl_answer_list(answer));
    } else if (final_ok && set_level_ptsa && answer->trans_num == set_level_ptsa->trans_num) {
      // The journal screen this one was opened from loads its lines again.
      if (gui_object *below = get_parent_screen(name_to_object(SCREEN, 0)))
        post_msg(GM_REFRESH, name_to_object(SCREEN, 0), below, 0, 0);
    }
  }
  tsa_free(answer);
}

// The slots are passed by address, so that the one holding this record can be emptied and a new
// request of its kind allowed.
static int request_freed(tsa *record) {
  return jrnl_request_freed(SCREEN, record, {&get_template_msg_ptsa, &set_level_ptsa});
}

int change_verbo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  OKU_LOG_FUNCTION();
  int handled = -1;
  switch (msg) {
    case GM_USER:
      // The line is the copy made by change_message_verbosity; this branch owns it and frees it
      // once it is shown.
      if (auto *line = reinterpret_cast<char *>(lparam)) {
        show_line(line);
        xmfree(line);
      }
      break;
    case GM_AFTER_INIT:
      if (dest == obj) setfocus(obj, 1);
      break;
    case GM_ABORT:
    case GM_OK:
      // Both pending requests are given up before the screen closes, as their answers would have
      // no window left to fill.
      jrnl_give_up(SCREEN, get_template_msg_ptsa);
      jrnl_give_up(SCREEN, set_level_ptsa);
      i_close_screen(obj);
      break;
    case GM_DSP_MESSAGE:
      // The server's word on a request: logged, then freed.
      if (auto *text = reinterpret_cast<char *>(lparam)) {
        OKU_LOG(40, LOG_MODULE, 2, "%s", text);
        xmfree(text);
      }
      break;
    // These messages need no work here, but are listed so that they are answered with -1 and not
    // with the 0 of an unknown message.
    case GM_CLOSE:
    case GM_CREATE:
    case GM_INIT:
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
    case GM_STATE_MODIFIED:
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE:
      handled = request_freed(reinterpret_cast<tsa *>(lparam));
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}
