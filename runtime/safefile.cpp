#include "runtime/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/log.h"

static constexpr int SAFEFILE_MODULE = 72;

int safe_open(const char *path, int flags, mode_t mode) {
  int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 && errno == ELOOP) {
    OKU_LOG(10, SAFEFILE_MODULE, 10, "%s is a symbolic link: not opened", path);
    errno = ELOOP;
  }
  return fd;
}

FILE *rewrite_begin(file_rewrite *w, const char *path, mode_t new_mode, int mode) {
  w->fp = nullptr;
  w->path = path;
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
  w->tmp = w->path + ".tmpXXXXXX";
  int fd = mkostemp(w->tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    OKU_LOG(10, SAFEFILE_MODULE, 40, "Cannot make a temporary file beside %s", path);
    w->tmp.clear();
    return nullptr;
  }
  const mode_t want = mode >= 0 ? static_cast<mode_t>(mode) : exists ? old.st_mode & 07777 : new_mode;
  bool ok = fchmod(fd, want) == 0;
  if (ok && exists && geteuid() == 0) ok = fchown(fd, old.st_uid, old.st_gid) == 0;
  w->fp = ok ? fdopen(fd, "w") : nullptr;
  if (!w->fp) {
    close(fd);
    rewrite_abort(w);
    OKU_LOG(10, SAFEFILE_MODULE, 40, "Cannot make a temporary file beside %s", path);
  }
  return w->fp;
}

int rewrite_commit(file_rewrite *w) {
  if (!w->fp) return 0;
  bool ok = std::fflush(w->fp) == 0 && !std::ferror(w->fp);
  ok = fsync(fileno(w->fp)) == 0 && ok;
  ok = std::fclose(w->fp) == 0 && ok;
  w->fp = nullptr;
  // rename never follows a link at the new name: one planted meanwhile is replaced.
  if (ok && rename(w->tmp.c_str(), w->path.c_str()) == 0) {
    w->tmp.clear();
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
