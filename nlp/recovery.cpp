/*
 * Repairs a packet connection after a socket error without losing or repeating packets. While the
 * connection works, add_retry_pkt keeps written packets and mk_next_portnum opens the port on
 * which the accepting side can be reached again. On an error nlp_recover closes the broken socket
 * and runs caller_reset or server_reset, which get a new socket, exchange the last numbers
 * received, and then run write_not_sent and read_not_received in opposite orders on the two sides.
 * The outcome of an attempt travels through reco_status, the time limit through reco_timedout and
 * the peer's name through global_connhost; these are globals, so one recovery can run at a time in
 * a process. The buffer pool at the end is independent of all this.
 */
#include "nlp/recovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "nlp/badend.h"
#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/pkttrace.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/journal.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/prefs.h"

char global_connhost[1024] = "<Unknown>";
int reco_status = 0;
// Written by the signal handler while ordinary code reads it, hence volatile and sig_atomic_t.
volatile std::sig_atomic_t reco_timedout = 0;
int alloc_count = 0;
int free_count = 0;

namespace {

constexpr int M_RECO = 2014;
// Only status 2, a new connection whose exchange failed, leads to another attempt; status 1 ends
// the loop in nlp_recover at once.
constexpr int MAX_ATTEMPTS = 10;

// One block of the reusable buffer pool.
struct rx_node {
  // Size asked for when the block was allocated; 0 while the node has no block.
  int size;
  void *block;
  int free;  // -1 free, 0 in use
  rx_node *next;
};
// Newest node first. A released block keeps its node here, and nodes leave the list only in
// rxmfree_all.
rx_node *rx_pool = nullptr;

unsigned long addr_of(const void *p) { return reinterpret_cast<unsigned long>(p); }

// A journal line through the program's hook, when it set one.
__attribute__((format(printf, 2, 3))) void reco_jrnl(char type, const char *fmt, ...) {
  if (!pfnjrnl_add) return;
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  // The finished text goes through "%s", so a percent sign in a host name is not taken for a
  // format again.
  pfnjrnl_add(type, 0, 1, journal_type[0], "%s", text);
}

// Does no more than raise the flag, which retry_after_failure acts on after the interrupted call.
// It installs itself again for systems where delivering a signal resets its action to the default.
void reco_alarm_handler(int) {
  reco_timedout = -1;
  pfn_signal(SIGALRM, reco_alarm_handler);
}

// The last record of the read stack that a recovery filled (a queued NR_CLOSE is
// none), or null.
const read_pkt *resent_tail(const pconn *conn) {
  // The upper half of w1 holds the packet code and the lower half its parameter, as
  // read_not_received and add_nrclose_pkt build them.
  const read_pkt *tail = nullptr;
  for (const read_pkt *r = conn->read_stack; r; r = r->next)
    if (r->w1 >> 16 != NR_CLOSE) tail = r;
  return tail;
}

// The number to tell the peer: the last packet received, or the one before when
// its payload is still being read, so that the peer resends it whole. Packets that
// an earlier exchange put in the read stack and the reader has not taken yet are
// received whole: the peer resends only what follows them, and need not keep them
// for another cut.
int last_received(const pconn *conn) {
  // The upper half of w2 is the packet number: a record built with number 7 and length 120 gives
  // 7.
  if (const read_pkt *tail = resent_tail(conn)) return static_cast<int>(tail->w2 >> 16);
  // Numbers are 16 bits wide, and adding 0xffff under the mask subtracts one with wrap-around: 5
  // gives 4, and 0 gives 65535.
  return conn->need_rcv_more ? (conn->lastpktnum + 0xffff) & 0xffff : conn->lastpktnum;
}

void log_last_received(const pconn *conn, int last) {
  if (conn->need_rcv_more && !resent_tail(conn))
    OKU_LOG(60, M_RECO, 10, "The last pkt was not completely received, last_pktnum=%d", last);
  else
    OKU_LOG(60, M_RECO, 20, "The last pkt was completely received, last_pktnum=%d", last);
}

// The measure used for retry_bytes. Adding and dropping a packet must both use it, or the total
// drifts away from what the stack holds.
int retry_size_of(const nlp_pkt *pkt) { return pkt->datalen + (pkt->hdr ? NLP_HDR_LEN : 0); }

// Unlinks and finishes the head of the retry stack.
void drop_retry_head(pconn *conn) {
  // The stack must not be empty. The tail is cleared along with the last packet, since
  // add_retry_pkt appends through it, and the size is taken off before the packet is finished.
  nlp_pkt *p = conn->retry_head;
  conn->retry_head = p->next;
  if (!conn->retry_head) conn->retry_tail = nullptr;
  conn->retry_bytes -= retry_size_of(p);
  p->next = nullptr;
  free_nlp_pkt(p);
}

// After a failed recovery read or write: the tests shared by both directions. True
// when the operation may be tried again (would-block within its 30 waits, EINTR).
bool retry_after_failure(bool writing, int *waits) {
  // The flag is tested before errno, because a call cut short by the alarm can also fail with
  // EINTR and would otherwise be tried again. Status 1 makes nlp_recover give up rather than start
  // a new attempt.
  if (reco_timedout) {
    reco_timedout = 0;
    reco_status = 1;
    pkt_trace_printf("**** Recover timedout with %s (pid=%d) ****", global_connhost, static_cast<int>(getpid()));
    reco_jrnl('W', "**** Recover timedout with %s (pid=%d) ****", global_connhost, static_cast<int>(getpid()));
    OKU_LOG(60, M_RECO, 30, "**** Recover timedout with %s (pid=%d) ****", global_connhost,
            static_cast<int>(getpid()));
    return false;
  }
  if (exitsig) return false;
  if (writing && brokpipe) {
    OKU_LOG(60, M_RECO, 40, "Broken pipe during packet write operation");
    return false;
  }
  int e = get_errno();
  // The counter belongs to the caller and covers the whole buffer: progress does not reset it, and
  // EINTR does not count against it.
  if (e == NLP_WOULDBLOCK && *waits < NLP_MAX_EAGAIN) {
    ++*waits;
    sleep(1);
    return true;
  }
  if (e == EINTR) {
    OKU_LOG(60, M_RECO, 50, "Got EINTR");
    return true;
  }
  return false;
}

// Reads the 8 bytes of a header: code, parameter, number and length field as
// received.
bool read_raw_hdr(int sockfd, unsigned *code, unsigned *param, unsigned *num, unsigned *len) {
  unsigned char h[NLP_HDR_LEN];
  int n = NLP_HDR_LEN;
  // The results are set only when the whole header arrived. The length field is passed on even for
  // control codes; the callers decide when it counts as 0.
  if (!reco_read_data(sockfd, h, &n)) return false;
  const nlp_hdr_words w = get_hdr_words(h);
  *code = w.code;
  *param = w.param;
  *num = w.pktnum;
  *len = w.lenfield;
  return true;
}

// Reads one control header that must carry the given code; its parameter through
// param when given.
bool expect_hdr(int sockfd, int want, std::uint16_t *param) {
  std::uint16_t code = 0, p = 0;
  if (!reco_read_hdr(sockfd, &code, &p, nullptr)) return false;
  // An unexpected code leaves reco_status alone, so during an exchange it stays 2 and nlp_recover
  // tries again on a new connection.
  if (code != want) {
    OKU_LOG(10, M_RECO, 60, "Received code %s while waiting for %s", nr_code_str(code), nr_code_str(want));
    return false;
  }
  if (param) *param = p;
  return true;
}

// True when the socket's peer has one of the addresses of the connection's peer
// host (only its first one without multi-homed support).
bool from_original_peer(int sockfd, const char *rhost) {
  sockaddr_in a{};
  socklen_t l = sizeof a;
  if (getpeername(sockfd, reinterpret_cast<sockaddr *>(&a), &l) != 0 || a.sin_family != AF_INET) return false;
  if (!rhost || !*rhost) return false;
  // When rhost is a dotted address, this comparison decides alone and no name is looked up. The
  // value 0xffffffff means that the text is not such an address, and the name lookup below takes
  // over.
  std::uint32_t dotted = myinet_addr(rhost);
  if (dotted != 0xffffffffu) return dotted == a.sin_addr.s_addr;
  const hostent *e = mygethostbyname(rhost);
  if (!e || e->h_addrtype != AF_INET || e->h_length != 4) return false;
  for (char **p = e->h_addr_list; p && *p; ++p) {
    if (std::memcmp(*p, &a.sin_addr, 4) == 0) return true;
    if (!support_multihomed) break;
  }
  return false;
}

// The alarm and SIGALRM action in force, put back when the scope ends with the
// seconds the alarm had left.
class saved_alarm {
 public:
  // Members are initialised in the order of their declaration below: the alarm is stopped and its
  // remaining seconds are taken before SIGALRM is ignored, and the clock is read last.
  saved_alarm() : secs_(pfn_alarm(0)), action_(pfn_signal(SIGALRM, SIG_IGN)), start_(std::time(nullptr)) {}
  ~saved_alarm() {
    pfn_alarm(0);
    // The action is put back before the alarm is armed again, so the signal finds its former
    // handler in place.
    pfn_signal(SIGALRM, action_ == SIG_ERR ? SIG_DFL : action_);
    if (secs_) {
      // With 30 seconds left on entry, a recovery of 12 seconds re-arms the alarm with 18. One of
      // 40 seconds gives -10, which becomes 1: the alarm is overdue, and an argument of 0 would
      // cancel it.
      long left = static_cast<long>(secs_) - static_cast<long>(std::time(nullptr) - start_);
      pfn_alarm(left > 0 ? static_cast<unsigned>(left) : 1u);
    }
  }
  saved_alarm(const saved_alarm &) = delete;
  saved_alarm &operator=(const saved_alarm &) = delete;

