#include "nlp/recovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/pkttrace.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/journal.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "nlp/tests/recovery_testutil.h"
#include "nlp/tests/sockets_testutil.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::drain;
using testsupport::ProductTree;

std::vector<std::string> &g_journal = nlptest::journal_lines();

// A header as it travels.
std::string H(int code, int param, int num, int len) {
  std::string h(8, '\0');
  unsigned v[4] = {static_cast<unsigned>(code), static_cast<unsigned>(param), static_cast<unsigned>(num),
                   static_cast<unsigned>(len)};
  for (int i = 0; i < 4; ++i) {
    h[static_cast<size_t>(2 * i)] = static_cast<char>(v[i] >> 8);
    h[static_cast<size_t>(2 * i + 1)] = static_cast<char>(v[i]);
  }
  return h;
}
const std::string ACK = H(NR_ACK, 0, 0, 0);
const std::string WRITEDONE = H(NR_WRITEDONE, 0, 0, 0);

void put(int fd, const std::string &s) { ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

int released = 0;
int count_release(void *p) {
  ++released;
  return xmfree(p);
}

// A kept packet: the header of code 100 with this number and "abc", the header
// separate or in front of the data.
nlp_pkt *kept(int num, bool separate = true, int payload = 3) {
  auto *p = static_cast<nlp_pkt *>(oku_malloc(sizeof(nlp_pkt)));
  *p = nlp_pkt{};
  std::string h = H(100, 7, num, payload);
  std::string body(static_cast<size_t>(payload), 'a');
  for (int i = 0; i < payload; ++i) body[static_cast<size_t>(i)] = static_cast<char>('a' + i % 26);
  std::string bytes = separate ? body : h + body;
  auto *data = static_cast<char *>(oku_malloc(static_cast<unsigned>(bytes.size() + 1)));
  std::memcpy(data, bytes.data(), bytes.size());
  if (separate) {
    p->hdr = static_cast<unsigned char *>(oku_malloc(8));
    std::memcpy(p->hdr, h.data(), 8);
  }
  p->pktnum = static_cast<std::uint16_t>(num);
  p->len = payload;
  p->code = 100;
  p->param = 7;
  p->data = data;
  p->datalen = static_cast<int>(bytes.size());
  p->buf = data;
  p->freefn = count_release;
  return p;
}

std::vector<int> retry_numbers(const pconn *c) {
  std::vector<int> v;
  for (nlp_pkt *p = c->retry_head; p; p = p->next) v.push_back(p->pktnum);
  return v;
}

// A product tree, the log at level 60, the trace and the journal hook; a connection
// record whose socket is one end of a socket pair (the test holds the other end).
class Recovery : public ::testing::Test {
 protected:
  ProductTree tree;
  pconn *c = nullptr;
  int peer = -1;
  void SetUp() override {
    static char *none[] = {nullptr};
    myenviron = none;
    setenv("NLP_PKT_DEBUG", "1", 1);
    ASSERT_EQ(set_dirvusk(), -1);
    std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
    ASSERT_EQ(log_init(0, "t", "RECT", "t", 0), 0);
    xlog_setlevel(60);
    init_pkt_trace("app");
    init_rangeport();
    pfnjrnl_add = nlptest::record_journal;
    g_journal.clear();
    released = 0;
    c = alloc_pconn();
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    c->sockfd = sv[0];
    peer = sv[1];
    c->rhost = merge_str("hostX", nullptr);
    std::snprintf(global_connhost, sizeof global_connhost, "hostX");
  }
  void TearDown() override {
    if (peer >= 0) close(peer);
    if (c && c->magic == PCONN_MAGIC) {
      close_nlp_socket(c);
      free_pconn(c);
    }
  }
  void push(nlp_pkt *p) {
    if (c->retry_tail)
      c->retry_tail->next = p;
    else
      c->retry_head = p;
    c->retry_tail = p;
    c->retry_bytes += p->datalen + (p->hdr ? 8 : 0);
  }
  // The record as one side of a numbered connection with a peer on 127.0.0.1.
  void numbered_with_loopback(int calling) {
    xmfree(c->rhost);
    c->rhost = merge_str("127.0.0.1", nullptr);
    std::snprintf(global_connhost, sizeof global_connhost, "127.0.0.1");
    c->options = NLP_OPT_RECOVERY;
    c->calling = calling;
    c->restart_timeout = 10;
    c->recover_timeout = 10;
  }
  std::string logged() {
    if (log_fp) std::fflush(log_fp);
    return tree.read("log/t.lg1");
  }
  std::string trace() {
    if (pkt_trace_fp) std::fflush(pkt_trace_fp);
    return tree.read("log/app.pkt");
  }
};

TEST_F(Recovery, RetryStackKeepsTheNewestPacketsUpToTheBound) {
  struct Case {
    int bound;
    std::vector<int> sizes;   // payload sizes, each behind a separate header (8 bytes more)
    std::vector<int> kept;    // packet numbers left, oldest first
    int bytes;
  } cases[] = {
      {100, {32, 32, 32}, {0, 1, 2}, 120},        // 80 + 40 reaches 100, but dropping 0 would leave 80 < 100
      {100, {32, 32, 32, 32}, {1, 2, 3}, 120},    // now packet 0 goes
      {100, {10, 10, 10, 200}, {3}, 208},         // one packet above the bound pushes all others out
      {65536, {1000, 1000}, {0, 1}, 2016},        // far below the bound
      {100, {92}, {0}, 100},                      // alone it may reach the bound
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.bound);
    nlp_retry_size = k.bound;
    released = 0;
    int n = 0;
    for (int size : k.sizes) add_retry_pkt(c, kept(n++, true, size));
    EXPECT_EQ(retry_numbers(c), k.kept);
    EXPECT_EQ(c->retry_bytes, k.bytes);
    EXPECT_EQ(released, static_cast<int>(k.sizes.size() - k.kept.size()));  // dropped ones were finished
    free_retry_stack(c->retry_head);
    c->retry_head = c->retry_tail = nullptr;
    c->retry_bytes = 0;
    EXPECT_EQ(released, static_cast<int>(k.sizes.size()));
  }
  EXPECT_NE(logged().find("Removing pkt 0 (len=40) from stack for sockfd"), std::string::npos);
}

