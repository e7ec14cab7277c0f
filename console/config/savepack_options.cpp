// The savepack options windows: they edit the list-level properties of the current
// savepack in place and save it whole through the savepack module's edit cycle.
#include "console/config/savepack_options.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "console/backup_restore/filter.h"
#include "console/config/savepack_elements.h"
#include "console/config/savepacks.h"
#include "console/framework/console_msgs.h"
#include "console/media/media_screen.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "runtime/plist.h"

using namespace spk;

// Two windows share one table-driven path between zones and the list properties of pcurrentinfo.
// On opening, the init functions fill the zones from the tables, and a missing savepack closes the
// window instead. Choosing another savepack in a window's own list starts a load through
// examine_spk, and its answer ends in spk_refresh_sel2, which runs the same init function again.
// OK walks the tables the other way, storing zone texts as properties before spk_save_change sends
// the list. Abort closes without storing, so the loaded savepack keeps its values.
static constexpr int LOG_MODULE = 1431;
static constexpr media_screen OPT_SCREEN{"spkopt_win", LOG_MODULE, nullptr, nullptr, nullptr,
                                         SD_NO_WAIT_POINTER | SD_NO_BELL | SD_ANY_ANSWER};
static constexpr media_screen ADV_SCREEN{"spkadvopt_win", LOG_MODULE, nullptr, nullptr, nullptr,
                                         OPT_SCREEN.departures};

// At the savepack level the shown value of an absent property is stored as it is
// shown; only the retries keep their absence through "DEFAULT".
const spk_option spkopt_zones[3] = {
    {"spkopt_xzcomp", "s_cpres", "ANY_COMPRESS", false},
    {"spkopt_xzcryp", "s_cryp", "NO_CRYPT", false},
    {"spkopt_zl1", "COMMENT", "", false},
};
const spk_command_option spkopt_commands[2] = {
    {"spkopt_zl2", "spkopt_cb1", "CMD_BEFORE", "DO_CMD_BEFORE"},
    {"spkopt_zl3", "spkopt_cb2", "CMD_AFTER", "DO_CMD_AFTER"},
};
const spk_option spkadvopt_zones[9] = {
    {"spkadvopt_xzretry", "MAX_RETRY", "DEFAULT", true}, {"spkadvopt_xzsymb", "s_folln", "0", false},
    {"spkadvopt_xzfolfs", "FOLLOWFS", "1", false},       {"spkadvopt_xzfs", "s_allowedfs", "NORMAL_FS", false},
    {"spkadvopt_xzatime", "u_ratim", "0", false},        {"spkadvopt_xzposixacl", "u_posixacl", "0", false},
    {"spkadvopt_zlfind", "s_fltr", "", false},           {"spkadvopt_zlireg", "s_rexi", "", false},
    {"spkadvopt_zlereg", "s_rexe", "", false},
};

// The fallback is display only: reading an absent property adds nothing to the savepack, and it is
// OK that may write the shown text.
const char *spk_option_shown(plist *savepack, const spk_option &option) {
  const char *value = list_text(savepack, option.prop);
  return value ? value : option.absent;
}

static void store(plist *savepack, const spk_option &option, const char *text) {
  // With MAX_RETRY absent, the zone shows "DEFAULT"; OK passes that text back, default_removes is
  // true, and the property stays absent. For s_folln the shown "0" has default_removes false, so
  // OK writes "0".
  const bool absent = !text || !*text || (option.default_removes && std::strcmp(text, "DEFAULT") == 0);
  if (absent)
    xlrmvprop(savepack, option.prop);
  else
    xlmodprop(savepack, option.prop, text);
}

void spkopt_store(plist *savepack, const char *(*zone)(const char *), int (*box)(const char *)) {
  if (!savepack) return;
  // The run flag never outlives its command.
  for (const spk_command_option &c : spkopt_commands) {
    const char *command = zone(c.zone);
    const bool have = command && *command;
    if (have)
      xlmodprop(savepack, c.command, command);
    else
      xlrmvprop(savepack, c.command);
    // The box counts only beside a command: text with state 1 writes both properties, text with
    // state 2 writes the command and drops the run flag, and an empty zone drops both whatever the
    // box says.
    if (have && box(c.box) == 1)
      xlmodprop(savepack, c.run, "OUI");
    else
      xlrmvprop(savepack, c.run);
  }
  for (const spk_option &o : spkopt_zones) store(savepack, o, zone(o.zone));
}

void spkadvopt_store(plist *savepack, const char *(*zone)(const char *)) {
  if (!savepack) return;
  for (const spk_option &o : spkadvopt_zones) store(savepack, o, zone(o.zone));
}

// ---- set-up ----

static void set_title(const char *window, int with_name, int without) {
  const std::string title = curspkname[0] ? media_msg(with_name, curspkname) : media_msg(without);
  set_screen_title(window, title.c_str());
}

// Zones stay readable without the right to modify. sk_modify is set when the savepack list window
// opens, and do_save_spk tests it again before sending.
static void sensitive_by_right(const char *name) {
  if (sk_modify)
    sensitive(name);
  else
    insensitive(name);
}