 private:
  unsigned secs_;
  oku_sighandler action_;
  std::time_t start_;
};

}  // namespace

// ---- Recovery control packets and bytes ----

int reco_write_data(int sockfd, const void *buf, int len) {
  auto *p = static_cast<const unsigned char *>(buf);
  int pos = 0, waits = 0;
  while (pos < len) {
    // Cleared before each write, so that the flag tested afterwards tells about this write and not
    // an earlier one.
    brokpipe = 0;
    errno = 0;
    ssize_t w = write(sockfd, p + pos, static_cast<size_t>(len - pos));
    if (w > 0) {
      pos += static_cast<int>(w);
      continue;
    }
    // A write that took nothing sets no error; EAGAIN makes it count as one that would block,
    // which is waited for and tried again.
    if (w == 0) errno = EAGAIN;
    if (retry_after_failure(true, &waits)) continue;
    if (!reco_timedout && !exitsig && !brokpipe)
      OKU_LOG(10, M_RECO, 70, "Error writing header: Wrote %d", static_cast<int>(w));
    return 0;
  }
  return -1;
}

int reco_read_data(int sockfd, void *buf, int *len) {
  auto *p = static_cast<unsigned char *>(buf);
  int want = *len, pos = 0, waits = 0;
  while (pos < want) {
    errno = 0;
    ssize_t n = read(sockfd, p + pos, static_cast<size_t>(want - pos));
    if (n > 0) {
      pos += static_cast<int>(n);
      continue;
    }
    // End of file is final for this socket and is not retried; the count read so far is still
    // handed back.
    if (n == 0) {
      OKU_LOG(10, M_RECO, 80, "peer has closed connection");
      *len = pos;
      return 0;
    }
    // Saved first, because the waiting and logging inside retry_after_failure may change errno
    // before the message is written.
    int e = errno;
    if (retry_after_failure(false, &waits)) continue;
    OKU_LOG(10, M_RECO, 90, "Received error while reading data (nread == %d, errno=%d)", static_cast<int>(n), e);
    *len = pos;
    return 0;
  }
  *len = pos;
  return -1;
}

