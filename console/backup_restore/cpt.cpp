/*
 * Shows the backup versions of one entry with the details of the version under the cursor, and on
 * confirming carries the chosen version back into the lists of the windows it was called from. An
 * entry name arrives with GM_INFO_MASTER and is asked from the server through a single request
 * slot; the answer fills the version list, whose motion messages drive the detail zones. A name
 * that arrives while a request is out waits until that request's record comes back. The conversion
 * functions at the top add readable DISP_ properties beside the raw ones, which the zones and the
 * write-back then use.
 */
#include "console/backup_restore/cpt.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "acx/session.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/langtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1438;
static constexpr const char *SCREEN = "cpt_cptwin";
static constexpr const char *VERSIONS = "cpt_cptlst";
static constexpr const char *SELLIST = "cpt_sel1";

// ---- display functions ----

// The time as local time in the display's form, at most size - 1 bytes at out; the
// length, -1 when the time cannot be converted.
static int local_time(std::int64_t seconds, char *out, size_t size) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // localtime_r fills the caller's own structure and gives null when the year does not fit it.
  if (!localtime_r(&t, &tm)) return -1;
  const char *text = nlstime(&tm, "%h %d %y  %H:%M");
  if (!text) return -1;
  // size must be at least 1: with 0 the subtraction would wrap round to a huge length. Longer text
  // is cut, and the terminator is still written.
  const size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Returns 0 only when the source property is missing. A time that cannot be converted still
// returns -1 and leaves the target as it was.
int cpt_trans_date(plist_elem *elem, const char *source, const char *target) {
  const char *v = elem_prop(elem, source);
  if (!v) return 0;
  char text[256];
  if (local_time(std::strtoll(v, nullptr, 10), text, sizeof text) >= 0) xmodprop(elem, target, text);
  return -1;
}

// The type letters: the history's text and the listing's letter.
struct element_type {
  char letter;
  const char *text;
  char ls;
};
// Upper and lower case differ in the first column. Link, file and other share the listing letter
// '-', so the listing alone does not tell them apart.
static constexpr element_type TYPES[] = {{'h', "Host", 'H'},          {'d', "Directory", 'd'}, {'v', "Volume", 'V'},
                                         {'S', "Symbolic link", 'l'}, {'L', "Link", '-'},      {'f', "File", '-'},
                                         {'o', "Object", 'O'},        {'a', "Other", '-'}};
static constexpr element_type UNKNOWN_TYPE = {'?', "Unknown", '-'};

// Looks at the first character only. Null, an empty text and an unlisted letter all end at
// UNKNOWN_TYPE, so the result can be used without a test.
static const element_type &type_of(const char *type) {
  for (const element_type &t : TYPES)
    if (type && *type == t.letter) return t;
  return UNKNOWN_TYPE;
}

int cpt_trans_type(plist_elem *elem, const char *source, const char *target) {
  const char *v = elem_prop(elem, source);
  if (!v) return 0;
  xmodprop(elem, target, type_of(v).text);
  return -1;
}

// Keeps the low 32 bits: "1A" gives 26, "100000001" gives 1. A missing value gives 0.
static std::uint32_t hexa(const char *v) { return v ? static_cast<std::uint32_t>(std::strtoull(v, nullptr, 16)) : 0; }

int cpt_trans_hexa(plist_elem *elem, const char *source, const char *target) {
  const char *v = elem_prop(elem, source);
  if (!v) return 0;
  // The target gets the number in decimal: "ff" becomes "255".
  xmodprop(elem, target, std::to_string(hexa(v)).c_str());
  return -1;
}

// Appends the number in decimal at *at.
template <typename T>
static void put_number(char *&at, T v) {
  // to_chars writes no terminator; the pointer moves on to the next free character. The caller
  // must have 24 bytes left, enough for any 64-bit number with its sign.
  at = std::to_chars(at, at + 24, v).ptr;
}

