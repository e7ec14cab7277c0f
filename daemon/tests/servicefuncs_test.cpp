/*
 * Runs the daemon's service loop, mainserv, in the test process and checks its result, the packets
 * it sends back and the log it writes. The test plays the peer: it feeds whole request packets
 * into a Wire first, lets the loop consume them until a close, a refusal or an error ends it, and
 * then reads the answers. Functions reach the loop through a process-wide table filled by
 * raddmfunc, with access rules taken from files in a temporary product tree. That table and the
 * call counter are not reset between tests, so a test that expects a free name or an empty table
 * needs a fresh process. Table look-ups, signal handling, connection set-up and extpopen are
 * tested directly, without the loop.
 */
#include "daemon/servicefuncs.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/hashtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using nlptest::string_pkt;
using nlptest::zeros;
using testsupport::ProductTree;

Bytes execute(const std::string &name) { return string_pkt(NR_EXECUTE, 0, {name}); }
const Bytes kClose = hdr(NR_CLOSE, 0, 0, 0);

// A daemon directory with access files, a private log, and a connection from host
// "h1", user "root", service "svc", whose peer the test plays.
class ServiceFuncs : public ::testing::Test {
 protected:
  ProductTree tree;
  nlptest::Wire wire;
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    // Static because myenviron goes on pointing to this array after SetUp has returned.
    static char *none[] = {nullptr};
    myenviron = none;
    dirnlp = merge_str(tree.daemon_dir().c_str(), nullptr);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "SFT", "t", 0), 0);
    xlog_setlevel(60);
    wire.conn->rhost = merge_str("h1", nullptr);
    wire.conn->ruser = merge_str("root", nullptr);
    wire.conn->service = merge_str("svc", nullptr);
    // The starting rule lets any host and user in; a test that wants a refusal overwrites it
    // before the function is first called.
    allow("svc.x ALLOW * *\n");
  }
  void allow(const char *auth) { tree.write("etc/auth.cfg", auth); }
  // Loads "okumend.cfg" with the content and mode as the daemon settings.
  void settings(const std::string &content, int mode) {
    std::string path = tree.write("etc/okumend.cfg", content, mode);
    // Sets the mode exactly, whatever the umask: the cases with 0664 and 0646 depend on those
    // write bits really being there.
    chmod(path.c_str(), static_cast<mode_t>(mode));
    std::snprintf(nlpconffile, sizeof nlpconffile, "%s", path.c_str());
    pnlplist = newlist();
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    loadnlplist(f);
    std::fclose(f);
  }
  // Feeds the requests, runs the loop, and answers its result.
  int serve(const Bytes &requests) {
    // The requests wait in the socket before the loop starts, so one thread can play both sides.
    // They must end in something that stops the loop, such as kClose or a refused request, or
    // mainserv would wait for another packet.
    wire.feed(requests);
    return mainserv(wire.conn);
  }
  std::string logged() {
    // The log is written through stdio in this same process, so text still in the buffer would be
    // missing from the file.
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
};

int gettime_calls = 0;
// Answers like rsgettime, so the loop goes on normally while the counter shows whether the
// function was reached.
int count_calls(pconn *conn) {
  ++gettime_calls;
  return rsgettime(conn);
}
int failing_function(pconn *) { return 0; }

// The result is that of the request which ended the loop. A refusal ends it too: in the REXEC case
// kClose is queued behind the request, yet the result is NR_NOTGRANTED and not NR_CLOSE.
TEST_F(ServiceFuncs, RequestsAndTheirAnswers) {
  const Bytes unknown = string_pkt(NR_NOTGRANTED, 5, {"Unknown service"});
  struct Case {
    const char *what;
    Bytes requests;
    int result;
    Bytes answers;
  } cases[] = {
      {"close", kClose, NR_CLOSE, {}},
      {"restart", hdr(NR_RESTART, 0, 0, 0), NR_RESTART, {}},
      {"unknown function", execute("NOPE"), NR_NOTGRANTED, unknown},
      {"REXEC is not registered without the setting", cat({execute("REXEC"), kClose}), NR_NOTGRANTED, unknown},
      {"unexpected code", string_pkt(NR_ASCIIZ, 0, {"x"}), NR_NOTGRANTED, string_pkt(NR_NOTGRANTED, 10, {"Bad code"})},
      {"function fails", execute("FAILS"), NR_NOTOK, string_pkt(NR_NOTOK, 20, {"Service execution fails"})},
      {"NR_EXECUTE without a name", hdr(NR_EXECUTE, 0, 0, 0), NR_ERROR, {}},
      {"peer gone", {}, NR_ERROR, {}},
      {"name cut at 31 characters", cat({execute(std::string(31, 'L') + "tail"), kClose}), NR_CLOSE,
       string_pkt(NR_OK, 0, {"long"})},
  };
  ASSERT_EQ(raddmfunc(failing_function, "FAILS"), -1);
  // The case sends 31 times 'L' plus "tail", 35 characters, and still reaches this function,
  // because only the first 31 are compared with the registered name.
  static const std::string longname(31, 'L');
  ASSERT_EQ(raddmfunc([](pconn *c) { return rwrargs(c, NR_OK, 0, "long", static_cast<char *>(nullptr)); },
                      longname.c_str()),
            -1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    nlptest::Wire w;
    w.conn->rhost = merge_str("h1", nullptr);
    w.conn->ruser = merge_str("root", nullptr);
    w.conn->service = merge_str("svc", nullptr);
    w.feed(c.requests);
    // With nothing to read, the loop would block. Closing just the sending direction gives it an
    // end of file and leaves the peer able to read answers.
    if (c.requests.empty()) shutdown(w.peer(), SHUT_WR);
    EXPECT_EQ(mainserv(w.conn), c.result);
    EXPECT_EQ(w.sent(), c.answers);
  }
  std::string log = logged();
  EXPECT_NE(log.find("Request for unknown service NOPE received"), std::string::npos);
  EXPECT_NE(log.find("Execution of service FAILS failed !"), std::string::npos);
  EXPECT_NE(log.find("Returning from mainserv : return value NR_ERROR (error)"), std::string::npos);
  EXPECT_NE(log.find("Returning from mainserv with code 55"), std::string::npos);
}

