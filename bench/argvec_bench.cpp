// What argument vectors cost over loopback TCP: 100,000 short texts (100 vectors of
// 1,000, the last one marked last: a vector's type map must fit one packet), a list
// of 10,000 elements with 5 properties each, and a 16 MiB binary value, each sent
// with acx_snd and received whole with acx_rcv, the received vector released with
// dts_free (timed with the receiver).
// The baseline is what a user would write to receive the same vectors: a decoder in
// this file that reads the same encoded bytes from the same kind of socket, 64 KiB
// at a time into a buffer, and decodes them into plain structures, one malloc'd copy
// per text, per list or property name and per value, then frees them: the same work
// as the layer's receiving and release. A plain socket moving the same bytes (one write
// loop, one read loop into a block of their size, as a receiver that keeps what it
// gets) stays as a second row without a goal of its own: it prices the decoding,
// and every received text and list value is a block its receiver may free, which
// the plain copy does not make. For the binary value that plain copy is already the
// same-work receiver (one block of the value's size).
// The receivers run in a process of their own, forked when the benchmark starts and
// handed each round's socket, as a peer program would receive. The medians of the
// paired runs are printed at the end; the sides of a round take turns at running
// first.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "bench/loopback_pair.h"
#include "bench/table_row.h"
#include "nlp/connection.h"
#include "nlp/reqcodes.h"
#include "runtime/memory.h"
#include "runtime/plist.h"

namespace {
using benchsupport::median;
using benchsupport::Pair;
using benchsupport::wrap;

// One vector to move: its arrays, and the bytes acx_snd puts on the wire for it.
struct Vector {
  std::vector<void *> values;
  std::vector<int> types;
  std::vector<unsigned char> wire;
  int times = 1;  // vectors sent in a row, the last one marked last
  long entries = 0;  // texts and element properties the receiver must come out with
};

// Sends the vector its number of times. False when acx_snd fails.
bool send_all(pacx *acx, Vector &v) {
  for (int i = 0; i < v.times; ++i)
    if (acx_snd(acx, static_cast<int>(v.values.size()), v.values.data(), v.types.data(), i + 1 == v.times, 1) != -1)
      return false;
  return true;
}

// Per kind of vector, the medians' inputs: MB/s of each side, and the layer's time
// ratio to each baseline.
struct Rounds {
  std::vector<double> layer, decoder, plain, vs_decoder, vs_plain;
};
std::map<std::string, Rounds> rounds;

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
  v.entries = 100000;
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
  v.entries = 50000;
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

// ---- The same-work decoder ----

// Packets from a socket through a read-ahead buffer: the 8-byte header (code,
// parameter, packet number, length, each 16 bits big-endian) and the payload.
class PacketReader {
 public:
  explicit PacketReader(int fd) : fd_(fd), buf_(static_cast<char *>(std::malloc(kSize))) {
    if (!buf_) std::abort();
  }
  ~PacketReader() { std::free(buf_); }
  PacketReader(const PacketReader &) = delete;
  PacketReader &operator=(const PacketReader &) = delete;

  // The next packet's code and payload (valid until the next call). Aborts on a
  // short stream.
  int next(const char **payload, size_t *len) {
    need(8);
    const auto *h = reinterpret_cast<const unsigned char *>(buf_ + pos_);
    int code = h[0] << 8 | h[1];
    *len = static_cast<size_t>(h[6] << 8 | h[7]);
    pos_ += 8;
    need(*len);
    *payload = buf_ + pos_;
    pos_ += *len;
    return code;
  }

