// Argument vectors: encoding, acx_snd, and the resumable receiver acx_rcv.
#include "acx/argvec.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "runtime/xmldoc.h"

static constexpr int ARGV_MODULE = 4303;

// Value packets carry this parameter; receivers do not look at it.
static constexpr int VALUE_PARAM = 4;
// Room in front of a packet built in its own block, for the header rwrite1 writes.
static constexpr int HDR_ROOM = NLP_HDR_LEN;
// A binary value's first block: what the type map announces, up to this much; a
// larger value's block then grows (doubling) with the bytes that really arrive, so
// that a peer announcing more than it sends cannot make the receiver allocate it.
static constexpr int BIN_FIRST_BLOCK = 16 << 20;

// The payload of the packet being decoded (one process-wide buffer, used within
// one call only).
static char rcvbuf[ACX_RCVBUF_SIZE];

static const char *yesno(int v) { return v ? "OUI" : "NON"; }

// The blocking argument of a receiver as the log shows it.
static const char *blocking_str(int blocking) { return blocking == ACX_BREAK ? "BREAK" : yesno(blocking); }

static bool in_replay(const pacx *acx) { return acx && acx->pconn && acx->pconn->replay; }

// Sets the error and answers 0.
static int fail(int code) {
  acx_errno = code;
  return 0;
}

// A write the transport refused: 18, or 8 when the peer closed.
static int write_failed(std::uint16_t err) {
  nlp_errno = err;
  if (err == NLE_PEERCLOSED) {
    acx_errno = ACX_PEERCLOSED;
    OKU_LOG(60, ARGV_MODULE, 10, "Connection closed by peer");
  } else {
    acx_errno = ACX_WRITE;
    OKU_LOG(10, ARGV_MODULE, 20, "Bad end: %s", acx_errstr(acx_errno));
  }
  return 0;
}

// Hands a block (HDR_ROOM spare bytes, then len payload bytes) to the transport,
// which owns it from then on.
static int send_block(pacx *acx, int code, int param, char *block, int len) {
  std::uint16_t err = 0;
  int n = len;
  if (rwrite1(acx->pconn, code, param, block, &n, block, xmfree, &err) == 1) return -1;
  return write_failed(err);
}

// A new block with the spare header room and room for len payload bytes.
static char *new_block(int len) {
  return static_cast<char *>(oku_malloc(static_cast<unsigned>(HDR_ROOM + len)));
}

