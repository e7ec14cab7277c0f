// The demo program end to end under Xvfb, in a private product tree: the start-up's
// trace, the shell's name and class, the border's shadow colours (also from the
// compact form of its resource file), Escape ending it with status 0, SIGHUP, an X
// protocol error, the lost server, the rights check, and the fallbacks (built-in
// fonts only, a full 8-bit colormap).
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/tests/demo_world.h"
#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"
#include "testsupport/x_server.h"

namespace {

// The shadow colours that "gui.prf" gives the attribute SCREEN (back "#c0c0c0") on
// a true-colour display: the light one at the top and left of a sunken border, the
// dark one at the bottom and right.
constexpr std::uint32_t SHADOW_LIGHT = 0xffffff, SHADOW_DARK = 0x606060;

using demotest::window_of;

// The text form of a resource file in the compact form: every keyword becomes "_"
// and its token byte; comment lines go.
std::string compact(const std::string &text) {
  static const std::map<std::string, char> tokens = {
      {"SCREEN", 44}, {"NAME", 28}, {"POSITION", 39}, {"TITLE", 52},
      {"TEXT", 50},   {"FRAME", 16}, {"{", 36},       {"}", 35},
      {"BUTTON", 5},  {"LABEL", 24}, {"TYPE", 54},     {"FAMILY", 12},
      {"DEFAULT", 9}, {"ATTRIB", 4}, {"ZONE", 62},     {"INVIS", 22},
      {"MENU", 27},   {"ITEM", 23},  {"LIST", 26},     {"TOOLBAR", 53},
      {"PROPERTY", 41}, {"POINT", 38}, {"SPEC_OBJ", 48}, {"DOT1", 10},
      {"DOT2", 11},   {"TIP", 51},
      {"PARAM", 34},
  };
  // Preference lines are never compact.
  static const char *const preference_words[] = {"NB_SPECIAL_OBJECTS"};
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // The line's first word is its keyword (the values stay as they are).
    const size_t first = line.find_first_not_of(' ');
    const size_t stop = line.find(' ', first);
    const std::string word = line.substr(first, stop == std::string::npos ? std::string::npos : stop - first);
    bool preference = false;
    for (const char *p : preference_words) preference = preference || word == p;
    if (preference) {
      out += line + "\n";
      continue;
    }
    auto t = tokens.find(word);
    EXPECT_NE(t, tokens.end()) << word;
    std::string rest = stop == std::string::npos ? "" : line.substr(stop);
    // "SCREEN {": the bracket is a keyword too.
    if (rest == " {") rest = std::string(" _") + tokens.at("{");
    out += line.substr(0, first) + "_" + (t == tokens.end() ? '?' : t->second) + rest + "\n";
  }
  return out;
}

class DemoTest : public demotest::DemoWorld<> {
 protected:
  explicit DemoTest(int depth = 24, const std::string &fonts = "") : DemoWorld(640, 480, depth, fonts) {}

  void SetUp() override {
    DemoWorld::SetUp();
    if (HasFatalFailure()) return;
    unsetenv("GUIDEMO_REFUSED");
    demotest::install_product_files(tree, OKU_PRODUCT_DIR, {"gui/gui.prf", "gui/gui.rsc", "guidemo/guidemo.rsc"}, true);
  }

  // Waits for the demo's first screen, after its GM_AFTER_INIT, and for its shell.
  void opened() {
    screen_line = demo->wait_line("object demo_win ");
    ASSERT_NE(screen_line, "") << demo->err << log();
    ASSERT_NE(demo->wait_line("message demo_win GM_AFTER_INIT demo_win demo_win 0"), "") << demo->err << log();
    shell_line = demo->wait_line("object demo_win_shell ");
    ASSERT_NE(shell_line, "") << demo->err << log();
    screen = window_of(screen_line);
    shell = window_of(shell_line);
    ASSERT_NE(screen, 0u);
    ASSERT_NE(shell, 0u);
  }
  // The screen's and the shell's windows from their trace lines, read already or
  // still to come (whatever the order among the lines a test waited for).
  void windows_from_trace() {
    screen = window_of(any_line("object demo_win "));
    shell = window_of(any_line("object demo_win_shell "));
    ASSERT_NE(screen, 0u) << trace();
    ASSERT_NE(shell, 0u) << trace();
  }
  // The bytes of a window's drag property ("" when it has none).
  std::string drag_property(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "OKUMEN_DND_PROPRETY", False), 0, 100, False, AnyPropertyType,
                           &type, &format, &items, &after, &data) != Success ||
        !data)
      return "";
    std::string out(reinterpret_cast<char *>(data), items);
    XFree(data);
    return out;
  }
  // The demo's log, for failure messages.
  std::string log() const { return tree.read(demotest::log_file()); }
  bool logged(const std::string &text, int seconds = 20) {
    return daemontest::wait_until([&] { return log().find(text) != std::string::npos; }, seconds);
  }
  // Escape on the screen reaches the shell as GM_ABORT, which ends the demo with
  // status 0 after "Exiting (0)".
  void escape_ends_it() { escape_ends_it_from(screen, "demo_win_shell"); }
  void escape_ends_it_from(Window w, const std::string &shell) {
    xtest::move_into(dpy, w, 5, 5);
    xtest::tap(dpy, XK_Escape);
    EXPECT_NE(demo->wait_line("message " + shell + " GM_ABORT"), "") << trace();
    EXPECT_EQ(demo->wait_line("exit "), "exit 0");
    EXPECT_EQ(demo->wait_exit(), 0) << demo->err;
    EXPECT_NE(log().find("Exiting (0)"), std::string::npos) << log();
    EXPECT_EQ(demo->err, "");
  }
  // The colours at the corners of the screen's sunken border.
  void border_is(std::uint32_t light, std::uint32_t dark) {
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, screen, &a));
    const xtest::Image img = xtest::grab(dpy, screen);
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {a.width / 2, 0}, {0, a.height / 2}})
      EXPECT_EQ(img.at(x, y), dark) << x << "," << y;
    for (auto [x, y] : {std::pair{a.width - 1, a.height - 1}, {a.width - 2, a.height - 2}, {a.width / 2, a.height - 1},
                        {a.width - 1, a.height / 2}})
      EXPECT_EQ(img.at(x, y), light) << x << "," << y;
  }

  std::string screen_line, shell_line;
  Window screen = 0, shell = 0;
};

