// Settings descriptions and keyword settings files: what the reader makes of a
// description, what a look-up finds, the exact bytes a rewrite leaves, and the files
// and keys a rewrite refuses.
#include "adminsvc/propfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "nlp/nlpsettings.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"
#include "testsupport/stream_text.h"

namespace {
using testsupport::ProductTree;

class PropFiles : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    ASSERT_EQ(set_dirvusk(), -1);
  }
  std::string list_text(plist *list) {
    return testsupport::written_by([&](FILE *f) { gsavelist(f, list); });
  }
  // The description read into a list, as its property-list text; "unreadable" when
  // the reader fails.
  std::string description(const std::string &xml) {
    std::string path = tree.write("okumend/okufs/okufs_admin.cfg", xml);
    plist *list = newlist();
    std::string out = admin_get_config(path.c_str(), list) ? list_text(list) : "unreadable";
    freelist(list);
    return out;
  }
  std::string get(const std::string &rel, const char *key) {
    char value[ADMIN_VALUE_SIZE];
    return admin_get_propval(tree.path(rel).c_str(), key, value) ? value : "<none>";
  }
  // The files a rewrite may leave beside the settings file.
  std::vector<std::string> dir_entries(const std::string &rel) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(tree.path(rel))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(PropFiles, DescriptionsAsFixtureTable) {
  struct Case {
    const char *what;
    std::string xml;
    std::string list;
  };
  const Case cases[] = {
      {"two vars tags come back second first",
       "<okuml:pref_vars master=\"m1\"><okuml:check/>"
       "<okuml:vars name=\"A\" type_desc=\"int\" default=\"1\" conf_file=\"okumend/a.cfg\" description=\"first\"/>"
       "<okuml:vars description=\"second\" name=\"B\"/></okuml:pref_vars>",
       // Properties stand in reverse order in the sender's chain: the receiver of the
       // list reads them in the order of the attributes.
       "CHECK\t\"1\"\nMASTER\t\"m1\"\nITEM\t{\n\t\"NAME\"\t\"B\"\n\t\"DESCRIPTION\"\t\"second\"\n}\n\n"
       "ITEM\t{\n\t\"DESCRIPTION\"\t\"first\"\n\t\"CONF_FILE\"\t\"okumend/a.cfg\"\n\t\"DEFAULT\"\t\"1\"\n"
       "\t\"TYPE_DESC\"\t\"int\"\n\t\"NAME\"\t\"A\"\n}\n\n"},
      {"master not first sets nothing", "<okuml:pref_vars x=\"1\" master=\"m\"/>", ""},
      {"vars without attributes adds nothing, other tags are ignored",
       "<okuml:features/><okuml:other name=\"x\"/><okuml:vars/>", ""},
      {"unknown attribute makes it unreadable", "<okuml:vars name=\"A\" unit=\"s\"/>", "unreadable"},
      {"syntax error makes it unreadable", "<okuml:vars name=\"A\"", "unreadable"},
  };
  for (const auto &c : cases) EXPECT_EQ(description(c.xml), c.list) << c.what;
  plist *list = newlist();
  EXPECT_EQ(admin_get_config(tree.path("missing.cfg").c_str(), list), 0);
  EXPECT_EQ(admin_get_config(nullptr, list), 0);
  freelist(list);
}

TEST_F(PropFiles, LookUpFindsTheFirstPairOfTheKey) {
  tree.write("okumend/s.cfg",
             "# settings\nA \"1\"\n\"B C\" 'two words'\nK `back`\nA \"second\"\n");
  EXPECT_EQ(get("okumend/s.cfg", "A"), "1");
  EXPECT_EQ(get("okumend/s.cfg", "B C"), "two words");
  EXPECT_EQ(get("okumend/s.cfg", "K"), "back");
  EXPECT_EQ(get("okumend/s.cfg", "Z"), "<none>");
  EXPECT_EQ(get("okumend/missing.cfg", "A"), "<none>");
  // An unquoted value before the key ends the look-up.
  tree.write("okumend/u.cfg", "KEY 617\nWANTED \"yes\"\n");
  EXPECT_EQ(get("okumend/u.cfg", "WANTED"), "<none>");
  tree.write("okumend/v.cfg", "WANTED \"yes\"\nKEY 617\n");
  EXPECT_EQ(get("okumend/v.cfg", "WANTED"), "yes");
}