// The listing line's fields, read in one walk of the chain (a restore list's
// element has a dozen).
namespace {
// The values index both LS_NAMES and the field array, so the two lists must keep the same order;
// LS_FIELDS stays last as their count.
enum ls_field { LS_TYPE, LS_MODE, LS_UID, LS_GID, LS_FSIZE, LS_MDATE, LS_FIELDS };
constexpr const char *LS_NAMES[LS_FIELDS] = {"TYPE", "MODE", "UID", "GID", "FSIZE", "MDATE"};
}  // namespace

// Builds one line in the manner of a long directory listing. A null required skips the check;
// otherwise an element without that property gets no line and 0 is returned. Other missing fields
// are filled in: '-' for the type, no permissions, and 0 for the numbers.
int cpt_trans_ls(plist_elem *elem, const char *required, const char *target) {
  if (required && !elem_prop(elem, required)) return 0;
  const char *field[LS_FIELDS];
  xgetvalues(elem, LS_NAMES, LS_FIELDS, field);
  // Type letter, nine permission letters, " uid/gid size ", the date: well inside.
  char line[512];
  char *at = line;
  const char *type = field[LS_TYPE];
  *at++ = type ? type_of(type).ls : '-';
  const char *mode = field[LS_MODE];
  // The mode is decimal text: "420" is octal 644 and gives rw-r--r--, "493" is octal 755 and gives
  // rwxr-xr-x.
  const unsigned bits = mode ? static_cast<unsigned>(std::strtoul(mode, nullptr, 10)) & 0xffffu : 0;
  // Goes from bit 8, the owner's read bit, down to bit 0, with i % 3 choosing among r, w and x.
  for (int i = 0; i < 9; ++i) *at++ = (bits >> (8 - i)) & 1u ? "rwx"[i % 3] : '-';
  const char *uid = field[LS_UID], *gid = field[LS_GID];
  *at++ = ' ';
  put_number(at, uid ? std::atoi(uid) : 0);
  *at++ = '/';
  put_number(at, gid ? std::atoi(gid) : 0);
  *at++ = ' ';
  put_number(at, hexa(field[LS_FSIZE]));
  *at++ = ' ';
  const char *mdate = field[LS_MDATE];
  const size_t room = static_cast<size_t>(line + sizeof line - at);
  // The date also brings the line's terminator, which put_number does not write. When the time
  // cannot be converted, the two bytes copied are a space and that terminator.
  if (local_time(mdate ? std::strtoll(mdate, nullptr, 10) : 0, at, room) < 0) std::memcpy(at, " ", 2);
  xmodprop(elem, target, line);
  return -1;
}

// ---- the window's state ----

namespace {
// curcpt is the entry on display or being asked, new_cpt the one waiting behind a pending request;
// new_cpt counts only while got_newcpt is set.
std::string curcpt, new_cpt;
bool got_newcpt = false, allow_select = false, got_modif = false;
screen_request cpt_ptsa{"CPT_LIST_ONE", 2, nullptr};
// 1 when dbnavsc_win opened the window, 2 when strst_win did. It decides which list the entry is
// looked up in and how the choice is written back.
std::int32_t the_caller = 0;
plist_elem *curelem = nullptr;

// The detail zones with their labels and properties (the second for the type).
struct detail {
  const char *zone, *label, *prop;
};
// The type must stay second, since show_version treats index 1 specially. The same table serves
// hide_details, so a new zone is both shown and hidden through it.
constexpr detail DETAILS[] = {
    {"cpt_zl1", "cpt_sl1", "NOM"},         {"cpt_zl2", "cpt_sl2", "DISP_TYPE"},   {"cpt_zl3", "cpt_sl3", "DISP_FSIZE"},
    {"cpt_zl4", "cpt_sl4", "DISP_MDATE"},  {"cpt_zl5", "cpt_sl5", "LABEL"},       {"cpt_zl6", "cpt_sl6", "SEGSTART"},
    {"cpt_zl7", "cpt_sl7", "SEGEND"},      {"cpt_zl8", "cpt_sl8", "LABEL1"},      {"cpt_zl9", "cpt_sl9", "SEGSTART1"},
    {"cpt_zl10", "cpt_sl10", "SEGEND1"},   {"cpt_zl11", "cpt_sl11", "LABEL2"},    {"cpt_zl12", "cpt_sl12", "SEGSTART2"},
    {"cpt_zl13", "cpt_sl13", "SEGEND2"},
};
}  // namespace