TEST_F(DemoTest, FirstScreenInItsShellThenEscapeEndsIt) {
  start();
  opened();
  // The screen's creation, with its kind, comes before its opening's messages; the
  // shell announces itself to its screen last.
  EXPECT_EQ(screen_line.rfind("object demo_win GUI_SCREEN 0x", 0), 0u) << screen_line;
  EXPECT_EQ(shell_line.rfind("object demo_win_shell GUI_SHELL 0x", 0), 0u) << shell_line;
  EXPECT_NE(demo->wait_line("message demo_win GM_CREATE demo_win_shell demo_win 0"), "");

  char *name = nullptr;
  ASSERT_TRUE(XFetchName(dpy, shell, &name));
  EXPECT_STREQ(name, "Toolkit demo") << "the screen's TITLE";
  XFree(name);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(dpy, shell, &hint));
  EXPECT_STREQ(hint.res_name, "guidemo");
  EXPECT_STREQ(hint.res_class, "VUSK APPLIC");
  XFree(hint.res_name);
  XFree(hint.res_class);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy, shell, &a));
  EXPECT_EQ(a.map_state, IsViewable);

  border_is(SHADOW_LIGHT, SHADOW_DARK);
  escape_ends_it();
}

TEST_F(DemoTest, TheCommandOfTheFirstScreenIsTracedLineByLineThenItsEnd) {
  start({"-command", "printf 'one\\ntwo'"});
  EXPECT_EQ(demo->wait_line("proc start "), "proc start -1") << trace();
  EXPECT_EQ(demo->wait_line("proc line "), "proc line one");
  EXPECT_EQ(demo->wait_line("proc line "), "proc line two");
  EXPECT_NE(demo->wait_line("message demo_win GM_PROC_DONE - demo_win 0"), "") << trace();
  EXPECT_EQ(demo->wait_line("proc done"), "proc done");
  windows_from_trace();
  escape_ends_it();
}

TEST_F(DemoTest, LineInputReadsTheGivenDescriptorUntilItsEnd) {
  // Only the read end goes to the demo: the input ends when the test closes its end.
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(p[0], F_SETFD, 0), 0);
  start({"-gioget", std::to_string(p[0])});
  close(p[0]);
  const std::string text = "first\r\nsecond\npart";
  ASSERT_EQ(write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(demo->wait_line("gioget "), "gioget 0 first") << trace();
  EXPECT_EQ(demo->wait_line("gioget "), "gioget 0 second");
  // The partial line, after the line time-out; then the end of the input.
  EXPECT_EQ(demo->wait_line("gioget "), "gioget 1 part");
  close(p[1]);
  EXPECT_EQ(demo->wait_line("gioget "), "gioget 19 ");
  windows_from_trace();
  escape_ends_it();
}

TEST_F(DemoTest, DragKeysPublishAndFindNothingOverTheOwnWindows) {
  start({"-dnd", "host 1 obj"});
  opened();
  xtest::move_into(dpy, screen, 5, 5);
  xtest::tap(dpy, XK_p);
  EXPECT_EQ(demo->wait_line("dnd published "), "dnd published -1") << trace();
  xtest::tap(dpy, XK_r);
  EXPECT_EQ(demo->wait_line("dnd read "), "dnd read 0 len=0 ") << trace();
  EXPECT_EQ(drag_property(shell), std::string("host 1 obj\0", 11));
  escape_ends_it();
}

