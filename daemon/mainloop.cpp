// Start-up, main loop, exit path and restart of okumend.
#include "daemon/mainloop.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <chrono>
#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "acx/argvec.h"
#include "acx/session.h"
#include "daemon/child.h"
#include "daemon/daemontrans.h"
#include "daemon/forkcount.h"
#include "daemon/hostcheck.h"
#include "daemon/hostlist.h"
#include "daemon/launch.h"
#include "daemon/okuper.h"
#include "daemon/processlist.h"
#include "daemon/services.h"
#include "daemon/signals.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/version.h"

static constexpr int MAIN_MODULE = 4401;
static constexpr int DETACH_MODULE = 2028;
// okuper runs at every multiple of this many seconds of the clock.
static constexpr int OKUPER_PERIOD = 300;
// Clients that arrive while a request is served wait in the queue rather than being
// refused and retried seconds later.
static constexpr int LISTEN_BACKLOG = SOMAXCONN;
// Bytes one vector received by the daemon may bring: its transactions take a handful
// of small values, and what a peer sends is held whole before the handler runs.
static constexpr long VECTOR_LIMIT = 1L << 20;
static constexpr int BIND_TRIES = 3;

int sigfd = -1;
int cron_timedout = 0;
char **myargv = nullptr;

// ---- Start-up ----

int okumend_inienv() {
  if (!nlp_inienv2("OKUMEND", "okumend", "okumend", oku_version)) {
    nl_line = 62;
    OKU_LOG(10, MAIN_MODULE, 290, "okumend_inienv() : RETNON");
    return 0;
  }
  OKU_LOG(50, MAIN_MODULE, 260, "server return from nlp_inienv, dirvusk = %s", dirvusk ? dirvusk : "");
  OKU_LOG(50, MAIN_MODULE, 270, "  dirnlp = %s", dirnlp ? dirnlp : "");
  OKU_LOG(50, MAIN_MODULE, 280, "  dirapplic = %s", dirapplic ? dirapplic : "");
  return -1;
}

void sig_child(int) {
  int saved = errno;
  for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) > 0;) fork_reaped(pid);
  errno = saved;
}

void daemon_start(int catch_child) {
  if (getppid() != 1) {
    for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP}) pfn_signal(sig, SIG_IGN);
    pid_t pid = fork();
    if (pid < 0) {
      OKU_LOG(10, DETACH_MODULE, 10, "Error in daemon initialization: can't fork first child");
    } else if (pid > 0) {
      int delay = 1;
      if (const char *pref = nlppref("OKUMEND_EXIT_DELAY")) {
        delay = std::atoi(pref);
        OKU_LOG(50, DETACH_MODULE, 20, "Using preference determined value for exit sleep : %d", delay);
      } else {
        OKU_LOG(50, DETACH_MODULE, 30, "Using default value for exit sleep : %d", delay);
      }
      if (delay > 0) sleep(static_cast<unsigned>(delay));
      exit(0);
    }
    setsid();
    pfn_signal(SIGHUP, SIG_IGN);
    pid = fork();
    if (pid < 0)
      OKU_LOG(10, DETACH_MODULE, 130, "Error in daemon initialization : can't fork second child");
    else if (pid > 0)
      exit(0);
  }
  // The standard descriptors lead nowhere, so that nothing the daemon opens later
  // takes their numbers and a stray write on them reaches no socket.
  child_null_stdio();
  errno = 0;
  if (chdir("/") != 0) errno = 0;
  umask(022);
  if (catch_child) pfn_signal(SIGCHLD, sig_child);
}

int okumend_pidfile(char *out) {
  if (!dirnlp || !nomapplic || std::strlen(dirnlp) + std::strlen(nomapplic) + 9 >= 1024) return 0;
  std::snprintf(out, 1024, "%s%c%s.pid", dirnlp, '/', nomapplic);
  return -1;
}

int nlppidwrit() {
  char path[1024];
  if (!okumend_pidfile(path)) return 0;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  fchmod(fd, 0644);
  char text[24];
  int len = std::snprintf(text, sizeof text, "%u\n", static_cast<unsigned>(getpid()));
  bool ok = write(fd, text, static_cast<size_t>(len)) == len;
  return close(fd) == 0 && ok ? -1 : 0;
}

