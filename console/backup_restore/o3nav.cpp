// The remote navigator. A tree's directory read waits in a nested message loop for
// the router to hand the request back, so every other screen keeps working and a
// second read or a stop can come in meanwhile: at most one listing and one stop
// exist at a time, and a read that is aborted keeps nothing of its answer.
#include "console/backup_restore/o3nav.h"

#include <sys/time.h>

#include <cstring>
#include <vector>

#include "acx/session.h"
#include "console/backup_restore/rst_answer.h"
#include "console/backup_restore/runjob.h"
#include "console/backup_restore/strst.h"
#include "console/framework/console_msgs.h"
#include "console/framework/o3ui_screen.h"
#include "console/framework/post_dsp.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/gfunc.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gnav.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

static constexpr int LOG_MODULE = 1424;
static constexpr const char *WIN = "o3nav_win";
static constexpr const char *TREE = "o3nav_nav";
static constexpr const char *TREE_WND = "o3nav_nav_wnd";
static constexpr std::int32_t ROUTER_FAILURE = 200;

screen_request nav_list_ptsa{"OKUNAV_LIST", 1, nullptr};
screen_request nav_stop_ptsa{"OKUNAV_STOP", 1, nullptr};
plist *Gplist = nullptr;
int Gresult = 0, Gnav_started = 0, nav_running = 0, nav_stop_running = 0;
char *msg_win = nullptr;
// Set when the running listing was aborted: its answer, if one came, is dropped.
static int nav_aborted = 0;

void o3nav_redirect_msg(const char *window) {
  // The first call (at start-up) has no former name to free.
  if (msg_win) xmfree(msg_win);
  msg_win = merge_str(window && *window ? window : WIN, nullptr);
}

static const char *messages_to() { return msg_win ? msg_win : WIN; }

// The nested loop: one pass of delivery, then a wait, until the router handed the
// request of the kind back.
static void wait_for_record(const screen_request &kind) {
  while (true) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(global_rootid, &now);
    if (!kind.pending) return;
    wait_for_msg(global_rootid, &now);
  }
}

// A new record on OKUNAV for the kind; the "E" message of code 50 goes to the
// server window when it cannot be made.
static tsa *new_request(screen_request &kind, int argc) {
  tsa *req = acx_new_trans(global_curhost, "OKUNAV", kind.trans, kind.version, argc);
  if (!req) post_dsp_text(WIN, "server_win", 'E', LOG_MODULE, 50, kind.trans, acx_errmsg(acx_errno, nlp_errno));
  return req;
}

static bool set_number(tsa *req, int i, std::int32_t n) {
  auto *v = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
  if (!v) return false;
  *v = n;
  req->argv[i] = v;
  req->types[i] = DTS_INT4;
  return true;
}

static bool set_text(tsa *req, int i, const char *text) {
  char *v = merge_str(text, nullptr);
  if (!v) return false;
  req->argv[i] = v;
  req->types[i] = DTS_ASCIIZ;
  return true;
}

// A new list with copies of the tree list's list-level properties.
static plist *copy_list_props(plist *list) {
  plist *out = newlist();
  if (!out) return nullptr;
  // New list-level properties go in front: taken from the last, they keep the order.
  std::vector<plist_prop *> props;
  for (plist_prop *p = list ? list->props : nullptr; p; p = p->next) props.push_back(p);
  for (auto p = props.rbegin(); p != props.rend(); ++p)
    if (!xlmodprop(out, (*p)->name, (*p)->value ? (*p)->value : "")) {
      freelist(out);
      return nullptr;
    }
  return out;
}

// The record's values and the record; the kind is free again.
static void free_request(screen_request &kind) {
  tsa *record = kind.pending;
  o3ui_request_freed(WIN, record, &kind, 1);
}

static void drop_gplist() {
  freelist(Gplist);
  Gplist = nullptr;
}

// The entries of Gplist in order into the list, which keeps its list-level
// properties; false when one cannot be added (those copied so far stay).
static bool take_entries(plist *list) {
  razlist(list);
  plist_elem *after = nullptr;
  xmem_arena arena;
  bool ok = true;
  for (plist_elem *e = Gplist->elems; ok && e && !plist_is_end_marker(e); e = e->next) {
    after = rst_copy_elem(list, after, e, &arena);
    ok = after != nullptr;
  }
  xmem_arena_close(&arena);
  return ok;
}

