// The archive stream's reader.
#include "sysdbsvc/archive/okuar_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "acx/argvec.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"
#include "sysdbsvc/archive/okuar_chksum.h"
#include "sysdbsvc/archive/okuar_format.h"
#include "sysdbsvc/archive/okuar_place.h"

// Data records bring 4096 bytes at most: the output file gathers many of them per write.
static constexpr int OKUAR_OUTBUF_SIZE = 1 << 16;

#define OKUAR_BAD_END(msgnum)                     \
  do {                                            \
    nl_line = __LINE__;                           \
    OKU_LOG(10, OKUAR_MODULE, msgnum, "Bad end"); \
  } while (0)

// Missing parents of an entry are made with this mode, whatever the entry's own.
static constexpr int OKUAR_PARENT_MODE = 0755;

// A directory whose mode keeps its owner from adding to it is made writable and
// searchable by its owner first; its own mode comes when the reading has ended.
struct okuar_later_modes {
  std::vector<std::pair<std::string, int>> dirs;  // s_locat and mode, in stream order
};

// The token buffers of the reading, shared by every reader of the process: a name
// and a value, the toggle says which one the next bytes go to.
struct token_buffers {
  char name[OKUAR_TOKEN_MAX + 1];
  char value[OKUAR_TOKEN_MAX + 1];
  int pos;
  int in_value;
};
static token_buffers tokens;          // restoring
static token_buffers extract_tokens;  // in-memory extraction
// The head's bytes after "b_00" and its NUL: how many were read, its two numbers.
static int digit_count;
static long head_first, head_second;

static const char *prop(plist *list, const char *name) {
  char **v = list ? xlgetprop(list, name) : nullptr;
  return v ? *v : nullptr;
}

// The value read as strtol reads it. The writer's plain numbers are read whole by
// from_chars, which answers the same for them; anything else goes to strtol.
static long num_prop(plist *list, const char *name) {
  const char *v = prop(list, name);
  if (!v) return 0;
  const char *end = v + std::strlen(v);
  long n = 0;
  const auto [stop, ec] = std::from_chars(v, end, n);
  return ec == std::errc() && stop == end ? n : std::strtol(v, nullptr, 10);
}