 private:
  static constexpr size_t kSize = 2 * 65536;
  // Makes n bytes from pos_ on available in the buffer.
  void need(size_t n) {
    if (end_ - pos_ >= n) return;
    std::memmove(buf_, buf_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < n) {
      ssize_t got = read(fd_, buf_ + end_, std::min<size_t>(65536, kSize - end_));
      if (got <= 0) std::abort();
      end_ += static_cast<size_t>(got);
    }
  }
  int fd_;
  char *buf_;
  size_t pos_ = 0, end_ = 0;
};

// A copy of its own of the NUL-terminated text at *p, *p moved past the NUL.
char *take_copy(const char **p, const char *end) {
  const void *nul = std::memchr(*p, '\0', static_cast<size_t>(end - *p));
  if (!nul) std::abort();
  size_t n = static_cast<size_t>(static_cast<const char *>(nul) - *p) + 1;
  char *copy = static_cast<char *>(std::malloc(n));
  if (!copy) std::abort();
  std::memcpy(copy, *p, n);
  *p += n;
  return copy;
}

struct PlainProp {
  char *name, *value;
};
struct PlainList {
  char *name = nullptr;
  std::vector<PlainProp> props;               // the list's own properties
  std::vector<std::vector<PlainProp>> elems;  // each element's properties
};
struct PlainValue {
  int type;
  char *text;       // a text value
  PlainList *list;  // a list value
};

void free_props(std::vector<PlainProp> &props) {
  for (PlainProp &p : props) {
    std::free(p.name);
    std::free(p.value);
  }
}

// Releases the values; returns the texts and element properties they held.
long free_values(std::vector<PlainValue> &values) {
  long entries = 0;
  for (PlainValue &v : values) {
    if (v.text) ++entries;
    std::free(v.text);
    if (!v.list) continue;
    std::free(v.list->name);
    free_props(v.list->props);
    for (auto &e : v.list->elems) {
      entries += static_cast<long>(e.size());
      free_props(e);
    }
    delete v.list;
  }
  values.clear();
  return entries;
}

// Decodes a list's chunks: the first ('L' and its name) in [p, end), the next ones
// read as NR_LIST_NEXT packets while a chunk ends with 'N'.
PlainList *decode_list(PacketReader &in, const char *p, const char *end) {
  auto *list = new PlainList;
  if (p == end || *p++ != 'L') std::abort();
  list->name = take_copy(&p, end);
  for (;;) {
    if (p == end) std::abort();
    switch (*p++) {
      case 'I': {
        char *name = take_copy(&p, end);
        list->props.push_back({name, take_copy(&p, end)});
        break;
      }
      case 'T':
        list->elems.emplace_back();
        break;
      case 'P': {
        if (list->elems.empty()) std::abort();
        char *name = take_copy(&p, end);
        list->elems.back().push_back({name, take_copy(&p, end)});
        break;
      }
      case 'N': {
        size_t len;
        if (in.next(&p, &len) != NR_LIST_NEXT) std::abort();
        end = p + len;
        break;
      }
      case 'E':
        return list;
      default:
        std::abort();
    }
  }
}

// Reads one vector (its head: count, last flag, transaction number, type map) into
// values; true when it was the last one.
bool decode_vector(PacketReader &in, std::vector<PlainValue> &values) {
  const char *p;
  size_t len;
  if (in.next(&p, &len) != NR_DCX_ARGV) std::abort();
  const char *end = p + len;
  const char *count = p, *last = count + std::strlen(count) + 1;
  const char *transnum = last + std::strlen(last) + 1;
  const char *map = transnum + std::strlen(transnum) + 1;
  if (map >= end) std::abort();
  const long argc = std::strtol(count, nullptr, 10);
  const bool is_last = *last == '1';  // the head's bytes give way to the values' below
  std::vector<int> types(static_cast<size_t>(argc));
  for (char *m = const_cast<char *>(map); *m;) {
    long index = std::strtol(m, &m, 10);
    if (*m++ != ':' || index < 0 || index >= argc) std::abort();
    types[static_cast<size_t>(index)] = static_cast<int>(std::strtol(m, &m, 10));
    if (*m++ != ',') std::abort();
  }
  for (long i = 0; i < argc; ++i) {
    const char *v;
    int code = in.next(&v, &len);
    PlainValue value{types[static_cast<size_t>(i)], nullptr, nullptr};
    if (code == NR_ASCIIZ && value.type == DTS_ASCIIZ)
      value.text = take_copy(&v, v + len);
    else if (code == NR_LIST && value.type == DTS_LIST)
      value.list = decode_list(in, v, v + len);
    else
      std::abort();
    values.push_back(value);
  }
  return is_last;
}

// The receivers, run by the receiving process (Receiver) on its end of a pair.
void receive_layer(int fd) {
  pacx *rcv = session(fd);
  for (int last = 0; !last;) {
    int argc = 0, *types = nullptr;
    void **values = nullptr;
    if (acx_rcv(rcv, &argc, &values, &types, &last, 1) != -1) std::abort();
    dts_free(argc, values, types, 1);
  }
  end_session(rcv);
}

void receive_decoded(int fd, long entries) {
  PacketReader in(fd);
  std::vector<PlainValue> values;
  long got = 0;
  for (bool last = false; !last;) {
    last = decode_vector(in, values);
    got += free_values(values);
  }
  if (got != entries) std::abort();
}

void receive_plain(int fd, long size) {
  auto *in = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(size)));
  for (long got = 0; got < size;) {
    ssize_t n = read(fd, in + got, std::min<long>(65536, size - got));
    if (n <= 0) std::abort();
    got += n;
  }
  std::free(in);
}

