/*
 * Makes, fills and ends connection records. alloc_pconn creates a record and reloads process-wide
 * settings; nlp_init_server fills one from command-line options and connline from an open socket,
 * with set_remote_pconn naming the peer. To end one, closeconn runs ll_closeconn, which either
 * sends a close packet on the current socket or leaves it to new_closeconn to reconnect and ask
 * for the close, and frees the record only when that succeeds. check_nr_close instead reads
 * through the packets still waiting, in search of the peer's close.
 */
#include "nlp/connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "nlp/badend.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/pkttrace.h"
#include "nlp/ports.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/prefs.h"
#include "runtime/strutil.h"

// Written by sigpipe_handler, so it needs a type that a signal handler may store to.
volatile std::sig_atomic_t brokpipe = 0;
volatile std::sig_atomic_t exitsig = 0;
// Shared by all connections and set anew by each alloc_pconn, which discards an increase made
// earlier by nlp_fit_retry_size.
int nlp_retry_size = 0;
int support_multihomed = -1;
int bypasstest = 0;
// Copied into each record when it is made; a later change reaches only records made after it.
int nlp_read_bound = 0;

namespace {

// True when the last record made found no NLP_RETRY_SIZE: the bound is then raised to
// what a connection can have in flight once its socket's buffers are known.
bool retry_size_by_default = false;

// Log module numbers.
constexpr int M_ALLOC = 2007;  // making and freeing records
constexpr int M_SERV = 2016;   // nlp_init_server
constexpr int M_CLOSE = 2006;  // closing

constexpr int MIN_RETRY_SIZE = 65536;
constexpr int CLOSE_DRAIN_CHUNK = 1024;

// SIGPIPE: note it for the writer and stay installed.
void sigpipe_handler(int) {
  // Having a handler keeps a write to a closed peer from ending the process, which is the default
  // action of SIGPIPE.
  brokpipe = -1;
  pfn_signal(SIGPIPE, sigpipe_handler);
}

// SIGALRM while waiting for the peer to end a connection: only interrupts the read.
void close_alarm_handler(int) { pfn_signal(SIGALRM, close_alarm_handler); }

// Replaces an owned text with a copy of value; false when memory is exhausted.
bool set_text(char **field, const char *value) {
  // The copy is made before the old text is freed, so a failure keeps the old value and value may
  // even be the field's own text.
  char *copy = merge_str(value, nullptr);
  if (!copy) return false;
  if (*field) xmfree(*field);
  *field = copy;
  return true;
}

// Strict decimal socket number; -1 when the text is none.
int parse_fd(const char *s) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  long v = std::strtol(s, &end, 10);
  // "7" gives 7, while "", "7x" and "-1" give -1. The upper limit keeps the cast to int from
  // losing bits.
  if (end == s || *end != '\0' || errno != 0 || v < 0 || v > 0x7fffffff) return -1;
  return static_cast<int>(v);
}

// Saves the pending alarm and the SIGALRM action and puts them back when it ends.
class saved_alarm {
 public:
  saved_alarm() : secs_(pfn_alarm(0)), action_(pfn_signal(SIGALRM, SIG_IGN)) {}
  ~saved_alarm() {
    // The alarm set in between is cancelled first, so it cannot fire into the restored action. The
    // old alarm restarts with the seconds it had left at construction: with 30 left and 10 spent
    // closing, it still gets 30.
    pfn_alarm(0);
    pfn_signal(SIGALRM, action_ == SIG_ERR ? SIG_DFL : action_);
    if (secs_) pfn_alarm(secs_);
  }
  saved_alarm(const saved_alarm &) = delete;
  saved_alarm &operator=(const saved_alarm &) = delete;

 private:
  // Members are initialized in the order they are declared, so secs_ must stay before action_: the
  // alarm is stopped first and only then is its action changed.
  unsigned secs_;
  oku_sighandler action_;
};

}  // namespace

