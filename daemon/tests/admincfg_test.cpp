/*
 * Checks the rewrite of the admin server name by running rewritecfg on real files in a temporary
 * product tree and comparing every byte left behind. The cases cover a replaced or added settings
 * line, a rewritten "admin.cfg", refusals that must change nothing, and system errors reported
 * through err. The fixture points the global paths, the log and servliname at the tree, so these
 * have to be set before rewritecfg is called. Another test kills the change at each step of its
 * rewrites and inspects what is on disk. The name of the temporary file is tested alone, without
 * the fixture.
 */
#include "daemon/admincfg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/product_tree.h"
#include "testsupport/rewrite_crash.h"

namespace {
using testsupport::ProductTree;

// Exact bytes of a rewritten line: one tab after the name, two before the remark. The spacing and
// comment of the old line are not kept, so the indented and commented cases below expect this same
// text.
constexpr const char *kModified = "ADMINSERVER\t\"new.example\"\t\t# Modified dynamically\n";
constexpr const char *kAdded = "ADMINSERVER\t\"new.example\"\t\t# Added dynamically\n";

// Gives each test a fresh tree, but the settings paths, dirlog and servliname are globals that
// outlive a test, so SetUp has to assign them every time.
class AdminCfg : public ::testing::Test {
 protected:
  ProductTree tree;
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    // Static because myenviron still points at it after SetUp returns; the empty list keeps
    // variables of the real environment out of the test.
    static char *none[] = {nullptr};
    myenviron = none;
    dirnlp = merge_str(tree.daemon_dir().c_str(), nullptr);
    // Set apart from dirnlp, which lets a test break the directory used for "admin.cfg" while the
    // settings file stays reachable.
    std::snprintf(nlpconffile, sizeof nlpconffile, "%s/okumend.cfg", tree.daemon_dir().c_str());
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "ACFG", "t", 0), 0);
    xlog_setlevel(40);
    std::strcpy(servliname, "old");
  }
  std::string settings() { return tree.read("etc/okumend.cfg"); }
  std::string admin() { return tree.read("etc/admin.cfg"); }
  bool tmp_left() { return access((tree.daemon_dir() + "/okumend.tmp").c_str(), F_OK) == 0; }
  // The log stream is buffered, so without the flush the latest messages could be absent from the
  // file read here.
  std::string logged() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

