// The toolkit's start-up under Xvfb, through a small application run as a process
// in a private product tree: the options, the skin of 8-bit displays, the paths,
// the first screen and its shell, BW_NO_BACKIMAGE, the failures with their
// messages, and the end of the program when its display is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gscreen_look.h"
#include "guikit/gstartup.h"
#include "guikit/tests/gui_logged.h"
#include "guikit/tests/gui_screens.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"
#include "testsupport/x_server.h"

namespace {

// Reads "key=value" lines.
std::map<std::string, std::string> values(const std::string &out) {
  std::map<std::string, std::string> v;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (size_t eq = line.find('='); eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return v;
}

class StartupTest : public ::testing::Test {
 protected:
  explicit StartupTest(int depth = 24) : server_(640, 480, depth) {}
  void SetUp() override {
    ASSERT_TRUE(server_.started());
    setenv("DISPLAY", server_.display_name().c_str(), 1);
    unsetenv("GSTEST_FIRST");
    unsetenv("GSTEST_EXTRA");
    unsetenv("GSTEST_KILL_PID");
    unsetenv("GSTEST_QUIET");
    tree.write("gui/gui.prf", testsupport::read_file(OKU_GUI_DATA_DIR "/gui.prf"));
    tree.write("gui/gui.rsc", testsupport::read_file(OKU_GUI_DATA_DIR "/gui.rsc"));
    tree.write("gstest/gstest_gui.prf", testsupport::read_file(GSTEST_DATA_DIR "/gstest_gui.prf"));
    tree.write("gstest/gstest.rsc", testsupport::read_file(GSTEST_DATA_DIR "/gstest.rsc"));
  }
  daemontest::Outcome start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), GUISTART_PROG_BIN);
    out = daemontest::run(args, false, 60);
    v = values(out.out);
    return out;
  }
  std::string log() { return tree.read("log/gstest.lg1"); }
  // The start-up succeeded, without an X protocol error.
  void started() {
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(v["result"], "-1") << out.err << log();
    EXPECT_EQ(v["xerrors"], "0");
  }

  xtest::XServer server_;

 public:
  testsupport::ProductTree tree;

 protected:
  daemontest::Outcome out;
  std::map<std::string, std::string> v;
};

TEST_F(StartupTest, LastScreenOpensInItsShell) {
  setenv("GSTEST_FIRST", "", 1);
  tree.write("log/gstest.mis", "Image `x' requested by a BUTTON called 'ok' is missing\n");
  start();
  started();
  EXPECT_EQ(v["first"], "last_win") << "the name of the screen declared last comes back";
  EXPECT_EQ(v["screen"], "last_win");
  // Grid (2, 2) to (40, 20): 18, 24 and 343 x 217, and the screen's border of 2 on
  // each side; the shell stands its margin (four times the relief of 2) up and left
  // of the place asked.
  EXPECT_EQ(v["shell"], "last_win_shell 10,16 347x221");
  EXPECT_EQ(v["skin"], "blue");
  const std::string ctx = tree.path("gstest") + "/guistart_progctxblue";
  EXPECT_EQ(v["path"].rfind(ctx + ":", 0), 0u) << v["path"];
  EXPECT_EQ(v["images"].rfind(ctx + "/images:", 0), 0u) << v["images"];
  EXPECT_EQ(v["rgb_bmp"], "0") << "a colour display reads rgb names as they are";
  EXPECT_EQ(v["back_image"], "-1") << "BW_NO_BACKIMAGE changes nothing on a colour display";
  EXPECT_EQ(v["sync"], "0");
  EXPECT_EQ(out.err, "");
  EXPECT_NE(log().find("Window rootwindow declared (640x480)"), std::string::npos);
  EXPECT_EQ(access(tree.path("log/gstest.mis").c_str(), F_OK), 0) << "the missing-image log grows while names are reported";
}

// With the missing-name reports off (the start-up sheet's process), the start-up's
// image module removes the missing-image log of earlier runs.
TEST_F(StartupTest, MissingImageLogRemovedWhenReportsAreOff) {
  setenv("GSTEST_QUIET", "1", 1);
  tree.write("log/gstest.mis", "Image `x' requested by a BUTTON called 'ok' is missing\n");
  start();
  started();
  EXPECT_NE(access(tree.path("log/gstest.mis").c_str(), F_OK), 0);
}

TEST_F(StartupTest, NamedFirstScreenAtANegativeXIsCentred) {
  tree.write("gstest/gstest.rsc", "SCREEN { NAME centred_win POSITION -10 2 29 12 COLOR \"#c0c0c0\" }\n"
                                  "SCREEN { NAME other_win POSITION 0 0 9 9 COLOR \"#c0c0c0\" }\n");
  setenv("GSTEST_FIRST", "centred_win", 1);
  start();
  started();
  EXPECT_EQ(v["first"], "centred_win");
  // x -90 to 270: 361 wide (365 with the border), centred on 640: 139; y stays 24
  // (less the margin of 8).
  EXPECT_EQ(v["shell"], "centred_win_shell 131,16 365x137");
}

