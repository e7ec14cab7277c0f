// The archive stream against GNU tar, on the same trees in one run: one large file
// (1 GiB) and many small files (20,000 of 1 to 8 KiB). The baseline is tar as a user
// would run it for speed, with 64 KiB records (-b 128): okuartool writes in 64 KiB
// pieces, and tar's default 10 KiB records cost tar a write per 10 KiB, which made
// tar look slow into a pipe. Tar with its default records stays as a second row for
// packing, the tar most scripts run.
// The forms: packing into a pipe read by cat (tar as well: into /dev/null it would
// skip reading the data) and into a file (removed after each side, untimed);
// unpacking into an empty directory; and a tree sent over a loopback session with
// recovery on and restored at the other end by a process of its own (forked when the
// benchmark starts), against tar -b 128 through a plain TCP socket. Prints tar's time
// over the archive stream's for each (higher is faster for the archive stream; goal
// at least 0.7 for the file forms, 1.0 over a session), the median of the rounds, the
// sides of each form taking turns at going first. Before the rounds of a tree a file of
// the big tree's size is written and removed, untimed (see warm_memory). The two ends
// of a session, ours and tar's, run on two processors of their own (send_cpu).
// OKUAR_BENCH_BIG_MB, OKUAR_BENCH_FILES and OKUAR_BENCH_ROUNDS change the sizes and
// the number of rounds (default 1024, 20000, 3).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "bench/bench_support.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "nlp/connection.h"
#include "sysdbsvc/archive/okuar_backup.h"
#include "sysdbsvc/archive/okuar_restore.h"

namespace {
using benchsupport::env_number;
using benchsupport::must;
using Clock = std::chrono::steady_clock;

int sh(const std::string &cmd) {
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Each step starts with what the earlier ones wrote on the disk: a write-back still
// running would fall on whichever side comes next.
double seconds(const std::function<void()> &fn) {
  sync();
  auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void write_file(const std::string &path, std::size_t size, unsigned seed) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  must(fd >= 0, "creating a file of the tree");
  std::vector<unsigned char> block(1 << 20);
  unsigned x = seed * 2654435761u + 1;
  for (auto &c : block) {
    x = x * 1103515245u + 12345u;
    c = static_cast<unsigned char>(x >> 16);
  }
  for (std::size_t done = 0; done < size;) {
    std::size_t n = std::min(block.size(), size - done);
    block[0] = static_cast<unsigned char>(done >> 20);  // no two blocks alike
    must(write(fd, block.data(), n) == static_cast<ssize_t>(n), "writing a file of the tree");
    done += n;
  }
  close(fd);
}

// Writes a file of `mb` MiB and removes it, untimed: the memory the page cache takes
// for it is then the kernel's to give again. On a virtual machine the first use of a
// page of the guest's memory is slow (the host backs it then): the first side of a
// round to write a whole tree met that and took up to five times its time.
void warm_memory(const std::string &path, long mb) {
  write_file(path, static_cast<std::size_t>(mb) << 20, 7);
  must(unlink(path.c_str()) == 0, "removing the warming file");
  sync();
}

// The two trees below work: work/big/file and work/small/dNNN/fNNN.
void make_trees(const std::string &work, long big_mb, long files) {
  must(mkdir((work + "/big").c_str(), 0755) == 0 && mkdir((work + "/small").c_str(), 0755) == 0, "mkdir");
  write_file(work + "/big/file", static_cast<std::size_t>(big_mb) << 20, 1);
  for (long i = 0; i < files; ++i) {
    std::string d = work + "/small/d" + std::to_string(i / 100);
    if (i % 100 == 0) must(mkdir(d.c_str(), 0755) == 0, "mkdir");
    write_file(d + "/f" + std::to_string(i % 100), 1024 + static_cast<std::size_t>((i * 7919) % (7 * 1024 + 1)),
               static_cast<unsigned>(i));
  }
}

// A session over one end of the pair with packet numbering and recovery on (no
// recovery port: nothing is cut, but every packet is kept for resending).
pacx *session(int fd) {
  pconn *c = benchsupport::wrap(fd);
  c->options |= NLP_OPT_RECOVERY;
  c->nxtpktnum = 1;
  c->lastpktnum = 0;
  c->flags |= PCONN_NOCLOSE;
  pacx *acx = acx_alloc(c);
  init_pacx(acx, c);
  acx->status = ACX_SESSION_OPEN;
  return acx;
}

// The processors of the two ends of a session, one each, as the two ends of a session
// on two hosts: on one processor the kernel, which wakes a reader on its writer's
// processor, ran them in turns in some rounds and side by side in others (0.5 s or
// 1.0 s for the big tree). The same two for tar's two ends. Chosen before the
// receiving process is forked; -1 when the program may use only one processor.
int send_cpu = -1, receive_cpu = -1;

void choose_session_cpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (send_cpu < 0) {
      send_cpu = cpu;
    } else {
      receive_cpu = cpu;
      return;
    }
  }
  send_cpu = -1;
}