static void put_be32(unsigned char *p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

static std::int32_t get_be32(const unsigned char *p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

// ---------------------------------------------------------------------------
// Sending values

// The connection on which acx_snd gathers its vector's packets itself, while it
// does: they are all written before it returns, so that a packet may point into the
// caller's values meanwhile.
static const pconn *gathered_conn = nullptr;

// True when a packet may be written from the caller's bytes: the vector is gathered,
// and no recovery keeps packets for resending (it keeps only what it may release).
static bool from_callers_bytes(const pacx *acx) {
  return acx->pconn && acx->pconn == gathered_conn && !(acx->pconn->options & NLP_OPT_RECOVERY);
}

int snd_str(pacx *acx, int code, const char *text) {
  OKU_LOG(60, ARGV_MODULE, 30, "Entering (code=%s, str=%s)", nr_code_str(code),
          text ? text : "<Null string>");
  // A null text goes as two zero bytes and arrives as the empty text.
  int len = text ? static_cast<int>(std::strlen(text)) + 1 : 2;
  if (from_callers_bytes(acx)) {
    static char two_zeros[2] = {};
    std::uint16_t err = 0;
    int n = len;
    if (rwrite(acx->pconn, code, VALUE_PARAM, text ? const_cast<char *>(text) : two_zeros, &n, nullptr, nullptr,
               &err) != 1)
      return write_failed(err);
    OKU_LOG(60, ARGV_MODULE, 40, "Normal end");
    return -1;
  }
  char *block = new_block(len);
  if (!block) return fail(ACX_NOMEM);
  if (text)
    std::memcpy(block + HDR_ROOM, text, static_cast<size_t>(len));
  else
    std::memset(block + HDR_ROOM, 0, 2);
  int r = send_block(acx, code, VALUE_PARAM, block, len);
  if (r) OKU_LOG(60, ARGV_MODULE, 40, "Normal end");
  return r;
}

int snd_int4(pacx *acx, const std::int32_t *value) {
  OKU_LOG(60, ARGV_MODULE, 50, "Entering (int4=%ld)", value ? static_cast<long>(*value) : 0L);
  char *block = new_block(4);
  if (!block) return fail(ACX_NOMEM);
  put_be32(reinterpret_cast<unsigned char *>(block + HDR_ROOM),
           value ? static_cast<std::uint32_t>(*value) : 0u);
  int r = send_block(acx, NR_INT4, VALUE_PARAM, block, 4);
  if (r) OKU_LOG(60, ARGV_MODULE, 60, "Normal end");
  return r;
}

int snd_shm(pacx *acx, const std::int32_t *words) {
  if (!words) return fail(ACX_BADPARAM);
  OKU_LOG(60, ARGV_MODULE, 70, "Entering (shmid=%d)", words[0]);
  char *block = new_block(12);
  if (!block) return fail(ACX_NOMEM);
  for (int i = 0; i < 3; ++i)
    put_be32(reinterpret_cast<unsigned char *>(block + HDR_ROOM + 4 * i),
             static_cast<std::uint32_t>(words[i]));
  int r = send_block(acx, NR_SHM, VALUE_PARAM, block, 12);
  if (r) OKU_LOG(60, ARGV_MODULE, 80, "Normal end");
  return r;
}

int snd_not_an_arg(pacx *acx) {
  OKU_LOG(60, ARGV_MODULE, 90, "Entering");
  char *block = new_block(0);
  if (!block) return fail(ACX_NOMEM);
  int r = send_block(acx, NR_NOT_AN_ARG, VALUE_PARAM, block, 0);
  if (r) OKU_LOG(60, ARGV_MODULE, 100, "Normal end");
  return r;
}

int snd_xml(pacx *acx, okuml_doc *doc) {
  OKU_LOG(60, ARGV_MODULE, 110, "Entering");
  char *text = okuml_dump(doc);
  if (!text) return fail(ACX_BADPARAM);
  int len = static_cast<int>(std::strlen(text)) + 1;
  char *block = new_block(len);
  if (!block) {
    xmfree(text);
    return fail(ACX_NOMEM);
  }
  std::memcpy(block + HDR_ROOM, text, static_cast<size_t>(len));
  xmfree(text);
  int r = send_block(acx, NR_XML, VALUE_PARAM, block, len);
  if (r) OKU_LOG(60, ARGV_MODULE, 120, "Normal end");
  return r;
}

// ---- Chunk chains of lists and elements ----

// Builds the chunk chain of a list or an element: entries are appended to the
// current block, which is sent and replaced when the next entry would end past
// ACX_CHUNK_LIMIT.
namespace {
struct ChunkWriter {
  pacx *acx;
  int (*send)(pacx *, char *, int, int, int);
  char *block = nullptr;
  int pos = HDR_ROOM;
  int first = 1;

  bool open() {
    block = static_cast<char *>(oku_malloc(ACX_CHUNK_SIZE));
    pos = HDR_ROOM;
    if (!block) acx_errno = ACX_NOMEM;
    return block != nullptr;
  }
  // Makes room for an entry that ends at pos + size: closes the chunk with 'N' and
  // opens the next one when needed. An entry too large for an empty chunk is refused.
  bool room(int size) {
    if (size > ACX_CHUNK_LIMIT - HDR_ROOM) {
      acx_errno = ACX_BADPARAM;
      OKU_LOG(10, ARGV_MODULE, 130, "Entry of %d bytes cannot fit a chunk", size);
      return false;
    }
    if (pos + size <= ACX_CHUNK_LIMIT) return true;
    char *b = block;
    block = nullptr;
    if (!send(acx, b, pos, first, 0)) return false;
    first = 0;
    return open();
  }
  void put(char c) { block[pos++] = c; }
  void put(const char *s, size_t n) {
    std::memcpy(block + pos, s, n);
    pos += static_cast<int>(n);
    block[pos++] = '\0';
  }
  // A tagged name/value entry; a null value goes as an empty one.
  bool entry(char tag, const char *name, const char *value) {
    size_t nl = std::strlen(name);
    size_t vl = value ? std::strlen(value) : 0;
    // The end the chain has always been cut by: one byte more for a null value.
    long long size = static_cast<long long>(nl) + static_cast<long long>(vl) + (value ? 3 : 4);
    if (!room(size > INT_MAX ? INT_MAX : static_cast<int>(size))) return false;
    put(tag);
    put(name, nl);
    put(value ? value : "", vl);
    return true;
  }
  bool props(char tag, plist_prop *p) {
    for (; p; p = p->next)
      if (p->name && !entry(tag, p->name, p->value)) return false;
    return true;
  }
  bool element(plist_elem *e) {
    if (!room(1)) return false;
    put('T');
    return !e || props('P', e->props);
  }
  int finish() {
    char *b = block;
    block = nullptr;
    return send(acx, b, pos, first, 1);
  }
  ~ChunkWriter() {
    if (block) xmfree(block);
  }
};
}  // namespace

// Sends one chunk of a chain: the end byte at pos, payload from HDR_ROOM through it.
static int send_chunk(pacx *acx, char *block, int pos, int first, int the_end, int first_code,
                      int next_code) {
  block[pos] = the_end ? 'E' : 'N';
  int code = first ? first_code : next_code;
  int param = first ? VALUE_PARAM : (the_end ? 0 : 1);
  return send_block(acx, code, param, block, pos + 1 - HDR_ROOM);
}

int snd_list_data(pacx *acx, char *block, int pos, int first, int the_end) {
  OKU_LOG(60, ARGV_MODULE, 140, "Entering");
  int r = send_chunk(acx, block, pos, first, the_end, NR_LIST, NR_LIST_NEXT);
  if (r) OKU_LOG(60, ARGV_MODULE, 150, "Normal end");
  return r;
}

int snd_elem_data(pacx *acx, char *block, int pos, int first, int the_end) {
  OKU_LOG(60, ARGV_MODULE, 160, "Entering");
  int r = send_chunk(acx, block, pos, first, the_end, NR_ELEM, NR_ELEM_NEXT);
  if (r) OKU_LOG(60, ARGV_MODULE, 170, "Normal end");
  return r;
}

int snd_list(pacx *acx, plist *list) {
  OKU_LOG(60, ARGV_MODULE, 180, "Entering");
  ChunkWriter w{acx, snd_list_data};
  if (!w.open()) return 0;
  const char *name = list && list->name ? list->name : "";
  size_t nl = std::strlen(name);
  if (!w.room(static_cast<int>(nl > INT_MAX - 2 ? INT_MAX : nl + 2))) return 0;
  w.put('L');
  w.put(name, nl);
  if (list) {
    if (!w.props('I', list->props)) return 0;
    for (plist_elem *e = list->elems; e && !plist_is_end_marker(e); e = e->next)
      if (!w.element(e)) return 0;
  }
  if (!w.finish()) return 0;
  OKU_LOG(60, ARGV_MODULE, 190, "Normal end");
  return -1;
}

int snd_elem(pacx *acx, plist_elem *elem) {
  OKU_LOG(60, ARGV_MODULE, 200, "Entering");
  ChunkWriter w{acx, snd_elem_data};
  if (!w.open() || !w.element(elem) || !w.finish()) return 0;
  OKU_LOG(60, ARGV_MODULE, 210, "Normal end");
  return -1;
}

// ---- Binary values ----

// A chunk the caller keeps, copied into a block of its own (with room for the
// header) that the transport releases with xmfree; null when memory is short.
static unsigned char *chunk_copy(const unsigned char *data, int n) {
  auto *copy = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(n + HDR_ROOM)));
  if (copy) std::memcpy(copy + HDR_ROOM, data, static_cast<size_t>(n));
  return copy;
}

