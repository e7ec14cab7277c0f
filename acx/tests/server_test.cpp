// Server side: the transaction table, the server half of the handshake and of the
// session request, transaction starts, acceptance and refusal, and the handlers'
// view of a transaction. The test plays the client with raw bytes on a socket pair.
#include "acx/server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/impersonate.h"
#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "acx/tests/acx_peer_testutil.h"
#include "acx/tests/acx_testutil.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/hashtab.h"
#include "runtime/memory.h"

using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using acxtest::strpkt;

namespace {

// Plays both ends of a conversation on one thread: a test feeds the client's bytes, calls the
// server function, then compares its result, acx_errno and the bytes it sent. Feeding has to come
// first, since nobody could supply an answer while the call is reading. The transaction table, the
// pfacx_ hooks, keep_pacx_active and acx_errno are shared by the whole process, so a test that
// changes a hook or the flag puts it back. The calls that report success as a number use -1 for it
// and 0 for failure.
const Bytes CLOSE = hdr(NR_CLOSE, 0, 0, 0);

int h_one(pacx *, int, void **, int *, int, const char *, int) { return -1; }
int h_two(pacx *, int, void **, int *, int, const char *, int) { return -1; }

// ---- Transaction table ----

TEST(TransTable, RedeclaringReplacesTheHandler) {
  EXPECT_EQ(acx_add_trans("A", h_one, 1), -1);
  EXPECT_EQ(acx_add_trans("B", h_one, 2), -1);
  EXPECT_EQ(acx_add_trans("A", h_two, 5), -1);
  EXPECT_EQ(acx_trans_func("A"), h_two);
  EXPECT_EQ(acx_trans_version("A"), 5);
  EXPECT_EQ(acx_trans_func("B"), h_one);
  // Three declarations leave two entries, because the second "A" overwrites the first. The count
  // needs a table that no earlier test in the same process has filled.
  int entries = 0;
  for (void *r = hfirst(trans_htable); r; r = hnext(trans_htable)) ++entries;
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(trans_htable->nchain, 201);
}

TEST(TransTable, NamesAreExactAndUnknownOnesAnswerNothing) {
  // Holds only in a process where "A" was not declared before: a lookup must cope with a missing
  // table, giving a null handler and version 0.
  EXPECT_EQ(acx_trans_func("A"), nullptr);  // no table yet
  EXPECT_EQ(acx_trans_version("A"), 0);
  ASSERT_EQ(acx_add_trans("Echo", h_one, 3), -1);
  EXPECT_EQ(acx_trans_func("ECHO"), nullptr);
  EXPECT_EQ(acx_trans_func("Echo "), nullptr);
  EXPECT_EQ(acx_trans_version("ECHO"), 0);
}

TEST(TransTable, ManyNamesGrowTheTable) {
  // The vector is complete before the first declaration because push_back can move the strings,
  // which would leave earlier c_str() pointers dangling. Being static, it also keeps them valid
  // after the test body ends.
  static std::vector<std::string> names;
  for (int i = 0; i < 450; ++i) names.push_back("T" + std::to_string(i));
  for (const auto &n : names) ASSERT_EQ(acx_add_trans(n.c_str(), h_one, 1), -1) << n;
  // Looking names up only after the last insertion checks that entries made early survive the
  // growth: 450 names go into a table that starts with 201 chains.
  for (const auto &n : names) EXPECT_EQ(acx_trans_func(n.c_str()), h_one) << n;
}

TEST(ServerHooks, Defaults) {
  EXPECT_EQ(pfacx_get_timeout(), 0);
  EXPECT_EQ(pfacx_timeout_expired(17), 17);
  EXPECT_EQ(pfacx_validate_passwd, nullptr);
  EXPECT_EQ(pfacx_lang_dcl, nullptr);
  EXPECT_EQ(pfacx_validate_role, nullptr);
  EXPECT_EQ(keep_pacx_active, 0);
}

// ---- Handshake, server half ----

TEST(ServerDial, ClientAnswersOk) {
  nlptest::Wire w;
  w.feed(hdr(NR_OK, 0, 0, 0));
  EXPECT_EQ(server_first_dial(w.conn, 7, 0), -1);
  // The last text of the offer is the version given to server_first_dial, here 7. The second and
  // third stay "0" unless recovery is agreed.
  EXPECT_EQ(w.sent(), strpkt(NR_SSTARTED, 4, {"10", "0", "0", "7"}));
  EXPECT_EQ(w.conn->calling, 0);
  EXPECT_EQ(w.conn->flags & PCONN_NOCLOSE, 0u);
  EXPECT_EQ(w.conn->servversion, 7);
  EXPECT_STREQ(w.conn->ruser, "nobody");
  EXPECT_STREQ(w.conn->service, "unknown");
}

TEST(ServerDial, OptionsWithoutRecoveryLeaveTheMask) {
  nlptest::Wire w;
  w.feed(strpkt(NR_SETOPTIONS, 0, {"8"}));
  // An options answer makes the server repeat its offer, and the dial then succeeds without
  // waiting for another answer: none has been fed.
  EXPECT_EQ(server_first_dial(w.conn, 3, 0), -1);
  Bytes offer = strpkt(NR_SSTARTED, 4, {"10", "0", "0", "3"});
  EXPECT_EQ(w.sent(), cat({offer, offer}));
  // The 8 the client asked for is dropped and not stored, so the repeated offer still carries "0"
  // as its options.
  EXPECT_EQ(w.conn->options, 0u);
}

TEST(ServerDial, RecoveryAskedOpensTheRecoveryPort) {
  init_rangeport();
  nlptest::Wire w;
  w.feed(strpkt(NR_SETOPTIONS, 0, {"2"}));
  EXPECT_EQ(server_first_dial(w.conn, 3, 0), -1);
  EXPECT_EQ(w.conn->options, NLP_OPT_RECOVERY);
  ASSERT_NE(w.conn->rnxtportnum, 0);
  EXPECT_GE(w.conn->rnxtsockfd, 0);
  // The port is chosen at run time, so the expected second offer is built from the connection
  // itself: options "2", then that port.
  std::string port = std::to_string(w.conn->rnxtportnum);
  // The second offer is the first numbered packet.
  EXPECT_EQ(w.sent(), cat({strpkt(NR_SSTARTED, 4, {"10", "0", "0", "3"}),
                           strpkt(NR_SSTARTED, 4, {"10", "2", port, "3"}, 0)}));
}

TEST(ServerDial, UnknownAnswerOrCloseFails) {
  for (Bytes answer : {hdr(NR_NOTOK, 0, 0, 0), CLOSE}) {
    nlptest::Wire w;
    w.feed(answer);
    EXPECT_EQ(server_first_dial(w.conn, 1, 0), 0);
  }
  // The third way to fail is a peer that closes without sending anything, so the read meets the
  // end of the stream instead of a packet.
  nlptest::Wire w;
  w.close_peer();
  EXPECT_EQ(server_first_dial(w.conn, 1, 0), 0);
}

// ---- Session request ----

struct SessionCase {
  const char *what;
  Bytes request;
  // A null hook means no check is made. A hook refuses by returning 0 and accepts with -1.
  int (*passwd_hook)(const char *, const char *);
  int (*lang_hook)(const char *);
  int result;
  int error;
  Bytes answer;  // what follows the offer
};

int refuse_passwd(const char *, const char *) { return 0; }
int refuse_lang(const char *) { return 0; }

TEST(SessionRequest, Answers) {
  const Bytes ok = hdr(NR_OK, 0, 0, 0);
  // The two NR_START_TRANS rows differ only in the password hook: with a refusing hook the result
  // is ACX_LOGIN and NR_NOTGRANTED, without one ACX_PROTOCOL and a bare close. That fixes the
  // order of the checks. A refused language sends only the close and leaves acx_errno at 0, so a
  // caller can't recognise that failure by the error code.
  const SessionCase cases[] = {
      {"accepted", strpkt(NR_SESSION, 4, {"bob", "h", "42", "FR"}), nullptr, nullptr, -1, 0, ok},
      {"password refused", strpkt(NR_SESSION, 4, {"bob", "h", "42", "FR"}), refuse_passwd, nullptr, 0, ACX_LOGIN,
       cat({hdr(NR_NOTGRANTED, 0, 0, 0), CLOSE})},
      {"password checked before the code", strpkt(NR_START_TRANS, 4, {"x", "1"}), refuse_passwd, nullptr, 0,
       ACX_LOGIN, cat({hdr(NR_NOTGRANTED, 0, 0, 0), CLOSE})},
      {"language refused", strpkt(NR_SESSION, 4, {"bob", "h", "42", "FR"}), nullptr, refuse_lang, 0, 0, CLOSE},
      {"old client", strpkt(NR_SESSION, 2, {"bob", "h", "42"}), nullptr, nullptr, 0, ACX_LOGIN,
       cat({hdr(NR_V4NOTGRANTED, 0, 0, 0), CLOSE})},
      {"another code", strpkt(NR_START_TRANS, 4, {"x", "1"}), nullptr, nullptr, 0, ACX_PROTOCOL, CLOSE},
  };
  for (const SessionCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Both hooks are set for every row, null included, so that a refusal from one row doesn't leak
    // into the next.
    pfacx_validate_passwd = c.passwd_hook;
    pfacx_lang_dcl = c.lang_hook;
    nlptest::Wire w;
    w.feed(cat({ok, c.request}));
    pacx *acx = acx_alloc(w.conn);
    ASSERT_NE(acx, nullptr);
    EXPECT_EQ(acx_init_request(acx, w.conn, 2, 0), c.result);
    // The language row expects 0 although the row before it left ACX_LOGIN, so a stale error must
    // be cleared along the way.
    EXPECT_EQ(acx_errno, c.error);
    EXPECT_EQ(w.sent(), cat({strpkt(NR_SSTARTED, 4, {"10", "0", "0", "2"}), c.answer}));
    // The session object may be read only on success, as a failed request has already freed it.
    if (c.result) {
      EXPECT_EQ(acx_status(acx), ACX_SESSION_OPEN);
      EXPECT_STREQ(acx_login(acx), "bob");
      EXPECT_STREQ(acx_passwd(acx), "h");
      EXPECT_STREQ(acx_lang(acx), "FR");
      EXPECT_EQ(acx_session(acx), 42u);
      acx_close(acx);
    }
    w.conn = nullptr;  // closed with the session
  }
  pfacx_validate_passwd = nullptr;
  pfacx_lang_dcl = nullptr;
}

TEST(SessionRequest, ParameterThreeMeansEnglish) {
  // Static, because a lambda must capture nothing to convert to a plain function pointer, yet it
  // can still reach a static variable.
  static std::string seen;
  // The comma expression stores the language and then yields -1, which accepts it.
  pfacx_lang_dcl = [](const char *lang) { return seen = lang, -1; };
  nlptest::Wire w;
  // The request does carry "DE", but with parameter 3 instead of 4 that text is ignored: both the
  // session and the hook get "EN".
  w.feed(cat({hdr(NR_OK, 0, 0, 0), strpkt(NR_SESSION, 3, {"bob", "h", "7", "DE"})}));
  pacx *acx = acx_alloc(w.conn);
  EXPECT_EQ(acx_init_request(acx, w.conn, 2, 0), -1);
  EXPECT_STREQ(acx_lang(acx), "EN");
  EXPECT_EQ(seen, "EN");
  acx_close(acx);
  w.conn = nullptr;
  pfacx_lang_dcl = nullptr;
}

TEST(SessionRequest, BrokenHandshakeReleasesEverything) {
  nlptest::Wire w;
  w.feed(hdr(NR_NOTOK, 0, 0, 0));
  pacx *acx = acx_alloc(w.conn);
  EXPECT_EQ(acx_init_request(acx, w.conn, 2, 0), 0);
  EXPECT_EQ(acx_errno, ACX_CONNECT);
  w.conn = nullptr;  // closed, and the object freed, by the failed request
}

TEST(InitServer, SessionOnTheDaemonsDescriptor) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Bytes client = cat({hdr(NR_OK, 0, 0, 0), strpkt(NR_SESSION, 4, {"ann", "pw", "3", ""})});
  ASSERT_EQ(write(sv[1], client.data(), client.size()), static_cast<ssize_t>(client.size()));
  std::string fd = std::to_string(sv[0]);
  std::vector<std::string> args = {"svc", "-S", fd, "-h", "client.example", "-u", "ann", "-s", "OKUTEST", "-R"};
  // The pointers lead into the strings of args, so args must stay unchanged while argv is in use.
  // The closing null is not counted in argc.
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pacx *acx = acx_init_server(static_cast<int>(args.size()), argv.data(), nullptr, 9);
  ASSERT_NE(acx, nullptr);
  EXPECT_STREQ(acx_remotehost(acx), "client.example");
  EXPECT_STREQ(acx_process(acx), "OKUTEST");
  EXPECT_EQ(acx_pconn(acx)->resvport, -1);
  EXPECT_STREQ(acx_lang(acx), "");  // sent as given: the client side writes "EN" for none
  // The test never declares this name itself, yet it is in the table once acx_init_server has
  // returned.
  EXPECT_EQ(acx_trans_func("IMPERSONNATE"), acx_impersonnate_trans);
  EXPECT_EQ(acx_trans_version("IMPERSONNATE"), 1);
  acx_close(acx);
  close(sv[1]);
}

