// The selection helpers over a selection list shown in a screen, under Xvfb.
#include "guiwidgets/tests/widget_world.h"

#include "console/framework/o3ui_lists.h"
#include "console/framework/session_state.h"
#include "guiwidgets/gsellist.h"
#include "runtime/plist.h"

namespace {
using widgettest::Widgets;

// The console's own rights decide whether a screen opens: this role opens them all.
class Selection : public Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    if (HasFatalFailure()) return;
    session_set_text(Gsession_role, "operator");
    plist *roles = create_list("global_role_list");
    plist_elem *role = xaddelem(roles);
    xmodprop(role, "NAME", "operator");
    xmodprop(role, "ANY_SCREEN", "1");
  }
};

TEST_F(Selection, CurrentAllAndNone) {
  make_main(300, 300);
  dot("d1", 1, 1, 20, 1);
  dot("d2", 20, 10, 20, 10);
  plist *list = names_list("drives", {"a", "b", "c"});
  // Marks made by program survive the list's update in multiple mode.
  xlmodprop(list, "MODE", "3");
  ASSERT_EQ(open_sellist("drive_sl", "main", "drives", "d1", "d2", -1), -1);
  EXPECT_EQ(firstelem_select("drive_sl"), nullptr);
  plist_elem *b = xlefind(list, "b", "NAME");
  ASSERT_EQ(sellist_setcurelem("drive_sl", b), -1);
  ASSERT_EQ(select_curelem("drive_sl"), -1);
  EXPECT_EQ(firstelem_select("drive_sl"), b);
  EXPECT_EQ(count_select(list), 1);
  ASSERT_EQ(select_all("drive_sl"), -1);
  EXPECT_EQ(count_select(list), 3);
  EXPECT_EQ(firstelem_select("drive_sl"), list->elems);
  ASSERT_EQ(deselect_all("drive_sl"), -1);
  EXPECT_EQ(count_select(list), 0);
  EXPECT_EQ(firstelem_select("drive_sl"), nullptr);
  EXPECT_EQ(select_all("no_such_list"), 0);
  EXPECT_EQ(firstelem_select("drives"), nullptr) << "a GUI list is no selection list";
}

}  // namespace