// Control packets carry no payload, so the length word is 0. The packet number is only what the
// caller passes; nothing here advances the connection's numbering.
int reco_write_hdr(int sockfd, int code, int param, int pktnum) {
  unsigned char h[NLP_HDR_LEN];
  put_hdr_words(h, static_cast<unsigned>(code), static_cast<unsigned>(param), static_cast<unsigned>(pktnum), 0);
  pkt_trace_hdr(PKT_SENDING, pktnum, code, param, 0);
  OKU_LOG(60, M_RECO, 100, "Sending pkt %d with code %s, parameter %s, length %d", pktnum, nr_code_str(code),
          nr_param_str(param), 0);
  return reco_write_data(sockfd, h, NLP_HDR_LEN);
}

int reco_read_hdr(int sockfd, std::uint16_t *code, std::uint16_t *param, int *len) {
  unsigned c, p, num, l;
  if (!read_raw_hdr(sockfd, &c, &p, &num, &l)) return 0;
  // Codes below the first data code have no payload, so whatever stands in their length field is
  // ignored, also by the size check below.
  if (c < NR_FIRST_DATA_CODE) l = 0;
  *code = static_cast<std::uint16_t>(c);
  *param = static_cast<std::uint16_t>(p);
  if (len) *len = static_cast<int>(l);
  pkt_trace_hdr(PKT_RECEIVING, static_cast<int>(num), static_cast<int>(c), static_cast<int>(p), static_cast<int>(l));
  OKU_LOG(60, M_RECO, 110, "Receiving pkt %d with code %s, parameter %s, length %d", num, nr_code_str(c),
          nr_param_str(p), l);
  // A maxtcpwrite of 0 lifts the limit. The results are already set at this point, so a caller
  // must go by the return value.
  if (maxtcpwrite != 0 && static_cast<int>(l) > maxtcpwrite) {
    OKU_LOG(10, M_RECO, 120, "Illegal size of block received : %d (maximum %d)", l, maxtcpwrite);
    return 0;
  }
  return -1;
}

// ---- Alarm ----

void start_reco_alarm(pconn *conn) {
  // The flag is cleared and the handler installed before the alarm is armed, so even a very short
  // time-out is noticed. A recover_timeout of 0 or less arms no alarm, and the exchange then has
  // no overall limit.
  reco_timedout = 0;
  pfn_signal(SIGALRM, reco_alarm_handler);
  pfn_alarm(conn->recover_timeout > 0 ? static_cast<unsigned>(conn->recover_timeout) : 0u);
}

