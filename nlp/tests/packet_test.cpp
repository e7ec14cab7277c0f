#include "nlp/packet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/pkttrace.h"
#include "nlp/reqcodes.h"
#include "nlp/tests/sockets_testutil.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace {
using nlptest::B;
using nlptest::Bytes;
using nlptest::cat;
using nlptest::hdr;
using nlptest::Wire;
using nlptest::zeros;

// Release function that counts its calls and frees pool blocks.
int released = 0;
int count_release(void *p) {
  ++released;
  return xmfree(p);
}


// ---- Writers: the bytes on the wire ----

TEST(PacketWrite, StringPacketWithEmptyString) {
  Wire w;
  EXPECT_EQ(rwrargs(w.conn, 97, 4, "ab", "", nullptr), -1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x61, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0E, 0x61, 0x62, 0x00, 0x00}), zeros(10)}));
}

TEST(PacketWrite, StringPacketWithoutStringsIsHeaderOnly) {
  Wire w;
  EXPECT_EQ(rwrargs(w.conn, 100, 7, nullptr), -1);
  EXPECT_EQ(w.sent(), B({0x00, 0x64, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PacketWrite, StringPacketLengthCountsEveryNulAndThePadding) {
  Wire w;
  EXPECT_EQ(rwrargs(w.conn, 0x0102, 0xA0B0, "x", "yz", "", "abc", nullptr), -1);
  EXPECT_EQ(w.sent(), cat({B({0x01, 0x02, 0xA0, 0xB0, 0x00, 0x00, 0x00, 0x14}), B(std::string("x\0yz\0\0abc\0", 10)),
                           zeros(10)}));
}

TEST(PacketWrite, HeaderOnlyIgnoresALength) {
  Wire w;
  EXPECT_EQ(rwrhdr(w.conn, 67, 3, 5), -1);
  EXPECT_EQ(rwrhdr(w.conn, 0xFFFF, 0xFFFF, 0), -1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x43, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}),
                           B({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00})}));
}

TEST(PacketWrite, PayloadBehindASeparateHeader) {
  Wire w;
  char data[] = "xyz";
  int len = 3;
  std::uint16_t err = 99;
  EXPECT_EQ(rwrite(w.conn, 104, 1, data, &len, nullptr, nullptr, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(w.sent(), B({0x00, 0x68, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 'x', 'y', 'z'}));
}

// Header and payload go out together; a socket that takes them in small parts gets
// every byte once and in order.
TEST(PacketWrite, SeparateHeaderAndPayloadSurvivePartialWrites) {
  Wire w;
  int small = 4096;
  setsockopt(w.conn->sockfd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(w.peer(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  Bytes payload(65535);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  Bytes got;
  std::thread reader([&] { got = w.sent_exactly(2 * (8 + payload.size())); });
  for (int i = 0; i < 2; ++i) {
    int len = static_cast<int>(payload.size());
    std::uint16_t err = 1;
    EXPECT_EQ(rwrite(w.conn, 102, i, payload.data(), &len, nullptr, nullptr, &err), 1);
    EXPECT_EQ(err, 0);
  }
  reader.join();
  EXPECT_EQ(got, cat({hdr(102, 0, 0, 65535), payload, hdr(102, 1, 0, 65535), payload}));
}

TEST(PacketWrite, ControlPacketNeverCarriesAPayload) {
  // A length given with a code below 64 goes neither into the header nor onto the
  // wire, whichever writer is used.
  Wire w;
  char data[] = "xyz";
  int len = 3;
  EXPECT_EQ(rwrite(w.conn, 16, 0x0A, data, &len, nullptr, nullptr, nullptr), 1);
  unsigned char buf[8 + 3] = {0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  len = 3;
  EXPECT_EQ(rwrite1(w.conn, 62, 2, buf, &len, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x10, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00}),
                           B({0x00, 0x3E, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00})}));
}

TEST(PacketWrite, InPlaceHeaderAndReleaseWhenDone) {
  Wire w;
  released = 0;
  auto *block = static_cast<unsigned char *>(oku_malloc(8 + 5));
  std::memcpy(block + 8, "hello", 5);
  int len = 5;
  std::uint16_t err = 99;
  EXPECT_EQ(rwrite1(w.conn, 100, 2, block, &len, block, count_release, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x64, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05}), B("hello")}));
}

TEST(PacketWrite, NoDataSendsAHeader) {
  Wire w;
  int len = 12;
  EXPECT_EQ(rwrite(w.conn, 66, 9, nullptr, &len, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(rwrite1(w.conn, 66, 10, nullptr, &len, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x42, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00}),
                           B({0x00, 0x42, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00})}));
}

TEST(PacketWrite, LargestPayloadFitsTheLengthField) {
  Wire w;
  std::vector<unsigned char> data(65535);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  int len = 65535;
  EXPECT_EQ(rwrite(w.conn, 102, 0, data.data(), &len, nullptr, nullptr, nullptr), 1);
  Bytes got = w.sent_exactly(8 + 65535);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), B({0x00, 0x66, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(got.begin() + 8, got.end()), Bytes(data.begin(), data.end()));
}

TEST(PacketWrite, PayloadAboveTheLengthFieldIsRefused) {
  // 65536 bytes would be announced as 0 and put the stream out of step.
  Wire w;
  released = 0;
  for (bool inplace : {false, true}) {
    auto *block = static_cast<unsigned char *>(oku_malloc(8 + 65536));
    int len = 65536;
    std::uint16_t err = 0;
    int r = inplace ? rwrite1(w.conn, 102, 0, block, &len, block, count_release, &err)
                    : rwrite(w.conn, 102, 0, block, &len, block, count_release, &err);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(err, 32);
    EXPECT_EQ(len, 0);
  }
  EXPECT_EQ(released, 2);
  EXPECT_TRUE(w.sent().empty());
}

TEST(PacketWrite, StringPayloadAboveTheLimitIsRefusedBeforeSending) {
  Wire w;
  maxtcpwrite = 20;
  EXPECT_EQ(rwrargs(w.conn, 100, 0, "123456789", nullptr), -1);  // 10 + 10 bytes
  EXPECT_EQ(w.sent().size(), 8u + 20u);
  EXPECT_EQ(rwrargs(w.conn, 100, 0, "1234567890", nullptr), 0);  // 21 bytes
  // No limit set: still never more than the length field holds.
  maxtcpwrite = 0;
  std::string big(65535 - 10, 'a');  // with its NUL and the padding: 65536
  EXPECT_EQ(rwrargs(w.conn, 100, 0, big.c_str(), nullptr), 0);
  EXPECT_TRUE(w.sent().empty());
  big.pop_back();
  EXPECT_EQ(rwrargs(w.conn, 100, 0, big.c_str(), nullptr), -1);
  Bytes got = w.sent_exactly(8 + 65535);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), B({0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}));
}