int snd_binary2(pacx *acx, int code, void *block, int length, int header_mode) {
  OKU_LOG(60, ARGV_MODULE, 220, "Entering (len=%d, header_mode=%d)", length, header_mode);
  auto *data = static_cast<unsigned char *>(block) + (header_mode ? HDR_ROOM : 0);
  acx_bin_free_fn release = acx->bin_free;
  // With recovery on, the transport keeps for resending only the packets it may
  // release: a chunk without a release function could not be sent again after a cut.
  // On a connection whose owner chose delayed writes a chunk may still wait in the
  // queue when this returns and the caller reuses its block: it is copied as well.
  const pconn *c = acx->pconn;
  const bool copied = c && ((c->options & NLP_OPT_RECOVERY) || ((c->flags & PCONN_DELAYED) && c != gathered_conn));
  int sent = 0;
  do {
    int n = length - sent > ACX_BIN_CHUNK ? ACX_BIN_CHUNK : length - sent;
    bool last = sent + n >= length;
    void *buf = last ? block : nullptr;
    nlp_release_fn fn = last ? release : nullptr;
    const int pktcode = sent == 0 ? code : NR_BINARY_NEXT;
    std::uint16_t err = 0;
    int r;
    if (copied && !fn) {
      unsigned char *copy = chunk_copy(data + sent, n);
      if (!copy) {
        if (release) release(block);
        OKU_LOG(10, ARGV_MODULE, 225, "Bad end: %s", acx_errstr(ACX_NOMEM));
        return fail(ACX_NOMEM);
      }
      r = rwrite1(acx->pconn, pktcode, VALUE_PARAM, copy, &n, copy, xmfree, &err);
    } else if (sent == 0 && header_mode) {
      r = rwrite1(acx->pconn, code, VALUE_PARAM, block, &n, buf, fn, &err);
    } else {
      r = rwrite(acx->pconn, pktcode, VALUE_PARAM, data + sent, &n, buf, fn, &err);
    }
    if (r != 1) {
      // The transport releases only the last chunk's block; before it the block is
      // still here and is released once by the layer.
      if (!last && release) release(block);
      return write_failed(err);
    }
    sent += n;
  } while (sent < length);
  OKU_LOG(60, ARGV_MODULE, 230, "Normal end");
  return -1;
}

int snd_binary(pacx *acx, int code, void *block, int length) {
  return snd_binary2(acx, code, block, length, 0);
}

// ---------------------------------------------------------------------------
// acx_snd

// True for a code acx_snd can send with a usable value.
static bool sendable(int type, void *value) {
  if (type < 0) return type != INT_MIN && value != nullptr;
  switch (type) {
    case DTS_ASCIIZ:
    case DTS_DSP_MESSAGE:
    case DTS_ELEM:
    case DTS_INT4:
    case DTS_LIST:
    case DTS_MESSAGE:
    case DTS_NOT_AN_ARG:
      return true;
    case DTS_SHM:
    case DTS_XML:
      return value != nullptr;
    default:
      return false;
  }
}

static int send_value(pacx *acx, int type, void *v) {
  switch (type) {
    case DTS_ASCIIZ:
      return snd_str(acx, NR_ASCIIZ, static_cast<char *>(v));
    case DTS_DSP_MESSAGE:
      return snd_str(acx, NR_DSP_MESSAGE, static_cast<char *>(v));
    case DTS_MESSAGE:
      return snd_str(acx, NR_MESSAGE, static_cast<char *>(v));
    case DTS_INT4:
      return snd_int4(acx, static_cast<std::int32_t *>(v));
    case DTS_NOT_AN_ARG:
      return snd_not_an_arg(acx);
    case DTS_SHM:
      return snd_shm(acx, static_cast<std::int32_t *>(v));
    case DTS_XML:
      return snd_xml(acx, static_cast<okuml_doc *>(v));
    case DTS_LIST:
      return snd_list(acx, static_cast<plist *>(v));
    case DTS_ELEM:
      return snd_elem(acx, static_cast<plist_elem *>(v));
    default:
      return snd_binary2(acx, NR_BINARY, v, -type, acx->bin_header_mode);
  }
}

// Binary values from index `from` on that the layer owns and will not send.
static void release_binaries(pacx *acx, int from, int argc, void **values, int *types) {
  if (!acx->bin_free || !values || !types) return;
  for (int i = from; i < argc; ++i)
    if (types[i] < 0 && values[i]) acx->bin_free(values[i]);
}

// The head's type map: "%d:%d," for every index (written without printf: a vector of
// many short values spent much of its sending time formatting its map).
static std::string type_map(int argc, const int *types) {
  std::string map;
  map.reserve(static_cast<size_t>(argc) * 8);
  char entry[32];
  for (int i = 0; i < argc; ++i) {
    char *p = std::to_chars(entry, entry + 11, i).ptr;
    *p++ = ':';
    p = std::to_chars(p, p + 11, types[i]).ptr;
    *p++ = ',';
    map.append(entry, static_cast<size_t>(p - entry));
  }
  return map;
}

// Checks what acx_snd can refuse before anything goes out; 0 with the error set.
static int check_vector(pacx *acx, int argc, void **values, int *types) {
  if (acx->status == ACX_NOT_CONNECTED) return fail(ACX_NOTCONNECTED);
  if (argc < 0 || (argc > 0 && (!values || !types))) return fail(ACX_BADPARAM);
  for (int i = 0; i < argc; ++i)
    if (!sendable(types[i], values[i])) {
      OKU_LOG(10, ARGV_MODULE, 260, "Argument %d has type %d that cannot be sent", i, types[i]);
      return fail(ACX_BADPARAM);
    }
  return -1;
}

// A head the transport would not write: 8 when the peer had closed, else 18.
static int head_failed(pacx *acx) {
  const pconn *c = acx->pconn;
  if (c && c->sockfd < 0 && (c->flags & PCONN_NOCLOSE)) {
    nlp_errno = NLE_PEERCLOSED;
    return fail(ACX_PEERCLOSED);
  }
  nlp_errno = NLE_SOCKET;
  return fail(ACX_WRITE);
}

