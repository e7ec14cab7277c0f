// Object backup and restore through okuc: okuc -bkpobj -start backing up a file as an
// object and okuc -rstobj -start restoring it, against the stand-in backup server
// under a real okumend (its object jobs store and replay the bytes through okuc in
// pipe mode), compared with two cat processes copying the same file through a FIFO
// into a file and back out of it. The restore's output is drained by this program
// into a file, which notes when its first byte came. Prints both throughput ratios
// (okuc over cat; goal 0.5) and the restores' times to the first byte. Medians of
// alternating rounds. OKUC_OBJ_BENCH_MB and OKUC_OBJ_BENCH_ROUNDS change the size and
// the number of rounds (default 1024 and 3).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
using benchsupport::Round;
using daemontest::wait_exit;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A copy into the backup side: the programs run until they end.
Round store(const std::vector<std::vector<std::string>> &programs, int in) {
  Round r;
  const auto start = Clock::now();
  std::vector<pid_t> pids;
  for (const auto &p : programs) pids.push_back(spawn(p, in, -1));
  r.ok = true;
  for (pid_t pid : pids) r.ok = wait_exit(pid, 1200) == 0 && r.ok;
  r.seconds = since(start);
  return r;
}

// A copy out of the backup side: the last program's output is drained into out.
Round replay(const std::vector<std::vector<std::string>> &programs, const std::string &out) {
  Round r;
  int drain[2];
  must(pipe(drain) == 0, "a pipe");
  const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  must(to >= 0, "the output file");
  const auto start = Clock::now();
  std::vector<pid_t> pids;
  for (size_t i = 0; i < programs.size(); ++i)
    pids.push_back(spawn(programs[i], -1, i + 1 == programs.size() ? drain[1] : -1));
  close(drain[1]);
  // The drain gathers a block before it writes, whatever the size of the pieces that
  // come, so that its own file writes cost both sides alike; the block stays small
  // enough to stay in the processor's cache.
  std::vector<char> buffer(1 << 17);
  size_t held = 0;
  ssize_t n;
  bool written = true;
  while ((n = read(drain[0], buffer.data() + held, buffer.size() - held)) > 0) {
    if (r.bytes == 0) r.first_byte = since(start);
    r.bytes += n;
    held += static_cast<size_t>(n);
    if (held < buffer.size()) continue;
    written = written && write(to, buffer.data(), held) == static_cast<ssize_t>(held);
    held = 0;
  }
  written = written && (held == 0 || write(to, buffer.data(), held) == static_cast<ssize_t>(held));
  close(drain[0]);
  close(to);
  r.ok = written;
  for (pid_t pid : pids) r.ok = wait_exit(pid, 1200) == 0 && r.ok;
  r.seconds = since(start);
  return r;
}

double rate(const Round &r, long mb) { return r.seconds > 0 ? static_cast<double>(mb) / r.seconds : 0; }

bool same_size(const std::string &a, const std::string &b) {
  struct stat sa {}, sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_size == sb.st_size;
}
}  // namespace

