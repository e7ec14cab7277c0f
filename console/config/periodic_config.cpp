// What one level of a periodic does: its configuration window (savepack, type,
// base, pool, new tapes, drive pack, flows, retention), its advanced settings, its
// free parameters and the file chooser that fills a command zone.
#include <cstdlib>
#include <cstring>

#include "console/backup_restore/stbkp.h"
#include "console/config/periodic_rules.h"
#include "console/config/periodics.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/anchor.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gspin.h"
#include "guikit/gxzinlist.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "runtime/dspmsg.h"
#include "runtime/hooks.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

// {zone, property, {choice flag}}: rows 0 to 8 the configuration window's, 10 to
// 13 the advanced window's.
const zone_row mainzones[15] = {
    {"perconf_spk", "LSPK", {1}},           {"perconf_type", "LTYPE", {0}},
    {"perconf_base", "L_BASE_NAME", {1}},   {"perconf_pool", "LPOOL", {1}},
    {"perconf_newtape", "LNEW_TP", {1}},    {"perconf_drk", "LDEVPACK", {1}},
    {"perconf_flows", "NB_FLOWS", {1}},     {"perconf_valid_nb", "LVAL_NBU", {0}},
    {"perconf_valid_unit", "LVAL_UNITS", {1}}, {nullptr, nullptr, {0}},
    {"peradv_sys", "SYSCMD", {0}},          {"peradv_before", "CMDBEF", {0}},
    {"peradv_after", "CMDAFT", {0}},        {"peradv_cruise", "CRUISE", {0}},
    {nullptr, nullptr, {0}},
};

// The ranges are half open, so the loops walk rows 0 to 8 and 10 to 13 and stay off rows 9 and 14,
// whose null zone names must not reach strcmp or the zone calls.
static constexpr int CONF_FIRST = 0, CONF_END = 9, ADV_FIRST = 10, ADV_END = 14, CRUISE_ROW = 13;
static constexpr const char *PARAMS = "peradv_param_sel1_lst";
// Marks a record property as a free parameter: a property adv_param_X with the value 5 becomes a
// list row with PROPNAME X and PROPVAL 5, and params_into_record puts the prefix back.
static constexpr const char *PARAM_PREFIX = "adv_param_";

// The zone that opened the file chooser or the date picker.
std::string recipient;

// Null and text without a leading number both give 0, so a "<= 0" test catches letters as well as
// zero and negative numbers. Text after the digits is ignored: "12x" gives 12.
static long number_of(const char *text) { return text ? std::strtol(text, nullptr, 10) : 0; }

// Loads one row's property from the current record into its zone. The zones do not follow the
// record by themselves, so this has to run again for each row after per_set_current installs
// another record.
void per_set_zonecont(int row) {
  const zone_row &z = mainzones[row];
  const char *value = list_text(pcurrentinfo, z.prop);
  if (value && *value) {
    if (set_zonecont(z.zone, value) || !z.flag[0]) return;
    const char *missing = get_err_msg(nullptr, 145, CONSOLE_TABLE);
    set_zonecont(z.zone, missing ? missing : "");
    char line[DSP_MSG_MAX];
    make_dsp_msg(line, 'E', CONSOLE_TABLE, 147, "per_list_one", "%s", media_msg(147).c_str());
    o3ui_addhist(nullptr, nullptr, nullptr, line);
    return;
  }
  // With nothing recorded, a choice zone starts on its first value and the type, row 1, on the
  // first value of its spin. The other zones are cleared, so that no text of the level shown
  // before stays in them.
  if (z.flag[0])
    xzinlist_set_firstval(z.zone);
  else if (row == 1)
    spin_set_firstval(z.zone);
  else
    set_zonecont(z.zone, "");
}

// Works from the type now in the window, not from the recorded one. The base is hidden for TOTAL,
// ARCHIVE or no type, the retention for ARCHIVE alone. This also decides what is saved, because
// write_rows stores an empty text for a hidden zone.
static void set_base_zones_sensitivity() {
  const char *type = get_zonecont("perconf_type");
  const bool archive = type && std::strcmp(type, "ARCHIVE") == 0;
  const bool no_base = !type || !*type || archive || std::strcmp(type, "TOTAL") == 0;
  for (const char *o : {"perconf_base", "perconf_base_lab"}) no_base ? hide(o) : show(o);
  for (const char *o : {"perconf_valid_nb", "perconf_valid_unit", "perconf_valid_lab"}) archive ? hide(o) : show(o);
}

