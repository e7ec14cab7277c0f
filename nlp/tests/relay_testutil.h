// "Nothing lost" scenarios: two endpoints with packet numbering and recovery in
// processes of their own talk through a relay on 127.0.0.1 that resets the
// connection at seeded random points (between packets, inside a header, inside a
// payload, in either direction, on the first and on the recovery connections),
// stalls and fragments into 1-byte segments. What each side does is the test's own.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/openconn.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "nlp/tests/recovery_testutil.h"
#include "nlp/tests/sockets_testutil.h"
#include "runtime/journal.h"
#include "runtime/log.h"
#include "runtime/strutil.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace nlptest {
using RelayClock = std::chrono::steady_clock;

constexpr int kRelayFinalCode = NR_EOFWR;      // last packet of each side; the relay goes quiet after both
constexpr int kRelayFinalParam = 0x7777;
constexpr int kRelayWritedone = NR_WRITEDONE;  // marks the end of a recovery exchange for the relay
constexpr int kSideA = 0;                      // the opening side
constexpr int kSideB = 1;                      // the accepting side, owner of the recovery port

// Open descriptors of this process, leaving out the log's stream (opened when the
// log first writes).
inline std::set<std::string> open_fds() {
  std::set<std::string> fds;
  const int logfd = log_fp ? fileno(log_fp) : -1;
  DIR *d = opendir("/proc/self/fd");
  if (!d) return fds;
  int self = dirfd(d);
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == self || std::atoi(e->d_name) == logfd) continue;
    fds.insert(e->d_name);
  }
  closedir(d);
  return fds;
}

struct Outcome {
  bool ok = false;
  int sent = 0, received = 0, recovered = 0;
  bool advice = false;  // the journal asked to increase NLP_RETRY_SIZE
  std::string why;
};


// The end of a side's part of a scenario: each side sends the final packet and reads
// the other's, then A closes and B reads the NR_CLOSE; the connection is closed in
// any case. Counts the recoveries and the retry-size advice of the journal.
inline void finish_side(pconn *c, int side, bool failed, Outcome *o) {
  if (!failed) {
    std::uint16_t code = 0, param = 0;
    int len = 0;
    if (rwrhdr(c, kRelayFinalCode, kRelayFinalParam, 0) != -1) {
      o->why = "final packet not sent";
    } else if (rrdhdr(c, &code, &param, &len) != -1 || code != kRelayFinalCode || param != kRelayFinalParam || len != 0) {
      o->why = "final packet not received";
    } else if (side == kSideA) {
      c->flags &= ~PCONN_NOCLOSE;
      o->ok = closeconn(c) == -1;
      c = nullptr;
      if (!o->ok) o->why = "close failed";
    } else {
      int r = rrdhdr(c, &code, &param, &len);
      o->ok = r == -2 && code == NR_CLOSE;
      if (!o->ok) o->why = "NR_CLOSE expected at the end";
    }
  }
  if (c) closeconn(c);
  const std::string recovered = "**** Connection with 127.0.0.1 recovered (pid=" + std::to_string(getpid()) + ") ****";
  for (const std::string &line : nlptest::journal_lines()) {
    if (line == "I 0 1 N " + recovered) ++o->recovered;
    if (line.find("E 0 1 N Can't recover connection with 127.0.0.1: Please increase the NLP_RETRY_SIZE from ") == 0)
      o->advice = true;
  }
}

inline void report(int fd, const Outcome &o, bool fds_back) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d %s", o.ok ? 1 : 0, o.sent, o.received, o.recovered,
                        o.advice ? 1 : 0, fds_back ? 1 : 0, o.why.c_str());
  if (write(fd, line, static_cast<size_t>(n)) < 0) _exit(9);
}

inline Outcome parse_report(const std::string &s, bool *fds_back) {
  Outcome o;
  int ok = 0, adv = 0, fb = 0, pos = 0;
  if (std::sscanf(s.c_str(), "%d %d %d %d %d %d %n", &ok, &o.sent, &o.received, &o.recovered, &adv, &fb, &pos) >= 6) {
    o.ok = ok != 0;
    o.advice = adv != 0;
    *fds_back = fb != 0;
    o.why = s.substr(static_cast<size_t>(pos));
  } else {
    o.why = "no report: " + s;
    *fds_back = false;
  }
  return o;
}