TEST(InitServer, NoSessionWithoutAClient) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  close(sv[1]);
  std::string fd = std::to_string(sv[0]);
  std::vector<std::string> args = {"svc", "-S", fd};
  std::vector<char *> argv = {args[0].data(), args[1].data(), args[2].data(), nullptr};
  EXPECT_EQ(acx_init_server(3, argv.data(), nullptr, 9), nullptr);
  EXPECT_EQ(acx_errno, ACX_CONNECT);
}

// ---- Transactions ----

// A session over a wire, opened by a scripted client.
class Served : public ::testing::Test {
 protected:
  nlptest::Wire w;
  pacx *acx = nullptr;
  void SetUp() override {
    w.feed(cat({hdr(NR_OK, 0, 0, 0), strpkt(NR_SESSION, 4, {"bob", "h", "1", "EN"})}));
    acx = acx_alloc(w.conn);
    ASSERT_EQ(acx_init_request(acx, w.conn, 1, 0), -1);
    // Discards the offer and the NR_OK of the opening, so that the next sent() in a test returns
    // only what the test itself provoked.
    w.sent();
  }
  void TearDown() override {
    if (acx) acx_close(acx);
    w.conn = nullptr;
  }
};

// What the last handler call saw.
struct Seen {
  int argc = -1, last = 0, version = -1;
  std::string name, first;
  // These are the handler's own pointers, not copies. Following them after the call is valid only
  // if the handler set keep_pacx_active.
  void **values = nullptr;
  int *types = nullptr;
};
Seen seen;

