// Pointer stacks under Xvfb: pushes and removals per window, the push reaching the
// descendants that have stacks, the drawn wait and forbid cursors as the server
// shows them, and the name-based forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guikit/glib.h"
#include "guikit/gpointer.h"
#include "guikit/gscreen.h"
#include "guikit/gshell.h"
#include "guikit/tests/gui_logged.h"
#include "testsupport/gui_fixture.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"
#include "testsupport/x_input.h"

namespace {

class PointerTest : public xtest::GuiTest {
 protected:
  testsupport::ProductTree tree;
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(guitest::start_log(tree, 80));
    ASSERT_EQ(init_pointers(), -1);
  }
  gui_object *win(uint32_t type, const char *name, gui_object *parent, int x = 0, int y = 0, int w = 100,
                  int h = 100) {
    const unsigned size = type == GUI_SCREEN  ? sizeof(gui_screen)
                          : type == GUI_SHELL ? sizeof(gui_shell)
                          : type == GUI_CLIP_WND ? sizeof(gui_clip_wnd)
                                                 : sizeof(gui_object);
    gui_object *o = alloc_xobject(type, name, size);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    EXPECT_EQ(create_window(o, parent, x, y, w, h, -1, 0, nullptr), -1);
    i_show(o);
    XSync(dpy, False);
    return o;
  }

 public:
  // The cursor shown with the pointer at the middle of the window.
  xtest::ShownCursor shown(gui_object *o) { return shown_in(o); }
  xtest::ShownCursor shown_in(gui_object *o) {
    XSync(dpy, False);
    xtest::move_into(input, o->window, o->width / 2, o->height / 2);
    return xtest::current_cursor(input);
  }
};

