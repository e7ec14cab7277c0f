// Every screen of the console as a person first sees it: the console in this process
// under Xvfb, logged in against the stand-in, opens each screen of its resource files
// (its own and the toolkit's) in turn. The window that holds it is written as a picture into the build tree
// (<build>/screens/<screen>.ppm), and what X shows of it, with the real fonts, is
// checked: each window the screen maps lies inside it and none covers another.
#include "console/xokumen/tests/in_process_console.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "console/xokumen/tests/screen_layout.h"
#include "guikit/gscreen.h"
#include "testsupport/x_pixels.h"

namespace {

// The first windows and the ones the session opens by itself are taken as they are.
const std::set<std::string> not_opened_here = {"login_win", "login2_win", "login3_win", "server_win", "pass_win"};

struct Shown {
  Window window;
  int x, y, width, height;
};

// The viewable child windows of a window, in its coordinates.
std::vector<Shown> viewable_children(Display *d, Window w) {
  std::vector<Shown> out;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable)
      out.push_back({kids[i], a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
  }
  if (kids) XFree(kids);
  return out;
}

// The window's top-level ancestor (a child of the root).
Window top_level(Display *d, Window w) {
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

std::string name_of(Window w) {
  gui_object *o = dest_id2(w);
  return o && o->name ? o->name : "window " + std::to_string(w);
}

// The names of the screens the console shows, in the order of their resource files:
// the console's own, then the toolkit's (help, settings, the value and password
// questions, the assistant).
std::vector<std::string> console_screens() {
  std::vector<std::string> out;
  for (const char *file : {OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc", OKU_SOURCE_DIR "/guikit/data/gui.rsc"}) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::regex block(R"((^|\n)SCREEN \{\s*NAME (\w+))");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), block); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[2]);
  }
  return out;
}

// The screens go in a few parts, each with a console of its own, so that the parts
// run side by side.
constexpr int PARTS = 8;

class ScreenShots : public consoletest::InProcessConsole, public ::testing::WithParamInterface<int> {
 protected:
  ScreenShots() : InProcessConsole(Options{true, true, 1600, 1200}) {}
};

// Each screen opens as a window of its own, so that the whole of it shows.
TEST_P(ScreenShots, EveryScreenAsItFirstShows) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  const std::string dir = std::string(OKU_BINARY_DIR) + "/screens";
  {
    standintest::AsRoot root;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::all);
  }
  Display *d = global_rootid->display;
  const std::vector<std::string> names = console_screens();
  ASSERT_FALSE(names.empty());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string &name = names[i];
    if (static_cast<int>(i % PARTS) != GetParam() || not_opened_here.count(name)) continue;
    struct {
      std::string name;
    } s{name};
    gui_object *screen = name_to_object(s.name.c_str(), 0);
    ASSERT_NE(screen, nullptr) << s.name;
    if (!open_screen(s.name.c_str(), global_rootid->name, 1)) {
      ADD_FAILURE() << s.name << " does not open";
      continue;
    }
    settle();
    if (!shown(s.name.c_str())) {
      // A screen that closed itself at once (it needs a choice made before).
      continue;
    }
    XSync(d, False);
    // The picture of the window that holds the screen, cut to the display.
    const Window top = top_level(input_, screen->window);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(input_, top, &a));
    const int x = std::max(0, a.x), y = std::max(0, a.y);
    const int w = std::min(a.x + a.width, DisplayWidth(input_, 0)) - x;
    const int h = std::min(a.y + a.height, DisplayHeight(input_, 0)) - y;
    if (w > 0 && h > 0) {
      EXPECT_TRUE(xtest::write_ppm(dir + "/" + s.name + ".ppm",
                                   xtest::grab(input_, DefaultRootWindow(input_), x, y, w, h)))
          << s.name;
    }
    // What X shows of it: its own windows inside it and apart.
    XWindowAttributes sa;
    ASSERT_TRUE(XGetWindowAttributes(input_, screen->window, &sa));
    const std::vector<Shown> kids = viewable_children(input_, screen->window);
    for (const Shown &k : kids)
      if (k.x < 0 || k.y < 0 || k.x + k.width > sa.width || k.y + k.height > sa.height)
        ADD_FAILURE() << s.name << ": " << name_of(k.window) << " at " << k.x << "," << k.y << " " << k.width << "x"
                      << k.height << " leaves the screen of " << sa.width << "x" << sa.height;
    for (size_t i = 0; i < kids.size(); ++i)
      for (size_t j = i + 1; j < kids.size(); ++j) {
        const Shown &p = kids[i], &q = kids[j];
        const int ow = std::min(p.x + p.width, q.x + q.width) - std::max(p.x, q.x);
        const int oh = std::min(p.y + p.height, q.y + q.height) - std::max(p.y, q.y);
        if (ow > 1 && oh > 1 && !layouttest::in_turn(name_of(p.window), name_of(q.window)))
          ADD_FAILURE() << s.name << ": " << name_of(p.window) << " and " << name_of(q.window) << " overlap";
      }
    i_close_screen(screen);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, ScreenShots, ::testing::Range(0, PARTS));

}  // namespace
