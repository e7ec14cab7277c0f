// The restore search by expression. The expression keeps its whole length (no
// 1023-character buffer), and the merge tests "already there" against a set of the
// target's names instead of a scan per found element.
#include "console/backup_restore/rstfilt.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/cpt.h"
#include "console/backup_restore/filter.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/tsa.h"
#include "guikit/gfunc.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "guiwidgets/gstree.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/msgtab.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/xregex.h"

static constexpr int LOG_MODULE = 1433;
static constexpr const char *SCREEN = "rstfilt_win";
static constexpr const char *FOUND = "rstfilt_sel1_lst";

static screen_request search_ptsa{"NAV_LIST_REGEXP", 2, nullptr};
static std::string s_src_win_name;

namespace {
struct criterion {
  const char *button, *zone, *before, *after;
};
constexpr criterion CRITERIA[4] = {
    {"rstfilt_bexact", "rstfilt_zexact", "^", "$"},
    {"rstfilt_bcontain", "rstfilt_zcontain", "", ""},
    {"rstfilt_bfinish", "rstfilt_zfinish", "", "$"},
    {"rstfilt_bstart", "rstfilt_zstart", "^", ""},
};
}  // namespace

std::string rstfilt_expression(const char *const texts[4]) {
  std::string expr;
  for (int k = 0; k < 4; ++k)
    if (texts[k] && *texts[k]) regexp_join(expr, CRITERIA[k].before + regexp_escape(texts[k]) + CRITERIA[k].after);
  return expr;
}

std::string rstfilt_start_path(const std::string &path) {
  if (path == ":") return path;
  const size_t at = path.find_first_of(":!");
  if (at == std::string::npos || path[at] != ':') return path;
  return path.substr(0, at) + "!file" + path.substr(at);
}

static const char *prop_of(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : nullptr;
}

namespace {
// The full names already in the target: an open-addressed table of the list's own
// texts, which stay put while the merge runs. Linear probing; sized once for every
// name the two lists could bring (then at most three quarters full), so that a merge
// fills one table instead of a chain of ever larger ones.
class name_set {
 public:
  explicit name_set(std::size_t expected) : slots_(capacity_for(expected)) {}
  // The slot holding the name, or the empty one where it would go.
  std::size_t find(std::string_view name, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const slot &s = slots_[i];
      if (!s.text || (s.hash == hash && same(s.text, name))) return i;
    }
  }
  bool holds(std::size_t at) const { return slots_[at].text != nullptr; }
  // Puts the name (a text of the list, ended by a zero) at the empty slot `at` that
  // find gave for it.
  void put(std::size_t at, const char *name, std::size_t hash) { slots_[at] = {name, hash}; }
  void insert(const char *name, std::size_t hash) {
    const std::size_t at = find(name, hash);
    if (!holds(at)) put(at, name, hash);
  }

 private:
  struct slot {
    const char *text = nullptr;
    std::size_t hash = 0;
  };
  static std::size_t capacity_for(std::size_t expected) {
    std::size_t n = 256;
    while (3 * n < 4 * expected + 4) n *= 2;
    return n;
  }
  static bool same(const char *text, std::string_view name) {
    return std::strncmp(text, name.data(), name.size()) == 0 && text[name.size()] == '\0';
  }
  std::vector<slot> slots_;
};

std::size_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }
}  // namespace

int rstfilt_merge(plist *target, plist *found) {
  if (!target || !found) return 0;
  name_set present(static_cast<std::size_t>(xnbrnodes(target)) + static_cast<std::size_t>(xnbrnodes(found)));
  for (plist_elem *e = target->elems; e && !plist_is_end_marker(e); e = e->next)
    if (const char *name = prop_of(e, "FULLNAME")) present.insert(name, hash_of(name));
  int added = 0;
  plist_elem *after = nullptr;
  // The copies are carved from one arena, each still a block of its own.
  xmem_arena arena;
  // Four elements ahead of the one copied, the next chain is asked for early: the
  // found list is read once, and each element's properties would otherwise be waited
  // for one after the other.
  plist_elem *ahead = found->elems;
  for (int k = 0; k < 4 && ahead && !plist_is_end_marker(ahead); ++k) ahead = ahead->next;
  for (plist_elem *e = found->elems; e && !plist_is_end_marker(e); e = e->next) {
    if (ahead && !plist_is_end_marker(ahead)) {
      __builtin_prefetch(ahead->props);
      ahead = ahead->next;
    }
    const char *text = prop_of(e, "FULLNAME");
    if (!text) continue;
    const std::string_view name(text);
    const std::size_t hash = hash_of(name);
    const std::size_t at = present.find(name, hash);
    if (present.holds(at)) continue;
    plist_elem *copy = rst_copy_elem(target, after, e, &arena);
    if (!copy) break;
    cpt_trans_date(copy, "BKDATE", "DISP_BKDATE");
    cpt_trans_ls(copy, "TYPE", "DISP_LS");
    // The copy's own text: the found list goes away with its answer. It holds the
    // last of the element's names, which is the one searched for unless the element
    // repeats FULLNAME.
    if (const char *kept = prop_of(copy, "FULLNAME")) {
      if (std::strcmp(kept, text) == 0)
        present.put(at, kept, hash);
      else
        present.insert(kept, hash_of(kept));
    }
    after = copy;
    ++added;
  }
  xmem_arena_close(&arena);
  return added;
}