inline std::string read_all(int fd, int seconds) {
  std::string s;
  auto end = RelayClock::now() + std::chrono::seconds(seconds);
  char buf[512];
  while (RelayClock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}


struct RelayPlan {
  std::uint64_t seed = 0;
  int max_resets = 12;
  double p_reset = 0.012;  // per packet
  double p_stall = 0.01;
  double p_frag = 0.02;
  // Scripted: at the first boundary past this offset of this direction (0 A to B),
  // stall that direction for stall_ms, then reset. -1: random plan.
  long script_at = -1;
  int script_dir = 0;
  int stall_ms = 1500;
  // Random resets inside a packet are made behind whole packets that reach the
  // reader in the same segment, so that the packet cut sits in its read-ahead.
  bool cut_in_buffer = false;
  // The NR_WRITEDONE that ends one side's resending in the first recovery exchange
  // (0 the opening side's, 1 the accepting side's, which is the exchange's last
  // packet) is cut inside its header. -1: none.
  int cut_writedone = -1;
  // Bytes the relay holds per direction beyond its sockets. Below the default the
  // relay's sockets get the smallest buffers too, so that what is in flight is what
  // the endpoints' own buffers hold, as on a routed path.
  int hold_bytes = 1 << 20;
  // Cut once, when a direction's reader has taken nothing for this long (every buffer
  // on the way full). -1: never.
  int cut_when_blocked_ms = -1;
  // Between real programs: the recovery port that the accepting side announces in
  // its NR_SSTARTED is learnt (the recovery connections go there) and replaced by
  // the relay's own, and no packet code marks a side's last packet.
  bool learn_recovery_port = false;
};

struct RelayStats {
  int resets[3] = {0, 0, 0};  // between packets, inside a header, inside a payload
  int reco_resets = 0;        // resets on a recovery connection
  int dir_resets[2] = {0, 0};
  int stalls = 0, frags = 0, pairs = 0;
  int buffered_cuts = 0;  // cuts inside a packet sent in one piece behind whole packets
  int writedone_cuts = 0;  // cuts inside the NR_WRITEDONE of cut_writedone
  int blocked_cuts = 0;    // cuts of cut_when_blocked_ms
};

class Relay {
 public:
  Relay(const RelayPlan &plan, int port_main, int port_reco) : plan_(plan), rng_(plan.seed ^ 0x5eed), target_{port_main, port_reco} {}

  // Listens on two ports of 127.0.0.1: the first leads to port_main, the second to port_reco.
  bool listen_both(int *main_port, int *reco_port) {
    listeners_[0] = nlptest::listener(4, main_port);
    listeners_[1] = nlptest::listener(4, reco_port);
    own_reco_port_ = *reco_port;
    return listeners_[0] >= 0 && listeners_[1] >= 0;
  }

  // Forwards until the control descriptor closes or the time is up; 0 on a clean end.
  int run(int control, int seconds) {
    signal(SIGPIPE, SIG_IGN);
    const auto deadline = RelayClock::now() + std::chrono::seconds(seconds);
    while (RelayClock::now() < deadline) {
      std::vector<pollfd> fds;
      fds.push_back({control, POLLIN, 0});
      fds.push_back({listeners_[0], POLLIN, 0});
      fds.push_back({listeners_[1], POLLIN, 0});
      const auto now = RelayClock::now();
      int wait_ms = 50;
      for (auto &p : pairs_) {
        for (int d = 0; d < 2; ++d) {
          Dir &dir = p->dir[d];
          bool stalled = dir.stall_until > now;
          if (stalled)
            wait_ms = std::min<int>(wait_ms, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(dir.stall_until - now).count()) + 1);
          short rd = !dir.eof && (!stalled || dir.gather) && dir.pending.size() < static_cast<size_t>(plan_.hold_bytes) ? POLLIN : 0;
          short wr = dir.blocked ? POLLOUT : 0;
          fds.push_back({dir.src, rd, 0});
          fds.push_back({dir.dst, wr, 0});
        }
      }
      if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) return 4;
      if (fds[0].revents) return finish();
      for (int i = 0; i < 2; ++i)
        if (fds[1 + static_cast<size_t>(i)].revents & POLLIN) accept_one(i);
      // Reads first, then everything that can move.
      size_t k = 3;
      for (size_t pi = 0; pi < pairs_.size() && k < fds.size(); ++pi) {
        for (int d = 0; d < 2; ++d, k += 2) {
          Dir &dir = pairs_[pi]->dir[d];
          if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) read_into(dir);
          if (fds[k + 1].revents & (POLLOUT | POLLERR)) dir.blocked = false;
        }
      }
      pump_all();
      if (cut_when_blocked()) continue;
    }
    return 3;
  }

  const RelayStats &stats() const { return stats_; }

 private:
  struct Dir {
    int src = -1, dst = -1;
    int index = 0;  // 0: A to B, 1: B to A
    std::string pending;
    long fwd = 0, pkt_end = 0;
    long reset_at = -1;
    int reset_kind = 0;
    bool planned = false;  // events decided for the packet ending at pkt_end
    bool frag = false;
    bool eof = false, shut = false, blocked = false, broken = false;
    RelayClock::time_point stall_until{};
    bool script_pending = false;
    bool gather = false;  // held back to gather whole packets before a cut
    RelayClock::time_point blocked_since{};
  };
  struct Pair {
    int a = -1, b = -1;
    bool reco = false;
    bool writedone[2] = {false, false};
    Dir dir[2];
  };

  void set_nodelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (plan_.hold_bytes < (1 << 20)) {
      int least = 16384;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &least, sizeof least);
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &least, sizeof least);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  void accept_one(int which) {
    int a = accept(listeners_[which], nullptr, nullptr);
    if (a < 0) return;
    int b = nlptest::connect_to(target_[which]);
    if (b < 0) {
      close(a);  // nobody there any more: the caller sees the connection end
      return;
    }
    set_nodelay(a);
    set_nodelay(b);
    auto p = std::make_unique<Pair>();
    p->a = a;
    p->b = b;
    p->reco = which == 1;
    p->dir[0].src = a;
    p->dir[0].dst = b;
    p->dir[0].index = 0;
    p->dir[1].src = b;
    p->dir[1].dst = a;
    p->dir[1].index = 1;
    if (plan_.script_at >= 0 && !script_done_) p->dir[plan_.script_dir].script_pending = true;
    pairs_.push_back(std::move(p));
    ++stats_.pairs;
  }

  // The cut of cut_when_blocked_ms, when its time has come; true when made.
  bool cut_when_blocked() {
    if (plan_.cut_when_blocked_ms < 0 || blocked_cut_) return false;
    const auto now = RelayClock::now();
    for (auto &p : pairs_) {
      for (Dir &dir : p->dir) {
        if (!dir.blocked) {
          dir.blocked_since = {};
          continue;
        }
        if (dir.blocked_since == RelayClock::time_point{}) dir.blocked_since = now;
        if (now - dir.blocked_since < std::chrono::milliseconds(plan_.cut_when_blocked_ms)) continue;
        blocked_cut_ = true;
        ++stats_.blocked_cuts;
        dir.reset_kind = 0;
        reset_all(*p, dir);
        return true;
      }
    }
    return false;
  }

  void read_into(Dir &dir) {
    char buf[65536];
    ssize_t n = read(dir.src, buf, std::min(sizeof buf, static_cast<size_t>(plan_.hold_bytes)));
    if (n > 0)
      dir.pending.append(buf, static_cast<size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      dir.eof = true;
  }

  // Once a side's last packet went by, nothing more happens to that direction, and
  // nothing at all once both went by: only the unnumbered close follows.
  // Between real programs nothing happens before both sides number their packets:
  // from the accepting side's first packet after the NR_SSTARTED that gave the
  // recovery port.
  bool events_allowed(int d) const {
    if (plan_.learn_recovery_port) return numbering_;
    return !final_seen_[d] && !(final_seen_[0] && final_seen_[1]);
  }

  // Decides what happens to the packet that starts at the current boundary.
  void plan_packet(Pair &p, Dir &dir) {
    const auto *h = reinterpret_cast<const unsigned char *>(dir.pending.data());
    int code = h[0] << 8 | h[1];
    int len = code < NR_FIRST_DATA_CODE ? 0 : (h[6] << 8 | h[7]);
    dir.pkt_end = dir.fwd + NLP_HDR_LEN + len;
    dir.planned = true;
    dir.frag = false;
    if (p.reco && code == kRelayWritedone && dir.index == plan_.cut_writedone && !writedone_cut_ &&
        events_allowed(dir.index)) {
      writedone_cut_ = true;
      ++stats_.writedone_cuts;
      dir.reset_kind = 1;
      dir.reset_at = dir.fwd + 1 + static_cast<long>(rng_() % (NLP_HDR_LEN - 1));
      return;
    }
    if (p.reco && code == kRelayWritedone) {
      p.writedone[dir.index] = true;
      if (p.writedone[0] && p.writedone[1]) exchange_resets_ = 0;
    }
    if (port_learnt_ && dir.index == 1 && code != NR_SSTARTED) numbering_ = true;
    if (code == kRelayFinalCode && !plan_.learn_recovery_port) {
      final_seen_[dir.index] = true;
      return;
    }
    if (!events_allowed(dir.index)) return;
    if (dir.script_pending) {
      if (dir.fwd < plan_.script_at) return;
      dir.script_pending = false;
      script_done_ = true;
      dir.stall_until = RelayClock::now() + std::chrono::milliseconds(plan_.stall_ms);
      dir.reset_at = dir.fwd;
      dir.reset_kind = 0;
      ++stats_.stalls;
      return;
    }
    if (plan_.script_at >= 0) return;
    std::uniform_real_distribution<double> u(0, 1);
    double r = u(rng_);
    bool in_exchange = p.reco && !(p.writedone[0] && p.writedone[1]);
    bool may_reset = stats_.resets[0] + stats_.resets[1] + stats_.resets[2] < plan_.max_resets &&
                     (!in_exchange || exchange_resets_ < 2);
    const bool gathered = dir.gather;
    if (gathered) {
      dir.gather = false;
      if (may_reset && cut_behind_whole_packets(dir)) return;
      r = 0;  // too little gathered: the cut falls inside this packet
    }
    if (!gathered && r < plan_.p_reset && may_reset && plan_.cut_in_buffer && (rng_() % 3) != 0) {
      // Gather what the sender writes next, then decide again at this boundary.
      dir.gather = true;
      dir.planned = false;
      dir.stall_until = RelayClock::now() + std::chrono::milliseconds(100);
      ++stats_.stalls;
      return;
    }
    if (r < plan_.p_reset && may_reset) {
      int kind = static_cast<int>(rng_() % 3);
      if (kind == 2 && len < 2) kind = 1;
      dir.reset_kind = kind;
      dir.reset_at = kind == 0   ? dir.fwd
                     : kind == 1 ? dir.fwd + 1 + static_cast<long>(rng_() % 7)
                                 : dir.fwd + NLP_HDR_LEN + 1 + static_cast<long>(rng_() % static_cast<unsigned>(len - 1));
    } else if (r < plan_.p_reset + plan_.p_stall) {
      dir.stall_until = RelayClock::now() + std::chrono::milliseconds(20 + static_cast<int>(rng_() % 200));
      ++stats_.stalls;
    } else if (r < plan_.p_reset + plan_.p_stall + plan_.p_frag && len <= 3000) {
      dir.frag = true;
      ++stats_.frags;
    }
  }

  // Plans one send of the whole packets gathered and part of the next (header or
  // payload), then the reset. False when fewer than one whole packet and a part of
  // the next are gathered, or a side's last packet or the end of a recovery exchange
  // is among them (those must pass alone).
  bool cut_behind_whole_packets(Dir &dir) {
    const auto *h = reinterpret_cast<const unsigned char *>(dir.pending.data());
    const long have = static_cast<long>(dir.pending.size());
    std::vector<long> starts, ends;
    long at = 0;
    while (at + NLP_HDR_LEN <= have) {
      int code = h[at] << 8 | h[at + 1];
      if (code == kRelayFinalCode || code == kRelayWritedone) break;
      int len = code < NR_FIRST_DATA_CODE ? 0 : (h[at + 6] << 8 | h[at + 7]);
      starts.push_back(at);
      at += NLP_HDR_LEN + len;
      ends.push_back(std::min(at, have));
    }
    // The packet cut: one that starts after at least one whole packet and has at least
    // two of its bytes gathered.
    while (!starts.empty() && ends.back() - starts.back() < 2) {
      starts.pop_back();
      ends.pop_back();
    }
    if (starts.size() < 2) return false;
    const size_t i = 1 + rng_() % (starts.size() - 1);
    const long start = starts[i], end = ends[i];
    const long cut = start + 1 + static_cast<long>(rng_() % static_cast<unsigned long>(end - start - 1));
    dir.reset_kind = cut - start < NLP_HDR_LEN ? 1 : 2;
    dir.reset_at = dir.fwd + cut;
    dir.pkt_end = dir.reset_at;
    dir.frag = false;
    ++stats_.buffered_cuts;
    return true;
  }

  // With learn_recovery_port, at a packet boundary: an NR_SSTARTED of the accepting
  // side with a recovery port gets the relay's port instead, and the relay's recovery
  // connections go to the announced one. False while the packet is not all there.
  bool take_recovery_port(Dir &dir) {
    auto *h = reinterpret_cast<unsigned char *>(dir.pending.data());
    if (dir.index != 1 || (h[0] << 8 | h[1]) != NR_SSTARTED) return true;
    const size_t len = static_cast<size_t>(h[6] << 8 | h[7]);
    if (dir.pending.size() < NLP_HDR_LEN + len) return false;
    // Four texts with their NULs: protocol, option mask, recovery port, version.
    std::vector<std::string> texts;
    size_t at = NLP_HDR_LEN;
    for (int i = 0; i < 4 && at < NLP_HDR_LEN + len; ++i) {
      size_t end = dir.pending.find('\0', at);
      if (end == std::string::npos || end >= NLP_HDR_LEN + len) return true;
      texts.push_back(dir.pending.substr(at, end - at));
      at = end + 1;
    }
    if (texts.size() < 4 || texts[2] == "0" || texts[2].empty()) return true;
    target_[1] = std::atoi(texts[2].c_str());
    port_learnt_ = true;
    texts[2] = std::to_string(own_reco_port_);
    std::string body;
    for (const std::string &t : texts) body += t + '\0';
    body += dir.pending.substr(at, NLP_HDR_LEN + len - at);  // the closing zero bytes
    std::string head = dir.pending.substr(0, NLP_HDR_LEN);
    head[6] = static_cast<char>(body.size() >> 8);
    head[7] = static_cast<char>(body.size() & 0xff);
    dir.pending = head + body + dir.pending.substr(NLP_HDR_LEN + len);
    return true;
  }

  // Resets every connection of the relay: both ends see the connection broken.
  void reset_all(const Pair &at, const Dir &dir) {
    ++stats_.resets[dir.reset_kind];
    ++stats_.dir_resets[dir.index];
    if (at.reco) ++stats_.reco_resets;
    if (at.reco && !(at.writedone[0] && at.writedone[1])) ++exchange_resets_;
    linger hard{1, 0};
    for (auto &p : pairs_) {
      for (int fd : {p->a, p->b}) {
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(fd);
      }
    }
    pairs_.clear();
  }

  // Moves what can be moved; false when the pairs were reset.
  bool pump(Pair &p, Dir &dir) {
    const auto now = RelayClock::now();
    while (!dir.broken && !dir.blocked && dir.stall_until <= now) {
      if (dir.fwd == dir.pkt_end && !dir.planned) {
        if (dir.pending.size() < NLP_HDR_LEN) break;
        if (plan_.learn_recovery_port && !take_recovery_port(dir)) break;
        plan_packet(p, dir);
        if (dir.stall_until > now) break;
      }
      if (dir.reset_at >= 0 && dir.fwd == dir.reset_at) {
        dir.reset_at = -1;
        reset_all(p, dir);
        return false;
      }
      if (dir.pending.empty()) break;
      long n = static_cast<long>(dir.pending.size());
      n = std::min(n, dir.pkt_end - dir.fwd);
      if (dir.reset_at >= 0) n = std::min(n, dir.reset_at - dir.fwd);
      if (dir.frag) n = std::min(n, 1L);
      ssize_t w = send(dir.dst, dir.pending.data(), static_cast<size_t>(n), MSG_NOSIGNAL);
      if (w < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
          dir.blocked = true;
        else if (errno != EINTR)
          dir.broken = true;
        break;
      }
      dir.pending.erase(0, static_cast<size_t>(w));
      dir.fwd += w;
      if (dir.fwd == dir.pkt_end && dir.reset_at != dir.fwd) dir.planned = false;
    }
    if (dir.eof && dir.pending.empty() && !dir.shut) {
      shutdown(dir.dst, SHUT_WR);
      dir.shut = true;
    }
    return true;
  }

  void pump_all() {
    for (size_t i = 0; i < pairs_.size();) {
      Pair &p = *pairs_[i];
      if (!pump(p, p.dir[0]) || !pump(p, p.dir[1])) return;  // reset: the list is empty
      bool done = (p.dir[0].shut && p.dir[1].shut) || p.dir[0].broken || p.dir[1].broken;
      if (done) {
        close(p.a);
        close(p.b);
        pairs_.erase(pairs_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }

  int finish() {
    for (auto &p : pairs_) {
      close(p->a);
      close(p->b);
    }
    pairs_.clear();
    for (int &l : listeners_) {
      if (l >= 0) close(l);
      l = -1;
    }
    return 0;
  }

  RelayPlan plan_;
  std::mt19937_64 rng_;
  int target_[2];
  int listeners_[2] = {-1, -1};
  std::vector<std::unique_ptr<Pair>> pairs_;
  bool final_seen_[2] = {false, false};
  bool script_done_ = false;
  bool writedone_cut_ = false;
  bool blocked_cut_ = false;
  int own_reco_port_ = 0;
  bool port_learnt_ = false, numbering_ = false;
  int exchange_resets_ = 0;
  RelayStats stats_;
};


// Two endpoints in processes of their own, B accepting (and owning the recovery
// port), A opening through the relay; `run` plays a side's part on its connection
// with packet numbering and recovery on, and ends it with finish_side.
struct Scenario {
  std::function<Outcome(pconn *c, int side)> run;
  RelayPlan relay;
  std::vector<std::string> env;  // settings of both endpoints
  int timeout_s = 20;            // restart and recover time-outs of both sides
  std::uint16_t first_num[2] = {1, 1};
};

struct Result {
  Outcome side[2];
  bool fds_back[2] = {false, false};
  RelayStats relay;
  bool relay_ok = false;
  bool all_reaped = false;
  bool parent_fds_back = false;
  std::string logs;
};

// Sets up the log of an endpoint in the tree and the journal hook.
inline void endpoint_setup(const testsupport::ProductTree &tree, const char *name) {
  std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
  log_init(0, name, "RELT", name, 0);
  init_rangeport();
  pfnjrnl_add = nlptest::record_journal;
}

inline void set_numbering(pconn *c, const Scenario &sc, int side) {
  c->options |= NLP_OPT_RECOVERY;
  c->nxtpktnum = sc.first_num[side];
  c->lastpktnum = static_cast<std::uint16_t>(sc.first_num[1 - side] - 1);
  c->restart_timeout = sc.timeout_s;
  c->recover_timeout = sc.timeout_s;
  c->flags &= ~PCONN_NOCLOSE;
}

[[noreturn]] inline void side_b(const testsupport::ProductTree &tree, const Scenario &sc, int ports_fd, int report_fd) {
  endpoint_setup(tree, "b");
  std::set<std::string> before = open_fds();
  before.erase(std::to_string(ports_fd));
  pconn *c = alloc_pconn();
  if (!c) _exit(20);
  mk_next_portnum(c);
  int main_port = 0;
  int l = nlptest::listener(1, &main_port);
  if (c->rnxtsockfd < 0 || l < 0) _exit(21);
  int ports[2] = {main_port, c->rnxtportnum};
  if (write(ports_fd, ports, sizeof ports) != sizeof ports) _exit(22);
  close(ports_fd);
  pollfd p{l, POLLIN, 0};
  if (poll(&p, 1, 20000) != 1) _exit(23);
  int s = accept(l, nullptr, nullptr);
  close(l);
  if (s < 0) _exit(24);
  c->sockfd = s;
  c->rhost = merge_str("127.0.0.1", nullptr);
  set_remote_pconn(c);
  c->calling = 0;
  set_numbering(c, sc, kSideB);
  Outcome o = sc.run(c, kSideB);
  report(report_fd, o, open_fds() == before);
  logclose();
  _exit(0);
}

[[noreturn]] inline void side_a(const testsupport::ProductTree &tree, const Scenario &sc, int main_port, int reco_port,
                         int report_fd) {
  endpoint_setup(tree, "a");
  const std::set<std::string> before = open_fds();
  std::uint16_t err = 0;
  pconn *c = nlp_open("127.0.0.1", nullptr, main_port, &err);
  if (!c) _exit(30);
  c->rnxtportnum = static_cast<std::uint16_t>(reco_port);
  set_numbering(c, sc, kSideA);
  Outcome o = sc.run(c, kSideA);
  report(report_fd, o, open_fds() == before);
  logclose();
  _exit(0);
}

// Waits for the processes, killing what is left at the deadline. True when every
// one ended by itself.
inline bool reap(std::vector<pid_t> pids, int seconds) {
  auto end = RelayClock::now() + std::chrono::seconds(seconds);
  bool clean = true;
  while (!pids.empty()) {
    for (size_t i = 0; i < pids.size();) {
      int st = 0;
      pid_t r = waitpid(pids[i], &st, WNOHANG);
      if (r == pids[i]) {
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) clean = false;
        pids.erase(pids.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
    if (pids.empty()) break;
    if (RelayClock::now() > end) {
      for (pid_t p : pids) kill(p, SIGKILL);
      for (pid_t p : pids) waitpid(p, nullptr, 0);
      return false;
    }
    usleep(10000);
  }
  return clean;
}

inline Result run_scenario(const Scenario &sc) {
  Result res;
  testsupport::ProductTree tree;
  std::vector<std::string> env = sc.env;
  testsupport::PrivateEnv penv(env);
  const std::set<std::string> before = open_fds();
  std::fflush(nullptr);

  int bports[2], breport[2], rports[2], rctl[2], rstats[2], areport[2];
  if (pipe(bports) || pipe(breport)) return res;
  pid_t b = fork();
  if (b == 0) {
    close(bports[0]);
    close(breport[0]);
    side_b(tree, sc, bports[1], breport[1]);
  }
  close(bports[1]);
  close(breport[1]);
  int ports_b[2] = {0, 0};
  pollfd pb{bports[0], POLLIN, 0};
  bool have_b = poll(&pb, 1, 10000) == 1 && read(bports[0], ports_b, sizeof ports_b) == sizeof ports_b;
  close(bports[0]);

  pid_t r = -1, a = -1;
  if (have_b && !pipe(rports) && !pipe(rctl) && !pipe(rstats)) {
    r = fork();
    if (r == 0) {
      close(rports[0]);
      close(rctl[1]);
      close(rstats[0]);
      close(breport[0]);
      Relay relay(sc.relay, ports_b[0], ports_b[1]);
      int mp = 0, rp = 0;
      if (!relay.listen_both(&mp, &rp)) _exit(40);
      int ports[2] = {mp, rp};
      if (write(rports[1], ports, sizeof ports) != sizeof ports) _exit(41);
      close(rports[1]);
      int rc = relay.run(rctl[0], 60);
      const RelayStats &st = relay.stats();
      if (write(rstats[1], &st, sizeof st) != sizeof st) _exit(42);
      _exit(rc);
    }
    close(rports[1]);
    close(rctl[0]);
    close(rstats[1]);
    int ports_r[2] = {0, 0};
    pollfd pr{rports[0], POLLIN, 0};
    bool have_r = poll(&pr, 1, 10000) == 1 && read(rports[0], ports_r, sizeof ports_r) == sizeof ports_r;
    close(rports[0]);
    if (have_r && !pipe(areport)) {
      a = fork();
      if (a == 0) {
        close(areport[0]);
        close(breport[0]);
        close(rctl[1]);
        close(rstats[0]);
        side_a(tree, sc, ports_r[0], ports_r[1], areport[1]);
      }
      close(areport[1]);
    }
  }
  bool fb = false;
  if (a > 0) {
    res.side[kSideA] = parse_report(read_all(areport[0], 90), &fb);
    res.fds_back[kSideA] = fb;
    close(areport[0]);
  }
  res.side[kSideB] = parse_report(read_all(breport[0], 90), &fb);
  res.fds_back[kSideB] = fb;
  close(breport[0]);
  std::vector<pid_t> endpoints = {b};
  if (a > 0) endpoints.push_back(a);
  bool endpoints_clean = reap(endpoints, 30);
  bool relay_clean = true;
  if (r > 0) {
    close(rctl[1]);  // the relay ends when its control pipe closes
    pollfd ps{rstats[0], POLLIN, 0};
    // Read into a whole object of the stats' type: the optimiser cannot see that a read
    // into the member stays within it.
    decltype(res.relay) stats{};
    res.relay_ok = poll(&ps, 1, 10000) == 1 && read(rstats[0], &stats, sizeof stats) == sizeof stats;
    if (res.relay_ok) res.relay = stats;
    close(rstats[0]);
    relay_clean = reap({r}, 10);
  }
  res.all_reaped = endpoints_clean && relay_clean;
  res.parent_fds_back = open_fds() == before;
  for (const char *name : {"a", "b"}) {
    std::string log = tree.read(std::string("log/") + name + ".lg1");
    if (log.size() > 4000) log = "..." + log.substr(log.size() - 4000);
    res.logs += std::string("---- log of ") + name + "\n" + log;
  }
  return res;
}

inline std::string describe(const Result &r) {
  char b[512];
  std::snprintf(b, sizeof b,
                "relay: resets between/header/payload %d/%d/%d (A to B %d, B to A %d, on recovery connections %d), "
                "cuts behind whole packets %d, cuts inside an exchange's NR_WRITEDONE %d, stalls %d, fragmented packets %d, connections %d; A sent %d received %d "
                "recovered %d; B sent %d received %d recovered %d",
                r.relay.resets[0], r.relay.resets[1], r.relay.resets[2], r.relay.dir_resets[0], r.relay.dir_resets[1],
                r.relay.reco_resets, r.relay.buffered_cuts, r.relay.writedone_cuts, r.relay.stalls, r.relay.frags, r.relay.pairs, r.side[0].sent, r.side[0].received,
                r.side[0].recovered, r.side[1].sent, r.side[1].received, r.side[1].recovered);
  return b;
}

// The seed given in OKU_RELAY_SEED, else dflt.
inline std::uint64_t seed_from_env(std::uint64_t dflt) {
  const char *v = std::getenv("OKU_RELAY_SEED");
  return v && *v ? std::strtoull(v, nullptr, 10) : dflt;
}

}  // namespace nlptest
