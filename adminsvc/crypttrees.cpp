// Encrypted-tree transactions: the tree list and the key files.
#include "adminsvc/crypttrees.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "acx/argvec.h"
#include "acx/server.h"
#include "adminsvc/adminframe.h"
#include "adminsvc/propfiles.h"
#include "runtime/errobj.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/xregex.h"

static constexpr int MODULE = 5706;

// A line of the tree list: the directory ($0), the key file ($1, empty when absent)
// and an optional comment ($2).
static constexpr const char *TREE_LINE =
    "^[ \t]*([^ \t#]+)$0(([ \t]+([^ \t]+)$1)|())(([ \t]*#.*)|([ \t]*))$2$";
// A line of a key file: the algorithm word ($0) and the quoted key ($1).
static constexpr const char *KEY_LINE =
    "^[ \t]*([1-9]|(FISH)|(DES))$0[ \t]+\"([^\"]+)$1\"(([ \t]*#.*)|([ \t]*))$2$";
// Lines are read in pieces of this size, end of text included.
static constexpr int LINE_ROOM = 2048;
// The tree list and the key files name or hold keys: only their owner reads them.
static constexpr int PRIVATE_MODE = 0600;
// The most that is read of an existing file to tell whether it is a key file of the
// service; a longer file is none.
static constexpr size_t KEY_FILE_ROOM = 64 * 1024;
// The beginnings of the two lines of a key file the service writes.
static constexpr std::string_view KEY_LINE_HEADS[] = {"\nDES\t\"", "\nFISH\t\""};