TEST(PacketWrite, NumberingCountsAndWraps) {
  Wire w;
  w.conn->options |= NLP_OPT_RECOVERY;
  w.conn->nxtpktnum = 65534;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rwrhdr(w.conn, 67, 0, 0), -1);
  EXPECT_EQ(w.conn->nxtpktnum, 1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x43, 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x00}),
                           B({0x00, 0x43, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}),
                           B({0x00, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})}));
  // Numbering off: 0 on the wire and the next number goes back to 0.
  w.conn->options &= ~NLP_OPT_RECOVERY;
  w.conn->nxtpktnum = 40;
  unsigned char h[8];
  EXPECT_EQ(make_hdr(w.conn, 100, 1, 300, h), 0);
  EXPECT_EQ(w.conn->nxtpktnum, 0);
  EXPECT_EQ(Bytes(h, h + 8), B({0x00, 0x64, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2C}));
}

TEST(PacketWrite, InvalidOrReplayedConnection) {
  Wire w;
  int len = 3;
  char data[] = "abc";
  EXPECT_EQ(rwrite(nullptr, 100, 0, data, &len, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(rwrhdr(nullptr, 100, 0, 0), 0);
  EXPECT_EQ(rwrargs(nullptr, 100, 0, "a", nullptr), 0);
  // A replayed transaction touches no socket; the answers are -1 for every writer.
  w.conn->replay = 1;
  len = 3;
  EXPECT_EQ(rwrite(w.conn, 100, 0, data, &len, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(rwrhdr(w.conn, 100, 0, 0), -1);
  EXPECT_EQ(rwrargs(w.conn, 100, 0, "a", nullptr), -1);
  w.conn->replay = 0;
  w.conn->magic = 0;
  EXPECT_EQ(rwrhdr(w.conn, 100, 0, 0), 0);
  w.conn->magic = PCONN_MAGIC;
  EXPECT_TRUE(w.sent().empty());
}

TEST(PacketWrite, PeerThatClosedAfterNrCloseIsReportedAsClosed) {
  // The peer said NR_CLOSE (after a packet of its own) and went away; the writer's
  // broken pipe finds that close among the unread data.
  for (int writer = 0; writer < 3; ++writer) {
    Wire w;
    w.feed(cat({hdr(100, 0, 0, 4), B("abcd"), hdr(5, 0, 0, 0)}));
    w.close_peer();
    std::uint16_t err = 0;
    int len = 2;
    char data[] = "xy";
    switch (writer) {
      case 0:
        EXPECT_EQ(rwrite(w.conn, 100, 0, data, &len, nullptr, nullptr, &err), -1);
        EXPECT_EQ(err, 34);
        break;
      case 1:
        EXPECT_EQ(rwrargs(w.conn, 100, 0, "a", nullptr), 0);
        break;
      case 2:
        EXPECT_EQ(rwrhdr(w.conn, 100, 0, 0), 0);
        break;
    }
    EXPECT_NE(brokpipe, 0);
    EXPECT_EQ(w.conn->sockfd, -1);  // closed without sending NR_CLOSE
    EXPECT_TRUE(w.conn->flags & PCONN_NOCLOSE);
  }
}

TEST(PacketWrite, PeerGoneWithoutNrCloseIsAWriteFailure) {
  Wire w;
  w.close_peer();
  std::uint16_t err = 0;
  int len = 2;
  char data[] = "xy";
  EXPECT_EQ(rwrite(w.conn, 100, 0, data, &len, nullptr, nullptr, &err), -1);
  EXPECT_EQ(err, 16);
  EXPECT_EQ(len, 0);
}

TEST(PacketWrite, DelayedWritesGoOutWhenFullAndBeforeARead) {
  Wire w;
  w.conn->flags |= PCONN_DELAYED;
  w.conn->wcapacity = 20;
  EXPECT_EQ(rwrhdr(w.conn, 67, 1, 0), -1);
  EXPECT_EQ(rwrhdr(w.conn, 67, 2, 0), -1);
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.conn->wbytes, 16);
  EXPECT_EQ(rwrhdr(w.conn, 67, 3, 0), -1);  // 24 bytes would not fit: the first two go
  EXPECT_EQ(w.sent(), cat({B({0, 0x43, 0, 1, 0, 0, 0, 0}), B({0, 0x43, 0, 2, 0, 0, 0, 0})}));
  EXPECT_EQ(w.conn->wbytes, 8);
  w.feed(hdr(67, 9, 0, 0));
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  EXPECT_EQ(w.sent(), B({0, 0x43, 0, 3, 0, 0, 0, 0}));
  EXPECT_EQ(w.conn->wbytes, 0);
  EXPECT_EQ(nlp_flush_writes(w.conn), -1);
}

// Queued packets of every writer leave together, byte for byte as each writer puts
// them on the wire; a payload is released once, after its write.
TEST(PacketWrite, FlushGathersTheQueuedPacketsOfEveryWriter) {
  Wire w;
  w.conn->flags |= PCONN_DELAYED;
  w.conn->wcapacity = 1 << 20;
  released = 0;
  EXPECT_EQ(rwrhdr(w.conn, 67, 1, 0), -1);
  char xyz[] = "xyz";
  int len = 3;
  EXPECT_EQ(rwrite(w.conn, 104, 2, xyz, &len, nullptr, nullptr, nullptr), 1);
  auto *block = static_cast<unsigned char *>(oku_malloc(8 + 5));
  std::memcpy(block + 8, "hello", 5);
  len = 5;
  EXPECT_EQ(rwrite1(w.conn, 100, 3, block, &len, block, count_release, nullptr), 1);
  EXPECT_EQ(rwrargs(w.conn, 97, 4, "ab", "", nullptr), -1);
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(released, 0);
  EXPECT_EQ(nlp_flush_writes(w.conn), -1);
  EXPECT_EQ(w.sent(), cat({B({0x00, 0x43, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}),
                           B({0x00, 0x68, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 'x', 'y', 'z'}),
                           B({0x00, 0x64, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'}),
                           B({0x00, 0x61, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0E, 'a', 'b', 0, 0}), zeros(10)}));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(w.conn->wqueue, nullptr);
  EXPECT_EQ(w.conn->wbytes, 0);
}

// One packet of n payload bytes queued through rwrite1: the bytes it is to put on the
// wire and the block it handed over.
struct QueuedPacket {
  Bytes wire;
  unsigned char *block;
};
QueuedPacket queue_packet(pconn *c, int code, int param, int n) {
  auto *block = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(8 + n)));
  for (int k = 0; k < n; ++k) block[8 + k] = static_cast<unsigned char>(code * 13 + param * 7 + k);
  const int num = c->options & NLP_OPT_RECOVERY ? c->nxtpktnum : 0;
  int len = n;
  EXPECT_EQ(rwrite1(c, code, param, block, &len, block, count_release, nullptr), 1);
  return {cat({hdr(code, param, num, n), Bytes(block + 8, block + 8 + n)}), block};
}

// A socket that takes a gathered write in small parts, cut inside packets (one of
// them larger than both socket buffers): every byte arrives once and in order, every
// payload handed over is released once. Every third packet stays its caller's
// (rwrite without a release), the short ones among them copied at once into the
// queue's blocks of packets, between the packets of their own.
TEST(PacketWrite, GatheredFlushSurvivesShortWritesInsidePackets) {
  Wire w;
  int small = 4096;
  setsockopt(w.conn->sockfd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(w.peer(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  w.conn->read_bound = 30;  // under a deadline a write takes only what the socket holds
  w.conn->flags |= PCONN_DELAYED;
  w.conn->wcapacity = 1 << 20;
  released = 0;
  Bytes expected;
  std::vector<Bytes> callers(600);
  int handed_over = 0;
  for (int i = 0; i < 600; ++i) {
    const int n = i == 300 ? 20000 : i % 100 == 1 ? 600 : 1 + i % 37;
    if (i % 3 == 0) {
      Bytes &mine = callers[static_cast<size_t>(i)];
      for (int k = 0; k < n; ++k) mine.push_back(static_cast<unsigned char>(i + k));
      int len = n;
      EXPECT_EQ(rwrite(w.conn, 104, i, mine.data(), &len, nullptr, nullptr, nullptr), 1);
      expected = cat({expected, hdr(104, i, 0, n), mine});
      continue;
    }
    QueuedPacket q = queue_packet(w.conn, 100 + i % 20, i, n);
    expected.insert(expected.end(), q.wire.begin(), q.wire.end());
    ++handed_over;
  }
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(released, 0);
  Bytes got;
  std::thread reader([&] { got = w.sent_exactly(expected.size()); });
  EXPECT_EQ(nlp_flush_writes(w.conn), -1);
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(released, handed_over);
  EXPECT_EQ(w.conn->wbytes, 0);
  EXPECT_EQ(w.conn->wqueue, nullptr);
}

// A short packet whose bytes stay its caller's is copied when queued: the caller may
// reuse its buffer at once. A longer one is written from the caller's bytes, which
// must stay until the flush, as before. Header-only packets, string packets and
// packets with a block to release keep their places among the copied ones.
TEST(PacketWrite, AShortQueuedPacketIsTheTransportsOwnAtOnce) {
  Wire w;
  w.conn->flags |= PCONN_DELAYED;
  w.conn->wcapacity = 1 << 20;
  released = 0;
  char buf[] = "abc";
  int len = 3;
  EXPECT_EQ(rwrite(w.conn, 104, 1, buf, &len, nullptr, nullptr, nullptr), 1);
  std::memcpy(buf, "XYZ", 3);
  EXPECT_EQ(rwrhdr(w.conn, 67, 2, 0), -1);
  auto *block = static_cast<unsigned char *>(oku_malloc(8 + 2));
  std::memcpy(block + 8, "hi", 2);
  len = 2;
  EXPECT_EQ(rwrite1(w.conn, 100, 3, block, &len, block, count_release, nullptr), 1);
  len = 3;
  EXPECT_EQ(rwrite(w.conn, 104, 4, buf, &len, nullptr, nullptr, nullptr), 1);
  Bytes big(505, 'b');  // 513 bytes with its header: a packet of its own
  len = static_cast<int>(big.size());
  EXPECT_EQ(rwrite(w.conn, 104, 5, big.data(), &len, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(rwrargs(w.conn, 97, 6, "ab", nullptr), -1);
  len = 3;
  EXPECT_EQ(rwrite(w.conn, 104, 7, buf, &len, nullptr, nullptr, nullptr), 1);
  std::memcpy(buf, "---", 3);
  big.back() = 'e';  // still the caller's until written
  EXPECT_EQ(w.conn->wbytes, 11 + 8 + 10 + 11 + 513 + 21 + 11);
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(released, 0);
  Bytes expected = cat({hdr(104, 1, 0, 3), B("abc"), B({0, 0x43, 0, 2, 0, 0, 0, 0}), hdr(100, 3, 0, 2), B("hi"),
                        hdr(104, 4, 0, 3), B("XYZ"), hdr(104, 5, 0, 505), big,
                        B({0x00, 0x61, 0x00, 0x06, 0x00, 0x00, 0x00, 0x0D, 'a', 'b', 0}), zeros(10),
                        hdr(104, 7, 0, 3), B("XYZ")});
  Bytes got;
  std::thread reader([&] { got = w.sent_exactly(expected.size()); });
  EXPECT_EQ(nlp_flush_writes(w.conn), -1);
  reader.join();
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(w.conn->wqueue, nullptr);
  EXPECT_EQ(w.conn->wbytes, 0);
}

// With numbering, every packet of a gathered write enters the retry stack on its own
// and in order before the write (a payload the caller keeps does not); a retry bound
// below the queued bytes splits the writes, so that no packet leaves the stack
// before it went out.
TEST(PacketWrite, GatheredPacketsEachEnterTheRetryStack) {
  Wire w;
  const int saved_retry_size = nlp_retry_size;
  nlp_retry_size = 2048;
  w.conn->options |= NLP_OPT_RECOVERY;
  w.conn->nxtpktnum = 65500;  // the numbers wrap inside the queue
  w.conn->flags |= PCONN_DELAYED;
  w.conn->wcapacity = 1 << 20;
  released = 0;
  Bytes expected;
  std::vector<unsigned char *> blocks;
  char kept_by_caller[] = "mine";
  for (int i = 0; i < 200; ++i) {
    if (i == 100) {
      int len = 4;
      expected = cat({expected, hdr(104, i, w.conn->nxtpktnum, 4), B("mine")});
      EXPECT_EQ(rwrite(w.conn, 104, i, kept_by_caller, &len, nullptr, nullptr, nullptr), 1);
      continue;
    }
    QueuedPacket q = queue_packet(w.conn, 100, i, 10 + i % 50);
    expected.insert(expected.end(), q.wire.begin(), q.wire.end());
    blocks.push_back(q.block);
  }
  Bytes got;
  std::thread reader([&] { got = w.sent_exactly(expected.size()); });
  EXPECT_EQ(nlp_flush_writes(w.conn), -1);
  reader.join();
  EXPECT_TRUE(got == expected);
  // The stack holds the newest packets that fit the bound, consecutive up to the last.
  int kept = 0;
  std::uint16_t want = static_cast<std::uint16_t>(65500 + 200 - 1);
  std::vector<nlp_pkt *> stack;
  for (nlp_pkt *p = w.conn->retry_head; p; p = p->next) stack.push_back(p);
  for (auto it = stack.rbegin(); it != stack.rend(); ++it, --want) {
    EXPECT_EQ((*it)->pktnum, want);
    EXPECT_EQ((*it)->buf, blocks[blocks.size() - 1 - static_cast<size_t>(kept)]);
    ++kept;
  }
  EXPECT_GT(kept, 10);
  EXPECT_EQ(released + kept, 199);  // the rest left the stack, each released once
  nlp_retry_size = saved_retry_size;
}

// ---- Readers ----

TEST(PacketRead, HeaderSplitAcrossReads) {
  Wire w;
  w.feed_split(hdr(0x1234, 0xABCD, 7, 0), {3, 1, 4});
  std::uint16_t code = 0, param = 0;
  int len = -1;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  EXPECT_EQ(code, 0x1234);
  EXPECT_EQ(param, 0xABCD);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(w.conn->lastpktnum, 7);
  EXPECT_EQ(w.conn->need_rcv_more, 0);
}

TEST(PacketRead, KeepaliveIsNeverReturnedAndControlLengthIsZero) {
  Wire w;
  // Keep-alives, then a control header whose length field says 5: no byte after it
  // belongs to it, so the next header follows at once.
  w.feed(cat({hdr(63, 0, 0, 0), hdr(63, 1, 0, 0), hdr(16, 3, 0, 5), hdr(100, 4, 0, 2), B("hi")}));
  std::uint16_t code = 0, param = 0;
  int len = -1;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  EXPECT_EQ(code, 16);
  EXPECT_EQ(param, 3);
  EXPECT_EQ(len, 0);
  char buf[8] = {};
  len = sizeof buf;
  int got = -1;
  EXPECT_EQ(rread(w.conn, &code, &param, buf, &len, &got), 1);
  EXPECT_EQ(code, 100);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::string(buf, 2), "hi");
}

TEST(PacketRead, NrCloseClosesWithoutAnswering) {
  Wire w;
  w.feed(hdr(5, 0, 0, 0));
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -2);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(param, 34);
  EXPECT_EQ(w.conn->sockfd, -1);
  EXPECT_TRUE(w.conn->flags & PCONN_NOCLOSE);
  EXPECT_TRUE(w.sent().empty());  // end of stream, nothing sent back
  char probe;
  EXPECT_EQ(read(w.peer(), &probe, 1), 0);
}

TEST(PacketRead, NrCloseThroughTheOtherReaders) {
  {
    Wire w;
    w.feed(hdr(5, 0, 0, 0));
    std::uint16_t code = 0, param = 0;
    char buf[4];
    EXPECT_EQ(rrdargs(w.conn, &code, &param, buf, 4, nullptr), 0);
    EXPECT_EQ(code, 5);
  }
  {
    Wire w;
    w.feed(hdr(5, 0, 0, 0));
    std::uint16_t code = 0, param = 0;
    char buf[4];
    int len = 4;
    EXPECT_EQ(rread(w.conn, &code, &param, buf, &len, nullptr), -1);
    EXPECT_EQ(w.conn->sockfd, -1);
  }
}

TEST(PacketRead, ShortHeaderThenPeerGoneFails) {
  Wire w;
  w.feed(B({0, 100, 0}));
  w.close_peer();
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), 0);
  EXPECT_EQ(param, 34);
}

TEST(PacketRead, OversizeLengthFailsAfterTheHeader) {
  Wire w;
  const int saved_maxtcpwrite = maxtcpwrite;
  maxtcpwrite = 100;
  w.feed(cat({hdr(100, 0, 0, 101), B("x")}));
  std::uint16_t code = 0, param = 0;
  int len = 0;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), 0);
  EXPECT_EQ(len, 101);
  // The header is consumed, its payload is not.
  char c = 0;
  int one = 1;
  EXPECT_EQ(rrdbuf(w.conn, &c, &one), 1);
  EXPECT_EQ(c, 'x');
  maxtcpwrite = saved_maxtcpwrite;  // the tests after this one write full-size packets
}

TEST(PacketRead, SmallBufferGetsTheFirstPartAndRrdbufTheRest) {
  Wire w;
  w.feed_split(cat({hdr(102, 1, 0, 10), B("0123456789"), hdr(67, 0, 0, 0)}), {5, 2});
  std::uint16_t code = 0, param = 0;
  char buf[16] = {};
  int len = 4;
  int got = -1;
  EXPECT_EQ(rread(w.conn, &code, &param, buf, &len, &got), 2);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(w.conn->need_rcv_more, -1);
  int rest = 6;
  EXPECT_EQ(rrdbuf(w.conn, buf, &rest), 1);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(w.conn->need_rcv_more, 0);
  EXPECT_EQ(rread(w.conn, &code, &param, nullptr, &len, nullptr), 1);
  EXPECT_EQ(code, 67);
}

TEST(PacketRead, PayloadCutShortReportsTheBytesRead) {
  Wire w;
  w.feed(cat({hdr(102, 0, 0, 10), B("abcd")}));
  w.close_peer();
  std::uint16_t code = 0, param = 0;
  int len = 0;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  char buf[10];
  len = 10;
  EXPECT_EQ(rrdbuf(w.conn, buf, &len), -1);
  EXPECT_EQ(len, 4);
}

// The socket is read for what it holds: the packets behind the first are framed out
// of the bytes read ahead, each with its own boundaries and number.
TEST(PacketRead, PacketsAreFramedOutOfTheBytesReadAhead) {
  Wire w;
  const Bytes rest = cat({hdr(102, 2, 8, 3), B("xyz"), hdr(NR_KEEPALIVE, 0, 0, 0), hdr(67, 3, 9, 0)});
  w.feed(cat({hdr(101, 1, 7, 5), B("abcde"), rest}));
  std::uint16_t code = 0, param = 0;
  int len = 0;
  ASSERT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  EXPECT_EQ(len, 5);
  int unread = -1;
  ioctl(w.conn->sockfd, FIONREAD, &unread);
  EXPECT_EQ(unread, 0);
  EXPECT_EQ(nlp_readahead_pending(w.conn), static_cast<int>(5 + rest.size()));
  char buf[8] = {};
  len = 5;
  ASSERT_EQ(rrdbuf(w.conn, buf, &len), 1);
  EXPECT_EQ(std::string(buf, 5), "abcde");
  struct Expected {
    int code, param, num, len;
    std::string payload;
  } next[] = {{102, 2, 8, 3, "xyz"}, {67, 3, 9, 0, ""}};
  for (const Expected &e : next) {
    ASSERT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
    EXPECT_EQ(code, e.code);
    EXPECT_EQ(param, e.param);
    EXPECT_EQ(w.conn->lastpktnum, e.num);
    ASSERT_EQ(len, e.len);
    if (len > 0) {
      ASSERT_EQ(rrdbuf(w.conn, buf, &len), 1);
      EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), e.payload);
    }
  }
  EXPECT_EQ(nlp_readahead_pending(w.conn), 0);
}

