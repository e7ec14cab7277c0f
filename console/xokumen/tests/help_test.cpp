// The console's help: its help text and the index the build makes from it in the
// product tree, an entry for every screen the operator can open (each entry leads
// to a paragraph that begins with its token); and F1 pressed as a person presses
// it on a few screens of the real program, which shows that screen's paragraph in
// a help window that holds its text and scroll bar whole and comes over the screen;
// without a window manager and under twm.
#include "console/xokumen/tests/driven_console.h"

// After gtest (in the fixture): the X headers define None.
#include "console/xokumen/tools/tour_x.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The screens of the resource file that the operator sees: the ones with a title
// (the router and the list caches are never shown).
std::vector<std::string> titled_screens(const std::string &rsc) {
  std::vector<std::string> out;
  std::istringstream in(rsc);
  std::string line, name;
  bool in_screen = false, titled = false;
  while (std::getline(in, line)) {
    if (line.rfind("SCREEN {", 0) == 0) {
      in_screen = true;
      titled = false;
      name.clear();
    } else if (in_screen && line.rfind("  NAME ", 0) == 0) {
      name = line.substr(7);
    } else if (in_screen && line.rfind("  TITLE ", 0) == 0) {
      titled = true;
    } else if (in_screen && line == "}") {
      if (titled) out.push_back(name);
      in_screen = false;
    }
  }
  return out;
}

TEST(HelpFile, EveryScreenHasAnEntryThatLeadsToItsParagraph) {
  const std::string dir = std::string(OKU_PRODUCT_DIR) + "/xokumen/";
  const std::string text = read_all(dir + "xokumen.hlp");
  const std::string index = read_all(dir + "xokumen.ihl");
  ASSERT_FALSE(text.empty());
  std::map<std::string, long> offsets;
  std::istringstream pairs(index);
  std::string token;
  long offset = 0;
  while (pairs >> token >> offset) offsets.emplace(token, offset);  // the first one counts
  const std::vector<std::string> screens = titled_screens(read_all(std::string(OKU_SOURCE_DIR) + "/console/xokumen/data/xokumen.rsc"));
  ASSERT_FALSE(screens.empty());
  std::vector<std::string> wanted = screens;
  wanted.push_back("GUI_INTERFACE");  // the help of last resort
  wanted.push_back("help_screen");
  for (const std::string &name : wanted) {
    SCOPED_TRACE(name);
    auto at = offsets.find(name);
    ASSERT_NE(at, offsets.end()) << "no index entry";
    ASSERT_GE(at->second, 0);
    ASSERT_LT(static_cast<size_t>(at->second), text.size());
    // At the offset: the token alone on its line, then the paragraph up to a line
    // beginning with "." with at least a sentence in it.
    const std::string rest = text.substr(static_cast<size_t>(at->second));
    ASSERT_EQ(rest.substr(0, name.size() + 1), name + "\n");
    const size_t end = rest.find("\n.", name.size());
    ASSERT_NE(end, std::string::npos) << "no end of the paragraph";
    const std::string paragraph = rest.substr(name.size() + 1, end - name.size());
    EXPECT_GT(paragraph.find(' '), 0u) << paragraph;
    EXPECT_NE(paragraph.find('.'), std::string::npos) << paragraph;
    EXPECT_EQ(paragraph.find('\\'), std::string::npos) << "an escape where none is meant: " << paragraph;
  }
}

// F1 on a screen: the screen, opened from the server window's Backup menu (Alt+B
// and its letter) and left open, takes the focus by a click into its empty corner;
// F1 then shows the help window with the screen's own paragraph (the help window
// stays, each request replaces its text).
struct Row {
  const char *title;
  KeySym backup_item;  // 0: the server window itself
  const char *token;
  const char *shot;
};

const Row rows[] = {
    {"Backup server", 0, "server_win", "server"},
    {"Active jobs", XK_a, "jobs_win", "jobs"},
    {"Periodic backups", XK_p, "perall_win", "periodics"},
    {"Duplicate a tape", XK_d, "dupstart_win", "duplication"},
};

class Help : public consoletest::DrivenConsoleBothWays {
 protected:
  void SetUp() override {
    DrivenConsoleBothWays::SetUp();
    if (HasFatalFailure()) return;
    {
      standintest::AsRoot root;
      chmod(tree.path("log").c_str(), 0777);  // the screenshots, beside the console's log
    }
    start_logged_in();
  }

  size_t shown(const std::string &token) {
    const std::string log = console_log(), line = "Help of '" + token + "' shown";
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
};

TEST_P(Help, F1OnAScreenShowsItsParagraphInAWholeHelpWindow) {
  const std::string shots = tree.path("log");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.title);
    Window screen = server_;
    if (row.backup_item) {
      ASSERT_TRUE(tour::take_keys(server_));
      tour::menu_item(XK_b, row.backup_item);
      screen = tour::wait_window(row.title);
      ASSERT_NE(screen, 0u) << console_output();
    }
    // The screen has taken its answers and placed its focus (which brings its window
    // up) before F1.
    tour::settle();
    const size_t before = shown(row.token);
    press_in_corner(screen, 1);
    tour::tap(XK_F1);
    const Window help = tour::wait_window("Help");
    ASSERT_NE(help, 0u) << console_output();
    EXPECT_TRUE(tour::wait_for([&] { return shown(row.token) > before; })) << console_log();
    // Open already from the screen before, it comes over the screen asked from.
    EXPECT_TRUE(tour::wait_for([&] { return tour::on_top(help); })) << "the help window lies under another";
    EXPECT_EQ(console_log().find("No help available"), std::string::npos);
    tour::wait_drawn(help);
    tour::screenshot(shots + "/help-" + row.shot + ".ppm");
    // The help window holds its editor and scroll bar whole.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(tour::dpy, help, &a));
    int hx = 0, hy = 0;
    Window child;
    XTranslateCoordinates(tour::dpy, help, DefaultRootWindow(tour::dpy), 0, 0, &hx, &hy, &child);
    const std::vector<tour::Placed> inside = tour::viewable_inside(help);
    EXPECT_FALSE(inside.empty());
    for (const tour::Placed &p : inside) {
      EXPECT_GE(p.x, hx) << "cut off on the left";
      EXPECT_GE(p.y, hy) << "cut off at the top";
      EXPECT_LE(p.x + p.width, hx + a.width) << "cut off on the right: " << p.width << " wide at " << p.x - hx;
      EXPECT_LE(p.y + p.height, hy + a.height) << "cut off at the bottom: " << p.height << " high at " << p.y - hy;
    }
  }
  close_by_escape("Help");
  EXPECT_EQ(wait_console(0), -1) << "the console ended\n" << console_output();
}

INSTANTIATE_TEST_SUITE_P(Console, Help, ::testing::Values(false, true), consoletest::window_manager);

}  // namespace
