// Test support for the transport's socket tests: a temporary product tree with a
// private environment holding a case's settings and the log on the error stream at
// level 60, so that a case can check the lines it expects; an alarm hook that only
// records; and plain sockets on 127.0.0.1 for the tests to play the other side.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/log.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace nlptest {
class LoggedEnv {
 public:
  // The settings are "NAME=value" texts of the private environment; a setting of
  // OKUTLOGLEVEL among them wins over the level 60 added behind them.
  explicit LoggedEnv(std::vector<std::string> settings) : env_(with_level(std::move(settings))) {
    started_ = log_init(0, "nlptest", "OKUT", "nlptest", 1) == 0;
  }
  bool started() const { return started_; }

 private:
  static std::vector<std::string> with_level(std::vector<std::string> s) {
    s.push_back("OKUTLOGLEVEL=60");
    return s;
  }
  testsupport::ProductTree tree_;
  testsupport::PrivateEnv env_;
  bool started_ = false;
};

// Runs body with the error stream captured; returns what was written to it.
template <class Body>
std::string logged_by(Body body) {
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}

// The alarm hook as the library sees it (pfn_alarm = fake_alarm): every call
// recorded in alarm_calls, the pending seconds kept in alarm_pending and answered
// as what was left, nothing armed for real.
inline std::vector<unsigned> alarm_calls;
inline unsigned alarm_pending = 0;
inline unsigned fake_alarm(unsigned s) {
  alarm_calls.push_back(s);
  unsigned left = alarm_pending;
  alarm_pending = s;
  return left;
}

inline bool has(const std::string &log, const std::string &fragment) {
  return log.find(fragment) != std::string::npos;
}

inline struct sockaddr_in loopback(int port) {
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// The local port a socket is bound to, -1 when it has none.
inline int local_port(int fd) {
  struct sockaddr_in a {};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) return -1;
  return ntohs(a.sin_port);
}

// A socket of the type bound to 127.0.0.1 and a free port (in *port when given),
// listening with the back-log when it is a stream socket; -1 on failure.
inline int loopback_socket(int type, int backlog, int *port) {
  int fd = socket(AF_INET, type, 0);
  struct sockaddr_in a = loopback(0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      (type == SOCK_STREAM && listen(fd, backlog) != 0)) {
    if (fd >= 0) close(fd);
    return -1;
  }
  if (port) *port = local_port(fd);
  return fd;
}
inline int listener(int backlog, int *port) { return loopback_socket(SOCK_STREAM, backlog, port); }

// A client connected to 127.0.0.1 at the port, -1 when refused.
inline int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A listener whose back-log is full and which accepts nothing: a further connect
// to its port stays unanswered, as to a silent host. Close the listener and the
// fillers at the end.
struct SilentPort {
  int port = 0;
  int fd = -1;
  std::vector<int> fillers;
  SilentPort() {
    fd = listener(0, &port);
    for (int i = 0; i < 4; ++i) {
      fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
      struct sockaddr_in a = loopback(port);
      connect(fillers.back(), reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
  }
  ~SilentPort() {
    for (int f : fillers) close(f);
    if (fd >= 0) close(fd);
  }
  SilentPort(const SilentPort &) = delete;
  SilentPort &operator=(const SilentPort &) = delete;
};
}  // namespace nlptest
