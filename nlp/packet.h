// Packets over one transport connection: the 8-byte header (four big-endian 16-bit
// words: code, parameter, packet number, payload length), the string packet, the
// writers (header only, strings, a caller's payload, a caller's buffer with room for
// the header), the delayed-write queue, the readers and the low-level read loop that
// serves the read stack of a recovered connection before the socket.
#pragma once
#include <cstdint>

struct pconn;

constexpr int NLP_HDR_LEN = 8;            // bytes of a header on the wire
constexpr int NLP_MAX_PAYLOAD = 65535;    // what the 16-bit length field can hold
constexpr int NLP_STRPKT_PAD = 10;        // zero bytes that end a string packet
constexpr int NLP_WOULDBLOCK = 35;        // get_errno's one code for would-block
constexpr int NLP_MAX_EAGAIN = 30;        // 1-second waits allowed per read or write loop
constexpr int NLP_SOCKBUF_DEFAULT = 65552;  // SO_RCVBUF and SO_SNDBUF asked without a preference

// The header as it travels: every field in network byte order.
struct nlp_hdr {
  std::uint16_t code;
  std::uint16_t param;
  std::uint16_t pktnum;
  std::uint16_t len;
};
static_assert(sizeof(nlp_hdr) == NLP_HDR_LEN);

// The four words of a header as numbers; the length field as it stands, also for a
// control code (whose payload length is 0 whatever the field holds).
struct nlp_hdr_words {
  unsigned code;
  unsigned param;
  unsigned pktnum;
  unsigned lenfield;
};
// Writes the low 16 bits of each word, big-endian, into the 8 bytes at h.
void put_hdr_words(unsigned char *h, unsigned code, unsigned param, unsigned pktnum, unsigned lenfield);
// The words of the 8 header bytes at h.
nlp_hdr_words get_hdr_words(const unsigned char *h);

// Release function of a packet's buffer (xmfree, rxmfree, or a caller's own).
using nlp_release_fn = int (*)(void *);

// One packet to be written. Once handed to a writer it belongs to the transport,
// which finishes it (free_nlp_pkt) when it has been written and no retry stack holds it.
struct nlp_pkt {
  std::uint16_t pktnum;     // number make_hdr gave the header
  std::int32_t len;         // payload length, for trace lines (8 for a control packet of rwrite1)
  std::uint16_t code;
  std::uint16_t param;
  unsigned char *hdr;       // separate 8-byte header (oku_malloc), or null
  void *data;               // bytes written after hdr (the whole packet without hdr); null: header only
  std::int32_t datalen;     // bytes at data
  void *buf;                // released when the packet is done; may differ from data
  nlp_release_fn freefn;    // null: the caller keeps buf
  nlp_pkt *next;            // retry stack or write queue
};

// One packet received again during a recovery, waiting in the connection's read
// stack; the readers serve these before the socket.
struct read_pkt {
  std::int32_t len;         // payload bytes (0 for a control packet)
  std::uint32_t w1;         // code << 16 | parameter, as received
  std::uint32_t w2;         // packet number << 16 | length field, as received
  unsigned char *data;      // payload (oku_malloc), or null
  read_pkt *next;
};

// Finishes a packet: frees its separate header, passes its buffer to its release
// function (when both are set) and frees the descriptor. Null is ignored.
void free_nlp_pkt(nlp_pkt *pkt);

// ---- Writers ----
// On a record with a read_bound the peer must take each packet within the bound as
// well; one that does not read is logged with its host and the write fails.
// err: 16-bit transport error code (16 a write failed, 34 the peer closed, 32 a
// payload too large for the header, 0 success); a null address is allowed.

// Fills the 8-byte area with a header for the connection (trace line and log line
// "Sending pkt ..."): the packet number is the next one while option 2 is on (0
// otherwise, and the next number becomes 0); the length is 0 for a code below 64.
// Returns the packet number given.
int make_hdr(pconn *conn, int code, int param, int len, void *area);

// Header-only packet; a non-zero len is logged and ignored. -1 sent, 0 failure or
// peer closed.
int rwrhdr(pconn *conn, int code, int param, int len);

// String packet of the texts that follow, ending with a null pointer: each text with
// its NUL, then 10 zero bytes; no text sends a header only. A payload above
// NLP_MAXTCPWRITE (or above 65535) is refused before anything is sent.
// -1 sent, 0 failure or peer closed.
__attribute__((sentinel)) int rwrargs(pconn *conn, int code, int param, ...);

