// gtest before the toolkit's headers: X.h defines None, a name gtest declares.
#include <gtest/gtest.h>

#include "guikit/gmisc.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "guikit/glist.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/x_pixels.h"

namespace {
using Utilities = guitest::LoggedTest;

TEST_F(Utilities, Mnemonics) {
  struct Case {
    const char *label;
    char mnemonic;
    const char *after;
  };
  const Case cases[] = {
      {"&File", 'F', "File"}, {"Save &as", 'a', "Save as"}, {"A&", 0, "A&"},   {"&&x", '&', "&x"},
      {"", 0, ""},            {"&", 0, "&"},                {"x", 0, "x"},     {"no mark", 0, "no mark"},
      {"a&b&c", 'b', "ab&c"},
  };
  for (const Case &c : cases) {
    char label[32];
    std::strcpy(label, c.label);
    EXPECT_EQ(get_mnemonic(label), c.mnemonic) << c.label;
    EXPECT_STREQ(label, c.after) << c.label;
  }
}

TEST_F(Utilities, StringComparisons) {
  struct Case {
    const char *a, *b;
    int n;  // -1: mystrcmp
    int expected;
  };
  const Case cases[] = {
      {nullptr, "", -1, 0}, {"", "x", -1, 1},   {"x", "", -1, 1},      {"abc", "abd", -1, 'c' - 'd'},
      {"b", "a", -1, 1},    {"Abc", "aBD", 2, 0}, {"Abc", "aBD", 3, -1}, {"b", "a", 5, 1},
      {"ab", "AB", 5, 0},   {"ab", "abc", 5, -'c'}, {"x", "y", 0, 0},
  };
  for (const Case &c : cases) {
    int got = c.n < 0 ? mystrcmp(c.a, c.b) : mystrncasecmp(c.a, c.b, c.n);
    EXPECT_EQ(got, c.expected) << (c.a ? c.a : "(null)") << " / " << c.b << " / " << c.n;
  }
  const char *same = "Z";
  EXPECT_EQ(mystrncasecmp(same, same, 3), 0);
}

TEST_F(Utilities, RectangleOverlap) {
  struct Case {
    gui_rect a, b;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 10, 10}, 0},   // touching right edge
      {{0, 0, 10, 10}, {0, 10, 10, 10}, 0},   // touching bottom edge
      {{0, 0, 10, 10}, {9, 9, 10, 10}, 1},    // one shared pixel
      {{5, 5, 2, 2}, {0, 0, 20, 20}, 1},      // inside
      {{-5, -5, 6, 6}, {0, 0, 1, 1}, 1},
      {{32000, 0, 767, 1}, {32760, 0, 7, 1}, 1},  // far edges past 16 bits
      {{0, 0, 0, 10}, {0, 0, 10, 10}, 0},     // empty
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rectangles_overlap(&c.a, &c.b), c.expected) << c.a.x << "," << c.b.x;
    EXPECT_EQ(rectangles_overlap(&c.b, &c.a), c.expected);
  }
}

TEST_F(Utilities, ExpandFilename) {
  static constexpr ext_entry image_ext[] = {{"ico", 4}, {"ICO", 4}, {"bmp", 3}, {"BMP", 3}, {"xpm", 2},
                                           {"pm", 2},   {"xbm", 1}, {"bm", 1},  {"rgb", 5}, {nullptr, 0}};
  static constexpr ext_entry empty_ext[] = {{nullptr, 0}};
  const std::string a = tree.path("a"), b = tree.path("b"), list = a + "::" + b;
  tree.write("a/disk.xbm", "");
  tree.write("a/disk.BMP", "");  // ahead of .xbm in the table
  tree.write("b/disk.ico", "");  // b comes after a
  tree.write("b/disk.xpm", "");
  tree.write("b/logo.rgb", "");
  tree.write("b/plain", "");
  char result[EXPAND_BUFSIZE];
  struct Case {
    const char *name;
    const ext_entry *table;
    int found;  // 0 found, else the failure code
    std::string path;
  };
  const Case cases[] = {
      {"disk", image_ext, 0, a + "/disk.BMP"},
      {"disk.xpm", image_ext, 0, b + "/disk.xpm"},  // a name with a dot is tried as it is
      {"logo", image_ext, 0, b + "/logo.rgb"},
      {"plain", nullptr, 0, b + "/plain"},
      {"plain", image_ext, -1, ""},              // only with extensions
      {"plain", empty_ext, 1, ""},               // nothing tested at all
      {"missing.png", image_ext, -1, ""},
  };
  for (const Case &c : cases) {
    std::strcpy(result, "junk");
    EXPECT_EQ(expand_filename(c.name, result, list.c_str(), c.table), c.found) << c.name;
    EXPECT_EQ(result, c.path) << c.name;
  }
  // The current directory for an empty list; a candidate too long for the buffer is skipped.
  ASSERT_EQ(chdir(b.c_str()), 0);
  EXPECT_EQ(expand_filename("plain", result, "", nullptr), 0);
  EXPECT_STREQ(result, "./plain");
  std::string long_dir = "/" + std::string(EXPAND_BUFSIZE, 'd');
  EXPECT_EQ(expand_filename("plain", result, (long_dir + ":" + b).c_str(), nullptr), 0);
  EXPECT_EQ(result, b + "/plain");
  EXPECT_EQ(expand_filename("plain", result, long_dir.c_str(), nullptr), 1);
}