TEST_F(Recovery, ResendingWhatThePeerLacks) {
  // The peer has everything: only NR_WRITEDONE, the stack untouched.
  push(kept(8));
  push(kept(9));
  c->nxtpktnum = 10;
  EXPECT_EQ(write_not_sent(c, 9), -1);
  EXPECT_EQ(drain(peer), WRITEDONE);
  EXPECT_EQ(retry_numbers(c), (std::vector<int>{8, 9}));

  // Packets 10 and 11 still queued for a delayed write were never written: the peer
  // at 9 lacks nothing (they follow on the new socket), and the stack is untouched.
  nlp_pkt *q10 = kept(10), *q11 = kept(11);
  q10->next = q11;
  c->wqueue = q10;
  c->wqueue_tail = q11;
  c->nxtpktnum = 12;
  EXPECT_EQ(write_not_sent(c, 9), -1);
  EXPECT_EQ(drain(peer), WRITEDONE);
  EXPECT_EQ(retry_numbers(c), (std::vector<int>{8, 9}));
  nlp_drop_writes(c);
  c->nxtpktnum = 10;

  // Across the wrap: peer at 65535, next number 0.
  c->nxtpktnum = 0;
  EXPECT_EQ(write_not_sent(c, 65535), -1);
  EXPECT_EQ(drain(peer), WRITEDONE);

  // Peer at 65535 with packets 0 and 1 missing: 0 goes first, each answered by NR_ACK.
  free_retry_stack(c->retry_head);
  c->retry_head = c->retry_tail = nullptr;
  c->retry_bytes = 0;
  push(kept(65534));
  push(kept(65535));
  push(kept(0));
  push(kept(1, false));
  c->nxtpktnum = 2;
  put(peer, ACK + ACK);
  EXPECT_EQ(write_not_sent(c, 65535), -1);
  EXPECT_EQ(drain(peer), H(100, 7, 0, 3) + "abc" + H(100, 7, 1, 3) + "abc" + WRITEDONE);
  EXPECT_EQ(retry_numbers(c), (std::vector<int>{0, 1}));
  EXPECT_EQ(c->retry_bytes, 22);
  EXPECT_NE(trace().find("Resending pkt 0 with code NR_ASCIIZ, parameter (0x07:), length 3\n"
                         "Receiving pkt 0 with code NR_ACK, parameter (0x00:), length 0\n"
                         "Resending pkt 1 with code NR_ASCIIZ, parameter (0x07:), length 3\n"),
            std::string::npos)
      << trace();
  EXPECT_NE(logged().find("22 bytes sent during recover."), std::string::npos);

  // An answer other than NR_ACK fails the resending.
  put(peer, H(NR_OK, 0, 0, 0));
  EXPECT_EQ(write_not_sent(c, 65535), 0);
}

