// The world of a data widget's benchmark on a private Xvfb: the toolkit's
// connection with its root object, a second connection for the plain client that
// the widget is measured against, the widget's attribute section (black on white,
// font "fixed"), the grid of 9 by 12 pixels and one screen of 1000 by 1000 pixels.
#pragma once
// The fixture header first: it brings gtest before Xlib, whose X.h defines None.
#include "testsupport/gui_fixture.h"

#include <X11/Xlib.h>

#include <initializer_list>

#include "bench/bench_support.h"
#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/glib.h"
#include "guikit/gscreen.h"

namespace benchsupport {

struct WidgetWorld {
  struct Roots : xtest::GuiTest {
    using xtest::GuiTest::make_root;
  };

  xtest::XServer server{1280, 1024, 24};
  Display *dpy = nullptr;   // the toolkit's
  Display *bare = nullptr;  // the plain client
  gui_object *root = nullptr, *screen = nullptr;

  WidgetWorld(const char *section, std::initializer_list<const char *> entries) {
    must(server.started(), "Xvfb");
    dpy = server.connect();
    bare = server.connect();
    must(dpy && bare && init_object_manager() == -1, "connections");
    root = Roots::make_root(dpy);
    must(root != nullptr, "root object");
    must(init_color() == -1 && init_attr() == -1, "attributes");
    add_section(section);
    int i = 0;
    for (const char *e : entries) must(add_attr_entry(i++, e, "black", "white", "fixed", 0, 0) == 0, "attribute entry");
    base_char_width = 9;
    base_half_char_height = 12;
    screen = alloc_xobject(GUI_SCREEN, "bench", sizeof(gui_screen));
    must(create_window(screen, root, 0, 0, 1000, 1000, -1, ExposureMask, nullptr) == -1, "screen");
    i_show(screen);
  }
};

}  // namespace benchsupport
