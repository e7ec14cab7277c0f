#include "nlp/ports.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ping.h"
#include "nlp/reqcodes.h"
#include "nlp/timeouts.h"
#include "runtime/log.h"
#include "runtime/prefs.h"

namespace {
constexpr int kRangeModule = 2020;   // ranges, tcp_newopen, is_alive
constexpr int kListenModule = 2023;  // rbindto, raccept, select_and_accept

constexpr int kResvMin = 512, kResvMax = 1023;
constexpr int kNormMin = 1024, kNormMax = 32000;
constexpr int kListenMin = 1024, kListenMax = 32000;
constexpr int kLingerSeconds = 20;
constexpr int kAcceptTries = 11;

int new_tcp_socket() { return socket(AF_INET, SOCK_STREAM, 0); }

struct sockaddr_in any_address(int port) {
  struct sockaddr_in a {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

int bind_port(int fd, int port) {
  struct sockaddr_in a = any_address(port);
  return bind(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a);
}

// Sets the on/off socket option `opt` (SO_KEEPALIVE, SO_REUSEADDR) to the value of
// the preference of the same name, default 1; a value below 0 leaves it alone. A
// failure is only logged. `module` is the caller's log module.
void set_flag_from_pref(int fd, int opt, const char *pref, int module) {
  int val = nlp_intpref(pref);
  const char *shortname = pref + 3;  // "KEEPALIVE", "REUSEADDR"
  if (val < 0) {
    OKU_LOG(50, module, 80, "Not setting %s, preference value < 0", shortname);
    return;
  }
  if (setsockopt(fd, SOL_SOCKET, opt, &val, sizeof val) != 0)
    OKU_LOG(10, module, 81, "Warning : setsockopt (%s) failed, fd = %d, val = %d", pref, fd, val);
  else
    OKU_LOG(50, module, 82, "setsockopt (%s) succeeds for fd %d, val %d", pref, fd, val);
}

// One bound of a range: the preference is taken only when it narrows the range.
struct RangeBound {
  portrange *range;
  bool is_min;
  const char *pref;
  const char *kind;  // for the warning
};

// A number that differs from process to process, for where the cursors start: were
// every process to start at the bottom of its range, each short-lived client would
// try again the ports that the last minute's connections still hold in TIME_WAIT.
unsigned int process_start_seed() {
  unsigned int seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    seed = static_cast<unsigned int>(getpid()) * 2654435761u ^ static_cast<unsigned int>(now.tv_nsec);
  }
  return seed;
}

// Whether a connect failed because its local address and port were taken for that
// destination (a port shared with another socket, or a TIME_WAIT that could not be
// reused): the next port of the range may do.
bool address_taken(int err) { return err == EADDRNOTAVAIL || err == EADDRINUSE; }

}  // namespace

portrange resv, norm, list;
int special_connect_timeout = 0;
int nlp_hostunreachable = 0;

void init_rangeport() {
  resv = {kResvMin - 1, kResvMin, kResvMax, 0};
  norm = {kNormMin - 1, kNormMin, kNormMax, 0};
  list = {kListenMin - 1, kListenMin, kListenMax, 0};
  const RangeBound bounds[] = {
      {&resv, true, "NLP_RESV_MIN_PORT", "reserved"},
      {&resv, false, "NLP_RESV_MAX_PORT", "reserved"},
      {&norm, true, "NLP_NORMAL_MIN_PORT", "normal"},
      {&norm, false, "NLP_NORMAL_MAX_PORT", "normal"},
      {&list, true, "NLP_LISTEN_MIN_PORT", "listening"},
      {&list, false, "NLP_LISTEN_MAX_PORT", "listening"},
  };
  for (const RangeBound &b : bounds) {
    if (!nlppref(b.pref)) continue;
    int port = nlp_intpref(b.pref);
    int &bound = b.is_min ? b.range->minimum : b.range->maximum;
    if (b.is_min ? port >= bound : port <= bound)
      bound = port;
    else
      OKU_LOG(30, kRangeModule, 10, "Warning : %s %s port %d TOO %s", b.kind,
              b.is_min ? "minimum" : "maximum", port, b.is_min ? "SMALL" : "HIGH");
  }
  const int most = nlp_intpref("NLP_NB_BIND_TRY");
  const unsigned int seed = process_start_seed();
  for (portrange *r : {&resv, &norm, &list}) {
    const int span = r->maximum - r->minimum + 1;
    r->tries = span;
    if (r->tries > most) r->tries = most;
    // The first port tried lies anywhere in the range; binds go on from there.
    r->cursor = r->minimum - 1 + (span > 0 ? static_cast<int>(seed % static_cast<unsigned int>(span)) : 0);
  }
}

int bind_in_range(int *port, portrange *range) {
  int fd = new_tcp_socket();
  if (fd < 0) {
    nl_line = 130;
    OKU_LOG(10, kRangeModule, 20, "bind_in_range : error");
    return -1;
  }
  // A port whose only other user is a connection in TIME_WAIT may be bound again;
  // connect reports the rare case where that connection's addresses are the same.
  set_flag_from_pref(fd, SO_REUSEADDR, "SO_REUSEADDR", kRangeModule);
  ++range->cursor;
  for (int i = 0; i < range->tries; ++i) {
    if (range->cursor > range->maximum || range->cursor < range->minimum)
      range->cursor = range->minimum;
    if (bind_port(fd, range->cursor) == 0) {
      OKU_LOG(40, kRangeModule, 21, "Bound socket %d on port %d", fd, range->cursor);
      if (port) *port = range->cursor;
      return fd;
    }
    ++range->cursor;
  }
  OKU_LOG(10, kRangeModule, 22, "Trouble in bind");
  nl_line = 143;
  OKU_LOG(10, kRangeModule, 23, "bind_in_range : error");
  close(fd);
  return -1;
}

int myrresvport(int *port) { return bind_in_range(port, &resv); }

int mynormalport(int *port) { return bind_in_range(port, &norm); }

int mylistenport(int *port) {
  if (!port || *port <= 0) return bind_in_range(port, &list);
  if (*port < list.minimum || *port > list.maximum) {
    OKU_LOG(30, kRangeModule, 30,
            "port %d is not in allowed range; using allowed port between %d and %d", *port,
            list.minimum, list.maximum);
    return bind_in_range(port, &list);
  }
  const int saved = list.cursor;
  list.cursor = *port - 1;
  int fd = bind_in_range(port, &list);
  list.cursor = saved;
  return fd;
}

int rbindto(int port, int backlog, int retries) {
  OKU_LOG(50, kListenModule, 10, "Entering rbindto (%d, %d, %d)", port, backlog, retries);
  const int pause = nlp_intpref("BIND_TIMEOUT");
  if (const char *v = nlppref("BIND_TIMEOUT")) {
    OKU_LOG(50, kListenModule, 11, "Got value `%s' for preference `BIND_TIMEOUT'", v);
  } else {
    OKU_LOG(50, kListenModule, 12, "Using default value `%d' for bind timeout ", pause);
  }
  if (const char *v = nlppref("BIND_LOOP_RETRY")) {
    OKU_LOG(50, kListenModule, 13, "Got value `%s' for preference `BIND_LOOP_RETRY'", v);
    retries = nlp_intpref("BIND_LOOP_RETRY");
  } else {
    OKU_LOG(50, kListenModule, 14, "Using default value `%d' for bind loop retry ", retries);
  }
  for (int attempt = 0; attempt <= retries; ++attempt) {
    if (attempt > 0 && pause > 0) sleep(static_cast<unsigned int>(pause));
    OKU_LOG(50, kListenModule, 15, "rbindto, attempt %d", attempt);
    int fd = new_tcp_socket();
    if (fd < 0) {
      OKU_LOG(30, kListenModule, 16, "Error connecting to socket on attempt %d", attempt);
      continue;
    }
    set_flag_from_pref(fd, SO_REUSEADDR, "SO_REUSEADDR", kListenModule);
    if (bind_port(fd, port) != 0) {
      OKU_LOG(10, kListenModule, 17, "Trouble in bind");
      close(fd);
      continue;
    }
    if (listen(fd, backlog) != 0)
      OKU_LOG(30, kListenModule, 18, "Error listening to socket `%d'", fd);
    return fd;
  }
  OKU_LOG(30, kListenModule, 19, "Error binding to port number `%d'", port);
  return -1;
}

int raccept(int sockfd, int timeout) {
  static int accepted = 0;  // connections accepted by this process
  OKU_LOG(60, kListenModule, 30, "Entering raccept(%d, %d)", sockfd, timeout);
  int fd = -1;
  for (int i = 0; i < kAcceptTries && fd < 0; ++i) {
    struct sockaddr_in peer {};
    socklen_t len = sizeof peer;
    fd = toaccept(sockfd, reinterpret_cast<struct sockaddr *>(&peer), &len, timeout);
    if (fd >= 0) break;
    const int err = errno;
    if (!exitsig && err != 0) OKU_LOG(10, kListenModule, 31, "Trouble in accept call");
    if (err != EINTR || exitsig) break;
  }
  if (fd < 0) {
    OKU_LOG(30, kListenModule, 32, "Error accepting connection on socket number %d", sockfd);
    OKU_LOG(60, kListenModule, 33, "Exiting raccept(), NOTOK");
    return -1;
  }
  OKU_LOG(50, kListenModule, 34, "Accept call returns new socket %d, accept number %d", fd,
          ++accepted);

  const int linger_on = nlppref("SO_LINGER") ? nlp_intpref("SO_LINGER") : -1;
  if (linger_on < 0) {
    OKU_LOG(50, kListenModule, 35, "Not setting SO_LINGER, preference value < 0");
  } else {
    struct linger l {};
    l.l_onoff = linger_on;
    l.l_linger = kLingerSeconds;
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
      OKU_LOG(10, kListenModule, 36, "Warning : setsockopt (SO_LINGER) failed, fd = %d, val = %d",
              fd, linger_on);
    else
      OKU_LOG(50, kListenModule, 37, "Set SO_LINGER successfully, val = %d", linger_on);
  }
  set_flag_from_pref(fd, SO_KEEPALIVE, "SO_KEEPALIVE", kListenModule);
  set_flag_from_pref(fd, SO_REUSEADDR, "SO_REUSEADDR", kListenModule);
  OKU_LOG(40, kListenModule, 38, "Exiting raccept(), OK, newsockfd = %d", fd);
  return fd;
}

int select_and_accept(int sockfd, int seconds) {
  errno = 0;
  if (sockfd < 0 || sockfd >= FD_SETSIZE) {
    errno = EBADF;  // select cannot watch it
    return -1;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(sockfd, &readable);
  struct timeval tv {};
  tv.tv_sec = seconds;
  if (select(sockfd + 1, &readable, nullptr, nullptr, &tv) != 1) return -1;
  return raccept(sockfd, 0);
}

void set_special_connect_timeout(int seconds) { special_connect_timeout = seconds; }

int tcp_open(const char *host, const char *serv, int port) {
  return tcp_newopen(host, serv, port, 0);
}

namespace {
// Fills the destination of tcp_newopen. 0, or the failure point.
int destination(const char *host, const char *serv, int port, struct sockaddr_in *to) {
  to->sin_family = AF_INET;
  if (serv) {
    struct servent *sp = getservbyname(serv, "tcp");
    if (!sp) return 392;
    to->sin_port =
        port > 0 ? htons(static_cast<uint16_t>(port)) : static_cast<in_port_t>(sp->s_port);
  } else if (port > 0) {
    to->sin_port = htons(static_cast<uint16_t>(port));
  } else {
    return 400;
  }
  to->sin_addr.s_addr = myinet_addr(host);
  if (to->sin_addr.s_addr == INADDR_NONE) {
    struct hostent *hp = mygethostbyname(host);
    if (!hp || !hp->h_addr_list || !hp->h_addr_list[0]) return 409;
    std::memcpy(&to->sin_addr, hp->h_addr_list[0], sizeof to->sin_addr);
  }
  return 0;
}

// Connects a socket from a port of `range` to `to`, trying again until `total`
// seconds have passed. A port that connect finds taken for this destination is no
// try of the host: the next port is taken at once (at most the range's tries).
// The socket, or -1 with the failure point in *point.
int connect_within(const char *host, const struct sockaddr_in &to, portrange *range, int total,
                   int try_ping, int *point) {
  OKU_LOG(40, kRangeModule, 51, "tcp_open: Doing connect");
  const time_t deadline = time(nullptr) + total;
  int taken_ports = 0;
  for (bool first = true;;) {
    const time_t now = time(nullptr);
    if (now > deadline) {
      *point = 421;
      return -1;
    }
    int fd = bind_in_range(nullptr, range);
    if (fd < 0) {
      *point = 424;
      return -1;
    }
    int seconds;
    if (first && special_connect_timeout == 0)
      seconds = nlp_intpref("NLP_FIRST_CONNECT_TIMEOUT");
    else  // what is left, and at least a second: 0 would mean no limit at all
      seconds = deadline - now > 0 ? static_cast<int>(deadline - now) : 1;
    if (toconnect(fd, reinterpret_cast<const struct sockaddr *>(&to), sizeof to, seconds) == 0)
      return fd;
    const int err = errno;
    close(fd);
    if (address_taken(err) && taken_ports < range->tries) {
      ++taken_ports;
      OKU_LOG(40, kRangeModule, 55, "tcp_open: local port taken for this destination, trying the next");
      continue;
    }
    if (total > 5) sleep(1);
    if (first && try_ping && is_alive(host) == 0) {
      OKU_LOG(10, kRangeModule, 52, "Host '%s' is unreachable", host);
      nlp_hostunreachable = 1;
      *point = 452;
      return -1;
    }
    first = false;
  }
}
}  // namespace

int tcp_newopen(const char *host, const char *serv, int port, int try_ping) {
  OKU_LOG(40, kRangeModule, 50, "tcp_newopen('%s',serv='%s',port=%d, nlp_to=%d, try_ping=%s", host,
          serv ? serv : "(null)", port, nlptimeout, try_ping ? "OUI" : "NON");
  nlp_hostunreachable = 0;
  const int total =
      special_connect_timeout != 0 ? special_connect_timeout : nlp_intpref("NLP_CONNECT_TIMEOUT");
  const bool reserved = port < 0;
  if (reserved) port = -port;

  struct sockaddr_in to {};
  int point = destination(host, serv, port, &to);
  int fd =
      point ? -1
            : connect_within(host, to, reserved ? &resv : &norm, total, try_ping, &point);
  if (fd < 0) {
    nl_line = point;
    OKU_LOG(10, kRangeModule, 54, "Error opening tcp connection for host='%s'", host);
    return -1;
  }
  if (reserved) {
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
      OKU_LOG(10, kRangeModule, 53, "Warning : setsockopt (SO_REUSEADDR) failed, fd = %d", fd);
  }
  set_flag_from_pref(fd, SO_KEEPALIVE, "SO_KEEPALIVE", kRangeModule);
  return fd;
}

namespace {
// Asks the local daemon to ping the host for us. -1 or 0 as it answered, -2 with
// the failure logged when no answer could be had.
int daemon_ping(const char *host) {
  int fd = tcp_open(localhost, nullptr, nlpportnum);
  if (fd < 0) {
    OKU_LOG(10, kRangeModule, 73, "Can't open connection to host %s", localhost);
    nl_line = 277;
    return -2;
  }
  pconn *conn = connline(fd);
  if (!conn) {
    OKU_LOG(10, kRangeModule, 74, "Can't alloc pconn memory");
    nl_line = 282;
    close(fd);
    return -2;
  }
  std::uint16_t code = 0, param = 0;
  int result = -2;
  if (!rwrargs(conn, NR_PINGHOST, 0, host, static_cast<char *>(nullptr))) {
    OKU_LOG(10, kRangeModule, 75, "Can't send ping request");
    nl_line = 287;
  } else if (rrdhdr(conn, &code, &param, nullptr) != -1) {
    OKU_LOG(10, kRangeModule, 76, "Can't get ping result");
    nl_line = 292;
  } else {
    result = code == NR_OK ? -1 : 0;
  }
  closeconn(conn);
  return result;
}
}  // namespace

int is_alive(const char *host) {
  OKU_LOG(40, kRangeModule, 70, "'%s': entering", host);
  // Only the super-user may open the raw socket; others go through the daemon.
  int result = geteuid() == 0 ? (nlp_ping(host) == 0 ? 0 : -1) : daemon_ping(host);
  if (result == -1)
    OKU_LOG(40, kRangeModule, 71, "Host %s is alive", host);
  else if (result == 0)
    OKU_LOG(40, kRangeModule, 72, "Host %s is unreachable", host);
  else
    OKU_LOG(10, kRangeModule, 77, "Can't know if we can reach host %s", host);
  return result;
}

bool is_reserved_port(int port) { return port >= kResvMin && port <= kResvMax; }