TEST_F(Recovery, APacketNoLongerKeptAsksForALargerBound) {
  nlp_retry_size = 100;
  push(kept(5));
  push(kept(6));
  c->nxtpktnum = 7;
  reco_status = 2;
  EXPECT_EQ(write_not_sent(c, 10), 0);
  EXPECT_EQ(reco_status, 1);
  EXPECT_EQ(c->retry_head, nullptr);
  EXPECT_EQ(c->retry_bytes, 0);
  EXPECT_EQ(drain(peer), "");  // nothing, and above all nothing wrong, was sent
  ASSERT_EQ(g_journal.size(), 1u);
  EXPECT_EQ(g_journal[0], "E 0 1 N Can't recover connection with hostX: Please increase the NLP_RETRY_SIZE from 100 to 200");
  EXPECT_NE(logged().find("Can't find pkt 11 in the retry stack"), std::string::npos);
}

// A read stack with one record made by hand: packet num of code 100 and payload text.
void stack_packet(pconn *c, int num, const std::string &text) {
  auto *r = static_cast<read_pkt *>(oku_malloc(sizeof(read_pkt)));
  *r = read_pkt{};
  r->len = static_cast<int>(text.size());
  r->w1 = 100u << 16 | 1u;
  r->w2 = static_cast<std::uint32_t>(num) << 16 | static_cast<std::uint32_t>(text.size());
  r->data = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(text.size())));
  std::memcpy(r->data, text.data(), text.size());
  read_pkt **tail = &c->read_stack;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
}

TEST_F(Recovery, ReceivingAgainFillsAFreshReadStack) {
  add_nrclose_pkt(c);  // an old record, dropped by the receiving
  put(peer, H(100, 1, 41, 3) + "xyz" + H(16, 2, 42, 5) + H(101, 3, 43, 0) + WRITEDONE);
  EXPECT_EQ(read_not_received(c), -1);
  EXPECT_EQ(drain(peer), ACK + ACK + ACK);
  read_pkt *r = c->read_stack;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->len, 3);
  EXPECT_EQ(r->w1, 100u << 16 | 1u);
  EXPECT_EQ(r->w2, 41u << 16 | 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(r->data), 3), "xyz");
  r = r->next;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->len, 0);  // a control code carries nothing, whatever its length field says
  EXPECT_EQ(r->w2, 42u << 16 | 5u);
  EXPECT_EQ(r->data, nullptr);
  r = r->next;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->w1, 101u << 16 | 3u);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_NE(trace().find("Rcv retry pkt 41 with code NR_ASCIIZ, parameter (0x01:), length 3\n"), std::string::npos);

  // The readers get them back before the socket.
  c->options |= NLP_OPT_RECOVERY;
  std::uint16_t code = 0, param = 0;
  char buf[16] = "";
  int len = sizeof buf, got = 0;
  put(peer, H(102, 9, 44, 0));
  EXPECT_EQ(rread(c, &code, &param, buf, &len, &got), 1);
  EXPECT_EQ(code, 100);
  EXPECT_EQ(std::string(buf, 3), "xyz");
}

// Packets an earlier exchange left in the read stack, not yet read, stay: the
// resent ones follow them, and an NR_CLOSE record behind them goes.
TEST_F(Recovery, ReceivingAgainKeepsWhatTheReaderHasNotTaken) {
  stack_packet(c, 39, "old");
  stack_packet(c, 40, "er");
  add_nrclose_pkt(c);
  put(peer, H(100, 1, 41, 3) + "xyz" + WRITEDONE);
  EXPECT_EQ(read_not_received(c), -1);
  EXPECT_EQ(drain(peer), ACK);
  std::vector<std::string> got;
  for (read_pkt *r = c->read_stack; r; r = r->next)
    got.push_back(std::to_string(r->w2 >> 16) + ":" + std::string(reinterpret_cast<char *>(r->data), static_cast<size_t>(r->len)));
  EXPECT_EQ(got, (std::vector<std::string>{"39:old", "40:er", "41:xyz"}));
}

