// Client side: the handshake, the transaction start and the host list on a socket
// pair against a scripted server; then client and server in two processes over
// 127.0.0.1 (sessions, recovery options, refusals, the end of a session) and the
// launch of a server through a scripted daemon.
#include "acx/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/server.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/openconn.h"
#include "nlp/reqcodes.h"
#include "acx/tests/acx_peer_testutil.h"
#include "acx/tests/acx_testutil.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "testsupport/held_ports.h"
#include "testsupport/product_tree.h"

using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using acxtest::strpkt;

namespace {

// Builds the server's NR_SSTARTED answer: mask, port and version travel as text after a fixed
// "10". offer("2", "4321", "5") must end up as options 2, rnxtportnum 4321 and servversion 5.
Bytes offer(const std::string &mask, const std::string &port, const std::string &version) {
  return strpkt(NR_SSTARTED, 4, {"10", mask, port, version});
}

// ---- Handshake, client half ----

TEST(ClientDial, MaskZeroWithRecoveryWanted) {
  EXPECT_EQ(Greq_options, 2);
  nlptest::Wire w;
  // Both answers are queued before the call because the client reads twice: mask 0 lacks the
  // wanted bit 2, so it sends NR_SETOPTIONS and takes a second offer. With one process playing
  // both ends, an answer fed later would come too late.
  w.feed(cat({offer("0", "0", "5"), offer("2", "4321", "5")}));
  // -1 is success here and 0 is failure, as in the rest of this layer.
  EXPECT_EQ(client_first_dial(w.conn, Greq_options), -1);
  // NR_SETOPTIONS with the mask and nothing after it: no NR_OK in this case.
  EXPECT_EQ(w.sent(), strpkt(NR_SETOPTIONS, 0, {"2"}));
  EXPECT_EQ(w.conn->options, 2u);
  // The second offer counts: its port 4321 has replaced the 0 of the first one.
  EXPECT_EQ(w.conn->rnxtportnum, 4321);
  EXPECT_EQ(w.conn->servversion, 5);
  EXPECT_EQ(w.conn->calling, -1);
  EXPECT_EQ(w.conn->flags & PCONN_NOCLOSE, 0u);
}

TEST(ClientDial, OtherOfferedBitsAreKept) {
  nlptest::Wire w;
  // The client adds its bit to what was offered and does not replace it: 8 | 2 = 10 is what it
  // asks for and what the second offer confirms.
  w.feed(cat({offer("8", "0", "5"), offer("10", "77", "5")}));
  EXPECT_EQ(client_first_dial(w.conn, 2), -1);
  EXPECT_EQ(w.sent(), strpkt(NR_SETOPTIONS, 0, {"10"}));
  EXPECT_EQ(w.conn->options, 10u);
  EXPECT_EQ(w.conn->rnxtportnum, 77);
}

TEST(ClientDial, AnsweredOkWhenNothingMoreIsWanted) {
  // In each row the offered mask already covers the wanted bits, so one offer is enough and a bare
  // NR_OK ends the handshake. The last row shows that an offered bit the client did not ask for
  // stays in options.
  struct Case {
    const char *what;
    int req;
    const char *mask;
  } cases[] = {{"mask 2 offered", 2, "2"}, {"recovery off", 0, "0"}, {"recovery off, mask 2", 0, "2"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    nlptest::Wire w;
    w.feed(offer(c.mask, "600", "3"));
    EXPECT_EQ(client_first_dial(w.conn, c.req), -1);
    EXPECT_EQ(w.sent(), hdr(NR_OK, 0, 0, 0));
    EXPECT_EQ(w.conn->options, static_cast<unsigned>(std::atoi(c.mask)));
    EXPECT_EQ(w.conn->rnxtportnum, 600);
  }
}

TEST(ClientDial, RecoveryModeSwitches) {
  // Greq_options is a process-wide setting. The test switches it back on at its end, so a later
  // test in the same process finds the value 2 again.
  acx_unset_recovery_mode();
  EXPECT_EQ(Greq_options, 0);
  nlptest::Wire w;
  w.feed(offer("0", "0", "1"));
  EXPECT_EQ(client_first_dial(w.conn, Greq_options), -1);
  EXPECT_EQ(w.sent(), hdr(NR_OK, 0, 0, 0));
  acx_set_recovery_mode();
  EXPECT_EQ(Greq_options, 2);
}

// A refused dial returns 0, and acx_errno tells an old server and a daemon refusal from an answer
// that merely does not fit, for which no error code is set.
TEST(ClientDial, Refusals) {
  struct Case {
    const char *what;
    Bytes first;
    int error;
  } cases[] = {
      {"old server", strpkt(NR_OK, 0, {"3.2"}), ACX_OLDSERVER},
      {"old server refusing", hdr(NR_V4NOTGRANTED, 0, 0, 0), ACX_OLDSERVER},
      {"daemon refusal", strpkt(NR_NOTGRANTED, 4, {"Authorization failure"}), ACX_NOTGRANTED},
      {"another code", hdr(NR_NOTOK, 0, 0, 0), 0},
      {"second answer not an offer", cat({offer("0", "0", "1"), hdr(NR_OK, 0, 0, 0)}), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The last two rows expect 0. Without this reset they could see the ACX_NOTGRANTED left behind
    // by the row before them.
    acx_errno = 0;
    nlptest::Wire w;
    w.feed(c.first);
    EXPECT_EQ(client_first_dial(w.conn, 2), 0);
    EXPECT_EQ(acx_errno, c.error);
  }
  // A peer that closes without a single byte must also give 0, not a hang or a half-open
  // connection.
  nlptest::Wire w;
  w.close_peer();
  EXPECT_EQ(client_first_dial(w.conn, 2), 0);
}

// ---- Transaction start ----

// An open session whose server the test plays.
using Started = acxtest::OnWire;

TEST_F(Started, AnswersOfTheServer) {
  // The status column is the session state after the call: NR_OK moves it to ACX_IN_TRANSACTION,
  // while the three other answers leave the session open for another try.
  struct Case {
    const char *what;
    Bytes answer;
    int result, error, status;
  } cases[] = {
      {"accepted", hdr(NR_OK, 0, 0, 0), -1, 0, ACX_IN_TRANSACTION},
      {"unknown", hdr(NR_NOTOK, 0, 0, 0), 0, ACX_NOTRANS, ACX_SESSION_OPEN},
      {"not granted", hdr(NR_NOTGRANTED, 0, 0, 0), 0, ACX_NOTGRANTED, ACX_SESSION_OPEN},
      {"unexpected", hdr(NR_ACK, 0, 0, 0), 0, ACX_NOTRANS, ACX_SESSION_OPEN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The accepted row leaves ACX_IN_TRANSACTION behind, so the state is set back before each row.
    acx->status = ACX_SESSION_OPEN;
    w.feed(c.answer);
    // The version is deliberately wider than its 16-bit header field: 0x12345 & 0xFFFF = 0x2345,
    // the value checked on the wire below.
    EXPECT_EQ(acx_rexec(acx, "QUERY", 12, 0x12345), c.result);
    EXPECT_EQ(acx_errno, c.error);
    EXPECT_EQ(acx_status(acx), c.status);
    // Name, number and the low 16 bits of the version.
    EXPECT_EQ(w.sent(), strpkt(NR_START_TRANS, 0x2345, {"QUERY", "12"}));
  }
  // The last row was not accepted, and the session still reports the name and number of the
  // transaction.
  EXPECT_STREQ(acx_transname(acx), "QUERY");
  EXPECT_EQ(acx_transnum(acx), 12u);
}

// An explicit NR_CLOSE gives -2, so a caller can tell a session that has ended from a transaction
// that was refused with 0.
TEST_F(Started, PeerClosed) {
  w.feed(hdr(NR_CLOSE, 0, 0, 0));
  EXPECT_EQ(acx_rexec(acx, "QUERY", 1, 1), -2);
  EXPECT_EQ(acx_errno, ACX_PEERCLOSED);
}

// A socket that closes without NR_CLOSE gives the plain failure 0, unlike the -2 of the test
// above.
TEST_F(Started, NoAnswer) {
  w.close_peer();
  EXPECT_EQ(acx_rexec(acx, "QUERY", 1, 1), 0);
}

TEST_F(Started, ReplayModeSendsNothing) {
  w.conn->replay = 1;
  // No answer has been fed, so a result of -1 also shows that replay mode does not wait for one.
  EXPECT_EQ(acx_rexec(acx, "QUERY", 1, 1), -1);
  w.conn->replay = 0;
  EXPECT_EQ(w.sent(), Bytes{});
}

// A non-null pointer is not enough: the zero-filled pacx has to be recognised as no session and
// refused with ACX_BADID, just like null.
TEST(StartedBad, ForeignObject) {
  EXPECT_EQ(acx_rexec(nullptr, "QUERY", 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_BADID);
  pacx fake{};
  EXPECT_EQ(acx_rexec(&fake, "QUERY", 1, 1), 0);
  EXPECT_EQ(acx_errno, ACX_BADID);
}

// ---- Host list ----

TEST(HostList, TranslateByNameOrVirtualName) {
  plist *list = newlist();
  // Adds one host entry from name and value pairs. NOM is the real name, VNAME the alias, and PORT
  // may be left out, as for beta.
  auto add = [&](std::vector<std::pair<const char *, const char *>> props) {
    plist_elem *e = xaddelem(list);
    for (auto &[n, v] : props) xputprop(e, n, merge_str(v, nullptr));
  };
  add({{"NOM", "alpha"}, {"VNAME", "a.virt"}, {"PORT", "7000"}});
  add({{"NOM", "beta"}, {"VNAME", "b.virt"}});
  struct Case {
    const char *host;
    const char *name;  // null: the given name is used
    int port;
  } cases[] = {
      {"alpha", nullptr, 7000}, {"a.virt", "alpha", 7000}, {"b.virt", "beta", 0},
      {"beta", nullptr, 0},     {"gamma", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host);
    // Starts at a value no row expects, so the rows with port 0 prove that the function wrote the
    // 0 itself, both for an entry without PORT and for a host not in the list.
    int port = -1;
    char *name = acx_translate_host(c.host, list, &port);
    if (c.name)
      EXPECT_STREQ(name, c.name);
    else
      EXPECT_EQ(name, nullptr);
    EXPECT_EQ(port, c.port);
    // The port pointer may be null. EXPECT_EQ on char pointers compares addresses, so both calls
    // must give the same pointer and not a new copy each time.
    EXPECT_EQ(acx_translate_host(c.host, list, nullptr), name);
  }
  freelist(list);
}

// ---- Client and server in two processes ----

using acxtest::Listener;

// Exit codes of the server process.
constexpr int SERVED_TO_CLOSE = 0;     // the client ended the session
// The codes of the server process are all non-negative, which keeps them apart from the -1 that
// wait_exit gives for a killed or stuck child.
constexpr int SESSION_REFUSED = 10;    // acx_init_request failed
constexpr int SESSION_BROKEN = 20;     // acx_listen failed otherwise
constexpr int NOT_ACCEPTED = 30;

// Sends the received vector back with the last flag set to -1, whatever flag came in, and passes
// on the result of acx_snd.
int echo_trans(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  return acx_snd(acx, argc, values, types, -1, 1);
}

// Answers the session's language, the version asked for and the server's mask.
int info_trans(pacx *acx, int, void **, int *, int, const char *, int version) {
  // A DTS_INT4 entry is passed as a pointer to a 4-byte integer, so both numbers need local
  // variables that live until acx_snd returns.
  std::int32_t v = version, mask = static_cast<std::int32_t>(acx_pconn(acx)->options);
  void *values[3] = {acx_lang(acx), &v, &mask};
  int types[3] = {DTS_ASCIIZ, DTS_INT4, DTS_INT4};
  return acx_snd(acx, 3, values, types, -1, 1);
}

int refuse_all(const char *, const char *) { return 0; }

// Forks a server that accepts one connection and serves its session to the end.
pid_t fork_server(const Listener &l, int options, bool refuse_passwords = false) {
  // Everything after this point runs in the child and leaves through _exit, so the child does not
  // go on into the remaining tests or the framework's cleanup.
  pid_t pid = fork();
  if (pid != 0) return pid;
  // A failed ASSERT leaves the test before wait_exit is reached. The alarm then ends a child that
  // would otherwise wait for ever.
  alarm(20);
  // The listener was open before the fork, so a client may connect before the child gets here: the
  // connection waits in the queue.
  int fd = accept(l.fd, nullptr, nullptr);
  if (fd < 0) _exit(NOT_ACCEPTED);
  // Transactions and hooks are registered after the fork and so exist in the child alone; the
  // tables of the test process stay as they were.
  acx_add_trans("ECHO", echo_trans, 1);
  acx_add_trans("INFO", info_trans, 1);
  if (refuse_passwords) pfacx_validate_passwd = refuse_all;
  pconn *conn = connline(fd);
  pacx *acx = acx_alloc(conn);
  // The 5 is the version the client later reads as servversion, and options is the mask the server
  // offers first.
  if (!acx_init_request(acx, conn, 5, options)) _exit(SESSION_REFUSED);
  while (acx_listen(acx)) acx_activate(acx, acx_transname(acx), acx_transversion(acx));
  // acx_listen ends the loop with 0 both for a normal close and for a failure; acx_errno tells
  // which of the two it was.
  _exit(acx_errno == ACX_PEERCLOSED ? SERVED_TO_CLOSE : SESSION_BROKEN);
}

// Polls for at most 200 * 50 ms = 10 s, less than the child's 20 s alarm, then kills and reaps it.
// A child ended by a signal also gives -1.
int wait_exit(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// One answer vector of the session, copied out.
struct Answer {
  int result = 0, last = 0;
  std::vector<int> types;
  std::vector<std::string> texts;
};
// Reads one vector and copies it, so the Answer stays valid after the received memory is freed.
Answer receive(pacx *acx) {
  Answer a;
  int argc = 0;
  void **values = nullptr;
  int *types = nullptr;
  a.result = acx_rcv(acx, &argc, &values, &types, &a.last, 1);
  for (int i = 0; i < argc; ++i) {
    a.types.push_back(types[i]);
    // Anything but DTS_INT4 is read as a C string, so this helper suits text and number entries,
    // not lists, elements or empty arguments.
    a.texts.push_back(types[i] == DTS_INT4 ? std::to_string(*static_cast<std::int32_t *>(values[i]))
                                            : std::string(static_cast<char *>(values[i])));
  }
  dts_free(argc, values, types, 1);
  return a;
}

class TwoProcesses : public ::testing::Test {
 protected:
  testsupport::ProductTree tree;
  void SetUp() override {
    // Whatever the initialisation prints on the standard error is caught and dropped, so that it
    // does not mix with the test output.
    testing::internal::CaptureStderr();
    nlp_inienv2("OKUT", "okut", "okut", "1");
    testing::internal::GetCapturedStderr();
  }
  // Runs INFO (version 9) and answers its three values.
  std::vector<std::string> info(pacx *acx) {
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(acx_rexec(acx, "INFO", acx_newid(), 9), -1);
    // INFO takes no arguments, but acx_rexec merely starts the transaction: the request itself is
    // still sent, as an empty vector marked last.
    EXPECT_EQ(acx_snd(acx, 0, nullptr, nullptr, -1, 1), -1);
    Answer a = receive(acx);
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.last, -1);
    return a.texts;
  }
};

TEST_F(TwoProcesses, RecoveryAgreedWhenTheServerOffersNone) {
  Listener l;
  // The server starts with mask 0 and the client wants 2, so the two-step handshake runs. INFO
  // then reads the mask on the server's side, which shows that both ends agreed on 2.
  pid_t server = fork_server(l, 0);
  pacx *acx = acx_connect_port("bob", "hash", 3, "127.0.0.1", l.port, nullptr);
  ASSERT_NE(acx, nullptr) << acx_errmsg(acx_errno, nlp_errno);
  EXPECT_EQ(acx_status(acx), ACX_SESSION_OPEN);
  EXPECT_EQ(acx_server_version(acx), 5);
  EXPECT_EQ(acx_pconn(acx)->servversion, 5);
  EXPECT_EQ(acx_pconn(acx)->options & NLP_OPT_RECOVERY, NLP_OPT_RECOVERY);
  EXPECT_NE(acx_pconn(acx)->rnxtportnum, 0);
  EXPECT_STREQ(acx_lang(acx), "EN");
  // The server sees "EN" for the language left out, the version asked for and the mask.
  EXPECT_EQ(info(acx), (std::vector<std::string>{"EN", "9", "2"}));
  acx_close(acx);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
}

TEST_F(TwoProcesses, RecoveryOff) {
  // With nothing wanted by the client and nothing offered by the server, the mask must be 0 at
  // both ends.
  acx_unset_recovery_mode();
  Listener l;
  pid_t server = fork_server(l, 0);
  pacx *acx = acx_connect_port("bob", "hash", 3, "127.0.0.1", l.port, "");
  ASSERT_NE(acx, nullptr) << acx_errmsg(acx_errno, nlp_errno);
  EXPECT_EQ(acx_pconn(acx)->options, 0u);
  EXPECT_EQ(info(acx), (std::vector<std::string>{"EN", "9", "0"}));
  acx_close(acx);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
}

TEST_F(TwoProcesses, ServerOfferingRecoveryGetsOk) {
  Listener l;
  // The offer already holds the wanted bit 2, so the client answers NR_OK without NR_SETOPTIONS
  // and the server must go on with the mask it offered.
  pid_t server = fork_server(l, 2);
  pacx *acx = acx_connect_port("bob", "hash", 3, "127.0.0.1", l.port, "FR");
  ASSERT_NE(acx, nullptr) << acx_errmsg(acx_errno, nlp_errno);
  EXPECT_EQ(acx_pconn(acx)->options, 2u);
  EXPECT_EQ(info(acx), (std::vector<std::string>{"FR", "9", "2"}));
  acx_close(acx);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
}

TEST_F(TwoProcesses, UnknownTransactionLeavesTheSessionUsable) {
  Listener l;
  pid_t server = fork_server(l, 0);
  pacx *acx = acx_connect_port("bob", "hash", 3, "127.0.0.1", l.port, "EN");
  ASSERT_NE(acx, nullptr);
  // The child registers ECHO and INFO, not this name. The refusal must leave its listen loop
  // running, which the ECHO below depends on.
  EXPECT_EQ(acx_rexec(acx, "NOSUCH", acx_newid(), 1), 0);
  EXPECT_EQ(acx_errno, ACX_NOTRANS);
  EXPECT_EQ(acx_status(acx), ACX_SESSION_OPEN);

  ASSERT_EQ(acx_rexec(acx, "ECHO", acx_newid(), 1), -1);
  // Does not fit in 16 bits: a value cut on the way would come back as 70000 - 65536 = 4464.
  std::int32_t n = 70000;
  void *values[2] = {const_cast<char *>("hello"), &n};
  int types[2] = {DTS_ASCIIZ, DTS_INT4};
  ASSERT_EQ(acx_snd(acx, 2, values, types, -1, 1), -1);
  Answer a = receive(acx);
  EXPECT_EQ(a.result, -1);
  EXPECT_EQ(a.texts, (std::vector<std::string>{"hello", "70000"}));
  EXPECT_EQ(acx_status(acx), ACX_SESSION_OPEN);
  acx_close(acx);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
}

TEST_F(TwoProcesses, HostListGivesAddressAndPort) {
  Listener l;
  pid_t server = fork_server(l, 0);
  plist *hosts = newlist();
  plist_elem *e = xaddelem(hosts);
  // The listener's port is known at run time only, so it reaches the client through the list, as
  // text.
  xputprop(e, "PORT", merge_str(std::to_string(l.port).c_str(), nullptr));
  xputprop(e, "VNAME", merge_str("service.virtual", nullptr));
  xputprop(e, "NOM", merge_str("127.0.0.1", nullptr));
  pacx *acx = acx_connect_hostlist("bob", "h", 3, "service.virtual", "O3SERVER", "EN", hosts);
  ASSERT_NE(acx, nullptr) << acx_errmsg(acx_errno, nlp_errno);
  // The alias was looked up and replaced by the entry's NOM, so the session names the real host
  // and not service.virtual.
  EXPECT_STREQ(acx_remotehost(acx), "127.0.0.1");
  acx_close(acx);
  freelist(hosts);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
}

TEST_F(TwoProcesses, PasswordRefused) {
  Listener l;
  pid_t server = fork_server(l, 0, true);
  EXPECT_EQ(acx_connect_port("bob", "wrong", 3, "127.0.0.1", l.port, "EN"), nullptr);
  EXPECT_EQ(acx_errno, ACX_LOGIN);
  // The refusal shows on both sides: ACX_LOGIN in the client, and a failed acx_init_request in the
  // server.
  EXPECT_EQ(wait_exit(server), SESSION_REFUSED);
}

// What the server does instead of judging the session: nothing (it closes), or an
// answer that is no verdict. The client tells these apart from a refused login.
int session_peer_fd = -1;
// Ending the process inside the hook closes the socket while the client still waits for the
// verdict.
int close_instead_of_judging(const char *, const char *) { _exit(0); }
// A hook receives two strings and no connection, so the descriptor comes from session_peer_fd. The
// bytes go straight to the socket, and _exit keeps acx_init_request from adding a real verdict.
int answer_garbage(const char *, const char *) {
  const unsigned char junk[8] = {0x00, 0x7E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
  if (write(session_peer_fd, junk, sizeof junk) < 0) _exit(2);
  _exit(0);
}

TEST_F(TwoProcesses, ASessionNotJudgedIsNoWrongLogin) {
  struct Case {
    const char *what;
    int (*hook)(const char *, const char *);
    int acx_err;
  };
  const Case cases[] = {
      {"closed", close_instead_of_judging, ACX_PEERCLOSED},
      {"garbage", answer_garbage, ACX_PROTOCOL},
      {"refused", refuse_all, ACX_LOGIN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Listener l;
    // Forks by hand because fork_server can install refuse_all and no other hook.
    pid_t pid = fork();
    if (pid == 0) {
      alarm(20);
      int fd = accept(l.fd, nullptr, nullptr);
      if (fd < 0) _exit(NOT_ACCEPTED);
      // Must be set before acx_init_request, which runs the hook that writes to it.
      session_peer_fd = fd;
      pfacx_validate_passwd = c.hook;
      pconn *conn = connline(fd);
      acx_init_request(acx_alloc(conn), conn, 5, 0);
      // Reached in the refused row; the two other hooks have ended the process by then.
      _exit(SESSION_REFUSED);
    }
    EXPECT_EQ(acx_connect_port("bob", "h", 3, "127.0.0.1", l.port, "EN"), nullptr);
    EXPECT_EQ(acx_errno, c.acx_err) << acx_errstr(acx_errno);
    // Reaps the child. Its code is not checked because it depends on the row: 0 from the first two
    // hooks, SESSION_REFUSED after a refusal.
    wait_exit(pid);
  }
}

// Every log file below the product tree, concatenated.
std::string all_logs(const std::string &root) {
  std::string text;
  // Looks for ".lg" anywhere in the path, so a log name with something after the extension counts
  // as well.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().string().find(".lg") != std::string::npos) text += testsupport::read_file(entry.path());
  return text;
}

TEST_F(TwoProcesses, PasswordNeverLogged) {
  // Set before the second SetUp, and before the fork so that the server process inherits them and
  // its logs are searched too.
  setenv("OKUTLOGLEVEL", "80", 1);
  setenv("NLP_PKT_DEBUG", "1", 1);
  SetUp();  // again, with everything logged
  Listener l;
  pid_t server = fork_server(l, 0);
  pacx *acx = acx_connect_port("bob", "s3cretHash", 3, "127.0.0.1", l.port, "EN");
  ASSERT_NE(acx, nullptr);
  acx_close(acx);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
  // Read after wait_exit, when the server can no longer add to its logs.
  std::string logs = all_logs(tree.root());
  // Proves that logging was really on. Without this check the search for the hash would also pass
  // on empty logs.
  EXPECT_NE(logs.find("Entering (login=bob, sessnum=3"), std::string::npos);
  EXPECT_EQ(logs.find("s3cretHash"), std::string::npos);
}

TEST_F(TwoProcesses, NothingListening) {
  // The port is held by a socket that never listens, so that no other test's
  // listener can be given it meanwhile.
  daemontest::DeadPort held;
  ASSERT_GT(held.port(), 0);
  const int port = held.port();
  // One short try instead of the default three under their alarms.
  setenv("NLP_REOPEN_NBTRY", "1", 1);
  setenv("NLP_CONNECT_TIMEOUT", "1", 1);
  EXPECT_EQ(acx_connect_port("bob", "h", 3, "127.0.0.1", port, "EN"), nullptr);
  EXPECT_EQ(acx_errno, ACX_CONNECT);
  // Both layers report: acx_errno says that the connection failed, nlp_errno holds the lower
  // layer's reason.
  EXPECT_NE(nlp_errno, 0);
}

// ---- Launch through a scripted daemon ----

// Forks a daemon stand-in: accepts one connection, checks that it received exactly
// `expected`, then writes `answer`. Exit 0 when the request matched.
pid_t fork_daemon(const Listener &l, const Bytes &expected, const Bytes &answer) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(20);
  int fd = accept(l.fd, nullptr, nullptr);
  if (fd < 0) _exit(NOT_ACCEPTED);
  Bytes got(expected.size());
  size_t have = 0;
  // TCP may deliver the request in pieces, so reads are added up until the expected length is
  // there. An early end leaves have short, but the answer is still written so that the client is
  // not left waiting.
  while (have < got.size()) {
    ssize_t n = read(fd, got.data() + have, got.size() - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  if (!answer.empty() && write(fd, answer.data(), answer.size()) < 0) _exit(2);
  // Wait for the client to go away.
  char c;
  // Returns once the client has closed its end, so this process does not close the connection
  // while the answer is still being read.
  while (read(fd, &c, 1) > 0) {
  }
  // have is tested as well because got starts filled with zeros: the request of Launch ends in a 0
  // byte, and a request lacking just that byte would compare equal.
  _exit(have == got.size() && got == expected ? 0 : 1);
}

class Launch : public TwoProcesses {
 protected:
  Listener daemon;
  // Longer than the packet allows: the expected request holds the first 1023 of these 2000
  // characters.
  std::string id = std::string(2000, 'i');
  char arg[4] = "arg";
  void *values[1] = {arg};
  int types[1] = {DTS_ASCIIZ};
  Bytes request;

  void SetUp() override {
    // The environment has to be initialised before the user and group names are asked for below.
    TwoProcesses::SetUp();
    // Points the client's daemon port at the listener of this test.
    nlpportnum = daemon.port;
    // The expected request is the launch packet followed by the argument vector. The text header
    // gives length 4: the three letters of "arg" and the closing 0.
    request = cat({strpkt(NR_LAUNCH, 0, {"OKUTEST", nlp_get_user(), nlp_get_group(), std::string(1023, 'i')}),
                   strpkt(NR_DCX_ARGV, 4, {"1", "1", "0", "0:1,"}), hdr(NR_ASCIIZ, 4, 0, 4), B("arg"), B({0})});
  }
  pacx *launch() {
    return acx_complex_connect("bob", "h", 4, "127.0.0.1", "OKUTEST", "EN", id.c_str(), 1, values, types);
  }
};

TEST_F(Launch, ReachesTheLaunchedServer) {
  Listener server_port;
  pid_t server = fork_server(server_port, 0);
  // The daemon's NR_OK carries the port of the launched server as text, and the client then opens
  // its session there.
  pid_t d = fork_daemon(daemon, request, strpkt(NR_OK, 0, {std::to_string(server_port.port)}));
  pacx *acx = launch();
  ASSERT_NE(acx, nullptr) << acx_errmsg(acx_errno, nlp_errno);
  EXPECT_EQ(acx_session(acx), 4u);
  EXPECT_EQ(info(acx), (std::vector<std::string>{"EN", "9", "2"}));
  // Checked while the session is still open: the daemon process exits after its client has gone,
  // so the client must have dropped that connection without waiting for acx_close.
  EXPECT_EQ(wait_exit(d), 0);
  acx_close(acx);
  EXPECT_EQ(wait_exit(server), SERVED_TO_CLOSE);
}

TEST_F(Launch, RefusedByTheDaemon) {
  // The 7 in the packet header is the daemon's own error number and comes out as acx_serv_errno.
  pid_t d = fork_daemon(daemon, request, hdr(NR_NOTOK, 7, 0, 0));
  EXPECT_EQ(launch(), nullptr);
  EXPECT_EQ(acx_errno, ACX_LOGIN);
  EXPECT_EQ(acx_serv_errno, 7);
  EXPECT_EQ(wait_exit(d), 0);
}

TEST_F(Launch, NoPortReported) {
  // A port of 0 and an NR_OK without any text are both protocol errors: the client must not try to
  // dial a server.
  for (Bytes answer : {strpkt(NR_OK, 0, {"0"}), hdr(NR_OK, 0, 0, 0)}) {
    pid_t d = fork_daemon(daemon, request, answer);
    EXPECT_EQ(launch(), nullptr);
    EXPECT_EQ(acx_errno, ACX_PROTOCOL);
    EXPECT_EQ(wait_exit(d), 0);
  }
}

// No daemon process is started here, so the refusal has to come from the client's own check of its
// parameters.
TEST_F(Launch, ServiceAndIdentifierRequired) {
  EXPECT_EQ(acx_complex_connect("bob", "h", 4, "127.0.0.1", nullptr, "EN", "id", 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(acx_complex_connect("bob", "h", 4, "127.0.0.1", "OKUTEST", "EN", nullptr, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(acx_errno, ACX_BADPARAM);
}

}  // namespace