int main() {
  const long mb = env_number("OKUC_OBJ_BENCH_MB", 1024);
  const long rounds = env_number("OKUC_OBJ_BENCH_ROUNDS", 3);
  testsupport::ProductTree tree;
  using standintest::item;
  pid_t daemon_pid = -1;
  const std::string pref = benchsupport::start_backup_server(
      tree, {"OKUTRANS", "OKUBKP", "OKURST"},
      {{"tapes", item({{"TPID", "1"}, {"NAME", "MON01"}, {"PLID", "2a"}})},
       {"pools", item({{"PLID", "2a"}, {"NAME", "daily"}})},
       {"drives", item({{"DRVID", "1"}, {"NAME", "drive1"}, {"DRV_NUM", "0"}})},
       {"drivepacks", item({{"DKID", "1"}, {"NAME", "pack1"}})},
       {"savepacks", item({{"SKID", "1"}, {"NAME", "home"}})}},
      daemon_pid);
  must(!pref.empty(), "starting the daemon");
  // The stand-in's jobs run only programs whose real path lies under "bin".
  tree.write("bin/okuc", std::string("#!/bin/sh\nexec ") + OKUC_BIN + " \"$@\"\n", 0755);
  const std::string file = tree.path("tmp/object"), stored = tree.path("tmp/stored"), back = tree.path("tmp/back");
  benchsupport::write_object(file, mb);
  const std::string tag = "objbench" + std::to_string(getpid());
  const std::string fifo = "/tmp/.okumen.catbench" + std::to_string(getpid());
  const std::vector<std::vector<std::string>> okuc_in = {
      {OKUC_BIN, "-pref", pref, "-bkpobj", "-start", "-I" + file, "-D", "pool=daily", "drivepack=pack1", "tag=" + tag}};
  const std::vector<std::vector<std::string>> okuc_out = {{OKUC_BIN, "-pref", pref, "-rstobj", "-start", "-D", "tag=" + tag}};
  const std::vector<std::vector<std::string>> cat_in = {{"/bin/sh", "-c", "exec cat \"$1\" > \"$0\"", fifo, file},
                                                        {"/bin/sh", "-c", "exec cat \"$0\" > \"$1\"", fifo, stored}};
  const std::vector<std::vector<std::string>> cat_out = {{"/bin/sh", "-c", "exec cat \"$1\" > \"$0\"", fifo, stored},
                                                         {"/bin/cat", fifo}};
  std::vector<double> okuc_store, cat_store, okuc_replay, cat_replay, okuc_first, cat_first;
  bool ok = true;
  for (long i = 0; i < rounds; ++i) {
    // The two take turns at going first.
    for (int k = 0; k < 2; ++k) {
      const bool okuc_turn = (k == 0) == (i % 2 == 0);
      if (!okuc_turn) {
        unlink(fifo.c_str());
        must(mkfifo(fifo.c_str(), 0600) == 0, "mkfifo");
      }
      const Round in = store(okuc_turn ? okuc_in : cat_in, -1);
      const Round out = replay(okuc_turn ? okuc_out : cat_out, back);
      unlink(fifo.c_str());
      const bool round_ok = in.ok && out.ok && out.bytes == mb * (1LL << 20) && same_size(file, back);
      ok = ok && round_ok;
      (okuc_turn ? okuc_store : cat_store).push_back(rate(in, mb));
      (okuc_turn ? okuc_replay : cat_replay).push_back(rate(out, mb));
      (okuc_turn ? okuc_first : cat_first).push_back(out.first_byte);
      std::printf("round %ld %s: in %.0f MiB/s, out %.0f MiB/s, first byte out after %.3f s%s\n", i + 1,
                  okuc_turn ? "okuc" : "cat", rate(in, mb), rate(out, mb), out.first_byte,
                  round_ok ? "" : " (FAILED: statuses or byte count)");
    }
  }
  const double in_ratio = median(cat_store) > 0 ? median(okuc_store) / median(cat_store) : 0;
  const double out_ratio = median(cat_replay) > 0 ? median(okuc_replay) / median(cat_replay) : 0;
  std::printf("%ld MiB, medians of %ld rounds: bkpobj %.0f MiB/s against cat into a FIFO %.0f MiB/s, ratio %.2f; "
              "rstobj %.0f MiB/s against cat out of a FIFO %.0f MiB/s, ratio %.2f (goal 0.5 each); first byte out "
              "after %.3f s (okuc, with login, job and handshake) and %.3f s (cat)\n",
              mb, rounds, median(okuc_store), median(cat_store), in_ratio, median(okuc_replay), median(cat_replay),
              out_ratio, median(okuc_first), median(cat_first));
  benchsupport::table_row("object backup (okuc -bkpobj -start), vs cat into a FIFO", median(okuc_store),
                          median(cat_store), "MiB/s", in_ratio, ">= 0.5");
  benchsupport::table_row("object restore (okuc -rstobj -start), vs cat out of a FIFO", median(okuc_replay),
                          median(cat_replay), "MiB/s", out_ratio, ">= 0.5");
  kill(daemon_pid, SIGTERM);
  wait_exit(daemon_pid, 10);
  unlink(file.c_str());
  unlink(stored.c_str());
  unlink(back.c_str());
  return ok ? 0 : 1;
}
