// The console in-process under Xvfb, logged in as a clone against the stand-in
// behind a real daemon on 127.0.0.1, with seeded drives, tapes, pools and packs: the
// fixture of the media screens' tests, which read back the stand-in's request log.
#pragma once
#include <X11/keysym.h>
#include <fcntl.h>

#include <cstring>
#include <iostream>
#include <string>

#include "console/framework/console_msgs.h"
#include "console/framework/session_state.h"
#include "console/framework/xuiwpr.h"
#include "console/media/drive_pack.h"
#include "console/xokumen/tests/in_process_console.h"
#include "guikit/gask_dial.h"
#include "guikit/gevent.h"
#include "guikit/gfunc.h"
#include "guikit/glabel.h"
#include "guikit/tests/gui_later.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gip.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_input.h"

extern void (*xspace_observer)(const char *text, const char *key);

namespace mediatest {

using consoletest::reports;

// Descriptors 3 and 4 held, with 4 on the test's own output: what the console writes
// there, and the test's report after the console took its output over, stay visible.
inline const bool descriptors_held = consoletest::descriptors_held && dup2(1, 4) == 4;

// A name far beyond a short field: kept, sent and reselected whole.
inline const std::string LONG_NAME(2000, 'd');

class MediaScreens : public consoletest::InProcessConsole {
 protected:
  MediaScreens() : InProcessConsole({.keep_reports = true, .settle_at_close = false}) {}

  void SetUp() override {
    // The hold that also puts 4 on the test's output (the base checks the plain one).
    ASSERT_TRUE(descriptors_held);
    InProcessConsole::SetUp();
    if (HasFatalFailure()) return;
    seed("drivetypes", item({{"NAME", "DLT"}}) + item({{"NAME", "FILE"}}));
    seed("tapetypes", item({{"NAME", "LTO"}, {"CAPACITY", "800"}, {"SIZESEG", "64"}, {"THROUGHPUT", "80"},
                            {"MAXUSE", "200"}, {"COMMENT", "linear"}}) +
                          item({{"NAME", "DAT"}, {"CAPACITY", "20"}}));
    seed("drives", item({{"DRVID", "1"}, {"NAME", "d1"}, {"DRV_TYPE", "DLT"}, {"REWIND_DEV", "/dev/nst0"},
                         {"LOADED", "00000007"}, {"STATUS", "F"}, {"TPID", "7"}, {"USAGE_TIME", "3725"}}) +
                       item({{"DRVID", "2"}, {"NAME", "d2"}, {"DRV_TYPE", "DLT"}}));
    seed("tapes", item({{"TPID", "00000007"}, {"NAME", "tape7"}}));
    seed("drivepacks", item({{"DKID", "1"}, {"NAME", "pk1"}, {"OWNER", "admin"}}) +
                           item({{"DKID", "2"}, {"NAME", "pk2"}, {"OWNER", "admin"}, {"NB_DRIVES", "1"}}));
  }

  static std::string item(std::initializer_list<std::pair<const char *, const char *>> props) {
    std::string out = "ITEM\t{\n";
    for (const auto &[k, v] : props) out += pair(k, v);
    return out + "}\n\n";
  }

  // The console as a clone of a console logged in (admin by default): no login window.
  void start(const char *login = "admin", const std::string &hash = standintest::password_value("secret")) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    const std::string handover =
        clone_handover("127.0.0.1", login, hash.c_str(), port);
    ASSERT_EQ(write(in[1], handover.data(), handover.size()), static_cast<ssize_t>(handover.size()));
    close(in[1]);
    dup2(in[0], 0);
    close(in[0]);
    launch(true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run_until([] {
      plist *roles = get_list_struct("global_role_list", 0);
      return roles && roles->elems;
    })) << requests() << tree.read("log/okumend.lg1") << hang_report();
  }

