// The drive-pack window's list of every drive without X: what showing a pack leaves
// on each drive (its mark, priority and FULLNAME, the chain's order) and what the
// change test makes of the marks and priorities afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/framework/session_state.h"
#include "console/media/drive_pack.h"
#include "console/tests/screen_fixture.h"
#include "guikit/glabel.h"
#include "guikit/glib.h"
#include "guikit/glist.h"
#include "guikit/gnameops.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

namespace {

using Props = std::vector<std::pair<const char *, const char *>>;

class PackDrives : public consoletest::ScreenTest {
 protected:
  PackDrives() : ScreenTest("drvpkmain_win") {}
  void SetUp() override {
    ScreenTest::SetUp();
    for (const char *z : {"drvpkmain_name", "drvpkmain_user", "drvpkmain_comment", "drvpkmain_nbdrives"}) {
      if (name_to_object(z, 0)) continue;
      ASSERT_NE(alloc_xobject(GUI_LABEL, z, sizeof(gui_label)), nullptr);
    }
    // A role that may modify packs: the change test looks at the drives.
    session_set_text(Gsession_role, "admin");
    plist *roles = get_list_struct("global_role_list", 0);
    if (!roles) roles = create_list("global_role_list");
    razlist(roles);
    plist_elem *role = xaddelem(roles);
    ASSERT_TRUE(role && xmodprop(role, "NAME", "admin") && xmodprop(role, "ANY_TRANSACTION", "1") &&
                xmodprop(role, "DK_MODIFY", "1"));
    drives_ = get_list_struct("drvpkmain_sel2_lst", 0);
    if (!drives_) drives_ = create_list("drvpkmain_sel2_lst");
    ASSERT_NE(drives_, nullptr);
    razlist(drives_);
  }
  void TearDown() override {
    drvpk_show(newlist());  // the shown pack is the window's: it goes with the next one
    razlist(drives_);
  }
  // Elements in list order, each chain in the order given (a name may come twice).
  static void fill(plist *list, const std::vector<Props> &elems) {
    plist_elem *last = nullptr;
    for (const Props &props : elems) {
      last = xpielem(last, list);
      for (auto [name, value] : props) xaddprop(last, name, pool_copy(value, std::strlen(value)));
    }
  }
  // A pack of the drives given by DRVID and PRIORITY (none for a null priority).
  static plist *pack(const std::vector<std::pair<const char *, const char *>> &drives) {
    plist *p = newlist();
    xlmodprop(p, "NAME", "pk1");
    std::vector<Props> elems;
    for (auto [id, prio] : drives) elems.push_back(prio ? Props{{"DRVID", id}, {"PRIORITY", prio}} : Props{{"DRVID", id}});
    fill(p, elems);
    return p;
  }
  std::vector<std::string> chains() const {
    std::vector<std::string> out;
    for (plist_elem *e = drives_->elems; e; e = e->next) {
      std::string c;
      for (plist_prop *p = e->props; p; p = p->next) c += std::string(p->name) + "=" + (p->value ? p->value : "-") + " ";
      out.push_back(c);
    }
    return out;
  }

  plist *drives_ = nullptr;
};

// Every drive loses its first mark; up to the first drive with an identifier but no
// name, a drive of the pack is marked with the pack's priority (1 when the pack
// gives none) and named "NAME\tPRIORITY", the others get priority 1 and their NAME;
// a property the drive lacks goes to the head of its chain, one it has keeps its
// place.
TEST_F(PackDrives, ShowingMarksThePacksDrivesUpToADriveWithoutName) {
  fill(drives_, {
                    {{"DRVID", "1"}, {"NAME", "d1"}, {"SELECT", "1"}, {"FULLNAME", "stale"}},
                    {{"DRVID", "2"}, {"SELECT", "1"}, {"NAME", "d2"}, {"PRIORITY", "5"}, {"SELECT", "x"}},
                    {{"DRVID", "3"}, {"NAME", "d3"}, {"FULLNAME", "d3\t4"}},
                    {{"NAME", "x"}, {"SELECT", "1"}},
                    {{"DRVID", "7"}, {"NAME", "d7"}, {"PRIORITY", "1"}, {"FULLNAME", "d7"}},
                    {{"DRVID", "5"}, {"SELECT", "1"}},
                    {{"DRVID", "6"}, {"NAME", "d6"}, {"SELECT", "1"}},
                });
  drvpk_show(pack({{"2", "7"}, {"3", nullptr}, {"5", "2"}, {"6", "9"}, {"2", "8"}}));
  EXPECT_EQ(chains(), (std::vector<std::string>{
                          "PRIORITY=1 DRVID=1 NAME=d1 FULLNAME=d1 ",
                          "FULLNAME=d2\t7 DRVID=2 NAME=d2 PRIORITY=7 SELECT=1 ",
                          "SELECT=1 PRIORITY=1 DRVID=3 NAME=d3 FULLNAME=d3\t1 ",
                          "NAME=x ",
                          "DRVID=7 NAME=d7 PRIORITY=1 FULLNAME=d7 ",
                          "DRVID=5 ",
                          "DRVID=6 NAME=d6 ",
                      }));
  EXPECT_EQ(get_zonecont("drvpkmain_name"), std::string("pk1"));
}

// The change test after a pack is shown: the marks and priorities against the pack.
TEST_F(PackDrives, ChangeTestComparesMarksAndPrioritiesWithThePack) {
  struct Case {
    const char *what;
    const char *drive;  // its DRVID
    const char *prop;
    const char *value;  // null removes the property
    bool changed;
  };
  const Case cases[] = {
      {"as shown", nullptr, nullptr, nullptr, false},
      {"a priority changed", "2", "PRIORITY", "3", true},
      {"a priority removed", "2", "PRIORITY", nullptr, true},
      {"a drive of the pack unmarked", "4", "SELECT", nullptr, true},
      {"a drive out of the pack marked", "1", "SELECT", "1", true},
      {"a drive out of the pack given a priority", "1", "PRIORITY", "4", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    razlist(drives_);
    fill(drives_, {{{"DRVID", "1"}, {"NAME", "d1"}},
                   {{"DRVID", "2"}, {"NAME", "d2"}},
                   {{"NAME", "nameless"}},
                   {{"DRVID", "4"}, {"NAME", "d4"}}});
    drvpk_show(pack({{"2", "7"}, {"4", "1"}}));
    if (c.drive) {
      plist_elem *d = xlefind(drives_, c.drive, "DRVID");
      ASSERT_NE(d, nullptr);
      xmodprop(d, c.prop, c.value);
    }
    EXPECT_EQ(drvpk_has_changed(), c.changed);
  }
}

}  // namespace
