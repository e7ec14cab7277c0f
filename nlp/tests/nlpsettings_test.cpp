/*
 * Tests the start-up of a program: how the settings file, the admin and port files and the
 * environment become the daemon variables, the host addresses and the preferences. One fixture
 * runs the whole start-up through nlp_inienv2 and captures its log; a derived one loads a settings
 * file and applies the daemon variables only. Plain tests read a settings text straight into
 * pnlplist. The results are process-wide variables, so the helpers reset what an earlier load
 * could leave behind. The start-up and the load steps answer -1 on success and 0 on failure.
 */
#include "nlp/nlpsettings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/hostnames.h"
#include "nlp/pkttrace.h"
#include "runtime/lexer.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
using testsupport::ProductTree;

std::string lowered(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A product tree whose private hosts file knows this host as 127.0.0.2 and a
// second host as 127.0.0.3, so that no test asks the system resolver. The log
// goes to the error stream (OKUTDEBUG) so that its lines can be checked.
class Settings : public ::testing::Test {
 protected:
  ProductTree tree;
  // Kept exactly as the system gives it; lowered() is applied only where a lower-case name is
  // expected.
  std::string sysname;

  void SetUp() override {
    setlocale(LC_ALL, "C");
    // An empty list, static because myenviron keeps pointing at it after SetUp has returned. Here
    // the tests pass their settings with setenv instead.
    static char *none[] = {nullptr};
    myenviron = none;
    for (const char *v : {"NLP_NODAEMON", "NLP_PKT_DEBUG", "NLP_TIMEOUT", "NLP_MAXTCPWRITE", "STRIP_DOMAIN",
                          "NLP_HOSTNAME", "ALPHA_HOSTS", "OKUTLOGLEVEL", "OKUTMASK"})
      unsetenv(v);
    char buf[256] = "";
    gethostname(buf, sizeof buf);
    buf[255] = '\0';
    sysname = buf;
    // This host gets a qualified name, its plain name and one alias, all at 127.0.0.2. The alias
    // lets a test name this host by a text that differs from localhost.
    tree.write("etc/hosts.nlp", "\"127.0.0.2\" " + lowered(sysname) + ".dom.test " + sysname +
                                    " alias-of-me\n\"127.0.0.3\" server2.dom.test server2\n");
    setenv("NLP_HOSTFILE", tree.path("etc/hosts.nlp").c_str(), 1);
    setenv("NLP_ONLYHOSTFILE", "1", 1);
    setenv("OKUTDEBUG", "1", 1);
  }
  // A system name without a dot is replaced by the official name from the hosts file, as box
  // becomes box.dom.test; one with a dot is only lowered.
  std::string expected_localhost() const {
    return sysname.find('.') == std::string::npos ? lowered(sysname) + ".dom.test" : lowered(sysname);
  }
  // The start-up of a program "okut", its log captured.
  int start(std::string *log = nullptr, const char *applic = "okut") {
    // The capture is ended before anything is checked, so a failing start-up cannot leave the
    // error stream captured for the next test.
    testing::internal::CaptureStderr();
    int r = nlp_inienv2("OKUT", applic, "okut", "1.0");
    std::string text = testing::internal::GetCapturedStderr();
    if (log) *log = text;
    return r;
  }
  void cfg(const std::string &text) { tree.write("etc/okumend.cfg", text); }
};

TEST_F(Settings, NoSettingsFileMeansDefaultsAndNoAdminFile) {
  // Three files that must have no effect: without okumend.cfg neither the admin file nor the port
  // file is applied, and the backup copy is not taken in its place. The port stays 617 and the
  // server name stays empty.
  tree.write("etc/admin.cfg", "elsewhere:9000\n");
  tree.write("etc/portnum.cfg", "700\n");
  tree.write("etc/okumend.cfg.bak", "PORT_NUMBER \"618\"\n");
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(nlpportnum, 617);
  EXPECT_STREQ(servliname, "");
  EXPECT_EQ(servliport, 0);
  EXPECT_EQ(nlp_is_server, 0);
  EXPECT_EQ(maxtcpwrite, 65535);
  EXPECT_STREQ(dirnlp, tree.daemon_dir().c_str());
  EXPECT_EQ(std::string(nlpconffile), tree.daemon_dir() + "/okumend.cfg");
  EXPECT_EQ(std::string(localhost), expected_localhost());
  EXPECT_STREQ(nlpprefenv, "OKUT");
  // The local address is known even though the server is not.
  EXPECT_EQ(hmyinaddr, 0x7f000002u);
}

TEST_F(Settings, AdminFileWithNameAndPort) {
  cfg("# daemon settings\nPORT_NUMBER \"618\"\n");
  // The port in this file belongs to the admin server and goes to servliport, while PORT_NUMBER
  // sets nlpportnum; neither changes the other. The server's address is kept twice, in host order
  // in hslinaddr and in network order in nslinaddr.
  tree.write("etc/admin.cfg", "server2:8617\n");
  ASSERT_EQ(start(), -1);
  EXPECT_STREQ(servliname, "server2");
  EXPECT_EQ(servliport, 8617);
  EXPECT_EQ(nlpportnum, 618);
  EXPECT_EQ(nlp_is_server, 0);
  EXPECT_EQ(hslinaddr, 0x7f000003u);
  EXPECT_EQ(nslinaddr, htonl(0x7f000003u));
}

// The daemon settings applied from a settings file, without the rest of the start-up.
class DaemonVars : public Settings {
 protected:
  // Repeats the start-up steps in the order they depend on: the directories, a fresh list, the
  // file read into the list, and then the variables set from the list. The result is that of the
  // last step alone; a failure to read the file is reported separately.
  int load(const std::string &settings) {
    EXPECT_EQ(set_dirvusk(), -1);
    EXPECT_EQ(set_dirnlp(), -1);
    if (pnlplist) freelist(pnlplist);
    pnlplist = newlist();
    // Several loads run in one test, so the ports go back to their defaults first. Otherwise a row
    // without a port would show the port of the row before.
    servliport = 0;
    nlpportnum = 617;
    std::string path = tree.write("etc/okumend.cfg", settings);
    FILE *f = std::fopen(path.c_str(), "r");
    int loaded = loadnlplist(f);
    std::fclose(f);
    EXPECT_EQ(loaded, -1);
    return loadnlpvars("OKUT");
  }
};

TEST_F(DaemonVars, AdminFileTable) {
  // The admin file wins over ADMINSERVER, and localhost is used when neither gives a name. Only
  // the first word of the file counts. Its two halves are independent: h:notanumber keeps the name
  // with port 0, and :8617 keeps the port with the default name.
  const struct {
    const char *settings;
    const char *admin;  // null: no file
    const char *name;
    int port;
  } rows[] = {
      {"", "h:8617\n", "h", 8617},
      {"", "  h \n more words\n", "h", 0},
      {"ADMINSERVER \"adm\"", "", "adm", 0},
      {"ADMINSERVER \"adm\"", nullptr, "adm", 0},
      {"", "", "localhost", 0},
      {"", "h:notanumber", "h", 0},
      {"", ":8617", "localhost", 8617},
      {"ADMINSERVER \"adm\"", "other", "other", 0},
  };
  for (const auto &r : rows) {
    // Removing the file first makes a null row differ from an empty one: null leaves no file at
    // all, while "" makes a file with nothing in it.
    unlink(tree.path("etc/admin.cfg").c_str());
    if (r.admin) tree.write("etc/admin.cfg", r.admin);
    ASSERT_EQ(load(r.settings), -1) << r.settings << " / " << (r.admin ? r.admin : "(none)");
    EXPECT_STREQ(servliname, r.name) << r.settings << " / " << (r.admin ? r.admin : "(none)");
    EXPECT_EQ(servliport, r.port) << r.settings << " / " << (r.admin ? r.admin : "(none)");
  }
}

TEST_F(DaemonVars, OverlongServerNamesFail) {
  // The two sources have different limits. A name from the admin file may have 254 characters and
  // fails at 255, while ADMINSERVER allows 255 and fails at 256. Too long a name fails the load
  // and is not cut.
  tree.write("etc/admin.cfg", std::string(255, 'a') + ":1\n");
  EXPECT_EQ(load(""), 0);
  tree.write("etc/admin.cfg", std::string(254, 'a') + ":1\n");
  EXPECT_EQ(load(""), -1);
  EXPECT_EQ(std::strlen(servliname), 254u);
  unlink(tree.path("etc/admin.cfg").c_str());
  EXPECT_EQ(load("ADMINSERVER \"" + std::string(256, 'b') + "\""), 0);
  EXPECT_EQ(load("ADMINSERVER \"" + std::string(255, 'b') + "\""), -1);
}

TEST_F(DaemonVars, PortFileWinsOverPortNumber) {
  const struct {
    const char *portnum;  // null: no file
    int port;
  } rows[] = {{"8617\n", 8617}, {"", 618}, {nullptr, 618}, {"  9000 trailing", 9000}};
  // An empty port file counts like a missing one, so PORT_NUMBER gives 618. Blanks before the
  // number and text after it are ignored.
  for (const auto &r : rows) {
    unlink(tree.path("etc/portnum.cfg").c_str());
    if (r.portnum) tree.write("etc/portnum.cfg", r.portnum);
    ASSERT_EQ(load("PORT_NUMBER \"618\""), -1);
    EXPECT_EQ(nlpportnum, r.port) << (r.portnum ? r.portnum : "(none)");
  }
}

TEST_F(DaemonVars, NoDaemonFromTheEnvironmentWins) {
  ASSERT_EQ(load("NLP_NODAEMON \"0\""), -1);
  EXPECT_EQ(nlpnodaemon, 0);
  ASSERT_EQ(load("NLP_NODAEMON \"2\""), -1);
  EXPECT_EQ(nlpnodaemon, 2);
  // Set only after the file's own values have been checked, since from here on the environment
  // hides them: the file says 0 and the result is 1.
  setenv("NLP_NODAEMON", "1", 1);
  ASSERT_EQ(load("NLP_NODAEMON \"0\""), -1);
  EXPECT_EQ(nlpnodaemon, 1);
}

TEST_F(DaemonVars, VirtualHostname) {
  ASSERT_EQ(load("VIRTUAL_HOSTNAME \"vhost\""), -1);
  EXPECT_STREQ(virtual_hostname, "vhost");
  // An empty value means no virtual host and is stored as null, not as an empty string. It also
  // clears the vhost left by the load before.
  ASSERT_EQ(load("VIRTUAL_HOSTNAME \"\""), -1);
  EXPECT_EQ(virtual_hostname, nullptr);
  ASSERT_EQ(load(""), -1);
  EXPECT_EQ(virtual_hostname, nullptr);
}

// The settings list read from a text, with the reader's result.
int read_list(const std::string &text) {
  if (pnlplist) freelist(pnlplist);
  pnlplist = newlist();
  // The stream reads straight from the string's memory without a copy, so it is closed before the
  // caller's text can go away. Mode r keeps the cast from leading to a write.
  FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  int r = loadnlplist(f);
  std::fclose(f);
  return r;
}

// Follows the list from its head, so the result also shows the order in which the pairs were
// stored.
std::vector<std::string> pairs() {
  std::vector<std::string> out;
  for (plist_prop *p = pnlplist->props; p; p = p->next) out.push_back(std::string(p->name) + "=" + p->value);
  return out;
}

TEST(SettingsFile, PairsInFileOrder) {
  setlocale(LC_ALL, "C");
  // Keywords may be bare or quoted, values may use any of the three quote signs, and line ends do
  // not matter between pairs. Both DUP pairs stay in the list; the second is merely hidden from
  // look-ups by keyword.
  EXPECT_EQ(read_list("# comment\nPORT_NUMBER \"618\"  \"QUOTED KEY\" 'v 2'\n"
                      "DUP \"first\"\nDUP \"second\" LAST `x`"),
            -1);
  EXPECT_EQ(pairs(), (std::vector<std::string>{"PORT_NUMBER=618", "QUOTED KEY=v 2", "DUP=first",
                                               "DUP=second", "LAST=x"}));
  // Every look-up finds the first of two equal keywords.
  EXPECT_STREQ(*xlgetprop(pnlplist, "DUP"), "first");
}

TEST(SettingsFile, NumberWhereAKeywordIsExpectedEndsQuietly) {
  // The 42 stops the reading but the result is still success, so the caller gets A alone and no
  // sign that B was dropped. An unquoted value, by contrast, leads to a warning at start-up.
  EXPECT_EQ(read_list("A \"1\"\n42 B \"2\"\n"), -1);
  EXPECT_EQ(pairs(), std::vector<std::string>{"A=1"});
}

TEST(SettingsFile, LookAheadOfTheCallerIsKept) {
  // The reader uses the same lexer variables as its caller. The character the caller had already
  // read ahead must be back afterwards, or it would be lost from the caller's own text.
  nlscarlu = 'x';
  EXPECT_EQ(read_list("A \"1\""), -1);
  EXPECT_EQ(nlscarlu, 'x');
}

TEST_F(Settings, UnquotedValueWarnsAndDaemonVarsAreNotApplied) {
  // The fault is the 618 without quotes. ADMINSERVER has been stored by then, but since reading
  // failed no daemon variable is set, not even from the valid admin file, and NLP_TIMEOUT is never
  // reached. The start-up itself still succeeds.
  cfg("ADMINSERVER \"server2\"\nPORT_NUMBER 618\nNLP_TIMEOUT \"7\"\n");
  tree.write("etc/admin.cfg", "server2:8617\n");
  std::string log;
  ASSERT_EQ(start(&log), -1);
  EXPECT_NE(log.find("Warning ! Error in configuration file"), std::string::npos) << log;
  EXPECT_EQ(nlpportnum, 617);
  EXPECT_STREQ(servliname, "");
  EXPECT_EQ(servliport, 0);
  // The pairs before the fault stay visible to the preference look-up.
  ASSERT_NE(nlppref("ADMINSERVER"), nullptr);
  EXPECT_STREQ(nlppref("ADMINSERVER"), "server2");
  EXPECT_EQ(nlppref("NLP_TIMEOUT"), nullptr);
}

TEST_F(Settings, LocalHostNamedServerWithoutLookingItUp) {
  cfg("ADMINSERVER \"LocalHost\"\n");
  ASSERT_EQ(start(), -1);
  EXPECT_STREQ(servliname, "LocalHost");
  EXPECT_EQ(nlp_is_server, -1);
  EXPECT_EQ(hslinaddr, 0x7f000002u);
  EXPECT_EQ(nslinaddr, nmyinaddr);
}

TEST_F(Settings, ServerUnderAnotherNameOfThisHost) {
  // The text differs from localhost, so the host is recognised as the server by its equal address,
  // 127.0.0.2.
  cfg("ADMINSERVER \"alias-of-me\"\n");
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(nlp_is_server, -1);
  EXPECT_EQ(hslinaddr, hmyinaddr);
}

TEST_F(Settings, UnknownServerIsNotFatal) {
  cfg("ADMINSERVER \"nowhere\"\n");
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(nlp_is_server, 0);
  EXPECT_EQ(hslinaddr, 0u);
  // Asked directly, the address step reports the unknown server with 0, although the start-up
  // around it answered -1.
  EXPECT_EQ(init_inaddr(), 0);
}

// The start-up asks for each name's address once. With NLP_HOSTNAME and a backup
// server named as the system names this host, the hosts file is read for the
// system's name, for its reverse name, for NLP_HOSTNAME and for the name that
// NLP_HOSTNAME is checked against; the local address and the server's address come
// from what those found. After the start-up every look-up reads the file again.
TEST_F(Settings, StartUpLooksEachNameUpOnce) {
  if (sysname.find('.') != std::string::npos) GTEST_SKIP() << "the system's name has a domain: no reverse look-up";
  cfg("ADMINSERVER \"" + sysname + "\"\n");
  setenv("NLP_HOSTNAME", "alias-of-me", 1);
  setenv("OKUTLOGLEVEL", "60", 1);
  // Counts the log line written for each reading of the hosts file. Stepping one character past a
  // hit makes the next search find the following line and not the same one again.
  auto reads = [](const std::string &log) {
    int n = 0;
    for (size_t at = 0; (at = log.find("File for hosts is ", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  std::string log;
  ASSERT_EQ(start(&log), -1);
  EXPECT_EQ(reads(log), 4) << log;
  EXPECT_STREQ(localhost, "alias-of-me");
  EXPECT_EQ(hmyinaddr, 0x7f000002u);
  EXPECT_EQ(hslinaddr, 0x7f000002u);
  EXPECT_EQ(nlp_is_server, -1);

  tree.write("etc/hosts.nlp", "\"127.0.0.4\" alias-of-me\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(gethinaddr("alias-of-me", nullptr), 0x7f000004u);
  EXPECT_EQ(reads(testing::internal::GetCapturedStderr()), 1);
}

TEST_F(Settings, SearchPathOfOtherProgramsEndsInTheDaemonDirectory) {
  ASSERT_EQ(start(nullptr, "okut"), -1);
  std::string path = pathapplic;
  std::string tail = ":" + tree.daemon_dir();
  // Checked first because the subtraction below is unsigned: a shorter path would wrap round to a
  // huge position and substr would throw.
  ASSERT_GE(path.size(), tail.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
}

TEST_F(Settings, DaemonSearchPathIsLeftAlone) {
  // Only the program name differs from the test before. For the daemon itself its own directory is
  // not added to the path.
  ASSERT_EQ(start(nullptr, "okumend"), -1);
  std::string path = pathapplic;
  EXPECT_EQ(path.find(tree.daemon_dir()), std::string::npos) << path;
}

TEST_F(Settings, PreferencesOfTheSettingsFileReachTheTransport) {
  // The three pairs share one line, which the reader allows. NLP_PKT_DEBUG is "0" here, and the
  // trace file is expected all the same.
  cfg("NLP_TIMEOUT \"12\" NLP_MAXTCPWRITE \"4096\" NLP_PKT_DEBUG \"0\"\n");
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(nlptimeout, 12);
  EXPECT_EQ(maxtcpwrite, 4096);
  // The trace file of the application is made, private to its owner.
  EXPECT_NE(wr_pkt_debug, 0);
  struct stat st {};
  ASSERT_EQ(stat(tree.path("log/okut.pkt").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission and set-id bits, so the file must be
  // readable and writable by its owner and carry nothing else.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Settings, DaemonDirectoryIsExported) {
  ASSERT_EQ(set_dirvusk(), -1);
  ASSERT_EQ(set_dirnlp(), -1);
  EXPECT_STREQ(dirnlp, tree.daemon_dir().c_str());
  bool found = false;
  std::string want = "OKUMEND_DIR=" + tree.daemon_dir();
  for (char **e = myenviron; e && *e; e++) found = found || want == *e;
  EXPECT_TRUE(found);
  // OKUMEND_DIR= takes 12 characters, so the entry would be 1024 long before its terminator, and
  // set_dirnlp refuses it. myenviron is emptied again because it still holds the entry exported
  // above.
  setenv("OKUMEND_DIR", std::string(1024 - 12, 'd').c_str(), 1);
  static char *none[] = {nullptr};
  myenviron = none;
  EXPECT_EQ(set_dirnlp(), 0);
}

TEST_F(Settings, OverlongPrefixFails) {
  // The return value alone does not say which step failed, so nl_line is checked as well.
  std::string prefix(1018, 'P');
  testing::internal::CaptureStderr();
  EXPECT_EQ(nlp_inienv2(prefix.c_str(), "okut", "okut", nullptr), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(nl_line, 455);
}

TEST_F(Settings, PreferenceDefaultsAndOverrides) {
  const struct {
    const char *key;
    int value;
  } defaults[] = {
      {"NLP_CONNECT_TIMEOUT", 45}, {"NLP_FIRST_CONNECT_TIMEOUT", 10}, {"NLP_MAXTCPWRITE", 65535},
      {"NLP_SNDBUFSIZE", 65552},   {"NLP_RCVBUFSIZE", 65552},         {"PORT_NUMBER", 617},
      {"NLP_RESV_MIN_PORT", 512},  {"NLP_RESV_MAX_PORT", 1023},       {"NLP_NORMAL_MIN_PORT", 1024},
      {"NLP_NORMAL_MAX_PORT", 32000}, {"NLP_LISTEN_MIN_PORT", 1024},  {"NLP_LISTEN_MAX_PORT", 32000},
      {"NLP_NB_BIND_TRY", 1024},   {"BIND_TIMEOUT", 5},               {"SO_REUSEADDR", 1},
      {"SO_KEEPALIVE", 1},         {"NLP_REOPEN_NBTRY", 3},           {"NLP_PING_TIMEOUT", 10},
      {"RESTART_TIMEOUT", 120},    {"RECOVER_TIMEOUT", 900},          {"NLP_FIRST_RECOVER_PORT", 0},
      {"NLP_ALLOW_INTERNAL_STACK", 0}, {"NO_SUCH_KEY", 0},
  };
  // Asked before any start-up in this test, so these are the built-in values. A keyword that is
  // not known gives 0 and no error.
  for (const auto &d : defaults) EXPECT_EQ(nlp_intpref(d.key), d.value) << d.key;
  cfg("NLP_CONNECT_TIMEOUT \"30\" NLP_PING_TIMEOUT \"4\"\n");
  // The same keyword stands in the file with 4. The environment wins, so 2 is expected, while
  // NLP_CONNECT_TIMEOUT, set only in the file, replaces its default of 45 with 30.
  setenv("NLP_PING_TIMEOUT", "2", 1);
  ASSERT_EQ(start(), -1);
  EXPECT_EQ(nlp_intpref("NLP_CONNECT_TIMEOUT"), 30);
  EXPECT_EQ(nlp_intpref("NLP_PING_TIMEOUT"), 2);
}

TEST(SysErrStr, Texts) {
  // No error gives an empty text, so it can be added to a message without a check. Numbers for
  // which the system has no text, too large or negative, are shown as numbers.
  errno = 0;
  EXPECT_STREQ(sys_err_str(), "");
  errno = ENOENT;
  EXPECT_STREQ(sys_err_str(), "(No such file or directory)");
  errno = 5000;
  EXPECT_STREQ(sys_err_str(), "(errno = 5000)");
  errno = -3;
  EXPECT_STREQ(sys_err_str(), "(errno = -3)");
}
}  // namespace
