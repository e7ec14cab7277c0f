// The archive stream's writer.
#include "sysdbsvc/archive/okuar_backup.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acx/argvec.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/syshelp.h"
#include "sysdbsvc/archive/okuar_chksum.h"
#include "sysdbsvc/archive/okuar_format.h"

// Failure line of the writer's entry points.
#define OKUAR_BAD_END(msgnum)            \
  do {                                   \
    nl_line = __LINE__;                  \
    OKU_LOG(10, OKUAR_MODULE, msgnum, "Bad end"); \
  } while (0)

// A full data record: its outer and inner heads and a block of file bytes.
static constexpr int DATA_RECORD = 2 * OKUAR_HEAD_LEN + OKUAR_DATA_BLOCK;
// The data records the buffer holds one after another.
static constexpr int DATA_RECORDS = OKUAR_BUFSIZE / DATA_RECORD;
// Bytes of records the connection holds before it writes them.
static constexpr int GATHER_BYTES = 65536;

okuar_backup *new_okuar_backup(FILE *out, pacx *acx) {
  auto *w = static_cast<okuar_backup *>(oku_malloc(sizeof(okuar_backup)));
  if (!w) return nullptr;
  std::memset(w, 0, sizeof *w);
  w->buffer = static_cast<unsigned char *>(oku_malloc(OKUAR_BUFSIZE));
  if (!w->buffer) {
    xmfree(w);
    return nullptr;
  }
  w->out = out;
  w->acx = acx;
  w->pos = w->buffer;
  w->end = w->buffer + OKUAR_BUFSIZE;
  if (pconn *c = acx ? acx->pconn : nullptr; c && !(c->flags & PCONN_DELAYED)) {
    w->gathering = 1;
    w->saved_wcapacity = c->wcapacity;
    c->wcapacity = GATHER_BYTES;
    c->flags |= PCONN_DELAYED;
  }
  return w;
}

void delete_okuar_backup(okuar_backup *w) {
  if (!w) return;
  (void)_okuar_backup_flush_buffer(w);
  if (pconn *c = w->gathering && w->acx ? w->acx->pconn : nullptr) {
    (void)nlp_flush_writes(c);  // a failure is logged by the transport and closes the connection
    c->flags &= ~PCONN_DELAYED;
    c->wcapacity = w->saved_wcapacity;
    nlp_drop_writes(c);  // left only behind a failed write
  }
  xmfree(w->buffer);
  xmfree(w);
}

bool okuar_backup_set_handlers(okuar_backup *w, okuar_backup_fn dir_begin, okuar_backup_fn dir_end,
                               okuar_backup_fn file_begin, okuar_backup_fn file_end, okuar_backup_fn link_begin,
                               okuar_backup_fn link_end, void *user) {
  if (!w) return false;
  w->dir_begin = dir_begin;
  w->dir_end = dir_end;
  w->file_begin = file_begin;
  w->file_end = file_end;
  w->link_begin = link_begin;
  w->link_end = link_end;
  w->user = user;
  return true;
}

void okuar_backup_stop(okuar_backup *w) {
  if (w) w->stop = 1;
}

// Sends n bytes of the buffer from p as one binary value.
static bool send_bytes(okuar_backup *w, unsigned char *p, std::size_t n) {
  void *values[1] = {p};
  int types[1] = {-static_cast<int>(n)};
  return acx_snd(w->acx, 1, values, types, 0, 1) == -1;
}

bool _okuar_backup_flush_buffer(okuar_backup *w) {
  std::size_t n = static_cast<std::size_t>(w->pos - w->buffer);
  if (n == 0) return true;
  okuar_chksum_update(w->buffer, n);
  if (w->out) (void)std::fwrite(w->buffer, 1, n, w->out);
  if (w->acx && !send_bytes(w, w->buffer, n)) {
    OKUAR_BAD_END(10);
    return false;
  }
  w->pos = w->buffer;
  return true;
}