static int row_of(const char *zone) {
  if (!zone) return -1;
  for (int r = CONF_FIRST; r < CONF_END; ++r)
    if (std::strcmp(mainzones[r].zone, zone) == 0) return r;
  return std::strcmp(zone, "peradv_cruise") == 0 ? CRUISE_ROW : -1;
}

static void refuse_number(const char *zone) {
  xspace(media_msg(55).c_str(), "ILLEGAL_NUMVALUE");
  zone_is_notok(zone);
}

static void verify_zone(const char *zone) {
  const int row = row_of(zone);
  const char *text = get_zonecont(zone);
  if (row == 1) {
    set_base_zones_sensitivity();
  } else if (row == 7) {
    // Text turned down by o3_valid_zone_content gets the zone marked without the message box of
    // refuse_number. Text that passes must still be above zero, so "0" is refused here.
    if (!o3_valid_zone_content(text))
      zone_is_notok(zone);
    else if (number_of(text) <= 0)
      refuse_number(zone);
  } else if (row == CRUISE_ROW) {
    // Cruise is optional, so an empty zone is accepted, where an empty retention number is refused
    // above. "0" and "abc" both read as 0 and are refused.
    if (text && *text && number_of(text) <= 0) refuse_number(zone);
  }
}

// ---- free parameters ----

static bool is_param(const plist_prop *p) {
  // At least one character must follow the prefix, or the parameter would have an empty name. A
  // property without a value is passed over because the list row is built from its text.
  return p->name && std::strncmp(p->name, PARAM_PREFIX, std::strlen(PARAM_PREFIX)) == 0 &&
         p->name[std::strlen(PARAM_PREFIX)] && p->value;
}

// Rebuilds the parameter list from the current record. The configuration window calls this too,
// even if the parameter window is not opened, because params_into_record takes the list as the
// full set: rows left from another level would replace this level's parameters.
void peradv_param_fill() {
  plist *params = get_list_struct(PARAMS, 0);
  if (!params) return;
  razlist(params);
  for (plist_prop *p = pcurrentinfo ? pcurrentinfo->props : nullptr; p; p = p->next) {
    if (!is_param(p)) continue;
    const char *name = p->name + std::strlen(PARAM_PREFIX);
    plist_elem *e = xpielem(nullptr, params);
    if (!e) return;
    const std::string line = std::string(name) + "\t" + p->value;
    xmodprop(e, "PROPNAME", name);
    xmodprop(e, "PROPVAL", p->value);
    xmodprop(e, "NAME", line.c_str());
  }
  redraw_sellist_if_open("peradv_param_sel1", nullptr);
}

// Step 3 of the configuration validation: the record's parameters become the list's.
static bool params_into_record() {
  plist *params = get_list_struct(PARAMS, 0);
  if (!params) return true;
  for (plist_prop *p = pcurrentinfo->props; p;) {
    // The next pointer is read before the removal, since xlrmpprop takes p out of the chain being
    // walked.
    plist_prop *next = p->next;
    if (is_param(p)) xlrmpprop(pcurrentinfo, p);
    p = next;
  }
  for (plist_elem *e = params->elems; e; e = e->next) {
    const char *name = elem_text(e, "PROPNAME"), *value = elem_text(e, "PROPVAL");
    if (!name || !value) continue;
    const std::string prop = PARAM_PREFIX + std::string(name);
    // The record's old parameters have been removed by now, so when two rows have the same name
    // the first one sets the value and the later one is skipped.
    if (xlgetprop(pcurrentinfo, prop.c_str())) continue;
    if (!xlmodprop(pcurrentinfo, prop.c_str(), value)) return false;
  }
  return true;
}

namespace per_params {

int add_prop() {
  const char *name = get_zonecont("peradv_param_propname");
  const char *value = get_zonecont("peradv_param_propval");
  if (!name || !*name || !value || !*value) {
    xspace(media_msg(67).c_str(), "MUST_INPUT");
    return 0;
  }
  plist *params = get_list_struct(PARAMS, 0);
  if (!add_adv_param(params, name, value)) return 0;
  sellist_update("peradv_param_sel1", xlefind(params, name, "PROPNAME"));
  return -1;
}

// Changes the list alone and returns 0 when no row is current. The record keeps the parameter
// until params_into_record replaces the whole set.
int remove_from_list() {
  plist *params = get_list_struct(PARAMS, 0);
  plist_elem *cur = sellist_getcurelem("peradv_param_sel1");
  if (!params || !cur) return 0;
  xrmvelem(cur, params);
  sellist_update("peradv_param_sel1", nullptr);
  return -1;
}

// An emptied list still exists, so validating the configuration window with it removes the
// record's free parameters, whereas a missing list leaves them as they are.
int clean_list() {
  gui_razlist(PARAMS);
  sellist_update("peradv_param_sel1", nullptr);
  return -1;
}

}  // namespace per_params