TEST_F(ServiceFuncs, GetTimeAnswersTheClockAndTheLoopGoesOn) {
  long before = static_cast<long>(std::time(nullptr));
  EXPECT_EQ(serve(cat({execute("RGETTIME"), execute("RGETTIME"), kClose})), NR_CLOSE);
  long after = static_cast<long>(std::time(nullptr));
  Bytes sent = wire.sent();
  // Two answers: header, the decimal clock, its NUL and 10 zero bytes.
  for (int i = 0; i < 2; ++i) {
    ASSERT_GE(sent.size(), 8u);
    // The length is two bytes, high byte first. A clock of ten digits gives 10 + 1 + 10 = 21, sent
    // as 0 and 21.
    size_t len = static_cast<size_t>(sent[6] << 8 | sent[7]);
    ASSERT_EQ(Bytes(sent.begin(), sent.begin() + 6), B({0, NR_OK, 0, 0, 0, 0}));
    ASSERT_GE(sent.size(), 8 + len);
    std::string text(reinterpret_cast<const char *>(sent.data() + 8));
    ASSERT_EQ(len, text.size() + 1 + 10);
    EXPECT_EQ(Bytes(sent.begin() + 8 + text.size(), sent.begin() + 8 + len), zeros(11));
    long clock = std::atol(text.c_str());
    EXPECT_EQ(text, std::to_string(clock));
    EXPECT_GE(clock, before);
    EXPECT_LE(clock, after);
    // Drops the packet just checked, so that the next one starts at index 0; after two rounds
    // nothing may be left, as the close gets no answer.
    sent.erase(sent.begin(), sent.begin() + 8 + static_cast<long>(len));
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(ServiceFuncs, RefusedAccessIsAnsweredAndTheFunctionNotCalled) {
  allow("svc.x DENY h1 *\n");
  ASSERT_EQ(raddmfunc(count_calls, "COUNT"), -1);
  EXPECT_EQ(serve(cat({execute("COUNT"), kClose})), NR_NOTGRANTED);
  EXPECT_EQ(wire.sent(), string_pkt(NR_NOTGRANTED, 4, {"Authorization failure"}));
  // The answer alone would not prove this: the check has to come before the call, not after it.
  EXPECT_EQ(gettime_calls, 0);
  EXPECT_NE(logged().find("Access to service COUNT refused to user root on host h1"), std::string::npos);
}

TEST_F(ServiceFuncs, AccessIsCheckedOnceAndKept) {
  ASSERT_EQ(raddmfunc(count_calls, "COUNT"), -1);
  EXPECT_EQ(serve(cat({execute("COUNT"), kClose})), NR_CLOSE);
  EXPECT_EQ(gettime_calls, 1);
  // The rule now denies everybody, yet a second connection is still served: the outcome of the
  // first check stays with the registered function, not with the connection.
  allow("svc.x DENY * *\n");
  nlptest::Wire again;
  again.conn->rhost = merge_str("h1", nullptr);
  again.conn->service = merge_str("svc", nullptr);
  again.feed(cat({execute("COUNT"), kClose}));
  EXPECT_EQ(mainserv(again.conn), NR_CLOSE);
  EXPECT_EQ(gettime_calls, 2);
}

// REXEC is offered only when the value is "1" and neither group nor others may write the settings
// file. Without it, the peer gets the same answer as for a name that does not exist.
TEST_F(ServiceFuncs, RexecNeedsTheSettingInARootOwnedFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the super-user to own the settings file";
  struct Case {
    const char *content;
    int mode;
    bool registered;
  } cases[] = {
      {"NLP_ALLOW_REXEC \"1\"\n", 0644, true},
      {"NLP_ALLOW_REXEC \"1\"\n", 0664, false},  // group may write
      {"NLP_ALLOW_REXEC \"1\"\n", 0646, false},  // others may write
      {"NLP_ALLOW_REXEC \"0\"\n", 0644, false},
      {"# nothing\n", 0644, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.content) + " mode " + std::to_string(c.mode));
    settings(c.content, c.mode);
    // Each case registers afresh.
    while (pnrfirst) {
      // The link is read before its node is freed.
      rxfunc *next = pnrfirst->next;
      xmfree(pnrfirst);
      pnrfirst = next;
    }
    if (hrxfunc) hfin(hrxfunc);
    hrxfunc = nullptr;
    // Cleared together with the list and the hash table, so that the next mainserv registers its
    // built-in functions again under this case's settings instead of keeping the previous outcome.
    dfltloaded = 0;
    nlptest::Wire w;
    w.conn->rhost = merge_str("h1", nullptr);
    w.conn->service = merge_str("svc", nullptr);
    w.feed(cat({execute("REXEC"), string_pkt(NR_ASCIIZ, 0, {"exit 3"}), kClose}));
    int result = mainserv(w.conn);
    if (c.registered) {
      EXPECT_EQ(result, NR_CLOSE);
      // The exit status of the command, 3, comes back in the second field of the NR_OK header.
      EXPECT_EQ(w.sent(), hdr(NR_OK, 3, 0, 0));
    } else {
      EXPECT_EQ(result, NR_NOTGRANTED);
      EXPECT_EQ(w.sent(), string_pkt(NR_NOTGRANTED, 5, {"Unknown service"}));
    }
  }
  EXPECT_NE(logged().find("Warning ! NLP_ALLOW_REXEC ignored"), std::string::npos);
}

TEST_F(ServiceFuncs, RexecAnswersWhenNoCommandArrives) {
  // Registering the function by hand makes it available without the setting. A missing command is
  // answered with NR_NOTOK, but the loop goes on and reaches the close, unlike with a function
  // that returns 0.
  ASSERT_EQ(raddmfunc(rscmdexec, "REXEC"), -1);
  EXPECT_EQ(serve(cat({execute("REXEC"), hdr(NR_ASCIIZ, 0, 0, 0), kClose})), NR_CLOSE);
  EXPECT_EQ(wire.sent(), string_pkt(NR_NOTOK, 29, {"Cannot read command"}));
}

TEST_F(ServiceFuncs, ImpersonationUsesTheConnectionsOwnHostAndPort) {
  // The claim names host "trusted" and port 1, which the first line would map to root. The
  // connection's own host is h1, which the second line maps to a user that does not exist, so a
  // refusal shows that the claim was not believed.
  tree.write("etc/proxy.cfg", "[,1]trusted, * root\nh1, * no_such_user_q7\n");
  Bytes claim = string_pkt(NR_ASCIIZ, 0, {"svc", "trusted", "root", "1"});
  EXPECT_EQ(serve(cat({execute("RIMPERSONNATE"), claim, kClose})), NR_CLOSE);
  // First the go-ahead, then the refusal: h1 maps to an unknown user.
  EXPECT_EQ(wire.sent(), cat({hdr(NR_OK, 0, 0, 0), string_pkt(NR_NOTOK, 8, {"Error in impersonnate"})}));
}

TEST_F(ServiceFuncs, ImpersonationWithoutArguments) {
  EXPECT_EQ(serve(cat({execute("RIMPERSONNATE"), hdr(NR_ASCIIZ, 0, 0, 0), kClose})), NR_CLOSE);
  // The go-ahead is sent before the arguments are read, so it precedes even this failure.
  EXPECT_EQ(wire.sent(), cat({hdr(NR_OK, 0, 0, 0), string_pkt(NR_NOTOK, 29, {"Cannot read arguments"})}));
}

TEST_F(ServiceFuncs, ImpersonationSwitchesTheServingProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "only the super-user can switch";
  const passwd *pw = getpwnam("nobody");
  ASSERT_NE(pw, nullptr);
  // Copied out, since getpwnam's record is static storage that a later call may overwrite.
  uid_t nobody = pw->pw_uid;
  tree.write("etc/proxy.cfg", "h1, root nobody\n");
  wire.feed(cat({execute("RIMPERSONNATE"), string_pkt(NR_ASCIIZ, 0, {"svc", "h1", "root", "0"}), kClose}));
  // Switching user cannot be undone, so a child serves the requests already queued and reports
  // through its exit code. The parent keeps its rights and reads the answers from its own copy of
  // the socket.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int r = mainserv(wire.conn);
    // Both the real and the effective user must have changed. _exit also skips the parent's
    // clean-up, which would otherwise run in the child as well.
    _exit(r == NR_CLOSE && geteuid() == nobody && getuid() == nobody ? 0 : 1);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(wire.sent(), cat({hdr(NR_OK, 0, 0, 0), hdr(NR_OK, NR_OK, 0, 0)}));
}

TEST(ServiceFuncTable, RegistrationAndLookUps) {
  EXPECT_EQ(rgetmfunc("RGETTIME"), nullptr);  // no table yet
  EXPECT_EQ(raddmfunc(rsgettime, "RGETTIME"), -1);
  // A taken name is refused and the first function stays: the look-up below still finds rsgettime,
  // and the list ends after two nodes.
  EXPECT_EQ(raddmfunc(rscmdexec, "RGETTIME"), 0);  // the name is taken
  EXPECT_EQ(raddmfunc(rscmdexec, "REXEC"), -1);
  EXPECT_EQ(rgetmfunc("RGETTIME"), rsgettime);
  EXPECT_EQ(rgetmfunc("REXEC"), rscmdexec);
  EXPECT_EQ(rgetmfunc("rexec"), nullptr);
  EXPECT_STREQ(rgetnamfunc(rscmdexec), "REXEC");
  EXPECT_EQ(rgetnamfunc(rsimpersonnate), nullptr);
  ASSERT_NE(pnrfirst, nullptr);  // newest first
  EXPECT_STREQ(pnrfirst->name, "REXEC");
  EXPECT_EQ(pnrfirst->access, RXF_UNCHECKED);
  EXPECT_STREQ(pnrfirst->next->name, "RGETTIME");
  EXPECT_EQ(pnrfirst->next->next, nullptr);
  EXPECT_EQ(rsflshconn(), -1);
}

TEST(ServiceFuncSignals, FirstSignalEndsTheLoopSecondTheProcess) {
  ASSERT_EQ(raddmfunc(rsgettime, "RGETTIME"), -1);
  exitsig = 0;
  // The first signal just sets exitsig and clears firsttime, leaving the loop to end by itself.
  rserver_myexit(SIGTERM);
  EXPECT_NE(exitsig, 0);
  EXPECT_EQ(firsttime, 0);
  // Runs in a child process, which has firsttime already at 0, so the exit does not take the test
  // program with it.
  EXPECT_EXIT(rserver_myexit(SIGTERM), ::testing::ExitedWithCode(1), "");
}

TEST(ServiceConnection, InisconnCompletesTheRecord) {
  ProductTree tree;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string fd = std::to_string(sv[0]);
  // The socket is handed over as a decimal descriptor number after -S. The count passed is 5,
  // leaving out the closing null pointer.
  const char *args[] = {"svc", "-S", fd.c_str(), "-s", "TESTSVC", nullptr};
  pconn *c = inisconn(nullptr, 5, const_cast<char **>(args));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sockfd, sv[0]);
  EXPECT_STREQ(c->rhost, "unknown");  // a socket pair has no host
  EXPECT_STREQ(c->ruser, "nobody");
  EXPECT_STREQ(c->service, "TESTSVC");
  EXPECT_EQ(c->calling, 0);
  if (c->rnxtsockfd >= 0) close(c->rnxtsockfd);
  free_pconn(c);
  close(sv[0]);
  close(sv[1]);
}

