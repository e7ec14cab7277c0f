// The drive-pack screen: the server's packs in one list, the shown pack's drives
// selected among all the server's drives with their priorities, and its creation,
// modification and removal, all in one window.
#include "console/media/drive_pack.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/media/media_screen.h"
#include "guikit/gask_dial.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

constexpr int MODULE = 1417;
constexpr media_screen PACK_WIN{"drvpkmain_win", MODULE, "drvpkmain_histo", "drvpkmainhst_histo",
                                "drvpkmainhst_histolst", 0};
constexpr media_screen HIST_WIN{"drvpkmainhst_win", MODULE, nullptr, nullptr, nullptr, 0};
constexpr int CODE = 60;

enum { LIST_ONE, CREATE, MODIFY, REMOVE, KINDS };
media_request kinds[KINDS] = {
    {{"DK_LIST_ONE", 2, nullptr}, nullptr},
    {{"DK_CREATE", 2, nullptr}, nullptr},
    {{"DK_MODIFY", 2, nullptr}, nullptr},
    {{"DK_REMOVE", 2, nullptr}, nullptr},
};

plist *pcurrentinfo = nullptr;
std::string dk_name;  // kept whole, as every remembered name
bool in_creation = false;

constexpr const char *DRIVES = "drvpkmain_sel2_lst";

void drop_current() {
  freelist(pcurrentinfo);
  pcurrentinfo = nullptr;
}

void ask_lists() {
  drop_current();
  upost_msg(GM_GET_MASTER, PACK_WIN.window, "buffer_drive", 0, 0);
  upost_msg(GM_INVALIDATE_CACHE, PACK_WIN.window, "buffer_drvpk", 0, 0);
}

// The first records of the properties the pack window reads and writes on a drive,
// found in one walk of its chain (null when absent); `select2` is the second SELECT,
// the first once that one is removed. An end marker's identifier, name and priority
// read as absent, as the list's look-ups read them.
struct drive_props {
  plist_prop *id = nullptr, *name = nullptr, *prio = nullptr, *full = nullptr, *select = nullptr,
             *select2 = nullptr;
};

drive_props props_of(plist_elem *drive) {
  drive_props f;
  auto take = [](plist_prop *&slot, plist_prop *p, const char *name) {
    if (!slot && std::strcmp(p->name, name) == 0) slot = p;
  };
  for (plist_prop *p = drive->props; p; p = p->next) {
    switch (p->name[0]) {
      case 'D': take(f.id, p, "DRVID"); break;
      case 'N': take(f.name, p, "NAME"); break;
      case 'P': take(f.prio, p, "PRIORITY"); break;
      case 'F': take(f.full, p, "FULLNAME"); break;
      case 'S':
        if (!f.select2 && std::strcmp(p->name, "SELECT") == 0) (f.select ? f.select2 : f.select) = p;
        break;
      default: break;
    }
  }
  if (plist_is_end_marker(drive)) f.id = f.name = f.prio = nullptr;
  return f;
}

const char *text_of(const plist_prop *p) { return p ? p->value : nullptr; }

// xmodprop of a property whose first record (null: none) the caller has found: the
// value replaced by a copy of the text unless it already reads so, in which case
// its block stays; a missing property goes to the head of the chain. The record,
// null when memory is short.
plist_prop *put_text(plist_elem *drive, plist_prop *p, const char *name, std::string_view text) {
  if (p && p->value && std::string_view(p->value) == text) return p;
  char *copy = pool_copy(text.data(), text.size());
  if (!copy) return nullptr;
  if (!p) {
    p = xputprop(drive, name, copy);
    if (!p) xmfree(copy);
    return p;
  }
  if (p->value) xmfree(p->value);
  p->value = copy;
  return p;
}