// Two copies of the demo on one display: A publishes, B reads over A's shell with
// the keyboard's focus on its own shell, and A hears that its content was taken.
TEST_F(DemoTest, TwoCopiesExchangeADragContent) {
  start({"-dnd", "host 1 obj"});
  opened();
  std::unique_ptr<demotest::DemoProcess> a = std::move(demo);
  start({"-dnd", "other"});
  opened();
  const Window b_shell = shell;
  // B beside A, clear of the point where the pointer goes.
  XMoveWindow(dpy, b_shell, 600, 0);
  XSync(dpy, False);
  xtest::move_into(dpy, b_shell, 5, 5);
  xtest::tap(dpy, XK_p);
  EXPECT_EQ(demo->wait_line("dnd published "), "dnd published -1") << trace();
  demo.swap(a);
  windows_from_trace();
  xtest::move_into(dpy, screen, 5, 5);
  xtest::tap(dpy, XK_p);
  EXPECT_EQ(demo->wait_line("dnd published "), "dnd published -1") << trace();
  // B's keys while the pointer stays over A.
  XSetInputFocus(dpy, b_shell, RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  demo.swap(a);
  xtest::tap(dpy, XK_r);
  EXPECT_EQ(demo->wait_line("dnd read "), "dnd read -1 len=10 host 1 obj") << trace();
  demo.swap(a);
  EXPECT_NE(demo->wait_line("message demo_win GM_DND_NOTIFY"), "") << trace();
  EXPECT_EQ(drag_property(shell), std::string("host 1 obj\0", 11));
  a->stop();
}

TEST_F(DemoTest, CompactResourceFileDrawsTheSame) {
  const std::string text = tree.read("guidemo/guidemo.rsc");
  const std::string packed = compact(text);
  ASSERT_EQ(packed.substr(0, 5), std::string("_\x1a") + " _$") << "LIST and its bracket";
  tree.write("guidemo/guidemo.rsc", packed);
  start();
  opened();
  border_is(SHADOW_LIGHT, SHADOW_DARK);
  escape_ends_it();
}

TEST_F(DemoTest, SighupIsLoggedAndTheDemoGoesOn) {
  start();
  opened();
  ASSERT_EQ(kill(demo->pid(), SIGHUP), 0);
  EXPECT_TRUE(logged("Got SIGHUP")) << log();
  escape_ends_it();
}

TEST_F(DemoTest, ProtocolErrorIsLoggedAndTheDemoGoesOn) {
  start();
  const std::string frame_line = demo->wait_line("object demo_win_frame1 GUI_FRAME 0x");
  ASSERT_NE(frame_line, "") << trace();
  opened();
  // The frame's window destroyed behind the demo's back, then an exposure of it
  // sent to the demo: its drawing there fails.
  const Window frame = window_of(frame_line);
  XDestroyWindow(dpy, frame);
  XEvent ev{};
  ev.xexpose.type = Expose;
  ev.xexpose.window = frame;
  ev.xexpose.width = 10;
  ev.xexpose.height = 10;
  ASSERT_TRUE(XSendEvent(dpy, screen, False, 0, &ev));
  XSync(dpy, False);
  ASSERT_TRUE(logged("X Error: Bad")) << log();
  EXPECT_TRUE(logged("Serial number of request: "));
  EXPECT_TRUE(logged("Op Code: "));
  EXPECT_TRUE(logged("Resource ID of failed request: " + std::to_string(frame) + ", on display " +
                     server_.display_name() + "."))
      << log();
  // Still running.
  ASSERT_EQ(kill(demo->pid(), SIGHUP), 0);
  EXPECT_TRUE(logged("Got SIGHUP")) << log();
  xtest::move_into(dpy, screen, 5, 5);
  xtest::tap(dpy, XK_Escape);
  EXPECT_EQ(demo->wait_line("exit "), "exit 0");
  EXPECT_EQ(demo->wait_exit(), 0) << demo->err;
}

TEST_F(DemoTest, LostServerEndsTheDemo) {
  start();
  opened();
  const std::string display = server_.display_name();
  XCloseDisplay(dpy);
  dpy = nullptr;
  server_.stop();
  EXPECT_EQ(demo->wait_exit(30), 255) << demo->err;
  EXPECT_EQ(demo->err, "X Error: Fatal IO Error on display " + display + ".\nExiting...\n");
  EXPECT_NE(log().find("X Error: Fatal IO Error on display " + display + "."), std::string::npos) << log();
  EXPECT_NE(log().find("Exiting (-1)"), std::string::npos);
}

TEST_F(DemoTest, UnknownFirstScreenEndsTheStart) {
  start({"-screen", "no_such_win"});
  EXPECT_EQ(demo->wait_exit(), 255) << demo->err;
  EXPECT_NE(log().find("Exiting (-1)"), std::string::npos) << log();
}

// The screen of labels and buttons: its labels made by code, its buttons read from
// the resource file, a push button clicked, the radio buttons and the check button,
// the resize grip dragged, then Escape.
TEST_F(DemoTest, LabelsAndButtons) {
  start({"-screen", "widgets_win"});
  ASSERT_NE(demo->wait_line("message widgets_win GM_AFTER_INIT widgets_win widgets_win 0"), "") << trace() << log();
  const Window shell_win = window_of(demo->wait_line("object widgets_win_shell GUI_SHELL "));
  ASSERT_NE(shell_win, 0u) << trace();
  // Every object's window, from its trace line.
  std::map<std::string, Window> win;
  for (const std::string &line : demo->lines)
    if (line.rfind("object ", 0) == 0) win[line.substr(7, line.find(' ', 7) - 7)] = window_of(line);
  for (const char *name : {"widgets_win", "demo_label1", "demo_label2", "demo_push", "demo_check", "demo_radio1",
                           "demo_radio2", "demo_grip"})
    ASSERT_NE(win[name], 0u) << name << "\n" << trace();
  const Window screen_win = win["widgets_win"];
  // The labels show their text.
  for (const char *name : {"demo_label1", "demo_label2"}) {
    const xtest::Image img = xtest::grab(dpy, win[name]);
    bool ink = false;
    for (int y = 0; y < img.height && !ink; ++y)
      for (int x = 0; x < img.width && !ink; ++x) ink = img.at(x, y) == 0x000000;
    EXPECT_TRUE(ink) << name;
  }
  auto click = [&](const char *name) {
    xtest::move_into(dpy, win[name], 3, 3);
    xtest::click(dpy, 1);
  };
  click("demo_push");
  EXPECT_NE(demo->wait_line("message widgets_win GM_BUTTON demo_push demo_push 8"), "") << trace();
  EXPECT_NE(demo->wait_line("message widgets_win GM_BUTTON demo_push demo_push 48"), "") << trace();
  click("demo_radio2");
  EXPECT_NE(demo->wait_line("message widgets_win GM_STATE_MODIFIED demo_radio2 demo_radio2 1"), "") << trace();
  click("demo_check");
  EXPECT_NE(demo->wait_line("message widgets_win GM_STATE_MODIFIED demo_check demo_check 1"), "") << trace();

  // The grip resizes the screen and its shell by the pointer's travel.
  XWindowAttributes before;
  ASSERT_TRUE(XGetWindowAttributes(dpy, shell_win, &before));
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, win["demo_grip"], DefaultRootWindow(dpy), 3, 3, &x, &y, &child);
  xtest::move_to(dpy, x, y);
  xtest::button(dpy, 1, true);
  EXPECT_NE(demo->wait_line("message widgets_win GM_BUTTON demo_grip demo_grip 8"), "") << trace();
  xtest::move_to(dpy, x + 40, y + 30);
  xtest::button(dpy, 1, false);
  EXPECT_NE(demo->wait_line("message widgets_win GM_BUTTON demo_grip demo_grip 48"), "") << trace();
  XWindowAttributes after{};
  EXPECT_TRUE(daemontest::wait_until(
      [&] { return XGetWindowAttributes(dpy, shell_win, &after) && after.width == before.width + 40; }, 20))
      << after.width << " from " << before.width;
  EXPECT_EQ(after.height, before.height + 30);

  xtest::move_into(dpy, screen_win, 5, 5);
  xtest::tap(dpy, XK_Escape);
  EXPECT_NE(demo->wait_line("message widgets_win_shell GM_ABORT"), "") << trace();
  EXPECT_EQ(demo->wait_line("exit "), "exit 0");
  EXPECT_EQ(demo->wait_exit(), 0) << demo->err;
  EXPECT_EQ(demo->err, "");
}

