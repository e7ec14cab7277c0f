// Savepack element windows: they add an element to the current savepack, edit the
// options of its current element, and show the elements of any savepack; every
// change is made in place and saved whole by the savepack module.
#include "console/config/savepack_elements.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/backup_restore/filter.h"
#include "console/config/savepack_nav.h"
#include "console/config/savepacks.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/media/media_screen.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gxzinlist.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/syshelp.h"

using namespace spk;

// The four screen records differ only in their window name: they log to the same module and share
// one set of departure flags, so a flag added to DEPARTURES changes the behaviour of every window
// here.
static constexpr int LOG_MODULE = 1431;
static constexpr unsigned DEPARTURES = SD_NO_WAIT_POINTER | SD_NO_BELL | SD_ANY_ANSWER;
static constexpr media_screen CREATE{"createtree_win", LOG_MODULE, nullptr, nullptr, nullptr, DEPARTURES};
static constexpr media_screen OPTIONS{"spktreeopt_win", LOG_MODULE, nullptr, nullptr, nullptr, DEPARTURES};
static constexpr media_screen ADVANCED{"spktreeadvopt_win", LOG_MODULE, nullptr, nullptr, nullptr, DEPARTURES};
static constexpr media_screen TREES_VIEW{"spktree_win", LOG_MODULE, nullptr, nullptr, nullptr, DEPARTURES};

// ---- zone rules ----

bool spk_path_ok(std::string_view text) {
  // Accepts a path with no slash at all, or one whose first colon comes before its first slash. So
  // "host:/data" and "data" pass, while "/data" fails because find gives npos, which is not below
  // the slash's position. An empty text passes, and a leading colon is refused because nothing
  // stands before it.
  if (!text.empty() && text.front() == ':') return false;
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return true;
  return text.find(':') < slash;
}

bool spk_command_ok(std::string_view text) {
  // Both characters must be present, but their order and position are not checked. An empty text
  // passes because it means that no command is set.
  return text.empty() || (text.find(':') != std::string_view::npos && text.find('/') != std::string_view::npos);
}

