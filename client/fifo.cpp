// The named pipe of object streaming: its name, creation, the ".rdy" handshake,
// open, one read or write, removal; and the two pipe modes of okuc. /tmp is shared
// by every user of the host, so nothing found at the pipe's or the marker's name is
// trusted unless it is this user's own of the right kind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/objstream.h"
#include "client/wrappers.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"

namespace {
constexpr int M = 3808;
constexpr const char *MARKER_SUFFIX = ".rdy";
constexpr const char *OBJ_FIFO_PREFIX = "/tmp/.okumen.";
constexpr const char *DEFAULT_APPLIC = "/usr/okumen/okumen";

int fail(okuc_handle *h, int code, int msgnum) {
  h->last_error = code;
  okuc_log_badend(h, "okuc_fifo", M, msgnum);
  return 0;
}

std::string marker_of(const char *fifo) { return std::string(fifo) + MARKER_SUFFIX; }

bool own_fifo(const struct stat &st) { return S_ISFIFO(st.st_mode) && st.st_uid == geteuid(); }

// mkfifo, or a FIFO of this user already there; false leaves whatever is there.
bool make_fifo(const char *name) {
  if (mkfifo(name, 0600) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  if (lstat(name, &st) == 0 && own_fifo(st)) return true;
  OKU_LOG(10, M, 5, "%s is not a pipe of this user", name);
  errno = EEXIST;
  return false;
}

// Removes the file when it is this user's FIFO (or, for a marker, this user's file).
void remove_own(const char *name, bool fifo) {
  struct stat st {};
  if (lstat(name, &st) != 0 || st.st_uid != geteuid()) return;
  if (fifo ? !S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode)) return;
  if (unlink(name) != 0) OKU_LOG(80, M, 6, "Can't unlink file %s", name);
}

// The reader's announcement: a new file, never through a link. A leftover marker of
// this user is replaced; anyone else's is refused and left alone.
bool create_marker(const std::string &marker) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    struct stat st {};
    if (errno != EEXIST || lstat(marker.c_str(), &st) != 0) return false;
    if (st.st_uid != geteuid() || S_ISDIR(st.st_mode)) {
      OKU_LOG(10, M, 7, "%s belongs to another user", marker.c_str());
      return false;
    }
    if (unlink(marker.c_str()) != 0) return false;
  }
  return false;
}

// One round of a handshake wait: the job's check when the handle has a job, else the
// bound on a wait with nothing to check. False ends the wait (code in the handle).
bool wait_round(okuc_handle *h, int round, bool writer) {
  if (!h->job_id) {
    if (round < OKUC_FIFO_WAIT_SECONDS) return true;
    OKU_LOG(10, M, 8, "No other end of %s after %d seconds", h->fifo_name, OKUC_FIFO_WAIT_SECONDS);
    h->last_error = OKUC_FIFO_OPEN;
    return false;
  }
  plist *one = nullptr, *drives = nullptr, *messages = nullptr;
  const bool alive = writer ? okuc_bkp_list_one_active(h, &one, h->job_id) != 0
                            : okuc_get_stat(h, &drives, &messages, h->job_id, h->job_port, 0) != 0;
  freelist(one);
  freelist(drives);
  freelist(messages);
  return alive || h->last_error == OKUC_BKP_LOCKED;
}

// Opens the handle's pipe: only a FIFO of this user, never through a link.
int open_pipe(okuc_handle *h, int flags) {
  if (h->fifo_fd >= 0) close(h->fifo_fd);
  h->fifo_fd = -1;
  int fd;
  do fd = open(h->fifo_name, flags | O_NOFOLLOW | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  struct stat st {};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !own_fifo(st))) {
    OKU_LOG(10, M, 9, "%s is not a pipe of this user", h->fifo_name);
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    OKU_LOG(10, M, 10, "open fifo failed");
    return fail(h, OKUC_FIFO_OPEN, 11);
  }
  h->fifo_fd = fd;
  return -1;
}

