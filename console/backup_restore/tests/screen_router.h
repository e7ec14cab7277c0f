// The job screens under Xvfb without a server: their parts of the console's
// resource file read, a recording router_win that keeps every request posted to it
// (and every abort), caches that record who asked them, and answers made by the
// test as the router would hand them over.
#pragma once
#include "guiwidgets/tests/toolkit_screens.h"

#include "console/tests/router_fixture.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gstartup.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

namespace jobscreens {

using routertest::free_request;

inline std::vector<tsa *> &requests() {
  static std::vector<tsa *> v;
  return v;
}
// The transaction numbers the router was asked to abort.
inline std::vector<unsigned> &aborts() {
  static std::vector<unsigned> v;
  return v;
}
inline std::vector<std::string> &reports() {
  static std::vector<std::string> v;
  return v;
}
inline std::vector<std::string> &masters() {
  static std::vector<std::string> v;
  return v;
}

// Who posted each request kept.
inline std::vector<std::pair<tsa *, std::string>> &requesters() {
  static std::vector<std::pair<tsa *, std::string>> v;
  return v;
}

inline int router_proc(gui_object *, int msg, gui_object *src, gui_object *, unsigned short wparam, intptr_t lparam) {
  if (msg == GM_TSA_ABORT) {
    aborts().push_back(wparam);
    return -1;
  }
  if (msg != GM_TSA_INIT) return 0;
  requests().push_back(reinterpret_cast<tsa *>(lparam));
  requesters().emplace_back(reinterpret_cast<tsa *>(lparam), src && src->name ? src->name : "");
  return -1;
}

inline int cache_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t) {
  if (msg != GM_GET_MASTER) return 0;
  masters().push_back(obj->name);
  return -1;
}

using Pairs = std::vector<std::pair<const char *, std::string>>;

inline plist *list(const std::vector<Pairs> &elems) {
  plist *l = newlist();
  for (const Pairs &e : elems) {
    plist_elem *x = xpielem(xlastelm(l), l);
    for (const auto &[n, v] : e) xmodaddprop(x, n, v.c_str());
  }
  return l;
}

// The values of one property over the elements, "-" where it is missing.
inline std::string column(plist *l, const char *name) {
  std::string out;
  for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
    char **v = xgetprop(e, name);
    out += std::string(out.empty() ? "" : ",") + (v && *v ? *v : "-");
  }
  return out;
}

// The list-level properties as "NAME=value;" in their order.
inline std::string props(plist *l) {
  std::string all;
  for (plist_prop *p = l ? l->props : nullptr; p; p = p->next) all += std::string(p->name) + "=" + (p->value ? p->value : "") + ";";
  return all;
}

inline std::int32_t int_arg(const tsa *t, int i) {
  return t && i < t->argc && t->types[i] == DTS_INT4 ? *static_cast<std::int32_t *>(t->argv[i]) : -1;
}