bool spk_digits_ok(std::string_view text) {
  // An empty text passes, since all_of is true on an empty range. A sign, a blank or a decimal
  // point is refused, and no upper bound is applied.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns -1 when the path is accepted and 0 after showing the message, the convention the zone
// checks below follow too. A null text is treated as empty and therefore accepted.
int check_spktree(const char *text) {
  const char *t = text ? text : "";
  if (spk_path_ok(t)) return -1;
  spk_show_message(223, "SPK_PATH_INVALID", t);
  return 0;
}

// Marks the zone as refused and supplies the 0 that the verify functions return, so that no
// refusal can leave the zone unmarked.
static int refuse(const char *zone) {
  zone_is_notok(zone);
  return 0;
}

int spk_verify_path(const char *zone) {
  const char *text = get_zonecont(zone);
  // A null content is refused here before check_spktree sees it, because that function would read
  // null as an empty path and accept it. In that case the zone is marked without a message; for a
  // bad path check_spktree has already shown one.
  if (!text || !check_spktree(text)) return refuse(zone);
  return -1;
}

int spk_verify_command(const char *zone) {
  const char *text = get_zonecont(zone);
  // Unlike the path check, a null content counts as empty and is accepted.
  if (spk_command_ok(text ? text : "")) return -1;
  spk_show_message(83, "BAD_COMMAND");
  return refuse(zone);
}

int spk_verify_digits(const char *zone) {
  const char *text = get_zonecont(zone);
  if (spk_digits_ok(text ? text : "")) return -1;
  spk_show_message(55, "SPK_BAD_VALUE");
  return refuse(zone);
}

// ---- the mapping of element properties to zones ----

// Which elements a row concerns.
enum row_scope : unsigned char { ALL, NOT_REFS, OBJECTS, TREES };

// A property, its zone and the zone's label (null when it has none), the value
// shown when the property is absent (which, like an empty zone, also removes it),
// and the elements it concerns.
struct option_row {
  const char *prop;
  const char *zone;
  const char *label;
  // This text serves both directions: fill_row shows it when the property is missing, and store
  // removes the property when the zone still holds it. Changing it changes the meaning of elements
  // already saved without the property.
  const char *absent;
  row_scope scope;
};

// In the order OK writes them.
static constexpr option_row treeopt_rows[] = {
    {"COMMENT", "spktreeopt_zl1", nullptr, "", ALL},
    {"FAMILY", "spktreeopt_zl5", nullptr, "0", ALL},
    {"PRIORITY", "spktreeopt_zlpriority", nullptr, "50", ALL},
    {"CHAIN", "spktreeopt_zlchain", nullptr, "0", ALL},
    {"FULLNAME", "spktreeopt_zname", "spktreeopt_slname", "", NOT_REFS},
    {"s_cpres", "spktreeopt_xzcomp", "spktreeopt_slcomp", "DEFAULT", NOT_REFS},
    {"s_cryp", "spktreeopt_xzcryp", "spktreeopt_slcryp", "DEFAULT", NOT_REFS},
    {"s_objbk", "spktreeopt_zl_bobj", "spktreeopt_sl_bobj", "", OBJECTS},
    {"s_objrst", "spktreeopt_zl_robj", "spktreeopt_sl_robj", "", OBJECTS},
};
// Index of the FULLNAME row in the table above, counted from 0 after the four ALL rows.
// spk_store_treeopt treats this row apart and stores the NOT_REFS rows that come after it, so
// inserting or moving rows means adjusting this number.
static constexpr size_t FULLNAME_ROW = 4;

// A command and the check box that says it is to be run ("OUI").
struct command_row {
  const char *prop;
  const char *do_prop;
  const char *zone;
  const char *box;
};
static constexpr command_row treeopt_commands[] = {
    {"CMD_BEFORE", "DO_CMD_BEFORE", "spktreeopt_zl2", "spktreeopt_cb1"},
    {"CMD_AFTER", "DO_CMD_AFTER", "spktreeopt_zl4", "spktreeopt_cb2"},
};

static constexpr option_row advopt_rows[] = {
    {"MAX_RETRY", "spktreeadvopt_xzretry", "spktreeadvopt_slretry", "DEFAULT", NOT_REFS},
    {"s_fltr", "spktreeadvopt_zl_find", "spktreeadvopt_sl_find", "", TREES},
    {"s_rexi", "spktreeadvopt_zl_irex", "spktreeadvopt_sl_irex", "", TREES},
    {"s_rexe", "spktreeadvopt_zl_erex", "spktreeadvopt_sl_erex", "", TREES},
    {"s_folln", "spktreeadvopt_xzsymb", "spktreeadvopt_slsymb", "DEFAULT", TREES},
    {"FOLLOWFS", "spktreeadvopt_xzfolfs", "spktreeadvopt_slfolfs", "DEFAULT", TREES},
    {"s_allowedfs", "spktreeadvopt_xzfs", "spktreeadvopt_slfs", "DEFAULT", TREES},
    {"u_ratim", "spktreeadvopt_xzatime", "spktreeadvopt_slatime", "DEFAULT", TREES},
    {"u_posixacl", "spktreeadvopt_xzposixacl", "spktreeadvopt_slposixacl", "DEFAULT", TREES},
};
static constexpr const char *RECOVERY_BOX = "spktreeadvopt_okudr_check";

// An element holding a SKID stands for another savepack; do_createtree_done writes that property
// only for the SAVEPACK kind. References have no tree or object options, which is why most
// functions here test this first.
static bool is_reference(plist_elem *e) { return elem_text(e, "SKID") != nullptr; }
// A missing or empty TYPE means a tree just as "TREE" does. Trees are therefore saved without the
// property, and code reading TYPE has to go through this test or apply the same default.
static bool is_tree_kind(const char *kind) { return !kind || !*kind || std::strcmp(kind, "TREE") == 0; }
static bool is_tree(plist_elem *e) { return !is_reference(e) && is_tree_kind(elem_text(e, "TYPE")); }

static void store(plist_elem *e, const option_row &row, const char *value) {
  // The comparison is on text, not on value: for PRIORITY "50" removes the property, whereas "050"
  // is stored as typed.
  if (!value || !*value || std::strcmp(value, row.absent) == 0)
    xremprop(e, row.prop);
  else
    xmodprop(e, row.prop, value);
}

// Handles the rows of exactly one scope, so a caller wanting both ALL and OBJECTS rows calls it
// twice. Rows of other scopes keep their properties untouched.
static void store_rows(plist_elem *e, const option_row *rows, size_t count, row_scope scope, spk_zone_text text) {
  for (size_t k = 0; k < count; ++k)
    if (rows[k].scope == scope) store(e, rows[k], text(rows[k].zone));
}

// Backslashes turned into slashes and runs of separators collapsed.
static std::string unix_path(const char *path) {
  std::string p = path;
  // The conversion works in the string's own buffer and can leave the text shorter than the
  // string's recorded size. The resize cuts it at the terminator; without it the stale tail would
  // be copied along by keep_name.
  tounixdir(p.data());
  p.resize(std::strlen(p.c_str()));
  return p;
}

// The destination must have room for 1024 bytes. A longer name is cut: of 1500 bytes the first
// 1023 are kept, and the terminator goes at index 1023.
static void keep_name(char *dst, const std::string &name) {
  const size_t n = std::min(name.size(), size_t{1023});
  std::memcpy(dst, name.data(), n);
  dst[n] = '\0';
}

// Writes the options window into the element in place, without saving. The zone and box readers
// are passed in, so the function itself does not depend on the window. References receive only the
// ALL rows and the commands; the name, the NOT_REFS rows and the type are for trees and objects.
void spk_store_treeopt(plist_elem *e, spk_zone_text text, spk_box_state state) {
  if (!e) return;
  const bool ref = is_reference(e);
  store_rows(e, treeopt_rows, std::size(treeopt_rows), ALL, text);
  if (!ref) {
    // FULLNAME does not go through store because its text must first be normalised by unix_path,
    // and the same normalised name is kept in curtreename.
    const char *path = text(treeopt_rows[FULLNAME_ROW].zone);
    if (path && *path) {
      const std::string p = unix_path(path);
      xmodprop(e, "FULLNAME", p.c_str());
      keep_name(curtreename, p);
    } else {
      xremprop(e, "FULLNAME");
    }
    // Starts after FULLNAME so that the raw zone text cannot overwrite the normalised path written
    // just above.
    for (size_t k = FULLNAME_ROW + 1; k < std::size(treeopt_rows); ++k)
      if (treeopt_rows[k].scope == NOT_REFS) store(e, treeopt_rows[k], text(treeopt_rows[k].zone));
  }
  for (const command_row &c : treeopt_commands) {
    const char *command = text(c.zone);
    if (command && *command) {
      xmodprop(e, c.prop, command);
      // The run flag is kept only beside a command: a ticked box with an empty command zone stores
      // neither property. An unticked box keeps the command but drops its flag.
      if (state(c.box) == 1)
        xmodprop(e, c.do_prop, "OUI");
      else
        xremprop(e, c.do_prop);
    } else {
      xremprop(e, c.prop);
      xremprop(e, c.do_prop);
    }
  }
  // The type zone shows "SAVEPACK" for a reference, so going on would write that word as the
  // element's TYPE.
  if (ref) return;
  const char *kind = text("spktreeopt_xztype");
  if (is_tree_kind(kind)) {
    // Turning an object into a tree drops its two commands as well as TYPE, since a tree is
    // recognised by the absence of that property.
    for (const char *p : {"s_objbk", "s_objrst", "TYPE"}) xremprop(e, p);
  } else if (std::strcmp(kind, "OBJECT") == 0) {
    xmodprop(e, "TYPE", kind);
    store_rows(e, treeopt_rows, std::size(treeopt_rows), OBJECTS, text);
    // An object's data comes from its command, never from a walk of files.
    for (const char *p : {"s_fltr", "s_rexi", "s_rexe"}) xremprop(e, p);
  } else {
    xmodprop(e, "TYPE", kind);
  }
}

void spk_store_treeadvopt(plist_elem *e, spk_zone_text text, spk_box_state state) {
  if (!e || is_reference(e)) return;
  store_rows(e, advopt_rows, std::size(advopt_rows), NOT_REFS, text);
  // The kind is read from the element's stored TYPE, not from a zone, so a type changed in the
  // options window counts only once it has been stored. An object gets MAX_RETRY and nothing more.
  if (!is_tree(e)) return;
  store_rows(e, advopt_rows, std::size(advopt_rows), TREES, text);
  // Recovery is written explicitly in both states, unlike the table rows, whose properties
  // disappear when they hold the default.
  xmodprop(e, "RECOVERY", state(RECOVERY_BOX) == 1 ? "1" : "0");
}

// ---- shared window helpers ----

static void set_sens(const char *name, bool on) {
  if (on)
    sensitive(name);
  else
    insensitive(name);
}

static void set_shown(const char *name, bool on) {
  if (on)
    show(name);
  else
    hide(name);
}

// The row's zone (and its label) shown or hidden.
static void show_row(const option_row &row, bool on) {
  set_shown(row.zone, on);
  if (row.label) set_shown(row.label, on);
}

// The inverse of store: an absent PRIORITY is shown as "50", and OK on an unchanged "50" removes
// it again, so opening and confirming adds no default values to the element.
static void fill_row(const option_row &row, plist_elem *e) {
  const char *value = elem_text(e, row.prop);
  set_zonecont(row.zone, value ? value : row.absent);
}

// Uses an empty text rather than the row's absent value, for rows that do not concern the element
// shown. Store would treat either as a removal.
static void empty_row(const option_row &row) { set_zonecont(row.zone, ""); }

static const char *button_of(unsigned short wparam, intptr_t lparam) {
  // lparam is read as a name only when this bit of wparam is set. Otherwise the result is null,
  // which named() turns into no match.
  return (wparam & 32) ? reinterpret_cast<const char *>(lparam) : nullptr;
}

static bool named(const char *name, const char *expected) { return name && std::strcmp(name, expected) == 0; }

// What the three element windows share: their own selection list over the
// contents, made current on the contents' current element when they open; a set-up
// that closes the window when it fails; OK that saves; abort and a changed cache
// that close. Each adds its own messages.
struct element_window {
  const media_screen &screen;
  const char *prefix;   // of the objects spk_insensitive_buttons greys
  const char *sellist;  // the window's own list
  int (*init)();        // -1, or 0 when the window cannot show its element
  void (*done)();       // OK
  bool follows_list;    // another element chosen in its list is shown
  // The window's own messages: -1 handled, 0 not.
  int (*own)(int msg, gui_object *src, unsigned short wparam, intptr_t lparam);
};

// The element chosen in the window's own list becomes the current element
// everywhere, and the window shows it.
static int show_chosen(const element_window &w) {
  plist_elem *chosen = sellist_getcurelem(w.sellist);
  // The current element must be set before init runs, because the init functions of the windows
  // that follow their list read cur_elem2. The savepack window's list is moved only when something
  // is chosen. The result of init goes back to the caller, which closes the window on 0.
  set_cur_elem2(chosen);
  if (chosen) sellist_update("spk2_sel", chosen);
  return w.init();
}

// Common procedure of the three element windows. r is -1 for a handled message and 0 for one left
// to others, and media_return makes the final answer from it. Messages without a case here go to
// the window's own handler.
static int element_proc(const element_window &w, gui_object *obj, int msg, gui_object *src, gui_object *dest,
                        unsigned short wparam, intptr_t lparam) {
  int r = -1;
  switch (msg) {
    case GM_INIT:
      // Initialisation messages for other objects also pass through here; only the one addressed
      // to the window itself may run the set-up.
      if (!media_is_self(w.screen, dest)) {
        r = 0;
        break;
      }
      // The window's list takes over the choice made in the contents list before init fills the
      // zones, so that the highlighted row and the element shown agree.
      sellist_update(w.sellist, sellist_getcurelem("spk2_sel"));
      // The abort is posted rather than the screen closed on the spot, so the closing goes through
      // the GM_ABORT case as its own message, after this one is answered.
      if (!w.init()) upost_msg(GM_ABORT, w.screen.window, w.screen.window, 0, 0);
      break;
    case GM_AFTER_INIT:
      if (!media_is_self(w.screen, dest)) {
        r = 0;
        break;
      }
      // Done after GM_INIT because the init functions set zones sensitive or not from sk_modify.
      spk_insensitive_buttons(w.prefix);
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // Movement in a list other than the window's own, or in a window that does not follow its
      // list, falls to the own handler instead of changing the current element.
      if (!w.follows_list || !media_from(src, w.sellist))
        r = w.own(msg, src, wparam, lparam);
      else if (!show_chosen(w))
        upost_msg(GM_ABORT, w.screen.window, w.screen.window, 0, 0);
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      // The screen closes whatever done() did, so a done function that returns early, for example
      // after the message that no savepack is loaded, still ends the window.
      w.done();
      i_close_screen(obj);
      break;
    case GM_ABORT:
    // A changed cache closes the window without calling done(), so what was typed is dropped
    // instead of being written to an element that may have been replaced.
    case GM_MASTER_HAS_CHANGED:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = w.own(msg, src, wparam, lparam);
  }
  return media_return(w.screen, r, msg, src, dest, wparam, lparam);
}

// ---- a new element ----

static constexpr const char *createtree_object_parts[] = {"createtree_sl_bobj", "createtree_zl_bobj",
                                                          "createtree_sl_robj", "createtree_zl_robj"};
static constexpr const char *createtree_path_parts[] = {"createtree_labname", "createtree_zname",
                                                        "createtree_bfile"};
static constexpr const char *createtree_spk_parts[] = {"createtree_labspk", "createtree_xzspk"};

static void createtree_kind_changed() {
  const char *kind = get_zonecont("createtree_xztype");
  // An unreadable kind shows the object commands together with the path. TREE shows the path
  // alone, OBJECT the path and the two commands, and SAVEPACK only the choice of a savepack.
  const bool object = !kind || std::strcmp(kind, "OBJECT") == 0;
  const bool reference = kind && std::strcmp(kind, "SAVEPACK") == 0;
  for (const char *o : createtree_object_parts) set_shown(o, object);
  for (const char *o : createtree_path_parts) set_shown(o, !reference);
  for (const char *o : createtree_spk_parts) set_shown(o, reference);
}

static void init_createtree() {
  const std::string title = curspkname[0] ? media_msg(221, curspkname) : std::string("Create tree");
  set_screen_title("createtree_win", title.c_str());
  // The window starts on the TREE kind, and the hide and show calls below set up the layout that
  // createtree_kind_changed gives for it. A part added to one of the three arrays is covered in
  // both places.
  set_zonecont("createtree_xztype", "TREE");
  set_zonecont("createtree_zname", "");
  for (const char *o : createtree_object_parts) hide(o);
  set_zonecont("createtree_zl_bobj", "");
  set_zonecont("createtree_zl_robj", "");
  for (const char *o : createtree_spk_parts) hide(o);
  for (const char *o : createtree_path_parts) show(o);
  xzinlist_set_firstval("createtree_xzspk");
}

static void do_createtree_done() {
  // Without a loaded savepack there is nothing to add to.
  if (!curspkname[0] || !pcurrentinfo) {
    spk_show_message(79, "SPK_NO_SPK");
    return;
  }
  const char *kind = get_zonecont("createtree_xztype");
  if (!kind) {
    OKU_LOG(10, LOG_MODULE, 90, "Bad end: %s", "no kind");
    return;
  }
  plist_elem *added = nullptr;
  if (std::strcmp(kind, "SAVEPACK") == 0) {
    const char *name = get_zonecont("createtree_xzspk");
    plist *known = get_list_struct("spklist", 0);
    // The savepack is looked up before anything is added, so an unknown name or one without a SKID
    // leaves the current record unchanged.
    plist_elem *target = known && name ? xlefind(known, name, "NAME") : nullptr;
    const char *skid = elem_text(target, "SKID");
    if (!skid) return;
    added = xaddelem(pcurrentinfo);
    if (!added) return;
    xmodaddprop(added, "FULLNAME", name);
    // This property is what makes the new element a reference; FULLNAME then holds the savepack's
    // name instead of a path, and no TYPE is written.
    xmodaddprop(added, "SKID", skid);
  } else {
    const char *typed = get_zonecont("createtree_zname");
    if (!typed) {
      spk_show_message(80, "SPK_PATH_INVALID");
      return;
    }
    const std::string path = unix_path(typed);
    added = xaddelem(pcurrentinfo);
    if (!added) return;
    xmodaddprop(added, "FULLNAME", path.c_str());
    // TYPE is left out for a tree, in line with is_tree_kind, which reads its absence as a tree.
    if (std::strcmp(kind, "TREE") != 0) xmodaddprop(added, "TYPE", kind);
    if (std::strcmp(kind, "OBJECT") == 0) {
      for (const auto &[prop, zone] : {std::pair{"s_objbk", "createtree_zl_bobj"}, std::pair{"s_objrst", "createtree_zl_robj"}})
        if (const char *command = get_zonecont(zone)) xmodaddprop(added, prop, command);
    }
  }
  // The new element is made current before the save, and both are reached only once it has been
  // added with its properties.
  set_cur_elem2(added);
  spk_save_change();
}

// Adding needs no current element, so this set-up cannot fail and the window is not aborted on
// opening.
static int init_createtree_win() {
  init_createtree();
  return -1;
}

static int createtree_own(int msg, gui_object *src, unsigned short wparam, intptr_t lparam) {
  if (msg == GM_BUTTON && named(button_of(wparam, lparam), "createtree_bfile"))
    choose_1file("createtree_zname");
  else if (msg == GM_XZINLIST_MODIFIED && media_from(src, "createtree_xztype"))
    createtree_kind_changed();
  else if (msg == GM_ZONE_VERIFY && media_from(src, "createtree_zname"))
    spk_verify_path("createtree_zname");
  else
    return 0;
  return -1;
}

// The false means that choosing a row in this window's list does not reload it, which would reset
// what has been typed for the new element.
static const element_window createtree_window{CREATE, "createtree_", "createtree_sel", init_createtree_win,
                                              do_createtree_done, false, createtree_own};

int createtree_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  return element_proc(createtree_window, obj, msg, src, dest, wparam, lparam);
}

