// Object streaming through a named pipe: okuc -w writing a file into the pipe and
// okuc -r reading it out (each logged in to the stand-in backup server under a real
// okumend, as the backup jobs start them), against cat writing the same file into a
// FIFO and cat reading it out. The reading end's output is drained by this program,
// which notes when its first byte came. Prints the throughput ratio (okuc over cat;
// goal 0.5) and each side's time to the first byte, which for okuc holds the login
// and the marker handshake with its one-second polls. Medians of alternating rounds.
// OKUC_PIPE_BENCH_MB and OKUC_PIPE_BENCH_ROUNDS change the size and the number of
// rounds (default 1024 and 3).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/standin_server.h"
#include "bench/table_row.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/standin_fixture.h"

namespace {
using benchsupport::env_number;
using benchsupport::median;
using benchsupport::must;
using benchsupport::spawn;
using Clock = std::chrono::steady_clock;
using benchsupport::Round;
using daemontest::wait_exit;

// One round: a writer fills the FIFO from the file, a reader empties it into a pipe
// that is drained here.
Round stream(const std::string &fifo, const std::string &file, const std::vector<std::string> &writer,
             const std::vector<std::string> &reader) {
  Round r;
  unlink(fifo.c_str());
  must(mkfifo(fifo.c_str(), 0600) == 0, "mkfifo");
  const int in = open(file.c_str(), O_RDONLY);
  int drain[2];
  must(in >= 0 && pipe(drain) == 0, "opening the file");
  const auto start = Clock::now();
  const pid_t w = spawn(writer, in, -1);
  const pid_t rd = spawn(reader, -1, drain[1]);
  close(in);
  close(drain[1]);
  std::vector<char> buffer(1 << 17);
  ssize_t n;
  while ((n = read(drain[0], buffer.data(), buffer.size())) > 0) {
    if (r.bytes == 0) r.first_byte = std::chrono::duration<double>(Clock::now() - start).count();
    r.bytes += n;
  }
  close(drain[0]);
  const int ws = wait_exit(w, 600), rs = wait_exit(rd, 600);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  struct stat st {};
  stat(file.c_str(), &st);
  r.ok = ws == 0 && rs == 0 && r.bytes == st.st_size;
  unlink(fifo.c_str());
  return r;
}

pid_t daemon_pid = -1;
}  // namespace

int main() {
  const long mb = env_number("OKUC_PIPE_BENCH_MB", 1024);
  const long rounds = env_number("OKUC_PIPE_BENCH_ROUNDS", 3);
  testsupport::ProductTree tree;
  const std::string pref = benchsupport::start_backup_server(tree, {"OKUTRANS"}, {}, daemon_pid);
  must(!pref.empty(), "starting the daemon");
  const std::string file = tree.path("tmp/object");
  benchsupport::write_object(file, mb);
  const std::string fifo = "/tmp/.okumen.pipebench" + std::to_string(getpid());
  const std::vector<std::string> okuc_w = {OKUC_BIN, "-pref", pref, "-w", fifo};
  const std::vector<std::string> okuc_r = {OKUC_BIN, "-pref", pref, "-r", fifo};
  const std::vector<std::string> cat_w = {"/bin/sh", "-c", "exec cat > \"$0\"", fifo};
  const std::vector<std::string> cat_r = {"/bin/cat", fifo};
  std::vector<double> okuc_rate, cat_rate, okuc_first, cat_first;
  bool ok = true;
  for (long i = 0; i < rounds; ++i) {
    // The two take turns at going first.
    for (int k = 0; k < 2; ++k) {
      const bool okuc_turn = (k == 0) == (i % 2 == 0);
      const Round r = okuc_turn ? stream(fifo, file, okuc_w, okuc_r) : stream(fifo, file, cat_w, cat_r);
      ok = ok && r.ok;
      const double rate = static_cast<double>(r.bytes) / (1 << 20) / r.seconds;
      (okuc_turn ? okuc_rate : cat_rate).push_back(rate);
      (okuc_turn ? okuc_first : cat_first).push_back(r.first_byte);
      std::printf("round %ld %s: %.0f MiB/s, first byte after %.3f s%s\n", i + 1, okuc_turn ? "okuc" : "cat", rate,
                  r.first_byte, r.ok ? "" : " (FAILED: statuses or byte count)");
    }
  }
  const double ratio = median(cat_rate) > 0 ? median(okuc_rate) / median(cat_rate) : 0;
  std::printf("%ld MiB through a named pipe, medians of %ld rounds: okuc -w | okuc -r %.0f MiB/s, cat | cat %.0f MiB/s, "
              "ratio %.2f (goal 0.5); first byte after %.3f s (okuc, with login and handshake) and %.3f s (cat)\n",
              mb, rounds, median(okuc_rate), median(cat_rate), ratio, median(okuc_first), median(cat_first));
  benchsupport::table_row("object through a named pipe (okuc -w | okuc -r), vs cat", median(okuc_rate),
                          median(cat_rate), "MiB/s", ratio, ">= 0.5");
  kill(daemon_pid, SIGTERM);
  wait_exit(daemon_pid, 10);
  unlink(file.c_str());
  return ok ? 0 : 1;
}
