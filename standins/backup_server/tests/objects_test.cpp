// How the stand-in takes an object command line apart and which programs it agrees
// to run: words split at blanks only, and only programs whose real path lies under
// the product's "bin" directory.
#include "standins/backup_server/objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {

// Checks the two steps between a command line and a program to run: split_command cuts the line
// into words without interpreting quotes, semicolons or substitutions, and allowed_program answers
// a program's real path, or an empty string with the reason in why.
TEST(StandinObjects, CommandLinesSplitAtBlanksOnly) {
  const struct {
    const char *line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"/p", {"/p"}},
      {"  /p  a   b ", {"/p", "a", "b"}},
      {"/p a;b $(id) `id` 'x y' \"z\" |&>", {"/p", "a;b", "$(id)", "`id`", "'x", "y'", "\"z\"", "|&>"}},
      {"/p\ta", {"/p\ta"}},
  };
  for (const auto &c : cases) EXPECT_EQ(split_command(c.line), c.words) << c.line;
}

TEST(StandinObjects, OnlyProgramsUnderBinAreRun) {
  testsupport::ProductTree tree;
  char *saved = dirvusk;
  std::string root = tree.root();
  // dirvusk is a global that now points into root's buffer, so root must stay alive and unchanged
  // until the saved pointer is put back.
  dirvusk = root.data();
  tree.write("bin/okuc", "#!/bin/sh\n", 0755);
  tree.write("bin/notes", "text\n", 0644);
  tree.write("tmp/elsewhere", "#!/bin/sh\n", 0755);
  ASSERT_EQ(symlink(tree.path("tmp/elsewhere").c_str(), tree.path("bin/link").c_str()), 0);
  char real[4096];
  // The expected value goes through realpath too, because the tree's own root may lie behind a
  // symbolic link.
  ASSERT_NE(realpath(tree.path("bin/okuc").c_str(), real), nullptr);
  const struct {
    std::string program, real, why;
  } cases[] = {
      {tree.path("bin/okuc"), real, ""},
      {tree.path("bin/../bin/okuc"), real, ""},
      {tree.path("bin/../tmp/elsewhere"), "", " is not a program of "},
      {tree.path("bin/link"), "", " is not a program of "},
      {"/bin/sh", "", " is not a program of "},
      {tree.path("bin/notes"), "", " cannot be run"},
      {tree.path("bin/missing"), "", " not found"},
      {"okuc", "", " not found"},
  };
  for (const auto &c : cases) {
    std::string why;
    EXPECT_EQ(allowed_program(c.program, why), c.real) << c.program;
    // Accepted programs have an empty expected reason, which find matches at position 0 whatever
    // why holds; only the refused cases test the text.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.program << ": " << why;
  }
  dirvusk = saved;
}

}  // namespace
