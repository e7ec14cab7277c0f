// The console in this process under Xvfb, logged in to the stand-in behind a real
// daemon on 127.0.0.1, for the configuration screens' tests: the screens opened by
// name, the loop run until a condition holds (bounded), the stand-in's request log
// and the failures reported through the report hook's observer.
#pragma once
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/in_process_console.h"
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
using consoletest::reports;

class Screens : public consoletest::InProcessConsole {
 protected:
  Screens() : InProcessConsole({.keep_reports = true, .settle_at_close = false}) {}

  // Starts the console in this process and logs in as admin.
  void login(const std::vector<std::pair<std::string, std::string>> &prefs = {}) {
    launch_to_server_choice(prefs);
    if (HasFatalFailure()) return;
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

  // The last request line holding the fragment ("" when none).
  std::string last_line(const std::string &fragment) {
    std::string found;
    for (const auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) found = l;
    return found;
  }
  // The request log is a file: the loop is woken every 50 ms to look at it.
  bool wait_lines(const std::string &fragment, size_t count) {
    constexpr auto bound = std::chrono::seconds(20);
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      if (lines_with(fragment) >= count) return true;
      if (std::chrono::steady_clock::now() >= end) {
        std::cerr << "no " << count << " requests of " << fragment << " in " << bound.count() << " s\n"
                  << hang_report();
        return false;
      }
      run_until([&] { return lines_with(fragment) >= count; }, std::chrono::milliseconds(50));
    }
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
};

}  // namespace configtest
