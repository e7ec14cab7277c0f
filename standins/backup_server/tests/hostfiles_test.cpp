// The stand-in's listing of a relayed client host's own file tree, on a state
// directory of its own: the plug-in's volume, a directory's entries with their marks,
// links and files, directories only, an unreadable directory, and the hosts it does not
// list that way (not on this machine, no daemon port), left to the stored listing.
#include "standins/backup_server/hostfiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "acx/session.h"
#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/objects.h"
#include "standins/backup_server/statedir.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/product_tree.h"

namespace {

std::string item(std::initializer_list<std::pair<const char *, std::string>> props) {
  std::string s = "ITEM\t{\n";
  for (const auto &[k, v] : props) s += std::string("\t\"") + k + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

class StandinHostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    state_dir = tree_.path("standin");
    // "near" is reached on this machine, at a port where no daemon listens: its
    // exclusions cannot be asked, its directories are read all the same.
    const std::string port = std::to_string(dead_.port());
    tree_.write("standin/hosts", item({{"NAME", "near"}, {"ADDRESS", "127.0.0.1"}, {"PORT_NUMBER", port}}) +
                                     item({{"NAME", "localhost"}, {"PORT_NUMBER", port}}) +
                                     item({{"NAME", "far"}, {"ADDRESS", "10.1.2.3"}, {"PORT_NUMBER", "617"}}) +
                                     item({{"NAME", "plain"}, {"ADDRESS", "127.0.0.1"}}));
    files_ = tree_.path("files");
    for (const char *d : {"a", "b", "c"}) std::filesystem::create_directories(files_ + "/" + d);
    tree_.write("files/a/.OKU_NOBACKUP", "");
    tree_.write("files/b/.ZYQ_NOBACKUP", "");
    tree_.write("files/f.txt", "x");
    ASSERT_EQ(symlink("c", (files_ + "/ld").c_str()), 0);
    ASSERT_EQ(symlink("f.txt", (files_ + "/lf").c_str()), 0);
  }

  // The console's OKUNAV_LIST: "NOM:ISDIR;" per entry, or the refusal's status.
  std::string listing(const std::string &path, bool dirs_only = false) {
    std::int32_t nav = 0;
    plist *props = newlist();
    std::vector<void *> values{&nav, const_cast<char *>(path.c_str()), props};
    std::vector<int> types{DTS_INT4, DTS_ASCIIZ, DTS_LIST};
    if (dirs_only) {
      values.push_back(const_cast<char *>("1"));
      types.push_back(DTS_ASCIIZ);
    }
    Request req{nullptr, "OKUNAV", nullptr, static_cast<int>(values.size()), values.data(), types.data()};
    Reply reply = nav_list(req);
    freelist(props);
    if (reply.status() != 0) return "status " + std::to_string(reply.status());
    std::string s;
    Value &last = reply.vectors.back().values.back();
    for (plist_elem *e = last.type == DTS_LIST && last.list ? last.list->elems : nullptr; e; e = e->next)
      s += value_of(e, "NOM") + std::string(":") + value_of(e, "ISDIR") + ";";
    return s;
  }

  testsupport::ProductTree tree_;
  daemontest::DeadPort dead_;
  std::string files_;
};

TEST_F(StandinHostFiles, ARelayedHostOnThisMachineListsItsOwnDirectories) {
  const std::string all = "..:d;a:n;b:n;c:d;f.txt:NON;ld:D;lf:S;";
  const struct {
    std::string path;
    bool dirs_only;
    std::string entries;
  } cases[] = {
      // The plug-in's one volume, written either way; the host found by NAME alone
      // ("localhost" when it has no address).
      {"near!file", false, "/:v;"},
      {"near!file:", false, "/:v;"},
      {"localhost!file:", false, "/:v;"},
      // A directory: its parent first, then its entries in name order; a directory
      // holding either marker "n"; links by what they point at.
      {"near!file:" + files_, false, all},
      {"near!file:" + files_ + "/", false, all},
      {"localhost!file:" + files_, false, all},
      {"near!file:" + files_, true, "..:d;a:n;b:n;c:d;"},
      // A directory that cannot be read is refused.
      {"near!file:" + files_ + "/none", false, "status 3"},
      {"near!file:" + files_ + "/f.txt", false, "status 3"},
      // Another plug-in, a host not on this machine or without a daemon port, an
      // unknown host: the stored listing's (nothing stored here).
      {"near!db:" + files_, false, ""},
      {"far!file:" + files_, false, ""},
      {"plain!file:" + files_, false, ""},
      {"nohost!file:" + files_, false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(listing(c.path, c.dirs_only), c.entries);
  }
}

}  // namespace