static plist_elem *entry_named(plist *list, const std::string &name) {
  return list ? xlefind(list, name.c_str(), "FULLNAME") : nullptr;
}

// ---- requests ----

static void request_versions() {
  // The waiting name has become curcpt by now; without this reset request_freed would ask for it
  // again each time a record came back.
  got_newcpt = false;
  plist *versions = get_list_struct(VERSIONS, 0);
  if (!versions) return;
  tsa *req = acx_new_trans(global_curhost, "OKUTRANS", "CPT_LIST_ONE", 2, 2);
  // A failure of either step ends here: a half-built request is freed before the list is attached
  // to it, and the error is posted to server_win.
  if (!req || !job_arg_text(req, 0, curcpt.c_str())) {
    if (req) tsa_free(req);
    post_dsp_text(SCREEN, "server_win", 'E', LOG_MODULE, 20, "CPT_LIST_ONE", acx_errmsg(acx_errno, nlp_errno));
    return;
  }
  // The screen's own list travels with its list-level properties; it is lent.
  req->argv[1] = versions;
  // From here until request_freed takes it out again, the record points to a list it does not own.
  req->types[1] = DTS_LIST;
  o3ui_post_request(SCREEN, cpt_ptsa, req);
}

// Only the latest name is kept while a request is out: if B and then C arrive during the request
// for A, C is the one asked next. Clearing got_modif keeps a confirmation from writing back a
// version of the previous entry.
static void receive(const char *name) {
  got_modif = false;
  if (cpt_ptsa.pending) {
    new_cpt = name;
    got_newcpt = true;
    return;
  }
  curcpt = name;
  request_versions();
}

static void request_freed(tsa *record) {
  if (!record || record != cpt_ptsa.pending) return;
  // The lent list goes back to the screen before the record goes.
  record->argv[1] = nullptr;
  // With no pointer and no argument type left, freeing the record cannot touch the screen's list.
  record->types[1] = DTS_NOT_AN_ARG;
  // The slot is given back before the waiting name is asked, because that request needs the same
  // slot.
  o3ui_request_freed(SCREEN, record, &cpt_ptsa, 1);
  if (got_newcpt) {
    curcpt = new_cpt;
    request_versions();
  }
}

// ---- showing ----

static void hide_details() {
  for (const detail &d : DETAILS) {
    hide(d.zone);
    hide(d.label);
  }
}

// The preselected version: the one of the entry's session, else the first with a session.
static plist_elem *preselect(plist *versions, plist_elem *entry) {
  const char *bksid = elem_prop(entry, "BKSID");
  // An entry of the navigation results may lack a session of its own; the restore list's entry of
  // the same name is then consulted.
  if (!bksid && the_caller == 1) bksid = elem_prop(entry_named(get_list_struct("$strst_list", 0), curcpt), "BKSID");
  plist_elem *first = nullptr;
  for (plist_elem *v = versions->elems; v && !plist_is_end_marker(v); v = v->next) {
    const char *id = elem_prop(v, "BKSID");
    // A version without a session cannot be matched and does not count as the first one either.
    if (!id) continue;
    if (!first) first = v;
    if (bksid && std::strcmp(id, bksid) == 0) return v;
  }
  return first;
}

