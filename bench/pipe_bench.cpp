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
#include "bench/table_row.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/standin_fixture.h"

namespace {
using benchsupport::env_number;
using benchsupport::must;
using Clock = std::chrono::steady_clock;
using daemontest::free_port;
using daemontest::port_free;
using daemontest::wait_exit;
using daemontest::wait_until;

struct Round {
  double seconds = 0, first_byte = 0;
  long long bytes = 0;
  bool ok = false;
};

// Starts a program with its standard input and output on the descriptors given.
pid_t spawn(const std::vector<std::string> &args, int in, int out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (in >= 0) dup2(in, 0);
  if (out >= 0) dup2(out, 1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

pid_t daemon_pid = -1;

// The daemon with the stand-in backup server for "OKUTRANS", the user admin, and the
// preference file of okuc towards it; the path of that file, "" on failure.
std::string start_backup_server(testsupport::ProductTree &tree) {
  const int port = free_port();
  tree.write("etc/okumend.cfg", "PORT_NUMBER \"" + std::to_string(port) +
                                    "\"\nNLP_NODAEMON \"1\"\nDONT_USE_PS \"1\"\nADMINSERVER \"127.0.0.2\"\n");
  tree.write("etc/services", "OKUTRANS backup_standin backup_standin -dir=" + tree.path("standin") + "\n");
  tree.write("etc/auth.cfg", "* x ALLOW * *\n");
  tree.write("etc/proxy.cfg", "*, * *\n");
  tree.write("standin/users", standintest::seed_users(), 0666);
  symlink(BACKUP_STANDIN_BIN, tree.path("bin/backup_standin").c_str());
  static char *no_env[] = {nullptr};
  myenviron = no_env;
  if (!nlp_inienv2("OKUBENCH", "okubench", "okubench", nullptr)) return "";
  daemon_pid = fork();
  if (daemon_pid == 0) {
    execl(OKUMEND_BIN, "okumend", "start", static_cast<char *>(nullptr));
    _exit(127);
  }
  if (!wait_until([port] { return !port_free(port); })) return "";
  return tree.write("okuc/okuc.param", "LOGIN=\"admin\"\nPASSWORD=\"secret\"\nNODE=\"127.0.0.1\"\nPORTNUM=\"" +
                                           std::to_string(port) + "\"\n");
}
}  // namespace

int main() {
  const long mb = env_number("OKUC_PIPE_BENCH_MB", 1024);
  const long rounds = env_number("OKUC_PIPE_BENCH_ROUNDS", 3);
  testsupport::ProductTree tree;
  const std::string pref = start_backup_server(tree);
  must(!pref.empty(), "starting the daemon");
  const std::string file = tree.path("tmp/object");
  {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    must(fd >= 0, "creating the object");
    std::vector<unsigned char> block(1 << 20);
    unsigned x = 12345;
    for (auto &c : block) c = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
    for (long i = 0; i < mb; ++i) {
      block[0] = static_cast<unsigned char>(i);
      must(write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()), "writing the object");
    }
    close(fd);
  }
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
