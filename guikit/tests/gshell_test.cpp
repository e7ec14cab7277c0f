// Shells under Xvfb: placement, the window-manager properties read back on another
// connection, the coalescing of configure events, the layout of a resized shell, the
// pointer drag (plain and as an outline under a server grab), the end of the
// program on GM_ABORT, transient windows and the coloured-icons keyword.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guikit/gevent.h"
#include "guikit/gmsg.h"
#include "guikit/gprf.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "guikit/tests/gui_screens.h"
#include "testsupport/x_input.h"
#include "testsupport/x_pixels.h"

namespace {
using guitest::calls;

class ShellTest : public guitest::Screens {
 protected:
  // A property of a window as read by another client: its type, format and bytes
  // (format 32 values as longs).
  struct Prop {
    Atom type = None;
    int format = 0;
    std::vector<long> longs;
    std::string bytes;
  };
  Prop read(Window w, const char *name) {
    Prop p;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(input, w, XInternAtom(input, name, False), 0, 1024, False, AnyPropertyType, &p.type,
                       &p.format, &n, &after, &data);
    if (data && p.format == 32)
      p.longs.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + n);
    else if (data)
      p.bytes.assign(reinterpret_cast<char *>(data), n * static_cast<unsigned long>(p.format) / 8);
    if (data) XFree(data);
    return p;
  }
  std::string atom_name(long a) {
    char *n = XGetAtomName(input, static_cast<Atom>(a));
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
  }
  // The window's position on the root as the server has it.
  std::pair<int, int> root_position(Window w) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(input, w, DefaultRootWindow(input), 0, 0, &x, &y, &child);
    return {x, y};
  }
  // Posts a ConfigureNotify of the shell's window to the shell.
  void post_configure(gui_object *shell, int x, int y, int w, int h) {
    gui_xevent *ev = alloc_xevent();
    ev->event.type = ConfigureNotify;
    ev->event.xconfigure.window = shell->window;
    ev->event.xconfigure.x = x;
    ev->event.xconfigure.y = y;
    ev->event.xconfigure.width = w;
    ev->event.xconfigure.height = h;
    post_msg(GM_XEVENT, nullptr, shell, 0, reinterpret_cast<intptr_t>(ev));
  }
  bool saw_event(int type) {
    for (const guitest::Seen &s : events)
      if (s.type == type) return true;
    return false;
  }
};

TEST_F(ShellTest, PlacementAndPropertiesAsAnotherClientReadsThem) {
  gui_object *shell = create_shell("p_shell", root, nullptr, "The title", "Icon title", "okuapp", nullptr, 3, 20,
                                   100, 80, -1, -1);
  ASSERT_NE(shell, nullptr);
  // Four times the OUT shadow's thickness (2) back: 3 - 8 is raised to 0.
  EXPECT_EQ(shell->x, 0);
  EXPECT_EQ(shell->y, 12);
  XSync(dpy, False);
  const Window w = shell->window;

  Prop cls = read(w, "WM_CLASS");
  EXPECT_EQ(cls.bytes, std::string("okuapp\0VUSK APPLIC\0", 19));
  EXPECT_EQ(read(w, "WM_NAME").bytes, "The title");
  EXPECT_EQ(read(w, "WM_ICON_NAME").bytes, "Icon title");
  Prop protocols = read(w, "WM_PROTOCOLS");
  ASSERT_EQ(protocols.longs.size(), 1u);
  EXPECT_EQ(atom_name(protocols.longs[0]), "WM_DELETE_WINDOW");
  Prop size = read(w, "WM_NORMAL_HINTS");
  ASSERT_GE(size.longs.size(), 9u);
  EXPECT_EQ(size.longs[0], 60) << "position, size, minimum and maximum size";
  EXPECT_EQ((std::vector<long>(size.longs.begin() + 5, size.longs.begin() + 9)), (std::vector<long>{50, 50, 100, 80}));
  Prop hints = read(w, "WM_HINTS");
  ASSERT_GE(hints.longs.size(), 3u);
  EXPECT_EQ((std::vector<long>(hints.longs.begin(), hints.longs.begin() + 3)), (std::vector<long>{3, 1, NormalState}));

  Prop motif = read(w, "_MOTIF_WM_HINTS");
  EXPECT_EQ(atom_name(static_cast<long>(motif.type)), "_MOTIF_WM_HINTS");
  EXPECT_EQ(motif.format, 32);
  EXPECT_EQ(motif.longs, (std::vector<long>{2, 0, 0, 0, 0}));
  Prop ol = read(w, "_OL_DECOR_DEL");
  EXPECT_EQ(ol.type, XA_ATOM);
  std::vector<std::string> names;
  for (long a : ol.longs) names.push_back(atom_name(a));
  EXPECT_EQ(names, (std::vector<std::string>{"_OL_DECOR_RESIZE", "_OL_DECOR_CLOSE", "_OL_DECOR_HEADER", "_OL_DECOR_PIN"}));

  XWindowAttributes wa;
  XGetWindowAttributes(input, w, &wa);
  EXPECT_TRUE(wa.save_under);
  gui_shell *sh = as_shell(shell);
  ASSERT_NE(sh->clip, nullptr);
  EXPECT_STREQ(sh->clip->name, "p_shell_clip_wnd");
  EXPECT_EQ((std::vector<int>{sh->clip->x, sh->clip->y, sh->clip->width, sh->clip->height}), (std::vector<int>{0, 0, 100, 80}));
  EXPECT_EQ(sh->min_width, 50);
  EXPECT_EQ(find_top_shell(sh->clip), shell);
  EXPECT_EQ(as_shell(sh->clip), sh);

  // Existing hints keep their other values; only the decorations change.
  const mwm_hints old{1, 5, 7, 0, 0};
  XDeleteProperty(dpy, w, XInternAtom(dpy, "_MOTIF_WM_HINTS", False));
  i_set_mwm_hints(shell, &old);
  i_set_decorations(shell, 0);
  XSync(dpy, False);
  EXPECT_EQ(read(w, "_MOTIF_WM_HINTS").longs, (std::vector<long>{3, 5, 0, 0, 0}));

  i_set_shell_title(shell, "Renamed");
  XSync(dpy, False);
  EXPECT_EQ(read(w, "WM_NAME").bytes, "Renamed");
}

