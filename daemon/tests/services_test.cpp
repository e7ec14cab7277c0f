// NR_FORK end to end: a real okumend forks the test service for a client, with exactly
// the daemon's arguments; the plug-in fallback; the refusals on the wire; the option
// exchange; and, as the super-user, the identity the child runs under.
#include "daemon/services.h"

#include <regex>

#include "nlp/openconn.h"
#include "runtime/version.h"
#include "testsupport/daemon_fixture.h"

namespace {
using namespace daemontest;

class Services : public Daemon {
 protected:
  // The command line the test service wrote, one word a line.
  std::string argv_of(const std::string &service, const std::string &file, bool as_nobody = false) {
    std::string path = tree.path("tmp/" + file);
    Reply r = as_nobody ? call_as_nobody(service.c_str(), "WRITEARGV", {path.c_str()})
                        : call(service.c_str(), "WRITEARGV", {path.c_str()});
    EXPECT_TRUE(r.ok) << r.dump();
    return tree.read("tmp/" + file);
  }
  static std::string words(std::initializer_list<std::string> list) {
    std::string s;
    for (const auto &w : list) s += w + "\n";
    return s;
  }
};

TEST_F(Services, ForkedServiceAnswersATransaction) {
  start();
  Reply r = call("TESTSVC", "ECHO", {"hello", 7});
  ASSERT_TRUE(r.ok) << r.dump();
  EXPECT_EQ(r.dump(), "ok 1:hello 5:7");
}

// What a forked service writes into its own log when it starts, at the default
// level: the banner, the line that names the backup server, and (from a reserved
// port) the line that says so. The start-up line carries no error text of the files
// and look-ups that came before it.
TEST_F(Services, ServiceStartUpLines) {
  start();
  ASSERT_TRUE(call("TESTSVC", "ECHO", {"x"}).ok);
  bool root = geteuid() == 0;
  std::string text = tree.read(root ? "log/okutestsvc.lg1" : "home/.okutestsvc/log/okutestsvc.lg1");
  text = std::regex_replace(text, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"), "DATE");
  text = std::regex_replace(text, std::regex(R"(okutestsvc \(\d+\))"), "okutestsvc (PID)");
  std::string expected = std::string("\n********* DATE START OF APPLICATION \"okutestsvc ") + oku_version +
                         "\", LOGLEVEL=\"20\"\n"
                         "DATE I20110340 okutestsvc (PID) init_inaddr: Remote host, or alias `127.0.0.2' is server\n";
  if (root) expected += "DATE I20160040 okutestsvc (PID) nlp_init_server: Remote host use reserved port\n";
  EXPECT_EQ(text, expected);
}

// The words of the services line (a longer name on an earlier line does not match),
// then -S 3 -h <host> -u <user as sent> -s <service>, and -R for a reserved port.
TEST_F(Services, ChildGetsExactlyTheDaemonsArguments) {
  tree.write("etc/services",
             "TESTSVCLONG okutestsvc wrong-line\n"
             "  # a comment\n"
             "\n"
             "TESTSVC\tokutestsvc  okutestsvc -x # the rest is a comment\n");
  start();
  std::string user = nlp_get_user();
  bool root = geteuid() == 0;
  std::string expected = words({"okutestsvc", "-x", "-S", "3", "-h", "localhost", "-u", user, "-s", "TESTSVC"});
  EXPECT_EQ(argv_of("TESTSVC", "argv1"), expected + (root ? "-R\n" : ""));
  if (root) {
    // From an ordinary port, as "nobody" (mapped to itself): no "-R".
    EXPECT_EQ(argv_of("TESTSVC", "argv2", true),
              words({"okutestsvc", "-x", "-S", "3", "-h", "localhost", "-u", "nobody", "-s", "TESTSVC"}));
  }
}

// A services line may give a forked service up to 10 argument words; a line with
// more is bad syntax, and the request is refused as for a service that is not there.
TEST_F(Services, TenArgumentWordsAtMost) {
  std::string ten = "okutestsvc", eleven;
  for (int i = 2; i <= 10; ++i) ten += " w" + std::to_string(i);
  eleven = ten + " w11";
  tree.write("etc/services", "TEN okutestsvc " + ten + "\nELEVEN okutestsvc " + eleven + "\n");
  start();
  std::string user = nlp_get_user();
  std::string expected = "okutestsvc\n";
  for (int i = 2; i <= 10; ++i) expected += "w" + std::to_string(i) + "\n";
  expected += words({"-S", "3", "-h", "localhost", "-u", user, "-s", "TEN"}) + (geteuid() == 0 ? "-R\n" : "");
  EXPECT_EQ(argv_of("TEN", "argv10"), expected);

  int fd = raw_connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, fork_request("ELEVEN")));
  std::string text = std::string("Server does not exist") + '\0' + std::string(10, '\0');
  EXPECT_EQ(recv_n(fd, 8 + text.size()), header(85, 5, static_cast<int>(text.size())) + text);
  close(fd);
  EXPECT_TRUE(wait_until([&] { return logged("Bad syntax for service ELEVEN in file " + tree.path("etc/services")); }));
}