// The receivers' numbers in the receiving process.
enum Kind { LAYER, DECODED, PLAIN };
benchsupport::Receiver *receiver = nullptr;

double acx_run(Pair &p, Vector &v) {
  pacx *snd = session(p.a);
  double s = receiver->timed(p.b, LAYER, "", [&] {
    if (!send_all(snd, v)) std::abort();
  });
  end_session(snd);
  return s;
}

// The encoded bytes written by one write loop: the baselines' sender.
void write_wire(int fd, const std::vector<unsigned char> &out) {
  if (!benchsupport::write_all(fd, out.data(), out.size())) std::abort();
}

double decoder_run(Pair &p, Vector &v) {
  return receiver->timed(p.b, DECODED, std::to_string(v.entries), [&] { write_wire(p.a, v.wire); });
}

double plain_run(Pair &p, Vector &v) {
  return receiver->timed(p.b, PLAIN, std::to_string(v.wire.size()), [&] { write_wire(p.a, v.wire); });
}

// One round an iteration: the vector through the layer, its bytes through the
// same-work decoder (not for the binary value) and through plain calls, each on a
// pair made the same way, the first side taking turns. The iteration's time is the
// layer's.
void BM_Paired(benchmark::State &state, const char *kind, Vector (*make)()) {
  Vector v = make();
  v.wire = encoded(v);
  const bool decoded = v.types[0] >= 0;  // a binary value has no decoder of its own
  long round = 0;
  for (auto _ : state) {
    Pair a, b, c;
    double layer = 0, decoder = 0, plain = 0;
    std::vector<std::function<void()>> sides = {[&] { layer = acx_run(a, v); }, [&] { plain = plain_run(b, v); }};
    if (decoded) sides.push_back([&] { decoder = decoder_run(c, v); });
    benchsupport::in_turns(round++, sides);
    state.SetIterationTime(layer);
    Rounds &r = rounds[kind];
    const double mb = static_cast<double>(v.wire.size()) / 1e6;
    r.layer.push_back(mb / layer);
    r.plain.push_back(mb / plain);
    r.vs_plain.push_back(plain / layer);
    if (decoded) {
      r.decoder.push_back(mb / decoder);
      r.vs_decoder.push_back(decoder / layer);
    }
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
  // Forked first, while this process has built nothing.
  benchsupport::Receiver receiving({[](int fd, const std::string &) { receive_layer(fd); },
                                    [](int fd, const std::string &n) { receive_decoded(fd, std::stol(n)); },
                                    [](int fd, const std::string &n) { receive_plain(fd, std::stol(n)); }});
  receiver = &receiving;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  struct Row {
    const char *kind, *path, *goal;
    bool vs_decoder;
  } rows[] = {
      {"binary", "argument vector, 16 MiB binary, vs plain socket", ">= 0.9 (bar 0.8)", false},
      {"list", "argument vector, list of 10,000 x 5 properties, vs same-work decoder", ">= 1.0", true},
      {"list", "argument vector, list of 10,000 x 5 properties, vs plain socket", "-", false},
      {"texts", "argument vector, 100,000 short texts, vs same-work decoder", ">= 1.0", true},
      {"texts", "argument vector, 100,000 short texts, vs plain socket", "-", false},
  };
  for (const Row &row : rows) {
    const Rounds &r = rounds[row.kind];
    double layer = median(r.layer), base = median(row.vs_decoder ? r.decoder : r.plain);
    double ratio = median(row.vs_decoder ? r.vs_decoder : r.vs_plain);
    std::printf("%s: %.1f MB/s vs %.1f MB/s, ratio %.3f (goal %s)\n", row.path, layer, base, ratio, row.goal);
    benchsupport::table_row(row.path, layer, base, "MB/s", ratio, row.goal);
  }
  std::printf("(ratio: layer rate / baseline rate for the same bytes, medians of %zu rounds)\n",
              rounds["list"].vs_plain.size());
  benchmark::Shutdown();
  return 0;
}
