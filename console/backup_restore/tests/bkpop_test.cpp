// The backup's operation list without X: the names, types, states and return codes
// shown for each operation, the current line kept on its tree number and dropped
// with it, and the keep-alive item a statistics type offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/backup_restore/bkpop.h"
#include "guikit/glist.h"
#include "guikit/tests/gui_logged.h"
#include "runtime/plist.h"

namespace {
using Pairs = std::vector<std::pair<const char *, std::string>>;

// Each test starts with an emptied bkpop_oplst, the list treat_oplist fills: a test builds a
// server's list with ops(), hands it to treat_oplist, then reads the result by position with
// shown().
class OperationList : public guitest::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    // The list is found by name and may remain from an earlier test, so it is created only when
    // absent but emptied every time.
    if (!get_list_struct("bkpop_oplst", 0)) create_list("bkpop_oplst");
    gui_razlist("bkpop_oplst");
  }
  // Appends the elements in the order given, which the positions of shown() rely on; the caller
  // frees the list.
  static plist *ops(const std::vector<Pairs> &elems) {
    plist *l = newlist();
    for (const Pairs &e : elems) {
      plist_elem *x = xpielem(xlastelm(l), l);
      for (const auto &[n, v] : e) xmodaddprop(x, n, v.c_str());
    }
    return l;
  }
  // A position past the end and a property not set both read as "", so an expected "" does not
  // tell them apart.
  static std::string shown(int i, const char *prop) {
    plist_elem *e = get_list_struct("bkpop_oplst", 0)->elems;
    for (; i > 0 && e; --i) e = e->next;
    char **v = e ? xgetprop(e, prop) : nullptr;
    return v && *v ? *v : "";
  }
};

TEST_F(OperationList, NamesTypesStatesAndReturnCodes) {
  // State 2 gives message 30 with a WAIT and 29 without. Message 146 is the fallback, here for
  // state 64, return code 7 and an operation of no known type.
  plist *l = ops({{{"TREENUM", "3"}, {"FULLNAME", "alpha!file:/home"}, {"STATE", "1"}, {"RETCODE", "0"}},
                  {{"TREENUM", "4"}, {"CMD_BEFORE", "stop db"}, {"STATE", "2"}, {"WAIT", "tape"}},
                  {{"TREENUM", "5"}, {"CMD_AFTER", "start db"}, {"STATE", "2"}, {"RETCODE", "7"}},
                  {{"TREENUM", "6"}, {"NOP", "x"}, {"STATE", "64"}},
                  {{"TREENUM", "7"}, {"STATE", "3"}},
                  {{"FULLNAME", "left alone"}}});
  ASSERT_EQ(treat_oplist(l), -1);
  // Without the catalogue a message shows as its number.
  const std::vector<std::vector<std::string>> expected = {
      {"3 alpha!file:/home", "Tree", "Init", "202"}, {"4 stop db", "Command before", "30", ""},
      {"5 start db", "Command after", "29", "146"},  {"6 x", "NOP", "146", ""},
      {"7 146", "146", "146", ""}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown(static_cast<int>(i), "NAME"), expected[i][0]) << i;
    EXPECT_EQ(shown(static_cast<int>(i), "DISP_TYPE"), expected[i][1]) << i;
    EXPECT_EQ(shown(static_cast<int>(i), "DISP_STATUS"), expected[i][2]) << i;
    EXPECT_EQ(shown(static_cast<int>(i), "DISP_RETCODE"), expected[i][3]) << i;
  }
  // The sixth element has a FULLNAME but no TREENUM, and no NAME is shown for it.
  EXPECT_EQ(shown(5, "NAME"), "");
  freelist(l);
  // The other states and return codes by their table.
  const std::pair<const char *, const char *> states[] = {{"4", "198"}, {"8", "199"}, {"16", "200"}, {"32", "201"}};
  for (auto [state, text] : states) {
    plist *one = ops({{{"TREENUM", "1"}, {"NOP", "n"}, {"STATE", state}}});
    ASSERT_EQ(treat_oplist(one), -1);
    EXPECT_EQ(shown(0, "DISP_STATUS"), text) << state;
    freelist(one);
  }
  const char *codes[] = {"202", "199", "203", "204", "205", "206", "207"};
  // The return code is the index here: 0 gives 202, 1 gives 199, up to 6 giving 207.
  for (int r = 0; r < 7; ++r) {
    plist *one = ops({{{"TREENUM", "1"}, {"NOP", "n"}, {"RETCODE", std::to_string(r)}}});
    ASSERT_EQ(treat_oplist(one), -1);
    EXPECT_EQ(shown(0, "DISP_RETCODE"), codes[r]) << r;
    freelist(one);
  }
  // The loop's last list left one line shown, so the count of 0 proves that a null list empties
  // it.
  ASSERT_EQ(treat_oplist(nullptr), -1);
  EXPECT_EQ(xnbrnodes(get_list_struct("bkpop_oplst", 0)), 0);
}

TEST_F(OperationList, KeepAliveItemByTheStatisticsType) {
  // Only the exact word gives 0: a longer one, a shorter one and null all give 1.
  EXPECT_EQ(alive_item_of("NORMAL"), 0);
  EXPECT_EQ(alive_item_of("NORMALX"), 1);
  EXPECT_EQ(alive_item_of("NORMA"), 1);
  EXPECT_EQ(alive_item_of("KEEP"), 1);
  EXPECT_EQ(alive_item_of(nullptr), 1);
  // Reads the starting value, so no set_alive_item may run earlier in the process.
  EXPECT_EQ(is_kept_alive, -1);
  set_alive_item(0);
  EXPECT_EQ(is_kept_alive, 0);
  set_alive_item(1);
  EXPECT_EQ(is_kept_alive, 1);
}
}  // namespace
