#include "nlp/connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/packet.h"
#include "nlp/tests/sockets_testutil.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using nlptest::Wire;


// Reads the peer's end to its end (the connection's socket must be closed).
Bytes until_eof(int fd) {
  Bytes out;
  unsigned char buf[256];
  for (int i = 0; i < 1000; ++i) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

// ---- Making records ----

TEST(Connection, NewRecordDefaults) {
  pconn *c = alloc_pconn();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->magic, 0xAC5Eu);
  EXPECT_EQ(c->sockfd, -1);
  EXPECT_EQ(c->rnxtsockfd, -1);
  EXPECT_EQ(c->recover_timeout, 900);
  EXPECT_EQ(c->restart_timeout, 120);
  EXPECT_EQ(c->flags, 0u);
  EXPECT_EQ(c->options, 0u);
  EXPECT_EQ(c->rhost, nullptr);
  EXPECT_NE(c->ctime, 0);
  EXPECT_FALSE(pconn_valid(c));  // no socket yet
  free_pconn(c);
  free_pconn(nullptr);
}

TEST(Connection, TimeoutsFromPreferences) {
  testsupport::PrivateEnv env({"RECOVER_TIMEOUT=30", "RESTART_TIMEOUT=7"});
  pconn *c = alloc_pconn();
  EXPECT_EQ(c->recover_timeout, 30);
  EXPECT_EQ(c->restart_timeout, 7);
  free_pconn(c);
}

TEST(Connection, BrokenPipeSetsTheFlagAndStaysInstalled) {
  pconn *c = alloc_pconn();
  brokpipe = 0;
  raise(SIGPIPE);
  EXPECT_EQ(brokpipe, -1);
  brokpipe = 0;
  raise(SIGPIPE);  // the action installed itself again: the process lives on
  EXPECT_EQ(brokpipe, -1);
  free_pconn(c);
}

struct SettingsCase {
  std::vector<std::string> env;
  int retry_size;
  int multihomed;
  int bypass;
};

TEST(Connection, SettingsReadWithEachRecord) {
  const SettingsCase cases[] = {
      {{}, 3 * 65552, -1, 0},
      {{"NLP_SNDBUFSIZE=10000"}, 65536, -1, 0},
      {{"NLP_SNDBUFSIZE=30000"}, 90000, -1, 0},
      {{"NLP_RETRY_SIZE=5000", "NLP_SNDBUFSIZE=30000"}, 5000, -1, 0},
      {{"NLP_SUPPORT_MULTIHOMED=0"}, 3 * 65552, 0, 0},
      {{"NLP_SUPPORT_MULTIHOMED=1"}, 3 * 65552, -1, 0},
      {{"NLP_ALLOW_INTERNAL_STACK=3"}, 3 * 65552, -1, 3},
  };
  for (const auto &k : cases) {
    testsupport::PrivateEnv env(k.env);
    pconn *c = alloc_pconn();
    EXPECT_EQ(nlp_retry_size, k.retry_size) << (k.env.empty() ? "" : k.env[0]);
    EXPECT_EQ(support_multihomed, k.multihomed);
    EXPECT_EQ(bypasstest, k.bypass);
    free_pconn(c);
  }
}

// ---- A service started by the daemon ----

struct ServerArgs {
  std::vector<std::string> words;  // after the program name
  int sockfd;
  const char *host;
  const char *user;
  const char *service;
  int resvport;
};

TEST(Connection, ServiceArguments) {
  const ServerArgs cases[] = {
      {{"-S", "3", "-h", "hostA", "-u", "root", "-s", "OKUADMIN", "-R"}, 3, "hostA", "root", "OKUADMIN", -1},
      {{"-s", "SVC", "-h"}, -1, nullptr, nullptr, "SVC", 0},       // "-h" last: no host
      {{"stray", "-x", "val", "-S", "12"}, 12, nullptr, nullptr, nullptr, 0},
      {{"-S", "3x", "-u", "a", "-u", "b"}, -1, nullptr, "b", nullptr, 0},  // bad number; the last user wins
      {{"-Rest", "-S"}, -1, nullptr, nullptr, nullptr, -1},
  };
  for (const auto &k : cases) {
    std::vector<char *> argv{const_cast<char *>("svc")};
    for (const auto &w : k.words) argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    pconn *c = nlp_init_server(static_cast<int>(argv.size()) - 1, argv.data());
    ASSERT_NE(c, nullptr);
    SCOPED_TRACE(k.words[0]);
    EXPECT_EQ(c->sockfd, k.sockfd);
    EXPECT_STREQ(c->rhost, k.host);
    EXPECT_STREQ(c->ruser, k.user);
    EXPECT_STREQ(c->service, k.service);
    EXPECT_EQ(c->resvport, k.resvport);
    EXPECT_EQ(c->flags & PCONN_NOCLOSE, PCONN_NOCLOSE);
    free_pconn(c);
  }
}

