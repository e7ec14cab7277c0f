// Every screen of the console as a person first sees it: the console in this process
// under Xvfb, logged in against the stand-in, opens each screen of its resource files
// (its own and the toolkit's) in turn. The window that holds it is written as a picture into the build tree
// (<build>/screens/<screen>.ppm), and what X shows of it, with the real fonts, is
// checked: the screen shows whole, each window it maps lies inside its border and
// none covers another; every gauge's scale labels lie inside it and apart, for the
// range it opens with and for the ranges the monitors give it.
#include "console/xokumen/tests/in_process_console.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/xokumen/tests/screen_layout.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gmetrix.h"
#include "testsupport/screen_shots.h"

namespace {

// The first windows and the ones the session opens by itself are taken as they are.
const std::set<std::string> not_opened_here = {"login_win", "login2_win", "login3_win", "server_win", "pass_win"};

// The gauges among the windows under w.
void gauges_under(Display *d, Window w, std::vector<gui_metrix *> &out) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    gui_object *o = dest_id2(children[i]);
    if (o && o->type == GUI_METRIX) out.push_back(reinterpret_cast<gui_metrix *>(o));
    gauges_under(d, children[i], out);
  }
  if (children) XFree(children);
}

// Labels that leave the gauge or cover one another, at the gauge's present range:
// each label taken as the box of its ink.
std::vector<std::string> label_faults(gui_metrix *m) {
  std::vector<std::string> faults;
  const std::vector<metrix_label> labels = metrix_labels(m);
  if (labels.empty()) faults.push_back("no labels");
  struct box {
    int left, top, right, bottom;
  };
  std::vector<box> ink;
  for (const metrix_label &l : labels) {
    int direction = 0, ascent = 0, descent = 0;
    XCharStruct overall{};
    XTextExtents(m->label_font->font, l.text.data(), static_cast<int>(l.text.size()), &direction, &ascent, &descent,
                 &overall);
    ink.push_back({l.x + overall.lbearing, l.baseline - overall.ascent, l.x + overall.rbearing,
                   l.baseline + overall.descent});
  }
  const std::string range = " (" + std::to_string(m->minimum) + " to " + std::to_string(m->maximum) + ")";
  for (size_t i = 0; i < ink.size(); ++i) {
    const box &a = ink[i];
    if (a.left < 0 || a.right > m->header.width || a.top < 0 || a.bottom > m->header.height)
      faults.push_back("label " + labels[i].text + " outside" + range);
    for (size_t j = i + 1; j < ink.size(); ++j) {
      const box &b = ink[j];
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        faults.push_back("labels " + labels[i].text + " and " + labels[j].text + " overlap" + range);
    }
  }
  return faults;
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
  for (const char *file : {OKU_SOURCE_DIR "/console/xokumen/data/xokumen.rsc", OKU_SOURCE_DIR "/guikit/data/gui.rsc"})
    for (std::string &name : xtest::screen_names(file)) out.push_back(std::move(name));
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
    EXPECT_TRUE(xtest::write_top_level(input_, screen->window, dir + "/" + s.name + ".ppm")) << s.name;
    // What X shows of it: its own windows inside it and apart.
    for (const std::string &fault : xtest::layout_faults(input_, screen->window, name_of, layouttest::in_turn,
                                                                 as_screen(screen)->border))
      ADD_FAILURE() << s.name << ": " << fault;
    std::vector<gui_metrix *> gauges;
    gauges_under(d, screen->window, gauges);
    for (gui_metrix *m : gauges) {
      for (const std::string &fault : label_faults(m)) ADD_FAILURE() << m->header.name << ": " << fault;
      // The monitors' scales: a third of the end per graduation.
      for (int end : {15, 150, 1500, 15000}) {
        metrix_setrange(m->header.name, 0, end, end / 3);
        for (const std::string &fault : label_faults(m)) ADD_FAILURE() << m->header.name << ": " << fault;
      }
    }
    i_close_screen(screen);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, ScreenShots, ::testing::Range(0, PARTS));

}  // namespace
