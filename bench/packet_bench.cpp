// What the packet layer costs over loopback TCP, against plain socket calls on
// sockets set up the same way (the transport's buffer sizes), in the same run:
// (a) a 256 MiB stream in 65535-byte packets written with rwrite1 and read with
// rrdhdr/rrdbuf, against a write/read loop moving the same bytes (one write per
// packet's header and payload), and against plain reads split into a header and
// exactly its payload (what the readers did before they read ahead); (b) header-only
// packet ping-pong (rwrhdr/rrdhdr) against a plain 8-byte ping-pong. Each run pairs
// the two sides, which take turns at running first; the medians of the pairs' rates
// and ratios are printed at the end.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "nlp/connection.h"
#include "nlp/packet.h"

namespace {
using benchsupport::median;
using benchsupport::Pair;
using benchsupport::timed;
using benchsupport::unwrap;
using benchsupport::wrap;

constexpr long long kStreamBytes = 256LL << 20;
constexpr int kChunk = 65535;
constexpr int kRoundTrips = 20000;

// Per comparison, the ratio packets/plain of each paired run: the two sides of a
// pair run back to back, so a machine busy with other work weighs on both alike.
std::map<std::string, std::vector<double>> ratios;
std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> rates;  // per second: packets, plain

// Moves exactly n bytes with plain writes (out) or reads; false when the socket
// fails or closes first.
bool exact(int fd, unsigned char *buf, size_t n, bool out) {
  for (size_t pos = 0; pos < n;) {
    ssize_t r = out ? write(fd, buf + pos, n - pos) : read(fd, buf + pos, n - pos);
    if (r <= 0) return false;
    pos += static_cast<size_t>(r);
  }
  return true;
}

// The plain sender of the stream comparisons: the bytes the packet stream puts on
// the wire, each packet's 8-byte header and payload in one write loop. packet must
// hold 8 + kChunk bytes.
void plain_send(int fd, unsigned char *packet) {
  for (long long sent = 0; sent < kStreamBytes;) {
    size_t len = 8 + static_cast<size_t>(std::min<long long>(kChunk, kStreamBytes - sent));
    if (!exact(fd, packet, len, true)) std::abort();
    sent += static_cast<long long>(len - 8);
  }
}

double packet_stream(Pair &p) {
  pconn *w = wrap(p.a), *r = wrap(p.b);
  std::vector<unsigned char> out(8 + kChunk, 0x5A), in(kChunk);
  double s = timed(
      [&] {
        for (long long sent = 0; sent < kStreamBytes;) {
          int len = static_cast<int>(std::min<long long>(kChunk, kStreamBytes - sent));
          std::uint16_t err = 0;
          if (rwrite1(w, 102, 0, out.data(), &len, nullptr, nullptr, &err) != 1) std::abort();
          sent += len;
        }
      },
      [&] {
        for (long long got = 0; got < kStreamBytes;) {
          std::uint16_t code, param;
          int len = 0;
          if (rrdhdr(r, &code, &param, &len) != -1 || rrdbuf(r, in.data(), &len) != 1) std::abort();
          got += len;
        }
      });
  unwrap(w);
  unwrap(r);
  return s;
}

// The same bytes as the packet stream puts on the wire: each packet's header and
// payload in one write, read back with plain reads.
double plain_stream(Pair &p) {
  std::vector<unsigned char> out(8 + kChunk, 0x5A), in(8 + kChunk);
  long long wire = 0;
  for (long long sent = 0; sent < kStreamBytes; sent += kChunk)
    wire += 8 + std::min<long long>(kChunk, kStreamBytes - sent);
  double s = timed(
      [&] { plain_send(p.a, out.data()); },
      [&] {
        for (long long got = 0; got < wire;) {
          ssize_t n = read(p.b, in.data(), in.size());
          if (n <= 0) std::abort();
          got += n;
        }
      });
  return s;
}

// The same bytes again, read as 8-byte header, then exactly its payload: the cost of
// reading without read-ahead.
double plain_split_stream(Pair &p) {
  std::vector<unsigned char> out(8 + kChunk, 0x5A), in(kChunk);
  double s = timed(
      [&] { plain_send(p.a, out.data()); },
      [&] {
        for (long long got = 0; got < kStreamBytes;) {
          size_t len = static_cast<size_t>(std::min<long long>(kChunk, kStreamBytes - got));
          if (!exact(p.b, in.data(), 8, false) || !exact(p.b, in.data(), len, false)) std::abort();
          got += static_cast<long long>(len);
        }
      });
  return s;
}

double packet_pingpong(Pair &p) {
  pconn *client = wrap(p.a), *server = wrap(p.b);
  double s = timed(
      [&] {
        for (int i = 0; i < kRoundTrips; ++i) {
          std::uint16_t code, param;
          if (rwrhdr(client, 67, static_cast<std::uint16_t>(i), 0) != -1 ||
              rrdhdr(client, &code, &param, nullptr) != -1)
            std::abort();
        }
      },
      [&] {
        for (int i = 0; i < kRoundTrips; ++i) {
          std::uint16_t code, param;
          if (rrdhdr(server, &code, &param, nullptr) != -1 || rwrhdr(server, 67, param, 0) != -1) std::abort();
        }
      });
  unwrap(client);
  unwrap(server);
  return s;
}

double plain_pingpong(Pair &p) {
  double s = timed(
      [&] {
        unsigned char m[8] = {0, 67, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < kRoundTrips; ++i)
          if (!exact(p.a, m, 8, true) || !exact(p.a, m, 8, false)) std::abort();
      },
      [&] {
        unsigned char m[8];
        for (int i = 0; i < kRoundTrips; ++i)
          if (!exact(p.b, m, 8, false) || !exact(p.b, m, 8, true)) std::abort();
      });
  return s;
}

// One paired run a benchmark iteration: the packet side, then the plain side on a
// pair of sockets made the same way. The iteration's time is the packet side's.
void BM_Paired(benchmark::State &state, const char *kind, double units, double (*packet_run)(Pair &),
               double (*plain_run)(Pair &)) {
  bool packet_first = true;
  for (auto _ : state) {
    Pair a, b;
    double packet = 0, plain = 0;
    if (packet_first) {
      packet = packet_run(a);
      plain = plain_run(b);
    } else {
      plain = plain_run(b);
      packet = packet_run(a);
    }
    packet_first = !packet_first;
    state.SetIterationTime(packet);
    rates[kind].first.push_back(units / packet);
    rates[kind].second.push_back(units / plain);
    ratios[kind].push_back(plain / packet);
  }
}

BENCHMARK_CAPTURE(BM_Paired, stream_MiB, "stream", kStreamBytes / double(1 << 20), packet_stream, plain_stream)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_Paired, stream_split_reads_MiB, "split", kStreamBytes / double(1 << 20), packet_stream,
                  plain_split_stream)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_Paired, pingpong_round_trips, "pingpong", double(kRoundTrips), packet_pingpong, plain_pingpong)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  struct Row {
    const char *kind, *path, *unit, *goal;
  } rows[] = {
      {"stream", "packet stream, 65535-byte packets, vs plain write/read", "MiB/s", ">= 0.95 (bar 0.8)"},
      {"split", "packet stream, vs plain reads of header then payload", "MiB/s", "-"},
      {"pingpong", "header-only ping-pong, vs plain 8-byte ping-pong", "round trips/s", "-"},
  };
  for (const Row &r : rows) {
    double packet = median(rates[r.kind].first), plain = median(rates[r.kind].second), ratio = median(ratios[r.kind]);
    std::printf("%s: %.1f vs %.1f %s, ratio %.3f\n", r.path, packet, plain, r.unit, ratio);
    benchsupport::table_row(r.path, packet, plain, r.unit, ratio, r.goal);
  }
  std::printf("(ratio: packet-layer rate / plain-socket rate, medians of %zu paired runs)\n", ratios["stream"].size());
  benchmark::Shutdown();
  return 0;
}
