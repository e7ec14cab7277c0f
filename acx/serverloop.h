// Server loops of the transaction layer: the multi-connection loop that serves many
// sessions of one process with select (acx_loop), the start of such a server from its
// command line with the call-back to the daemon that launched it, its boot-table
// entry and its two built-in transactions (acx_complex_loop, ACX_WHO_AM_I, ACX_STOP),
// its registration with the local daemon (OKU_NEWPROCESS), the client side of
// ACX_STOP, and the one transaction the host daemon serves inside its own process.
#pragma once
#include "acx/session.h"

struct pconn;

// Host on which a server reaches its own daemon (call-back, registration, stop).
#define ACX_LOCAL_HOST "127.0.0.1"

// Slots of the connection table: O3SERVER_MAX_CONN (decimal) when set, else 20; read
// each time a table is made.
extern int nb_max_conn;
// The connection table: nb_max_conn session objects stored by value and reused. A slot
// is free when its status is 1; every slot's free hook only marks it free again.
extern pacx *acx_tab;
// The session with the daemon that launched this server, held from the call-back
// until the port is reported; null otherwise.
extern pacx *pacx_okumend;
// The id under which the server runs ("-i", or acx_set_server_id; the caller's text,
// not copied); null when none.
extern char *server_id;

// Initialisation function given to acx_complex_loop: called with the server's
// parameters, 0 for success, any other value is the failure code reported to the
// launching daemon.
using acx_init_fn = int (*)(int argc, void **values, int *types);

// Runs the multi-connection loop on port (0: O3SERVER_PORTNUM, else any port of the
// listening range) with the server version. -1 when it ended normally (its pipe
// finished with no session left), 0 on failure. The listening socket is closed at the
// end; sessions still open are left as they are.
int acx_loop(int port, int server_version);

// Starts a multi-connection server from its command line ("-p" call-back port, "-i"
// id, "-n"/"-s" parameters, "stop"/"-stop") and runs acx_loop. A stop command line
// only asks the running server to stop: -1. Otherwise the result of the loop, or 0
// when the start failed (a launching daemon is then told with NR_NOTOK).
int acx_complex_loop(int argc, char **argv, int port, int server_version, acx_init_fn init, int boot);

// Serves one session with one transaction on an accepted connection in the calling
// process (the daemon's own service). No recovery is offered: the caller serves
// others and must not wait minutes for a cut peer to come back. -1 ok, 0 failure;
// the connection is closed (and freed) either way.
int acx_handle_transaction(::pconn *conn);

// Asks the running server of this program on the local host to stop (remove non-zero:
// and to drop its boot-table entry). -1 when the server closed the connection (it is
// stopping); 0 when it cannot be reached or answers that it still runs.
int acx_call_stop(int remove);

// Stores the pointer as server_id (not copied).
void acx_set_server_id(char *id);
// Sets the session's status back to 2, so that the loop watches it again after a
// handler kept its transaction open.
void acx_set_ready(pacx *acx);

// Handlers of ACX_WHO_AM_I (answers the server id) and ACX_STOP (runs pfacx_stop,
// then answers DTS_INT4 1: still running). -1 when the answer was sent.
int acx_who_am_i_trans(pacx *acx, int argc, void **values, int *types, int last, const char *name,
                       int version);
int acx_stop(pacx *acx, int argc, void **values, int *types, int last, const char *name, int version);