// After a failed write the peer's unread packets are searched for its NR_CLOSE: those
// read ahead are searched first.
TEST(PacketRead, NrCloseReadAheadIsFound) {
  Wire w;
  w.feed(cat({hdr(101, 0, 0, 2), B("ab"), hdr(102, 0, 0, 4), B("abcd"), hdr(NR_CLOSE, 0, 0, 0)}));
  w.close_peer();
  std::uint16_t code = 0, param = 0;
  int len = 0;
  ASSERT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  ASSERT_GT(nlp_readahead_pending(w.conn), 0);
  len = 2;
  char buf[2];
  ASSERT_EQ(rrdbuf(w.conn, buf, &len), 1);
  EXPECT_EQ(check_nr_close(w.conn), -1);
}

// The bytes read ahead belong to their socket: closing it drops them, and a new socket
// of the record (even under the same number) starts with nothing.
TEST(PacketRead, BytesReadAheadGoWithTheirSocket) {
  Wire w;
  w.feed(cat({hdr(67, 0, 0, 0), hdr(68, 0, 0, 0)}));
  std::uint16_t code = 0, param = 0;
  ASSERT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  ASSERT_EQ(nlp_readahead_pending(w.conn), 8);
  w.conn->flags |= PCONN_NOCLOSE;
  close_nlp_socket(w.conn);
  EXPECT_EQ(nlp_readahead_pending(w.conn), 0);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  w.conn->sockfd = sv[0];
  ASSERT_EQ(write(sv[1], hdr(69, 0, 0, 0).data(), 8), 8);
  ASSERT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  EXPECT_EQ(code, 69);
  close(sv[1]);
}