int o3nav_list(int nav, plist *list, const char *path, stree_filter, int show_files) {
  OKU_LOG(40, LOG_MODULE, 1, "Entering");
  if (nav_running) {
    OKU_LOG(20, LOG_MODULE, 2, "%s", "running!!!");
    upost_msg(GM_ABORT, nullptr, WIN, 0, 0);
    return 0;
  }
  nav_running = 1;
  Gplist = nullptr;
  if (!name_to_object(WIN, 0)) {
    // Cleared here too, or every later listing would be refused as running.
    nav_running = 0;
    return -1;
  }
  Gresult = 0;
  nav_aborted = 0;
  plist *props = copy_list_props(list);
  tsa *req = props ? new_request(nav_list_ptsa, show_files == 0 ? 4 : 3) : nullptr;
  if (!req || !set_number(req, 0, nav) || !set_text(req, 1, path ? path : "") ||
      (show_files == 0 && !set_text(req, 3, "1"))) {
    freelist(props);
    if (req) {
      nav_list_ptsa.pending = req;
      free_request(nav_list_ptsa);
    }
    nav_running = 0;
    return 0;
  }
  req->argv[2] = props;
  req->types[2] = DTS_LIST;
  o3ui_post_request(WIN, nav_list_ptsa, req);
  wait_for_record(nav_list_ptsa);

  int result = 0;
  if (Gresult && Gplist && !nav_aborted) result = take_entries(list) ? -1 : 0;
  drop_gplist();
  nav_running = 0;
  if (result) OKU_LOG(40, LOG_MODULE, 3, "Normal end");
  return result;
}

int o3nav_stop(int nav) {
  if (!Gnav_started) return -1;
  if (nav_stop_running || nav_stop_ptsa.pending) return 0;
  nav_stop_running = 1;
  if (nav_list_ptsa.pending) abort_trans(WIN, nav_list_ptsa.pending, nullptr);
  if (!name_to_object(WIN, 0)) {
    nav_stop_running = 0;
    return -1;
  }
  Gresult = 0;
  tsa *req = new_request(nav_stop_ptsa, 1);
  if (!req || !set_number(req, 0, nav)) {
    if (req) {
      nav_stop_ptsa.pending = req;
      free_request(nav_stop_ptsa);
    }
    nav_stop_running = 0;
    return 0;
  }
  o3ui_post_request(WIN, nav_stop_ptsa, req);
  wait_for_record(nav_stop_ptsa);
  nav_stop_running = 0;
  return Gresult ? -1 : 0;
}

// ---- answers ----

static void pass_message(tsa *answer, int i) {
  if (i >= answer->argc || answer->types[i] != DTS_DSP_MESSAGE || !answer->argv[i]) return;
  if (upost_msg(GM_DSP_MESSAGE, WIN, messages_to(), 0, reinterpret_cast<std::intptr_t>(answer->argv[i]))) {
    answer->argv[i] = nullptr;
    answer->types[i] = DTS_NOT_AN_ARG;
  }
}

static void take_answer(tsa *answer) {
  if (!tsa_is_live(answer)) return;
  if (answer->argc == 1 && answer->types[0] == DTS_DSP_MESSAGE) {
    pass_message(answer, 0);
  } else if (answer->argc == 2 || answer->argc == 3) {
    pass_message(answer, 1);
    const std::int32_t status = answer->types[0] == DTS_INT4 && answer->argv[0]
                                    ? *static_cast<std::int32_t *>(answer->argv[0])
                                    : -1;
    const tsa *list_req = nav_list_ptsa.pending, *stop_req = nav_stop_ptsa.pending;
    if (list_req && answer->trans_num == list_req->trans_num) {
      if (status == 0) {
        drop_gplist();
        if (answer->argc == 3 && answer->types[2] == DTS_LIST) {
          Gplist = static_cast<plist *>(answer->argv[2]);
          answer->argv[2] = nullptr;
          answer->types[2] = DTS_NOT_AN_ARG;
        } else {
          Gplist = newlist();
        }
        Gnav_started = 1;
        Gresult = 1;
      } else {
        if (status == ROUTER_FAILURE) Gnav_started = 0;
        Gresult = 0;
      }
    } else if (stop_req && answer->trans_num == stop_req->trans_num) {
      Gresult = status == 0 ? 1 : 0;
    }
  } else {
    post_dsp_text(WIN, "server_win", 'E', LOG_MODULE, 20, answer->trans_name ? answer->trans_name : "",
                  "Received an answer containing an illegal number of arguments");
  }
  tsa_free(answer);
}

