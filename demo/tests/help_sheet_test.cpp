// The demo's help and start-up sheet end to end under Xvfb, in a private product
// tree holding the demo's help files and its "startup" picture, and bin/guidemo (a
// link to the built demo, where the sheet's program is looked for): F1 shows the
// paragraph of the focused button, else the screen's, else the interface's; the
// help-stack listing; the sheet drawn by a second process before the first screen
// and gone once that screen is up; no sheet without a picture.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/tests/demo_world.h"
#include "testsupport/product_tree.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"
#include "testsupport/x_server.h"

namespace {

using Lines = std::vector<std::string>;

Window window_of(const std::string &line) {
  const size_t at = line.rfind(" 0x");
  return at == std::string::npos ? 0 : static_cast<Window>(std::stoul(line.substr(at + 3), nullptr, 16));
}

class DemoHelpSheet : public demotest::DemoWorld<> {
 protected:
  void SetUp() override {
    DemoWorld::SetUp();
    if (HasFatalFailure()) return;
    unsetenv("GUI_HELP_STACK");
    setenv("GUIDEMO_LOGLEVEL", "40", 1);
    demotest::install_product_files(tree, OKU_PRODUCT_DIR,
                                    {"gui/gui.prf", "gui/gui.rsc", "guidemo/guidemo.rsc", "guidemo/guidemo.hlp",
                                     "guidemo/guidemo.ihl", "guidemo/images/startup.xpm"});
    tree.write("bin/.keep", "");
    ASSERT_EQ(symlink(GUIDEMO_BIN, tree.path("bin/guidemo").c_str()), 0);
  }

  // The demo, run as "guidemo" (the sheet's program is then looked for in the
  // product tree's bin directory), with its trace.
  void start(std::vector<std::string> extra) {
    std::vector<std::string> args{"guidemo", "-trace"};
    args.insert(args.end(), extra.begin(), extra.end());
    demo = std::make_unique<demotest::DemoProcess>(args, GUIDEMO_BIN);
    ASSERT_TRUE(demo->started());
  }
  // The windows of the objects traced so far.
  std::map<std::string, Window> windows() {
    std::map<std::string, Window> win;
    for (const std::string &line : demo->lines)
      if (line.rfind("object ", 0) == 0) win[line.substr(7, line.find(' ', 7) - 7)] = window_of(line);
    return win;
  }
  // The lines the help shows next (from the demo's trace of the help editor).
  Lines help_shown() {
    Lines out;
    if (demo->wait_line("help begin") == "") return {"(no help shown)"};
    for (std::string line = demo->wait_line("help "); line.rfind("help |", 0) == 0; line = demo->wait_line("help "))
      out.push_back(line.substr(6));
    return out;
  }
  // Gives the object the focus with a click, then asks for help with F1.
  void f1_on(Window w) {
    xtest::move_into(dpy, w, 3, 3);
    xtest::click(dpy, 1);
    xtest::tap(dpy, XK_F1);
  }
  std::string trace() const { return demo->transcript(); }
  std::string log() const { return tree.read(demotest::log_file()); }

};

TEST_F(DemoHelpSheet, F1ShowsTheButtonsParagraphElseTheScreensElseTheInterfaces) {
  start({"-noinitsheet", "-screen", "widgets_win"});
  ASSERT_NE(demo->wait_line("message widgets_win GM_AFTER_INIT widgets_win widgets_win 0"), "") << trace();
  std::map<std::string, Window> win = windows();
  ASSERT_NE(win["demo_push"], 0u) << trace();
  // The button's own paragraph; "\n" in the text breaks the line.
  f1_on(win["demo_push"]);
  EXPECT_EQ(help_shown(), (Lines{"", "The push button.", "Pushing it only tells the demo's trace."})) << trace();
  // The check button has no help: its screen's.
  f1_on(win["demo_check"]);
  const Lines screen_help = help_shown();
  ASSERT_GE(screen_help.size(), 2u) << trace();
  EXPECT_EQ(screen_help[1].rfind("Labels and buttons: a push button,", 0), 0u) << screen_help[1];
  // The help screen's shell, titled "Help", is on the screen and its editor shows
  // the text in black.
  Window help = 0;
  Window r, p, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(dpy, DefaultRootWindow(dpy), &r, &p, &children, &n));
  for (unsigned i = 0; i < n && !help; ++i) {
    char *name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name && std::string(name) == "Help") help = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  ASSERT_NE(help, 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy, help, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  const xtest::Image img = xtest::grab(dpy, help);
  int ink = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) ink += img.at(x, y) == 0x000000;
  EXPECT_GT(ink, 200);
}

