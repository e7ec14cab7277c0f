#include "nlp/packet.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "nlp/badend.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/pkttrace.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"

namespace {

// Log module numbers of this layer.
constexpr int M_PKT = 2018;    // headers, writers and readers
constexpr int M_WRITE = 2019;  // nlp_write_pkt, really_write_pkt
constexpr int M_READ = 2013;   // nlp_read_data, read_from_stack
constexpr int M_QUEUE = 2004;  // delayed writes
constexpr int M_BUFS = 2033;   // setconnbufs

// A pool payload smaller than this is copied before it is kept, so that the pool
// buffer goes back at once.
constexpr int POOL_COPY_LIMIT = 5120;
// Passes of one low-level read: the first and ten more after recoveries.
constexpr int READ_PASSES = 11;

// The numbering test armed by can_test_new_options.
bool test_new_options = false;
// Set by the last failed nlp_read_data when the peer had closed: the readers above
// then report the close, not a failure.
bool read_saw_close = false;
// Set by the last failed nlp_read_data when the peer missed the read's deadline.
bool read_timed_out = false;

const char *yesno(bool b) { return b ? "OUI" : "NON"; }
const char *host_or_null(const pconn *c) { return c && c->rhost ? c->rhost : "(null)"; }

void put16(unsigned char *p, unsigned v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
unsigned get16(const unsigned char *p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }

// Largest payload the string writer may send: NLP_MAXTCPWRITE, and never more than
// the 16-bit length field holds.
int payload_limit() {
  return maxtcpwrite > 0 && maxtcpwrite < NLP_MAX_PAYLOAD ? maxtcpwrite : NLP_MAX_PAYLOAD;
}

nlp_pkt *new_pkt() {
  auto *p = static_cast<nlp_pkt *>(oku_malloc(sizeof(nlp_pkt)));
  if (p) *p = nlp_pkt{};
  return p;
}

// Gives the caller's buffer to its release function when a packet is refused before
// it became a descriptor: the writer owns the buffer from the call on.
void release_buf(void *buf, nlp_release_fn fn) {
  if (buf && fn) fn(buf);
}

// A pool payload small enough is copied into a block of its own and the pool buffer
// released, so that the pool does not stay tied up by a kept packet. False when the
// copy cannot be made (the packet is unchanged).
bool unpool_small_payload(nlp_pkt *pkt, int limit) {
  if (!reco_is_pool_release(pkt->freefn) || !pkt->buf || pkt->datalen >= limit) return true;
  void *copy = oku_malloc(static_cast<unsigned>(pkt->datalen > 0 ? pkt->datalen : 1));
  if (!copy) return false;
  if (pkt->datalen > 0) std::memcpy(copy, pkt->data, static_cast<size_t>(pkt->datalen));
  pkt->freefn(pkt->buf);
  pkt->data = copy;
  pkt->buf = copy;
  pkt->freefn = xmfree;
  return true;
}

int pkt_size(const nlp_pkt *pkt) { return pkt->datalen + (pkt->hdr ? NLP_HDR_LEN : 0); }

// Header-only packet through nlp_write_pkt. -1 sent, 0 failure, -2 peer closed; the
// transport error code is left in *err.
int send_hdr_only(pconn *conn, int code, int param, std::uint16_t *err) {
  *err = NLE_SOCKET;
  auto *hdr = static_cast<unsigned char *>(oku_malloc(NLP_HDR_LEN));
  nlp_pkt *pkt = hdr ? new_pkt() : nullptr;
  if (!pkt) {
    if (hdr) xmfree(hdr);
    *err = NLE_MEMORY;
    return 0;
  }
  pkt->pktnum = static_cast<std::uint16_t>(make_hdr(conn, code, param, 0, hdr));
  pkt->code = static_cast<std::uint16_t>(code);
  pkt->param = static_cast<std::uint16_t>(param);
  pkt->hdr = hdr;
  if (nlp_write_pkt(conn, pkt, err) == 1) return -1;
  return *err == NLE_PEERCLOSED ? -2 : 0;
}

enum class wr { done, failed, closed, resent };

// After a failed write: the recovery's answer as the outcome of the write.
wr recover_write(pconn *conn) {
  switch (reco_recover(conn)) {
    case -1:
      return wr::resent;
    case -2:
      OKU_LOG(60, M_WRITE, 10, "Connection closed by peer: DONT_SEND_NRCLOSE");
      return wr::closed;
    default:
      return wr::failed;
  }
}

// Waits until the descriptor is ready for `events` or the deadline (steady-clock
// milliseconds) passes: 1 ready (or a fault the call itself will report), 0 the
// deadline passed (errno ETIMEDOUT), -1 a signal set exitsig.
int wait_ready(int fd, short events, std::int64_t deadline) {
  for (;;) {
    std::int64_t left = deadline - nlp_now_ms();
    if (left <= 0) break;
    pollfd p{fd, events, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready > 0) return 1;
    if (ready == 0) break;
    if (errno != EINTR) return 1;
    if (exitsig) return -1;
  }
  errno = ETIMEDOUT;
  return 0;
}

// One write of the pieces; under a deadline only what the socket takes at once.
ssize_t write_pieces(int fd, struct iovec *iov, int pieces, bool at_once) {
  if (at_once) {
    msghdr m{};
    m.msg_iov = iov;
    m.msg_iovlen = static_cast<size_t>(pieces);
    ssize_t w = sendmsg(fd, &m, MSG_DONTWAIT);
    if (!(w < 0 && errno == ENOTSOCK)) return w;
  }
  return pieces == 1 ? write(fd, iov[0].iov_base, iov[0].iov_len) : writev(fd, iov, pieces);
}

// Writes the pieces (at most IOV_MAX) one after the other on the connection's socket
// in as few system calls as the socket takes, retrying as the transport does. On a
// connection with a read bound the peer must take the packet within the bound too: a
// peer that does not read cannot hold the writer (logged, failure, no recovery).
wr write_phase(pconn *conn, struct iovec *iov, int pieces) {
  int waits = 0;
  const std::int64_t deadline = conn->read_bound > 0 ? nlp_deadline_ms(conn->read_bound) : 0;
  while (pieces > 0 && iov[0].iov_len == 0) ++iov, --pieces;
  while (pieces > 0) {
    if (deadline) {
      int ready = wait_ready(conn->sockfd, POLLOUT, deadline);
      if (ready < 0) return wr::failed;
      if (ready == 0) {
        OKU_LOG(10, M_WRITE, 140, "Host %s did not take its data within %d seconds: connection dropped",
                conn->rhost ? conn->rhost : "(null)", conn->read_bound);
        return wr::failed;
      }
    }
    brokpipe = 0;
    errno = 0;
    ssize_t w = write_pieces(conn->sockfd, iov, pieces, deadline != 0);
    if (w > 0) {
      size_t left = static_cast<size_t>(w);
      while (pieces > 0 && left >= iov[0].iov_len) {
        left -= iov[0].iov_len;
        ++iov, --pieces;
      }
      if (pieces > 0) {
        iov[0].iov_base = static_cast<unsigned char *>(iov[0].iov_base) + left;
        iov[0].iov_len -= left;
      }
      continue;
    }
    int e = w == 0 ? NLP_WOULDBLOCK : get_errno();
    if (exitsig) return wr::failed;
    // A program that ignores SIGPIPE gets EPIPE without the flag: the same case.
    if (brokpipe || e == EPIPE) {
      OKU_LOG(60, M_WRITE, 20, "Broken pipe during packet write operation");
      if (!(conn->options & NLP_OPT_NEWCLOSE) && check_nr_close(conn)) return wr::closed;
      return recover_write(conn);
    }
    if (e == NLP_WOULDBLOCK && deadline) continue;  // the wait above bounds it
    if (e == NLP_WOULDBLOCK && waits < NLP_MAX_EAGAIN) {
      OKU_LOG(10, M_WRITE, 30, "Got EAGAIN (%d)", waits);
      ++waits;
      sleep(1);
      continue;
    }
    if (e == EINTR) {
      OKU_LOG(60, M_WRITE, 40, "Got EINTR");
      continue;
    }
    OKU_LOG(10, M_WRITE, 50, "Error writing data: Wrote %d on sockfd %d", static_cast<int>(w), conn->sockfd);
    return recover_write(conn);
  }
  return wr::done;
}

// String extraction from the kept payload into the pairs of ap; the number of
// buffers counted. `level` is the level of the "too few arguments" warning.
int extract_args(pconn *conn, va_list ap, int level) {
  const char *p = conn->argbuf + (conn->arglen - conn->argunread);
  int remaining = conn->argunread;
  int count = 0;
  const char *first = nullptr;
  while (char *buf = va_arg(ap, char *)) {
    int size = va_arg(ap, int);
    ++count;
    if (!first) first = size >= 1 ? buf : "";
    int k = 0;
    bool nul_seen = false;
    if (size > 1 && remaining > 0) {
      // The string up to its NUL, at most size - 1 bytes of it, the NUL included when
      // it comes within them.
      const int room = std::min(size - 1, remaining);
      const void *nul = std::memchr(p, '\0', static_cast<size_t>(room));
      k = nul ? static_cast<int>(static_cast<const char *>(nul) - p) + 1 : room;
      std::memcpy(buf, p, static_cast<size_t>(k));
      nul_seen = nul != nullptr;
      p += nul_seen ? k - 1 : k;
      remaining -= nul_seen ? k - 1 : k;
    }
    if (size >= 1) buf[nul_seen ? k - 1 : k] = '\0';
    if (remaining <= 0) {
      OKU_LOG(level, M_PKT, 10, "Warning ! too few arguments in buffer");
      OKU_LOG(level, M_PKT, 20, "first argument was %s", first);
      break;
    }
    if (nul_seen) {
      ++p;
      --remaining;
    } else {
      // The string was cut to its buffer: the rest of it up to its NUL is skipped, so
      // that the next buffer gets the next string and not the tail of this one.
      const void *nul = std::memchr(p, '\0', static_cast<size_t>(remaining));
      int skip = nul ? static_cast<int>(static_cast<const char *>(nul) - p) + 1 : remaining;
      p += skip;
      remaining -= skip;
    }
    ++conn->argindex;
    const char *shown = size >= 1 ? pkt_param_shown(conn->argcode, conn->argindex, buf) : "";
    pkt_trace_printf("Got parameter %d: %s\n", count, shown);
    OKU_LOG(60, M_PKT, 10, "Got parameter %d: %s", count, shown);
  }
  conn->argunread = remaining;
  return count;
}

}  // namespace

void put_hdr_words(unsigned char *h, unsigned code, unsigned param, unsigned pktnum, unsigned lenfield) {
  put16(h, code);
  put16(h + 2, param);
  put16(h + 4, pktnum);
  put16(h + 6, lenfield);
}

nlp_hdr_words get_hdr_words(const unsigned char *h) { return {get16(h), get16(h + 2), get16(h + 4), get16(h + 6)}; }

void free_nlp_pkt(nlp_pkt *pkt) {
  if (!pkt) return;
  if (pkt->hdr) xmfree(pkt->hdr);
  if (pkt->buf && pkt->freefn) pkt->freefn(pkt->buf);
  xmfree(pkt);
}

int get_errno() {
  int e = errno;
  if (e == EAGAIN || e == EWOULDBLOCK) return NLP_WOULDBLOCK;
  return e;
}

void can_test_new_options() { test_new_options = true; }

// ---- Writers ----

int make_hdr(pconn *conn, int code, int param, int len, void *area) {
  code &= 0xffff;
  param &= 0xffff;
  if (code < NR_FIRST_DATA_CODE) len = 0;
  pkt_trace_hdr(PKT_SENDING, conn->nxtpktnum, code, param, len);
  OKU_LOG(60, M_PKT, 20, "Sending pkt %d with code %s, parameter %s, length %d", conn->nxtpktnum,
          nr_code_str(code), nr_param_str(param), len);
  std::uint16_t num = 0;
  if (conn->options & NLP_OPT_RECOVERY)
    num = conn->nxtpktnum++;
  else
    conn->nxtpktnum = 0;
  auto *h = static_cast<unsigned char *>(area);
  put_hdr_words(h, code, param, num, static_cast<unsigned>(len));
  return num;
}

int rwrhdr(pconn *conn, int code, int param, int len) {
  if (conn && conn->replay) return -1;
  OKU_LOG(60, M_PKT, 30, "Entering");
  if (!pconn_valid(conn)) {
    NLP_BAD_END(M_PKT, 40, "Invalid connection");
    return 0;
  }
  if (len != 0) OKU_LOG(10, M_PKT, 50, "WARNING !!!!: Not null len parameter (%ld)", static_cast<long>(len));
  std::uint16_t err = 0;
  int r = send_hdr_only(conn, code, param, &err);
  if (r == -1) {
    OKU_LOG(60, M_PKT, 60, "Normal end");
    return -1;
  }
  if (r == -2) {
    OKU_LOG(60, M_PKT, 70, "Connection closed by peer");
    return 0;
  }
  NLP_BAD_END(M_PKT, 80, rerrmsg(err));
  return 0;
}

int rwrargs(pconn *conn, int code, int param, ...) {
  code &= 0xffff;
  if (conn && conn->replay) return -1;
  OKU_LOG(60, M_PKT, 90, "Entering");
  if (!pconn_valid(conn)) {
    NLP_BAD_END(M_PKT, 100, "Invalid connection");
    return 0;
  }
  // Two passes over the texts, the first for the payload's size: no list of them is
  // built for a packet that most often carries a few.
  long long total = NLP_STRPKT_PAD;
  int count = 0;
  va_list ap;
  va_start(ap, param);
  while (const char *s = va_arg(ap, const char *)) {
    total += static_cast<long long>(std::strlen(s)) + 1;
    ++count;
  }
  va_end(ap);
  int limit = payload_limit();
  if (total > limit) {
    OKU_LOG(10, M_PKT, 110, "Illegal size of transmission block : %d (maximum %d)",
            total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total), limit);
    NLP_BAD_END(M_PKT, 120, rerrmsg(NLE_TOOBIG));
    return 0;
  }
  if (count == 0) return rwrhdr(conn, code, param, 0);