TEST_F(Services, PluginServiceRunsItsProgramAlone) {
  tree.write("etc/plugin/p1/plugin.cfg",
             "<?xml version=\"1.0\"?>\n"
             "<okuml:plugin SERVER=\"PLUGSVC\" BIN=\"okutestsvc\" NAME=\"p1\" TYPE=\"t\"/>\n");
  start();
  std::string user = nlp_get_user();
  EXPECT_EQ(argv_of("PLUGSVC", "argv3"),
            words({tree.path("bin/okutestsvc"), "-S", "3", "-h", "localhost", "-u", user, "-s", "PLUGSVC"}) +
                (geteuid() == 0 ? "-R\n" : ""));
}

// Every refusal on the wire: NR_NOTGRANTED with the error code as parameter and its
// text as the one string, then (after the client's NR_ACK) NR_CLOSE.
struct RefusalCase {
  const char *service;
  int code;
  const char *text;
  bool service_only = false;  // the request names the service and nothing after it
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.service; }

class Refusals : public Services, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AnsweredWithCodeAndText) {
  tree.write("etc/services",
             "DENIED okutestsvc okutestsvc\n"
             "BADUSER okutestsvc okutestsvc\n"
             "NOEXEC noexec noexec\n"
             "ANON okutestsvc okutestsvc\n");
  tree.write("etc/auth_DENIED.cfg", "* x DENY * *\n");
  // A request without a user is the user "nobody": denied here, whoever else may come.
  tree.write("etc/auth_ANON.cfg", "* x DENY * nobody\n* x ALLOW * *\n");
  tree.write("etc/proxy_BADUSER.cfg", "*, * nosuchuser_okutest\n");
  tree.write("bin/noexec", "#!/bin/sh\n", 0644);
  start();
  const RefusalCase &c = GetParam();
  int fd = raw_connect(port);
  ASSERT_GE(fd, 0);
  std::string bare = std::string(76, '\0') + c.service + '\0' + std::string(10, '\0');
  ASSERT_TRUE(send_all(fd, c.service_only ? header(65, 0, static_cast<int>(bare.size())) + bare
                                          : fork_request(c.service)));
  std::string text = std::string(c.text) + '\0' + std::string(10, '\0');
  std::string expected = header(85, c.code, static_cast<int>(text.size())) + text;
  EXPECT_EQ(recv_n(fd, expected.size()), expected);
  ASSERT_TRUE(send_all(fd, header(2, 0, 0)));
  EXPECT_EQ(recv_n(fd, 9), header(5, 0, 0));  // NR_CLOSE, then the end of the connection
  close(fd);
  EXPECT_TRUE(wait_until([&] {
    return logged("Trouble forking child process for service " + std::string(c.service) + " (" + c.text + ")");
  }));
  EXPECT_FALSE(logged("did not receive ack"));
}

