// The general information window of a periodic (owner, active state, e-mail
// report) and its levels window, which adds a level and removes the last one.
#include <cstdlib>
#include <cstring>

#include "console/config/periodics.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/plist.h"

namespace {

constexpr int ON = 1, OFF = 2;
// These are hidden while the e-mail toggle is off. Hiding leaves their states alone, so they come
// back as they were when the toggle is turned on again.
constexpr const char *EMAIL_OBJECTS[] = {"perinfo_verbosity", "perinfo_mail_low", "perinfo_mail_high", "perinfo_send",
                                         "perinfo_always",    "perinfo_partnok",  "perinfo_nok"};
constexpr const char *INFO_CONTROLS[] = {"perinfo_bstatus",   "perinfo_zowner", "perinfo_bemail",
                                         "perinfo_mail_low",  "perinfo_mail_high", "perinfo_always",
                                         "perinfo_partnok",   "perinfo_nok"};

void email_objects(bool shown) {
  for (const char *o : EMAIL_OBJECTS) shown ? show(o) : hide(o);
}

bool is_on(const char *toggle) { return get_state(toggle) == ON; }
void set_on(const char *toggle, bool on) { set_state(toggle, on ? ON : OFF); }

long number_of(const char *text) { return text ? std::strtol(text, nullptr, 10) : 0; }

// Loads the record into the controls. DO_EMAIL, BKP_ACTIVE and OWNER are applied just when
// present, so a record without one of them leaves that control as it stands. The e-mail choices
// are then loaded according to the toggle, not the property, so they follow what the window shows.
void perinfo_general_info(plist *record) {
  if (const char *email = list_text(record, "DO_EMAIL")) set_on("perinfo_bemail", number_of(email) != 0);
  if (is_on("perinfo_bemail")) {
    email_objects(true);
    const bool high = number_of(list_text(record, "EMAIL_VERBO")) != 0;
    set_on("perinfo_mail_high", high);
    set_on("perinfo_mail_low", !high);
    // 1 selects perinfo_partnok and 2 selects perinfo_nok. Any other number, and an absent
    // property, which reads as 0, selects perinfo_always, so one of the three is chosen in each
    // case.
    const long send = number_of(list_text(record, "EMAIL_SEND"));
    set_on("perinfo_partnok", send == 1);
    set_on("perinfo_nok", send == 2);
    set_on("perinfo_always", send != 1 && send != 2);
  } else {
    email_objects(false);
  }
  if (const char *active = list_text(record, "BKP_ACTIVE")) set_on("perinfo_bstatus", std::strcmp(active, "ACTIVE") == 0);
  // Presence is tested apart from the text: an OWNER without text clears the zone, while a record
  // with no OWNER leaves it alone.
  if (xlgetprop(record, "OWNER")) {
    const char *owner = list_text(record, "OWNER");
    set_zonecont("perinfo_zowner", owner ? owner : "");
  }
  if (const char *nb = list_text(record, "NB_LEVEL")) {
    set_zonecont("perinfo_nblevel", media_msg(133, nb).c_str());
    show("perinfo_nblevel");
  } else {
    hide("perinfo_nblevel");
  }
}

int init_perinfo() {
  if (cur_per_name.empty() || cur_per_id.empty()) return 0;
  const std::string title = media_msg(134, cur_per_name.c_str());
  if (title.empty()) return 0;
  set_screen_title("perinfo_win", title.c_str());
  if (list_one_ptsa.req.pending) return -1;
  // Level 0: the general information.
  const int level = curlev;
  // examine_percurlev takes its level from the global curlev, so it is set to 0 for the call and
  // put back right after. The levels window uses the same variable for its selected level.
  curlev = 0;
  const int r = examine_percurlev("perinfo_win");
  curlev = level;
  return r;
}

// Writes value when the record's differs (an absent one always does).
int write_if_different(plist *record, const char *prop, const char *value, bool &changed) {
  const char *have = list_text(record, prop);
  if (have && std::strcmp(have, value) == 0) return -1;
  if (!xlmodprop(record, prop, value)) return 0;
  changed = true;
  return -1;
}

// Copies the controls into the record where they differ and sends the record if something changed
// or force is set. It returns -1 without touching the record while a modify request is pending,
// and 0 when there is no record or a write fails.
int perinfo_validate(bool force) {
  if (modify_ptsa.req.pending) return -1;
  if (!pcurrentinfo) return 0;
  bool changed = false;
  const char *owner = get_zonecont("perinfo_zowner");
  const bool email = is_on("perinfo_bemail");
  if (!write_if_different(pcurrentinfo, "OWNER", owner ? owner : "", changed) ||
      !write_if_different(pcurrentinfo, "DO_EMAIL", email ? "1" : "0", changed))
    return 0;
  // With e-mail off, EMAIL_VERBO and EMAIL_SEND are not rewritten, so the record keeps the earlier
  // choices.
  if (email) {
    // The reverse of the reading in perinfo_general_info: always gives "0", partnok "1", and what
    // remains is taken as nok, "2".
    const char *send = is_on("perinfo_always") ? "0" : is_on("perinfo_partnok") ? "1" : "2";
    if (!write_if_different(pcurrentinfo, "EMAIL_VERBO", is_on("perinfo_mail_low") ? "0" : "1", changed) ||
        !write_if_different(pcurrentinfo, "EMAIL_SEND", send, changed))
      return 0;
  }
  if (!write_if_different(pcurrentinfo, "BKP_ACTIVE", is_on("perinfo_bstatus") ? "ACTIVE" : "INACTIVE", changed))
    return 0;
  if (changed || force) per_modify("perinfo_win", pcurrentinfo);
  return -1;
}

// The list zone gets a copy of its own, not the list that came with the message. pusrlist is
// fetched again by name after the content is set, so that it follows the list now in place. An
// empty result brings up a message box.
void perinfo_users(plist *users) {
  plist *copy = newlist();
  if (!copy) return;
  if (users) o3ui_copy_list(users, copy);
  set_listcont("perone_usrlist", copy);
  pusrlist = get_list_struct("perone_usrlist", 0);
  if (!pusrlist || !pusrlist->elems) xspace(media_msg(56).c_str(), "ERR_NOSPK");
}

void perinfo_done(int kind, tsa *answer) {
  if (kind == PER_K_LIST_ONE) {
    per_set_current(media_take_list(answer, 2));
    if (pcurrentinfo) perinfo_general_info(pcurrentinfo);
  } else if (kind == PER_K_MODIFY) {
    ask_sch_refresh("perinfo_win");
  }
}

void perone_done(int kind, tsa *) {
  if (kind == PER_K_REMOVE_LEVEL) {
    // perdellevel accepts the last level only, so once it is gone the new last level is one lower.
    // With three levels, removing level 3 makes curlev 2, and the answer to the request below
    // brings the new NB_LEVEL for maxlev.
    --curlev;
    examine_percurlev("perone_win");
  }
}

// The record must be made current first, since the number of levels is read from it. An absent
// NB_LEVEL counts as 0, which turns off perone_sel2 and the removal controls and empties the level
// list.
void perone_list_one(tsa *answer) {
  per_set_current(media_take_list(answer, 2));
  const char *nb = list_text(pcurrentinfo, "NB_LEVEL");
  maxlev = nb ? std::atoi(nb) : 0;
  perone_menu_set_lvl(maxlev);
}

void perone_done_any(int kind, tsa *answer) {
  if (kind == PER_K_LIST_ONE)
    perone_list_one(answer);
  else
    perone_done(kind, answer);
}

}  // namespace