  int payload = static_cast<int>(total);
  auto *block = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(payload + NLP_HDR_LEN)));
  nlp_pkt *pkt = block ? new_pkt() : nullptr;
  if (!pkt) {
    OKU_LOG(10, M_PKT, 130, "Error allocating block for pkt %d (size %d, host `%s')", conn->nxtpktnum, payload,
            host_or_null(conn));
    if (block) xmfree(block);
    NLP_BAD_END(M_PKT, 140, rerrmsg(NLE_MEMORY));
    return 0;
  }
  unsigned char *w = block + NLP_HDR_LEN;
  int index = 0;
  va_start(ap, param);
  while (index < count) {
    const char *s = va_arg(ap, const char *);
    size_t n = std::strlen(s) + 1;
    std::memcpy(w, s, n);
    w += n;
    ++index;
    pkt_trace_param(code, index, s);
    OKU_LOG(60, M_PKT, 150, "Got parameter %d: %s", index, pkt_param_shown(code, index, s));
  }
  va_end(ap);
  OKU_LOG(60, M_PKT, 160, "Got %d parameters", index);
  std::memset(w, 0, NLP_STRPKT_PAD);

  pkt->pktnum = static_cast<std::uint16_t>(make_hdr(conn, code, param, payload, block));
  pkt->len = payload;
  pkt->code = static_cast<std::uint16_t>(code);
  pkt->param = static_cast<std::uint16_t>(param);
  pkt->data = block;
  pkt->datalen = payload + NLP_HDR_LEN;
  pkt->buf = block;
  pkt->freefn = xmfree;
  OKU_LOG(60, M_PKT, 170, "lenght of block is: %d", payload + NLP_HDR_LEN);

  std::uint16_t err = 0;
  if (nlp_write_pkt(conn, pkt, &err) == 1) {
    OKU_LOG(60, M_PKT, 180, "Normal end");
    return -1;
  }
  if (err == NLE_PEERCLOSED) {
    OKU_LOG(60, M_PKT, 190, "Connection closed by peer");
    return 0;
  }
  NLP_BAD_END(M_PKT, 200, rerrmsg(err));
  return 0;
}