class JobScreens : public widgettest::ToolkitScreens {
 protected:
  // The role's name and whether it may run every transaction.
  void set_up(const std::vector<const char *> &parts, bool any_transaction = true) {
    session_set_text(Gsession_role, "operator");
    plist *roles = get_list_struct("global_role_list", 0);
    if (!roles) roles = create_list("global_role_list");
    gui_razlist("global_role_list");
    plist_elem *role = xaddelem(roles);
    xmodprop(role, "NAME", "operator");
    xmodprop(role, "ANY_SCREEN", "1");
    xmodprop(role, "ANY_TRANSACTION", any_transaction ? "1" : "0");
    if (any_transaction) xmodprop(role, "OKUBKP_ABORT", "1");
    make_main(300, 200);
    requests().clear();
    requesters().clear();
    aborts().clear();
    reports().clear();
    xspace_observer = [](const char *text, const char *key) { reports().push_back(std::string(key ? key : "") + ":" + text); };
    gui_object *router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
    router->user_proc = router_proc;
    std::ifstream in(OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Each part up to the next one.
    std::string mine;
    for (const char *part : parts) {
      const size_t from = text.find(part);
      ASSERT_NE(from, std::string::npos) << part;
      const size_t to = text.find("\n# ---- ", from + 1);
      mine += text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    }
    read_rsc_text("screens.rsc", mine);
    obj_final_init();
    masters().clear();
    for (const char *cache : {"buffer_savepack", "buffer_pool", "buffer_drvpk", "buffer_tape", "buffer_drive", "buffer_device"})
      if (!name_to_object(cache, 0)) alloc_xobject(GUI_SLEEP, cache, sizeof(gui_object))->user_proc = cache_proc;
  }
  void tear_down(const std::vector<const char *> &screens) {
    xspace_observer = nullptr;
    for (const char *s : screens)
      if (is_shown(s)) close_screen(s);
    settle_queue();
    // What is still pending goes back to its screen, as the router would hand it.
    for (tsa *t : requests()) {
      std::string from;
      for (const auto &[r, name] : requesters())
        if (r == t) from = name;
      if (gui_object *o = from.empty() ? nullptr : name_to_object(from.c_str(), 0))
        send_msg(GM_TSA_FREE, nullptr, o, 0, reinterpret_cast<intptr_t>(t));
      else
        free_request(t);
    }
    requests().clear();
    requesters().clear();
  }
  // The next request of the transaction posted to the router (taken out of the
  // record), or null after a bounded wait.
  tsa *next(const char *trans) {
    tsa *found = nullptr;
    run_until(
        [&] {
          for (tsa *t : requests())
            if (std::string(t->trans_name) == trans) found = t;
          return found != nullptr;
        },
        100000, std::chrono::seconds(5));
    if (found) std::erase(requests(), found);
    return found;
  }
  int pending(const char *trans) {
    int n = 0;
    for (tsa *t : requests()) n += std::string(t->trans_name) == trans;
    return n;
  }
  // The answer of a request as the router hands it to the screen: the status, a
  // display message, then either the list or the job's id and port.
  static void answer(const char *screen, tsa *request, std::int32_t status, plist *rows, const char *id = nullptr,
                     std::int32_t port = 20042) {
    ASSERT_NE(request, nullptr);
    tsa *a = tsa_alloc(nullptr, id ? 4 : 3);
    a->magic = TSA_MAGIC_ANSWER;
    a->trans_num = request->trans_num;
    a->trans_name = merge_str(request->trans_name, nullptr);
    a->last = -1;
    auto *s = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
    *s = status;
    a->argv[0] = s;
    a->types[0] = DTS_INT4;
    a->argv[1] = merge_str("2026/12/13 01:00:00 I12010360 OKUBKP: ok", nullptr);
    a->types[1] = DTS_DSP_MESSAGE;
    if (id) {
      a->argv[2] = merge_str(id, nullptr);
      a->types[2] = DTS_ASCIIZ;
      auto *p = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
      *p = port;
      a->argv[3] = p;
      a->types[3] = DTS_INT4;
      if (rows) freelist(rows);
    } else {
      a->argv[2] = rows;
      a->types[2] = rows ? DTS_LIST : DTS_NOT_AN_ARG;
    }
    send_msg(GM_TSA_INFO, nullptr, name_to_object(screen, 0), 0, reinterpret_cast<intptr_t>(a));
    finish(screen, request);
  }
  static void finish(const char *screen, tsa *request) {
    send_msg(GM_TSA_FREE, nullptr, name_to_object(screen, 0), 0, reinterpret_cast<intptr_t>(request));
  }
  // A cache's list, as GM_INFO_MASTER hands it (it stays the sender's).
  static void cached(const char *screen, int kind, const std::vector<Pairs> &elems) {
    plist *l = list(elems);
    send_msg(GM_INFO_MASTER, nullptr, name_to_object(screen, 0), kind, reinterpret_cast<intptr_t>(l));
    freelist(l);
  }
  static int screen_reports(const std::string &key) {
    int n = 0;
    for (const std::string &r : reports()) n += r.rfind(key, 0) == 0;
    return n;
  }
  static std::string zone(const char *name) {
    const char *v = get_zonecont(name);
    return v ? v : "";
  }
};

}  // namespace jobscreens
