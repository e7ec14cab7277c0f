// What one request to a service costs through okumend: NR_FORK round trips per second
// to the test service (connect, fork, exec, handshake, session, one ECHO transaction,
// close), against what a user would run instead for a program per connection: an
// inetd-style server in a child of this benchmark (accept, fork, the socket as the
// child's standard input and output, exec /bin/cat), whose client connects, writes a
// 64-byte request, reads the echoed answer and closes. Both servers fork and exec a
// program per connection and answer over loopback TCP; NR_FORK's extra is its own
// protocol (handshake, session, transaction), which is what the ratio prices.
// Fork+exec of /bin/true, the bare cost of a new program, stays as a second row, and
// transactions per second of the daemon's own service OKUMEND (served in the
// daemon's process) are printed. The headline is the ratio of the NR_FORK round trips
// to the inetd-style ones, sequential and with 8 callers at once (8 processes), the
// median of alternating rounds (goal: 0.5 or more); a round trip the service did not
// answer fails the run. Run as the super-user, the daemon stays the super-user's and
// the clients become "nobody".
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "testsupport/daemon_fixture.h"

namespace {
using namespace daemontest;

testsupport::ProductTree *tree;
pid_t daemon_pid = -1;
pid_t inetd_pid = -1;
int inetd_port = 0;
std::map<std::string, double> single_run_rate;  // benchmark -> iterations per second of its one timed run

// The inetd-style client's request, echoed back whole.
constexpr std::size_t kRequestSize = 64;

void fork_exec_true() {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/true", "true", static_cast<char *>(nullptr));
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
}

bool service_round_trip() { return call("TESTSVC", "ECHO", {"x"}).ok; }

// Listens on a free port of 127.0.0.1 (its port through `port`) with room for every
// caller's connection at once; -1 when it cannot.
int listen_for_callers(int *port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0 || listen(fd, 128) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// The inetd-style server in a child: for each connection a child with the socket as
// its standard input and output executes /bin/cat; ended children are reaped after
// each accept. False when it cannot listen.
bool start_inetd() {
  int ls = listen_for_callers(&inetd_port);
  if (ls < 0) return false;
  inetd_pid = fork();
  if (inetd_pid == 0) {
    for (;;) {
      int c = accept(ls, nullptr, nullptr);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        _exit(1);
      }
      pid_t child = fork();
      if (child == 0) {
        if (dup2(c, 0) < 0 || dup2(c, 1) < 0) _exit(126);
        close(c);
        close(ls);
        execl("/bin/cat", "cat", static_cast<char *>(nullptr));
        _exit(127);
      }
      close(c);
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
    }
  }
  close(ls);
  return inetd_pid > 0;
}

// Connect, write the request, read the answer, close. False when the answer is not
// the request.
bool inetd_round_trip() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(inetd_port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char request[kRequestSize], answer[kRequestSize];
  std::memset(request, 'x', sizeof request);
  bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            write(fd, request, sizeof request) == static_cast<ssize_t>(sizeof request);
  std::size_t got = 0;
  while (ok && got < sizeof answer) {
    ssize_t n = read(fd, answer + got, sizeof answer - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (fd >= 0) close(fd);
  return ok && got == sizeof answer && std::memcmp(request, answer, sizeof answer) == 0;
}

void BM_ForkExecTrue(benchmark::State &state) {
  for (auto _ : state) fork_exec_true();
}

void BM_ServiceRoundTrip(benchmark::State &state) {
  for (auto _ : state)
    if (!service_round_trip()) state.SkipWithError("the service did not answer");
}

void BM_InetdRoundTrip(benchmark::State &state) {
  for (auto _ : state)
    if (!inetd_round_trip()) state.SkipWithError("the inetd-style server did not answer");
}

// Seconds that `callers` processes take to run fn n times each, started at once;
// the round trips that failed are added to *failed. One caller runs in this process.
template <class Fn>
double seconds_of(int callers, int n, Fn fn, int *failed) {
  if (callers == 1) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
      if (!fn()) ++*failed;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  int go[2];
  benchsupport::must(pipe(go) == 0, "pipe");
  std::vector<pid_t> pids;
  for (int c = 0; c < callers; ++c) {
    pid_t pid = fork();
    benchsupport::must(pid >= 0, "fork");
    if (pid == 0) {
      close(go[1]);
      char g;
      if (read(go[0], &g, 1) != 0) _exit(255);  // the start is the pipe's end
      int bad = 0;
      for (int i = 0; i < n; ++i)
        if (!fn()) ++bad;
      _exit(std::min(bad, 254));
    }
    pids.push_back(pid);
  }
  close(go[0]);
  auto start = std::chrono::steady_clock::now();
  close(go[1]);
  for (pid_t pid : pids) {
    int st = 0;
    benchsupport::must(waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) != 255, "a caller");
    *failed += WEXITSTATUS(st);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The figures of one number of callers, measured in alternating short rounds so that
// a change of the machine's load during the run weighs on all sides alike: the
// medians of the rounds' rates and ratios, and the round trips not answered.
struct Interleaved {
  double service = 0, inetd = 0, fork_exec = 0, vs_inetd = 0, vs_true = 0;
  int unanswered = 0;
};
Interleaved interleaved(int callers, int per_caller) {
  constexpr int kRounds = 15;
  const double total = static_cast<double>(callers) * per_caller;
  std::vector<double> service, inetd, fork_exec, vs_inetd, vs_true;
  Interleaved r;
  for (int round = 0; round < kRounds; ++round) {
    double s = 0, i = 0, f = 0;
    int ignored = 0;
    benchsupport::in_turns(round, {[&] { s = seconds_of(callers, per_caller, service_round_trip, &r.unanswered); },
                                   [&] { i = seconds_of(callers, per_caller, inetd_round_trip, &r.unanswered); },
                                   [&] {
                                     f = seconds_of(
                                         callers, per_caller,
                                         [] {
                                           fork_exec_true();
                                           return true;
                                         },
                                         &ignored);
                                   }});
    service.push_back(total / s);
    inetd.push_back(total / i);
    fork_exec.push_back(total / f);
    vs_inetd.push_back(i / s);
    vs_true.push_back(f / s);
  }
  r.service = benchsupport::median(service);
  r.inetd = benchsupport::median(inetd);
  r.fork_exec = benchsupport::median(fork_exec);
  r.vs_inetd = benchsupport::median(vs_inetd);
  r.vs_true = benchsupport::median(vs_true);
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
BENCHMARK(BM_InetdRoundTrip)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OkumendTransaction)->UseRealTime()->MinTime(2.0);

// Keeps the real time per iteration of each benchmark.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &r : runs)
      if (r.iterations > 0 && r.real_accumulated_time > 0)
        single_run_rate[r.run_name.function_name] = static_cast<double>(r.iterations) / r.real_accumulated_time;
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
  double fork_exec = single_run_rate["BM_ForkExecTrue"];
  double service = single_run_rate["BM_ServiceRoundTrip"];
  double inetd = single_run_rate["BM_InetdRoundTrip"];
  double own = single_run_rate["BM_OkumendTransaction"];
  int unanswered = 0;
  for (int callers : {1, 8}) {
    const Interleaved mixed = interleaved(callers, callers == 1 ? 20 : 10);
    const std::string who = callers == 1 ? "sequential" : std::to_string(callers) + " callers";
    std::printf("NR_FORK round trips, %s, in alternating rounds (medians of 15): %.0f/s; inetd-style %.0f/s, "
                "ratio %.2f (goal 0.5); fork+exec of /bin/true %.0f/s, ratio %.2f; %d round trip(s) not answered\n",
                who.c_str(), mixed.service, mixed.inetd, mixed.vs_inetd, mixed.fork_exec, mixed.vs_true,
                mixed.unanswered);
    benchsupport::table_row(("NR_FORK round trip, " + who + ", vs inetd-style fork+exec of cat").c_str(),
                            mixed.service, mixed.inetd, "/s", mixed.vs_inetd, ">= 0.5");
    benchsupport::table_row(("NR_FORK round trip, " + who + ", vs fork+exec of /bin/true").c_str(), mixed.service,
                            mixed.fork_exec, "/s", mixed.vs_true, "-");
    unanswered += mixed.unanswered;
  }
  std::printf("single timed runs (the table rows above are medians): fork+exec of /bin/true: %.0f/s; "
              "inetd-style round trips: %.0f/s; NR_FORK round trips: %.0f/s; OKUMEND transactions: %.0f/s\n",
              fork_exec, inetd, service, own);
  if (inetd > 0) std::printf("ratio of the single runs, NR_FORK round trips / inetd-style: %.2f\n", service / inetd);
  if (unanswered > 0) return 1;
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
  if (!start_inetd()) {
    std::fprintf(stderr, "fork_bench: the inetd-style server did not start\n");
    kill(daemon_pid, SIGTERM);
    wait_exit(daemon_pid, 10);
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
  kill(inetd_pid, SIGTERM);
  wait_exit(inetd_pid, 10);
  kill(daemon_pid, SIGTERM);
  wait_exit(daemon_pid, 10);
  return status;
}