TEST(ExtPopen, ThreePipes) {
  FILE *in, *out, *err;
  pid_t pid = extpopen("read x; echo out$x; echo err$x >&2; exit 4", &in, &out, &err);
  ASSERT_GT(pid, 0);
  ASSERT_NE(in, nullptr);
  std::fputs("7\n", in);
  // Closing flushes the buffered "7" to the shell, whose read is waiting for it; x then becomes 7
  // in both outputs.
  std::fclose(in);
  char line[64] = "";
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_STREQ(line, "out7\n");
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "err7\n");
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 4);
  std::fclose(out);
  std::fclose(err);
}

TEST(ExtPopen, ErrorGoesToTheOutputWithoutAnErrorSlot) {
  // The odd starting value shows that the slot is overwritten whatever it held; the fclose below
  // needs a real stream.
  FILE *in = reinterpret_cast<FILE *>(1), *out = nullptr;
  // With a null error slot both outputs share one pipe, so the lines arrive in the order they were
  // written. The reading loop ends once the shell has exited and its end of the pipe is closed.
  pid_t pid = extpopen("echo a; echo b >&2", &in, &out, nullptr);
  ASSERT_GT(pid, 0);
  ASSERT_NE(out, nullptr);
  std::fclose(in);
  std::string text;
  char buf[64];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  EXPECT_EQ(text, "a\nb\n");
  std::fclose(out);
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}
}  // namespace
