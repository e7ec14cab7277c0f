// Finding and stopping a running daemon; OKU_PROCALIVE and OKU_KILLPROC.
#include "daemon/stop.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/argvec.h"
#include "acx/serverloop.h"
#include "daemon/daemontrans.h"
#include "daemon/mainloop.h"
#include "daemon/signals.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/plistfile.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/syshelp.h"
#include "runtime/xregex.h"

static constexpr int STOP_MODULE = 4405;
// Seconds a stopped process (or the freed port) is waited for.
static constexpr int STOP_WAIT = 10;
// Pause between two tests of a process that is being stopped.
static constexpr int POLL_MS = 50;
// Repeats after a first SIGTERM that could not be sent: both users of this limit make at most 11
// attempts, one after the other without a pause.
static constexpr int SIGTERM_RETRIES = 10;

using steady = std::chrono::steady_clock;

// A msg that is not null must have room for 40 bytes; a longer text is cut to 39 characters. Null
// means that the caller wants no text.
static void put_msg(char *msg, const char *text) {
  if (msg) std::snprintf(msg, 40, "%s", text);
}

// ---- The port ----

int nlp_port_used() {
  // The port is tested by a trial bind on all local IPv4 addresses: 0 when it is free, -2 when
  // binding is not permitted, -1 when it is taken or the test itself could not be made. Only 0 is
  // a firm answer.
  OKU_LOG(60, STOP_MODULE, 10, "Entering (nlpportnum=%d)", nlpportnum);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    OKU_LOG(10, STOP_MODULE, 20, "Can't open socket");
    OKU_LOG(60, STOP_MODULE, 70, "Return NON");
    return -1;
  }
  OKU_LOG(60, STOP_MODULE, 30, "Got socket %d", fd);
  int one = 1;
  // Without this option, connections of a stopped daemon that linger in TIME_WAIT could make the
  // bind fail and a free port look taken. A socket still listening makes it fail in either case.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
    OKU_LOG(10, STOP_MODULE, 40, "Can't set option SO_REUSEADDR");
    close(fd);
    OKU_LOG(60, STOP_MODULE, 70, "Return NON");
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<std::uint16_t>(nlpportnum));
  int rc = bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  // Kept before close, which may overwrite errno; the EACCES test below needs the error of bind.
  int err = errno;
  close(fd);
  if (rc == 0) {
    OKU_LOG(60, STOP_MODULE, 60, "Return OUI");
    return 0;
  }
  OKU_LOG(60, STOP_MODULE, 50, "Can't bind on port %d", nlpportnum);
  if (err == EACCES) {
    OKU_LOG(60, STOP_MODULE, 55, "Permission denied; return BREAK");
    return -2;
  }
  OKU_LOG(60, STOP_MODULE, 70, "Return NON");
  return -1;
}

// Tests the port once a second until it is free or more than `seconds` have passed.
static bool port_freed(int seconds) {
  // The first test comes before any sleep: with seconds = 10 there are up to 11 tests and 10
  // sleeps.
  for (int waited = 0;; ++waited) {
    if (nlp_port_used() == 0) return true;
    if (waited >= seconds) return false;
    sleep(1);
  }
}

// ---- Processes ----

int is_proc_alive(pid_t pid) {
  // Signal 0 delivers nothing and only checks that the process can be signalled. Pid 0 is excluded
  // because it would mean the caller's own process group, which would make the test succeed.
  if (pid != 0 && kill(pid, 0) == 0) {
    OKU_LOG(60, STOP_MODULE, 260, "Process %d is running", static_cast<int>(pid));
    return -1;
  }
  OKU_LOG(60, STOP_MODULE, 250, "Process %d is not running", static_cast<int>(pid));
  return 0;
}

