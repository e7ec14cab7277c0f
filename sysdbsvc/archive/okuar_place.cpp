// Placing restored entries on disk without following links below the root.
#include "sysdbsvc/archive/okuar_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "runtime/memory.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"
#include "sysdbsvc/archive/okuar_restore.h"

// The next component of a path, skipping empty ones and "."; false at its end.
static bool next_component(std::string_view *rest, std::string_view *c) {
  while (!rest->empty()) {
    const std::size_t slash = rest->find('/');
    *c = rest->substr(0, slash);
    *rest = slash == std::string_view::npos ? std::string_view() : rest->substr(slash + 1);
    if (!c->empty() && *c != ".") return true;
  }
  return false;
}

// Compares whole components, so "a/../b" is refused while "a..b" passes.
static bool has_parent_step(std::string_view path) {
  for (std::string_view c; next_component(&path, &c);)
    if (c == "..") return true;
  return false;
}

static void replace_text(char **slot, const std::string &text) {
  if (*slot) xmfree(*slot);
  *slot = merge_str(text.c_str(), nullptr);
}

// The trusted base, opened following links (made first when it is the root and
// does not exist yet).
static int open_base(okuar_restore *r, const std::string &base, bool make) {
  // The same base text reuses the open descriptor, so the path is not resolved again for each
  // entry.
  if (r->basefd >= 0 && r->basepath && base == r->basepath) return r->basefd;
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && make && mymkpath(base.c_str(), 0755) == 0)
    fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // The old descriptor goes only once the new one is open: a failed open leaves the cached base
  // and its text in step.
  if (r->basefd >= 0) close(r->basefd);
  r->basefd = fd;
  replace_text(&r->basepath, base);
  return fd;
}

// One directory below an opened one, made with mode when missing; never a link.
static int step_into(int at, const std::string &name, int mkmode) {
  int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  // EEXIST means that something took the name since the first open; the second open then decides
  // whether it is a directory or a link.
  if (mkdirat(at, name.c_str(), static_cast<mode_t>(mkmode)) != 0 && errno != EEXIST) return -1;
  fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) (void)fchmod(fd, static_cast<mode_t>(mkmode));
  return fd;
}

bool okuar_find_place(okuar_restore *r, const char *locat, int mkmode, okuar_place *place, std::string *why) {
  std::string base;
  std::string_view below;
  place->path = r->root ? std::string(r->root) + "/" + locat : std::string(locat);
  // The root is trusted as it is; the stream's own part never is.
  if (has_parent_step(locat)) {
    *why = "a \"..\" component";
    return false;
  }
  std::string_view fv(place->path);
  if (r->root) {
    base = r->root;
    below = locat;
  } else {
    std::string_view pre = r->prefix ? std::string_view(r->prefix) : std::string_view();
    while (pre.size() > 1 && pre.back() == '/') pre.remove_suffix(1);
    // The match must end at a component boundary: prefix "/a/b" covers "/a/b/c" but not "/a/bc".
    // "/" needs its own test, because the byte behind it already belongs to a name.
    bool under = !pre.empty() && fv.substr(0, pre.size()) == pre &&
                 (fv.size() == pre.size() || fv[pre.size()] == '/' || pre == "/");
    if (under) {
      base = std::string(pre);
      below = fv.substr(pre.size());
    } else {
      // Outside the prefix only "/" or "." serves as the base, so every component of the path is
      // walked without following links.
      base.assign(1, !fv.empty() && fv[0] == '/' ? '/' : '.');
      below = fv;
    }
  }
  // The key of the parent: the base and every component but the last.
  std::string key = base;
  std::string_view last;
  // last trails c by one step, so the final component never enters the key: base "/r" with
  // "a//b/c" gives key "/r/a/b" and last "c".
  for (std::string_view rest = below, c; next_component(&rest, &c); last = c)
    if (!last.empty()) (key += '/') += last;
  if (last.empty()) {
    *why = "no name";
    return false;
  }
  int fd = open_base(r, base, r->root != nullptr);
  if (fd < 0) {
    *why = "the root cannot be opened";
    return false;
  }
  place->name = std::string(last);
  // Entries that follow one another in the same directory skip the walk; place->dirfd is borrowed
  // from the cache.
  if (r->dirfd >= 0 && r->dirkey && key == r->dirkey) {
    place->dirfd = r->dirfd;
    return true;
  }
  int at = fd;
  std::string_view rest = below, c;
  // Compares positions, not text: in "a/a" the first "a" must still be entered although it equals
  // the last name.
  for (next_component(&rest, &c); c.data() != last.data(); next_component(&rest, &c)) {
    int next = step_into(at, std::string(c), mkmode);
    // Saved before close, which may change errno.
    int err = errno;
    if (at != fd) close(at);
    if (next < 0) {
      *why = err == ELOOP || err == ENOTDIR ? "a symbolic link or a file in its path" : std::strerror(err);
      return false;
    }
    at = next;
  }
  // The entry lies directly in the base: a duplicate lets dirfd and basefd be closed
  // independently.
  if (at == fd) {
    at = dup(fd);
    if (at < 0) {
      *why = std::strerror(errno);
      return false;
    }
  }
  okuar_release_dir(r, &r->dirfd);
  r->dirfd = at;
  // The answer of dir_fits held for the previous directory; 0 makes open_mode ask again.
  r->dir_fit = 0;
  replace_text(&r->dirkey, key);
  place->dirfd = at;
  return true;
}

int okuar_make_dir(const okuar_place &place, int mode) {
  // Remembers who made the directory, so that the fchmod below leaves the mode of an existing one
  // alone.
  bool made = mkdirat(place.dirfd, place.name.c_str(), static_cast<mode_t>(mode)) == 0;
  if (!made && errno != EEXIST) return -1;
  int fd = openat(place.dirfd, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && made) (void)fchmod(fd, static_cast<mode_t>(mode));
  return fd;
}

void okuar_release_dir(okuar_restore *r, int *slot) {
  // The slot is emptied before the comparison; otherwise the descriptor would match its own slot
  // and never be closed.
  const int fd = *slot;
  *slot = -1;
  if (fd >= 0 && fd != r->dirfd && fd != r->outdirfd) close(fd);
}

void okuar_forget_places(okuar_restore *r) {
  // An output file still open in this directory keeps the descriptor through outdirfd;
  // close_output then closes it.
  okuar_release_dir(r, &r->dirfd);
  r->dir_fit = 0;
  if (r->basefd >= 0) close(r->basefd);
  r->basefd = -1;
  if (r->dirkey) xmfree(r->dirkey);
  if (r->basepath) xmfree(r->basepath);
  r->dirkey = r->basepath = nullptr;
}
