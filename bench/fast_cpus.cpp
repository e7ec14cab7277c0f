// Linked into every benchmark program: before main, the program keeps to the
// processors that run as fast as the fastest one. On the virtual machines these
// benchmarks run on, some processors run a plain loop two to three times slower than
// the others, and a figure then moved with where the scheduler put each side of a
// pair (a restoring process, the X server, a client). Both sides of every pair run
// under the same set, and the servers and programs a benchmark starts inherit it.
// OKU_BENCH_ALL_CPUS=1 keeps every processor.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

// Seconds one processor takes for a fixed loop, the best of three tries.
double loop_seconds(int cpu) {
  if (!benchsupport::bind_to_cpu(cpu)) return -1;
  double best = 1e9;
  for (int t = 0; t < 3; ++t) {
    const auto start = std::chrono::steady_clock::now();
    volatile unsigned long sum = 0;
    for (unsigned long i = 0; i < 2'000'000; ++i) sum = sum + i;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// "1-4,6" for the processors of the set.
std::string cpu_list(const std::vector<int> &cpus) {
  std::string out;
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(cpus[i]);
    if (j > i) out += '-' + std::to_string(cpus[j]);
    i = j + 1;
  }
  return out;
}

// A pair's two sides and a server: the fewest processors kept.
constexpr std::size_t kMinKept = 3;
// A processor within this factor of the fastest counts as fast.
constexpr double kSlack = 1.3;

struct FastCpus {
  FastCpus() {
    const char *all = std::getenv("OKU_BENCH_ALL_CPUS");
    if (all && *all && *all != '0') return;
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    std::vector<std::pair<double, int>> timed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &allowed))
        if (const double s = loop_seconds(cpu); s > 0) timed.emplace_back(s, cpu);
    if (timed.size() <= kMinKept) {
      (void)sched_setaffinity(0, sizeof allowed, &allowed);
      return;
    }
    std::sort(timed.begin(), timed.end());
    const double fastest = timed.front().first;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    std::vector<int> kept_list, all_list;
    double slowest_left = 0;
    for (std::size_t i = 0; i < timed.size(); ++i) {
      all_list.push_back(timed[i].second);
      if (i < kMinKept || timed[i].first <= fastest * kSlack) {
        CPU_SET(timed[i].second, &kept);
        kept_list.push_back(timed[i].second);
      } else {
        slowest_left = std::max(slowest_left, timed[i].first);
      }
    }
    (void)sched_setaffinity(0, sizeof kept, &kept);
    if (kept_list.size() == all_list.size()) return;
    std::sort(kept_list.begin(), kept_list.end());
    std::sort(all_list.begin(), all_list.end());
    std::printf("processors: %s of %s (the others ran a plain loop up to %.1f times slower)\n",
                cpu_list(kept_list).c_str(), cpu_list(all_list).c_str(), slowest_left / fastest);
    std::fflush(stdout);
  }
};

const FastCpus fast_cpus;

}  // namespace
