// Who is at the other end of a session: whether the peer connected from this host,
// from a reserved source port, or from one of the addresses of a named host. Services
// use these to limit transactions to local or known callers.
#pragma once

struct pacx;

// True when the session's peer connected from this host (a loopback address, or the
// very address it reached this host at).
int peer_is_local(pacx *acx);
// True when the session's peer connected from a reserved source port (the
// transport's is_reserved_port), which only the super-user of its host can bind.
int peer_is_reserved(pacx *acx);
// True when the session's peer address is one of the addresses the host name has
// (private hosts file first, then the resolver when allowed); false for an empty or
// unknown name.
int peer_is_host(pacx *acx, const char *host);
