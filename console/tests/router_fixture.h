// The console's framework against the stand-in backup server under a real daemon on
// 127.0.0.1: a private X server, the toolkit's loop, router_win declared by code,
// and screens that record every GM_TSA_INFO and GM_TSA_FREE they get. The loop runs
// until a condition holds, bounded in time; a short timer of the fixture lets it
// look at files and processes while nothing else happens.
#pragma once
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "acx/session.h"
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/tsa.h"
#include "console/framework/xuiwpr.h"
#include "guikit/gevent.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/standin_fixture.h"
#include "testsupport/x_server.h"

namespace routertest {

// What a screen got: GM_TSA_INFO with the answer's fields, or GM_TSA_FREE.
struct Event {
  std::string screen;
  int msg = 0;
  unsigned trans_num = 0;
  int argc = 0;
  int status = -1;      // value 0 when a DTS_INT4
  std::string message;  // the first display message
  int last = 0;
  bool named = false;   // the answer carried a transaction name
  int list_size = -1;   // elements of the first list value
};

inline std::vector<Event> &events() {
  static std::vector<Event> v;
  return v;
}

// Frees a request the screen built: its values, then the record.
inline void free_request(tsa *t) {
  for (int i = 0; i < t->argc; ++i) {
    if (t->types[i] == DTS_LIST)
      freelist(static_cast<plist *>(t->argv[i]));
    else if (t->types[i] != DTS_NOT_AN_ARG)
      xmfree(t->argv[i]);
  }
  tsa_free(t);
}

inline int screen_proc(gui_object *obj, int msg, gui_object *, gui_object *, unsigned short, intptr_t lparam) {
  auto *t = reinterpret_cast<tsa *>(lparam);
  if (msg == GM_TSA_INFO) {
    Event e;
    e.screen = obj->name;
    e.msg = msg;
    e.trans_num = t->trans_num;
    e.argc = t->argc;
    EXPECT_EQ(t->magic, TSA_MAGIC_ANSWER);
    for (int i = 0; i < t->argc; ++i) {
      if (i == 0 && t->types[i] == DTS_INT4) e.status = *static_cast<std::int32_t *>(t->argv[i]);
      if (t->types[i] == DTS_DSP_MESSAGE && e.message.empty()) e.message = static_cast<char *>(t->argv[i]);
      if (t->types[i] == DTS_LIST && e.list_size < 0)
        e.list_size = static_cast<int>(xnbrnodes(static_cast<plist *>(t->argv[i])));
    }
    e.last = t->last;
    e.named = t->trans_name != nullptr;
    events().push_back(e);
    tsa_free(t);
    return -1;
  }
  if (msg == GM_TSA_FREE) {
    Event e;
    e.screen = obj->name;
    e.msg = msg;
    e.trans_num = t->trans_num;
    events().push_back(e);
    free_request(t);
    return -1;
  }
  return 0;
}

class Router : public standintest::Standin {
 protected:
  void SetUp() override {
    Standin::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(xserver_.started());
    dpy = xserver_.connect();
    ASSERT_NE(dpy, nullptr);
    if (!obj_htable) {
      ASSERT_EQ(init_object_manager(), -1);
    }
    root = xtest::make_root(dpy);
    ASSERT_NE(root, nullptr);
    session_set_text(global_curhost, "127.0.0.1");
    session_set_text(Gsession_login, "admin");
    session_set_text(Gsession_passwd, standintest::password_value("secret").c_str());
    router = alloc_xobject(GUI_SLEEP, "router_win", sizeof(gui_object));
    ASSERT_NE(router, nullptr);
    router->user_proc = router_win_proc;
    ticker = alloc_xobject(GUI_SLEEP, "routertest_tick", sizeof(gui_object));
    ticker->class_proc = [](gui_object *o, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
      if (n != GM_TIMER) return 0;
      add_timer(o, 1, 20, 0);
      return -1;
    };
    events().clear();
  }

  void TearDown() override {
    if (dpy) {
      wpr_close_all();
      settle();
      // Every request ended with exactly one GM_TSA_FREE.
      for (unsigned num : posted) EXPECT_EQ(frees(num), 1) << "request " << num;
      remove_timer(ticker, 1);
      global_rootid->display = nullptr;
      XCloseDisplay(dpy);
    }
    Standin::TearDown();
  }

  // Sets a preference in the private environment (the text must live on).
  static void setpref(const std::string &text) {
    static std::deque<std::string> *kept = new std::deque<std::string>;  // never moves its texts
    kept->push_back(text);
    myputenv(kept->back().data());
  }

  void start_router(const char *max_conn = nullptr) {
    if (max_conn) setpref(std::string("WPR_MAX_CONN=") + max_conn);
    ASSERT_EQ(wpr_init(), -1);
  }

  gui_object *screen(const char *name) {
    if (gui_object *o = name_to_object(name, 0)) return o;
    gui_object *o = alloc_xobject(GUI_SLEEP, name, sizeof(gui_object));
    o->user_proc = screen_proc;
    return o;
  }

  // A request of texts to OKUTRANS on the session's host, posted from the screen.
  tsa *post(const char *from, const char *trans, int version, std::vector<std::string> texts = {}) {
    tsa *t = acx_new_trans(global_curhost, "OKUTRANS", trans, version, static_cast<int>(texts.size()));
    EXPECT_NE(t, nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
      t->argv[i] = merge_str(texts[i].c_str(), nullptr);
      t->types[i] = DTS_ASCIIZ;
    }
    post_record(from, t);
    return t;
  }
  void post_record(const char *from, tsa *t) {
    screen(from);
    posted.push_back(t->trans_num);
    upost_msg(GM_TSA_INIT, from, "router_win", 0, reinterpret_cast<intptr_t>(t));
  }

  template <class Cond>
  bool run_until(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    add_timer(ticker, 1, 20, 0);
    bool held = xtest::run_loop_until(root, cond, 1000000, limit);
    remove_timer(ticker, 1);
    return held;
  }
  // Runs the loop for a while, so that anything still due arrives.
  void settle(std::chrono::milliseconds d = std::chrono::milliseconds(200)) {
    auto end = std::chrono::steady_clock::now() + d;
    run_until([&] { return std::chrono::steady_clock::now() >= end; }, d + std::chrono::seconds(2));
  }

  int count(int msg, unsigned num = 0) {
    int n = 0;
    for (auto &e : events())
      if (e.msg == msg && (!num || e.trans_num == num)) ++n;
    return n;
  }
  int frees(unsigned num) { return count(GM_TSA_FREE, num); }
  const Event *info_of(unsigned num) {
    for (auto &e : events())
      if (e.msg == GM_TSA_INFO && e.trans_num == num) return &e;
    return nullptr;
  }
  bool ended(unsigned num) { return frees(num) > 0; }
  size_t lines_with(const std::string &fragment) {
    size_t n = 0;
    for (auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }

  xtest::XServer xserver_;
  Display *dpy = nullptr;
  gui_object *root = nullptr;
  gui_object *router = nullptr;
  gui_object *ticker = nullptr;
  std::vector<unsigned> posted;
};

}  // namespace routertest
