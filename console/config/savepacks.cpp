// Savepack list and contents windows of the console (log module 1431): one current
// savepack for every savepack window, loaded whole, edited in place and sent back
// whole, then loaded again.
#include "console/config/savepacks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "console/config/savepack_elements.h"
#include "console/config/savepack_nav.h"
#include "console/config/savepack_options.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_lists.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/rights.h"
#include "console/framework/tsa.h"
#include "console/media/media_screen.h"
#include "guikit/gask_dial.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guikit/gscreen_look.h"
#include "guikit/gzone.h"
#include "guiwidgets/gsellist.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1431;
static constexpr int SAVEPACK_KIND = 4;
static constexpr const char *WIN = "spk_win";

// Requests ring no bell, set no wait pointer, and a status 0 does the success work
// whether or not the answer is the last.
static constexpr media_screen SCREEN{WIN, LOG_MODULE, nullptr, nullptr, nullptr,
                                     SD_NO_WAIT_POINTER | SD_NO_BELL | SD_ANY_ANSWER};
static constexpr media_screen SCREEN2{"spk2_win", LOG_MODULE, nullptr, nullptr, nullptr, SCREEN.departures};
static constexpr media_screen CREATE_SCREEN{"createspk_win", LOG_MODULE, nullptr, nullptr, nullptr,
                                            SCREEN.departures};

static constexpr size_t NAME_SIZE = 1024;
namespace spk {
char curspkname[NAME_SIZE];
char curtreename[NAME_SIZE];
char spkname_modified[NAME_SIZE];
char calling_prefix[16];
plist *pcurrentinfo = nullptr;
plist_elem *cur_elem2 = nullptr;
bool sk_modify = false;
}  // namespace spk
using namespace spk;

// Answers are compared with the pending requests in this order.
enum { SAVE, LIST_ONE, CREATE, REMOVE, KINDS };
static media_request requests[KINDS] = {{{"SK_MODIFY", 2, nullptr}, nullptr},
                                        {{"SK_LIST_ONE", 2, nullptr}, nullptr},
                                        {{"SK_CREATE", 2, nullptr}, nullptr},
                                        {{"SK_REMOVE", 3, nullptr}, nullptr}};
// A save that succeeded while a load was pending: that load's answer may predate
// the save, so the savepack is loaded once more when it ends.
static bool reload_after_load = false;
// A change made while a save was pending (change_waiting), and that save's success
// (resend_after_save): the load that the success asks for would drop the change, so
// the savepack, which holds both changes, is sent again once that save ends, and
// that save's success loads it.
static bool change_waiting = false;
static bool resend_after_save = false;

// Names longer than the module's texts are cut at their size.
static void keep(char *dst, const char *src) {
  std::snprintf(dst, NAME_SIZE, "%s", src ? src : "");
}

static void bad_end(const char *func, int line, const char *what) {
  if (!nl_logon(10)) return;
  nl_funcname = func;
  nl_module = LOG_MODULE;
  nl_level = 10;
  nl_msgnum = 90;
  nl_line = line;
  nl_log("Bad end: %s", what);
}

static void set_sens(const char *name, bool on) {
  if (!name_to_object(name, 0)) return;
  if (on)
    sensitive(name);
  else
    insensitive(name);
}

// ---- pure parts ----

// Every element of a list in order, end markers left out.
template <class Fn>
static void each_elem(plist *list, Fn fn) {
  for (plist_elem *e = list ? list->elems : nullptr; e; e = e->next)
    if (reinterpret_cast<std::uintptr_t>(e->prev) != 1) fn(e);
}

// The values of an element's first FULLNAME and first SKID, found in one walk of
// its properties (null when absent or without value).
namespace {
struct ElemNames {
  const char *full = nullptr, *skid = nullptr;
};
}  // namespace
static ElemNames names_of(plist_elem *e) {
  static constexpr const char *NAMES[2] = {"FULLNAME", "SKID"};
  const char *v[2];
  xgetvalues(e, NAMES, 2, v);
  return {v[0], v[1]};
}

// Pushes a property whose value is `prefix` followed by `text`, both carved from
// the arena, onto the row's chain; false when a block cannot be had.
static bool push_carved(plist_elem *row, const char *name, size_t nlen, std::string_view prefix, const char *text,
                        xmem_arena *arena) {
  const size_t tlen = std::strlen(text);
  auto *value = static_cast<char *>(xmem_carve(arena, static_cast<unsigned>(prefix.size() + tlen + 1)));
  if (!value) return false;
  std::memcpy(value, prefix.data(), prefix.size());
  std::memcpy(value + prefix.size(), text, tlen + 1);
  if (xputprop_carved(row, name, nlen, value, arena)) return true;
  xmfree(value);
  return false;
}