// ---- an element's options ----

static constexpr const char *treeopt_editable[] = {
    "spktreeopt_zname", "spktreeopt_bfile", "spktreeopt_zl1",   "spktreeopt_zl5",    "spktreeopt_zlpriority",
    "spktreeopt_cb2",   "spktreeopt_cb1",   "spktreeopt_zl4",   "spktreeopt_zl2",    "spktreeopt_zlchain",
    "spktreeopt_xzcomp", "spktreeopt_xzcryp", "spktreeopt_zl_bobj", "spktreeopt_zl_robj"};

static void show_object_rows(const option_row *rows, size_t count, bool on) {
  for (size_t k = 0; k < count; ++k)
    if (rows[k].scope == OBJECTS) show_row(rows[k], on);
}

static int spktreeopt_init() {
  plist_elem *e = cur_elem2;
  // Without an element or the list of types there is nothing to show; the 0 makes element_proc
  // abort the window.
  if (!e || !get_list_struct("spktreeopt_type_list", 0)) return 0;
  for (const option_row &row : treeopt_rows)
    if (row.scope == ALL) fill_row(row, e);
  for (const command_row &c : treeopt_commands) {
    const char *command = elem_text(e, c.prop);
    set_zonecont(c.zone, command ? command : "");
    // State 1 is ticked and 2 unticked. The box depends on the run property being present, not on
    // its text, which matches the storing side: it removes the property when the box is off.
    set_state(c.box, elem_text(e, c.do_prop) ? 1 : 2);
  }
  for (const char *o : treeopt_editable) set_sens(o, sk_modify);
  if (is_reference(e)) {
    for (const option_row &row : treeopt_rows)
      if (row.scope == NOT_REFS) show_row(row, false);
    hide("spktreeopt_bfile");
    // This kind is only for display. The zone is made insensitive even when the savepack may be
    // modified, because a reference cannot become a tree or an object here.
    set_zonecont("spktreeopt_xztype", "SAVEPACK");
    insensitive("spktreeopt_xztype");
    // The same window is reused as the selection moves, so commands left by an object shown
    // earlier are cleared before the rows are hidden.
    for (const option_row &row : treeopt_rows)
      if (row.scope == OBJECTS) empty_row(row);
    show_object_rows(treeopt_rows, std::size(treeopt_rows), false);
    return -1;
  }
  set_sens("spktreeopt_xztype", sk_modify);
  for (const option_row &row : treeopt_rows)
    if (row.scope == NOT_REFS) {
      fill_row(row, e);
      show_row(row, true);
    }
  show("spktreeopt_bfile");
  const char *type = elem_text(e, "TYPE");
  const char *kind = type && *type ? type : "TREE";
  set_zonecont("spktreeopt_xztype", kind);
  const bool object = std::strcmp(kind, "OBJECT") == 0;
  // Another kind's zones start empty; a tree's hold nothing to keep either.
  for (const option_row &row : treeopt_rows)
    if (row.scope == OBJECTS) object ? fill_row(row, e) : empty_row(row);
  show_object_rows(treeopt_rows, std::size(treeopt_rows), object);
  return -1;
}

