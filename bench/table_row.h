// One row of the summary table that scripts/bench prints after all the benchmarks:
// a line "TABLE<tab>path<tab>project<tab>baseline<tab>ratio<tab>goal" that the
// script collects from every benchmark's output.
#pragma once
#include <cstdio>

namespace benchsupport {

// The project's figure and the baseline's, in the unit given, their ratio and the
// goal the ratio is held to.
inline void table_row(const char *path, double project, double baseline, const char *unit, double ratio,
                      const char *goal) {
  std::printf("TABLE\t%s\t%.1f %s\t%.1f %s\t%.2f\t%s\n", path, project, unit, baseline, unit, ratio, goal);
  std::fflush(stdout);
}

}  // namespace benchsupport
