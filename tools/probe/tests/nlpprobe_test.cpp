// nlpprobe end to end: the program run as a process in a temporary product tree,
// against a real okumend on a free port of 127.0.0.1 that resolves names through a
// private hosts file. This host is "probehost"; the admin server is either this host
// or "srvhost" (127.0.0.2, served by the same daemon, which listens on every
// address). Some cases give the program its own daemon directory, so that its view
// of names and addresses differs from the daemon's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/daemon_fixture.h"
#include "runtime/version.h"

namespace {
using daemontest::Outcome;

// Compared byte for byte with the program's question. It has no line end, and answers come from a
// fed standard input that does not show in the output, so the next line of the report follows
// directly after the colon and space.
const char kStop[] = ">>> Would you like to stop (y/N) ? : ";
const char kRootQuestion[] = "!!! Warning - To use this program, you should be Super User !\nStop NOW (y/N) ? : ";
const char kVersionHint[] = "??? SUGGESTION - Verify OKUMEND version (>=4.3.0) by typing `okumend -v'";

// Tells whether the program, started with this process's identity, will ask the super user
// question. Both opening() and probe() depend on it and have to agree: one expects the question,
// the other answers it.
bool is_root() { return geteuid() == 0; }

// What the program prints before its tests: the title, and for an ordinary user the
// warning answered "n" (the answer is put in front of the input by probe()).
std::string opening() {
  std::string s = ">>> nlpprobe " + std::string(oku_version) + " <<<\n\n";
  if (!is_root()) s += std::string(kRootQuestion) + "!!! Warning - nlpprobe continue without Super User Identity\n";
  return s;
}

// The size test comes first because the subtraction is unsigned: with a shorter s it would wrap to
// a huge position and compare() would throw instead of giving false.
bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Fixture that writes the settings, runs the program and builds the report it should print.
// SetUp() leaves this host as the admin server; a test that wants another role or host list writes
// it before start(), so that the daemon comes up with it. The expected text is put together from
// the test_N pieces in the order in which main() runs the tests, so a change to a message of the
// program needs the same change here.
class Probe : public daemontest::Daemon {
 protected:
  std::string sys;  // the system's host name, put on the line of this host's own name

  void SetUp() override {
    Daemon::SetUp();
    // A fatal assertion in the base SetUp() only leaves that function, so without this check the
    // settings would be written into a tree that may not be there.
    if (HasFatalFailure()) return;
    char name[256] = "";
    gethostname(name, sizeof name);
    sys = name;
    // Naming this host as its own admin server makes the program set ismaster in test 1, which is
    // what lets it go on to level two.
    view("etc", daemon_hosts(), "probehost\n");
  }

  // The standard hosts file: "probehost" is 127.0.0.1.
  std::string daemon_hosts() {
    // The aliashost line repeats the address of probehost on purpose: a listed aliashost passes
    // the program's address check, yet the daemon reached there calls itself probehost, which
    // gives code 10.
    return "\"127.0.0.1\" probehost localhost " + sys +
           "\n\"127.0.0.2\" srvhost\n\"127.0.0.5\" otherhost\n\"127.0.0.1\" aliashost\n";
  }

  // Writes the daemon settings of a directory below the tree: its hosts file, this
  // host's name, the admin server ("admin.cfg") and a short connect time-out.
  void view(const std::string &dir, const std::string &hosts, const std::string &admin,
            const std::string &own = "probehost") {
    // The hosts file is written first because its path goes into okumend.cfg. Both the daemon's
    // directory and a separate one for the program get the same port, so two differing views still
    // meet at one daemon.
    std::string hostfile = tree.write(dir + "/hosts.nlp", hosts);
    tree.write(dir + "/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                         "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nNLP_HOSTFILE \"" + hostfile +
                                         "\"\nNLP_ONLYHOSTFILE \"1\"\nNLP_HOSTNAME \"" + own +
                                         "\"\nNLP_CONNECT_TIMEOUT \"1\"\n");
    tree.write(dir + "/admin.cfg", admin);
  }
  void client_role() { view("etc", daemon_hosts(), "srvhost:" + std::to_string(port) + "\n"); }