// FULLNAME of a drive whose NAME and FULLNAME records are known: its NAME, or
// "NAME\tPRIORITY" for a drive of the pack (prio then non-null).
void put_fullname(plist_elem *drive, const drive_props &f, const char *prio) {
  const char *name = text_of(f.name);
  std::string full = name ? name : "";
  if (prio) {
    full += '\t';
    full += prio;
  }
  put_text(drive, f.full, "FULLNAME", full);
}

// FULLNAME of a drive: its NAME, or "NAME\tPRIORITY" for a drive of the pack.
void set_fullname(plist_elem *drive, bool in_pack) {
  const drive_props f = props_of(drive);
  const char *prio = text_of(f.prio);
  put_fullname(drive, f, in_pack ? (prio ? prio : "1") : nullptr);
}

void fill_choice_lists() {
  plist *prio = get_list_struct("drvpkmain_priority_lst", 0);
  plist *nb = get_list_struct("drvpkmain_nbdrives_lst", 0);
  if (prio) razlist(prio);
  if (nb) razlist(nb);
  plist_elem *last_prio = nullptr;
  plist_elem *last_nb = nullptr;
  if (nb && (last_nb = xpielem(nullptr, nb))) {
    xmodprop(last_nb, "INUM", "0");
    xmodprop(last_nb, "NUM", media_msg(153).c_str());
  }
  for (int i = 1; i <= 128; ++i) {
    const std::string n = std::to_string(i);
    if (prio && (last_prio = xpielem(last_prio, prio))) xmodprop(last_prio, "NUM", n.c_str());
    if (nb && (last_nb = xpielem(last_nb, nb))) {
      xmodprop(last_nb, "INUM", n.c_str());
      xmodprop(last_nb, "NUM", n.c_str());
    }
  }
}

// ---- States ----

void normal_state() {
  for (const char *o : {"drvpkmain_item1", "drvpkmain_refresh", "drvpkmain_sel1"}) sensitive(o);
  media_right("DK_CREATE", {"drvpkmain_item2", "drvpkmain_create"});
  media_right("DK_REMOVE", {"drvpkmain_item3", "drvpkmain_delete"});
  insensitive("drvpkmain_name");
  const bool may_modify =
      media_right("DK_MODIFY", {"drvpkmain_comment", "drvpkmain_nbdrives", "drvpkmain_priority"});
  if (plist *drives = get_list_struct(DRIVES, 0)) xlmodprop(drives, "MODE", may_modify ? "3" : "1");
  in_creation = false;
}

void empty_state() {
  sensitive("drvpkmain_item1");
  sensitive("drvpkmain_refresh");
  media_right("DK_CREATE", {"drvpkmain_item2", "drvpkmain_create"});
  for (const char *o : {"drvpkmain_item3", "drvpkmain_delete", "drvpkmain_name", "drvpkmain_comment",
                        "drvpkmain_nbdrives", "drvpkmain_priority", "drvpkmain_sel1"})
    insensitive(o);
  for (const char *z : {"drvpkmain_name", "drvpkmain_nbdrives", "drvpkmain_priority", "drvpkmain_user",
                        "drvpkmain_comment"})
    set_zonecont(z, "");
  dk_name.clear();
  in_creation = false;
}

int create_state() {
  // The pack still being fetched is no longer the one to show: its late answer would
  // fill the form and take the name the new pack is found by once created.
  media_supersede(kinds[LIST_ONE]);
  for (const char *o : {"drvpkmain_item1", "drvpkmain_item2", "drvpkmain_item3", "drvpkmain_refresh",
                        "drvpkmain_create", "drvpkmain_delete", "drvpkmain_sel1", "drvpkmain_nbdrives",
                        "drvpkmain_priority"})
    insensitive(o);
  for (const char *z : {"drvpkmain_name", "drvpkmain_comment"}) {
    sensitive(z);
    set_zonecont(z, "");
  }
  set_zonecont("drvpkmain_nbdrives", "0");
  set_zonecont("drvpkmain_priority", "1");
  set_zonecont("drvpkmain_user", Gsession_login ? Gsession_login : "");
  if (plist *drives = get_list_struct(DRIVES, 0)) {
    for (plist_elem *d = drives->elems; d; d = d->next) {
      xremprop(d, "SELECT");
      xmodprop(d, "PRIORITY", "1");
      set_fullname(d, false);
    }
  }
  sellist_update("drvpkmain_sel2", nullptr);
  set_keyboardfocus("drvpkmain_name");
  in_creation = true;
  return -1;
}