plist *spk_contents_list(plist *savepack) {
  plist *shown = newlist();
  if (!shown) return nullptr;
  // Thousands of rows of three or four blocks each: the records and values are
  // carved from one arena, each still a block of its own that the screens free or
  // replace one by one.
  xmem_arena arena;
  bool ok = true;
  each_elem(savepack, [&](plist_elem *e) {
    if (!ok) return;
    const ElemNames n = names_of(e);
    plist_elem *row = n.full ? xpielem_carved(nullptr, shown, &arena) : nullptr;
    // Pushed in this order, the chain reads NAME, SKID, FULLNAME.
    ok = row && push_carved(row, "FULLNAME", 8, "", n.full, &arena) &&
         (!n.skid || push_carved(row, "SKID", 4, "", n.skid, &arena)) &&
         push_carved(row, "NAME", 4, n.skid ? "Savepack: " : "", n.full, &arena);
  });
  xmem_arena_close(&arena);
  if (!ok) {
    freelist(shown);
    return nullptr;
  }
  return shown;
}

// The names to remove, each with the number of its elements still to go: an
// open-addressed table of views of the caller's names, sized once.
namespace {
class RemovalCounts {
 public:
  explicit RemovalCounts(const std::vector<std::string> &names) {
    size_t size = 16;
    while (size < 2 * names.size()) size *= 2;
    slots_.resize(size);
    for (const std::string &name : names) {
      Slot &s = find(name);
      if (s.count++ == 0) s.key = name;
      ++left_;
    }
  }
  // True when an element of that name is still to go (and one fewer is then).
  bool take(std::string_view name) {
    Slot &s = find(name);
    if (s.count == 0) return false;
    --s.count;
    --left_;
    return true;
  }
  bool done() const { return left_ == 0; }

 private:
  struct Slot {
    std::string_view key;
    size_t count = 0;
  };
  Slot &find(std::string_view name) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(name) & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (s.count == 0 && s.key.data() == nullptr) return s;
      if (s.key == name) return s;
    }
  }
  std::vector<Slot> slots_;
  size_t left_ = 0;
};
}  // namespace

void spk_remove_elements(plist *savepack, const std::vector<std::string> &fullnames) {
  if (!savepack || fullnames.empty()) return;
  // Taking, for each name in turn, the first remaining element of that name takes
  // the first k elements of a name given k times: one walk in list order does it.
  RemovalCounts counts(fullnames);
  for (plist_elem *e = savepack->elems, *next; e && !counts.done(); e = next) {
    next = e->next;
    if (plist_is_end_marker(e)) continue;
    const char *full = elem_text(e, "FULLNAME");
    if (!full || !counts.take(full)) continue;
    if (e == cur_elem2) cur_elem2 = nullptr;
    xrmvelem(e, savepack);
  }
}

// ---- requests ----

static void post(media_request &kind, tsa *req) { media_post(SCREEN, kind, req); }

// A request whose one argument is the list, which it takes (freed when no request
// can be made).
static void send_list(media_request &kind, plist *list) {
  tsa *req = media_new_request(SCREEN, 60, kind, 1);
  if (!req) {
    freelist(list);
    return;
  }
  media_arg_list(req, 0, list);
  post(kind, req);
}

int examine_spk(const char *prefix) {
  if (requests[LIST_ONE].req.pending) return -1;
  keep(calling_prefix, prefix);
  calling_prefix[sizeof calling_prefix - 1] = '\0';
  const std::string sellist = std::string(prefix) + "sel1";
  plist_elem *cur = sellist_getcurelem(sellist.c_str());
  if (!cur) return -1;
  if (std::strcmp(prefix, "spk_") != 0) sellist_setcurelem("spk_sel1", cur);
  keep(curspkname, elem_text(cur, "NAME"));
  const char *skid = elem_text(cur, "SKID");
  if (!elem_text(cur, "NAME") || !skid) {
    bad_end(__func__, __LINE__, "the savepack has no NAME or no SKID");
    return 0;
  }
  tsa *req = media_new_request(SCREEN, 60, requests[LIST_ONE], 1);
  if (!req) return -1;
  if (!media_arg_text(req, 0, skid)) {
    media_discard(req);
    return -1;
  }
  post(requests[LIST_ONE], req);
  return -1;
}

