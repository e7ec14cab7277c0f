// The count of running forked services per peer address.
#include "daemon/forkcount.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "runtime/prefs.h"

// Keeps a table pairing each forked child's pid with its peer address, so the children of one
// address can be counted against the limit. fork_note fills the first free slot and fork_reaped
// frees it by clearing the pid, so the table grows only when no slot is free. Both sides share the
// table without a lock, relying on ChildSignalBlock around the fork and fork_note.
int max_forks_per_host = MAX_FORKS_PER_HOST_DEFAULT;

namespace {
// One counted child; pid 0 marks a free slot. The SIGCHLD action clears the pid of a
// reaped child; the table itself only changes while SIGCHLD is blocked, so the
// action never sees it half made.
struct slot {
  volatile pid_t pid;
  fork_peer peer;
};
std::unique_ptr<slot[]> table;
volatile std::size_t table_size = 0;

bool same(const fork_peer &a, const fork_peer &b) { return std::memcmp(a.addr, b.addr, sizeof a.addr) == 0; }
}  // namespace

int forkcount_init() {
  const char *v = nlppref("MAX_FORKS_PER_HOST");
  int n = v ? std::atoi(v) : 0;
  // Unset, non-numeric, zero and negative settings all give 64.
  max_forks_per_host = n > 0 ? n : MAX_FORKS_PER_HOST_DEFAULT;
  return max_forks_per_host;
}

fork_peer fork_peer_of(int sockfd) {
  fork_peer peer{};
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  // Sockets without a readable peer all share the all-zero key.
  if (getpeername(sockfd, reinterpret_cast<sockaddr *>(&a), &len) != 0) return peer;
  if (a.ss_family == AF_INET6) {
    std::memcpy(peer.addr, &reinterpret_cast<sockaddr_in6 *>(&a)->sin6_addr, 16);
  } else if (a.ss_family == AF_INET) {
    peer.addr[10] = peer.addr[11] = 0xFF;
    std::memcpy(peer.addr + 12, &reinterpret_cast<sockaddr_in *>(&a)->sin_addr, 4);
  }
  return peer;
}

const char *fork_peer_text(const fork_peer &peer, char *buf, int size) {
  static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  const bool v4 = std::memcmp(peer.addr, mapped, sizeof mapped) == 0;
  if (!inet_ntop(v4 ? AF_INET : AF_INET6, v4 ? peer.addr + 12 : peer.addr, buf, static_cast<socklen_t>(size)))
    std::snprintf(buf, static_cast<std::size_t>(size), "?");
  return buf;
}

int forks_running(const fork_peer &peer) {
  int n = 0;
  for (std::size_t i = 0; i < table_size; ++i)
    if (table[i].pid != 0 && same(table[i].peer, peer)) ++n;
  return n;
}

void fork_note(pid_t pid, const fork_peer &peer) {
  std::size_t i = 0;
  while (i < table_size && table[i].pid != 0) ++i;
  if (i == table_size) {
    // Grows 64, 128, 256; the old size is then the first free index.
    const std::size_t size = table_size ? table_size * 2 : 64;
    // The parentheses zero the new slots, which marks them free.
    std::unique_ptr<slot[]> grown(new slot[size]());
    for (std::size_t k = 0; k < table_size; ++k) {
      grown[k].pid = table[k].pid;
      grown[k].peer = table[k].peer;
    }
    table = std::move(grown);
    table_size = size;
  }
  table[i].peer = peer;
  table[i].pid = pid;
}

void fork_reaped(pid_t pid) {
  for (std::size_t i = 0; i < table_size; ++i)
    if (table[i].pid == pid) {
      table[i].pid = 0;
      return;
    }
}

ChildSignalBlock::ChildSignalBlock() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  // The old mask is saved, so nested blocks unwind correctly.
  sigprocmask(SIG_BLOCK, &set, &old_);
}

ChildSignalBlock::~ChildSignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