// ---- Requests ----

int send_on(int kind, tsa *req) {
  if (!req) return 0;
  media_post(PACK_WIN, kinds[kind], req);
  return -1;
}

// Asks for the selected pack, unless it is being read already. A listing still running
// for another pack, or read before a modification (`again`), is superseded: its answer
// is no longer shown.
int list_one(bool again = false) {
  const char *id = elem_text(sellist_getcurelem("drvpkmain_sel1"), "DKID");
  if (!id) return 0;
  if (const tsa *running = kinds[LIST_ONE].req.pending) {
    const auto *asked = static_cast<const char *>(media_answer_arg(running, 0, DTS_ASCIIZ));
    if (!again && asked && std::strcmp(asked, id) == 0) return 0;
    media_supersede(kinds[LIST_ONE]);
  }
  tsa *req = media_new_request(PACK_WIN, CODE, kinds[LIST_ONE], 1);
  if (req && !media_arg_text(req, 0, id)) {
    media_discard(req);
    return 0;
  }
  return send_on(LIST_ONE, req);
}

// One element per selected drive with DRVID and PRIORITY; false when a selected
// drive has no DRVID.
bool add_selected_drives(plist *list) {
  plist *drives = get_list_struct(DRIVES, 0);
  plist_elem *last = nullptr;
  for (plist_elem *d = drives ? drives->elems : nullptr; d; d = d->next) {
    if (!xgetprop(d, "SELECT")) continue;
    const char *id = elem_text(d, "DRVID");
    const char *prio = elem_text(d, "PRIORITY");
    if (!id || !(last = xpielem(last, list))) return false;
    xmodprop(last, "DRVID", id);
    xmodprop(last, "PRIORITY", prio ? prio : "1");
  }
  return true;
}

void send_list(int kind, plist *list) {
  tsa *req = media_new_request(PACK_WIN, CODE, kinds[kind], 1);
  if (!req) {
    freelist(list);
    return;
  }
  media_arg_list(req, 0, list);
  send_on(kind, req);
}

int dk_create() {
  if (kinds[CREATE].req.pending) return 0;
  const char *name = get_zonecont("drvpkmain_name");
  if (!name) return 0;
  plist *list = newlist();
  if (!list) return 0;
  dk_name = name;
  xlmodprop(list, "NAME", name);
  xlmodprop(list, "OWNER", Gsession_login ? Gsession_login : "");
  for (auto [zone, prop] : {std::pair{"drvpkmain_comment", "COMMENT"}, std::pair{"drvpkmain_nbdrives", "NB_DRIVES"}})
    if (const char *v = get_zonecont(zone)) xlmodprop(list, prop, v);
  if (!add_selected_drives(list)) {
    freelist(list);
    return 0;
  }
  send_list(CREATE, list);
  return -1;
}

int dk_modify() {
  if (kinds[MODIFY].req.pending || !pcurrentinfo) return 0;
  plist *list = newlist();
  if (!list) return 0;
  for (plist_prop *p = pcurrentinfo->props; p; p = p->next)
    if (p->name) xlmodprop(list, p->name, p->value ? p->value : "");
  for (auto [zone, prop] : {std::pair{"drvpkmain_name", "NAME"}, std::pair{"drvpkmain_comment", "COMMENT"},
                            std::pair{"drvpkmain_nbdrives", "NB_DRIVES"}}) {
    if (const char *v = get_zonecont(zone))
      xlmodprop(list, prop, v);
    else
      xlrmvprop(list, prop);
  }
  if (!add_selected_drives(list)) {
    freelist(list);
    return 0;
  }
  send_list(MODIFY, list);
  return -1;
}