pconn *alloc_pconn() {
  auto *c = static_cast<pconn *>(oku_malloc(sizeof(pconn)));
  if (!c) {
    NLP_BAD_END(M_ALLOC, 10, "Memory error");
    return nullptr;
  }
  *c = pconn{};
  // Descriptor 0 is valid, so "no socket" has to be -1 rather than the zero left by the reset
  // above.
  c->sockfd = -1;
  c->rnxtsockfd = -1;
  c->rafd = -1;
  // ll_closeconn and closeconn act only on records that carry this mark; free_pconn clears it.
  c->magic = PCONN_MAGIC;
  c->need_rcv_more = 0;
  c->ctime = std::time(nullptr);
  c->recover_timeout = nlp_intpref("RECOVER_TIMEOUT");
  c->restart_timeout = nlp_intpref("RESTART_TIMEOUT");
  c->read_bound = nlp_read_bound;
  pfn_signal(SIGPIPE, sigpipe_handler);

  retry_size_by_default = nlppref("NLP_RETRY_SIZE") == nullptr;
  if (const char *v = nlppref("NLP_RETRY_SIZE")) {
    nlp_retry_size = std::atoi(v);
  } else {
    long three = 3L * nlp_intpref("NLP_SNDBUFSIZE");
    // Three send buffers, held between 65536 and the largest int: a buffer of 16384 gives 49152
    // and is raised to 65536, one of 50000 gives 150000 and is kept.
    nlp_retry_size = three < MIN_RETRY_SIZE ? MIN_RETRY_SIZE : three > 0x7fffffff ? 0x7fffffff : static_cast<int>(three);
  }
  support_multihomed = nlp_intpref("NLP_SUPPORT_MULTIHOMED") == 0 ? 0 : -1;
  bypasstest = nlp_intpref("NLP_ALLOW_INTERNAL_STACK");
  OKU_LOG(60, M_ALLOC, 20, "Using nlp_retry_size=%d", nlp_retry_size);
  return c;
}

long nlp_inflight_bytes(int sndbuf) {
  // The first operand is widened to long so that a large send buffer is not added up in int.
  return static_cast<long>(sndbuf) + 2L * NLP_SOCKBUF_DEFAULT + NLP_READAHEAD_SIZE + NLP_HDR_LEN + NLP_MAX_PAYLOAD;
}

void nlp_fit_retry_size(int sockfd) {
  if (!retry_size_by_default) return;
  int sndbuf = 0;
  socklen_t l = sizeof sndbuf;
  if (getsockopt(sockfd, SOL_SOCKET, SO_SNDBUF, &sndbuf, &l) != 0 || sndbuf <= 0) return;
  const long in_flight = nlp_inflight_bytes(sndbuf);
  // The bound is only ever raised here: with 65536 set, 200000 bytes in flight make it 200000,
  // while 50000 leave it alone. A failed getsockopt leaves it alone too.
  if (in_flight <= nlp_retry_size) return;
  nlp_retry_size = in_flight > 0x7fffffff ? 0x7fffffff : static_cast<int>(in_flight);
  OKU_LOG(60, M_ALLOC, 20, "Using nlp_retry_size=%d", nlp_retry_size);
}

// Releases what the record has buffered but keeps the record itself. Pointers and counts are reset
// along with the memory, so free_pconn can run this again on a record already emptied.
void free_pconn_buf(pconn *c) {
  if (!c) return;
  if (c->argbuf) xmfree(c->argbuf);
  c->argbuf = nullptr;
  c->arglen = c->argunread = 0;
  reco_free_retry(c->retry_head);
  c->retry_head = c->retry_tail = nullptr;
  c->retry_bytes = 0;
  reco_free_read(c->read_stack);
  c->read_stack = nullptr;
  // Packets still queued for a delayed write can no longer be sent.
  nlp_drop_writes(c);
}

void free_pconn(pconn *c) {
  if (!c) return;
  free_pconn_buf(c);
  nlp_readahead_free(c);
  // The three texts are owned by the record, being copies made by set_text.
  for (char **t : {&c->rhost, &c->service, &c->ruser}) {
    if (*t) xmfree(*t);
    *t = nullptr;
  }
  c->magic = 0;
  xmfree(c);
}

