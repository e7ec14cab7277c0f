// The daemon's own transactions, reached through the service "OKUMEND", one per
// connection, and who may call them. Read-only ones are open to every caller; those
// that act on processes or change the daemon's state are served only to callers the
// system's trust model accepts: a peer on a reserved source port (the super-user of
// its host) or, for some, a peer on this host. A refused call gets the transaction's
// failure answer and a log line.
#pragma once
#include "acx/peeraddr.h"

struct pacx;

// Who may call a transaction.
enum daemon_trans_access : int {
  TRANS_OPEN = 0,          // anyone
  TRANS_RESERVED,          // a peer on a reserved source port
  TRANS_LOCAL,             // a peer on this host
  TRANS_LOCAL_RESERVED,    // a peer on this host, on a reserved source port
};

// Declares the 13 transactions (version 1) in their order. A failed declaration
// stops the declaring (logged); the daemon runs with the ones declared so far.
void declare_transactions();

// Sends one value (its type a DTS_ code) as the session's last answer vector. -1, or
// 0 when it could not be sent.
int answer_value(pacx *acx, void *value, int type);

// peer_is_local and peer_is_reserved live in the transaction layer (acx/peeraddr.h).
