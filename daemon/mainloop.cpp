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
#include <chrono>
#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// ---- Waiting for a connection ----

// Waits up to `seconds` (negative: without limit) for a connection on sigfd, applying
// the signals caught meanwhile. The accepted socket; -1 at the time-out (errno 0),
// when a signal set the exit flag (errno EINTR) or when the accept failed.
static int wait_accept(int seconds) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
  for (;;) {
    int timeout_ms = -1;
    if (seconds >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p[2] = {{sigfd, POLLIN, 0}, {okumend_signal_fd(), POLLIN, 0}};
    int n = poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0) {
      if (errno != EINTR) return -1;
      if (exitsig) return -1;
      continue;
    }
    if (n == 0) {
      errno = 0;
      return -1;
    }
    if (p[1].fd >= 0 && p[1].revents) {
      okumend_handle_signals();
      if (exitsig) {
        errno = EINTR;
        return -1;
      }
    }
    if (p[0].revents) return raccept(sigfd, 0);
  }
}

int accept_and_okuper() {
  static std::time_t deadline = 0;
  std::time_t now = std::time(nullptr);
  if (deadline == 0) deadline = now / OKUPER_PERIOD * OKUPER_PERIOD + OKUPER_PERIOD;
  cron_timedout = 0;
  long remaining = static_cast<long>(deadline - now);
  if (remaining <= 0) {
    fork_okuper(deadline);
    cron_timedout = -1;
    deadline += OKUPER_PERIOD;
    return -1;
  }
  // Interruptions by other signals (a child's end) are waited out inside.
  int sock = wait_accept(static_cast<int>(remaining));
  remaining = static_cast<long>(deadline - std::time(nullptr));
  OKU_LOG(80, MAIN_MODULE, 97, "select_and_accept returned; remaining timeout=%d", static_cast<int>(remaining));
  if (remaining <= 0) {
    fork_okuper(deadline);
    cron_timedout = -1;
    deadline += OKUPER_PERIOD;
  }
  return sock;
}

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

void readsig() {
  int sock = nlp_is_server ? accept_and_okuper() : wait_accept(-1);
  if (exitsig) {
    if (sock >= 0) close(sock);
    return;
  }
  if (sock < 0) {
    if (!cron_timedout) OKU_LOG(10, MAIN_MODULE, 100, "raccept (%d) failed", sigfd);
    return;
  }
  pconn *conn = connline(sock);
  if (!conn) {
    OKU_LOG(10, MAIN_MODULE, 110, "construction of connection failed");
    close(sock);
    return;
  }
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
