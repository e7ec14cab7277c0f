// How the okuadmin tests read answers: display messages without their varying date
// and time, and a final answer flattened into one line of text.
#pragma once
#include <regex>
#include <string>

#include "testsupport/daemon_fixture.h"

namespace admintest {
// A display message without its date and time, which vary.
inline std::string undated(const std::string &msg) {
  return std::regex_replace(msg, std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "), "");
}

// The final answer as status and undated message, with the list text when there is one.
inline std::string answer(const daemontest::Reply &r) {
  if (!r.ok) return r.dump();
  std::string s = "status " + (r.values.empty() ? std::string("?") : r.values[0]);
  if (r.values.size() > 1) s += " | " + undated(r.values[1]);
  if (r.values.size() > 2) s += " | " + r.values[2];
  return s;
}

// The vectors before the final answer, each as status and undated message.
inline std::string earlier(const daemontest::Reply &r) {
  std::string s;
  for (const auto &v : r.earlier_values)
    s += "status " + (v.empty() ? std::string("?") : v[0]) + " | " + (v.size() > 1 ? undated(v[1]) : "") + "\n";
  return s;
}
}  // namespace admintest
