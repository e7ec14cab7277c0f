/*
 * Exercises the check by which a host and a daemon compare their ideas of each other's names and
 * addresses, and the ping request, at three depths. Direct calls of checkhost_code read the
 * process globals and private hosts file that HostCheck prepares. OldCheck and PingRequest feed a
 * request packet into a wire, read its header as the main loop would, then call the handler and
 * compare the bytes it wrote. The last part starts a real daemon and sends the same kinds of
 * request over sockets, first to an ordinary daemon, then to one that is the backup server.
 * Settings, hosts file and host list have to be written before that daemon starts.
 */
#include "daemon/hostcheck.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "daemon/hostentries.h"
#include "testsupport/daemon_fixture.h"
#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ping.h"
#include "nlp/reqcodes.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/log.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using nlptest::string_pkt;
using testsupport::ProductTree;


// This host "myhost" (10.0.0.2) uses the admin server "server" (10.0.0.1); every name
// resolves through a private hosts file only.
class HostCheck : public ::testing::Test {
 protected:
  // Declared before hostfile and env because members are initialised in declaration order:
  // hostfile writes into this tree, and env needs the path that results.
  ProductTree tree;
  std::string hostfile = tree.write("etc/hosts.nlp",
                                    "\"10.0.0.1\" server\n"
                                    "\"10.0.0.2\" myhost\n"
                                    "\"10.0.0.3\" caller Caller\n"
                                    "\"10.0.0.4\" fresh\n"
                                    "\"10.0.0.5\" renamed\n"
                                    "\"10.0.0.7\" newname\n");
  // With NLP_ONLYHOSTFILE the outcome does not depend on the name service of the machine that runs
  // the tests; "ghost" stays unresolvable everywhere. HCTLOGLEVEL goes with the "HCT" that SetUp
  // passes to log_init.
  testsupport::PrivateEnv env{{"NLP_HOSTFILE=" + hostfile, "NLP_ONLYHOSTFILE=1", "HCTLOGLEVEL=60"}};
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    // What follows are process globals that outlive a test, so they are set again for each one.
    // Otherwise nlp_is_server = -1 or the localhost "lonely" of one test would change the codes
    // that the next one gets.
    prefs_read = 0;
    dirnlp = merge_str(tree.daemon_dir().c_str(), nullptr);
    // The log goes below the tree's root; logged() reads it back from there as log/t.lg1.
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "HCT", "t", 0), 0);
    localhost = merge_str("myhost", nullptr);
    std::strcpy(servliname, "server");
    // Kept as the binary address in network byte order that inet_addr gives. It has to agree with
    // the line of "server" in the hosts file; a mismatch is answered with it as dotted text (code
    // 3).
    nslinaddr = inet_addr("10.0.0.1");
    nlp_is_server = 0;
  }
  // Lines may still sit in the stdio buffer of log_fp, so they are flushed before the file is
  // read; without an open log there is nothing to flush.
  std::string logged() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

// The standard request of a caller "caller" (10.0.0.3) reaching "myhost" at 10.0.0.2
// with the same admin server; each case changes what it tests.
checkhost_request base() {
  // The order is test flag, target name and address, caller name and address, master flag, admin
  // server name and address. Each value agrees with the fixture, so unchanged it yields code 0 and
  // a single altered value is enough to provoke one particular code.
  return {0, "myhost", "10.0.0.2", "caller", "10.0.0.3", 0, "server", "10.0.0.1"};
}