TEST(PacketRead, InvalidOrReplayedConnection) {
  std::uint16_t code = 0, param = 0;
  char buf[4];
  int len = 4;
  EXPECT_EQ(rrdhdr(nullptr, &code, &param, nullptr), 0);
  EXPECT_EQ(param, 34);
  EXPECT_EQ(rread(nullptr, &code, &param, buf, &len, nullptr), 0);
  EXPECT_EQ(rrdargs(nullptr, &code, &param, buf, 4, nullptr), -1);
  EXPECT_EQ(rrdbufarg(nullptr, buf, &len), 0);
  EXPECT_EQ(rrdnxtarg(nullptr, buf, 4, nullptr), -1);
  Wire w;
  w.conn->replay = 1;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  EXPECT_EQ(rread(w.conn, &code, &param, buf, &len, nullptr), -1);
  EXPECT_EQ(rrdargs(w.conn, &code, &param, buf, 4, nullptr), -1);
  EXPECT_EQ(rrdbuf(w.conn, buf, &len), -1);
}

// ---- String packets ----

struct StringCase {
  const char *name;
  Bytes payload;
  std::vector<int> sizes;           // buffer sizes given to rrdargs
  int count;                        // its answer
  std::vector<std::string> values;  // the buffers afterwards
};

void PrintTo(const StringCase &c, std::ostream *os) { *os << c.name; }