// The shaped, override-redirect windows mapped on the root: the tip's, by its
// bubble (more than one rectangle in its bounding shape).
std::vector<Window> shown_bubbles(Display *dpy) {
  std::vector<Window> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || !a.override_redirect || a.map_state != IsViewable) continue;
    int n = 0, ordering = 0;
    XRectangle *r = XShapeGetRectangles(dpy, children[i], ShapeBounding, &n, &ordering);
    if (r) XFree(r);
    if (n > 1) out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

// The screen of special objects: its progress bars made between their points, the
// step button's tip after the (shortened) delay, a step filling the fraction bars
// and moving the activity block, a step of the scroll bar.
// The top-level window of the demo with that window-manager name, once it is on the
// screen (0 when it does not come).
Window viewable_named(Display *dpy, const char *name, bool wanted = true) {
  Window found = 0;
  daemontest::wait_until(
      [&] {
        found = 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return false;
        for (unsigned i = 0; i < n && !found; ++i) {
          char *title = nullptr;
          XWindowAttributes a{};
          if (XFetchName(dpy, children[i], &title) && title && std::string(title) == name &&
              XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
          if (title) XFree(title);
        }
        if (children) XFree(children);
        return (found != 0) == wanted;
      },
      20);
  return found;
}

TEST_F(DemoTest, DialogsScreenAsksReportsNotifiesAndPrompts) {
  start({"-screen", "dialogs_win"});
  ASSERT_NE(demo->wait_line("message dialogs_win GM_AFTER_INIT dialogs_win dialogs_win 0"), "") << trace() << log();
  std::map<std::string, Window> win;
  for (const std::string &line : demo->lines)
    if (line.rfind("object ", 0) == 0) win[line.substr(7, line.find(' ', 7) - 7)] = window_of(line);
  for (const char *name : {"dialogs_win", "demo_ask", "demo_error", "demo_notice", "demo_let_go", "demo_value",
                           "demo_password"})
    ASSERT_NE(win[name], 0u) << name << "\n" << trace();
  auto click = [&](const char *name) {
    xtest::move_into(dpy, win[name], 3, 3);
    xtest::click(dpy, 1);
  };
  // Keys go to the window under the pointer: over the dialog, then typed.
  auto type_over = [&](Window w, std::vector<KeySym> keys) {
    xtest::move_into(dpy, w, 2, 2);
    for (KeySym k : keys) xtest::tap(dpy, k);
  };

  // The question: NO has the focus; the letter of YES answers yes.
  click("demo_ask");
  Window question = viewable_named(dpy, "Question");
  ASSERT_NE(question, 0u) << trace();
  type_over(question, {XK_Return});
  EXPECT_EQ(demo->wait_line("askok "), "askok 0") << trace();
  // The trace line can come before the server has unmapped the dialog.
  EXPECT_EQ(viewable_named(dpy, "Question", false), 0u);
  click("demo_ask");
  ASSERT_NE(question = viewable_named(dpy, "Question"), 0u) << trace();
  type_over(question, {XK_y});
  EXPECT_EQ(demo->wait_line("askok "), "askok 65535") << trace();
  EXPECT_EQ(viewable_named(dpy, "Question", false), 0u);

  // A failure reported through xspace shows the error dialog.
  click("demo_error");
  const Window error = viewable_named(dpy, "Message");
  ASSERT_NE(error, 0u) << trace();
  type_over(error, {XK_Return});
  EXPECT_NE(demo->wait_line("error acknowledged"), "") << trace();
  EXPECT_EQ(viewable_named(dpy, "Message", false), 0u);
  EXPECT_TRUE(logged("The tape could not be read."));

  // The notice is up when tamtam has returned; it goes once it may.
  click("demo_notice");
  EXPECT_NE(demo->wait_line("notice shown"), "") << trace();
  EXPECT_NE(viewable_named(dpy, "Information"), 0u);
  click("demo_let_go");
  EXPECT_NE(demo->wait_line("notice may go"), "") << trace();
  EXPECT_EQ(viewable_named(dpy, "Information", false), 0u);

  // The value prompt: its default accepted after the check.
  click("demo_value");
  ASSERT_NE(demo->wait_line("message askval_zone GM_FOCUS_IN"), "") << trace();
  type_over(win["dialogs_win"], {XK_Return});
  EXPECT_EQ(demo->wait_line("check "), "check /var/tapes accepted") << trace();
  EXPECT_EQ(demo->wait_line("value "), "value -1 /var/tapes") << trace();

  // The password prompt in its own shell: the login kept, the password typed.
  click("demo_password");
  const Window login = viewable_named(dpy, "Log in");
  ASSERT_NE(login, 0u) << trace();
  ASSERT_NE(demo->wait_line("message asklogin_zone GM_FOCUS_IN"), "") << trace();
  type_over(login, {XK_Return});
  ASSERT_NE(demo->wait_line("message askpswd_zone GM_FOCUS_IN"), "") << trace();
  type_over(login, {XK_s, XK_3, XK_c, XK_r, XK_3, XK_t, XK_Return});
  EXPECT_EQ(demo->wait_line("password "), "password -1 login=operator length=6") << trace();
  EXPECT_EQ(log().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(demo->transcript().find("s3cr3t"), std::string::npos);

  escape_ends_it_from(win["dialogs_win"], "dialogs_win_shell");
}

TEST_F(DemoTest, SpecialObjectsAndATip) {
  tree.write("guidemo/guidemo_gui.prf", "TIMEOUT TIP 100\n");
  start({"-screen", "specobj_win"});
  ASSERT_NE(demo->wait_line("message specobj_win GM_AFTER_INIT specobj_win specobj_win 0"), "") << trace() << log();
  std::map<std::string, Window> win;
  for (const std::string &line : demo->lines)
    if (line.rfind("object ", 0) == 0) win[line.substr(7, line.find(' ', 7) - 7)] = window_of(line);
  for (const char *name : {"specobj_win", "demo_pb_fraction", "demo_pb_activity", "demo_pb_vertical", "demo_step"})
    ASSERT_NE(win[name], 0u) << name << "\n" << trace();
  XWindowAttributes bar;
  ASSERT_TRUE(XGetWindowAttributes(dpy, win["demo_pb_fraction"], &bar));
  EXPECT_GT(bar.width, 300) << "between its points";
  // The frame's inside is white ("gui.prf"), and empty at 0.
  auto inside = [&](const char *name, int x, int y) { return xtest::pixel_at(dpy, win[name], x, y); };
  EXPECT_TRUE(daemontest::wait_until([&] { return inside("demo_pb_fraction", 5, bar.height / 2) == 0xffffff; }, 20));

  EXPECT_TRUE(shown_bubbles(dpy).empty());
  xtest::move_into(dpy, win["demo_step"], 4, 4);
  std::vector<Window> tips;
  EXPECT_TRUE(daemontest::wait_until([&] { return !(tips = shown_bubbles(dpy)).empty(); }, 20)) << trace();
  ASSERT_EQ(tips.size(), 1u);
  int bx = 0, by = 0;
  Window child;
  XTranslateCoordinates(dpy, win["demo_step"], DefaultRootWindow(dpy), 0, 0, &bx, &by, &child);
  XWindowAttributes step, tip;
  ASSERT_TRUE(XGetWindowAttributes(dpy, win["demo_step"], &step));
  ASSERT_TRUE(XGetWindowAttributes(dpy, tips[0], &tip));
  EXPECT_EQ(tip.y, by + step.height) << "below the button";
  EXPECT_EQ(tip.border_width, 1) << "the TIP attribute of gui.prf has no relief";

  xtest::click(dpy, 1);
  EXPECT_NE(demo->wait_line("progress 0.1"), "") << trace();
  // A tenth of the fraction bars is filled (no longer white), the rest is not; the
  // trace line may come before the demo's drawing reached the server.
  XWindowAttributes up;
  ASSERT_TRUE(XGetWindowAttributes(dpy, win["demo_pb_vertical"], &up));
  EXPECT_TRUE(daemontest::wait_until(
      [&] {
        return inside("demo_pb_fraction", 5, bar.height / 2) != 0xffffff &&
               inside("demo_pb_vertical", up.width / 2, up.height - 4) != 0xffffff;
      },
      20))
      << "filled from the left and from the bottom";
  EXPECT_EQ(inside("demo_pb_fraction", bar.width - 5, bar.height / 2), 0xffffffu);
  EXPECT_EQ(inside("demo_pb_vertical", up.width / 2, 4), 0xffffffu);

  // The scroll bar's second arrow: one step of 10, the fraction bar filled to it.
  ASSERT_NE(win["demo_scroll"], 0u) << trace();
  XWindowAttributes sb;
  ASSERT_TRUE(XGetWindowAttributes(dpy, win["demo_scroll"], &sb));
  xtest::move_into(dpy, win["demo_scroll"], sb.width - 4, sb.height / 2);
  xtest::click(dpy, 1);
  EXPECT_NE(demo->wait_line("scroll 10"), "") << trace();

  xtest::move_into(dpy, win["specobj_win"], 5, 5);
  xtest::tap(dpy, XK_Escape);
  EXPECT_NE(demo->wait_line("message specobj_win_shell GM_ABORT"), "") << trace();
  EXPECT_EQ(demo->wait_exit(), 0) << demo->err;
}

// The first screen holds the panel that the path list names.
TEST_F(DemoTest, TheFirstScreenHoldsThePathPanel) {
  start();
  opened();
  EXPECT_NE(trace().find("object demo_path_panel "), std::string::npos) << trace();
  escape_ends_it();
}

// The screen of data widgets: the list of files sorted by its header, its line
// chosen by the pointer and moved by the keys, the panel and the calendar shown.
TEST_F(DemoTest, DataWidgetsScreen) {
  start({"-screen", "data_win"});
  const Window frame = window_of(demo->wait_line("object demo_files "));
  ASSERT_NE(frame, 0u) << trace();
  ASSERT_NE(demo->wait_line("message data_win GM_AFTER_INIT"), "") << trace() << log();
  // The first motion: the current file, the first in the descending order that an
  // unset sort order gives.
  EXPECT_TRUE(daemontest::wait_until([&] { return trace().find("motion notes.txt") != std::string::npos; }, 20))
      << trace();
  // The header's first button: the name column sorted descending, then ascending.
  xtest::move_into(dpy, frame, 12, 4);
  xtest::click(dpy, 1);
  ASSERT_NE(demo->wait_line("message data_win GM_SELLIST_UPDATE"), "") << trace();
  xtest::click(dpy, 1);
  ASSERT_NE(demo->wait_line("message data_win GM_SELLIST_UPDATE"), "") << trace();
  // Ascending by name, bytes as unsigned: "README" first; the line under the
  // pointer becomes current, Down moves on.
  xtest::move_into(dpy, frame, 40, 30);
  xtest::click(dpy, 1);
  ASSERT_NE(demo->wait_line("motion README"), "") << trace();
  xtest::tap(dpy, XK_Down);
  ASSERT_NE(demo->wait_line("motion archive.tar"), "") << trace();
  escape_ends_it_from(frame, "data_win_shell");
}

// The screen of menus opens its bar with it: Alt and a letter run a bar item on
// the shell with its parameter words, the bar stays for the next one, and Escape
// on the bar goes on to the shell.
TEST_F(DemoTest, TheMenuBarOfAScreen) {
  start({"-screen", "menu_win"});
  ASSERT_NE(demo->wait_line("message menu_win GM_AFTER_INIT menu_win menu_win 0"), "") << trace() << log();
  const Window menu_shell = window_of(demo->wait_line("object menu_win_shell GUI_SHELL "));
  ASSERT_NE(menu_shell, 0u) << trace();
  xtest::move_into(dpy, menu_shell, 20, 60);
  xtest::key(dpy, XK_Alt_L, true);
  xtest::tap(dpy, 'r');
  xtest::key(dpy, XK_Alt_L, false);
  EXPECT_NE(demo->wait_line("item menu_win_shell demo_run: alpha beta gamma"), "") << trace() << log();
  xtest::key(dpy, XK_Alt_L, true);
  xtest::tap(dpy, 'a');
  xtest::key(dpy, XK_Alt_L, false);
  EXPECT_NE(demo->wait_line("item menu_win_shell demo_about: about"), "") << trace() << log();
  EXPECT_EQ(trace().find("demo_greyed"), std::string::npos) << "the greyed item never ran";
  xtest::tap(dpy, XK_Escape);
  EXPECT_NE(demo->wait_line("message menu_win_shell GM_ABORT"), "") << trace();
  EXPECT_EQ(demo->wait_line("exit "), "exit 0");
  EXPECT_EQ(demo->wait_exit(), 0) << demo->err;
}

// The road of a typed value through the form: Return in a zone moves the focus on,
// a count of 0 is refused by the screen's GM_ZONE_VERIFY handler (the text and the
// focus stay), Down leaves an ALFA zone, and Return in the last zone makes the
// screen post GM_GETZONES_DONE, whose procedure reads every value back by name.
TEST_F(DemoTest, TheRoadOfATypedValueThroughTheForm) {
  start({"-screen", "demo_form"});
  const std::string line = demo->wait_line("object demo_form ");
  ASSERT_NE(line, "") << trace();
  ASSERT_NE(demo->wait_line("message form_first GM_FOCUS_IN"), "") << trace();
  xtest::move_into(dpy, window_of(line), 5, 5);
  // Each step types its text and a key, then waits for the line it brings.
  struct Step {
    const char *text;
    KeySym key;
    const char *waited;
  };
  const Step steps[] = {
      {"abc", XK_Return, "message form_count GM_FOCUS_IN"},
      {"-0", XK_Return, "refused form_count"},
      {"7", XK_Return, "message form_alfa GM_FOCUS_IN"},
      {"w", XK_Down, "message form_secret GM_FOCUS_IN"},
      {"pw", XK_Return, "message form_num GM_FOCUS_IN"},
      {"-12", XK_Return, "message demo_form GM_GETZONES_DONE demo_form demo_form 0"},
  };
  for (const Step &step : steps) {
    for (const char *c = step.text; *c; ++c) xtest::tap(dpy, *c == '-' ? XK_minus : static_cast<KeySym>(*c));
    xtest::tap(dpy, step.key);
    ASSERT_NE(demo->wait_line(step.waited), "") << step.text << "\n" << trace();
  }
  EXPECT_EQ(demo->wait_line("zones "), "zones form_first=abc form_count=07 form_alfa=w form_secret=pw form_num=-12")
      << "the refused text was kept; a POSNUM zone took no minus";
  escape_ends_it_from(window_of(line), "demo_form_shell");
}

// The demo with the spin and scroll-bar delays shortened by its preference file.
class ChoiceTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    tree.write("guidemo/guidemo_gui.prf",
               "TIMEOUT SPIN_INIT 300\nTIMEOUT SPIN_REPEAT 30\nTIMEOUT SB_INIT 300\nTIMEOUT SB_REPEAT 30\n");
  }
  // The child windows of a window, from the top down.
  std::vector<Window> children(Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<std::pair<int, Window>> by_y;
    if (XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, kids[i], &a)) by_y.emplace_back(a.y, kids[i]);
      }
      if (kids) XFree(kids);
    }
    std::sort(by_y.begin(), by_y.end());
    std::vector<Window> out;
    for (auto &[y, k] : by_y) out.push_back(k);
    return out;
  }
  size_t count(const std::string &prefix) const {
    size_t n = 0;
    for (const std::string &l : demo->lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // Waits until the trace holds n lines with the prefix.
  bool wait_count(const std::string &prefix, size_t n) {
    while (count(prefix) < n)
      if (demo->wait_line(prefix, 20).empty()) return false;
    return true;
  }
};

// Spin and drop-down zones of the choice screen end to end, with the real pop-up
// list: the Up key steps the list spin back to the last colour, a held half of the
// numeric spin repeats, the exact drop-down opens on its button, moves and chooses
// with the keys, closes on its button again, the free one takes a typed word, and
// the values come back by name.
TEST_F(ChoiceTest, SpinAndDropDownZonesEndToEnd) {
  start({"-screen", "choice_win"});
  const Window screen_w = window_of(demo->wait_line("object choice_win "));
  ASSERT_NE(screen_w, 0u) << trace();
  ASSERT_NE(demo->wait_line("message spin_colour GM_FOCUS_IN"), "") << trace();
  // The four zones from the top down, each with its button part.
  const std::vector<Window> zones = children(screen_w);
  ASSERT_EQ(zones.size(), 4u) << trace();
  std::vector<Window> parts;
  for (Window z : zones) {
    const std::vector<Window> p = children(z);
    ASSERT_EQ(p.size(), 1u);
    parts.push_back(p[0]);
  }
  const Window colour = zones[0], count_part = parts[1], exact_part = parts[2], free_zone = zones[3];

  // The list spin starts on red; Up wraps to the last colour.
  xtest::move_into(dpy, colour, 5, 5);
  xtest::tap(dpy, XK_Up);
  ASSERT_NE(demo->wait_line("message spin_colour GM_SPIN_MODIFIED spin_colour spin_colour 0"), "") << trace();

  // Holding the numeric spin's upper half: nothing before the first delay, then
  // repeats, and a last step on the release.
  const std::string spun = "message spin_count GM_SPIN_MODIFIED";
  xtest::move_into(dpy, count_part, 4, 3);
  xtest::button(dpy, 1, true);
  ASSERT_TRUE(wait_count(spun, 3)) << trace();
  xtest::button(dpy, 1, false);
  ASSERT_TRUE(wait_count(spun, 4)) << trace();

  // The exact drop-down: its button opens the pop-up, which shows the colours
  // sorted (blue, green, red) and starts on the first, the zone being empty; Down
  // twice moves to red, Return chooses.
  const std::string dropped = "message pick_exact GM_XZINLIST_MODIFIED pick_exact pick_exact ";
  xtest::move_into(dpy, exact_part, 4, 4);
  xtest::click(dpy, 1);
  ASSERT_NE(demo->wait_line("message pick_exact GM_XZINLIST_FOCUS_IN"), "") << trace();
  ASSERT_NE(demo->wait_line(dropped + "0"), "") << trace();
  xtest::tap(dpy, XK_Down);
  ASSERT_NE(demo->wait_line(dropped + "0"), "") << trace();
  xtest::tap(dpy, XK_Down);
  ASSERT_NE(demo->wait_line(dropped + "0"), "") << trace();
  xtest::tap(dpy, XK_Return);
  ASSERT_NE(demo->wait_line(dropped + "2"), "") << trace();
  // Opened again, the button closes it: 1.
  xtest::move_into(dpy, exact_part, 4, 4);
  xtest::click(dpy, 1);
  ASSERT_NE(demo->wait_line("message pick_exact GM_XZINLIST_FOCUS_IN"), "") << trace();
  xtest::move_into(dpy, exact_part, 4, 4);
  xtest::click(dpy, 1);
  ASSERT_NE(demo->wait_line(dropped + "1"), "") << trace();
  // A key handled after the closing proves the pop-up's unmapping reached the
  // server: the demo flushes its requests before it waits for more events.
  xtest::tap(dpy, XK_F6);
  ASSERT_NE(demo->wait_line("message pick_exact GM_XEVENT(KeyRelease)"), "") << trace();

  // The free drop-down takes a typed word; Return there ends the form.
  xtest::move_into(dpy, free_zone, 5, 5);
  xtest::click(dpy, 1);
  for (char c : std::string("zeta")) xtest::tap(dpy, static_cast<KeySym>(c));
  xtest::tap(dpy, XK_Return);
  const std::string values = demo->wait_line("choices ");
  ASSERT_NE(values, "") << trace();
  EXPECT_EQ(values.substr(0, 30), "choices spin_colour=B spin_cou") << values;
  EXPECT_NE(values.find(" pick_exact=red pick_free=zeta"), std::string::npos) << values;
  const size_t at = values.find("spin_count=");
  ASSERT_NE(at, std::string::npos);
  const int n = std::stoi(values.substr(at + 11));
  // The empty zone's first step writes the minimum; then 2 a step, up to 10.
  EXPECT_EQ(n, std::min<int>(10, 2 * (static_cast<int>(count(spun)) - 1))) << values;
  escape_ends_it_from(screen_w, "choice_win_shell");
}

// The scroll bar of the special objects' screen held on its second arrow: a step at
// once, repeats after the first delay of the preference file, and at the release
// GM_SCROLL with wparam 2 and the value reached.
TEST_F(ChoiceTest, HoldingAScrollBarArrowRepeats) {
  start({"-screen", "specobj_win"});
  ASSERT_NE(demo->wait_line("message specobj_win GM_AFTER_INIT specobj_win specobj_win 0"), "") << trace();
  Window bar = 0, screen_w = 0;
  for (const std::string &line : demo->lines) {
    if (line.rfind("object demo_scroll ", 0) == 0) bar = window_of(line);
    if (line.rfind("object specobj_win ", 0) == 0) screen_w = window_of(line);
  }
  ASSERT_NE(bar, 0u) << trace();
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy, bar, &a));
  const std::string step = "message specobj_win GM_SCROLL demo_scroll demo_scroll 1";
  xtest::move_into(dpy, bar, a.width - 4, a.height / 2);
  xtest::button(dpy, 1, true);
  ASSERT_NE(demo->wait_line("scroll 10"), "") << trace();
  ASSERT_NE(demo->wait_line("scroll 30"), "") << trace();
  xtest::button(dpy, 1, false);
  ASSERT_NE(demo->wait_line("message specobj_win GM_SCROLL demo_scroll demo_scroll 2"), "") << trace();
  const std::string last = demo->wait_line("scroll ");
  const size_t steps = count(step);
  EXPECT_GE(steps, 3u);
  // Steps of 10, the last value a whole page (10) before the maximum at most.
  EXPECT_EQ(last, "scroll " + std::to_string(std::min<size_t>(90, 10 * steps))) << trace();
  escape_ends_it_from(screen_w, "specobj_win_shell");
}