// A vector's packets leave gathered: the head and the values are queued as delayed
// writes and go out in as few writes as the queue takes, at the end of the vector at
// the latest. Many short values would otherwise cost a system call and a segment
// each, and a vector of one binary value a write for its head and one per chunk.
// Binary chunks may point into the caller's block: they are all written before
// acx_snd returns, and a failure drops them unwritten before the layer releases any
// block. A connection on which the caller chose delayed writes is left as it is.
namespace {
class GatheredWrites {
 public:
  explicit GatheredWrites(pconn *c) : conn_(c && !(c->flags & PCONN_DELAYED) ? c : nullptr) {
    if (!conn_) return;
    saved_capacity_ = conn_->wcapacity;
    conn_->wcapacity = GATHER_CAPACITY;
    conn_->flags |= PCONN_DELAYED;
    gathered_conn = conn_;
  }
  ~GatheredWrites() {
    if (!conn_) return;
    gathered_conn = nullptr;
    conn_->flags &= ~PCONN_DELAYED;
    conn_->wcapacity = saved_capacity_;
    nlp_drop_writes(conn_);  // left only behind a failed write
  }
  GatheredWrites(const GatheredWrites &) = delete;
  GatheredWrites &operator=(const GatheredWrites &) = delete;

  // Writes what is queued: -1 done, 0 with the write error set.
  int flush() {
    if (!conn_ || !(conn_->flags & PCONN_DELAYED)) return -1;
    int r = nlp_flush_writes(conn_);
    if (r == -1) return -1;
    return write_failed(r == -2 ? NLE_PEERCLOSED : NLE_SOCKET);
  }

 private:
  static constexpr int GATHER_CAPACITY = 65536;
  pconn *conn_;
  std::int32_t saved_capacity_ = 0;
};
}  // namespace

int acx_snd(pacx *acx, int argc, void **values, int *types, int last, int blocking) {
  OKU_LOG(60, ARGV_MODULE, 240, "Entering (trans_num=%ld, argc=%d, last=%s, blocking=%s)",
          acx ? static_cast<long>(acx->transnum) : 0L, argc, yesno(last), yesno(blocking));
  if (in_replay(acx)) {
    dts_display(stdout, argc, values, types, last);
    release_binaries(acx, 0, argc, values, types);
    return -1;
  }
  acx_clear_errors();
  if (!acx_valid(acx)) {
    fail(ACX_BADID);
    OKU_LOG(10, ARGV_MODULE, 250, "Bad end: %s", acx_errstr(acx_errno));
    return 0;
  }
  int sent = 0;  // arguments handed to the transport
  if (check_vector(acx, argc, values, types)) {
    // The head's numbers in decimal, written without printf as the type map is.
    char count[16] = {}, lastflag[2] = {last ? '1' : '0', '\0'}, transnum[16] = {};
    std::to_chars(count, count + sizeof count - 1, argc);
    std::to_chars(transnum, transnum + sizeof transnum - 1, acx->transnum);
    std::string map = type_map(argc, types);
    GatheredWrites gather(acx->pconn);
    if (!rwrargs(acx->pconn, NR_DCX_ARGV, VALUE_PARAM, count, lastflag, transnum, map.c_str(),
                 static_cast<char *>(nullptr))) {
      head_failed(acx);
    } else {
      for (; sent < argc; ++sent) {
        if (!send_value(acx, types[sent], values[sent])) {
          ++sent;  // a failed value was released by its sender
          break;
        }
      }
      if (sent == argc && acx_errno == 0 && gather.flush()) {
        OKU_LOG(60, ARGV_MODULE, 270, "Normal end");
        return -1;
      }
    }
  }
  release_binaries(acx, sent, argc, values, types);
  OKU_LOG(10, ARGV_MODULE, 280, "Bad end: %s", acx_errstr(acx_errno));
  return 0;
}

int acx_snd_dspmsg(pacx *acx, const char *text) {
  OKU_LOG(60, ARGV_MODULE, 300, "Entering string %s", text ? text : "<Null string>");
  void *values[1] = {const_cast<char *>(text)};
  int types[1] = {DTS_DSP_MESSAGE};
  return acx_snd(acx, 1, values, types, 0, 1);
}

int acx_set_binary_buf(pacx *acx, void *buf, int size) {
  OKU_LOG(80, ARGV_MODULE, 310, "bufsize='%d'", size);
  if (acx) {
    acx->bin_buf = buf;
    acx->bin_bufsize = size;
  }
  return -1;
}

int acx_set_binary_header_mode(pacx *acx, int mode) {
  OKU_LOG(80, ARGV_MODULE, 320, "mode='%d'", mode);
  if (acx) acx->bin_header_mode = mode;
  return -1;
}

const char *dts_state_str(int state) {
  switch (state) {
    case DTS_INCOMPLETE:
      return "DTS_INCOMPLETE";
    case DTS_READ_BINARY:
      return "DTS_READ_BINARY";
    case DTS_READ_ELEM:
      return "DTS_READ_ELEM";
    case DTS_READ_LIST:
      return "DTS_READ_LIST";
    case DTS_WAIT:
      return "DTS_WAIT";
    default:
      return "??";
  }
}

// ---------------------------------------------------------------------------
// Receiving

// A header read failure: 8 when the peer closed with NR_CLOSE, else 16.
static int header_failed(int r, std::uint16_t param) {
  if (r == -2) {
    nlp_errno = NLE_PEERCLOSED;
    return fail(ACX_PEERCLOSED);
  }
  nlp_errno = param;
  return fail(ACX_READ);
}

// A vector that would pass the session's limit with `more` bytes: logged, refused.
static bool over_limit(pacx *acx, long long more) {
  if (acx->rcv_limit <= 0 || acx->rcv_bytes + more <= acx->rcv_limit) return false;
  OKU_LOG(10, ARGV_MODULE, 460, "Vector from host %s passes the limit of %ld bytes: refused",
          acx->remotehost ? acx->remotehost : "(null)", acx->rcv_limit);
  return true;
}

// Reads the next header of the vector under way; -1 with its code and payload length,
// else 0 (error set).
static int read_header(pacx *acx, std::uint16_t *code, int *len) {
  std::uint16_t param = 0;
  *len = 0;
  int r = rrdhdr(acx->pconn, code, &param, len);
  if (r != -1) return header_failed(r, param);
  if (over_limit(acx, *len)) return fail(ACX_PROTOCOL);
  acx->rcv_bytes += *len;
  return -1;
}

