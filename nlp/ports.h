// TCP sockets under the transport: the three port ranges that local ports come
// from (reserved source ports for the super-user, ordinary source ports, listening
// ports), the daemon's fixed-port listener, accepting with the site's socket
// options, connecting within an overall deadline, and the reachability test.
#pragma once

// A port range. The cursor is the port tried last; binds go on from the next one
// and wrap within the range, so successive binds hand out ports one after another.
struct portrange {
  int cursor;   // port tried last
  int minimum;  // lowest port of the range
  int maximum;  // highest port of the range
  int tries;    // most ports one bind may try
};
// Reserved source ports (512-1023), ordinary source ports and listening ports
// (both 1024-32000), narrowed by the preferences at start-up.
extern portrange resv, norm, list;

// True when a peer's source port lies in the reserved range (512-1023), which only
// the super-user of its host binds: the one test of "the caller is the super-user"
// that every access rule uses.
bool is_reserved_port(int port);

// Seconds allowed for a whole tcp_newopen; 0: NLP_CONNECT_TIMEOUT applies.
extern int special_connect_timeout;
// Cleared by every tcp_newopen; non-zero when its connection could not be made
// and the host did not answer the reachability test either.
extern int nlp_hostunreachable;

// Sets up the three ranges from the preferences NLP_RESV_MIN_PORT ...
// NLP_LISTEN_MAX_PORT (which may only narrow them) and NLP_NB_BIND_TRY; a
// preference that would widen a range is refused with a warning.
void init_rangeport();

// A TCP socket bound (not listening) to the next free port of the range, the port
// written through `port` when given; -1 when no port of the range could be bound.
int bind_in_range(int *port, portrange *range);
// bind_in_range on resv and on norm.
int myrresvport(int *port);
int mynormalport(int *port);
// A socket bound to a port of the listening range: the port asked for through
// `port` when it is above 0, lies in the range and is free, else the next free one;
// any port of the range for a port outside it. The port bound is written back; -1.
int mylistenport(int *port);

// A socket listening on the fixed port with the given back-log, bound on any local
// address; a busy port is tried again after BIND_TIMEOUT seconds, BIND_LOOP_RETRY
// (default `retries`) more times. -1 when no attempt bound it.
int rbindto(int port, int backlog, int retries);

// Accepts a connection on the listening socket within `timeout` seconds (0: no
// limit) and sets SO_LINGER, SO_KEEPALIVE and SO_REUSEADDR from the preferences.
// Returns the new socket, or -1 (time-out, exitsig, or a failing accept).
int raccept(int sockfd, int timeout);
// Waits up to `seconds` for a connection on the listening socket, then raccept's
// it. -1 when none came (errno as select left it, EINTR after a signal).
int select_and_accept(int sockfd, int seconds);

// A socket connected to the host (dotted address or name) at the port, or at the
// TCP service `serv` when the port is not above 0. A negative port connects from a
// reserved source port. Tries again until the deadline of NLP_CONNECT_TIMEOUT (or
// special_connect_timeout); with try_ping non-zero a host found unreachable after
// the first failed try ends the attempt. Returns the socket, or -1.
int tcp_newopen(const char *host, const char *serv, int port, int try_ping);
// tcp_newopen without the reachability test.
int tcp_open(const char *host, const char *serv, int port);
// Sets special_connect_timeout (0: back to NLP_CONNECT_TIMEOUT).
void set_special_connect_timeout(int seconds);

// Whether the host can be reached: the super-user pings it; others ask the local
// daemon (NR_PINGHOST). -1 reachable, 0 unreachable, -2 cannot tell.
int is_alive(const char *host);