// ---- Bundles of small queued packets ----

static int flush_before(pconn *conn, const nlp_pkt *stop);

namespace {

// Without numbering, a queued packet needs no life of its own: nothing keeps it for
// resending. A small one whose bytes stay its caller's is copied whole into the
// bundle open at the tail of the queue, a block of packets written as one piece,
// instead of costing a descriptor, a header block and a piece of the gathered write:
// a vector of many short values spent most of its sending time on those.
constexpr int BUNDLE_SIZE = 16384;
constexpr int BUNDLE_PKT_LIMIT = 512;  // bytes of a packet, its header included, that may be bundled

int release_bundle(void *block) {
  xmfree(block);
  return 0;
}

bool is_bundle(const nlp_pkt *pkt) { return pkt->freefn == release_bundle; }

// True when a packet of `size` bytes whose buffer has no release function (its
// bytes stay the caller's) goes into a bundle on this connection. A buffer to release
// is left to its packet: it may hold bytes of other packets still queued, and its
// owner learns from its release that the bytes went out.
bool bundled(const pconn *conn, int size, const void *buf, nlp_release_fn freefn) {
  return (conn->flags & PCONN_DELAYED) && !(conn->options & NLP_OPT_RECOVERY) && size <= BUNDLE_PKT_LIMIT &&
         !(buf && freefn);
}

// Links a packet at the end of the write queue: a bundle ahead of it is closed,
// since only the queue's last packet takes more.
void link_queued(pconn *conn, nlp_pkt *pkt) {
  pkt->next = nullptr;
  if (conn->wqueue_tail)
    conn->wqueue_tail->next = pkt;
  else
    conn->wqueue = pkt;
  conn->wqueue_tail = pkt;
}

// Counts a packet of `size` bytes into the queue.
void count_queued(pconn *conn, int num, int size) {
  OKU_LOG(60, M_QUEUE, 30, "Storing pkt %d (len=%d) in write stack for sockfd %d", num, size, conn->sockfd);
  conn->wbytes += size;
  OKU_LOG(60, M_QUEUE, 40, "Having %d bytes stored in write stack for sockfd %d", conn->wbytes, conn->sockfd);
}

// Room for a packet of `size` bytes at the end of the bundle that ends the queue, or of
// a new one (the caller fills it and counts the packet in); the queue is written first
// when the packet would pass its capacity, as for a packet of its own. Null when that
// write fails or no bundle can be made (*err set, the failure logged).
unsigned char *bundle_room(pconn *conn, int size, std::uint16_t *err) {
  if (conn->wqueue && conn->wbytes + size > conn->wcapacity) {
    const int r = flush_before(conn, nullptr);
    if (r == -2) {
      *err = NLE_PEERCLOSED;
      OKU_LOG(60, M_QUEUE, 10, "Connection closed by peer");
      return nullptr;
    }
    if (r != -1) {
      *err = NLE_SOCKET;
      NLP_BAD_END(M_QUEUE, 20, rerrmsg(NLE_SOCKET));
      return nullptr;
    }
  }
  nlp_pkt *b = conn->wqueue_tail;
  if (!b || !is_bundle(b) || b->datalen + size > BUNDLE_SIZE) {
    b = new_pkt();
    void *block = b ? oku_malloc(BUNDLE_SIZE) : nullptr;
    if (!block) {
      if (b) xmfree(b);
      *err = NLE_SOCKET;
      NLP_BAD_END(M_WRITE, 60, rerrmsg(NLE_MEMORY));
      return nullptr;
    }
    b->data = b->buf = block;
    b->freefn = release_bundle;
    link_queued(conn, b);
  }
  unsigned char *room = static_cast<unsigned char *>(b->data) + b->datalen;
  b->datalen += size;
  b->len += size;
  return room;
}

int write_new_pkt(pconn *conn, int code, int param, void *data, int *len, void *buf, nlp_release_fn freefn,
                  std::uint16_t *err, bool inplace);

// rwrite and rwrite1: `inplace` puts the header into the first 8 bytes of data.
int write_payload(pconn *conn, int code, int param, void *data, int *len, void *buf,
                  nlp_release_fn freefn, std::uint16_t *errp, bool inplace) {
  code &= 0xffff;
  std::uint16_t local_err = 0;
  std::uint16_t *err = errp ? errp : &local_err;
  if (conn && conn->replay) {
    release_buf(buf, freefn);
    return -1;
  }
  OKU_LOG(60, M_PKT, 210, "Entering");
  if (!pconn_valid(conn)) {
    if (len) *len = 0;
    release_buf(buf, freefn);
    NLP_BAD_END(M_PKT, 220, "Invalid connection");
    return 0;
  }
  if (len && *len < 0) {
    *len = 0;
    *err = NLE_SOCKET;
    release_buf(buf, freefn);
    NLP_BAD_END(M_PKT, 230, "Negative length");
    return -1;
  }
  if (len && *len > NLP_MAX_PAYLOAD) {
    OKU_LOG(10, M_PKT, 240, "WARNING: Trying to write too much data: %d", *len);
    // The 16-bit length field cannot say this: sending it would put the stream out
    // of step while reporting success.
    *len = 0;
    *err = NLE_TOOBIG;
    release_buf(buf, freefn);
    NLP_BAD_END(M_PKT, 250, rerrmsg(NLE_TOOBIG));
    return -1;
  }
  if (!data) {
    if (inplace) OKU_LOG(60, M_PKT, 260, "No data provided");
    release_buf(buf, freefn);
    int r = send_hdr_only(conn, code, param, err);
    if (r == -1) *err = 0;
    return r == -1 ? 1 : -1;
  }
  if (!len) {
    release_buf(buf, freefn);
    NLP_BAD_END(M_PKT, 270, "No length given");
    return -1;
  }
  *err = 0;
  const int size = NLP_HDR_LEN + (code < NR_FIRST_DATA_CODE ? 0 : *len);
  int outcome;  // as nlp_write_pkt's
  if (bundled(conn, size, buf, freefn)) {
    unsigned char *room = bundle_room(conn, size, err);
    if (room) {
      if (inplace) OKU_LOG(60, M_PKT, 290, "Making header");
      const int num = make_hdr(conn, code, param, *len, room);
      if (size > NLP_HDR_LEN)
        std::memcpy(room + NLP_HDR_LEN, static_cast<unsigned char *>(data) + (inplace ? NLP_HDR_LEN : 0),
                    static_cast<size_t>(*len));
      count_queued(conn, num, size);
    }
    outcome = room ? 1 : -1;
  } else {
    outcome = write_new_pkt(conn, code, param, data, len, buf, freefn, err, inplace);
    if (outcome == 0) return -1;
  }
  if (outcome == 1) {
    OKU_LOG(60, M_PKT, 300, "Normal end");
    return 1;
  }
  if (*err == NLE_PEERCLOSED) {
    OKU_LOG(60, M_PKT, 310, "Connection closed by peer");
    return -1;
  }
  *len = 0;
  NLP_BAD_END(M_PKT, 320, rerrmsg(*err));
  return -1;
}

// The descriptor of a packet of write_payload, handed to nlp_write_pkt: its outcome,
// or 0 when no descriptor could be made (the failure reported).
int write_new_pkt(pconn *conn, int code, int param, void *data, int *len, void *buf, nlp_release_fn freefn,
                  std::uint16_t *err, bool inplace) {
  nlp_pkt *pkt = new_pkt();
  unsigned char *hdr = nullptr;
  if (pkt && !inplace && !(hdr = static_cast<unsigned char *>(oku_malloc(NLP_HDR_LEN)))) {
    xmfree(pkt);
    pkt = nullptr;
  }
  if (!pkt) {
    release_buf(buf, freefn);
    *len = 0;
    *err = NLE_MEMORY;
    NLP_BAD_END(M_PKT, 280, rerrmsg(NLE_MEMORY));
    return 0;
  }
  pkt->code = static_cast<std::uint16_t>(code);
  pkt->param = static_cast<std::uint16_t>(param);
  pkt->buf = buf;
  pkt->freefn = freefn;
  pkt->data = data;
  if (inplace) {
    OKU_LOG(60, M_PKT, 290, "Making header");
    pkt->pktnum = static_cast<std::uint16_t>(make_hdr(conn, code, param, *len, data));
    if (code < NR_FIRST_DATA_CODE) {
      pkt->len = NLP_HDR_LEN;
      pkt->datalen = NLP_HDR_LEN;
    } else {
      pkt->len = *len;
      pkt->datalen = *len + NLP_HDR_LEN;
    }
  } else {
    pkt->pktnum = static_cast<std::uint16_t>(make_hdr(conn, code, param, *len, hdr));
    pkt->hdr = hdr;
    // A control packet carries no payload whatever length it was given.
    pkt->len = code < NR_FIRST_DATA_CODE ? 0 : *len;
    pkt->datalen = pkt->len;
  }
  return nlp_write_pkt(conn, pkt, err);
}

}  // namespace

