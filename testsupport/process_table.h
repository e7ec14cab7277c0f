// The process table as tests see it: the children of a process, read from /proc.
// A process may end while the table is read; it is then simply left out.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {
// The first line of /proc/<pid>/stat, "" when the process has gone.
inline std::string proc_stat(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Every process in /proc at the time of reading.
inline std::vector<pid_t> all_processes() {
  std::vector<pid_t> out;
  DIR *proc = opendir("/proc");
  if (!proc) return out;
  while (dirent *e = readdir(proc)) {
    const pid_t p = static_cast<pid_t>(std::atol(e->d_name));
    if (p > 0) out.push_back(p);
  }
  closedir(proc);
  return out;
}

// The processes whose parent is pid, zombies included.
inline std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  for (const pid_t p : all_processes()) {
    const std::string line = proc_stat(p);
    // pid (name) state ppid ...: the name may hold spaces, the last ")" ends it.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    long ppid;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == pid) out.push_back(p);
  }
  return out;
}
}  // namespace testsupport
