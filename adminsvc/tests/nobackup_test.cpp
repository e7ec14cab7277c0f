// No-backup markers and exclusions through the daemon. The tree search runs in the
// copy of the service built with a fixture tree as its root (one test at a time
// holds that tree); markers and exclusions are made in the product tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adminsvc/nobackup.h"
#include "adminsvc/tests/answer_text.h"
#include "adminsvc/tests/search_root.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "testsupport/daemon_fixture.h"

namespace {
using admintest::answer;
using admintest::earlier;
using daemontest::Arg;
using daemontest::Reply;
using admintest::SearchRoot;
namespace fs = std::filesystem;

// Checks how directories are marked against backup and how paths are excluded, by comparing
// answers, announcements and the two stored lists as exact text. Most requests go to the normal
// service; those that search for markers name a second service, whose program takes a small
// fixture tree for its root, so the real file system is never walked. Stored lists and answers
// share one layout, which lets the same item() text serve for both. The last test calls the
// command form of the search directly in this process.
const std::string ITEM_A = "ITEM\t{\n\t\"NAME\"\t\"";
// An empty name is a valid entry: it stands for the root directory, whose path is empty once its
// trailing slash is dropped.
std::string item(const std::string &name) { return ITEM_A + name + "\"\n}\n\n"; }

class NoBackup : public daemontest::Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    fs::create_directories(tree.path("okumend/okufs"));
    symlink(OKUADMIN_FIXTURE_ROOT_BIN, tree.path("bin/okuadmin_fixture_root").c_str());
    // The write replaces the whole file, so the present lines are read first and the new service
    // is added behind them. The link and this line must be in place before start().
    tree.write("etc/services",
               tree.read("etc/services") + "OKUADMINF okuadmin_fixture_root okuadmin_fixture_root\n");
    start();
  }
  // The service name comes last so that most calls can omit it; "OKUADMINF" selects the copy with
  // the fixture root.
  Reply call(const char *trans, std::vector<Arg> args = {}, const char *service = "OKUADMIN") {
    return daemontest::call(service, trans, args);
  }
  Arg names(const std::vector<std::string> &dirs) {
    std::string text;
    for (const auto &d : dirs) text += "ITEM {\nNAME \"" + d + "\"\n}\n";
    return Arg::list(tree.write("tmp/request.lst", text));
  }
};

TEST_F(NoBackup, TheSearchReportsEveryMarkerAndKeepsTheList) {
  SearchRoot root;
  root.marker("a");
  root.marker("b/c", ".ZYQ_NOBACKUP");
  fs::create_directories(root.path("d/e"));
  // The value is what starts the search; the same transaction without one only returns the stored
  // list.
  Reply r = call("OKUADMIN_GET_NOBACKUP_INFO", {1}, "OKUADMINF");
  ASSERT_TRUE(r.ok) << r.dump();
  std::vector<std::string> found;
  int progress = 0;
  // Announcements arrive before the final answer, with the message as the second value. Its date
  // is taken off so that the text can be compared from the first character.
  for (const auto &v : r.earlier_values) {
    std::string msg = admintest::undated(v[1]);
    if (msg.find("I00270029 01OKUADMIN: Searching the directory '/") == 0) ++progress;
    if (msg.find("I00270027 01OKUADMIN: Marker '") == 0) found.push_back(msg);
  }
  ASSERT_EQ(found.size(), 2u) << earlier(r);
  EXPECT_GE(progress, 1) << earlier(r);
  // The order in which a directory is read is not fixed, so either marker may be found first. The
  // test notes which it was and derives the expected list from that.
  const bool a_first = found[0].find("'/a'") != std::string::npos;
  EXPECT_EQ(found[a_first ? 0 : 1], "I00270027 01OKUADMIN: Marker '.OKU_NOBACKUP' found in the directory '/a'");
  EXPECT_EQ(found[a_first ? 1 : 0], "I00270027 01OKUADMIN: Marker '.ZYQ_NOBACKUP' found in the directory '/b/c'");
  // The one found last comes first.
  const std::string list = a_first ? item("/b/c") + item("/a") : item("/a") + item("/b/c");
  EXPECT_EQ(answer(r), "status 0 | I00270025 01OKUADMIN_GET_NOBACKUP_INFO: Directories holding a '.OKU_NOBACKUP' "
                       "marker listed | " + list);
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), list);
}