int rwrite(pconn *conn, int code, int param, void *data, int *len, void *buf,
           nlp_release_fn freefn, std::uint16_t *err) {
  return write_payload(conn, code, param, data, len, buf, freefn, err, false);
}

int rwrite1(pconn *conn, int code, int param, void *data, int *len, void *buf,
            nlp_release_fn freefn, std::uint16_t *err) {
  return write_payload(conn, code, param, data, len, buf, freefn, err, true);
}

int nlp_write_pkt(pconn *conn, nlp_pkt *pkt, std::uint16_t *errp) {
  std::uint16_t local_err = 0;
  std::uint16_t *err = errp ? errp : &local_err;
  if (!(conn->flags & PCONN_DELAYED)) return really_write_pkt(conn, pkt, err);
  const int size = pkt_size(pkt);
  if (bundled(conn, size, pkt->buf, pkt->freefn)) {
    unsigned char *room = bundle_room(conn, size, err);
    if (room) {
      unsigned char *at = room;
      if (pkt->hdr) at = static_cast<unsigned char *>(std::memcpy(at, pkt->hdr, NLP_HDR_LEN)) + NLP_HDR_LEN;
      if (pkt->datalen > 0) std::memcpy(at, pkt->data, static_cast<size_t>(pkt->datalen));
      count_queued(conn, pkt->pktnum, size);
    }
    free_nlp_pkt(pkt);
    return room ? 1 : -1;
  }
  if (!unpool_small_payload(pkt, POOL_COPY_LIMIT)) {
    free_nlp_pkt(pkt);
    *err = NLE_SOCKET;
    NLP_BAD_END(M_WRITE, 60, rerrmsg(NLE_MEMORY));
    return -1;
  }
  switch (add_write_pkt(conn, pkt)) {
    case -1:
      return 1;
    case -2:
      *err = NLE_PEERCLOSED;
      OKU_LOG(60, M_WRITE, 70, "Connection closed by peer");
      return -1;
    default:
      *err = NLE_SOCKET;
      NLP_BAD_END(M_WRITE, 80, rerrmsg(NLE_SOCKET));
      return -1;
  }
}