bool _okuar_backup_push_props(okuar_backup *w, const char **names, const char **values, const int *lengths) {
  if (!names || !values || !names[0] || !values[0]) return true;
  unsigned char *record = nullptr;  // start of the open record, null when none
  int body = 0;
  // Writes the open record's head and flushes the buffer.
  auto close_record = [&]() -> bool {
    if (record) okuar_put_head(reinterpret_cast<char *>(record), body);
    record = nullptr;
    body = 0;
    return _okuar_backup_flush_buffer(w);
  };
  for (int i = 0; names[i] && values[i]; ++i) {
    const long namelen = static_cast<long>(std::strlen(names[i])) + 1;
    const long vallen = lengths[i] > 0 ? lengths[i] : 0;
    const long pair = namelen + vallen;
    if (pair > OKUAR_MAX_BODY) {
      OKU_LOG(10, OKUAR_MODULE, 20, "Property '%s' of %ld bytes does not fit in a record", names[i], vallen);
      OKUAR_BAD_END(30);
      return false;
    }
    const long need = pair + (record ? 0 : OKUAR_HEAD_LEN);
    if (need > w->end - w->pos && !close_record()) return false;
    if (!record) {
      record = w->pos;
      w->pos += OKUAR_HEAD_LEN;
    }
    std::memcpy(w->pos, names[i], static_cast<std::size_t>(namelen));
    w->pos += namelen;
    std::memcpy(w->pos, values[i], static_cast<std::size_t>(vallen));
    w->pos += vallen;
    body += static_cast<int>(pair);
  }
  return !record || close_record();
}

// Writes the outer and inner heads of a data record of n file bytes at `at`.
static void put_data_heads(unsigned char *at, int n) {
  okuar_put_head(reinterpret_cast<char *>(at), n + OKUAR_HEAD_LEN);
  okuar_put_head(reinterpret_cast<char *>(at) + OKUAR_HEAD_LEN, n);
}

