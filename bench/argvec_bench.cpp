// What argument vectors cost over loopback TCP: 100,000 short texts (100 vectors of
// 1,000, the last one marked last: a vector's type map must fit one packet), a list of 10,000 elements with 5 properties each, and a 16 MiB binary value, each
// sent with acx_snd and received whole with acx_rcv, against a plain socket moving
// the same encoded bytes (one write loop, one read loop into a block of their size,
// as a receiver that keeps what it gets) in the same run. Releasing the received
// vector (dts_free) is timed with the receiver, as the plain block's release is.
// The median ratio of the paired runs is printed at the end; the two sides of a
// pair take turns at running first.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "nlp/connection.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
using benchsupport::median;
using benchsupport::Pair;
using benchsupport::timed;
using benchsupport::wrap;

// One vector to move: its arrays, and the bytes acx_snd puts on the wire for it.
struct Vector {
  std::vector<void *> values;
  std::vector<int> types;
  std::vector<unsigned char> wire;
  int times = 1;  // vectors sent in a row, the last one marked last
};

// Sends the vector its number of times. False when acx_snd fails.
bool send_all(pacx *acx, Vector &v) {
  for (int i = 0; i < v.times; ++i)
    if (acx_snd(acx, static_cast<int>(v.values.size()), v.values.data(), v.types.data(), i + 1 == v.times, 1) != -1)
      return false;
  return true;
}

std::map<std::string, std::vector<double>> ratios;
std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> rates;  // MB/s: layer, plain

char *pool_text(const std::string &s) {
  char *p = static_cast<char *>(oku_malloc(static_cast<unsigned>(s.size() + 1)));
  std::copy(s.c_str(), s.c_str() + s.size() + 1, p);
  return p;
}

pacx *session(int fd) {
  pconn *c = wrap(fd);
  pacx *acx = acx_alloc(c);
  init_pacx(acx, c);
  acx->status = ACX_SESSION_OPEN;
  return acx;
}

// Ends the session without closing the caller's socket.
void end_session(pacx *acx) {
  acx->pconn->sockfd = -1;
  acx_close(acx);
}

// The bytes acx_snd writes for the vector, read back from the other end of a socket pair.
std::vector<unsigned char> encoded(Vector &v) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) std::abort();
  std::vector<unsigned char> out;
  std::thread reader([&] {
    unsigned char buf[65536];
    ssize_t n;
    while ((n = read(sv[1], buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  });
  pacx *acx = session(sv[0]);
  if (!send_all(acx, v)) std::abort();
  end_session(acx);
  close(sv[0]);
  reader.join();
  close(sv[1]);
  return out;
}

Vector texts() {
  Vector v;
  for (int i = 0; i < 1000; ++i) {
    v.values.push_back(pool_text("text number " + std::to_string(i)));
    v.types.push_back(DTS_ASCIIZ);
  }
  v.times = 100;
  return v;
}

Vector list() {
  Vector v;
  plist *l = newlist();
  plist_elem *prev = nullptr;
  for (int i = 0; i < 10000; ++i) {
    prev = xpielem(prev, l);
    for (int k = 0; k < 5; ++k)
      xputprop(prev, ("PROP" + std::to_string(k)).c_str(), pool_text("value " + std::to_string(i * 5 + k)));
  }
  v.values.push_back(l);
  v.types.push_back(DTS_LIST);
  return v;
}

Vector binary() {
  constexpr int kSize = 16 << 20;
  Vector v;
  auto *block = static_cast<unsigned char *>(oku_malloc(kSize));
  for (int i = 0; i < kSize; ++i) block[i] = static_cast<unsigned char>(i * 31);
  v.values.push_back(block);
  v.types.push_back(-kSize);
  return v;
}

double acx_run(Pair &p, Vector &v) {
  pacx *snd = session(p.a), *rcv = session(p.b);
  double s = timed(
      [&] {
        if (!send_all(snd, v)) std::abort();
      },
      [&] {
        for (int last = 0; !last;) {
          int argc = 0, *types = nullptr;
          void **values = nullptr;
          if (acx_rcv(rcv, &argc, &values, &types, &last, 1) != -1) std::abort();
          dts_free(argc, values, types, 1);
        }
      });
  end_session(snd);
  end_session(rcv);
  return s;
}

double plain_run(Pair &p, Vector &v) {
  const std::vector<unsigned char> &out = v.wire;
  return timed(
      [&] {
        for (size_t pos = 0; pos < out.size();) {
          ssize_t n = write(p.a, out.data() + pos, out.size() - pos);
          if (n <= 0) std::abort();
          pos += static_cast<size_t>(n);
        }
      },
      [&] {
        auto *in = static_cast<unsigned char *>(std::malloc(out.size()));
        for (size_t got = 0; got < out.size();) {
          ssize_t n = read(p.b, in + got, std::min<size_t>(65536, out.size() - got));
          if (n <= 0) std::abort();
          got += static_cast<size_t>(n);
        }
        std::free(in);
      });
}

// One paired run an iteration: the vector through the layer, then its bytes through
// plain calls on a pair made the same way. The iteration's time is the layer's.
void BM_Paired(benchmark::State &state, const char *kind, Vector (*make)()) {
  Vector v = make();
  v.wire = encoded(v);
  bool layer_first = true;
  for (auto _ : state) {
    Pair a, b;
    double layer = 0, plain = 0;
    if (layer_first) {
      layer = acx_run(a, v);
      plain = plain_run(b, v);
    } else {
      plain = plain_run(b, v);
      layer = acx_run(a, v);
    }
    layer_first = !layer_first;
    state.SetIterationTime(layer);
    rates[kind].first.push_back(v.wire.size() / layer / 1e6);
    rates[kind].second.push_back(v.wire.size() / plain / 1e6);
    ratios[kind].push_back(plain / layer);
  }
  for (size_t i = 0; i < v.values.size(); ++i) {
    if (v.types[i] == DTS_LIST)
      freelist(static_cast<plist *>(v.values[i]));
    else
      xmfree(v.values[i]);
  }
}

BENCHMARK_CAPTURE(BM_Paired, texts_100000, "texts", texts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_Paired, list_10000x5, "list", list)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_Paired, binary_16MiB, "binary", binary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  struct Row {
    const char *kind, *path, *goal;
  } rows[] = {
      {"binary", "argument vector, 16 MiB binary, vs plain socket", ">= 0.9 (bar 0.8)"},
      {"list", "argument vector, list of 10,000 x 5 properties, vs plain socket", ">= 0.7 (bar 0.5)"},
      {"texts", "argument vector, 100,000 short texts, vs plain socket", ">= 0.7"},
  };
  for (const Row &r : rows) {
    double layer = median(rates[r.kind].first), plain = median(rates[r.kind].second), ratio = median(ratios[r.kind]);
    std::printf("%s: %.1f MB/s vs %.1f MB/s, ratio %.3f (goal %s)\n", r.path, layer, plain, ratio, r.goal);
    benchsupport::table_row(r.path, layer, plain, "MB/s", ratio, r.goal);
  }
  std::printf("(ratio: layer rate / plain-socket rate for the same bytes, medians of %zu paired runs)\n",
              ratios["list"].size());
  benchmark::Shutdown();
  return 0;
}
