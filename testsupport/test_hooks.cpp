/*
 * Keeps reports in one process-wide list, which record() appends to and the queries read in order.
 * Nothing here locks it.
 */
#include "testsupport/test_hooks.h"

namespace testhooks {
static std::vector<Report> &store() {
  static std::vector<Report> *v = new std::vector<Report>;  // outlives static destructors
  return *v;
}
// This is the live list, not a copy: a later record() or clear() invalidates references to its
// elements.
const std::vector<Report> &reports() { return store(); }
void clear() { store().clear(); }
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (auto &r : store()) out.push_back(r.text);
  return out;
}
std::vector<std::string> keyed_texts() {
  std::vector<std::string> out;
  for (auto &r : store()) out.push_back(r.key + ": " + r.text);
  return out;
}
// An empty fragment matches as soon as one report exists.
bool reported(const std::string &fragment) {
  for (auto &r : store())
    if (r.text.find(fragment) != std::string::npos) return true;
  return false;
}
void record(const char *text, const char *key) { store().push_back({text ? text : "(null)", key ? key : ""}); }
}  // namespace testhooks
