// What one shared-log line costs: lines per second written by 1 and by 8 processes
// through nl_log (lock, file choice, open, write, close, unlock per line), against a
// plain floor that does the same duties with bare system calls (flock, lstat of the
// two files, open, write, close, flock), and against plain write() calls on one
// O_APPEND descriptor, in the same run. The ratios are printed at the end.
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

#include <sys/file.h>
#include <sys/stat.h>

#include "bench/table_row.h"
#include "runtime/log.h"
#include "runtime/progenv.h"
#include "testsupport/product_tree.h"

namespace {
constexpr int kLinesPerProcess = 2000;
const std::string kText = "bench line with some text of a usual length for a log line";

testsupport::ProductTree *tree;
std::map<std::pair<std::string, int>, double> best_rate;  // (kind, processes) -> lines/s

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
  double &best = best_rate[{kind, processes}];
  if (rate > best) best = rate;
  state.counters["lines/s"] = rate;
}

void BM_LogLines(benchmark::State &state) {
  int processes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    double seconds = in_processes(processes, [](int child) {
      for (int i = 0; i < kLinesPerProcess; ++i) {
        nl_funcname = "bench";
        nl_module = 1;
        nl_level = 20;
        nl_msgnum = 1;
        nl_log("%d %05d %s", child, i, kText.c_str());
      }
    });
    record(state, "log", seconds);
    truncate(tree->path("log/bench.lg1").c_str(), 0);
  }
}

void BM_AppendWrite(benchmark::State &state) {
  int processes = static_cast<int>(state.range(0));
  std::string path = tree->path("tmp/plain.out");
  for (auto _ : state) {
    double seconds = in_processes(processes, [&](int child) {
      int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      char line[256];
      for (int i = 0; i < kLinesPerProcess; ++i) {
        int n = snprintf(line, sizeof line, "2024/01/01 00:00:00 I00010001 bench (12345) bench: %d %05d %s\n", child,
                         i, kText.c_str());
        if (write(fd, line, n) != n) break;
      }
      close(fd);
    });
    record(state, "write", seconds);
    truncate(path.c_str(), 0);
  }
}

// The floor: what any shared log line must do, as bare system calls.
void BM_LockedAppend(benchmark::State &state) {
  int processes = static_cast<int>(state.range(0));
  std::string lock = tree->path("tmp/floor.lck"), lg1 = tree->path("tmp/floor.lg1"), lg2 = tree->path("tmp/floor.lg2");
  for (auto _ : state) {
    double seconds = in_processes(processes, [&](int child) {
      int lk = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      char line[256];
      for (int i = 0; i < kLinesPerProcess; ++i) {
        int n = snprintf(line, sizeof line, "2024/01/01 00:00:00 I00010001 bench (12345) bench: %d %05d %s\n", child,
                         i, kText.c_str());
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
    record(state, "floor", seconds);
    truncate(lg1.c_str(), 0);
  }
}

BENCHMARK(BM_LogLines)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LockedAppend)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendWrite)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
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
    double log = best_rate[{"log", processes}], floor = best_rate[{"floor", processes}];
    double plain = best_rate[{"write", processes}];
    if (log > 0 && floor > 0 && plain > 0) {
      printf("%d process(es): %.0f log lines/s, %.0f locked appends/s (floor), %.0f plain appends/s; "
             "ratio log/floor %.3f, log/write %.3f\n",
             processes, log, floor, plain, log / floor, log / plain);
      std::string path = "shared log line, " + std::to_string(processes) + " process" + (processes > 1 ? "es" : "") +
                         ", vs locked append doing the same duties";
      benchsupport::table_row(path.c_str(), log, floor, "lines/s", log / floor, ">= 0.8 (bar 0.6)");
    }
  }
  benchmark::Shutdown();
  delete tree;
  return 0;
}