// Runs `fn` with the calling thread on processor `cpu` (when there is one), then puts
// its processors back.
template <typename Fn>
auto on_cpu(int cpu, Fn fn) {
  cpu_set_t saved;
  const bool bound = cpu >= 0 && sched_getaffinity(0, sizeof saved, &saved) == 0 && benchsupport::bind_to_cpu(cpu);
  auto result = fn();
  if (bound) (void)sched_setaffinity(0, sizeof saved, &saved);
  return result;
}

// The restoring side of a session: the receiving process restores into the
// directory given with the round.
void restore_from(int fd, const std::string &root) {
  if (receive_cpu >= 0) (void)benchsupport::bind_to_cpu(receive_cpu);
  pacx *acx = session(fd);
  okuar_restore *r = new_okuar_restore(nullptr, acx);
  must(okuar_restore_files(r, root.c_str()), "receiving the tree");
  delete_okuar_restore(r);
}

benchsupport::Receiver *receiver = nullptr;

double okuar_over_session(const std::string &work, const std::string &tree, const std::string &root) {
  benchsupport::Pair pair;
  return on_cpu(send_cpu, [&] {
    return receiver->timed(pair.b, 0, root, [&] {
      pacx *acx = session(pair.a);
      struct stat st;
      must(lstat((work + "/" + tree).c_str(), &st) == 0, "stat");
      okuar_backup *w = new_okuar_backup(nullptr, acx);
      must(okuar_backup_dir(w, work.c_str(), tree.c_str(), &st), "sending the tree");
      delete_okuar_backup(w);
      must(acx_snd(acx, 0, nullptr, nullptr, -1, 1) == -1, "the last vector");
    });
  });
}

double tar_over_socket(const std::string &work, const std::string &tree, const std::string &root) {
  benchsupport::Pair pair;
  must(mkdir(root.c_str(), 0755) == 0, "mkdir");
  auto run_tar = [](int fd, int as, const std::vector<const char *> &args) {
    const int cpu = as == 1 ? send_cpu : receive_cpu;
    if (cpu >= 0 && !benchsupport::bind_to_cpu(cpu)) _exit(125);
    if (dup2(fd, as) < 0) _exit(126);
    std::vector<char *> argv;
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    execvp("tar", argv.data());
    _exit(127);
  };
  return benchsupport::timed(
      [&] {
        pid_t p = fork();
        if (p == 0) run_tar(pair.a, 1, {"tar", "-b", "128", "-cf", "-", "-C", work.c_str(), tree.c_str()});
        int st = 0;
        waitpid(p, &st, 0);
        must(WIFEXITED(st) && WEXITSTATUS(st) == 0, "tar -c");
        shutdown(pair.a, SHUT_WR);
      },
      [&] {
        pid_t p = fork();
        if (p == 0) run_tar(pair.b, 0, {"tar", "-b", "128", "-xf", "-", "-C", root.c_str()});
        int st = 0;
        waitpid(p, &st, 0);
        must(WIFEXITED(st) && WEXITSTATUS(st) == 0, "tar -x");
      });
}

// The rounds of one comparison: the archive stream's times, the baseline's, and the
// baseline's time over ours in each round.
struct Row {
  std::string name;
  const char *goal;
  std::vector<double> ours, base, ratio;
  void add(double o, double b) {
    ours.push_back(o);
    base.push_back(b);
    ratio.push_back(b / o);
  }
  void print_row(const char *tree) const {
    const std::string path = std::string("archive stream, ") + tree + " tree, " + name;
    benchsupport::table_row(path.c_str(), benchsupport::median(ours) * 1000, benchsupport::median(base) * 1000, "ms",
                            benchsupport::median(ratio), goal);
  }
};

}  // namespace

