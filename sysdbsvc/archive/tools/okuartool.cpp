// okuartool: packs a tree into an archive file and unpacks one under a root, for
// tests and measurements of the archive stream.
//   okuartool pack DIR ARCHIVE         (ARCHIVE "-": the standard output)
//   okuartool unpack ARCHIVE ROOT [-q] (ARCHIVE "-": the standard input; -q: no
//                                       times and owners)
// DIR is archived under its own name, with the part of DIR before its last "/" as
// the parent, so that the entries' paths begin with that part.
// Exit status: 0 done, 1 failure (reported on the standard error), 2 bad command line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "runtime/progenv.h"
#include "sysdbsvc/archive/okuar_backup.h"
#include "sysdbsvc/archive/okuar_restore.h"

// The write size: 64 KiB, a pipe's capacity, was the fastest into a pipe and as fast as
// any into a file.
static constexpr std::size_t STDIO_BUFFER = 1 << 16;

static int bad_usage() {
  std::fputs("Usage: okuartool pack DIR ARCHIVE | okuartool unpack ARCHIVE ROOT [-q]\n", stderr);
  return 2;
}

static int failed(const char *what, const char *path) {
  std::fprintf(stderr, "okuartool: %s '%s'\n", what, path);
  return 1;
}

static int pack(const char *dir, const char *archive) {
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  // "." or ".." is no name an entry can have: such a directory goes by its real path.
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last == "." || last == "..") {
    char *real = realpath(path.c_str(), nullptr);
    if (!real) return failed("cannot read", dir);
    path = real;
    std::free(real);
    slash = path.rfind('/');
  }
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return failed("cannot read", dir);
  FILE *out = std::strcmp(archive, "-") == 0 ? stdout : std::fopen(archive, "wb");
  if (!out) return failed("cannot create", archive);
  static char outbuf[STDIO_BUFFER];
  std::setvbuf(out, outbuf, _IOFBF, sizeof outbuf);
  okuar_backup *w = new_okuar_backup(out, nullptr);
  bool ok = w != nullptr;
  if (ok && S_ISDIR(st.st_mode))
    ok = okuar_backup_dir(w, parent.c_str(), name.c_str(), &st);
  else if (ok && S_ISREG(st.st_mode))
    ok = okuar_backup_file(w, parent.c_str(), name.c_str(), &st);
  else if (ok && S_ISLNK(st.st_mode))
    ok = okuar_backup_link(w, parent.c_str(), name.c_str(), &st);
  delete_okuar_backup(w);
  ok = std::fflush(out) == 0 && !std::ferror(out) && ok;
  if (out != stdout) ok = std::fclose(out) == 0 && ok;
  return ok ? 0 : failed("packing failed:", dir);
}

static int unpack(const char *archive, const char *root, bool quick) {
  FILE *in = std::strcmp(archive, "-") == 0 ? stdin : std::fopen(archive, "rb");
  if (!in) return failed("cannot open", archive);
  // Unbuffered: each block the reader asks for is one read.
  std::setvbuf(in, nullptr, _IONBF, 0);
  okuar_restore *r = new_okuar_restore(in, nullptr);
  bool ok = r && okuar_restore_set_quick(r, quick ? 1 : 0) && okuar_restore_files(r, root);
  delete_okuar_restore(r);
  if (in != stdin) std::fclose(in);
  return ok ? 0 : failed("unpacking failed:", archive);
}

int main(int argc, char **argv, char **envp) {
  myenviron = envp;
  static char host[256];
  if (mygethostname(host, sizeof host) == -1) localhost = host;
  if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return pack(argv[2], argv[3]);
  if ((argc == 4 || (argc == 5 && std::strcmp(argv[4], "-q") == 0)) && std::strcmp(argv[1], "unpack") == 0)
    return unpack(argv[2], argv[3], argc == 5);
  return bad_usage();
}