// ---- the screen ----


// The mount-point button: after "host!file" with no ":" following.
static void title_changed() {
  char path[STREE_CALLER_BUF];
  if (!stree_get_path_name(name_to_object(TREE_WND, 0), path)) return;
  const char *bang = std::strchr(path, '!');
  const bool at_host = bang && std::strncmp(bang + 1, "file", 4) == 0 && !std::strchr(bang, ':');
  if (at_host)
    show("o3nav_show_mount_points");
  else
    hide("o3nav_show_mount_points");
}

static bool is_tree_or_child(gui_object *dest) {
  gui_object *tree = name_to_object(TREE, 0);
  for (gui_object *o = dest; o && tree; o = o->parent)
    if (o == tree) return true;
  return false;
}

int o3nav_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                   std::intptr_t lparam) {
  const bool self = dest == obj;
  int handled = -1;
  switch (msg) {
    case GM_INIT:
      if (self) o3nav_redirect_msg(nullptr);
      break;
    case GM_AFTER_INIT:
      if (!self) break;
      if (stree_is_invalidate_content(TREE)) {
        stree_invalidate_content(TREE, 0);
        stree_go_path(TREE, ":");
      }
      set_keyboardfocus(TREE_WND);
      break;
    case GM_STREE_TITLE:
      title_changed();
      break;
    case GM_STATE_MODIFIED:
      if (src && src->name && std::strcmp(src->name, "o3nav_show_mount_points") == 0) {
        plist *l = get_list_struct("o3nav_list1", 0);
        if (!l) {
          handled = 0;
          break;
        }
        xlmodprop(l, "SHOWMOUNTPOINTS", get_state("o3nav_show_mount_points") == 1 ? "1" : "0");
        stree_update(TREE);
      }
      break;
    case GM_REFRESH:
      stree_update(TREE);
      break;
    case GM_OK: {
      const char *below = rst_screen_below(WIN);
      if (below && std::strcmp(below, "rstredir_win") == 0) {
        char name[STREE_CALLER_BUF];
        if (stree_get_current(name_to_object(TREE_WND, 0), name)) update_redir(name);
      }
      if (gui_object *tree = name_to_object(TREE, 0)) send_msg(GM_OK, obj, tree, wparam, 0);
      i_close_screen(obj);
      break;
    }
    case GM_ABORT:
      if (nav_list_ptsa.pending) {
        nav_aborted = 1;
        abort_trans(WIN, nav_list_ptsa.pending, nullptr);
      } else if (nav_stop_ptsa.pending) {
        abort_trans(WIN, nav_stop_ptsa.pending, nullptr);
      } else {
        if (!is_tree_or_child(dest))
          if (gui_object *tree = name_to_object(TREE, 0)) send_msg(GM_ABORT, obj, tree, wparam, 0);
        i_close_screen(obj);
      }
      break;
    case GM_DSP_MESSAGE:
      o3ui_addhist("o3nav_histo", "o3navhst_histo", "o3navhst_histolst", reinterpret_cast<const char *>(lparam));
      if (lparam) xmfree(reinterpret_cast<void *>(lparam));
      break;
    case GM_CLOSE:
      if (self) gui_razlist("o3navhst_histolst");
      break;
    case GM_TSA_INFO:
      take_answer(reinterpret_cast<tsa *>(lparam));
      break;
    case GM_TSA_FREE: {
      tsa *record = reinterpret_cast<tsa *>(lparam);
      if (!o3ui_request_freed(WIN, record, &nav_list_ptsa, 1) && !o3ui_request_freed(WIN, record, &nav_stop_ptsa, 1))
        handled = 0;
      break;
    }
    case GM_CREATE:
      break;
    default:
      handled = 0;
  }
  return monitor_return(LOG_MODULE, handled, msg, src, dest, wparam, lparam);
}

static int o3navhst_win_proc(gui_object *obj, int msg, gui_object *src, gui_object *dest, unsigned short wparam,
                             std::intptr_t lparam) {
  return hst_win_proc(obj, msg, src, dest, wparam, lparam);
}

int o3nav_init() {
  pfn_o3nav_list = o3nav_list;
  pfn_o3nav_stop = o3nav_stop;
  o3nav_redirect_msg(nullptr);
  add_func("o3nav_win_proc", o3nav_win_proc);
  add_func("o3navhst_win_proc", o3navhst_win_proc);
  return -1;
}