namespace {
struct regex_holder {
  xregexp *prog;
  explicit regex_holder(const char *pattern) : prog(xregcmp(pattern)) {}
  ~regex_holder() {
    if (prog) xmfree(prog);
  }
  regex_holder(const regex_holder &) = delete;
  regex_holder &operator=(const regex_holder &) = delete;
};

struct file_holder {
  std::FILE *f;
  explicit file_holder(std::FILE *file) : f(file) {}
  ~file_holder() {
    if (f) std::fclose(f);
  }
  file_holder(const file_holder &) = delete;
  file_holder &operator=(const file_holder &) = delete;
};

struct fd_holder {
  int fd;
  explicit fd_holder(int d) : fd(d) {}
  ~fd_holder() {
    if (fd >= 0) ::close(fd);
  }
  fd_holder(const fd_holder &) = delete;
  fd_holder &operator=(const fd_holder &) = delete;
  // Closes now, checked; -1 when closed without error.
  int close_checked() {
    int rc = ::close(fd);
    fd = -1;
    return rc == 0 ? -1 : 0;
  }
};

std::string cryptree_path() { return std::string(dirapplic ? dirapplic : "") + "/okufs/cryptree.oku"; }

const char *prop(plist_elem *elem, const char *name) {
  char **slot = xgetprop(elem, name);
  return slot ? *slot : nullptr;
}

// Message code with a text and an error number. -1 or 0.
int raise_errno(err_obj *err, int code, const char *path, int number) {
  std::int32_t n = number;
  return okuadmin_raise(err, code, path) && err_addparam(err, &n, ERR_PARAM_INT) ? -1 : 0;
}

// Calls each(line, first group, second group) for every line of f that matches prog,
// and unmatched(line) for the others; the lines come in pieces of at most 2047
// characters without their line end. False when a callback says so.
bool for_each_line(std::FILE *f, xregexp *prog, const std::function<bool(const char *, const char *, const char *)> &each,
                   const std::function<void(const char *)> &unmatched) {
  char line[LINE_ROOM];
  while (std::fgets(line, sizeof line, f)) {
    size_t len = std::strlen(line);
    if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
    // Every group can span the whole line.
    std::string b0(len + 1, '\0'), b1(len + 1, '\0'), b2(len + 1, '\0');
    if (xregex(prog, line, b0.data(), b1.data(), b2.data())) {
      if (!each(line, b0.c_str(), b1.c_str())) return false;
    } else {
      unmatched(line);
    }
  }
  return true;
}

void log_ignored_tree_line(const char *line) {
  OKU_LOG(60, MODULE, 10, "Line `%s' in list of trees does not meet specified format - ignored", line);
}

// A file of the service opened for reading as a stream (admin_open_file), or null
// with errno set.
std::FILE *open_for_reading(const char *path) {
  int fd = admin_open_file(path, O_RDONLY);
  std::FILE *f = fd >= 0 ? ::fdopen(fd, "r") : nullptr;
  if (fd >= 0 && !f) {
    int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

bool write_all(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The content of a key file: the DES line, then the FISH line, each when given.
std::string key_lines(const char *des, const char *fish) {
  std::string s;
  if (des) s += std::string("\nDES\t\"") + des + "\"";
  if (fish) s += std::string("\nFISH\t\"") + fish + "\"";
  return s;
}

// A key stays on its line and within its quotes, so that it reads back as written.
bool key_writable(const char *key) { return !key || !std::strpbrk(key, "\"\n"); }

// True when text is exactly what key_lines makes: a DES line, a FISH line, both in
// that order, or nothing.
bool key_lines_text(std::string_view text) {
  for (std::string_view head : KEY_LINE_HEADS) {
    if (text.substr(0, head.size()) != head) continue;
    text.remove_prefix(head.size());
    size_t end = text.find_first_of("\"\n");
    if (end == std::string_view::npos || text[end] != '"') return false;
    text.remove_prefix(end + 1);
  }
  return text.empty();
}

// -1 when path is a regular file (not a link) that holds nothing but the key lines
// the service writes. 0 with errno set otherwise: EEXIST for a file of other content.
int is_key_file(const char *path) {
  fd_holder fd(admin_open_file(path, O_RDONLY));
  if (fd.fd < 0) return 0;
  std::string text(KEY_FILE_ROOM + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd.fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got <= KEY_FILE_ROOM && key_lines_text(std::string_view(text.data(), got))) return -1;
  errno = EEXIST;
  return 0;
}

// Writes a whole key file. The keys may be written only into a new file, made
// without following a link (mode 0600), or over a key file the service wrote
// (is_key_file): any other file named is left as it is. The new content replaces the
// old one only once it is whole on the disk (admin_replace_file). 0 with errno set on
// failure; created tells whether the file was missing before.
int write_key_file(const char *path, const char *des, const char *fish, bool *created) {
  struct stat st {};
  *created = ::lstat(path, &st) != 0;
  if (!key_writable(des) || !key_writable(fish)) {
    errno = EINVAL;
    return 0;
  }
  if (*created) {
    // The name is taken first, where nothing is, not even a link.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PRIVATE_MODE);
    if (fd < 0) return 0;
    ::close(fd);
  } else if (!is_key_file(path)) {
    int e = errno;
    OKU_LOG(10, MODULE, 20, "'%s' is not a key file of the service: not written (%d)", path, e);
    errno = e;
    return 0;
  }
  const std::string text = key_lines(des, fish);
  if (admin_replace_file(path, PRIVATE_MODE, *created,
                         [&text](std::FILE *out) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); }))
    return -1;
  // A file made here and left empty would pass for the keys of nothing.
  int e = errno;
  if (*created) ::unlink(path);
  errno = e;
  return 0;
}

// The tree list, made to exist first. False when it cannot be.
bool ensure_cryptree(const std::string &path) { return check_file(path.c_str(), PRIVATE_MODE) != 0; }

enum class scan { done, answered, failed };

// Makes sure the tree list exists and passes each of its entries to each (the line,
// the directory, the key file). A list that cannot be read leaves the message
// unreadable in err with the path (and the error number when with_errno): answered.
scan scan_cryptree(const std::string &path, err_obj *err, int unreadable, bool with_errno,
                   const std::function<bool(const char *, const char *, const char *)> &each) {
  if (!ensure_cryptree(path)) return scan::failed;
  file_holder f(open_for_reading(path.c_str()));
  if (!f.f) {
    int e = errno;
    OKU_LOG(40, MODULE, 11, "File `%s' not found or access error : trees will not be tested for encryption",
            path.c_str());
    bool raised = with_errno ? raise_errno(err, unreadable, path.c_str(), e) : okuadmin_raise(err, unreadable, path.c_str());
    return raised ? scan::answered : scan::failed;
  }
  OKU_LOG(40, MODULE, 12, "Scrutinizing file `%s'", path.c_str());
  regex_holder re(TREE_LINE);
  if (!re.prog || !for_each_line(f.f, re.prog, each, log_ignored_tree_line)) return scan::failed;
  if (!std::ferror(f.f)) return scan::done;
  return raise_errno(err, unreadable, path.c_str(), EIO) ? scan::answered : scan::failed;
}
}  // namespace

int get_cryptree(pacx *acx, int, void **, int *, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, true, [](err_obj *err, plist *list) {
    scan done = scan_cryptree(cryptree_path(), err, 56, false, [list](const char *, const char *dir, const char *keyfile) {
      plist_elem *e = xaddelem(list);
      return e && xmodprop(e, "DIRNAME", dir) && xmodprop(e, "CRYPTFILENAME", keyfile);
    });
    return done == scan::answered || (done == scan::done && okuadmin_raise(err, 55));
  });
}

