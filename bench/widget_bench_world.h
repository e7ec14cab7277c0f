// The world of a data widget's benchmark on a private Xvfb: the toolkit's
// connection with its root object, a second connection for the plain client that
// the widget is measured against, the widget's attribute section (black on white,
// font "fixed"), the grid of 9 by 12 pixels and one screen of 1000 by 1000 pixels.
#pragma once
// The fixture header first: it brings gtest before Xlib, whose X.h defines None.
#include "testsupport/gui_fixture.h"

#include <X11/Xlib.h>

#include <sys/time.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "bench/bench_support.h"
#include "guikit/g_geom.h"
#include "guikit/gattr.h"
#include "guikit/gcolor.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/gmsg.h"
#include "guikit/gscreen.h"
#include "runtime/progenv.h"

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

  // A point of the screens' grid, named for a widget's corners.
  static void dot(const char *name, int x, int y) {
    auto *d = reinterpret_cast<gui_dot *>(alloc_object(GUI_DOT, name, sizeof(gui_dot)));
    must(d != nullptr, "dot");
    d->x1 = d->x2 = static_cast<int16_t>(x);
    d->y1 = d->y2 = static_cast<int16_t>(y);
  }

  // Whatever the toolkit's queues hold, handled: events and posted messages.
  void drain() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    dispatch_all_gui_msg(root, &now);
  }

  // The icons the build lays beside the toolkit's files: <build>/product/gui/images.
  static void use_product_images() {
    static std::string images;
    char exe[4096] = "";
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    must(n > 0, "program path");
    exe[n] = '\0';
    images = std::string(exe).substr(0, std::string(exe).rfind('/')) + "/../product/gui/images";
    pathimage = images.data();
  }

  // Zones a screen fills, as labels of no window under its resource file's names: the
  // screen finds them as in the console and they keep what it shows.
  static void declare_labels(std::initializer_list<const char *> names) {
    for (const char *name : names) must(alloc_xobject(GUI_LABEL, name, sizeof(gui_label)) != nullptr, name);
  }
};

}  // namespace benchsupport
