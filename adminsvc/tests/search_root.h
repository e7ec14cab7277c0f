// The fixture tree that the test copy of okuadmin takes for "/" when it searches for
// no-backup markers: held by one test at a time (across test programs, through a lock
// file beside it) and emptied before and after.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace admintest {

class SearchRoot {
 public:
  SearchRoot() : lock_(::open((std::string(OKUADMIN_TEST_ROOT) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    ::flock(lock_, LOCK_EX);
    std::filesystem::remove_all(OKUADMIN_TEST_ROOT);
    std::filesystem::create_directories(OKUADMIN_TEST_ROOT);
  }
  ~SearchRoot() {
    std::filesystem::remove_all(OKUADMIN_TEST_ROOT);
    ::close(lock_);
  }
  SearchRoot(const SearchRoot &) = delete;
  SearchRoot &operator=(const SearchRoot &) = delete;
  std::string path(const std::string &rel) const { return std::string(OKUADMIN_TEST_ROOT) + "/" + rel; }
  void marker(const std::string &dir, const char *name = ".OKU_NOBACKUP") const {
    std::filesystem::create_directories(path(dir));
    std::ofstream(path(dir + "/" + name)).flush();
  }

 private:
  int lock_;
};

}  // namespace admintest
