/*
 * Opens files without following a symbolic link at their path, and rewrites a file whole through a
 * temporary file renamed over it. A rewrite goes through one file_rewrite: a begin call fills it
 * and hands out the stream, the caller writes there, and rewrite_commit or rewrite_abort ends it.
 * An open fp and a non-empty tmp mark what must still be closed and removed, and both endings
 * clear them.
 */
#include "runtime/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "runtime/log.h"

static constexpr int SAFEFILE_MODULE = 72;

int safe_open(const char *path, int flags, mode_t mode) {
  int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 && errno == ELOOP) {
    OKU_LOG(10, SAFEFILE_MODULE, 10, "%s is a symbolic link: not opened", path);
    // Set again because the logging above may have changed errno.
    errno = ELOOP;
  }
  return fd;
}

void (*rewrite_step_hook)(const char *step) = nullptr;

static void step_taken(const char *step) {
  if (rewrite_step_hook) rewrite_step_hook(step);
}

// The temporary file made from tmp: a template ending in XXXXXX (fixed false) or a
// fixed name.
static FILE *begin(file_rewrite *w, const char *path, const std::string &tmp, bool fixed, mode_t new_mode, int mode) {
  w->fp = nullptr;
  w->path = path;
  w->tmp.clear();
  struct stat old;
  const bool exists = lstat(path, &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    if (S_ISLNK(old.st_mode))
      OKU_LOG(10, SAFEFILE_MODULE, 20, "%s is a symbolic link: not rewritten", path);
    else
      OKU_LOG(10, SAFEFILE_MODULE, 30, "%s is no regular file: not rewritten", path);
    errno = ELOOP;
    return nullptr;
  }
  w->tmp = tmp;
  // A newly made file starts at 0600 until fchmod below sets the final mode. mkostemp writes the
  // name it chose into w->tmp itself, which commit and abort then use.
  int fd = fixed ? open(w->tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
                 : mkostemp(w->tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    OKU_LOG(10, SAFEFILE_MODULE, 40, "Cannot make a temporary file beside %s", path);
    w->tmp.clear();
    return nullptr;
  }
  // A given mode wins, then the old file's permission bits without its type (0100644 & 07777 =
  // 0644), then new_mode.
  const mode_t want = mode >= 0 ? static_cast<mode_t>(mode) : exists ? old.st_mode & 07777 : new_mode;
  bool ok = fchmod(fd, want) == 0;
  if (ok && exists && geteuid() == 0) ok = fchown(fd, old.st_uid, old.st_gid) == 0;
  w->fp = ok ? fdopen(fd, "w") : nullptr;
  if (!w->fp) {
    // fp is null here, so rewrite_abort only unlinks the file and the descriptor must be closed
    // first.
    close(fd);
    rewrite_abort(w);
    OKU_LOG(10, SAFEFILE_MODULE, 40, "Cannot make a temporary file beside %s", path);
  }
  if (w->fp) step_taken("begun");
  return w->fp;
}

FILE *rewrite_begin(file_rewrite *w, const char *path, mode_t new_mode, int mode) {
  return begin(w, path, std::string(path) + ".tmpXXXXXX", false, new_mode, mode);
}

FILE *rewrite_begin_at(file_rewrite *w, const char *path, const char *tmp, mode_t new_mode, int mode) {
  return begin(w, path, tmp, true, new_mode, mode);
}

bool fsync_dir_of(const char *path) {
  const std::string p = path;
  const std::size_t slash = p.rfind('/');
  // "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool ok = fd >= 0 && fsync(fd) == 0;
  if (fd >= 0) close(fd);
  if (!ok) OKU_LOG(10, SAFEFILE_MODULE, 60, "Cannot flush the directory of %s to the disk", path);
  return ok;
}

int rewrite_commit(file_rewrite *w) {
  if (!w->fp) return 0;
  bool ok = std::fflush(w->fp) == 0 && !std::ferror(w->fp);
  if (ok) step_taken("written");
  ok = ok && (!w->flush || fsync(fileno(w->fp)) == 0);
  // fclose stands first so that the stream is closed even after a failure; its own error also
  // prevents the rename.
  ok = std::fclose(w->fp) == 0 && ok;
  w->fp = nullptr;
  if (ok) step_taken("synced");
  // rename never follows a link at the new name: one planted meanwhile is replaced.
  if (ok && rename(w->tmp.c_str(), w->path.c_str()) == 0) {
    // The temporary name no longer exists; clearing it keeps a later rewrite_abort from unlinking
    // it.
    w->tmp.clear();
    step_taken("renamed");
    // The new content is in place: a directory that cannot be flushed is only logged.
    if (w->flush) (void)fsync_dir_of(w->path.c_str());
    step_taken("done");
    return -1;
  }
  OKU_LOG(10, SAFEFILE_MODULE, 50, "Cannot write %s", w->path.c_str());
  rewrite_abort(w);
  return 0;
}

void rewrite_abort(file_rewrite *w) {
  if (w->fp) std::fclose(w->fp);
  w->fp = nullptr;
  if (!w->tmp.empty()) unlink(w->tmp.c_str());
  w->tmp.clear();
}