TEST_F(PropFiles, RewritesKeepCommentsAndTouchTheLastOccurrence) {
  const std::string before = "# head comment\nA\t\"1\"\n\nB\t\"x\"\nA\t\"2\"\n# tail\n";
  struct Case {
    const char *what;
    bool remove;
    const char *key, *value;
    std::string after;
  };
  const Case cases[] = {
      {"set changes the second occurrence", false, "A", "new", "# head comment\nA\t\"1\"\n\nB\t\"x\"\nA\t\"new\"\n# tail\n"},
      {"a new key is written last", false, "C", "v \"q\"", "# head comment\nA\t\"1\"\n\nB\t\"x\"\nA\t\"2\"\n# tail\nC\t'v \"q\"'\n"},
      {"remove takes the second occurrence", true, "A", nullptr, "# head comment\nA\t\"1\"\n\nB\t\"x\"\n# tail\n"},
  };
  for (const auto &c : cases) {
    std::string path = tree.write("okumend/s.cfg", before, 0640);
    int done = c.remove ? admin_remove_prop(path.c_str(), c.key) : admin_set_propval(path.c_str(), c.key, c.value);
    EXPECT_EQ(done, -1) << c.what;
    EXPECT_EQ(tree.read("okumend/s.cfg"), c.after) << c.what;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    EXPECT_EQ(dir_entries("okumend"), std::vector<std::string>({"s.cfg"})) << c.what;
  }
  EXPECT_EQ(get("okumend/s.cfg", "A"), "1");
}

// Every value the writer accepts is read back byte for byte by the readers of
// settings files (the daemon's and the look-up), and no value can add a pair or change
// the pairs around it; a value that no quoting carries whole is refused.
TEST_F(PropFiles, HostileValuesReadBackExactlyOrAreRefused) {
  const std::string before = "# daemon\nFIRST \"1\"\nB 'two words'\nC \"a\\b\" # hand-written\nV \"old\"\nLAST `2`\n";
  struct Case {
    const char *value;
    const char *written;  // the pair's new bytes; null: refused, file unchanged
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"a\\b", "\"a\\b\""},
      {"a\\\\b", "\"a\\\\b\""},
      {"x\" NLP_ALLOW_INTERNAL_STACK \"1", "'x\" NLP_ALLOW_INTERNAL_STACK \"1'"},
      {"x\"\nNLP_ALLOW_INTERNAL_STACK \"1", nullptr},
      {"it's \"q\"", "`it's \"q\"`"},
      {"\"'`", nullptr},
      {"\\\"", nullptr},
      {"\\\"x", "\"\\\"x\""},
      {"ends in a backslash\\", nullptr},
      {"octal \\1", nullptr},
      {"octal \\101 then", "\"octal \\101 then\""},
      {"tab\there", "\"tab\there\""},
      {"# not a comment", "\"# not a comment\""},
      {"   leading blanks", "\"   leading blanks\""},
      {"V \"new\"", "'V \"new\"'"},
      {"carriage\rreturn", nullptr},
      {"\x1b[31m", "\"\x1b[31m\""},
  };
  for (const auto &c : cases) {
    std::string path = tree.write("okumend/s.cfg", before);
    int done = admin_set_propval(path.c_str(), "V", c.value);
    std::string text = tree.read("okumend/s.cfg");
    if (!c.written) {
      EXPECT_EQ(done, 0) << c.value;
      EXPECT_EQ(text, before) << c.value;
      continue;
    }
    EXPECT_EQ(done, -1) << c.value;
    std::string expected = before;
    expected.replace(expected.find("\"old\""), 5, c.written);
    EXPECT_EQ(text, expected) << c.value;
    EXPECT_EQ(get("okumend/s.cfg", "V"), c.value);
    // The daemon's reader sees the same five pairs, the new value among them.
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    if (pnlplist) freelist(pnlplist);
    pnlplist = newlist();
    EXPECT_EQ(loadnlplist(f), -1) << c.value;
    std::fclose(f);
    std::string pairs;
    for (plist_prop *p = pnlplist->props; p; p = p->next) pairs += std::string(p->name) + "=" + p->value + "|";
    EXPECT_EQ(pairs, std::string("FIRST=1|B=two words|C=a\\b|V=") + c.value + "|LAST=2|") << c.value;
    freelist(pnlplist);
    pnlplist = nullptr;
  }
  // A value added as a new key reads back the same way.
  std::string path = tree.write("okumend/s.cfg", "A \"1\"");
  EXPECT_EQ(admin_set_propval(path.c_str(), "N", "x\"y"), -1);
  EXPECT_EQ(tree.read("okumend/s.cfg"), "A \"1\"\nN\t'x\"y'\n");
  EXPECT_EQ(get("okumend/s.cfg", "N"), "x\"y");
  EXPECT_EQ(admin_remove_prop(path.c_str(), "N"), -1);
  EXPECT_EQ(tree.read("okumend/s.cfg"), "A \"1\"\n");
}