int seeing_trans(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version) {
  seen.argc = argc;
  seen.last = last;
  seen.version = version;
  seen.name = name;
  // The count is tested before types[0] is read, and the type before the cast, so an empty vector
  // or a first value of another type gives "".
  seen.first = argc > 0 && types[0] == DTS_ASCIIZ ? static_cast<char *>(values[0]) : "";
  seen.values = values;
  seen.types = types;
  void *v[1] = {const_cast<char *>("done")};
  int t[1] = {DTS_ASCIIZ};
  return acx_snd(acx, 1, v, t, -1, 1);
}
int failing_trans(pacx *, int, void **, int *, int, const char *, int) { return 0; }
int keeping_trans(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version) {
  // Must be set before the handler returns, so that the vector is still there for the caller
  // afterwards.
  keep_pacx_active = 1;
  return seeing_trans(acx, argc, values, types, last, name, version);
}

// The client's vector of one text for transaction number num.
Bytes one_text_vector(const std::string &num, const std::string &text) {
  Bytes value(text.begin(), text.end());
  // The terminating zero is part of the value and counts in the header's length: "hello" is
  // announced as 6 bytes.
  value.push_back(0);
  return cat({strpkt(NR_DCX_ARGV, 4, {"1", "1", num, "0:1,"}), hdr(NR_ASCIIZ, 4, 0, static_cast<int>(value.size())),
              value});
}