TEST_F(NoBackup, TheSearchFollowsNoLinkAndCountsEveryMarker) {
  SearchRoot root;
  root.marker("");
  root.marker("both");
  root.marker("both", ".ZYQ_NOBACKUP");
  fs::create_directories(root.path("l"));
  // A marker counts by its name even when it is a link that leads nowhere.
  ASSERT_EQ(symlink("nowhere", root.path("l/.OKU_NOBACKUP").c_str()), 0);
  // If the search followed this link, the markers in /both would be reported a second time under
  // /m.
  ASSERT_EQ(symlink(root.path("both").c_str(), root.path("m").c_str()), 0);
  // A marker that is a directory does not count.
  fs::create_directories(root.path("n/.OKU_NOBACKUP"));
  Reply r = call("OKUADMIN_GET_NOBACKUP_INFO", {"again"}, "OKUADMINF");
  ASSERT_TRUE(r.ok) << r.dump();
  std::string list = r.values.size() > 2 ? r.values[2] : "";
  for (const char *entry : {"", "/both", "/l"}) EXPECT_NE(list.find(item(entry)), std::string::npos) << entry;
  // The exact length rules out all other entries: the root once, /both twice for its two markers,
  // /l once. An entry for /m or /n would make the list longer.
  EXPECT_EQ(list.size(), item("").size() + 2 * item("/both").size() + item("/l").size()) << list;
}

TEST_F(NoBackup, WithoutAValueTheTreeIsNotSearched) {
  SearchRoot root;
  root.marker("a");
  // The stored entry does not exist in the fixture tree, and the marker there is not in the list.
  // An answer with /kept alone therefore proves that no search took place.
  tree.write("okumend/okuadmin_nobackup.lst", item("/kept"));
  Reply r = call("OKUADMIN_GET_NOBACKUP_INFO", {}, "OKUADMINF");
  EXPECT_EQ(earlier(r), "");
  EXPECT_EQ(answer(r), "status 0 | I00270025 01OKUADMIN_GET_NOBACKUP_INFO: Directories holding a '.OKU_NOBACKUP' "
                       "marker listed | " + item("/kept"));
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), item("/kept"));
}

TEST_F(NoBackup, AMarkerIsMadeOnceListedOnce) {
  fs::create_directories(tree.path("tmp/x"));
  // The second round names the same directory without the slash. It must succeed although the
  // marker is there already, and add no second entry, which requires the slash to be dropped
  // before the list is searched.
  for (std::string dir : {tree.path("tmp/x/"), tree.path("tmp/x")})
    EXPECT_EQ(answer(call("OKUADMIN_CREATE_OKU_NOBACKUP", {dir.c_str()})),
              "status 0 | I00270030 01OKUADMIN_CREATE_OKU_NOBACKUP: No-backup marker created");
  EXPECT_TRUE(fs::is_regular_file(tree.path("tmp/x/.OKU_NOBACKUP")));
  EXPECT_EQ(tree.read("tmp/x/.OKU_NOBACKUP"), "");
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), item(tree.path("tmp/x")));
}

TEST_F(NoBackup, ALinkAtTheMarkersPlaceIsRefused) {
  fs::create_directories(tree.path("tmp/y"));
  tree.write("tmp/target", "precious");
  ASSERT_EQ(symlink(tree.path("tmp/target").c_str(), tree.path("tmp/y/.OKU_NOBACKUP").c_str()), 0);
  EXPECT_EQ(answer(call("OKUADMIN_CREATE_OKU_NOBACKUP", {tree.path("tmp/y").c_str()})),
            "status 2 | E00270031 01OKUADMIN_CREATE_OKU_NOBACKUP: Cannot create the marker file '" +
                tree.path("tmp/y/.OKU_NOBACKUP") + "'");
  EXPECT_EQ(tree.read("tmp/target"), "precious");
  // A marker that could not be made must not be listed either.
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), "");
}

