// The drag content as the toolkit publishes it on the drag window, under Xvfb.
#include "testsupport/gui_fixture.h"

#include <X11/Xlib.h>

#include <string>

#include "console/framework/session_state.h"
#include "console/framework/xdnd.h"
#include "guikit/gdnd.h"

namespace {

class DragWindow : public xtest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    session_set_text(global_curhost, "srv1");
    Gdnd_win = XCreateSimpleWindow(dpy, RootWindow(dpy, DefaultScreen(dpy)), 0, 0, 10, 10, 0, 0, 0);
    Gdnd_dsp = dpy;
  }
  // The content on the drag window (read as a dropping side reads it).
  std::string published() {
    char *content = nullptr;
    if (!dnd_get_wincontent(root, Gdnd_win, &content)) return "<none>";
    std::string text = content;
    XFree(content);
    return text;
  }
};

TEST_F(DragWindow, SetAndRemovePublishTheThreeWords) {
  ASSERT_EQ(xdnd_set("LIBRARY", "12"), -1);
  EXPECT_EQ(published(), "srv1 LIBRARY 12");
  ASSERT_EQ(xdnd_remove(), -1);
  EXPECT_EQ(published(), "srv1 NOTHING NOTHING");
}

TEST_F(DragWindow, NothingWithoutDragWindow) {
  Gdnd_win = 0;
  EXPECT_EQ(xdnd_set("LIBRARY", "12"), 0);
}

}  // namespace