namespace {

// Packets written in one flush: whole packets, at most this many pieces (a packet is
// one or two) and this many bytes beyond the first packet. The bytes stay well inside
// the retry stack, so that gathering neither drops a packet of the batch from it
// before it is written nor much of what was written just before.
constexpr int BATCH_PIECES = 1024;
static_assert(BATCH_PIECES <= IOV_MAX);
constexpr int BATCH_BYTES = 65536;

// The lines of the writing steps stand for the writer they belong to.
constexpr const char WRITER_NAME[] = "really_write_pkt";

int batch_byte_limit() {
  int quarter = nlp_retry_size / 4;
  return quarter < BATCH_BYTES ? quarter : BATCH_BYTES;
}

// Prepares a packet for its write: a numbered packet that may be released enters the
// retry stack (a small pool payload copied first). False when that copy cannot be
// made (the packet is unchanged); *kept tells whether the retry stack owns it now.
bool prepare_pkt(pconn *conn, nlp_pkt *pkt, bool *kept) {
  static constexpr const char *oku_log_function = WRITER_NAME;
  OKU_LOG(60, M_WRITE, 90, "Entering (has_hdr=%s, data_len=%d)", yesno(pkt->hdr != nullptr), pkt->datalen);
  *kept = false;
  if ((conn->options & NLP_OPT_RECOVERY) && (!pkt->data || pkt->freefn) && !is_bundle(pkt)) {
    if (!unpool_small_payload(pkt, POOL_COPY_LIMIT)) return false;
    *kept = reco_keep(conn, pkt);
  }
  return true;
}

// Adds the packet's pieces (a separate header and its payload go out together: two
// writes would cost a system call and, without Nagle's delay, a segment more).
int add_pieces(const nlp_pkt *pkt, struct iovec *iov) {
  int n = 0;
  if (pkt->hdr) iov[n++] = {pkt->hdr, static_cast<size_t>(NLP_HDR_LEN)};
  if (pkt->data && pkt->datalen > 0) iov[n++] = {pkt->data, static_cast<size_t>(pkt->datalen)};
  return n;
}

// Writes prepared packets in one go (their pieces in iov) and finishes those the
// retry stack did not take. 1 written, -1 failure or peer closed (the connection is
// then closed).
int write_prepared(pconn *conn, struct iovec *iov, int pieces, nlp_pkt **unkept, int nunkept, int npkts,
                   std::uint16_t *err) {
  static constexpr const char *oku_log_function = WRITER_NAME;
  *err = NLE_SOCKET;
  wr outcome = write_phase(conn, iov, pieces);
  for (int i = 0; i < nunkept; ++i) free_nlp_pkt(unkept[i]);
  switch (outcome) {
    case wr::done:
    case wr::resent:
      *err = 0;
      for (int i = 0; i < npkts; ++i) OKU_LOG(60, M_WRITE, 110, "Normal end");
      return 1;
    case wr::closed:
      conn->flags |= PCONN_NOCLOSE;
      ll_closeconn(conn);
      *err = NLE_PEERCLOSED;
      OKU_LOG(60, M_WRITE, 120, "Connection closed by peer");
      return -1;
    case wr::failed:
      break;
  }
  *err = NLE_SOCKET;
  NLP_BAD_END(M_WRITE, 130, rerrmsg(NLE_SOCKET));
  return -1;
}

// A packet that could not be prepared: finished, failure.
int prepare_failed(nlp_pkt *pkt, std::uint16_t *err) {
  static constexpr const char *oku_log_function = WRITER_NAME;
  free_nlp_pkt(pkt);
  *err = NLE_SOCKET;
  NLP_BAD_END(M_WRITE, 100, rerrmsg(NLE_MEMORY));
  return -1;
}

// Takes whole packets from the head of the queue, within the batch limits and before
// `stop` (null: to the end), and writes them in one go; a packet that cannot be
// prepared ends the batch before it and fails on its own when it is the first.
// 1 written, -1 failure or peer closed.
int write_queued_batch(pconn *conn, std::uint16_t *err, const nlp_pkt *stop = nullptr) {
  struct iovec iov[BATCH_PIECES];
  nlp_pkt *unkept[BATCH_PIECES];
  int pieces = 0, nunkept = 0, npkts = 0, bytes = 0;
  const int byte_limit = batch_byte_limit();
  for (nlp_pkt *pkt; (pkt = conn->wqueue) != nullptr && pkt != stop;) {
    const int size = pkt_size(pkt);
    if (npkts > 0 && (pieces + 2 > BATCH_PIECES || npkts == BATCH_PIECES || bytes + size > byte_limit)) break;
    nlp_pkt *const next = pkt->next;  // the retry stack links its packets through next
    bool kept = false;
    const bool prepared = prepare_pkt(conn, pkt, &kept);
    if (!prepared && npkts > 0) break;  // it stays first in the queue
    conn->wqueue = next;
    if (!next) conn->wqueue_tail = nullptr;
    conn->wbytes -= size;
    if (!prepared) {
      pkt->next = nullptr;
      return prepare_failed(pkt, err);
    }
    if (!kept) {
      pkt->next = nullptr;
      unkept[nunkept++] = pkt;
    }
    pieces += add_pieces(pkt, iov + pieces);
    bytes += size;
    ++npkts;
  }
  return write_prepared(conn, iov, pieces, unkept, nunkept, npkts, err);
}

}  // namespace

int really_write_pkt(pconn *conn, nlp_pkt *pkt, std::uint16_t *errp) {
  std::uint16_t local_err = 0;
  std::uint16_t *err = errp ? errp : &local_err;
  bool kept = false;
  if (!prepare_pkt(conn, pkt, &kept)) return prepare_failed(pkt, err);
  struct iovec iov[2];
  const int pieces = add_pieces(pkt, iov);
  return write_prepared(conn, iov, pieces, &pkt, kept ? 0 : 1, 1, err);
}

// ---- Delayed writes ----

// Writes the queued packets before `stop`: -1 done, -2 peer closed, 0 failure.
static int flush_before(pconn *conn, const nlp_pkt *stop) {
  while (conn->wqueue && conn->wqueue != stop) {
    std::uint16_t err = 0;
    if (write_queued_batch(conn, &err, stop) != 1) {
      if (err == NLE_PEERCLOSED) {
        OKU_LOG(60, M_QUEUE, 50, "Connection closed by peer");
        return -2;
      }
      return 0;
    }
  }
  return -1;
}

int add_write_pkt(pconn *conn, nlp_pkt *pkt) {
  int size = pkt_size(pkt);
  // The packet has its number already: it joins the queue before the packets ahead of
  // it are written, so that a recovery during their write counts it as not written
  // (it follows on the new connection) rather than looking for it in the retry stack.
  nlp_pkt *const ahead = conn->wqueue_tail;
  link_queued(conn, pkt);
  if (ahead && conn->wbytes + size > conn->wcapacity) {
    const int r = flush_before(conn, pkt);
    if (r != -1) {
      // A failed write leaves the packet last in the queue, and it goes with the
      // failure; a recovery that failed has already released the whole queue with it.
      nlp_pkt **link = &conn->wqueue;
      nlp_pkt *before = nullptr;
      while (*link && *link != pkt) before = *link, link = &(*link)->next;
      if (*link) {
        *link = nullptr;
        conn->wqueue_tail = before;
        free_nlp_pkt(pkt);
      }
      if (r == -2) {
        OKU_LOG(60, M_QUEUE, 10, "Connection closed by peer");
        return -2;
      }
      NLP_BAD_END(M_QUEUE, 20, rerrmsg(NLE_SOCKET));
      return 0;
    }
  }
  count_queued(conn, pkt->pktnum, size);
  return -1;
}

int nlp_flush_writes(pconn *conn) { return flush_before(conn, nullptr); }

void nlp_drop_writes(pconn *conn) {
  while (nlp_pkt *p = conn->wqueue) {
    conn->wqueue = p->next;
    free_nlp_pkt(p);
  }
  conn->wqueue_tail = nullptr;
  conn->wbytes = 0;
}

// ---- Readers ----

std::int64_t nlp_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The clock is read cut to the millisecond, so one more is added: a peer always has
// its whole bound, never a fraction of a millisecond less.
std::int64_t nlp_deadline_ms(int seconds) { return nlp_now_ms() + seconds * 1000LL + 1; }

void nlp_hold_deadline(pconn *conn, int hold) {
  if (!conn || conn->read_bound <= 0) return;
  if (hold) {
    if (conn->deadline_held++ == 0) conn->read_deadline = nlp_deadline_ms(conn->read_bound);
  } else if (conn->deadline_held > 0 && --conn->deadline_held == 0) {
    conn->read_deadline = 0;
  }
}

// A fresh deadline for the packet about to be read, unless a held one spans it.
static void arm_packet_deadline(pconn *conn) {
  if (conn->read_bound > 0 && !conn->deadline_held) conn->read_deadline = nlp_deadline_ms(conn->read_bound);
}

// Waits until the descriptor has data or the deadline passes. NLP_RD_DONE readable,
// NLP_RD_TIMEOUT, NLP_RD_EXIT (a signal set exitsig).
static int wait_readable(int fd, std::int64_t deadline) {
  int ready = wait_ready(fd, POLLIN, deadline);
  return ready > 0 ? NLP_RD_DONE : ready < 0 ? NLP_RD_EXIT : NLP_RD_TIMEOUT;
}