bool _okuar_backup_push_bin(okuar_backup *w, const char *data, int length) {
  while (length > 0) {
    if (w->end - w->pos <= 2 * OKUAR_HEAD_LEN && !_okuar_backup_flush_buffer(w)) return false;
    int n = static_cast<int>(w->end - w->pos) - 2 * OKUAR_HEAD_LEN;
    if (n > length) n = length;
    put_data_heads(w->pos, n);
    w->pos += 2 * OKUAR_HEAD_LEN;
    std::memcpy(w->pos, data, static_cast<std::size_t>(n));
    w->pos += n;
    if (!_okuar_backup_flush_buffer(w)) return false;
    data += n;
    length -= n;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Entries

enum class Kind { dir, file, link };

// The object's full path from its parent and name.
static std::string full_path(Kind kind, const char *parent, const char *name) {
  std::string p = parent ? parent : "";
  if (!p.empty() && p.back() == '/') p.pop_back();
  if (kind == Kind::file && p.empty()) return name;
  if (kind == Kind::link && !p.empty() && p.back() == ':') return p + name;
  if (!p.empty() && p.back() == '/') return p + name;
  return p + "/" + name;
}

// The property texts of an entry, in the record's order. The texts are the caller's
// or numbers formatted here (an entry has at most 10 properties): no allocation.
class Props {
 public:
  Props(const Props &) = delete;
  Props &operator=(const Props &) = delete;
  Props() = default;
  void add(const char *name, const char *value) {
    names_[n_] = name;
    values_[n_] = value;
    lens_[n_++] = static_cast<int>(std::strlen(value)) + 1;
  }
  void add_number(const char *name, long long v) {
    char *text = numbers_[n_];
    std::snprintf(text, sizeof numbers_[n_], "%lld", v);
    add(name, text);
  }
  bool push(okuar_backup *w) {
    names_[n_] = nullptr;
    values_[n_] = nullptr;
    lens_[n_] = 0;
    return _okuar_backup_push_props(w, names_, values_, lens_);
  }

 private:
  static constexpr int MAX = 10;
  const char *names_[MAX + 1];
  const char *values_[MAX + 1];
  int lens_[MAX + 1];
  char numbers_[MAX][24];
  int n_ = 0;
};

static void common_props(Props &p, const std::string &path, const char *name, const struct stat *st) {
  p.add("s_host", localhost ? localhost : "");
  p.add("s_locat", path.c_str());
  p.add("s_cmpnt", name);
  p.add_number("n_mode", st->st_mode & 0xFFFF);
  p.add_number("n_uid", st->st_uid);
  p.add_number("n_gid", st->st_gid);
}

// Flushes, then emits the checksum record of the entry.
static bool push_checksum(okuar_backup *w) {
  if (!_okuar_backup_flush_buffer(w)) return false;
  char text[32];
  okuar_chksum_text(text, sizeof text);
  const char *names[] = {"n_cksum", nullptr};
  const char *values[] = {text, nullptr};
  const int lens[] = {static_cast<int>(std::strlen(text)) + 1, 0};
  return _okuar_backup_push_props(w, names, values, lens) && _okuar_backup_flush_buffer(w);
}

static bool usable(okuar_backup *w, int msgnum) {
  if (w && !w->stop) return true;
  OKUAR_BAD_END(msgnum);
  return false;
}

// The start of an object's entry: false with *result set when the writer cannot
// write (false) or the begin callback skips the object (true).
static bool begin_entry(okuar_backup *w, okuar_backup_fn begin, const char *parent, const char *name,
                        const struct stat *st, int msgnum, bool *result) {
  *result = false;
  if (!usable(w, msgnum)) return false;
  if (begin && !begin(parent, name, st, w->user)) {
    *result = true;
    return false;
  }
  okuar_chksum_reset();
  return true;
}

// Emits the data records laid out one after another from the buffer's start, their
// file bytes in place: `records` records, full blocks but the last, which holds `last`
// bytes. Each is what _okuar_backup_push_bin makes of its block and goes out as that
// call's flush sends it: its heads written, the checksum updated with it, sent on its
// own. The output file, which would get the same bytes record after record, gets them
// in one write. A failed send fails as the flush fails: the records before it have gone
// out, the output file has it too, and it stays in the buffer.
static bool emit_data_records(okuar_backup *w, int records, int last) {
  unsigned char *at = w->buffer;
  for (int i = 0; i < records; ++i) {
    const int n = i + 1 < records ? OKUAR_DATA_BLOCK : last;
    put_data_heads(at, n);
    const auto size = static_cast<std::size_t>(n + 2 * OKUAR_HEAD_LEN);
    okuar_chksum_update(at, size);
    if (w->acx && !send_bytes(w, at, size)) {
      if (w->out) (void)std::fwrite(w->buffer, 1, static_cast<std::size_t>(at + size - w->buffer), w->out);
      std::memmove(w->buffer, at, size);
      w->pos = w->buffer + size;
      OKUAR_BAD_END(10);
      return false;
    }
    at += size;
  }
  if (w->out) (void)std::fwrite(w->buffer, 1, static_cast<std::size_t>(at - w->buffer), w->out);
  w->pos = w->buffer;
  return true;
}

// The file's bytes as data records of OKUAR_DATA_BLOCK bytes, read straight into
// their places in the buffer, as many records at a time as it holds; false on a read
// error, which would otherwise archive a truncated file as a good one.
static bool push_file_data(okuar_backup *w, const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    OKU_LOG(10, OKUAR_MODULE, 40, "Unable to open file '%s'", path.c_str());
    return false;
  }
  // The property record went out whole: the buffer is empty.
  bool ok = _okuar_backup_flush_buffer(w);
  iovec blocks[DATA_RECORDS];
  for (int i = 0; i < DATA_RECORDS; ++i)
    blocks[i] = {w->buffer + i * DATA_RECORD + 2 * OKUAR_HEAD_LEN, static_cast<std::size_t>(OKUAR_DATA_BLOCK)};
  while (ok) {
    ssize_t n = readv(fd, blocks, DATA_RECORDS);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      OKU_LOG(10, OKUAR_MODULE, 50, "Unable to read file '%s'", path.c_str());
      ok = false;
      break;
    }
    if (n == 0) break;
    const auto records = static_cast<int>((n + OKUAR_DATA_BLOCK - 1) / OKUAR_DATA_BLOCK);
    ok = emit_data_records(w, records, static_cast<int>(n) - (records - 1) * OKUAR_DATA_BLOCK);
    // A regular file reads short only at its end: no second read to learn it.
    if (n < static_cast<ssize_t>(DATA_RECORDS) * OKUAR_DATA_BLOCK) break;
  }
  close(fd);
  return ok;
}

bool okuar_backup_file(okuar_backup *w, const char *parent, const char *name, const struct stat *st) {
  bool result;
  if (!begin_entry(w, w->file_begin, parent, name, st, 60, &result)) return result;
  const std::string path = full_path(Kind::file, parent, name);
  Props p;
  common_props(p, path, name, st);
  p.add_number("n_size", static_cast<std::int32_t>(static_cast<std::uint32_t>(st->st_size)));
  p.add_number("n_mtime", st->st_mtime);
  p.add_number("n_atime", st->st_atime);
  p.add_number("n_ctime", st->st_ctime);
  if (!p.push(w)) return false;
  if (st->st_size != 0 && !push_file_data(w, path)) return false;
  if (!push_checksum(w)) return false;
  if (w->file_end) (void)w->file_end(parent, name, st, w->user);
  return true;
}

