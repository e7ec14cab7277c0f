// Rights by role: the screen and transaction table, the refusal texts, and the
// reshaping of GUI lists with its undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/rights.h"
#include "console/framework/session_state.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {
using V = std::vector<std::string>;

// A role is one element of global_role_list, and its rights are properties: the name says what is
// ruled, the value how. Tests write the role with role(), run a check, then read the lists back or
// collect the refusals with drain().
class Rights : public guitest::LoggedTest {
 protected:
  Rights() : LoggedTest(40) {}
  void SetUp() override {
    LoggedTest::SetUp();
    // The role list is global and outlives each test, so it is reused and emptied rather than
    // created again.
    roles = get_list_struct("global_role_list", 0);
    if (!roles) roles = create_list("global_role_list");
    razlist(roles);
    session_set_text(Gsession_role, "operator");
    // Refusals are posted to server_win, and drain() recognises them by this object, so it must
    // exist before the first check.
    if (!name_to_object("server_win", 0)) alloc_object(GUI_WINDOWLESS, "server_win", sizeof(gui_object));
    drain();
  }
  void TearDown() override { drain(); }
  // The role element "operator" with the given properties.
  void role(std::initializer_list<std::pair<const char *, const char *>> props) {
    // Rights are replaced, not added to. Calling role({}) therefore withdraws all earlier rights,
    // which the undo tests rely on.
    razlist(roles);
    plist_elem *e = xaddelem(roles);
    xmodprop(e, "NAME", "operator");
    for (auto &p : props) xaddprop(e, p.first, merge_str(p.second, nullptr));
  }
  // Display messages posted to server_win, freed.
  V drain() {
    V out;
    for (gui_msg *m = msg_queue; m; m = m->next)
      if (m->number == GM_DSP_MESSAGE && m->dest == name_to_object("server_win", 0)) {
        out.emplace_back(reinterpret_cast<char *>(m->lparam));
        xmfree(reinterpret_cast<char *>(m->lparam));
        // The message stays linked in the queue, so its number is cleared: a later pass then
        // cannot read or free the same text again.
        m->number = 0;
      }
    return out;
  }
  static plist *make(const char *name, std::initializer_list<const char *> values) {
    plist *l = get_list_struct(name, 0);
    if (!l) l = create_list(name);
    razlist(l);
    // List properties go as well, so nothing set by an earlier test or case is left on the reused
    // list.
    razlprops(l);
    plist_elem *last = nullptr;
    for (const char *v : values) xmodprop(last = xpielem(last, l), "NAME", v);
    return l;
  }
  static V values(plist *l, const char *prop = "NAME") {
    V out;
    for (plist_elem *e = l->elems; e; e = e->next) {
      char **v = xgetprop(e, prop);
      // The dash keeps the place of an element without the property, so a hidden element still
      // shows up in the comparison.
      out.push_back(v ? *v : "-");
    }
    return out;
  }
  plist *roles = nullptr;
};

TEST_F(Rights, ScreenRightsFollowTheTable) {
  struct Case {
    const char *own, *general;
    int answer;
  };
  // The screen's own right comes first: 3 allows without a general right, and 0 refuses although
  // the general one is 1. An own 2, abc or absent leaves the decision to ANY_SCREEN, where 1
  // allows and 0, 2 or absent refuse.
  const Case cases[] = {{"3", nullptr, -1}, {"0", "1", 0},     {nullptr, "1", -1}, {nullptr, nullptr, 0},
                        {"2", "1", -1},     {"abc", "1", -1},  {"abc", "0", 0},    {"2", "2", 0}};
  for (const Case &c : cases) {
    razlist(roles);
    plist_elem *e = xaddelem(roles);
    xmodprop(e, "NAME", "operator");
    if (c.own) xmodprop(e, "SCR_pool_win", c.own);
    if (c.general) xmodprop(e, "ANY_SCREEN", c.general);
    EXPECT_EQ(gui_validate_screen("pool_win", 0), c.answer)
        << "own " << (c.own ? c.own : "absent") << " general " << (c.general ? c.general : "absent");
  }
  EXPECT_TRUE(drain().empty()) << "silent checks post nothing";
}

TEST_F(Rights, TransactionRightsAndNotifiedRefusals) {
  // DRV_CREATE has its own right, which wins over the general 0; DRV_REMOVE has none and falls
  // back to that 0.
  role({{"DRV_CREATE", "1"}, {"ANY_TRANSACTION", "0"}, {"ANY_SCREEN", "0"}});
  EXPECT_EQ(gui_validate_transaction("DRV_CREATE", 1), -1);
  EXPECT_EQ(gui_validate_transaction("DRV_REMOVE", 1), 0);
  EXPECT_EQ(gui_validate_screen("drive_win", 1), 0);
  V msgs = drain();
  // The allowed check posts nothing even with notification on. Both refusals carry the open_screen
  // tag, the transaction's too.
  ASSERT_EQ(msgs.size(), 2u);
  // "<date> <time> E14210010 01open_screen: <text>"
  EXPECT_NE(msgs[0].find(" E14210010 01open_screen: You are not allowed to execute the 'DRV_REMOVE'"),
            std::string::npos)
      << msgs[0];
  EXPECT_NE(msgs[1].find(" E14210010 01open_screen: You are not allowed to open the 'drive_win'"),
            std::string::npos)
      << msgs[1];
  std::string log = logged();
  EXPECT_NE(log.find("entering with 'DRV_CREATE'"), std::string::npos);
  EXPECT_NE(log.find("normal end, return OUI"), std::string::npos);
  EXPECT_NE(log.find("normal end, return NON"), std::string::npos);
}