Bytes strpkt(const std::string &strings) { return cat({B(strings), zeros(10)}); }

class StringPackets : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringPackets, Extraction) {
  const StringCase &c = GetParam();
  Wire w;
  w.feed_split(cat({hdr(100, 5, 0, static_cast<int>(c.payload.size())), c.payload}), {3, 7, 1, 11});
  std::vector<std::vector<char>> bufs;
  // A buffer of size 0 is never written: it keeps its "#".
  for (int s : c.sizes) bufs.push_back(s > 0 ? std::vector<char>(static_cast<size_t>(s), '#') : std::vector<char>{'#', 0});
  auto b = [&](size_t i) { return bufs[i].data(); };
  auto s = [&](size_t i) { return c.sizes[i]; };
  std::uint16_t code = 0, param = 0;
  int r = -9;
  switch (c.sizes.size()) {
    case 1:
      r = rrdargs(w.conn, &code, &param, b(0), s(0), nullptr);
      break;
    case 2:
      r = rrdargs(w.conn, &code, &param, b(0), s(0), b(1), s(1), nullptr);
      break;
    case 3:
      r = rrdargs(w.conn, &code, &param, b(0), s(0), b(1), s(1), b(2), s(2), nullptr);
      break;
    case 4:
      r = rrdargs(w.conn, &code, &param, b(0), s(0), b(1), s(1), b(2), s(2), b(3), s(3), nullptr);
      break;
  }
  EXPECT_EQ(code, 100);
  EXPECT_EQ(param, 5);
  EXPECT_EQ(r, c.count);
  for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(std::string(b(i)), c.values[i]) << "buffer " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringPackets,
    ::testing::Values(
        StringCase{"two", strpkt(std::string("ab\0\0", 4)), {8, 8}, 2, {"ab", ""}},
        StringCase{"more_buffers_than_strings", strpkt(std::string("one\0", 4)), {8, 8, 8}, 3, {"one", "", ""}},
        // A string cut to its buffer: the next buffer still gets the next string.
        StringCase{"cut", strpkt(std::string("abcdef\0xy\0", 10)), {4, 10}, 2, {"abc", "xy"}},
        StringCase{"exact_fit", strpkt(std::string("abc\0de\0", 7)), {4, 3}, 2, {"abc", "de"}},
        StringCase{"size_one_and_zero", strpkt(std::string("abc\0de\0fg\0", 10)), {1, 0, 8}, 3, {"", "#", "fg"}},
        // Without the padding the payload ends inside the second buffer's string.
        StringCase{"no_padding", B(std::string("ab\0cd", 5)), {8, 8, 8}, 2, {"ab", "cd"}},
        StringCase{"empty_payload_strings", strpkt(""), {4, 4}, 2, {"", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StringPacket, PaddingGivesTenEmptyStringsBeyondThePacket) {
  // The 10 zero bytes give 10 empty strings after the last real one; the 11th
  // buffer finds the payload ended and is the last one counted.
  Wire w;
  Bytes payload = strpkt(std::string("a\0", 2));
  w.feed(cat({hdr(100, 0, 0, static_cast<int>(payload.size())), payload}));
  char b[13][4];
  std::uint16_t code = 0, param = 0;
  int r = rrdargs(w.conn, &code, &param, b[0], 4, b[1], 4, b[2], 4, b[3], 4, b[4], 4, b[5], 4, b[6], 4, b[7], 4, b[8],
                  4, b[9], 4, b[10], 4, b[11], 4, b[12], 4, nullptr);
  EXPECT_EQ(r, 12);
  EXPECT_STREQ(b[0], "a");
  EXPECT_STREQ(b[11], "");
}

TEST(StringPacket, KeptPayloadServesRrdnxtargAndRrdbufarg) {
  Wire w;
  Bytes payload = cat({B(std::string("one\0two\0", 8)), B("RAW!"), B(std::string("three\0", 6))});
  w.feed(cat({hdr(100, 0, 0, static_cast<int>(payload.size())), payload, hdr(100, 0, 0, 0)}));
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdargs(w.conn, &code, &param, nullptr), 0);  // nothing filled, all kept
  char s1[8], s2[8], raw[8] = {};
  EXPECT_EQ(rrdnxtarg(w.conn, s1, 8, nullptr), 1);
  EXPECT_STREQ(s1, "one");
  EXPECT_EQ(rrdnxtarg(w.conn, s2, 8, nullptr), 1);
  EXPECT_STREQ(s2, "two");
  int len = 4;
  EXPECT_EQ(rrdbufarg(w.conn, raw, &len), 1);
  EXPECT_EQ(std::string(raw, 4), "RAW!");
  EXPECT_EQ(rrdnxtarg(w.conn, s1, 8, nullptr), 1);
  EXPECT_STREQ(s1, "three");
  len = 8;
  EXPECT_EQ(rrdbufarg(w.conn, raw, &len), 2);  // nothing left
  EXPECT_EQ(len, 0);
  EXPECT_EQ(rrdnxtarg(w.conn, s1, 8, nullptr), -1);
  len = 0;
  EXPECT_EQ(rrdbufarg(w.conn, raw, &len), -1);
  // A packet without payload keeps nothing.
  EXPECT_EQ(rrdargs(w.conn, &code, &param, s1, 8, nullptr), 0);
  EXPECT_EQ(w.conn->argbuf, nullptr);
  EXPECT_EQ(rrdnxtarg(w.conn, s1, 8, nullptr), -1);
}

TEST(StringPacket, RrdbufargPartialCopy) {
  Wire w;
  Bytes payload = B("abcdef");
  w.feed(cat({hdr(100, 0, 0, 6), payload}));
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdargs(w.conn, &code, &param, nullptr), 0);
  char raw[16] = {};
  int len = 4;
  EXPECT_EQ(rrdbufarg(w.conn, raw, &len), 1);
  len = 10;
  EXPECT_EQ(rrdbufarg(w.conn, raw + 4, &len), 2);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(std::string(raw), "abcdef");
}

TEST(StringPacket, WrittenAndReadBack) {
  Wire w;
  EXPECT_EQ(rwrargs(w.conn, 97, 4, "user", "hash", "", "EN", nullptr), -1);
  w.feed(w.sent());
  char a[8], b[8], c[8], d[8];
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdargs(w.conn, &code, &param, a, 8, b, 8, c, 8, d, 8, nullptr), 4);
  EXPECT_EQ(code, 97);
  EXPECT_EQ(param, 4);
  EXPECT_STREQ(a, "user");
  EXPECT_STREQ(b, "hash");
  EXPECT_STREQ(c, "");
  EXPECT_STREQ(d, "EN");
}

