// Loopback TCP pairs for the benchmarks that measure the transport and the
// transaction layer against plain socket calls: a connected pair with the
// transport's buffer sizes, connection records around its ends, and the timing of
// a sender and a receiver running at once.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "nlp/connection.h"
#include "nlp/packet.h"

namespace benchsupport {

// A connected loopback TCP pair, both ends with the transport's buffer sizes.
struct Pair {
  int a = -1, b = -1;
  Pair() {
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(ls, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(ls, 1) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
      std::abort();
    a = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(a, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) std::abort();
    b = accept(ls, nullptr, nullptr);
    close(ls);
    if (b < 0) std::abort();
    setconnbufs(a);
    setconnbufs(b);
  }
  ~Pair() {
    close(a);
    close(b);
  }
  Pair(const Pair &) = delete;
  Pair &operator=(const Pair &) = delete;
};

// A connection record around a socket the caller keeps.
inline pconn *wrap(int fd) {
  pconn *c = alloc_pconn();
  c->sockfd = fd;
  return c;
}
inline void unwrap(pconn *c) {
  c->sockfd = -1;
  free_pconn(c);
}

// Seconds from the start of both until the sender and the receiver are done.
template <typename Send, typename Receive>
double timed(Send send, Receive receive) {
  auto start = std::chrono::steady_clock::now();
  std::thread r(receive);
  send();
  r.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace benchsupport
