// Waiting for another process to be blocked on a file lock (flock or fcntl), read from
// the kernel's table of locks: tests that need "the other process waits for the lock
// now" wait for that event instead of sleeping and hoping.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

// True when /proc/locks lists a request of `pid` that waits ("->") for a lock.
inline bool blocked_on_lock(pid_t pid) {
  std::ifstream in("/proc/locks");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string index, arrow, kind, mode, access, owner;
    if (!(words >> index >> arrow) || arrow != "->") continue;
    if (words >> kind >> mode >> access >> owner && owner == std::to_string(pid)) return true;
  }
  return false;
}

// Waits until `pid` is blocked on a lock; false when it is not after `seconds` (a
// bound against a test that would hang, not a pace the test relies on).
inline bool wait_blocked_on_lock(pid_t pid, int seconds = 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!blocked_on_lock(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace testsupport