// ---- validations ----

// Rows [first, end): a shown zone with a content differing from the record, or a
// hidden or empty zone, writes the property. -1, or 0 when one cannot be written.
static int write_rows(int first, int end, bool &changed) {
  for (int r = first; r < end; ++r) {
    const zone_row &z = mainzones[r];
    const char *text = get_zonecont(z.zone);
    // Being shown is tested as well as having a text, because a hidden zone can have content:
    // perconf_fill puts the periodic's name in the base zone even for TOTAL, and this test keeps
    // that name out of L_BASE_NAME.
    const bool taken = is_shown(z.zone) && text && *text;
    const char *value = taken ? text : "";
    if (taken) {
      const char *have = list_text(pcurrentinfo, z.prop);
      if (have && std::strcmp(have, value) == 0) continue;
    }
    if (!xlmodprop(pcurrentinfo, z.prop, value)) return 0;
    changed = true;
  }
  return -1;
}

// Zones go into the record first, then the parameters, then the request leaves. While a modify
// request is pending it returns -1 at once, so the record is not altered and no second request is
// posted. A failed write returns 0 before anything is sent.
static int perconf_validate() {
  if (modify_ptsa.req.pending) return -1;
  if (!pcurrentinfo) return 0;
  bool changed = false;
  if (!write_rows(CONF_FIRST, CONF_END, changed) || !params_into_record()) return 0;
  // A new periodic has no stored version to compare with, so percreate runs whatever changed says.
  // An added level goes through per_modify below.
  if (createmode) return percreate();
  if (changed) per_modify("perconf_win", pcurrentinfo);
  return -1;
}

static int peradv_validate() {
  if (modify_ptsa.req.pending) return -1;
  if (!pcurrentinfo) return 0;
  bool changed = false;
  if (!write_rows(ADV_FIRST, ADV_END, changed)) return 0;
  const char *exec = list_text(pcurrentinfo, "EXEC_FAIL");
  const bool on = get_state("peradv_bexec") == 1;
  const bool was_on = exec && std::strcmp(exec, "YES") == 0;
  // A record without EXEC_FAIL gets one whatever the toggle's state. Otherwise a difference
  // decides: with "YES" recorded and the toggle off, was_on is true and on is false, so "NO" is
  // written.
  if (!exec || on != was_on) {
    if (!xlmodprop(pcurrentinfo, "EXEC_FAIL", on ? "YES" : "NO")) return 0;
    changed = true;
  }
  if (changed) per_modify("peradv_win", pcurrentinfo);
  return -1;
}

// ---- configuration window ----

static void perconf_fill() {
  if (!pcurrentinfo) return;
  init_perlev_title("perconf_win", media_msg(225).c_str());
  for (int r = CONF_FIRST; r < CONF_END; ++r) per_set_zonecont(r);
  // Reads the zone, since the loop may just have given it the spin's first value. For types
  // starting with T or A the base is preset to this periodic's name; while it is hidden the name
  // waits there, and a switch to a type with a base uncovers it already filled.
  const char *type = get_zonecont("perconf_type");
  if (type && (*type == 'T' || *type == 'A')) set_zonecont("perconf_base", cur_per_name.c_str());
  set_base_zones_sensitivity();
  peradv_param_fill();
}

// The flows list is built at the first opening and kept for the later ones. The flag is set after
// the build, so an opening that finds no list leaves it false and the next one tries again.
static bool flows_built = false;

// A list message that leaves curlev as it was requests nothing. Asking again would bring a fresh
// record, and its answer would refill the window over edits not yet saved.
static void level_change(const char *sellist, const char *window) {
  const int before = curlev;
  perone_get_selected(sellist);
  if (curlev != before) examine_percurlev(window);
}

static void perconf_done(int kind, tsa *answer) {
  if (kind != PER_K_LIST_ONE) return;
  per_set_current(media_take_list(answer, 2));
  perconf_fill();
}

