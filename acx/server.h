// Server side of the transaction layer: the table of the transactions a service
// declares, the hooks through which a program takes part in session and transaction
// decisions, the server half of the handshake and of the session request, and the
// serving of one transaction (wait for its start, accept or refuse, run its handler).
#pragma once
#include "acx/session.h"

struct pconn;
struct htab;

// A transaction handler: (session, argc, values, types, last flag, transaction name,
// requested version). It answers with vectors of its own (acx_snd); nonzero means
// success. The vector stays the layer's unless the handler sets keep_pacx_active.
using acx_trans_fn = int (*)(pacx *acx, int argc, void **values, int *types, int last,
                             const char *name, int version);

// One entry of the transaction table. The name is the caller's text, not a copy: it
// must live as long as the process.
struct stransprop {
  const char *name;
  acx_trans_fn handler;
  int version;  // as declared; never compared with the version a client asks for
};

// The process-wide transaction table (201 chains, keyed by the name), made at the
// first declaration; null before.
extern htab *trans_htable;

// ---- Hooks (null: not used) ----
// Every session request (and nothing else): nonzero accepts the login and password.
extern int (*pfacx_validate_passwd)(const char *login, const char *passwd);
// Every session request and every replayed vector: nonzero accepts the language
// (a program loads its messages in that language here).
extern int (*pfacx_lang_dcl)(const char *lang);
// Before each transaction of the multi-connection loop: nonzero allows the login to
// run the transaction (refusal: NR_NOTGRANTED).
extern int (*pfacx_validate_role)(const char *login, const char *transname);
// Seconds the multi-connection loop waits before calling pfacx_timeout_expired; 0
// or less: no time-out. Default get_timeout.
extern int (*pfacx_get_timeout)();
// Called with the time-out that expired; answers the next one. Default timeout_expired.
extern int (*pfacx_timeout_expired)(int seconds);
// Called with the listening port once it is open; 0 refuses the start.
extern int (*pfacx_port_dcl)(int port);
// A descriptor the loop watches besides the connections; negative: none.
extern int (*pfacx_get_pipe_fd)();
// Called when the pipe is readable; 0 means the pipe is finished.
extern int (*pfacx_data_on_pipe)(int fd);
// The stop request of ACX_STOP; a program normally ends here.
extern void (*pfacx_stop)();
// Set by a handler that keeps the received vector and the open transaction after it
// returns: acx_activate then leaves the vector to it. Cleared by the loops.
extern int keep_pacx_active;

// Defaults of pfacx_get_timeout (0) and pfacx_timeout_expired (its argument).
int get_timeout();
int timeout_expired(int seconds);

// ---- Transaction table ----

// Declares a transaction; a name already declared takes the new handler and version.
// -1, or 0 with acx_errno 12 (no memory) or 19 (the table refused the name).
int acx_add_trans(const char *name, acx_trans_fn handler, int version);
// Handler of a declared name, or null.
acx_trans_fn acx_trans_func(const char *name);
// Declared version of a name, 0 when it is not declared.
int acx_trans_version(const char *name);

// ---- Sessions ----

// Start of a one-connection service from the command line the daemon gave it
// ("-S" socket, "-h", "-u", "-s", "-R"): handshake with the server version and no
// options, session request, and the declaration of "IMPERSONNATE". The peer has
// the daemon's peer time-out (okumend_peer_timeout) for each message up to the
// session's opening; a silent one fails the start. The session
// object, or null (acx_errno tells; the connection is then closed). "-acxfile <file>"
// as the first two arguments replays that file instead (acx_debug) and answers null.
pacx *acx_init_server(int argc, char **argv, char **envp, int server_version);
// Handshake and session request on a connection for an object made by acx_alloc:
// -1 with the object filled and status 2; 0 on failure, after which the object has
// been closed (acx_close: texts freed, connection closed, free hook called).
int acx_init_request(pacx *acx, ::pconn *conn, int server_version, int options);
// Server half of the handshake: sends NR_SSTARTED, then takes NR_OK, or NR_SETOPTIONS
// (bit 2 opens the recovery port) answered by a second NR_SSTARTED. -1 or 0.
// With ACX_NO_RECOVERY among the options, the second NR_SSTARTED offers no recovery
// (clients then go on without it); the bit itself is never sent.
int server_first_dial(::pconn *conn, int server_version, int options);
constexpr int ACX_NO_RECOVERY = 0x10000;
// Waits for the next transaction start: -1 with transname, transnum, transversion
// set and status 3; 0 when the client ended the session (acx_errno 8) or on failure.
int acx_listen(pacx *acx);
// Runs the transaction that acx_listen announced: NR_NOTOK when the name is not
// declared (acx_errno 6), else NR_OK, the request vector and the handler (0 from the
// handler: acx_errno 9). The vector is released unless keep_pacx_active is set.
// -1 or 0; after a refusal the session goes on with the next transaction start.
int acx_activate(pacx *acx, const char *name, int version);
// Answers NR_OK to a transaction start. -1, or 0 with acx_errno 10.
int acx_accept(pacx *acx);
// Answers a header of the code (NR_NOTOK when 0). -1, or 0 with acx_errno 10.
int acx_refuse(pacx *acx, int code);
// acx_errno 6 and an NR_NOTOK answer; result as acx_refuse.
int trans_not_ok(pacx *acx);
