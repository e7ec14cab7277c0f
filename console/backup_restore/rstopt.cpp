// The restore options window rstopt_win (the bitmask s_rstcr), the redirection
// window rstredir_win and the redirection checks of the start-restore screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/console_msgs.h"
#include "guikit/gask_dial.h"
#include "guikit/gfocus.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"

static constexpr int LOG_MODULE = 1433;
static constexpr const char *OPTIONS = "$strst_optlist";
static constexpr const char *PATHS = "$strst_list";

// The mask being edited. GM_INIT of the options window loads it from the options list, each button
// changes it, and only OK writes it back, so an abort leaves the stored value as it was.
std::int32_t rstprop = 0;
// The chosen pair, source then destination. It is set by OK in the redirection window, unchecked,
// or by confirm_redirection after its checks.
std::string s_redir_src, s_redir_dst;
// Which drop-down a picked path goes to in update_redir: 1 for the source, 2 for the destination.
// With another value update_redir does nothing and returns 0.
int s_launched_nav = 0;

// ---- options ----

// A button's bit; `clears` the bit of the other of its pair; `inverted` when the
// bit is set while the button is off; `only_on` for the level buttons, which act
// only when turned on (`sets` says whether they set or clear their bit).
struct option_button {
  const char *name;
  std::int32_t bit, clears;
  bool inverted, only_on, sets;
};
// The user and type buttons come in pairs that clear each other's bit. The two level buttons share
// bit 0x0800 instead: level 2 sets it and level 1 clears it.
static constexpr option_button BUTTONS[] = {
    {"rstopt_btime", 0x0001, 0, false, false, true},      {"rstopt_bperm", 0x0002, 0, false, false, true},
    {"rstopt_buser2", 0x0004, 0x0008, false, false, true}, {"rstopt_buser1", 0x0008, 0x0004, false, false, true},
    {"rstopt_bchktime", 0x0010, 0, true, false, true},     {"rstopt_btype1", 0x0100, 0x0200, false, false, true},
    {"rstopt_btype2", 0x0200, 0x0100, false, false, true}, {"rstopt_bexist", 0x0400, 0, false, false, true},
    {"rstopt_bveriflvl2", 0x0800, 0, false, true, true},   {"rstopt_bveriflvl1", 0x0800, 0, false, true, false},
    {"rstopt_bposixacl", 0x1000, 0, false, false, true},
};

// Works on the value passed in and returns the new one; rstprop is not touched. With prop 0x0100,
// turning rstopt_btype2 on gives 0x0300 and then, once its partner's bit is cleared, 0x0200. A
// null or unknown button returns prop unchanged.
std::int32_t rstopt_apply(std::int32_t prop, const char *button, int state) {
  const bool on = state == 1;
  for (const option_button &b : BUTTONS) {
    if (!button || std::strcmp(button, b.name) != 0) continue;
    // Turning a level off changes nothing, since the shared bit belongs to the level last turned
    // on.
    if (b.only_on) return on ? (b.sets ? prop | b.bit : prop & ~b.bit) : prop;
    const bool set = b.inverted ? !on : on;
    prop = set ? prop | b.bit : prop & ~b.bit;
    // Only turning on clears the partner. Turning a button off leaves the partner's bit alone, so
    // both bits of a pair can be clear.
    if (on && b.clears) prop &= ~b.clears;
    return prop;
  }
  return prop;
}

// The reverse of rstopt_apply, which also settles masks with both bits of a pair set: user1 wins
// over user2 and type1 over type2. For 0x010C, user1, type1 and chktime are on, user2 is off and
// the levels stay hidden. Chktime is on because its bit 0x0010 is clear.
rstopt_view rstopt_view_of(std::int32_t p) {
  rstopt_view v{};
  v.btime = p & 0x0001;
  v.bperm = p & 0x0002;
  v.bexist = p & 0x0400;
  v.bposixacl = p & 0x1000;
  v.bchktime = !(p & 0x0010);
  v.buser1 = p & 0x0008;
  v.buser2 = !v.buser1 && (p & 0x0004);
  if (p & 0x0100) {
    v.btype1 = true;
  } else if (p & RST_VERIFY) {
    v.btype2 = v.levels_shown = true;
    v.bveriflvl2 = p & RST_VERIFY_LEVEL1;
    v.bveriflvl1 = !v.bveriflvl2;
  }
  return v;
}