int do_save_spk() {
  if (!spkname_modified[0]) return -1;
  if (!sk_modify) {
    spkname_modified[0] = '\0';
    return -1;
  }
  if (requests[SAVE].req.pending) {
    change_waiting = true;
    return -1;
  }
  plist *copy = newlist();
  if (!copy || (pcurrentinfo && !o3ui_copy_list(pcurrentinfo, copy))) {
    freelist(copy);
    return -1;
  }
  send_list(requests[SAVE], copy);
  return -1;
}

int init_spkwin() {
  spkname_modified[0] = '\0';
  cur_elem2 = nullptr;
  upost_msg(GM_INVALIDATE_CACHE, WIN, "buffer_savepack", 0, 0);
  return -1;
}

int set_cur_elem2(plist_elem *display_elem) {
  const char *full = elem_text(display_elem, "FULLNAME");
  if (!display_elem || !pcurrentinfo || !full) {
    cur_elem2 = nullptr;
    if (nl_logon(40)) {
      nl_funcname = __func__;
      nl_module = LOG_MODULE;
      nl_level = 40;
      nl_line = __LINE__;
      nl_log("No tree");
    }
    return 0;
  }
  cur_elem2 = xlefind(pcurrentinfo, full, "FULLNAME");
  keep(curtreename, full);
  return -1;
}

int spk_sellist_update(const char *sellist) {
  sellist_update(sellist, sellist_getcurelem("spk_sel1"));
  return -1;
}

int spk_insensitive_buttons(const char *prefix) {
  for (const char *suffix : {"refresh", "create", "delete"}) set_sens((std::string(prefix) + suffix).c_str(), false);
  return -1;
}

// ---- the list window ----

static void spk_refresh_sel1(plist *cached) {
  if (cached && cached->elems) {
    media_right("SK_CREATE", {"spkitem1", "spk_create"});
    media_right("SK_REMOVE", {"spkitem2", "spk_delete"});
    set_sens("spk_sel2", true);
  } else {
    for (const char *n : {"spk_sel2", "spkitem2", "spk_delete"}) set_sens(n, false);
  }
  media_show_list("spklist", "spk_sel1", cached, spkname_modified[0] ? spkname_modified : curspkname);
  spkname_modified[0] = '\0';
}

static void set_tree(bool any) {
  set_sens("spkdit3", any && sk_modify);
  set_sens("spk2_delete", any && sk_modify);
  set_sens("spk2_sel2", any);
}

// The windows that load a savepack through their own list and show it.
static constexpr struct {
  const char *prefix;
  int (*refill)();
} REFILLS[] = {{"spkopt_", spkopt_init}, {"spkadvopt_", spkadvopt_init}, {"spktree_", init_spktreewin}};

void spk_refresh_sel2(plist *savepack) {
  freelist(pcurrentinfo);
  pcurrentinfo = savepack;
  cur_elem2 = nullptr;
  plist *shown = savepack ? spk_contents_list(savepack) : nullptr;
  if (savepack && !shown) {
    bad_end(__func__, __LINE__, "an element without FULLNAME");
  } else {
    set_tree(shown && shown->elems);
    if (shown)
      set_listcont("spk2_list", shown);
    else
      gui_razlist("spk2_list");
    if (curtreename[0] && name_to_object("spk2_sel", 0)) {
      plist *now = get_list_struct("spk2_list", 0);
      plist_elem *again = now ? xlefind(now, curtreename, "FULLNAME") : nullptr;
      sellist_update("spk2_sel", again);
    }
  }
  // The window that asked for the load fills itself again.
  for (const auto &[prefix, refill] : REFILLS)
    if (std::strcmp(calling_prefix, prefix) == 0) refill();
  spkname_modified[0] = '\0';
}

static void on_answer(media_request &kind, tsa *answer, media_answer what, void *) {
  if (what != MA_DONE) return;
  if (&kind == &requests[LIST_ONE]) {
    spk_refresh_sel2(media_take_list(answer, 2));
  } else if (&kind == &requests[SAVE]) {
    if (change_waiting) {
      resend_after_save = true;
      return;
    }
    spkname_modified[0] = '\0';
    if (requests[LIST_ONE].req.pending) reload_after_load = true;
    examine_spk("spk_");
  } else {
    init_spkwin();
  }
}

void spk_show_message(int code, const char *key, const char *param) {
  const std::string text = param ? media_msg(code, param) : media_msg(code);
  if (!text.empty()) okux_xspace(text.c_str(), key);
}

