// The stand-in's answers to the console's browsing on a state directory of its own:
// the remote tree's listings of what the backups stored (hosts, plug-ins, volumes,
// directories, mount points, directories only, a generated directory), the seeded
// entries still answering first, the search by expression, the versions of a name
// written either way, and the list of every backup.
#include "standins/backup_server/browse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "acx/session.h"
#include "runtime/plist.h"
#include "standins/backup_server/inventory.h"
#include "standins/backup_server/jobs.h"
#include "standins/backup_server/objects.h"
#include "standins/backup_server/restores.h"
#include "standins/backup_server/statedir.h"
#include "testsupport/product_tree.h"

namespace {

std::string item(std::initializer_list<std::pair<const char *, std::string>> props) {
  std::string s = "ITEM\t{\n";
  for (const auto &[k, v] : props) s += std::string("\t\"") + k + "\"\t\"" + v + "\"\n";
  return s + "}\n\n";
}

std::string stored(const std::string &name, const char *bksid, const char *date) {
  return item({{"FULLNAME", name}, {"TPID", "1"}, {"BKSID", bksid}, {"BKDATE", date}});
}

class StandinBrowse : public ::testing::Test {
 protected:
  void SetUp() override {
    state_dir = tree_.path("standin");
    tree_.write("standin/hosts", item({{"NAME", "localhost"}}));
    tree_.write("standin/tapes", item({{"TPID", "1"}, {"NAME", "MON01"}}));
    tree_.write("standin/stored",
                stored("127.0.0.1!file:/data/a.b", "1", "100") + stored("127.0.0.1:/data/logs/x.log", "1", "100") +
                    stored("127.0.0.1!file:/etc/hosts", "2", "200") + stored("127.0.0.1!db:/base", "2", "200") +
                    stored("srv!file:vol1/x", "2", "200") + stored("localhostmlc/data/obj", "3", "300") +
                    stored("127.0.0.1!file:/data/a.b", "4", "400"));
  }

  // Runs a handler on the values; its status, and its final list taken (null when none).
  static int run(Reply (*handler)(const Request &), std::vector<void *> values, std::vector<int> types,
                 plist **out = nullptr) {
    Request req{nullptr, "OKUNAV", nullptr, static_cast<int>(values.size()), values.data(), types.data()};
    Reply reply = handler(req);
    if (out) {
      *out = nullptr;
      Value &last = reply.vectors.back().values.back();
      if (last.type == DTS_LIST) *out = last.list.release();
    }
    return reply.status();
  }

  // The console's OKUNAV_LIST: "NOM:ISDIR[:REAL_NAME];" per entry.
  std::string listing(const char *path, const char *mount_points = nullptr, bool dirs_only = false) {
    std::int32_t nav = 0;
    plist *props = newlist();
    xlmodprop(props, "COMM_NUM", "10");
    if (mount_points) xlmodprop(props, "SHOWMOUNTPOINTS", mount_points);
    std::vector<void *> values{&nav, const_cast<char *>(path), props};
    std::vector<int> types{DTS_INT4, DTS_ASCIIZ, DTS_LIST};
    if (dirs_only) {
      values.push_back(const_cast<char *>("1"));
      types.push_back(DTS_ASCIIZ);
    }
    plist *out = nullptr;
    const int status = run(nav_list, values, types, &out);
    freelist(props);
    std::string s = status == 0 ? "" : "status " + std::to_string(status);
    for (plist_elem *e = out ? out->elems : nullptr; e; e = e->next) {
      s += value_of(e, "NOM") + std::string(":") + value_of(e, "ISDIR");
      if (*value_of(e, "REAL_NAME")) s += std::string(":") + value_of(e, "REAL_NAME");
      s += ";";
    }
    last_ = OwnedList(out);
    return s;
  }