// The signal is ignored before the alarm is stopped, so one that fires between the two calls is
// discarded; clearing the flag last removes one that fired earlier.
void end_reco_alarm() {
  pfn_signal(SIGALRM, SIG_IGN);
  pfn_alarm(0);
  reco_timedout = 0;
}

// ---- Retry and read stacks ----

void add_retry_pkt(pconn *conn, nlp_pkt *pkt) {
  int size = retry_size_of(pkt);
  if (conn->retry_bytes + size >= nlp_retry_size) {
    // The head goes only if the rest with the new packet still reaches the limit, so the stack may
    // exceed it by part of one packet. With a limit of 1000 and three packets of 300, a fourth
    // drops nothing (900 - 300 + 300 = 900) and the total becomes 1200; a fifth drops one (1200 -
    // 300 + 300 = 1200) and the total is 1200 again.
    while (conn->retry_head && conn->retry_bytes - retry_size_of(conn->retry_head) + size >= nlp_retry_size) {
      OKU_LOG(60, M_RECO, 130, "Removing pkt %d (len=%d) from stack for sockfd %d", conn->retry_head->pktnum,
              retry_size_of(conn->retry_head), conn->sockfd);
      drop_retry_head(conn);
    }
  }
  pkt->next = nullptr;
  if (conn->retry_tail)
    conn->retry_tail->next = pkt;
  else
    conn->retry_head = pkt;
  conn->retry_tail = pkt;
  OKU_LOG(60, M_RECO, 140, "Storing pkt %d (len=%d) in retry stack for sockfd %d", pkt->pktnum, size,
          conn->sockfd);
  conn->retry_bytes += size;
  OKU_LOG(60, M_RECO, 150, "Having %d bytes stored in retry stack for sockfd %d", conn->retry_bytes, conn->sockfd);
}

// Works on the list alone: a caller that goes on using the connection must itself reset its head,
// tail and retry_bytes.
void free_retry_stack(nlp_pkt *head) {
  while (nlp_pkt *p = head) {
    head = p->next;
    OKU_LOG(80, M_RECO, 160, "Freeing pkt %d in retry stack", p->pktnum);
    p->next = nullptr;
    free_nlp_pkt(p);
  }
}

// The record has no payload and number 0. When memory runs out the failure is only logged, and the
// read stack stays as it was.
void add_nrclose_pkt(pconn *conn) {
  auto *r = static_cast<read_pkt *>(oku_malloc(sizeof(read_pkt)));
  if (!r) {
    OKU_LOG(10, M_RECO, 170, "Bad end: %s", rerrmsg(NLE_MEMORY));
    return;
  }
  *r = read_pkt{};
  r->w1 = static_cast<std::uint32_t>(NR_CLOSE) << 16;
  read_pkt **tail = &conn->read_stack;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
}

// Also accepts a pointer into the middle of a stack, as read_not_received uses it; the caller then
// has to clear the link that led there.
void free_read_stack(read_pkt *head) {
  while (read_pkt *r = head) {
    head = r->next;
    if (r->data) xmfree(r->data);
    xmfree(r);
  }
}

// ---- The exchange ----

