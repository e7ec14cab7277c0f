// A long answer printed by okuc: okuc -tape -list -Fname on a stand-in backup server
// of 1,000, 10,000 and 100,000 tapes (under a real okumend), against okucall running
// the same transaction (TP_LIST_ALL) on the same server and printing every answer
// vector. Each side's output is drained by this program and checked (one "name=" line
// per tape; okucall's status). Prints the medians per size, the time per tape (the
// growth: it stays flat when the printing is linear) and one table row per size.
// Sides alternate in every round. OKUC_LIST_BENCH_TAPES (a comma list of sizes),
// OKUC_LIST_BENCH_ROUNDS (default 3) and OKUC_LIST_BENCH_OKUC (another okuc to time)
// change the run.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "testsupport/objstream_fixture.h"

namespace {
using benchsupport::env_number;
using benchsupport::median;
using benchsupport::must;
using benchsupport::spawn;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  std::string out;
  int status = -1;
};

// Runs the program to its end with its output collected.
Run collect(const std::vector<std::string> &args) {
  Run r;
  int drain[2];
  must(pipe(drain) == 0, "a pipe");
  const auto start = Clock::now();
  const pid_t pid = spawn(args, -1, drain[1]);
  close(drain[1]);
  std::vector<char> buffer(1 << 16);
  ssize_t n;
  while ((n = read(drain[0], buffer.data(), buffer.size())) > 0) r.out.append(buffer.data(), static_cast<size_t>(n));
  close(drain[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The tapes state file of n tapes.
std::string tapes(long n) {
  std::string text;
  char id[32], name[32];
  for (long i = 0; i < n; ++i) {
    std::snprintf(id, sizeof id, "%08lx", i + 1);
    std::snprintf(name, sizeof name, "tp%06ld", i);
    text += standintest::item({{"TPID", id}, {"NAME", name}, {"PLID", "10"}, {"ST_CONTENT", "TPSTC_FULL"},
                               {"TP_TYPE", "LTO"}, {"THREAD", "000"}, {"NUM", "1"}});
  }
  return text;
}

// okuc's output holds exactly the n names, in order.
bool names_ok(const std::string &out, long n) {
  std::string expected;
  char line[48];
  for (long i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "name=tp%06ld\n", i);
    expected += line;
  }
  return out == expected;
}

std::vector<long> sizes() {
  const char *v = std::getenv("OKUC_LIST_BENCH_TAPES");
  std::vector<long> all;
  std::stringstream words(v && *v ? v : "1000,10000,100000");
  for (std::string w; std::getline(words, w, ',');)
    if (long n = std::strtol(w.c_str(), nullptr, 10); n > 0) all.push_back(n);
  return all;
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  const long rounds = env_number("OKUC_LIST_BENCH_ROUNDS", 3);
  const char *other = std::getenv("OKUC_LIST_BENCH_OKUC");
  const std::string okuc = other && *other ? other : OKUC_BIN;
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(tree, {"OKUTRANS"}, {}, daemon_pid);
  must(!pref.empty(), "starting the daemon");
  // The daemon's port, as okuc's preference file names it.
  const std::string param = tree.read("okuc/okuc.param"), key = "PORTNUM=\"";
  const size_t at = param.find(key);
  must(at != std::string::npos, "reading the daemon's port");
  const std::string port = param.substr(at + key.size(), param.find('"', at + key.size()) - at - key.size());
  const std::vector<std::string> okuc_args = {okuc, "-pref", pref, "-tape", "-list", "-Fname"};
  const std::vector<std::string> call_args = {OKUCALL_BIN, "-H", "127.0.0.1", "-P", port, "-S", "OKUTRANS",
                                              "-U", "admin", "-W", "secret", "-V", "2", "TP_LIST_ALL", "int:0"};
  bool ok = true;
  double first_per_tape = 0;
  for (long n : sizes()) {
    tree.write("standin/tapes", tapes(n), 0666);
    std::vector<double> okuc_s, call_s;
    for (long i = 0; i < rounds; ++i) {
      for (int k = 0; k < 2; ++k) {
        const bool okuc_turn = (k == 0) == (i % 2 == 0);
        const Run r = collect(okuc_turn ? okuc_args : call_args);
        const bool good = r.status == 0 && (!okuc_turn || names_ok(r.out, n));
        ok = ok && good;
        (okuc_turn ? okuc_s : call_s).push_back(r.seconds);
        std::printf("%ld tapes, round %ld %s: %.3f s%s\n", n, i + 1, okuc_turn ? "okuc" : "okucall", r.seconds,
                    good ? "" : " (FAILED: status or output)");
      }
    }
    const double per_tape = median(okuc_s) / static_cast<double>(n) * 1e6;
    if (first_per_tape == 0) first_per_tape = per_tape;
    const double ratio = median(call_s) > 0 ? median(okuc_s) / median(call_s) : 0;
    std::printf("%ld tapes, medians of %ld rounds: okuc %.3f s (%.2f us a tape, %.2f times the smallest size's), "
                "okucall %.3f s, ratio %.2f\n",
                n, rounds, median(okuc_s), per_tape, per_tape / first_per_tape, median(call_s), ratio);
    const std::string path = "okuc -tape -list -Fname, " + std::to_string(n) + " tapes, vs okucall";
    benchsupport::table_row(path.c_str(), median(okuc_s) * 1000, median(call_s) * 1000, "ms", ratio, "<= 2");
  }
  kill(daemon_pid, SIGTERM);
  daemontest::wait_exit(daemon_pid, 10);
  return ok ? 0 : 1;
}
