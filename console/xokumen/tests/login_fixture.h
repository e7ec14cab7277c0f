// The console started in the test process as main starts it, under Xvfb, against the
// stand-in behind a real daemon on 127.0.0.1, driven through XTest; failures seen
// through the report hook's observer.
#pragma once
#include <X11/keysym.h>
#include <cstring>
#include <map>
#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/in_process_console.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/glabel.h"
#include "guikit/gfocus.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gsellist.h"
#include "nlp/nlpsettings.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"
extern void (*xspace_observer)(const char *text, const char *key);

namespace consoletest {

// What reached the caches: their names in the order the refreshes arrived.
inline std::vector<std::string> &refreshed() {
  static std::vector<std::string> r;
  return r;
}

class Login : public InProcessConsole {
 protected:
  Login() : InProcessConsole({.keep_reports = true}) {}

  void SetUp() override {
    InProcessConsole::SetUp();
    if (HasFatalFailure()) return;
    refreshed().clear();
  }

  // The console's start-up in this process, with preferences (NAME, value) given
  // in its environment first, up to its server choice.
  void start(const std::vector<std::pair<std::string, std::string>> &prefs = {}) { launch_to_server_choice(prefs); }

  // The same for a condition on something outside this process (another process's
  // requests): the loop runs in short slices, since nothing here wakes it when that
  // changes.
  template <class Cond>
  bool run_until_outside(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!run_until(cond, std::chrono::milliseconds(100)))
      if (std::chrono::steady_clock::now() >= end) return false;
    return true;
  }

  void clear_zone() {
    xtest::key(input_, XK_Control_L, true);
    xtest::tap(input_, XK_y);
    xtest::key(input_, XK_Control_L, false);
  }
  // Tab, and the keyboard focus in the zone (the server has taken the change
  // before the next keys are sent: they go where the focus is when they arrive).
  void next_zone(const char *name) {
    xtest::tap(input_, XK_Tab);
    ASSERT_TRUE(run_until([&] { return focus && !std::strcmp(focus->name, name); })) << name;
    XSync(global_rootid->display, False);
  }

  // From the server choice: Return opens the login window on the current server;
  // the three zones are typed, each checked before the next.
  void open_login_window() {
    point_at("login2_win");
    xtest::tap(input_, XK_Return);
    ASSERT_TRUE(run_until([] { return shown("login_win"); }));
  }
  void type_login(const std::string &server, const std::string &name, const std::string &password) {
    point_at("login_win");
    clear_zone();
    type(server);
    ASSERT_TRUE(run_until([&] { return zone("login_server") == server; })) << zone("login_server");
    next_zone("login_name");
    clear_zone();
    type(name);
    ASSERT_TRUE(run_until([&] { return zone("login_name") == name; })) << zone("login_name");
    next_zone("login_pswd");
    type(password);
    ASSERT_TRUE(run_until([&] { return zone("login_pswd").size() == password.size(); }));
    xtest::tap(input_, XK_Return);
  }

  bool logged_in() { return shown("server_win") && lines_with("ROLE_LIST_ALL") > 0 && !role_pending(); }
  static bool role_pending() {
    plist *roles = get_list_struct("global_role_list", 0);
    return !roles || !roles->elems;
  }

  // The whole road: start, the server choice, the typed login, the server window.
  void log_in(const std::string &name, const std::string &password) {
    start();
    if (HasFatalFailure()) return;
    open_login_window();
    if (HasFatalFailure()) return;
    type_login("127.0.0.1", name, password);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run_until([&] { return logged_in(); })) << requests();
  }

  // Answers the next yes/no question from inside its loop by a click on its button;
  // the question's text is kept in asked().
  static std::string &asked() {
    static std::string a;
    return a;
  }
  void answer(bool yes) {
    static Login *self = nullptr;
    static bool say_yes = false;
    self = this;
    say_yes = yes;
    asked().clear();
    gui_object *o = name_to_object("xokumen_test_answerer", 0);
    if (!o) {
      o = alloc_xobject(GUI_SLEEP, "xokumen_test_answerer", sizeof(gui_object));
      o->class_proc = [](gui_object *me, int n, gui_object *, gui_object *, unsigned short, intptr_t) {
        if (n != GM_TIMER) return 0;
        gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
        if (!d || !is_visible(&d->header)) {
          add_timer(me, 1, 10, 0);  // not asked yet
          return -1;
        }
        const char *text = d->message ? i_get_labelcont(d->message) : nullptr;
        asked() = text ? text : "";
        gui_object *b = say_yes ? d->yes_button : d->no_button;
        XSync(global_rootid->display, False);
        xtest::move_into(self->input_, b->window, b->width / 2, b->height / 2);
        xtest::click(self->input_, 1);
        return -1;
      };
    }
    add_timer(o, 1, 0, 0);
  }
};

}  // namespace consoletest
