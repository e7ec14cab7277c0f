// Socket owners through /proc/net/tcp, /proc/net/tcp6 and /proc/<pid>/fd.
#include "daemon/sockowner.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *TCP_TABLES[] = {"/proc/net/tcp", "/proc/net/tcp6"};
constexpr const char *TCP_LISTEN = "0A";

// An endpoint in the 16-byte form, IPv4 addresses mapped into IPv6.
struct endpoint {
  std::array<unsigned char, 16> addr{};
  int port = -1;
  bool operator==(const endpoint &o) const { return addr == o.addr && port == o.port; }
};

void map_v4(endpoint &e, const void *v4) {
  e.addr.fill(0);
  e.addr[10] = e.addr[11] = 0xFF;
  std::memcpy(e.addr.data() + 12, v4, 4);
}

bool from_sockaddr(const sockaddr_storage &ss, endpoint &e) {
  if (ss.ss_family == AF_INET) {
    const auto &a = reinterpret_cast<const sockaddr_in &>(ss);
    map_v4(e, &a.sin_addr);
    e.port = ntohs(a.sin_port);
    return true;
  }
  if (ss.ss_family == AF_INET6) {
    const auto &a = reinterpret_cast<const sockaddr_in6 &>(ss);
    std::memcpy(e.addr.data(), &a.sin6_addr, 16);
    e.port = ntohs(a.sin6_port);
    return true;
  }
  return false;
}

// "0100007F:1F90" or the 32-digit IPv6 form: the kernel prints each 32-bit word of
// the address as it lies in memory, and the port as a number.
bool parse_endpoint(const std::string &text, endpoint &e) {
  size_t colon = text.find(':');
  if (colon != 8 && colon != 32) return false;
  std::uint32_t words[4];
  for (size_t w = 0; w < colon / 8; ++w) {
    char *end = nullptr;
    std::string part = text.substr(w * 8, 8);
    words[w] = static_cast<std::uint32_t>(std::strtoul(part.c_str(), &end, 16));
    if (*end) return false;
  }
  if (colon == 8)
    map_v4(e, &words[0]);
  else
    std::memcpy(e.addr.data(), words, 16);
  char *end = nullptr;
  e.port = static_cast<int>(std::strtol(text.c_str() + colon + 1, &end, 16));
  return *end == '\0';
}

struct tcp_row {
  endpoint local, remote;
  std::string state;
  uid_t uid = 0;
  unsigned long inode = 0;
};

// Every row of the kernel's TCP tables (IPv4 and IPv6).
std::vector<tcp_row> tcp_rows() {
  std::vector<tcp_row> rows;
  for (const char *table : TCP_TABLES) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string sl, local, remote, state, queues, timer, retr, timeout;
      unsigned long uid = 0;
      tcp_row row;
      if (!(words >> sl >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> row.inode))
        continue;
      row.uid = static_cast<uid_t>(uid);
      if (!parse_endpoint(local, row.local) || !parse_endpoint(remote, row.remote)) continue;
      row.state = state;
      rows.push_back(row);
    }
  }
  return rows;
}

// True when the process has one of the socket inodes open.
bool holds_socket(pid_t pid, const std::set<unsigned long> &inodes) {
  if (inodes.empty() || pid <= 0) return false;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR *d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent *ent = readdir(d)) {
    char target[64];
    ssize_t n = readlink((dir + "/" + ent->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// The process and its descendants, from the parent links of /proc/<pid>/stat.
std::vector<pid_t> with_descendants(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> links;  // (pid, parent)
  if (DIR *d = opendir("/proc")) {
    while (dirent *ent = readdir(d)) {
      char *end = nullptr;
      long pid = std::strtol(ent->d_name, &end, 10);
      if (*end || pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(ent->d_name) + "/stat");
      std::string text;
      std::getline(stat, text);
      // The command name may hold blanks and parentheses: the state and the parent
      // follow its last ")".
      size_t close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(text.substr(close + 1));
      std::string state;
      long parent = 0;
      if (rest >> state >> parent) links.emplace_back(static_cast<pid_t>(pid), static_cast<pid_t>(parent));
    }
    closedir(d);
  }
  std::vector<pid_t> family = {root};
  for (size_t i = 0; i < family.size(); ++i)
    for (const auto &[pid, parent] : links)
      if (parent == family[i] && pid != root) family.push_back(pid);
  return family;
}

// The rows of the peer's socket of the connected socket fd: those that see the
// connection from the other side (none when the peer is not on this host).
std::vector<tcp_row> peer_rows(int fd) {
  sockaddr_storage own{}, peer{};
  socklen_t own_len = sizeof own, peer_len = sizeof peer;
  endpoint l, p;
  std::vector<tcp_row> rows;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&own), &own_len) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peer_len) != 0 || !from_sockaddr(own, l) ||
      !from_sockaddr(peer, p))
    return rows;
  for (const tcp_row &r : tcp_rows())
    if (r.local == p && r.remote == l && r.inode) rows.push_back(r);
  return rows;
}

}  // namespace

int pid_listens_on_port(pid_t pid, int port) {
  std::set<unsigned long> inodes;
  for (const tcp_row &r : tcp_rows())
    if (r.state == TCP_LISTEN && r.local.port == port && r.inode) inodes.insert(r.inode);
  return holds_socket(pid, inodes) ? -1 : 0;
}

int peer_socket_owner(int fd, uid_t *uid) {
  const std::vector<tcp_row> rows = peer_rows(fd);
  if (rows.empty()) return 0;
  *uid = rows.front().uid;
  return -1;
}

int peer_belongs_to_process(int fd, pid_t pid) {
  std::set<unsigned long> inodes;
  for (const tcp_row &r : peer_rows(fd)) inodes.insert(r.inode);
  if (inodes.empty()) return 0;
  for (pid_t member : with_descendants(pid))
    if (holds_socket(member, inodes)) return -1;
  return 0;
}