// Request traffic goes first to per_window_messages, which is given perconf_done for the answers
// and reports in freed the kind of request that ended. The other messages go through the switch,
// where r is -1 for handled and 0 for not handled, and both ways leave through media_return.
int perconf_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     intptr_t lparam) {
  const media_screen &s = per_screen("perconf_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, perconf_done, freed)) {
    // Once a modify request has ended the window is no longer in level creation, so a later
    // GM_ABORT does not call per_cancel_addition.
    if (freed == PER_K_MODIFY) createlvlmode = false;
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT: {
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      // In creation mode the new periodic gets a provisional row in per_list, unless one with its
      // name is already there. The row has no PRID, which is how GM_CLOSE recognises it and takes
      // it out again.
      plist *known = get_list_struct("per_list", 0);
      if (createmode && known && !xlefind(known, cur_per_name.c_str(), "NAME"))
        if (plist_elem *e = xpielem(xlastelm(known), known)) xmodprop(e, "NAME", cur_per_name.c_str());
      if (!flows_built) {
        plist *flows = get_list_struct("perconf_flowslist", 0);
        if (!flows) {
          r = 0;
          break;
        }
        build_flows_list(flows);
        flows_built = true;
        xzinlist_set_firstval("perconf_flows");
      }
      perconf_fill();
      sellist_update("perconf_sel1", sellist_getcurelem("perone_sel1"));
      createlvlmode ? insensitive("perconf_sel1") : sensitive("perconf_sel1");
      (createmode || createlvlmode) ? insensitive("perconf_back") : sensitive("perconf_back");
      for (int row = CONF_FIRST; row < CONF_END; ++row)
        can_modify ? sensitive(mainzones[row].zone) : insensitive(mainzones[row].zone);
      break;
    }
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(s, dest)) per_insensitive_buttons("perconf_", false);
      break;
    case GM_ZONE_VERIFY:
    case GM_SPIN_MODIFIED:
      if (src) verify_zone(getname(src));
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "perconf_sel1")) level_change("perconf_sel1", s.window);
      break;
    case GM_OK:
      if (can_modify) perconf_validate();
      i_close_screen(obj);
      // In creation mode perone_win is open underneath without being shown, so it is closed along
      // with this last creation window.
      if (createmode) close_screen("perone_win");
      break;
    case GM_ABORT:
      i_close_screen(obj);
      if (createmode)
        per_cancel_creation();
      else if (createlvlmode)
        per_cancel_addition();
      break;
    case GM_CLOSE:
      if (createmode) {
        plist *known = get_list_struct("per_list", 0);
        plist_elem *e = known ? xlefind(known, cur_per_name.c_str(), "NAME") : nullptr;
        if (e && !elem_text(e, "PRID")) xrmvelem(e, known);
      }
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// ---- advanced window ----

static void peradv_fill() {
  const std::string title = media_msg(148);
  if (!pcurrentinfo || title.empty()) return;
  init_perlev_title("peradv_win", title.c_str());
  for (int r = ADV_FIRST; r < ADV_END; ++r) per_set_zonecont(r);
  if (const char *exec = list_text(pcurrentinfo, "EXEC_FAIL")) set_state("peradv_bexec", std::strcmp(exec, "YES") == 0 ? 1 : 2);
}

static void peradv_done(int kind, tsa *answer) {
  if (kind != PER_K_LIST_ONE) return;
  per_set_current(media_take_list(answer, 2));
  peradv_fill();
}

static void choose_1file(const char *zone);

int peradv_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  const media_screen &s = per_screen("peradv_win");
  int r = -1;
  int freed = -1;
  if (per_window_messages(s, msg, lparam, peradv_done, freed)) {
    return media_return(s, r, msg, src, dest, wparam, lparam);
  }
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      peradv_fill();
      if (plist_elem *cur = sellist_getcurelem("perone_sel1")) sellist_setcurelem("peradv_sel1", cur);
      for (int row = ADV_FIRST; row < ADV_END; ++row)
        can_modify ? sensitive(mainzones[row].zone) : insensitive(mainzones[row].zone);
      // The chooser buttons are locked together with the zones, because the chooser fills its zone
      // through set_zonecont without looking at can_modify.
      for (const char *o : {"peradv_bsys", "peradv_bbefore", "peradv_bexec", "peradv_bafter"})
        can_modify ? sensitive(o) : insensitive(o);
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      if (media_is_self(s, dest)) per_insensitive_buttons("peradv_", false);
      break;
    case GM_BUTTON: {
      const char *button = reinterpret_cast<const char *>(lparam);
      if (!(wparam & 32) || !button) break;
      if (std::strcmp(button, "peradv_bsys") == 0) choose_1file("peradv_sys");
      else if (std::strcmp(button, "peradv_bbefore") == 0) choose_1file("peradv_before");
      else if (std::strcmp(button, "peradv_bafter") == 0) choose_1file("peradv_after");
      else r = 0;
      break;
    }
    case GM_ZONE_VERIFY:
      if (src) verify_zone(getname(src));
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "peradv_sel1")) level_change("peradv_sel1", s.window);
      break;
    case GM_OK:
      if (can_modify) peradv_validate();
      i_close_screen(obj);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

