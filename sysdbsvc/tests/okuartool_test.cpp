// Round trips through the archive tool run as a process: a tree packed into a file
// and unpacked under a root comes back with its contents, link targets, modes and
// file times, and its owners when run as the super-user.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sysdbsvc/tests/okuar_testutil.h"

namespace {
using namespace okuartest;
using std::string;

class Tool : public Scratch {
 protected:
  int run(const std::vector<string> &args, const string &cwd = "") {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
      int null = open("/dev/null", O_RDONLY);
      if (null < 0 || dup2(null, 0) < 0) _exit(126);
      std::vector<char *> argv = {const_cast<char *>(OKUARTOOL_BIN)};
      for (const string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(OKUARTOOL_BIN, argv.data());
      _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  void make_tree() { make_sample_tree(p("t"), 300000); }
};

TEST_F(Tool, PackAndUnpackGiveTheSameTree) {
  make_tree();
  ASSERT_EQ(run({"pack", p("t"), p("t.oar")}), 0);
  ASSERT_EQ(run({"unpack", p("t.oar"), p("root")}), 0);
  EXPECT_EQ(tree_of(p("root") + p("t")), tree_of(p("t")));
  // The standard input serves as archive too; an empty one is an empty archive.
  ASSERT_EQ(run({"unpack", "-", p("root2")}), 0);
  EXPECT_EQ(run({"pack"}), 2);
  EXPECT_EQ(run({"unpack", p("missing.oar"), p("root3")}), 1);
}

TEST_F(Tool, UnpackingTheSameArchiveTwiceSucceedsAndALinkChangedSinceFails) {
  make_tree();
  ASSERT_EQ(run({"pack", p("t"), p("t.oar")}), 0);
  ASSERT_EQ(run({"unpack", p("t.oar"), p("root")}), 0);
  ASSERT_EQ(run({"unpack", p("t.oar"), p("root")}), 0);
  EXPECT_EQ(tree_of(p("root") + p("t")), tree_of(p("t")));
  // A link that points elsewhere now is the user's: kept, and the unpacking fails.
  const string lnk = p("root") + p("t/lnk");
  ASSERT_EQ(unlink(lnk.c_str()), 0);
  ASSERT_EQ(symlink("elsewhere", lnk.c_str()), 0);
  EXPECT_EQ(run({"unpack", p("t.oar"), p("root")}), 1);
  char target[64] = {};
  ASSERT_GT(readlink(lnk.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "elsewhere");
}

TEST_F(Tool, ADirectoryNamedByDotOrDotDotPacksUnderItsRealPath) {
  make_tree();
  struct Case {
    string cwd, dir;
  } cases[] = {{p("t"), "."}, {p("t"), "./"}, {p("t/sub"), ".."}, {dir, "t/."}, {p("t/sub/deeper"), "../.."}};
  for (const Case &c : cases) {
    const string root = p("root" + std::to_string(&c - cases));
    ASSERT_EQ(run({"pack", c.dir, p("t.oar")}, c.cwd), 0) << c.cwd << " " << c.dir;
    const auto recs = records(slurp(p("t.oar")));
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0].value("s_locat"), p("t")) << c.cwd << " " << c.dir;
    ASSERT_EQ(run({"unpack", p("t.oar"), root}), 0) << c.cwd << " " << c.dir;
    EXPECT_EQ(tree_of(root + p("t")), tree_of(p("t"))) << c.cwd << " " << c.dir;
  }
}

TEST_F(Tool, QuickUnpackSetsNoTimes) {
  make_tree();
  ASSERT_EQ(run({"pack", p("t"), p("t.oar")}), 0);
  ASSERT_EQ(run({"unpack", p("t.oar"), p("root"), "-q"}), 0);
  EXPECT_EQ(tree_of(p("root") + p("t"), false), tree_of(p("t"), false));
  struct stat st;
  ASSERT_EQ(stat((p("root") + p("t/one")).c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 3000000);
}

TEST_F(Tool, TruncatedArchiveFails) {
  make_tree();
  ASSERT_EQ(run({"pack", p("t"), p("t.oar")}), 0);
  const string bytes = slurp(p("t.oar"));
  put_file(p("cut.oar"), bytes.substr(0, bytes.size() - 20));
  EXPECT_EQ(run({"unpack", p("cut.oar"), p("root")}), 1);
}

TEST_F(Tool, OwnersComeBackAsTheSuperUser) {
  if (geteuid() != 0) GTEST_SKIP() << "owners can only be given by the super-user; run as root to check them";
  make_tree();
  ASSERT_EQ(chown(p("t/one").c_str(), 1234, 5678), 0);
  ASSERT_EQ(chown(p("t/sub").c_str(), 4321, 8765), 0);
  ASSERT_EQ(lchown(p("t/lnk").c_str(), 0, 0), 0);
  ASSERT_EQ(run({"pack", p("t"), p("t.oar")}), 0);
  ASSERT_EQ(run({"unpack", p("t.oar"), p("root")}), 0);
  EXPECT_EQ(tree_of(p("root") + p("t"), true, true), tree_of(p("t"), true, true));
  // With the quick flag the owners stay the restoring user's.
  ASSERT_EQ(run({"unpack", p("t.oar"), p("root2"), "-q"}), 0);
  struct stat st;
  ASSERT_EQ(stat((p("root2") + p("t/one")).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

}  // namespace
