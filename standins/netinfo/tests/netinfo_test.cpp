// The NetInfo stand-in: the calls the service relies on, the database file's bytes
// (written whole through a rename at ni_free) and the fault switch.
#include "standins/netinfo/netinfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/progenv.h"

namespace {

class StandIn : public ::testing::Test {
 protected:
  std::string dir, db;
  void SetUp() override {
    char tmpl[] = "/tmp/okunetinfo.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    db = dir + "/netinfo.db";
    static char *no_env[] = {nullptr};
    myenviron = no_env;
    setenv("NETINFO_DB", db.c_str(), 1);
    unsetenv("NETINFO_FAIL_CHANGE");
    ni_standin_fail_change(0);
  }
  void TearDown() override {
    unsetenv("NETINFO_DB");
    std::filesystem::remove_all(dir);
  }
  std::string file() {
    std::ifstream f(db, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static ni_proplist props(const std::vector<std::pair<std::string, std::vector<std::string>>> &ps) {
    ni_proplist l{0, nullptr};
    for (const auto &[name, values] : ps) {
      ni_property p{ni_name_dup(name.c_str()), {0, nullptr}};
      for (const auto &v : values) ni_namelist_insert(&p.nip_val, v.c_str(), NI_INDEX_NULL);
      ni_proplist_insert(&l, p, NI_INDEX_NULL);
      ni_prop_free(&p);
    }
    return l;
  }
  // "name=v1,v2;..." of a directory.
  static std::string read_dir(void *d, ni_id *id) {
    ni_proplist l{0, nullptr};
    if (ni_read(d, id, &l) != NI_OK) return "?";
    std::string s;
    for (unsigned i = 0; i < l.ni_proplist_len; ++i) {
      s += std::string(l.ni_proplist_val[i].nip_name) + "=";
      for (unsigned j = 0; j < l.ni_proplist_val[i].nip_val.ni_namelist_len; ++j)
        s += std::string(j ? "," : "") + l.ni_proplist_val[i].nip_val.ni_namelist_val[j];
      s += ";";
    }
    ni_proplist_free(&l);
    return s;
  }
};

TEST_F(StandIn, AMissingFileIsAnEmptyRootAndOnlyTheLocalDomainOpens) {
  void *d = nullptr;
  EXPECT_EQ(ni_open(nullptr, "/", &d), NI_INVALIDDOMAIN);
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  EXPECT_EQ(ni_setabort(d, 1), NI_OK);
  EXPECT_EQ(ni_setreadtimeout(d, 30), NI_OK);
  EXPECT_EQ(ni_setwritetimeout(d, 30), NI_OK);
  ni_id root{}, path{};
  ASSERT_EQ(ni_root(d, &root), NI_OK);
  ASSERT_EQ(ni_pathsearch(d, &path, "/"), NI_OK);
  EXPECT_EQ(root.nii_object, path.nii_object);
  EXPECT_EQ(ni_pathsearch(d, &path, "/users"), NI_NODIR);
  EXPECT_EQ(read_dir(d, &root), "");
  ni_idlist kids{};
  ASSERT_EQ(ni_children(d, &root, &kids), NI_OK);
  EXPECT_EQ(kids.ni_idlist_len, 0u);
  ni_idlist_free(&kids);
  ni_free(d);
  // Nothing changed: nothing written.
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST_F(StandIn, ChangesKeepTheirOrdersAndTheFileIsWrittenAtTheClose) {
  void *d = nullptr;
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  ni_id root{}, a{}, b{}, c{};
  ni_root(d, &root);
  const unsigned long before = root.nii_instance;
  ni_proplist l = props({{"name", {"top"}}, {"empty", {}}});
  ASSERT_EQ(ni_write(d, &root, l), NI_OK);
  ni_proplist_free(&l);
  EXPECT_GT(root.nii_instance, before);
  l = props({{"name", {"a b", "100%", "<&\"'>"}}});
  ASSERT_EQ(ni_create(d, &root, l, &a, NI_INDEX_NULL), NI_OK);
  ni_proplist_free(&l);
  l = props({{"name", {"b"}}});
  ASSERT_EQ(ni_create(d, &root, l, &b, NI_INDEX_NULL), NI_OK);
  ASSERT_EQ(ni_create(d, &a, l, &c, NI_INDEX_NULL), NI_OK);
  ni_proplist_free(&l);
  ni_idlist kids{};
  ASSERT_EQ(ni_children(d, &root, &kids), NI_OK);
  ASSERT_EQ(kids.ni_idlist_len, 2u);
  EXPECT_EQ(kids.ni_idlist_val[0], a.nii_object);
  EXPECT_EQ(kids.ni_idlist_val[1], b.nii_object);
  ni_idlist_free(&kids);
  // Not while it has a child; the root never.
  EXPECT_EQ(ni_destroy(d, &root, a), NI_NOTEMPTY);
  EXPECT_EQ(ni_destroy(d, &root, root), NI_PERM);
  EXPECT_EQ(ni_needwrite(d, 1), NI_OK);
  ni_id self{b.nii_object, 0};
  ASSERT_EQ(ni_self(d, &self), NI_OK);
  EXPECT_EQ(self.nii_instance, b.nii_instance);
  ASSERT_EQ(ni_destroy(d, &root, b), NI_OK);
  EXPECT_EQ(ni_self(d, &self), NI_BADID);
  ni_free(d);
  EXPECT_EQ(file(),
            "okunetinfo 1 4\n"
            "D 0 0 5 2\nP =name 1\nV =top\nP =empty 0\n"
            "D 1 0 2 1\nP =name 3\nV =a%20b\nV =100%25\nV =<&\"'>\n"
            "D 3 1 1 1\nP =name 1\nV =b\n");
  struct stat st {};
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Read back as written, and no temporary file left beside it.
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  ni_root(d, &root);
  EXPECT_EQ(read_dir(d, &root), "name=top;empty=;");
  ni_id one{1, 0};
  ASSERT_EQ(ni_self(d, &one), NI_OK);
  EXPECT_EQ(read_dir(d, &one), "name=a b,100%,<&\"'>;");
  ni_free(d);
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(StandIn, UnchangedDirectoriesAreWrittenBackInTheirCanonicalForm) {
  // Escapes in small letters and of characters that need none, extra blanks and a
  // word after a value, as a hand-edited file may hold them: read decoded, written
  // back as this writer writes them.
  std::ofstream(db, std::ios::trunc) << "okunetinfo 1 3\n"
                                        "D 0 0 1 1\nP =name 1\nV =root\n"
                                        "D 1 0 4 2\n  P  =home  2\nV  =%2fUsers%2fa%20b  more\nV =%41\nP =%25x 0\n"
                                        "D 2 0 1 0";  // the last line without its newline
  void *d = nullptr;
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  ni_id one{1, 0}, two{2, 0}, root{};
  ASSERT_EQ(ni_self(d, &one), NI_OK);
  EXPECT_EQ(one.nii_instance, 4u);
  EXPECT_EQ(read_dir(d, &one), "home=/Users/a b,A;%x=;");
  ASSERT_EQ(ni_self(d, &two), NI_OK);
  EXPECT_EQ(read_dir(d, &two), "");
  ni_root(d, &root);
  ni_proplist l = props({{"name", {"top"}}});
  ASSERT_EQ(ni_write(d, &root, l), NI_OK);
  ni_proplist_free(&l);
  ni_free(d);
  EXPECT_EQ(file(),
            "okunetinfo 1 3\n"
            "D 0 0 2 1\nP =name 1\nV =top\n"
            "D 1 0 4 2\nP =home 2\nV =/Users/a%20b\nV =A\nP =%25x 0\n"
            "D 2 0 1 0\n");
}

TEST_F(StandIn, ChildrenKeepTheirOrderWhileDestroyedFromTheFirstOn) {
  void *d = nullptr;
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  ni_id root{};
  ni_root(d, &root);
  std::vector<ni_id> kids(200);
  ni_proplist l = props({{"name", {"k"}}});
  for (ni_id &k : kids) ASSERT_EQ(ni_create(d, &root, l, &k, NI_INDEX_NULL), NI_OK);
  // The first 150 go one by one, as a reload takes them; one is placed second
  // halfway, and one of the middle goes too.
  ni_id placed{};
  for (int i = 0; i < 150; ++i) {
    ASSERT_EQ(ni_destroy(d, &root, kids[static_cast<size_t>(i)]), NI_OK) << i;
    if (i == 99) {
      ASSERT_EQ(ni_create(d, &root, l, &placed, 1), NI_OK);
    }
  }
  ni_proplist_free(&l);
  ASSERT_EQ(ni_destroy(d, &root, kids[170]), NI_OK);
  // Placed second behind the 101st, which went later.
  std::vector<unsigned long> want = {placed.nii_object};
  for (int i = 150; i < 200; ++i)
    if (i != 170) want.push_back(kids[static_cast<size_t>(i)].nii_object);
  ni_idlist got{};
  ASSERT_EQ(ni_children(d, &root, &got), NI_OK);
  EXPECT_EQ(std::vector<unsigned long>(got.ni_idlist_val, got.ni_idlist_val + got.ni_idlist_len), want);
  ni_idlist_free(&got);
  ni_free(d);
}

TEST_F(StandIn, TheFaultSwitchFailsTheNthChange) {
  void *d = nullptr;
  ni_standin_fail_change(2);
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  ni_id root{}, a{};
  ni_root(d, &root);
  ni_proplist l = props({{"name", {"x"}}});
  EXPECT_EQ(ni_create(d, &root, l, &a, NI_INDEX_NULL), NI_OK);
  EXPECT_EQ(ni_write(d, &root, l), NI_FAILED);
  EXPECT_EQ(ni_write(d, &root, l), NI_OK);
  ni_proplist_free(&l);
  ni_free(d);
  // From the setting, counted afresh at each open.
  ni_standin_fail_change(0);
  setenv("NETINFO_FAIL_CHANGE", "1", 1);
  ASSERT_EQ(ni_open(nullptr, ".", &d), NI_OK);
  ni_root(d, &root);
  EXPECT_EQ(ni_destroy(d, &root, a), NI_FAILED);
  ni_free(d);
}

TEST_F(StandIn, ABrokenFileIsASystemErrorAndEveryStatusHasItsText) {
  for (const char *text : {
           "okunetinfo 1 2\nD 1 0 1 0\n",              // no root
           "okunetinfo 2 1\nD 0 0 1 0\n",              // another version
           "okunetinfo 1 x\nD 0 0 1 0\n",              // no next number
           "okunetinfo 1 2\nD 0 0 1z 0\n",             // a number with a tail
           "okunetinfo 1 2\nD 0 0 1 0\nD 1 7 1 0\n",  // an unknown parent
           "okunetinfo 1 2\nD 0 0 1 0\nD 0 0 1 0\n",  // the root twice
           "okunetinfo 1 2\nD 0 0 1 0\nV =x\n",       // a value without property
           "okunetinfo 1 2\nD 0 0 1 1\nP name 1\n",   // a name without "="
           "okunetinfo 1 2\nD 0 0 1 1\nP =a 1\nV\n",  // a value without text
           "okunetinfo 1 2\nD 0 0 1 1\nP =a%2 1\n",   // a cut escape
           "okunetinfo 1 2\nD 0 0 1 0\n\n",           // an empty line
       }) {
    std::ofstream(db, std::ios::trunc) << text;
    void *d = nullptr;
    EXPECT_EQ(ni_open(nullptr, ".", &d), NI_SYSTEMERR) << text;
    EXPECT_EQ(d, nullptr) << text;
  }
  EXPECT_STREQ(ni_error(NI_OK), "Operation succeeded");
  EXPECT_STREQ(ni_error(NI_NOTEMPTY), "Directory not empty");
  EXPECT_STREQ(ni_error(NI_FAILED), "Operation failed");
  EXPECT_STREQ(ni_error(static_cast<ni_status>(99)), "Unknown error");
}

}  // namespace
