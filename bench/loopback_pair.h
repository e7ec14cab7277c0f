// Loopback TCP pairs for the benchmarks that measure the transport and the
// transaction layer against plain socket calls: a connected pair with the
// transport's buffer sizes, connection records around its ends, the timing of a
// sender and a receiver running at once (the median of rounds is bench_support.h's).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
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

// Seconds from the start of both until the sender and the receiver are done. The
// receiver runs in a child forked before the clock starts; it ends the child with
// status 0 when it returns (a failing receiver aborts, and so does this).
template <typename Send, typename Receive>
double timed(Send send, Receive receive) {
  int go[2];
  if (pipe(go) != 0) std::abort();
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(1);
    receive();
    _exit(0);
  }
  close(go[0]);
  auto start = std::chrono::steady_clock::now();
  if (write(go[1], "g", 1) != 1) std::abort();
  close(go[1]);
  send();
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


}  // namespace benchsupport
