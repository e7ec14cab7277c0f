// okuc against the stand-in backup server under a real daemon, through a relay on
// 127.0.0.1 that cuts the connection with resets at seeded points (both directions,
// inside headers and payloads, on the recovery connections too), at the default
// settings: a list of 5,000 tapes and their deletion print, answer and ask exactly
// what an uncut run does.
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cmdline/tests/okuc_fixture.h"
#include "nlp/tests/relay_testutil.h"

namespace {

constexpr int kTapes = 5000;

struct RelayedRun {
  daemontest::Outcome okuc;
  std::vector<std::string> requests;
  nlptest::RelayStats relay;
  bool relay_ok = false;
};

class OkucThroughCuts : public okuctest::Okuc {
 protected:
  void SetUp() override {
    Okuc::SetUp();
    if (HasFatalFailure()) return;
    std::string pools = okuctest::items({{{"PLID", "2a"}, {"NAME", "daily"}}});
    std::vector<okuctest::Item> tapes;
    for (int i = 0; i < kTapes; ++i) {
      char id[16], name[16];
      std::snprintf(id, sizeof id, "%x", i + 1);
      std::snprintf(name, sizeof name, "T%05d", i);
      tapes.push_back({{"TPID", id}, {"NAME", name}, {"PLID", "2a"}, {"USED", std::to_string(i % 97)}});
    }
    inventory_ = {{"pools", pools}, {"tapes", okuctest::items(tapes)}};
  }

  // okuc with the words (after "-pref" and a file naming the relay's port) through
  // a relay with the plan, on a freshly seeded inventory.
  RelayedRun through_relay(const std::vector<std::string> &words, nlptest::RelayPlan plan) {
    RelayedRun run;
    for (const auto &[file, text] : inventory_) seed(file, text);
    seed("requests.log", "");
    plan.learn_recovery_port = true;
    plan.hold_bytes = hold_bytes_;
    int ports[2], ctl[2], stats[2];
    if (pipe(ports) || pipe(ctl) || pipe(stats)) return run;
    std::fflush(nullptr);
    pid_t relay_pid = fork();
    if (relay_pid == 0) {
      close(ports[0]);
      close(ctl[1]);
      close(stats[0]);
      nlptest::Relay relay(plan, port, 0);
      int mp = 0, rp = 0;
      if (!relay.listen_both(&mp, &rp)) _exit(40);
      int p[2] = {mp, rp};
      if (write(ports[1], p, sizeof p) != sizeof p) _exit(41);
      close(ports[1]);
      int rc = relay.run(ctl[0], 180);
      const nlptest::RelayStats &st = relay.stats();
      if (write(stats[1], &st, sizeof st) != sizeof st) _exit(42);
      _exit(rc);
    }
    close(ports[1]);
    close(ctl[0]);
    close(stats[1]);
    int p[2] = {0, 0};
    const bool have_ports = read(ports[0], p, sizeof p) == sizeof p;
    close(ports[0]);
    if (have_ports) {
      const std::string pref = pref_file("relay.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                                            std::to_string(p[0]) + "\"\n");
      std::vector<std::string> all = {"-pref", pref};
      all.insert(all.end(), words.begin(), words.end());
      // Thousands of requests with ASan on a busy machine: the bound only stands for
      // a hang, within the test's own time-out for both runs.
      run.okuc = okuc(all, {}, nullptr, false, 130);
    }
    close(ctl[1]);  // the relay ends when its control pipe closes
    // Read into a whole object of the stats' type: the optimiser cannot see that a read
    // into the member stays within it.
    decltype(run.relay) relay_stats{};
    run.relay_ok = read(stats[0], &relay_stats, sizeof relay_stats) == sizeof relay_stats;
    if (run.relay_ok) run.relay = relay_stats;
    close(stats[0]);
    int st = 0;
    waitpid(relay_pid, &st, 0);
    run.requests = request_lines();
    return run;
  }

  RelayedRun uncut(const std::vector<std::string> &words) {
    nlptest::RelayPlan calm;
    calm.p_reset = calm.p_stall = calm.p_frag = 0;
    return through_relay(words, calm);
  }

