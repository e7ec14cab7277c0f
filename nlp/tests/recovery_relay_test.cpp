// "Nothing lost": two endpoints with packet numbering talk through a relay on
// 127.0.0.1 that resets the connection at seeded random points (between packets,
// inside a header, inside a payload, in either direction, on the first connection
// and on the recovery connections), stalls and fragments into 1-byte segments. Every
// packet must arrive byte-identical and once; every process and descriptor must be
// gone at the end. A retry bound below the bytes in flight must fail with the
// journal's advice and never deliver wrong bytes.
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
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/openconn.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/journal.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "nlp/tests/recovery_testutil.h"
#include "nlp/tests/sockets_testutil.h"
#include "testsupport/private_env.h"
#include "testsupport/product_tree.h"

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kFinalCode = NR_EOFWR;      // last packet of each side; the relay goes quiet after both
constexpr int kFinalParam = 0x7777;
constexpr int kWritedone = NR_WRITEDONE;  // marks the end of a recovery exchange for the relay
constexpr int kSideA = 0;                 // the opening side
constexpr int kSideB = 1;                 // the accepting side, owner of the recovery port

// ---- What each side sends, known to both from the seed ----

enum Kind { HDR_ONLY, RWRITE, RWRITE1 };
struct PacketSpec {
  Kind kind;
  int code;
  int param;
  int len;
};
struct Transfer {
  std::uint64_t seed;
  std::vector<PacketSpec> pkts[2];
  std::vector<std::pair<int, int>> rounds;  // packets sent by A, then by B, per round
  long bytes[2] = {0, 0};
};

std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Payload bytes of packet `index` of a side.
void fill_payload(std::uint64_t seed, int side, int index, unsigned char *p, int len) {
  std::uint64_t s = mix(seed ^ (static_cast<std::uint64_t>(side) << 40) ^ static_cast<std::uint64_t>(index));
  for (int i = 0; i < len; i += 8) {
    s = mix(s);
    for (int k = 0; k < 8 && i + k < len; ++k) p[i + k] = static_cast<unsigned char>(s >> (8 * k));
  }
}

// Bursts of packets per side and round, each burst below `burst_cap` bytes; `only`
// (0 or 1) makes a one-way transfer from that side.
Transfer make_transfer(std::uint64_t seed, long bytes_per_side, long burst_cap, int only = -1) {
  Transfer t;
  t.seed = seed;
  std::mt19937_64 rng(seed);
  auto pick_len = [&]() -> int {
    int r = static_cast<int>(rng() % 100);
    if (r < 15) return 0;
    if (r < 45) return 1 + static_cast<int>(rng() % 64);
    if (r < 80) return 1 + static_cast<int>(rng() % 4000);
    if (r < 97) return 1 + static_cast<int>(rng() % 30000);
    return 65535;
  };
  long left[2] = {only == kSideB ? 0 : bytes_per_side, only == kSideA ? 0 : bytes_per_side};
  for (int guard = 0; (left[0] > 0 || left[1] > 0) && guard < 100000; ++guard) {
    int counts[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
      long burst = 0;
      int want = 1 + static_cast<int>(rng() % 12);
      while (left[side] > 0 && counts[side] < want) {
        PacketSpec p{};
        int len = pick_len();
        if (burst > 0 && burst + len + 8 > burst_cap) break;
        p.len = len;
        p.kind = len == 0 ? HDR_ONLY : (rng() & 1) ? RWRITE : RWRITE1;
        do p.code = 64 + static_cast<int>(rng() % 64);
        while (p.code == kFinalCode);
        p.param = static_cast<int>(t.pkts[side].size() & 0xffff);
        t.pkts[side].push_back(p);
        burst += len + 8;
        left[side] -= len + 8;
        t.bytes[side] += len + 8;
        ++counts[side];
      }
    }
    t.rounds.emplace_back(counts[0], counts[1]);
  }
  return t;
}

// ---- One endpoint ----

