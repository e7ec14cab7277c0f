// Binary values of several chunks over a session with connection recovery, through
// the seeded relay that cuts the connection inside payloads and between packets:
// every value arrives whole and byte-identical, whether the layer releases it after
// the send (bin_free) or the caller keeps it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/tests/acx_testutil.h"
#include "nlp/tests/relay_testutil.h"
#include "runtime/memory.h"

namespace {
using namespace nlptest;

constexpr int kValues = 16; // per side, taking turns

// Size and bytes of value `index` of a side, known to both from the seed.
int value_size(std::uint64_t seed, int side, int index) {
  std::mt19937_64 rng(seed * 31 + static_cast<std::uint64_t>(side * 100 + index));
  return 65536 + static_cast<int>(rng() % 150000);  // two to four chunks
}
std::string value_bytes(std::uint64_t seed, int side, int index) {
  std::string s(static_cast<size_t>(value_size(seed, side, index)), '\0');
  std::mt19937 rng(static_cast<unsigned>(seed) ^ static_cast<unsigned>(side << 20 | index));
  for (auto &c : s) c = static_cast<char>(rng());
  return s;
}

// Every even value goes with bin_free (a pool block the layer releases), every odd
// one from a block the caller keeps.
bool send_value(pacx *acx, std::uint64_t seed, int side, int index, std::string *why) {
  const std::string v = value_bytes(seed, side, index);
  const bool layer_frees = index % 2 == 0;
  void *block = layer_frees ? oku_malloc(static_cast<unsigned>(v.size())) : const_cast<char *>(v.data());
  if (layer_frees) std::memcpy(block, v.data(), v.size());
  acx_set_bin_free(acx, layer_frees ? xmfree : nullptr);
  void *values[1] = {block};
  int types[1] = {-static_cast<int>(v.size())};
  if (acx_snd(acx, 1, values, types, 0, 1) == -1) return true;
  *why = "send of value " + std::to_string(index) + " failed: " + acx_errmsg(acx_errno, nlp_errno);
  return false;
}

bool receive_value(pacx *acx, std::uint64_t seed, int side, int index, std::string *why) {
  int argc = 0, last = 0;
  void **values = nullptr;
  int *types = nullptr;
  if (acx_rcv(acx, &argc, &values, &types, &last, 1) != -1) {
    *why = "receive of value " + std::to_string(index) + " failed: " + acx_errmsg(acx_errno, nlp_errno);
    return false;
  }
  const std::string want = value_bytes(seed, side, index);
  bool ok = argc == 1 && types[0] == -static_cast<int>(want.size()) &&
            std::memcmp(values[0], want.data(), want.size()) == 0;
  if (!ok) *why = "value " + std::to_string(index) + " differs";
  dts_free(argc, values, types, -1);
  return ok;
}

Outcome run_side(pconn *c, std::uint64_t seed, int side) {
  Outcome o;
  pacx *acx = acxtest::open_session(c);
  bool failed = false;
  for (int i = 0; i < kValues && !failed; ++i) {
    if (side == kSideA) {
      failed = !send_value(acx, seed, side, i, &o.why) || !receive_value(acx, seed, kSideB, i, &o.why);
    } else {
      failed = !receive_value(acx, seed, kSideA, i, &o.why) || !send_value(acx, seed, side, i, &o.why);
    }
    if (!failed) {
      ++o.sent;
      ++o.received;
    }
  }
  acx->pconn = nullptr;  // the connection ends below, with the scenario's close
  acx_close(acx);
  finish_side(c, side, failed, &o);
  return o;
}

void binary_values_arrive(std::uint64_t seed, bool fixed) {
  std::printf("relay seed: %llu (OKU_RELAY_SEED=%llu reruns it)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  Scenario sc;
  sc.run = [seed](pconn *c, int side) { return run_side(c, seed, side); };
  sc.relay.seed = seed;
  sc.relay.p_reset = 0.08;
  sc.relay.max_resets = 8;
  sc.env = {"NLP_RETRY_SIZE=2097152"};
  Result r = run_scenario(sc);
  std::printf("%s\n", describe(r).c_str());
  SCOPED_TRACE("seed " + std::to_string(seed));
  EXPECT_TRUE(r.side[kSideA].ok) << "A: " << r.side[kSideA].why << "\n" << r.logs;
  EXPECT_TRUE(r.side[kSideB].ok) << "B: " << r.side[kSideB].why << "\n" << r.logs;
  EXPECT_EQ(r.side[kSideA].received, kValues);
  EXPECT_EQ(r.side[kSideB].received, kValues);
  ASSERT_TRUE(r.relay_ok);
  const int resets = r.relay.resets[0] + r.relay.resets[1] + r.relay.resets[2];
  EXPECT_GT(resets, 0) << "the seed made no reset: pick another";
  if (fixed) {
    EXPECT_GT(r.relay.resets[2], 0) << "no cut inside a payload: pick another seed";
  }
  EXPECT_TRUE(r.all_reaped);
}

// Seeds kept because they once exposed a fault stay here as fixed cases.
TEST(BinaryRelay, ValuesOfSeveralChunksArriveWholeSeed3) { binary_values_arrive(seed_from_env(3), true); }
TEST(BinaryRelay, ValuesOfSeveralChunksArriveFreshSeed) {
  binary_values_arrive(seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid())), false);
}

}  // namespace