// Reads len payload bytes of the current packet into buf.
static int read_payload(pacx *acx, void *buf, int len) {
  if (len <= 0) return -1;
  int n = len;
  if (rrdbuf(acx->pconn, buf, &n) == 1 && n == len) return -1;
  nlp_errno = nlp_read_timed_out() ? NLE_TIMEDOUT : NLE_READCOMM;
  return fail(ACX_READ);
}

// Reads the next packet whole into rcvbuf: -1, or 0 (error set).
static int read_packet(pacx *acx, std::uint16_t *code, int *len) {
  if (!read_header(acx, code, len)) return 0;
  return read_payload(acx, rcvbuf, *len);
}

// Reads the next chunk of a chain, which must come as `code`: -1 with the chunk in
// [*p, *end), else 0 (error set).
static int next_chunk(pacx *acx, int code, const char **p, const char **end) {
  std::uint16_t got;
  int n;
  if (!read_packet(acx, &got, &n)) return 0;
  if (got != code) return fail(ACX_PROTOCOL);
  *p = rcvbuf;
  *end = rcvbuf + n;
  return -1;
}

// Reads a NUL-terminated text of at most max bytes from [*p, end): its start, with
// *p moved past the NUL; null when the NUL is missing or the text too long.
static const char *take_text(const char **p, const char *end, int max) {
  const char *s = *p;
  size_t room = static_cast<size_t>(end - s);
  const void *nul = std::memchr(s, '\0', room < static_cast<size_t>(max) + 1 ? room : max + 1);
  if (!nul) return nullptr;
  *p = static_cast<const char *>(nul) + 1;
  return s;
}

// A name/value entry of a chunk; false (error 15) when either text is malformed.
static bool take_entry(const char **p, const char *end, const char **name, const char **value,
                       size_t *vlen, size_t *nlen = nullptr) {
  *name = take_text(p, end, ACX_NAME_MAX);
  if (!*name) return false;
  *value = take_text(p, end, ACX_VALUE_MAX);
  if (!*value) return false;
  *vlen = static_cast<size_t>(*p - *value - 1);
  if (nlen) *nlen = static_cast<size_t>(*value - *name - 1);
  return true;
}

// Adds the name/value entry at *p to the element: -1, or 0 (error set).
static int put_entry(pacx *acx, plist_elem *elem, const char **p, const char *end) {
  const char *name, *value;
  size_t vlen, nlen;
  if (!elem || !take_entry(p, end, &name, &value, &vlen, &nlen)) return fail(ACX_PROTOCOL);
  char *v = carve_copy(acx->rcv_arena, value, vlen);
  if (!v) return fail(ACX_NOMEM);
  if (!xputprop_carved(elem, name, nlen, v, acx->rcv_arena)) {
    xmfree(v);
    return fail(ACX_OLDLAYER);
  }
  return -1;
}

// Decodes the entries of one list chunk. -1 'E', -2 'N', 0 failure.
static int list_entries(pacx *acx, plist *list, plist_elem **cur, const char *p, const char *end) {
  bool in_elems = false;
  while (p < end) {
    char tag = *p++;
    const char *name, *value;
    size_t vlen;
    switch (tag) {
      case 'I': {
        if (in_elems || !take_entry(&p, end, &name, &value, &vlen)) return fail(ACX_PROTOCOL);
        char *v = pool_copy(value, vlen);
        if (!v) return fail(ACX_NOMEM);
        if (!xlputprop(list, name, v)) {
          xmfree(v);
          OKU_LOG(60, ARGV_MODULE, 330, "Can't put local prop '%s'='%s' in plist=0x%04x", name,
                  value, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(list)));
          return fail(ACX_OLDLAYER);
        }
        break;
      }
      case 'T': {
        in_elems = true;
        plist_elem *e = xpielem_carved(*cur, list, acx->rcv_arena);
        if (!e) return fail(ACX_OLDLAYER);
        *cur = e;
        break;
      }
      case 'P':
        in_elems = true;
        if (!put_entry(acx, *cur, &p, end)) return 0;
        break;
      case 'E':
        return -1;
      case 'N':
        return -2;
      default:
        return fail(ACX_PROTOCOL);
    }
  }
  return fail(ACX_PROTOCOL);  // no end byte
}

int rcv_list(pacx *acx, int index, const char *chunk, int len, int blocking) {
  OKU_LOG(60, ARGV_MODULE, 340, "Entering (the_index=%d, dts_state=%s, blocking=%s)", index,
          dts_state_str(acx->dts_state), blocking_str(blocking));
  plist *list;
  plist_elem *cur = nullptr;
  const char *p = chunk, *end = chunk + (len > 0 ? len : 0);
  if (acx->dts_state != DTS_READ_LIST) {
    if (p >= end || *p != 'L') return fail(ACX_PROTOCOL);
    ++p;
    const char *name = take_text(&p, end, ACX_NAME_MAX);
    if (!name) return fail(ACX_PROTOCOL);
    list = newlist();
    if (!list) return fail(ACX_NOMEM);
    char *copy = pool_copy(name, std::strlen(name));
    if (!copy) {
      freelist(list);
      return fail(ACX_NOMEM);
    }
    xmfree(list->name);
    list->name = copy;
    acx->values[index] = list;
    acx->types[index] = DTS_LIST;
    acx->dts_state = DTS_READ_LIST;
    acx->rcv_list_tail = nullptr;
  } else {
    list = static_cast<plist *>(acx->values[index]);
    cur = acx->rcv_list_tail;
    if (!next_chunk(acx, NR_LIST_NEXT, &p, &end)) return 0;
  }
  for (;;) {
    int r = list_entries(acx, list, &cur, p, end);
    if (r != -2) return r;
    acx->dts_state = DTS_READ_LIST;
    acx->rcv_list_tail = cur;
    if (blocking == ACX_BREAK) {
      OKU_LOG(60, ARGV_MODULE, 350, "Incomplete LIST");
      return -2;
    }
    if (!next_chunk(acx, NR_LIST_NEXT, &p, &end)) return 0;
  }
}