TEST_F(HostCheck, CodesAndTexts) {
  struct Case {
    const char *what;
    checkhost_request req;
    int code;
    const char *text;
  };
  // Changes a fresh copy of the consistent request, so cases cannot influence each other. The
  // parameter is generic because each lambda passed in has a type of its own.
  auto with = [](auto change) {
    checkhost_request r = base();
    change(r);
    return r;
  };
  // The master flag moves the caller's codes, 4 to 8 and 5 to 9, and adds the target checks 10 and
  // 11. The case of null texts also shows the order of checks: the empty admin server name is
  // reported (2) before the empty caller name could be (4).
  const Case cases[] = {
      {"consistent", base(), 0, "    No Message"},
      {"test flag, whatever else", {1, "x", "y", "z", "w", 1, "v", "u"}, 0, "    Test OK"},
      {"admin server name", with([](auto &r) { r.caller_server = "other"; }), 2, "server"},
      {"admin server name in another case", with([](auto &r) { r.caller_server = "SERVER"; }), 0,
       "    No Message"},
      {"admin server name with a domain part", with([](auto &r) { r.caller_server = "server.example"; }), 2,
       "server"},
      {"admin server address", with([](auto &r) { r.caller_server_addr = "10.0.0.9"; }), 3, "10.0.0.1"},
      {"caller name unresolvable", with([](auto &r) { r.caller_name = "ghost"; }), 4, "ghost"},
      {"caller address", with([](auto &r) { r.caller_addr = "10.0.0.8"; }), 5, "10.0.0.3"},
      {"master: target name", with([](auto &r) { r.master = 1, r.target_name = "alias"; }), 10, "myhost"},
      {"master: target name in another case", with([](auto &r) { r.master = 1, r.target_name = "MyHost"; }), 0,
       "    Connection to host is OK"},
      {"master: target address", with([](auto &r) { r.master = 1, r.target_addr = "10.0.0.6"; }), 11,
       "10.0.0.2"},
      {"master: caller unresolvable", with([](auto &r) { r.master = 1, r.caller_name = "ghost"; }), 8, "ghost"},
      {"master: caller address", with([](auto &r) { r.master = 1, r.caller_addr = "10.0.0.8"; }), 9,
       "10.0.0.3"},
      {"null texts read as empty", {0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr}, 2, "server"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Filled beforehand so that a code returned without writing its text fails the comparison
    // below instead of passing on leftover memory.
    char text[CHECKHOST_TEXT_SIZE] = "junk";
    EXPECT_EQ(checkhost_code(c.req, text), c.code);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(HostCheck, TargetThatDoesNotResolvePasses) {
  localhost = merge_str("lonely", nullptr);  // in no hosts file
  checkhost_request r = base();
  r.master = 1;
  r.target_name = "LONELY";
  char text[CHECKHOST_TEXT_SIZE];
  EXPECT_EQ(checkhost_code(r, text), 0);
  EXPECT_STREQ(text, "    Connection to host is OK");
}

TEST_F(HostCheck, BackupServerConsultsItsHostList) {
  // The flag is -1 for true, as with the success results of these functions. It is what makes
  // checkhost_code go on to the host list after the caller's name and address have agreed with the
  // hosts file.
  nlp_is_server = -1;
  hostlist = newlist();
  srv_part_id = 0x6553f164;
  for (auto [name, dotted] : {std::pair{"caller", "10.0.0.3"}, {"renamed", "10.0.0.6"}, {"oldname", "10.0.0.7"}}) {
    // Emptied for each host so that addhost makes a new id. It finds entries by id, so passing on
    // the id returned for "caller" would rename that entry to "renamed" instead of adding a second
    // one.
    char id[HOSTID_SIZE] = "";
    int changed = 0;
    // Asserted, since the cases below rely on these three entries; -1 is success.
    ASSERT_EQ(addhost(id, name, 0, nullptr, inet_addr(dotted), "V1", NLP_POINTS, &changed), -1);
  }
  struct Case {
    const char *name, *addr;
    int code;
    const char *text;
  } cases[] = {
      {"caller", "10.0.0.3", 0, "    Host already declared in the host list"},
      // Resolved through an alias; the list's name is compared without regard to case.
      {"Caller", "10.0.0.3", 0, "    Host already declared in the host list"},
      {"fresh", "10.0.0.4", 0, "    Host not yet declared in the host list"},
      {"renamed", "10.0.0.5", 6, "10.0.0.6"},   // the list has the name elsewhere
      {"newname", "10.0.0.7", 7, "oldname"},    // the list has the address under another name
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    checkhost_request r = base();
    r.caller_name = c.name;
    r.caller_addr = c.addr;
    char text[CHECKHOST_TEXT_SIZE];
    EXPECT_EQ(checkhost_code(r, text), c.code);
    EXPECT_STREQ(text, c.text);
  }
}

// The index is the new code, so code 5 becomes 70. The old numbers are not contiguous: 66 and 68
// are not used. Codes 1 and 12 map to 0 like code 0, so a caller of checkhost_oldcode cannot tell
// them from success by the result.
TEST(HostCheckCodes, OldCodesOfRequest77) {
  const int old[] = {0, 0, 65, 67, 69, 70, 71, 72, 73, 74, 75, 76, 0};
  for (int code = 0; code <= 12; ++code) EXPECT_EQ(checkhost_oldcode(code), old[code]) << code;
}

// Request 77 as the main loop hands it over: the request packet already read.
class OldCheck : public HostCheck {
 protected:
  nlptest::Wire wire;
  // Plays the main loop's part before calling the handler. The result is checkhost's own: -1 when
  // the request was consistent, 0 when it was not.
  int ask(std::initializer_list<std::string> strings, std::uint16_t *param) {
    wire.feed(string_pkt(NR_CHECKHOST, 0, strings));
    std::uint16_t code = 0, p = 0;
    // The null ends the argument list at once, so no string is taken here; checkhost reads the
    // eight strings from the connection itself.
    EXPECT_GT(rrdargs(wire.conn, &code, &p, static_cast<char *>(nullptr)), -1);
    EXPECT_EQ(code, NR_CHECKHOST);
    int r = checkhost(wire.conn, param);
    wire.conn = nullptr;  // closed by the handler
    return r;
  }
};

// The test flag is "0" and the master flag empty, and both count as not set; the next test swaps
// them. The system name follows the text in the NR_OK answer, while an NR_NOTOK answer carries the
// text alone.
TEST_F(OldCheck, ConsistentAnswersOkWithTheSystemName) {
  std::uint16_t param = 0;
  EXPECT_EQ(ask({"0", "myhost", "10.0.0.2", "caller", "10.0.0.3", "", "server", "10.0.0.1"}, &param), -1);
  EXPECT_EQ(wire.sent(), cat({string_pkt(NR_OK, 0, {"    No Message", OKU_SYSNAME}), hdr(NR_CLOSE, 0, 0, 0)}));
}

TEST_F(OldCheck, DisagreementAnswersTheOldCode) {
  std::uint16_t param = 0;
  EXPECT_EQ(ask({"", "myhost", "10.0.0.2", "caller", "10.0.0.8", "0", "server", "10.0.0.1"}, &param), 0);
  EXPECT_EQ(wire.sent(), cat({string_pkt(NR_NOTOK, 70, {"10.0.0.3"}), hdr(NR_CLOSE, 0, 0, 0)}));
}

// Fed by hand, since ask() builds a packet of strings and this one is a bare header. The handler
// fails to read its values, returns 0 and still closes the connection.
TEST_F(OldCheck, UnreadableRequestIsNotAnswered) {
  wire.feed(hdr(NR_CHECKHOST, 0, 0, 0));
  std::uint16_t code = 0, p = 0, param = 0;
  EXPECT_EQ(rrdargs(wire.conn, &code, &p, static_cast<char *>(nullptr)), 0);
  EXPECT_EQ(checkhost(wire.conn, &param), 0);
  wire.conn = nullptr;
  EXPECT_EQ(wire.sent(), hdr(NR_CLOSE, 0, 0, 0));
}

// Request 81 as the main loop hands it over.
class PingRequest : public HostCheck {
 protected:
  nlptest::Wire wire;
  // Takes finished bytes rather than strings, so that a test can also send a header without a
  // name. pinghost returns -1 when a child has taken over the answer and 0 when it answered by
  // itself.
  int ask(const Bytes &request, std::uint16_t *param) {
    wire.feed(request);
    std::uint16_t code = 0, p = 0;
    EXPECT_GE(rrdargs(wire.conn, &code, &p, static_cast<char *>(nullptr)), 0);
    int r = pinghost(wire.conn, param);
    wire.conn = nullptr;
    return r;
  }
  // Everything the child (or the daemon) wrote, up to the end of the connection.
  Bytes answer() {
    Bytes out;
    unsigned char buf[256];
    // The end of the stream comes once both the handler's copy of the socket and the child's are
    // closed, so reading up to it collects whatever either wrote. The bound of 100 rounds of 256
    // bytes keeps a faulty writer from holding the test forever with endless data.
    for (int i = 0; i < 100; ++i) {
      ssize_t n = recv(wire.peer(), buf, sizeof buf, 0);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
};

// Takes the place of the raw socket's creation, so the outcome is the same with and without
// super-user rights.
int no_raw_socket(int) { return -1; }

// Exactly one NR_OK and one NR_CLOSE may arrive. If the parent wrote a close header of its own
// besides the child's, the comparison would fail.
TEST_F(PingRequest, ChildAnswersAndTheDaemonSaysNothing) {
  pfn_rawsocket = no_raw_socket;  // the ping cannot tell: answered as alive
  std::uint16_t param = 0;
  EXPECT_EQ(ask(string_pkt(NR_PINGHOST, 0, {"10.0.0.3"}), &param), -1);
  EXPECT_EQ(answer(), cat({hdr(NR_OK, 0, 0, 0), hdr(NR_CLOSE, 0, 0, 0)}));
  int st = 0;
  // Collects the child so that no zombie is left for a later wait() in this process, and checks
  // that it ended by a normal exit with status 0.
  EXPECT_GT(wait(&st), 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST_F(PingRequest, LoopbackIsAliveAsSuperUser) {
  if (geteuid() != 0) GTEST_SKIP() << "the raw ICMP socket needs the super-user";
  std::uint16_t param = 0;
  EXPECT_EQ(ask(string_pkt(NR_PINGHOST, 0, {"127.0.0.1"}), &param), -1);
  EXPECT_EQ(answer(), cat({hdr(NR_OK, 0, 0, 0), hdr(NR_CLOSE, 0, 0, 0)}));
  int st = 0;
  EXPECT_GT(wait(&st), 0);
}

// A request without a name is refused before any fork, hence the result 0 and no child to wait
// for.
TEST_F(PingRequest, NoNameIsAnsweredNotOk) {
  std::uint16_t param = 0;
  EXPECT_EQ(ask(hdr(NR_PINGHOST, 0, 0, 0), &param), 0);
  EXPECT_EQ(answer(), cat({hdr(NR_NOTOK, 0, 0, 0), hdr(NR_CLOSE, 0, 0, 0)}));
}

// Put in pfn_pingfork to imitate a system that is out of processes.
pid_t fork_fails() { return -1; }

// With no child to do it, the handler itself writes the NR_NOTOK answer and closes. The caller
// learns the reason through param, and exitsig has to stay 0: a failed fork must not end the
// daemon.
TEST_F(PingRequest, ForkFailureIsAnsweredAndTheDaemonServesOn) {
  pfn_pingfork = fork_fails;
  exitsig = 0;
  std::uint16_t param = 0;
  EXPECT_EQ(ask(string_pkt(NR_PINGHOST, 0, {"10.0.0.3"}), &param), 0);
  EXPECT_EQ(param, NLE_FORKCHILD);
  EXPECT_EQ(exitsig, 0);
  EXPECT_EQ(answer(), cat({hdr(NR_NOTOK, 0, 0, 0), hdr(NR_CLOSE, 0, 0, 0)}));
  EXPECT_NE(logged().find("Can't know if we can reach host 10.0.0.3"), std::string::npos);
}
}  // namespace

// ---- End to end: a real daemon that resolves names through a private hosts file ----

namespace {
using daemontest::Arg;
using daemontest::call;
using daemontest::header;
using daemontest::raw_connect;
using daemontest::recv_n;
using daemontest::send_all;

// A string packet as the raw socket sends and receives it.
std::string packet(int code, int param, const std::vector<std::string> &texts) {
  // Same bytes as the in-process tests compare, only held in a std::string because the raw socket
  // helpers work with strings.
  Bytes b = string_pkt(code, param, texts);
  return std::string(b.begin(), b.end());
}
// The daemon sends this before it closes, so it ends each expected answer below, and is the entire
// answer to a request it cannot read.
const std::string kCloseHeader = header(NR_CLOSE, 0, 0);

// The eight values of a check request, in their OKU_CHECKHOST types.
std::vector<Arg> req(int test, const char *tname, const char *taddr, const char *cname, const char *caddr,
                     int master, const char *sname, const char *saddr) {
  // Integers become 4-byte integer arguments and the texts string arguments. Cases with a wrong
  // count or a wrong type build their vector by hand instead.
  return std::vector<Arg>{test, tname, taddr, cname, caddr, master, sname, saddr};
}

// The daemon is "daemonhost" (127.0.0.1) and uses the admin server 127.0.0.2; the
// caller is "caller" (127.0.0.5).
class CheckDaemon : public daemontest::Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be looked
    // for here before a daemon is started on a half-built fixture.
    if (HasFatalFailure()) return;
    configure();
    start();
  }
  // Separate from SetUp so that a derived fixture can add more files between the settings and the
  // start.
  void configure() {
    // The machine's real name is listed too: with NLP_ONLYHOSTFILE set, the daemon could not
    // resolve it otherwise.
    char sysname[256] = "";
    gethostname(sysname, sizeof sysname);
    std::string hosts = tree.write("etc/hosts.nlp", "\"127.0.0.1\" daemonhost localhost " + std::string(sysname) +
                                                        "\n\"127.0.0.5\" caller\n\"127.0.0.6\" other renamed\n"
                                                        "\"127.0.0.8\" newname\n");
    write_settings("NLP_HOSTFILE \"" + hosts + "\"\nNLP_ONLYHOSTFILE \"1\"\nNLP_HOSTNAME \"daemonhost\"\n");
  }
  // Request 77 from an ordinary port: everything the daemon wrote until it closed.
  std::string old_check(const std::vector<std::string> &values) {
    int fd = raw_connect(port);
    // EXPECT rather than ASSERT, because googletest's ASSERT macros need a function that returns
    // void.
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(send_all(fd, packet(NR_CHECKHOST, 0, values)));
    // 4096 is far more than any answer here, so the read ends at the daemon's close and extra
    // bytes after the expected ones would be seen.
    std::string got = recv_n(fd, 4096);
    close(fd);
    return got;
  }
};

TEST_F(CheckDaemon, CheckhostScenarios) {
  struct Case {
    const char *what;
    std::vector<Arg> values;
    std::string answer;
  };
  const Case cases[] = {
      {"test flag", req(1, "x", "y", "z", "w", 1, "v", "u"), "ok 5:0 1:    Test OK"},
      {"consistent", req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "127.0.0.2", "127.0.0.2"),
       "ok 5:0 1:    No Message"},
      {"target not looked at for an ordinary caller",
       req(0, "nowhere", "10.9.9.9", "caller", "127.0.0.5", 0, "127.0.0.2", "127.0.0.2"), "ok 5:0 1:    No Message"},
      {"backup server: target name mismatch",
       req(0, "elsewhere", "127.0.0.1", "caller", "127.0.0.5", 1, "127.0.0.2", "127.0.0.2"), "ok 5:10 1:daemonhost"},
      {"backup server: target name in another case",
       req(0, "DaemonHost", "127.0.0.1", "caller", "127.0.0.5", 1, "127.0.0.2", "127.0.0.2"),
       "ok 5:0 1:    Connection to host is OK"},
      {"backup server: target address mismatch",
       req(0, "daemonhost", "127.0.0.9", "caller", "127.0.0.5", 1, "127.0.0.2", "127.0.0.2"), "ok 5:11 1:127.0.0.1"},
      {"admin server name", req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "srv", "127.0.0.2"),
       "ok 5:2 1:127.0.0.2"},
      {"admin server address", req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "127.0.0.2", "127.0.0.3"),
       "ok 5:3 1:127.0.0.2"},
      {"caller address mismatch",
       req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.6", 0, "127.0.0.2", "127.0.0.2"), "ok 5:5 1:127.0.0.5"},
      {"caller unresolvable", req(0, "daemonhost", "127.0.0.1", "ghost", "127.0.0.5", 0, "127.0.0.2", "127.0.0.2"),
       "ok 5:4 1:ghost"},
      {"backup server: caller unresolvable",
       req(0, "daemonhost", "127.0.0.1", "ghost", "127.0.0.5", 1, "127.0.0.2", "127.0.0.2"), "ok 5:8 1:ghost"},
      {"backup server: caller address mismatch",
       req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.6", 1, "127.0.0.2", "127.0.0.2"), "ok 5:9 1:127.0.0.5"},
      {"seven values", {0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "127.0.0.2"},
       "ok 5:1 1:    No Message"},
      {"a text where a flag belongs", {"0", "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "a", "b"},
       "ok 5:1 1:    No Message"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call("OKUMEND", "OKU_CHECKHOST", c.values).dump(), c.answer);
  }
}

// All eight values travel as texts here, flags included. The number that opens a case's name is
// the old code expected in the parameter of the NR_NOTOK packet.
TEST_F(CheckDaemon, OldRequest77Scenarios) {
  using V = std::vector<std::string>;
  struct Case {
    const char *what;
    V values;
    std::string answer;
  } cases[] = {
      {"test flag", V{"1", "", "", "", "", "", "", ""},
       packet(NR_OK, 0, {"    Test OK", OKU_SYSNAME}) + kCloseHeader},
      {"consistent, flags empty", V{"", "daemonhost", "127.0.0.1", "caller", "127.0.0.5", "", "127.0.0.2", "127.0.0.2"},
       packet(NR_OK, 0, {"    No Message", OKU_SYSNAME}) + kCloseHeader},
      {"65 admin server name", V{"0", "daemonhost", "127.0.0.1", "caller", "127.0.0.5", "0", "srv", "127.0.0.2"},
       packet(NR_NOTOK, 65, {"127.0.0.2"}) + kCloseHeader},
      {"67 admin server address",
       V{"0", "daemonhost", "127.0.0.1", "caller", "127.0.0.5", "0", "127.0.0.2", "127.0.0.3"},
       packet(NR_NOTOK, 67, {"127.0.0.2"}) + kCloseHeader},
      {"69 caller unresolvable", V{"0", "daemonhost", "127.0.0.1", "ghost", "127.0.0.5", "0", "127.0.0.2", "127.0.0.2"},
       packet(NR_NOTOK, 69, {"ghost"}) + kCloseHeader},
      {"70 caller address", V{"0", "daemonhost", "127.0.0.1", "caller", "127.0.0.6", "0", "127.0.0.2", "127.0.0.2"},
       packet(NR_NOTOK, 70, {"127.0.0.5"}) + kCloseHeader},
      {"73 backup server unresolvable",
       V{"0", "daemonhost", "127.0.0.1", "ghost", "127.0.0.5", "1", "127.0.0.2", "127.0.0.2"},
       packet(NR_NOTOK, 73, {"ghost"}) + kCloseHeader},
      {"74 backup server address", V{"0", "daemonhost", "127.0.0.1", "caller", "127.0.0.6", "1", "127.0.0.2", "127.0.0.2"},
       packet(NR_NOTOK, 74, {"127.0.0.5"}) + kCloseHeader},
      {"75 target name", V{"0", "elsewhere", "127.0.0.1", "caller", "127.0.0.5", "1", "127.0.0.2", "127.0.0.2"},
       packet(NR_NOTOK, 75, {"daemonhost"}) + kCloseHeader},
      {"76 target address", V{"0", "daemonhost", "127.0.0.9", "caller", "127.0.0.5", "1", "127.0.0.2", "127.0.0.2"},
       packet(NR_NOTOK, 76, {"127.0.0.1"}) + kCloseHeader},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(old_check(c.values), c.answer);
  }
  // A request without strings is closed without an answer; the daemon serves on.
  int fd = raw_connect(port);
  ASSERT_TRUE(send_all(fd, header(NR_CHECKHOST, 0, 0)));
  EXPECT_EQ(recv_n(fd, 4096), kCloseHeader);
  close(fd);
  // Asking the daemon about its own pid proves two things: it still answers calls, and it is the
  // same process as before the unreadable request.
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}

// NR_OK means no more than "not known to be unreachable": the unresolvable "ghost" gets it too. A
// request without a name is the one refused here.
TEST_F(CheckDaemon, PingIsAnsweredByAChild) {
  struct Case {
    std::string request, answer;
  } cases[] = {
      // Alive for the super-user's raw socket; otherwise the ping cannot tell: NR_OK too.
      {packet(NR_PINGHOST, 0, {"127.0.0.1"}), header(NR_OK, 0, 0) + kCloseHeader},
      {packet(NR_PINGHOST, 0, {"ghost"}), header(NR_OK, 0, 0) + kCloseHeader},  // cannot tell
      {header(NR_PINGHOST, 0, 0), header(NR_NOTOK, 0, 0) + kCloseHeader},         // no name
  };
  for (const Case &c : cases) {
    int fd = raw_connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, c.request));
    EXPECT_EQ(recv_n(fd, 4096), c.answer);
    close(fd);
  }
  // The ping ran in a child: its lines carry another process id than the daemon's.
  EXPECT_TRUE(daemontest::wait_until([&] { return logged("nlp_ping: Host ghost is unknown"); }));
  // Meaningful only after the wait above: once the child's line has reached the log, the absence
  // of a ping line with the daemon's pid shows that the daemon did not run the ping itself.
  EXPECT_FALSE(logged("okumend (" + std::to_string(pid) + ") nlp_ping"));
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}
// The same daemon as the backup server ("admin.cfg" names itself), whose host list
// knows "renamed" at another address and 127.0.0.8 under another name.
class BackupCheckDaemon : public CheckDaemon {
 protected:
  void SetUp() override {
    // Calls Daemon::SetUp, not CheckDaemon's, which would start the daemon before the two files
    // below exist.
    Daemon::SetUp();
    if (HasFatalFailure()) return;
    configure();
    tree.write("etc/admin.cfg", "daemonhost\n");
    std::string items;
    for (auto [id, name, dotted, number] : {std::tuple{"r1", "renamed", "127.0.0.7", "2130706439"},
                                            std::tuple{"o1", "oldname", "127.0.0.8", "2130706440"}})
      items += std::string("ITEM\t{\n\t\"INETADDR\"\t\"") + dotted + "\"\n\t\"INETNUM\"\t\"" + number +
               "\"\n\t\"VERSION\"\t\"V1\"\n\t\"NUMPOINTS\"\t\"997\"\n\t\"ID\"\t\"" + id +
               "\"\n\t\"ISDIR\"\t\"h\"\n\t\"NOM\"\t\"" + name + "\"\n}\n\n";
    // Written before the start because the backup server loads its list then. It also enters
    // itself, which is why "daemonhost" counts as declared although it is not among these items.
    tree.write("etc/rhost.lst", items);
    start();
  }
};

// Every code the daemon can answer, in both forms: OKU_CHECKHOST's code and text, and
// the answer of request 77 with the same values as texts (code 1 has no request-77
// form: a request 77 without strings is closed unanswered). Code 12 needs the daemon's
// memory to run out and is not reached here.
TEST_F(BackupCheckDaemon, EveryCodeInBothForms) {
  struct Case {
    const char *what;
    std::vector<Arg> values;
    std::string answer;      // OKU_CHECKHOST
    std::string old_answer;  // request 77
  };
  auto notok = [](int old, const char *text) { return packet(NR_NOTOK, old, {text}) + kCloseHeader; };
  auto ok = [](const char *text) { return packet(NR_OK, 0, {text, OKU_SYSNAME}) + kCloseHeader; };
  const char *in_list = "    Host already declared in the host list";
  const char *not_in_list = "    Host not yet declared in the host list";
  const Case cases[] = {
      {"0 test flag", req(1, "x", "y", "z", "w", 1, "v", "u"), "ok 5:0 1:    Test OK", ok("    Test OK")},
      {"0 the caller is in the host list",
       req(0, "daemonhost", "127.0.0.1", "daemonhost", "127.0.0.1", 0, "daemonhost", "127.0.0.1"),
       std::string("ok 5:0 1:") + in_list, ok(in_list)},
      {"0 a caller the list does not know yet",
       req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "DAEMONHOST", "127.0.0.1"),
       std::string("ok 5:0 1:") + not_in_list, ok(not_in_list)},
      {"0 backup server caller",
       req(0, "DaemonHost", "127.0.0.1", "caller", "127.0.0.5", 1, "daemonhost", "127.0.0.1"),
       std::string("ok 5:0 1:") + not_in_list, ok(not_in_list)},
      {"1 seven values", {0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "daemonhost"},
       "ok 5:1 1:    No Message", kCloseHeader},
      {"2 admin server name", req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "srv", "127.0.0.1"),
       "ok 5:2 1:daemonhost", notok(65, "daemonhost")},
      {"3 admin server address",
       req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.5", 0, "daemonhost", "127.0.0.3"),
       "ok 5:3 1:127.0.0.1", notok(67, "127.0.0.1")},
      {"4 caller unresolvable", req(0, "daemonhost", "127.0.0.1", "ghost", "127.0.0.5", 0, "daemonhost", "127.0.0.1"),
       "ok 5:4 1:ghost", notok(69, "ghost")},
      {"5 caller address", req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.6", 0, "daemonhost", "127.0.0.1"),
       "ok 5:5 1:127.0.0.5", notok(70, "127.0.0.5")},
      {"6 the list has the name elsewhere",
       req(0, "daemonhost", "127.0.0.1", "renamed", "127.0.0.6", 0, "daemonhost", "127.0.0.1"),
       "ok 5:6 1:127.0.0.7", notok(71, "127.0.0.7")},
      {"7 the list has the address under another name",
       req(0, "daemonhost", "127.0.0.1", "newname", "127.0.0.8", 0, "daemonhost", "127.0.0.1"),
       "ok 5:7 1:oldname", notok(72, "oldname")},
      {"8 backup server caller unresolvable",
       req(0, "daemonhost", "127.0.0.1", "ghost", "127.0.0.5", 1, "daemonhost", "127.0.0.1"), "ok 5:8 1:ghost",
       notok(73, "ghost")},
      {"9 backup server caller address",
       req(0, "daemonhost", "127.0.0.1", "caller", "127.0.0.6", 1, "daemonhost", "127.0.0.1"),
       "ok 5:9 1:127.0.0.5", notok(74, "127.0.0.5")},
      {"10 target name", req(0, "elsewhere", "127.0.0.1", "caller", "127.0.0.5", 1, "daemonhost", "127.0.0.1"),
       "ok 5:10 1:daemonhost", notok(75, "daemonhost")},
      {"11 target address", req(0, "daemonhost", "127.0.0.9", "caller", "127.0.0.5", 1, "daemonhost", "127.0.0.1"),
       "ok 5:11 1:127.0.0.1", notok(76, "127.0.0.1")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call("OKUMEND", "OKU_CHECKHOST", c.values).dump(), c.answer);
    // A wrong count has no counterpart among the old codes, so a header without strings is sent in
    // its place and just the close header is expected.
    if (c.values.size() != 8) {
      int fd = raw_connect(port);
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(send_all(fd, header(NR_CHECKHOST, 0, 0)));
      EXPECT_EQ(recv_n(fd, 4096), c.old_answer);
      close(fd);
      continue;
    }
    std::vector<std::string> texts;
    // An Arg holds its value in number or in text depending on its type; integer flags become
    // decimal digits, so a master flag of 1 is sent as "1".
    for (const Arg &a : c.values) texts.push_back(a.type == DTS_INT4 ? std::to_string(a.number) : a.text);
    EXPECT_EQ(old_check(texts), c.old_answer);
  }
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}
}  // namespace