  // The host list the admin server starts with (before its own entry is added).
  void host_list(const std::vector<std::vector<std::pair<std::string, std::string>>> &hosts) {
    // Each host becomes one ITEM block with its own properties first, then the fixed ones. The
    // counter is raised before use, so the IDs run h1, h2 and so on. A property left out is simply
    // absent from the block; without PORT the program takes port 0, which stands for the
    // configured daemon port.
    std::string items;
    int n = 0;
    for (auto &props : hosts) {
      items += "ITEM\t{\n";
      for (auto &[k, v] : props) items += "\t\"" + k + "\"\t\"" + v + "\"\n";
      items += "\t\"VERSION\"\t\"V1\"\n\t\"NUMPOINTS\"\t\"997\"\n\t\"ID\"\t\"h" + std::to_string(++n) +
               "\"\n\t\"ISDIR\"\t\"h\"\n}\n\n";
    }
    tree.write("etc/rhost.lst", items);
  }

  // Runs nlpprobe with the words and the answers on its standard input; with a daemon
  // directory, the program reads its settings there instead of the daemon's.
  Outcome probe(std::vector<std::string> words = {}, std::string answers = "", const std::string &dir = "") {
    std::vector<std::string> args = {NLPPROBE_BIN};
    args.insert(args.end(), words.begin(), words.end());
    // For an ordinary user the first line read answers the super user question. Putting "n" in
    // front here lets callers list just the answers to the pause questions, whoever runs the
    // tests.
    if (!is_root()) answers = "n\n" + answers;
    // The program inherits OKUMEND_DIR, so it is changed just for the run and then set back to the
    // daemon's directory. Without that, a later start() in the same test would work with the
    // program's settings.
    std::string saved = tree.daemon_dir();
    if (!dir.empty()) setenv("OKUMEND_DIR", tree.path(dir).c_str(), 1);
    Outcome r = daemontest::run(args, false, 60, answers.c_str());
    setenv("OKUMEND_DIR", saved.c_str(), 1);
    return r;
  }

