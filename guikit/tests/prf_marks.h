// A preference keyword for the tests of the file readers: MARK and a text
// remembers the text, so that a test sees which lines of which files were read.
// It writes nothing.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "guikit/gprf.h"

namespace guitest {
inline std::vector<std::string> &marks() {
  static std::vector<std::string> v;
  return v;
}
inline int prf_mark(prf_arg *args, int count, FILE *, const char *mode) {
  if (*mode == 'w') return -1;
  if (count != 1) return 0;
  marks().push_back(args[0].text);
  return -1;
}
}  // namespace guitest