TEST_F(ShellTest, QueuedConfigureEventsCountAsOne) {
  xlog_setlevel(80);
  gui_object *s = screen("c", "rootwindow", 0, 0, 100, 60);
  ASSERT_EQ(open_screen("c", "rootwindow", 1), -1);
  gui_object *shell = name_to_object("c_shell", 0);
  gui_object *clip = as_shell(shell)->clip;
  dispatch_pending_msg();
  post_configure(shell, 50, 60, 200, 150);
  post_configure(shell, 51, 61, 210, 160);
  post_configure(shell, 52, 62, 220, 170);
  dispatch_pending_msg();
  EXPECT_EQ((std::vector<int>{shell->x, shell->y, shell->width, shell->height}), (std::vector<int>{52, 62, 220, 170}));
  const std::string log = logged();
  size_t n = 0;
  for (size_t at = log.find("Shell c_shell is now"); at != std::string::npos; at = log.find("Shell c_shell is now", at + 1)) ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_NE(log.find("Shell c_shell is now 52:62  220x170"), std::string::npos);
  EXPECT_EQ((std::vector<int>{clip->width, clip->height}), (std::vector<int>{220, 170})) << "laid out";
  EXPECT_EQ((std::vector<int>{s->x, s->y}), (std::vector<int>{0, 0}));

  // The same size: only the position is stored, nothing is laid out.
  i_resize(clip, 5, 5);
  post_configure(shell, 70, 80, 220, 170);
  dispatch_pending_msg();
  EXPECT_EQ((std::vector<int>{shell->x, shell->y}), (std::vector<int>{70, 80}));
  EXPECT_EQ(clip->width, 5);

  // 0, 0 stands for the window's real place on the root.
  XMoveWindow(dpy, shell->window, 33, 44);
  XSync(dpy, False);
  post_configure(shell, 0, 0, 220, 170);
  dispatch_pending_msg();
  XSync(dpy, False);
  auto [rx, ry] = root_position(shell->window);
  EXPECT_EQ((std::vector<int>{shell->x, shell->y}), (std::vector<int>{rx, ry}));
  EXPECT_EQ(rx, 33);
}

TEST_F(ShellTest, AfterAResizeTheChildrenFollow) {
  gui_object *r = screen("r", nullptr, 0, 0, 200, 100);
  ASSERT_EQ(open_screen("r", "rootwindow", 1), -1);
  gui_object *inner = screen("ri", "r", 10, 10, 50, 30);
  ASSERT_EQ(open_screen("ri", "r", 1), -1);
  gui_object *label = win(GUI_LABEL, "lab", r, 150, 60, 20, 10);
  label->anchor = 3;
  gui_object *shell = name_to_object("r_shell", 0);
  ASSERT_EQ(r->orig_width, 204);
  ASSERT_EQ(inner->orig_width, 54);
  // What the resize button does: the screen with its shell, then the layout.
  ASSERT_EQ(screen_resize(r, 264, 144, 0, 0, 0), -1);
  EXPECT_EQ((std::vector<int>{shell->width, shell->height, r->width, r->height}), (std::vector<int>{264, 144, 264, 144}));
  ASSERT_EQ(check_shell_scroll(shell), -1);
  // The inner screen keeps its distance to the right and bottom edges.
  EXPECT_EQ((std::vector<int>{inner->x, inner->y, inner->width, inner->height}),
            (std::vector<int>{10, 10, 264 - (204 - 54), 144 - (104 - 34)}));
  // Anchored at the bottom right corner.
  EXPECT_EQ((std::vector<int>{label->x, label->y, label->width, label->height}),
            (std::vector<int>{264 - 150 - 20, 144 - 60 - 10, 20, 10}));
  EXPECT_EQ(can_resize(label), GUI_LABEL);
  EXPECT_EQ(can_resize(root), 0u);
}