TEST_F(Utilities, MessageTextsFromListmsg) {
  EXPECT_EQ(gui_get_msg("CHPRF1"), nullptr);  // no list yet: looked up again next time
  plist *l = create_list("listmsg");
  plist_elem *e = xpielem(nullptr, l);
  xmodprop(e, "NAME", "CHPRF1");
  xmodprop(e, "UNAME", "Save the preferences?");
  e = xpielem(e, l);
  xmodprop(e, "NAME", "CHPRF2");
  e = xpielem(e, l);
  xmodprop(e, "UNAME", "Already a text");
  EXPECT_STREQ(gui_get_msg("CHPRF1"), "Save the preferences?");
  EXPECT_STREQ(gui_get_msg("CHPRF2"), "CHPRF2");  // no UNAME: the key itself
  EXPECT_STREQ(gui_get_msg("Already a text"), "Already a text");
  EXPECT_EQ(gui_get_msg("CHPRF3"), nullptr);
  // The list replaced under the same name: the new one is read.
  plist *other = newlist();
  xmodprop(xaddelem(other), "NAME", "CHPRF1");
  xmodprop(other->elems, "UNAME", "Sauver ?");
  gui_list_reset("listmsg", other, 1);
  EXPECT_STREQ(gui_get_msg("CHPRF1"), "Sauver ?");
}

// ---- under X ----
using Windows = xtest::GuiTest;

TEST_F(Windows, ClientWindowThroughWmState) {
  Window frame = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
  Window deco = XCreateSimpleWindow(dpy, frame, 0, 0, 10, 10, 0, 0, 0);
  Window inner = XCreateSimpleWindow(dpy, deco, 0, 0, 5, 5, 0, 0, 0);
  Window client = XCreateSimpleWindow(dpy, frame, 0, 20, 100, 80, 0, 0, 0);
  // Before anybody made the atom: the window itself.
  ASSERT_EQ(XInternAtom(dpy, "WM_STATE", True), static_cast<Atom>(None));
  EXPECT_EQ(get_client_window(dpy, frame), frame);
  Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
  long state[2] = {1, 0};
  auto mark = [&](Window w) {
    XChangeProperty(dpy, w, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<unsigned char *>(state), 2);
  };
  EXPECT_EQ(get_client_window(dpy, frame), frame);  // nobody carries it
  mark(inner);
  EXPECT_EQ(get_client_window(dpy, frame), inner);  // found in a subtree
  mark(client);
  EXPECT_EQ(get_client_window(dpy, frame), client);  // the children come before their subtrees
  mark(frame);
  EXPECT_EQ(get_client_window(dpy, frame), frame);
  EXPECT_EQ(try_children(dpy, client, wm_state), 0u);
}

TEST_F(Windows, CascadePlacementWrapsBackAtTheScreensEdges) {
  // The main shell: 200 x 100 at (50, 40) on a 640 x 480 root.
  gui_object *shell = alloc_xobject(GUI_SHELL, "main_shell", sizeof(gui_object));
  ASSERT_EQ(create_window(shell, root, 50, 40, 200, 100, -1, 0, nullptr), -1);
  global_topshell = shell;
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < 5; ++i) {
    int x = -1, y = -1;
    find_best_win_pos(WINPOS_CASCADE | 32, 300, 350, &x, &y, "w");
    got.push_back({x, y});
  }
  // A tenth of the shell (20, 10) further each time.
  const std::vector<std::pair<int, int>> expected = {{70, 50}, {90, 60}, {110, 70}, {130, 80}, {150, 90}};
  EXPECT_EQ(got, expected);
  int x = -1, y = -1;
  find_best_win_pos(WINPOS_CASCADE, 300, 410, &x, &y, "w");
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(170, 50));  // back to one step from the shell
  find_best_win_pos(WINPOS_CASCADE, 600, 460, &x, &y, "w");
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));  // not even that fits
  // An explicit position becomes the remembered one; negative values become 0.
  x = 400, y = -5;
  find_best_win_pos(0, 10, 10, &x, &y, "w");
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(400, 0));
  // Without a main shell, or beside a focus that has no shell: x is 0, y untouched.
  global_topshell = nullptr;
  x = 7, y = 9;
  find_best_win_pos(WINPOS_CASCADE, 10, 10, &x, &y, "w");
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 9));
  x = 7;
  find_best_win_pos(WINPOS_BESIDE_FOCUS, 10, 10, &x, &y, "w");
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 9));
}

// Scrolling up moves the content down by copying it with the attributes' shared
// context.
TEST_F(Windows, ScrollingUpCopiesTheContentDown) {
  gui_object *list = alloc_xobject(GUI_SELLIST, "sellist", sizeof(gui_object));
  ASSERT_EQ(create_window(list, root, 0, 0, 40, 40, -1, 0, nullptr), -1);
  i_show(list);
  XSetWindowBackground(dpy, list->window, 0xffffff);
  XClearWindow(dpy, list->window);
  GC red = XCreateGC(dpy, list->window, 0, nullptr);
  XSetForeground(dpy, red, 0xff0000);
  XFillRectangle(dpy, list->window, red, 0, 0, 40, 5);
  XFreeGC(dpy, red);
  gui_scroll_up(list, 5);
  XSync(dpy, False);
  EXPECT_EQ(xtest::pixel_at(input, list->window, 3, 7), 0xff0000u);
  EXPECT_EQ(xtest::pixel_at(input, list->window, 3, 12), 0xffffffu);
}
}  // namespace