int spkdelete() {
  if (requests[REMOVE].req.pending) return -1;
  if (!curspkname[0] || !sellist_getcurelem("spk_sel1")) {
    spk_show_message(68, "SPK_NO_REMOVE");
    return -1;
  }
  // The selection marks live in the list as the selection list shows it.
  plist *shown = sellist_getlist("spk_sel1");
  if (!count_select(shown)) select_curelem("spk_sel1");
  const std::string question = media_msg(69);
  if (question.empty() || !gui_askok(question.c_str(), "SPK_REM_SPK")) return -1;
  plist *ids = mk_select_list(shown, "SKID", nullptr, nullptr);
  if (!ids) return -1;
  send_list(requests[REMOVE], ids);
  return -1;
}

int spkdetdelete() {
  if (!cur_elem2) {
    spk_show_message(81, "SPK_NO_ELEM");
    return -1;
  }
  if (!curspkname[0] || !sellist_getcurelem("spk_sel1")) {
    spk_show_message(79, "SPK_NO_SPK");
    return -1;
  }
  plist *shown = sellist_getlist("spk2_sel");
  if (!count_select(shown)) select_curelem("spk2_sel");
  const std::string question = media_msg(82);
  if (question.empty() || !gui_askok(question.c_str(), "SPK_REM_SPK")) return -1;
  std::vector<std::string> names;
  for (plist_elem *e = shown ? shown->elems : nullptr; e; e = e->next)
    if (xgetprop(e, "SELECT"))
      if (const char *full = elem_text(e, "FULLNAME")) names.emplace_back(full);
  spk_remove_elements(pcurrentinfo, names);
  return spk_save_change();
}

int spk_save_change() {
  keep(spkname_modified, curspkname);
  return do_save_spk();
}

static int spk_answers(int msg, intptr_t lparam) {
  if (msg == GM_TSA_INFO)
    return media_take_answer(SCREEN, 20, reinterpret_cast<tsa *>(lparam), requests, KINDS, on_answer, nullptr);
  media_request *which = nullptr;
  const int r = media_request_freed(SCREEN, reinterpret_cast<tsa *>(lparam), requests, KINDS, &which);
  if (which == &requests[LIST_ONE] && reload_after_load) {
    reload_after_load = false;
    examine_spk("spk_");
  }
  if (which == &requests[SAVE]) {
    // A refused save keeps its change marked: the next OK sends it, with the
    // waiting one.
    change_waiting = false;
    if (resend_after_save) {
      resend_after_save = false;
      keep(spkname_modified, curspkname);
      do_save_spk();
    }
  }
  return r;
}

// GM_ABORT of the list and contents windows: unsaved changes are dropped by loading
// the savepack again, and the window stays open.
static void abort_or_close(gui_object *obj) {
  if (spkname_modified[0])
    examine_spk("spk_");
  else
    i_close_screen(obj);
}

int spkwin_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                intptr_t lparam) {
  int r = -1;
  const bool from_sel1 = media_from(src, "spk_sel1");
  switch (msg) {
    case GM_INIT:
      if (!media_is_self(SCREEN, dest)) {
        r = 0;
        break;
      }
      sk_modify = gui_validate_transaction("SK_MODIFY", 0) != 0;
      init_spkwin();
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (from_sel1)
        examine_spk("spk_");
      else
        r = 0;
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      if (from_sel1)
        open_screen("spkopt_win", nullptr, 1);
      else
        r = 0;
      break;
    case GM_SELLIST_DELETE:
      if (from_sel1 && gui_validate_transaction("SK_REMOVE", 0))
        spkdelete();
      else
        r = 0;
      break;
    case GM_REFRESH:
      init_spkwin();
      break;
    case GM_INFO_MASTER:
    case GM_MASTER_HAS_CHANGED:
      if (wparam == SAVEPACK_KIND && obj && (obj->flags & OBJ_SHOWN))
        spk_refresh_sel1(reinterpret_cast<plist *>(lparam));
      break;
    case GM_ABORT:
      abort_or_close(obj);
      break;
    case GM_OK:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    case GM_DSP_MESSAGE:
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_TSA_INFO:
    case GM_TSA_FREE:
      r = spk_answers(msg, lparam);
      break;
    default:
      r = 0;
  }
  return media_return(SCREEN, r, msg, src, dest, wparam, lparam);
}

// ---- the contents window ----

