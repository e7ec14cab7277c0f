// The restore mode of okupsys, through the test copy whose fixed restore root lies
// in the build tree: extraction, and the refusal of a root that another user could
// have planted. One case only, since every run shares that root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/product_tree.h"
#include "testsupport/run_program.h"

namespace {
namespace fs = std::filesystem;

TEST(OkupsysRestoreMode, ExtractsUnderAPrivateRootAndRefusesAnUnsafeOne) {
  testsupport::ProductTree tree;
  const std::string root = OKUPSYS_TEST_RESTORE_ROOT;
  const std::string rootdir = root.substr(0, root.size() - 1);
  fs::remove_all(rootdir);  // a link left there is removed, not followed
  tree.write("tmp/src/d/file.txt", "hello\n");
  const std::string ar = tree.path("tmp/d.ar");
  ASSERT_EQ(daemontest::run({OKUARTOOL_BIN, "pack", tree.path("tmp/src/d"), ar}).status, 0);

  // Absent: made private, then the archive is extracted below it.
  auto r = daemontest::run({OKUPSYS_TESTROOT_BIN, "--restore", "--f3", ar});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat(rootdir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(testsupport::read_file(rootdir + tree.path("tmp/src/d/file.txt")), "hello\n");
  // "--o3" is "--f3".
  fs::remove_all(rootdir + tree.root());
  EXPECT_EQ(daemontest::run({OKUPSYS_TESTROOT_BIN, "--restore", "--o3", ar}).status, 0);
  EXPECT_EQ(testsupport::read_file(rootdir + tree.path("tmp/src/d/file.txt")), "hello\n");
  // A cut archive fails.
  const std::string whole = testsupport::read_file(ar);
  const std::string cut = tree.write("tmp/cut.ar", whole.substr(0, whole.size() - 10));
  EXPECT_EQ(daemontest::run({OKUPSYS_TESTROOT_BIN, "--restore", "--f3", cut}).status, 1);

  // Writable by others: refused.
  ASSERT_EQ(chmod(rootdir.c_str(), 0777), 0);
  EXPECT_EQ(daemontest::run({OKUPSYS_TESTROOT_BIN, "--restore", "--f3", ar}).status, 1);
  fs::remove_all(rootdir);

  // A planted link: refused, nothing written where it leads.
  const std::string target = tree.path("tmp/elsewhere");
  fs::create_directories(target);
  fs::create_directory_symlink(target, rootdir);
  EXPECT_EQ(daemontest::run({OKUPSYS_TESTROOT_BIN, "--restore", "--f3", ar}).status, 1);
  EXPECT_TRUE(fs::is_empty(target));
  fs::remove(rootdir);

  // A plain file in its place: refused.
  tree.write("tmp/x", "");
  fs::copy_file(tree.path("tmp/x"), rootdir);
  EXPECT_EQ(daemontest::run({OKUPSYS_TESTROOT_BIN, "--restore", "--f3", ar}).status, 1);
  fs::remove(rootdir);
}

}  // namespace
