// "Nothing lost": two endpoints with packet numbering talk through a relay on
// 127.0.0.1 that resets the connection at seeded random points (between packets,
// inside a header, inside a payload, in either direction, on the first connection
// and on the recovery connections), stalls and fragments into 1-byte segments. Every
// packet must arrive byte-identical and once; every process and descriptor must be
// gone at the end. A retry bound below the bytes in flight must fail with the
// journal's advice and never deliver wrong bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/tests/relay_testutil.h"
#include "runtime/memory.h"

namespace {
using namespace nlptest;

// ---- What each side sends, known to both from the seed ----

enum Kind { HDR_ONLY, RWRITE, RWRITE1 };
struct PacketSpec {
  Kind kind;
  int code;
  int param;
  int len;
};
struct Transfer {
  std::uint64_t seed;
  std::vector<PacketSpec> pkts[2];
  std::vector<std::pair<int, int>> rounds;  // packets sent by A, then by B, per round
  long bytes[2] = {0, 0};
};

std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Payload bytes of packet `index` of a side.
void fill_payload(std::uint64_t seed, int side, int index, unsigned char *p, int len) {
  std::uint64_t s = mix(seed ^ (static_cast<std::uint64_t>(side) << 40) ^ static_cast<std::uint64_t>(index));
  for (int i = 0; i < len; i += 8) {
    s = mix(s);
    for (int k = 0; k < 8 && i + k < len; ++k) p[i + k] = static_cast<unsigned char>(s >> (8 * k));
  }
}

// Bursts of packets per side and round, each burst below `burst_cap` bytes; `only`
// (0 or 1) makes a one-way transfer from that side.
Transfer make_transfer(std::uint64_t seed, long bytes_per_side, long burst_cap, int only = -1, int fixed_len = -1) {
  Transfer t;
  t.seed = seed;
  std::mt19937_64 rng(seed);
  auto pick_len = [&]() -> int {
    int r = static_cast<int>(rng() % 100);
    if (r < 15) return 0;
    if (r < 45) return 1 + static_cast<int>(rng() % 64);
    if (r < 80) return 1 + static_cast<int>(rng() % 4000);
    if (r < 97) return 1 + static_cast<int>(rng() % 30000);
    return 65535;
  };
  long left[2] = {only == kSideB ? 0 : bytes_per_side, only == kSideA ? 0 : bytes_per_side};
  for (int guard = 0; (left[0] > 0 || left[1] > 0) && guard < 100000; ++guard) {
    int counts[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      long burst = 0;
      int want = 1 + static_cast<int>(rng() % 12);
      while (left[side] > 0 && counts[side] < want) {
        PacketSpec p{};
        int len = fixed_len >= 0 ? fixed_len : pick_len();
        if (burst > 0 && burst + len + 8 > burst_cap) break;
        p.len = len;
        p.kind = len == 0 ? HDR_ONLY : (rng() & 1) ? RWRITE : RWRITE1;
        do p.code = 64 + static_cast<int>(rng() % 64);
        while (p.code == kRelayFinalCode);
        p.param = static_cast<int>(t.pkts[side].size() & 0xffff);
        t.pkts[side].push_back(p);
        burst += len + 8;
        left[side] -= len + 8;
        t.bytes[side] += len + 8;
        ++counts[side];
      }
    }
    t.rounds.emplace_back(counts[0], counts[1]);
  }
  return t;
}

bool send_packet(pconn *c, const Transfer &t, int side, int index, std::string *why) {
  const PacketSpec &s = t.pkts[side][static_cast<size_t>(index)];
  std::uint16_t err = 0;
  int r = 0;
  if (s.kind == HDR_ONLY) {
    r = rwrhdr(c, s.code, s.param, 0) == -1 ? 1 : -1;
  } else {
    int room = s.len + (s.kind == RWRITE1 ? NLP_HDR_LEN : 0);
    auto *buf = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(room)));
    if (!buf) {
      *why = "no memory";
      return false;
    }
    unsigned char *data = buf + (s.kind == RWRITE1 ? NLP_HDR_LEN : 0);
    fill_payload(t.seed, side, index, data, s.len);
    int len = s.len;
    r = s.kind == RWRITE ? rwrite(c, s.code, s.param, buf, &len, buf, xmfree, &err)
                         : rwrite1(c, s.code, s.param, buf, &len, buf, xmfree, &err);
  }
  if (r != 1) {
    char b[128];
    std::snprintf(b, sizeof b, "write of packet %d failed (err %d)", index, err);
    *why = b;
    return false;
  }
  return true;
}