  testsupport::ProductTree tree_;
  OwnedList last_;
};

TEST_F(StandinBrowse, TheTreeOfTheStoredPaths) {
  const struct {
    const char *path, *mount_points;
    bool dirs_only;
    const char *entries;
  } cases[] = {
      // The hosts: the client hosts first, then those of the stored paths.
      {":", nullptr, false, "localhost:h;127.0.0.1:h;srv:h;"},
      {"", nullptr, false, "localhost:h;127.0.0.1:h;srv:h;"},
      // A host's plug-ins; a client host without stored paths still has "file".
      {"127.0.0.1", nullptr, false, "file:p;db:p;"},
      {"localhost", nullptr, false, "file:p;"},
      // A plug-in's top, written in each of the tree's ways; "host:" is the file plug-in.
      {"127.0.0.1!file", nullptr, false, "data:d;etc:d;"},
      {"127.0.0.1!file:", nullptr, false, "data:d;etc:d;"},
      {"127.0.0.1!file:/", nullptr, false, "data:d;etc:d;"},
      {"127.0.0.1:", nullptr, false, "data:d;etc:d;"},
      {"127.0.0.1!file", "0", false, "data:d;etc:d;"},
      // Its mount points, entered through their real names.
      {"127.0.0.1!file", "1", false, "/data:d:data;/etc:d:etc;"},
      // Below them the stored names: files, and directories of what lies further down.
      {"127.0.0.1!file:/data", nullptr, false, "a.b:NON;logs:d;"},
      {"127.0.0.1!file:/data/", nullptr, false, "a.b:NON;logs:d;"},
      {"127.0.0.1!file:/data", nullptr, true, "logs:d;"},
      {"127.0.0.1!file:/data/logs", nullptr, false, "x.log:NON;"},
      {"127.0.0.1!db", nullptr, false, "base:NON;"},
      // Volumes.
      {"srv!file", nullptr, false, "vol1:v;"},
      {"srv!file:vol1/", nullptr, false, "x:NON;"},
      // Nothing stored there.
      {"127.0.0.1!file:/none", nullptr, false, ""},
      {"nohost", nullptr, false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(listing(c.path, c.mount_points, c.dirs_only), c.entries);
  }
  // A stored file carries its newest version, with its tape's label.
  listing("127.0.0.1!file:/data");
  plist_elem *file = find_elem(last_.get(), "NOM", "a.b");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(value_of(file, "BKSID"), "4");
  EXPECT_STREQ(value_of(file, "BKDATE"), "400");
  EXPECT_STREQ(value_of(file, "LABEL"), "MON01");
  // Every entry has its full name as the tree joins it.
  const struct {
    const char *path, *mount_points, *first;
  } names[] = {
      {":", nullptr, "localhost"},
      {"127.0.0.1", nullptr, "127.0.0.1!file"},
      {"127.0.0.1:", nullptr, "127.0.0.1!file:/data"},
      {"127.0.0.1!file", "1", "127.0.0.1!file:/data"},
      {"127.0.0.1!file:/data/", nullptr, "127.0.0.1!file:/data/a.b"},
      {"srv!file", nullptr, "srv!file:vol1/"},
      {"srv!file:vol1/", nullptr, "srv!file:vol1/x"},
  };
  for (const auto &n : names) {
    listing(n.path, n.mount_points);
    EXPECT_STREQ(value_of(last_->elems, "FULLNAME"), n.first) << n.path;
  }
}

TEST_F(StandinBrowse, SeededEntriesAnswerFirstAndAGeneratedDirectoryIsMadeAtEachListing) {
  tree_.write("standin/nav", item({{"PATH", ":"}, {"NOM", "seeded"}, {"ISDIR", "h"}}));
  tree_.write("standin/navgen", item({{"PATH", "127.0.0.1!file:/big"}, {"ENTRIES", "100000"}}));
  EXPECT_EQ(listing(":"), "seeded:h;");
  listing("127.0.0.1!file:/big/");
  ASSERT_EQ(xnbrnodes(last_.get()), 100000);
  EXPECT_STREQ(value_of(last_->elems, "NOM"), "f000001");
  EXPECT_STREQ(value_of(xlastelm(last_.get()), "NOM"), "f100000");
  EXPECT_STREQ(value_of(xlastelm(last_.get()), "ISDIR"), "NON");
  EXPECT_EQ(listing("127.0.0.1!file:/big", nullptr, true), "");
  // The rest of the host is listed as stored.
  EXPECT_EQ(listing("127.0.0.1!file:/etc"), "hosts:NON;");
}

TEST_F(StandinBrowse, SearchByExpressionUnderTheStartPath) {
  const struct {
    const char *expression, *start;
    int status;
    const char *found;
  } cases[] = {
      // The last name or the path matches; each name once, under the start path only,
      // named as the tree names it.
      {"^a\\.b$", "127.0.0.1!file:/data", 0, "127.0.0.1!file:/data/a.b@400;"},
      {"(^a\\.b$)|(log$)", "127.0.0.1!file:/data", 0, "127.0.0.1!file:/data/a.b@400;127.0.0.1!file:/data/logs/x.log@100;"},
      {"^/etc", "127.0.0.1!file:", 0, "127.0.0.1!file:/etc/hosts@200;"},
      {"^/etc", "127.0.0.1!file:/data", 0, ""},
      {"s", ":", 0, "127.0.0.1!file:/data/logs/x.log@100;127.0.0.1!file:/etc/hosts@200;127.0.0.1!db:/base@200;"},
      {"^base$", "127.0.0.1", 0, "127.0.0.1!db:/base@200;"},
      {"/[^/]*x[^/]*$", "srv!file:vol1", 0, "srv!file:vol1/x@200;"},
      {"(", "127.0.0.1!file:", 3, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.expression);
    plist *lent = newlist();
    xmodprop(xaddelem(lent), "FULLNAME", "127.0.0.1!file:/data/a.b");
    plist *out = nullptr;
    EXPECT_EQ(run(nav_list_regexp, {const_cast<char *>(c.expression), const_cast<char *>(c.start), lent},
                  {DTS_ASCIIZ, DTS_ASCIIZ, DTS_LIST}, &out),
              c.status);
    std::string found;
    for (plist_elem *e = out ? out->elems : nullptr; e; e = e->next)
      found += value_of(e, "FULLNAME") + std::string("@") + value_of(e, "BKDATE") + ";";
    EXPECT_EQ(found, c.found);
    freelist(out);
    freelist(lent);
  }
}

TEST_F(StandinBrowse, VersionsAndTapesOfANameWrittenEitherWayAndEveryBackup) {
  plist *versions = newlist();
  plist *out = nullptr;
  ASSERT_EQ(run(cpt_list_one, {const_cast<char *>("127.0.0.1!file:/data/logs/x.log"), versions},
                {DTS_ASCIIZ, DTS_LIST}, &out),
            0);
  ASSERT_EQ(xnbrnodes(out), 1);
  EXPECT_STREQ(value_of(out->elems, "NOM"), "x.log");
  freelist(out);
  freelist(versions);
  // The tapes of a path written as the tree writes it, stored the other way.
  plist *query = newlist();
  xmodprop(xaddelem(query), "FULLNAME", "127.0.0.1!file:/data/logs");
  ASSERT_EQ(run(rst_list_tape, {query}, {DTS_LIST}, &out), 0);
  ASSERT_EQ(xnbrnodes(out), 1);
  EXPECT_STREQ(value_of(out->elems, "LABEL"), "MON01");
  freelist(out);
  freelist(query);
  EXPECT_TRUE(same_stored_name("srv:/home", "srv!file:/home/"));
  EXPECT_FALSE(same_stored_name("srv!db:/home", "srv!file:/home"));
  EXPECT_FALSE(same_stored_name("srv", "srv!file"));

  tree_.write("standin/backups", item({{"BKSID", "2"}, {"DATE", "200"}}) + item({{"BKSID", "1"}, {"DATE", "100"}}));
  for (const auto &[count, n] : std::vector<std::pair<std::int32_t, int>>{{0, 2}, {1, 1}}) {
    std::int32_t c = count;
    ASSERT_EQ(run(backups_some, {&c}, {DTS_INT4}, &out), 0);
    EXPECT_EQ(xnbrnodes(out), n) << count;
    EXPECT_STREQ(value_of(out->elems, "BKSID"), "2");
    freelist(out);
  }
}

}  // namespace