// Open descriptors of this process, leaving out the log's stream (opened when the
// log first writes).
std::set<std::string> open_fds() {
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

bool send_packet(pconn *c, const Transfer &t, int side, int index, std::string *why) {
  const PacketSpec &s = t.pkts[side][static_cast<size_t>(index)];
  std::uint16_t err = 0;
  int r = 0;
  if (s.kind == HDR_ONLY) {
    r = rwrhdr(c, s.code, s.param, 0) == -1 ? 1 : -1;
  } else {
    int room = s.len + (s.kind == RWRITE1 ? NLP_HDR_LEN : 0);
    auto *buf = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(room)));
    if (!buf) {
      *why = "no memory";
      return false;
    }
    unsigned char *data = buf + (s.kind == RWRITE1 ? NLP_HDR_LEN : 0);
    fill_payload(t.seed, side, index, data, s.len);
    int len = s.len;
    r = s.kind == RWRITE ? rwrite(c, s.code, s.param, buf, &len, buf, xmfree, &err)
                         : rwrite1(c, s.code, s.param, buf, &len, buf, xmfree, &err);
  }
  if (r != 1) {
    char b[128];
    std::snprintf(b, sizeof b, "write of packet %d failed (err %d)", index, err);
    *why = b;
    return false;
  }
  return true;
}

bool receive_packet(pconn *c, const Transfer &t, int side, int index, std::vector<unsigned char> &buf,
                    std::vector<unsigned char> &want, std::string *why) {
  const PacketSpec &s = t.pkts[side][static_cast<size_t>(index)];
  std::uint16_t code = 0, param = 0;
  int len = static_cast<int>(buf.size());
  int got = -1;
  int r = rread(c, &code, &param, buf.data(), &len, &got);
  char b[256];
  if (r != 1) {
    std::snprintf(b, sizeof b, "read of packet %d failed (%d)", index, r);
    *why = b;
    return false;
  }
  if (code != s.code || param != s.param || len != s.len || got != s.len) {
    std::snprintf(b, sizeof b, "packet %d: code %d param %d len %d got %d, expected code %d param %d len %d", index,
                  code, param, len, got, s.code, s.param, s.len);
    *why = b;
    return false;
  }
  fill_payload(t.seed, side, index, want.data(), s.len);
  if (std::memcmp(buf.data(), want.data(), static_cast<size_t>(s.len)) != 0) {
    std::snprintf(b, sizeof b, "packet %d: payload of %d bytes differs", index, s.len);
    *why = b;
    return false;
  }
  return true;
}

struct Outcome {
  bool ok = false;
  int sent = 0, received = 0, recovered = 0;
  bool advice = false;  // the journal asked to increase NLP_RETRY_SIZE
  std::string why;
};

// Runs one side's part of the transfer to its end and closes the connection.
Outcome run_side(pconn *c, const Transfer &t, int side) {
  Outcome o;
  const int other = 1 - side;
  std::vector<unsigned char> buf(NLP_MAX_PAYLOAD), want(NLP_MAX_PAYLOAD);
  bool failed = false;
  for (const auto &round : t.rounds) {
    int mine = side == kSideA ? round.first : round.second;
    int theirs = side == kSideA ? round.second : round.first;
    for (int k = 0; k < mine && !failed; ++k, ++o.sent)
      if (!send_packet(c, t, side, o.sent, &o.why)) failed = true;
    for (int k = 0; k < theirs && !failed; ++k, ++o.received)
      if (!receive_packet(c, t, other, o.received, buf, want, &o.why)) failed = true;
    if (failed) break;
  }
  if (!failed) {
    std::uint16_t code = 0, param = 0;
    int len = 0;
    if (rwrhdr(c, kFinalCode, kFinalParam, 0) != -1) {
      o.why = "final packet not sent";
    } else if (rrdhdr(c, &code, &param, &len) != -1 || code != kFinalCode || param != kFinalParam || len != 0) {
      o.why = "final packet not received";
    } else if (side == kSideA) {
      c->flags &= ~PCONN_NOCLOSE;
      o.ok = closeconn(c) == -1;
      c = nullptr;
      if (!o.ok) o.why = "close failed";
    } else {
      int r = rrdhdr(c, &code, &param, &len);
      o.ok = r == -2 && code == NR_CLOSE;
      if (!o.ok) o.why = "NR_CLOSE expected at the end";
    }
  }
  if (c) closeconn(c);
  const std::string recovered = "**** Connection with 127.0.0.1 recovered (pid=" + std::to_string(getpid()) + ") ****";
  for (const std::string &line : nlptest::journal_lines()) {
    if (line == "I 0 1 N " + recovered) ++o.recovered;
    if (line.find("E 0 1 N Can't recover connection with 127.0.0.1: Please increase the NLP_RETRY_SIZE from ") == 0)
      o.advice = true;
  }
  return o;
}

