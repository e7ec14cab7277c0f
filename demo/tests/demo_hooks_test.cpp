// The demo's console hooks: the rights check against the setting GUIDEMO_REFUSED,
// and the history appended to a GUI list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "guikit/console_hooks.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"

extern char **environ;

namespace {

TEST(DemoHooksTest, RightsCheckRefusesTheScreensTheSettingNames) {
  myenviron = environ;
  unsetenv("GUIDEMO_REFUSED");
  EXPECT_EQ(gui_validate_screen("demo_win", -1), -1) << "nothing refused without the setting";
  setenv("GUIDEMO_REFUSED", "other_win, demo_win,last", 1);
  struct Case {
    const char *name;
    int answer;
  } cases[] = {
      {"demo_win", 0}, {"other_win", 0}, {"last", 0},
      // Whole names only.
      {"demo", -1}, {"demo_win2", -1}, {"", -1}, {"other_win,", -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(gui_validate_screen(c.name, -1), c.answer) << c.name;
    EXPECT_EQ(gui_validate_screen(c.name, 0), c.answer) << c.name << " (silent)";
  }
  unsetenv("GUIDEMO_REFUSED");
}

TEST(DemoHooksTest, HistoryIsAppendedToTheNamedList) {
  ASSERT_EQ(init_object_manager(), -1);
  EXPECT_EQ(o3ui_addhist(nullptr, nullptr, "hist", "lost"), 0) << "no such list";
  ASSERT_NE(create_list("hist"), nullptr);
  EXPECT_EQ(o3ui_addhist(nullptr, "no_sellist", "hist", "first"), -1);
  EXPECT_EQ(o3ui_addhist("no_status", nullptr, "hist", "second"), -1);
  EXPECT_EQ(list_numelems("hist"), 2);
  plist *list = get_list_struct("hist", 0);
  ASSERT_NE(list, nullptr);
  // In their order, as the last element each time.
  EXPECT_EQ(list->elems, first_elem("hist", "NAME", "first"));
  ASSERT_NE(first_elem("hist", "NAME", "second"), nullptr);
  EXPECT_EQ(list->elems->next, first_elem("hist", "NAME", "second"));
}

}  // namespace
