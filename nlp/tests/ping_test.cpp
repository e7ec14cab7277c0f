#include "nlp/ping.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "nlp/tests/sockets_testutil.h"

namespace {
using nlptest::has;
using nlptest::logged_by;
using nlptest::LoggedEnv;
using Bytes = std::vector<unsigned char>;

// A UDP socket on 127.0.0.1 and a free port; its address in *addr.
int udp_on_loopback(struct sockaddr_in *addr) {
  int port = 0;
  int fd = nlptest::loopback_socket(SOCK_DGRAM, 0, &port);
  if (addr) *addr = nlptest::loopback(port);
  return fd;
}

// One datagram from fd, waiting at most a few seconds.
Bytes receive(int fd) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  if (poll(&p, 1, 5000) != 1) return {};
  unsigned char buf[2048];
  ssize_t n = recv(fd, buf, sizeof buf, 0);
  return n > 0 ? Bytes(buf, buf + n) : Bytes{};
}

// A datagram as the raw socket delivers it: a 20-byte IP header (first byte 0x45),
// then the ICMP message: type, code, checksum 0, identifier, sequence, and `extra`
// zero bytes after the 8-byte ICMP header.
Bytes icmp_datagram(unsigned char type, unsigned ident, int extra) {
  Bytes d(20, 0);
  d[0] = 0x45;
  Bytes icmp = {
      type, 0, 0, 0, static_cast<unsigned char>(ident >> 8), static_cast<unsigned char>(ident),
      0,    3};
  d.insert(d.end(), icmp.begin(), icmp.end());
  d.insert(d.end(), static_cast<size_t>(extra), 0);
  return d;
}

// The echo request of identifier 0x1234, sequence 3 and 56 data bytes.
const Bytes kEchoRequest = {
    0x08, 0x00, 0xee, 0xb5, 0x12, 0x34, 0x00, 0x03,  // type, code, checksum, ident, sequence
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 20 zero bytes
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d,
    0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b,
    0x1c, 0x1d, 0x1e, 0x1f, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
};
}  // namespace

TEST(Ping, ChecksumOfRfc1071) {
  struct Case {
    Bytes bytes;
    unsigned short sum;
  } cases[] = {
      {{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x220d},  // the RFC's own example
      {{0x01, 0x02, 0x03}, 0xfbfd},  // odd last byte is the high byte: 0x0102 + 0x0300
      {{0x12}, 0xedff},
      {{}, 0xffff},
      {{0xff, 0xff, 0x00, 0x01}, 0xfffe},  // the carry is folded back in
      {kEchoRequest, 0x0000},              // a message with its checksum sums to zero
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(in_cksum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.sum);
  }
}

TEST(Ping, EchoRequestBytesAndSequence) {
  struct sockaddr_in to {};
  int rx = udp_on_loopback(&to);
  int tx = udp_on_loopback(nullptr);
  ASSERT_GE(rx, 0);
  ASSERT_GE(tx, 0);

  EXPECT_EQ(send_ping("here", tx, &to, 0x1234, 56), -1);
  EXPECT_EQ(receive(rx), kEchoRequest);

  // The next request carries sequence 4; the checksum follows.
  EXPECT_EQ(send_ping("here", tx, &to, 0x1234, 56), -1);
  Bytes second = receive(rx);
  ASSERT_EQ(second.size(), 84u);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 8),
            (Bytes{0x08, 0x00, 0xee, 0xb4, 0x12, 0x34, 0x00, 0x04}));

  // Only the low 16 bits of the identifier go out; the data length sets the size.
  EXPECT_EQ(send_ping("here", tx, &to, 0x51234, 8), -1);
  Bytes small = receive(rx);
  ASSERT_EQ(small.size(), 36u);
  EXPECT_EQ(small[4], 0x12);
  EXPECT_EQ(small[5], 0x34);
  EXPECT_EQ(small[7], 5);
  EXPECT_EQ(Bytes(small.begin() + 28, small.end()), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(in_cksum(small.data(), 36), 0);
  close(rx);
  close(tx);
}

TEST(Ping, SendFailuresGiveZero) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  struct sockaddr_in to {};
  int rx = udp_on_loopback(&to);
  ASSERT_GE(rx, 0);
  std::string log = logged_by([&] { EXPECT_EQ(send_ping("gone", -1, &to, 1, 56), 0); });
  EXPECT_TRUE(has(log, "Wrote to gone, 84 chars, ret=-1")) << log;
  EXPECT_TRUE(has(log, "Bad end: ")) << log;
  // A request larger than the send buffer is refused before anything is sent.
  int tx = udp_on_loopback(nullptr);
  EXPECT_EQ(send_ping("big", tx, &to, 1, 65468), 0);
  EXPECT_EQ(send_ping("neg", tx, &to, 1, -1), 0);
  close(tx);
  close(rx);
}

// recv_ping is fed from the other end of a datagram socket pair.
class RecvPing : public testing::Test {
 protected:
  LoggedEnv env{{"NLP_PING_TIMEOUT=1"}};
  int fds[2] = {-1, -1};
  void SetUp() override {
    ASSERT_TRUE(env.started());
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
  }
  void TearDown() override {
    close(fds[0]);
    close(fds[1]);
  }
  void feed(const Bytes &d) { ASSERT_EQ(send(fds[1], d.data(), d.size(), 0), ssize_t(d.size())); }
};

