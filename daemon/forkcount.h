// The services the daemon has forked and that still run, counted per peer address,
// so that one host cannot hold more than MAX_FORKS_PER_HOST service processes at a
// time. A child leaves the count when the SIGCHLD action reaps it.
#pragma once
#include <sys/types.h>

#include <csignal>

// Services one peer address may have running at a time: the setting
// MAX_FORKS_PER_HOST when it is a positive number, else 64. Read by forkcount_init.
extern int max_forks_per_host;
constexpr int MAX_FORKS_PER_HOST_DEFAULT = 64;
// Reads MAX_FORKS_PER_HOST into max_forks_per_host; returns it.
int forkcount_init();

// A peer address as the count keys it: IPv4 addresses in their IPv6-mapped form,
// all zero when the socket has no internet peer.
struct fork_peer {
  unsigned char addr[16];
};
// The address of the socket's peer; all zero when it has none.
fork_peer fork_peer_of(int sockfd);
// The address as text ("127.0.0.1", "::1"), into a buffer of INET6_ADDRSTRLEN bytes.
const char *fork_peer_text(const fork_peer &peer, char *buf, int size);

// Forked services of the address that have not been reaped yet.
int forks_running(const fork_peer &peer);
// Counts a child just forked for the address. SIGCHLD must be blocked from before
// the fork until this is done (ChildSignalBlock), or a child that ends at once could
// be reaped before it is counted and stay counted for ever.
void fork_note(pid_t pid, const fork_peer &peer);
// Takes a reaped child out of the count (nothing for a child that was not counted).
// Safe in a signal action.
void fork_reaped(pid_t pid);

// Blocks SIGCHLD for its scope, restoring the previous mask at its end.
class ChildSignalBlock {
 public:
  ChildSignalBlock();
  ~ChildSignalBlock();
  ChildSignalBlock(const ChildSignalBlock &) = delete;
  ChildSignalBlock &operator=(const ChildSignalBlock &) = delete;

 private:
  sigset_t old_;
};
