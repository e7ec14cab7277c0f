// The archive stream over sessions with connection recovery, through the seeded
// relay that cuts the connection inside binary payloads and between packets, in
// both directions: the reader restores the tree the writer walked, equal to its
// source in contents, link targets, modes and file times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "acx/argvec.h"
#include "acx/tests/acx_testutil.h"
#include "nlp/tests/relay_testutil.h"
#include "sysdbsvc/tests/okuar_testutil.h"

namespace {
using namespace okuartest;
using nlptest::kSideA;
using nlptest::kSideB;
using nlptest::Outcome;

// The writer's side: the tree as one vector per record, then an empty vector with
// the last flag, which ends the stream.
bool write_tree(pacx *acx, const std::string &src, std::string *why) {
  struct stat st;
  if (lstat(src.c_str(), &st) != 0) return false;
  okuar_backup *w = new_okuar_backup(nullptr, acx);
  const std::string parent = src.substr(0, src.rfind('/')), name = src.substr(src.rfind('/') + 1);
  bool ok = okuar_backup_dir(w, parent.c_str(), name.c_str(), &st);
  delete_okuar_backup(w);
  ok = ok && acx_snd(acx, 0, nullptr, nullptr, -1, 1) == -1;
  if (!ok) *why = std::string("writing failed: ") + acx_errmsg(acx_errno, nlp_errno);
  return ok;
}

bool read_tree(pacx *acx, const std::string &root, std::string *why) {
  okuar_restore *r = new_okuar_restore(nullptr, acx);
  bool ok = okuar_restore_files(r, root.c_str());
  delete_okuar_restore(r);
  if (!ok) *why = std::string("restoring failed: ") + acx_errmsg(acx_errno, nlp_errno);
  return ok;
}

class OkuarRelay : public Scratch {
 protected:
  // A tree through a relay that cuts connections as the seed draws; returns the resets
  // it made. A fixed seed must make resets, one of them inside a payload. Each run of a
  // case has its own tree and restore directory (`run`).
  int tree_arrives(std::uint64_t seed, int writer, bool fixed, int run = 0) {
    std::printf("relay seed: %llu (OKU_RELAY_SEED=%llu reruns it)\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed));
    const std::string tag = std::to_string(run);
    make_sample_tree(p("src" + tag), 400000);
    const std::string src = p("src" + tag), root = p("restored" + tag);
    nlptest::Scenario sc;
    sc.run = [&](pconn *c, int side) {
      Outcome o;
      pacx *acx = acxtest::open_session(c);
      bool ok = side == writer ? write_tree(acx, src, &o.why) : read_tree(acx, root, &o.why);
      acx->pconn = nullptr;  // the connection ends below, with the scenario's close
      acx_close(acx);
      nlptest::finish_side(c, side, !ok, &o);
      return o;
    };
    sc.relay.seed = seed;
    sc.relay.p_reset = 0.03;
    sc.relay.max_resets = 8;
    sc.env = {"NLP_RETRY_SIZE=2097152"};
    nlptest::Result r = nlptest::run_scenario(sc);
    std::printf("%s\n", nlptest::describe(r).c_str());
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_TRUE(r.side[kSideA].ok) << "A: " << r.side[kSideA].why << "\n" << r.logs;
    EXPECT_TRUE(r.side[kSideB].ok) << "B: " << r.side[kSideB].why << "\n" << r.logs;
    EXPECT_EQ(tree_of(root + src), tree_of(src));
    EXPECT_TRUE(r.relay_ok);
    EXPECT_TRUE(r.all_reaped);
    const int resets = r.relay.resets[0] + r.relay.resets[1] + r.relay.resets[2];
    if (fixed) {
      EXPECT_GT(resets, 0) << "the seed made no reset: pick another";
      EXPECT_GT(r.relay.resets[2], 0) << "no cut inside a payload: pick another seed";
    }
    return resets;
  }
};

// Seeds kept because they once exposed a fault stay here as fixed cases.
TEST_F(OkuarRelay, OpeningSideWritesSeed5) { tree_arrives(nlptest::seed_from_env(5), kSideA, true); }
TEST_F(OkuarRelay, AcceptingSideWritesSeed6) { tree_arrives(nlptest::seed_from_env(6), kSideB, true); }
// A fresh seed can draw no reset over the whole transfer (about 3% a packet): the
// following seeds are run then, five runs at most, and one of them must cut.
TEST_F(OkuarRelay, FreshSeed) {
  auto seed = nlptest::seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid()));
  int resets = 0;
  for (int run = 0; run < 5 && resets == 0 && !HasFailure(); ++run, ++seed)
    resets = tree_arrives(seed, static_cast<int>(seed & 1), false, run);
  EXPECT_GT(resets, 0) << "five seeds in a row made no reset";
}

}  // namespace
