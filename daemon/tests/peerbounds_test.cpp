// The daemon under slow and hostile peers, end to end: no peer holds the main loop
// longer than the bound of one message (OKUMEND_PEER_TIMEOUT), the daemon's own
// service offers no connection recovery, and a vector sent to it cannot make it hold
// more than its bound of memory. A forked service whose peer does not open its session
// within the same bound ends, one host holds at most MAX_FORKS_PER_HOST services, and
// a peer's text reaches the log escaped.
#include <algorithm>
#include <atomic>

#include "daemon/mainloop.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "testsupport/daemon_fixture.h"
#include "testsupport/process_table.h"

namespace {
using namespace daemontest;
using steady = std::chrono::steady_clock;

constexpr int kBound = 2;   // seconds, as set in the settings file below
constexpr int kMargin = 6;  // for a loaded machine

class PeerBounds : public Daemon {
 protected:
  void SetUp() override {
    Daemon::SetUp();
    write_settings("OKUMEND_PEER_TIMEOUT \"" + std::to_string(kBound) + "\"\n");
  }

  // Seconds an NR_FORK of the test service takes to be answered with NR_SSTARTED,
  // and a transaction of the daemon's own service to be answered; both must work.
  double serve_others() {
    const auto t0 = steady::now();
    int fd = raw_connect(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(send_all(fd, fork_request("TESTSVC")));
    std::string h = recv_n(fd, 8);
    EXPECT_EQ(h.substr(0, 2), header(96, 0, 0).substr(0, 2)) << "no NR_SSTARTED from the service";
    close(fd);
    Reply r = call("OKUMEND", "OKU_PLUGINLIST");
    EXPECT_TRUE(r.ok) << r.dump();
    return std::chrono::duration<double>(steady::now() - t0).count();
  }

  // True when the daemon ended the connection (after an NR_CLOSE or at once).
  static bool closed_by_daemon(int fd) {
    char buf[256];
    for (;;) {
      ssize_t got = recv(fd, buf, sizeof buf, 0);
      if (got > 0) continue;
      return got == 0 || errno == ECONNRESET;
    }
  }

  int slow_lines() {
    const std::string line = "did not send its data within " + std::to_string(kBound) + " seconds: connection dropped";
    std::string text = log();
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
};

// A peer that sends one byte a second until the daemon drops it.
struct Trickler {
  int fd;
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit Trickler(int fd_, std::string bytes) : fd(fd_) {
    thread = std::thread([this, bytes] {
      for (char c : bytes) {
        if (stop || send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
        for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~Trickler() {
    stop = true;
    thread.join();
  }
};

TEST_F(PeerBounds, SlowPeersAreDroppedAndOthersServed) {
  start();
  const std::string names[] = {"silent", "stops after the handshake", "short payload", "a byte a second"};
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(names[kind]);
    int slow = raw_connect(port);
    ASSERT_GE(slow, 0);
    std::unique_ptr<Trickler> trickle;
    switch (kind) {
      case 0:
        break;
      case 1: {
        ASSERT_TRUE(send_all(slow, fork_request("OKUMEND")));
        std::string h = recv_n(slow, 8);
        ASSERT_EQ(h.substr(0, 2), header(96, 0, 0).substr(0, 2));
        recv_n(slow, static_cast<size_t>((static_cast<unsigned char>(h[6]) << 8) | static_cast<unsigned char>(h[7])));
        break;
      }
      case 2:
        ASSERT_TRUE(send_all(slow, header(65, 0, 65535) + std::string(120, 'x')));
        break;
      case 3:
        trickle = std::make_unique<Trickler>(slow, fork_request("TESTSVC"));
        break;
    }
    double took = serve_others();
    EXPECT_LT(took, kBound + kMargin);
    EXPECT_TRUE(closed_by_daemon(slow));
    trickle.reset();
    close(slow);
    EXPECT_TRUE(wait_until([&] { return slow_lines() == kind + 1; })) << log();
  }
}

// The daemon's own service answers a request for recovery with a second NR_SSTARTED
// that offers none (mask 0, port 0): a cut peer is never waited for.
TEST_F(PeerBounds, OwnServiceOffersNoRecovery) {
  start();
  int fd = raw_connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, fork_request("OKUMEND")));
  const std::string offer = std::string("10\0" "0\0" "0\0" "0\0", 9) + std::string(10, '\0');
  const std::string sstarted = header(96, 4, static_cast<int>(offer.size())) + offer;
  EXPECT_EQ(recv_n(fd, sstarted.size()), sstarted);
  const std::string ask = std::string("2\0", 2) + std::string(10, '\0');
  ASSERT_TRUE(send_all(fd, header(115, 0, static_cast<int>(ask.size())) + ask));
  EXPECT_EQ(recv_n(fd, sstarted.size()), sstarted);
  close(fd);

  // A client that wants recovery (the default) goes on without it.
  Reply r = call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)});
  EXPECT_EQ(r.dump(), "ok 5:2");
}

// The daemon's peak of resident memory, in kB.
long peak_kb(pid_t pid) {
  std::string status = testsupport::read_file("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// A list argument of about 8 MiB, and a binary value announcing 64 MiB, sent to the
// open OKU_PROCALIVE: each refused after at most 1 MiB, the connection dropped, and
// the daemon's memory does not grow with what was sent.
TEST_F(PeerBounds, LargeVectorsAreRefused) {
  start();
  ASSERT_TRUE(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).ok);
  const long before = peak_kb(pid);
  ASSERT_GT(before, 0);

  plist *list = newlist();
  const std::string value(1000, 'v');
  plist_elem *prev = nullptr;
  for (int i = 0; i < 8000; ++i) {
    prev = xpielem(prev, list);
    xputprop(prev, "p", pool_copy(value.data(), value.size()));
  }
  std::vector<unsigned char> binary(64 << 20, 1);
  struct Case {
    const char *what;
    void *value;
    int type;
  } cases[] = {{"list", list, DTS_LIST}, {"binary", binary.data(), -(64 << 20)}};
  int refusals = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pacx *acx = acx_connect("", "", 1, "127.0.0.1", "OKUMEND", nullptr);
    ASSERT_NE(acx, nullptr);
    ASSERT_EQ(acx_rexec(acx, "OKU_PROCALIVE", acx_newid(), 1), -1);
    void *values[] = {c.value};
    int types[] = {c.type};
    int sent = acx_snd(acx, 1, values, types, -1, 1);
    int n = 0, last = 0;
    void **v = nullptr;
    int *t = nullptr;
    if (sent) {
      EXPECT_EQ(acx_rcv(acx, &n, &v, &t, &last, 1), 0);  // no answer, the end
    }
    acx_close(acx);
    ++refusals;
    EXPECT_TRUE(wait_until([&] {
      std::string text = log();
      int k = 0;
      for (size_t at = text.find("passes the limit of 1048576 bytes: refused"); at != std::string::npos;
           at = text.find("passes the limit of 1048576 bytes: refused", at + 1))
        ++k;
      return k == refusals;
    })) << log();
  }
  freelist(list);
  EXPECT_LT(peak_kb(pid) - before, 6 * 1024);
  EXPECT_EQ(call("OKUMEND", "OKU_PROCALIVE", {static_cast<std::int32_t>(pid)}).dump(), "ok 5:2");
}

// While the loop is held by a peer, the clients that arrive meanwhile are queued by
// the system (back-log SOMAXCONN), not dropped to retry their connection seconds later.
TEST_F(PeerBounds, ClientsArrivingMeanwhileAreQueued) {
  start();
  int slow = raw_connect(port);
  ASSERT_GE(slow, 0);
  constexpr int kClients = 40;
  std::vector<pollfd> fds;
  for (int i = 0; i < kClients; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    fds.push_back({fd, POLLOUT, 0});
  }
  // Connected within half a second, long before the held loop takes them.
  int connected = 0;
  const auto until = steady::now() + std::chrono::milliseconds(500);
  while (connected < kClients && steady::now() < until) {
    poll(fds.data(), fds.size(), 50);
    connected = 0;
    for (auto &p : fds) {
      int err = -1;
      socklen_t len = sizeof err;
      if ((p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) ++connected;
    }
  }
  EXPECT_EQ(connected, kClients);
  for (auto &p : fds) close(p.fd);
  close(slow);
}

// ---- Forked services ----

constexpr int kForkLimit = 3;  // MAX_FORKS_PER_HOST in the settings below

class ForkBounds : public PeerBounds {
 protected:
  void SetUp() override {
    PeerBounds::SetUp();
    write_settings("OKUMEND_PEER_TIMEOUT \"" + std::to_string(kBound) + "\"\nMAX_FORKS_PER_HOST \"" +
                   std::to_string(kForkLimit) + "\"\n");
  }

  std::string service_log() {
    return tree.read(geteuid() == 0 ? "log/okutestsvc.lg1" : "home/.okutestsvc/log/okutestsvc.lg1");
  }

  // The service processes of the daemon (its children that are not yet reaped).
  std::vector<pid_t> services() { return testsupport::children_of(pid); }

  // An NR_FORK of the test service on a new raw connection, read up to its
  // NR_SSTARTED; the connection, and the pid of the service through `child`.
  int forked(pid_t *child) {
    const std::vector<pid_t> before = services();
    int fd = raw_connect(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(send_all(fd, fork_request("TESTSVC")));
    std::string h = recv_n(fd, 8);
    EXPECT_EQ(h.substr(0, 2), header(96, 0, 0).substr(0, 2)) << "no NR_SSTARTED from the service";
    recv_n(fd, static_cast<size_t>((static_cast<unsigned char>(h[6]) << 8) | static_cast<unsigned char>(h[7])));
    *child = -1;
    for (pid_t p : services())
      if (std::find(before.begin(), before.end(), p) == before.end()) *child = p;
    return fd;
  }
};

// A service whose peer stays silent after the fork, or after the handshake without
// its session request, ends after the peer time-out and logs why; the client sees the
// connection end. An open session is not bound while it waits between transactions.
TEST_F(ForkBounds, ServiceOfASilentPeerEnds) {
  start();
  const struct {
    const char *what;
    std::string then;  // sent after NR_SSTARTED
  } cases[] = {{"silent after the fork", ""}, {"no session request after NR_OK", header(67, 0, 0)}};
  int dropped = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pid_t child = -1;
    const auto t0 = steady::now();
    int fd = forked(&child);
    ASSERT_GT(child, 0);
    if (!c.then.empty()) {
      ASSERT_TRUE(send_all(fd, c.then));
    }
    EXPECT_TRUE(wait_until([&] { return process_ended(child); }, kBound + kMargin));
    EXPECT_GE(std::chrono::duration<double>(steady::now() - t0).count(), kBound - 0.5);
    EXPECT_TRUE(closed_by_daemon(fd));
    close(fd);
    ++dropped;
    EXPECT_TRUE(wait_until([&] {
      const std::string line = "did not send its data within " + std::to_string(kBound) + " seconds: connection dropped";
      std::string text = service_log();
      int n = 0;
      for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
      return n == dropped;
    })) << service_log();
  }

  pacx *acx = acx_connect("", "", 1, "127.0.0.1", "TESTSVC", nullptr);
  ASSERT_NE(acx, nullptr);
  std::this_thread::sleep_for(std::chrono::seconds(kBound + 1));
  EXPECT_EQ(run_trans(acx, "ECHO", {"late"}).dump(), "ok 1:late");
  acx_close(acx);
}

// With the limit N, N services of one address run; the next NR_FORK from it is
// refused with NR_NOTGRANTED (code 6, "Fork error") and logged, while the daemon's own
// service, which forks nothing, is still served; once one service ends, a fork is
// admitted again.
TEST_F(ForkBounds, ServicesPerHostAreBounded) {
  start();
  std::vector<pacx *> sessions;
  for (int i = 0; i < kForkLimit; ++i) {
    pacx *acx = acx_connect("", "", 1, "127.0.0.1", "TESTSVC", nullptr);
    ASSERT_NE(acx, nullptr) << i;
    sessions.push_back(acx);
  }
  ASSERT_EQ(services().size(), static_cast<size_t>(kForkLimit));

  int fd = raw_connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, fork_request("TESTSVC")));
  const std::string text = std::string("Fork error") + '\0' + std::string(10, '\0');
  EXPECT_EQ(recv_n(fd, 8 + text.size()), header(85, 6, static_cast<int>(text.size())) + text);
  ASSERT_TRUE(send_all(fd, header(2, 0, 0)));  // NR_ACK
  EXPECT_EQ(recv_n(fd, 9), header(5, 0, 0));   // then NR_CLOSE and the end
  close(fd);
  EXPECT_TRUE(wait_until([&] {
    return logged("(127.0.0.1) has " + std::to_string(kForkLimit) +
                  " services running, the most allowed: service TESTSVC refused") &&
           logged("Trouble forking child process for service TESTSVC (Fork error)");
  })) << log();
  EXPECT_FALSE(logged("did not receive ack"));
  EXPECT_EQ(services().size(), static_cast<size_t>(kForkLimit));
  EXPECT_TRUE(call("OKUMEND", "OKU_PLUGINLIST").ok);
  Reply refused = call("TESTSVC", "ECHO", {"x"});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.acx_err, ACX_NOTGRANTED);