// Runs when the window opens and again after each load that this window asked for, so it has to
// set every zone and box, or values of the previous savepack would stay on show.
int spkopt_init() {
  if (!pcurrentinfo) return 0;
  set_title(OPT_SCREEN.window, 72, 73);
  for (const spk_command_option &c : spkopt_commands) {
    const char *command = list_text(pcurrentinfo, c.command);
    set_zonecont(c.zone, command ? command : "");
    // Presence alone ticks the box, whatever the value is; this is why spkopt_store removes the
    // flag rather than writing a negative value.
    set_state(c.box, xlgetprop(pcurrentinfo, c.run) ? 1 : 2);
  }
  for (const spk_option &o : spkopt_zones) set_zonecont(o.zone, spk_option_shown(pcurrentinfo, o));
  for (const spk_option &o : spkopt_zones) sensitive_by_right(o.zone);
  for (const spk_command_option &c : spkopt_commands) {
    sensitive_by_right(c.zone);
    sensitive_by_right(c.box);
  }
  return -1;
}

int spkadvopt_init() {
  if (!pcurrentinfo) return 0;
  set_title(ADV_SCREEN.window, 126, 127);
  for (const spk_option &o : spkadvopt_zones) {
    set_zonecont(o.zone, spk_option_shown(pcurrentinfo, o));
    sensitive_by_right(o.zone);
  }
  return -1;
}

// ---- saving ----

int do_spkopt_done() {
  // Storing comes first because do_save_spk sends a copy of pcurrentinfo as it stands at that
  // moment. While an earlier save is pending nothing is sent, and the change waits in
  // pcurrentinfo.
  spkopt_store(pcurrentinfo, get_zonecont, get_state);
  return spk_save_change();
}

int do_spkadvopt_done() {
  spkadvopt_store(pcurrentinfo, get_zonecont);
  return spk_save_change();
}

// ---- the windows ----

// What the two windows share; -1 handled, 0 not handled (GM_OK goes on to the
// class procedure once the window is closed).
static int common(const media_screen &s, const char *prefix, int (*init)(), int (*done)(), gui_object *obj, int msg,
                  gui_object *src, gui_object *dest) {
  // The prefix must match an entry of REFILLS in the savepack module, since that match is how the
  // loaded savepack gets back to this window's init function.
  const std::string own_list = std::string(prefix) + "sel1";
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(s, dest)) return 0;
      // The window's own list starts on the savepack that is current in "spk_sel1".
      spk_sellist_update(own_list.c_str());
      return -1;
    case GM_AFTER_INIT:
      if (!media_is_self(s, dest)) return 0;
      // The init functions answer 0 when no savepack is loaded; the window then closes, but the
      // message still counts as handled.
      if (!init()) {
        i_close_screen(obj);
        return -1;
      }
      spk_insensitive_buttons(prefix);
      focus_in_screen(obj);
      return -1;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // Only the window's own savepack list may trigger a load; motion in another list is left
      // unhandled.
      if (!media_from(src, own_list.c_str())) return 0;
      // What the zones held for the previous savepack is dropped.
      examine_spk(prefix);
      return -1;
    case GM_OK:
    case GM_GETZONES_DONE:
      // The zones are read before the window that holds them is closed.
      done();
      i_close_screen(obj);
      return 0;
    case GM_ABORT:
      i_close_screen(obj);
      return -1;
    case GM_CLOSE:
      return -1;
    default:
      return 0;
  }
}

int spkopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam) {
  int r;
  switch (msg) {
    // The result of the check is not used here, because spk_verify_command itself shows the
    // message and marks the zone as refused. Zones other than the two command zones pass
    // unchecked.
    case GM_ZONE_VERIFY:
      for (const spk_command_option &c : spkopt_commands)
        if (media_from(src, c.zone)) spk_verify_command(c.zone);
      r = -1;
      break;
    // Handled without any action, so a changed master list neither closes this window nor touches
    // what is typed in it; the advanced window closes instead.
    case GM_MASTER_HAS_CHANGED:
      r = -1;
      break;
    default:
      r = common(OPT_SCREEN, "spkopt_", spkopt_init, do_spkopt_done, obj, msg, src, dest);
  }
  return media_return(OPT_SCREEN, r, msg, src, dest, wparam, lparam);
}

int spkadvopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam) {
  int r = -1;
  switch (msg) {
    case GM_BUTTON: {
      // For this message lparam carries the button's name. The two known buttons open the filter
      // wizard on the zone of their expression, and any other press is answered 0 as not handled.
      const char *button = reinterpret_cast<const char *>(lparam);
      if (!(wparam & 32) || !button)
        r = 0;
      else if (std::strcmp(button, "spkadvopt_bincl") == 0)
        filter_wizard("spkadvopt_zlireg");
      else if (std::strcmp(button, "spkadvopt_bexcl") == 0)
        filter_wizard("spkadvopt_zlereg");
      else
        r = 0;
      break;
    }
    // Closes without calling the done function, so texts typed but not confirmed are not stored.
    case GM_MASTER_HAS_CHANGED:
      i_close_screen(obj);
      break;
    default:
      r = common(ADV_SCREEN, "spkadvopt_", spkadvopt_init, do_spkadvopt_done, obj, msg, src, dest);
  }
  return media_return(ADV_SCREEN, r, msg, src, dest, wparam, lparam);
}
