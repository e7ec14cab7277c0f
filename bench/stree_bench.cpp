// What the selection tree costs, on a private Xvfb, over a temporary directory of
// 50,000 files: (a) one read of the directory into the tree (stree_fill_list: the
// local reader, the sort and the marks), its layout and its first draw, against a
// plain opendir, readdir and lstat loop over the same directory; (b) the same read
// with a result list of 1,000 of the directory's paths, against the read without
// one; (c) select all over the 50,000 items, printed. The sides of (a) and (b)
// alternate in pairs, each going first in turn; the median ratio of the pairs is
// printed. Goals: the read within 3 times the plain loop, and the read with a result
// list within 1.3 times the read without one.
// The world's header first: it brings gtest before Xlib, whose X.h defines None.
#include "bench/widget_bench_world.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "guikit/gattr.h"
#include "guikit/glist.h"
#include "guikit/gmsg.h"
#include "guiwidgets/gstree.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"

namespace {
using benchsupport::median;
using benchsupport::must;
using Clock = std::chrono::steady_clock;

const long kFiles = benchsupport::env_number("STREE_BENCH_FILES", 50000);
constexpr int kResultPaths = 1000;

std::map<std::string, std::vector<double>> ratios, seconds;

std::string random_name(std::mt19937 &rng) {
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string s(12, 'a');
  for (char &c : s) c = static_cast<char>(letter(rng));
  return s;
}

struct World : benchsupport::WidgetWorld {
  std::string dir;
  std::vector<std::string> names;
  gui_stree *plain_tree = nullptr, *result_tree = nullptr, *all_tree = nullptr;
  std::mt19937 rng{20261213};

  World() : WidgetWorld("STREE", {"MAIN", "BORDER", "SCROLL", "TITLE", "ACTIVE"}) {
    for (const char *section : {"ZONE", "SCROLLBAR"}) {
      add_section(section);
      int i = 0;
      for (const char *e : {"MAIN", "CURSOR", "XZ_BORDER", "XZ_ITEM", "XZ_SCROLL"})
        must(add_attr_entry(i++, e, "black", "white", "fixed", 0, 0) == 0, "attribute entry");
    }
    use_product_images();
    char tmpl[] = "/tmp/stree_benchXXXXXX";
    must(mkdtemp(tmpl) != nullptr, "temporary directory");
    dir = tmpl;
    for (long k = 0; k < kFiles; ++k) {
      names.push_back(random_name(rng) + (k % 10 == 0 ? ".c" : ""));
      const int fd = ::open((dir + "/" + names.back()).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      if (fd >= 0) close(fd);
    }
    plist *result = create_list("bench_result");
    for (int k = 0; k < kResultPaths; ++k)
      xmodaddprop(xaddelem(result), "FULLNAME", (dir + "/" + names[static_cast<std::size_t>(k) * 7 % names.size()]).c_str());
    plain_tree = open("plain", 0, 1, nullptr);
    result_tree = open("withresult", 34, 1, "bench_result");
    plist *all = create_list("bench_all");
    all_tree = open("all", 68, 3, "bench_all");
    xlmodprop(all_tree->list, "SELECTALL", "1");
    stree_objinit(all_tree, all_tree->list, all, "NOM", 0, 3);
    (void)all;
    drain();
  }
  ~World() { std::system(("rm -rf '" + dir + "'").c_str()); }

  gui_stree *open(const char *name, int column, int mode, const char *result) {
    const std::string list = std::string(name) + "_list", d1 = std::string(name) + "_d1",
                      d2 = std::string(name) + "_d2";
    dot(d1.c_str(), column, 0);
    dot(d2.c_str(), column + 32, 60);
    plist *options = create_list(list.c_str());
    xlmodprop(options, "STARTDIR", dir.c_str());
    xlmodprop(options, "MODE", std::to_string(mode).c_str());
    must(open_stree(name, "bench", list.c_str(), result, d1.c_str(), d2.c_str(), 0, mode) == -1, "open_stree");
    return stree_by_name(name);
  }

  // The read, the layout and the first draw of the tree's directory.
  double read(gui_stree *t) {
    auto t0 = Clock::now();
    must(stree_fill_list(t) == -1, "stree_fill_list");
    stree_restack_elems(t);
    stree_set_range(t);
    stree_draw(t, nullptr);
    XSync(dpy, False);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    drain();
    return s;
  }
  // The plain loop: every entry's name read and its link examined.
  double plain() {
    auto t0 = Clock::now();
    DIR *d = opendir(dir.c_str());
    must(d != nullptr, "opendir");
    const int fd = dirfd(d);
    long seen = 0;
    while (dirent *e = readdir(d)) {
      struct stat st;
      if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++seen;
    }
    closedir(d);
    must(seen >= kFiles, "plain loop");
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
  double select_all() {
    razlist(all_tree->result_list);
    auto t0 = Clock::now();
    must(stree_selectall(&all_tree->header, nullptr, 0, nullptr) == -1, "select all");
    XSync(dpy, False);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    drain();
    return s;
  }
};

World &world() {
  static World w;
  return w;
}

void BM_Read(benchmark::State &state) {
  World &w = world();
  static long round = 0;
  for (auto _ : state) {
    double tree = 0, loop = 0;
    benchsupport::alternate(
        round++, [&] { tree = w.read(w.plain_tree); }, [&] { loop = w.plain(); });
    ratios["read"].push_back(tree / loop);
    seconds["read"].push_back(tree);
    seconds["loop"].push_back(loop);
    state.counters["tree_ms"] = tree * 1e3;
    state.counters["loop_ms"] = loop * 1e3;
  }
}
BENCHMARK(BM_Read)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

void BM_ReadWithResult(benchmark::State &state) {
  World &w = world();
  static long round = 0;
  for (auto _ : state) {
    double with = 0, without = 0;
    benchsupport::alternate(
        round++, [&] { with = w.read(w.result_tree); }, [&] { without = w.read(w.plain_tree); });
    ratios["result"].push_back(with / without);
    seconds["result"].push_back(with);
    state.counters["with_ms"] = with * 1e3;
    state.counters["without_ms"] = without * 1e3;
  }
}
BENCHMARK(BM_ReadWithResult)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State &state) {
  World &w = world();
  for (auto _ : state) {
    const double s = w.select_all();
    seconds["selectall"].push_back(s);
    state.counters["ms"] = s * 1e3;
  }
}
BENCHMARK(BM_SelectAll)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double read = median(seconds["read"]), loop = median(seconds["loop"]);
  std::printf("read of %ld files into a tree (stree_fill_list, layout, first draw): %.1f ms against an opendir, "
              "readdir and lstat loop %.1f ms, ratio %.2f (goal at most 3)\n",
              kFiles, read * 1e3, loop * 1e3, median(ratios["read"]));
  std::printf("the same read with a result list of %d paths: %.1f ms, ratio %.2f to the read without one (goal at "
              "most 1.3)\n",
              kResultPaths, median(seconds["result"]) * 1e3, median(ratios["result"]));
  std::printf("select all over %ld items: %.1f ms\n", kFiles, median(seconds["selectall"]) * 1e3);
  benchsupport::table_row("selection tree read, 50,000 files", read * 1e3, loop * 1e3, "ms", median(ratios["read"]),
                          "at most 3");
  benchsupport::table_row("selection tree read with 1,000 result paths", median(seconds["result"]) * 1e3, read * 1e3,
                          "ms", median(ratios["result"]), "at most 1.3");
  return 0;
}