// A file the readers stop in (an unquoted value, a key without value) or whose pair
// bytes are not what the reader made of them (a sign glued to a quote) cannot be
// edited faithfully: the change is refused and the file left alone.
TEST_F(PropFiles, AFileTheReadersStopInIsNotRewritten) {
  for (const char *text : {"A \"1\"\nPORT 617\nB \"2\"\n", "A \"1\"\nB\n", "A \"1\"\n-\"x\" \"2\"\n"}) {
    std::string path = tree.write("okumend/s.cfg", text);
    EXPECT_EQ(admin_set_propval(path.c_str(), "A", "3"), 0) << text;
    EXPECT_EQ(admin_remove_prop(path.c_str(), "A"), 0) << text;
    EXPECT_EQ(tree.read("okumend/s.cfg"), text);
  }
}

TEST_F(PropFiles, FailedRewritesLeaveTheFileAlone) {
  const std::string before = "A\t\"1\"\n";
  std::string path = tree.write("okumend/s.cfg", before);
  EXPECT_EQ(admin_remove_prop(path.c_str(), "ABSENT"), 0);
  // Keys and values that would read back as other settings, and the two settings
  // the daemon takes only from what the super-user wrote.
  for (const char *key : {"A B", "A\tB", "A\nB", "A\"", "A'", "A`", "#A", "A=B", "", "NLP_ALLOW_REXEC",
                          "NLP_ALLOW_INTERNAL_STACK"}) {
    EXPECT_EQ(admin_set_propval(path.c_str(), key, "1"), 0) << key;
    EXPECT_EQ(admin_remove_prop(path.c_str(), key), 0) << key;
  }
  EXPECT_EQ(admin_set_propval(path.c_str(), "A", "1\nNLP_ALLOW_REXEC \"1\""), 0);
  EXPECT_EQ(admin_set_propval(path.c_str(), "A", "1\r"), 0);
  EXPECT_EQ(tree.read("okumend/s.cfg"), before);
  // A missing file is not created.
  EXPECT_EQ(admin_set_propval(tree.path("okumend/none.cfg").c_str(), "A", "1"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree.path("okumend/none.cfg")));
  EXPECT_EQ(dir_entries("okumend"), std::vector<std::string>({"s.cfg"}));
}