// ---- Numbering test and read stack ----

TEST(PacketRead, NumberingTestDecidesOnTheNextHeader) {
  Wire w;
  w.feed(cat({hdr(100, 0, 9, 0), hdr(100, 0, 0, 0)}));
  std::uint16_t code = 0, param = 0;
  can_test_new_options();
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  EXPECT_TRUE(w.conn->options & NLP_OPT_RECOVERY);
  EXPECT_EQ(w.conn->nxtpktnum, 1);
  // Disarmed: the next header, numbered 0, changes nothing.
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  EXPECT_TRUE(w.conn->options & NLP_OPT_RECOVERY);

  w.feed(hdr(100, 0, 0, 0));
  can_test_new_options();
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), -1);
  EXPECT_FALSE(w.conn->options & NLP_OPT_RECOVERY);
  EXPECT_EQ(w.conn->nxtpktnum, 0);
}

// Appends a packet received again to the connection's read stack.
void push_read(pconn *c, int code, int param, int num, const std::string &payload) {
  auto *r = static_cast<read_pkt *>(oku_malloc(sizeof(read_pkt)));
  *r = read_pkt{};
  r->len = static_cast<std::int32_t>(payload.size());
  r->w1 = static_cast<std::uint32_t>(code) << 16 | static_cast<std::uint32_t>(param);
  r->w2 = static_cast<std::uint32_t>(num) << 16 | static_cast<std::uint32_t>(payload.size());
  if (!payload.empty()) {
    r->data = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(payload.size())));
    std::memcpy(r->data, payload.data(), payload.size());
  }
  read_pkt **tail = &c->read_stack;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
}

TEST(PacketRead, ReadStackIsServedBeforeTheSocket) {
  Wire w;
  w.conn->options |= NLP_OPT_RECOVERY;
  push_read(w.conn, 104, 3, 41, "0123456789");
  push_read(w.conn, 67, 1, 42, "");
  w.feed(hdr(66, 2, 43, 0));
  std::uint16_t code = 0, param = 0;
  int len = 0;
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  EXPECT_EQ(code, 104);
  EXPECT_EQ(param, 3);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(w.conn->lastpktnum, 41);
  // The payload continues where a reader stopped; a request beyond it gets what is left.
  char buf[16] = {};
  int n = 4;
  EXPECT_EQ(rrdbuf(w.conn, buf, &n), 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(w.conn->need_rcv_more, -1);
  n = 10;
  EXPECT_EQ(rrdbuf(w.conn, buf + 4, &n), 1);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(std::string(buf), "0123456789");
  EXPECT_EQ(w.conn->need_rcv_more, 0);
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  EXPECT_EQ(code, 67);
  EXPECT_EQ(w.conn->read_stack, nullptr);  // a control packet leaves at its header
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, &len), -1);
  EXPECT_EQ(code, 66);
  EXPECT_EQ(w.conn->lastpktnum, 43);
}

TEST(PacketRead, ReadStackRefusesAShortHeaderRoom) {
  Wire w;
  w.conn->options |= NLP_OPT_RECOVERY;
  push_read(w.conn, 67, 1, 42, "");
  unsigned char h[8];
  int len = 7;
  EXPECT_EQ(read_from_stack(w.conn, h, &len, 1), -1);
  len = 8;
  EXPECT_EQ(read_from_stack(w.conn, h, &len, 1), 1);
  EXPECT_EQ(Bytes(h, h + 8), B({0x00, 0x43, 0x00, 0x01, 0x00, 0x2A, 0x00, 0x00}));
  EXPECT_EQ(read_from_stack(w.conn, h, &len, 1), -1);  // empty now
}

// ---- Others ----

TEST(PacketMisc, WouldBlockIsOneCode) {
  for (int e : {EAGAIN, EWOULDBLOCK}) {
    errno = e;
    EXPECT_EQ(get_errno(), 35);
  }
  errno = EINTR;
  EXPECT_EQ(get_errno(), EINTR);
}

TEST(PacketMisc, SocketBufferSizes) {
  // Linux reports twice the size asked for (its bookkeeping share).
  auto sizes = [](int fd) {
    int r = 0, s = 0;
    socklen_t l = sizeof r;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &r, &l);
    l = sizeof s;
    getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &s, &l);
    return std::pair<int, int>(r, s);
  };
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  setconnbufs(fd);
  EXPECT_EQ(sizes(fd), std::make_pair(2 * 65552, 2 * 65552));
  {
    testsupport::PrivateEnv env({"NLP_RCVBUFSIZE=32768", "NLP_SNDBUFSIZE=0"});
    setconnbufs(fd);
    EXPECT_EQ(sizes(fd), std::make_pair(2 * 32768, 2 * 65552));
  }
  close(fd);
}

}  // namespace