TEST_F(DemoHelpSheet, WithoutTheScreensHelpTheInterfacesParagraphWrapped) {
  start({"-noinitsheet", "-screen", "demo_form"});
  ASSERT_NE(demo->wait_line("message demo_form GM_AFTER_INIT demo_form demo_form 0"), "") << trace();
  // The form's first zone has the focus.
  xtest::tap(dpy, XK_F1);
  const Lines got = help_shown();
  ASSERT_GE(got.size(), 3u) << trace();
  EXPECT_EQ(got[0], "");
  // The long line wraps at blanks, none of them shown at the start of a line.
  std::string joined;
  for (size_t i = 1; i < got.size(); ++i) {
    EXPECT_NE(got[i].front(), ' ') << got[i];
    joined += (i > 1 ? " " : "") + got[i];
  }
  EXPECT_EQ(joined,
            "The toolkit's demo program. F1 shows the help of the object that has the focus, Escape closes a screen.");
}

TEST_F(DemoHelpSheet, HelpStackListsTheButtonItsScreenClipWindowShellAndRoot) {
  setenv("GUI_HELP_STACK", "1", 1);
  start({"-noinitsheet", "-screen", "widgets_win"});
  ASSERT_NE(demo->wait_line("message widgets_win GM_AFTER_INIT widgets_win widgets_win 0"), "") << trace();
  f1_on(windows()["demo_push"]);
  const Lines got = help_shown();
  ASSERT_EQ(got.size(), 10u) << trace();
  const char *kinds[] = {"(GUI_BUTTON)", "(GUI_SCREEN)", "(GUI_CLIP_WND)", "(GUI_SHELL)", "(GUI_ROOT_WINDOW)"};
  const char marks[] = {'+', '+', ' ', ' ', '+'};
  for (int i = 0; i < 5; ++i) {
    const std::string &line = got[2 * i];
    EXPECT_EQ(line[0], marks[i]) << line;
    EXPECT_NE(line.find(kinds[i]), std::string::npos) << line;
    EXPECT_EQ(got[2 * i + 1].rfind("       Attr: ", 0), 0u) << got[2 * i + 1];
  }
  EXPECT_EQ(got[0], "+ demo_push (GUI_BUTTON)");
  EXPECT_EQ(got[2], "+ widgets_win (GUI_SCREEN)");
  EXPECT_EQ(got[8], "+ GUI_INTERFACE (GUI_ROOT_WINDOW)");
}

// Events on the root window until the trace shows the first screen, in order.
struct RootEvents {
  std::vector<XEvent> seen;
  void read(Display *d) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      seen.push_back(e);
    }
  }
  // The first mapped override-redirect window (the sheet), or 0.
  Window sheet() const {
    for (const XEvent &e : seen)
      if (e.type == MapNotify && e.xmap.override_redirect) return e.xmap.window;
    return 0;
  }
  int index_of(int type, Window w) const {
    for (size_t i = 0; i < seen.size(); ++i) {
      const XEvent &e = seen[i];
      const Window about = e.type == MapNotify ? e.xmap.window : e.type == DestroyNotify ? e.xdestroywindow.window : 0;
      if (e.type == type && about == w) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(DemoHelpSheet, SheetIsDrawnBeforeTheFirstScreenAndGoneOnceItIsUp) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  start({"-initsheet"});
  ASSERT_NE(demo->wait_line("message demo_win GM_AFTER_INIT demo_win demo_win 0"), "") << trace() << log();
  const Window shell = window_of(demo->wait_line("object demo_win_shell "));
  ASSERT_NE(shell, 0u);
  RootEvents ev;
  XSync(dpy, False);
  ev.read(dpy);
  const Window sheet = ev.sheet();
  ASSERT_NE(sheet, 0u) << "no sheet was mapped";
  EXPECT_LT(ev.index_of(MapNotify, sheet), ev.index_of(MapNotify, shell));
  // Gone: its process ended with the start-up (bounded wait for its window's end).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ev.index_of(DestroyNotify, sheet) < 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&fd, 1, 200);
    ev.read(dpy);
  }
  EXPECT_GE(ev.index_of(DestroyNotify, sheet), 0);
  // The sheet's own process drew it before the parent went on: its line comes first
  // in the log they share, and another process wrote it.
  const std::string text = log();
  const size_t shown = text.find("Init sheet shown"), reported = text.find(" reported");
  ASSERT_NE(shown, std::string::npos) << text;
  ASSERT_NE(reported, std::string::npos) << text;
  EXPECT_LT(shown, reported);
  const std::string parent = "(" + std::to_string(demo->pid()) + ")";
  const size_t line_start = text.rfind('\n', shown);
  EXPECT_EQ(text.substr(line_start, shown - line_start).find(parent), std::string::npos) << text;
  EXPECT_NE(text.substr(text.rfind('\n', reported), reported - text.rfind('\n', reported)).find(parent),
            std::string::npos)
      << text;
}

TEST_F(DemoHelpSheet, WithoutAPictureNoSheetAppears) {
  std::remove(tree.path("guidemo/images/startup.xpm").c_str());
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  start({});  // the sheet is the default
  ASSERT_NE(demo->wait_line("message demo_win GM_AFTER_INIT demo_win demo_win 0"), "") << trace() << log();
  RootEvents ev;
  XSync(dpy, False);
  ev.read(dpy);
  EXPECT_EQ(ev.sheet(), 0u);
  EXPECT_NE(log().find("Bad end: No startup picture."), std::string::npos) << log();
}

}  // namespace