TEST_F(NoBackup, DeletionAnnouncesEachMarker) {
  tree.write("tmp/m/.OKU_NOBACKUP", "");
  tree.write("tmp/m/.ZYQ_NOBACKUP", "");
  fs::create_directories(tree.path("tmp/none"));
  tree.write("okumend/okuadmin_nobackup.lst", item(tree.path("tmp/none")) + item(tree.path("tmp/m")));
  // This directory is listed but holds no marker. Nothing is announced, yet its stale entry goes.
  Reply r = call("OKUADMIN_DEL_OKU_NOBACKUP", {names({tree.path("tmp/none")})});
  EXPECT_EQ(earlier(r), "");
  EXPECT_EQ(answer(r), "status 0 | I00270034 01OKUADMIN_DEL_OKU_NOBACKUP: No-backup markers deleted");
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), item(tree.path("tmp/m")));
  r = call("OKUADMIN_DEL_OKU_NOBACKUP", {names({tree.path("tmp/m") + "/"})});
  EXPECT_EQ(earlier(r), "status 0 | I00270037 01OKUADMIN: Marker file '" + tree.path("tmp/m/.OKU_NOBACKUP") +
                            "' deleted\nstatus 0 | I00270037 01OKUADMIN: Marker file '" +
                            tree.path("tmp/m/.ZYQ_NOBACKUP") + "' deleted\n");
  EXPECT_FALSE(fs::exists(tree.path("tmp/m/.OKU_NOBACKUP")));
  EXPECT_EQ(tree.read("okumend/okuadmin_nobackup.lst"), "");
}

TEST_F(NoBackup, ExclusionsAreStoredWithoutTrailingSlashes) {
  // The second round repeats a path already stored and must get the same answer without doubling
  // the entry.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(answer(call("OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", {"/a//"})),
              "status 0 | I00270078 01OKUADMIN_CREATE_ABSOLUTE_EXCLUSION: Exclusion '/a' added");
  call("OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", {"/"});
  const std::string file = "okumend/okufs/okufs_exclude.lst";
  // The newest entry comes first, and "/" has been stored as an empty name.
  EXPECT_EQ(tree.read(file), item("") + item("/a"));
  EXPECT_EQ(answer(call("OKUADMIN_GET_ABSEXCL_INFO")),
            "status 0 | I00270076 01OKUADMIN_GET_ABSEXCL_INFO: Exclusion list returned | " + item("") + item("/a"));
  // An unlisted path: the file is written again, unchanged.
  struct stat before {};
  ASSERT_EQ(stat(tree.path(file).c_str(), &before), 0);
  EXPECT_EQ(answer(call("OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", {names({"/b/"})})),
            "status 0 | I00270083 01OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION: Exclusions removed (last: '/b')");
  struct stat after {};
  ASSERT_EQ(stat(tree.path(file).c_str(), &after), 0);
  // A different inode shows that the list was replaced by a new file and not rewritten in place,
  // even though its content is the same.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(tree.read(file), item("") + item("/a"));
  call("OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", {names({"/a/", "/"})});
  EXPECT_EQ(tree.read(file), "");
}

TEST_F(NoBackup, BadArgumentsAndUnreadableListsAsTable) {
  // The braces are never closed, so the text cannot be read as a list.
  tree.write("okumend/okufs/okufs_exclude.lst", "ITEM { NAME \n");
  struct row {
    const char *trans;
    std::vector<Arg> args;
    std::string expected;
  };
  const std::string excl = tree.path("okumend/okufs/okufs_exclude.lst");
  // The rows with a missing or wrong argument expect the argument error even though the exclusion
  // list is broken too, so arguments are checked before the list is read. The last three have
  // nothing wrong but the list.
  const row rows[] = {
      {"OKUADMIN_CREATE_OKU_NOBACKUP", {}, "E00270032 01OKUADMIN_CREATE_OKU_NOBACKUP: Missing argument: the directory to mark is expected"},
      {"OKUADMIN_CREATE_OKU_NOBACKUP", {1}, "E00270033 01OKUADMIN_CREATE_OKU_NOBACKUP: Bad argument: the directory must be text"},
      {"OKUADMIN_DEL_OKU_NOBACKUP", {}, "E00270035 01OKUADMIN_DEL_OKU_NOBACKUP: Missing argument: the markers to delete are expected"},
      {"OKUADMIN_DEL_OKU_NOBACKUP", {"x"}, "E00270036 01OKUADMIN_DEL_OKU_NOBACKUP: Bad argument: the markers must be a list"},
      {"OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", {}, "E00270079 01OKUADMIN_CREATE_ABSOLUTE_EXCLUSION: Missing argument: the path to exclude is expected"},
      {"OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", {1}, "E00270080 01OKUADMIN_CREATE_ABSOLUTE_EXCLUSION: Bad argument: the path to exclude must be text"},
      {"OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", {}, "E00270084 01OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION: Missing argument: the exclusions to remove are expected"},
      {"OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", {"x"}, "E00270085 01OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION: Bad argument: the exclusions must be a list"},
      {"OKUADMIN_GET_ABSEXCL_INFO", {}, "E00270077 01OKUADMIN_GET_ABSEXCL_INFO: Cannot read the exclusion list '" + excl + "'"},
      {"OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", {"/z"}, "E00270081 01OKUADMIN_CREATE_ABSOLUTE_EXCLUSION: Cannot read the exclusion list '" + excl + "'"},
      {"OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", {names({"/z"})}, "E00270086 01OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION: Cannot read the exclusion list '" + excl + "'"},
  };
  for (const auto &r : rows) EXPECT_EQ(answer(call(r.trans, r.args)), "status 2 | " + r.expected) << r.trans;
  // A list that could not be read is never written over.
  EXPECT_EQ(tree.read("okumend/okufs/okufs_exclude.lst"), "ITEM { NAME \n");
}