TEST_F(RecvPing, AnswersByWhatArrives) {
  const unsigned me = 0x4321;
  struct Case {
    const char *name;
    std::vector<Bytes> datagrams;
    int result;
    const char *line;  // a log line that shows why
  } cases[] = {
      {"matching reply", {icmp_datagram(0, me, 76)}, -1, "Normal end n=104"},
      {"foreign ident skipped, then ours",
       {icmp_datagram(0, 0x1111, 76), icmp_datagram(0, me, 76)},
       -1,
       "Received ident 4369, expected 17185"},
      {"other type skipped",
       {icmp_datagram(8, me, 76), icmp_datagram(0, me, 76)},
       -1,
       "not echo reply from"},
      {"empty and short datagrams skipped",
       {Bytes{}, icmp_datagram(0, me, 47), icmp_datagram(0, me, 48)},
       -1,
       "packet to short (75)"},
      {"destination unreachable", {icmp_datagram(3, 0, 48)}, 0, "host is unreachable according to"},
      {"short unreachable ends by time-out", {icmp_datagram(3, 0, 47)}, 0, "[L126]"},
      {"silence ends by time-out", {}, 0, "[L126]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const Bytes &d : c.datagrams) feed(d);
    int result = 1;
    std::string log = logged_by([&] { result = recv_ping(fds[0], me); });
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(has(log, c.line)) << log;
    // Nothing of a case may be left for the next one.
    char sink[256];
    while (recv(fds[0], sink, sizeof sink, MSG_DONTWAIT) >= 0) {
    }
  }
}

TEST_F(RecvPing, FailingSocketEndsTheWait) {
  std::string log = logged_by([&] { EXPECT_EQ(recv_ping(-1, 1), 0); });
  EXPECT_TRUE(has(log, "Bad end")) << log;
}

namespace {
int no_raw_socket(int) {
  errno = EPERM;
  return -1;
}
int socket_opened = 0;
int count_and_fail(int) {
  ++socket_opened;
  errno = EPERM;
  return -1;
}
}  // namespace

TEST(PingHost, NoRawSocketCannotTell) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  pfn_rawsocket = no_raw_socket;
  std::string log = logged_by([] { EXPECT_EQ(nlp_ping("127.0.0.1"), -2); });
  EXPECT_TRUE(has(log, "Can't open a socket")) << log;
  EXPECT_TRUE(has(log, "Can't know if we can reach host 127.0.0.1")) << log;
}

TEST(PingHost, WithoutSuperUserTheRealSocketIsRefused) {
  LoggedEnv env({});
  ASSERT_TRUE(env.started());
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);  // drops the raw-socket right for the call
  }
  std::string log = logged_by([] { EXPECT_EQ(nlp_ping("127.0.0.1"), -2); });
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_TRUE(has(log, "Can't open a socket")) << log;
}

TEST(PingHost, UnknownHostCannotTell) {
  testsupport::ProductTree tree;
  std::string hosts = tree.write("hosts", "\"127.0.0.1\" loopy\n");
  LoggedEnv env({"NLP_HOSTFILE=" + hosts, "NLP_ONLYHOSTFILE=1"});
  ASSERT_TRUE(env.started());
  pfn_rawsocket = count_and_fail;
  std::string log = logged_by([] { EXPECT_EQ(nlp_ping("no-such-host"), -2); });
  EXPECT_TRUE(has(log, "Host no-such-host is unknown")) << log;
  EXPECT_EQ(socket_opened, 0);
  // A name of the hosts file gets as far as the socket.
  EXPECT_EQ(nlp_ping("loopy"), -2);
  EXPECT_EQ(socket_opened, 1);
}

TEST(PingHost, LoopbackAnswersAsSuperUser) {
  if (geteuid() != 0) GTEST_SKIP() << "the raw ICMP socket needs the super-user";
  LoggedEnv env({"NLP_PING_TIMEOUT=5"});
  ASSERT_TRUE(env.started());
  // A second raw socket sees the request as it went out on the loopback.
  int watch = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  ASSERT_GE(watch, 0);
  std::string log = logged_by([] { EXPECT_EQ(nlp_ping("127.0.0.1"), -1); });
  EXPECT_TRUE(has(log, "Host 127.0.0.1 is alive")) << log;

  const unsigned ident = static_cast<unsigned>(getpid()) & 0xFFFF;
  bool seen = false;
  for (int i = 0; i < 10 && !seen; ++i) {
    Bytes d = receive(watch);
    if (d.size() < 20) break;
    size_t hl = (d[0] & 0x0F) * 4u;
    if (d.size() != hl + 84 || d[hl] != 8) continue;  // the reply or other traffic
    const unsigned char *m = d.data() + hl;
    seen = true;
    EXPECT_EQ((m[4] << 8 | m[5]), static_cast<int>(ident));
    EXPECT_EQ((m[6] << 8 | m[7]), 3);
    EXPECT_EQ(in_cksum(m, 84), 0);
    EXPECT_EQ(Bytes(m + 8, m + 84), Bytes(kEchoRequest.begin() + 8, kEchoRequest.end()));
  }
  EXPECT_TRUE(seen);
  close(watch);
}
