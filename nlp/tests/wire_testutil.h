// A transport connection over a socket pair for tests: the record holds one end,
// the test plays the peer on the other, writing raw bytes (whole or in chunks the
// reader sees one at a time) and reading back exactly what the connection sent.
#pragma once
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "nlp/connection.h"

namespace nlptest {

using Bytes = std::vector<unsigned char>;

// Bytes written out in a test: B({0x00, 0x61, ...}).
inline Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<unsigned char>(x));
  return b;
}
inline Bytes B(const std::string &s) { return Bytes(s.begin(), s.end()); }
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes zeros(size_t n) { return Bytes(n, 0); }
// A header as the peer writes it.
inline Bytes hdr(int code, int param, int num, int len) {
  return B({code >> 8, code & 0xff, param >> 8, param & 0xff, num >> 8, num & 0xff, len >> 8, len & 0xff});
}
// A string packet (packet number 0): the header, each text with its NUL, 10 zero bytes.
inline Bytes string_pkt(int code, int param, const std::vector<std::string> &texts) {
  Bytes payload;
  for (const auto &t : texts) {
    payload.insert(payload.end(), t.begin(), t.end());
    payload.push_back(0);
  }
  payload.resize(payload.size() + 10, 0);
  return cat({hdr(code, param, 0, static_cast<int>(payload.size())), payload});
}

class Wire {
 public:
  Wire() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
    peer_ = sv[1];
    conn = alloc_pconn();
    conn->sockfd = sv[0];
  }
  ~Wire() {
    stop_feeder();
    if (conn && conn->magic == PCONN_MAGIC) {
      if (conn->sockfd >= 0) close(conn->sockfd);
      conn->sockfd = -1;
      free_pconn(conn);
    }
    if (peer_ >= 0) close(peer_);
  }
  Wire(const Wire &) = delete;
  Wire &operator=(const Wire &) = delete;

  int peer() const { return peer_; }
  void close_peer() {
    stop_feeder();
    if (peer_ >= 0) close(peer_);
    peer_ = -1;
  }

  // Everything the connection has sent so far (nothing blocks: the writes are done).
  Bytes sent() {
    Bytes out;
    unsigned char buf[65536];
    for (;;) {
      ssize_t n = recv(peer_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  // Exactly n bytes the connection sent, waiting for them (at most 10 seconds).
  Bytes sent_exactly(size_t n) {
    Bytes out;
    unsigned char buf[65536];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
      ssize_t r = recv(peer_, buf, std::min(sizeof buf, n - out.size()), MSG_DONTWAIT);
      if (r > 0)
        out.insert(out.end(), buf, buf + r);
      else if (r == 0)
        break;
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return out;
  }

  // Writes the bytes to the connection at once.
  void feed(const Bytes &b) {
    size_t pos = 0;
    while (pos < b.size()) {
      ssize_t n = write(peer_, b.data() + pos, b.size() - pos);
      if (n <= 0) std::abort();
      pos += static_cast<size_t>(n);
    }
  }
  // Writes the bytes in chunks of the given sizes (the last one repeated), each only
  // after the reader has taken the one before, so that every read sees one chunk.
  // With close_after, the peer's end is closed behind the last chunk.
  void feed_split(const Bytes &b, std::vector<size_t> sizes, bool close_after = false) {
    stop_feeder();
    feeder_stop_ = false;
    int fd = conn->sockfd;
    feeder_ = std::thread([this, fd, b, sizes, close_after] {
      size_t pos = 0;
      size_t i = 0;
      while (pos < b.size() && !feeder_stop_) {
        size_t n = std::min(sizes[std::min(i, sizes.size() - 1)], b.size() - pos);
        ++i;
        if (write(peer_, b.data() + pos, n) != static_cast<ssize_t>(n)) return;
        pos += n;
        wait_taken(fd);
      }
      if (close_after && !feeder_stop_) shutdown(peer_, SHUT_WR);
    });
  }
  void stop_feeder() {
    feeder_stop_ = true;
    if (feeder_.joinable()) feeder_.join();
  }

  pconn *conn;

 private:
  // Waits until the connection's end has no unread byte (bounded).
  void wait_taken(int fd) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!feeder_stop_ && std::chrono::steady_clock::now() < deadline) {
      int pending = 0;
      if (ioctl(fd, FIONREAD, &pending) != 0 || pending == 0) return;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  int peer_ = -1;
  std::thread feeder_;
  std::atomic<bool> feeder_stop_{false};
};

}  // namespace nlptest