static void init_spk2win() {
  set_sens("spkdit1", sk_modify);
  set_sens("spk2_create", sk_modify);
  plist *shown = get_list_struct("spk2_list", 0);
  set_tree(shown && shown->elems);
  const std::string title = curspkname[0] ? media_msg(130, curspkname) : media_msg(131);
  set_screen_title("spk2_win", title.c_str());
  plist *all = get_list_struct("spklist", 0);
  plist *others = get_list_struct("spkspklist", 0);
  plist_elem *cur = sellist_getcurelem("spk_sel1");
  if (!all || !others || !cur) {
    bad_end(__func__, __LINE__, "no savepack list or no current savepack");
    return;
  }
  plist *copy = newlist();
  if (!copy || !copy_elem_of_list(all, copy)) {
    freelist(copy);
    return;
  }
  if (const char *name = elem_text(cur, "NAME"))
    if (plist_elem *self = xlefind(copy, name, "NAME")) xrmvelem(self, copy);
  set_listcont("spkspklist", copy);
}

int spk2win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                 intptr_t lparam) {
  int r = -1;
  const bool from_sel = media_from(src, "spk2_sel");
  switch (msg) {
    case GM_INIT:
      if (media_is_self(SCREEN2, dest))
        init_spk2win();
      else
        r = 0;
      break;
    case GM_AFTER_INIT:
      focus_in_screen(obj);
      set_cur_elem2(sellist_getcurelem("spk2_sel"));
      break;
    case GM_SELLIST_MOTION:
    case GM_SELLIST_UPDATE:
      if (from_sel)
        set_cur_elem2(sellist_getcurelem("spk2_sel"));
      else
        r = 0;
      break;
    case GM_SELLIST_ACTIVATE:
    case GM_SELLIST_DONE:
      if (from_sel) {
        set_cur_elem2(sellist_getcurelem("spk2_sel"));
        open_screen("spktreeopt_win", nullptr, 1);
      } else {
        r = 0;
      }
      break;
    case GM_SELLIST_DELETE:
      if (from_sel && sk_modify)
        spkdetdelete();
      else
        r = 0;
      break;
    case GM_REFRESH:
      examine_spk("spk_");
      break;
    case GM_ABORT:
      abort_or_close(obj);
      break;
    case GM_OK:
      if (spkname_modified[0])
        do_save_spk();
      else
        i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    case GM_DSP_MESSAGE:
      xmfree(reinterpret_cast<void *>(lparam));
      break;
    default:
      r = 0;
  }
  return media_return(SCREEN2, r, msg, src, dest, wparam, lparam);
}

// ---- the new-savepack window ----

static void spkcreat() {
  if (spkname_modified[0]) do_save_spk();
  if (requests[CREATE].req.pending) return;
  const char *name = get_zonecont("createspk_zl1");
  if (!name || !*name || !o3_valid_zone_content(name)) return;
  plist *known = get_list_struct("spklist", 0);
  if (known && xlefind(known, name, "NAME")) {
    spk_show_message(222, "SPK_EXIST", name);
    return;
  }
  plist *list = newlist();
  if (!list || !xlmodprop(list, "NAME", name)) {
    freelist(list);
    return;
  }
  keep(curspkname, name);
  send_list(requests[CREATE], list);
}

int createspk_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   intptr_t lparam) {
  int r = -1;
  switch (msg) {
    case GM_INIT:
      if (media_is_self(CREATE_SCREEN, dest))
        spk_sellist_update("createspk_sel1");
      else
        r = 0;
      break;
    case GM_AFTER_INIT:
      if (!media_is_self(CREATE_SCREEN, dest)) {
        r = 0;
        break;
      }
      set_zonecont("createspk_zl1", "");
      spk_insensitive_buttons("createspk_");
      focus_in_screen(obj);
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      spkcreat();
      i_close_screen(obj);
      break;
    case GM_ABORT:
    case GM_MASTER_HAS_CHANGED:
      i_close_screen(obj);
      break;
    case GM_CLOSE:
      break;
    default:
      r = 0;
  }
  return media_return(CREATE_SCREEN, r, msg, src, dest, wparam, lparam);
}

int spk_init() {
  add_func("spkdetdelete", spkdetdelete);
  add_func("spkdelet", spkdelete);
  add_func("spk_win_proc", spkwin_proc);
  add_func("spknav_proc", spknav_proc);
  add_func("createspk_win_proc", createspk_proc);
  add_func("spkopt_win_proc", spkopt_proc);
  add_func("spkadvopt_win_proc", spkadvopt_proc);
  add_func("spktree_win_proc", spktree_proc);
  add_func("spk2_win_proc", spk2win_proc);
  add_func("createtree_win_proc", createtree_proc);
  add_func("spktreeopt_win_proc", spktreeopt_proc);
  add_func("spktreeadvopt_win_proc", spktreeadvopt_proc);
  add_func("spkfile_win_proc", spkfile_proc);
  return -1;
}