  // The fragments in the request log in this order, the console's loop running. The
  // wait ends when they are there; its bound only ends a run that hangs (a loaded
  // machine serves the stand-in's requests slowly).
  bool requested(const std::vector<std::string> &fragments) {
    const auto in_order = [&] {
      const std::string log = requests();
      size_t at = 0;
      for (const std::string &f : fragments) {
        at = log.find(f, at);
        if (at == std::string::npos) return false;
        at += f.size();
      }
      return true;
    };
    if (run_until(in_order, std::chrono::seconds(60))) return true;
    std::cerr << hang_report();
    return false;
  }
  bool logged(const std::string &fragment) { return requests().find(fragment) != std::string::npos; }
  size_t count(const std::string &fragment) {
    size_t n = 0;
    const std::string log = requests();
    for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
    return n;
  }
  static bool run_action(const char *name) {
    auto f = reinterpret_cast<int (*)()>(get_func_ptr(name, 0));
    return f && f();
  }
  void open(const char *window) {
    ASSERT_TRUE(open_screen(window, nullptr, 1));
    ASSERT_TRUE(run_until([&] { return shown(window); })) << window;
  }
  plist_elem *element(const char *list, const char *name) {
    plist *l = get_list_struct(list, 0);
    return l ? xlefind(l, name, "NAME") : nullptr;
  }
  bool unknown_objects() {
    bool any = false;
    for (const auto &r : reports())
      if (r.second.find("Object ") != std::string::npos && r.second.find("is unknown") != std::string::npos) {
        ADD_FAILURE() << r.first << ": " << r.second;
        any = true;
      }
    return any;
  }

  // The answer to the next question dialog, given through XTest from the loop that
  // waits for it: the yes or the no button.
  // A newer call replaces an answer still waiting; the question's text is kept.
  void answer_next_question(bool yes) {
    answered_ = false;
    question_.clear();
    const int arm = ++question_arms_;
    guitest::later(0, [this, yes, arm] {
      if (arm != question_arms_) return true;
      gui_askok_dial *d = as_askok_dial(name_to_object("askok_window", 0));
      if (!d || !(d->header.flags & OBJ_SHOWN)) return false;
      gui_object *b = yes ? d->yes_button : d->no_button;
      if (!b || !b->window) return false;
      const char *text = d->message ? i_get_labelcont(d->message) : nullptr;
      question_ = text ? text : "";
      XSync(global_rootid->display, False);
      xtest::move_into(input_, b->window, b->width / 2, b->height / 2);
      xtest::click(input_, 1);
      answered_ = true;
      return true;
    });
  }
  bool answered_ = false;
  std::string question_;
  int question_arms_ = 0;
  // Drags from the line of a selection list shown at index onto a window of the test's
  // own connection that publishes a drop target, as another console would.
  void drag_onto_target(const char *sellist, int line, const std::string &target) {
    Display *d = input_;
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 600, 400, 120, 80, 0, 0, 0);
    const std::string content = target;
    XChangeProperty(d, w, XInternAtom(d, "OKUMEN_DND_PROPRETY", False), XInternAtom(d, "OKUMEN_DND_TYPE", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(content.c_str()),
                    static_cast<int>(content.size() + 1));
    XMapRaised(d, w);
    XSync(d, False);
    gui_object *o = name_to_object(sellist, 0);
    ASSERT_NE(o, nullptr);
    gui_sellist *list = reinterpret_cast<gui_sellistmain *>(o)->list_window;
    ASSERT_TRUE(list && list->header.window);
    ASSERT_TRUE(run_until([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(d, list->header.window, &a) && a.map_state == IsViewable && list->line_height > 0;
    }));
    const int row = list->line_height;
    xtest::move_into(d, list->header.window, row + 10, row * (line - list->first_visible) + row / 2);
    xtest::button(d, 1, true);
    // The press raises the console's first window with the list's focus, and that
    // window may cover the target: once the list has taken the press and the console's
    // requests have reached the server, the target is brought to the front again.
    list->click_state = 1;
    ASSERT_TRUE(run_until([&] { return list->click_state == 2; }));
    XSync(o->display, False);
    XRaiseWindow(d, w);
    XSync(d, False);
    xtest::move_into(d, w, 20, 20);
    xtest::button(d, 1, false);
    drop_window_ = w;
  }

  Window drop_window_ = 0;
};

}  // namespace mediatest
