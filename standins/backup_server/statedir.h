// The stand-in backup server's state: a directory of property-list text files
// (users, fault switches, and what later rows keep), shared by every connection's
// process, read and changed only under one lock file.
#pragma once
#include <memory>
#include <string>

#include "standins/backup_server/reply.h"

// The state directory of this process; set once at start.
extern std::string state_dir;

// The path of a file of the state directory.
std::string state_path(const std::string &name);

// The exclusive lock of the whole state for the life of the object.
class StateLock {
 public:
  StateLock();
  ~StateLock();
  StateLock(const StateLock &) = delete;
  StateLock &operator=(const StateLock &) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

using OwnedList = std::unique_ptr<plist, ListRelease>;

// A state file read into a new list (empty when the file is absent); the caller
// holds the lock. Null when memory runs out or the file is malformed.
OwnedList load_state(const std::string &name);
// Writes a state file anew; the caller holds the lock. False when it cannot be written.
bool save_state(const std::string &name, plist *list);
