// The path of screens opened inside the main screen as the information panel shows
// it: the panel draws one entry per level but the top, and a click on an entry closes
// every screen above that level.
#include "guiwidgets/tests/widget_world.h"

#include "guikit/gfocus.h"
#include "guikit/gscreen.h"
#include "guiwidgets/gip.h"
#include "runtime/plist.h"
#include "testsupport/x_input.h"

namespace {
using widgettest::Widgets;

class PathPanel : public Widgets {
 protected:
  plist *path = nullptr;
  gui_infopanel *panel = nullptr;
  void SetUp() override {
    Widgets::SetUp();
    pfn_ip_update_list = ip_update_list;
    add_func("main_proc", main_proc);
    main_screen = declare_screen("main", nullptr, 0, 0, 400, 300, -1, 1);
    main_shell = create_shell("main_shell", root, nullptr, "Main", "Main", "okutest", main_screen, 10, 10, 404, 304,
                              -1, -1);
    ASSERT_TRUE(main_screen && main_shell);
    global_topshell = main_shell;
    global_topscreen = main_screen;
    ASSERT_EQ(create_screen(main_screen, main_shell, 1), -1);
    path = create_list("pathlist");
    xlmodprop(path, "PATHIP", "path_panel");
    xlmodprop(path, "MAINPROP", "NAME");
    dot("p1", 0, 0, 0, 0);
    dot("p2", 40, 4, 40, 4);
    ASSERT_EQ(open_ip("path_panel", "main", "pathlist", "p1", "p2"), -1);
    panel = reinterpret_cast<gui_infopanel *>(name_to_object("path_panel", 0));
    ASSERT_EQ(open_screen("main", "main_shell", 1), -1);
    for (const char *n : {"a", "b", "c"}) {
      // The screen's path icon is drawn for its level in the panel.
      as_screen(screen(n, nullptr, 10, 80, 200, 100))->path_icon = const_cast<char *>("ip_icon.rgb");
      ASSERT_EQ(open_screen(n, nullptr, 1), -1);
    }
  }
};

TEST_F(PathPanel, ClickingEntryOneClosesTheLevelsAboveIt) {
  ASSERT_EQ(guitest::path_levels(path), "00 01 02 03*");
  ASSERT_EQ(panel->icon_count, 3) << "the top's element is not drawn";
  gui_object *c = name_to_object("c", 0);
  focus_in_screen(c);
  ASSERT_EQ(getfocus(), c);
  guitest::calls().clear();
  XSync(dpy, False);
  xtest::move_into(input, panel->header.window, panel->row_x + panel->icon_width / 2,
                   panel->row_y + panel->row_height / 2);
  xtest::click(input, 1);
  ASSERT_TRUE(run_until([] { return screennumber == 2; }));
  std::vector<std::string> aborts;
  for (const guitest::Call &call : guitest::calls())
    if (call.number == GM_ABORT && call.who == call.dest + ".user")
      aborts.push_back(call.dest + ":" + std::to_string(call.wparam));
  EXPECT_EQ(aborts, (std::vector<std::string>{"c:1", "b:1"}));
  EXPECT_EQ(guitest::path_levels(path), "00 01*");
  EXPECT_EQ(panel->icon_count, 1);
  EXPECT_TRUE(name_to_object("a", 0)->flags & OBJ_SHOWN);
}
}  // namespace