// One settings file (and "admin.cfg" or none) before, what both hold after.
TEST_F(AdminCfg, RewriteFixtures) {
  // Lengths without the line feed: 2 + 1021 = 1023 and 2 + 1022 = 1024, one on each side of a
  // 1024-byte buffer that also holds a terminating null. In admin1023 the text ADMINSERVER "old"
  // takes 17 characters and blanks fill the rest up to 1023.
  const std::string line1023 = "# " + std::string(1021, 'c') + "\n";
  const std::string line1024 = "# " + std::string(1022, 'c') + "\n";
  const std::string admin1023 = "ADMINSERVER \"old\"" + std::string(1023 - 17, ' ') + "\n";
  // A result of -1 means the change was made. With 0 it was refused, and both files must then hold
  // what they held before.
  struct Case {
    const char *what;
    std::string before;
    const char *admin_before;  // null: no admin.cfg
    int result;
    std::string after;
    const char *admin_after;
  } cases[] = {
      {"the line is replaced, every other line kept",
       "# okumend settings\nPORT_NUMBER \"617\"\nADMINSERVER \"old\"\n\n  NLP_TIMEOUT\t\"30\"   # t\n", nullptr, -1,
       std::string("# okumend settings\nPORT_NUMBER \"617\"\n") + kModified + "\n  NLP_TIMEOUT\t\"30\"   # t\n",
       nullptr},
      {"quoted name, the old comment dropped", "\t\"ADMINSERVER\" \"old\" # note\n", nullptr, -1, kModified, nullptr},
      {"every matching line replaced", "ADMINSERVER \"a\"\nX \"1\"\nADMINSERVER \"b\"\n", nullptr, -1,
       std::string(kModified) + "X \"1\"\n" + kModified, nullptr},
      {"no line, no admin.cfg: the line is added", "PORT_NUMBER \"617\"\n", nullptr, -1,
       std::string("PORT_NUMBER \"617\"\n") + kAdded, nullptr},
      {"no line, admin.cfg exists: only admin.cfg changes", "PORT_NUMBER \"617\"\n", "old:7000\n", -1,
       "PORT_NUMBER \"617\"\n", "new.example\n"},
      // A value without quotes stops the reader there: neither the added line nor
      // "admin.cfg" would be read at start-up, so nothing changes.
      {"a value without quotes, admin.cfg put back", "ADMINSERVER old\n", "old:7000\n", 0, "ADMINSERVER old\n",
       "old:7000\n"},
      {"a value without quotes hides the added line from the reader", "ADMINSERVER old\n", nullptr, 0,
       "ADMINSERVER old\n", nullptr},
      // The reader takes three kinds of quotes, the line pattern only double quotes:
      // a pair it does not replace stays the first ADMINSERVER the reader finds.
      {"single-quoted value: the reader would keep the old name", "ADMINSERVER 'old'\n", nullptr, 0,
       "ADMINSERVER 'old'\n", nullptr},
      {"back-quoted value", "ADMINSERVER `old`\n", nullptr, 0, "ADMINSERVER `old`\n", nullptr},
      {"single-quoted name", "'ADMINSERVER' \"old\"\n", nullptr, 0, "'ADMINSERVER' \"old\"\n", nullptr},
      {"back-quoted name", "`ADMINSERVER` \"old\"\n", nullptr, 0, "`ADMINSERVER` \"old\"\n", nullptr},
      {"single-quoted value, admin.cfg overrides it", "ADMINSERVER 'old'\n", "old\n", -1, "ADMINSERVER 'old'\n",
       "new.example\n"},
      {"a settings file that does not read whole names no server", "X 1\nADMINSERVER \"old\"\n", nullptr, 0,
       "X 1\nADMINSERVER \"old\"\n", nullptr},
      {"a value of 127 characters is replaced", "ADMINSERVER \"" + std::string(127, 'v') + "\"\n", nullptr, -1,
       kModified, nullptr},
      {"a value of 128 characters is kept, so the reader keeps it",
       "ADMINSERVER \"" + std::string(128, 'v') + "\"\n", nullptr, 0,
       "ADMINSERVER \"" + std::string(128, 'v') + "\"\n", nullptr},
      {"admin.cfg would override the replaced line", "ADMINSERVER \"old\"\n", "other\n", 0,
       "ADMINSERVER \"old\"\n", "other\n"},
      {"a last line without line feed gains one", "A \"1\"\nADMINSERVER \"old\"", nullptr, -1,
       std::string("A \"1\"\n") + kModified, nullptr},
      {"a line of 1023 characters is matched", admin1023, nullptr, -1, kModified, nullptr},
      {"long lines are kept whole", line1023 + line1024 + "ADMINSERVER \"old\"\n", nullptr, -1,
       line1023 + line1024 + kModified, nullptr},
      {"empty settings file", "", nullptr, -1, kAdded, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Mode 0600 differs from the 0644 expected after a successful change, so the mode checked at
    // the end of the loop shows whether the file was replaced, even when its bytes are equal.
    tree.write("etc/okumend.cfg", c.before, 0600);
    if (c.admin_before)
      tree.write("etc/admin.cfg", c.admin_before);
    else
      std::remove((tree.daemon_dir() + "/admin.cfg").c_str());
    // An earlier case that went through "admin.cfg" has left "new.example" here.
    std::strcpy(servliname, "old");
    std::uint16_t err = 0;
    EXPECT_EQ(rewritecfg("new.example", &err), c.result);
    // Stays 0 for refusals too: a nonzero err is expected only where a file operation fails, as in
    // the Failures test.
    EXPECT_EQ(err, 0);
    EXPECT_EQ(settings(), c.after);
    // A missing "admin.cfg" is expected to read as an empty string, so null and an empty file are
    // not told apart here.
    EXPECT_EQ(admin(), c.admin_after ? c.admin_after : "");
    EXPECT_FALSE(tmp_left());
    // servliname changes on the admin.cfg path only; the restart reads the rest.
    bool via_admin = c.result && c.admin_before && c.after == c.before;
    // For example, PORT_NUMBER alone with "old:7000" in "admin.cfg" gives -1 with unchanged
    // settings, so the name in memory is new; a replaced ADMINSERVER line changes the settings and
    // leaves "old".
    EXPECT_STREQ(servliname, via_admin ? "new.example" : "old");
    struct stat st;
    ASSERT_EQ(stat(nlpconffile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.result ? 0644u : 0600u);
  }
  // Looked up once after the loop, since the log collects the messages of all the cases.
  EXPECT_NE(logged().find("admin.cfg is not present"), std::string::npos);
}

TEST_F(AdminCfg, OnlyHostNameCharactersAreWritten) {
  const std::string before = "ADMINSERVER \"old\"\n";
  // A quote or line feed in a name could end the value early and start a settings line of its own;
  // "a:1" shows that a port is not accepted with the name.
  const char *names[] = {"a\"b", "a b", "x#y", "a\nADMINSERVER", "", "a/b", "a:1",
                         "tab\there"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    tree.write("etc/okumend.cfg", before);
    std::uint16_t err = 0;
    EXPECT_EQ(valid_server_name(name), 0);
    EXPECT_EQ(rewritecfg(name, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(settings(), before);
  }
  EXPECT_EQ(valid_server_name(nullptr), 0);
  // The longest name accepted has 254 characters.
  EXPECT_EQ(valid_server_name(std::string(254, 'a').c_str()), -1);
  EXPECT_EQ(valid_server_name(std::string(255, 'a').c_str()), 0);
  EXPECT_EQ(valid_server_name("Host-1.example.COM"), -1);
}

TEST_F(AdminCfg, Failures) {
  std::uint16_t err = 0;
  // No settings file.
  EXPECT_EQ(rewritecfg("new", &err), 0);
  // The result is 0 for a refused name as well; only err tells the caller that a system step
  // failed.
  EXPECT_EQ(err, 22);
  EXPECT_NE(logged().find("Cannot open configuration file `" + std::string(nlpconffile) + "'"), std::string::npos);
  EXPECT_FALSE(tmp_left());

  // The temporary name is taken by a directory.
  tree.write("etc/okumend.cfg", "ADMINSERVER \"old\"\n");
  // A directory of that name cannot be opened for writing, not even by the super-user, so the
  // failure does not depend on who runs the test.
  ASSERT_EQ(mkdir((tree.daemon_dir() + "/okumend.tmp").c_str(), 0755), 0);
  err = 0;
  EXPECT_EQ(rewritecfg("new", &err), 0);
  EXPECT_EQ(err, 30);
  EXPECT_EQ(settings(), "ADMINSERVER \"old\"\n");
  rmdir((tree.daemon_dir() + "/okumend.tmp").c_str());
}

TEST_F(AdminCfg, AdminCfgPathTooLongLeavesNothingBehind) {
  tree.write("etc/okumend.cfg", "PORT_NUMBER \"617\"\n");
  // 1021 characters, and "/admin.cfg" adds 10 more. The settings have no ADMINSERVER line, the
  // case in which "admin.cfg" matters, and they must survive although they could be read and
  // copied.
  std::string longdir = "/" + std::string(1020, 'd');
  dirnlp = merge_str(longdir.c_str(), nullptr);
  std::uint16_t err = 0;
  EXPECT_EQ(rewritecfg("new", &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(settings(), "PORT_NUMBER \"617\"\n");
  EXPECT_FALSE(tmp_left());
}

// Killed at each step of its rewrites, the change leaves each of the settings file
// and "admin.cfg" whole, old or new, and the next change goes through.
TEST_F(AdminCfg, AChangeKilledAtEachStepLeavesEachFileOldOrNewWhole) {
  const std::string filler = "# " + std::string(5000, 'x') + "\n";
  struct Case {
    const char *what;
    std::string settings_before, settings_after;
    const char *admin_before, *admin_after;  // null: no admin.cfg
  } cases[] = {
      {"settings line replaced", filler + "ADMINSERVER \"old\"\n" + filler, filler + kModified + filler, nullptr, nullptr},
      {"admin.cfg rewritten", filler, filler, "old\n", "new.example\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Joins both files into one string, so a single comparison covers the pair.
    auto state = [&] { return settings() + "|" + admin(); };
    const auto crashes = testsupport::crash_at_every_rewrite_step(
        [&] {
          tree.write("etc/okumend.cfg", c.settings_before, 0644);
          if (c.admin_before)
            tree.write("etc/admin.cfg", c.admin_before);
          else
            std::remove((tree.daemon_dir() + "/admin.cfg").c_str());
        },
        [&] {
          std::uint16_t err = 0;
          // Ends the process that made the change at once, without exit handlers, and turns the -1
          // or 0 of rewritecfg into an exit status.
          _exit(rewritecfg("new.example", &err) ? 0 : 1);
        },
        state);
    const std::string old_settings = c.settings_before, new_settings = c.settings_after;
    const std::string old_admin = c.admin_before ? c.admin_before : "", new_admin = c.admin_after ? c.admin_after : "";
    EXPECT_EQ(crashes.whole, new_settings + "|" + new_admin);
    // Every step of every rewrite was reached; each file is either one or the other.
    EXPECT_GE(crashes.killed.size(), 5u);
    for (const std::string &s : crashes.killed) {
      // The files are replaced one after the other, so a mixed pair is allowed. In each case here
      // only one file changes, which reduces the four pairs to two distinct states.
      EXPECT_TRUE(s == old_settings + "|" + old_admin || s == new_settings + "|" + old_admin ||
                  s == old_settings + "|" + new_admin || s == new_settings + "|" + new_admin)
          << s.substr(s.size() - 40);
    }
    // The states are in step order: the first kill comes before any visible change, the last when
    // the new text is already in place.
    EXPECT_EQ(crashes.killed.front(), old_settings + "|" + old_admin);
    EXPECT_EQ(crashes.killed.back(), new_settings + "|" + new_admin);
  }
}

TEST(AdminCfgTmpName, CutAtTheLastDot) {
  struct Case {
    const char *path, *tmp;
  } cases[] = {
      {"/etc/okumend.cfg", "/etc/okumend.tmp"},
      {"/a.d/okumend", "/a.tmp"},  // the dot of a directory
      {"okumend", "okumend.tmp"},
      {"/a/b.c.cfg", "/a/b.c.tmp"},
  };
  for (const Case &c : cases) {
    char out[64];
    ASSERT_EQ(cfg_tmpname(c.path, out, sizeof out), -1) << c.path;
    EXPECT_STREQ(out, c.tmp);
  }
  // Exactly enough for "/etc/ok.tmp", 11 characters and the terminating null.
  char small[12];
  EXPECT_EQ(cfg_tmpname("/etc/okumend", small, sizeof small), 0);  // 16 bytes needed
  EXPECT_EQ(cfg_tmpname("/etc/ok.cfg", small, sizeof small), -1);  // "/etc/ok.tmp" fits
}
}  // namespace