void report(int fd, const Outcome &o, bool fds_back) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d %s", o.ok ? 1 : 0, o.sent, o.received, o.recovered,
                        o.advice ? 1 : 0, fds_back ? 1 : 0, o.why.c_str());
  if (write(fd, line, static_cast<size_t>(n)) < 0) _exit(9);
}

Outcome parse_report(const std::string &s, bool *fds_back) {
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

std::string read_all(int fd, int seconds) {
  std::string s;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  char buf[512];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<size_t>(n));
  }
  return s;
}

// ---- The relay ----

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
};

struct RelayStats {
  int resets[3] = {0, 0, 0};  // between packets, inside a header, inside a payload
  int reco_resets = 0;        // resets on a recovery connection
  int dir_resets[2] = {0, 0};
  int stalls = 0, frags = 0, pairs = 0;
};

class Relay {
 public:
  Relay(const RelayPlan &plan, int port_main, int port_reco) : plan_(plan), rng_(plan.seed ^ 0x5eed), target_{port_main, port_reco} {}

  // Listens on two ports of 127.0.0.1: the first leads to port_main, the second to port_reco.
  bool listen_both(int *main_port, int *reco_port) {
    listeners_[0] = nlptest::listener(4, main_port);
    listeners_[1] = nlptest::listener(4, reco_port);
    return listeners_[0] >= 0 && listeners_[1] >= 0;
  }

