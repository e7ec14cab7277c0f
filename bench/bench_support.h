// What every benchmark program needs around its measurements: its sizes and rounds
// from the environment, and the end of the run, with the step named, when a step
// of the set-up or of a round fails.
#pragma once
#include <errno.h>

#include <cstdio>
#include <cstdlib>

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

}  // namespace benchsupport
