// The verbosity catalogue screen and its history window, and the level lists and
// rows that it shares with the one-line screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/backup_restore/jrnl_filter.h"
#include "console/backup_restore/jrnl_requests.h"
#include "console/backup_restore/verbosity.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1419;
static constexpr const char *SCREEN = "jrnl_verbo_win";
static constexpr const char *LIST_MSGS = "JRNL_LIST_MSGS";
static constexpr const char *SET_LEVEL = "JRNL_SET_LEVEL";

// The requests in progress, null when there is none. Answers are matched to them by trans_num; the
// pointers are cleared when the record is freed or the request is given up, not when an answer
// arrives.
static tsa *jrnl_list_msgs_ptsa = nullptr;
static tsa *get_msg_list_ptsa = nullptr;
static tsa *set_level_ptsa = nullptr;

// Gives null alike for a missing element, a missing property and a null value, so callers need a
// single test.
static const char *prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : nullptr;
}

// The list is emptied first, so repeated calls do not pile up choices.
void fill_level_choices(plist *choices) {
  if (!choices) return;
  razlist(choices);
  for (const char *name : {"HIGH", "MED", "LOW"})
    if (plist_elem *e = xaddelem(choices)) xmodprop(e, "NAME", name);
}

// Rebuilds the rows from nothing. A message without MSG is skipped, but one with MSG that lacks a
// level or a code ends the fill with false, and the caller then does not update the selection
// list.
bool fill_message_rows(plist *rows, plist *answer) {
  razlist(rows);
  for (plist_elem *m = answer ? answer->elems : nullptr; m; m = m->next) {
    const char *msg = prop(m, "MSG");
    if (!msg) continue;
    plist_elem *row = xaddelem(rows);
    const char *cur = prop(m, "CUR_LEVEL");
    const char *def = prop(m, "DEF_LEVEL");
    const char *code = prop(m, "ERR_CODE");
    if (!row || !cur || !def || !code) return false;
    const std::string shown = template_display(msg);
    // The row shows level names in padded columns, while the properties below keep the raw values
    // for later requests. Levels "128" and "255" give "  MED" and "      HIGH" after the tabs.
    const std::string cur_name = level_name(cur), def_name = level_name(def);
    // The template is the server's text: it only ever fills a "%s".
    const int size = std::snprintf(nullptr, 0, "%s\t%5s\t%10s", shown.c_str(), cur_name.c_str(), def_name.c_str());
    // The measured size leaves out the terminator. The second call gets size + 1 and writes its
    // null onto the string's own terminator, so the text is not cut.
    std::string name(static_cast<std::size_t>(size), '\0');
    std::snprintf(name.data(), name.size() + 1, "%s\t%5s\t%10s", shown.c_str(), cur_name.c_str(), def_name.c_str());
    xmodprop(row, "NAME", name.c_str());
    xmodprop(row, "GUI_ICON", level_icon(cur));
    xmodprop(row, "CUR_LEVEL", cur);
    xmodprop(row, "DEF_LEVEL", def);
    xmodprop(row, "ERR_CODE", code);
  }
  return true;
}

// Without a current row the zone and its choices stay as they are.
static void level_zone_refresh() {
  const char *cur = prop(sellist_getcurelem("jrnl_verbo_msg_sel"), "CUR_LEVEL");
  if (!cur) return;
  fill_level_choices(get_list_struct("jrnl_verbo_value_lst", 0));
  set_zonecont("jrnl_verbo_value", level_name(cur).c_str());
}

// Starts the chain that fills the screen: take_answer puts the returned sections in their list and
// then asks for the messages of the current one.
static void send_sections() {
  tsa *req = jrnl_new_request(LIST_MSGS, 1, 2, SCREEN, SCREEN, LOG_MODULE, 20);
  if (!req) return;
  if (!jrnl_set_int4(req, 0, 1) || !jrnl_set_int4(req, 1, 0)) {
    jrnl_free_request(req);
    return;
  }
  // Sent without waiting for a pending one, which is then only freed.
  jrnl_orphan(jrnl_list_msgs_ptsa, SCREEN);
  jrnl_list_msgs_ptsa = req;
  jrnl_post_request(SCREEN, req);
}

// Refuses with the bell while a message request is pending, so a caller that wants to replace it
// must give it up first. With no section selected it does nothing.
static void get_msg_list(int flag) {
  if (get_msg_list_ptsa) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_LIST_MSGS already running");
    return;
  }
  const char *section = prop(sellist_getcurelem("jrnl_verbo_sel1"), "SECTION_NAME");
  if (!section) return;
  tsa *req = jrnl_new_request(LIST_MSGS, 1, 3, SCREEN, SCREEN, LOG_MODULE, 20);
  if (!req) return;
  // The second value is 1 here and a section name follows; send_sections sends 0 there and no
  // name.
  if (!jrnl_set_int4(req, 0, flag) || !jrnl_set_int4(req, 1, 1) || !jrnl_set_text(req, 2, section)) {
    jrnl_free_request(req);
    return;
  }
  // Tracked only once all values are filled, so the failure path above can free the record without
  // leaving a dangling pointer.
  get_msg_list_ptsa = req;
  jrnl_post_request(SCREEN, req);
}