  // Forwards until the control descriptor closes or the time is up; 0 on a clean end.
  int run(int control, int seconds) {
    signal(SIGPIPE, SIG_IGN);
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      std::vector<pollfd> fds;
      fds.push_back({control, POLLIN, 0});
      fds.push_back({listeners_[0], POLLIN, 0});
      fds.push_back({listeners_[1], POLLIN, 0});
      const auto now = Clock::now();
      int wait_ms = 50;
      for (auto &p : pairs_) {
        for (int d = 0; d < 2; ++d) {
          Dir &dir = p->dir[d];
          bool stalled = dir.stall_until > now;
          if (stalled)
            wait_ms = std::min<int>(wait_ms, static_cast<int>(std::chrono::duration_cast<milliseconds>(dir.stall_until - now).count()) + 1);
          short rd = !dir.eof && !stalled && dir.pending.size() < (1u << 20) ? POLLIN : 0;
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
    Clock::time_point stall_until{};
    bool script_pending = false;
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

  void read_into(Dir &dir) {
    char buf[65536];
    ssize_t n = read(dir.src, buf, sizeof buf);
    if (n > 0)
      dir.pending.append(buf, static_cast<size_t>(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      dir.eof = true;
  }

  // Once a side's last packet went by, nothing more happens to that direction, and
  // nothing at all once both went by: only the unnumbered close follows.
  bool events_allowed(int d) const { return !final_seen_[d] && !(final_seen_[0] && final_seen_[1]); }

  // Decides what happens to the packet that starts at the current boundary.
  void plan_packet(Pair &p, Dir &dir) {
    const auto *h = reinterpret_cast<const unsigned char *>(dir.pending.data());
    int code = h[0] << 8 | h[1];
    int len = code < NR_FIRST_DATA_CODE ? 0 : (h[6] << 8 | h[7]);
    dir.pkt_end = dir.fwd + NLP_HDR_LEN + len;
    dir.planned = true;
    dir.frag = false;
    if (p.reco && code == kWritedone) {
      p.writedone[dir.index] = true;
      if (p.writedone[0] && p.writedone[1]) exchange_resets_ = 0;
    }
    if (code == kFinalCode) {
      final_seen_[dir.index] = true;
      return;
    }
    if (!events_allowed(dir.index)) return;
    if (dir.script_pending) {
      if (dir.fwd < plan_.script_at) return;
      dir.script_pending = false;
      script_done_ = true;
      dir.stall_until = Clock::now() + milliseconds(plan_.stall_ms);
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
    if (r < plan_.p_reset && may_reset) {
      int kind = static_cast<int>(rng_() % 3);
      if (kind == 2 && len < 2) kind = 1;
      dir.reset_kind = kind;
      dir.reset_at = kind == 0   ? dir.fwd
                     : kind == 1 ? dir.fwd + 1 + static_cast<long>(rng_() % 7)
                                 : dir.fwd + NLP_HDR_LEN + 1 + static_cast<long>(rng_() % static_cast<unsigned>(len - 1));
    } else if (r < plan_.p_reset + plan_.p_stall) {
      dir.stall_until = Clock::now() + milliseconds(20 + static_cast<int>(rng_() % 200));
      ++stats_.stalls;
    } else if (r < plan_.p_reset + plan_.p_stall + plan_.p_frag && len <= 3000) {
      dir.frag = true;
      ++stats_.frags;
    }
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
    const auto now = Clock::now();
    while (!dir.broken && !dir.blocked && dir.stall_until <= now) {
      if (dir.fwd == dir.pkt_end && !dir.planned) {
        if (dir.pending.size() < NLP_HDR_LEN) break;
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
      if (dir.fwd == dir.pkt_end) dir.planned = false;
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
  int exchange_resets_ = 0;
  RelayStats stats_;
};

// ---- The scenario: processes, ports and what they report ----

struct Scenario {
  Transfer transfer;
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
void endpoint_setup(const testsupport::ProductTree &tree, const char *name) {
  std::snprintf(dirlog, sizeof dirlog, "%s", tree.root().c_str());
  log_init(0, name, "RELT", name, 0);
  init_rangeport();
  pfnjrnl_add = nlptest::record_journal;
}

void set_numbering(pconn *c, const Scenario &sc, int side) {
  c->options |= NLP_OPT_RECOVERY;
  c->nxtpktnum = sc.first_num[side];
  c->lastpktnum = static_cast<std::uint16_t>(sc.first_num[1 - side] - 1);
  c->restart_timeout = sc.timeout_s;
  c->recover_timeout = sc.timeout_s;
  c->flags &= ~PCONN_NOCLOSE;
}

[[noreturn]] void side_b(const testsupport::ProductTree &tree, const Scenario &sc, int ports_fd, int report_fd) {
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
  Outcome o = run_side(c, sc.transfer, kSideB);
  report(report_fd, o, open_fds() == before);
  logclose();
  _exit(0);
}

[[noreturn]] void side_a(const testsupport::ProductTree &tree, const Scenario &sc, int main_port, int reco_port,
                         int report_fd) {
  endpoint_setup(tree, "a");
  const std::set<std::string> before = open_fds();
  std::uint16_t err = 0;
  pconn *c = nlp_open("127.0.0.1", nullptr, main_port, &err);
  if (!c) _exit(30);
  c->rnxtportnum = static_cast<std::uint16_t>(reco_port);
  set_numbering(c, sc, kSideA);
  Outcome o = run_side(c, sc.transfer, kSideA);
  report(report_fd, o, open_fds() == before);
  logclose();
  _exit(0);
}

// Waits for the processes, killing what is left at the deadline. True when every
// one ended by itself.
bool reap(std::vector<pid_t> pids, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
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
    if (Clock::now() > end) {
      for (pid_t p : pids) kill(p, SIGKILL);
      for (pid_t p : pids) waitpid(p, nullptr, 0);
      return false;
    }
    usleep(10000);
  }
  return clean;
}

Result run_scenario(const Scenario &sc) {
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
    res.relay_ok = poll(&ps, 1, 10000) == 1 && read(rstats[0], &res.relay, sizeof res.relay) == sizeof res.relay;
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

std::string describe(const Result &r) {
  char b[512];
  std::snprintf(b, sizeof b,
                "relay: resets between/header/payload %d/%d/%d (A to B %d, B to A %d, on recovery connections %d), "
                "stalls %d, fragmented packets %d, connections %d; A sent %d received %d recovered %d; B sent %d "
                "received %d recovered %d",
                r.relay.resets[0], r.relay.resets[1], r.relay.resets[2], r.relay.dir_resets[0], r.relay.dir_resets[1],
                r.relay.reco_resets, r.relay.stalls, r.relay.frags, r.relay.pairs, r.side[0].sent, r.side[0].received,
                r.side[0].recovered, r.side[1].sent, r.side[1].received, r.side[1].recovered);
  return b;
}

// ---- Nothing lost ----

void nothing_lost(std::uint64_t seed) {
  std::printf("relay seed: %llu (OKU_RELAY_SEED=%llu reruns it)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  Scenario sc;
  sc.transfer = make_transfer(seed, 3L << 20, 96 * 1024);
  sc.relay.seed = seed;
  sc.env = {"NLP_RETRY_SIZE=2097152"};
  // Numbers wrap from 65535 to 0 early in the transfer.
  sc.first_num[kSideA] = 65500;
  sc.first_num[kSideB] = 65530;
  Result r = run_scenario(sc);
  std::printf("%s\n", describe(r).c_str());
  SCOPED_TRACE("seed " + std::to_string(seed));
  EXPECT_TRUE(r.side[kSideA].ok) << "A: " << r.side[kSideA].why << "\n" << r.logs;
  EXPECT_TRUE(r.side[kSideB].ok) << "B: " << r.side[kSideB].why << "\n" << r.logs;
  EXPECT_EQ(r.side[kSideA].sent, static_cast<int>(sc.transfer.pkts[kSideA].size()));
  EXPECT_EQ(r.side[kSideB].received, static_cast<int>(sc.transfer.pkts[kSideA].size()));
  EXPECT_EQ(r.side[kSideB].sent, static_cast<int>(sc.transfer.pkts[kSideB].size()));
  EXPECT_EQ(r.side[kSideA].received, static_cast<int>(sc.transfer.pkts[kSideB].size()));
  ASSERT_TRUE(r.relay_ok);
  int resets = r.relay.resets[0] + r.relay.resets[1] + r.relay.resets[2];
  EXPECT_GT(resets, 0) << "the seed made no reset: pick another";
  if (resets > 0) {
    EXPECT_GT(r.side[kSideA].recovered, 0);
    EXPECT_GT(r.side[kSideB].recovered, 0);
  }
  EXPECT_TRUE(r.fds_back[kSideA]) << "A left a descriptor open";
  EXPECT_TRUE(r.fds_back[kSideB]) << "B left a descriptor open";
  EXPECT_TRUE(r.all_reaped) << "a process did not end by itself, or ended badly";
  EXPECT_TRUE(r.parent_fds_back);
}

std::uint64_t seed_from_env(std::uint64_t dflt) {
  const char *v = std::getenv("OKU_RELAY_SEED");
  return v && *v ? std::strtoull(v, nullptr, 10) : dflt;
}

// Seeds kept because they once exposed a fault stay here as fixed cases.
TEST(RecoveryRelay, NothingLostSeed1) { nothing_lost(seed_from_env(1)); }
TEST(RecoveryRelay, NothingLostSeed20240611) { nothing_lost(20240611); }
TEST(RecoveryRelay, NothingLostFreshSeed) {
  nothing_lost(seed_from_env(static_cast<std::uint64_t>(std::time(nullptr)) ^ static_cast<std::uint64_t>(getpid())));
}

// ---- A retry bound below the bytes in flight ----

void bound_too_small(int sender) {
  Scenario sc;
  const int receiver = 1 - sender;
  sc.transfer = make_transfer(77, 2L << 20, 96 * 1024, sender);
  sc.relay.script_at = 256 * 1024;
  sc.relay.script_dir = sender;  // the relay's direction 0 runs from A to B
  sc.relay.stall_ms = 1500;
  sc.env = {"NLP_RETRY_SIZE=16384"};
  sc.timeout_s = 3;
  Result r = run_scenario(sc);
  std::printf("%s\n", describe(r).c_str());
  const Outcome &s = r.side[sender];
  const Outcome &d = r.side[receiver];
  EXPECT_FALSE(s.ok);
  EXPECT_TRUE(s.advice) << "no \"Please increase the NLP_RETRY_SIZE\" journal line\n" << r.logs;
  EXPECT_NE(r.logs.find("Please increase the NLP_RETRY_SIZE from 16384 to 32768"), std::string::npos) << r.logs;
  // What arrived before the failure is right; nothing wrong was delivered.
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.why.find("differs"), std::string::npos) << d.why;
  EXPECT_EQ(d.why.find("expected code"), std::string::npos) << d.why;
  EXPECT_GT(d.received, 0);
  EXPECT_LT(d.received, static_cast<int>(sc.transfer.pkts[sender].size()));
  EXPECT_EQ(r.relay.resets[0], 1);
  EXPECT_TRUE(r.fds_back[kSideA]);
  EXPECT_TRUE(r.fds_back[kSideB]);
  EXPECT_TRUE(r.all_reaped);
  EXPECT_TRUE(r.parent_fds_back);
}

TEST(RecoveryRelay, RetryBoundTooSmallOpeningSideFailsWithAdvice) { bound_too_small(kSideA); }
TEST(RecoveryRelay, RetryBoundTooSmallAcceptingSideFailsWithAdvice) { bound_too_small(kSideB); }

}  // namespace