int perinfo_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  const media_screen &s = per_screen("perinfo_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, perinfo_done, freed)) {
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      sellist_update("perinfo_sel1", sellist_getcurelem("perall_sel1"));
      if (!init_perinfo()) {
        i_close_screen(obj);
        break;
      }
      for (const char *o : INFO_CONTROLS) can_modify ? sensitive(o) : insensitive(o);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(s, dest)) {
        per_insensitive_buttons("perinfo_", true);
        // Asks for the user list, which arrives later as a master message with wparam 17 and goes
        // to perinfo_users.
        upost_msg(GM_GET_MASTER, "perinfo_win", "buffer_usr", 0, 0);
      }
      break;
    case GM_STATE_MODIFIED:
      if (lparam && std::strcmp(reinterpret_cast<const char *>(lparam), "perinfo_bemail") == 0) {
        if (is_on("perinfo_bemail")) {
          email_objects(true);
          // Each choice family needs one toggle on before it is shown. With none on,
          // perinfo_validate would store "1" for EMAIL_VERBO and "2" for EMAIL_SEND, values nobody
          // had picked. Existing choices are left alone.
          if (!is_on("perinfo_mail_high")) set_on("perinfo_mail_low", true);
          if (!is_on("perinfo_partnok") && !is_on("perinfo_nok")) set_on("perinfo_always", true);
        } else {
          email_objects(false);
        }
      } else {
        r = 0;
      }
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "perinfo_sel1")) {
        // The selection is taken over first, because init_perinfo works from the current
        // periodic's name and id.
        perall_get_selected("perinfo_sel1");
        if (!init_perinfo()) i_close_screen(obj);
      } else {
        r = 0;
      }
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      if (can_modify) perinfo_validate(false);
      check_reinit();
      i_close_screen(obj);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 17) perinfo_users(reinterpret_cast<plist *>(lparam));
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// Fits the controls and the level list to n levels. Adding is possible up to n = 2, so a periodic
// reaches three levels at most through these controls; removing needs n above 1, so the first
// level stays, and the PER_REMOVE_LEVEL transaction must be allowed.
void perone_menu_set_lvl(int n) {
  const bool may_add = can_modify && n <= 2;
  for (const char *o : {"perone_item1", "perone_create"}) may_add ? sensitive(o) : insensitive(o);
  const bool may_remove = n > 1 && gui_validate_transaction("PER_REMOVE_LEVEL", 0);
  for (const char *o : {"perone_item2", "perone_delete"}) may_remove ? sensitive(o) : insensitive(o);
  n > 0 ? sensitive("perone_sel2") : insensitive("perone_sel2");
  plist *levels = get_list_struct("perone_sel1_lst", 0);
  if (!levels) return;
  const int count = xnbrnodes(levels);
  if (count < n) {
    plist_elem *last = xlastelm(levels);
    // Appends the missing rows in order, each after the one before it. With one row and n = 3, k
    // runs over 2 and 3. Existing rows are kept, and the other branch cuts surplus rows from the
    // end.
    for (int k = count + 1; k <= n; ++k) {
      const std::string name = media_msg(135, k);
      if (name.empty()) break;
      plist_elem *e = xpielem(last, levels);
      if (!e) break;
      last = e;
      xmodprop(e, "LVL", std::to_string(k).c_str());
      xmodprop(e, "NAME", name.c_str());
    }
  } else {
    while (xnbrnodes(levels) > n) xrmvelem(xlastelm(levels), levels);
  }
  sellist_update("perone_sel1", xlefind(levels, std::to_string(curlev).c_str(), "LVL"));
}