static const char *zone_text(const char *zone) { return get_zonecont(zone); }

static void do_spktreeopt_done() {
  if (!cur_elem2) return;
  // The element is changed in place inside the current savepack, so the save that follows needs no
  // argument and must come second.
  spk_store_treeopt(cur_elem2, zone_text, get_state);
  spk_save_change();
}

// Chooses the rule by zone name: a path for the name, a command for the two command zones, digits
// for the family and priority zones. A zone not listed is accepted as it is.
static void verify_treeopt_zone(const char *zone) {
  if (named(zone, "spktreeopt_zname"))
    spk_verify_path(zone);
  else if (named(zone, "spktreeopt_zl2") || named(zone, "spktreeopt_zl4"))
    spk_verify_command(zone);
  else if (named(zone, "spktreeopt_zl5") || named(zone, "spktreeopt_zlpriority"))
    spk_verify_digits(zone);
}

static int spktreeopt_own(int msg, gui_object *src, unsigned short wparam, intptr_t lparam) {
  if (msg == GM_BUTTON && named(button_of(wparam, lparam), "spktreeopt_bfile")) {
    choose_1file("spktreeopt_zname");
  } else if (msg == GM_XZINLIST_MODIFIED && media_from(src, "spktreeopt_xztype")) {
    const char *kind = get_zonecont("spktreeopt_xztype");
    // Only visibility changes here. Commands typed for an object stay in their hidden zones, so
    // switching to TREE and back before OK keeps them; the kind selected at OK decides whether
    // they are stored.
    show_object_rows(treeopt_rows, std::size(treeopt_rows), !kind || std::strcmp(kind, "OBJECT") == 0);
  } else if (msg == GM_ZONE_VERIFY) {
    if (src) verify_treeopt_zone(getname(src));
  } else {
    return 0;
  }
  return -1;
}