int add_cryptree(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  OKU_LOG_FUNCTION();
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 58) != 0;
    if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 59) != 0;
    auto *request = static_cast<plist *>(values[0]);
    std::string path = cryptree_path();
    // Request elements of directories already listed are left out.
    std::set<plist_elem *> dropped;
    scan done = scan_cryptree(path, err, 61, true, [&](const char *, const char *dir, const char *keyfile) {
      for (plist_elem *e = request->elems; e; e = e->next) {
        const char *d = prop(e, "DIRNAME");
        if (!d || std::strcmp(d, dir) != 0 || dropped.count(e)) continue;
        if (!okuadmin_raise(err, 62, dir) || !err_addparam(err, keyfile, ERR_PARAM_TEXT)) return false;
        okuadmin_snd_msg(acx, err);
        dropped.insert(e);
      }
      return true;
    });
    if (done != scan::done) return done == scan::answered;
    fd_holder out(admin_open_file(path.c_str(), O_WRONLY | O_APPEND));
    if (out.fd < 0) {
      int e = errno;
      OKU_LOG(40, MODULE, 13, "File `%s' not found or access error (%d)", path.c_str(), e);
      return raise_errno(err, 61, path.c_str(), e) != 0;
    }
    for (plist_elem *e = request->elems; e; e = e->next) {
      const char *dir = prop(e, "DIRNAME"), *keyfile = prop(e, "CRYPTFILENAME");
      if (dropped.count(e) || !dir || !keyfile) continue;
      // The key file first: an entry is listed only once its keys are there.
      bool created = false;
      if (!write_key_file(keyfile, prop(e, "DES"), prop(e, "FISH"), &created)) {
        int errnum = errno;
        OKU_LOG(40, MODULE, 14, "Impossible to open the file `%s' (%d)", keyfile, errnum);
        return raise_errno(err, created ? 60 : 61, keyfile, errnum) != 0;
      }
      if (!write_all(out.fd, std::string("\n") + dir + "\t" + keyfile)) {
        int errnum = errno;
        OKU_LOG(40, MODULE, 15, "Cannot append to the file `%s' (%d)", path.c_str(), errnum);
        return raise_errno(err, 61, path.c_str(), errnum) != 0;
      }
    }
    if (!out.close_checked()) return raise_errno(err, 61, path.c_str(), errno) != 0;
    return okuadmin_raise(err, 57) != 0;
  });
}

