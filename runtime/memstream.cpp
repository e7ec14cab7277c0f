/*
 * Loads a text file whole into one heap block and hands it out line by line, and looks files up
 * along a colon-separated list of directories. Only one block exists at a time: memopen fills it
 * and sets the two pointers memgets reads between, and memclose must release it before memopen
 * accepts another file. The three lookups share walk_path; xpathfopen and xpathstat also leave the
 * matched path in thepath.
 */
#include "runtime/memstream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

char *thenlspc = nullptr;
char *nlslimit = nullptr;
char thepath[1024];

// The block holding the loaded text; non-null while the memory stream is in use.
static char *membuf = nullptr;

// Files this small are read through stdio rather than loaded.
static constexpr long kSmallFile = 9;

FILE *memopen(const char *path) {
  if (membuf || !path) return nullptr;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= INT_MAX) {
    close(fd);
    return nullptr;
  }
  // Such a file, an empty one included, comes back as an ordinary stdio stream; membuf stays null
  // and memgets has nothing of it to read.
  if (st.st_size <= kSmallFile) {
    close(fd);
    return fopen(path, "r");
  }
  size_t size = static_cast<size_t>(st.st_size);
  char *block = static_cast<char *>(std::malloc(size + 1));
  if (!block) {
    close(fd);
    return nullptr;
  }
  size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, block + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file here means the file shrank after fstat; the count falls short and the load is
    // refused below.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != size) {
    std::free(block);
    return nullptr;
  }
  block[size] = '\0';
  membuf = block;
  thenlspc = block;
  nlslimit = block + size;
  return NLS_MEMSTREAM;
}

char *memgets(char *buf, int size) {
  if (!thenlspc || thenlspc >= nlslimit || !buf || size <= 0) return nullptr;
  int n = 0;
  // One byte is kept for the terminator, so a long line comes in pieces: with size 3, "ab\ncd" is
  // read as "ab", "\n", "cd". With size 1 the answer is an empty string and the position does not
  // move.
  while (n < size - 1 && thenlspc < nlslimit) {
    char c = *thenlspc++;
    buf[n++] = c;
    if (c == '\n') break;
  }
  buf[n] = '\0';
  return buf;
}

int memclose(FILE *stream) {
  if (stream == NLS_MEMSTREAM) {
    std::free(membuf);
    membuf = thenlspc = nlslimit = nullptr;
    return -1;
  }
  if (!stream) return 0;
  return fclose(stream) == 0 ? -1 : 0;
}

// Calls try_one on each candidate path in search order until it answers true.
// Returns true when a candidate was taken; false when none was, or when a
// candidate longer than max_len characters ended the search (max_len 0: no limit).
template <class Fn>
static bool walk_path(const char *name, const char *prefix, const char *suffix, const char *path,
                      size_t max_len, Fn try_one) {
  std::string_view rest = path && *path ? path : ".";
  std::string tail = std::string(prefix ? prefix : "") + (name ? name : "") + (suffix ? suffix : "");
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty element does not stand for the current directory: "a::b" tries a and b only.
    if (dir.empty()) continue;
    std::string candidate = std::string(dir) + "/" + tail;
    if (max_len && candidate.size() > max_len) return false;
    if (try_one(candidate)) return true;
  }
  return false;
}

FILE *xpathfopen(const char *name, const char *prefix, const char *suffix, const char *mode,
                 const char *path) {
  if (!mode) return nullptr;
  FILE *found = nullptr;
  bool inmem = std::strcmp(mode, "m") == 0;
  // The limit of 1023 characters leaves room in thepath for the terminator that the memcpy takes
  // along.
  walk_path(name, prefix, suffix, path, sizeof thepath - 1, [&](const std::string &cand) {
    found = inmem ? memopen(cand.c_str()) : fopen(cand.c_str(), mode);
    if (!found) return false;
    std::memcpy(thepath, cand.c_str(), cand.size() + 1);
    return true;
  });
  return found;
}

// The answer points to a static buffer that the next call overwrites.
struct stat *xpathstat(const char *name, const char *prefix, const char *suffix, int,
                       const char *path) {
  static struct stat st;
  if (!name || !*name) return nullptr;
  bool ok = walk_path(name, prefix, suffix, path, sizeof thepath - 1, [&](const std::string &cand) {
    if (stat(cand.c_str(), &st) != 0) return false;
    std::memcpy(thepath, cand.c_str(), cand.size() + 1);
    return true;
  });
  return ok ? &st : nullptr;
}

int pathopen(const char *name, const char *prefix, const char *suffix, int flags, const char *path) {
  if (!name || !*name) return -1;
  int fd = -1;
  // No length limit is needed, as thepath is not written. With O_CREAT in flags, the first
  // directory where the file can be created ends the search.
  walk_path(name, prefix, suffix, path, 0, [&](const std::string &cand) {
    fd = open(cand.c_str(), flags, 0666);
    return fd >= 0;
  });
  return fd;
}