bool receive_packet(pconn *c, const Transfer &t, int side, int index, std::vector<unsigned char> &buf,
                    std::vector<unsigned char> &want, std::string *why) {
  const PacketSpec &s = t.pkts[side][static_cast<size_t>(index)];
  std::uint16_t code = 0, param = 0;
  int len = static_cast<int>(buf.size());
  int got = -1;
  int r = rread(c, &code, &param, buf.data(), &len, &got);
  char b[256];
  if (r != 1) {
    std::snprintf(b, sizeof b, "read of packet %d failed (%d)", index, r);
    *why = b;
    return false;
  }
  if (code != s.code || param != s.param || len != s.len || got != s.len) {
    std::snprintf(b, sizeof b, "packet %d: code %d param %d len %d got %d, expected code %d param %d len %d", index,
                  code, param, len, got, s.code, s.param, s.len);
    *why = b;
    return false;
  }
  fill_payload(t.seed, side, index, want.data(), s.len);
  if (std::memcmp(buf.data(), want.data(), static_cast<size_t>(s.len)) != 0) {
    std::snprintf(b, sizeof b, "packet %d: payload of %d bytes differs", index, s.len);
    *why = b;
    return false;
  }
  return true;
}

// Runs one side's part of the transfer to its end and closes the connection. With
// `delayed`, each burst is queued and leaves in gathered writes when the queue is
// full or the side turns to reading, so that cuts fall inside gathered writes and
// packets still wait in the queue when a write breaks.
// With pause_after, the side stops reading for pause_ms once it has received that
// many packets.
Outcome run_side(pconn *c, const Transfer &t, int side, bool delayed = false, int pause_after = -1,
                 int pause_ms = 0) {
  Outcome o;
  const int other = 1 - side;
  std::vector<unsigned char> buf(NLP_MAX_PAYLOAD), want(NLP_MAX_PAYLOAD);
  bool failed = false;
  if (delayed) {
    c->flags |= PCONN_DELAYED;
    c->wcapacity = 80 * 1024;
  }
  for (const auto &round : t.rounds) {
    int mine = side == kSideA ? round.first : round.second;
    int theirs = side == kSideA ? round.second : round.first;
    for (int k = 0; k < mine && !failed; ++k, ++o.sent)
      if (!send_packet(c, t, side, o.sent, &o.why)) failed = true;
    for (int k = 0; k < theirs && !failed; ++k, ++o.received) {
      if (o.received == pause_after) usleep(static_cast<useconds_t>(pause_ms) * 1000);
      if (!receive_packet(c, t, other, o.received, buf, want, &o.why)) failed = true;
    }
    if (failed) break;
  }
  if (delayed) {
    if (!failed && nlp_flush_writes(c) != -1) {
      failed = true;
      o.why = "queued packets not written";
    }
    c->flags &= ~PCONN_DELAYED;
  }
  finish_side(c, side, failed, &o);
  return o;
}

// ---- Nothing lost ----

// How a transfer runs: cuts inside a packet behind whole ones read ahead, gathered
// writes, the retry bound of the default settings (no NLP_RETRY_SIZE), and the
// NR_WRITEDONE of the first exchange that is cut (RelayPlan::cut_writedone).
struct How {
  bool cut_in_buffer = false;
  bool delayed = false;
  bool defaults = false;
  int cut_writedone = -1;
};