// ---- Trace and log of a session request ----

TEST(PacketTrace, SessionPasswordHashIsNeitherTracedNorLogged) {
  testsupport::ProductTree tree;
  testsupport::PrivateEnv env({"NLP_PKT_DEBUG=1", "OKUTLOGLEVEL=60"});
  ASSERT_EQ(set_dirvusk(), -1);
  myhome = strdup(tree.home().c_str());
  nomapplic = strdup("app");
  ASSERT_EQ(log_init(0, "tool", "OKUT", "app", 0), 0);
  ASSERT_EQ(init_pkt_trace("app"), -1);
  {
    Wire w;
    EXPECT_EQ(rwrargs(w.conn, 97, 4, "alice", "s3cretHash", "12", nullptr), -1);
    w.feed(w.sent());
    char a[16], b[16], c[16];
    std::uint16_t code = 0, param = 0;
    EXPECT_EQ(rrdargs(w.conn, &code, &param, a, 16, b, 16, c, 16, nullptr), 3);
    EXPECT_STREQ(b, "s3cretHash");  // the caller still gets it
  }
  std::fflush(pkt_trace_fp);
  logclose();
  std::string trace = tree.read("log/app.pkt");
  std::string logdir = geteuid() == 0 ? tree.root() + "/log" : tree.home() + "/.app/log";
  std::string log = testsupport::read_file(logdir + "/app.lg1");
  EXPECT_EQ(trace,
            "Got parameter 1: alice\n"
            "Got parameter 2: ********\n"
            "Got parameter 3: 12\n"
            "Sending pkt 0 with code NR_SESSION, parameter (0x04:), length 30\n"
            "Receiving pkt 0 with code NR_SESSION, parameter (0x04:), length 30\n"
            "Got parameter 1: alice\n"
            "Got parameter 2: ********\n"
            "Got parameter 3: 12\n");
  EXPECT_NE(log.find("Got parameter 1: alice"), std::string::npos);  // the log is on at 60
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

// ---- End to end: two processes over 127.0.0.1 ----

namespace e2e {

constexpr int kStrings = 10000;
constexpr int kPayload = 1 << 20;
constexpr int kChunk = 65535;

unsigned char pattern(int i) { return static_cast<unsigned char>((i * 131) ^ (i >> 9)); }

// FNV-1a, to compare what arrived with what was sent.
std::uint32_t fnv(std::uint32_t h, const unsigned char *p, int n) {
  for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

int count_lines(const std::string &text, const std::string &prefix) {
  int n = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (text.compare(pos, prefix.size(), prefix) == 0) ++n;
    pos = end + 1;
  }
  return n;
}

// The connecting side: echoes every string packet with its strings swapped, reads
// the large payload, answers with its checksum and size, and waits for NR_CLOSE.
// Returns the exit status: 0 when every step went as expected.
int peer_main(int port) {
  alarm(60);  // a lost peer must not outlive the test
  if (init_pkt_trace("e2epeer") != -1) return 2;
  int s = nlptest::connect_to(port);
  if (s < 0) return 3;
  pconn *c = alloc_pconn();
  c->sockfd = s;
  for (int i = 0; i < kStrings; ++i) {
    char x[64], y[64];
    std::uint16_t code = 0, param = 0;
    if (rrdargs(c, &code, &param, x, 64, y, 64, nullptr) != 2 || code != 100) return 4;
    if (rwrargs(c, 101, param, y, x, nullptr) != -1) return 5;
  }
  std::vector<unsigned char> buf(kChunk);
  std::uint32_t h = 2166136261u;
  int total = 0;
  while (total < kPayload) {
    std::uint16_t code = 0, param = 0;
    int len = kChunk, got = 0;
    if (rread(c, &code, &param, buf.data(), &len, &got) != 1 || code != 102 || got != len) return 6;
    h = fnv(h, buf.data(), got);
    total += got;
  }
  std::string sum = std::to_string(h), size = std::to_string(total);
  if (rwrargs(c, 103, 0, sum.c_str(), size.c_str(), nullptr) != -1) return 7;
  std::uint16_t code = 0, param = 0;
  if (rrdhdr(c, &code, &param, nullptr) != -2) return 8;
  free_pconn(c);
  std::fflush(pkt_trace_fp);
  return 0;
}

}  // namespace e2e

TEST(PacketEndToEnd, StringsAndAMegabyteOverLoopbackWithTrace) {
  using namespace e2e;
  testsupport::ProductTree tree;
  testsupport::PrivateEnv env({"NLP_PKT_DEBUG=1"});
  ASSERT_EQ(set_dirvusk(), -1);

  int port = 0;
  int ls = nlptest::listener(1, &port);
  ASSERT_GE(ls, 0);

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ls);
    _exit(peer_main(port));
  }
  ASSERT_EQ(init_pkt_trace("e2emain"), -1);
  int s = accept(ls, nullptr, nullptr);
  close(ls);
  ASSERT_GE(s, 0);
  pconn *c = connline(s);
  ASSERT_NE(c, nullptr);

  bool ok = true;
  for (int i = 0; i < kStrings && ok; ++i) {
    std::string m = "msg " + std::to_string(i), p = "payload " + std::to_string(i * 7);
    char x[64] = {}, y[64] = {};
    std::uint16_t code = 0, param = 0;
    ok = rwrargs(c, 100, static_cast<std::uint16_t>(i), m.c_str(), p.c_str(), nullptr) == -1 &&
         rrdargs(c, &code, &param, x, 64, y, 64, nullptr) == 2 && code == 101 && param == i && x == p && y == m;
  }
  EXPECT_TRUE(ok);

  std::uint32_t h = 2166136261u;
  for (int off = 0; off < kPayload && ok; off += kChunk) {
    int n = std::min(kChunk, kPayload - off);
    auto *block = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(8 + n)));
    for (int i = 0; i < n; ++i) block[8 + i] = pattern(off + i);
    h = fnv(h, block + 8, n);
    int len = n;
    std::uint16_t err = 0;
    ok = rwrite1(c, 102, 0, block, &len, block, xmfree, &err) == 1 && err == 0;
  }
  EXPECT_TRUE(ok);
  char sum[32] = {}, size[32] = {};
  std::uint16_t code = 0, param = 0;
  EXPECT_EQ(rrdargs(c, &code, &param, sum, 32, size, 32, nullptr), 2);
  EXPECT_EQ(code, 103);
  EXPECT_EQ(std::string(sum), std::to_string(h));
  EXPECT_EQ(std::string(size), std::to_string(kPayload));
  EXPECT_EQ(closeconn(c), -1);

  int status = -1;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(100000);
  }
  if (!WIFEXITED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "peer status " << status;

  std::fflush(pkt_trace_fp);
  std::string mine = tree.read("log/e2emain.pkt");
  std::string theirs = tree.read("log/e2epeer.pkt");
  auto head = [](const std::string &text, const std::string &expected) { return text.substr(0, expected.size()); };
  const std::string mine_head =
            "Got parameter 1: msg 0\n"
            "Got parameter 2: payload 0\n"
            "Sending pkt 0 with code NR_ASCIIZ, parameter (0x00:), length 26\n"
            "Receiving pkt 0 with code NR_DSP_MESSAGE, parameter (0x00:), length 26\n"
            "Got parameter 1: payload 0\n"
            "Got parameter 2: msg 0\n";
  EXPECT_EQ(head(mine, mine_head), mine_head);
  EXPECT_EQ(count_lines(mine, "Sending pkt 0 with code NR_ASCIIZ, parameter"), kStrings);
  EXPECT_EQ(count_lines(mine, "Sending pkt 0 with code NR_ELEM, parameter (0x00:), length 65535"), 16);
  EXPECT_EQ(count_lines(mine, "Sending pkt 0 with code NR_ELEM, parameter (0x00:), length 16\n"), 1);
  EXPECT_EQ(count_lines(mine, "Receiving pkt "), kStrings + 1);
  const std::string last = "Sending pkt 0 with code NR_CLOSE, parameter (0x00:), length 0\n";
  EXPECT_EQ(mine.substr(mine.size() - std::min(mine.size(), last.size())), last);
  EXPECT_NE(mine.find("Sending pkt 0 with code NR_ASCIIZ, parameter (0x270f:), length 33\n"), std::string::npos);

  const std::string theirs_head =
            "Receiving pkt 0 with code NR_ASCIIZ, parameter (0x00:), length 26\n"
            "Got parameter 1: msg 0\n"
            "Got parameter 2: payload 0\n"
            "Got parameter 1: payload 0\n"
            "Got parameter 2: msg 0\n"
            "Sending pkt 0 with code NR_DSP_MESSAGE, parameter (0x00:), length 26\n";
  EXPECT_EQ(head(theirs, theirs_head), theirs_head);
  EXPECT_EQ(count_lines(theirs, "Receiving pkt 0 with code NR_ELEM, "), 17);
  EXPECT_EQ(count_lines(theirs, "Sending pkt "), kStrings + 1);
  EXPECT_EQ(count_lines(theirs, "Got parameter "), 4 * kStrings + 2);
}