// Reading can also write: when the list has no s_rstcr yet, the default is stored there in
// decimal, so that later readers find the same value. Without a list the result is 0 and nothing
// is stored.
std::int32_t rstopt_stored() {
  plist *options = get_list_struct(OPTIONS, 0);
  if (!options) return 0;
  if (const char *v = list_prop(options, "s_rstcr")) return static_cast<std::int32_t>(std::strtol(v, nullptr, 10));
  char text[16];
  std::snprintf(text, sizeof text, "%d", RST_DEFAULT_OPTIONS);
  xlmodprop(options, "s_rstcr", text);
  return RST_DEFAULT_OPTIONS;
}

static void show_levels(bool shown) {
  for (const char *b : {"rstopt_bveriflvl1", "rstopt_bveriflvl2"}) shown ? show(b) : hide(b);
}

static void show_options(std::int32_t prop) {
  const rstopt_view v = rstopt_view_of(prop);
  const struct {
    const char *name;
    bool on;
  } states[] = {{"rstopt_btime", v.btime},         {"rstopt_bperm", v.bperm},         {"rstopt_buser1", v.buser1},
                {"rstopt_buser2", v.buser2},       {"rstopt_bchktime", v.bchktime},   {"rstopt_btype1", v.btype1},
                {"rstopt_btype2", v.btype2},       {"rstopt_bexist", v.bexist},       {"rstopt_bposixacl", v.bposixacl},
                {"rstopt_bveriflvl1", v.bveriflvl1}, {"rstopt_bveriflvl2", v.bveriflvl2}};
  // State 1 is on and 2 is off. Each button of BUTTONS needs its row in the table above, or it
  // would keep whatever state it had before; a new option goes into BUTTONS, rstopt_view_of and
  // this table.
  for (const auto &s : states) set_state(s.name, s.on ? 1 : 2);
  show_levels(v.levels_shown);
}

// A button turned on: the other of its pair goes off on the screen; the verification
// type shows its levels, the other type hides them.
static void option_changed(const char *button, int state) {
  OKU_LOG(30, LOG_MODULE, 50, "Enterring rstprop: %d", rstprop);
  // The mask changes first, because the level picked further down is read from the new rstprop.
  rstprop = rstopt_apply(rstprop, button, state);
  if (state == 1) {
    const std::string_view b = button ? button : "";
    const struct {
      const char *button, *other;
    } pairs[] = {{"rstopt_buser1", "rstopt_buser2"},         {"rstopt_buser2", "rstopt_buser1"},
                 {"rstopt_btype1", "rstopt_btype2"},         {"rstopt_btype2", "rstopt_btype1"},
                 {"rstopt_bveriflvl1", "rstopt_bveriflvl2"}, {"rstopt_bveriflvl2", "rstopt_bveriflvl1"}};
    for (const auto &p : pairs)
      if (b == p.button) set_state(p.other, 2);
    if (b == "rstopt_btype1") show_levels(false);
    if (b == "rstopt_btype2") {
      // show_options leaves both levels off when the type is not verification, so one has to be
      // turned on before they are shown. The type buttons clear only each other's bits, so a level
      // picked earlier comes back after switching type and returning.
      set_state((rstprop & RST_VERIFY_LEVEL1) ? "rstopt_bveriflvl2" : "rstopt_bveriflvl1", 1);
      show_levels(true);
    }
  }
  OKU_LOG(30, LOG_MODULE, 51, "End: rstprop: %d", rstprop);
}

int rstopt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!self) break;
      // Each opening starts again from the stored value, which drops changes left in rstprop by an
      // aborted one.
      rstprop = rstopt_stored();
      OKU_LOG(30, LOG_MODULE, 52, "GM_INIT: rstprops = %ds", rstprop);
      show_options(rstprop);
      break;
    case GM_STATE_MODIFIED:
      option_changed(src ? src->name : nullptr, wparam);
      break;
    case GM_OK:
    case GM_GETZONES_DONE: {
      plist *options = get_list_struct(OPTIONS, 0);
      if (!options) {
        // Without the options list there is nowhere to store the mask, so the message is reported
        // as not handled and the window is not closed here.
        handled = 0;
        break;
      }
      char text[16];
      std::snprintf(text, sizeof text, "%d", rstprop);
      xlmodprop(options, "s_rstcr", text);
      i_close_screen(obj);
      break;
    }
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      if (self) focus_in_screen(obj);
      break;
    case GM_CREATE:
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

