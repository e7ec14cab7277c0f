// State files of the stand-in: values longer than the list reader's 1023-character
// tokens come back whole, with their escapes, beside the short ones.
#include "standins/backup_server/statedir.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "standins/backup_server/faults.h"
#include "testsupport/product_tree.h"

namespace {

std::string prop(plist_elem *e, const char *name) {
  char **v = e ? xgetprop(e, name) : nullptr;
  return v && *v ? *v : "";
}

class StandinState : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = state_dir;
    state_dir = tree_.path("state");
    tree_.write("state/.keep", "", 0644);
  }
  void TearDown() override { state_dir = saved_; }
  testsupport::ProductTree tree_;
  std::string saved_;
};

TEST_F(StandinState, LongValuesAreReadWhole) {
  const std::string long_name(2000, 'd');
  // The bytes as a seed or the list writer lays them out: a list-level line, an
  // element with a long value, an escaped quote and backslash, a comment.
  tree_.write("state/drives",
              "VERSION\t\"2\"\n# seeded\nITEM\t{\n\t\"NAME\"\t\"" + long_name +
                  "\"\n\t\"COMMENT\"\t\"a \\\"b\\\" c\\\\d\"\n}\n\nITEM\t{\n\t\"NAME\"\t\"d2\"\n}\n\n",
              0644);
  OwnedList list = load_state("drives");
  ASSERT_TRUE(list);
  ASSERT_NE(xlgetprop(list.get(), "VERSION"), nullptr);
  EXPECT_STREQ(*xlgetprop(list.get(), "VERSION"), "2");
  ASSERT_NE(list->elems, nullptr);
  EXPECT_EQ(prop(list->elems, "NAME"), long_name);
  EXPECT_EQ(prop(list->elems, "COMMENT"), "a \"b\" c\\d");
  ASSERT_NE(list->elems->next, nullptr);
  EXPECT_EQ(prop(list->elems->next, "NAME"), "d2");
}

TEST_F(StandinState, WrittenLongValuesReadBackAndBrokenFilesAreRefused) {
  const std::string long_comment(5000, 'c');
  plist *list = newlist();
  plist_elem *e = xaddelem(list);
  xmodprop(e, "NAME", "d1");
  xmodprop(e, "COMMENT", (long_comment + "\"").c_str());
  ASSERT_TRUE(save_state("drives", list));
  freelist(list);
  OwnedList back = load_state("drives");
  ASSERT_TRUE(back);
  EXPECT_EQ(prop(back->elems, "COMMENT"), long_comment + "\"");
  EXPECT_EQ(prop(back->elems, "NAME"), "d1");

  // A quote left open, an element without its end: refused, not half read.
  tree_.write("state/open", "ITEM\t{\n\t\"NAME\"\t\"" + std::string(2000, 'x') + "\n", 0644);
  EXPECT_FALSE(load_state("open"));
  tree_.write("state/unended", "ITEM\t{\n\t\"NAME\"\t\"" + std::string(2000, 'x') + "\"\n", 0644);
  EXPECT_FALSE(load_state("unended"));
}

// The names a session leaves undeclared: those of the UNDECLARED switches, read in
// one pass; switches of other kinds and a missing file leave every name declared.
TEST_F(StandinState, UndeclaredNamesAreThoseOfTheUndeclaredSwitches) {
  StateLock lock;
  EXPECT_TRUE(undeclared_names().empty());
  tree_.write("state/faults",
              "ITEM\t{\n\t\"FAULT\"\t\"UNDECLARED\"\n\t\"NAME\"\t\"TP_LIST_ALL\"\n}\n\n"
              "ITEM\t{\n\t\"FAULT\"\t\"STATUS\"\n\t\"NAME\"\t\"USR_VALIDATE\"\n\t\"STATUS\"\t\"3\"\n}\n\n"
              "ITEM\t{\n\t\"FAULT\"\t\"UNDECLARED\"\n\t\"NAME\"\t\"ROLE_LIST_ALL\"\n}\n\n",
              0644);
  const auto names = undeclared_names();
  EXPECT_EQ(names, (std::set<std::string, std::less<>>{"ROLE_LIST_ALL", "TP_LIST_ALL"}));
  EXPECT_EQ(names.count(std::string_view("USR_VALIDATE")), 0u);
}

}  // namespace
