// Spin and drop-down zones under Xvfb: the widgets' fixture with the section ZONE
// (MAIN black on white, the CURSOR, and the drop-down list's XZ_ attributes), an
// opened screen, choice lists made from words, and the messages a zone's user
// procedure heard.
#pragma once
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <sys/time.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "guikit/gcursor.h"
#include "guikit/gevent.h"
#include "guikit/glist.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gzone.h"
#include "guikit/tests/gui_widgets.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"

namespace guitest {
class Compound : public Widgets {
 protected:
  gui_object *s = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    add_section("ZONE");
    ASSERT_EQ(add_attr_entry(0, "MAIN", "black", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(1, "CURSOR", "red", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(2, "XZ_BORDER", "black", "#c0c0c0", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(3, "XZ_ITEM", "black", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(4, "XZ_SCROLL", "black", "#c0c0c0", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(add_attr_entry(5, "OTHER", "blue", "#ffffff", "fixed", SHADOW_IN_2, SHADOW_OUT_2), 0);
    ASSERT_EQ(init_zone(), -1);
    cursor_timeout = 500;
    zone_select = {nullptr, -1, -1};
    testhooks::clear();
  }
  void TearDown() override {
    for (gui_object *o = object_stack; o; o = o->next) {
      if (gui_zone *z = as_zone(o); z && z->cursor) cursor_remove_timer(z->cursor);
      if (is_windowed(o) && o->display && (o->type == GUI_SPIN || o->type == GUI_XZINLIST)) {
        remove_timer(o, 1);
        remove_timer(o, 2);
      }
    }
    Widgets::TearDown();
  }
  // The opened screen "s".
  gui_object *opened(int w = 300, int h = 200) {
    s = screen("s", nullptr, 0, 0, w, h);
    EXPECT_EQ(open_screen("s", "rootwindow", 1), -1);
    return s;
  }
  // A compound zone made by the declaring operation, shown in the screen; it and
  // its part have the recording user procedure.
  gui_object *shown(gui_object *z) {
    EXPECT_NE(z, nullptr);
    if (!z) return nullptr;
    z->user_proc = user_proc;
    if (gui_object *part = as_zone(z)->part) part->user_proc = user_proc;
    add_child_to_screen(s, z, -1);
    i_show(z);
    redraw(z, -1, -1, -1, -1);
    XSync(dpy, False);
    return z;
  }
  // A list of elements with NAME (and CODE when given, "<name>_code").
  static plist *words(const char *name, std::initializer_list<const char *> names, bool codes = false) {
    plist *list = create_list(name);
    plist_elem *last = nullptr;
    for (const char *n : names) {
      last = xpielem(last, list);
      xmodaddprop(last, "NAME", n);
      if (codes) xmodaddprop(last, "CODE", (std::string(n) + "_code").c_str());
    }
    return list;
  }
  static std::string text_of(gui_object *z) {
    const char *t = as_zone(z)->text;
    return t ? t : "";
  }
  // The calls of that message to the zone's user procedure.
  std::vector<Call> heard(gui_object *z, int number) {
    std::vector<Call> out;
    for (const Call &c : calls())
      if (c.who == std::string(z->name) + ".user" && c.dest == z->name && c.number == number) out.push_back(c);
    return out;
  }
  // Delivers what is queued now, without waiting for more.
  void deliver() {
    XSync(dpy, False);
    for (int i = 0; i < 3; ++i) {
      timeval now{};
      gettimeofday(&now, nullptr);
      dispatch_all_gui_msg(root, &now);
    }
  }
  // Everything sent before is handled: F6, which no zone edits, is waited for (in
  // the screen's corner).
  bool settle() {
    xtest::move_into(input, s->window, s->width - 2, s->height - 2);
    xtest::tap(input, XK_F6);
    const bool ok = run_until([&] { return saw_key(XK_F6, KeyRelease); });
    events.clear();
    return ok;
  }
};
}  // namespace guitest