int nlp_sock_read(int fd, void *buf, int *len, std::int64_t deadline) {
  return nlp_sock_read_some(fd, buf, len, *len, deadline);
}

int nlp_sock_read_some(int fd, void *buf, int *len, int least, std::int64_t deadline) {
  auto *out = static_cast<unsigned char *>(buf);
  int want = *len;
  int pos = 0;
  int waits = 0;
  int outcome = NLP_RD_DONE;
  // MSG_WAITALL lets the kernel gather the whole rest in one call when exactly that
  // much is wanted; a descriptor that is no socket gets a plain read. Under a
  // deadline only what is there is taken, so that a peer trickling bytes cannot hold
  // the call past it.
  const int flags = deadline ? MSG_DONTWAIT : least >= want ? MSG_WAITALL : 0;
  while (pos < least) {
    if (deadline) {
      outcome = wait_readable(fd, deadline);
      if (outcome != NLP_RD_DONE) break;
    }
    errno = 0;
    ssize_t n = recv(fd, out + pos, static_cast<size_t>(want - pos), flags);
    if (n < 0 && errno == ENOTSOCK) n = read(fd, out + pos, static_cast<size_t>(want - pos));
    if (n > 0) {
      pos += static_cast<int>(n);
      continue;
    }
    int e = n == 0 ? 0 : get_errno();
    if (n != 0 && exitsig) {
      outcome = NLP_RD_EXIT;
      break;
    }
    if (n == 0 || e == EPIPE) {
      OKU_LOG(10, M_READ, 50, "peer has closed connection");
      outcome = NLP_RD_CLOSED;
      break;
    }
    if (e == EINTR) {
      OKU_LOG(60, M_READ, 80, "Got EINTR");
      continue;
    }
    if (e == NLP_WOULDBLOCK && deadline) continue;  // the wait above bounds it
    if (e == NLP_WOULDBLOCK && waits < NLP_MAX_EAGAIN) {
      OKU_LOG(10, M_READ, 90, "Got EAGAIN (%d)", waits);
      ++waits;
      sleep(1);
      continue;
    }
    OKU_LOG(10, M_READ, 100, "Received error while reading data (nread == %d, errno=%d)", static_cast<int>(n), e);
    errno = e;
    outcome = NLP_RD_ERROR;
    break;
  }
  *len = pos;
  return outcome;
}

int nlp_readahead_pending(const pconn *conn) { return conn->rafd == conn->sockfd ? conn->raend - conn->rapos : 0; }

void nlp_readahead_drop(pconn *conn) {
  if (conn->raend > conn->rapos)
    OKU_LOG(60, M_READ, 170, "Dropping %d bytes read ahead on socket %d", conn->raend - conn->rapos, conn->rafd);
  conn->rapos = conn->raend = 0;
}

void nlp_readahead_free(pconn *conn) {
  nlp_readahead_drop(conn);
  if (conn->rabuf) xmfree(conn->rabuf);
  conn->rabuf = nullptr;
}

int nlp_readahead_fill(pconn *conn) {
  if (conn->rafd != conn->sockfd) {
    nlp_readahead_drop(conn);
    conn->rafd = conn->sockfd;
  }
  if (!conn->rabuf) conn->rabuf = static_cast<unsigned char *>(oku_malloc(NLP_READAHEAD_SIZE));
  if (!conn->rabuf) return -2;
  if (conn->rapos > 0) {
    std::memmove(conn->rabuf, conn->rabuf + conn->rapos, static_cast<size_t>(conn->raend - conn->rapos));
    conn->raend -= conn->rapos;
    conn->rapos = 0;
  }
  if (conn->raend >= NLP_READAHEAD_SIZE) return -2;
  for (;;) {
    ssize_t n = recv(conn->sockfd, conn->rabuf + conn->raend, static_cast<size_t>(NLP_READAHEAD_SIZE - conn->raend),
                     MSG_DONTWAIT);
    if (n > 0) {
      conn->raend += static_cast<int>(n);
      return static_cast<int>(n);
    }
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
  }
}

bool nlp_readahead_holds_packet(const pconn *conn) {
  if (conn->rafd != conn->sockfd || !conn->rabuf) return false;
  const unsigned char *p = conn->rabuf + conn->rapos, *end = conn->rabuf + conn->raend;
  while (end - p >= NLP_HDR_LEN) {
    const nlp_hdr_words w = get_hdr_words(p);
    if (w.code == NR_KEEPALIVE) {
      p += NLP_HDR_LEN;
      continue;
    }
    const long len = w.code < NR_FIRST_DATA_CODE ? 0 : w.lenfield;
    return end - p >= NLP_HDR_LEN + len;
  }
  return false;
}

int nlp_conn_read(pconn *conn, void *buf, int *len, std::int64_t deadline) {
  auto *out = static_cast<unsigned char *>(buf);
  const int want = *len;
  if (conn->rafd != conn->sockfd) nlp_readahead_drop(conn);  // bytes of a socket no longer in use
  int pos = conn->raend - conn->rapos < want ? conn->raend - conn->rapos : want;
  if (pos > 0) {
    std::memcpy(out, conn->rabuf + conn->rapos, static_cast<size_t>(pos));
    conn->rapos += pos;
  }
  if (conn->rapos == conn->raend) conn->rapos = conn->raend = 0;
  if (pos == want) return NLP_RD_DONE;
  if (!conn->rabuf && want - pos <= NLP_READAHEAD_SIZE)
    conn->rabuf = static_cast<unsigned char *>(oku_malloc(NLP_READAHEAD_SIZE));
  if (!conn->rabuf || want - pos > NLP_READAHEAD_SIZE) {
    int n = want - pos;
    int outcome = nlp_sock_read(conn->sockfd, out + pos, &n, deadline);
    *len = pos + n;
    return outcome;
  }
  // The buffer is empty here: fill it with what the socket holds, at least the rest.
  int n = NLP_READAHEAD_SIZE;
  int outcome = nlp_sock_read_some(conn->sockfd, conn->rabuf, &n, want - pos, deadline);
  conn->rafd = conn->sockfd;
  const int take = n < want - pos ? n : want - pos;
  std::memcpy(out + pos, conn->rabuf, static_cast<size_t>(take));
  conn->rapos = take;
  conn->raend = n;
  if (conn->rapos == conn->raend) conn->rapos = conn->raend = 0;
  *len = pos + take;
  return outcome;
}