int peradv_param_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  const media_screen &s = per_screen("peradv_param_win");
  int r = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      peradv_param_fill();
      break;
    case GM_AFTER_INIT:
      if (media_is_self(s, dest)) focus_in_screen(obj);
      break;
    // Both messages just close the window. The list reaches the record later, when the
    // configuration window is validated.
    case GM_OK:
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}

// ---- file chooser ----

static std::string file_anchor(const std::string &dir) {
  char anchor[ANC_TEXT_SIZE];
  if (!make_anc(anchor, global_curhost, "file", nullptr, dir == "/" ? nullptr : dir.c_str())) return {};
  return anchor;
}

// Opens the chooser for one command zone. The zone's name goes into recipient before the window
// opens, because perfile_proc reads it at GM_INIT to find the starting place and at GM_STREE_DONE
// to know which zone to fill.
static void choose_1file(const char *zone) {
  recipient = zone;
  std::string dir, name;
  split_chooser_path(get_zonecont(zone), dir, name);
  if (plist *options = get_list_struct("perfile_list", 0)) {
    xlmodprop(options, "BLOCKDIR", file_anchor("/").c_str());
    xlmodprop(options, "STARTDIR", file_anchor(dir).c_str());
    // The options list outlives the window, so STARTFILE is removed when the zone names no file;
    // otherwise the name set by an earlier opening would remain.
    if (name.empty())
      xlrmvprop(options, "STARTFILE");
    else
      xlmodprop(options, "STARTFILE", name.c_str());
  }
  if (stree_is_invalidate_content("perfile_tree")) {
    stree_invalidate_content("perfile_tree", 0);
    stree_update_dirs("perfile_tree");
  }
  open_screen("perfile_win", nullptr, 1);
}

static bool inside_tree(gui_object *o) {
  for (; o; o = o->parent)
    if (media_from(o, "perfile_tree")) return true;
  return false;
}

int perfile_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  const media_screen &s = per_screen("perfile_win");
  int r = -1;
  switch (msg) {
    case GM_INIT: {
      if (!media_is_self(s, dest)) {
        r = 0;
        break;
      }
      const char *text = recipient.empty() ? nullptr : get_zonecont(recipient.c_str());
      if (text && *text) {
        std::string dir, name;
        split_chooser_path(text, dir, name);
        stree_go_select_one("perfile_tree", file_anchor(dir).c_str(), name.c_str());
      } else {
        stree_go_path("perfile_tree", file_anchor("/").c_str());
      }
      break;
    }
    case GM_STREE_DONE: {
      auto *result = reinterpret_cast<plist_elem *>(lparam);
      // The chosen element holds an anchor, which has to be turned into a path before it goes into
      // the zone. If there is no anchor or it cannot be converted, the zone keeps its text and the
      // window still closes.
      if (const char *full = elem_text(result, "FULL_FILE_NAME")) {
        char path[ANC_TEXT_SIZE];
        if (anc_to_path(full, path) && !recipient.empty()) set_zonecont(recipient.c_str(), path);
      }
      i_close_screen(obj);
      break;
    }
    case GM_OK:
    case GM_ABORT:
      // A message aimed outside the tree does not close the window here: it is passed to the tree
      // as GM_ABORT, for GM_OK as well. One aimed at the tree or at something below it closes the
      // window.
      if (inside_tree(dest))
        i_close_screen(obj);
      else
        send_msg(GM_ABORT, obj, name_to_object("perfile_tree", 0), wparam & 0xffff, 0);
      break;
    case GM_REFRESH:
      stree_update("perfile_tree");
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(s, r, msg, src, dest, wparam, lparam);
}