// Several changes in one rewrite: all made, or none when one key or value is
// refused; a key the file lacks is already removed.
TEST_F(PropFiles, SeveralChangesTakeEffectWholeOrNotAtAll) {
  const std::string before = "# kept\nA\t\"1\"\nB\t\"2\"\n";
  using Changes = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char *what;
    Changes changes;
    bool check_only;
    int result;
    std::string failed, after;
  };
  const Case cases[] = {
      {"set, add, remove and remove an absent key", {{"A", "9"}, {"C", "3"}, {"B", ""}, {"ABSENT", ""}}, false, -1, "",
       "# kept\nA\t\"9\"\nC\t\"3\"\n"},
      {"nothing to change", {}, false, -1, "", before},
      {"only absent keys removed", {{"ABSENT", ""}, {"OTHER", ""}}, false, -1, "", before},
      {"a refused value after good ones", {{"A", "9"}, {"B", ""}, {"C", "1\nNLP_ALLOW_REXEC \"1\""}}, false, 0, "C",
       before},
      {"a refused key", {{"A", "9"}, {"NLP_ALLOW_REXEC", "1"}}, false, 0, "NLP_ALLOW_REXEC", before},
      {"a refused removal", {{"A", "9"}, {"NLP_ALLOW_INTERNAL_STACK", ""}}, false, 0, "NLP_ALLOW_INTERNAL_STACK",
       before},
      {"checked only", {{"A", "9"}, {"B", ""}}, true, -1, "", before},
  };
  for (const auto &c : cases) {
    const std::string path = tree.write("okumend/s.cfg", before, 0640);
    std::string failed = "unset";
    EXPECT_EQ(admin_change_props(path.c_str(), c.changes, c.check_only, &failed), c.result) << c.what;
    EXPECT_EQ(failed, c.failed) << c.what;
    EXPECT_EQ(tree.read("okumend/s.cfg"), c.after) << c.what;
    EXPECT_EQ(dir_entries("okumend"), std::vector<std::string>({"s.cfg"})) << c.what;
  }
  // A settings file that is not there: removals are done, a value is refused and
  // the file is not created.
  const std::string none = tree.path("okumend/none.cfg");
  std::string failed;
  EXPECT_EQ(admin_change_props(none.c_str(), {{"A", ""}}, false, &failed), -1);
  EXPECT_EQ(admin_change_props(none.c_str(), {{"B", ""}, {"A", "1"}}, false, &failed), 0);
  EXPECT_EQ(failed, "B");
  EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(PropFiles, AWriteFailureMidRewriteKeepsTheOldFile) {
  std::string before;
  for (int i = 0; i < 100; ++i) before += "KEY" + std::to_string(i) + "\t\"value number " + std::to_string(i) + "\"\n";
  std::string path = tree.write("okumend/s.cfg", before);
  // Files may grow to half the settings file only: the new content cannot be written whole.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = before.size() / 2;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int done = admin_set_propval(path.c_str(), "KEY1", "changed");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(tree.read("okumend/s.cfg"), before);
  EXPECT_EQ(dir_entries("okumend"), std::vector<std::string>({"s.cfg"}));
}

TEST_F(PropFiles, ARewriteKeepsOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the super-user to give the file another owner";
  std::string path = tree.write("etc/okumend.cfg", "PORT_NUMBER\t\"617\"\n", 0600);
  ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
  std::string other = tree.write("okumend/other.cfg", "A\t\"1\"\n", 0604);
  ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
  ASSERT_EQ(admin_set_propval(path.c_str(), "OKUMENDLOGLEVEL", "40"), -1);
  ASSERT_EQ(admin_set_propval(other.c_str(), "A", "2"), -1);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(tree.read("okumend/other.cfg"), "A\t\"2\"\n");
}

TEST_F(PropFiles, SettingsPathsStayInTheProduct) {
  // A directory beside the tree (the tree's own TMPDIR lies inside it).
  char tmpl[] = "/tmp/okuoutside.XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string outside = tmpl;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{outside};
  std::filesystem::create_directories(outside + "/etc");
  std::filesystem::create_directories(outside + "/okumend");
  tree.write("okumend/okufs/fs.cfg", "A\t\"1\"\n");
  std::ofstream(outside + "/etc/x.cfg") << "A\t\"1\"\n";
  std::filesystem::create_symlink(outside + "/etc/x.cfg", tree.path("okumend/link.cfg"));
  std::filesystem::create_symlink(outside + "/etc/none.cfg", tree.path("okumend/dangling.cfg"));
  std::filesystem::create_symlink(outside + "/etc", tree.path("okumend/linkdir"));
  char out[ADMIN_PATH_SIZE];
  for (const char *bad : {"../x", "okumend/../../x", "/etc/passwd", "", "okumend/link.cfg", "okumend/dangling.cfg",
                          "okumend/linkdir/x.cfg"})
    EXPECT_EQ(admin_conf_path(bad, out), 0) << bad;
  ASSERT_EQ(admin_conf_path("okumend/okufs/fs.cfg", out), -1);
  EXPECT_EQ(std::string(out), std::filesystem::canonical(tree.path("okumend/okufs/fs.cfg")).string());
  ASSERT_EQ(admin_conf_path("okumend/okufs/new.cfg", out), -1);  // a file to come
  EXPECT_EQ(std::string(out), std::filesystem::canonical(tree.path("okumend/okufs")).string() + "/new.cfg");
  // An "okumend" directory kept elsewhere behind a link is still the product's.
  std::filesystem::remove_all(tree.path("okumend"));
  std::filesystem::create_symlink(outside + "/okumend", tree.path("okumend"));
  EXPECT_EQ(admin_conf_path("okumend/moved.cfg", out), -1);
  EXPECT_EQ(admin_conf_path("okumend/../okumend/moved.cfg", out), 0);
}

