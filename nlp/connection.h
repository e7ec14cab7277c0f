// The transport connection record `pconn`: one TCP socket with its peer's identity,
// the options agreed for it, its packet counters and reading state, and the stacks a
// recovery needs; how records are made (by a client, for an accepted socket, for a
// service started by the daemon) and closed; the broken-pipe flag and the transport
// settings read each time a record is made.
#pragma once
#include <csignal>
#include <cstdint>
#include <ctime>

struct nlp_pkt;
struct read_pkt;

constexpr std::uint32_t PCONN_MAGIC = 0xAC5E;

// Option mask bits.
constexpr std::uint32_t NLP_OPT_RECOVERY = 2;  // packet numbering with recovery
constexpr std::uint32_t NLP_OPT_NEWCLOSE = 8;  // close through the peer's recovery port
// Flag bits.
constexpr std::uint32_t PCONN_NOCLOSE = 1;     // send no NR_CLOSE when closing
constexpr std::uint32_t PCONN_DELAYED = 2;     // delayed writes (write queue)

struct pconn {
  std::uint32_t magic;          // PCONN_MAGIC while alive, 0 once freed
  char *rhost;                  // peer host (owned)
  char *service;                // service name (owned)
  std::int32_t servversion;     // server side's version, set by the handshake
  char *ruser;                  // remote user of a started service (owned)
  int sockfd;                   // -1 none
  std::time_t ctime;            // when the record was made
  int resvport;                 // -1 the peer used a reserved port, else 0
  std::uint32_t options;        // NLP_OPT_*
  std::uint16_t nxtpktnum;      // number of the next packet sent while numbering
  int calling;                  // -1 the side that opened, 0 the side that accepted
  int rnxtsockfd;               // recovery listening socket (accepting side), -1 none
  std::uint16_t rnxtportnum;    // recovery port (own on the accepting side, the peer's otherwise)
  int restart_timeout;          // seconds a recovery waits for the new TCP connection
  int recover_timeout;          // seconds allowed for one recovery exchange
  std::uint16_t lastpktnum;     // packet number of the last header read
  std::int32_t in_len;          // payload length of the last header read
  std::int32_t bytes_read;      // payload bytes of the current packet already read
  int need_rcv_more;            // -1 while the current payload is not fully read
  nlp_pkt *retry_head;          // oldest packet kept for resending
  nlp_pkt *retry_tail;          // newest
  std::int32_t retry_bytes;     // bytes held by the retry stack
  read_pkt *read_stack;         // packets received again during a recovery, unread
  char *argbuf;                 // payload of the last string packet read (owned)
  std::int32_t arglen;          // its size
  std::int32_t argunread;       // bytes of it not yet extracted
  nlp_pkt *wqueue;              // packets waiting for a delayed write
  std::int32_t wbytes;          // bytes in the write queue
  std::int32_t wcapacity;       // limit of the write queue
  std::uint32_t flags;          // PCONN_NOCLOSE, PCONN_DELAYED
  int replay;                   // non-zero: transaction replay, no transport call touches the socket
  nlp_pkt *wqueue_tail;         // last packet of the write queue
  std::uint16_t argcode;        // request code of the kept string packet (trace masking)
  int argindex;                 // strings extracted so far from it (trace masking)
  int read_bound;               // seconds one packet (or a held span) may take to arrive; 0: no limit
  std::int64_t read_deadline;   // steady-clock milliseconds by which the read in hand must end; 0: none
  int deadline_held;            // non-zero: read_deadline spans several packets (nlp_hold_deadline)
  unsigned char *rabuf;         // bytes the socket held beyond what the readers took (owned), null until read
  std::int32_t rapos;           // first of them not yet served
  std::int32_t raend;           // end of them
  int rafd;                     // the socket they came from
};

// Set to -1 by the SIGPIPE action that alloc_pconn installs; the writers clear it
// before each write and test it after a failed one.
extern volatile std::sig_atomic_t brokpipe;
// Set by a program's signal handler when the process is to end: a failing read,
// write or accept then gives up instead of retrying. connline clears it.
extern volatile std::sig_atomic_t exitsig;