TEST(Connection, AcceptedSocketWithoutAPeerNameIsUnknown) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  exitsig = 1;
  pconn *c = connline(sv[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(exitsig, 0);
  EXPECT_EQ(c->sockfd, sv[0]);
  EXPECT_STREQ(c->rhost, "unknown");
  EXPECT_EQ(closeconn(c), -1);
  close(sv[1]);
}

TEST(Connection, AcceptedSocketGetsItsPeersNameAndBufferSizes) {
  testsupport::ProductTree tree;
  std::string hosts = tree.write("etc/hosts", "\"127.0.0.1\" peerbox peer\n");
  std::string file = "NLP_HOSTFILE=" + hosts;
  testsupport::PrivateEnv env({file, "NLP_ONLYHOSTFILE=1"});
  int port = 0;
  int ls = nlptest::listener(1, &port);
  ASSERT_GE(ls, 0);
  int cs = nlptest::connect_to(port);
  ASSERT_GE(cs, 0);
  int s = accept(ls, nullptr, nullptr);
  ASSERT_GE(s, 0);
  pconn *c = connline(s);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->rhost, "peerbox");
  EXPECT_EQ(c->resvport, 0);  // an ordinary source port
  int rcv = 0;
  socklen_t l = sizeof rcv;
  getsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcv, &l);
  EXPECT_EQ(rcv, 2 * 65552);  // Linux reports twice the size set
  EXPECT_EQ(closeconn(c), -1);
  close(cs);
  close(ls);
}

// Without NLP_RETRY_SIZE the retry bound of a connection whose buffers are set is what
// can be in flight on it (its actual send buffer, the peer's receive buffer at the
// default size as the system doubles it, the read-ahead, one largest packet), logged;
// the record's default stays the floor, and an explicit value is taken as given.
TEST(Connection, RetryBoundCoversWhatCanBeInFlight) {
  struct Case {
    std::vector<std::string> env;
    int on_record;       // nlp_retry_size once the record is made
    bool fitted;         // raised to what the socket can have in flight
  } cases[] = {
      {{}, 3 * 65552, true},
      {{"NLP_SNDBUFSIZE=10000"}, 65536, true},
      {{"NLP_SNDBUFSIZE=400000"}, 1200000, false},  // the floor is already above
      {{"NLP_RETRY_SIZE=16384"}, 16384, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.env.empty() ? "no settings" : k.env[0]);
    testsupport::ProductTree tree;
    std::vector<std::string> env = k.env;
    testsupport::PrivateEnv penv(env);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "CONT", "t", 0), 0);
    xlog_setlevel(60);
    int port = 0;
    int ls = nlptest::listener(1, &port);
    ASSERT_GE(ls, 0);
    int cs = nlptest::connect_to(port);
    ASSERT_GE(cs, 0);
    int s = accept(ls, nullptr, nullptr);
    ASSERT_GE(s, 0);
    pconn *c = connline(s);
    ASSERT_NE(c, nullptr);
    int snd = 0;
    socklen_t l = sizeof snd;
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_SNDBUF, &snd, &l), 0);
    const int in_flight = snd + 2 * 65552 + 128 * 1024 + 8 + 65535;
    EXPECT_EQ(nlp_inflight_bytes(snd), in_flight);
    EXPECT_EQ(nlp_retry_size, k.fitted ? in_flight : k.on_record);
    // The next record starts again from its default; its socket raises it again.
    pconn *d = alloc_pconn();
    EXPECT_EQ(nlp_retry_size, k.on_record);
    free_pconn(d);
    if (log_fp) std::fflush(log_fp);
    const std::string log = tree.read("log/t.lg1");
    EXPECT_NE(log.find("Using nlp_retry_size=" + std::to_string(k.on_record) + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Using nlp_retry_size=" + std::to_string(in_flight) + "\n") != std::string::npos, k.fitted)
        << log;
    EXPECT_EQ(closeconn(c), -1);
    close(cs);
    close(ls);
    logclose();
  }
}

