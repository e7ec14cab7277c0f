// Telling and changing the admin server, end to end: OKU_GETSERVER open to anyone,
// OKU_SETSERVER only for the super-user of a host the access rules trust with
// "SETSL", the settings rewritten byte for byte and the daemon restarted on its port.
#include "daemon/adminserver.h"

#include "testsupport/daemon_fixture.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/strutil.h"

namespace {
using namespace daemontest;

// Only root on a reserved port may use "SETSL"; every other service stays open.
class AdminServer : public Daemon {
 protected:
  std::string before;
  void SetUp() override {
    Daemon::SetUp();
    if (HasFatalFailure()) return;
    tree.write("etc/auth_SETSL.cfg", "SETSL x ALLOW *[1] root\n");
    before = tree.read("etc/okumend.cfg");
    start();
  }
  bool tmp_left() { return access(tree.path("etc/okumend.tmp").c_str(), F_OK) == 0; }
  bool same_daemon() { return call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump() == "ok 5:2"; }
};

TEST_F(AdminServer, GetServerAnswersAnyone) {
  EXPECT_EQ(call_as_nobody("OKUMEND", "OKU_GETSERVER").values.at(0), "ok 1:127.0.0.2");
}

TEST_F(AdminServer, RefusalsChangeNothing) {
  struct Case {
    const char *what;
    bool as_root;
    std::vector<Arg> args;
    const char *answer;
  } cases[] = {
      {"ordinary source port", false, {"127.0.0.3"}, "ok 5:4"},
      {"a quote in the name", true, {"new\"\nNLP_ALLOW_INTERNAL_STACK \"1"}, "ok 5:66"},
      {"a blank in the name", true, {"a b"}, "ok 5:66"},
      {"empty name", true, {""}, "ok 5:66"},
      {"two values", true, {"127.0.0.3", "127.0.0.4"}, "ok 5:66"},
      {"a number", true, {static_cast<std::int32_t>(3)}, "ok 5:66"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_root && geteuid() != 0) continue;  // only the super-user has a reserved port
    std::string got = c.as_root ? call("OKUMEND", "OKU_SETSERVER", c.args).dump()
                                : call_as_nobody("OKUMEND", "OKU_SETSERVER", c.args).values.at(0);
    EXPECT_EQ(got, c.answer);
    EXPECT_EQ(tree.read("etc/okumend.cfg"), before);
    EXPECT_EQ(tree.read("etc/admin.cfg"), "");
    EXPECT_TRUE(same_daemon());
  }
  EXPECT_TRUE(logged("not root : permission denied to change server name on this host"));
}

TEST_F(AdminServer, AccessRulesMustTrustTheCaller) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs the super-user";
  tree.write("etc/auth_SETSL.cfg", "SETSL x DENY * root\n");
  EXPECT_EQ(call("OKUMEND", "OKU_SETSERVER", {"127.0.0.3"}).dump(), "ok 5:4");
  EXPECT_EQ(tree.read("etc/okumend.cfg"), before);
  EXPECT_TRUE(logged("Warning - permission denied for user root on host `"));
  EXPECT_TRUE(same_daemon());
}