TEST(PacketMisc, SocketReadOutcomes) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);  // not a socket: read the plain way
  ASSERT_EQ(write(p[1], "abcdef", 6), 6);
  char buf[8];
  int len = 4;
  EXPECT_EQ(nlp_sock_read(p[0], buf, &len), NLP_RD_DONE);
  EXPECT_EQ(len, 4);
  close(p[1]);
  len = 4;
  EXPECT_EQ(nlp_sock_read(p[0], buf, &len), NLP_RD_CLOSED);
  EXPECT_EQ(len, 2);
  close(p[0]);
  len = 4;
  EXPECT_EQ(nlp_sock_read(p[0], buf, &len), NLP_RD_ERROR);  // closed descriptor
  EXPECT_EQ(errno, EBADF);
  exitsig = 1;
  len = 4;
  EXPECT_EQ(nlp_sock_read(p[0], buf, &len), NLP_RD_EXIT);
  exitsig = 0;
}

namespace {

// Feeds bytes to the peer of a connection with a read bound.
using nlptest::string_pkt;

void put(int fd, const Bytes &b) { ASSERT_EQ(send(fd, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size())); }

TEST(PacketDeadline, PacketWithinTheBoundIsReadAndAShortOneTimesOut) {
  Wire w;
  w.conn->read_bound = 1;
  put(w.peer(), string_pkt(67, 0, {"ab"}));
  std::uint16_t code = 0, param = 0;
  char a[8] = "";
  EXPECT_EQ(rrdargs(w.conn, &code, &param, a, 8, nullptr), 1);
  EXPECT_STREQ(a, "ab");

  // Five bytes of a header, then nothing: the read ends after about the bound with
  // "Connection timed out", and no recovery is tried.
  put(w.peer(), B({0x00, 0x43, 0x00, 0x00, 0x00}));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(rrdhdr(w.conn, &code, &param, nullptr), 0);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(param, 33);
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 5.0);

  // A payload announced whole and sent in part times out the same way.
  Wire v;
  v.conn->read_bound = 1;
  put(v.peer(), cat({hdr(67, 0, 0, 100), zeros(20)}));
  EXPECT_EQ(rrdargs(v.conn, &code, &param, a, 8, nullptr), -1);
}

// The clock of deadlines is read in whole milliseconds: a deadline taken at any
// moment still lies a whole bound after it, so that a bound never ends early.
TEST(PacketDeadline, DeadlineIsNeverShortOfTheBound) {
  for (int i = 0; i < 50; ++i) {
    const auto t = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(nlp_deadline_ms(1))};
    EXPECT_GE(deadline - t, std::chrono::seconds(1));
    EXPECT_LT(deadline - t, std::chrono::seconds(2));  // a slow machine may pause between the two reads
    std::this_thread::sleep_for(std::chrono::microseconds(137));
  }
}

// A held deadline spans several packets: each sent in time for a bound of its own,
// together they miss it.
TEST(PacketDeadline, HeldDeadlineSpansPackets) {
  Wire w;
  w.conn->read_bound = 1;
  nlp_hold_deadline(w.conn, 1);
  std::uint16_t code = 0, param = 0;
  int got = 0;
  std::thread peer([&] {
    for (int i = 0; i < 4; ++i) {
      if (send(w.peer(), "\0\x43\0\0\0\0\0\0", 8, MSG_NOSIGNAL) != 8) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
  });
  while (rrdhdr(w.conn, &code, &param, nullptr) == -1) ++got;
  peer.join();
  nlp_hold_deadline(w.conn, 0);
  EXPECT_GE(got, 1);
  EXPECT_LT(got, 4);
  EXPECT_EQ(param, 33);
  EXPECT_EQ(w.conn->read_deadline, 0);
}

// Without a bound the reader waits as it always did (a record made with the process
// default 0).
TEST(PacketDeadline, NoBoundByDefault) {
  Wire w;
  EXPECT_EQ(w.conn->read_bound, 0);
  nlp_hold_deadline(w.conn, 1);
  EXPECT_EQ(w.conn->read_deadline, 0);
}

}  // namespace

namespace {

// A peer that never reads cannot hold a writer with a read bound: the packets that
// no longer fit in the socket's buffers fail after about the bound.
TEST(PacketDeadline, PeerThatDoesNotReadDropsTheWriter) {
  Wire w;
  w.conn->read_bound = 1;
  std::vector<char> payload(65535, 'x');
  auto t0 = std::chrono::steady_clock::now();
  int sent = 0;
  for (; sent < 200; ++sent) {
    int len = static_cast<int>(payload.size());
    std::uint16_t err = 0;
    if (rwrite(w.conn, 67, 0, payload.data(), &len, nullptr, nullptr, &err) != 1) break;
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(sent, 200);
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 5.0);
}

}  // namespace