using pack_index = std::unordered_map<std::string_view, plist_elem *>;

// The pack's drives by DRVID, looked up once per showing or test.
pack_index index_pack(plist *pack) {
  pack_index index;
  for (plist_elem *e = pack ? pack->elems : nullptr; e; e = e->next)
    if (const char *id = elem_text(e, "DRVID")) index.emplace(id, e);
  return index;
}

}  // namespace

void drvpk_show(plist *pack) {
  drop_current();
  pcurrentinfo = pack;
  const char *name = list_text(pack, "NAME");
  dk_name = name ? name : "";
  set_zonecont("drvpkmain_name", dk_name.c_str());
  for (auto [zone, prop] : {std::pair{"drvpkmain_user", "OWNER"}, std::pair{"drvpkmain_comment", "COMMENT"}}) {
    const char *v = list_text(pack, prop);
    set_zonecont(zone, v ? v : "");
  }
  const char *nb = list_text(pack, "NB_DRIVES");
  set_zonecont("drvpkmain_nbdrives", nb ? nb : "0");
  const pack_index index = index_pack(pack);
  plist *drives = get_list_struct(DRIVES, 0);
  // Every drive loses its mark; up to the first drive with an identifier but no name,
  // the drives of the pack are marked again with the pack's priority, the others
  // get priority 1. Each drive's chain is walked once.
  bool marking = true;
  for (plist_elem *d = drives ? drives->elems : nullptr; d; d = d->next) {
    drive_props f = props_of(d);
    if (f.select) {
      xrmpprop(d, f.select);
      f.select = f.select2;
    }
    const char *id = text_of(f.id);
    if (!marking || !id) continue;
    if (!text_of(f.name)) {
      marking = false;
      continue;
    }
    const auto it = index.find(id);
    const bool in_pack = it != index.end();
    const char *prio = in_pack ? elem_text(it->second, "PRIORITY") : nullptr;
    if (plist_prop *p = put_text(d, f.prio, "PRIORITY", prio ? prio : "1")) f.prio = p;
    if (!in_pack) {
      put_fullname(d, f, nullptr);
      continue;
    }
    put_text(d, f.select, "SELECT", "1");
    const char *now = text_of(f.prio);
    put_fullname(d, f, now ? now : "1");
  }
  sellist_update("drvpkmain_sel2", nullptr);
}

namespace {

bool zone_differs(const char *zone, const char *prop) {
  const char *have = list_text(pcurrentinfo, prop);
  if (!have && std::strcmp(prop, "NB_DRIVES") == 0) have = "0";  // shown as "0" when absent
  return zone_texts_differ(get_zonecont(zone), have);
}

}  // namespace

bool drvpk_has_changed() {
  if (!pcurrentinfo || !gui_validate_transaction("DK_MODIFY", 0)) return false;
  bool changed = zone_differs("drvpkmain_comment", "COMMENT") || zone_differs("drvpkmain_nbdrives", "NB_DRIVES") ||
                 zone_differs("drvpkmain_name", "NAME");
  if (!changed) {
    const pack_index index = index_pack(pcurrentinfo);
    plist *drives = get_list_struct(DRIVES, 0);
    for (plist_elem *d = drives ? drives->elems : nullptr; d && !changed; d = d->next) {
      // An end marker has no properties to look up: it changes nothing.
      if (plist_is_end_marker(d)) continue;
      const drive_props f = props_of(d);
      const char *id = text_of(f.id);
      auto it = id ? index.find(id) : index.end();
      const bool in_pack = it != index.end();
      if (f.select) {
        const char *mine = text_of(f.prio);
        const char *theirs = in_pack ? elem_text(it->second, "PRIORITY") : nullptr;
        changed = !in_pack || !theirs || !mine || std::strcmp(mine, theirs) != 0;
      } else {
        changed = in_pack;
      }
    }
  }
  if (changed) OKU_LOG(60, MODULE, 2, "YES: has changed");
  return changed;
}