// Takes over the versions, which may be null. They are shown as a history only if at least one has
// a backup date; otherwise message 100 with the entry's name is shown instead.
static void show_versions(plist *versions) {
  allow_select = false;
  curelem = nullptr;
  hide_details();
  set_screen_title(SCREEN, curcpt.c_str());
  bool dated = false;
  for (plist_elem *v = versions ? versions->elems : nullptr; v && !plist_is_end_marker(v); v = v->next)
    dated = dated || elem_prop(v, "BKDATE");
  bool with_mode = false;
  if (!dated) {
    char text[DSP_MSG_TEXT_MAX];
    console_text(text, 100, curcpt.c_str());
    xspace(text, "CPT_NO_HIST");
  } else {
    for (plist_elem *v = versions->elems; v && !plist_is_end_marker(v); v = v->next) cpt_trans_date(v, "BKDATE", "DISP_BKDATE");
    plist *caller = get_list_struct(the_caller == 1 ? "$dbnavsc_res_list" : "$strst_list", 0);
    // A call from strst_win allows selecting in any case. For dbnavsc_win it takes an entry in the
    // results and a version to preselect.
    if (the_caller != 1) allow_select = true;
    if (caller) {
      with_mode = true;
      plist_elem *entry = entry_named(caller, curcpt);
      plist_elem *chosen = entry ? preselect(versions, entry) : nullptr;
      if (chosen) {
        allow_select = true;
        // The mark is a property of the element, so it is found again in the screen's list below
        // to place the cursor.
        xmodprop(chosen, "SELECT", "1");
      }
    }
  }
  plist *shown = get_list_struct(VERSIONS, 0);
  if (!shown) {
    // Without a screen list nothing takes the versions over, so they are freed here.
    freelist(versions);
    return;
  }
  if (versions) set_listcont(VERSIONS, versions); else gui_razlist(VERSIONS);
  // The mode is a property of the list itself. It is touched only when there are dated versions
  // and the caller's list exists.
  if (with_mode) xlmodprop(shown, "MODE", allow_select ? "2" : "1");
  plist_elem *current = nullptr;
  for (plist_elem *v = shown->elems; v && !plist_is_end_marker(v) && !current; v = v->next)
    if (elem_prop(v, "SELECT")) current = v;
  sellist_update(SELLIST, current);
}

static void show_version(plist_elem *v) {
  if (!v) return;
  const char *type = elem_prop(v, "TYPE");
  // For links the zone shows the link's target in place of the type name, and the label is changed
  // to match further down.
  if (type && (*type == 'L' || *type == 'S')) {
    const char *link = elem_prop(v, "LINK");
    xmodprop(v, "DISP_TYPE", link ? link : "");
  } else if (type && !elem_prop(v, "DISP_TYPE")) {
    cpt_trans_type(v, "TYPE", "DISP_TYPE");
  }
  // The converted texts stay in the element, so moving back to a version does not convert them
  // again.
  if (!elem_prop(v, "DISP_FSIZE")) cpt_trans_hexa(v, "FSIZE", "DISP_FSIZE");
  if (!elem_prop(v, "DISP_MDATE")) cpt_trans_date(v, "MDATE", "DISP_MDATE");
  for (size_t i = 0; i < std::size(DETAILS); ++i) {
    const detail &d = DETAILS[i];
    // Without TYPE the type zone goes with its label.
    const char *value = i == 1 && !type ? nullptr : elem_prop(v, d.prop);
    if (!value) {
      hide(d.zone);
      hide(d.label);
      continue;
    }
    set_zonecont(d.zone, value);
    show(d.zone);
    show(d.label);
  }
  if (type) set_zonecont("cpt_sl2", *type == 'L' || *type == 'S' ? "Link:" : "Type:");
  // Tells confirm that a version has really been displayed. Until then, confirming closes the
  // window without writing anything.
  got_modif = true;
}

static void answered(tsa *answer) {
  // An answer that does not belong to the pending request, or has a bad status, leaves the list as
  // it is.
  if (!cpt_ptsa.pending || answer->trans_num != cpt_ptsa.pending->trans_num || answer_status(answer) != 0) return;
  show_versions(take_answer_list(answer, 2));
}

// ---- confirming ----

static void copy_version_props(plist_elem *entry, plist_elem *version) {
  // A property the version lacks is skipped, so the entry keeps its earlier value.
  for (const char *p : {"DISP_LS", "DISP_BKDATE", "BKDATE", "BKSID"})
    if (const char *v = elem_prop(version, p)) xmodprop(entry, p, v);
}

