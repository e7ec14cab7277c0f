// label: sysdbsvc
// links: okuarchive
// Feeds the archive stream's reader one input twice: as a file source, and as the
// binary values of a request vector cut at sizes drawn from the input, the way a
// transaction brings a stream in pieces. Both readings must give the same result and
// leave the same files under their roots, and never write outside them.
// Input: byte 0 seeds the piece sizes, the rest is the stream.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/socket.h>

#include "acx/session.h"
#include "nlp/connection.h"
#include "fuzz/fuzz_check.h"
#include "sysdbsvc/archive/okuar_restore.h"

namespace {

const char *TARGET = "okuar";

// What a tree holds: type and permissions, content or link target, per path.
void scan(const std::string &top, const std::string &rel, std::map<std::string, std::string> *out) {
  DIR *d = opendir((top + rel).c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    const std::string r = rel + "/" + e->d_name, full = top + r;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) {
      if (FILE *f = std::fopen(full.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) what.append(buf, n);
        std::fclose(f);
      }
    } else if (S_ISLNK(st.st_mode)) {
      char t[4096];
      ssize_t n = readlink(full.c_str(), t, sizeof t);
      if (n > 0) what.append(t, static_cast<size_t>(n));
    }
    (*out)[r] = what;
    if (S_ISDIR(st.st_mode)) scan(top, r, out);
  }
  closedir(d);
}

int remove_one(const char *path, const struct stat *st, int, struct FTW *) {
  // A restored directory may have refused its own removal. Only a directory is opened
  // up: chmod follows a link, and a restored link may point anywhere ("/tmp",
  // "/etc/passwd" in the corpus).
  if (S_ISDIR(st->st_mode)) chmod(path, 0700);
  return remove(path);
}

int open_up(const char *path, const struct stat *st, int, struct FTW *) {
  if (S_ISDIR(st->st_mode)) chmod(path, 0700);
  return 0;
}

void clear(const std::string &dir) {
  nftw(dir.c_str(), open_up, 16, FTW_PHYS);
  nftw(dir.c_str(), remove_one, 16, FTW_PHYS | FTW_DEPTH);
}

// The scratch directory of the process, removed at its exit.
const std::string &base() {
  static char dir[] = "/tmp/okuar_fuzz.XXXXXX";
  static const std::string b = [] {
    if (!mkdtemp(dir)) return std::string("/nonexistent");
    std::atexit([] { clear(dir); });
    return std::string(dir);
  }();
  return b;
}

// A session whose peer never speaks: the pieces all come in the request vector,
// which carries the last flag, so the reader never asks it for more.
pacx *quiet_session() {
  static pacx *acx = [] {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return static_cast<pacx *>(nullptr);
    pconn *conn = alloc_pconn();
    conn->sockfd = sv[0];
    conn->flags |= PCONN_NOCLOSE;
    pacx *a = acx_alloc(conn);
    init_pacx(a, conn);
    a->status = ACX_SESSION_OPEN;
    return a;
  }();
  return acx;
}

bool restore(okuar_restore *r, const std::string &root) {
  okuar_restore_set_quick(r, 1);  // times and owners are the same for both readings
  bool ok = okuar_restore_files(r, root.c_str());
  delete_okuar_restore(r);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  unsigned seed = data[0];
  const std::string stream(reinterpret_cast<const char *>(data) + 1, size - 1);
  const std::string whole = base() + "/whole", pieces = base() + "/pieces";
  clear(whole);
  clear(pieces);

  FILE *f = stream.empty() ? std::fopen("/dev/null", "rb")
                           : fmemopen(const_cast<char *>(stream.data()), stream.size(), "rb");
  if (!f) return 0;
  const bool ok_whole = restore(new_okuar_restore(f, nullptr), whole);
  std::fclose(f);

  // The request vector: the transaction's element, then the pieces.
  std::vector<void *> values = {const_cast<char *>("element")};
  std::vector<int> types = {1};
  for (size_t at = 0; at < stream.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t n = 1 + (seed >> 16) % 300;
    if (n > stream.size() - at) n = stream.size() - at;
    values.push_back(const_cast<char *>(stream.data() + at));
    types.push_back(-static_cast<int>(n));
    at += n;
  }
  okuar_restore *r = new_okuar_restore(nullptr, quiet_session());
  okuar_set_initial_pkts(r, static_cast<int>(values.size()), values.data(), types.data());
  okuar_set_initial_last(r, 1);
  const bool ok_pieces = restore(r, pieces);

  fuzzsupport::check(ok_whole == ok_pieces, TARGET, "the two readings gave different results");
  std::map<std::string, std::string> a, b, g;
  scan(whole, "", &a);
  scan(pieces, "", &b);
  fuzzsupport::check(a == b, TARGET, "the two readings left different files");
  scan(base(), "", &g);
  for (const auto &entry : g)
    fuzzsupport::check(entry.first.rfind("/whole", 0) == 0 || entry.first.rfind("/pieces", 0) == 0, TARGET,
                       "a file was written outside the roots");
  return 0;
}
