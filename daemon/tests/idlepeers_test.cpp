// Many peers that connect and say nothing, held open: the daemon reads the requests
// of new connections side by side, so the calls of other clients are answered at once
// all along; the connections waiting for their request are bounded (the oldest goes),
// and nothing is left of them once they are gone.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/daemon_fixture.h"

namespace {
using namespace daemontest;
using steady = std::chrono::steady_clock;

class IdlePeers : public Daemon {
 protected:
  size_t open_fds() const {
    size_t n = 0;
    if (DIR *d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') ++n;
      closedir(d);
    }
    return n;
  }
  long rss_kb() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (in >> word)
      if (word == "VmRSS:") {
        long kb = 0;
        in >> kb;
        return kb;
      }
    return 0;
  }
  // An NR_FORK of the test service answered with NR_SSTARTED, and a transaction of
  // the daemon's own service: seconds both took.
  double serve_others() {
    const auto t0 = steady::now();
    int fd = raw_connect(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(send_all(fd, fork_request("TESTSVC")));
    EXPECT_EQ(recv_n(fd, 8).substr(0, 2), header(96, 0, 0).substr(0, 2)) << "no NR_SSTARTED from the service";
    close(fd);
    Reply r = call("OKUMEND", "OKU_PLUGINLIST");
    EXPECT_TRUE(r.ok) << r.dump();
    return std::chrono::duration<double>(steady::now() - t0).count();
  }
  std::vector<int> connect_idle(int n) {
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
      int fd = raw_connect(port);
      EXPECT_GE(fd, 0);
      if (fd >= 0) fds.push_back(fd);
    }
    return fds;
  }
  // True when the daemon ended the connection (after an NR_CLOSE or at once); false
  // while it still waits for the peer.
  static bool closed_by_daemon(int fd) {
    char buf[256];
    for (;;) {
      const ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got > 0) continue;
      return got == 0 || errno == ECONNRESET;
    }
  }
};

// Idle peers one after the other used to hold every other client for their whole
// bound each; side by side, a call is answered at once, well within one bound.
TEST_F(IdlePeers, FiveHundredSilentConnectionsHoldNoOtherClient) {
  constexpr int kIdle = 500, kBound = 150;
  write_settings("OKUMEND_PEER_TIMEOUT \"" + std::to_string(kBound) + "\"\nOKUMEND_MAX_WAITING \"1000\"\n");
  start();
  serve_others();  // the daemon's own first steps done
  const size_t fds_before = open_fds();
  const long rss_before = rss_kb();
  std::vector<int> idle = connect_idle(kIdle);
  ASSERT_EQ(idle.size(), static_cast<size_t>(kIdle));
  // A descriptor of the call just served may still have been open when the count was
  // taken: the same few of slack as below.
  ASSERT_TRUE(wait_until([&] { return open_fds() + 4 >= fds_before + kIdle; }, 60)) << open_fds();
  // Calls for 20 seconds, at most 200 of them: each call's freed memory stays in the
  // sanitizer's quarantine, so the daemon's size after the calls follows their number,
  // which a faster machine would raise.
  const auto end = steady::now() + std::chrono::seconds(20);
  int calls = 0;
  while (steady::now() < end && calls < 200) {
    EXPECT_LT(serve_others(), kBound / 10.0) << "call " << calls;
    ++calls;
  }
  EXPECT_LE(open_fds(), fds_before + kIdle + 4);
  EXPECT_LT(rss_kb() - rss_before, 64 * 1024) << "kB more while the peers wait";
  for (int fd : idle) close(fd);
  EXPECT_TRUE(wait_until([&] { return open_fds() <= fds_before; }, 30)) << open_fds() << " descriptors, " << fds_before
                                                                       << " before";
  serve_others();
}

// At most OKUMEND_MAX_WAITING connections wait for their request: a new one drops the
// oldest, which is logged.
TEST_F(IdlePeers, WaitingConnectionsAreBoundedAndTheOldestGoes) {
  constexpr int kMax = 20, kIdle = 100;
  write_settings("OKUMEND_PEER_TIMEOUT \"150\"\nOKUMEND_MAX_WAITING \"" + std::to_string(kMax) + "\"\n");
  start();
  serve_others();
  const size_t fds_before = open_fds();
  std::vector<int> idle = connect_idle(kIdle);
  const std::string line = "connections wait for their request: the oldest one, from host ";
  const auto dropped = [&] {
    const std::string text = log();
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  ASSERT_TRUE(wait_until([&] { return dropped() >= kIdle - kMax; }, 60)) << dropped();
  EXPECT_LE(open_fds(), fds_before + kMax + 1);
  EXPECT_TRUE(closed_by_daemon(idle.front()));
  EXPECT_FALSE(closed_by_daemon(idle.back()));
  EXPECT_LT(serve_others(), 10.0);
  for (int fd : idle) close(fd);
}
}  // namespace