static const element_window treeopt_window{OPTIONS, "spktreeopt_", "spktreeopt_sel", spktreeopt_init,
                                           do_spktreeopt_done, true, spktreeopt_own};

int spktreeopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    intptr_t lparam) {
  return element_proc(treeopt_window, obj, msg, src, dest, wparam, lparam);
}

// ---- an element's advanced options ----

static constexpr const char *advopt_editable[] = {
    "spktreeadvopt_xzretry", "spktreeadvopt_xzsymb",     "spktreeadvopt_xzfolfs", "spktreeadvopt_xzfs",
    "spktreeadvopt_xzatime", "spktreeadvopt_xzposixacl", RECOVERY_BOX,            "spktreeadvopt_zl_find",
    "spktreeadvopt_zl_irex", "spktreeadvopt_bincl",      "spktreeadvopt_zl_erex", "spktreeadvopt_bexcl"};

static int spktreeadvopt_init() {
  plist_elem *e = cur_elem2;
  if (!e) return 0;
  for (const char *o : advopt_editable) set_sens(o, sk_modify);
  const bool ref = is_reference(e);
  // A reference has no advanced options: the warning replaces them and OK is greyed, while the
  // rows below are hidden.
  set_shown("spktreeadvopt_spkwarn", ref);
  set_sens("spktreeadvopt_ok", !ref);
  // MAX_RETRY is taken by position and must stay the first row of advopt_rows. It is the only row
  // there that objects share with trees.
  const option_row &retry = advopt_rows[0];
  if (!ref) fill_row(retry, e);
  show_row(retry, !ref);
  const bool tree = is_tree(e);
  for (const option_row &row : advopt_rows)
    if (row.scope == TREES) {
      // For an object or a reference the zones are emptied as well as hidden, so that values of a
      // tree shown before do not linger.
      tree ? fill_row(row, e) : empty_row(row);
      show_row(row, tree);
    }
  const char *recovery = elem_text(e, "RECOVERY");
  // The property is read as a number: "1" ticks the box, while "0", a missing property or a text
  // without leading digits leaves it off. It is also off for anything but a tree.
  set_state(RECOVERY_BOX, tree && recovery && std::strtol(recovery, nullptr, 10) != 0 ? 1 : 2);
  for (const char *o : {RECOVERY_BOX, "spktreeadvopt_bincl", "spktreeadvopt_bexcl"}) set_shown(o, tree);
  return -1;
}