// Waits up to `seconds` for the process to be gone, watching the daemon's signals
// meanwhile. True when it is gone.
static bool gone_within(pid_t pid, int seconds) {
  // The steady clock keeps the wait right when the system time is changed meanwhile.
  auto deadline = steady::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (kill(pid, 0) != 0) return true;
    if (steady::now() > deadline) return false;
    // Waiting here rather than in a plain sleep lets a SIGTERM sent to this process take the exit
    // path in the middle of the wait; the call then does not return.
    okumend_pause(POLL_MS);
  }
}

// The result is 0 so that a failing branch can set the message, log and return in one statement.
static int kill_failed(char *msg, const char *text, int line) {
  put_msg(msg, text);
  nl_line = line;
  OKU_LOG(60, STOP_MODULE, 170, "Bad end: %s", text);
  errstr = nullptr;
  return 0;
}

// Returns -1 once the process is gone, also when it was gone beforehand, and leaves msg alone
// then; only a failure writes it. With both waits used up, a call takes about 20 seconds.
int kill_okumend_process(pid_t pid, char *msg) {
  // kill would take 0 or a negative pid as a process group or as every process.
  if (pid <= 0) return kill_failed(msg, STOP_MSG_DENIED, 204);
  // EPERM shows that the process exists but belongs to someone else; any other error here counts
  // as already stopped.
  if (kill(pid, 0) != 0) {
    if (errno == EPERM) return kill_failed(msg, STOP_MSG_DENIED, 204);
    OKU_LOG(60, STOP_MODULE, 130, "Process %d is not running", static_cast<int>(pid));
    OKU_LOG(60, STOP_MODULE, 160, "Normal end");
    return -1;
  }
  bool termed = false;
  for (int i = 0; i <= SIGTERM_RETRIES && !termed; ++i) termed = kill(pid, SIGTERM) == 0;
  if (termed) {
    OKU_LOG(60, STOP_MODULE, 140, "okumend successfully stopped.");
    if (gone_within(pid, STOP_WAIT)) {
      OKU_LOG(60, STOP_MODULE, 160, "Normal end");
      return -1;
    }
    OKU_LOG(60, STOP_MODULE, 150, "Process %d don't want to die try SIGKILL", static_cast<int>(pid));
  }
  if (kill(pid, SIGKILL) == 0 && gone_within(pid, STOP_WAIT)) {
    OKU_LOG(60, STOP_MODULE, 160, "Normal end");
    return -1;
  }
  return kill_failed(msg, STOP_MSG_WONT_DIE, 233);
}

int loadpslist(const char *command, plist *list) {
  OKU_LOG(80, STOP_MODULE, 80, "Entering (%s)", command);
  FILE *pipe = mypopen(command, "r");
  if (!pipe) {
    nl_line = 132;
    OKU_LOG(80, STOP_MODULE, 100, "Bad end");
    return 0;
  }
  int lines = jloadlist(pipe, list, "PS_TEXT");
  mypclose(pipe);
  // Clears what reading and closing the pipe may have left in errno, on both ways out. No lines at
  // all count as a failure, and the list stays the caller's to free.
  errno = 0;
  if (lines <= 0) {
    nl_line = 133;
    OKU_LOG(80, STOP_MODULE, 100, "Bad end");
    return 0;
  }
  OKU_LOG(80, STOP_MODULE, 90, "Normal end");
  return -1;
}

// ---- Stopping the daemon ----

static int stop_failed(char *msg, const char *text, int line) {
  // A null text keeps the message that kill_okumend_process has already written.
  if (text) put_msg(msg, text);
  nl_line = line;
  OKU_LOG(60, STOP_MODULE, 240, "Bad end: %s", msg ? msg : "<No message>");
  errstr = nullptr;
  return 0;
}

// The pid of a process-table line: the number that starts at its first digit.
static pid_t line_pid(const char *line) {
  while (*line && !std::isdigit(static_cast<unsigned char>(*line))) ++line;
  // A line such as "  1234 pts/0" gives 1234. A line without digits gives 0, which stop_by_ps
  // skips.
  return static_cast<pid_t>(std::atol(line));
}

