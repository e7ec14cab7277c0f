// What every benchmark program needs around its measurements: its sizes and rounds
// from the environment, the two sides of a pair timed in turns and the median of
// the rounds, whole reads and writes on a descriptor, and the end of the run, with
// the step named, when a step of the set-up or of a round fails.
#pragma once
#include <errno.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace benchsupport {

// The number in the environment variable, or dflt when it is absent or empty.
inline long env_number(const char *name, long dflt) {
  const char *v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : dflt;
}

// Ends the run (status 1) with "<program>: <what> failed" unless ok.
inline void must(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s failed\n", program_invocation_short_name, what);
    std::exit(1);
  }
}

// Writes all n bytes, a write taking what it takes; false when a write fails.
inline bool write_all(int fd, const void *p, std::size_t n) {
  for (auto *c = static_cast<const char *>(p); n > 0;) {
    const ssize_t w = write(fd, c, n);
    if (w <= 0) return false;
    c += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Reads exactly n bytes; false at the end of the stream or when a read fails.
inline bool read_all(int fd, void *p, std::size_t n) {
  for (auto *c = static_cast<char *>(p); n > 0;) {
    const ssize_t r = read(fd, c, n);
    if (r <= 0) return false;
    c += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The middle value (the upper one of an even count), 0 for none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One round of a pair: the project's side first in even rounds, the baseline's
// first in odd ones, so that neither side always meets a cold or a warm machine.
template <typename Project, typename Baseline>
void alternate(long round, Project &&project, Baseline &&baseline) {
  if (round % 2 == 0) {
    project();
    baseline();
  } else {
    baseline();
    project();
  }
}

// One round of three or more sides: side (round mod count) first, then the others
// in their order, so that over the rounds each side takes each place.
inline void in_turns(long round, const std::vector<std::function<void()>> &sides) {
  const std::size_t n = sides.size();
  for (std::size_t i = 0; i < n; ++i) sides[(static_cast<std::size_t>(round) + i) % n]();
}

// Binds the calling thread to one processor: the two sides of a pair timed in one
// thread then meet the same core and caches (on this kind of machine two processors
// can differ by half). False when the system refuses.
inline bool bind_to_cpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace benchsupport
