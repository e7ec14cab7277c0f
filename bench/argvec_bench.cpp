// What argument vectors cost over loopback TCP: one vector of 1,000 short texts, a
// list of 10,000 elements with 5 properties each, and a 16 MiB binary value, each
// sent with acx_snd and received whole with acx_rcv, against a plain socket moving
// the same encoded bytes (one write loop, one read loop) in the same run. Releasing
// the received vector is not timed. The median ratio of the paired runs is printed
// at the end.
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
};

std::map<std::string, std::vector<double>> ratios;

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
  if (acx_snd(acx, static_cast<int>(v.values.size()), v.values.data(), v.types.data(), 1, 1) != -1)
    std::abort();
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
        if (acx_snd(snd, static_cast<int>(v.values.size()), v.values.data(), v.types.data(), 1, 1) != -1)
          std::abort();
      },
      [&] {
        int argc = 0, last = 0, *types = nullptr;
        void **values = nullptr;
        if (acx_rcv(rcv, &argc, &values, &types, &last, 1) != -1) std::abort();
        dts_free(argc, values, types, 1);
      });
  end_session(snd);
  end_session(rcv);
  return s;
}

double plain_run(Pair &p, Vector &v) {
  const std::vector<unsigned char> &out = v.wire;
  std::vector<unsigned char> in(65536);
  return timed(
      [&] {
        for (size_t pos = 0; pos < out.size();) {
          ssize_t n = write(p.a, out.data() + pos, out.size() - pos);
          if (n <= 0) std::abort();
          pos += static_cast<size_t>(n);
        }
      },
      [&] {
        for (size_t got = 0; got < out.size();) {
          ssize_t n = read(p.b, in.data(), in.size());
          if (n <= 0) std::abort();
          got += static_cast<size_t>(n);
        }
      });
}

// One paired run an iteration: the vector through the layer, then its bytes through
// plain calls on a pair made the same way. The iteration's time is the layer's.
void BM_Paired(benchmark::State &state, const char *kind, Vector (*make)()) {
  Vector v = make();
  v.wire = encoded(v);
  for (auto _ : state) {
    Pair a, b;
    double layer = acx_run(a, v), plain = plain_run(b, v);
    state.SetIterationTime(layer);
    state.counters["MB/s"] = v.wire.size() / layer / 1e6;
    state.counters["plain MB/s"] = v.wire.size() / plain / 1e6;
    ratios[kind].push_back(plain / layer);
  }
  for (size_t i = 0; i < v.values.size(); ++i) {
    if (v.types[i] == DTS_LIST)
      freelist(static_cast<plist *>(v.values[i]));
    else
      xmfree(v.values[i]);
  }
}

BENCHMARK_CAPTURE(BM_Paired, texts_1000, "texts", texts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_Paired, list_10000x5, "list", list)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK_CAPTURE(BM_Paired, binary_16MiB, "binary", binary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("vector of 1,000 short texts: ratio %.3f\n", median(ratios["texts"]));
  std::printf("list of 10,000 elements x 5 properties: ratio %.3f (goal >= 0.5)\n", median(ratios["list"]));
  std::printf("16 MiB binary value: ratio %.3f (goal >= 0.8)\n", median(ratios["binary"]));
  std::printf("(ratio: layer rate / plain-socket rate for the same bytes, median of %zu paired runs)\n",
              ratios["list"].size());
  benchmark::Shutdown();
  return 0;
}
