// Session objects over socket pairs for the transaction layer's tests: one session
// whose peer the test plays with raw bytes (nlptest::Wire), or two sessions talking
// to each other, plus a small builder for property lists.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "acx/session.h"
#include "nlp/connection.h"
#include "nlp/tests/wire_testutil.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace acxtest {

// A session object (status 2, session open) over a connection record.
inline pacx *open_session(pconn *conn) {
  pacx *acx = acx_alloc(conn);
  init_pacx(acx, conn);
  acx->status = ACX_SESSION_OPEN;
  return acx;
}

// A session over a socket pair whose other end the test reads and writes.
struct WireSession {
  nlptest::Wire wire;
  pacx *acx;
  WireSession() : acx(open_session(wire.conn)) {}
  ~WireSession() {
    // The Wire frees the connection; the object only goes.
    acx->pconn = nullptr;
    acx_close(acx);
  }
  WireSession(const WireSession &) = delete;
  WireSession &operator=(const WireSession &) = delete;
};

// The writes waiting on a SOCK_SEQPACKET socket, one entry per write, read without
// waiting.
inline std::vector<nlptest::Bytes> writes_seen(int fd) {
  std::vector<nlptest::Bytes> out;
  std::vector<unsigned char> buf(1 << 20);
  for (ssize_t n; (n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT)) > 0;)
    out.emplace_back(buf.begin(), buf.begin() + n);
  return out;
}

// A test with an open session whose peer it plays through w.
class OnWire : public ::testing::Test {
 protected:
  WireSession s;
  nlptest::Wire &w = s.wire;
  pacx *acx = s.acx;
};

// Two sessions, one at each end of a socket pair; a pair of SOCK_SEQPACKET keeps
// the bounds of each write (see writes_seen).
struct SessionPair {
  pacx *a = nullptr;
  pacx *b = nullptr;
  explicit SessionPair(int type = SOCK_STREAM) {
    int sv[2];
    if (socketpair(AF_UNIX, type, 0, sv) != 0) std::abort();
    a = open_session(make_conn(sv[0]));
    b = open_session(make_conn(sv[1]));
  }
  ~SessionPair() {
    for (pacx *s : {a, b}) {
      if (!acx_valid(s)) continue;
      // No NR_CLOSE into a peer that may be gone.
      s->pconn->flags |= PCONN_NOCLOSE;
      acx_close(s);
    }
  }
  SessionPair(const SessionPair &) = delete;
  SessionPair &operator=(const SessionPair &) = delete;

 private:
  static pconn *make_conn(int fd) {
    pconn *c = alloc_pconn();
    c->sockfd = fd;
    return c;
  }
};

// A sending peer in a process of its own, as peers are: the memory pools belong to
// one thread, so a sender in a thread of the receiving process would make and free
// blocks beside the receiver. The child keeps only the sending end; done() waits
// for it and answers whether `send` answered -1.
class SenderProcess {
 public:
  template <typename Send>
  SenderProcess(const SessionPair &p, Send send) : pid_(fork()) {
    if (pid_ == 0) {
      close(p.b->pconn->sockfd);
      _exit(send() == -1 ? 0 : 1);
    }
  }
  bool done() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  SenderProcess(const SenderProcess &) = delete;
  SenderProcess &operator=(const SenderProcess &) = delete;

 private:
  pid_t pid_;
};

// A pool copy of a text, as list values must be.
inline char *pool_text(const std::string &s) {
  char *p = static_cast<char *>(oku_malloc(static_cast<unsigned>(s.size() + 1)));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Name/value pairs of a property chain, in chain order.
using Props = std::vector<std::pair<std::string, std::string>>;
inline Props chain(plist_prop *p) {
  Props out;
  for (; p; p = p->next) out.emplace_back(p->name, p->value ? p->value : "(null)");
  return out;
}

}  // namespace acxtest
