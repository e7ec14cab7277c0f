// The file-name filter wizard: the expressions its conditions build (a table, no
// display), then the screen under Xvfb read from the console's resource file: the
// expression shown while built, delivered into the asking zone, an invalid one
// refused with the screen kept, the empty one emptying the zone.
#include "console/backup_restore/tests/screen_router.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/backup_restore/filter.h"
#include "console/backup_restore/strst.h"
#include "console/framework/session_state.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/gnameops.h"
#include "guikit/gprf.h"
#include "guikit/gstartup.h"
#include "guikit/gscreen.h"
#include "runtime/memory.h"
#include "runtime/xregex.h"

namespace {
using jobscreens::reports;
struct Case {
  const char *exact, *contain, *finish, *start, *expected;
};

TEST(FilterExpression, ConditionsJoinedInTheirOrder) {
  // One condition stands bare; several are each put in parentheses and joined by "|", in the order
  // exact, contain, finish, start. Null and empty texts are both skipped. The characters $ ( ) . [
  // ] ^ are escaped, while * ? + | and the backslash pass through as typed.
  const Case cases[] = {
      {nullptr, "core", nullptr, nullptr, "/[^/]*core[^/]*$"},
      {"a", "b", nullptr, "c", "(/a$)|(/[^/]*b[^/]*$)|(/c[^/]*$)"},
      {nullptr, nullptr, "x", "y", "(x$)|(/y[^/]*$)"},
      {"a.c", nullptr, ".o", nullptr, "(/a\\.c$)|(\\.o$)"},
      {nullptr, nullptr, nullptr, "a*", "/a*[^/]*$"},
      {"$(x).[y]^", nullptr, nullptr, nullptr, "/\\$\\(x\\)\\.\\[y\\]\\^$"},
      {"?+|\\", nullptr, nullptr, nullptr, "/?+|\\$"},
      {"", "", "", "", ""},
      {nullptr, nullptr, nullptr, nullptr, ""},
      {"", "b", nullptr, nullptr, "/[^/]*b[^/]*$"},
  };
  for (const Case &c : cases) {
    // The position in this array selects the kind of condition, so the order must stay exact,
    // contain, finish, start.
    const char *texts[FILTER_KINDS] = {c.exact, c.contain, c.finish, c.start};
    EXPECT_EQ(filter_expression(texts), c.expected);
  }
}

TEST(FilterExpression, EveryNameMatchesAStarAfterAStart) {
  const char *texts[FILTER_KINDS] = {nullptr, nullptr, nullptr, "a*"};
  xregexp *r = xregcmp(filter_expression(texts).c_str());
  // The star is not escaped, so "/a*[^/]*$" allows zero letters "a" after the slash and "/zzz"
  // matches.
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(xregxec(r, "/home/zzz"), 1);
  xmfree(r);
}

class FilterScreen : public jobscreens::JobScreens {
 protected:
  // The asking zone: the start-restore screen's source.
  void SetUp() override {
    ToolkitScreens::SetUp();
    ASSERT_EQ(filter_init(), -1);
    ASSERT_EQ(strst_init(), -1);
    set_up({"# ---- The remote navigator", "# ---- The start-restore screen"});
    ASSERT_NE(open_screen("strst_win", nullptr, 0), 0);
    // A known content lets the tests tell a zone left alone ("old") from one that was delivered to
    // or emptied.
    set_zonecont("strst_zr1", "old");
    // Drops what the opening may have reported, so that invalid() counts only the test's own
    // refusals.
    reports().clear();
  }
  void TearDown() override {
    tear_down({"filter_win", "strst_win"});
    ToolkitScreens::TearDown();
  }
  static int invalid() { return screen_reports("INVALID"); }
  // Sends the screen the message of a changed button; the test sets the button's state beforehand.
  static void modified(const char *button) {
    send_msg(GM_STATE_MODIFIED, name_to_object(button, 0), name_to_object("filter_win", 0), 0, 0);
  }
};

TEST_F(FilterScreen, ExpressionShownThenDelivered) {
  ASSERT_NE(filter_wizard("strst_zr1"), 0);
  ASSERT_TRUE(is_shown("filter_win"));
  // State 1 is on and 2 is off: the wizard opens with this condition off.
  EXPECT_EQ(get_state("filter_bexact"), 2);
  set_zonecont("filter_zcontain", "core");
  set_state("filter_bcontain", 1);
  // A checked button over an empty zone does not count.
  set_state("filter_bstart", 1);
  // One message is enough for both buttons set above, as the expression is built again from all
  // the conditions.
  modified("filter_bcontain");
  EXPECT_STREQ(get_zonecont("filter_sresult"), "/[^/]*core[^/]*$");
  send_msg(GM_OK, nullptr, name_to_object("filter_win", 0), 0, 0);
  settle_queue();
  EXPECT_FALSE(is_shown("filter_win"));
  EXPECT_STREQ(get_zonecont("strst_zr1"), "/[^/]*core[^/]*$");
  EXPECT_EQ(invalid(), 0);
}

TEST_F(FilterScreen, InvalidRefusedEmptyDeliveredAbortLeavesTheZone) {
  ASSERT_NE(filter_wizard("strst_zr1"), 0);
  // The stars are kept as typed, giving "/a**$", and the doubled star is what the expression
  // compiler refuses.
  set_zonecont("filter_zexact", "a**");
  set_state("filter_bexact", 1);
  send_msg(GM_OK, nullptr, name_to_object("filter_win", 0), 0, 0);
  // Must stop the test on failure, since back() on an empty report list is undefined.
  ASSERT_EQ(invalid(), 1) << ::testing::PrintToString(reports());
  EXPECT_EQ(reports().back(), "INVALID:Invalid regular expression `/a**$'");
  EXPECT_TRUE(is_shown("filter_win"));
  EXPECT_STREQ(get_zonecont("strst_zr1"), "old");
  // Leaving keeps the zone.
  send_msg(GM_ABORT, nullptr, name_to_object("filter_win", 0), 0, 0);
  settle_queue();
  EXPECT_FALSE(is_shown("filter_win"));
  EXPECT_STREQ(get_zonecont("strst_zr1"), "old");
  // Nothing counting: the empty expression empties the zone.
  ASSERT_NE(filter_wizard("strst_zr1"), 0);
  // The button was on when the screen was left; opening the wizard again has turned it off.
  EXPECT_EQ(get_state("filter_bexact"), 2);
  send_msg(GM_OK, nullptr, name_to_object("filter_win", 0), 0, 0);
  settle_queue();
  EXPECT_FALSE(is_shown("filter_win"));
  const char *emptied = get_zonecont("strst_zr1");
  // An emptied zone may read as null, from which a std::string must not be built.
  EXPECT_EQ(std::string(emptied ? emptied : ""), "");
}
}  // namespace