INSTANTIATE_TEST_SUITE_P(Services, Refusals,
                         ::testing::Values(RefusalCase{"NOSUCH", 5, "Server does not exist"},
                                           RefusalCase{"DENIED", 4, "Authorization failure"},
                                           RefusalCase{"BADUSER", 8, "Specified user does not exist"},
                                           RefusalCase{"NOEXEC", 7, "Cannot execute program"},
                                           RefusalCase{"ANON", 4, "Authorization failure", true}),
                         [](const auto &info) { return std::string(info.param.service); });

TEST_F(Services, RefusedClientThatClosesIsLogged) {
  start();
  int fd = raw_connect(port);
  ASSERT_TRUE(send_all(fd, fork_request("NOSUCH")));
  EXPECT_EQ(recv_n(fd, 2), std::string("\0\x55", 2));
  close(fd);
  // The warning comes first, the line naming the service right after it.
  EXPECT_TRUE(wait_until([&] { return logged("after failure to fork service NOSUCH"); }));
  EXPECT_TRUE(logged("Warning! did not receive ack from host"));
  EXPECT_TRUE(call("OKUMEND", "OKU_PROCALIVE", {1}).ok);  // the daemon serves on
}

// A request with an option mask: the daemon answers NR_SERV_OPTIONS with the mask and
// waits; after NR_OK the service's first packet (NR_SSTARTED) follows; after NR_CLOSE
// nothing is started and no refusal is sent.
TEST_F(Services, OptionExchange) {
  start();
  std::string request = fork_request("TESTSVC");
  request[3] = 8;  // parameter: option mask 8
  int fd = raw_connect(port);
  ASSERT_TRUE(send_all(fd, request));
  EXPECT_EQ(recv_n(fd, 8), header(16, 8, 0));
  ASSERT_TRUE(send_all(fd, header(67, 0, 0)));
  EXPECT_EQ(recv_n(fd, 4), std::string("\0\x60\0\x04", 4));  // NR_SSTARTED, protocol 4
  close(fd);

  fd = raw_connect(port);
  ASSERT_TRUE(send_all(fd, request));
  EXPECT_EQ(recv_n(fd, 8), header(16, 8, 0));
  ASSERT_TRUE(send_all(fd, header(5, 0, 0)));
  EXPECT_EQ(recv_n(fd, 1), "");  // closed without a refusal
  close(fd);
  EXPECT_TRUE(wait_until([&] { return logged("receive NR_CLOSE"); }));
}

// The client speaks only once the service has: bytes that came with the request
// would be read ahead by the daemon and never reach the child, so the connection is
// refused instead of handed over.
TEST_F(Services, BytesSentAheadOfTheServiceAreRefused) {
  start();
  int fd = raw_connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, fork_request("TESTSVC") + header(2, 0, 0)));  // an NR_ACK too early
  std::string text = std::string("Trouble forking child process") + '\0' + std::string(10, '\0');
  EXPECT_EQ(recv_n(fd, 8 + text.size()), header(85, 31, static_cast<int>(text.size())) + text);
  // The early NR_ACK served as the answer to the refusal: NR_CLOSE follows.
  EXPECT_EQ(recv_n(fd, 9), header(5, 0, 0));
  close(fd);
  EXPECT_TRUE(wait_until([&] { return logged("Refusing to hand a connection with 8 unread bytes to service TESTSVC"); }));
  EXPECT_TRUE(call("TESTSVC", "ECHO", {"x"}).ok);  // a well-behaved client is served
}