TEST_F(Recovery, APacketReceivedTwiceIsAProtocolError) {
  reco_status = 2;
  put(peer, H(100, 1, 41, 1) + "x" + H(100, 1, 41, 1) + "x" + WRITEDONE);
  EXPECT_EQ(read_not_received(c), 0);
  EXPECT_EQ(reco_status, 1);
  ASSERT_EQ(g_journal.size(), 1u);
  EXPECT_EQ(g_journal[0], "E 0 1 N Recover protocol error #2");
  EXPECT_NE(logged().find("Received pkt 41 twice"), std::string::npos);
}

TEST_F(Recovery, ControlHeadersAndTheirLimits) {
  std::uint16_t code = 0, param = 0;
  int len = -1;
  EXPECT_EQ(reco_write_hdr(c->sockfd, NR_LASTPKTRCV, 65535, 0), -1);
  EXPECT_EQ(drain(peer), H(NR_LASTPKTRCV, 65535, 0, 0));
  put(peer, H(NR_ACK, 4, 9, 77));
  EXPECT_EQ(reco_read_hdr(c->sockfd, &code, &param, &len), -1);
  EXPECT_EQ(code, NR_ACK);
  EXPECT_EQ(param, 4);
  EXPECT_EQ(len, 0);
  maxtcpwrite = 1000;
  put(peer, H(100, 0, 1, 1001));
  EXPECT_EQ(reco_read_hdr(c->sockfd, &code, &param, &len), 0);
  EXPECT_NE(logged().find("Illegal size of block received : 1001 (maximum 1000)"), std::string::npos);
  // Fewer bytes than asked, then the end: a failure that says what was read.
  put(peer, "abc");
  shutdown(peer, SHUT_WR);
  char buf[8];
  int n = sizeof buf;
  EXPECT_EQ(reco_read_data(c->sockfd, buf, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_NE(logged().find("peer has closed connection"), std::string::npos);
}

TEST_F(Recovery, TheRecoveryAlarmEndsABlockedRead) {
  c->recover_timeout = 1;
  reco_status = 2;
  start_reco_alarm(c);
  char buf[8];
  int n = sizeof buf;
  EXPECT_EQ(reco_read_data(c->sockfd, buf, &n), 0);  // nothing ever comes
  end_reco_alarm();
  EXPECT_EQ(reco_status, 1);
  EXPECT_EQ(reco_timedout, 0);
  const std::string text = "**** Recover timedout with hostX (pid=" + std::to_string(getpid()) + ") ****";
  ASSERT_EQ(g_journal.size(), 1u);
  EXPECT_EQ(g_journal[0], "W 0 1 N " + text);
  EXPECT_NE(trace().find(text), std::string::npos);
  // SIGALRM is ignored afterwards.
  struct sigaction sa {};
  sigaction(SIGALRM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_IGN);
}

TEST_F(Recovery, BufferPoolReusesItsBlocks) {
  void *a = rxmalloc(4096);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(alloc_count, 1);
  EXPECT_EQ(rxmfree(a), -1);
  EXPECT_EQ(rxmalloc(4096), a);  // the same block again
  EXPECT_EQ(alloc_count, 1);
  EXPECT_EQ(rxmfree(a), -1);
  void *b = rxmalloc(8192);      // too small: replaced in the same record
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(alloc_count, 2);
  EXPECT_EQ(free_count, 1);
  std::memset(b, 1, 8192);
  void *other = rxmalloc(16);    // the only record is in use: a new one
  EXPECT_EQ(alloc_count, 3);
  EXPECT_EQ(rxmfree(other), -1);
  EXPECT_EQ(rxmfree(other), 0);  // twice
  int local = 0;
  EXPECT_EQ(rxmfree(&local), 0);  // not a pool block
  EXPECT_NE(logged().find("disallocated twice"), std::string::npos);
  EXPECT_NE(logged().find("not allocated by rxmalloc()"), std::string::npos);
  rxmfree_all();
  EXPECT_EQ(alloc_count, 0);
  EXPECT_EQ(free_count, 0);
}

// A port of the listening range nobody uses now.
int free_listen_port() {
  for (int port = 20000 + getpid() % 5000; port < 32000; ++port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    bool ok = bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    if (ok) return port;
  }
  return 0;
}

TEST_F(Recovery, RecoveryPortFromTheFirstPortPreference) {
  int want = free_listen_port();
  ASSERT_NE(want, 0);
  std::string setting = "NLP_FIRST_RECOVER_PORT=" + std::to_string(want);
  char *env[] = {setting.data(), nullptr};
  myenviron = env;
  mk_next_portnum(c);
  EXPECT_EQ(c->rnxtportnum, want);
  ASSERT_GE(c->rnxtsockfd, 0);
  int accepting = 0;
  socklen_t l = sizeof accepting;
  getsockopt(c->rnxtsockfd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &l);
  EXPECT_NE(accepting, 0);
  static char *none[] = {nullptr};
  myenviron = none;
  mk_next_portnum(c);  // a second call replaces the socket
  EXPECT_GE(c->rnxtportnum, 1024);
  EXPECT_LE(c->rnxtportnum, 32000);
  EXPECT_NE(logged().find("Normal end (rnxtportnum="), std::string::npos);
}

TEST_F(Recovery, WithoutOptionTwoOrPortNothingIsTried) {
  c->options = 0;
  EXPECT_EQ(nlp_recover(c), 0);
  EXPECT_GE(c->sockfd, 0);  // untouched
  EXPECT_TRUE(g_journal.empty());

  // Option 2 without a recovery port: no attempt, no NR_CLOSE later, everything closed.
  c->options = NLP_OPT_RECOVERY;
  c->rnxtportnum = 0;
  mk_next_portnum(c);
  c->rnxtportnum = 0;
  push(kept(1));
  auto handler = +[](int) {};
  pfn_signal(SIGALRM, handler);
  pfn_alarm(100);
  EXPECT_EQ(nlp_recover(c), 0);
  unsigned left = pfn_alarm(0);
  EXPECT_GE(left, 98u);  // the caller's alarm and handler are back
  struct sigaction sa {};
  sigaction(SIGALRM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, handler);
  EXPECT_NE(c->flags & PCONN_NOCLOSE, 0u);
  EXPECT_EQ(c->sockfd, -1);
  EXPECT_EQ(c->rnxtsockfd, -1);
  EXPECT_EQ(c->retry_head, nullptr);
  EXPECT_EQ(drain(peer), "");
  EXPECT_STREQ(global_connhost, "hostX");
  const std::string text = "**** Can't recover connection with hostX (pid=" + std::to_string(getpid()) + ") ****";
  ASSERT_EQ(g_journal.size(), 1u);
  EXPECT_EQ(g_journal[0], "E 0 1 N " + text);
  EXPECT_NE(trace().find("**** Can't recover connection with hostX ****\n"), std::string::npos);
  EXPECT_NE(logged().find("Restarting connection with `hostX' and next port num undefined"), std::string::npos);
}

// Runs `peer_script` in a child; it reports through its exit status.
int in_child(const std::function<int()> &peer_script, pid_t *pid) {
  std::fflush(nullptr);
  *pid = fork();
  if (*pid == 0) _exit(peer_script());
  return 0;
}
int wait_child(pid_t pid) {
  int st = 0;
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
  return 99;
}

bool read_exact(int fd, std::string *out, size_t n) {
  out->assign(n, '\0');
  size_t pos = 0;
  while (pos < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    ssize_t r = read(fd, &(*out)[pos], n - pos);
    if (r <= 0) return false;
    pos += static_cast<size_t>(r);
  }
  return true;
}

int connect_from(const char *source, int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, source, &a.sin_addr);
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) return -1;
  return s;
}

