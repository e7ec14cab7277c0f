// Resource blocks without X: a fixture that reads resource texts into fresh object
// and attribute tables, logging at level 80.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "guikit/gattr.h"
#include "guikit/glib.h"
#include "guikit/grsc.h"
#include "guikit/tests/gui_logged.h"
#include "testsupport/test_hooks.h"

namespace guitest {
// Procedures to register under names the blocks give.
inline int named_proc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }
inline int winproc(gui_object *, int, gui_object *, gui_object *, unsigned short, intptr_t) { return 0; }

class BlockTest : public LoggedTest {
 protected:
  BlockTest() : LoggedTest(80) {}
  void SetUp() override {
    LoggedTest::SetUp();
    rsc_reset_for_tests();
    ASSERT_EQ(init_attr(), -1);
    ASSERT_EQ(init_rsc(), -1);
  }
  void TearDown() override { rsc_reset_for_tests(); }
  // Reads the text as the resource file t.rsc; read_rsc_file's result.
  int read(const std::string &content) {
    path = tree.write("t.rsc", content);
    return read_rsc_file(path.c_str(), 0);
  }
  std::string path;
};
}  // namespace guitest
