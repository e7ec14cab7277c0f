/*
 * Checks the access control of the daemon from single words up to a real change of process
 * identity. The first tests call the word reader and the list matcher directly; the others use a
 * fixture that builds a temporary product tree, writes auth.cfg, auth_svc.cfg and proxy.cfg into
 * it and makes requests against them. A request first has to pass the access files, and then the
 * mapping file turns the remote user into a local user and group. Functions under test answer -1
 * for yes and 0 for no. Tests that switch identity do so in a forked child and are skipped without
 * the super-user.
 */
#include "nlp/access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

// An unknown name gives -1, the same value a refused request leaves in the ids, so tests that rely
// on an account first assert that it exists.
uid_t uid_of(const char *name) {
  const passwd *pw = getpwnam(name);
  return pw ? pw->pw_uid : static_cast<uid_t>(-1);
}
// The user's primary group from the password entry, expected where a mapping line names no group.
gid_t gid_of_user(const char *name) {
  const passwd *pw = getpwnam(name);
  return pw ? pw->pw_gid : static_cast<gid_t>(-1);
}
gid_t gid_of(const char *name) {
  const group *gr = getgrnam(name);
  return gr ? gr->gr_gid : static_cast<gid_t>(-1);
}

// The daemon directory of a temporary product tree and a private log at level 40.
class Access : public ::testing::Test {
 protected:
  ProductTree tree;
  std::string dir;
  void SetUp() override {
    // Fixes the locale so that locale-dependent library calls behave the same whatever the
    // machine's settings are.
    std::setlocale(LC_ALL, "C");
    // An environment list holding just its terminating null. It is static because myenviron goes
    // on pointing at it after SetUp returns.
    static char *none[] = {nullptr};
    myenviron = none;
    dir = tree.daemon_dir();
    // A heap copy owned by the fixture and freed in TearDown.
    dirnlp = strdup(dir.c_str());
    // Must be set before log_init, so that the log is created inside the temporary tree, where
    // logged() reads it.
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its log.
    ASSERT_EQ(log_init(0, "t", "ACCT", "t", 0), 0);
    xlog_setlevel(40);
  }
  void TearDown() override { std::free(dirnlp); dirnlp = nullptr; }
  // Writes the file, or removes it when content is null.
  void put(const std::string &name, const char *content) {
    // The tree takes a path from its root while remove needs the full one; both lead to the same
    // file, since the daemon directory is the tree's etc. The result of remove is ignored because
    // the file may well not exist.
    if (content)
      tree.write("etc/" + name, content);
    else
      std::remove((dir + "/" + name).c_str());
  }
  std::string logged() {
    // The log is read back through its path, so text still in the stdio buffer has to be written
    // out first.
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

// The returned pointer is where the next call should go on, and null means that no word was found.
// An empty word is a different answer: " #c" returns a pointer and stores "".
TEST(AccessWords, MemgetmotReadsOneWordAndSaysWhereToGoOn) {
  struct Case {
    const char *text, *seps;
    const char *word;  // null: no word
    const char *rest;
  } cases[] = {
      {"  abc def", nullptr, "abc", "def"},
      {"abc", nullptr, "abc", ""},         // the end of the text is never passed
      {"", nullptr, nullptr, nullptr},
      {"#abc", nullptr, nullptr, nullptr},
      {"\nabc", nullptr, nullptr, nullptr},
      {"ab#cd", nullptr, "ab", "cd"},
      {"h [1] u", "[", "h", "1] u"},       // the separator after blanks is consumed
      {"h[1] u", "[", "h", "1] u"},
      {"h u", "[", "h", "u"},               // no separator: one past the word
      {"a\t,b", ",", "a", "b"},
      {"a  #c", nullptr, "a", " #c"},
      {" #c", nullptr, "", "c"},           // blanks before a comment: an empty word
      {"x.y z", ".", "x", "y z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A writable copy, because memgetmot takes a non-const pointer and the table holds string
    // literals.
    std::string text = c.text;
    // Filled beforehand so that the row expecting an empty word proves the buffer was really
    // written.
    char word[64] = "junk";
    char *next = memgetmot(text.data(), word, c.seps);
    if (!c.word) {
      EXPECT_EQ(next, nullptr);
      continue;
    }
    // Stops here on null, since the comparison below would read through the pointer.
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(word, c.word);
    EXPECT_STREQ(next, c.rest);
  }
}

// A list is split at '|' and its elements are compared whole and with case. The star is a wildcard
// only when it is the entire list: "*|root" accepts the value "*" itself but not "bob". In "a||b"
// the middle element is empty and matches an empty value.
TEST(AccessWords, MatchwordTakesStarOnlyAlone) {
  struct Case {
    const char *list, *value;
    int match;
  } cases[] = {
      {"*", "anything", -1}, {"*", "", -1},        {"*|root", "root", -1}, {"*|root", "*", -1},
      {"*|root", "bob", 0},  {"a|bb|c", "bb", -1}, {"a|bb|c", "b", 0},      {"Root", "root", 0},
      {"ab", "a", 0},        {"a", "ab", 0},       {"a||b", "", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(matchword(c.list, c.value), c.match) << c.list << " / " << c.value;
}

// One request against the access and user-mapping files: what doproxauth answers.
TEST_F(Access, FilesAgainstRequests) {
  const gid_t nogroup = gid_of("nogroup");
  // Without these accounts the expected ids would be -1, and a refusal would look like a correct
  // mapping.
  ASSERT_NE(uid_of("nobody"), static_cast<uid_t>(-1)) << "the system has no user nobody";
  ASSERT_NE(nogroup, static_cast<gid_t>(-1)) << "the system has no group nogroup";
  const char *map_all = "*, * *\n";  // every remote user as the local user of the same name
  // The err value tells how far the request came, not whether it succeeded: 4 when the access
  // files refuse it, 8 once the mapping stage is reached, also on success. Lines are tried in
  // order and the first that fits decides, so "DENY bad" followed by "ALLOW *" refuses host bad
  // and admits host good. A malformed line is logged and skipped, and the search goes on with the
  // next one.
  struct Case {
    const char *what;
    const char *auth;      // auth.cfg (null: none)
    const char *auth_svc;  // auth_svc.cfg (null: none)
    const char *proxy;     // proxy.cfg (null: none)
    const char *host, *user;
    int port;
    int result, err;
    const char *luser;  // expected local user (null: ids stay -1)
    const char *lgroup; // expected group (null: the user's own)
    const char *logged; // a text the log must hold
  } cases[] = {
      {"no access file", nullptr, nullptr, map_all, "h1", "root", 4000, 0, 4, nullptr, nullptr,
       "nlp_auth1: Internal error: Access denied to service"},
      {"deny one host", "*.x DENY bad *\n*.x ALLOW * *\n", nullptr, map_all, "bad", "root", 4000, 0, 4, nullptr,
       nullptr, "nlp_auth1: Access denied to service"},
      {"then allow all", "*.x DENY bad *\n*.x ALLOW * *\n", nullptr, map_all, "good", "root", 4000, -1, 8, "root",
       nullptr, "nlp_auth1: Access granted to service"},
      {"reserved port 700", "svc.x ALLOW h1[1] *\n", nullptr, map_all, "h1", "root", 700, -1, 8, "root", nullptr,
       nullptr},
      {"reserved port rule, peer port 4000", "svc.x ALLOW h1[1] *\n", nullptr, map_all, "h1", "root", 4000, 0, 4,
       nullptr, nullptr, "nlp_auth1: Internal error: Access denied to service"},
      {"flag 0, peer port 4000", "svc.x ALLOW h1 [0] *\n", nullptr, map_all, "h1", "root", 4000, -1, 8, "root",
       nullptr, nullptr},
      {"flag 0, peer port 700", "svc.x ALLOW h1 [0] *\n", nullptr, map_all, "h1", "root", 700, 0, 4, nullptr,
       nullptr, nullptr},
      {"*|root and root", "svc.x ALLOW * *|root\n", nullptr, map_all, "h1", "root", 4000, -1, 8, "root", nullptr,
       nullptr},
      {"*|root and nobody", "svc.x ALLOW * *|root\n", nullptr, map_all, "h1", "nobody", 4000, 0, 4, nullptr,
       nullptr, nullptr},
      {"other service only", "adm|sys.x ALLOW * *\n", nullptr, map_all, "h1", "root", 4000, 0, 4, nullptr, nullptr,
       nullptr},
      {"service file first", "*.x ALLOW * *\n", "*.x DENY * *\n", map_all, "h1", "root", 4000, 0, 4, nullptr,
       nullptr, nullptr},
      {"missing second word", "svc\n*.x ALLOW * *\n", nullptr, map_all, "h1", "root", 4000, -1, 8, "root", nullptr,
       "Warning, syntax error in auth file for service 'svc' line 1 (Missing services list)"},
      {"missing decision", "svc.x\n*.x ALLOW * *\n", nullptr, map_all, "h1", "root", 4000, -1, 8, "root", nullptr,
       "line 1 (Missing ALLOW/DENY)"},
      {"bad decision", "svc.x allow * *\n*.x DENY * *\n", nullptr, map_all, "h1", "root", 4000, 0, 4, nullptr,
       nullptr, "line 1 (Missing ALLOW/DENY, line skipped)"},
      {"missing hosts", "# hosts\nsvc.x DENY\n*.x ALLOW * *\n", nullptr, map_all, "h1", "root", 4000, -1, 8, "root",
       nullptr, "line 2 (Missing host spec)"},
      {"bad flag", "svc.x DENY h1[2] *\n*.x ALLOW * *\n", nullptr, map_all, "h1", "root", 700, -1, 8, "root",
       nullptr, "line 1 (Reserved port must be '1' or '0')"},
      {"no flag", "svc.x DENY h1[\n*.x ALLOW * *\n", nullptr, map_all, "h1", "root", 700, -1, 8, "root", nullptr,
       "line 1 (Bad resvport spec)"},
      {"missing users", "svc.x DENY h1\n*.x ALLOW * *\n", nullptr, map_all, "h1", "root", 700, -1, 8, "root",
       nullptr, "line 1 (Missing user spec)"},
      {"no mapping file", "*.x ALLOW * *\n", nullptr, nullptr, "h1", "root", 4000, 0, 8, nullptr, nullptr,
       "nlp_proxy1: using default value: user='nobody', group='nogroup'"},
      {"no mapping line", "*.x ALLOW * *\n", nullptr, "other, * *\n", "h1", "root", 4000, 0, 8, nullptr, nullptr,
       nullptr},
      {"mapped with group", "*.x ALLOW * *\n", nullptr, "h1, root nobody,nogroup\n", "h1", "root", 4000, -1, 8,
       "nobody", "nogroup", "nlp_proxy1: user='nobody', group='nogroup'"},
      {"group after blanks", "*.x ALLOW * *\n", nullptr, "h1, root nobody  nogroup\n", "h1", "root", 4000, -1, 8,
       "nobody", "nogroup", nullptr},
      {"unknown local user", "*.x ALLOW * *\n", nullptr, "*, * no_such_user_q7\n", "h1", "root", 4000, 0, 8,
       nullptr, nullptr, "doproxauth: Error: user 'no_such_user_q7' unknown"},
      {"unknown group", "*.x ALLOW * *\n", nullptr, "*, * root,no_such_group_q7\n", "h1", "root", 4000, 0, 8,
       "root", nullptr, "doproxauth: Error: group 'no_such_group_q7' unknown"},
      {"empty local user", "*.x ALLOW * *\n", nullptr, "h1, root  # note\n", "h1", "root", 4000, 0, 8, nullptr,
       nullptr, "doproxauth: Access denied to user 'root' calling from host 'h1'"},
      {"star maps to the remote name", "*.x ALLOW * *\n", nullptr, "*, nobody|root *x\n", "h1", "nobody", 4000, -1,
       8, "nobody", nullptr, nullptr},
      {"missing comma skips the line", "*.x ALLOW * *\n", nullptr, "h1 root root\nh1, root nobody\n", "h1", "root",
       4000, -1, 8, "nobody", nullptr,
       "Warning, syntax error in proxy file for service 'svc' line 1(Missing remote host spec)"},
      {"qualifier for another service", "*.x ALLOW * *\n", nullptr, "[adm]h1, * root\n[svc]h1, * nobody\n", "h1",
       "root", 4000, -1, 8, "nobody", nullptr, nullptr},
      {"qualifier [] restricts nothing", "*.x ALLOW * *\n", nullptr, "[] h1, * nobody\n", "h1", "root", 4000, -1, 8,
       "nobody", nullptr, nullptr},
      {"qualifier port 700", "*.x ALLOW * *\n", nullptr, "[svc,1]h1, * nobody\nh1, * root\n", "h1", "root", 700, -1,
       8, "nobody", nullptr, nullptr},
      {"qualifier port 4000", "*.x ALLOW * *\n", nullptr, "[svc,1]h1, * nobody\nh1, * root\n", "h1", "root", 4000,
       -1, 8, "root", nullptr, nullptr},
      {"qualifier port only", "*.x ALLOW * *\n", nullptr, "[,0]h1, * nobody\n", "h1", "root", 4000, -1, 8, "nobody",
       nullptr, nullptr},
      {"qualifier without ]", "*.x ALLOW * *\n", nullptr, "[svc h1, * nobody\nh1, * root\n", "h1", "root", 4000, -1,
       8, "root", nullptr, "line 1(Missing ']')"},
      {"qualifier bad flag", "*.x ALLOW * *\n", nullptr, "[svc,x]h1, * nobody\nh1, * root\n", "h1", "root", 4000,
       -1, 8, "root", nullptr, "line 1(Reserved port must be '1' or '0')"},
      {"missing remote users", "*.x ALLOW * *\n", nullptr, "h1,\nh1, * root\n", "h1", "root", 4000, -1, 8, "root",
       nullptr, "line 1(Missing remote user spec)"},
      {"missing local user", "*.x ALLOW * *\n", nullptr, "h1, root #\nh1, * nobody\n", "h1", "root", 4000, -1, 8,
       "nobody", nullptr, "line 1(Missing local user spec)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // All three files are replaced or removed for each row, so nothing carries over from the row
    // before, and doproxauth has to read them afresh at each call.
    put("auth.cfg", c.auth);
    put("auth_svc.cfg", c.auth_svc);
    put("proxy.cfg", c.proxy);
    // Start values that no row expects, so finding -1 afterwards shows that doproxauth stored it.
    uid_t uid = 12345;
    gid_t gid = 12345;
    std::uint16_t err = 0;
    // The callee gets a flag instead of the port: 700 lies in 512 to 1023 and gives -1, 4000 gives
    // 0. Rules written with [1] or [0] are tested against this flag.
    int resv = c.port >= 512 && c.port <= 1023 ? -1 : 0;
    EXPECT_EQ(doproxauth(&err, "svc", c.host, c.user, resv, &uid, &gid), c.result);
    EXPECT_EQ(err, c.err);
    // Ids can be filled in although the answer is 0: the "unknown group" row expects a refusal
    // together with root's uid and primary gid. A caller must therefore go by the result and not
    // by the ids.
    if (c.luser) {
      EXPECT_EQ(uid, uid_of(c.luser));
      EXPECT_EQ(gid, c.lgroup ? gid_of(c.lgroup) : gid_of_user(c.luser));
    } else {
      EXPECT_EQ(uid, static_cast<uid_t>(-1));
      EXPECT_EQ(gid, static_cast<gid_t>(-1));
    }
    if (c.logged) {
      EXPECT_NE(logged().find(c.logged), std::string::npos) << logged();
    }
  }
}

// Calls the mapping step alone. It deals in names and looks up no accounts, so alice, staff and
// bob need not exist on the system.
TEST_F(Access, ProxyBuffersAndLongLines) {
  char luser[1024] = "x", lgroup[1024] = "x";
  // The answer is 0, yet both buffers receive the default names, replacing the "x" put there
  // above.
  EXPECT_EQ(nlp_proxy1("h1", 0, "svc", "bob", luser, lgroup), 0);  // no file
  EXPECT_STREQ(luser, "nobody");
  EXPECT_STREQ(lgroup, "nogroup");
  // A line longer than a piece goes on as a new line: the tail of a long comment
  // that reads as a mapping line is taken as one.
  std::string proxy = "#" + std::string(1022, 'c') + "h1, bob alice,staff\n";
  // The '#' and 1022 letters make 1023 characters, so the second piece starts exactly at "h1,
  // bob". With one letter more it would start with "ch1" and no longer name the host.
  put("proxy.cfg", proxy.c_str());
  EXPECT_EQ(nlp_proxy1("h1", 0, "svc", "bob", luser, lgroup), -1);
  EXPECT_STREQ(luser, "alice");
  EXPECT_STREQ(lgroup, "staff");
  put("proxy.cfg", "h1, bob *\n");
  EXPECT_EQ(nlp_proxy1("h1", 0, "svc", "bob", luser, lgroup), -1);
  EXPECT_STREQ(luser, "bob");
  // The line names no group, so the "staff" left by the previous call has to be cleared.
  EXPECT_STREQ(lgroup, "");
}

// A service name becomes part of a file name, so one containing slashes could lead out of the
// directory. The test sets up a file that such a name would reach and shows that it is not used.
TEST_F(Access, ServiceNamesStayInTheDaemonDirectory) {
  tree.write("auth_x.cfg", "*.x DENY * *\n");  // one level above the daemon directory
  put("auth.cfg", "*.x ALLOW * *\n");
  ::mkdir((dir + "/auth_a").c_str(), 0755);
  // Joined to the prefix, the name would give auth_a/../../auth_x.cfg, which the directory made
  // above lets the system resolve to the file in the tree's root. That file denies everyone, so an
  // answer of -1 can only come from auth.cfg.
  EXPECT_EQ(nlp_auth1("a/../../auth_x", "h1", "root", 0), -1);  // the general file decided
  std::FILE *f = fopenproxauthfile("", "auth");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A name too long for a path is refused with null instead of being cut, as a cut name could open
  // a different file.
  std::string longname(1024, 's');
  EXPECT_EQ(fopenproxauthfile(longname.c_str(), "auth"), nullptr);
}

// The identity switch runs in a child, which reports through its exit status.
int in_child(int (*fn)()) {
  // A full change of identity cannot be undone, so it happens in a process that ends right after
  // it and leaves the test program as it was.
  pid_t pid = fork();
  // Leaves through _exit so that the child neither runs the exit handlers it shares with the test
  // program nor writes out a copy of its buffered output.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported above 100, apart from the small numbers the checks return: an
  // abort, signal 6, gives 106.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(Access, ImpersonnateAsRootBecomesNobodyWithItsGroupsOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "switching identity needs the super-user; not root here";
  put("auth.cfg", "*.x ALLOW * *\n");
  put("proxy.cfg", "h1, admin nobody,nogroup\n");
  // Static because the lambda has to convert to a plain function pointer and so cannot capture;
  // statics are readable without a capture.
  static gid_t nogroup;
  static uid_t nobody;
  nogroup = gid_of("nogroup");
  nobody = uid_of("nobody");
  ASSERT_NE(nobody, static_cast<uid_t>(-1));
  // Each check returns its own number, so the value of rc in a failure message names the check
  // that failed.
  int rc = in_child([]() -> int {
    std::uint16_t err = 0;
    if (nlp_impersonnate(&err, "svc", "h1", "admin", 0) != -1) return 1;
    if (err != 67) return 2;
    uid_t r, e, s;
    getresuid(&r, &e, &s);
    // The saved id matters as much as the other two: if it were still 0, the process could take
    // the super-user's identity back.
    if (r != nobody || e != nobody || s != nobody) return 3;
    gid_t gr, ge, gs;
    getresgid(&gr, &ge, &gs);
    if (gr != nogroup || ge != nogroup || gs != nogroup) return 4;
    gid_t groups[64];
    int n = getgroups(64, groups);
    // Supplementary groups are separate from the three group ids and survive setgid, so they have
    // to be checked on their own.
    for (int i = 0; i < n; i++)
      if (groups[i] != nogroup) return 5;  // root's groups are gone
    if (setuid(0) == 0) return 6;          // and there is no way back
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

// The two calls fail at different stages: h2 is not admitted by auth.cfg and gives 4, while h1 is
// admitted but maps to an unknown user and gives 8. No child is needed, because neither call may
// change the identity.
TEST_F(Access, ImpersonnateRefusalsLeaveTheProcessAlone) {
  put("auth.cfg", "*.x ALLOW h1 *\n");
  put("proxy.cfg", "h1, admin no_such_user_q7\n");
  std::uint16_t err = 0;
  uid_t before = geteuid();
  EXPECT_EQ(nlp_impersonnate(&err, "svc", "h2", "admin", 0), 0);
  EXPECT_EQ(err, 4);
  EXPECT_EQ(nlp_impersonnate(&err, "svc", "h1", "admin", 0), 0);
  EXPECT_EQ(err, 8);
  EXPECT_EQ(geteuid(), before);
  EXPECT_NE(logged().find("impersonnate error"), std::string::npos);
}

// A user switch that fails after the group switch succeeded: the group is put back
// and the answer is code 23.
TEST_F(Access, ImpersonnateFailedUserSwitchPutsTheGroupBack) {
  if (geteuid() != 0) GTEST_SKIP() << "preparing the partial switch needs the super-user; not root here";
  put("auth.cfg", "*.x ALLOW * *\n");
  put("proxy.cfg", "h1, admin nobody,nogroup\n");
  static gid_t nogroup;
  nogroup = gid_of("nogroup");
  // The files must stay readable after the child gives up the super-user.
  ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
  // Reaching the files needs search permission on both directories of the path, which uid 1 would
  // not have if they were private to root.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // The groups are set before the uid, because setting them freely needs the privilege that
  // setresuid gives up.
  int rc = in_child([]() -> int {
    // Real and effective group 0 and saved group nogroup, running as uid 1:
    // setgid(nogroup) is then allowed, setuid(nobody) is not.
    if (setresgid(0, 0, nogroup) != 0 || setresuid(1, 1, 1) != 0) return 10;
    std::uint16_t err = 0;
    // For an ordinary user setgid changes only the effective group. It becomes nogroup while the
    // real group stays 0, and that is what allows the switch back to 0 once setuid has failed.
    if (nlp_impersonnate(&err, "svc", "h1", "admin", 0) != 0) return 1;
    if (err != 23) return 2;
    if (getegid() != 0 || getgid() != 0) return 3;
    if (geteuid() != 1) return 4;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
