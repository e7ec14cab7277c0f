// label: nlp
// Feeds arbitrary bytes to the packet readers through a socket pair, in chunks of
// random sizes that the reader sees one at a time, and requires every answer to be
// one the readers may give, every string to fit its buffer, and nothing to be read
// past what was asked. Byte 0 seeds the chunk sizes; byte 1 picks the readers, the
// payload limit and whether the first packets come from the read stack.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "runtime/memory.h"

namespace {

void check(bool ok, const char *what) { fuzzsupport::check(ok, "packet_fuzz", what); }

struct Rng {
  std::uint32_t s;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Writes the bytes in random chunks, each after the reader took the previous one,
// then ends the stream.
void feed(int fd, int readfd, const std::uint8_t *p, size_t n, std::uint32_t seed, std::atomic<bool> *stop) {
  Rng rng{seed * 2654435761u + 1};
  size_t pos = 0;
  while (pos < n && !*stop) {
    size_t chunk = 1 + rng.next() % (rng.next() % 4 == 0 ? 300 : 12);
    if (chunk > n - pos) chunk = n - pos;
    if (write(fd, p + pos, chunk) != static_cast<ssize_t>(chunk)) break;
    pos += chunk;
    for (int spin = 0; spin < 200000 && !*stop; ++spin) {
      int pending = 0;
      if (ioctl(readfd, FIONREAD, &pending) != 0 || pending == 0) break;
      std::this_thread::yield();
    }
  }
  shutdown(fd, SHUT_WR);
}

// Takes whole packets from the front of the input into the read stack, as a
// recovery would have left them. Returns the bytes used.
size_t fill_read_stack(pconn *c, const std::uint8_t *p, size_t n, int packets) {
  size_t pos = 0;
  read_pkt **tail = &c->read_stack;
  for (int i = 0; i < packets && n - pos >= 8; ++i) {
    unsigned code = p[pos] << 8 | p[pos + 1];
    unsigned len = code < 64 ? 0 : (p[pos + 6] << 8 | p[pos + 7]);
    if (n - pos - 8 < len) break;
    auto *r = static_cast<read_pkt *>(oku_malloc(sizeof(read_pkt)));
    *r = read_pkt{};
    r->len = static_cast<std::int32_t>(len);
    r->w1 = static_cast<std::uint32_t>(code) << 16 | static_cast<std::uint32_t>(p[pos + 2] << 8 | p[pos + 3]);
    r->w2 = static_cast<std::uint32_t>(p[pos + 4] << 8 | p[pos + 5]) << 16 |
            static_cast<std::uint32_t>(p[pos + 6] << 8 | p[pos + 7]);
    if (len) {
      r->data = static_cast<unsigned char *>(oku_malloc(len));
      std::memcpy(r->data, p + pos + 8, len);
    }
    *tail = r;
    tail = &r->next;
    pos += 8 + len;
  }
  return pos;
}

void check_string(const char *buf, int size) {
  if (size >= 1) check(std::memchr(buf, '\0', static_cast<size_t>(size)) != nullptr, "string not ended in its buffer");
}

// One reader step; false when the connection is done.
bool step(pconn *c, int op, Rng &rng) {
  std::uint16_t code = 0, param = 0;
  switch (op) {
    case 0: {  // header, then the payload in pieces
      int len = -1;
      int r = rrdhdr(c, &code, &param, &len);
      check(r == -1 || r == 0 || r == -2, "rrdhdr answer");
      if (r == -2) check(code == 5 && param == 34 && c->sockfd == -1, "NR_CLOSE state");
      if (r != -1) return false;
      check(code != 63 && code != 5, "keep-alive or close returned");
      check(len >= 0 && len <= 65535 && (code >= 64 || len == 0), "header length");
      std::vector<unsigned char> buf(static_cast<size_t>(len) + 1, 0xEE);
      int done = 0;
      while (done < len) {
        int want = 1 + static_cast<int>(rng.next() % static_cast<unsigned>(len - done));
        int n = want;
        int rr = rrdbuf(c, buf.data() + done, &n);
        check(n >= 0 && n <= want, "rrdbuf count");
        if (rr != 1) return false;
        if (n == 0) return false;
        done += n;
      }
      check(buf[static_cast<size_t>(len)] == 0xEE, "payload read past the packet");
      return true;
    }
    case 1: {  // header and payload into a room that may be too small
      int room = static_cast<int>(rng.next() % 70);
      std::vector<unsigned char> buf(static_cast<size_t>(room) + 1, 0xEE);
      int len = room, got = -1;
      int r = rread(c, &code, &param, buf.data(), &len, &got);
      check(r == 1 || r == 2 || r == -1, "rread answer");
      check(got >= 0 && got <= room, "rread count");
      check(buf[static_cast<size_t>(room)] == 0xEE, "rread past its room");
      if (r == 2) {
        check(len > room && got == room, "partial rread");
        std::vector<unsigned char> rest(static_cast<size_t>(len - room));
        int n = len - room;
        if (rrdbuf(c, rest.data(), &n) != 1) return false;
      }
      return r != -1;
    }
    default: {  // string packet, then the kept payload
      char a[1], b[5], d[64];
      std::memset(a, 'x', sizeof a);
      std::memset(b, 'x', sizeof b);
      std::memset(d, 'x', sizeof d);
      int r = rrdargs(c, &code, &param, a, 1, b, 5, d, 64, nullptr);
      check(r >= -1 && r <= 3, "rrdargs count");
      if (r == -1) return false;
      if (r == 0 && code == 5) return false;
      if (r >= 1) check_string(a, 1);
      if (r >= 2) check_string(b, 5);
      if (r >= 3) check_string(d, 64);
      check(c->argunread >= 0 && c->argunread <= c->arglen, "kept payload count");
      if (c->argbuf && c->argunread > 0) {
        char e[7];
        int n2 = rrdnxtarg(c, e, 7, nullptr);
        check(n2 == 1, "rrdnxtarg count");
        check_string(e, 7);
        char raw[9];
        int len = 9;
        int rb = rrdbufarg(c, raw, &len);
        check((rb == 1 && len == 9) || (rb == 2 && len >= 0 && len < 9) || rb == -1, "rrdbufarg answer");
      }
      return true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
  if (size < 2) return 0;
  std::uint32_t seed = data[0];
  std::uint8_t script = data[1];
  data += 2;
  size -= 2;
  static const int limits[] = {65535, 0, 100, 20};
  maxtcpwrite = limits[script & 3];

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 0;
  pconn *c = alloc_pconn();
  c->sockfd = sv[0];
  size_t used = 0;
  if (script & 4) {
    c->options |= NLP_OPT_RECOVERY;
    used = fill_read_stack(c, data, size, 1 + (script >> 5));
  }
  std::atomic<bool> stop{false};
  std::thread feeder(feed, sv[1], sv[0], data + used, size - used, seed, &stop);

  Rng rng{seed + 7};
  int ops = script >> 3 & 3;  // 3: a mix
  for (int i = 0; i < 256; ++i) {
    int op = ops == 3 ? static_cast<int>(rng.next() % 3) : ops;
    if (!step(c, op, rng)) break;
  }
  stop = true;
  feeder.join();
  close(sv[1]);
  if (c->sockfd >= 0) close(c->sockfd);
  c->sockfd = -1;
  free_pconn(c);
  return 0;
}