// The child runs as the mapped user with exactly that user's groups.
TEST_F(Services, ChildTakesTheMappedIdentity) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the super-user (run in CI)";
  const passwd *pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  tree.write("etc/services", "IDSVC idsvc idsvc\n");
  tree.write("etc/proxy_IDSVC.cfg", "*, * nobody\n");
  // Its identity, then which of the descriptors 0 and 3 to 9 it holds and what they are.
  tree.write("bin/idsvc",
             "#!/bin/sh\n"
             "{ id -u; id -g; id -G; for fd in 0 3 4 5 6 7 8 9; do\n"
             "  [ -e /proc/$$/fd/$fd ] && echo \"$fd $(readlink /proc/$$/fd/$fd | cut -c1-7)\"; done; echo end\n"
             "} > \"$OKUMEN_DIR/tmp/id.txt\"\n",
             0755);
  start();
  call("IDSVC", "ANY");  // the script does not speak the protocol
  ASSERT_TRUE(wait_until([&] { return tree.read("tmp/id.txt").find("end\n") != std::string::npos; }));
  int ngroups = 64;
  gid_t groups[64];
  getgrouplist("nobody", pw->pw_gid, groups, &ngroups);
  std::string group_list;
  for (int i = 0; i < ngroups; ++i) group_list += (i ? " " : "") + std::to_string(groups[i]);
  std::string ids = std::to_string(pw->pw_uid) + "\n" + std::to_string(pw->pw_gid) + "\n" + group_list + "\n";
  std::string got = tree.read("tmp/id.txt");
  // Standard input on /dev/null, the connection on 3, nothing else of the daemon's.
  EXPECT_EQ(got, ids + "0 /dev/nu\n3 socket:\nend\n");
}

// NLP_ALLOW_INTERNAL_STACK runs every service as the super-user without the access
// rules, so it is honoured only from a settings file of the super-user's that no one
// else may write, with a warning at each start; from a file that others may write or
// from the environment it is ignored and the rules still refuse.
TEST_F(Services, InternalStackOnlyFromAProtectedSettingsFile) {
  struct Case {
    const char *name;
    bool in_file;
    int mode;
    bool honoured;
  };
  const Case cases[] = {
      {"protected settings file", true, 0644, true},
      {"group-writable settings file", true, 0664, false},
      {"environment only", false, 0644, false},
  };
  tree.write("etc/services", "DENIED okutestsvc okutestsvc\n");
  tree.write("etc/auth_DENIED.cfg", "* x DENY * *\n");
  for (const auto &c : cases) {
    // Only the super-user can own a file as the super-user.
    if (c.honoured && geteuid() != 0) continue;
    write_settings(c.in_file ? "NLP_ALLOW_INTERNAL_STACK \"1\"\n" : "");
    chmod(tree.path("etc/okumend.cfg").c_str(), static_cast<mode_t>(c.mode));
    if (c.in_file)
      unsetenv("NLP_ALLOW_INTERNAL_STACK");
    else
      setenv("NLP_ALLOW_INTERNAL_STACK", "1", 1);
    tree.write("log/okumend.lg1", "");
    tree.write("home/.okumend/log/okumend.lg1", "");
    start();
    Reply r = call("DENIED", "ECHO", {"x"});
    EXPECT_EQ(r.ok, c.honoured) << c.name << ": " << r.dump();
    EXPECT_EQ(logged("Warning ! NLP_ALLOW_INTERNAL_STACK is on: services run as root without any access check"),
              c.honoured)
        << c.name;
    EXPECT_EQ(logged("Trouble forking child process for service DENIED (Authorization failure)"), !c.honoured)
        << c.name;
    EXPECT_EQ(logged("NLP_ALLOW_INTERNAL_STACK ignored"), c.in_file && !c.honoured) << c.name;
    stop();
  }
}

TEST(Canexec, ModeBitsByUser) {
  testsupport::ProductTree tree;
  std::string file = tree.write("prog", "x", 0010);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_NE(canexec(file.c_str(), 0, 0), 0);                                   // any execute bit
  EXPECT_EQ(canexec(file.c_str(), static_cast<int>(st.st_uid) + 1000, 4242), 0);  // others: none
  EXPECT_NE(canexec(file.c_str(), static_cast<int>(st.st_uid) + 1000, static_cast<int>(st.st_gid)), 0);
  chmod(file.c_str(), 0644);
  EXPECT_EQ(canexec(file.c_str(), 0, 0), 0);
  EXPECT_EQ(canexec(tree.path("missing").c_str(), 0, 0), 0);
}

}  // namespace