class DragTest : public ShellTest, public ::testing::WithParamInterface<int> {};

TEST_P(DragTest, TheShellFollowsThePointer) {
  gui_prf_boxmove = GetParam();
  gui_object *d = screen("d", nullptr, 0, 0, 120, 80);
  ASSERT_EQ(open_screen("d", "rootwindow", 1), -1);
  gui_object *shell = name_to_object("d_shell", 0);
  ASSERT_TRUE(run_until([&] { return root_position(shell->window) == std::make_pair(shell->x, shell->y); }));
  const int x0 = shell->x, y0 = shell->y;
  // The toolkit holds the server during an outline drag: the injecting connection
  // must pass anyway. A case that fails half-way must not leave the server held,
  // or the tear-down's own requests would wait for it for ever.
  XTestGrabControl(input, True);
  struct ReleaseServer {
    Display *dpy;
    ~ReleaseServer() {
      XUngrabServer(dpy);
      XSync(dpy, False);
    }
  } release_server{dpy};
  xtest::move_into(input, d->window, 40, 40);
  xtest::button(input, 1, true);
  ASSERT_TRUE(run_until([&] { return saw_event(ButtonPress); }));
  // Once the press is taken an outline drag holds the server, and a loaded server
  // may leave even an impervious client's requests waiting: the rest of the drag is
  // injected through the connection that holds it.
  xtest::move_to(dpy, x0 + 40 + 30, y0 + 40 + 20);
  ASSERT_TRUE(run_until([&] { return saw_event(MotionNotify); }));
  xtest::button(dpy, 1, false);
  ASSERT_TRUE(run_until([&] { return shell->x == x0 + 30 && shell->y == y0 + 20; }));
  XTestGrabControl(input, False);
  XSync(dpy, False);
  EXPECT_EQ(root_position(shell->window), std::make_pair(x0 + 30, y0 + 20));
  // The server is free again: another client draws and reads back.
  Display *other = server_.connect();
  ASSERT_NE(other, nullptr);
  Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 400, 300, 10, 10, 0, 0, 0xffffff);
  XMapWindow(other, w);
  XSync(other, False);
  XCloseDisplay(other);
}

INSTANTIATE_TEST_SUITE_P(Modes, DragTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &i) { return i.param ? "BoxMove" : "Plain"; });

TEST_F(ShellTest, AbortReachingTheShellEndsTheProgram) {
  screen("e", nullptr, 0, 0, 40, 40);
  ASSERT_EQ(open_screen("e", "rootwindow", 1), -1);
  gui_object *e = name_to_object("e", 0);
  EXPECT_EXIT(send_msg(GM_ABORT, nullptr, e, 0, 0), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(send_msg(GM_ABORT, nullptr, name_to_object("e_shell", 0), 0, 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellTest, TransientWindows) {
  make_main();
  gui_object *t = alloc_xobject(GUI_INF_DIAL, "popup", sizeof(gui_object));
  ASSERT_EQ(create_transientwindow(t, main_screen, "Pop", "Pop", "okuapp", 20, 30, 60, 40, -1, ExposureMask, nullptr), -1);
  EXPECT_TRUE(t->flags & OBJ_TRANSIENT);
  EXPECT_EQ(find_transient(t), t);
  EXPECT_EQ(find_transient(main_screen), nullptr);
  XSync(dpy, False);
  Window for_window = 0;
  EXPECT_TRUE(XGetTransientForHint(input, t->window, &for_window));
  EXPECT_EQ(for_window, main_shell->window);
  EXPECT_EQ(read(t->window, "_MOTIF_WM_HINTS").longs, (std::vector<long>{2, 0, 0, 0, 0}));
  EXPECT_EQ(read(t->window, "WM_NAME").bytes, "Pop");
}

TEST(ShellKeyword, ColouredIconsAreWrittenOnlyWhenOff) {
  auto written = [] { return guitest::prf_written(prf_colored_icons); };
  auto read_word = [](const char *word) { return guitest::prf_read_words(prf_colored_icons, {word}); };
  EXPECT_EQ(written(), "");
  EXPECT_EQ(read_word("NO"), -1);
  EXPECT_EQ(use_colored_icons, 0);
  EXPECT_EQ(written(), "USE_COLORED_ICONS NO\n");
  EXPECT_EQ(read_word("YES"), -1);
  EXPECT_EQ(written(), "");
  EXPECT_EQ(prf_colored_icons(nullptr, 0, nullptr, "r"), 0);
  ASSERT_EQ(init_shell(), -1);
  EXPECT_NE(prf_lookup("USE_COLORED_ICONS"), nullptr);
}
}  // namespace
