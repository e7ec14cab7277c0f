// Ports held for a test by a socket that never listens, so that the system gives them
// to no other test meanwhile: a port where connections are refused, a port kept for a
// daemon the test starts, and a free port merely looked up.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace daemontest {

// True when a TCP socket can be bound to the port on all local addresses.
inline bool port_free(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A port above the daemon's listening range, bound by a socket of the object's
// that never listens, for the life of the object.
class BoundPort {
 public:
  explicit BoundPort(bool reuse) {
    for (int i = 0; i < 50 && port_ == 0; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int one = 1;
      sockaddr_in a{};
      a.sin_family = AF_INET;
      socklen_t len = sizeof a;
      if (fd >= 0 && (!reuse || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0) &&
          bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
          getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 && ntohs(a.sin_port) > 32000) {
        fd_ = fd;
        port_ = ntohs(a.sin_port);
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  ~BoundPort() {
    if (fd_ >= 0) close(fd_);
  }
  BoundPort(const BoundPort &) = delete;
  BoundPort &operator=(const BoundPort &) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port where nothing listens and nothing can start listening while it is held:
// bound without SO_REUSEADDR, so connections to it are refused. A free port that is
// merely looked up may be taken by another test's daemon before the test connects
// to it.
class DeadPort : public BoundPort {
 public:
  DeadPort() : BoundPort(false) {}
};

// A port kept for a daemon the test starts: bound with SO_REUSEADDR, so the daemon
// (which binds with SO_REUSEADDR too) can still take it, but the system hands it to
// no other test that asks for a free port meanwhile. A port merely looked up and
// let go can be given to two tests at once, whose clients then all reach one of
// their daemons.
class PortHold : public BoundPort {
 public:
  PortHold() : BoundPort(true) {}
};

// A port the system gives as free, above the daemon's listening range.
inline int free_port() {
  for (int i = 0; i < 50; ++i) {
    int port = DeadPort().port();
    if (port > 0 && port_free(port)) return port;
  }
  return 0;
}

}  // namespace daemontest