// The accepting side takes only its peer's host on the recovery port: a stranger is
// closed unheard, and the peer that comes next resumes the session.
TEST_F(Recovery, RecoveryPortRefusesAStrangerAndWaitsForThePeer) {
  numbered_with_loopback(0);
  c->nxtpktnum = 20;  // the peer will say it has 19: nothing to resend
  c->lastpktnum = 7;
  mk_next_portnum(c);
  const int port = c->rnxtportnum;
  pid_t pid;
  in_child(
      [port]() -> int {
        int stranger = connect_from("127.0.0.2", port);
        if (stranger < 0) return 10;
        std::string got;
        if (write(stranger, H(NR_REACCEPT, 0, 0, 0).data(), 8) != 8) return 11;
        char b;
        pollfd p{stranger, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1 || read(stranger, &b, 1) > 0) return 12;  // closed, no answer
        close(stranger);
        int s = connect_from("127.0.0.1", port);
        if (s < 0) return 13;
        std::string out = H(NR_REACCEPT, 0, 0, 0);
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 8) || got != ACK) return 14;
        out = H(NR_LASTPKTRCV, 19, 0, 0) + H(100, 2, 8, 2) + "hi";
        if (write(s, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 15;
        if (!read_exact(s, &got, 16) || got != H(NR_LASTPKTRCV, 7, 0, 0) + ACK) return 16;
        out = WRITEDONE;
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 8) || got != WRITEDONE) return 17;
        close(s);
        return 0;
      },
      &pid);
  close(c->sockfd);
  c->sockfd = -1;
  EXPECT_EQ(server_reset(c), 0);
  EXPECT_EQ(wait_child(pid), 0);
  ASSERT_NE(c->read_stack, nullptr);
  EXPECT_EQ(c->read_stack->w2, 8u << 16 | 2u);
  EXPECT_NE(logged().find("Refusing a recovery connection that does not come from host '127.0.0.1'"),
            std::string::npos);
}

