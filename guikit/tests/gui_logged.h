// The log of toolkit tests in a private product tree, at the level the test
// chooses, and a base fixture for tests without X that also starts the object
// manager.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "guikit/glib.h"
#include "runtime/log.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace guitest {
// Starts the log in the tree; false when it cannot be opened.
inline bool start_log(const testsupport::ProductTree &tree, int level) {
  std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
  if (log_init(0, "t", "GUIT", "t", 0) != 0) return false;
  xlog_setlevel(level);
  return true;
}
// Everything logged so far.
inline std::string logged(const testsupport::ProductTree &tree) {
  if (log_fp) std::fflush(log_fp);
  return tree.read("log/t.lg1");
}

class LoggedTest : public ::testing::Test {
 protected:
  explicit LoggedTest(int level = 20) : level_(level) {}
  void SetUp() override {
    ASSERT_TRUE(start_log(tree, level_));
    if (!obj_htable) {
      ASSERT_EQ(init_object_manager(), -1);
    }
    testhooks::clear();
  }
  std::string logged() { return guitest::logged(tree); }

  testsupport::ProductTree tree;
  int level_;
};
}  // namespace guitest