// Links planted where the two lists belong are not read through: the transactions
// answer that the list cannot be read, and neither the file a link names nor the link
// changes.
TEST_F(NoBackup, ALinkAtAListsPlaceIsNotReadThrough) {
  // The linked file is a well-formed list on purpose. If a link were followed, reading would
  // succeed and /secret would appear in an answer or be removed.
  const std::string content = item("/secret");
  const std::string victim = tree.write("tmp/victim", content);
  const std::string nobackup = tree.path("okumend/okuadmin_nobackup.lst");
  const std::string excl = tree.path("okumend/okufs/okufs_exclude.lst");
  for (const std::string &l : {nobackup, excl}) ASSERT_EQ(symlink(victim.c_str(), l.c_str()), 0) << l;
  fs::create_directories(tree.path("tmp/x"));
  struct row {
    const char *trans;
    std::vector<Arg> args;
    std::string expected;
  };
  const row rows[] = {
      {"OKUADMIN_GET_NOBACKUP_INFO", {}, "E00270028 01OKUADMIN_GET_NOBACKUP_INFO: Cannot read the no-backup list '" + nobackup + "'"},
      {"OKUADMIN_GET_ABSEXCL_INFO", {}, "E00270077 01OKUADMIN_GET_ABSEXCL_INFO: Cannot read the exclusion list '" + excl + "'"},
      {"OKUADMIN_CREATE_ABSOLUTE_EXCLUSION", {"/z"}, "E00270081 01OKUADMIN_CREATE_ABSOLUTE_EXCLUSION: Cannot read the exclusion list '" + excl + "'"},
      {"OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION", {names({"/secret"})}, "E00270086 01OKUADMIN_REMOVE_ABSOLUTE_EXCLUSION: Cannot read the exclusion list '" + excl + "'"},
      // The marker is made; the list is not to be updated through the link.
      {"OKUADMIN_CREATE_OKU_NOBACKUP", {tree.path("tmp/x").c_str()}, "I00270030 01OKUADMIN_CREATE_OKU_NOBACKUP: No-backup marker created"},
  };
  for (const auto &r : rows) {
    const std::string status = r.expected[0] == 'E' ? "status 2 | " : "status 0 | ";
    EXPECT_EQ(answer(call(r.trans, r.args)), status + r.expected) << r.trans;
  }
  EXPECT_EQ(tree.read("tmp/victim"), content);
  EXPECT_TRUE(fs::is_symlink(nobackup));
  EXPECT_TRUE(fs::is_symlink(excl));
}

// The command form of the search, with a "find" of the test first in the path.
TEST(NoBackupFind, OneElementPerMarkerWithTheDirectoryAndItsSlash) {
  testsupport::ProductTree tree;
  // This find exits with 3 unless its arguments are exactly the expected ones, so a changed
  // command line yields no markers and fails the test.
  tree.write("bin/find", "#!/bin/sh\n[ \"$*\" = '/ -name .OKU_NOBACKUP -print -o -name .ZYQ_NOBACKUP -print' ] || exit 3\n"
                         "printf '/a/.OKU_NOBACKUP\\n/b/c/.ZYQ_NOBACKUP\\n'\n",
             0755);
  // The tree's bin comes first so that its find is picked before the system's; the other
  // directories stay for the shell and its tools.
  std::string path = "PATH=" + tree.path("bin") + ":/usr/bin:/bin";
  char *env[] = {path.data(), nullptr};
  myenviron = env;
  plist *list = newlist();
  int value = 1;
  EXPECT_EQ(get_nobackup_list_with_find(&value, list), -1);
  // Unlike the lists from the daemon, the names keep their trailing slash here. The order is again
  // last found first.
  EXPECT_EQ(daemontest::list_text(list), item("/b/c/") + item("/a/"));
  freelist(list);
}

}  // namespace
