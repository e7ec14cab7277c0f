// Files created or rewritten without following a planted link: safe_open, the whole
// rewrite through a temporary file (mode, content, nothing left behind), and its two
// users dump_plist and the boot table.
#include "runtime/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/boottab.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/product_tree.h"
#include "testsupport/rewrite_crash.h"

extern char **environ;

namespace {
using testsupport::ProductTree;

mode_t mode_of(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a directory, but "." and "..", in order.
std::string entries(const std::string &dir) {
  std::set<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  std::string s;
  for (const auto &n : names) s += n + " ";
  return s;
}

class SafeFile : public ::testing::Test {
 protected:
  ProductTree tree;
  std::string target, link;
  void SetUp() override {
    target = tree.write("victim", "precious\n", 0600);
    link = tree.path("d/planted");
    tree.write("d/.keep", "");
    unlink(tree.path("d/.keep").c_str());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  }
  void untouched() {
    EXPECT_EQ(tree.read("victim"), "precious\n");
    EXPECT_EQ(mode_of(target), 0600u);
  }
};

TEST_F(SafeFile, OpenRefusesALinkAndCreatesAPlainFile) {
  errno = 0;
  EXPECT_EQ(safe_open(link.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), -1);
  EXPECT_EQ(errno, ELOOP);
  untouched();
  int fd = safe_open(tree.path("d/plain").c_str(), O_WRONLY | O_CREAT, 0640);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  close(fd);
}

// The old mode stays (or the one asked for), the content is the new one, and no
// temporary file is left; a link in place is refused and its target untouched.
TEST_F(SafeFile, RewriteKeepsTheModeAndLeavesNothingBehind) {
  const std::string path = tree.write("d/list", "old\n", 0640);
  struct Case {
    int mode;
    mode_t expected;
  } cases[] = {{-1, 0640}, {0604, 0604}, {-1, 0604}};
  for (const auto &c : cases) {
    file_rewrite w;
    FILE *fp = rewrite_begin(&w, path.c_str(), 0600, c.mode);
    ASSERT_NE(fp, nullptr);
    std::fputs("new\n", fp);
    EXPECT_EQ(tree.read("d/list"), "old\n") << "nothing reaches the file before the commit";
    ASSERT_EQ(rewrite_commit(&w), -1);
    EXPECT_EQ(tree.read("d/list"), "new\n");
    EXPECT_EQ(mode_of(path), c.expected);
    tree.write("d/list", "old\n", c.expected);
  }
  // A new file takes the mode for new files whatever the umask.
  umask(0);
  file_rewrite w;
  ASSERT_NE(rewrite_begin(&w, tree.path("d/fresh").c_str(), 0644), nullptr);
  ASSERT_EQ(rewrite_commit(&w), -1);
  EXPECT_EQ(mode_of(tree.path("d/fresh")), 0644u);
  umask(022);
  // An abandoned rewrite leaves the old file.
  ASSERT_NE(rewrite_begin(&w, path.c_str(), 0600), nullptr);
  rewrite_abort(&w);
  EXPECT_EQ(tree.read("d/list"), "old\n");

  EXPECT_EQ(rewrite_begin(&w, link.c_str(), 0600), nullptr);
  untouched();
  EXPECT_EQ(entries(tree.path("d")).find("tmp"), std::string::npos) << entries(tree.path("d"));
}

// Killed after each step, the writer leaves the old file whole up to the rename and
// the new one from then on, also when the rewrite does not flush to the disk; a
// temporary file of a fixed name left by a kill does not stop the next rewrite.
TEST_F(SafeFile, ARewriteKilledAtEachStepLeavesTheOldOrTheNewFileWhole) {
  const std::string path = tree.path("d/settings"), fixed = tree.path("d/settings.tmp");
  const std::string old_text = "old\n" + std::string(10000, 'o'), new_text = "new\n" + std::string(20000, 'n');
  const std::pair<bool, bool> cases[] = {{false, true}, {true, true}, {false, false}};  // fixed name, flush
  for (const auto &[at_fixed_name, flush] : cases) {
    SCOPED_TRACE(std::string(at_fixed_name ? "fixed temporary name" : "temporary name of its own") +
                 (flush ? ", flushed" : ", not flushed"));
    const auto crashes = testsupport::crash_at_every_rewrite_step(
        [&] { tree.write("d/settings", old_text, 0640); },
        [&] {
          file_rewrite w;
          w.flush = flush;
          FILE *f = at_fixed_name ? rewrite_begin_at(&w, path.c_str(), fixed.c_str(), 0600)
                                  : rewrite_begin(&w, path.c_str(), 0600);
          if (f) std::fputs(new_text.c_str(), f);
          if (!f || !rewrite_commit(&w)) _exit(1);
        },
        [&] { return tree.read("d/settings") + "|" + std::to_string(mode_of(path)); });
    const std::string before = old_text + "|416", after = new_text + "|416";  // 0640
    EXPECT_EQ(crashes.whole, after);
    const std::vector<std::string> want = {before, before, before, after, after};  // begun written synced renamed done
    EXPECT_EQ(crashes.killed, want);
  }
}

TEST_F(SafeFile, DumpPlistDoesNotWriteThroughALink) {
  plist *l = newlist();
  xlputprop(l, "A", merge_str("v", nullptr));
  EXPECT_EQ(dump_plist(l, link.c_str()), 0);
  untouched();
  const std::string path = tree.path("d/hosts.lst");
  ASSERT_EQ(dump_plist(l, path.c_str()), -1);
  EXPECT_EQ(tree.read("d/hosts.lst"), "A\t\"v\"\n");
  EXPECT_EQ(mode_of(path), 0644u);
  freelist(l);
}

// A boot table planted as a link is neither read nor written through it, and a table
// rewritten keeps its mode.
TEST_F(SafeFile, BootTableIsNotOpenedThroughALink) {
  myenviron = environ;
  ASSERT_EQ(set_dirvusk(), -1);
  const std::string table = tree.path("okuboot/okuboot.cf");
  tree.write("okuboot/.keep", "");
  ASSERT_EQ(symlink(target.c_str(), table.c_str()), 0);
  boot_session *s = boot_init();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(boot_open_lock_read_table(s), 0);
  boot_entry *e = boot_add_entry(s);
  ASSERT_NE(e, nullptr);
  boot_set_id(e, "x");
  EXPECT_EQ(boot_write_file(s), 0);
  boot_free_session(s);
  untouched();

  unlink(table.c_str());
  tree.write("okuboot/okuboot.cf", "<?xml?>\n<okuml:boottable/>\n", 0640);
  s = boot_init();
  ASSERT_EQ(boot_open_lock_read_table(s), 1);
  e = boot_add_entry(s);
  boot_set_id(e, "x");
  ASSERT_EQ(boot_write_file(s), 1);
  boot_close_free_file(s);
  boot_free_session(s);
  EXPECT_EQ(tree.read("okuboot/okuboot.cf"), "<?xml?>\n<okuml:boottable>\n\t<okuml:bootentry id=\"x\"/>\n</okuml:boottable>\n");
  EXPECT_EQ(mode_of(table), 0640u);
  EXPECT_EQ(entries(tree.path("okuboot")), ".keep okuboot.cf ");
}

}  // namespace
