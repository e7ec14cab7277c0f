// The standard dialogs under Xvfb: the main shell and screen, the sections and the
// words list the dialogs look up, the window-manager atoms, and actions run from
// inside a dialog's nested loop (a timer of a helper object), with which a test
// answers a synchronous dialog.
#pragma once
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "guikit/gattr.h"
#include "guikit/gevent.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gstartup.h"
#include "guikit/tests/gui_later.h"
#include "guikit/tests/gui_widgets.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"

namespace guitest {
// The attributes and the words list the dialogs look up (the TEXT and BUTTON
// sections apart), for any fixture that meets a dialog.
inline void declare_dialog_looks() {
  // Shadow 0 is no shadow, as the toolkit's preferences declare it.
  shadow_entry[0] = {8, NO_SHADOW, 0, 0};
  add_section("DIAL_BOX");
  ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
  ASSERT_EQ(add_attr_entry(1, "LABEL", "black", "#c0c0c0", "fixed", 0, 0), 0);
  ASSERT_EQ(add_attr_entry(2, "BUTTON", "black", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
  add_section("IMAGE_BOX");
  ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#c0c0c0", "fixed", 0, 0), 0);
  plist *words = create_list("listynoh");
  plist_elem *last = nullptr;
  for (auto [name, word] : {std::pair{"YES", "Yes"}, {"NO", "No"}, {"HELP", "Help"}, {"OK", "OK"}}) {
    last = xpielem(last, words);
    xmodaddprop(last, "NAME", name);
    xmodaddprop(last, "UNAME", word);
  }
}

class Dialogs : public Widgets {
 protected:
  int main_width = 300, main_height = 200;
  void SetUp() override {
    Widgets::SetUp();
    ASSERT_NO_FATAL_FAILURE(declare_dialog_looks());
    wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    wm_delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    make_main(main_width, main_height);
    calls().clear();
    testhooks::clear();
  }

  // Runs the action from the loop once the delay has passed (gui_later.h).
  void later(int delay_ms, std::function<bool()> action) { guitest::later(delay_ms, std::move(action)); }

  // Types a key over the window (the pointer moved into it first).
  void key_over(gui_object *o, KeySym sym) {
    XSync(dpy, False);
    xtest::move_into(input, o->window, 1, 1);
    xtest::tap(input, sym);
  }
  void click(gui_object *o) {
    XSync(dpy, False);
    xtest::move_into(input, o->window, o->width / 2, o->height / 2);
    xtest::click(input, 1);
  }
  // The window-manager's close request, as a window manager sends it.
  void wm_close(gui_object *o) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = o->window;
    ev.xclient.message_type = wm_protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(wm_delete_window);
    XSendEvent(input, o->window, False, NoEventMask, &ev);
    XSync(input, False);
  }
  // Nothing more to deliver: every request answered, every event taken (a NoExpose
  // left by a copy is dropped here, as the loop drops it).
  bool quiet() {
    XSync(dpy, False);
    XEvent ev;
    while (XPending(dpy)) {
      XPeekEvent(dpy, &ev);
      if (ev.type != NoExpose) return false;
      XNextEvent(dpy, &ev);
    }
    return !msg_queue;
  }
  bool viewable(gui_object *o) {
    XWindowAttributes a{};
    XSync(dpy, False);
    return XGetWindowAttributes(input, o->window, &a) && a.map_state == IsViewable;
  }
  // GM_YES_NO calls at the user procedure, as their wparam.
  std::vector<int> answers_heard(const std::string &dialog) {
    std::vector<int> out;
    for (const Call &c : calls())
      if (c.who == dialog + ".user" && c.number == GM_YES_NO) out.push_back(c.wparam);
    return out;
  }
};
}  // namespace guitest