TEST_F(StartupTest, Options) {
  start({"-sync2", "-display"});
  started();
  EXPECT_EQ(out.err, "No display name specified, ignoring.\n");
  EXPECT_EQ(v["sync"], "0") << "-sync2 is not -sync";
  start({"-clone", "-sync", "-display", server_.display_name(), "-noinitsheet", "-grid"});
  started();
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(v["sync"], "-1");
  start({"-bw"});
  started();
  EXPECT_EQ(v["back_image"], "0") << "BW_NO_BACKIMAGE with -bw";
  // Run by this process, the sheet finds no picture: it tells its parent (this
  // process) with SIGUSR1 and ends in the start-up.
  static volatile sig_atomic_t told = 0;
  struct sigaction sa {}, old {};
  sa.sa_handler = [](int) { told = told + 1; };
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, &old);
  start({"-start_initsheet", "Text"});
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, "") << "the sheet process ends in the start-up";
  EXPECT_EQ(told, 1);
}

TEST_F(StartupTest, Failures) {
  struct Case {
    const char *name;
    std::function<void(StartupTest &)> prepare;
    std::vector<std::string> args;
    std::string err;
    std::string logged;
  } cases[] = {
      {"no display", [](StartupTest &) {}, {"-display", "unix:4097"}, "Cannot open display [unix:4097]\n",
       "Cannot open display [unix:4097]"},
      {"no preference file",
       [](StartupTest &t) {
         unlink(t.tree.path("gui/gui.prf").c_str());
         unlink(t.tree.path("gstest/gstest_gui.prf").c_str());
       },
       {}, "Can't find preference files.\n", "Can't find preference files."},
      {"no resource file", [](StartupTest &t) { unlink(t.tree.path("gstest/gstest.rsc").c_str()); }, {},
       "Can't find resource files of application gstest.\n", "Can't find resource files."},
      {"no extra file", [](StartupTest &) { setenv("GSTEST_EXTRA", "nowhere.rsc", 1); }, {},
       "Can't load file `nowhere.rsc'.\n", "Can't load file `nowhere.rsc'."},
      {"no such first screen", [](StartupTest &) { setenv("GSTEST_FIRST", "nowhere_win", 1); }, {}, "",
       "Object 'nowhere_win' is unknown"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.prepare(*this);
    start(c.args);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(v["result"], "0");
    EXPECT_EQ(out.err, c.err);
    EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    EXPECT_NE(log().find("Bad end: "), std::string::npos);
  }
}

class EightBitStartupTest : public StartupTest {
 protected:
  EightBitStartupTest() : StartupTest(8) {}
};

TEST_F(EightBitStartupTest, SkinOfEightBits) {
  start();
  started();
  EXPECT_EQ(v["skin"], "_8bits") << "whatever GUI_SKIN says";
  const std::string ctx = tree.path("gstest") + "/guistart_progctx_8bits";
  EXPECT_EQ(v["path"].rfind(ctx + ":", 0), 0u) << v["path"];
  EXPECT_EQ(v["images"].rfind(ctx + "/images:", 0), 0u) << v["images"];
  EXPECT_EQ(v["rgb_bmp"], "-1") << "rgb names are looked for as .rgb.bmp first";
}

// The program stops its own server once started: the loss is logged and written,
// nothing more is asked of the connection, and the program ends with -1.
TEST_F(StartupTest, LostDisplay) {
  setenv("GSTEST_KILL_PID", std::to_string(server_.pid()).c_str(), 1);
  start();
  EXPECT_EQ(v["result"], "-1");
  EXPECT_EQ(out.status, 255) << out.err;
  const std::string lines = "X Error: Fatal IO Error on display " + server_.display_name() + ".\nExiting...\n";
  EXPECT_EQ(out.err, lines + "requests after the loss: 0\n");
  EXPECT_NE(log().find("X Error: Fatal IO Error on display " + server_.display_name() + "."), std::string::npos);
  EXPECT_NE(log().find("Exiting..."), std::string::npos);
  EXPECT_NE(log().find("Exiting (-1)"), std::string::npos);
}

}  // namespace

// ---- in this process: handlers and keywords -----------------------------------------

namespace {

class HandlerTest : public xtest::GuiTest {
 protected:
  testsupport::ProductTree tree;
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(guitest::start_log(tree, 80));
    ASSERT_EQ(init_events(), -1);
  }
};

// The handlers only raise flags and reap; the wait loop writes their lines.
TEST_F(HandlerTest, SignalsLoggedByTheLoop) {
  ASSERT_EQ(init_sighandlers(nullptr, nullptr, nullptr, nullptr), -1);
  raise(SIGHUP);
  EXPECT_TRUE(run_until([&] { return guitest::logged(tree).find("Got SIGHUP") != std::string::npos; }));
  const pid_t child = fork();
  if (child == 0) _exit(3);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(run_until([&] { return kill(child, 0) != 0; })) << "reaped by sig_cld";
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
}