TEST_F(PointerTest, StackOfOneWindow) {
  gui_object *w = win(GUI_SCREEN, "w", root, 10, 10);
  EXPECT_EQ(get_pointer(w), -1);
  set_pointer(w, WAIT_POINTER);
  set_pointer(w, FORBID_POINTER);
  EXPECT_EQ(get_pointer(w), FORBID_POINTER);
  unset_pointer(w, WAIT_POINTER);
  EXPECT_EQ(get_pointer(w), FORBID_POINTER) << "a record below the top goes without a change";
  unset_pointer(w, FORBID_POINTER);
  EXPECT_EQ(get_pointer(w), -1);
  // A kind that is not there changes nothing.
  unset_pointer(w, 68);
  EXPECT_EQ(get_pointer(w), -1);

  set_pointer(w, 58);
  set_pointer(w, 58);
  unset_pointer(w, 58);
  EXPECT_EQ(get_pointer(w), 58) << "the same kind pushed twice needs two removals";
  unset_pointer(w, 58);
  EXPECT_EQ(get_pointer(w), -1);

  const std::string log = guitest::logged(tree);
  for (const char *line : {"setting wait pointer on w\n", "setting forbid pointer on w\n", "setting other pointer w\n",
                           "Normal end: put WAIT_POINTER on w", "Normal end: put 58 on w",
                           "Entering(w, FORBID_POINTER)", "Entering(w, 68)"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(PointerTest, ReachesDescendantsWithStacks) {
  gui_object *shell = win(GUI_SHELL, "sh", root, 10, 10, 200, 200);
  gui_object *clip = win(GUI_CLIP_WND, "sh_clip_wnd", shell, 0, 0, 200, 200);
  gui_object *screen = win(GUI_SCREEN, "scr", clip, 0, 0, 200, 200);
  gui_object *plain = win(GUI_LABEL, "plain", screen, 10, 10, 20, 20);
  set_pointer(clip, 68);
  set_pointer(screen, 152);
  set_pointer(shell, FORBID_POINTER);
  EXPECT_EQ(std::vector<int>({get_pointer(shell), get_pointer(clip), get_pointer(screen), get_pointer(plain)}),
            std::vector<int>({FORBID_POINTER, FORBID_POINTER, FORBID_POINTER, -1}));
  EXPECT_EQ(shown_in(plain).rows, shown_in(shell).rows) << "a window without stack shows its parent's";
  // A window that gets its first stack after the push does not hold the record.
  set_pointer(plain, 58);
  unset_pointer(shell, FORBID_POINTER);
  EXPECT_EQ(std::vector<int>({get_pointer(shell), get_pointer(clip), get_pointer(screen), get_pointer(plain)}),
            std::vector<int>({-1, 68, 152, 58}));
  unset_pointer(plain, 58);
  EXPECT_EQ(get_pointer(plain), -1);
}

// A glyph of the cursor font is made once and shared: the windows that show a kind
// show one server cursor, however many pushes and removals came before.
TEST_F(PointerTest, AGlyphIsOneCursorForEveryPush) {
  gui_object *a = win(GUI_SCREEN, "a", root, 10, 10);
  gui_object *b = win(GUI_SCREEN, "b", root, 150, 10);
  set_pointer(a, 58);
  const xtest::ShownCursor first = shown(a);
  if (first.rows.empty()) GTEST_SKIP() << "the server shows no cursor images";
  for (int i = 0; i < 50; ++i) {
    set_pointer(b, 58);
    unset_pointer(b, 58);
  }
  set_pointer(b, 58);
  const xtest::ShownCursor again = shown(b);
  EXPECT_EQ(again.serial, first.serial) << "the same cursor on both windows";
  EXPECT_EQ(again.rows, first.rows);
  set_pointer(b, 68);
  const xtest::ShownCursor arrow = shown(b);
  EXPECT_NE(arrow.serial, first.serial) << "another kind is another cursor";
  EXPECT_NE(arrow.rows, first.rows);
  unset_pointer(b, 68);
  EXPECT_EQ(shown(b).serial, first.serial);
  EXPECT_EQ(shown(a).serial, first.serial);
}

// The drawn cursors as the server shows them: size, hot spot, and rows (a set
// source bit is dark, a set mask bit alone is light). The cursors are made once per
// process, at the size chosen then.
struct Drawn {
  xtest::ShownCursor wait, forbid;
};
static Drawn drawn(PointerTest &t, gui_object *w, int n) {
  Drawn d;
  set_pointer(w, WAIT_POINTER);
  d.wait = t.shown(w);
  unset_pointer(w, WAIT_POINTER);
  set_pointer(w, FORBID_POINTER);
  d.forbid = t.shown(w);
  for (const xtest::ShownCursor *c : {&d.wait, &d.forbid}) {
    EXPECT_EQ(c->width, n);
    EXPECT_EQ(c->height, n);
    EXPECT_EQ(c->xhot, n / 2 - 1);
    EXPECT_EQ(c->yhot, n / 2 - 1);
  }
  return d;
}

TEST_F(PointerTest, DrawnCursorsSmall) {
  use_large_pointers = 0;
  Drawn d = drawn(*this, win(GUI_SCREEN, "w", root, 10, 10), 16);
  ASSERT_EQ(d.wait.rows.size(), 16u);
  ASSERT_EQ(d.forbid.rows.size(), 16u);
  EXPECT_EQ(d.wait.rows[0], "oooooooooooooooo");
  EXPECT_EQ(d.wait.rows[1], "o##############o");
  EXPECT_EQ(d.wait.rows[2], ".o#o#oooooo#o#o.");
  EXPECT_EQ(d.wait.rows[13], ".o#o#o####o#o#o.");
  EXPECT_EQ(d.forbid.rows[0], "......oooo......");
  EXPECT_EQ(d.forbid.rows[7], "o#oooooooooooo#o");
  EXPECT_EQ(d.forbid.rows[6], "o##############o");
}

TEST_F(PointerTest, DrawnCursorsLarge) {
  if (!use_large_pointers) GTEST_SKIP() << "the server takes no 32 x 32 cursor";
  Drawn d = drawn(*this, win(GUI_SCREEN, "w", root, 10, 10), 32);
  ASSERT_EQ(d.wait.rows.size(), 32u);
  ASSERT_EQ(d.forbid.rows.size(), 32u);
  // The no-entry sign: a dark disc with a light bar across its middle.
  EXPECT_EQ(d.forbid.rows[15][15], 'o');
  EXPECT_EQ(d.forbid.rows[8][15], '#');
  EXPECT_EQ(d.forbid.rows[0][0], '.');
  // The hourglass: a dark bar on top, sand at the bottom, none in the upper bulb.
  EXPECT_EQ(d.wait.rows[1].substr(1, 30), std::string(30, '#'));
  EXPECT_EQ(d.wait.rows[26][15], '#');
  EXPECT_EQ(d.wait.rows[8][15], 'o');
}

TEST_F(PointerTest, ByName) {
  gui_object *shell = win(GUI_SHELL, "app_shell", root, 10, 10, 200, 200);
  gui_object *inner = win(GUI_SCREEN, "inner", shell, 0, 0, 100, 100);
  testhooks::clear();
  set_wait_pointer("inner");
  EXPECT_EQ(get_pointer(shell), WAIT_POINTER) << "on the top-level shell";
  set_forbid_pointer("inner");
  unset_wait_pointer("inner");
  EXPECT_EQ(get_pointer(shell), FORBID_POINTER);
  unset_forbid_pointer("inner");
  EXPECT_EQ(get_pointer(shell), -1);
  EXPECT_EQ(get_pointer(inner), -1);
  set_wait_pointer("nowhere");
  ASSERT_EQ(testhooks::reports().size(), 1u);
  EXPECT_EQ(testhooks::reports()[0].text, "Screen nowhere is unknown");
  EXPECT_EQ(testhooks::reports()[0].key, "NO_SCREEN");
  EXPECT_STREQ(pointer_str(WAIT_POINTER), "WAIT_POINTER");
  EXPECT_STREQ(pointer_str(FORBID_POINTER), "FORBID_POINTER");
  EXPECT_STREQ(pointer_str(152), "152");
  // A null object is an assertion failure.
  set_pointer(nullptr, 68);
  EXPECT_EQ(get_pointer(nullptr), -1);
  EXPECT_NE(guitest::logged(tree).find("Assertion failed"), std::string::npos);
}

}  // namespace
