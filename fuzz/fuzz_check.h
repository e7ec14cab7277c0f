// How a fuzz target reports an input that broke one of its rules: the target's
// name and the rule on the error stream, then abort, so that the fuzzer keeps the
// input and the replay of the corpus fails on it.
#pragma once
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

// Returns only when ok holds.
inline void check(bool ok, const char *target, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
  }
}

}  // namespace fuzzsupport