int write_not_sent(pconn *conn, int last_rcvnum) {
  OKU_LOG(60, M_RECO, 180, "Entering (last_rcvnum=%d, next_sndnum=%d)", last_rcvnum, conn->nxtpktnum);
  last_rcvnum &= 0xffff;
  // Packets queued for a delayed write have their numbers but were never written:
  // a peer that has every packet before the first of them lacks nothing (they follow
  // on the new socket when the recovery is done).
  const int last_written = (conn->wqueue ? conn->wqueue->pktnum : conn->nxtpktnum) + 0xffff;
  // With nxtpktnum 8 and no queue, last_written is 8 + 65535 = 65543, which the mask turns into 7:
  // a peer that reports 7 has everything and gets NR_WRITEDONE at once. If packet 6 is the first
  // one queued, the number compared is 5.
  if (last_rcvnum == (last_written & 0xffff)) return reco_write_hdr(conn->sockfd, NR_WRITEDONE, 0, 0) ? -1 : 0;
  // Wraps like the numbering itself: after 65535 the packet wanted is 0.
  const int wanted = (last_rcvnum + 1) & 0xffff;
  while (conn->retry_head && conn->retry_head->pktnum != wanted) drop_retry_head(conn);
  // Packets are matched by equality, so when the wanted one was dropped earlier for lack of room,
  // the search has emptied the whole stack. Another attempt could not find it either, hence status
  // 1.
  if (!conn->retry_head) {
    OKU_LOG(10, M_RECO, 190, "Can't find pkt %d in the retry stack", wanted);
    reco_jrnl('E', "Can't recover connection with %s: Please increase the NLP_RETRY_SIZE from %d to %d",
              global_connhost, nlp_retry_size, 2 * nlp_retry_size);
    OKU_LOG(10, M_RECO, 200, "Can't recover connection with %s: Please increase the NLP_RETRY_SIZE from %d to %d",
            global_connhost, nlp_retry_size, 2 * nlp_retry_size);
    reco_status = 1;
    return 0;
  }
  long resent = 0;
  // The packets stay in the stack while they are resent, so if this socket breaks too, the next
  // attempt can send them again from the number the peer then reports.
  for (nlp_pkt *p = conn->retry_head; p; p = p->next) {
    pkt_trace_hdr(PKT_RESENDING, p->pktnum, p->code, p->param, p->len);
    OKU_LOG(60, M_RECO, 210, "Resending pkt %d with code %s, parameter %s, length %d", p->pktnum,
            nr_code_str(p->code), nr_param_str(p->param), p->len);
    if (p->hdr && !reco_write_data(conn->sockfd, p->hdr, NLP_HDR_LEN)) return 0;
    if (p->data && p->datalen > 0 && !reco_write_data(conn->sockfd, p->data, p->datalen)) return 0;
    // One packet is under way at a time: the peer answers from read_not_received once it has
    // stored the packet, and the next is sent only then.
    if (!expect_hdr(conn->sockfd, NR_ACK, nullptr)) return 0;
    resent += retry_size_of(p);
  }
  if (!reco_write_hdr(conn->sockfd, NR_WRITEDONE, 0, 0)) return 0;
  OKU_LOG(20, M_RECO, 220, "%ld bytes sent during recover.", resent);
  return -1;
}

int read_not_received(pconn *conn) {
  // The packets the read stack still holds were counted as received (last_received):
  // the peer's follow them. Anything behind the last of them goes.
  read_pkt **tail = &conn->read_stack;
  if (const read_pkt *last = resent_tail(conn))
    while (*tail != last->next) tail = &(*tail)->next;
  // When no resent packet is held, tail still points at the head link, so the entire stack is
  // freed, a queued NR_CLOSE included.
  free_read_stack(*tail);
  *tail = nullptr;
  // Lies outside the 16-bit numbers, so a first packet numbered 0 is not taken for a repetition.
  long prev = -1;
  for (;;) {
    unsigned code, param, num, lenfield;
    if (!read_raw_hdr(conn->sockfd, &code, &param, &num, &lenfield)) return 0;
    if (code == NR_WRITEDONE) return -1;
    // Only the packet directly before is compared. A repetition is treated as a protocol error,
    // and status 1 rules out a further attempt.
    if (static_cast<long>(num) == prev) {
      OKU_LOG(10, M_RECO, 230, "Received pkt %d twice", num);
      reco_jrnl('E', "Recover protocol error #2");
      reco_status = 1;
      return 0;
    }
    prev = num;
    int len = code < NR_FIRST_DATA_CODE ? 0 : static_cast<int>(lenfield);
    if (maxtcpwrite != 0 && len > maxtcpwrite) {
      OKU_LOG(10, M_RECO, 240, "Illegal size of block received : %d (maximum %d)", len, maxtcpwrite);
      return 0;
    }
    auto *r = static_cast<read_pkt *>(oku_malloc(sizeof(read_pkt)));
    // Stays null for a packet without payload, which is therefore no memory failure in the test
    // below.
    unsigned char *data = r && len > 0 ? static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(len))) : nullptr;
    if (!r || (len > 0 && !data)) {
      if (r) xmfree(r);
      OKU_LOG(10, M_RECO, 250, "Bad end: %s", rerrmsg(NLE_MEMORY));
      return 0;
    }
    int got = len;
    if (len > 0 && !reco_read_data(conn->sockfd, data, &got)) {
      xmfree(data);
      xmfree(r);
      return 0;
    }
    *r = read_pkt{};
    r->len = len;
    // Both words are packed again as the header had them: code 64 with parameter 3 gives
    // 0x00400003. The second word keeps the length field as received, even where len was set to 0
    // for a control code.
    r->w1 = code << 16 | param;
    r->w2 = num << 16 | lenfield;
    r->data = data;
    *tail = r;
    tail = &r->next;
    pkt_trace_hdr(PKT_RCV_RETRY, static_cast<int>(num), static_cast<int>(code), static_cast<int>(param), len);
    OKU_LOG(60, M_RECO, 260, "Rcv retry pkt %d with code %s, parameter %s, length %d", num, nr_code_str(code),
            nr_param_str(param), len);
    // Acknowledged only after the whole packet is linked into the stack. If the connection breaks
    // here, last_received reports this packet in the next attempt and the peer goes on behind it.
    if (!reco_write_hdr(conn->sockfd, NR_ACK, 0, 0)) return 0;
  }
}