int remove_cryptree(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  OKU_LOG_FUNCTION();
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 64) != 0;
    if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 65) != 0;
    auto *request = static_cast<plist *>(values[0]);
    bool remove_keys = okuadmin_lprop(request, "REMOVE_CRYPTFILE") != nullptr;
    std::string path = cryptree_path();
    // The list is read in place and the remaining entries replace it only once they
    // are all written: a failure leaves it whole.
    std::string kept;
    std::vector<std::string> removed_keys;
    scan done = scan_cryptree(path, err, 66, true, [&](const char *, const char *dir, const char *keyfile) {
      plist_elem *match = nullptr;
      for (plist_elem *e = request->elems; e && !match; e = e->next) {
        const char *d = prop(e, "DIRNAME");
        if (d && std::strcmp(d, dir) == 0) match = e;
      }
      const char *named = match ? prop(match, "CRYPTFILENAME") : nullptr;
      if (!named || std::strcmp(named, keyfile) != 0)
        kept += std::string("\n") + dir + "\t" + keyfile;
      else if (remove_keys)
        removed_keys.emplace_back(keyfile);
      return true;
    });
    if (done != scan::done) return done == scan::answered;
    if (!admin_replace_file(path.c_str(), PRIVATE_MODE, false,
                            [&](std::FILE *out) { return std::fwrite(kept.data(), 1, kept.size(), out) == kept.size(); })) {
      int e = errno;
      OKU_LOG(40, MODULE, 16, "Impossible to open the file `%s' (%d)", path.c_str(), e);
      return raise_errno(err, 66, path.c_str(), e) != 0;
    }
    // Only what is still a key file of the service is deleted.
    for (const auto &k : removed_keys)
      if (is_key_file(k.c_str())) ::unlink(k.c_str());
    return okuadmin_raise(err, 63) != 0;
  });
}

int view_keys(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  OKU_LOG_FUNCTION();
  return okuadmin_handle(acx, name, __func__, MODULE, true, [&](err_obj *err, plist *list) {
    if (argc < 1) return okuadmin_raise(err, 68) != 0;
    if (types[0] != DTS_ASCIIZ || !values[0]) return okuadmin_raise(err, 69) != 0;
    const char *path = static_cast<const char *>(values[0]);
    regex_holder re(KEY_LINE);
    if (!re.prog || !xlmodprop(list, "DES", "") || !xlmodprop(list, "FISH", "")) return false;
    std::FILE *stream = open_for_reading(path);
    if (!stream) {
      int e = errno;
      OKU_LOG(40, MODULE, 17, "Cannot open file `%s' to scan algorithms", path);
      return raise_errno(err, 70, path, e) != 0;
    }
    file_holder f(stream);
    bool ok = for_each_line(
        f.f, re.prog,
        [list](const char *, const char *word, const char *key) {
          if (std::strcmp(word, "DES") != 0 && std::strcmp(word, "FISH") != 0) return true;
          return xlmodprop(list, word, key) != 0;
        },
        [path](const char *line) {
          OKU_LOG(40, MODULE, 18, "Line `%s' in file `%s' does not meet specified format - ignored", line, path);
        });
    return ok && okuadmin_raise(err, 67);
  });
}

int modify_cryptree(pacx *acx, int argc, void **values, int *types, int, const char *name, int) {
  return okuadmin_handle(acx, name, __func__, MODULE, false, [&](err_obj *err, plist *) {
    if (argc < 1) return okuadmin_raise(err, 72) != 0;
    if (types[0] != DTS_LIST || !values[0]) return okuadmin_raise(err, 73) != 0;
    auto *request = static_cast<plist *>(values[0]);
    const char *path = okuadmin_lprop(request, "CRYPTFILENAME");
    if (!path) return okuadmin_raise(err, 75) != 0;
    bool created = false;
    if (!write_key_file(path, okuadmin_lprop(request, "DES"), okuadmin_lprop(request, "FISH"), &created)) {
      int e = errno;
      OKU_LOG(40, MODULE, 19, "Cannot open file `%s' to scan algorithms", path);
      return raise_errno(err, 74, path, e) != 0;
    }
    return okuadmin_raise(err, 71) != 0;
  });
}

int okuadmin_crypt_dcl() {
  return acx_add_trans("OKUADMIN_CRYPT_VIEW_KEYS", view_keys, 1) &&
                 acx_add_trans("OKUADMIN_CRYPT_GET_CRYPTREE", get_cryptree, 1) &&
                 acx_add_trans("OKUADMIN_CRYPT_ADD", add_cryptree, 1) &&
                 acx_add_trans("OKUADMIN_CRYPT_REMOVE", remove_cryptree, 1) &&
                 acx_add_trans("OKUADMIN_CRYPT_MODIFY", modify_cryptree, 1)
             ? -1
             : 0;
}