pconn *nlp_init_server(int argc, char **argv) {
  OKU_LOG(60, M_SERV, 10, "Entering");
  pconn *c = alloc_pconn();
  if (!c) {
    NLP_BAD_END(M_SERV, 20, "Memory error");
    return nullptr;
  }
  // With this flag ll_closeconn sends no close packet and does not reconnect; it just closes the
  // socket.
  c->flags |= PCONN_NOCLOSE;
  c->sockfd = -1;
  // For example, "-S 5 -h hosta -u bob -R" sets sockfd to 5, rhost to "hosta", ruser to "bob" and
  // marks the port as reserved. A repeated option replaces the earlier value.
  for (int i = 1; i < argc && argv[i]; ++i) {
    const char *w = argv[i];
    if (w[0] != '-') {
      OKU_LOG(20, M_SERV, 30, "Received a value without '-' (%s), argc = %d", w, argc - i);
      continue;
    }
    char opt = w[1];
    bool has_value = i + 1 < argc && argv[i + 1];
    switch (opt) {
      case 'R':
        OKU_LOG(20, M_SERV, 40, "Remote host use reserved port");
        c->resvport = -1;
        break;
      case 'S':
        if (has_value) {
          const char *v = argv[++i];
          c->sockfd = parse_fd(v);
          // A bad number does not stop the parsing: the record is still returned, with sockfd -1,
          // which the caller can test.
          if (c->sockfd < 0) OKU_LOG(10, M_SERV, 50, "Bad socket number `%s'", v);
          OKU_LOG(50, M_SERV, 60, "sockfd=%d", c->sockfd);
        }
        break;
      case 'h':
      case 's':
      case 'u': {
        const char *what = opt == 'h' ? "host" : opt == 's' ? "service" : "user";
        char **field = opt == 'h' ? &c->rhost : opt == 's' ? &c->service : &c->ruser;
        if (!has_value) {
          OKU_LOG(10, M_SERV, 70, "Arg missing after '%c' for '%s' spec", opt, what);
          break;
        }
        // The next argument is taken as the value even when it begins with '-', and the index
        // moves past it.
        const char *v = argv[++i];
        if (!set_text(field, v)) {
          free_pconn(c);
          NLP_BAD_END(M_SERV, 80, "Memory error");
          return nullptr;
        }
        OKU_LOG(30, M_SERV, 90, "Name of %s supplied : value is %s", what, v);
        break;
      }
      // An unknown option is passed over silently; a value after it is then logged as one without
      // '-'.
      default:
        break;
    }
  }
  OKU_LOG(60, M_SERV, 100, "Normal end");
  return c;
}

pconn *connline(int sockfd) {
  pconn *c = alloc_pconn();
  if (!c) {
    NLP_BAD_END(M_ALLOC, 30, "Memory error");
    return nullptr;
  }
  exitsig = 0;
  c->sockfd = sockfd;
  set_remote_pconn(c);
  return c;
}

int set_remote_pconn(pconn *c) {
  int ok = -1;
  // A name already present, such as one given by "-h", is kept together with its resvport flag,
  // and no lookup is made.
  if (!c->rhost) {
    char name[256] = "";
    int resv = 0;
    const char *use = "unknown";
    int found = getpeerhost(name, c->sockfd, &resv);
    // The flag comes from the peer's source port alone: a peer whose name cannot
    // be found still connected from where it connected.
    c->resvport = resv ? -1 : 0;
    if (found) {
      use = name;
      OKU_LOG(60, M_ALLOC, 40, "Successful return from getpeerhost, remotehost = %s", name);
    } else {
      OKU_LOG(10, M_ALLOC, 50, "Can't getpeerhost, setting to unknown");
    }
    // Only exhausted memory makes the answer 0; a peer that cannot be named counts as success
    // under "unknown".
    if (!set_text(&c->rhost, use)) ok = 0;
  }
  setconnbufs(c->sockfd);
  return ok;
}

int closeconn(pconn *c) {
  int r = ll_closeconn(c);
  // The mark is tested again because ll_closeconn also answers -1 for records it does not
  // recognize. When it answers 0, the record stays allocated and remains the caller's.
  if (r && c && c->magic == PCONN_MAGIC) free_pconn(c);
  return r;
}

