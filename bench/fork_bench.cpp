// What one request to a service costs through okumend: NR_FORK round trips per second
// to the test service (connect, fork, exec, handshake, session, one transaction,
// close) against fork+exec of /bin/true in the same run, and transactions per second
// of the daemon's own service OKUMEND (served in the daemon's process). The headline
// is the ratio of the service round trips to fork+exec measured in alternating
// rounds (goal: 0.5 or more); a round trip the service did not answer fails the run.
// Run as the super-user, the daemon stays the super-user's and the client becomes
// "nobody".
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "testsupport/daemon_fixture.h"

namespace {
using namespace daemontest;

testsupport::ProductTree *tree;
pid_t daemon_pid = -1;
std::map<std::string, double> best_rate;  // benchmark -> iterations per second

void fork_exec_true() {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/true", "true", static_cast<char *>(nullptr));
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
}

bool service_round_trip() { return call("TESTSVC", "ECHO", {"x"}).ok; }

void BM_ForkExecTrue(benchmark::State &state) {
  for (auto _ : state) fork_exec_true();
}

void BM_ServiceRoundTrip(benchmark::State &state) {
  for (auto _ : state)
    if (!service_round_trip()) state.SkipWithError("the service did not answer");
}

// Seconds that n runs of fn take.
template <class Fn>
double seconds_of(int n, Fn fn) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The figures measured in alternating short rounds, so that a change of the
// machine's load during the run weighs on both sides alike: the medians of the
// rounds' rates and ratios, and the round trips the service did not answer.
struct Interleaved {
  double fork_exec = 0, service = 0, ratio = 0;
  int unanswered = 0;
};
Interleaved interleaved() {
  constexpr int kRounds = 15, kPerRound = 20;
  std::vector<double> fork_exec, service, ratios;
  Interleaved r;
  for (int round = 0; round < kRounds; ++round) {
    double f = seconds_of(kPerRound, fork_exec_true);
    double s = seconds_of(kPerRound, [&] {
      if (!service_round_trip()) ++r.unanswered;
    });
    fork_exec.push_back(kPerRound / f);
    service.push_back(kPerRound / s);
    ratios.push_back(f / s);
  }
  r.fork_exec = benchsupport::median(fork_exec);
  r.service = benchsupport::median(service);
  r.ratio = benchsupport::median(ratios);
  return r;
}

void BM_OkumendTransaction(benchmark::State &state) {
  for (auto _ : state) {
    Reply r = call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(daemon_pid)});
    if (!r.ok) state.SkipWithError("the daemon did not answer");
  }
}

BENCHMARK(BM_ForkExecTrue)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServiceRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OkumendTransaction)->UseRealTime()->MinTime(2.0);

// Keeps the real time per iteration of each benchmark.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &r : runs)
      if (r.iterations > 0 && r.real_accumulated_time > 0)
        best_rate[r.run_name.function_name] = static_cast<double>(r.iterations) / r.real_accumulated_time;
    ConsoleReporter::ReportRuns(runs);
  }
};

// The product tree and the daemon on a free port, in the foreground.
bool start_daemon() {
  int port = free_port();
  tree->write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                     "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"127.0.0.2\"\n");
  tree->write("etc/services", "TESTSVC okutestsvc okutestsvc\n");
  tree->write("etc/auth.cfg", "* x ALLOW * *\n");
  tree->write("etc/proxy.cfg", "*, * *\n");
  symlink(OKUTESTSVC_BIN, tree->path("bin/okutestsvc").c_str());
  static char *no_env[] = {nullptr};
  myenviron = no_env;
  if (!nlp_inienv2("OKUBENCH", "okubench", "okubench", nullptr)) return false;
  daemon_pid = fork();
  if (daemon_pid == 0) {
    execl(OKUMEND_BIN, "okumend", "start", static_cast<char *>(nullptr));
    _exit(127);
  }
  return wait_until([port] { return !port_free(port); });
}

int run_benchmarks(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double fork_exec = best_rate["BM_ForkExecTrue"];
  double service = best_rate["BM_ServiceRoundTrip"];
  double own = best_rate["BM_OkumendTransaction"];
  const Interleaved mixed = interleaved();
  std::printf("NR_FORK round trips against fork+exec of /bin/true in alternating rounds (medians of 15): "
              "%.0f/s vs %.0f/s, ratio %.2f (goal 0.5); the service did not answer %d time(s)\n",
              mixed.service, mixed.fork_exec, mixed.ratio, mixed.unanswered);
  benchsupport::table_row("NR_FORK round trip, vs fork+exec of /bin/true", mixed.service, mixed.fork_exec, "/s",
                          mixed.ratio, ">= 0.5");
  std::printf("best runs: fork+exec of /bin/true: %.0f/s; NR_FORK round trips: %.0f/s; OKUMEND transactions: %.0f/s\n",
              fork_exec, service, own);
  if (fork_exec > 0) std::printf("ratio NR_FORK round trips / fork+exec: %.2f (goal 0.5)\n", service / fork_exec);
  if (mixed.unanswered > 0) return 1;
  return 0;
}
}  // namespace

int main(int argc, char **argv) {
  testsupport::ProductTree product;
  tree = &product;
  if (!start_daemon()) {
    std::fprintf(stderr, "fork_bench: the daemon did not start\n");
    return 1;
  }
  int status = 0;
  if (geteuid() != 0) {
    status = run_benchmarks(argc, argv);
  } else {
    // The super-user's connections come from the 512 reserved ports, which a run of
    // round trips would exhaust (each one waits out TIME_WAIT): the client runs as
    // "nobody", the daemon stays the super-user's.
    chmod(tree->root().c_str(), 0755);
    chmod(tree->home().c_str(), 01777);
    std::fflush(stdout);
    pid_t client = fork();
    if (client == 0) {
      int result = become_nobody() ? run_benchmarks(argc, argv) : 1;
      std::fflush(stdout);
      _exit(result);
    }
    status = wait_exit(client, 600);
  }
  kill(daemon_pid, SIGTERM);
  wait_exit(daemon_pid, 10);
  return status;
}