// Starts a new last level: with maxlev 2 the record gets "3" for both LEVEL and NB_LEVEL. Nothing
// is sent here; the record is filled by the recurrence and configuration windows that follow.
int peraddlevel() {
  ++maxlev;
  curlev = maxlev;
  plist *record = newlist();
  if (!record) return 0;
  const std::string level = std::to_string(curlev);
  bool ok = xlmodprop(record, "PRID", cur_per_id.c_str()) && xlmodprop(record, "NAME", cur_per_name.c_str()) &&
            xlmodprop(record, "LEVEL", level.c_str()) && xlmodprop(record, "NB_LEVEL", level.c_str());
  // RAN_TODAY and LAST_DAY are carried over from the level shown before. This has to happen ahead
  // of per_set_current, which makes the new record the current one.
  if (ok && xlgetprop(pcurrentinfo, "RAN_TODAY")) {
    const char *ran = list_text(pcurrentinfo, "RAN_TODAY");
    ok = xlmodprop(record, "RAN_TODAY", ran ? ran : "");
    if (ok)
      if (const char *last = list_text(pcurrentinfo, "LAST_DAY")) ok = xlmodprop(record, "LAST_DAY", last);
  }
  if (!ok) {
    freelist(record);
    return 0;
  }
  per_set_current(record);
  perone_menu_set_lvl(curlev);
  // Set before the recurrence window opens, because that window reads it at GM_INIT to choose
  // between its next and OK buttons.
  createlvlmode = true;
  open_screen("perper_win", nullptr, 1);
  return -1;
}