int ll_closeconn(pconn *c) {
  // A record with no open socket, or one in replay, counts as closed already, so closeconn goes on
  // to free it.
  if (!c || c->replay || c->magic != PCONN_MAGIC || c->sockfd < 0) return -1;
  OKU_LOG(60, M_CLOSE, 10, "Entering");
  // Packets still queued for a delayed write go before the close, and the close
  // itself is not queued behind them: the socket is gone right after. A peer that
  // has closed takes nothing more.
  if ((c->flags & PCONN_DELAYED) && !(c->flags & PCONN_NOCLOSE)) {
    c->flags &= ~PCONN_DELAYED;
    if (c->wqueue) nlp_flush_writes(c);  // a failure is logged by the writer
    if (c->sockfd < 0) return -1;          // and a failed write closed the connection
  }
  // Closing by reconnecting is kept for the calling side, and only when the close packet is not
  // suppressed.
  if ((c->flags & PCONN_NOCLOSE) || c->calling == 0) c->options &= ~NLP_OPT_NEWCLOSE;
  if (c->options & NLP_OPT_NEWCLOSE) {
    if (c->rnxtportnum == 0) {
      OKU_LOG(10, M_CLOSE, 20, "Closing connection (New style) and next port num undefined");
      NLP_BAD_END(M_CLOSE, 30, "No recovery port");
      return 0;
    }
    return new_closeconn(c);
  }
  if (!(c->flags & PCONN_NOCLOSE)) {
    // The close packet is not numbered.
    c->options &= ~NLP_OPT_RECOVERY;
    c->nxtpktnum = 0;
    // A failed close packet is only logged, since the socket is closed next either way.
    if (rwrhdr(c, NR_CLOSE, 0, 0) != -1) OKU_LOG(40, M_CLOSE, 40, "Warning - error closing connection");
    c->flags &= ~PCONN_NOCLOSE;
  }
  close_nlp_socket(c);
  OKU_LOG(60, M_CLOSE, 50, "Normal end");
  return -1;
}

void close_nlp_socket(pconn *c) {
  if (c->sockfd >= 0) {
    OKU_LOG(60, M_CLOSE, 60, "socket %d closed", c->sockfd);
    close(c->sockfd);
    c->sockfd = -1;
  }
  // Bytes read ahead belong to the socket just closed and must not be taken for data of a later
  // one.
  nlp_readahead_drop(c);
  if (c->rnxtsockfd >= 0) {
    OKU_LOG(60, M_CLOSE, 70, "socket %d closed", c->rnxtsockfd);
    close(c->rnxtsockfd);
    c->rnxtsockfd = -1;
  }
  c->rnxtportnum = 0;
  c->options &= ~NLP_OPT_RECOVERY;
}

