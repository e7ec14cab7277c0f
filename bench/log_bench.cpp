// What one shared-log line costs: lines per second written by 1 and by 8 processes
// through nl_log (lock, file choice, open, write, close, unlock per line), against a
// plain floor that does the same duties with bare system calls (flock, lstat of the
// two files, open, write, close, flock), and against plain write() calls on one
// O_APPEND descriptor, in the same run. The log and the floor are also run in
// alternating rounds, whose median ratio is the headline printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>

#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
constexpr int kLinesPerProcess = 2000;
const std::string kText = "bench line with some text of a usual length for a log line";

testsupport::ProductTree *tree;
std::map<std::pair<std::string, int>, std::vector<double>> rates;  // (kind, processes) -> lines/s of each run

// Runs body(child index) in each of n processes and returns the wall time in seconds.
template <typename Body>
double in_processes(int n, Body body) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      body(i);
      _exit(0);
    }
    if (pid < 0) abort();
  }
  for (int i = 0; i < n; ++i) wait(nullptr);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void record(benchmark::State &state, const char *kind, double seconds) {
  int processes = static_cast<int>(state.range(0));
  state.SetIterationTime(seconds);
  double rate = processes * kLinesPerProcess / seconds;
  rates[{kind, processes}].push_back(rate);
  state.counters["lines/s"] = rate;
}

// One run of each kind by n processes: the seconds it took.
double log_run(int processes) {
  double seconds = in_processes(processes, [](int child) {
    for (int i = 0; i < kLinesPerProcess; ++i) {
      nl_funcname = "bench";
      nl_module = 1;
      nl_level = 20;
      nl_msgnum = 1;
      nl_log("%d %05d %s", child, i, kText.c_str());
    }
  });
  truncate(tree->path("log/bench.lg1").c_str(), 0);
  return seconds;
}

double write_run(int processes) {
  std::string path = tree->path("tmp/plain.out");
  double seconds = in_processes(processes, [&](int child) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    char line[256];
    for (int i = 0; i < kLinesPerProcess; ++i) {
      int n = snprintf(line, sizeof line, "2024/01/01 00:00:00 I00010001 bench (12345) bench: %d %05d %s\n", child, i,
                       kText.c_str());
      if (write(fd, line, n) != n) break;
    }
    close(fd);
  });
  truncate(path.c_str(), 0);
  return seconds;
}

// The floor: what any shared log line must do, as bare system calls.
double floor_run(int processes) {
  std::string lock = tree->path("tmp/floor.lck"), lg1 = tree->path("tmp/floor.lg1"), lg2 = tree->path("tmp/floor.lg2");
  double seconds = in_processes(processes, [&](int child) {
    int lk = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    char line[256];
    for (int i = 0; i < kLinesPerProcess; ++i) {
      int n = snprintf(line, sizeof line, "2024/01/01 00:00:00 I00010001 bench (12345) bench: %d %05d %s\n", child, i,
                       kText.c_str());
      flock(lk, LOCK_EX);
      struct stat s1, s2;
      lstat(lg1.c_str(), &s1);
      lstat(lg2.c_str(), &s2);
      int fd = open(lg1.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
      bool ok = write(fd, line, n) == n;
      close(fd);
      flock(lk, LOCK_UN);
      if (!ok) break;
    }
    close(lk);
  });
  truncate(lg1.c_str(), 0);
  return seconds;
}

void BM_Lines(benchmark::State &state, const char *kind, double (*run)(int)) {
  for (auto _ : state) record(state, kind, run(static_cast<int>(state.range(0))));
}

// The log against the floor in alternating rounds (each kind runs first in turn),
// so that a change of the machine's load weighs on both alike: the medians of the
// rounds' rates (lines per second) and ratios.
struct Paired {
  double log = 0, floor = 0, ratio = 0;
};
Paired paired(int processes) {
  constexpr int kRounds = 9;
  std::vector<double> logs, floors, ratios;
  for (int round = 0; round < kRounds; ++round) {
    double l = 0, f = 0;
    if (round % 2 == 0) {
      l = log_run(processes);
      f = floor_run(processes);
    } else {
      f = floor_run(processes);
      l = log_run(processes);
    }
    logs.push_back(processes * kLinesPerProcess / l);
    floors.push_back(processes * kLinesPerProcess / f);
    ratios.push_back(f / l);
  }
  return {benchsupport::median(logs), benchsupport::median(floors), benchsupport::median(ratios)};
}

BENCHMARK_CAPTURE(BM_Lines, log, "log", log_run)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Lines, floor, "floor", floor_run)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Lines, write, "write", write_run)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char **argv) {
  tree = new testsupport::ProductTree;
  static char *none[] = {nullptr};
  myenviron = none;
  setenv("BENCHLOGLEVEL", "10", 1);
  setenv("MAX_LOGSIZE", "1000000000", 1);
  if (set_dirvusk() != -1 || log_init(1, "bench", "BENCH", "bench", 0) != 0) {
    fprintf(stderr, "cannot start the log: %s\n", errstr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (int processes : {1, 8}) {
    double plain = benchsupport::median(rates[{"write", processes}]);
    Paired p = paired(processes);
    printf("%d process(es), alternating rounds (medians of 9): %.0f log lines/s, %.0f locked appends/s (floor), "
           "ratio log/floor %.3f; plain appends/s %.0f (median), ratio log/write %.3f\n",
           processes, p.log, p.floor, p.ratio, plain, plain > 0 ? p.log / plain : 0.0);
    std::string path = "shared log line, " + std::to_string(processes) + " process" + (processes > 1 ? "es" : "") +
                       ", vs locked append doing the same duties";
    benchsupport::table_row(path.c_str(), p.log, p.floor, "lines/s", p.ratio, ">= 0.8 (bar 0.6)");
  }
  benchmark::Shutdown();
  delete tree;
  return 0;
}