namespace {

void show_drives(plist *list) {
  if (list && list->elems) {
    plist *copy = newlist();
    if (copy && o3ui_copy_list(list, copy)) {
      for (plist_elem *d = copy->elems; d; d = d->next) set_fullname(d, false);
      set_listcont(DRIVES, copy);
    } else {
      freelist(copy);
    }
    sellist_update("drvpkmain_sel2", nullptr);
    return;
  }
  gui_razlist(DRIVES);
  if (is_shown(PACK_WIN.window)) xspace(media_msg(65).c_str(), "DPK_NO_DRIVE");
}

void show_packs(plist *list) {
  // A creation under way keeps its form: choosing a pack in a new list would end it.
  // The list is asked for again once the creation is over.
  if (!is_shown(PACK_WIN.window) || in_creation || kinds[CREATE].req.pending) return;
  if (list && list->elems) {
    normal_state();
  } else {
    empty_state();
    list = nullptr;
  }
  media_show_list("drvpkmain_sel1_lst", "drvpkmain_sel1", list, dk_name);
}

void follow_current_drive(plist_elem *drive) {
  const char *prio = elem_text(drive, "PRIORITY");
  if (prio) set_zonecont("drvpkmain_priority", prio);
  (drive && xgetprop(drive, "SELECT")) ? sensitive("drvpkmain_priority") : insensitive("drvpkmain_priority");
}

void answer(media_request &kind, tsa *ans, media_answer what, void *) {
  if (what == MA_PROGRESS) return;
  if (&kind == &kinds[CREATE]) {
    normal_state();
  } else if (&kind == &kinds[LIST_ONE] || &kind == &kinds[MODIFY]) {
    if (what != MA_DONE) {
      drop_current();
      upost_msg(GM_GET_MASTER, PACK_WIN.window, "buffer_drive", 0, 0);
    } else if (&kind == &kinds[MODIFY]) {
      list_one(true);
    } else if (plist *pack = media_take_list(ans, 2)) {
      drvpk_show(pack);
    }
  }
}

int drvpk_remove() {
  if (!pcurrentinfo) {
    media_bell(PACK_WIN, "NO_DRIVEPACK_TO_REMOVE");
    return 0;
  }
  if (kinds[REMOVE].req.pending) return 0;
  const char *name = list_text(pcurrentinfo, "NAME");
  const char *id = list_text(pcurrentinfo, "DKID");
  if (!id || !gui_askok(media_msg(66, name ? name : "").c_str(), "DRIVEPACK_REMOVE")) return 0;
  tsa *req = media_new_request(PACK_WIN, CODE, kinds[REMOVE], 1);
  if (req && !media_arg_text(req, 0, id)) {
    media_discard(req);
    return 0;
  }
  return send_on(REMOVE, req);
}

// Leaving: pending work may be abandoned, each kind with its question; a no keeps
// the window.
void leave(gui_object *obj, unsigned short wparam) {
  if (wparam != 1 && in_creation) {
    // A list that came during the creation was not shown: asked for again.
    normal_state();
    ask_lists();
    return;
  }
  if (wparam != 1 && drvpk_has_changed()) {
    list_one();
    return;
  }
  if (kinds[LIST_ONE].req.pending) abort_trans(PACK_WIN.window, kinds[LIST_ONE].req.pending, nullptr);
  constexpr struct {
    int kind, code;
  } QUESTIONS[] = {{CREATE, 156}, {MODIFY, 157}, {REMOVE, 158}};
  for (const auto &q : QUESTIONS) {
    tsa *pending = kinds[q.kind].req.pending;
    if (pending && !abort_trans(PACK_WIN.window, pending, media_msg(q.code).c_str())) {
      cancel_abort_procedure();
      return;
    }
  }
  i_close_screen(obj);
}

}  // namespace

