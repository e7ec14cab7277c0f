// The tape windows' tables without X: the creation window's number checks, the
// capacity's type and the deny mask of the modification window's toggles.
#include <gtest/gtest.h>

#include "console/media/tape.h"
#include "runtime/plist.h"

namespace {

TEST(TapeCreation, FirstAndLastNumbers) {
  struct Case {
    const char *first, *last;
    tp_number_verdict verdict;
  };
  const Case cases[] = {
      {"", "", TN_ACCEPT},      {nullptr, nullptr, TN_ACCEPT}, {"", "5", TN_FIRST_ZERO}, {"5", "", TN_REFUSE},
      {"5", "5", TN_ACCEPT},    {"3", "9", TN_ACCEPT},         {"9", "3", TN_EXCHANGE},  {"10", "9", TN_EXCHANGE},
      {"0", "0", TN_ACCEPT},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tp_check_range(c.first, c.last), c.verdict)
        << (c.first ? c.first : "null") << " " << (c.last ? c.last : "null");
}

TEST(TapeCreation, UsesExchangedOnlyWhenTheMaximumIsLower) {
  EXPECT_EQ(tp_check_uses("", ""), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("", "3"), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("3", ""), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("3", "3"), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("3", "30"), TN_ACCEPT);
  EXPECT_EQ(tp_check_uses("30", "3"), TN_EXCHANGE);
}

TEST(TapeCreation, CapacityOnlyForTheVariableDiskType) {
  EXPECT_TRUE(tp_sends_capacity("DISK VAR"));
  EXPECT_FALSE(tp_sends_capacity("DISK VARX"));
  EXPECT_FALSE(tp_sends_capacity("DISK VA"));
  EXPECT_FALSE(tp_sends_capacity("disk var"));
  EXPECT_FALSE(tp_sends_capacity(""));
  EXPECT_FALSE(tp_sends_capacity(nullptr));
}

TEST(TapeModification, DenyMaskOfTheToggles) {
  const int all_on[5] = {1, 1, 1, 1, 1};
  const int all_off[5] = {2, 2, 2, 2, 2};
  const int clean_only[5] = {2, 2, 2, 2, 1};
  const int no_clean[5] = {1, 1, 1, 1, 2};
  EXPECT_EQ(tp_deny_mask(all_on), 0);
  EXPECT_EQ(tp_deny_mask(all_off), 31);
  EXPECT_EQ(tp_deny_mask(clean_only), 15);
  EXPECT_EQ(tp_deny_mask(no_clean), 16);
}

TEST(TapeLabel, CanOverwriteOnlyANewOrRecycledTapeOrOneWithoutContentState) {
  struct Case {
    const char *content;
    const char *name;
    int answer;
  };
  const Case cases[] = {
      {nullptr, "t1", -1},         {"TPSTC_NEW", "t1", -1},  {"TPSTC_RECYCLED", nullptr, -1},
      {"TPSTC_FULL", "t1", 0},     {"TPSTC_FULL", nullptr, 0}, {"TPSTC_NEWER", "t1", 0},
      {"TPSTC_NE", "t1", 0},       {"", "t1", 0},
  };
  for (const Case &c : cases) {
    plist *tape = newlist();
    if (c.content) xlmodprop(tape, "ST_CONTENT", c.content);
    if (c.name) xlmodprop(tape, "NAME", c.name);
    EXPECT_EQ(can_overwrite(tape), c.answer) << (c.content ? c.content : "no content");
    freelist(tape);
  }
  EXPECT_EQ(can_overwrite(nullptr), -1);
}

}  // namespace
