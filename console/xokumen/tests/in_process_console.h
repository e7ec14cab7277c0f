// The console started in the test's own process under Xvfb, from its resource file,
// against the stand-in behind a real daemon (as main starts it, as a clone, or with
// the session a login leaves): a second X connection for synthetic input, bounded
// loops of its event handling, the stand-in's request lines and the failures reported.
#pragma once
// First: the test framework before any X header (X defines macros it uses as names).
#include "console/xokumen/tests/console_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/backup_restore/tests/journal_seed.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/xokumen/tests/held_descriptors.h"
#include "console/xokumen/xokumen.h"
#include "guikit/gask_dial.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/tests/gui_later.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"

namespace consoletest {

class InProcessConsole : public Console {
 protected:
  // What a fixture changes of the set-up and tear-down.
  struct Options {
    // The failures reported through the report hook's observer kept in reports(),
    // cleared at set-up; the observer is taken away before the console closes.
    bool keep_reports = false;
    // Between closing the screens and closing the toolkit, the loop runs a while
    // (settle) for what the closing sends. An idle loop waits there up to its bound.
    bool settle_at_close = true;
    // The private X server's screen size.
    int width = 640, height = 480;
  };
  InProcessConsole() = default;
  explicit InProcessConsole(Options options) : Console(options.width, options.height), options_(options) {}

  void SetUp() override {
    ASSERT_TRUE(descriptors_held);
    Console::SetUp();
    if (HasFatalFailure()) return;
    if (options_.keep_reports) {
      reports().clear();
      xspace_observer = [](const char *text, const char *key) {
        reports().emplace_back(key ? key : "", text ? text : "");
      };
    }
    input_ = xserver_.connect();
    ASSERT_NE(input_, nullptr);
    // The console's log: in the tree's log directory for a process whose real user
    // is the super-user, as this one.
    standintest::AsRoot root;
    chmod(tree.path("log").c_str(), 0777);
  }

  void TearDown() override {
    if (options_.keep_reports) xspace_observer = nullptr;
    if (input_) XCloseDisplay(input_);
    if (started_) {
      wpr_close_all();
      if (options_.settle_at_close) settle();
      close_appl();
      // The toolkit's handler reaps children: the fixture waits for its daemon itself.
      signal(SIGCHLD, SIG_DFL);
    }
    Console::TearDown();
  }

  // The console's start-up in this process as main starts it, with preferences
  // (NAME, value) given in its environment first; as a clone, it reads its session's
  // hand-over on standard input. Failures are seen through the report hook's
  // observer: the error dialog's own nested loop would wait for an operator.
  void launch(bool clone, const std::vector<std::pair<std::string, std::string>> &prefs = {}) {
    for (const auto &p : prefs) setenv(p.first.c_str(), p.second.c_str(), 1);
    static char a0[] = "xokumen", a1[] = "-noinitsheet", a2[] = "-clone";
    static char *plain[] = {a0, a1, nullptr};
    static char *as_clone[] = {a0, a1, a2, nullptr};
    myenviron = environ;
    ASSERT_EQ(clone ? xokumen_start(3, as_clone, environ) : xokumen_start(2, plain, environ), -1);
    started_ = true;
    can_display_errors = 0;
  }
  // Launched as no clone, up to its server choice.
  void launch_to_server_choice(const std::vector<std::pair<std::string, std::string>> &prefs = {}) {
    launch(false, prefs);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run_until([] { return shown("login2_win"); }));
  }

  // The console started as main starts it, its session set as a login leaves it.
  void start() {
    launch_to_server_choice();
    if (HasFatalFailure()) return;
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
  // The loop runs at least 300 ms; idle, it waits up to its three-second bound.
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
  size_t lines_with(const std::string &fragment) {
    size_t n = 0;
    for (const auto &l : request_lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // Whether a failure was reported under this key (with keep_reports).
  static bool reported(const std::string &key) {
    for (const auto &r : reports())
      if (r.first == key) return true;
    return false;
  }
  static std::string zone(const char *name) {
    const char *t = get_zonecont(name);
    return t ? t : "";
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
  // Clicks the yes (or no) button of the next question once its dialog shows; `seen`
  // is shown the dialog first, to keep its text or its key.
  void answer_next(bool yes = true, std::function<void(gui_askok_dial *)> seen = {}) {
    guitest::later(0, [this, yes, seen] {
      gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
      if (!d || !(d->header.flags & OBJ_SHOWN)) return false;
      gui_object *b = yes ? d->yes_button : d->no_button;
      if (!b || !b->window) return false;
      if (seen) seen(d);
      XSync(global_rootid->display, False);
      xtest::move_into(input_, b->window, b->width / 2, b->height / 2);
      xtest::click(input_, 1);
      return true;
    });
  }

  Display *input_ = nullptr;
  bool started_ = false;

 private:
  Options options_;
};

}  // namespace consoletest