TEST_F(Served, ListenTakesTheStart) {
  // The packet's parameter, 9, becomes the transaction version, while the two texts give its name
  // and number.
  w.feed(strpkt(NR_START_TRANS, 9, {"QUERY", "77"}));
  EXPECT_EQ(acx_listen(acx), -1);
  EXPECT_STREQ(acx_transname(acx), "QUERY");
  EXPECT_EQ(acx_transnum(acx), 77u);
  EXPECT_EQ(acx_transversion(acx), 9);
  EXPECT_EQ(acx_status(acx), ACX_IN_TRANSACTION);
}

TEST_F(Served, ListenEndsOnClose) {
  w.feed(CLOSE);
  EXPECT_EQ(acx_listen(acx), 0);
  EXPECT_EQ(acx_errno, ACX_PEERCLOSED);
}

TEST_F(Served, ListenRefusesAnotherCode) {
  w.feed(strpkt(NR_SESSION, 4, {"a", "b", "c", "d"}));
  EXPECT_EQ(acx_listen(acx), 0);
  EXPECT_EQ(acx_errno, ACX_PROTOCOL);
  EXPECT_EQ(acx_listen(nullptr), 0);
}

TEST_F(Served, UnknownTransactionThenAKnownOne) {
  ASSERT_EQ(acx_add_trans("SEE", seeing_trans, 1), -1);
  w.feed(strpkt(NR_START_TRANS, 1, {"NOPE", "5"}));
  ASSERT_EQ(acx_listen(acx), -1);
  EXPECT_EQ(acx_activate(acx, acx_transname(acx), acx_transversion(acx)), 0);
  EXPECT_EQ(acx_errno, ACX_NOTRANS);
  EXPECT_EQ(w.sent(), hdr(NR_NOTOK, 0, 0, 0));

  // The session goes on; the version asked for reaches the handler unchecked.
  w.feed(cat({strpkt(NR_START_TRANS, 42, {"SEE", "6"}), one_text_vector("6", "hello")}));
  // Start and vector were fed together, as no live client waits for the NR_OK; listening takes
  // only the start and leaves the vector for acx_activate.
  ASSERT_EQ(acx_listen(acx), -1);
  EXPECT_EQ(acx_activate(acx, acx_transname(acx), acx_transversion(acx)), -1);
  EXPECT_EQ(seen.argc, 1);
  EXPECT_EQ(seen.first, "hello");
  EXPECT_EQ(seen.last, -1);
  EXPECT_EQ(seen.version, 42);
  EXPECT_EQ(seen.name, "SEE");
  Bytes answer = w.sent();
  Bytes accepted = hdr(NR_OK, 0, 0, 0);
  // Guards the iterator arithmetic below, which would run past the end if the answer were shorter
  // than one 8-byte header.
  ASSERT_GE(answer.size(), accepted.size());
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 8), accepted);
  EXPECT_EQ(Bytes(answer.begin() + 8, answer.end()),
            cat({strpkt(NR_DCX_ARGV, 4, {"1", "1", "6", "0:1,"}), hdr(NR_ASCIIZ, 4, 0, 5), B("done"), B({0})}));
}