void nothing_lost(std::uint64_t seed, How how = {}) {
  const bool cut_in_buffer = how.cut_in_buffer, delayed = how.delayed;
  std::printf("relay seed: %llu (OKU_RELAY_SEED=%llu reruns it)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  Scenario sc;
  const Transfer transfer = make_transfer(seed, 3L << 20, 96 * 1024);
  sc.run = [&transfer, delayed](pconn *c, int side) { return run_side(c, transfer, side, delayed); };
  sc.relay.seed = seed;
  sc.relay.cut_in_buffer = cut_in_buffer;
  sc.relay.cut_writedone = how.cut_writedone;
  if (!how.defaults) sc.env = {"NLP_RETRY_SIZE=2097152"};
  // Numbers wrap from 65535 to 0 early in the transfer.
  sc.first_num[kSideA] = 65500;
  sc.first_num[kSideB] = 65530;
  Result r = run_scenario(sc);
  std::printf("%s\n", describe(r).c_str());
  SCOPED_TRACE("seed " + std::to_string(seed));
  EXPECT_TRUE(r.side[kSideA].ok) << "A: " << r.side[kSideA].why << "\n" << r.logs;
  EXPECT_TRUE(r.side[kSideB].ok) << "B: " << r.side[kSideB].why << "\n" << r.logs;
  EXPECT_EQ(r.side[kSideA].sent, static_cast<int>(transfer.pkts[kSideA].size()));
  EXPECT_EQ(r.side[kSideB].received, static_cast<int>(transfer.pkts[kSideA].size()));
  EXPECT_EQ(r.side[kSideB].sent, static_cast<int>(transfer.pkts[kSideB].size()));
  EXPECT_EQ(r.side[kSideA].received, static_cast<int>(transfer.pkts[kSideB].size()));
  ASSERT_TRUE(r.relay_ok);
  int resets = r.relay.resets[0] + r.relay.resets[1] + r.relay.resets[2];
  EXPECT_GT(resets, 0) << "the seed made no reset: pick another";
  if (cut_in_buffer) {
    EXPECT_GT(r.relay.buffered_cuts, 0) << "the seed made no cut behind whole packets: pick another";
  }
  if (how.cut_writedone >= 0) {
    EXPECT_GT(r.relay.writedone_cuts, 0) << "the seed made no recovery before the cut: pick another";
  }
  if (how.defaults) {
    EXPECT_FALSE(r.side[kSideA].advice || r.side[kSideB].advice) << "a packet had left the retry stack";
  }
  if (resets > 0) {
    EXPECT_GT(r.side[kSideA].recovered, 0);
    EXPECT_GT(r.side[kSideB].recovered, 0);
  }
  EXPECT_TRUE(r.fds_back[kSideA]) << "A left a descriptor open";
  EXPECT_TRUE(r.fds_back[kSideB]) << "B left a descriptor open";
  EXPECT_TRUE(r.all_reaped) << "a process did not end by itself, or ended badly";
  EXPECT_TRUE(r.parent_fds_back);
}

// Seeds kept because they once exposed a fault stay here as fixed cases.
TEST(RecoveryRelay, NothingLostSeed1) { nothing_lost(seed_from_env(1)); }
TEST(RecoveryRelay, NothingLostSeed20240611) { nothing_lost(20240611); }
TEST(RecoveryRelay, NothingLostFreshSeed) {
  nothing_lost(seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid())));
}
// Cuts inside a packet that reached the reader together with whole packets before it:
// the reader holds them read ahead when the connection breaks.
TEST(RecoveryRelay, NothingLostCutInsideReadAheadSeed7) { nothing_lost(7, {.cut_in_buffer = true}); }
TEST(RecoveryRelay, NothingLostCutInsideReadAheadSeed31337) { nothing_lost(31337, {.cut_in_buffer = true}); }
TEST(RecoveryRelay, NothingLostCutInsideReadAheadFreshSeed) {
  nothing_lost(seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid()) ^ 0xc07),
               {.cut_in_buffer = true});
}
// Both sides queue their bursts and write them gathered: cuts inside gathered writes,
// with packets still queued behind them.
TEST(RecoveryRelay, NothingLostGatheredWritesSeed5) { nothing_lost(5, {.delayed = true}); }
TEST(RecoveryRelay, NothingLostGatheredWritesCutInsideReadAheadSeed7) { nothing_lost(7, {.cut_in_buffer = true, .delayed = true}); }
// Once broke while packets were still queued and the peer had everything written
// (whether it does again depends on the timing; Recovery.ResendingWhatThePeerLacks
// covers it exactly).
TEST(RecoveryRelay, NothingLostGatheredWritesSeed1797123327) { nothing_lost(1797123327, {.delayed = true}); }
TEST(RecoveryRelay, NothingLostGatheredWritesFreshSeed) {
  nothing_lost(seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid()) ^ 0x9a7),
               {.delayed = true});
}

// At the default settings: the retry bound must cover what can be in flight, also
// when a cut falls inside a recovery's own exchange, and inside the NR_WRITEDONE that
// ends it (the accepting side has then ended its exchange and goes on, while the
// opening side tries again), or the one that ends the opening side's resending.
TEST(RecoveryRelay, NothingLostAtDefaultSettingsSeed1) { nothing_lost(1, {.defaults = true}); }
TEST(RecoveryRelay, NothingLostAtDefaultSettingsCutInsideReadAheadSeed7) {
  nothing_lost(7, {.cut_in_buffer = true, .defaults = true});
}
TEST(RecoveryRelay, NothingLostAtDefaultSettingsGatheredWritesSeed5) {
  nothing_lost(5, {.delayed = true, .defaults = true});
}
TEST(RecoveryRelay, NothingLostAtDefaultSettingsCutInsideTheLastWritedoneSeed1) {
  nothing_lost(1, {.defaults = true, .cut_writedone = kSideB});
}
TEST(RecoveryRelay, NothingLostAtDefaultSettingsCutInsideTheOpeningSidesWritedoneSeed1) {
  nothing_lost(1, {.defaults = true, .cut_writedone = kSideA});
}
TEST(RecoveryRelay, NothingLostAtDefaultSettingsFreshSeed) {
  const std::uint64_t seed =
      seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid()) ^ 0xdef);
  nothing_lost(seed, {.cut_in_buffer = (seed & 2) != 0, .delayed = (seed & 4) != 0, .defaults = true,
                      .cut_writedone = static_cast<int>(seed % 3) - 1});
}