TEST_F(HandlerTest, CrashLinesEndWithMinusOne) {
  EXPECT_EXIT(sig_segv(SIGSEGV), ::testing::ExitedWithCode(255), "INTERNAL ERROR: Got SEGV: segmentation fault\n");
  EXPECT_EXIT(sig_bus(SIGBUS), ::testing::ExitedWithCode(255), "INTERNAL ERROR: Got sigbus : Bus error\n");
}

TEST_F(HandlerTest, ProtocolErrorLogged) {
  set_xerror_handlers();
  static int seen = 0;
  xerror_observer = [](const XErrorEvent *) { ++seen; };
  const unsigned long serial = NextRequest(dpy);
  XDestroyWindow(dpy, 0x1fffff);
  XSync(dpy, False);
  xerror_observer = nullptr;
  EXPECT_EQ(seen, 1);
  const std::string log = guitest::logged(tree);
  for (const std::string &line :
       {std::string("X Error: BadWindow (invalid Window parameter)"),
        "Serial number of request: " + std::to_string(serial), std::string("Op Code: 4.0 (X_DestroyWindow), Error Code: 3"),
        "Resource ID of failed request: " + std::to_string(0x1fffff) + ", on display " + DisplayString(dpy) + "."})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The start-up's one exchange for the window-manager atoms also interns those that
// the first shell's decorations and hints look up by name: on a connection of its own
// (the X library keeps what each connection interned), those lookups send nothing,
// where an atom not asked for does.
TEST_F(HandlerTest, WindowManagerAtomsInternedInOneExchange) {
  Display *fresh = XOpenDisplay(DisplayString(dpy));
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(intern_wm_atoms(fresh));
  EXPECT_EQ(wm_delete_window, XInternAtom(dpy, "WM_DELETE_WINDOW", True));
  EXPECT_EQ(wm_protocols, XInternAtom(dpy, "WM_PROTOCOLS", True));
  for (const char *name : {"WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS", "_OL_DECOR_RESIZE", "_OL_DECOR_CLOSE",
                           "_OL_DECOR_HEADER", "_OL_DECOR_PIN", "_OL_DECOR_DEL", "WM_LOCALE_NAME"}) {
    SCOPED_TRACE(name);
    const unsigned long at = XNextRequest(fresh);
    EXPECT_NE(XInternAtom(fresh, name, False), static_cast<Atom>(None));
    EXPECT_EQ(XNextRequest(fresh), at);
  }
  const unsigned long at = XNextRequest(fresh);
  EXPECT_NE(XInternAtom(fresh, "OKUMEN_DND_TYPE", False), static_cast<Atom>(None));
  EXPECT_EQ(XNextRequest(fresh), at + 1);
  XCloseDisplay(fresh);
}

// The background keywords: read, and written only when they differ from the
// defaults.
TEST_F(HandlerTest, BackgroundKeywords) {
  ASSERT_EQ(init_layers(), -1);
  EXPECT_STREQ(Grivet_image, "rivet");
  EXPECT_EQ(guitest::prf_written(prf_rivet_image), "RIVET_IMAGE rivet\n");
  EXPECT_EQ(guitest::prf_read_words(prf_rivet_image, {"bolt"}), -1);
  EXPECT_STREQ(Grivet_image, "bolt");
  EXPECT_EQ(guitest::prf_read_words(prf_rivet_image, {}), 0);
  gui_use_rivet = -1;
  EXPECT_EQ(guitest::prf_written(prf_gui_no_rivet), "");
  EXPECT_EQ(guitest::prf_read_words(prf_gui_no_rivet, {"1"}), -1);
  EXPECT_EQ(gui_use_rivet, 0);
  EXPECT_EQ(guitest::prf_written(prf_gui_no_rivet), "GUI_NO_RIVET 1\n");
  EXPECT_EQ(guitest::prf_read_words(prf_gui_no_rivet, {"1", "2"}), 0);
  // A colour display without -bw keeps its background images.
  Gdisplay = dpy;
  EXPECT_EQ(guitest::prf_read_words(prf_bw_no_backimage, {"1"}), -1);
  EXPECT_EQ(use_back_image, -1);
  EXPECT_EQ(guitest::prf_written(prf_bw_no_backimage), "");
  one_depth_mode = -1;
  EXPECT_EQ(guitest::prf_read_words(prf_bw_no_backimage, {"1"}), -1);
  EXPECT_EQ(use_back_image, 0);
  EXPECT_EQ(guitest::prf_written(prf_bw_no_backimage), "BW_NO_BACKIMAGE 1\n");
  EXPECT_EQ(guitest::prf_read_words(prf_bw_no_backimage, {}), 0);
  one_depth_mode = 0;
  Gdisplay = nullptr;
}

}  // namespace
