// Loopback TCP pairs for the benchmarks that measure the transport and the
// transaction layer against plain socket calls: a connected pair with the
// transport's buffer sizes, connection records around its ends, the timing of a
// sender and a receiver running at once (the median of rounds is bench_support.h's).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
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

// The receiving side as a program of its own: a process forked when the benchmark
// starts, before it has built anything, that runs the receiver asked for on the
// socket handed to it and says when it is done. A child forked for each round shares
// the sender's memory copy-on-write: every page the sender then writes costs it a
// copy and a flush of the other processors' tables, a cost that falls on the side
// that writes memory it had before the round (a sender reusing its freed blocks) and
// not on one that only reads its bytes, and that no sender pays beside a peer program.
class Receiver {
 public:
  // A receiver: the socket and the text given with the round.
  using Receive = std::function<void(int fd, const std::string &arg)>;
  explicit Receiver(std::vector<Receive> receivers) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    pid_ = fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      close(sv[0]);
      serve(sv[1], receivers);
      _exit(0);
    }
    close(sv[1]);
    ctl_ = sv[0];
  }
  ~Receiver() {
    close(ctl_);
    waitpid(pid_, nullptr, 0);
  }
  Receiver(const Receiver &) = delete;
  Receiver &operator=(const Receiver &) = delete;

  // Seconds from handing the socket to receiver `which` until the sender is done and
  // the receiver has said so (a failing receiver aborts, and so does this).
  template <typename Send>
  double timed(int fd, int which, const std::string &arg, Send send) {
    const auto start = std::chrono::steady_clock::now();
    std::string words(sizeof(int) + sizeof(uint32_t), '\0');
    const uint32_t n = static_cast<uint32_t>(arg.size());
    std::memcpy(words.data(), &which, sizeof which);
    std::memcpy(words.data() + sizeof which, &n, sizeof n);
    words += arg;
    iovec iov{words.data(), words.size()};
    Room room{};
    msghdr msg = message(iov, room);
    cmsghdr *c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    if (sendmsg(ctl_, &msg, 0) != static_cast<ssize_t>(words.size())) std::abort();
    send();
    char done = 0;
    if (read(ctl_, &done, 1) != 1 || done != 'd') std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  // A message of one piece with room for one descriptor.
  struct Room {
    alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(int))];
  };
  static msghdr message(iovec &iov, Room &room) {
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = room.bytes;
    msg.msg_controllen = sizeof room.bytes;
    return msg;
  }
  static void serve(int ctl, const std::vector<Receive> &receivers) {
    for (;;) {
      int which = 0;
      iovec iov{&which, sizeof which};
      Room room{};
      msghdr msg = message(iov, room);
      if (recvmsg(ctl, &msg, MSG_WAITALL) != static_cast<ssize_t>(sizeof which)) return;
      cmsghdr *c = CMSG_FIRSTHDR(&msg);
      if (!c || c->cmsg_type != SCM_RIGHTS) std::abort();
      int fd;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      uint32_t n = 0;
      std::string arg;
      if (!read_all(ctl, &n, sizeof n)) std::abort();
      arg.resize(n);
      if (n && !read_all(ctl, arg.data(), n)) std::abort();
      receivers.at(static_cast<size_t>(which))(fd, arg);
      close(fd);
      if (write(ctl, "d", 1) != 1) std::abort();
    }
  }

  pid_t pid_ = -1;
  int ctl_ = -1;
};

}  // namespace benchsupport