static void do_spktreeadvopt_done() {
  // The greyed button is not the only way in, as GM_GETZONES_DONE also leads here. The test keeps
  // a reference from causing a save with nothing changed.
  if (!cur_elem2 || is_reference(cur_elem2)) return;
  spk_store_treeadvopt(cur_elem2, zone_text, get_state);
  spk_save_change();
}

static int spktreeadvopt_own(int msg, gui_object *, unsigned short wparam, intptr_t lparam) {
  const char *button = msg == GM_BUTTON ? button_of(wparam, lparam) : nullptr;
  if (named(button, "spktreeadvopt_bincl"))
    filter_wizard("spktreeadvopt_zl_irex");
  else if (named(button, "spktreeadvopt_bexcl"))
    filter_wizard("spktreeadvopt_zl_erex");
  else if (msg != GM_XZINLIST_MODIFIED && msg != GM_ZONE_VERIFY)
    return 0;
  return -1;
}

static const element_window advopt_window{ADVANCED, "spktreeadvopt_", "spktreeadvopt_sel", spktreeadvopt_init,
                                          do_spktreeadvopt_done, true, spktreeadvopt_own};

int spktreeadvopt_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  return element_proc(advopt_window, obj, msg, src, dest, wparam, lparam);
}

// ---- the trees of a savepack ----