TEST_F(Recovery, ACloseRequestOnTheRecoveryPortEndsTheConnection) {
  numbered_with_loopback(0);
  mk_next_portnum(c);
  const int port = c->rnxtportnum;
  pid_t pid;
  in_child(
      [port]() -> int {
        int s = connect_from("127.0.0.1", port);
        std::string req = H(NR_REQ_CLOSE, 0, 0, 0);
        if (s < 0 || write(s, req.data(), 8) != 8) return 10;
        char b[8];
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1 || read(s, b, sizeof b) != 0) return 11;  // the end, and no NR_CLOSE
        return 0;
      },
      &pid);
  EXPECT_EQ(nlp_recover(c), -2);
  EXPECT_EQ(c->rnxtportnum, 0);
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdhdr(c, &code, &param, nullptr), -2);  // the queued NR_CLOSE
  EXPECT_EQ(code, NR_CLOSE);
  EXPECT_EQ(c->sockfd, -1);
  EXPECT_EQ(wait_child(pid), 0);
  EXPECT_NE(logged().find("Host '127.0.0.1' request to close the connection"), std::string::npos);
}

// The opening side's whole exchange with a scripted peer, byte by byte: it reports
// one less than its last number while that packet's payload is unfinished, resends
// what the peer lacks and keeps what the peer resends for the readers.
TEST_F(Recovery, OpeningSideExchangeOnTheWire) {
  int port = 0;
  int l = nlptest::listener(1, &port);
  ASSERT_GE(l, 0);
  numbered_with_loopback(-1);
  c->rnxtportnum = static_cast<std::uint16_t>(port);
  c->lastpktnum = 9;
  c->need_rcv_more = -1;  // packet 9's payload is still being read
  c->nxtpktnum = 6;
  push(kept(4));
  push(kept(5, false));
  pid_t pid;
  in_child(
      [l]() -> int {
        int s = accept(l, nullptr, nullptr);
        std::string got;
        if (s < 0 || !read_exact(s, &got, 8) || got != H(NR_REACCEPT, 0, 0, 0)) return 10;
        std::string out = ACK;
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 8) || got != H(NR_LASTPKTRCV, 8, 0, 0)) return 11;
        out = H(NR_LASTPKTRCV, 4, 0, 0);
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 11) || got != H(100, 7, 5, 3) + "abc") return 12;
        if (write(s, ACK.data(), 8) != 8 || !read_exact(s, &got, 8) || got != WRITEDONE) return 13;
        out = H(100, 1, 9, 4) + "wxyz" + H(100, 1, 10, 1) + "!";
        if (write(s, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 14;
        if (!read_exact(s, &got, 16) || got != ACK + ACK) return 15;
        if (write(s, WRITEDONE.data(), 8) != 8) return 16;
        char b;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1 || read(s, &b, 1) != 0) return 17;
        return 0;
      },
      &pid);
  close(l);
  EXPECT_EQ(nlp_recover(c), -1);
  EXPECT_EQ(retry_numbers(c), (std::vector<int>{5}));  // 4 is the peer's
  ASSERT_NE(c->read_stack, nullptr);
  EXPECT_EQ(c->read_stack->w2, 9u << 16 | 4u);
  ASSERT_NE(c->read_stack->next, nullptr);
  EXPECT_EQ(c->read_stack->next->w2, 10u << 16 | 1u);
  close(c->sockfd);
  c->sockfd = -1;
  EXPECT_EQ(wait_child(pid), 0);
  const std::string host = "127.0.0.1";
  EXPECT_NE(trace().find("**** Connection error on sockfd ("), std::string::npos);
  EXPECT_NE(trace().find("**** Connection with 127.0.0.1 recovered ****\n"), std::string::npos);
  const std::string pid_text = std::to_string(getpid());
  ASSERT_EQ(g_journal.size(), 2u);
  EXPECT_EQ(g_journal[0], "W 0 1 N **** Connection error with 127.0.0.1 (pid=" + pid_text + ") ****");
  EXPECT_EQ(g_journal[1], "I 0 1 N **** Connection with 127.0.0.1 recovered (pid=" + pid_text + ") ****");
  EXPECT_NE(logged().find("The last pkt was not completely received, last_pktnum=8"), std::string::npos);
  EXPECT_NE(logged().find("Setting up timeout to 10 secondes (sleep_time=1)"), std::string::npos);
}

