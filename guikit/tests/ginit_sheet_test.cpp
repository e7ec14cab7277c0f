// The start-up sheet under Xvfb, with this test process as the parent and the
// toolkit's small test application as the sheet's program (found in the product
// tree's bin directory): the parent goes on only once the sheet is drawn, the
// sheet's size, place, colours and picture, its arguments (-display, -bw, the
// text, the other arguments), no sheet without a picture, and hide_init_sheet
// waiting for the sheet alone.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "guikit/ginit_sheet.h"
#include "guikit/gstartup.h"
#include "guikit/tests/image_samples.h"
#include "runtime/progenv.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/x_pixels.h"

extern char **environ;

namespace {

constexpr std::uint32_t RED = 0xff0000, BLUE = 0x0000ff, BORDER_BACK = 0x4e4e4e, MAIN_BACK = 0xcecece;
constexpr const char *FONT = "-*-helvetica-bold-r-normal--18-*-*-*-*-*-iso8859-1";

class SheetTest : public xtest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    tree.write("bin/.keep", "");
    ASSERT_EQ(symlink(GUISTART_PROG_BIN, tree.path("bin/guistart_prog").c_str()), 0);
    tree.write("gstest/images/startup.xpm", imgtest::plain_xpm(40, 30, "#ff0000"));
    myenviron = environ;
    dirvusk = const_cast<char *>(tree.root().c_str());  // bin_pathname looks in its bin
    one_depth_mode = 0;
    display = server_.display_name();
    // As the start-up: the sheet's SIGCHLD handler in place.
    struct sigaction sa {};
    sa.sa_handler = catch_sig_cld;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCHLD, &sa, nullptr);
    XSelectInput(input, DefaultRootWindow(input), SubstructureNotifyMask);
    XSync(input, False);
  }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "%s", tree.read("log/gstest.lg1").c_str());
    hide_init_sheet();
    signal(SIGCHLD, SIG_DFL);
    GuiTest::TearDown();
  }

  // The mapped override-redirect window on the root (the sheet), or 0.
  Window sheet_window() {
    Window r, p, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(input, DefaultRootWindow(input), &r, &p, &children, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(input, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
        found = children[i];
    }
    if (children) XFree(children);
    return found;
  }
  // Waits (bounded) for an event of that type about the window on the root.
  bool wait_event(int type, Window w, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      while (XPending(input)) {
        XEvent e;
        XNextEvent(input, &e);
        if (e.type == type && (e.type == DestroyNotify ? e.xdestroywindow.window : e.xany.window) == w) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(input), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left.count()));
    }
  }
  // The sheet process's arguments, "|" between them.
  static std::string cmdline(pid_t pid) {
    std::string raw = testsupport::read_file("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(raw.begin(), raw.end(), '\0', '|');
    return raw;
  }
  // The sheet's size for those lines of text in its font and a picture of 40 x 30.
  void expected_size(const std::vector<std::string> &lines, int *w, int *h) {
    XFontStruct *f = XLoadQueryFont(input, FONT);
    if (!f) f = XLoadQueryFont(input, "fixed");
    ASSERT_NE(f, nullptr);
    int widest = 0;
    for (const std::string &l : lines) widest = std::max(widest, XTextWidth(f, l.data(), static_cast<int>(l.size())));
    *w = std::max(widest, 40) + 48;
    *h = 30 + 48 + (static_cast<int>(lines.size()) + 1) * (f->ascent + f->descent);
    XFreeFont(input, f);
  }
  // The sheet is up, at the centre, drawn (in colour unless told otherwise), for
  // those lines.
  void sheet_is_up(const std::vector<std::string> &lines, bool colour = true) {
    const Window w = sheet_window();
    ASSERT_NE(w, 0u) << "no sheet on the screen";
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(input, w, &a));
    int ew = 0, eh = 0;
    expected_size(lines, &ew, &eh);
    EXPECT_EQ(a.width, ew);
    EXPECT_EQ(a.height, eh);
    EXPECT_EQ(a.border_width, 2);
    EXPECT_EQ(a.x, (640 - ew) / 2);
    EXPECT_EQ(a.y, (480 - eh) / 2);
    if (!colour) return;
    const xtest::Image img = xtest::grab(input, w);
    EXPECT_EQ(img.at(3, 3), BORDER_BACK) << "the band of the frame";
    EXPECT_EQ(img.at(a.width - 4, a.height / 2), BORDER_BACK);
    EXPECT_EQ(img.at(10, 30), MAIN_BACK);
    // The picture at (W/2 - 43/2, 24), framed by two outlines in black.
    const int px = a.width / 2 - 43 / 2;
    EXPECT_EQ(img.at(px + 20, 24 + 15), RED);
    EXPECT_EQ(img.at(a.width / 2 - 41 / 2 - 2, 23), 0u);
    EXPECT_EQ(img.at(a.width / 2 - 41 / 2 - 3, 22), 0u);
  }

  testsupport::ProductTree tree;
  std::string display;
};