// An accepted socket whose peer connected from 127.0.0.1 and a source port of
// the range [low, high] (0, 0: any port the system picks); -1 when no port of the
// range could be bound. The listener and the peer's end go into fds.
int accepted_from_port(int low, int high, std::vector<int> &fds) {
  int port = 0;
  int ls = nlptest::listener(1, &port);
  fds.push_back(ls);
  int cs = socket(AF_INET, SOCK_STREAM, 0);
  fds.push_back(cs);
  // Other tests' connections may hold these ports in TIME_WAIT.
  int one = 1;
  setsockopt(cs, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  bool bound = false;
  for (int p = high; p >= low && !bound; --p) {
    sockaddr_in from = nlptest::loopback(p);
    bound = bind(cs, reinterpret_cast<sockaddr *>(&from), sizeof from) == 0;
  }
  sockaddr_in to = nlptest::loopback(port);
  if (ls < 0 || !bound || connect(cs, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) return -1;
  return accept(ls, nullptr, nullptr);
}

// The reserved-port flag follows the peer's source port only: a peer the hosts
// file does not know keeps it, under the name "unknown".
TEST(Connection, ReservedPortFlagDoesNotDependOnThePeersName) {
  if (geteuid() != 0) GTEST_SKIP() << "binding a reserved port needs the super-user";
  const struct {
    const char *hosts;
    int low, high;  // source ports
    const char *rhost;
    int resvport;
  } cases[] = {
      {"\"127.0.0.1\" peerbox\n", 600, 1000, "peerbox", -1},
      {"\"127.0.0.9\" elsewhere\n", 600, 1000, "unknown", -1},
      {"\"127.0.0.9\" elsewhere\n", 0, 0, "unknown", 0},
  };
  // The look-up settings are read once per process: one file, rewritten per case.
  testsupport::ProductTree tree;
  testsupport::PrivateEnv env({"NLP_HOSTFILE=" + tree.path("etc/hosts"), "NLP_ONLYHOSTFILE=1"});
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.hosts) + " from port " + std::to_string(k.high));
    tree.write("etc/hosts", k.hosts);
    std::vector<int> fds;
    int s = accepted_from_port(k.low, k.high, fds);
    ASSERT_GE(s, 0);
    pconn *c = connline(s);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->rhost, k.rhost);
    EXPECT_EQ(c->resvport, k.resvport);
    EXPECT_EQ(closeconn(c), -1);
    for (int fd : fds) close(fd);
  }
}

// ---- Closing ----

