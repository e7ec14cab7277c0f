// What the calendar of scheduled runs costs with the schedule cache holding 20,000
// runs over five months (in TIME order, as the cache keeps them): marking the month
// shown (the middle one) in a calendar's 42 cells and listing the runs of one day of
// it (in one walk, as the window does), against one plain pass over the same list
// reading every run's TIME, the two sides taking turns at going first; the median
// ratio is printed, goal at most 2. Then a month
// change without the cache's round trip (the new criteria, the cells cleared and the
// new month marked) in milliseconds. No display is needed: the cells are a plain
// list as the calendar widget makes it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/table_row.h"
#include "console/config/periodic_rules.h"
#include "console/config/periodics.h"
#include "runtime/plist.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20000;
constexpr int kRounds = 51;
constexpr const char *kTypes[] = {"TOTAL", "INCREMENTAL", "DIFFERENTIAL", "ARCHIVE"};

// The five months of criteria for June 2024, each holding a fifth of the runs,
// spread over its days and hours.
plist *make_runs() {
  const int months[][2] = {{2023, 6}, {2024, 5}, {2024, 6}, {2024, 7}, {2025, 6}};
  plist *runs = newlist();
  plist_elem *last = nullptr;
  for (int k = 0; k < kRuns; ++k) {
    const int *ym = months[k * 5 / kRuns];
    const int within = k % (kRuns / 5);
    const int day = 1 + within * 28 / (kRuns / 5), minute = within % 1440;
    char time[32], name[32];
    std::snprintf(time, sizeof time, "%.4d%.2d%.2dT%.2d%.2d", ym[0], ym[1], day, minute / 60, minute % 60);
    std::snprintf(name, sizeof name, "per%d", k % 97);
    last = xpielem(last, runs);
    xmodprop(last, "TIME", time);
    xmodprop(last, "PER_NAME", name);
    xmodprop(last, "LTYPE", kTypes[k % 4]);
  }
  return runs;
}

plist *make_cells() {
  plist *cells = newlist();
  plist_elem *last = nullptr;
  // June 2024 begins on a Saturday: six leading blank cells.
  for (int i = 0; i < 42; ++i) {
    last = xpielem(last, cells);
    const int day = i - 5;
    if (day >= 1 && day <= 30) xmodprop(last, "NAME", std::to_string(day).c_str());
    else xmodprop(last, "DUMMY", "1");
  }
  return cells;
}

void clear_marks(plist *cells) {
  for (plist_elem *e = cells->elems; e; e = e->next)
    for (const char *m : {"TYPE1", "TYPE2", "TYPE3", "TYPE4"}) xremprop(e, m);
}

double seconds_of(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  plist *runs = make_runs();
  plist *cells = make_cells();
  plist *rows = newlist();
  std::vector<double> ratios, ops, passes;
  volatile size_t sink = 0;
  for (int r = 0; r < kRounds; ++r) {
    double marked = 0, pass = 0;
    benchsupport::alternate(
        r,
        [&] {
          clear_marks(cells);
          razlist(rows);
          const auto a = Clock::now();
          sch_mark_month(runs, 6, 2024, cells, 17, rows);
          marked = seconds_of(Clock::now() - a);
        },
        [&] {
          const auto a = Clock::now();
          size_t n = 0;
          for (plist_elem *e = runs->elems; e; e = e->next) {
            char **t = xgetprop(e, "TIME");
            n += t && *t && (*t)[0] == '2';
          }
          pass = seconds_of(Clock::now() - a);
          sink = sink + n;
        });
    ops.push_back(marked);
    passes.push_back(pass);
    ratios.push_back(marked / pass);
  }
  const double ratio = benchsupport::median(ratios);
  std::printf("marking June 2024 and listing 17 June among %d runs: %.3f ms, %.2f x one plain pass (goal <= 2)\n",
              kRuns, benchsupport::median(ops) * 1e3, ratio);
  benchsupport::table_row("calendar month marked and one day listed (20,000 runs), vs one plain pass",
                          benchsupport::median(ops) * 1e3, benchsupport::median(passes) * 1e3, "ms", ratio, "<= 2");
  std::printf("rows listed: %d\n", xnbrnodes(rows));
  // A month change: the criteria of the new month, the cells cleared, its runs marked.
  std::vector<double> changes;
  for (int r = 0; r < kRounds; ++r) {
    const auto a = Clock::now();
    const std::string criteria = build_criteria(2024, 7, 2000, 2037);
    clear_marks(cells);
    sch_mark_month(runs, 7, 2024, cells);
    changes.push_back(seconds_of(Clock::now() - a));
    sink = sink + criteria.size();
  }
  std::printf("month change (criteria, marks cleared, month marked; the cache's round trip not included): %.3f ms\n",
              benchsupport::median(changes) * 1e3);
  freelist(rows);
  freelist(cells);
  freelist(runs);
  return ratio <= 2.0 ? 0 : 1;
}
