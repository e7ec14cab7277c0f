// Program hooks for test programs: they record what the library reported so
// that tests can assert on it. usage and myexit end the process (use death tests).
#pragma once
#include <string>
#include <vector>

namespace testhooks {
struct Report {
  std::string text;
  std::string key;  // empty for pspace
};
// Everything reported through pspace/xspace since the last clear().
const std::vector<Report> &reports();
void clear();
// Texts only, in order.
std::vector<std::string> texts();
// True when some report's text contains the fragment.
bool reported(const std::string &fragment);
}  // namespace testhooks