TEST_F(Served, FailingHandler) {
  ASSERT_EQ(acx_add_trans("FAIL", failing_trans, 1), -1);
  w.feed(cat({strpkt(NR_START_TRANS, 1, {"FAIL", "3"}), one_text_vector("3", "x")}));
  ASSERT_EQ(acx_listen(acx), -1);
  // The handler's 0 becomes ACX_FATAL, which sets it apart from the ACX_NOTRANS of a name missing
  // from the table.
  EXPECT_EQ(acx_activate(acx, "FAIL", 1), 0);
  EXPECT_EQ(acx_errno, ACX_FATAL);
}

TEST_F(Served, HandlerKeepsTheVector) {
  ASSERT_EQ(acx_add_trans("KEEP", keeping_trans, 1), -1);
  w.feed(cat({strpkt(NR_START_TRANS, 1, {"KEEP", "4"}), one_text_vector("4", "mine")}));
  ASSERT_EQ(acx_listen(acx), -1);
  EXPECT_EQ(acx_activate(acx, "KEEP", 1), -1);
  EXPECT_STREQ(static_cast<char *>(seen.values[0]), "mine");  // still there
  // Keeping the vector hands its ownership to the keeper, so the test has to free it, using the
  // count and types saved by the handler.
  dts_free(seen.argc, seen.values, seen.types, 1);
  keep_pacx_active = 0;
}

TEST_F(Served, AcceptAndRefuseHeaders) {
  EXPECT_EQ(acx_accept(acx), -1);
  // A code of 0 stands for the general refusal and goes out as NR_NOTOK, while 0x10045 below is
  // sent as NR_V4NOTGRANTED.
  EXPECT_EQ(acx_refuse(acx, 0), -1);
  EXPECT_EQ(acx_refuse(acx, NR_NOTGRANTED), -1);
  EXPECT_EQ(acx_refuse(acx, 0x10045), -1);
  // Sends the same NR_NOTOK header as a refusal with 0, but also records ACX_NOTRANS; its -1 says
  // that the answer was sent.
  EXPECT_EQ(trans_not_ok(acx), -1);
  EXPECT_EQ(acx_errno, ACX_NOTRANS);
  EXPECT_EQ(w.sent(), cat({hdr(NR_OK, 0, 0, 0), hdr(NR_NOTOK, 0, 0, 0), hdr(NR_NOTGRANTED, 0, 0, 0),
                           hdr(NR_V4NOTGRANTED, 0, 0, 0), hdr(NR_NOTOK, 0, 0, 0)}));
  EXPECT_EQ(acx_refuse(nullptr, 0), 0);
  EXPECT_EQ(acx_errno, ACX_BADID);
  EXPECT_EQ(acx_activate(nullptr, "X", 1), 0);
  EXPECT_EQ(acx_errno, ACX_BADID);
}

}  // namespace