int open_writer(okuc_handle *h) {
  const std::string marker = marker_of(h->fifo_name);
  for (int round = 0;; ++round) {
    struct stat st {};
    if (lstat(marker.c_str(), &st) == 0) {
      // Only this user's reader can have made it; a planted one is not consumed.
      if (st.st_uid == geteuid() && S_ISREG(st.st_mode)) break;
      OKU_LOG(10, M, 12, "%s belongs to another user", marker.c_str());
      return fail(h, OKUC_FIFO_OPEN, 13);
    }
    if (errno != ENOENT && errno != ENOTDIR && errno != EINTR) return fail(h, OKUC_FIFO_OPEN, 14);
    OKU_LOG(10, M, 15, "File %s doesn't exist", marker.c_str());
    if (!wait_round(h, round, true)) return fail(h, h->last_error, 16);
    sleep(1);
  }
  if (unlink(marker.c_str()) != 0) OKU_LOG(80, M, 17, "Can't unlink file %s", marker.c_str());
  return open_pipe(h, O_WRONLY);
}

int open_reader(okuc_handle *h) {
  const std::string marker = marker_of(h->fifo_name);
  if (!create_marker(marker)) return fail(h, OKUC_FIFO_OPEN, 18);
  for (int round = 0;; ++round) {
    struct stat st {};
    if (lstat(marker.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) break;
    OKU_LOG(10, M, 19, "File still exists");
    if (!wait_round(h, round, false)) {
      const int code = h->last_error;
      remove_own(marker.c_str(), false);
      return fail(h, code, 20);
    }
    sleep(1);
  }
  return open_pipe(h, O_RDONLY);
}

// Writes all of length bytes to fd; false on an error other than an interruption.
bool write_all(int fd, const char *buffer, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, buffer, length);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    buffer += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t read_some(int fd, char *buffer, size_t length) {
  ssize_t n;
  do n = read(fd, buffer, length);
  while (n < 0 && (errno == EINTR || errno == EAGAIN));
  return n;
}
}  // namespace

int okuc_set_fifoname(okuc_handle *h, const char *name) {
  if (!okuc_valid(h)) return 0;
  char *copy = name ? merge_str(name, nullptr) : nullptr;
  if (name && !copy) return fail(h, OKUC_FIFO_UNKNOWN, 30);
  if (h->fifo_name) xmfree(h->fifo_name);
  h->fifo_name = copy;
  return -1;
}

const char *okuc_get_fifoname(okuc_handle *h) { return okuc_valid(h) ? h->fifo_name : nullptr; }

int okuc_set_obj_fifoname(okuc_handle *h, const char *path) {
  const char *base = okuc_get_file_name(path);
  if (!base) return okuc_valid(h) ? fail(h, OKUC_FIFO_UNKNOWN, 31) : 0;
  return okuc_set_fifoname(h, (std::string(OBJ_FIFO_PREFIX) + base).c_str());
}

int okuc_create_fifo(okuc_handle *h) {
  OKU_LOG(40, M, 40, "Enterring");
  if (!okuc_valid(h)) return 0;
  std::string name;
  if (h->fifo_name) {
    name = h->fifo_name;
  } else {
    char text[1024];
    std::snprintf(text, sizeof text, "%s/fifo.%x", dirapplic ? dirapplic : DEFAULT_APPLIC, h->sessnumber);
    name = text;
  }
  bool made = make_fifo(name.c_str());
  if (!made && errno == EACCES && mymkfilepath(name.c_str(), 0777)) made = make_fifo(name.c_str());
  if (!made) return fail(h, OKUC_FIFO_CREATE, 41);
  if (!h->fifo_name && !okuc_set_fifoname(h, name.c_str())) return fail(h, OKUC_FIFO_CREATE, 42);
  OKU_LOG(40, M, 43, "Normal end");
  return -1;
}