// Only the server's built-in fonts: every FONT_DEF of "gui.prf" is missing, and the
// demo draws with "fixed" without telling the operator.
class BuiltinFontsTest : public DemoTest {
 protected:
  BuiltinFontsTest() : DemoTest(24, "built-ins") {}
};

TEST_F(BuiltinFontsTest, FirstScreenShows) {
  start();
  opened();
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy, shell, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  border_is(SHADOW_LIGHT, SHADOW_DARK);
  escape_ends_it();
}

// An 8-bit server whose colormap another client filled before the demo started: the
// demo makes do with the colours held (the nearest of those it obtained, or black
// and white).
class FullColormapTest : public DemoTest {
 protected:
  FullColormapTest() : DemoTest(8) {}
  void SetUp() override {
    DemoTest::SetUp();
    // Every free cell of the default colormap, shared (read-only), in a 6 x 6 x 6
    // cube then greys; the cells stay held while this connection lives.
    const int scr = DefaultScreen(dpy);
    Colormap cmap = DefaultColormap(dpy, scr);
    ASSERT_EQ(DefaultDepth(dpy, scr), 8);
    for (int i = 0; i < 256; ++i) {
      unsigned r, g, b;
      if (i < 216) {
        r = static_cast<unsigned>(i / 36 * 51), g = static_cast<unsigned>(i / 6 % 6 * 51),
        b = static_cast<unsigned>(i % 6 * 51);
      } else {
        r = g = b = static_cast<unsigned>(8 + (i - 216) * 6);
      }
      XColor c{};
      c.red = static_cast<unsigned short>(r * 257);
      c.green = static_cast<unsigned short>(g * 257);
      c.blue = static_cast<unsigned short>(b * 257);
      c.flags = DoRed | DoGreen | DoBlue;
      XAllocColor(dpy, cmap, &c);
    }
    // Whatever is left, taken read-write: nothing remains for another client.
    unsigned long pixel;
    while (XAllocColorCells(dpy, cmap, False, nullptr, 0, &pixel, 1)) {
    }
    XSync(dpy, False);
  }
};

TEST_F(FullColormapTest, FirstScreenShowsInTheColoursHeld) {
  start();
  opened();
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(dpy, shell, &a));
  EXPECT_EQ(a.map_state, IsViewable);
  // No cell was left to the demo, and still its border stands out from its
  // background.
  const xtest::Image img = xtest::grab(dpy, screen);
  ASSERT_GT(img.width, 4);
  EXPECT_NE(img.at(0, 0), img.at(img.width / 2, img.height / 2));
  EXPECT_NE(img.at(img.width / 2, 0), img.at(img.width / 2, img.height / 2));
  escape_ends_it();
}

}  // namespace