TEST_F(PropFiles, CheckFileCreatesAnEmptyFileOnce) {
  umask(0);
  std::string path = tree.path("okumend/marker.lst");
  ASSERT_EQ(check_file(path.c_str()), -1);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_size, 0);
  tree.write("okumend/marker.lst", "kept\n");
  EXPECT_EQ(check_file(path.c_str()), -1);
  EXPECT_EQ(tree.read("okumend/marker.lst"), "kept\n");
  EXPECT_EQ(check_file(tree.path("nodir/x").c_str()), 0);
  EXPECT_EQ(check_file(nullptr), 0);
  umask(022);
  // A link that leads nowhere counts as there: the file it names is not made.
  const std::string target = tree.path("elsewhere.lst");
  ASSERT_EQ(symlink(target.c_str(), tree.path("okumend/link.lst").c_str()), 0);
  EXPECT_EQ(check_file(tree.path("okumend/link.lst").c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
}

// The service's own files are opened and replaced only as regular files: a link at
// their place is neither followed nor replaced, a special file is not opened.
TEST_F(PropFiles, OwnFilesAreNeverTakenThroughALinkOrASpecialFile) {
  std::string regular = tree.write("okumend/own.lst", "mine\n");
  std::string victim = tree.write("victim", "precious\n");
  std::string link = tree.path("okumend/link.lst"), fifo = tree.path("okumend/fifo"), dir = tree.path("okumend");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct row {
    std::string path;
    int error;  // 0: taken
  };
  const row rows[] = {{regular, 0}, {link, ELOOP}, {fifo, EINVAL}, {dir, EISDIR}, {tree.path("okumend/none"), ENOENT}};
  for (const auto &r : rows) {
    errno = 0;
    int fd = admin_open_file(r.path.c_str(), O_RDONLY);
    EXPECT_EQ(fd >= 0 ? 0 : errno, r.error) << r.path;
    if (fd >= 0) close(fd);
    if (r.error == ENOENT) continue;
    errno = 0;
    int done = admin_replace_file(r.path.c_str(), 0600, false, [](FILE *f) { return std::fputs("new\n", f) >= 0; });
    EXPECT_EQ(done ? 0 : errno, r.error) << r.path;
  }
  EXPECT_EQ(tree.read("okumend/own.lst"), "new\n");
  EXPECT_EQ(tree.read("victim"), "precious\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(dir_entries("okumend"), std::vector<std::string>({"fifo", "link.lst", "own.lst"}));
}

TEST_F(PropFiles, InvertReversesListProperties) {
  plist *list = newlist();
  xlmodprop(list, "A", "1");
  xlmodprop(list, "B", "2");
  xlmodprop(list, "C", "3");
  EXPECT_EQ(list_text(list), "C\t\"3\"\nB\t\"2\"\nA\t\"1\"\n");
  EXPECT_EQ(invert_lprops(list), -1);
  EXPECT_EQ(list_text(list), "A\t\"1\"\nB\t\"2\"\nC\t\"3\"\n");
  freelist(list);
  EXPECT_EQ(invert_lprops(nullptr), 0);
}

}  // namespace