// ---- redirection ----

redir_verdict redir_check(plist *paths, const char *src, const char *dst) {
  // Passes only when both paths are given or neither is. The properties s_trcsrc and s_trcdest are
  // updated as the checks go, not at the end: verdict 42, for example, returns with the new source
  // already stored and the destination property as it was.
  const bool has_src = src && *src, has_dst = dst && *dst;
  if (!has_src) {
    xlrmvprop(paths, "s_trcsrc");
  } else if (!rst_path_acceptable(src)) {
    return {40, "R_TRCODSRC_ERROR", "strst_zr1", false};
  } else {
    xlmodprop(paths, "s_trcsrc", src);
  }
  if (has_dst) {
    if (!has_src) return {41, "R_TRCODSRC_ERROR", "strst_zr1", false};
    if (!rst_path_acceptable(dst)) return {42, "R_TRCODDEST_ERROR", "strst_zr2", false};
    xlmodprop(paths, "s_trcdest", dst);
  } else {
    xlrmvprop(paths, "s_trcdest");
    if (has_src) return {43, "R_TRCODDEST_ERROR", "strst_zr2", false};
  }
  // With no source nothing is redirected, so there is no list to compare with and no question to
  // ask.
  if (!has_src) return {0, nullptr, nullptr, false};
  // A plain, case-sensitive prefix comparison: the source /home matches a path /home/a, and one
  // match is enough. If no path starts with the source, or the list is empty, the last return
  // raises ask44 with message 0, which is a question and not a refusal.
  const size_t n = std::strlen(src);
  for (plist_elem *e = paths ? paths->elems : nullptr; e && !plist_is_end_marker(e); e = e->next)
    if (const char *name = elem_prop(e, "FULLNAME"); name && std::strncmp(name, src, n) == 0)
      return {0, nullptr, nullptr, false};
  return {0, nullptr, nullptr, true};
}

// Returns -1 when the pair is accepted and 0 when it is refused or there is no list of paths. A
// refusal shows its message and moves the focus to the zone at fault. With ask false the checks
// still run; only question 44 is left out.
int check_redirection(const char *src, const char *dst, bool ask) {
  plist *paths = get_list_struct(PATHS, 0);
  if (!paths) return 0;
  const redir_verdict v = redir_check(paths, src, dst);
  char text[DSP_MSG_TEXT_MAX];
  if (v.message) {
    console_text(text, v.message);
    xspace(text, v.key);
    if (gui_object *zone = name_to_object(v.focus, 0)) setfocus(zone, 1);
    return 0;
  }
  if (v.ask44 && ask) {
    console_text(text, 44, src);
    gui_askok(text, "R_TRCODSRC_VALUE");
  }
  return -1;
}

// The pair accepted at the last OK of the start-restore screen: its question was
// asked there, the launch does not ask it again.
static std::string confirmed_src, confirmed_dst;

// The start-restore screen's zones hold the redirection, whichever way it was typed
// (the redirection window writes its choice there too).
static const char *const ZONES[2] = {"strst_zr1", "strst_zr2"};
// Same order as ZONES, source then destination; the loops below use one index for both arrays.
static std::string *const CHOSEN[2] = {&s_redir_src, &s_redir_dst};

// A zone that does not exist reads as empty, so callers need not know whether the start-restore
// screen is open.
static std::string zone_text(const char *zone) {
  const char *v = name_to_object(zone, 0) ? get_zonecont(zone) : nullptr;
  return v ? v : "";
}

// The pair is stored only after it passes, so a refused one leaves the earlier choice in place.
// Chosen and confirmed are set together, which is how launch_redirection knows that the question
// was already asked.
int confirm_redirection() {
  const std::string src = zone_text(ZONES[0]), dst = zone_text(ZONES[1]);
  if (!check_redirection(src.c_str(), dst.c_str(), true)) return 0;
  s_redir_src = confirmed_src = src;
  s_redir_dst = confirmed_dst = dst;
  return -1;
}