TEST_F(SheetTest, ParentGoesOnOnlyOnceTheSheetIsDrawn) {
  char a0[] = "guistart_prog", a1[] = "-other", a2[] = "word";
  char *argv[] = {a0, a1, a2, nullptr};
  ASSERT_EQ(start_init_sheet2("guistart_prog", 3, argv, display.c_str(), "First line\nSecond one\n"), 0);
  ASSERT_GT(Ginit_pid, 0);
  EXPECT_EQ(sig_usr_received, 1);
  // The text ending with a line feed makes two lines, no empty third one.
  sheet_is_up({"First line", "Second one"});
  EXPECT_EQ(cmdline(Ginit_pid),
            "guistart_prog|-display|" + display + "|-start_initsheet|First line\nSecond one\n|-other|word|");
  const Window w = sheet_window();
  const pid_t pid = Ginit_pid;
  hide_init_sheet();
  EXPECT_EQ(Ginit_pid, 0);
  EXPECT_TRUE(wait_event(DestroyNotify, w)) << "the sheet's window stays";
  EXPECT_NE(kill(pid, 0), 0) << "the sheet process was collected";
  hide_init_sheet();  // none runs: nothing
}

TEST_F(SheetTest, OneLineWithoutLineFeedAndBlackAndWhitePassedOn) {
  one_depth_mode = -1;
  char a0[] = "guistart_prog";
  char *argv[] = {a0, nullptr};
  ASSERT_EQ(start_init_sheet2("guistart_prog", 1, argv, display.c_str(), "Only line"), 0);
  EXPECT_EQ(cmdline(Ginit_pid), "guistart_prog|-display|" + display + "|-bw|-start_initsheet|Only line|");
  sheet_is_up({"Only line"}, false);
  // The path as given, without the program's other arguments.
  hide_init_sheet();
  one_depth_mode = 0;
  ASSERT_EQ(start_init_sheet(GUISTART_PROG_BIN, display.c_str(), "Given path"), 0);
  EXPECT_EQ(cmdline(Ginit_pid), std::string(GUISTART_PROG_BIN) + "|-display|" + display +
                                    "|-start_initsheet|Given path|");
}

TEST_F(SheetTest, LanguagePictureFirstAndDefaultDisplay) {
  tree.write("gstest/images/startupEN.xpm", imgtest::plain_xpm(40, 30, "#0000ff"));
  setenv("DISPLAY", display.c_str(), 1);
  myenviron = environ;
  ASSERT_EQ(start_init_sheet2("guistart_prog", 0, nullptr, "", "Text"), 0);
  EXPECT_EQ(cmdline(Ginit_pid), "guistart_prog|-start_initsheet|Text|");
  const Window w = sheet_window();
  ASSERT_NE(w, 0u);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(input, w, &a));
  EXPECT_EQ(xtest::pixel_at(input, w, a.width / 2, 24 + 15), BLUE);
}

TEST_F(SheetTest, NoPictureReleasesTheParentAtOnceAndNoSheetAppears) {
  std::remove(tree.path("gstest/images/startup.xpm").c_str());
  char a0[] = "guistart_prog";
  char *argv[] = {a0, nullptr};
  ASSERT_EQ(start_init_sheet2("guistart_prog", 1, argv, display.c_str(), "Text"), 0);
  EXPECT_EQ(sig_usr_received, 1);
  XSync(input, False);
  EXPECT_EQ(sheet_window(), 0u);
  // A program that cannot be executed releases the parent too (its end).
  Ginit_pid = 0;
  ASSERT_EQ(start_init_sheet2("no_such_program", 1, argv, display.c_str(), "Text"), 0);
  EXPECT_EQ(sig_usr_received, 1);
}

TEST_F(SheetTest, HideWaitsForTheSheetAloneWhileAnotherChildRuns) {
  // A long command started before the sheet ends: it reads until its pipe closes.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(fds[0]);
  char a0[] = "guistart_prog";
  char *argv[] = {a0, nullptr};
  ASSERT_EQ(start_init_sheet2("guistart_prog", 1, argv, display.c_str(), "Text"), 0);
  ASSERT_NE(sheet_window(), 0u);
  hide_init_sheet();  // returns although the other child runs on
  EXPECT_EQ(Ginit_pid, 0);
  EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0) << "the other child still runs";
  // It ends with its pipe; the toolkit's SIGCHLD handler may collect it first.
  close(fds[1]);
  const pid_t r = waitpid(other, nullptr, 0);
  EXPECT_TRUE(r == other || (r < 0 && errno == ECHILD)) << r;
}

}  // namespace
