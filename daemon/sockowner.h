// Which local process holds a TCP socket, told from /proc: the kernel's socket tables
// give the inode and owner of a socket listening on a port or of the far end of a local
// connection, and /proc/<pid>/fd shows whether a process has that socket open. The
// daemon trusts a server's word about its port only when the process really holds it.
#pragma once
#include <sys/types.h>

// -1 when the process has a socket open that listens on the TCP port (any local
// address), else 0.
int pid_listens_on_port(pid_t pid, int port);

// -1 when the far end of the connected local socket fd is a socket that the process
// or one of its descendants has open, else 0 (also when the peer is not on this host).
int peer_belongs_to_process(int fd, pid_t pid);

// -1 with *uid set to the user that made the socket at the far end of the connected
// local socket fd (the kernel's record, which no peer can claim otherwise); 0 when the
// peer is not a socket of this host.
int peer_socket_owner(int fd, uid_t *uid);