static okuar_restore *make_reader(FILE *in, pacx *acx) {
  auto *r = static_cast<okuar_restore *>(oku_malloc(sizeof(okuar_restore)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->in = in;
  r->acx = in ? nullptr : acx;
  r->block_last = -1;
  r->basefd = r->dirfd = r->outdirfd = r->outfd = r->out_mode = -1;
  r->euid = geteuid();
  r->egid = getegid();
  r->cmask = umask(0);
  umask(r->cmask);
  return r;
}

okuar_restore *new_okuar_restore(FILE *in, pacx *acx) { return make_reader(in, acx); }

okuar_restore *new_okuar_restore_on_the_fly(FILE *in, pacx *acx, okuar_open_fn open_cb, okuar_byte_fn byte_cb,
                                            okuar_close_fn close_cb, void *user) {
  okuar_restore *r = make_reader(in, acx);
  if (!r) return nullptr;
  r->otf = static_cast<okuar_onthefly *>(oku_malloc(sizeof(okuar_onthefly)));
  if (!r->otf) {
    xmfree(r);
    return nullptr;
  }
  *r->otf = okuar_onthefly{0, open_cb, byte_cb, close_cb, user};
  r->onthefly = 1;
  return r;
}

static void drop_block(okuar_restore *r) {
  if (r->block && r->block_owned) xmfree(r->block);
  r->block = nullptr;
  r->block_pos = 0;
  r->block_last = -1;
  r->block_owned = 0;
}

// Closes the output file; with remove, the file is unlinked as well (its content is
// known to be wrong).
static void close_output(okuar_restore *r, bool remove = false) {
  if (r->out) std::fclose(r->out);
  r->out = nullptr;
  r->outfd = r->out_mode = -1;
  if (remove && r->outdirfd >= 0 && r->outname) (void)unlinkat(r->outdirfd, r->outname, 0);
  okuar_release_dir(r, &r->outdirfd);
  if (r->outname) xmfree(r->outname);
  r->outname = nullptr;
}

void delete_okuar_restore(okuar_restore *r) {
  if (!r) return;
  close_output(r);
  drop_block(r);
  okuar_forget_places(r);
  if (r->cosmetic) freelist(r->cosmetic);
  if (r->entry) freelist(r->entry);
  if (r->otf) xmfree(r->otf);
  delete r->later;
  if (r->root) xmfree(r->root);
  if (r->prefix) xmfree(r->prefix);
  if (r->outbuf) xmfree(r->outbuf);
  xmfree(r);
}

bool okuar_set_initial_pkts(okuar_restore *r, int argc, void **values, int *types) {
  if (!r) return false;
  r->ini_argc = values && types ? argc : 0;
  r->ini_values = values;
  r->ini_types = types;
  r->index = 0;
  return true;
}

bool okuar_set_initial_last(okuar_restore *r, int last) {
  if (!r) return false;
  r->ini_last = last != 0;
  return true;
}

bool okuar_restore_set_quick(okuar_restore *r, int quick) {
  if (!r) return false;
  r->quick = quick;
  return true;
}

bool okuar_restore_set_trusted_prefix(okuar_restore *r, const char *prefix) {
  if (!r) return false;
  if (r->prefix) xmfree(r->prefix);
  r->prefix = prefix ? merge_str(prefix, nullptr) : nullptr;
  return true;
}

bool okuar_restore_set_entry_check(okuar_restore *r, okuar_entry_check_fn check, void *user) {
  if (!r) return false;
  r->entry_check = check;
  r->entry_check_user = user;
  return true;
}

// ---------------------------------------------------------------------------
// Source

// The stream cannot be read on: the reading ends and fails.
static bool source_failed(okuar_restore *r, int msgnum, const char *why) {
  OKU_LOG(10, OKUAR_MODULE, msgnum, "Archive stream broken: %s", why);
  r->cut = 1;
  return false;
}

// The path of an entry as the logs show it.
static std::string shown_path(const okuar_restore *r, const char *locat) {
  return r->root ? std::string(r->root) + "/" + locat : std::string(locat);
}

// The path of the entry under way as the logs show it, empty before its properties
// are known.
static std::string entry_path(const okuar_restore *r) {
  const char *locat = r->in_entry ? prop(r->entry, "s_locat") : nullptr;
  return locat ? shown_path(r, locat) : std::string();
}

// The stream does not hold together: the entry under way is dropped (a file written
// for it is removed) and the reading ends and fails.
static bool stream_broken(okuar_restore *r, const char *why) {
  const std::string path = entry_path(r);
  if (path.empty())
    OKU_LOG(10, OKUAR_MODULE, 240, "Archive stream broken: %s", why);
  else
    OKU_LOG(10, OKUAR_MODULE, 250, "Archive stream broken in the entry '%s': %s", path.c_str(), why);
  close_output(r, true);
  r->failed = 1;
  r->cut = 1;
  return false;
}

// The next vector of the connection, whose only value must be binary.
static bool receive_block(okuar_restore *r) {
  int argc = 0, last = 0;
  void **values = nullptr;
  int *types = nullptr;
  // The blocking receive: a value of several chunks arrives whole.
  if (acx_rcv(r->acx, &argc, &values, &types, &last, 1) != -1)
    return source_failed(r, 200, acx_errmsg(acx_errno, nlp_errno));
  if (last) r->last = 1;
  if (argc == 0 && last) {
    dts_free(argc, values, types, -1);
    return false;  // an empty last vector only ends the stream
  }
  if (argc < 1 || types[0] >= 0 || !values[0]) {
    dts_free(argc, values, types, -1);
    return source_failed(r, 210, "a stream value that is not binary");
  }
  r->block = static_cast<unsigned char *>(values[0]);
  r->block_last = -types[0] - 1;
  r->block_pos = 0;
  r->block_owned = 1;
  values[0] = nullptr;
  dts_free(argc, values, types, -1);
  return true;
}

bool _okuar_fill_buffer(okuar_restore *r) {
  for (;;) {
    if (r->block && r->block_pos <= r->block_last) return true;
    drop_block(r);
    switch (r->src_state) {
      case 0:
      case 1:
        r->src_state = 2;
        break;
      case 2:
        while (r->index < r->ini_argc - 1) {
          ++r->index;
          int t = r->ini_types[r->index];
          if (t < 0 && r->ini_values[r->index]) {
            r->block = static_cast<unsigned char *>(r->ini_values[r->index]);
            r->block_pos = 0;
            r->block_last = -t - 1;
            r->block_owned = 0;
            return true;
          }
        }
        r->src_state = 3;
        break;
      case 3:
        r->ini_argc = 0;
        r->ini_values = nullptr;
        r->ini_types = nullptr;
        r->index = 0;
        if (r->ini_last) r->last = 1;
        r->src_state = 4;
        break;
      case 4:
        if (r->in) {
          if (std::ferror(r->in)) return source_failed(r, 220, "read error");
          if (std::feof(r->in)) {
            r->src_state = 5;
            return false;
          }
          r->block = static_cast<unsigned char *>(oku_malloc(OKUAR_READ_BLOCK + 1));
          if (!r->block) return source_failed(r, 230, "no memory");
          r->block_owned = 1;
          r->block_pos = 0;
          r->block_last = static_cast<int>(std::fread(r->block, 1, OKUAR_READ_BLOCK, r->in)) - 1;
          break;
        }
        if (r->acx && !r->last) {
          if (receive_block(r)) return true;
          r->src_state = 5;
          return false;
        }
        r->src_state = 5;
        return false;
      default:
        return false;
    }
  }
}

int _okuar_getc(okuar_restore *r) {
  if ((!r->block || r->block_pos > r->block_last) && !_okuar_fill_buffer(r)) {
    r->src_state = 5;
    return -1;
  }
  const unsigned char b = r->block[r->block_pos++];
  int c = static_cast<signed char>(b);
  unsigned s1 = r->sum1 + b;
  if (s1 > 254) s1 -= 255;
  r->sum1 = s1;
  r->sum2 += s1;
  if (r->sum2 >= 0x7F000000u) r->sum2 %= 255;
  if (r->parse_state == 3) --r->outer;
  if (r->body_state == 3) --r->inner;
  r->prev = r->cur;
  r->cur = c;
  return c;
}

bool _okuar_ungetc(okuar_restore *r) {
  if (r->src_state == 0 || r->src_state == 5 || !r->block || r->block_pos <= 0 || r->block_pos - 1 > r->block_last)
    return false;
  --r->block_pos;
  r->block[r->block_pos] = static_cast<unsigned char>(r->cur);
  // The byte leaves the entry's sums too: it is counted again when read again.
  r->sum2 = (r->sum2 % 255 + 255 - r->sum1 % 255) % 255;
  r->sum1 = (r->sum1 + 255 - static_cast<unsigned char>(r->cur) % 255) % 255;
  if (r->parse_state == 3) ++r->outer;
  if (r->body_state == 3) ++r->inner;
  r->cur = r->prev;
  return true;
}

// ---------------------------------------------------------------------------
// Tokens and heads

// Where the reading is: among names and values (the bare pairs before the first
// record, or a property record's pairs), or at a record head's numbers (a record's
// own, or that of the data record inside it).
static bool at_pairs(const okuar_restore *r) {
  return r->parse_state == 1 || (r->parse_state == 3 && r->body_state == 1);
}
static bool at_head(const okuar_restore *r) {
  return r->parse_state == 2 || (r->parse_state == 3 && r->body_state == 2);
}

// The current byte is a token's first: the sums as they stood before it are noted,
// since a record head may begin here.
static void note_token_start(okuar_restore *r) {
  const unsigned b = static_cast<unsigned char>(r->cur) % 255;
  r->tok_sum1 = (r->sum1 + 255 - b) % 255;
  r->tok_sum2 = (r->sum2 % 255 + 255 - r->sum1 % 255) % 255;
}

// Adds the current byte to the token under way; at its NUL, *done is set and the
// token ended. False for a token longer than the buffers.
static bool take_token_byte(okuar_restore *r, token_buffers &t, bool *done) {
  char *buf = t.in_value ? t.value : t.name;
  *done = false;
  if (t.pos == 0) note_token_start(r);
  if (r->cur != 0) {
    if (t.pos >= OKUAR_TOKEN_MAX) {
      OKU_LOG(10, OKUAR_MODULE, 300, "A name or value of the stream is longer than %d bytes", OKUAR_TOKEN_MAX);
      r->cut = 1;
      return false;
    }
    buf[t.pos++] = static_cast<char>(r->cur);
    return true;
  }
  buf[t.pos] = '\0';
  t.pos = 0;
  *done = true;
  return true;
}

// A name or value has just been completed in the token buffers: a record head's
// "b_00" begins a record, a value is set in its list, a name waits for its value.
static bool token_complete(okuar_restore *r) {
  if (!tokens.in_value && std::strcmp(tokens.name, OKUAR_MAGIC) == 0) {
    if (r->parse_state == 1) {
      // A record begins: its entry's sums start with it, the checksum record's own
      // bytes are left out.
      if (!r->in_entry) {
        r->sum1 = r->sum2 = 0;
        okuar_fletcher_add(&r->sum1, &r->sum2, reinterpret_cast<const unsigned char *>(OKUAR_MAGIC), 5);
        r->rec_sum1 = r->rec_sum2 = 0;
        r->in_entry = 1;
      } else {
        r->rec_sum1 = r->tok_sum1;
        r->rec_sum2 = r->tok_sum2;
      }
      ++r->records;
      r->parse_state = 2;
    } else {
      r->body_state = 2;
      if (r->onthefly)
        (void)_okuar_open_output_file_on_the_fly(r);
      else
        (void)_okuar_open_output_file(r);
    }
    return true;
  }
  // Bare pairs may only come before the first record.
  if (!tokens.in_value && r->parse_state == 1 && r->records > 0)
    return stream_broken(r, "a record head was expected");
  if (tokens.in_value) {
    plist *list = r->parse_state == 1 ? r->cosmetic : r->entry;
    if (!xlmodprop(list, tokens.name, tokens.value)) return source_failed(r, 320, "no memory");
    if (std::strcmp(tokens.name, "n_cksum") == 0) (void)_okuar_read_checksum(r);
  }
  tokens.in_value = !tokens.in_value;
  return true;
}

bool _okuar_read_cosmetic(okuar_restore *r) {
  if (!at_pairs(r)) {
    OKUAR_BAD_END(310);
    r->cut = 1;
    return false;
  }
  bool done = false;
  if (!take_token_byte(r, tokens, &done)) return false;
  return !done || token_complete(r);
}

static bool head_complete(okuar_restore *r);

bool _okuar_read_data_head(okuar_restore *r) {
  if (!at_head(r)) {
    OKUAR_BAD_END(330);
    r->cut = 1;
    return false;
  }
  // Five digits, a NUL, five digits; the first number is the second plus 5.
  if (++digit_count == 1) head_first = head_second = 0;
  const int c = r->cur;
  if (digit_count == 6) {
    if (c == 0) return true;
    digit_count = 0;
    return stream_broken(r, "a record head without its NUL");
  }
  if (c < '0' || c > '9') {
    digit_count = 0;
    return stream_broken(r, "a record head with a length that is not a number");
  }
  long &n = digit_count < 6 ? head_first : head_second;
  n = n * 10 + (c - '0');
  if (digit_count < 11) return true;
  digit_count = 0;
  return head_complete(r);
}

// The two numbers of a record head were read: the record's body, or a data record's
// data, begins.
static bool head_complete(okuar_restore *r) {
  if (head_first != head_second + 5) return stream_broken(r, "the two lengths of a record head do not agree");
  if (r->parse_state == 2) {
    r->outer = r->rec_len = head_second;
    r->parse_state = 3;
    r->inner = 0;
  } else {
    // The data record's own head is 16 bytes of its body.
    if (head_second != r->rec_len - OKUAR_HEAD_LEN)
      return stream_broken(r, "the length of a data record does not agree with its record");
    r->inner = head_second;
    r->body_state = 3;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Entries

// The entry cannot be recreated: the reading goes on, the call fails at its end.
static void refuse_entry(okuar_restore *r) {
  r->failed = 1;
  r->refused = 1;
}

// The caller's check of an entry; a refused entry ends the reading, nothing of it
// written.
static bool entry_accepted(okuar_restore *r, const char *locat) {
  if (!r->entry_check || r->entry_check(locat, r->entry_check_user)) return true;
  refuse_entry(r);
  r->cut = 1;
  return false;
}

// Opens name in dirfd for writing from its start, made when it is missing; only a
// regular file is ever opened: a FIFO, device or socket at the entry's path is left
// alone (a FIFO would hold the restore for ever). -1 otherwise, *not_regular set
// when something else is there.
static int open_regular_output(int dirfd, const char *name, int mode, bool *not_regular, bool *made = nullptr) {
  // Most entries are new: a file made here is this reader's own, regular and empty,
  // with nothing to check or cut. (Cutting an empty file on ext4 would also make its
  // close write the data out at once.)
  *not_regular = false;
  int fd = openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (made) *made = fd >= 0;
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat st;
  *not_regular = fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode);
  if (*not_regular) return -1;
  // Without blocking, in case a FIFO took the name since.
  fd = openat(dirfd, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  *not_regular = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
  int flags = fcntl(fd, F_GETFL);
  if (*not_regular || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The output file's stream: its writes go straight to the descriptor, which it
// closes. (fdopen would first ask the descriptor for its flags, a system call more
// for every file restored.)
static ssize_t stream_write(void *cookie, const char *buf, std::size_t n) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  return static_cast<ssize_t>(done);  // short, or 0: the stream's error
}

static int stream_close(void *cookie) { return close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie))); }

static FILE *output_stream(int fd) {
  return fopencookie(reinterpret_cast<void *>(static_cast<std::intptr_t>(fd)), "wb",
                     cookie_io_functions_t{nullptr, stream_write, nullptr, stream_close});
}

// Whether the entry's owner and group (a missing one counts as 0) are the process's.
static bool owner_is_ours(okuar_restore *r) {
  return num_prop(r->entry, "n_uid") == static_cast<long>(r->euid) &&
         num_prop(r->entry, "n_gid") == static_cast<long>(r->egid);
}

// Whether a file made in the directory gets the process's group whatever the
// directory's set-group-id bit or the mount's rules, and the mode asked less the
// creation mask (no default ACL).
static bool dir_fits(int dirfd, unsigned egid) {
  struct stat st;
  if (fstat(dirfd, &st) != 0 || st.st_gid != egid) return false;
  return fgetxattr(dirfd, "system.posix_acl_default", nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP);
}

// The mode a new file of the entry is made with at once, or -1: made private (0600).
// At once only when the file comes out with the owner and group it ends with, and
// without set-id bits: the mode it is made with is then never wider than its own.
static int open_mode(okuar_restore *r, int dirfd) {
  const int perm = static_cast<int>(num_prop(r->entry, "n_mode") & 07777);
  if ((perm & 07000) != 0 || (!r->quick && !owner_is_ours(r))) return -1;
  if (r->dir_fit == 0) r->dir_fit = dir_fits(dirfd, r->egid) ? 1 : 2;
  return r->dir_fit == 1 ? perm : -1;
}

bool _okuar_open_output_file(okuar_restore *r) {
  if (r->refused) return false;
  // Asked again at every data record of the file. Its names were there when its output
  // was opened, and an entry's pairs are only changed or added: its mode is what may
  // have changed since.
  if (r->out && (num_prop(r->entry, "n_mode") & 0xF000) == 0x8000) return true;
  const char *locat = prop(r->entry, "s_locat");
  if (!locat || !prop(r->entry, "s_cmpnt") || !prop(r->entry, "n_mode")) {
    OKU_LOG(10, OKUAR_MODULE, 400, "No file name, location or mode");
    return true;
  }
  const long mode = num_prop(r->entry, "n_mode");
  okuar_place place;
  std::string why;
  if ((mode & 0xF000) != 0x8000) {
    std::string path = shown_path(r, locat);
    OKU_LOG(10, OKUAR_MODULE, 410, "Data in the not regular file '%s'", path.c_str());
    return false;
  }
  if (r->out) return true;
  if (!entry_accepted(r, locat)) return false;
  if (!okuar_find_place(r, locat, 0755, &place, &why)) {
    OKU_LOG(10, OKUAR_MODULE, 420, "Unable to create directory '%s' (%s)", place.path.c_str(), why.c_str());
    refuse_entry(r);
    return false;
  }
  const int mode_now = open_mode(r, place.dirfd);
  bool not_regular = false, made = false;
  int fd = open_regular_output(place.dirfd, place.name.c_str(), mode_now >= 0 ? mode_now : 0600, &not_regular, &made);
  if (not_regular) {
    OKU_LOG(10, OKUAR_MODULE, 425, "'%s' is not a regular file: the entry is refused", place.path.c_str());
    refuse_entry(r);
    return false;
  }
  if (fd >= 0 && !(r->out = output_stream(fd))) close(fd);
  if (r->out) {
    r->outfd = fd;
    r->out_mode = made && mode_now >= 0 ? (mode_now & ~static_cast<int>(r->cmask)) : -1;
  }
  if (r->out && (r->outbuf || (r->outbuf = static_cast<char *>(oku_malloc(OKUAR_OUTBUF_SIZE)))))
    std::setvbuf(r->out, r->outbuf, _IOFBF, OKUAR_OUTBUF_SIZE);
  if (!r->out) {
    OKU_LOG(10, OKUAR_MODULE, 430, "Unable to create the file '%s'", place.path.c_str());
    refuse_entry(r);
    return false;
  }
  // Kept so that a file whose entry turns out damaged can be removed.
  r->outdirfd = place.dirfd;
  r->outname = merge_str(place.name.c_str(), nullptr);
  return true;
}

bool _okuar_open_output_file_on_the_fly(okuar_restore *r) {
  if (r->otf && r->otf->open_cb && r->otf->open_cb(r->entry, r->otf->user)) {
    r->otf->open = 1;
    return true;
  }
  OKUAR_BAD_END(440);
  return false;
}

// path: as the logs show the entry, or null for the entry's own (made only when a
// line is logged).
static void set_times(okuar_restore *r, int dirfd, const char *name, int fd, const std::string *path) {
  if (r->quick) return;
  timespec ts[2] = {{num_prop(r->entry, "n_atime"), 0}, {num_prop(r->entry, "n_mtime"), 0}};
  int rc = fd >= 0 ? futimens(fd, ts) : utimensat(dirfd, name, ts, AT_SYMLINK_NOFOLLOW);
  if (rc != 0)
    OKU_LOG(10, OKUAR_MODULE, 450, "Unable to change time of file '%s'",
            (path ? *path : shown_path(r, prop(r->entry, "s_locat"))).c_str());
}

static void set_owner(okuar_restore *r, int fd, const std::string *path) {
  if (r->quick) return;
  if (fchown(fd, static_cast<uid_t>(num_prop(r->entry, "n_uid")), static_cast<gid_t>(num_prop(r->entry, "n_gid"))) != 0)
    OKU_LOG(10, OKUAR_MODULE, 460, "Unable to change owner of file '%s'",
            (path ? *path : shown_path(r, prop(r->entry, "s_locat"))).c_str());
}

// Makes the link at the place; one that is already there pointing at target (the
// same stream restored again) counts as made. A link pointing elsewhere is kept.
static bool make_link(const okuar_place &place, const char *target) {
  if (symlinkat(target, place.dirfd, place.name.c_str()) == 0) return true;
  if (errno != EEXIST) return false;
  char buf[4096];
  const ssize_t n = readlinkat(place.dirfd, place.name.c_str(), buf, sizeof buf);
  return n >= 0 && static_cast<std::size_t>(n) == std::strlen(target) && std::memcmp(buf, target, static_cast<std::size_t>(n)) == 0;
}

// Recreates the entry whose checksum record was read. False when it cannot be.
static bool finish_entry(okuar_restore *r) {
  const char *locat = prop(r->entry, "s_locat");
  if (!locat || !prop(r->entry, "s_cmpnt") || !prop(r->entry, "n_mode")) {
    OKU_LOG(10, OKUAR_MODULE, 470, "No file name, location or mode");
    close_output(r);
    return false;
  }
  if (r->refused) return false;
  const long mode = num_prop(r->entry, "n_mode");
  const int perm = static_cast<int>(mode & 07777);
  const long type = mode & 0xF000;
  if (type == 0x8000 && !r->out && !_okuar_open_output_file(r)) return false;
  okuar_place place;
  std::string why;
  if (type == 0x8000) {
    const int fd = r->outfd;
    bool ok = std::fflush(r->out) == 0;
    if (!ok) OKU_LOG(10, OKUAR_MODULE, 480, "Unable to put a character in file");
    set_times(r, -1, nullptr, fd, nullptr);
    // A file made with the entry's owner and mode (see open_mode) is left as it is,
    // unless the entry's pairs changed them since.
    const bool owned = r->out_mode >= 0 && (r->quick || owner_is_ours(r));
    if (!owned) set_owner(r, fd, nullptr);
    // After the owner: a change of owner clears the set-id bits.
    if (!owned || perm != r->out_mode) (void)fchmod(fd, static_cast<mode_t>(perm));
    ok = std::fclose(r->out) == 0 && ok;
    r->out = nullptr;
    close_output(r);
    return ok;
  }
  close_output(r);
  if (!entry_accepted(r, locat)) return false;
  if (type == 0x4000) {
    int fd = -1;
    bool later = false;
    if (okuar_find_place(r, locat, OKUAR_PARENT_MODE, &place, &why)) {
      // A directory that is already there keeps its mode, as before.
      struct stat st;
      later = (perm & 0300) != 0300 && fstatat(place.dirfd, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
      fd = okuar_make_dir(place, later ? perm | 0700 : perm);
    }
    if (fd >= 0 && later) {
      if (!r->later) r->later = new okuar_later_modes;
      r->later->dirs.emplace_back(locat, perm);
    }
    if (fd < 0) {
      OKU_LOG(10, OKUAR_MODULE, 490, "Unable to create dir '%s'", place.path.c_str());
      return false;
    }
    set_times(r, -1, nullptr, fd, &place.path);
    set_owner(r, fd, &place.path);
    close(fd);
    return true;
  }
  const char *target = prop(r->entry, "s_flink");
  if (type == 0xA000 && target) {
    if (!okuar_find_place(r, locat, OKUAR_PARENT_MODE, &place, &why)) {
      OKU_LOG(10, OKUAR_MODULE, 500, "Unable to create directory '%s' (%s)", place.path.c_str(), why.c_str());
      return false;
    }
    if (!make_link(place, target)) {
      OKU_LOG(10, OKUAR_MODULE, 510, "Unable to create link %s", target);
      return false;
    }
    // utime would follow the link and give its target the link's times.
    set_times(r, place.dirfd, place.name.c_str(), -1, &place.path);
    return true;
  }
  if (type == 0xA000)
    OKU_LOG(10, OKUAR_MODULE, 515, "The link '%s' has no target: not restored", shown_path(r, locat).c_str());
  else
    OKU_LOG(10, OKUAR_MODULE, 516, "The entry '%s' is of an unknown type (mode %ld): not restored",
            shown_path(r, locat).c_str(), mode);
  return false;
}

// The checksum record just read is the entry's only pair of its record, and its
// value is the text of the sums over the entry's bytes before that record (kind 0,
// the writer's). A record of another shape breaks the stream; a mismatch only the
// entry (logged).
static bool checksum_matches(okuar_restore *r) {
  const char *value = prop(r->entry, "n_cksum");
  const long whole = static_cast<long>(sizeof "n_cksum" + (value ? std::strlen(value) + 1 : 0));
  if (!value || r->outer != 0 || r->rec_len != whole)
    return stream_broken(r, "the checksum record holds more than the checksum");
  char text[16];
  *std::to_chars(text, text + sizeof text - 1, r->rec_sum1 * 256 + r->rec_sum2).ptr = '\0';
  if (std::strcmp(text, value) == 0) return true;
  OKU_LOG(10, OKUAR_MODULE, 525, "The entry '%s' does not match its checksum (%s in the stream, %s read): not restored",
          entry_path(r).c_str(), value, text);
  return false;
}

bool _okuar_read_checksum(okuar_restore *r) {
  if (r->parse_state == 1) {
    r->parse_state = 0;
    return true;
  }
  if (r->parse_state != 3 || r->body_state != 1) return true;
  const bool whole = checksum_matches(r);
  r->in_entry = 0;
  if (r->cut) return false;
  bool ok;
  if (r->onthefly) {
    ok = r->otf->open || _okuar_open_output_file_on_the_fly(r);
    if (ok && r->otf->close_cb && r->otf->close_cb(r->otf->user)) {
      r->otf->open = 0;
    } else {
      if (ok) OKUAR_BAD_END(520);
      ok = false;
    }
    ok = ok && whole;
  } else if (!whole) {
    close_output(r, true);
    ok = false;
  } else {
    ok = finish_entry(r);
  }
  if (!ok) r->failed = 1;
  // Also after a failure: the next entry's pairs must not join this one's.
  r->body_state = 0;
  r->refused = 0;
  return ok;
}

// A data byte of the current data record.
static bool put_data(okuar_restore *r, const unsigned char *p, std::size_t n) {
  if (r->refused) return true;
  if (r->onthefly) {
    for (std::size_t i = 0; i < n; ++i)
      if (!r->otf->byte_cb || !r->otf->byte_cb(p[i], r->otf->user)) {
        OKU_LOG(10, OKUAR_MODULE, 530, "Unable to put a character in file");
        r->cut = 1;
        return false;
      }
    return true;
  }
  if (!r->out) {
    OKU_LOG(10, OKUAR_MODULE, 540, "No output file");
    r->cut = 1;
    return false;
  }
  if (std::fwrite(p, 1, n, r->out) != n) {
    OKU_LOG(10, OKUAR_MODULE, 550, "Unable to put a character in file");
    r->cut = 1;
    return false;
  }
  return true;
}

bool _okuar_restore_file(okuar_restore *r) {
  switch (r->body_state) {
    case 0:
      if (!r->entry && !(r->entry = newlist())) return source_failed(r, 560, "no memory");
      razlprops(r->entry);
      r->body_state = 1;
      return _okuar_read_cosmetic(r);
    case 1:
      return _okuar_read_cosmetic(r);
    case 2:
      return _okuar_read_data_head(r);
    case 3: {
      if (r->inner < 0) {
        if (r->outer >= 0) return stream_broken(r, "a data record holds more than its data");
        r->body_state = 1;
        return _okuar_read_cosmetic(r);
      }
      unsigned char c = static_cast<unsigned char>(r->cur);
      return put_data(r, &c, 1);
    }
    default:
      r->cut = 1;
      return false;
  }
}

// Moves the bytes of a data record that are already held in one run, as the byte
// loop would have moved them one by one.
static bool data_run(okuar_restore *r) {
  long avail = r->block ? r->block_last - r->block_pos + 1 : 0;
  long n = r->inner < r->outer ? r->inner : r->outer;
  if (n > avail) n = avail;
  if (n <= 1) return false;
  const unsigned char *p = r->block + r->block_pos;
  okuar_fletcher_add(&r->sum1, &r->sum2, p, static_cast<std::size_t>(n));
  r->block_pos += static_cast<int>(n);
  r->outer -= n;
  r->inner -= n;
  r->prev = static_cast<signed char>(p[n - 2]);
  r->cur = static_cast<signed char>(p[n - 1]);
  if (!put_data(r, p, static_cast<std::size_t>(n))) r->src_state = 5;
  return true;
}

// Takes the next n held bytes (n >= 1) as the byte loop would one by one: the sums,
// the record's remaining body, the last two bytes. Names, values and heads are short:
// the sums go byte by byte, as in _okuar_getc (a run adds less than 2^21 to the
// second sum). Never inside a data record's data (see data_run).
static void take_run(okuar_restore *r, long n) {
  const unsigned char *p = r->block + r->block_pos;
  unsigned s1 = r->sum1, s2 = r->sum2;
  for (long i = 0; i < n; ++i) {
    s1 += p[i];
    if (s1 > 254) s1 -= 255;
    s2 += s1;
  }
  if (s2 >= 0x7F000000u) s2 %= 255;
  r->sum1 = s1;
  r->sum2 = s2;
  r->block_pos += static_cast<int>(n);
  if (r->parse_state == 3) r->outer -= n;
  r->prev = n >= 2 ? static_cast<signed char>(p[n - 2]) : r->cur;
  r->cur = static_cast<signed char>(p[n - 1]);
}

// The held bytes the byte loop could take now without meeting the end of the
// record's body.
static long held_run(const okuar_restore *r) {
  long n = r->block ? r->block_last - r->block_pos + 1 : 0;
  if (r->parse_state == 3 && r->outer < n) n = r->outer;
  return n;
}

// Moves the rest of a name or value that is already held in one run, up to its NUL
// (which the byte loop takes); the token's first byte went through the byte loop,
// which noted the sums where the token began. A run stops at the end of the
// record's body and where the token would outgrow its buffer, so that the byte loop
// meets those ends as before.
static bool token_run(okuar_restore *r) {
  if (tokens.pos == 0 || !at_pairs(r)) return false;
  long n = held_run(r);
  if (OKUAR_TOKEN_MAX - tokens.pos < n) n = OKUAR_TOKEN_MAX - tokens.pos;
  const unsigned char *p = r->block ? r->block + r->block_pos : nullptr;
  char *buf = (tokens.in_value ? tokens.value : tokens.name) + tokens.pos;
  long i = 0;
  for (; i < n && p[i] != 0; ++i) buf[i] = static_cast<char>(p[i]);
  if (i == 0) return false;
  take_run(r, i);
  tokens.pos += static_cast<int>(i);
  return true;
}

// Reads a whole name or value that is held in one run with its NUL, as the byte loop
// would: its first byte notes the sums where the token began, the rest and the NUL
// are taken at once, and the token is judged. A token that the held run or the
// record's body cuts, or one longer than the buffers, goes through the byte loop.
// *ok: the judgement's answer.
static bool whole_token_run(okuar_restore *r, bool *ok) {
  if (tokens.pos != 0 || !at_pairs(r)) return false;
  long n = held_run(r);
  if (n > OKUAR_TOKEN_MAX + 1) n = OKUAR_TOKEN_MAX + 1;
  const unsigned char *p = r->block ? r->block + r->block_pos : nullptr;
  const void *nul = p && n > 0 ? std::memchr(p, 0, static_cast<std::size_t>(n)) : nullptr;
  if (!nul) return false;
  const long len = static_cast<const unsigned char *>(nul) - p;
  take_run(r, 1);
  note_token_start(r);
  if (len > 0) take_run(r, len);
  char *buf = tokens.in_value ? tokens.value : tokens.name;
  std::memcpy(buf, p, static_cast<std::size_t>(len));
  buf[len] = '\0';
  *ok = token_complete(r);
  return true;
}

// Reads a whole record head that is held in one run and well formed; anything else
// goes through the byte loop, which tells what is wrong with it.
static bool head_run(okuar_restore *r) {
  if (digit_count != 0 || !at_head(r)) return false;
  constexpr long DIGITS = OKUAR_HEAD_LEN - static_cast<long>(sizeof OKUAR_MAGIC);  // 5, NUL, 5
  if (held_run(r) < DIGITS) return false;
  const unsigned char *p = r->block + r->block_pos;
  long first = 0, second = 0;
  for (long i = 0; i < DIGITS; ++i) {
    if (i == 5) {
      if (p[i] != 0) return false;
      continue;
    }
    if (p[i] < '0' || p[i] > '9') return false;
    long &n = i < 5 ? first : second;
    n = n * 10 + (p[i] - '0');
  }
  take_run(r, DIGITS);
  head_first = first;
  head_second = second;
  return head_complete(r);
}

// Parse state 0: a new, empty cosmetic list, then bare pairs.
static bool start_cosmetic(okuar_restore *r) {
  if (!r->cosmetic && !(r->cosmetic = newlist())) return source_failed(r, 610, "no memory");
  razlprops(r->cosmetic);
  r->parse_state = 1;
  return true;
}

// The current byte is the first after a record's body: the body must have ended
// with a whole pair or with its data.
static bool record_ended_whole(okuar_restore *r) {
  switch (r->body_state) {
    case 0:
      return true;
    case 1:
      if (tokens.pos == 0 && !tokens.in_value) return true;
      return stream_broken(r, "a record ends inside a pair");
    case 3:
      if (r->inner < 0) return true;
      [[fallthrough]];
    default:
      return stream_broken(r, "a data record ends before its data");
  }
}

// An end of the source here leaves no entry half read.
static bool at_entry_boundary(const okuar_restore *r) {
  if (tokens.pos != 0 || tokens.in_value || r->in_entry) return false;
  if (r->parse_state == 0) return true;
  if (r->parse_state == 1) return true;  // after bare pairs (a complete cosmetic block)
  return r->parse_state == 3 && r->body_state == 0 && r->outer == 0;
}

// Gives the directories made open to their owner their own modes, the deepest
// (the latest in the stream) first so that each is still reachable.
static void apply_later_modes(okuar_restore *r) {
  if (!r->later) return;
  for (auto it = r->later->dirs.rbegin(); it != r->later->dirs.rend(); ++it) {
    okuar_place place;
    std::string why;
    int fd = -1;
    if (okuar_find_place(r, it->first.c_str(), OKUAR_PARENT_MODE, &place, &why))
      fd = openat(place.dirfd, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fchmod(fd, static_cast<mode_t>(it->second)) != 0)
      OKU_LOG(10, OKUAR_MODULE, 640, "Unable to change the mode of the directory '%s'", place.path.c_str());
    if (fd >= 0) close(fd);
  }
  r->later->dirs.clear();
}

bool okuar_restore_files(okuar_restore *r, const char *root) {
  if (!r || (!r->in && !r->acx)) {
    OKUAR_BAD_END(600);
    return false;
  }
  if (r->root) xmfree(r->root);
  r->root = root ? merge_str(root, nullptr) : nullptr;
  // A stream read to its end gives no more entries; a failed reading stays failed.
  if (r->src_state == 5) return !r->failed && !r->cut;
  tokens.pos = 0;
  tokens.in_value = 0;
  digit_count = 0;
  r->cut = r->failed = r->refused = 0;
  for (;;) {
    if (r->parse_state == 3 && r->body_state == 3 && r->inner > 0 && data_run(r)) {
      if (r->src_state == 5) break;
      continue;
    }
    bool ok;
    if (whole_token_run(r, &ok)) {
      if (!ok && r->cut) break;
      continue;
    }
    if (token_run(r)) continue;
    if (head_run(r)) {
      if (r->cut) break;
      continue;
    }
    (void)_okuar_getc(r);
    if (r->src_state == 5) break;
    switch (r->parse_state) {
      case 0:
        if (!(ok = start_cosmetic(r))) break;
        [[fallthrough]];
      case 1:
        ok = _okuar_read_cosmetic(r);
        break;
      case 2:
        ok = _okuar_read_data_head(r);
        break;
      case 3:
        ok = (r->outer >= 0 || record_ended_whole(r)) && _okuar_restore_file(r);
        if (r->outer < 0) r->parse_state = 1;
        break;
      default:
        ok = false;
        r->cut = 1;
        break;
    }
    if (!ok && r->cut) break;
  }
  bool boundary = !r->cut && at_entry_boundary(r);
  if (!r->cut && !boundary) OKU_LOG(10, OKUAR_MODULE, 620, "Archive stream broken: it ends inside an entry");
  close_output(r);
  apply_later_modes(r);
  r->src_state = 5;
  if (!boundary || r->failed) {
    r->failed = 1;
    OKUAR_BAD_END(630);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// In-memory extraction

bool _okuar_extract_cosmetic(okuar_restore *r) {
  if (r->parse_state != 1) {
    OKUAR_BAD_END(700);
    return false;
  }
  bool done = false;
  if (!take_token_byte(r, extract_tokens, &done)) return false;
  if (!done) return true;
  if (!extract_tokens.in_value && std::strcmp(extract_tokens.name, OKUAR_MAGIC) == 0) {
    r->parse_state = 2;
    return true;
  }
  if (extract_tokens.in_value) {
    if (!xlmodprop(r->cosmetic, extract_tokens.name, extract_tokens.value)) return false;
    if (std::strcmp(extract_tokens.name, "n_cksum") == 0) r->parse_state = 5;
  }
  extract_tokens.in_value = !extract_tokens.in_value;
  return true;
}

void delete_okuar_entry(okuar_entry *e) {
  if (!e) return;
  if (e->props) freelist(e->props);
  if (e->data) xmfree(e->data);
  xmfree(e);
}

// Appends n bytes to the entry's data, growing it geometrically.
static bool append_data(okuar_entry *e, long *room, const unsigned char *p, long n) {
  if (n <= 0) return true;
  if (e->length + n > *room) {
    long want = *room ? *room : 65536;
    while (want < e->length + n) want *= 2;
    auto *grown = static_cast<unsigned char *>(oku_malloc(static_cast<unsigned>(want)));
    if (!grown) return false;
    if (e->data) {
      std::memcpy(grown, e->data, static_cast<std::size_t>(e->length));
      xmfree(e->data);
    }
    e->data = grown;
    *room = want;
  }
  std::memcpy(e->data + e->length, p, static_cast<std::size_t>(n));
  e->length += n;
  return true;
}

okuar_entry *okuar_extract_file(okuar_restore *r) {
  if (!r || (!r->in && !r->acx) || (r->src_state != 0 && r->src_state != 1)) return nullptr;
  auto *e = static_cast<okuar_entry *>(oku_malloc(sizeof(okuar_entry)));
  if (!e) return nullptr;
  std::memset(e, 0, sizeof *e);
  long room = 0;
  bool ok = true;
  while (ok) {
    (void)_okuar_getc(r);
    if (r->src_state == 5) break;
    switch (r->parse_state) {
      case 0:
        extract_tokens.pos = 0;
        extract_tokens.in_value = 0;
        if (!(ok = start_cosmetic(r))) break;
        [[fallthrough]];
      case 1:
        ok = _okuar_extract_cosmetic(r);
        break;
      case 2:
        ok = _okuar_read_data_head(r);
        break;
      case 3:
        if (r->outer < 0) {
          r->parse_state = 1;
          ok = _okuar_extract_cosmetic(r);
        } else {
          unsigned char c = static_cast<unsigned char>(r->cur);
          ok = append_data(e, &room, &c, 1);
        }
        break;
      default:
        break;
    }
    if (r->parse_state == 4 || r->parse_state == 5) break;
  }
  if (!ok) {
    delete_okuar_entry(e);
    return nullptr;
  }
  e->props = r->cosmetic;
  r->cosmetic = nullptr;
  r->parse_state = 0;
  return e;
}

// Writes one extracted entry at its place below the root.
static bool extract_to_disk(okuar_restore *r, okuar_entry *e, okuar_extract_fn cb, void *user) {
  const char *locat = prop(e->props, "s_locat");
  if (!locat || !prop(e->props, "s_cmpnt") || !prop(e->props, "n_mode")) return true;
  const long mode = num_prop(e->props, "n_mode");
  const int perm = static_cast<int>(mode & 07777);
  okuar_place place;
  std::string why;
  std::string path = shown_path(r, locat);
  if (cb) cb(path.c_str(), user);
  switch (mode & 0xF000) {
    case 0x8000: {
      if (!okuar_find_place(r, locat, 0755, &place, &why)) {
        OKU_LOG(10, OKUAR_MODULE, 710, "Unable to create directory '%s'", path.c_str());
        return false;
      }
      bool not_regular = false;
      int fd = open_regular_output(place.dirfd, place.name.c_str(), 0600, &not_regular);
      if (not_regular) OKU_LOG(10, OKUAR_MODULE, 715, "'%s' is not a regular file: the entry is refused", path.c_str());
      bool ok = fd >= 0;
      for (long off = 0; ok && off < e->length;) {
        ssize_t n = write(fd, e->data + off, static_cast<std::size_t>(e->length - off));
        ok = n > 0;
        off += ok ? n : 0;
      }
      if (fd >= 0) {
        (void)fchmod(fd, static_cast<mode_t>(perm));
        ok = close(fd) == 0 && ok;
      }
      if (!ok) OKU_LOG(10, OKUAR_MODULE, 720, "Unable to open file '%s' for writing", path.c_str());
      return ok;
    }
    case 0x4000: {
      int fd = okuar_find_place(r, locat, OKUAR_PARENT_MODE, &place, &why) ? okuar_make_dir(place, perm) : -1;
      if (fd < 0) {
        OKU_LOG(10, OKUAR_MODULE, 730, "Unable to create directory '%s'", path.c_str());
        return false;
      }
      close(fd);
      return true;
    }
    case 0xA000: {
      const char *target = prop(e->props, "s_flink");
      if (!target || !okuar_find_place(r, locat, OKUAR_PARENT_MODE, &place, &why) || !make_link(place, target)) {
        OKU_LOG(10, OKUAR_MODULE, 740, "Unable to create link '%s'", path.c_str());
        return false;
      }
      return true;
    }
    default:
      OKU_LOG(10, OKUAR_MODULE, 750, "Don't know how to extract '%s'", path.c_str());
      return true;
  }
}

bool okuar_extract_files_to_disk(okuar_restore *r, const char *root, okuar_extract_fn cb, void *user) {
  if (!r || (r->src_state != 0 && r->src_state != 1)) return false;
  if (r->root) xmfree(r->root);
  r->root = root ? merge_str(root, nullptr) : nullptr;
  for (;;) {
    okuar_entry *e = okuar_extract_file(r);
    if (!e) return false;
    if (r->src_state == 4) r->src_state = 1;
    bool ok = extract_to_disk(r, e, cb, user);
    delete_okuar_entry(e);
    if (!ok) return false;
    if (r->src_state == 5) return true;
  }
}