// A second cut before the reader took what the first exchange received again: the
// number told is the last packet the read stack holds (not the reader's, nor one less
// for the payload the reader is inside), so that the peer resends only what follows;
// the reader goes on inside the packet it had begun.
TEST_F(Recovery, ASecondExchangeTellsTheLastPacketTheReadStackHolds) {
  int port = 0;
  int l = nlptest::listener(1, &port);
  ASSERT_GE(l, 0);
  numbered_with_loopback(-1);
  c->rnxtportnum = static_cast<std::uint16_t>(port);
  stack_packet(c, 9, "wxyz");
  stack_packet(c, 10, "!");
  c->nxtpktnum = 6;
  push(kept(5, false));
  // The reader took packet 9's header and 2 bytes of its payload from the stack.
  std::uint16_t code = 0, param = 0;
  c->options |= NLP_OPT_RECOVERY;
  ASSERT_EQ(rrdhdr(c, &code, &param, nullptr), -1);
  char two[2];
  int n = 2;
  ASSERT_EQ(rrdbuf(c, two, &n), 1);
  ASSERT_EQ(c->lastpktnum, 9);
  ASSERT_NE(c->need_rcv_more, 0);
  pid_t pid;
  in_child(
      [l]() -> int {
        int s = accept(l, nullptr, nullptr);
        std::string got;
        if (s < 0 || !read_exact(s, &got, 8) || got != H(NR_REACCEPT, 0, 0, 0)) return 10;
        std::string out = ACK;
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 8) || got != H(NR_LASTPKTRCV, 10, 0, 0)) return 11;
        out = H(NR_LASTPKTRCV, 5, 0, 0);
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 8) || got != WRITEDONE) return 12;
        out = H(100, 1, 11, 2) + "ok";
        if (write(s, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 13;
        if (!read_exact(s, &got, 8) || got != ACK) return 14;
        if (write(s, WRITEDONE.data(), 8) != 8) return 15;
        char b;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1 || read(s, &b, 1) != 0) return 16;
        return 0;
      },
      &pid);
  close(l);
  EXPECT_EQ(nlp_recover(c), -1);
  EXPECT_NE(logged().find("The last pkt was completely received, last_pktnum=10"), std::string::npos);
  char rest[2];
  n = 2;
  EXPECT_EQ(rrdbuf(c, rest, &n), 1);
  EXPECT_EQ(std::string(two, 2) + std::string(rest, 2), "wxyz");
  char buf[8];
  int len = sizeof buf, got = 0;
  EXPECT_EQ(rread(c, &code, &param, buf, &len, &got), 1);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "!");
  len = sizeof buf;
  EXPECT_EQ(rread(c, &code, &param, buf, &len, &got), 1);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(got)), "ok");
  close(c->sockfd);
  c->sockfd = -1;
  EXPECT_EQ(wait_child(pid), 0);
}