int rcv_elem(pacx *acx, int index, const char *chunk, int len, int blocking) {
  OKU_LOG(60, ARGV_MODULE, 360, "Entering (the_index=%d, dts_state=%s, blocking=%s)", index,
          dts_state_str(acx->dts_state), blocking_str(blocking));
  plist_elem *elem;
  const char *p = chunk, *end = chunk + (len > 0 ? len : 0);
  if (acx->dts_state != DTS_READ_ELEM) {
    if (p >= end || *p != 'T') return fail(ACX_PROTOCOL);
    ++p;
    // An element of its own, from the allocator the list layer uses for elements.
    elem = static_cast<plist_elem *>(pgetnfn ? pgetnfn(sizeof(plist_elem))
                                             : oku_malloc(sizeof(plist_elem)));
    if (!elem) return fail(ACX_NOMEM);
    std::memset(elem, 0, sizeof(plist_elem));
    acx->values[index] = elem;
    acx->types[index] = DTS_ELEM;
    acx->dts_state = DTS_READ_ELEM;
  } else {
    elem = static_cast<plist_elem *>(acx->values[index]);
    if (!next_chunk(acx, NR_ELEM_NEXT, &p, &end)) return 0;
  }
  for (;;) {
    while (p < end && *p == 'P') {
      ++p;
      if (!put_entry(acx, elem, &p, end)) return 0;
    }
    if (p >= end) return fail(ACX_PROTOCOL);
    if (*p == 'E') return -1;
    if (*p != 'N') return fail(ACX_PROTOCOL);
    if (blocking == ACX_BREAK) {
      OKU_LOG(60, ARGV_MODULE, 370, "Incomplete ELEM");
      return -2;
    }
    if (!next_chunk(acx, NR_ELEM_NEXT, &p, &end)) return 0;
  }
}

// Makes the binary block of value index hold at least `need` bytes (never more than
// the announced size), keeping what it holds.
static bool bin_room(pacx *acx, int index, int need, int total) {
  if (need <= acx->bin_capacity) return true;
  long long cap = 2LL * acx->bin_capacity;
  if (cap < need) cap = need;
  if (cap > total) cap = total;
  auto *block = static_cast<char *>(oku_malloc(static_cast<unsigned>(cap)));
  if (!block) return false;
  if (acx->values[index]) {
    std::memcpy(block, acx->values[index], static_cast<size_t>(acx->bin_received));
    xmfree(acx->values[index]);
  }
  acx->values[index] = block;
  acx->bin_capacity = static_cast<int>(cap);
  return true;
}

// Reads the pending bytes of the current chunk: into the caller's buffer (as many as
// it holds, at its start) or appended to the value's block.
static int bin_piece(pacx *acx, int index, char *buffer, int size, int total) {
  int n = acx->bin_pending;
  char *dest;
  if (buffer && size > 0) {
    if (n > size) n = size;
    dest = buffer;
  } else {
    if (!bin_room(acx, index, acx->bin_received + n, total)) return fail(ACX_NOMEM);
    dest = static_cast<char *>(acx->values[index]) + acx->bin_received;
  }
  if (!read_payload(acx, dest, n)) return 0;
  acx->bin_received += n;
  acx->bin_delivered += n;
  acx->bin_pending -= n;
  return -1;
}

int rcv_binary(pacx *acx, int index, char *buffer, int size, int blocking) {
  OKU_LOG(60, ARGV_MODULE, 380, "Entering (the_index=%d, dts_state=%s, blocking=%s)", index,
          dts_state_str(acx->dts_state), blocking_str(blocking));
  const int total = acx->types[index] < 0 && acx->types[index] != INT_MIN ? -acx->types[index] : 0;
  bool next = acx->dts_state == DTS_READ_BINARY;
  if (!next) {
    // The size announced in the type map bounds everything that follows.
    if (total == 0 || acx->bin_pending > total || over_limit(acx, total - acx->bin_pending)) {
      read_payload(acx, rcvbuf, acx->bin_pending);  // keeps the stream in step
      return fail(ACX_PROTOCOL);
    }
    acx->bin_received = 0;
    acx->bin_capacity = 0;
    if (!(buffer && size > 0) &&
        !bin_room(acx, index, total < BIN_FIRST_BLOCK ? total : BIN_FIRST_BLOCK, total))
      return fail(ACX_NOMEM);
    acx->dts_state = DTS_READ_BINARY;
    if (!bin_piece(acx, index, buffer, size, total)) return 0;
  }
  for (;;) {
    if (next) {
      if (acx->bin_pending == 0) {
        std::uint16_t code;
        int n;
        if (!read_header(acx, &code, &n)) return 0;
        if (code != NR_BINARY_NEXT) {
          if (n > 0) read_payload(acx, rcvbuf, n);
          return fail(ACX_PROTOCOL);
        }
        if (n > total - acx->bin_received) {
          read_payload(acx, rcvbuf, n);
          return fail(ACX_PROTOCOL);
        }
        acx->bin_pending = n;
      }
      if (!bin_piece(acx, index, buffer, size, total)) return 0;
    }
    next = true;
    if (acx->bin_received == total) return -1;
    if (acx->bin_received > total) return fail(ACX_PROTOCOL);
    if (blocking == ACX_BREAK) {
      OKU_LOG(60, ARGV_MODULE, 390, "Incomplete BINARY");
      return -2;
    }
  }
}

// A number at the start of a text of the head (ending at `last`, its NUL) as strtol
// reads it: the plain form ("-"? digits) at once, any other (spaces, a sign, out of
// range) through strtol itself. *end is past it.
static long head_number(const char *p, const char *last, const char **end, bool *range_error) {
  long v = 0;
  auto [q, ec] = std::from_chars(p, last, v);
  if (ec == std::errc() && q != p) {
    *end = q;
    *range_error = false;
    return v;
  }
  char *e;
  errno = 0;
  v = std::strtol(p, &e, 10);
  *end = e;
  *range_error = errno != 0;
  return v;
}

// Parses a decimal number that fills the whole text; false otherwise.
static bool whole_number(const char *s, long long *out) {
  if (!*s) return false;
  const char *const last = s + std::strlen(s);
  const char *end;
  bool range_error = false;
  const long v = head_number(s, last, &end, &range_error);
  if (end != last || range_error) return false;
  *out = v;
  return true;
}