TEST_F(Rights, AlwaysAllowedWindowsWithoutRoleList) {
  razlist(roles);
  for (const char *w : {"server_win", "login_win", "login2_win", "login3_win", "about_win", "chbacksc", "help_screen"})
    EXPECT_EQ(gui_validate_screen(w, 1), -1) << w;
  // The name is compared as a whole: help_screen2 gains nothing from starting like an allowed
  // window.
  EXPECT_EQ(gui_validate_screen("help_screen2", 0), 0);
  EXPECT_EQ(gui_validate_transaction("USR_LIST_ALL", 0), 0);
  // Without a role element the call returns 0, whereas a role with no rights gives -1 and undoes
  // earlier changes.
  EXPECT_EQ(gui_validate_lists(), 0);
}

TEST_F(Rights, HideRightAndItsUndo) {
  plist *drives = make("drive_list", {"d1", "d2", "d3"});
  role({{"LIST_drive_list NAME d2", "1"}});
  ASSERT_EQ(gui_validate_lists(), -1);
  EXPECT_EQ(values(drives), (V{"d1", "d2", "d3"}));
  // The property name holds list, property and value, separated by blanks. The value 0 hides d2:
  // its NAME moves to WAS_NAME, and the element keeps its place between d1 and d3.
  role({{"LIST_drive_list NAME d2", "0"}});
  ASSERT_EQ(gui_validate_lists(), -1);
  EXPECT_EQ(values(drives), (V{"d1", "-", "d3"}));
  EXPECT_EQ(values(drives, "WAS_NAME"), (V{"-", "d2", "-"}));
  role({});
  // The next validation finds the right gone and moves the name back, leaving no WAS_NAME behind.
  ASSERT_EQ(gui_validate_lists(), -1);
  EXPECT_EQ(values(drives), (V{"d1", "d2", "d3"}));
  EXPECT_EQ(values(drives, "WAS_NAME"), (V{"-", "-", "-"}));
}

TEST_F(Rights, AddElementPositionsAndUndo) {
  struct Case {
    const char *position;
    std::initializer_list<const char *> before;
    V after;
  };
  // In these cases 0 appends, 1 inserts in front, 2 puts x after the third element or at the end
  // when there are only two, and -4 puts it after the first.
  const Case cases[] = {
      {"0", {"a", "b", "c", "d"}, {"a", "b", "c", "d", "x"}},
      {"1", {"a", "b", "c", "d"}, {"x", "a", "b", "c", "d"}},
      {"2", {"a", "b", "c", "d"}, {"a", "b", "c", "x", "d"}},
      {"2", {"a", "b"}, {"a", "b", "x"}},
      {"-4", {"a", "b", "c"}, {"a", "x", "b", "c"}},
  };
  for (const Case &c : cases) {
    plist *l = make("pool_list", c.before);
    role({{"ADDELEM_pool_list NAME x", c.position}});
    ASSERT_EQ(gui_validate_lists(), -1);
    EXPECT_EQ(values(l), c.after) << "position " << c.position;
    role({});
    ASSERT_EQ(gui_validate_lists(), -1);
    V undone;
    for (const char *v : c.before) undone.emplace_back(v);
    EXPECT_EQ(values(l), undone) << "undo of position " << c.position;
  }
  // The undo removes the first element with the value, an older one included.
  plist *l = make("pool_list", {"x", "a"});
  role({{"ADDELEM_pool_list NAME x", "0"}});
  ASSERT_EQ(gui_validate_lists(), -1);
  role({});
  ASSERT_EQ(gui_validate_lists(), -1);
  // The right made x, a, x; the undo took the leading x, so a, x remains and the original order is
  // not restored.
  EXPECT_EQ(values(l), (V{"a", "x"}));
}

TEST_F(Rights, ListPropertyRightAndUndo) {
  plist *l = make("tape_list", {"t1"});
  xlmodprop(l, "TITLE", "Tapes");
  role({{"ADDLPROP_tape_list TITLE Cartridges", "1"}, {"ADDLPROP_tape_list SORT yes", "0"}});
  ASSERT_EQ(gui_validate_lists(), -1);
  EXPECT_STREQ(*xlgetprop(l, "TITLE"), "Cartridges");
  // The property is set although the right's value is 0, unlike a LIST_ right, where 0 and 1
  // differ.
  EXPECT_STREQ(*xlgetprop(l, "SORT"), "yes");
  role({});
  ASSERT_EQ(gui_validate_lists(), -1);
  // The undo distinguishes two cases: TITLE gets its earlier value back, while SORT, which had
  // none, is removed entirely.
  EXPECT_STREQ(*xlgetprop(l, "TITLE"), "Tapes");
  EXPECT_EQ(xlgetprop(l, "SORT"), nullptr);
}

TEST_F(Rights, MalformedListRightsAreSkipped) {
  plist *l = make("pool_list", {"a"});
  // The first right lacks a value, the second names an unknown list, and the third lacks both
  // property and value. Each is passed over, and the call still returns -1.
  role({{"ADDELEM_pool_list NAME", "0"}, {"ADDELEM_no_such_list NAME x", "0"}, {"ADDELEM_pool_list", "0"}});
  EXPECT_EQ(gui_validate_lists(), -1);
  EXPECT_EQ(values(l), (V{"a"}));
}

}  // namespace
