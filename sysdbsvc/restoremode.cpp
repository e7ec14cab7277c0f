// The restore of an archive file by hand.
#include "sysdbsvc/restoremode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/log.h"
#include "sysdbsvc/archive/okuar_restore.h"
#include "sysdbsvc/netinfo_dump.h"

#ifndef OKUPSYS_RESTORE_ROOT
#define OKUPSYS_RESTORE_ROOT "/tmp/okumen/"
#endif
const char *const okupsys_restore_root = OKUPSYS_RESTORE_ROOT;

bool okupsys_root_usable(const char *root) {
  // Trailing slashes are dropped because lstat follows a symbolic link when its path ends in "/",
  // which would hide the link from the test below: "/tmp/okumen/" becomes "/tmp/okumen", while "/"
  // stays.
  std::string dir = root;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    // Only the last path component is made, so a missing parent fails here too. If something
    // appears at the path after the lstat, mkdir fails with EEXIST and the root is refused
    // unchecked.
    if (errno == ENOENT && mkdir(dir.c_str(), 0700) == 0) return true;
    OKU_LOG(10, OKUPSYS_MODULE, 600, "Cannot create the restore directory '%s': %s", dir.c_str(), std::strerror(errno));
    return false;
  }
  const char *why = nullptr;
  // The first reason that applies is logged. Mode 0775 & 022 leaves 020 and is refused; 0755
  // leaves 0 and passes.
  if (S_ISLNK(st.st_mode)) why = "it is a symbolic link";
  else if (!S_ISDIR(st.st_mode)) why = "it is not a directory";
  else if (st.st_uid != geteuid()) why = "it belongs to another user";
  else if (st.st_mode & 022) why = "group or others may write in it";
  if (!why) return true;
  OKU_LOG(10, OKUPSYS_MODULE, 610, "The restore directory '%s' is refused: %s", dir.c_str(), why);
  return false;
}

int okupsys_restore_file(const char *path, const char *root) {
  FILE *in = std::fopen(path, "rb");
  if (!in) {
    OKU_LOG(10, OKUPSYS_MODULE, 620, "Bad end...");
    return 1;
  }
  // Unbuffered: each block the reader asks for is one read.
  std::setvbuf(in, nullptr, _IONBF, 0);
  // Checked before a reader exists, so a refused root gets no entries.
  bool ok = okupsys_root_usable(root);
  if (ok) {
    okuar_restore *r = new_okuar_restore(in, nullptr);
    ok = r && okuar_restore_files(r, root);
    if (r) delete_okuar_restore(r);
  }
  std::fclose(in);
  return ok ? 0 : 1;
}