// OK in the redirection window changes the chosen pair but not the confirmed one; the two then
// differ and the question is asked here. Before any choice both are empty and count as equal,
// which does no harm because an empty source raises no question.
int launch_redirection() {
  const bool asked = s_redir_src == confirmed_src && s_redir_dst == confirmed_dst;
  return check_redirection(s_redir_src.c_str(), s_redir_dst.c_str(), !asked);
}

// Only empty zones are filled, so text already typed on the start-restore screen is kept.
void show_chosen_redirection() {
  for (int i = 0; i < 2; ++i)
    if (name_to_object(ZONES[i], 0) && zone_text(ZONES[i]).empty() && !CHOSEN[i]->empty())
      set_zonecont(ZONES[i], CHOSEN[i]->c_str());
}

// A list of the candidate paths: the paths to restore, the current value pushed
// at the head when no path has it, and the empty choice first.
static plist *candidates(const char *current) {
  // The additions below go into a copy, so they never become paths to restore.
  plist *list = rst_copy_list(get_list_struct(PATHS, 0));
  if (!list) {
    std::fputs("Not enough memory to allocate a list head\n", stderr);
    OKU_LOG(10, LOG_MODULE, 60, "Bad end");
    return nullptr;
  }
  // xaddelem adds at the head, so the order of these two lines decides the display: the empty
  // choice is added last and therefore comes first. It is what lets the user pick no redirection.
  if (*current && !xlefind(list, current, "FULLNAME")) xmodprop(xaddelem(list), "FULLNAME", current);
  xmodprop(xaddelem(list), "FULLNAME", "");
  return list;
}

int init_redir_screen() {
  const struct {
    const char *list, *zone;
    int side;
  } sides[] = {{"rstredir_from_list", "rstredir_from_lst", 0}, {"rstredir_to_list", "rstredir_to_lst", 1}};
  for (const auto &s : sides) {
    // What the start-restore screen shows now (typed there, not yet confirmed), else
    // the chosen value.
    const std::string value = name_to_object(ZONES[s.side], 0) ? zone_text(ZONES[s.side]) : *CHOSEN[s.side];
    plist *list = candidates(value.c_str());
    if (!list) return 0;
    set_listcont(s.list, list);
    set_zonecont(s.zone, value.c_str());
  }
  return -1;
}

// Takes a path picked elsewhere into the drop-down named by s_launched_nav and selects it. A path
// already in the list is not added twice. Returns 0 if there is no list, no path or no memory for
// the copy.
int update_redir(const char *path) {
  const char *list_name = s_launched_nav == 1 ? "rstredir_from_list" : s_launched_nav == 2 ? "rstredir_to_list" : nullptr;
  const char *zone = s_launched_nav == 1 ? "rstredir_from_lst" : "rstredir_to_lst";
  plist *list = list_name ? get_list_struct(list_name, 0) : nullptr;
  if (!list || !path) return 0;
  if (!xlefind(list, path, "FULLNAME")) xmodprop(xaddelem(list), "FULLNAME", path);
  // A copy of itself in its place: the drop-down redraws what it is given.
  plist *copy = rst_copy_list(list);
  if (!copy) return 0;
  set_listcont(list_name, copy);
  set_zonecont(zone, path);
  return -1;
}

int rstredir_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                      std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (self) init_redir_screen();
      break;
    case GM_OK:
    case GM_GETZONES_DONE: {
      const char *from = get_zonecont("rstredir_from_lst"), *to = get_zonecont("rstredir_to_lst");
      // Both texts are copied before any zone is written, and the loop below reads them back
      // through CHOSEN, so these assignments must come first. Nothing is checked here; that is
      // left to confirm_redirection and launch_redirection.
      s_redir_src = from ? from : "";
      s_redir_dst = to ? to : "";
      // The start-restore screen shows the choice, and its OK confirms what it shows.
      for (int i = 0; i < 2; ++i)
        if (name_to_object(ZONES[i], 0)) set_zonecont(ZONES[i], CHOSEN[i]->c_str());
      i_close_screen(obj);
      break;
    }
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_AFTER_INIT:
      if (self) focus_in_screen(obj);
      break;
    case GM_CREATE:
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}