// Updates the restore list first when strst_win is the caller, then the navigation results if that
// window exists. Each window is told through GM_GET_MASTER which of its elements changed.
static void write_back(plist_elem *version) {
  cpt_trans_ls(version, "TYPE", "DISP_LS");
  plist_elem *strst_entry = nullptr;
  if (the_caller == 2) {
    plist *paths = get_list_struct("$strst_list", 0);
    if (!paths) return;
    strst_entry = entry_named(paths, curcpt);
    if (strst_entry) {
      copy_version_props(strst_entry, version);
      upost_msg(GM_GET_MASTER, SCREEN, "strst_win", 0, reinterpret_cast<std::intptr_t>(strst_entry));
    }
  }
  if (!is_created("dbnavsc_win")) return;
  plist *results = get_list_struct("$dbnavsc_res_list", 0);
  if (!results) return;
  plist_elem *entry = entry_named(results, curcpt);
  // A new result is added only when there is a restore entry to fill it from; otherwise a missing
  // entry ends the work here.
  if (!entry && strst_entry) entry = xaddelem(results);
  if (!entry) return;
  if (strst_entry) {
    // All properties are copied, FULLNAME among them, so an element just added can be found by
    // name afterwards.
    for (plist_prop *p = strst_entry->props; p; p = p->next) xmodprop(entry, p->name, p->value ? p->value : "");
  } else {
    // The line built from the entry's own fields comes first, so that the version's DISP_LS
    // replaces it where there is one.
    cpt_trans_ls(entry, "TYPE", "DISP_LS");
    copy_version_props(entry, version);
  }
  // The navigation window is notified only if the entry is in the list it currently shows, and it
  // receives that list's element, not the one in the results.
  if (plist_elem *shown = entry_named(get_list_struct("dbnavsc_nav_list", 0), curcpt))
    upost_msg(GM_GET_MASTER, SCREEN, "dbnavsc_win", 0, reinterpret_cast<std::intptr_t>(shown));
}

static void confirm(gui_object *obj) {
  plist_elem *chosen = got_modif ? sellist_getcurelem(SELLIST) : nullptr;
  if (chosen) {
    curelem = chosen;
    write_back(chosen);
  }
  curelem = nullptr;
  got_modif = false;
  i_close_screen(obj);
}

static bool is_from(gui_object *o, const char *name) { return o && o->name && std::strcmp(o->name, name) == 0; }

int cpt_cptwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                    std::intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INFO_MASTER:
      // A name is accepted from the two calling windows only, because the_caller has no value for
      // another source.
      if (dest != obj || !lparam || !(is_from(src, "strst_win") || is_from(src, "dbnavsc_win"))) {
        handled = 0;
        break;
      }
      the_caller = is_from(src, "dbnavsc_win") ? 1 : 2;
      receive(reinterpret_cast<const char *>(lparam));
      break;
    case GM_AFTER_INIT:
      if (dest == obj) focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (is_from(src, SELLIST)) show_version(reinterpret_cast<plist_elem *>(lparam)); else handled = 0;
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      break;
    case GM_OK:
      confirm(obj);
      break;
    case GM_ABORT:
      i_close_screen(obj);
      break;
    case GM_DSP_MESSAGE:
      // The text passes to server_win along with the message; if it cannot be posted, it is freed
      // here.
      if (!upost_msg(GM_DSP_MESSAGE, SCREEN, "server_win", 0, lparam)) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_CLOSE:
    case GM_CREATE:
    case GM_INIT:
      break;
    case GM_TSA_INFO:
      rst_take_answer("server_win", "server_win", LOG_MODULE, reinterpret_cast<tsa *>(lparam), 3, answered);
      break;
    case GM_TSA_FREE:
      request_freed(reinterpret_cast<tsa *>(lparam));
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

int cpt_init() {
  add_func("cpt_cptwin_proc", cpt_cptwin_proc);
  return -1;
}