int servdinit() {
  umask(022);
  okumend_signals_init();
  if (!nlpnodaemon) {
    logclose();
    daemon_start(1);
    log_init2(1, "okumend", "OKUMEND", "okumend", 0, oku_version);
    log_reset_defaults("okumend", "OKUMEND");
  } else {
    // In the foreground too: finished services must not stay behind as zombies.
    pfn_signal(SIGCHLD, sig_child);
  }
  if (!nlppidwrit()) {
    OKU_LOG(30, MAIN_MODULE, 350, "Warning ! Could not write pid file");
    return 0;
  }
  sigfd = rbindto(nlpportnum, LISTEN_BACKLOG, BIND_TRIES);
  if (sigfd < 0) {
    OKU_LOG(10, MAIN_MODULE, 360, "Cannot open channel for incoming service requests");
    OKU_LOG(10, MAIN_MODULE, 380, "exiting (Can't execute).");
    exitsig = -1;
    doexit(1);
  }
  // Accepting never blocks: a connection gone between the wait and the accept only
  // costs a pass of the loop.
  fcntl(sigfd, F_SETFL, fcntl(sigfd, F_GETFL) | O_NONBLOCK);
  fcntl(sigfd, F_SETFD, FD_CLOEXEC);
  // The system's user and group look-ups load their modules at the first call: made
  // here once, so that no forked child loads them again before its service starts.
  gid_t groups[8];
  int ngroups = 8;
  getgrouplist("root", 0, groups, &ngroups);
  // From here on no peer holds the loop longer than the bound for one message (the
  // request, each step of the daemon's own service, the acknowledgement of a refusal).
  nlp_read_bound = okumend_peer_timeout();
  acx_rcv_limit = VECTOR_LIMIT;
  forkcount_init();
  addselftohosts();
  declare_transactions();
  purge_processlist();
  internal_stack_init();
  OKU_LOG(50, MAIN_MODULE, 390, "servdinit() : RETOUI");
  return -1;
}

// ---- Connections waiting for their request ----

namespace {
// A connection accepted and not yet served: its bytes are taken as they come, side by
// side with the other waiting ones, until its request is whole or its time is up.
struct waiting_conn {
  pconn *conn;
  std::int64_t deadline;  // steady-clock milliseconds
};
std::deque<waiting_conn> waiting;  // oldest first

constexpr int MAX_WAITING_DEFAULT = 256;

// The bound of the connections waiting for their request (setting
// OKUMEND_MAX_WAITING); the oldest one goes when a new one would pass it.
int max_waiting() {
  const char *v = nlppref("OKUMEND_MAX_WAITING");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : MAX_WAITING_DEFAULT;
}

void drop_waiting(std::size_t i) {
  closeconn(waiting[i].conn);
  waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
}

// A new connection joins the waiting ones with its deadline.
void admit(int sock) {
  pconn *conn = connline(sock);
  if (!conn) {
    OKU_LOG(10, MAIN_MODULE, 110, "construction of connection failed");
    close(sock);
    return;
  }
  if (static_cast<int>(waiting.size()) >= max_waiting()) {
    OKU_LOG(10, MAIN_MODULE, 112, "%d connections wait for their request: the oldest one, from host %s, is dropped",
            static_cast<int>(waiting.size()), waiting.front().conn->rhost ? waiting.front().conn->rhost : "(null)");
    drop_waiting(0);
  }
  waiting.push_back({conn, nlp_deadline_ms(okumend_peer_timeout())});
}

// The okuper deadline of the backup server (a multiple of OKUPER_PERIOD seconds of the
// clock): okuper is started when it has passed. The seconds left until the next one.
long okuper_due() {
  static std::time_t deadline = 0;
  std::time_t now = std::time(nullptr);
  if (deadline == 0) deadline = now / OKUPER_PERIOD * OKUPER_PERIOD + OKUPER_PERIOD;
  if (deadline - now > 0) return static_cast<long>(deadline - now);
  fork_okuper(deadline);
  cron_timedout = -1;
  deadline += OKUPER_PERIOD;
  return static_cast<long>(deadline - now);
}
}  // namespace

// ---- One request ----