int read_from_stack(pconn *conn, void *buf, int *len, int hdr) {
  read_pkt *r = conn->read_stack;
  if (!r) return -1;
  bool remove = false;
  if (hdr) {
    conn->bytes_read = 0;
    if (*len < NLP_HDR_LEN) {
      OKU_LOG(10, M_READ, 10, "Request to read an header with less than %d bytes", NLP_HDR_LEN);
      return -1;
    }
    auto *h = static_cast<unsigned char *>(buf);
    put_hdr_words(h, r->w1 >> 16, r->w1 & 0xffff, r->w2 >> 16, r->w2 & 0xffff);
    *len = NLP_HDR_LEN;
    remove = r->len == 0;
  } else {
    int avail = r->len - conn->bytes_read;
    if (avail < 0) avail = 0;
    int n = *len < avail ? *len : avail;
    if (n > 0) std::memcpy(buf, r->data + conn->bytes_read, static_cast<size_t>(n));
    *len = n;
    conn->bytes_read += n;
    OKU_LOG(60, M_READ, 20, "Read %ld bytes in a pkt with %d bytes. Already read %ld bytes", static_cast<long>(n),
            r->len, static_cast<long>(conn->bytes_read));
    if (n > 0 && r->len - conn->bytes_read > 0)
      conn->need_rcv_more = -1;
    else
      remove = true;
  }
  if (remove) {
    OKU_LOG(60, M_READ, 30, "Removing pkt of len %ld from the read stack", static_cast<long>(r->len));
    conn->need_rcv_more = 0;
    conn->read_stack = r->next;
    if (r->data) xmfree(r->data);
    xmfree(r);
  }
  return 1;
}

bool nlp_read_timed_out() { return read_timed_out; }

int nlp_read_data(pconn *conn, void *buf, int *len, int hdr) {
  read_saw_close = false;
  read_timed_out = false;
  int want = *len;
  int pos = 0;
  bool closed = false;
  for (int pass = 0; pass < READ_PASSES && !closed; ++pass) {
    pos = 0;
    if (hdr) {
      conn->need_rcv_more = 0;
      conn->bytes_read = 0;
    }
    if ((conn->options & NLP_OPT_RECOVERY) && conn->read_stack) return read_from_stack(conn, buf, len, hdr);
    if ((conn->flags & PCONN_DELAYED) && conn->wqueue) {
      int r = nlp_flush_writes(conn);
      if (r == -2) {
        closed = true;
        break;
      }
      if (r == 0) {
        *len = 0;
        NLP_BAD_END(M_READ, 40, rerrmsg(NLE_SOCKET));
        return -1;
      }
      // A recovery during the flush may have received the peer's packets again: they
      // come before anything the new socket holds.
      if ((conn->options & NLP_OPT_RECOVERY) && conn->read_stack) return read_from_stack(conn, buf, len, hdr);
    }
    int n = want;
    int outcome = nlp_conn_read(conn, buf, &n, conn->read_bound > 0 ? conn->read_deadline : 0);
    pos = n;
    if (outcome == NLP_RD_TIMEOUT) {
      *len = pos;
      read_timed_out = true;
      OKU_LOG(10, M_READ, 140, "Host %s did not send its data within %d seconds: connection dropped",
              host_or_null(conn), conn->read_bound);
      NLP_BAD_END(M_READ, 150, rerrmsg(NLE_TIMEDOUT));
      return -1;
    }
    if (outcome == NLP_RD_CLOSED) {
      closed = true;
      break;
    }
    if (outcome == NLP_RD_EXIT) {
      *len = pos;
      NLP_BAD_END(M_READ, 60, "Exit requested");
      return -1;
    }
    if (outcome == NLP_RD_ERROR) {
      if (reco_recover(conn) == 0) {
        *len = pos;
        NLP_BAD_END(M_READ, 110, rerrmsg(NLE_READCOMM));
        return -1;
      }
      continue;
    }
    if (!hdr) {
      conn->bytes_read += want;
      conn->need_rcv_more = conn->bytes_read == conn->in_len ? 0 : -1;
    }
    return 1;
  }
  *len = pos;
  if (closed) {
    read_saw_close = true;
    OKU_LOG(60, M_READ, 120, "Connection closed by peer");
    return -1;
  }
  NLP_BAD_END(M_READ, 130, "Too many recoveries");
  return -1;
}

int rrdhdr(pconn *conn, std::uint16_t *code, std::uint16_t *param, int *len) {
  if (conn && conn->replay) return -1;
  OKU_LOG(60, M_PKT, 330, "Entering");
  std::uint16_t code_local = 0, param_local = 0;
  if (!code) code = &code_local;
  if (!param) param = &param_local;
  if (!pconn_valid(conn)) {
    *param = NLE_PEERCLOSED;
    NLP_BAD_END(M_PKT, 340, "Invalid connection");
    return 0;
  }
  unsigned char h[NLP_HDR_LEN];
  unsigned c, p, num, l;
  arm_packet_deadline(conn);
  for (;;) {
    int n = NLP_HDR_LEN;
    if (nlp_read_data(conn, h, &n, 1) != 1) {
      *param = read_timed_out ? NLE_TIMEDOUT : NLE_PEERCLOSED;
      if (!read_saw_close) NLP_BAD_END(M_PKT, 350, rerrmsg(NLE_READCOMM));
      return 0;
    }
    const nlp_hdr_words w = get_hdr_words(h);
    c = w.code;
    p = w.param;
    num = w.pktnum;
    l = c < NR_FIRST_DATA_CODE ? 0 : w.lenfield;
    if (c == NR_CLOSE) {
      OKU_LOG(60, M_PKT, 360, "Received NR_CLOSE");
      *code = NR_CLOSE;
      *param = NLE_PEERCLOSED;
      conn->flags |= PCONN_NOCLOSE;
      ll_closeconn(conn);
      OKU_LOG(60, M_PKT, 370, "Connection closed by peer");
      return -2;
    }
    if (c != NR_KEEPALIVE) break;
    OKU_LOG(60, M_PKT, 380, "Received KEEPALIVE");
  }
  *code = static_cast<std::uint16_t>(c);
  *param = static_cast<std::uint16_t>(p);
  if (len) *len = static_cast<int>(l);
  if (test_new_options) {
    if (num != 0) {
      conn->options |= NLP_OPT_RECOVERY;
      conn->nxtpktnum = 1;
      OKU_LOG(60, M_PKT, 390, "+++ NEW +++: Using Nlp_Recovery option.");
    } else {
      conn->options &= ~NLP_OPT_RECOVERY;
      conn->nxtpktnum = 0;
      OKU_LOG(60, M_PKT, 400, "+++ OLD +++: Unsuported Nlp_Recovery option.");
    }
    test_new_options = false;
  }
  conn->lastpktnum = static_cast<std::uint16_t>(num);
  conn->in_len = static_cast<std::int32_t>(l);
  conn->need_rcv_more = l ? -1 : 0;
  pkt_trace_hdr(PKT_RECEIVING, static_cast<int>(num), static_cast<int>(c), static_cast<int>(p), static_cast<int>(l));
  OKU_LOG(60, M_PKT, 410, "Receiving pkt %d with code %s, parameter %s, length %d", num, nr_code_str(c),
          nr_param_str(p), l);
  if (maxtcpwrite > 0 && static_cast<int>(l) > maxtcpwrite) {
    OKU_LOG(10, M_PKT, 420, "Illegal size of block received : %d (maximum %d)", l, maxtcpwrite);
    NLP_BAD_END(M_PKT, 430, rerrmsg(NLE_TOOBIG));
    return 0;
  }
  OKU_LOG(60, M_PKT, 440, "Normal end");
  return -1;
}