// A reader that stops reading while the other side writes on: every buffer between
// them fills (the writer's send buffer, the reader's receive buffer and read-ahead,
// the packet it is inside), and then the connection is cut. The default bound must
// hold all of it; the relay adds next to nothing of its own, as a routed path.
void slow_reader_cut(int sender) {
  Scenario sc;
  const int receiver = 1 - sender;
  // Packets of the largest size: the reader stops inside one, with more read ahead.
  const Transfer transfer = make_transfer(41, 3L << 20, 96 * 1024, sender, NLP_MAX_PAYLOAD);
  sc.run = [&transfer, receiver](pconn *c, int side) {
    return run_side(c, transfer, side, false, side == receiver ? 40 : -1, 2500);
  };
  sc.relay.seed = 41;
  sc.relay.p_reset = 0;
  sc.relay.p_stall = 0;
  sc.relay.p_frag = 0;
  sc.relay.hold_bytes = 4096;
  sc.relay.cut_when_blocked_ms = 1000;
  Result r = run_scenario(sc);
  std::printf("%s\n", describe(r).c_str());
  EXPECT_TRUE(r.side[sender].ok) << "sender: " << r.side[sender].why << "\n" << r.logs;
  EXPECT_TRUE(r.side[receiver].ok) << "receiver: " << r.side[receiver].why << "\n" << r.logs;
  EXPECT_FALSE(r.side[kSideA].advice || r.side[kSideB].advice) << "a packet had left the retry stack";
  EXPECT_EQ(r.side[receiver].received, static_cast<int>(transfer.pkts[sender].size()));
  ASSERT_TRUE(r.relay_ok);
  EXPECT_EQ(r.relay.blocked_cuts, 1);
  EXPECT_GT(r.side[kSideA].recovered, 0);
  EXPECT_TRUE(r.all_reaped);
  EXPECT_TRUE(r.parent_fds_back);
}

TEST(RecoveryRelay, AtDefaultSettingsACutWhileTheAcceptingSideDoesNotReadLosesNothing) { slow_reader_cut(kSideA); }
TEST(RecoveryRelay, AtDefaultSettingsACutWhileTheOpeningSideDoesNotReadLosesNothing) { slow_reader_cut(kSideB); }

// ---- A retry bound below the bytes in flight ----

void bound_too_small(int sender) {
  Scenario sc;
  const int receiver = 1 - sender;
  const Transfer transfer = make_transfer(77, 2L << 20, 96 * 1024, sender);
  sc.run = [&transfer](pconn *c, int side) { return run_side(c, transfer, side); };
  sc.relay.script_at = 256 * 1024;
  sc.relay.script_dir = sender;  // the relay's direction 0 runs from A to B
  sc.relay.stall_ms = 1500;
  sc.env = {"NLP_RETRY_SIZE=16384"};
  sc.timeout_s = 3;
  Result r = run_scenario(sc);
  std::printf("%s\n", describe(r).c_str());
  const Outcome &s = r.side[sender];
  const Outcome &d = r.side[receiver];
  EXPECT_FALSE(s.ok);
  EXPECT_TRUE(s.advice) << "no \"Please increase the NLP_RETRY_SIZE\" journal line\n" << r.logs;
  EXPECT_NE(r.logs.find("Please increase the NLP_RETRY_SIZE from 16384 to 32768"), std::string::npos) << r.logs;
  // What arrived before the failure is right; nothing wrong was delivered.
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.why.find("differs"), std::string::npos) << d.why;
  EXPECT_EQ(d.why.find("expected code"), std::string::npos) << d.why;
  EXPECT_GT(d.received, 0);
  EXPECT_LT(d.received, static_cast<int>(transfer.pkts[sender].size()));
  EXPECT_EQ(r.relay.resets[0], 1);
  EXPECT_TRUE(r.fds_back[kSideA]);
  EXPECT_TRUE(r.fds_back[kSideB]);
  EXPECT_TRUE(r.all_reaped);
  EXPECT_TRUE(r.parent_fds_back);
}

TEST(RecoveryRelay, RetryBoundTooSmallOpeningSideFailsWithAdvice) { bound_too_small(kSideA); }
TEST(RecoveryRelay, RetryBoundTooSmallAcceptingSideFailsWithAdvice) { bound_too_small(kSideB); }

}  // namespace