int okuc_open_fifo(okuc_handle *h, int mode) {
  OKU_LOG(40, M, 50, "Enterring");
  if (!okuc_valid(h)) return 0;
  if (!h->fifo_name) return fail(h, OKUC_FIFO_UNKNOWN, 51);
  h->fifo_mode = mode;
  // Both ends come after the pipe was made: no handshake for a name that is not it.
  struct stat st {};
  if (lstat(h->fifo_name, &st) != 0 || !own_fifo(st)) {
    OKU_LOG(10, M, 53, "%s is not a pipe of this user", h->fifo_name);
    return fail(h, OKUC_FIFO_OPEN, 54);
  }
  if (!(mode == 1 ? open_writer(h) : open_reader(h))) return 0;
  OKU_LOG(40, M, 52, "Normal end");
  return -1;
}

int okuc_read_fifo(okuc_handle *h, char *buffer, int length) {
  if (!okuc_valid(h)) return -1;
  if (h->fifo_fd < 0) {
    fail(h, OKUC_FIFO_OPEN, 60);
    return -1;
  }
  return static_cast<int>(read(h->fifo_fd, buffer, static_cast<size_t>(length)));
}

int okuc_write_fifo(okuc_handle *h, const char *buffer, int length) {
  if (!okuc_valid(h)) return -1;
  if (h->fifo_fd < 0) {
    fail(h, OKUC_FIFO_OPEN, 61);
    return -1;
  }
  return static_cast<int>(write(h->fifo_fd, buffer, static_cast<size_t>(length)));
}

int okuc_remove_fifo(okuc_handle *h, int force) {
  OKU_LOG(10, M, 70, "Enterring");
  if (!okuc_valid(h)) return 0;
  if (!h->fifo_name) return fail(h, OKUC_FIFO_UNKNOWN, 71);
  okuc_close_fifo(h);
  if (!force && h->fifo_mode != 0) return fail(h, OKUC_FIFO_REMOVE, 72);
  remove_own(h->fifo_name, true);
  return -1;
}

int okuc_close_fifo(okuc_handle *h) {
  if (!okuc_valid(h)) return 0;
  if (h->fifo_fd >= 0) close(h->fifo_fd);
  h->fifo_fd = -1;
  return -1;
}

namespace {
// The pipe modes: the reading end copies the pipe to standard output, the writing
// end standard input into the pipe, until the data ends; an error of either side
// fails the copy rather than ending the data.
int copy_through_pipe(okuc_handle *h, const char *pipe, int mode) {
  if (!okuc_valid(h) || !pipe || !okuc_set_fifoname(h, pipe) || !okuc_open_fifo(h, mode)) return 0;
  const bool reading = mode == 0;
  const int from = reading ? h->fifo_fd : 0, to = reading ? 1 : h->fifo_fd;
  char buffer[OKUC_FIFO_PIECE];
  ssize_t n = 0;
  bool copied = true;
  while (copied && (n = read_some(from, buffer, sizeof buffer)) > 0) {
    if (reading) OKU_LOG(80, M, 81, "Got read %d on fifo %s", static_cast<int>(n), h->fifo_name);
    copied = write_all(to, buffer, static_cast<size_t>(n));
  }
  const int saved = errno;
  copied = copied && n == 0;
  // The reading end removes the pipe, also after a failure; the writer leaves it.
  if (reading)
    okuc_remove_fifo(h, 0);
  else
    okuc_close_fifo(h);
  if (!copied) {
    OKU_LOG(10, M, 82, "Copy through %s failed: %s", h->fifo_name, std::strerror(saved));
    return fail(h, OKUC_FIFO_OPEN, 83);
  }
  if (!reading) OKU_LOG(40, M, 84, "No more data to read: %d %s", static_cast<int>(n), std::strerror(saved));
  return -1;
}
}  // namespace

int okuc_daemon_read(okuc_handle *h, const char *pipe) {
  OKU_LOG(40, M, 80, "Enterring");
  return copy_through_pipe(h, pipe, 0);
}

int okuc_daemon_write(okuc_handle *h, const char *pipe) {
  OKU_LOG(40, M, 90, "Enterring");
  return copy_through_pipe(h, pipe, 1);
}
