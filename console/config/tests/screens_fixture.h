// The console in this process under Xvfb, logged in to the stand-in behind a real
// daemon on 127.0.0.1, for the configuration screens' tests: the screens opened by
// name, the loop run until a condition holds (bounded), the stand-in's request log
// and the failures reported through the report hook's observer.
#pragma once
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/console_fixture.h"
#include "console/xokumen/tests/held_descriptors.h"
#include "guikit/gevent.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"

extern void (*xspace_observer)(const char *text, const char *key);

namespace configtest {
using consoletest::descriptors_held;
using consoletest::reports;

class Screens : public consoletest::Console {
 protected:
  void SetUp() override {
    ASSERT_TRUE(descriptors_held);
    Console::SetUp();
    if (HasFatalFailure()) return;
    reports().clear();
    xspace_observer = [](const char *text, const char *key) {
      reports().emplace_back(key ? key : "", text ? text : "");
    };
    input_ = xserver_.connect();
    ASSERT_NE(input_, nullptr);
    standintest::AsRoot root;
    chmod(tree.path("log").c_str(), 0777);
  }

  void TearDown() override {
    xspace_observer = nullptr;
    if (input_) XCloseDisplay(input_);
    if (started_) {
      wpr_close_all();
      close_appl();
      signal(SIGCHLD, SIG_DFL);
    }
    Console::TearDown();
  }

  // Starts the console in this process and logs in as admin.
  void login(const std::vector<std::pair<std::string, std::string>> &prefs = {}) {
    for (const auto &p : prefs) setenv(p.first.c_str(), p.second.c_str(), 1);
    static char a0[] = "xokumen", a1[] = "-noinitsheet";
    static char *argv[] = {a0, a1, nullptr};
    myenviron = environ;
    ASSERT_EQ(xokumen_start(2, argv, environ), -1);
    started_ = true;
    can_display_errors = 0;
    ASSERT_TRUE(run_until([] { return shown("login2_win"); }));
    upost_msg(GM_OK, "login2_win", "login2_win", 0, 0);
    ASSERT_TRUE(run_until([] { return shown("login_win"); }));
    set_zonecont("login_server", "127.0.0.1");
    set_zonecont("login_name", "admin");
    set_zonecont("login_pswd", "secret");
    upost_msg(GM_OK, "login_win", "login_win", 0, 0);
    ASSERT_TRUE(run_until([&] {
      plist *roles = get_list_struct("global_role_list", 0);
      return shown("server_win") && roles && roles->elems;
    })) << requests();
  }

  static bool shown(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o && (o->flags & OBJ_SHOWN) && o->display;
  }
  template <class Cond>
  bool run_until(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return xtest::run_loop_until(global_rootid, cond, 1000000, limit);
  }
  // Runs the loop a little while, for what must not happen. The loop's time bound
  // is the while itself, so that an idle loop wakes at its end.
  void settle(int ms = 500) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    run_until([&] { return std::chrono::steady_clock::now() >= end; }, std::chrono::milliseconds(ms));
  }
  void open(const char *screen) {
    ASSERT_EQ(open_screen(screen, nullptr, 1), -1) << screen;
    ASSERT_TRUE(run_until([&] { return shown(screen); })) << screen;
  }

  size_t lines_with(const std::string &fragment) {
    size_t n = 0;
    for (const auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // The last request line holding the fragment ("" when none).
  std::string last_line(const std::string &fragment) {
    std::string found;
    for (const auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) found = l;
    return found;
  }
  // The request log is a file: the loop is woken every 50 ms to look at it.
  bool wait_lines(const std::string &fragment, size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      if (lines_with(fragment) >= count) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      run_until([&] { return lines_with(fragment) >= count; }, std::chrono::milliseconds(50));
    }
  }
  bool reported(const std::string &key) {
    for (const auto &r : reports())
      if (r.first == key) return true;
    return false;
  }
  static std::string zone(const char *name) {
    const char *t = get_zonecont(name);
    return t ? t : "";
  }
  static std::string names(const char *gui_list) {
    std::string s;
    plist *l = get_list_struct(gui_list, 0);
    for (plist_elem *e = l ? l->elems : nullptr; e; e = e->next) {
      char **n = xgetprop(e, "NAME");
      s += std::string(n && *n ? *n : "?") + ";";
    }
    return s;
  }
  // Input goes to the window under the pointer.
  void point_at(const char *window) {
    gui_object *o = name_to_object(window, 0);
    ASSERT_TRUE(o && o->window);
    xtest::move_into(input_, o->window, 5, 5);
  }
  void type(const std::string &text) {
    for (char c : text) xtest::tap(input_, static_cast<KeySym>(static_cast<unsigned char>(c)));
  }

  // The screen's shown objects whose window does not lie wholly inside the screen's
  // window, as "name x,y wxh in WxH;" (a screen's position gives its right and bottom
  // edges, not its size).
  static std::string cut_off(const char *screen) {
    gui_object *s = name_to_object(screen, 0);
    if (!s) return "no screen";
    std::string out;
    for (gui_object *c = screen_first_child(s); c; c = c->next_sibling) {
      if (!c->window || !(c->flags & OBJ_SHOWN)) continue;
      if (c->x < 0 || c->y < 0 || c->x + c->width > s->width || c->y + c->height > s->height)
        out += std::string(c->name) + " " + std::to_string(c->x) + "," + std::to_string(c->y) + " " +
               std::to_string(c->width) + "x" + std::to_string(c->height) + " in " + std::to_string(s->width) +
               "x" + std::to_string(s->height) + ";";
    }
    return out;
  }

  Display *input_ = nullptr;
  bool started_ = false;
};

}  // namespace configtest
