// A small world of toolkit objects with real windows for the focus, routing and
// loop tests: recording procedures on every object, the log in a private tree,
// and the keysyms of the key events each object saw.
#pragma once
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "guikit/tests/gui_recorder.h"
#include "runtime/log.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/x_input.h"

namespace guitest {
constexpr long ALL_EVENTS = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask;

// A key or pointer event as an object saw it.
struct Seen {
  std::string who;
  int type;
  KeySym sym;
  std::string text;
};

// Another client's answer to a SelectionRequest: the bytes in the type written
// into the requestor's property, then SelectionNotify sent to it.
inline void answer_selection(Display *d, const XEvent &req, Atom type, const std::string &bytes) {
  const XSelectionRequestEvent &r = req.xselectionrequest;
  XChangeProperty(d, r.requestor, r.property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
  XEvent answer{};
  answer.xselection.type = SelectionNotify;
  answer.xselection.requestor = r.requestor;
  answer.xselection.selection = r.selection;
  answer.xselection.target = r.target;
  answer.xselection.property = r.property;
  answer.xselection.time = r.time;
  XSendEvent(d, r.requestor, False, NoEventMask, &answer);
  XSync(d, False);
}

class World : public xtest::GuiTest {
 protected:
  testsupport::ProductTree tree;
  std::vector<Seen> events;

  void SetUp() override {
    xtest::GuiTest::SetUp();
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "GUIT", "t", 0), 0);
    xlog_setlevel(20);
    reset();
    on_call() = [this](const Call &c) { note(c); };
  }
  void TearDown() override {
    reset();
    xtest::GuiTest::TearDown();
  }
  void note(const Call &c) {
    // Once per delivery: at the destination's user procedure.
    if (c.number != GM_XEVENT || !c.lparam || c.who != c.dest + ".user") return;
    const auto *ev = reinterpret_cast<const gui_xevent *>(c.lparam);
    events.push_back({c.dest, ev->event.type, static_cast<KeySym>(ev->keysym), ev->key_text});
  }
  std::string logged() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }

  // A shown object with its window, taking input, with the recording procedures;
  // a child of a screen is chained into the screen's children.
  gui_object *win(uint32_t type, const char *name, gui_object *parent, int x, int y, int w, int h) {
    gui_object *o = alloc_xobject(type, name, record_size(type));
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    make_editable(o);
    EXPECT_EQ(create_window(o, parent, x, y, w, h, -1, ALL_EVENTS, nullptr), -1);
    o->user_proc = user_proc;
    o->class_proc = class_proc;
    io_object(o);
    i_show(o);
    if (parent->type == GUI_SCREEN) {
      auto *s = reinterpret_cast<gui_screen *>(parent);
      gui_object **link = &s->first_child;
      while (*link) link = &(*link)->next_sibling;
      *link = o;
    }
    XSync(dpy, False);
    return o;
  }

  // The calls of one message number, as "<object>.<proc>:<wparam>".
  std::vector<std::string> of(int number) {
    std::vector<std::string> out;
    for (const Call &c : calls())
      if (c.number == number) out.push_back(c.who + ":" + std::to_string(c.wparam));
    return out;
  }
  bool saw(const std::string &who, int number) {
    for (const Call &c : calls())
      if (c.who == who && c.number == number) return true;
    return false;
  }
  // A key event of that keysym and type reached some user procedure.
  bool saw_key(KeySym sym, int type) {
    for (const Seen &s : events)
      if (s.sym == sym && s.type == type) return true;
    return false;
  }
  // The next SelectionRequest to the other client's window is answered with the
  // bytes in the type; false when none came.
  bool answer_paste(Window requestor, Atom type, const std::string &bytes) {
    XEvent req;
    if (!run_until([&] {
          sync_all();
          return XCheckTypedWindowEvent(input, requestor, SelectionRequest, &req) == True;
        }))
      return false;
    answer_selection(input, req, type, bytes);
    return true;
  }
  // Runs the loop until everything the injecting connection sent before is
  // handled: a marker key (m) is typed and waited for.
  bool settle() {
    xtest::tap(input, 'm');
    bool ok = run_until([&] { return saw_key('m', KeyRelease); });
    events.clear();
    return ok;
  }
};
// A screen holding two zones, a and b, side by side.
class TwoZones : public World {
 protected:
  gui_object *screen = nullptr, *a = nullptr, *b = nullptr;
  void SetUp() override {
    World::SetUp();
    screen = win(GUI_SCREEN, "screen", root, 10, 10, 300, 200);
    a = win(GUI_ZONE, "a", screen, 10, 10, 60, 30);
    b = win(GUI_ZONE, "b", screen, 100, 10, 60, 30);
    calls().clear();
  }
};
}  // namespace guitest