TEST(Connection, CloseSendsAnUnnumberedNrClose) {
  Wire w;
  w.conn->options |= NLP_OPT_RECOVERY;
  w.conn->nxtpktnum = 7;
  int peer = w.peer();
  EXPECT_EQ(closeconn(w.conn), -1);
  w.conn = nullptr;
  EXPECT_EQ(until_eof(peer), B({0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// Packets queued for a delayed write go out before the NR_CLOSE, which is not queued.
TEST(Connection, CloseWritesTheQueuedPacketsThenNrClose) {
  Wire w;
  w.conn->options |= NLP_OPT_RECOVERY;
  w.conn->nxtpktnum = 7;
  w.conn->flags |= PCONN_DELAYED;
  w.conn->wcapacity = 1 << 20;
  EXPECT_EQ(rwrhdr(w.conn, 67, 1, 0), -1);
  char ab[] = "ab";
  int len = 2;
  EXPECT_EQ(rwrite(w.conn, 100, 2, ab, &len, nullptr, nullptr, nullptr), 1);
  int peer = w.peer();
  EXPECT_EQ(closeconn(w.conn), -1);
  w.conn = nullptr;
  EXPECT_EQ(until_eof(peer), B({0x00, 0x43, 0x00, 0x01, 0x00, 0x07, 0x00, 0x00,                 //
                                0x00, 0x64, 0x00, 0x02, 0x00, 0x08, 0x00, 0x02, 'a', 'b',  //
                                0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(Connection, CloseAfterThePeerClosedSendsNothing) {
  Wire w;
  w.conn->flags |= PCONN_NOCLOSE;
  int peer = w.peer();
  EXPECT_EQ(ll_closeconn(w.conn), -1);
  EXPECT_EQ(w.conn->sockfd, -1);
  EXPECT_TRUE(until_eof(peer).empty());
  // Nothing left to close.
  EXPECT_EQ(ll_closeconn(w.conn), -1);
  EXPECT_EQ(ll_closeconn(nullptr), -1);
  EXPECT_EQ(closeconn(nullptr), -1);
}

TEST(Connection, AcceptingSideNeverClosesThroughTheRecoveryPort) {
  Wire w;
  w.conn->options |= NLP_OPT_NEWCLOSE;
  w.conn->calling = 0;
  w.conn->rnxtportnum = 0;  // would fail on the opening side
  int peer = w.peer();
  EXPECT_EQ(ll_closeconn(w.conn), -1);
  EXPECT_EQ(until_eof(peer), B({0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_FALSE(w.conn->options & NLP_OPT_NEWCLOSE);
}

TEST(Connection, OpeningSideWithoutRecoveryPortFailsAndKeepsTheRecord) {
  Wire w;
  w.conn->options |= NLP_OPT_NEWCLOSE;
  w.conn->calling = -1;
  EXPECT_EQ(closeconn(w.conn), 0);
  EXPECT_EQ(w.conn->magic, PCONN_MAGIC);  // not freed
  EXPECT_GE(w.conn->sockfd, 0);           // and the socket stays open
}

TEST(Connection, RecoveryPortCloseGivesUpWhenTheWaitIsOver) {
  testsupport::PrivateEnv env({"RESTART_TIMEOUT=0"});
  Wire w;
  w.conn->options |= NLP_OPT_NEWCLOSE;
  w.conn->calling = -1;
  w.conn->rnxtportnum = 1;
  w.conn->rhost = static_cast<char *>(oku_malloc(16));
  std::strcpy(w.conn->rhost, "127.0.0.1");
  EXPECT_EQ(closeconn(w.conn), 0);
  EXPECT_EQ(w.conn->magic, PCONN_MAGIC);
  EXPECT_EQ(w.conn->sockfd, -1);  // the old socket is gone
  EXPECT_EQ(w.conn->rnxtportnum, 0);
}

TEST(Connection, CloseSocketsForgetsTheRecoveryState) {
  Wire w;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  w.conn->rnxtsockfd = sv[0];
  w.conn->rnxtportnum = 4000;
  w.conn->options = NLP_OPT_RECOVERY | NLP_OPT_NEWCLOSE;
  close_nlp_socket(w.conn);
  EXPECT_EQ(w.conn->sockfd, -1);
  EXPECT_EQ(w.conn->rnxtsockfd, -1);
  EXPECT_EQ(w.conn->rnxtportnum, 0);
  EXPECT_EQ(w.conn->options, NLP_OPT_NEWCLOSE);
  char probe;
  EXPECT_EQ(read(sv[1], &probe, 1), 0);
  close(sv[1]);
}

// ---- The peer's close among unread data ----

TEST(Connection, NrCloseFoundBehindOtherPackets) {
  Wire w;
  w.feed(cat({hdr(100, 0, 0, 3), B("abc"), hdr(16, 0, 0, 9), hdr(5, 0, 0, 0)}));
  w.close_peer();
  EXPECT_EQ(check_nr_close(w.conn), -1);
}

TEST(Connection, NoNrCloseInUnreadData) {
  {
    Wire w;
    w.feed(cat({hdr(100, 0, 0, 3), B("abc")}));
    w.close_peer();
    EXPECT_EQ(check_nr_close(w.conn), 0);
  }
  {
    // A payload cut short ends the search.
    Wire w;
    w.feed(cat({hdr(100, 0, 0, 30), B("abc")}));
    w.close_peer();
    EXPECT_EQ(check_nr_close(w.conn), 0);
  }
}

TEST(Connection, ExactReadReportsTheCountOnFailure) {
  Wire w;
  w.feed(B("12345"));
  w.close_peer();
  char buf[8];
  int len = 8;
  EXPECT_EQ(check_read_data(w.conn, buf, &len), 0);
  EXPECT_EQ(len, 5);
}

}  // namespace