// Transport settings read again each time a record is made (the last record made
// decides): bytes of sent packets kept for recovery (NLP_RETRY_SIZE, else three times
// NLP_SNDBUFSIZE, at least 65536, raised to what can be in flight once a socket's
// buffers are set: nlp_fit_retry_size), multi-homed support (NLP_SUPPORT_MULTIHOMED; off
// only when it reads as 0), and NLP_ALLOW_INTERNAL_STACK (bit 1: no access rules).
extern int nlp_retry_size;
// Bytes of one connection's packets that a cut can find written and not yet taken by
// the peer: what this side's send buffer holds (sndbuf, as the system reports it), a
// receive buffer of the peer's default size as the system doubles it, the peer's
// read-ahead, and one largest packet that the peer had begun to read.
long nlp_inflight_bytes(int sndbuf);
// Without NLP_RETRY_SIZE, raises nlp_retry_size to nlp_inflight_bytes of the socket's
// actual send buffer (logged "Using nlp_retry_size=%d" when it grows); the default of
// the record stays the floor. An explicit NLP_RETRY_SIZE is left as given.
void nlp_fit_retry_size(int sockfd);
extern int support_multihomed;
extern int bypasstest;
// Seconds that each record made from now on gives a peer to deliver one packet (its
// read_bound); 0, the default, waits without limit. A process that must not be held by
// a slow peer (the daemon's main loop) sets it once.
extern int nlp_read_bound;

// True when the record is usable for I/O: non-null, alive, with a socket.
inline bool pconn_valid(const pconn *c) { return c && c->magic == PCONN_MAGIC && c->sockfd >= 0; }

// A new zeroed record (sockets -1, time-outs from RECOVER_TIMEOUT/RESTART_TIMEOUT),
// with the SIGPIPE action installed and the settings above read; null when memory is
// exhausted ("Bad end").
pconn *alloc_pconn();
// Frees the argument buffer, the retry stack, the read stack and the write queue, and
// zeroes their counts.
void free_pconn_buf(pconn *conn);
// Frees the buffers, texts and the record (its magic cleared first); sockets are not
// closed. Null is ignored.
void free_pconn(pconn *conn);
// The record of a service started by the daemon, from the arguments the daemon
// appends ("-S" socket, "-h" host, "-u" user, "-s" service, "-R" reserved port);
// flag PCONN_NOCLOSE is set until the handshake. Null when memory is exhausted.
pconn *nlp_init_server(int argc, char **argv);
// A record around an accepted socket, with the peer's name and the socket buffer
// sizes; exitsig is cleared. Null when memory is exhausted (the socket stays the
// caller's).
pconn *connline(int sockfd);
// Names the peer from the socket when the record has no remote host ("unknown" when
// that fails), setting the reserved-port flag from the peer's source port whether
// or not its name is found, and sets the socket buffer sizes. -1, or 0 when memory
// is exhausted.
int set_remote_pconn(pconn *conn);
// Closes (ll_closeconn) and frees the record. -1 done; 0 the close failed and the
// record is left alive.
int closeconn(pconn *conn);
// Closes without freeing: NR_CLOSE is sent unless PCONN_NOCLOSE is set, or the close
// goes through the peer's recovery port (option NLP_OPT_NEWCLOSE on the opening
// side); both sockets are closed. -1 done (also for a record with nothing to close),
// 0 failure.
int ll_closeconn(pconn *conn);
// Close through the peer's recovery port (NR_REQ_CLOSE), waiting for the peer to end
// the connection. -1 done, 0 failure.
int new_closeconn(pconn *conn);
// Closes the socket and the recovery socket, forgets the recovery port and clears
// option NLP_OPT_RECOVERY.
void close_nlp_socket(pconn *conn);
// -1 when the peer's unread data holds an NR_CLOSE, 0 otherwise (the data read is
// discarded).
int check_nr_close(pconn *conn);
// Reads exactly *len bytes of the connection (those read ahead first, then the
// socket). -1 done, 0 failure (*len becomes the
// count read).
int check_read_data(pconn *conn, void *buf, int *len);
