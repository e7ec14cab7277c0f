// Recording of what the library reports, for test programs: tests assert on the
// texts and keys that went through the report hooks. The hooks that feed it are in
// test_report_hooks.cpp; usage and myexit (test_exit_hooks.cpp) end the process.
#pragma once
#include <string>
#include <vector>

namespace testhooks {
struct Report {
  std::string text;
  std::string key;  // empty for pspace
};
// Everything reported since the last clear().
const std::vector<Report> &reports();
void clear();
// Texts only, in order.
std::vector<std::string> texts();
// "key: text" of every report, in order.
std::vector<std::string> keyed_texts();
// True when some report's text contains the fragment.
bool reported(const std::string &fragment);
// Adds one report (null texts are kept as "(null)", a null key as ""). The recording
// hooks call it; a program's own report hook can feed it too.
void record(const char *text, const char *key);
}  // namespace testhooks
