// The ending hooks of test programs: both end the process (use death tests).
#include <cstdio>
#include <cstdlib>

#include "runtime/hooks.h"

void usage() {
  std::fflush(nullptr);
  std::exit(1);
}

void myexit(int status) {
  std::fflush(nullptr);
  std::exit(status);
}