  // One session ends: its service is reaped and counts no more.
  acx_close(sessions.back());
  sessions.pop_back();
  EXPECT_TRUE(wait_until([&] { return services().size() == static_cast<size_t>(kForkLimit - 1); }));
  EXPECT_EQ(call("TESTSVC", "ECHO", {"again"}).dump(), "ok 1:again");
  for (pacx *acx : sessions) acx_close(acx);
}

// A service name a peer sends is logged on one line with its control characters
// escaped; plain text is logged as it came.
TEST_F(ForkBounds, PeerTextIsLoggedEscaped) {
  start();
  const struct {
    const char *what;
    std::string service;
    std::string logged;
  } cases[] = {
      {"line end", "NOSUCH\n2026/01/01 00:00:00 E00000000 forged: x", "NOSUCH\\n2026/01/01 00:00:00 E00000000 forged: x"},
      {"escape sequence", "\033[2J\033]0;title\007NOSUCH\r", "\\x1b[2J\\x1b]0;title\\x07NOSUCH\\r"},
      {"plain text", "NO_SUCH-service.1", "NO_SUCH-service.1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int fd = raw_connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, fork_request(c.service)));
    const std::string text = std::string("Server does not exist") + '\0' + std::string(10, '\0');
    EXPECT_EQ(recv_n(fd, 8 + text.size()), header(85, 5, static_cast<int>(text.size())) + text);
    ASSERT_TRUE(send_all(fd, header(2, 0, 0)));
    recv_n(fd, 9);
    close(fd);
    const std::string line = "Trouble forking child process for service " + c.logged + " (Server does not exist)\n";
    ASSERT_TRUE(wait_until([&] { return logged(line); })) << log();
    // The whole text sits on the line the daemon began, after its date and head.
    std::string all = log();
    size_t at = all.find(line);
    size_t begin = all.rfind('\n', at) + 1;
    const std::string head = all.substr(begin, at - begin);
    EXPECT_NE(head.find(" E44030370 okumend ("), std::string::npos) << head;
    EXPECT_EQ(head.substr(head.size() - std::strlen("refuse [L541]: ")), "refuse [L541]: ") << head;
  }
  std::string all = log();
  EXPECT_EQ(all.find("\n2026/01/01 00:00:00 E00000000 forged"), std::string::npos);
  EXPECT_EQ(all.find('\033'), std::string::npos);
  EXPECT_EQ(all.find('\r'), std::string::npos);
  EXPECT_EQ(all.find('\007'), std::string::npos);
}

}  // namespace
