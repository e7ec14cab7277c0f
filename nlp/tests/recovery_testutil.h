// Test support for the recovery's tests: a journal hook that records the lines a
// recovery writes, and reading what arrived on a socket within a short wait.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace nlptest {

// The journal lines of this process as "<type> <table> <code> <class> <text>".
inline std::vector<std::string> &journal_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// For pfnjrnl_add.
inline int record_journal(char type, int module, int msgnum, char jclass, const char *fmt, ...) {
  char text[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  char head[32];
  std::snprintf(head, sizeof head, "%c %d %d %c ", type, module, msgnum, jclass);
  journal_lines().push_back(head + std::string(text));
  return -1;
}

// Everything readable on fd until it stays silent for wait_ms or ends.
inline std::string drain(int fd, int wait_ms = 200) {
  std::string s;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) != 1) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

}  // namespace nlptest
