// The archive stream against GNU tar, on the same trees in one run: one large file
// (1 GiB) and many small files (20,000 of 1 to 8 KiB). Packing into a pipe read by
// cat (tar as well: into /dev/null it would skip reading the data), unpacking into
// an empty directory, and a tree sent over a loopback session with recovery on and
// restored at the other end, against tar through a plain TCP socket. Prints tar's
// time over the archive stream's for each (higher is faster for the archive stream;
// goal 1.0, at least 0.7 for the file forms), the median of the rounds, the two
// sides of each form taking turns at going first.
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

double seconds(const std::function<void()> &fn) {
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

double okuar_over_session(const std::string &work, const std::string &tree, const std::string &root) {
  benchsupport::Pair pair;
  return benchsupport::timed(
      [&] {
        pacx *acx = session(pair.a);
        struct stat st;
        must(lstat((work + "/" + tree).c_str(), &st) == 0, "stat");
        okuar_backup *w = new_okuar_backup(nullptr, acx);
        must(okuar_backup_dir(w, work.c_str(), tree.c_str(), &st), "sending the tree");
        delete_okuar_backup(w);
        must(acx_snd(acx, 0, nullptr, nullptr, -1, 1) == -1, "the last vector");
      },
      [&] {
        pacx *acx = session(pair.b);
        okuar_restore *r = new_okuar_restore(nullptr, acx);
        must(okuar_restore_files(r, root.c_str()), "receiving the tree");
        delete_okuar_restore(r);
      });
}

double tar_over_socket(const std::string &work, const std::string &tree, const std::string &root) {
  benchsupport::Pair pair;
  must(mkdir(root.c_str(), 0755) == 0, "mkdir");
  auto run_tar = [](int fd, int as, const std::vector<const char *> &args) {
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
        if (p == 0) run_tar(pair.a, 1, {"tar", "-cf", "-", "-C", work.c_str(), tree.c_str()});
        int st = 0;
        waitpid(p, &st, 0);
        must(WIFEXITED(st) && WEXITSTATUS(st) == 0, "tar -c");
        shutdown(pair.a, SHUT_WR);
      },
      [&] {
        pid_t p = fork();
        if (p == 0) run_tar(pair.b, 0, {"tar", "-xf", "-", "-C", root.c_str()});
        int st = 0;
        waitpid(p, &st, 0);
        must(WIFEXITED(st) && WEXITSTATUS(st) == 0, "tar -x");
      });
}

}  // namespace

int main() {
  const long big_mb = env_number("OKUAR_BENCH_BIG_MB", 1024), files = env_number("OKUAR_BENCH_FILES", 20000);
  const long rounds = env_number("OKUAR_BENCH_ROUNDS", 3);
  char tmpl[] = "/tmp/okuar_bench.XXXXXX";
  must(mkdtemp(tmpl) != nullptr, "mkdtemp");
  const std::string work = tmpl, tool = OKUARTOOL_BIN;
  std::printf("trees: one file of %ld MiB; %ld files of 1 to 8 KiB; %ld rounds\n", big_mb, files, rounds);
  make_trees(work, big_mb, files);
  const std::string out = work + "/out";
  for (const char *tree : {"big", "small"}) {
    const std::string src = work + "/" + tree, oar = work + "/" + tree + ".oar", tar = work + "/" + tree + ".tar";
    must(sh(tool + " pack " + src + " " + oar) == 0 && sh("tar -cf " + tar + " -C " + work + " " + tree) == 0,
         "making the archives");
    // Per form: the ratios of the rounds and each side's times.
    struct Form {
      const char *name, *goal;
      std::vector<double> ratio, tar_s, oar_s;
    } forms[] = {{"pack", ">= 0.7", {}, {}, {}}, {"unpack", ">= 0.7", {}, {}, {}}, {"over a session", ">= 1.0", {}, {}, {}}};
    auto empty_out = [&](bool make) {
      must(sh("rm -rf " + out) == 0 && (!make || mkdir(out.c_str(), 0755) == 0), "emptying");
    };
    for (long r = 0; r < rounds; ++r) {
      // Each form's two sides in turns: tar first in even rounds.
      auto pair = [&](Form &f, const std::function<double()> &tar_side, const std::function<double()> &oar_side) {
        double t_tar = 0, t_oar = 0;
        benchsupport::alternate(
            r, [&] { t_tar = tar_side(); }, [&] { t_oar = oar_side(); });
        f.ratio.push_back(t_tar / t_oar);
        f.tar_s.push_back(t_tar);
        f.oar_s.push_back(t_oar);
      };
      pair(
          forms[0],
          [&] { return seconds([&] { must(sh("tar -cf - -C " + work + " " + tree + " | cat > /dev/null") == 0, "tar -c"); }); },
          [&] { return seconds([&] { must(sh(tool + " pack " + src + " - | cat > /dev/null") == 0, "okuartool pack"); }); });
      pair(
          forms[1],
          [&] {
            empty_out(true);
            return seconds([&] { must(sh("tar -xf " + tar + " -C " + out) == 0, "tar -x"); });
          },
          [&] {
            empty_out(true);
            return seconds([&] { must(sh(tool + " unpack " + oar + " " + out) == 0, "okuartool unpack"); });
          });
      pair(
          forms[2],
          [&] {
            empty_out(false);
            return tar_over_socket(work, tree, out);
          },
          [&] {
            empty_out(false);
            return okuar_over_session(work, tree, out);
          });
      empty_out(false);
      std::printf("  %s round %ld: pack %.2f, unpack %.2f, session %.2f (session: tar %.3f s, archive stream %.3f s)\n",
                  tree, r + 1, forms[0].ratio.back(), forms[1].ratio.back(), forms[2].ratio.back(),
                  forms[2].tar_s.back(), forms[2].oar_s.back());
      std::fflush(stdout);
    }
    std::printf("%-5s ratio (tar time / archive stream time): pack %.2f, unpack %.2f, over a session %.2f\n", tree,
                benchsupport::median(forms[0].ratio), benchsupport::median(forms[1].ratio),
                benchsupport::median(forms[2].ratio));
    for (const Form &f : forms) {
      const std::string path = std::string("archive stream, ") + tree + " tree, " + f.name + " (tar time / ours)";
      benchsupport::table_row(path.c_str(), benchsupport::median(f.oar_s) * 1000, benchsupport::median(f.tar_s) * 1000,
                              "ms", benchsupport::median(f.ratio), f.goal);
    }
  }
  sh("rm -rf " + work);
  return 0;
}