// Last way: every process-table line that names okumend, other than this process
// and its parent, is stopped until the port is free. -1 (port free or table done),
// 0 with the message set.
static int stop_by_ps(char *msg) {
  OKU_LOG(60, STOP_MODULE, 210, "Trying to kill okumend by using ps");
  plist *list = newlist();
  if (!list) return stop_failed(msg, nullptr, 354);
  if (!loadpslist("/bin/ps -ea", list)) {
    freelist(list);
    return stop_failed(msg, STOP_MSG_NO_PS, 389);
  }
  xregexp *re = xregcmp("okumend");
  int result = -1;
  for (plist_elem *e = list->elems; re && e && result; e = e->next) {
    char **text = xgetprop(e, "PS_TEXT");
    if (!text || !*text || !xregxec(re, *text)) continue;
    pid_t pid = line_pid(*text);
    // The command doing the stopping, or the parent that started it, may itself match the name and
    // must not be killed.
    if (pid <= 0 || pid == getpid() || pid == getppid()) continue;
    OKU_LOG(60, STOP_MODULE, 220, "Found an okumend process %d", static_cast<int>(pid));
    if (!kill_okumend_process(pid, msg)) {
      result = stop_failed(msg, nullptr, 411);
      break;
    }
    // Testing before and after the pause ends the search as soon as the port is free, so that
    // further matching processes are left running.
    if (nlp_port_used() == 0) break;
    sleep(2);
    if (nlp_port_used() == 0) break;
  }
  if (re) xmfree(re);
  freelist(list);
  return result;
}

int stop_okumend(char *msg, int mode) {
  // Success is assumed first; the later branches overwrite this text.
  put_msg(msg, STOP_MSG_STOPPED);
  if (geteuid() != 0) return stop_failed(msg, STOP_MSG_DENIED, 293);
  if (nlp_port_used() == 0) {
    put_msg(msg, STOP_MSG_NOT_RUNNING);
    OKU_LOG(60, STOP_MODULE, 230, "Normal end");
    return -1;
  }
  char pidfile[1024];
  if (!okumend_pidfile(pidfile)) return stop_failed(msg, STOP_MSG_FAILED, 303);

  bool freed = false;
  if (acx_call_stop(mode)) {
    freed = port_freed(STOP_WAIT);
    if (freed)
      unlink(pidfile);
    else
      OKU_LOG(60, STOP_MODULE, 185, "NLP port %d still in use.", nlpportnum);
  }
  // Reached when the stop call failed or the port stayed in use after it. An unreadable number
  // leaves pid at 0, which skips the kill and leaves the work to the process table.
  if (!freed) {
    if (FILE *f = std::fopen(pidfile, "r")) {
      int pid = 0;
      if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
      std::fclose(f);
      if (pid > 0) {
        OKU_LOG(60, STOP_MODULE, 190, "Trying to kill process %d contained in %s", pid, pidfile);
        // A process that cannot be stopped ends the whole attempt: the process table is not tried
        // after it.
        if (!kill_okumend_process(pid, msg)) return stop_failed(msg, nullptr, 330);
        unlink(pidfile);
        freed = port_freed(STOP_WAIT);
        if (!freed) OKU_LOG(60, STOP_MODULE, 200, "NLP port %d already in use.", nlpportnum);
      }
    }
  }
  // stop_by_ps has already logged and set the message when it fails, so 0 is returned directly.
  if (!freed && !nlppref("DONT_USE_PS") && !stop_by_ps(msg)) return 0;
  // The port alone decides the outcome, since stop_by_ps also returns -1 when it has gone through
  // the table without freeing it.
  if (nlp_port_used() != 0) return stop_failed(msg, STOP_MSG_FAILED, 422);
  OKU_LOG(60, STOP_MODULE, 230, "Normal end");
  return -1;
}

// ---- Transactions ----