// Caller's payload behind a separate header. *len bytes of data are sent; buf goes
// to freefn when the packet is done (also when it is refused). A payload above 65535
// bytes is refused (err 32, *len 0). 1 sent, -1 failure or peer closed, 0 invalid
// connection (*len 0).
int rwrite(pconn *conn, int code, int param, void *data, int *len, void *buf,
           nlp_release_fn freefn, std::uint16_t *err);
// Same, the header written into the first 8 bytes of data (which *len does not
// count) and the packet sent from there without a copy; a code below 64 sends those
// 8 bytes only.
int rwrite1(pconn *conn, int code, int param, void *data, int *len, void *buf,
            nlp_release_fn freefn, std::uint16_t *err);

// Writes the packet now, or queues it on a connection with delayed writes.
// 1 written or queued, -1 failure or peer closed.
int nlp_write_pkt(pconn *conn, nlp_pkt *pkt, std::uint16_t *err);
// Writes the packet on the socket (a numbered packet enters the retry stack first).
// 1 written, -1 failure or peer closed (the connection is then closed).
int really_write_pkt(pconn *conn, nlp_pkt *pkt, std::uint16_t *err);
// Queues a packet for a delayed write, flushing first when the queue would exceed its
// capacity. -1 queued, -2 peer closed, 0 failure.
int add_write_pkt(pconn *conn, nlp_pkt *pkt);
// Writes the queued packets in order, gathering as many whole packets as a write may
// take into one write. -1 all written, -2 peer closed, 0 failure (the packets after
// the failed write stay queued).
int nlp_flush_writes(pconn *conn);
// Finishes the queued packets unwritten: what a connection that can no longer write
// them does with them.
void nlp_drop_writes(pconn *conn);

// ---- Readers ----
// On a record with a read_bound, each header read (with its payload, and the
// keep-alives before it) must arrive within the bound; a peer that misses it is
// logged with its host and the read fails (no recovery is tried: the peer is slow,
// not cut off).

// Arms one deadline of the record's read_bound for every read until the release
// (hold 0), so that a unit of several packets (a whole argument vector) cannot be
// stretched by a peer that sends each packet just in time. Without a bound nothing
// changes.
void nlp_hold_deadline(pconn *conn, int hold);

// Reads the next header, skipping NR_KEEPALIVE. -1 read (code, parameter and, when
// len is given, the payload length, 0 for a code below 64); -2 NR_CLOSE received
// (code 5, parameter 34, the connection closed without answering); 0 failure (the
// parameter holds 34 when no header could be read; a length above NLP_MAXTCPWRITE
// fails after the header was consumed).
int rrdhdr(pconn *conn, std::uint16_t *code, std::uint16_t *param, int *len);
// Without buf: a header as rrdhdr, 1 read. With buf: header and payload; *len in: the
// room, out: the payload length; *received (when given) the bytes stored. 1 all
// read, 2 only the room was read (the rest waits for rrdbuf), -1 peer closed or
// failure, 0 invalid connection.
int rread(pconn *conn, std::uint16_t *code, std::uint16_t *param, void *buf, int *len, int *received);
// Reads *len payload bytes of the current packet. 1 read, -1 otherwise (*len then
// holds the bytes actually read).
int rrdbuf(pconn *conn, void *buf, int *len);
// Reads one string packet and fills the pairs (char *buffer, int size) that follow,
// ending with a null buffer, with its strings (a string is cut to size - 1
// characters). Returns the number of buffers filled, 0 with code 5 when NR_CLOSE
// arrived (and for a packet without payload), -1 on failure. The payload is kept for
// rrdnxtarg and rrdbufarg.
__attribute__((sentinel)) int rrdargs(pconn *conn, std::uint16_t *code, std::uint16_t *param, ...);
// Fills the pairs with the next strings of the kept payload; the number filled, -1
// when nothing is kept.
__attribute__((sentinel)) int rrdnxtarg(pconn *conn, ...);
// Copies *len raw bytes from the kept payload. 1 copied, 2 the payload ended first
// (*len becomes the count copied), -1 null buffer or length not above 0, 0 invalid
// connection.
int rrdbufarg(pconn *conn, void *buf, int *len);

