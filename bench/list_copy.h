// The baseline of the console's list benchmarks: o3ui_copy_list of a list into a new
// one, and the seconds a step took.
#pragma once
#include <chrono>

#include "bench/bench_support.h"
#include "console/framework/o3ui_lists.h"
#include "runtime/plist.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline plist *copy_of(plist *src) {
  plist *copy = newlist();
  must(copy && o3ui_copy_list(src, copy) == -1, "o3ui_copy_list");
  return copy;
}

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace benchsupport
