// A base fixture for toolkit tests without X: a private product tree holding the
// log (at the level the test chooses), the object manager, and the reports and the
// log text for the assertions.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "guikit/glib.h"
#include "runtime/log.h"
#include "testsupport/product_tree.h"
#include "testsupport/test_hooks.h"

namespace guitest {
class LoggedTest : public ::testing::Test {
 protected:
  explicit LoggedTest(int level = 20) : level_(level) {}
  void SetUp() override {
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "GUIT", "t", 0), 0);
    xlog_setlevel(level_);
    if (!obj_htable) {
      ASSERT_EQ(init_object_manager(), -1);
    }
    testhooks::clear();
  }
  // Everything logged so far.
  std::string logged() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }

  testsupport::ProductTree tree;
  int level_;
};
}  // namespace guitest