int rread(pconn *conn, std::uint16_t *code, std::uint16_t *param, void *buf, int *len, int *received) {
  if (conn && conn->replay) return -1;
  OKU_LOG(60, M_PKT, 450, "Entering");
  if (!pconn_valid(conn)) {
    NLP_BAD_END(M_PKT, 460, "Invalid connection");
    return 0;
  }
  if (!buf) {
    int r = rrdhdr(conn, code, param, len);
    if (r == -2) OKU_LOG(60, M_PKT, 470, "Connection closed by peer");
    return r == -1 ? 1 : -1;
  }
  if (!len) {
    NLP_BAD_END(M_PKT, 480, "No length given");
    return -1;
  }
  if (*len > NLP_MAX_PAYLOAD) OKU_LOG(10, M_PKT, 490, "WARNING: Trying to read too much data: %d", *len);
  if (received) *received = 0;
  int room = *len > 0 ? *len : 0;
  int size = 0;
  int r = rrdhdr(conn, code, param, &size);
  if (r == -2) OKU_LOG(60, M_PKT, 500, "Connection closed by peer");
  if (r != -1) return -1;
  *len = size;
  int result = 1;
  int want = size;
  if (size > room) {
    OKU_LOG(10, M_PKT, 510, "receive buffer too small for incoming data. len is %ld instead of %ld",
            static_cast<long>(size), static_cast<long>(room));
    want = room;
    result = 2;
  }
  if (want > 0 && nlp_read_data(conn, buf, &want, 0) != 1) {
    if (received) *received = want;
    if (!read_saw_close) NLP_BAD_END(M_PKT, 520, rerrmsg(NLE_READCOMM));
    return -1;
  }
  if (received) *received = want;
  OKU_LOG(60, M_PKT, 530, "Normal end");
  return result;
}

int rrdbuf(pconn *conn, void *buf, int *len) {
  if (conn && conn->replay) return -1;
  if (!pconn_valid(conn) || !len) {
    NLP_BAD_END(M_PKT, 540, "Invalid connection");
    return -1;
  }
  OKU_LOG(60, M_PKT, 550, "Entering (need_rcv_more=%s)", yesno(conn->need_rcv_more != 0));
  if (*len > NLP_MAX_PAYLOAD) OKU_LOG(10, M_PKT, 560, "WARNING: Trying to read too much data: %d", *len);
  if (*len < 0 || (*len > 0 && !buf)) {
    *len = 0;
    NLP_BAD_END(M_PKT, 570, "Bad buffer");
    return -1;
  }
  if (*len > 0 && nlp_read_data(conn, buf, len, 0) != 1) {
    if (!read_saw_close) NLP_BAD_END(M_PKT, 580, rerrmsg(NLE_READCOMM));
    return -1;
  }
  OKU_LOG(60, M_PKT, 590, "Normal end (res=%s, need_rcv_more=%s, in_len=%d, bytes_read=%d)", "NR_RDALL",
          yesno(conn->need_rcv_more != 0), conn->in_len, conn->bytes_read);
  return 1;
}

int rrdargs(pconn *conn, std::uint16_t *code, std::uint16_t *param, ...) {
  if (conn && conn->replay) return -1;
  OKU_LOG(60, M_PKT, 600, "Entering");
  if (!pconn_valid(conn)) {
    NLP_BAD_END(M_PKT, 610, "Invalid connection");
    return -1;
  }
  int size = 0;
  int r = rrdhdr(conn, code, param, &size);
  if (r == -2) {
    OKU_LOG(60, M_PKT, 620, "Connection closed by peer");
    return 0;
  }
  if (r != -1) return -1;
  if (conn->argbuf) xmfree(conn->argbuf);
  conn->argbuf = nullptr;
  conn->arglen = conn->argunread = size;
  conn->argcode = *code;
  conn->argindex = 0;
  if (size == 0) return 0;
  conn->argbuf = static_cast<char *>(oku_malloc(static_cast<unsigned>(size)));
  if (!conn->argbuf) {
    conn->arglen = conn->argunread = 0;
    OKU_LOG(10, M_PKT, 630, "Error allocating block of size %d to read from host `%s'", size, host_or_null(conn));
    NLP_BAD_END(M_PKT, 640, rerrmsg(NLE_MEMORY));
    return -1;
  }
  int n = size;
  if (rrdbuf(conn, conn->argbuf, &n) != 1 || n != size) {
    conn->arglen = conn->argunread = n > 0 ? n : 0;
    NLP_BAD_END(M_PKT, 650, rerrmsg(NLE_READCOMM));
    return -1;
  }
  va_list ap;
  va_start(ap, param);
  int count = extract_args(conn, ap, 40);
  va_end(ap);
  OKU_LOG(60, M_PKT, 660, "Normal end");
  return count;
}

int rrdnxtarg(pconn *conn, ...) {
  if (conn && conn->replay) return -1;
  if (!pconn_valid(conn) || !conn->argbuf || conn->argunread <= 0) {
    NLP_BAD_END(M_PKT, 670, "No argument left");
    return -1;
  }
  va_list ap;
  va_start(ap, conn);
  int count = extract_args(conn, ap, 10);
  va_end(ap);
  return count;
}

int rrdbufarg(pconn *conn, void *buf, int *len) {
  if (conn && conn->replay) return -1;
  if (!pconn_valid(conn)) return 0;
  if (!buf || !len || *len <= 0) return -1;
  if (*len > NLP_MAX_PAYLOAD) OKU_LOG(10, M_PKT, 680, "WARNING: Trying to read too much data: %d", *len);
  int n = *len < conn->argunread ? *len : conn->argunread;
  if (n > 0) {
    std::memcpy(buf, conn->argbuf + (conn->arglen - conn->argunread), static_cast<size_t>(n));
    conn->argunread -= n;
  }
  if (n == *len) return 1;
  *len = n;
  return 2;
}

// ---- Socket buffer sizes ----

namespace {

// One buffer size of setconnbufs, with the log lines that name its source.
struct sockbuf_setting {
  const char *pref;
  int option;
  const char *from_pref;
  const char *by_default;
  const char *refused;
};
const sockbuf_setting kSockBufs[] = {
    {"NLP_RCVBUFSIZE", SO_RCVBUF, "Using preference determined value `%s' for SO_RCVBUF",
     "Using default value `%d' for SO_RCVBUF", "setsockopt (sockfd=%d, SO_RCVBUF, buffsize=%d) failed"},
    {"NLP_SNDBUFSIZE", SO_SNDBUF, "Using preference value `%s' for NLP_SNDBUFSIZE",
     "Using default value `%d' for SO_SNDBUF", "setsockopt (sockfd=%d, SO_SNDBUF, buffsize=%d) failed"},
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void setconnbufs(int sockfd) {
  for (const auto &b : kSockBufs) {
    int size = NLP_SOCKBUF_DEFAULT;
    const char *v = nlppref(b.pref);
    if (v && std::atoi(v) != 0) {
      size = std::atoi(v);
      OKU_LOG(60, M_BUFS, 10, b.from_pref, v);
    } else {
      OKU_LOG(60, M_BUFS, 20, b.by_default, size);
    }
    if (setsockopt(sockfd, SOL_SOCKET, b.option, &size, sizeof size) != 0)
      OKU_LOG(10, M_BUFS, 30, b.refused, sockfd, size);
  }
  // A packet goes out as soon as it is written: the protocol writes runs of small
  // packets (a vector's head, then its values) before the peer answers, and Nagle's
  // delay would hold each run until the peer's delayed acknowledgement (40 ms).
  int one = 1;
  setsockopt(sockfd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The retry stack must hold what the buffers just set can have in flight.
  nlp_fit_retry_size(sockfd);
}
#pragma GCC diagnostic pop