int main() {
  choose_session_cpus();
  // Forked first, while this process has built nothing.
  benchsupport::Receiver receiving({restore_from});
  receiver = &receiving;
  const long big_mb = env_number("OKUAR_BENCH_BIG_MB", 1024), files = env_number("OKUAR_BENCH_FILES", 20000);
  const long rounds = env_number("OKUAR_BENCH_ROUNDS", 3);
  char tmpl[] = "/tmp/okuar_bench.XXXXXX";
  must(mkdtemp(tmpl) != nullptr, "mkdtemp");
  const std::string work = tmpl, tool = OKUARTOOL_BIN;
  std::printf("trees: one file of %ld MiB; %ld files of 1 to 8 KiB; %ld rounds\n", big_mb, files, rounds);
  make_trees(work, big_mb, files);
  const std::string out = work + "/out", packed = work + "/packed";
  const std::string tar128 = "tar -b 128 ", tar_default = "tar ";
  for (const char *tree : {"big", "small"}) {
    const std::string src = work + "/" + tree, oar = work + "/" + tree + ".oar", tar = work + "/" + tree + ".tar";
    const std::string tar_src = " -C " + work + " " + tree;
    must(sh(tool + " pack " + src + " " + oar) == 0 && sh(tar128 + "-cf " + tar + tar_src) == 0, "making the archives");
    warm_memory(work + "/warm", big_mb);
    Row pipe{"pack into a pipe (tar -b 128 time / ours)", ">= 0.7", {}, {}, {}};
    Row pipe_default{"pack into a pipe (tar time, 10 KiB records / ours)", "-", {}, {}, {}};
    Row file{"pack into a file (tar -b 128 time / ours)", ">= 0.7", {}, {}, {}};
    Row file_default{"pack into a file (tar time, 10 KiB records / ours)", "-", {}, {}, {}};
    Row unpack{"unpack (tar -b 128 time / ours)", ">= 0.7", {}, {}, {}};
    Row session{"over a session (tar -b 128 through a socket / ours)", ">= 1.0", {}, {}, {}};
    auto empty_out = [&](bool make) {
      must(sh("rm -rf " + out) == 0 && (!make || mkdir(out.c_str(), 0755) == 0), "emptying");
      sync();
    };
    // A pack command's time into a pipe, or into the file (removed afterwards).
    auto into_pipe = [&](const std::string &cmd, const char *what) {
      return seconds([&] { must(sh(cmd + " | cat > /dev/null") == 0, what); });
    };
    auto into_file = [&](const std::string &cmd, const char *what) {
      double t = seconds([&] { must(sh(cmd) == 0, what); });
      must(unlink(packed.c_str()) == 0, "removing the packed file");
      return t;
    };
    for (long r = 0; r < rounds; ++r) {
      double oar_s = 0, tar_s = 0, def_s = 0;
      benchsupport::in_turns(r, {[&] { oar_s = into_pipe(tool + " pack " + src + " -", "okuartool pack"); },
                                 [&] { tar_s = into_pipe(tar128 + "-cf -" + tar_src, "tar -c"); },
                                 [&] { def_s = into_pipe(tar_default + "-cf -" + tar_src, "tar -c"); }});
      pipe.add(oar_s, tar_s);
      pipe_default.add(oar_s, def_s);
      benchsupport::in_turns(r, {[&] { oar_s = into_file(tool + " pack " + src + " " + packed, "okuartool pack"); },
                                 [&] { tar_s = into_file(tar128 + "-cf " + packed + tar_src, "tar -c"); },
                                 [&] { def_s = into_file(tar_default + "-cf " + packed + tar_src, "tar -c"); }});
      file.add(oar_s, tar_s);
      file_default.add(oar_s, def_s);
      benchsupport::alternate(
          r,
          [&] {
            empty_out(true);
            oar_s = seconds([&] { must(sh(tool + " unpack " + oar + " " + out) == 0, "okuartool unpack"); });
          },
          [&] {
            empty_out(true);
            tar_s = seconds([&] { must(sh(tar128 + "-xf " + tar + " -C " + out) == 0, "tar -x"); });
          });
      unpack.add(oar_s, tar_s);
      benchsupport::alternate(
          r,
          [&] {
            empty_out(false);
            oar_s = okuar_over_session(work, tree, out);
          },
          [&] {
            empty_out(false);
            tar_s = tar_over_socket(work, tree, out);
          });
      session.add(oar_s, tar_s);
      empty_out(false);
      std::printf("  %s round %ld: pack into a pipe %.2f (default records %.2f), into a file %.2f (%.2f), unpack %.2f, "
                  "session %.2f (into a file: tar %.3f s, default records %.3f s, archive stream %.3f s; "
                  "session: tar %.3f s, archive stream %.3f s)\n",
                  tree, r + 1, pipe.ratio.back(), pipe_default.ratio.back(), file.ratio.back(),
                  file_default.ratio.back(), unpack.ratio.back(), session.ratio.back(), file.base.back(),
                  file_default.base.back(), file.ours.back(), session.base.back(), session.ours.back());
      std::fflush(stdout);
    }
    std::printf("%-5s ratio (tar -b 128 time / archive stream time): pack into a pipe %.2f, into a file %.2f, "
                "unpack %.2f, over a session %.2f\n",
                tree, benchsupport::median(pipe.ratio), benchsupport::median(file.ratio),
                benchsupport::median(unpack.ratio), benchsupport::median(session.ratio));
    for (const Row *row : {&pipe, &pipe_default, &file, &file_default, &unpack, &session}) row->print_row(tree);
  }
  sh("rm -rf " + work);
  return 0;
}
