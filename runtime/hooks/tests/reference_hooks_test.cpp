/*
 * Checks the standard program hooks by what they leave in a real log file and by how the process
 * ends. The fixture opens a shared log in a temporary tree, and each case sets level and mask,
 * calls a hook and compares the lines added. Hooks that end the process run in a child through
 * EXPECT_EXIT, while the parent reads the files afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;
using testsupport::read_file;

// A shared log in a temporary product tree, at the level each case sets.
class Hooks : public ::testing::Test {
 protected:
  ProductTree tree;
  std::string pid = std::to_string(getpid());
  void SetUp() override {
    // Static, because myenviron still points to this empty list after SetUp has returned.
    static char *none[] = {nullptr};
    myenviron = none;
    setenv("OKUTLOGLEVEL", "10", 1);  // no banner
    ASSERT_EQ(set_dirvusk(), -1);
    ASSERT_EQ(log_init(1, "tool", "OKUT", "app", 0), 0);
    ASSERT_EQ(log(), "");
  }
  std::string log() const { return tree.read("log/app.lg1"); }
  // The log without the date of each line (20 characters).
  std::string undated() const {
    std::string all = log(), out;
    size_t at = 0;
    while (at < all.size()) {
      size_t end = all.find('\n', at);
      // A last line without a newline ends at the last character, so the loop still finishes.
      if (end == std::string::npos) end = all.size() - 1;
      out += all.substr(at + 20, end + 1 - at - 20);
      at = end + 1;
    }
    return out;
  }
  void configure(int level, int mask) {
    xlog_setlevel(level);
    nl_mask = mask;
    errno = 0;
  }
};

TEST_F(Hooks, FaultsAreLoggedAtLevel10WhenTheLevelIsAbove9AndTheMaskClear) {
  // Levels 9 and 10 stand on either side of the threshold; the last row shows that a mask alone
  // silences the fault.
  const struct {
    int level, mask;
    bool written;
  } rows[] = {{10, 0, true}, {80, 0, true}, {9, 0, false}, {0, 0, false}, {10, 1, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.level) + "/" + std::to_string(row.mask));
    // The rows share one log that keeps growing, so its earlier length marks where this row's
    // output starts.
    std::string before = undated();
    configure(row.level, row.mask);
    pspace("Error xmfree: block freed twice");
    xspace("syntax error", "NLOADLIST");
    std::string expected = row.written ? "E00000000 tool (" + pid + ") pspace: Error xmfree: block freed twice\n" +
                                             "E00000000 tool (" + pid + ") pspace: syntax error\n"
                                       : "";
    EXPECT_EQ(undated().substr(before.size()), expected) << "one line each, the key not written";
  }
}

TEST_F(Hooks, UsageEndsWithStatus1AndPrintsNothing) {
  std::string out = tree.path("tmp/stdout");
  // stdout is redirected in the child only. Status 99 keeps a failed redirection apart from the
  // expected 1, and "^$" requires an empty error stream.
  EXPECT_EXIT(
      {
        if (!freopen(out.c_str(), "w", stdout)) _exit(99);
        usage();
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(read_file(out), "");
  EXPECT_EQ(log(), "");
}

TEST_F(Hooks, MyexitNotesTheStatusAndExitsWithIt) {
  // Statuses 49 and 50 lie on either side of the change of message. Levels 30 and 10 are too low
  // for the level 40 and level 20 lines, and a non-zero mask hides both.
  const struct {
    int status, level, mask;
    const char *line;  // after the date, or "" for nothing
  } rows[] = {
      {55, 40, 0, "V00000000 tool (%s) myexit: entering, exit code is `55'\n"},
      {50, 80, 0, "V00000000 tool (%s) myexit: entering, exit code is `50'\n"},
      {55, 30, 0, ""},
      {55, 40, 1, ""},
      {49, 20, 0, "I00000000 tool (%s) myexit: ****** Process caught by signal 49 ******\n"},
      {15, 40, 0, "I00000000 tool (%s) myexit: ****** Process caught by signal 15 ******\n"},
      {0, 20, 0, "I00000000 tool (%s) myexit: ****** Process caught by signal 0 ******\n"},
      {3, 10, 0, ""},
      {3, 20, 2, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.status) + " at level " + std::to_string(row.level));
    std::string before = undated();
    configure(row.level, row.mask);
    EXPECT_EXIT(myexit(row.status), ::testing::ExitedWithCode(row.status), "");
    std::string expected(row.line);
    size_t at = expected.find("%s");
    // The pid is the one taken in the parent, although the child writes the line.
    if (at != std::string::npos) expected.replace(at, 2, pid);
    EXPECT_EQ(undated().substr(before.size()), expected);
  }
}
}  // namespace