// Fills the type array from the head's type map, which must give the type of every
// index exactly once ("%d:%d," entries). False on any other form.
static bool parse_type_map(const char *map, int argc, int *types, unsigned char *seen) {
  const char *p = map;
  const char *const last = map + std::strlen(map);
  int entries = 0;
  while (*p) {
    const char *end;
    bool bad = false;
    long idx = head_number(p, last, &end, &bad);
    if (end == p || *end != ':' || bad || idx < 0 || idx >= argc || seen[idx]) return false;
    p = end + 1;
    long type = head_number(p, last, &end, &bad);
    if (end == p || *end != ',' || bad || type < INT_MIN || type > INT_MAX) return false;
    p = end + 1;
    seen[idx] = 1;
    types[idx] = static_cast<int>(type);
    ++entries;
  }
  return entries == argc;
}

// Reads a new head and sets up the vector under way. -1 with a vector (or argc 0:
// *empty set), 0 failure.
static int read_head(pacx *acx, bool *empty) {
  // Texts the packet may not bring stay empty; nothing reads past a text's end.
  char count[ACX_HEADSTR_SIZE], lastflag[ACX_HEADSTR_SIZE], transnum[ACX_HEADSTR_SIZE];
  count[0] = lastflag[0] = transnum[0] = '\0';
  rcvbuf[0] = '\0';
  std::uint16_t code = 0, param = 0;
  int r = rrdargs(acx->pconn, &code, &param, count, ACX_HEADSTR_SIZE, lastflag, ACX_HEADSTR_SIZE,
                  transnum, ACX_HEADSTR_SIZE, rcvbuf, ACX_RCVBUF_SIZE, static_cast<char *>(nullptr));
  if (r < 0) {
    nlp_errno = param == NLE_PEERCLOSED ? NLE_PEERCLOSED : NLE_READCOMM;
    return fail(ACX_READ);
  }
  if (code == NR_CLOSE) {
    nlp_errno = NLE_PEERCLOSED;
    return fail(ACX_PEERCLOSED);
  }
  if (code != NR_DCX_ARGV) return fail(ACX_PROTOCOL);
  long long argc = 0, num;
  bool count_ok = whole_number(count, &argc);
  acx->last = std::atoi(lastflag) ? -1 : 0;
  if (!whole_number(transnum, &num) || num != static_cast<long long>(acx->transnum)) {
    OKU_LOG(10, ARGV_MODULE, 400, "Received transaction number %ld instead of %ld",
            static_cast<long>(std::atoll(transnum)), static_cast<long>(acx->transnum));
    return fail(ACX_BADTRANSNUM);
  }
  // Every entry of the type map takes at least four bytes ("0:1,"): a count the map
  // cannot describe is refused before anything is allocated for it.
  size_t maplen = std::strlen(rcvbuf);
  if (!count_ok || argc < 0 || static_cast<size_t>(argc) > maplen / 4) return fail(ACX_PROTOCOL);
  acx->argc = static_cast<int>(argc);
  acx->the_index = 0;
  acx->dts_state = 0;
  acx->rcv_bytes = 0;
  if (argc == 0) {
    *empty = true;
    return -1;
  }
  size_t n = static_cast<size_t>(argc);
  acx->values = static_cast<void **>(oku_malloc(static_cast<unsigned>(n * sizeof(void *))));
  acx->types = static_cast<int *>(oku_malloc(static_cast<unsigned>(n * sizeof(int))));
  // The map's marks of the indexes met, on the stack for the common short vector.
  unsigned char few[64];
  auto *seen = n <= sizeof few ? few : static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(n)));
  if (!acx->values || !acx->types || !seen) {
    if (seen && seen != few) xmfree(seen);
    return fail(ACX_NOMEM);
  }
  std::memset(acx->values, 0, n * sizeof(void *));
  std::memset(acx->types, 0, n * sizeof(int));
  std::memset(seen, 0, n);
  bool ok = parse_type_map(rcvbuf, acx->argc, acx->types, seen);
  if (seen != few) xmfree(seen);
  return ok ? -1 : fail(ACX_PROTOCOL);
}

// Receives (more of) the binary value at the_index, into the session's binary buffer
// when one is set (acx_set_binary_buf).
static int rcv_binary_arg(pacx *acx, int blocking) {
  return rcv_binary(acx, acx->the_index, static_cast<char *>(acx->bin_buf), acx->bin_buf ? acx->bin_bufsize : 0,
                    blocking);
}

// Receives the argument at the_index, starting with its first packet. -1 complete,
// -2 more chunks to come, 0 failure.
static int rcv_argument(pacx *acx, int blocking) {
  const int i = acx->the_index;
  std::uint16_t code;
  int len;
  if (!read_header(acx, &code, &len)) return 0;
  if (code == NR_BINARY) {
    acx->bin_pending = len;
    return rcv_binary_arg(acx, blocking);
  }
  if (!read_payload(acx, rcvbuf, len)) return 0;
  int type = 0;
  switch (code) {
    case NR_ASCIIZ:
      type = DTS_ASCIIZ;
      break;
    case NR_DSP_MESSAGE:
      type = DTS_DSP_MESSAGE;
      break;
    case NR_MESSAGE:
      type = DTS_MESSAGE;
      break;
    case NR_INT4: {
      if (len < 4) return fail(ACX_PROTOCOL);
      auto *v = static_cast<std::int32_t *>(oku_malloc(4));
      if (!v) return fail(ACX_NOMEM);
      *v = get_be32(reinterpret_cast<unsigned char *>(rcvbuf));
      acx->values[i] = v;
      acx->types[i] = DTS_INT4;
      return -1;
    }
    case NR_NOT_AN_ARG:
      acx->values[i] = nullptr;
      acx->types[i] = DTS_NOT_AN_ARG;
      return -1;
    case NR_SHM: {
      if (len < 12) return fail(ACX_PROTOCOL);
      auto *v = static_cast<std::int32_t *>(oku_malloc(12));
      if (!v) return fail(ACX_NOMEM);
      for (int k = 0; k < 3; ++k) v[k] = get_be32(reinterpret_cast<unsigned char *>(rcvbuf + 4 * k));
      acx->values[i] = v;
      acx->types[i] = DTS_SHM;
      return -1;
    }
    case NR_XML: {
      if (len <= 0 || !std::memchr(rcvbuf, '\0', static_cast<size_t>(len))) return fail(ACX_PROTOCOL);
      okuml_doc *doc = new_okuml();
      if (!doc) return fail(ACX_NOMEM);
      acx->values[i] = doc;
      acx->types[i] = DTS_XML;
      int pr = okuml_read_memory(doc, rcvbuf);
      if (pr != 0) {
        if (pr == 2) OKU_LOG(60, ARGV_MODULE, 410, "XML_SYNTAX_ERROR");
        return fail(ACX_PARSE);
      }
      return -1;
    }
    case NR_LIST:
      return rcv_list(acx, i, rcvbuf, len, blocking);
    case NR_ELEM:
      return rcv_elem(acx, i, rcvbuf, len, blocking);
    default:
      return fail(ACX_PROTOCOL);
  }
  // A text: it must end inside the payload.
  const void *nul = len > 0 ? std::memchr(rcvbuf, '\0', static_cast<size_t>(len)) : nullptr;
  if (!nul) return fail(ACX_PROTOCOL);
  char *text = carve_copy(acx->rcv_arena, rcvbuf, static_cast<size_t>(static_cast<const char *>(nul) - rcvbuf));
  if (!text) return fail(ACX_NOMEM);
  acx->values[i] = text;
  acx->types[i] = type;
  return -1;
}