// Asks for the removal of the current level, which must be the last, so the numbering keeps no
// gap. The level stays in the window until the answer arrives and perone_done lowers curlev. A
// request that cannot be filled is discarded, not posted.
int perdellevel() {
  if (curlev != maxlev) {
    xspace(media_msg(59).c_str(), "MAX_LEVATTAINED");
    return 0;
  }
  if (remove_level_ptsa.req.pending) return -1;
  tsa *req = media_new_request(per_screen("perone_win"), 60, remove_level_ptsa, 2);
  if (!req) return 0;
  if (!media_arg_text(req, 0, cur_per_id.c_str()) || !media_arg_int(req, 1, curlev)) {
    media_discard(req);
    return 0;
  }
  media_post(per_screen("perone_win"), remove_level_ptsa, req);
  cur_per_changed = true;
  return -1;
}

int perone_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  const media_screen &s = per_screen("perone_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, perone_done_any, freed)) {
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      if (cur_per_name.empty())
        set_screen_title(s.window, media_msg(137).c_str());
      else
        set_screen_title(s.window, media_msg(136, cur_per_name.c_str()).c_str());
      // A new periodic has no stored level to ask for, so level 1 is set up locally and this
      // window stays unshown. GM_AFTER_INIT then opens the recurrence window, the first creation
      // step.
      if (createmode) {
        maxlev = curlev = 1;
        perone_menu_set_lvl(1);
        dont_show_now(obj);
      } else if (!examine_percurlev(s.window)) {
        i_close_screen(obj);
      }
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(s, dest)) {
        for (const char *cache : {"buffer_savepack", "buffer_pool", "buffer_drvpk"})
          upost_msg(GM_GET_MASTER, s.window, cache, 0, 0);
        if (createmode) open_screen("perper_win", nullptr, 1);
      }
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      if (media_from(src, "perone_sel1")) open_screen("perper_win", nullptr, 1);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "perone_sel1")) {
        const int before = curlev;
        perone_get_selected("perone_sel1");
        // perone_menu_set_lvl updates this same list, so the level is requested only when curlev
        // really changed; otherwise an answer could lead to another request for the same level.
        if (curlev != before) examine_percurlev(s.window);
      }
      break;
    case GM_SELLIST_DELETE:
      // The right is checked again because this message comes from the list, not from the controls
      // that perone_menu_set_lvl turns off.
      if (gui_validate_transaction("PER_REMOVE_LEVEL", 0)) perdellevel();
      break;
    case GM_REFRESH:
      examine_percurlev(s.window);
      break;
    case GM_OK:
    case GM_ABORT:
      check_reinit();
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 4 || wparam == 3 || wparam == 6) per_choice_list(wparam, reinterpret_cast<plist *>(lparam));
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}