// The status is 1 until a connection exists and 2 from then on; a time-out, a packet no longer
// kept or a repeated packet sets it back to 1 during the exchange.
int caller_reset(pconn *conn) {
  reco_status = 1;
  const int wait = conn->restart_timeout;
  // A hundredth of the wait, but at least one second: 600 gives 6, and 50 gives 1.
  const int pause = wait / 100 > 1 ? wait / 100 : 1;
  OKU_LOG(60, M_RECO, 270, "Setting up timeout to %d secondes (sleep_time=%d)", wait, pause);
  const std::time_t deadline = std::time(nullptr) + wait;
  int sock = -1;
  // Each try of the connect ends with the wait.
  const int saved_connect_timeout = special_connect_timeout;
  for (std::time_t now = std::time(nullptr); now < deadline; now = std::time(nullptr)) {
    // The loop condition keeps this at 1 or more, which matters because 0 would select the general
    // connect time-out instead.
    special_connect_timeout = static_cast<int>(deadline - now);
    sock = tcp_open(global_connhost, nullptr, conn->rnxtportnum);
    if (sock >= 0 || exitsig) break;
    // Stops at once when the pause would use up the remaining time, since no further try could
    // follow it.
    if (std::time(nullptr) + pause >= deadline) break;
    sleep(static_cast<unsigned>(pause));
  }
  special_connect_timeout = saved_connect_timeout;
  if (sock < 0) {
    OKU_LOG(10, M_RECO, 280, "Can't reopen connection to host '%s' on port %d", global_connhost, conn->rnxtportnum);
    return reco_status;
  }
  // Stored before the exchange starts, so that nlp_recover finds and closes this socket if the
  // exchange fails.
  conn->sockfd = sock;
  setconnbufs(sock);
  reco_status = 2;
  start_reco_alarm(conn);
  std::uint16_t peer_last = 0;
  int last = last_received(conn);
  if (!reco_write_hdr(sock, NR_REACCEPT, 0, 0)) {
    OKU_LOG(10, M_RECO, 290, "Can't write first recovery packet to host '%s'", global_connhost);
  } else if (expect_hdr(sock, NR_ACK, nullptr)) {
    log_last_received(conn, last);
    // This side resends first and receives afterwards, while server_reset does the reverse, so one
    // side reads while the other writes. Changing the order on one side alone would make both
    // send, or both wait, at the same time.
    if (reco_write_hdr(sock, NR_LASTPKTRCV, last, 0) && expect_hdr(sock, NR_LASTPKTRCV, &peer_last) &&
        write_not_sent(conn, peer_last) && read_not_received(conn)) {
      OKU_LOG(60, M_RECO, 300, "Recovery ok with host `%s', retry port is %d", global_connhost, conn->rnxtportnum);
      end_reco_alarm();
      return 0;
    }
  }
  end_reco_alarm();
  return reco_status;
}

int server_reset(pconn *conn) {
  reco_status = 1;
  const int wait = conn->restart_timeout;
  OKU_LOG(60, M_RECO, 310, "Setting up timeout to %d secondes", wait);
  const std::time_t deadline = std::time(nullptr) + wait;
  int sock = -1;
  // Only the peer of the broken connection may resume it: a connection from any
  // other host is closed and the wait goes on.
  for (std::time_t now = std::time(nullptr); now < deadline && sock < 0; now = std::time(nullptr)) {
    // Passes only the time still left, so connections refused below do not lengthen the wait. It
    // is at least 1 here; 0 would mean no limit to raccept.
    sock = raccept(conn->rnxtsockfd, static_cast<int>(deadline - now));
    if (sock < 0) break;
    if (!from_original_peer(sock, conn->rhost)) {
      OKU_LOG(10, M_RECO, 320, "Refusing a recovery connection that does not come from host '%s'", global_connhost);
      close(sock);
      sock = -1;
    }
  }
  if (sock < 0) {
    OKU_LOG(10, M_RECO, 330, "Can't accept connection from host '%s' on port %d", global_connhost,
            conn->rnxtportnum);
    return reco_status;
  }
  conn->sockfd = sock;
  setconnbufs(sock);
  reco_status = 2;
  start_reco_alarm(conn);
  std::uint16_t code = 0, param = 0, peer_last = 0;
  if (!reco_read_hdr(sock, &code, &param, nullptr)) {
    OKU_LOG(10, M_RECO, 340, "Can't read first recovery packet comming from host '%s'", global_connhost);
  } else if (code == NR_REQ_CLOSE) {
    // The close request is left in the read stack for the reader, and the new socket stays open in
    // the connection.
    add_nrclose_pkt(conn);
    end_reco_alarm();
    OKU_LOG(60, M_RECO, 350, "Host '%s' request to close the connection", global_connhost);
    return 3;
  } else if (code != NR_REACCEPT) {
    OKU_LOG(10, M_RECO, 360, "Received code %s while waiting for %s", nr_code_str(code), nr_code_str(NR_REACCEPT));
  } else if (reco_write_hdr(sock, NR_ACK, 0, 0) && expect_hdr(sock, NR_LASTPKTRCV, &peer_last)) {
    // Worked out before read_not_received changes the read stack, because the peer starts
    // resending right after the number it is told.
    int last = last_received(conn);
    log_last_received(conn, last);
    // Receives first, as the opening side is sending now; peer_last, read earlier, still tells
    // where our own resending has to begin.
    if (reco_write_hdr(sock, NR_LASTPKTRCV, last, 0) && read_not_received(conn) && write_not_sent(conn, peer_last)) {
      end_reco_alarm();
      return 0;
    }
  }
  end_reco_alarm();
  return reco_status;
}