// Moves past the argument just completed: -1, or -2 in resumable mode while
// arguments remain.
static int argument_done(pacx *acx, int blocking) {
  ++acx->the_index;
  acx->dts_state = DTS_INCOMPLETE;
  return blocking == ACX_BREAK && acx->the_index < acx->argc ? -2 : -1;
}

// Clears the caller's four slots.
static void clear_slots(int *argc, void ***values, int **types, int *last) {
  if (argc) *argc = 0;
  if (values) *values = nullptr;
  if (types) *types = nullptr;
  if (last) *last = 0;
}

// Forgets the vector under way, releasing it.
static void drop_vector(pacx *acx) {
  if (acx->values) dts_free(acx->argc, acx->values, acx->types, 1);
  else if (acx->types) xmfree(acx->types);
  acx->values = nullptr;
  acx->types = nullptr;
  acx->argc = 0;
  acx->the_index = 0;
  acx->bin_pending = 0;
}

namespace {
// A vector received in one waiting call is one unit for the connection's read bound:
// a peer cannot stretch it by sending each packet just in time.
struct vector_deadline {
  pconn *conn;
  vector_deadline(pacx *acx, int blocking)
      : conn(blocking != ACX_BREAK && acx_valid(acx) ? acx->pconn : nullptr) {
    nlp_hold_deadline(conn, 1);
  }
  ~vector_deadline() { nlp_hold_deadline(conn, 0); }
  vector_deadline(const vector_deadline &) = delete;
  vector_deadline &operator=(const vector_deadline &) = delete;
};

// The arena of one acx_rcv call. What was carved stays with the received values;
// a vector resumed by a later call carves from that call's arena.
struct vector_arena {
  pacx *acx;
  xmem_arena arena;
  explicit vector_arena(pacx *a) : acx(acx_valid(a) ? a : nullptr) {
    if (acx) acx->rcv_arena = &arena;
  }
  ~vector_arena() {
    if (acx) acx->rcv_arena = nullptr;
    xmem_arena_close(&arena);
  }
  vector_arena(const vector_arena &) = delete;
  vector_arena &operator=(const vector_arena &) = delete;
};
}  // namespace

int acx_rcv(pacx *acx, int *argc, void ***values, int **types, int *last, int blocking) {
  OKU_LOG(60, ARGV_MODULE, 420, "Entering (blocking=%s)",
          blocking_str(blocking));
  if (acx) acx->bin_delivered = 0;
  if (in_replay(acx)) return -1;
  vector_deadline bound(acx, blocking);
  vector_arena carving(acx);
  if (!argc || !values || !types || !last) {
    assert_error("acxrcv", __LINE__);
    acx_errno = ACX_BADPARAM;
    clear_slots(argc, values, types, last);
    return 0;
  }
  acx_clear_errors();
  int r = 0;
  if (!acx_valid(acx)) {
    fail(ACX_BADID);
  } else if (acx->status == ACX_NOT_CONNECTED) {
    fail(ACX_NOTCONNECTED);
  } else {
    bool empty = false;
    if (acx->values) {
      // Resume the argument under way.
      switch (acx->dts_state) {
        case DTS_INCOMPLETE:
          r = -1;
          break;
        case DTS_READ_BINARY:
          r = rcv_binary_arg(acx, blocking);
          break;
        case DTS_READ_ELEM:
          r = rcv_elem(acx, acx->the_index, nullptr, 0, blocking);
          break;
        case DTS_READ_LIST:
          r = rcv_list(acx, acx->the_index, nullptr, 0, blocking);
          break;
        default:
          r = fail(ACX_PROTOCOL);
          break;
      }
      if (r == -1 && acx->dts_state != DTS_INCOMPLETE) r = argument_done(acx, blocking);
    } else {
      r = read_head(acx, &empty);
    }
    // The argument loop: -1 after each complete argument, -2 to come back later.
    while (r == -1 && !empty && acx->the_index < acx->argc) {
      r = rcv_argument(acx, blocking);
      if (r == -1) r = argument_done(acx, blocking);
    }
    if (r == -2) {
      clear_slots(argc, values, types, last);
      OKU_LOG(60, ARGV_MODULE, 430, "Incomplete DTS");
      return -2;
    }
    if (r == -1) {
      *argc = acx->argc;
      *values = acx->values;
      *types = acx->types;
      *last = acx->last;
      acx->values = nullptr;
      acx->types = nullptr;
      acx->argc = 0;
      acx->the_index = 0;
      acx->dts_state = DTS_WAIT;
      if (*last) acx->status = ACX_SESSION_OPEN;
      acx->last = 0;
      OKU_LOG(60, ARGV_MODULE, 440, "Normal end (argc=%d, last=%s)", *argc, yesno(*last));
      return -1;
    }
    drop_vector(acx);
  }
  OKU_LOG(10, ARGV_MODULE, 450, "Bad end: %s", acx_errstr(acx_errno));
  clear_slots(argc, values, types, last);
  return 0;
}
