// A private environment made of fixed texts, as main would hand it over: the
// library's look-ups then read it before the process environment.
#pragma once
#include <string>
#include <vector>

#include "runtime/progenv.h"

namespace testsupport {
struct PrivateEnv {
  std::vector<std::string> texts;
  std::vector<char *> ptrs;
  explicit PrivateEnv(std::vector<std::string> t) : texts(std::move(t)) {
    for (auto &s : texts) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    myenviron = ptrs.data();
  }
  ~PrivateEnv() {
    if (myenviron == ptrs.data()) myenviron = nullptr;
  }
  PrivateEnv(const PrivateEnv &) = delete;
  PrivateEnv &operator=(const PrivateEnv &) = delete;
};
}  // namespace testsupport