// Sends one DTS_INT4 as the last vector; logs the outcome with the handler's texts.
static int answer_code(pacx *acx, int code, int msg_fail, int msg_notok, int msg_ok, const char *what) {
  std::int32_t value = code;
  errno = 0;
  if (!answer_value(acx, &value, DTS_INT4)) {
    OKU_LOG(40, STOP_MODULE, msg_fail, "Warning - error sending answer to host %s", acx_remotehost(acx));
    OKU_LOG(50, STOP_MODULE, msg_notok, "Exiting %s NOT OK", what);
    return 0;
  }
  OKU_LOG(50, STOP_MODULE, msg_ok, "Exiting %s OK", what);
  return -1;
}

// The one DTS_INT4 argument of a process transaction, or false.
static bool pid_argument(int argc, void **values, int *types, pid_t *pid) {
  if (argc != 1 || types[0] != DTS_INT4 || !values[0]) return false;
  *pid = static_cast<pid_t>(*static_cast<std::int32_t *>(values[0]));
  return true;
}

// Bad arguments are answered with a code too, so the peer is not left waiting. The return value
// tells whether the answer was sent, not whether the process lives.
int oku_procalive(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  pid_t pid = 0;
  int code;
  if (!pid_argument(argc, values, types, &pid)) {
    OKU_LOG(40, STOP_MODULE, 270, "Warning - received procalive request from host %s with bad arguments",
            acx_remotehost(acx));
    code = PROC_BADARGS;
  } else {
    code = is_proc_alive(pid) ? PROC_ALIVE : PROC_NOT_ALIVE;
  }
  return answer_code(acx, code, 280, 290, 300, "oku_procalive");
}

int oku_killproc(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  pid_t pid = 0;
  int code;
  if (!pid_argument(argc, values, types, &pid)) {
    OKU_LOG(40, STOP_MODULE, 310, "Warning - received killproc request from host %s with bad arguments",
            acx_remotehost(acx));
    code = PROC_BADARGS;
  } else if (pid < 2) {
    // 0 and negative pids name process groups or every process, 1 is init.
    code = KILL_INVALID;
  } else {
    // errno is tested only if this first SIGTERM failed. The three errors named below settle the
    // answer at once; any other failure goes on to the retries.
    bool termed = kill(pid, SIGTERM) == 0;
    code = KILL_BY_TERM;
    if (!termed && errno == ESRCH) {
      code = KILL_NO_SUCH;
    } else if (!termed && errno == EPERM) {
      code = KILL_NOT_PERMITTED;
    } else if (!termed && errno == EINVAL) {
      code = KILL_INVALID;
    } else {
      for (int i = 0; i < SIGTERM_RETRIES && !termed; ++i) termed = kill(pid, SIGTERM) == 0;
      // KILL_BY_TERM, set above, stands as the answer when the process goes within this wait.
      if (termed && gone_within(pid, STOP_WAIT)) {
        OKU_LOG(60, STOP_MODULE, 320, "process %d successfully stopped w/SIGTERM", static_cast<int>(pid));
      } else {
        OKU_LOG(60, STOP_MODULE, 330, "Process %d don't want to die try SIGKILL", static_cast<int>(pid));
        if (kill(pid, SIGKILL) != 0)
          OKU_LOG(60, STOP_MODULE, 340, "Process %d can't be stopped", static_cast<int>(pid));
        // SIGKILL is delivered asynchronously: give the process a moment to go.
        gone_within(pid, 2);
        // The verdict comes from this test, not from the result of the SIGKILL call, whose failure
        // is only logged.
        if (!is_proc_alive(pid)) {
          OKU_LOG(60, STOP_MODULE, 350, "process %d successfully stopped w/SIGKILL", static_cast<int>(pid));
          code = KILL_BY_KILL;
        } else {
          code = KILL_STILL_RUNNING;
        }
      }
    }
  }
  return answer_code(acx, code, 360, 370, 380, "oku_killproc");
}