// A delayed write whose queue is full writes the packets ahead before it queues the new
// one, which has its number already. When that write breaks and the peer turns out to
// have everything written, the new packet is not one the peer lacks: it follows on the
// new connection (it was once looked for in the retry stack, and the recovery failed).
TEST_F(Recovery, ThePacketWaitingForTheQueueToEmptyFollowsTheRecovery) {
  int port = 0;
  int l = nlptest::listener(1, &port);
  ASSERT_GE(l, 0);
  numbered_with_loopback(-1);
  c->rnxtportnum = static_cast<std::uint16_t>(port);
  c->lastpktnum = 3;
  c->nxtpktnum = 6;
  c->flags |= PCONN_DELAYED;
  c->wcapacity = 12;  // one header-only packet
  close(peer);        // the first write breaks
  peer = -1;
  pid_t pid;
  in_child(
      [l]() -> int {
        int s = accept(l, nullptr, nullptr);
        std::string got;
        if (s < 0 || !read_exact(s, &got, 8) || got != H(NR_REACCEPT, 0, 0, 0)) return 10;
        if (write(s, ACK.data(), 8) != 8 || !read_exact(s, &got, 8) || got != H(NR_LASTPKTRCV, 3, 0, 0)) return 11;
        // Packet 6 reached this side before the old connection broke.
        const std::string out = H(NR_LASTPKTRCV, 6, 0, 0);
        if (write(s, out.data(), 8) != 8 || !read_exact(s, &got, 8) || got != WRITEDONE) return 12;
        if (write(s, WRITEDONE.data(), 8) != 8) return 13;
        // Then packet 7 on the new connection, and the end.
        if (!read_exact(s, &got, 8) || got != H(100, 2, 7, 0)) return 14;
        char b;
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1 || read(s, &b, 1) != 0) return 15;
        return 0;
      },
      &pid);
  close(l);
  EXPECT_EQ(rwrhdr(c, 100, 1, 0), -1);
  EXPECT_EQ(rwrhdr(c, 100, 2, 0), -1);
  EXPECT_EQ(nlp_flush_writes(c), -1);
  EXPECT_EQ(retry_numbers(c), (std::vector<int>{6, 7}));
  close(c->sockfd);
  c->sockfd = -1;
  EXPECT_EQ(wait_child(pid), 0) << logged();
  EXPECT_EQ(logged().find("in the retry stack"), std::string::npos) << logged();
}

// The same wait when the recovery fails: the connection drops what it still holds, the
// waiting packet among it, and the write fails with it, the packet released once.
TEST_F(Recovery, ThePacketWaitingForTheQueueToEmptyGoesWithAFailedRecovery) {
  numbered_with_loopback(-1);
  c->rnxtportnum = 1;
  c->restart_timeout = 0;  // no time to reconnect
  c->flags |= PCONN_DELAYED;
  c->wcapacity = 12;
  close(peer);
  peer = -1;
  EXPECT_EQ(rwrhdr(c, 100, 1, 0), -1);
  EXPECT_NE(rwrhdr(c, 100, 2, 0), -1);
  EXPECT_EQ(c->wqueue, nullptr);
  EXPECT_EQ(c->wqueue_tail, nullptr);
  EXPECT_NE(logged().find("Can't recover connection"), std::string::npos) << logged();
}

TEST_F(Recovery, NoTimeToReconnectFailsAtOnce) {
  c->options = NLP_OPT_RECOVERY;
  c->calling = -1;
  c->rnxtportnum = 1;
  c->restart_timeout = 0;
  EXPECT_EQ(caller_reset(c), 1);
  EXPECT_NE(logged().find("Can't reopen connection to host 'hostX' on port 1"), std::string::npos);
}

}  // namespace