TEST_F(AdminServer, SetServerRewritesTheSettingsAndRestarts) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs the super-user";
  const std::string p = std::to_string(port);
  // Comments, blank lines, indentation and a quoted name stay as they are; only the
  // ADMINSERVER line changes.
  const std::string head = "# okumend settings\n\n\"PORT_NUMBER\"\t\"" + p +
                           "\"   # the daemon port\n  NLP_NODAEMON \"1\"\n\tDONT_USE_PS\t\"1\"\n";
  stop();
  tree.write("etc/okumend.cfg", head + "ADMINSERVER   \"127.0.0.2\"  # set at install\n# end\n", 0600);
  start();
  EXPECT_EQ(call("OKUMEND", "OKU_GETSERVER").dump(), "ok 1:127.0.0.2");
  EXPECT_EQ(call("OKUMEND", "OKU_SETSERVER", {"127.0.0.3"}).dump(), "ok 5:67");
  EXPECT_EQ(tree.read("etc/okumend.cfg"), head + "ADMINSERVER\t\"127.0.0.3\"\t\t# Modified dynamically\n# end\n");
  struct stat st;
  ASSERT_EQ(stat(tree.path("etc/okumend.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(tree.read("etc/admin.cfg"), "");
  EXPECT_FALSE(tmp_left());
  // The old daemon ends; a new one on the same port names the new server.
  pid_t old = pid;
  EXPECT_EQ(wait_exit(old, 15), 0);
  pid = -1;
  pid_t now = new_daemon(tree, old);
  ASSERT_GT(now, 0);
  EXPECT_NE(now, old);
  EXPECT_NE(kill(old, 0), 0);
  EXPECT_EQ(call("OKUMEND", "OKU_GETSERVER").dump(), "ok 1:127.0.0.3");
  // The new daemon turned to the new server to register (here this very daemon, on
  // another loopback address, so it says so instead).
  EXPECT_TRUE(logged("Backup server 127.0.0.3 is this daemon under another address; not registering"));
  kill(now, SIGTERM);
  EXPECT_TRUE(wait_until([&] { return kill(now, 0) != 0 && port_free(port); }));
}

// The name in use already: nothing is rewritten; the daemon restarts all the same,
// unless that name is this host and this daemon already serves as the backup server.
TEST_F(AdminServer, TheNameInUseIsNotRewritten) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs the super-user";
  const std::string p = std::to_string(port);
  struct Case {
    const char *server;
    bool restarts;
  } cases[] = {{"localhost", false}, {"127.0.0.2", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.server);
    if (pid > 0) stop();
    const std::string settings = "PORT_NUMBER \"" + p + "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"" +
                                 c.server + "\"\n";
    tree.write("etc/okumend.cfg", settings, 0600);
    start();
    EXPECT_EQ(call("OKUMEND", "OKU_SETSERVER", {c.server}).dump(), "ok 5:67");
    EXPECT_EQ(tree.read("etc/okumend.cfg"), settings);
    struct stat st;
    ASSERT_EQ(stat(tree.path("etc/okumend.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file was not rewritten
    if (!c.restarts) {
      EXPECT_TRUE(same_daemon());
      continue;
    }
    pid_t old = pid;
    EXPECT_EQ(wait_exit(old, 15), 0);
    pid = -1;
    pid_t now = new_daemon(tree, old);
    ASSERT_GT(now, 0);
    EXPECT_EQ(call("OKUMEND", "OKU_GETSERVER").dump(), std::string("ok 1:") + c.server);
    kill(now, SIGTERM);
    EXPECT_TRUE(wait_until([&] { return kill(now, 0) != 0 && port_free(port); }));
  }
}

// Settings whose ADMINSERVER pair the line rewrite does not recognise (quoted in
// another way than with double quotes) would keep the old server after a restart:
// refused, nothing changed, the same daemon serves on.
TEST_F(AdminServer, SettingsThatWouldKeepTheOldServerAreLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs the super-user";
  const std::string p = std::to_string(port);
  for (const char *pair : {"ADMINSERVER '127.0.0.2'\n", "'ADMINSERVER' `127.0.0.2`\n"}) {
    SCOPED_TRACE(pair);
    stop();
    const std::string settings = "PORT_NUMBER \"" + p + "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\n" + pair;
    tree.write("etc/okumend.cfg", settings);
    start();
    EXPECT_EQ(call("OKUMEND", "OKU_GETSERVER").dump(), "ok 1:127.0.0.2");
    EXPECT_EQ(call("OKUMEND", "OKU_SETSERVER", {"127.0.0.3"}).dump(), "ok 5:66");
    EXPECT_EQ(tree.read("etc/okumend.cfg"), settings);
    EXPECT_FALSE(tmp_left());
    EXPECT_TRUE(same_daemon());
    EXPECT_EQ(call("OKUMEND", "OKU_GETSERVER").dump(), "ok 1:127.0.0.2");
  }
  EXPECT_TRUE(logged("Error rewriting configuration file"));
}

TEST_F(AdminServer, AdminCfgTakesTheNameWhenTheSettingsHaveNone) {
  if (geteuid() != 0) GTEST_SKIP() << "a reserved source port needs the super-user";
  const std::string p = std::to_string(port);
  stop();
  tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + p + "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\n");
  tree.write("etc/admin.cfg", "127.0.0.2:" + p + "\n");
  start();
  EXPECT_EQ(call("OKUMEND", "OKU_SETSERVER", {"127.0.0.4"}).dump(), "ok 5:67");
  EXPECT_EQ(tree.read("etc/admin.cfg"), "127.0.0.4\n");
  EXPECT_EQ(tree.read("etc/okumend.cfg"), "PORT_NUMBER \"" + p + "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\n");
  pid_t old = pid;
  EXPECT_EQ(wait_exit(old, 15), 0);
  pid = -1;
  pid_t now = new_daemon(tree, old);
  ASSERT_GT(now, 0);
  EXPECT_EQ(call("OKUMEND", "OKU_GETSERVER").dump(), "ok 1:127.0.0.4");
  kill(now, SIGTERM);
  EXPECT_TRUE(wait_until([&] { return kill(now, 0) != 0 && port_free(port); }));
}
}  // namespace

// The old-protocol forms over a socket pair, the request packet already read.
namespace {
TEST(OldAdminServer, GetAndSet) {
  testsupport::ProductTree tree;
  static char *none[] = {nullptr};
  myenviron = none;
  dirnlp = merge_str(tree.daemon_dir().c_str(), nullptr);
  std::snprintf(nlpconffile, sizeof nlpconffile, "%s/okumend.cfg", tree.daemon_dir().c_str());
  tree.write("etc/okumend.cfg", "ADMINSERVER \"old\"\n");
  tree.write("etc/auth_SETSL.cfg", "SETSL x ALLOW *[1] root\n");
  std::strcpy(servliname, "old");
  using nlptest::cat;
  using nlptest::hdr;
  {
    nlptest::Wire w;
    std::uint16_t param = 0;
    EXPECT_EQ(getserver(w.conn, &param), -1);
    EXPECT_EQ(w.sent(), cat({hdr(NR_OK, 0, 0, 14), nlptest::B(std::string("old\0", 4)), nlptest::zeros(10)}));
  }
  const std::string before = "ADMINSERVER \"old\"\n";
  hslinaddr = 0;  // no server to register with
  struct Case {
    const char *what;
    int resvport;
    std::string name;
    nlptest::Bytes answer;
    int result, param;
    std::string after;
  } cases[] = {
      {"ordinary port", 0, "new", hdr(NR_NOTOK, 4, 0, 0), 0, 4, before},
      {"a quote", -1, "new\"x", hdr(NR_NOTOK, 66, 0, 0), 0, 66, before},
      {"the name it has", -1, "old", hdr(NR_OK, 0, 0, 0), -1, 0, before},
      {"a new name", -1, "new", hdr(NR_OK, 0, 0, 0), -1, 0, "ADMINSERVER\t\"new\"\t\t# Modified dynamically\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    tree.write("etc/okumend.cfg", before);
    nlptest::Wire w;
    w.conn->rhost = merge_str("h1", nullptr);
    w.conn->resvport = c.resvport;
    std::string payload = c.name + std::string(11, '\0');
    w.feed(cat({hdr(NR_SETSERVER, 0, 0, static_cast<int>(payload.size())), nlptest::B(payload)}));
    std::uint16_t code = 0, p = 0, param = 0;
    ASSERT_GE(rrdargs(w.conn, &code, &p, static_cast<char *>(nullptr)), 0);
    EXPECT_EQ(setserver(w.conn, &param), c.result);
    EXPECT_EQ(param, c.param);
    EXPECT_EQ(w.sent(), c.answer);
    EXPECT_EQ(tree.read("etc/okumend.cfg"), c.after);
  }
}
}  // namespace
