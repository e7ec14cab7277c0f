// Reaching a service of a host: a TCP connection to the host's daemon (from a
// reserved source port when running as the super-user), tried again under an alarm
// per try, then the one NR_FORK request that names the service and the calling user
// and group. A multi-connection server ("O3SERVER") is reached on its own port and
// gets no request.
#pragma once
#include <cstdint>

struct pconn;

// Connects to the service on the host through the daemon at port (0: nlpportnum),
// NLP_REOPEN_NBTRY tries (3), each under an alarm of NLP_REOPEN_TIMEOUT seconds when
// set (0: none), else 90 s for the first and 30 s for the others; then sends NR_FORK
// unless service is null or "O3SERVER". The caller's alarm and SIGALRM action are
// suspended meanwhile and put back. A connection record that the caller closes with
// closeconn, or null with *err set (15 no connection, 19 no memory, the writer's code
// when the request could not be sent).
pconn *nlp_new_server_portnum(const char *host, const char *service, int port, std::uint16_t *err);
// nlp_new_server_portnum on the daemon port.
pconn *nlp_new_server(const char *host, const char *service, std::uint16_t *err);
// One connection to the port of the host, from a reserved source port when running
// as the super-user; the record is of the opening side and sends no NR_CLOSE until
// the handshake clears that mark; the socket's buffers are set (setconnbufs). The
// record, *err 0; or null, *err 15.
pconn *nlp_open(const char *host, const char *service, int port, std::uint16_t *err);
// Sends the NR_FORK request for the service, unnumbered, with the calling user's and
// group's names. -1 sent (*err 0); 0 not sent (*err 19, or the writer's code).
int nlp_fork_server(pconn *conn, const char *service, std::uint16_t *err);
// Name of the real user (group) in a process-wide buffer of 1024 bytes that the next
// call overwrites; "nobody" ("nogroup") when the id has no entry.
char *nlp_get_user();
char *nlp_get_group();
// SIGALRM handler of the tries: sets exitsig, so that an interrupted read or write
// gives up, and installs itself again.
void open_catchalrm(int sig);