int init_spktreewin() {
  const std::string title = curspkname[0] ? media_msg(128, curspkname) : media_msg(129);
  set_screen_title(TREES_VIEW.window, title.c_str());
  plist *shown = get_list_struct("spk2_list", 0);
  // The window shows a copy, so its list does not share elements with spk2_list. With no contents
  // loaded, the empty new list is shown. A copy that fails part way is freed here, before it is
  // handed to the list zone.
  plist *copy = newlist();
  if (!copy || (shown && !copy_elem_of_list(shown, copy))) {
    freelist(copy);
    return 0;
  }
  set_listcont("spktree_list", copy);
  // The selection is reset after the contents are replaced, so that no current element from the
  // former list remains.
  sellist_update("spktree_sel2", nullptr);
  sellist_clearcurelem("spktree_sel2");
  return -1;
}

int spktree_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  int r = -1;
  switch (msg) {
    case GM_INIT:
      // The list of savepacks is brought up to date at GM_INIT and the contents are filled at
      // GM_AFTER_INIT. This window edits nothing, so it has its own procedure instead of
      // element_proc, and OK and abort do the same.
      if (media_is_self(TREES_VIEW, dest))
        spk_sellist_update("spktree_sel1");
      else
        r = 0;
      break;
    case GM_AFTER_INIT:
      if (!media_is_self(TREES_VIEW, dest)) {
        r = 0;
        break;
      }
      init_spktreewin();
      spk_insensitive_buttons("spktree_");
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      // Only a choice in the list of savepacks has an effect; moving through the elements in the
      // second list is left unhandled.
      if (media_from(src, "spktree_sel1"))
        examine_spk("spktree_");
      else
        r = 0;
      break;
    case GM_OK:
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    case GM_DSP_MESSAGE:
      // The message text arrives in memory this window must release, even though it does not
      // display it.
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    default:
      r = 0;
  }
  return media_return(TREES_VIEW, r, msg, src, dest, wparam, lparam);
}