// Reads exactly *len bytes (a header when hdr is non-zero, else payload of the
// current packet), from the read stack when a recovery left packets there, else from
// the socket, entering the recovery after a socket error. 1 read (a payload served
// from the read stack may be shorter: *len tells), -1 peer closed or failure (*len
// becomes the bytes read).
int nlp_read_data(pconn *conn, void *buf, int *len, int hdr);
// True when the last failed nlp_read_data failed because the peer missed the read's
// deadline (the record's read_bound).
bool nlp_read_timed_out();
// Outcomes of nlp_sock_read.
enum : int { NLP_RD_DONE = 1, NLP_RD_CLOSED = 2, NLP_RD_EXIT = 3, NLP_RD_ERROR = 4, NLP_RD_TIMEOUT = 5 };
// Reads exactly *len bytes from a socket, retrying after EINTR and waiting out
// would-block (1-second sleeps, at most 30). *len becomes the bytes read. Returns
// NLP_RD_DONE; NLP_RD_CLOSED when the peer closed (0 bytes, EPIPE); NLP_RD_EXIT for
// an error while exitsig is set; NLP_RD_ERROR for another error (errno kept). With a
// deadline (steady-clock milliseconds, 0: none) the bytes must all be there by then,
// else NLP_RD_TIMEOUT (errno ETIMEDOUT).
int nlp_sock_read(int fd, void *buf, int *len, std::int64_t deadline = 0);
// The steady clock in milliseconds, the scale of deadlines.
std::int64_t nlp_now_ms();
// The deadline `seconds` from now on that scale, never met before they have all passed.
std::int64_t nlp_deadline_ms(int seconds);
// Same, but done once at least `least` bytes are in: takes what the socket holds, up
// to *len bytes.
int nlp_sock_read_some(int fd, void *buf, int *len, int least, std::int64_t deadline = 0);

// ---- Read-ahead ----
// A connection's reads take what its socket holds, up to NLP_READAHEAD_SIZE bytes,
// and serve the readers from there: the packets are framed out of that buffer, not
// out of one system call per header and per payload. The bytes read ahead belong to
// the socket they came from: a recovery or a close drops them with it (the recovery
// asks the peer for every packet not consumed), and a socket handed to another
// process must have none.
constexpr int NLP_READAHEAD_SIZE = 128 * 1024;
// Reads exactly *len bytes of the connection: those read ahead first, then from its
// socket (by the deadline when one is given). Outcomes and *len as nlp_sock_read.
int nlp_conn_read(pconn *conn, void *buf, int *len, std::int64_t deadline = 0);
// Bytes read ahead from the connection's socket and not yet consumed.
int nlp_readahead_pending(const pconn *conn);
// Forgets the bytes read ahead (the socket is closed or replaced); the buffer stays.
void nlp_readahead_drop(pconn *conn);
// Forgets them and releases the buffer.
void nlp_readahead_free(pconn *conn);
// Takes what the connection's socket holds now into the read-ahead, without waiting:
// the bytes added (above 0); 0 when the peer closed; -1 when the socket holds nothing
// yet; -2 on a socket error, without memory, or when the read-ahead is full.
int nlp_readahead_fill(pconn *conn);
// True when the read-ahead holds a whole packet after any keep-alives: its header,
// and its payload for a data code. A reader then takes it without waiting.
bool nlp_readahead_holds_packet(const pconn *conn);
// Serves a read from the head of the read stack. 1 served (*len the bytes given), -1
// a header read with room for less than 8 bytes or an empty stack.
int read_from_stack(pconn *conn, void *buf, int *len, int hdr);

// ---- Others ----

// Sets SO_RCVBUF and SO_SNDBUF of the socket from NLP_RCVBUFSIZE and NLP_SNDBUFSIZE
// (65552 when absent or 0); a refusal is logged only. Also switches Nagle's delay off
// (TCP_NODELAY), so that each packet goes out when it is written, and fits the
// default retry bound to the buffers (nlp_fit_retry_size).
void setconnbufs(int sockfd);
// errno, with would-block reported as NLP_WOULDBLOCK (35) whatever the system's number.
int get_errno();
// Arms the numbering test: the next header rrdhdr reads turns option 2 of its
// connection on (non-zero packet number) or off (zero), then the test disarms.
void can_test_new_options();
