// Client side of the transaction layer: reaching a service (through its host's
// daemon or on a server's own port), the client half of the handshake, the session
// request, the start of a transaction, and the launch of a multi-connection server.
#pragma once
#include "acx/session.h"

struct pconn;
struct plist;

// Option mask asked for on new client connections; only bit 2 (packet numbering
// with recovery) is looked at. 2 at start.
extern int Greq_options;

// Sets / clears bit 2 of Greq_options.
void acx_set_recovery_mode();
void acx_unset_recovery_mode();

// Client half of the handshake on a fresh connection: reads NR_SSTARTED and answers
// NR_OK, or, when the requested options have bit 2 and the server lacks it, sends
// NR_SETOPTIONS and takes the second NR_SSTARTED. The connection keeps the mask,
// the peer's recovery port and the server version. -1, or 0 (acx_errno 14 refused by
// the daemon, 22 old server; otherwise left for the caller).
int client_first_dial(::pconn *conn, int req_options);

// Opens a session: connection (port 0: through the daemon, which starts the service
// unless it is "O3SERVER" or null), handshake and NR_SESSION with login, password
// (the caller's text, already hashed; never logged), session number and language
// (null or empty: "EN"). The session object (status 2), which the caller ends with
// acx_close, or null with acx_errno (10 unreachable or broken, 14 refused by the
// daemon, 22 old server, 3 session refused, 12 no memory).
pacx *acx_connect_server_port(const char *login, const char *passwd, unsigned sessnum, const char *host,
                              const char *service, const char *lang, int port);
// Through the host's daemon (port 0).
pacx *acx_connect(const char *login, const char *passwd, unsigned sessnum, const char *host,
                  const char *service, const char *lang);
// To a multi-connection server listening on the port (no service).
pacx *acx_connect_port(const char *login, const char *passwd, unsigned sessnum, const char *host, int port,
                       const char *lang);
// Translates the host through the host list (acx_translate_host), then connects.
pacx *acx_connect_hostlist(const char *login, const char *passwd, unsigned sessnum, const char *host,
                           const char *service, const char *lang, plist *hostlist);
// Looks the host up in a host list: an element whose "NOM" is the host gives null
// (use the name as given) and its "PORT"; one whose "VNAME" is the host gives its
// "NOM" (a text of the list) and its "PORT"; none gives null and port 0. A missing
// "PORT" is 0. port may be null.
char *acx_translate_host(const char *host, plist *hostlist, int *port);

// Starts a transaction by name, number and version (low 16 bits). -1 started
// (status 3); -2 the peer closed (acx_errno 8); 0 refused (6 unknown, 14 not granted)
// or failed (10, 2). In replay mode -1 at once.
int acx_rexec(pacx *acx, const char *transname, unsigned transnum, int version);

// Asks the host's daemon to launch the multi-connection server of the service under
// the identifier (cut to 1023 bytes) with the arguments as its command line, then
// opens a session on the port it reports. The session or null (acx_errno 3 with the
// daemon's code in acx_serv_errno when it refused; 4 no service or identifier; 10
// the daemon unreachable or the exchange broken; 15 no port reported).
pacx *acx_complex_connect(const char *login, const char *passwd, unsigned sessnum, const char *host,
                          const char *service, const char *lang, const char *server_id, int argc, void **values,
                          int *types);