namespace {
// What becomes of the connection after its request.
enum request_after { CLOSED_BY_LOOP, FORKED_OR_SERVED, CLOSED_BY_HANDLER };

struct request_handler {
  int code;
  int (*handler)(pconn *, std::uint16_t *);
  request_after after;
  int level;       // of the failure line (50 and above: only with high logging)
  int msgnum;
  const char *failure;
  const char *then = nullptr;  // a second line after the failure line, or none
};

const request_handler requests[] = {
    {NR_HOSTLIST, sendhostlist, CLOSED_BY_LOOP, 10, 215, "Error sending host list (%s)"},
    {NR_FORK, nrfork, FORKED_OR_SERVED, 50, 160, "Connection acceptance fails (%s)"},
    {NR_NEWHOST, addhosttolist, CLOSED_BY_LOOP, 10, 210, "Declaration of new host fails (%s)", "connection closed"},
    {NR_CHECKHOST, checkhost, CLOSED_BY_HANDLER, 10, 180, "Error checking new host (%s)"},
    {NR_PINGHOST, pinghost, CLOSED_BY_HANDLER, 10, 170, "Error during ping of host (%s)"},
    {NR_LAUNCH, nrlaunch, CLOSED_BY_HANDLER, 50, 165, "Connection acceptance fails (%s)"},
};

const request_handler *find_request(int code) {
  for (const auto &r : requests)
    if (r.code == code) return &r;
  return nullptr;
}

// The option mask of an NR_FORK request (its parameter) applied to the connection.
void apply_option_mask(pconn *conn, std::uint16_t mask) {
  if (mask) {
    OKU_LOG(40, MAIN_MODULE, 130, "+++ NEW +++ requested option mask: (0x%02x).", mask);
    conn->options |= mask;
    conn->nxtpktnum = 1;
  } else {
    OKU_LOG(40, MAIN_MODULE, 150, "+++ OLD +++: no options requested.");
    conn->nxtpktnum = 0;
  }
}
}  // namespace

// Serves the request that the connection's read-ahead holds whole.
static void serve_request(pconn *conn) {
  std::uint16_t code = 0, param = 0;
  if (rrdargs(conn, &code, &param, nullptr) < 0) {
    OKU_LOG(10, MAIN_MODULE, 120, "rrdargs : cannot read code and parameter");
    closeconn(conn);
    return;
  }
  const request_handler *r = find_request(code);
  if (!r) {
    OKU_LOG(10, MAIN_MODULE, 220, "Unkown code %x received from nlpsig command", code);
    closeconn(conn);
    return;
  }
  if (code == NR_FORK) apply_option_mask(conn, param);
  if (r->handler(conn, &param)) {
    nl_line = 0;  // a failure point a handler noted on its way is not this request's
    if (r->after == CLOSED_BY_LOOP) {
      closeconn(conn);
    } else if (r->after == FORKED_OR_SERVED && !nrfork_served_inside) {
      // The conversation belongs to the child now: only the daemon's copy is closed.
      conn->flags |= PCONN_NOCLOSE;
      closeconn(conn);
    }
    return;
  }
  OKU_LOG(r->level, MAIN_MODULE, r->msgnum, r->failure, rerrmsg(param));
  if (r->then) OKU_LOG(r->level, MAIN_MODULE, r->msgnum, "%s", r->then);
  if (r->after != CLOSED_BY_HANDLER) closeconn(conn);
}

