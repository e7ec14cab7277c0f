// The console started in the test's own process under Xvfb, from its resource file,
// against the stand-in behind a real daemon, with the session a login leaves: a
// second X connection for synthetic input, bounded loops of its event handling, and
// the stand-in's request lines by transaction.
#pragma once
// First: the test framework before any X header (X defines macros it uses as names).
#include "console/xokumen/tests/console_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/backup_restore/tests/journal_seed.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/held_descriptors.h"
#include "console/xokumen/xokumen.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"

namespace consoletest {

class InProcessConsole : public Console {
 protected:
  void SetUp() override {
    ASSERT_TRUE(descriptors_held);
    Console::SetUp();
    if (HasFatalFailure()) return;
    input_ = xserver_.connect();
    ASSERT_NE(input_, nullptr);
    standintest::AsRoot root;
    chmod(tree.path("log").c_str(), 0777);
  }

  void TearDown() override {
    if (input_) XCloseDisplay(input_);
    if (started_) {
      wpr_close_all();
      settle();
      close_appl();
      signal(SIGCHLD, SIG_DFL);
    }
    Console::TearDown();
  }

  // The console started as main starts it, its session set as a login leaves it.
  void start() {
    static char a0[] = "xokumen", a1[] = "-noinitsheet";
    static char *argv[] = {a0, a1, nullptr};
    myenviron = environ;
    ASSERT_EQ(xokumen_start(2, argv, environ), -1);
    started_ = true;
    can_display_errors = 0;
    ASSERT_TRUE(run_until([] { return shown("login2_win"); }));
    session_set_text(global_curhost, "127.0.0.1");
    session_set_text(Gsession_login, "admin");
    session_set_text(Gsession_passwd, standintest::password_value("secret").c_str());
    session_set_text(Gsession_role, "administrator");
    plist *roles = get_list_struct("global_role_list", 0);
    ASSERT_NE(roles, nullptr);
    plist_elem *role = xaddelem(roles);
    xmodprop(role, "NAME", "administrator");
    xmodprop(role, "ANY_SCREEN", "1");
    xmodprop(role, "ANY_TRANSACTION", "1");
  }

  static bool shown(const char *name) {
    gui_object *o = name_to_object(name, 0);
    return o && (o->flags & OBJ_SHOWN) && o->display;
  }
  template <class Cond>
  bool run_until(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return xtest::run_loop_until(global_rootid, cond, 1000000, limit);
  }
  void settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    run_until([&] { return std::chrono::steady_clock::now() >= end; }, std::chrono::seconds(3));
  }
  std::vector<std::string> sent(const std::string &trans) { return journaltest::lines_of(request_lines(), trans); }
  // A property of a GUI list's elements, joined by commas ("-" for an element without it).
  static std::string list_column(const char *list_name, const char *prop) {
    std::string out;
    plist *l = get_list_struct(list_name, 0);
    for (plist_elem *e = l ? l->elems : nullptr; e && !plist_is_end_marker(e); e = e->next) {
      char **v = xgetprop(e, prop);
      out += std::string(out.empty() ? "" : ",") + (v && *v ? *v : "-");
    }
    return out;
  }
  bool wait_sent(const std::string &trans, size_t n) {
    return run_until([&] { return sent(trans).size() >= n; });
  }

  Display *input_ = nullptr;
  bool started_ = false;
};

}  // namespace consoletest
