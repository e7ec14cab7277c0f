// What every test holding the console in its own process sets up first: descriptors
// 3 and 4 held before anything else of the test opens one, and the failures the
// report hook's observer records.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace consoletest {

// The console that is no clone takes descriptors 3 and 4 over: they are held before
// anything else of the test opens a descriptor.
inline const bool descriptors_held = [] {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  if (null != 3) dup2(null, 3);
  if (null != 4) dup2(null, 4);
  if (null > 4) close(null);
  return true;
}();

// The failures reported through the report hook's observer, as (key, text).
inline std::vector<std::pair<std::string, std::string>> &reports() {
  static std::vector<std::pair<std::string, std::string>> r;
  return r;
}
}  // namespace consoletest