// Gives 0 only when no section or message is selected; a refused or failed request gives -1, just
// like a posted one.
static int set_level(bool to_default) {
  if (set_level_ptsa) {
    jrnl_bell(SCREEN, LOG_MODULE, "JRNL_SET_LEVEL already running");
    return -1;
  }
  const char *section = prop(sellist_getcurelem("jrnl_verbo_sel1"), "SECTION_NAME");
  plist_elem *row = sellist_getcurelem("jrnl_verbo_msg_sel");
  const char *code = prop(row, "ERR_CODE");
  if (!section || !code) return 0;
  std::string level;
  if (to_default) {
    const char *def = prop(row, "DEF_LEVEL");
    // DEF_LEVEL is already in the form the request takes, whereas the zone holds a name that
    // level_value turns back, for example "MED" into "128".
    level = def ? def : "";
  } else {
    const char *chosen = get_zonecont("jrnl_verbo_value");
    level = level_value(chosen ? chosen : "");
  }
  tsa *req = jrnl_new_request(SET_LEVEL, 1, 3, SCREEN, SCREEN, LOG_MODULE, 60);
  if (!req) return -1;
  if (!jrnl_set_text(req, 0, section) || !jrnl_set_text(req, 1, code) || !jrnl_set_text(req, 2, level.c_str())) {
    jrnl_free_request(req);
    return -1;
  }
  set_level_ptsa = req;
  jrnl_post_request(SCREEN, req);
  return -1;
}

int apply_set_level(gui_object *, const char *, int, char **) { return set_level(false); }
int reset_set_level(gui_object *, const char *, int, char **) { return set_level(true); }

// The list may be used only from the last part of an answer with three values: status 0 first, the
// list third.
static bool is_final_list(const tsa *answer) {
  return answer->last && answer->argc == 3 && jrnl_status_ok(answer) && jrnl_answer_list(answer);
}

// Routes an answer by its transaction number, then frees it. The lists are read while still inside
// the answer, so the free must stay last. An answer whose request has been given up matches no
// tracked number and changes no list.
static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  const unsigned num = answer->trans_num;
  if (jrnl_list_msgs_ptsa && num == jrnl_list_msgs_ptsa->trans_num && is_final_list(answer)) {
    o3ui_copy_list(jrnl_answer_list(answer), get_list_struct("jrnl_verbo_sel1_lst", 0));
    sellist_update("jrnl_verbo_sel1", nullptr);
    // Asked for here because the window procedure ignores section changes while the sections
    // request is still tracked.
    get_msg_list(0);
  } else if (!jrnl_is_message_only(answer)) {
    jrnl_pass_message(answer, 1, SCREEN, SCREEN);
    if (get_msg_list_ptsa && num == get_msg_list_ptsa->trans_num && is_final_list(answer)) {
      if (fill_message_rows(get_list_struct("jrnl_verbo_msg_lst", 0), jrnl_answer_list(answer))) {
        sellist_update("jrnl_verbo_msg_sel", nullptr);
        level_zone_refresh();
      }
    } else if (set_level_ptsa && num == set_level_ptsa->trans_num && answer->last) {
      // The new levels show once the section's messages come again.
      get_msg_list(1);
    }
  }
  tsa_free(answer);
}

static int request_freed(tsa *record) {
  return jrnl_request_freed(SCREEN, record, {&jrnl_list_msgs_ptsa, &get_msg_list_ptsa, &set_level_ptsa});
}

// The source may be null, so it is tested before its name is compared.
static bool from(gui_object *src, const char *name) { return src && std::strcmp(src->name, name) == 0; }

// Handled messages give -1 and unknown ones 0; GM_TSA_FREE gives what request_freed finds, so a
// record that is neither tracked nor orphaned counts as unhandled.
int jrnl_verbo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                        intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      send_sections();
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (from(src, "jrnl_verbo_sel1")) {
        if (!jrnl_list_msgs_ptsa) {
          // Moving to another section makes the pending message request stale. Giving it up also
          // clears the pointer, without which get_msg_list would only ring the bell.
          jrnl_give_up(SCREEN, get_msg_list_ptsa);
          get_msg_list(0);
        }
      } else if (from(src, "jrnl_verbo_msg_sel")) {
        level_zone_refresh();
      }
      break;
    case GM_REFRESH:
      // Nothing is given up here, so a refresh during a pending load is refused with the bell.
      get_msg_list(1);
      break;
    case GM_DSP_MESSAGE: {
      // The message owns its text, including texts that jrnl_pass_message posts to this same
      // screen, so it is freed after going into the history.
      auto *text = reinterpret_cast<char *>(lparam);
      o3ui_addhist("jrnl_verbo_histo", "jrnl_verbohst_histo", "jrnl_verbohst_histolst", text);
      if (text) xmfree(text);
      break;
    }
    case GM_ABORT:
    case GM_GETZONES_DONE:
    case GM_OK:
      // All three requests are given up before closing. Their records go to the orphan list, and
      // the cleared pointers let the screen open again with nothing pending.
      jrnl_give_up(SCREEN, jrnl_list_msgs_ptsa);
      jrnl_give_up(SCREEN, get_msg_list_ptsa);
      jrnl_give_up(SCREEN, set_level_ptsa);
      i_close_screen(obj);
      break;
    case GM_INIT:
    case GM_CLOSE:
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

// The history window starts no request. A display message sent to it is logged and freed here, not
// added to the history list.
int jrnl_verbohst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                           intptr_t lparam) {
  OKU_LOG_FUNCTION();
  int handled = -1;
  switch (msg) {
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      setfocus(obj, 1);
      break;
    case GM_DSP_MESSAGE:
      if (auto *text = reinterpret_cast<char *>(lparam)) {
        OKU_LOG(40, LOG_MODULE, 30, "%s", text);
        xmfree(text);
      }
      break;
    case GM_CLOSE:
    case GM_CREATE:
    case GM_GETZONES_DONE:
    case GM_OK:
    case GM_INIT:
      break;
    default:
      handled = 0;
  }
  return log_proc_answer(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}