int nlp_recover(pconn *conn) {
  // A sound record without the recovery option returns before the alarm or a socket is touched. A
  // null pointer or a wrong magic passes this test and is reported further down.
  if (conn && conn->magic == PCONN_MAGIC && !(conn->options & NLP_OPT_RECOVERY)) return 0;
  // Must live until the function returns: the attempts leave SIGALRM ignored and the alarm off,
  // and its destructor restores both on each return below.
  saved_alarm keep;
  OKU_LOG(60, M_RECO, 370, "Entering (rnxtportnum=%d, rnxtsockfd=%d)", conn ? conn->rnxtportnum : 0,
          conn ? conn->rnxtsockfd : -1);
  std::snprintf(global_connhost, sizeof global_connhost, "%s", "<Unknown>");
  const int pid = static_cast<int>(getpid());
  const bool valid = pconn_valid(conn);
  // More than a name for the messages: caller_reset connects to the host held in this buffer.
  if (valid) std::snprintf(global_connhost, sizeof global_connhost, "%s", conn->rhost ? conn->rhost : "");
  int result = 1;
  if (!valid) {
    OKU_LOG(10, M_RECO, 380, "Got an invalid pconn.");
  } else if (conn->rnxtportnum == 0) {
    OKU_LOG(10, M_RECO, 400, "Restarting connection with `%s' and next port num undefined", global_connhost);
    conn->flags |= PCONN_NOCLOSE;
  } else {
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
      pkt_trace_printf("**** Connection error on sockfd (%d) with %s ****", conn->sockfd, global_connhost);
      reco_jrnl('W', "**** Connection error with %s (pid=%d) ****", global_connhost, pid);
      OKU_LOG(60, M_RECO, 410, "**** Connection error on sockfd (%d) with %s ****", conn->sockfd, global_connhost);
      // Each attempt starts without a socket. Setting -1 keeps the same descriptor from being
      // closed a second time when the attempt gets no new one.
      if (conn->sockfd >= 0) close(conn->sockfd);
      conn->sockfd = -1;
      // What was read ahead and not consumed is asked for again: the peer resends
      // every packet after the last one consumed.
      nlp_readahead_drop(conn);
      result = conn->calling ? caller_reset(conn) : server_reset(conn);
      if (result == 3) {
        // With port 0, a later call finds no recovery port and gives up without an attempt.
        conn->rnxtportnum = 0;
        OKU_LOG(60, M_RECO, 420, "Got request to close the connection");
        return -2;
      }
      if (result == 0) {
        pkt_trace_printf("**** Connection with %s recovered ****\n", global_connhost);
        OKU_LOG(10, M_RECO, 430, "**** Connection with %s recovered ****", global_connhost);
        reco_jrnl('I', "**** Connection with %s recovered (pid=%d) ****", global_connhost, pid);
        return -1;
      }
      if (result != 2) {
        OKU_LOG(10, M_RECO, 440, "Can't reset connection with host `%s'", global_connhost);
        break;
      }
      OKU_LOG(60, M_RECO, 450, "Connection with %s broken during recovery, retrying...", global_connhost);
    }
  }
  // A record that had a socket on entry: whatever the attempts left open is closed
  // now, the recovery socket included, and nothing kept for the peer survives.
  if (valid) {
    close_nlp_socket(conn);
    free_pconn_buf(conn);
  }
  pkt_trace_printf("**** Can't recover connection with %s ****\n", global_connhost);
  OKU_LOG(10, M_RECO, 460, "**** Can't recover connection with %s ****", global_connhost);
  reco_jrnl('E', "**** Can't recover connection with %s (pid=%d) ****", global_connhost, pid);
  NLP_BAD_END(M_RECO, 470, "Can't recover connection");
  return 0;
}

// ---- Recovery port ----