void readsig() {
  cron_timedout = 0;
  const long okuper_left = nlp_is_server ? okuper_due() : -1;
  if (cron_timedout) return;
  // The wait: until a connection comes, a waiting one sends, a signal, the first
  // deadline of a waiting connection or the okuper deadline.
  std::int64_t now = nlp_now_ms();
  std::int64_t timeout = okuper_left >= 0 ? okuper_left * 1000 : -1;
  for (const waiting_conn &w : waiting) {
    const std::int64_t left = w.deadline > now ? w.deadline - now : 0;
    if (timeout < 0 || left < timeout) timeout = left;
  }
  std::vector<pollfd> fds;
  fds.reserve(waiting.size() + 2);
  fds.push_back({sigfd, POLLIN, 0});
  fds.push_back({okumend_signal_fd(), POLLIN, 0});
  for (const waiting_conn &w : waiting) fds.push_back({w.conn->sockfd, POLLIN, 0});
  const int n = poll(fds.data(), static_cast<nfds_t>(fds.size()),
                     timeout < 0 ? -1 : static_cast<int>(timeout > INT_MAX ? INT_MAX : timeout));
  if (n < 0 && errno != EINTR) {
    OKU_LOG(10, MAIN_MODULE, 100, "raccept (%d) failed", sigfd);
    return;
  }
  if (fds[1].fd >= 0 && fds[1].revents) okumend_handle_signals();
  if (exitsig) return;
  // The bytes of the waiting connections, as they come; a request served once whole.
  // The connections keep their order; a new one joins at the end.
  std::vector<pconn *> ready;
  for (std::size_t i = 0, f = 2; i < waiting.size(); ++f) {
    if (n <= 0 || !fds[f].revents) {
      ++i;
      continue;
    }
    pconn *conn = waiting[i].conn;
    const int got = nlp_readahead_fill(conn);
    if (got == 0 || got == -2) {
      OKU_LOG(10, MAIN_MODULE, 120, "rrdargs : cannot read code and parameter");
      drop_waiting(i);
      continue;
    }
    if (nlp_readahead_holds_packet(conn)) {
      ready.push_back(conn);
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  // The connections whose time is up.
  now = nlp_now_ms();
  for (std::size_t i = 0; i < waiting.size();) {
    if (waiting[i].deadline > now) {
      ++i;
      continue;
    }
    OKU_LOG(10, MAIN_MODULE, 114, "Host %s did not send its data within %d seconds: connection dropped",
            waiting[i].conn->rhost ? waiting[i].conn->rhost : "(null)", okumend_peer_timeout());
    drop_waiting(i);
  }
  if (n > 0 && fds[0].revents) {
    // One connection per pass joins the waiting ones; the next pass finds any other.
    const int sock = raccept(sigfd, 0);
    if (sock >= 0) {
      admit(sock);
    } else {
      OKU_LOG(10, MAIN_MODULE, 100, "raccept (%d) failed", sigfd);
    }
  }
  for (pconn *conn : ready) {
    if (exitsig) {
      closeconn(conn);
      continue;
    }
    serve_request(conn);
  }
}

[[noreturn]] void mainboucle() {
  if (!servdinit()) {
    exitsig = -1;
    doexit(1);
  }
  // A signal caught before the first pass (or during a request) is applied first, so
  // that SIGTERM and SIGUSR1 keep their meaning whenever they come.
  for (;;) {
    okumend_handle_signals();
    if (exitsig) break;
    readsig();
  }
  doexit(1);
}

// ---- Exit and restart ----

void close_okumend_socket() {
  if (sigfd >= 0) close(sigfd);
  sigfd = -1;
}

void doexit(int status) {
  OKU_LOG(20, MAIN_MODULE, 230, "exiting.");
  OKU_LOG(60, MAIN_MODULE, 240, "sigfd = %d", sigfd);
  close_okumend_socket();
  OKU_LOG(20, MAIN_MODULE, 230, "exiting.");
  if (sighup) {
    OKU_LOG(20, MAIN_MODULE, 230, "Refork okumend");
    refork_okumend();
  }
  exit(status);
}

int refork_okumend() {
  char program[1025];
  const char *cmd = mygetenv("NLSERVD_CMD");
  if (mygetenv("OKUMEND_CMD") && cmd) {
    std::snprintf(program, sizeof program, "%s", cmd);
  } else {
    if (!dirvusk || std::strlen(dirvusk) + 12 > 1024) return 0;
    std::snprintf(program, sizeof program, "%s/bin/okumend", dirvusk);
  }
  // Nothing of this process but the standard descriptors goes to the new daemon.
  logclose();
  child_close_from(3);
  pid_t pid = fork();
  if (pid < 0) {
    OKU_LOG(30, MAIN_MODULE, 60, "Cannot fork child process");
    return 0;
  }
  if (pid > 0) {
    OKU_LOG(30, MAIN_MODULE, 80, "Spawned child process `%d' as new server", static_cast<int>(pid));
    sleep(2);
    exit(0);
  }
  child_default_signals();
  execve(program, myargv, myenviron);
  OKU_LOG(10, MAIN_MODULE, 70, "Return from exec after server program %s\n", program);
  _exit(1);
}

int okumend_restart(pacx *acx, int, void **, int *, int, const char *, int) {
  acx_snd(acx, 0, nullptr, nullptr, -1, 1);
  restart_okumend(acx);
}

void restart_okumend(pacx *acx) {
  acx_close(acx);
  close_okumend_socket();
  refork_okumend();
  // No new daemon could be started and the port is closed already: end.
  OKU_LOG(10, MAIN_MODULE, 90, "Restart failed: no new okumend could be started");
  sighup = 0;
  doexit(1);
}

void pfacx_stop_okumend() { doexit(0); }