bool okuar_backup_link(okuar_backup *w, const char *parent, const char *name, const struct stat *st) {
  bool result;
  if (!begin_entry(w, w->link_begin, parent, name, st, 70, &result)) return result;
  const std::string path = full_path(Kind::link, parent, name);
  char target[OKUAR_TOKEN_MAX + 1];
  ssize_t n = readlink(path.c_str(), target, OKUAR_TOKEN_MAX);
  if (n < 0) {
    OKUAR_BAD_END(80);
    return false;
  }
  target[n] = '\0';
  Props p;
  common_props(p, path, name, st);
  p.add("s_fslnk", target);
  p.add("s_flink", target);
  if (!p.push(w) || !push_checksum(w)) return false;
  if (w->link_end) (void)w->link_end(parent, name, st, w->user);
  return true;
}

// The directory's names in listing order, without "", "." and "..".
static bool list_dir(const std::string &path, std::vector<std::string> *names) {
  DIR *d = myopendir(path.c_str());
  if (!d) return false;
  while (const char *n = myreaddir(d)) {
    if (!*n || !std::strcmp(n, ".") || !std::strcmp(n, "..")) continue;
    names->emplace_back(n);
  }
  myclosedir(d);
  return true;
}

bool okuar_backup_dir(okuar_backup *w, const char *parent, const char *name, const struct stat *st) {
  bool result;
  if (!begin_entry(w, w->dir_begin, parent, name, st, 90, &result)) return result;
  const std::string path = full_path(Kind::dir, parent, name);
  Props p;
  common_props(p, path, name, st);
  if (!p.push(w) || !push_checksum(w)) return false;
  std::vector<std::string> names;
  if (!list_dir(path, &names)) {
    OKU_LOG(10, OKUAR_MODULE, 100, "Unable to open %s directory", path.c_str());
    return false;
  }
  for (const std::string &child : names) {
    if (w->stop) break;
    const std::string cpath = path + "/" + child;
    struct stat cst;
    if (lstat(cpath.c_str(), &cst) != 0 && stat(cpath.c_str(), &cst) != 0) {
      OKU_LOG(10, OKUAR_MODULE, 110, "Unable to stat %s", cpath.c_str());
      return false;
    }
    bool ok = true;
    if (S_ISDIR(cst.st_mode))
      ok = okuar_backup_dir(w, path.c_str(), child.c_str(), &cst);
    else if (S_ISREG(cst.st_mode))
      ok = okuar_backup_file(w, path.c_str(), child.c_str(), &cst);
    else if (S_ISLNK(cst.st_mode))
      ok = okuar_backup_link(w, path.c_str(), child.c_str(), &cst);
    if (!ok) return false;
  }
  if (!_okuar_backup_flush_buffer(w)) return false;
  if (w->dir_end) (void)w->dir_end(parent, name, st, w->user);
  return true;
}

bool okuar_backup_file2(okuar_backup *w, const char *path, const struct stat *st) {
  const char *slash = path ? std::strrchr(path, '/') : nullptr;
  if (!slash || std::strlen(path) >= 1024) {
    OKUAR_BAD_END(120);
    return false;
  }
  std::string parent(path, static_cast<std::size_t>(slash - path));
  return okuar_backup_file(w, parent.c_str(), slash + 1, st);
}

bool okuar_backup_onthefly_sendprops(okuar_backup *w, const char **names, const char **values, const int *lengths) {
  if (!usable(w, 130)) return false;
  okuar_chksum_reset();
  return _okuar_backup_push_props(w, names, values, lengths);
}

bool okuar_backup_onthefly_writedata(okuar_backup *w, const char *data, int length) {
  if (!usable(w, 140)) return false;
  if (!data) {
    OKUAR_BAD_END(150);
    return false;
  }
  return _okuar_backup_push_bin(w, data, length);
}

bool okuar_backup_onthefly_end(okuar_backup *w) {
  if (!usable(w, 160)) return false;
  return push_checksum(w);
}