bool rstfilt_search_pending() { return search_ptsa.pending != nullptr; }

// ---- the screen ----

static std::string show_regexp() {
  const char *texts[4] = {};
  for (int k = 0; k < 4; ++k)
    if (get_state(CRITERIA[k].button) == 1) texts[k] = get_zonecont(CRITERIA[k].zone);
  const std::string expr = rstfilt_expression(texts);
  set_zonecont("rstfilt_sresult", expr.c_str());
  return expr;
}

static void refuse(int code, const char *key) {
  char text[DSP_MSG_TEXT_MAX];
  console_text(text, code);
  xspace(text, key);
}

static bool set_text(tsa *req, int i, const std::string &text) {
  char *v = merge_str(text.c_str(), nullptr);
  if (!v) return false;
  req->argv[i] = v;
  req->types[i] = DTS_ASCIIZ;
  return true;
}

static int run_search() {
  if (search_ptsa.pending) return 0;
  plist *paths = get_list_struct("$strst_list", 0);
  if (!paths) {
    OKU_LOG(10, LOG_MODULE, 1, "Bad end: %s", "$strst_list");
    return 0;
  }
  const char *start = get_zonecont("rstfilt_pathname");
  if (!start || !*start) {
    refuse(49, "INVALID_PATHNAME");
    return 0;
  }
  gui_razlist(FOUND);
  sellist_update("rstfilt_sel1", nullptr);
  const std::string path = rstfilt_start_path(start);
  const std::string expr = show_regexp();
  xregexp *check = expr.empty() ? nullptr : xregcmp(expr.c_str());
  if (!check) {
    refuse(51, "INVALID");
    return 0;
  }
  xmfree(check);
  tsa *req = o3ui_new_request(SCREEN, LOG_MODULE, 60, search_ptsa, 3);
  if (!req) return 0;
  if (!set_text(req, 0, expr) || !set_text(req, 1, path)) {
    for (int i = 0; i < 2; ++i) xmfree(req->argv[i]);
    tsa_free(req);
    return 0;
  }
  // Lent: the record is freed without it.
  req->argv[2] = paths;
  req->types[2] = DTS_LIST;
  o3ui_post_request(SCREEN, search_ptsa, req);
  return -1;
}

static void refresh_rstlist(plist *found) {
  const bool from_strst = s_src_win_name == "strst_win", from_nav = s_src_win_name == "dbnavsc_win";
  if (!from_strst && !from_nav) return;
  rstfilt_merge(get_list_struct(from_strst ? "$strst_list" : "$dbnavsc_res_list", 0), found);
  plist *copy = found ? rst_copy_list(found) : nullptr;
  if (copy)
    set_listcont(FOUND, copy);
  else
    gui_razlist(FOUND);
  sellist_update("rstfilt_sel1", nullptr);
  if (from_strst && is_created("strst_sel1"))
    sellist_update("strst_sel1", nullptr);
  else if (from_nav)
    stree_update("dbnavsc_nav1");
}

static void answered(screen_request &, tsa *answer, void *) {
  refresh_rstlist(answer->argc >= 3 && answer->types[2] == DTS_LIST ? static_cast<plist *>(answer->argv[2]) : nullptr);
}

static void search_freed(tsa *record) {
  if (!record || record != search_ptsa.pending) return;
  // The lent list is not the record's.
  record->argv[2] = nullptr;
  record->types[2] = DTS_NOT_AN_ARG;
  o3ui_request_freed(SCREEN, record, &search_ptsa, 1);
}


int rstfilt_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                     std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_AFTER_INIT:
      if (!self) break;
      if (const char *below = rst_screen_below(SCREEN))
        s_src_win_name = below;
      else
        s_src_win_name.clear();
      focus_in_screen(obj);
      break;
    case GM_STATE_MODIFIED:
    case GM_ZONE_VERIFY:
      show_regexp();
      break;
    case GM_OK:
    case GM_GETZONES_DONE:
      run_search();
      break;
    case GM_INFO_MASTER:
      if (self && lparam && *reinterpret_cast<const char *>(lparam))
        set_zonecont("rstfilt_pathname", reinterpret_cast<const char *>(lparam));
      break;
    case GM_TSA_INFO:
      o3ui_take_answer(SCREEN, LOG_MODULE, reinterpret_cast<tsa *>(lparam), &search_ptsa, 1, answered, nullptr);
      break;
    case GM_TSA_FREE:
      search_freed(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_ABORT:
      if (search_ptsa.pending) {
        char question[DSP_MSG_TEXT_MAX];
        console_text(question, 170);
        if (!abort_trans(SCREEN, search_ptsa.pending, question)) {
          cancel_abort_procedure();
          break;
        }
      }
      i_close_screen(obj);
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("rstfilt_histo", "rstfilhst_histo", "rstfilhst_histolst", reinterpret_cast<const char *>(lparam));
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_INIT:
    case GM_CREATE:
    case GM_CLOSE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

static int rstfilhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                              std::intptr_t lparam) {
  return hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

int rstfilt_init() {
  add_func("rstfilt_win_proc", rstfilt_win_proc);
  add_func("rstfilhst_win_proc", rstfilhst_win_proc);
  return -1;
}
