// State files and their lock.
#include "standins/backup_server/statedir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "runtime/plist.h"
#include "runtime/plistfile.h"

std::string state_dir;

std::string state_path(const std::string &name) { return state_dir + "/" + name; }

StateLock::StateLock() {
  fd_ = open(state_path("state.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    close(fd_);
    fd_ = -1;
    return;
  }
}

StateLock::~StateLock() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  close(fd_);
}

OwnedList load_state(const std::string &name) {
  OwnedList list(newlist());
  if (!list) return list;
  const std::string path = state_path(name);
  if (access(path.c_str(), F_OK) != 0) return list;
  if (!load_plist(list.get(), path.c_str())) list.reset();
  return list;
}

bool save_state(const std::string &name, plist *list) { return dump_plist(list, state_path(name).c_str()) != 0; }