int new_closeconn(pconn *c) {
  OKU_LOG(60, M_CLOSE, 80, "Entering");
  // Declared before the first return so that every way out restores the caller's alarm; until then
  // a pending alarm cannot cut the sleeps below short.
  saved_alarm keep;
  // The port is copied before the field is cleared, as the reconnect below still needs it.
  int port = c->rnxtportnum;
  c->rnxtportnum = 0;
  if (c->sockfd >= 0) {
    OKU_LOG(60, M_CLOSE, 90, "socket %d closed", c->sockfd);
    close(c->sockfd);
    c->sockfd = -1;
  }
  nlp_readahead_drop(c);
  int wait = nlp_intpref("RESTART_TIMEOUT");
  // The pause is a hundredth of the wait but at least one second: 300 gives 3, 50 gives 1.
  int pause = wait / 100 > 1 ? wait / 100 : 1;
  OKU_LOG(60, M_CLOSE, 100, "Setting up timeout to %d secondes (sleep_time=%d)", wait, pause);
  int sock = -1;
  std::time_t deadline = std::time(nullptr) + wait;
  // A wait of zero or less allows no attempt at all, and the close fails at once.
  while (std::time(nullptr) < deadline) {
    sock = tcp_open(c->rhost, nullptr, port);
    if (sock >= 0) break;
    sleep(static_cast<unsigned>(pause));
  }
  if (sock < 0) {
    OKU_LOG(10, M_CLOSE, 110, "Can't reopen connection to host '%s' on port %d", c->rhost ? c->rhost : "", port);
    NLP_BAD_END(M_CLOSE, 120, rerrmsg(NLE_OPENFAIL));
    // The old socket is gone by now and sockfd is -1, so a later closeconn treats the record as
    // closed and frees it.
    return 0;
  }
  if (!reco_send_hdr(sock, NR_REQ_CLOSE, 0, 0)) {
    OKU_LOG(10, M_CLOSE, 130, "Can't write NR_REQ_CLOSE");
    // The new socket is not in the record yet, so it has to be closed here.
    close(sock);
    NLP_BAD_END(M_CLOSE, 140, rerrmsg(NLE_SOCKET));
    return 0;
  }
  c->sockfd = sock;
  // The peer answers by closing its end: read until it does, or until the wait ends.
  pfn_signal(SIGALRM, close_alarm_handler);
  // One alarm covers the whole loop and is not renewed for each read. It must not be 0, which
  // would cancel it.
  pfn_alarm(static_cast<unsigned>(wait > 0 ? wait : 1));
  char chunk[CLOSE_DRAIN_CHUNK];
  for (;;) {
    ssize_t n = read(sock, chunk, sizeof chunk);
    // End of stream, an error and an interrupted read all end the wait, and the close still counts
    // as done.
    if (n <= 0) break;
    OKU_LOG(10, M_CLOSE, 150, "Warning read %d bytes on the socket", static_cast<int>(n));
  }
  close_nlp_socket(c);
  OKU_LOG(60, M_CLOSE, 160, "Normal end");
  return -1;
}

// Folds every outcome of the reader other than NLP_RD_DONE into 0, so callers here cannot tell an
// end of stream from an error.
int check_read_data(pconn *c, void *buf, int *len) { return nlp_conn_read(c, buf, len) == NLP_RD_DONE ? -1 : 0; }

// Consumes the packets it passes, so their contents are lost to later readers. Answers -1 on
// meeting NR_CLOSE, and 0 when reading fails, a block is too large or memory runs out.
int check_nr_close(pconn *c) {
  OKU_LOG(60, M_CLOSE, 200, "Entering");
  for (;;) {
    unsigned char h[NLP_HDR_LEN] = {};
    int n = NLP_HDR_LEN;
    if (!check_read_data(c, h, &n)) break;
    const nlp_hdr_words w = get_hdr_words(h);
    unsigned code = w.code;
    unsigned param = w.param;
    int num = static_cast<int>(w.pktnum);
    // Codes below NR_FIRST_DATA_CODE carry no payload, so their length field is not used as a
    // length.
    int len = code < NR_FIRST_DATA_CODE ? 0 : static_cast<int>(w.lenfield);
    pkt_trace_hdr(PKT_UNREAD, num, static_cast<int>(code), static_cast<int>(param), len);
    OKU_LOG(60, M_CLOSE, 210, "Got unread pkt %d with code %s, parameter %s, length %d", num, nr_code_str(code),
            nr_param_str(param), len);
    if (code == NR_CLOSE) {
      OKU_LOG(60, M_CLOSE, 220, "return(OUI): Got NR_CLOSE");
      return -1;
    }
    // The length is checked before it sizes an allocation; a maxtcpwrite of zero or less means no
    // limit.
    if (maxtcpwrite > 0 && len > maxtcpwrite) {
      OKU_LOG(10, M_CLOSE, 230, "Illegal size of block received : %d (maximum %d)", len, maxtcpwrite);
      break;
    }
    if (len == 0) continue;
    // The payload is read only to be thrown away, so that the next turn starts at a packet header.
    void *scratch = oku_malloc(static_cast<unsigned>(len));
    if (!scratch) break;
    int got = len;
    int ok = check_read_data(c, scratch, &got);
    xmfree(scratch);
    if (!ok) break;
  }
  OKU_LOG(60, M_CLOSE, 240, "return(NON)");
  return 0;
}