  RelayedRun cut(const std::vector<std::string> &words, std::uint64_t seed) {
    nlptest::RelayPlan cuts;
    cuts.seed = seed;
    cuts.p_reset = 0.5;
    cuts.max_resets = 8;
    RelayedRun run = through_relay(words, cuts);
    const nlptest::RelayStats &s = run.relay;
    std::printf("seed %llu: resets between/header/payload %d/%d/%d (A to B %d, B to A %d, on recovery connections %d)\n",
                static_cast<unsigned long long>(seed), s.resets[0], s.resets[1], s.resets[2], s.dir_resets[0],
                s.dir_resets[1], s.reco_resets);
    return run;
  }

  static int resets(const RelayedRun &r) { return r.relay.resets[0] + r.relay.resets[1] + r.relay.resets[2]; }
  static bool same(const RelayedRun &a, const RelayedRun &b) {
    return a.okuc.status == b.okuc.status && a.okuc.out == b.okuc.out && a.okuc.err == b.okuc.err &&
           a.requests == b.requests;
  }

  // The words run uncut, then cut with the seed: the same output, status and requests.
  void same_as_uncut(const std::vector<std::string> &words, std::uint64_t seed) {
    std::printf("relay seed: %llu (OKU_RELAY_SEED=%llu reruns it)\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed));
    const RelayedRun plain = uncut(words);
    ASSERT_EQ(plain.okuc.status, 0) << plain.okuc.err;
    ASSERT_TRUE(plain.relay_ok);
    const RelayedRun c = cut(words, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(c.relay_ok);
    EXPECT_GE(resets(c), 5) << "the seed made too few cuts: pick another";
    EXPECT_EQ(c.okuc.status, plain.okuc.status) << c.okuc.err;
    EXPECT_EQ(c.okuc.err, plain.okuc.err);
    EXPECT_TRUE(c.okuc.out == plain.okuc.out) << "the output differs";
    EXPECT_EQ(c.requests, plain.requests);
  }

  std::vector<std::pair<std::string, std::string>> inventory_;
  // What the relay holds of its own (RelayPlan::hold_bytes): next to nothing, as a
  // routed path.
  int hold_bytes_ = 4096;
};

std::uint64_t seed_or(std::uint64_t fixed) { return nlptest::seed_from_env(fixed); }

TEST_F(OkucThroughCuts, ListingFiveThousandTapesSeed3) { same_as_uncut({"-tape", "-list", "-Ftpid", "-Fname"}, seed_or(3)); }
TEST_F(OkucThroughCuts, DeletingFiveThousandTapesSeed4) { same_as_uncut({"-tape", "-delete", "-D", "plid=2a"}, seed_or(4)); }

// Not a test: the sweep that bench/okuc_cuts.sh runs over many seeds
// (OKU_SWEEP_FIRST, OKU_SWEEP_COUNT), the listing for even seeds and the deletion for
// odd ones, each against one uncut run; it prints the seeds tried, recovered and
// failed.
TEST_F(OkucThroughCuts, DISABLED_SeedSweep) {
  const char *first_text = std::getenv("OKU_SWEEP_FIRST"), *count_text = std::getenv("OKU_SWEEP_COUNT");
  const std::uint64_t first = first_text ? std::strtoull(first_text, nullptr, 10) : 1;
  const int count = count_text ? std::atoi(count_text) : 10;
  // OKU_SWEEP_HOLD: bytes the relay may hold per direction, for a path with buffers
  // of its own.
  if (const char *hold = std::getenv("OKU_SWEEP_HOLD")) hold_bytes_ = std::atoi(hold);
  const std::vector<std::string> words[2] = {{"-tape", "-list", "-Ftpid", "-Fname"},
                                             {"-tape", "-delete", "-D", "plid=2a"}};
  const RelayedRun plain[2] = {uncut(words[0]), uncut(words[1])};
  ASSERT_EQ(plain[0].okuc.status, 0);
  ASSERT_EQ(plain[1].okuc.status, 0);
  int recovered = 0, failed = 0, cuts = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t seed = first + static_cast<std::uint64_t>(i);
    const RelayedRun c = cut(words[seed & 1], seed);
    cuts += resets(c);
    if (same(c, plain[seed & 1])) {
      ++recovered;
    } else {
      ++failed;
      std::printf("seed %llu FAILED: status %d, %s\n", static_cast<unsigned long long>(seed), c.okuc.status,
                  c.okuc.err.c_str());
    }
    std::fflush(stdout);
  }
  std::printf("SWEEP seeds tried %d recovered %d failed %d cuts %d\n", count, recovered, failed, cuts);
}

}  // namespace