int drvpkmain_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                       intptr_t lparam) {
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(PACK_WIN, dest)) {
        handled = 0;
        break;
      }
      insensitive("drvpkmain_user");
      normal_state();
      fill_choice_lists();
      ask_lists();
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_CLOSE:
      in_creation = false;
      break;
    case GM_TIMER:
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == 6)
        show_packs(reinterpret_cast<plist *>(lparam));
      else if (wparam == 7)
        show_drives(reinterpret_cast<plist *>(lparam));
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (media_from(src, "drvpkmain_sel1")) {
        if (in_creation)
          dk_create();
        else if (drvpk_has_changed())
          dk_modify();
        else
          list_one();
      } else if (media_from(src, "drvpkmain_sel2")) {
        follow_current_drive(reinterpret_cast<plist_elem *>(lparam));
      } else {
        handled = 0;
      }
      break;
    case GM_SELLIST_SELECT:
      if (media_from(src, "drvpkmain_sel2")) {
        plist_elem *d = sellist_getcurelem("drvpkmain_sel2");
        if (d) {
          if (wparam && !elem_text(d, "PRIORITY")) xmodprop(d, "PRIORITY", "1");
          set_fullname(d, wparam != 0);
          follow_current_drive(wparam ? d : nullptr);
          if (wparam) set_zonecont("drvpkmain_priority", elem_text(d, "PRIORITY"));
          sellist_update("drvpkmain_sel2", d);
        }
      } else {
        handled = 0;
      }
      break;
    case GM_XZINLIST_MODIFIED:
      if (media_from(src, "drvpkmain_priority")) {
        plist_elem *d = sellist_getcurelem("drvpkmain_sel2");
        const char *prio = get_zonecont("drvpkmain_priority");
        if (d && prio) {
          xmodprop(d, "PRIORITY", prio);
          set_fullname(d, true);
          sellist_update("drvpkmain_sel2", d);
        }
      }
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      if (in_creation)
        dk_create();
      else if (drvpk_has_changed())
        dk_modify();
      else if (msg == GM_OK && !kinds[LIST_ONE].req.pending && !kinds[CREATE].req.pending &&
               !kinds[MODIFY].req.pending && !kinds[REMOVE].req.pending)
        close_screen(PACK_WIN.window);
      break;
    case GM_SELLIST_DELETE:
      if (media_from(src, "drvpkmain_sel1") && gui_validate_transaction("DK_REMOVE", 0)) drvpk_remove();
      break;
    case GM_REFRESH:
      if (!in_creation) ask_lists();
      break;
    case GM_ABORT:
      leave(obj, wparam);
      break;
    case GM_DSP_MESSAGE:
      media_show_dsp(PACK_WIN, reinterpret_cast<char *>(lparam));
      break;
    case GM_TSA_INFO:
      media_take_answer(PACK_WIN, 20, reinterpret_cast<tsa *>(lparam), kinds, KINDS, answer, nullptr);
      break;
    case GM_TSA_FREE: {
      media_request *which = nullptr;
      handled = media_request_freed(PACK_WIN, reinterpret_cast<tsa *>(lparam), kinds, KINDS, &which);
      if (which == &kinds[CREATE]) {
        in_creation = false;
        ask_lists();
      } else if (which == &kinds[REMOVE]) {
        ask_lists();
      }
      break;
    }
    default:
      handled = 0;
  }
  return media_return(PACK_WIN, handled, msg, src, dest, wparam, lparam);
}

int drvpkmainhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                          intptr_t lparam) {
  return media_hst_win_proc(HIST_WIN, obj, msg, src, dest, wparam, lparam);
}

int drvpk_init() {
  add_func("drvpk_create", create_state);
  add_func("drvpk_remove", drvpk_remove);
  add_func("drvpkmain_win_proc", drvpkmain_win_proc);
  add_func("drvpkmainhst_win_proc", drvpkmainhst_win_proc);
  return -1;
}