  // Test 0 and test 1 as they pass with the program's settings in "etc".
  std::string tests_0_and_1(const std::string &server = "probehost", const std::string &server_addr = "127.0.0.1",
                            const std::string &pause = "") {
    // The pause text stands between the two tests because main() asks after printing the success
    // lines of test 0. The question after test 1 is not included; the caller adds it.
    return test_0() + pause + test_1(server, server_addr);
  }
  // Begins with the level one heading, which main() prints before the first test. The directories
  // are those that nlp_inienv2 derives for the program name, all below the temporary tree, and the
  // order within PATHAPPLIC counts.
  std::string test_0() {
    return ">>> TEST FOR CERTIFICATION LEVEL ONE <<<\n"
           "*** TEST 0 IN PROGRESS...\n"
           ">>> Getting OKUMEN variables: \n"
           "\tOKUMEN_DIR = " + tree.root() + "\n"
           "\tNLPDIR = " + tree.path("etc") + "\n"
           "\tDIRAPPLIC = " + tree.path("nlpprobe") + "\n"
           "\tPATHAPPLIC = " + tree.path("home/.nlpprobe") + ":" + tree.path("nlpprobe/nlpprobectx") + ":" +
           tree.path("nlpprobe") + ":" + tree.path("gui") + ":" + tree.path("etc") + "\n"
           "*** TEST 0 OK\n\n";
  }
  // The server varies with the role, but the local host is fixed as probehost at 127.0.0.1. Runs
  // under another own name or address cannot use this text.
  std::string test_1(const std::string &server, const std::string &server_addr) {
    return "*** TEST 1 IN PROGRESS...\n"
           ">>> Testing variables in configuration file\n"
           "\tInternet address for ADMIN SERVER `" + server + "' = " + server_addr + "\n"
           "\tInternet address for local HOST `probehost' = 127.0.0.1\n"
           "*** TEST 1 OK\n\n";
  }
  // Of the five spaces after the colon, one belongs to the program's format and four to the
  // daemon's answer text, which is printed as received.
  std::string test_2() {
    return "*** TEST 2 IN PROGRESS...\n"
           ">>> Testing local (probehost) OKUMEND daemon\n"
           "\tMessage from okumend daemon :     Test OK\n"
           "*** TEST 2 OK\n\n";
  }
  // The third line appears only after do_checkhost() has brought back a code. A failure report
  // behind this head therefore shows that the exchange itself worked and that the daemon
  // disagreed.
  std::string test_3_head() {
    return "*** TEST 3 IN PROGRESS...\n"
           ">>> Connection test between LOCALHOST and ADMINSERVER\n"
           ">>> Accessing to ADMINSERVER services\n";
  }
  // The program prints its own values on both the local and the server lines, since code 0 means
  // that they agree; that is why each argument appears twice. The text is the daemon's message,
  // which depends on the role. The closing line of level one is included, so this fits only runs
  // that pass it.
  std::string test_3_ok(const std::string &server, const std::string &server_addr, const std::string &text) {
    return test_3_head() + "\tRemote host `" + server + "' is Admin Server\n"
           "\tAdmin Server name on Local Host is    " + server + "\n"
           "\t                on Admin Server is    " + server + "\n"
           "\tAdmin Server address on Local Host is " + server_addr + "\n"
           "\t                   on Admin Server is " + server_addr + "\n"
           "\tLocal host name on Local Host is      probehost\n"
           "\t              on Admin Server is      probehost\n"
           "\tLocal host address on Local Host is   127.0.0.1\n"
           "\t                 on Admin Server is   127.0.0.1\n" + text + "\n"
           "*** TEST 3 OK\n\n"
           "*** CERTIFICATION LEVEL ONE : OK ***\n\n";
  }
  // The daemon adds its own host to the list with its real port, so the port line is printed,
  // followed by the daemon's message. A host listed with port 0 gives an empty line in that place.
  std::string self_entry() {
    return ">>> Connecting to:\tHost = probehost  Internet address = 127.0.0.1\n\t\t\tPort = " + std::to_string(port) +
           "\n    Host already declared in the host list\n";
  }
};

TEST_F(Probe, BadCommandLinePrintsOnlyTheUsageLine) {
  // The command line is read before the title and the super user question, so nothing but the
  // usage line may appear. A lone "-" fails because its second character is the terminating null,
  // an empty word because its first one is, and two words fail on the count even when each would
  // be valid.
  const std::vector<std::string> cases[] = {
      {"--version"}, {"--help"}, {"--info"}, {"pause"}, {"-x"}, {"-"}, {""}, {"-p", "-p"}, {"-pause", "x"},
  };
  for (const auto &words : cases) {
    SCOPED_TRACE(words[0]);
    std::vector<std::string> args = {NLPPROBE_BIN};
    args.insert(args.end(), words.begin(), words.end());
    Outcome r = daemontest::run(args, false, 30, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "usage: nlpprobe [-pause]\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Probe, HomeUnsetAbortsTestZeroWithStatusTwo) {
  // Status 2 comes from the exit inside test0() itself. A plain failure of test 0 would give 1 and
  // add the FAILED line, which is absent from the expected text.
  unsetenv("HOME");
  Outcome r = probe();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, opening() +
                       ">>> TEST FOR CERTIFICATION LEVEL ONE <<<\n"
                       "*** TEST 0 IN PROGRESS...\n"
                       "!!! Set your HOME path and RESTART nlpprobe\n!!! TEST 0 ABORTED\n\n");
}

TEST_F(Probe, SetUpFailureFailsTestZero) {
  // A daemon directory named by a path too long for the settings file's path.
  std::string dir = std::string(1100, 'd');
  // Here nlp_inienv2 fails and test0() returns 0, so main() exits with the index of the test plus
  // one: 0 + 1 = 1. No variable is printed before the failure.
  Outcome r = probe({}, "", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, opening() +
                       ">>> TEST FOR CERTIFICATION LEVEL ONE <<<\n"
                       "*** TEST 0 IN PROGRESS...\n"
                       ">>> Getting OKUMEN variables: \n"
                       "!!! Initialization failed\n"
                       "!!! TEST 0 FAILED, aborting\n");
}

TEST_F(Probe, MissingSettingsFileFailsTestOne) {
  // Test 0 still passes without this file; it is the fopen() in test1() that notices. The status
  // is 2, the same as for a missing HOME, so only the text tells the two apart.
  unlink(tree.path("etc/okumend.cfg").c_str());
  Outcome r = probe();
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(ends_with(r.out, "*** TEST 0 OK\n\n"
                               "*** TEST 1 IN PROGRESS...\n"
                               ">>> Testing variables in configuration file\n"
                               "!!! Can't read file : " + tree.path("etc/okumend.cfg") + "\n"
                               "!!! TEST 1 FAILED, aborting\n"))
      << r.out;
}

TEST_F(Probe, DaemonNotRunningFailsTestTwo) {
  // No start() was called, so nothing answers on the port. The refusal is not one of the errors
  // that connerror() counts, and probehost resolves, so the report reaches the branch that names
  // the port and suggests starting the daemon.
  Outcome r = probe();
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, opening() + tests_0_and_1() +
                       "*** TEST 2 IN PROGRESS...\n"
                       ">>> Testing local (probehost) OKUMEND daemon\n"
                       "!!! Connection to OKUMEND local FAILED\n"
                       "!!! OKUMEND daemon not running on port number " + std::to_string(port) + "\n"
                       "??? SUGGESTION - Start OKUMEND daemon by typing `/opt/okumen/bin/okumend start'\n"
                       "!!! TEST 2 FAILED, aborting\n");
}

TEST_F(Probe, AdminServerPassesBothLevels) {
  start();
  Outcome r = probe();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, opening() + tests_0_and_1() + test_2() +
                       test_3_ok("probehost", "127.0.0.1", "    Host already declared in the host list") +
                       ">>> TEST FOR CERTIFICATION LEVEL TWO <<<\n"
                       "*** TEST 4 IN PROGRESS...\n"
                       ">>> Testing connection between the local host and all known clients\n" +
                       self_entry() +
                       "*** TEST 4 OK\n\n"
                       "*** CERTIFICATION LEVEL TWO : OK ***\n\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Probe, ClientRolePassesLevelOneOnly) {
  client_role();
  start();
  // Three answers are enough: main() asks after tests 0, 1 and 2, and a host that is not the admin
  // server exits before the fourth pause point.
  Outcome r = probe({"-p"}, "n\nn\nn\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // No question after level one: level two is the admin server's.
  EXPECT_EQ(r.out, opening() + tests_0_and_1("srvhost", "127.0.0.2", kStop) + kStop + test_2() + kStop +
                       test_3_ok("srvhost", "127.0.0.2", "    No Message"));
}

// Hosts of the list whose daemon cannot be reached or disagrees are reported; the
// test passes all the same.
TEST_F(Probe, HostProblemsThatDoNotFailLevelTwo) {
  daemontest::DeadPort held;
  int dead = held.port();
  // otherhost resolves to its listed address, but the connection to its port is refused. aliashost
  // has port 0, so no port is shown and the configured port leads to the fixture's own daemon,
  // which answers code 10. In both cases check_listed_host() has already accepted name and address
  // and returns success.
  host_list({{{"INETADDR", "127.0.0.5"}, {"NOM", "otherhost"}, {"PORT", std::to_string(dead)}, {"VNAME", "virt"}},
             {{"INETADDR", "127.0.0.1"}, {"NOM", "aliashost"}, {"PORT", "0"}}});
  start();
  Outcome r = probe();
  EXPECT_EQ(r.status, 0) << r.out;
  // Cuts off level one, which other tests compare in full. If the heading were missing, find()
  // would give npos and substr() would throw, which also fails the test.
  std::string level_two = r.out.substr(r.out.find(">>> TEST FOR CERTIFICATION LEVEL TWO"));
  // The list as the daemon keeps it: its own entry first.
  EXPECT_EQ(level_two,
            ">>> TEST FOR CERTIFICATION LEVEL TWO <<<\n"
            "*** TEST 4 IN PROGRESS...\n"
            ">>> Testing connection between the local host and all known clients\n" +
                self_entry() +
                ">>> Connecting to:\tHost = otherhost  Internet address = 127.0.0.5\n\t\t\tPort = " +
                std::to_string(dead) +
                "  Virtual name = virt\n"
                "!!! CONNECTION REFUSED\n"
                "??? SUGGESTION - Check that `okumend' daemon is running on host `otherhost'\n"
                ">>> Connecting to:\tHost = aliashost  Internet address = 127.0.0.1\n\n"
                "!!! Remote hostnames are different\n"
                "\tRemote hostname for local host is `aliashost'\n"
                "!!! Remote Hostname for remote host is `probehost'\n"
                "*** TEST 4 OK\n\n"
                "*** CERTIFICATION LEVEL TWO : OK ***\n\n");
}

TEST_F(Probe, ListedHostThatDoesNotResolveHereFailsLevelTwo) {
  struct Case {
    const char *what;
    std::string name, addr, report;
  } cases[] = {
      {"address disagrees", "otherhost", "127.0.0.9",
       ">>> Connecting to:\tHost = otherhost  Internet address = 127.0.0.9\n\n"
       "!!! Unknown address : 127.0.0.9 for host : otherhost\n"
       "??? SUGGESTION - Verify your `hosts' file\n"},
      {"unknown name", "ghosthost", "127.0.0.9",
       ">>> Connecting to:\tHost = ghosthost  Internet address = 127.0.0.9\n\n"
       "!!! Unknown hostname : ghosthost\n"
       "??? SUGGESTION - Verify your `hosts' file or DNS\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The list is written before start() and the daemon stopped after the run, so each case gets a
    // daemon that begins with its own list.
    host_list({{{"INETADDR", c.addr}, {"NOM", c.name}}});
    start();
    Outcome r = probe();
    stop();
    EXPECT_EQ(r.status, 5) << r.out;
    EXPECT_TRUE(ends_with(r.out, self_entry() + c.report + "!!! TEST 4 FAILED, aborting\n")) << r.out;
  }
}

// The admin server's daemon sees names and addresses otherwise than this program
// does: test 3 fails with the explanation of the daemon's code.
TEST_F(Probe, AdminServerDisagreementsFailTestThree) {
  const std::string srv_port = ":" + std::to_string(port) + "\n";
  struct Case {
    const char *what;
    std::string daemon_hosts, daemon_admin;  // the daemon's view
    std::string hosts, admin, own;           // the program's view
    std::string local_addr, server, server_addr;
    std::string report;
  } cases[] = {
      {"2: admin server names differ", daemon_hosts(), "srvhost" + srv_port,
       daemon_hosts() + "\"127.0.0.2\" otherserver\n", "otherserver" + srv_port, "probehost", "127.0.0.1",
       "otherserver", "127.0.0.2",
       "!!! Server Admin hostnames are different\n"
       "\tFor Local Host `probehost' ServerName is : otherserver\n"
       "\tFor Remote Host `otherserver' ServerName is : srvhost\n"},
      {"3: admin server addresses differ", daemon_hosts(), "srvhost" + srv_port,
       "\"127.0.0.1\" probehost " + sys + "\n\"127.0.0.6\" srvhost\n", "srvhost" + srv_port, "probehost",
       "127.0.0.1", "srvhost", "127.0.0.6",
       "!!! Server Admin Addresses are different\n"
       "\tFor Local Host `probehost', Server Adress is :127.0.0.6\n"
       "\tFor Remote Host `srvhost' Address is : 127.0.0.2\n"},
      {"4: this host unknown to the admin server", daemon_hosts(), "srvhost" + srv_port,
       "\"127.0.0.1\" newhost " + sys + "\n\"127.0.0.2\" srvhost\n", "srvhost" + srv_port, "newhost", "127.0.0.1",
       "srvhost", "127.0.0.2", "!!! Server Admin host doesn't recognize local hostname : newhost\n"},
      {"5: this host's address differs", daemon_hosts(), "srvhost" + srv_port,
       "\"127.0.0.3\" probehost " + sys + "\n\"127.0.0.2\" srvhost\n", "srvhost" + srv_port, "probehost",
       "127.0.0.3", "srvhost", "127.0.0.2",
       "!!! Local Host addresses are different\n"
       "\tFor Local Host `probehost', its Address is :127.0.0.3\n"
       "\tFor Remote Host `srvhost', Address of `probehost' is :127.0.0.1\n"},
      {"11: on the admin server, its own address differs",
       "\"127.0.0.3\" probehost localhost " + sys + "\n", "probehost\n", daemon_hosts(), "probehost\n",
       "probehost", "127.0.0.1", "probehost", "127.0.0.1",
       "!!! Remote hostaddresses are different\n"
       "\tRemote hostaddress for local host is `127.0.0.1'\n"
       "\tRemote hostaddress for remote host is `127.0.0.3'\n"
       "!!! Can't access to OKUMEND service on host probehost\n" +
           std::string(kVersionHint) + "\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    view("etc", c.daemon_hosts, c.daemon_admin);
    view("own", c.hosts, c.admin, c.own);
    start();
    Outcome r = probe({}, "", "own");
    stop();
    // Status 4 is index 3 plus one, so the local daemon check of test 2 passed in spite of the
    // differing views.
    EXPECT_EQ(r.status, 4) << r.out;
    std::string tail = test_3_head() + c.report + "!!! TEST 3 FAILED, aborting\n";
    EXPECT_TRUE(ends_with(r.out, tail)) << r.out;
    // Shows that the program really worked from its own settings: these two lines of test 1 carry
    // the names and addresses of the "own" directory, not the daemon's.
    EXPECT_NE(r.out.find("\tInternet address for ADMIN SERVER `" + c.server + "' = " + c.server_addr + "\n" +
                         "\tInternet address for local HOST `" + c.own + "' = " + c.local_addr + "\n"),
              std::string::npos)
        << r.out;
  }
}

TEST_F(Probe, PauseAnswersFromStandardInput) {
  start();
  // The status tells where the program stopped, and questions counts repeated ones too. For
  // "\n\nn\n\ny\n" the first pause asks three times (empty, empty, n) and the second twice (empty,
  // y): five questions and status 2. Only the first two characters of the word matter, so "-Pxyz"
  // is accepted.
  struct Case {
    const char *what;
    std::string word, answers;
    int status;
    int questions;
  } cases[] = {
      {"yes after test 0", "-p", "y\n", 1, 1},
      {"yes after test 1", "-pause", "n\ny\n", 2, 2},
      {"yes after test 2", "-P", "n\nn\nY\n", 3, 3},
      {"yes after level one", "-Pxyz", "n\nn\nn\nyes\n", 4, 4},
      {"empty lines ask again", "-p", "\n\nn\n\ny\n", 2, 5},
      {"no to every question", "-p", "n\nn\nn\nn\n", 0, 4},
      {"end of input answers no", "-p", "", 0, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outcome r = probe({c.word}, c.answers);
    EXPECT_EQ(r.status, c.status) << r.out;
    size_t asked = 0;
    for (size_t at = r.out.find(kStop); at != std::string::npos; at = r.out.find(kStop, at + 1)) ++asked;
    EXPECT_EQ(asked, static_cast<size_t>(c.questions)) << r.out;
    // Pause stops share their status numbers with failed tests; a failed test 0 also gives 1.
    // Ending on the question rules that out, as a failure would end with its FAILED line.
    if (c.status) {
      // The program stops right after the question.
      EXPECT_TRUE(ends_with(r.out, kStop)) << r.out;
    } else {
      EXPECT_TRUE(ends_with(r.out, "*** CERTIFICATION LEVEL TWO : OK ***\n\n")) << r.out;
    }
  }
  // The stops come after the success lines of their tests.
  Outcome r = probe({"-p"}, "n\nn\nn\ny\n");
  // The fourth question follows the line that closes level one, not the success line of test 3
  // directly, because the loop in main() leaves out the pause after its last test.
  EXPECT_TRUE(ends_with(r.out, "*** TEST 3 OK\n\n*** CERTIFICATION LEVEL ONE : OK ***\n\n" + std::string(kStop)))
      << r.out;
  EXPECT_NE(r.out.find("*** TEST 0 OK\n\n" + std::string(kStop) + "*** TEST 1 IN PROGRESS"), std::string::npos);
}

// An ordinary user is warned first; "y" ends the program at once with status 0.
TEST_F(Probe, SuperUserWarning) {
  // The warning is expected whoever runs the tests, so the program is run directly: probe() would
  // put its own "n" in front for an ordinary user. In the last case "n" answers the warning and
  // "y" the pause after test 0.
  struct Case {
    const char *what;
    const char *answers;
    int status;
    std::string out;
  } cases[] = {
      {"stop", "y\n", 0, std::string(kRootQuestion) + "nlpprobe ABORTED\n"},
      {"empty line asks again", "\nyes\n", 0, std::string(kRootQuestion) + kRootQuestion + "nlpprobe ABORTED\n"},
      {"go on", "n\ny\n", 1,
       std::string(kRootQuestion) + "!!! Warning - nlpprobe continue without Super User Identity\n"
                                    ">>> TEST FOR CERTIFICATION LEVEL ONE <<<\n"
                                    "*** TEST 0 IN PROGRESS...\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Stopped in pause mode after test 0, or test 0 failed for want of rights: 1.
    Outcome r = daemontest::run({NLPPROBE_BIN, "-p"}, true, 30, c.answers);
    EXPECT_EQ(r.status, c.status);
    std::string head = ">>> nlpprobe " + std::string(oku_version) + " <<<\n\n" + c.out;
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    // With status 0 the program ended at the warning, so nothing may follow the head. Otherwise
    // only the beginning is compared, since what comes after it depends on whether test 0 passed.
    if (c.status == 0) {
      EXPECT_EQ(r.out, head);
    }
  }
}

}  // namespace