void mk_next_portnum(pconn *conn) {
  OKU_LOG(60, M_RECO, 480, "Entering");
  // A connection has one recovery socket at a time. Its fields are reset first and filled in only
  // after listen succeeds, so each failing return leaves port 0 and socket -1.
  if (conn->rnxtsockfd >= 0) close(conn->rnxtsockfd);
  conn->rnxtsockfd = -1;
  conn->rnxtportnum = 0;
  int port = nlp_intpref("NLP_FIRST_RECOVER_PORT");
  // The variable carries the preferred port in and the port really bound out, which is the one
  // recorded below.
  int sock = mylistenport(&port);
  if (sock < 0) {
    NLP_BAD_END(M_RECO, 490, "Error openning socket");
    return;
  }
  const char *reuse = nlppref("SO_REUSEADDR");
  // Unset means 1, and a negative value leaves the option untouched. Text that is not a number
  // becomes 0 and switches the option off.
  int on = reuse ? std::atoi(reuse) : 1;
  OKU_LOG(60, M_RECO, 500, "Got value `%s' for preference `SO_REUSEADDR'", reuse ? reuse : "1");
  if (on < 0) {
    OKU_LOG(60, M_RECO, 510, "Not setting REUSEADDR, preference value < 0");
  } else if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0) {
    OKU_LOG(60, M_RECO, 520, "setsockopt (SO_REUSEADDR) succeeds");
  } else {
    OKU_LOG(10, M_RECO, 530, "Warning : setsockopt (SO_REUSEADDR) failed");
  }
  if (listen(sock, 1) != 0) {
    close(sock);
    NLP_BAD_END(M_RECO, 540, "Error openning socket");
    return;
  }
  conn->rnxtportnum = static_cast<std::uint16_t>(port);
  conn->rnxtsockfd = sock;
  OKU_LOG(60, M_RECO, 550, "Normal end (rnxtportnum=%d, rnxtsockfd=%d)", conn->rnxtportnum, conn->rnxtsockfd);
}

// ---- Buffer pool ----

void *rxmalloc(unsigned size) {
  OKU_LOG(60, M_RECO, 560, "Entering (sizewanted=%u)", size);
  rx_node *n = rx_pool;
  while (n && !n->free) n = n->next;
  if (n) {
    // The first free node is taken, whatever its size. With a free block of 100 bytes, a request
    // for 50 gets that block as it is, while one for 300 releases it and allocates anew, raising
    // both counters by one.
    if (static_cast<unsigned>(n->size) < size || !n->block) {
      if (n->block) {
        xmfree(n->block);
        ++free_count;
      }
      n->block = nullptr;
      n->size = 0;
    }
  } else {
    n = static_cast<rx_node *>(oku_malloc(sizeof(rx_node)));
    if (!n) {
      NLP_BAD_END(M_RECO, 570, rerrmsg(NLE_MEMORY));
      return nullptr;
    }
    *n = rx_node{0, nullptr, -1, rx_pool};
    rx_pool = n;
  }
  if (!n->block) {
    // A request for 0 bytes still allocates one, so that null can only mean failure.
    n->block = oku_malloc(size ? size : 1);
    if (!n->block) {
      // The node stays in the pool, marked free and without a block, so a later request can fill
      // it.
      n->size = 0;
      NLP_BAD_END(M_RECO, 580, rerrmsg(NLE_MEMORY));
      return nullptr;
    }
    n->size = static_cast<int>(size);
    ++alloc_count;
  }
  n->free = 0;
  OKU_LOG(60, M_RECO, 590, "Normal end: alloc_count=%d, free_count=%d, pc=%lx", alloc_count, free_count,
          addr_of(n->block));
  return n->block;
}

int rxmfree(void *block) {
  rx_node *n = rx_pool;
  while (n && n->block != block) n = n->next;
  // The test for null is needed because a node whose allocation failed has a null block, and the
  // search would match it.
  if (!n || !block) {
    OKU_LOG(10, M_RECO, 600, "Warning ! Block `%lx' not allocated by rxmalloc()", addr_of(block));
    return 0;
  }
  if (n->free) {
    OKU_LOG(60, M_RECO, 610, "Warning ! Block `%lx' disallocated twice", addr_of(block));
    return 0;
  }
  // The memory is kept for the next rxmalloc, so free_count does not change here.
  n->free = -1;
  OKU_LOG(60, M_RECO, 620, "Disallocation successful: alloc_count=%d, free_count=%d", alloc_count, free_count);
  return -1;
}

// Blocks still in use are freed too, so no pointer obtained from rxmalloc may be used after this
// call.
void rxmfree_all() {
  while (rx_node *n = rx_pool) {
    rx_pool = n->next;
    OKU_LOG(40, M_RECO, 630, "Freeing node");
    if (n->block) xmfree(n->block);
    xmfree(n);
  }
  OKU_LOG(40, M_RECO, 640, "Exiting: alloc_count: %d, free_count: %d", alloc_count, free_count);
  alloc_count = 0;
  free_count = 0;
}
