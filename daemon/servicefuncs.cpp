// Service functions: the table, the NR_EXECUTE loop and the built-in functions.
#include "daemon/servicefuncs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "daemon/services.h"
#include "nlp/access.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/hashtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"
#include "runtime/shellchild.h"
#include "runtime/strutil.h"
#include "runtime/syshelp.h"

// Serves named functions over one connection: mainserv reads a packet header, takes the function
// name from an NR_EXECUTE payload, and execute looks it up, checks the caller's access and calls
// it. Functions enter the table through raddmfunc, which mainserv uses for the built-in ones
// before its loop, and their records are also chained for look-ups by function pointer. A function
// that returns non-zero keeps the loop going; a failure, a refusal, a close, a restart or a caught
// signal ends it with a code. The signal action shares exitsig, firsttime and the table pointer
// with the loop. extpopen stands apart and starts a shell command on pipes.
static constexpr int SF_MODULE = 2015;
static constexpr int POPEN_MODULE = 4100;

htab *hrxfunc = nullptr;
rxfunc *pnrfirst = nullptr;
volatile std::sig_atomic_t firsttime = -1;
int dfltloaded = 0;

namespace {

constexpr int RXF_CHAINS_SIZE = 400;  // hini(400): 201 chains
// The size includes the ending zero byte, so 31 characters are kept. A function meant to be called
// by request needs a name that fits, because the requested name is cut before the look-up.
constexpr int NAME_SIZE = 32;         // function names and RIMPERSONNATE's strings
constexpr int COMMAND_SIZE = 2048;

// The connection's identity, with the defaults inisconn gives a record.
const char *host_of(const pconn *conn) { return conn && conn->rhost ? conn->rhost : "unknown"; }
const char *user_of(const pconn *conn) { return conn && conn->ruser ? conn->ruser : "nobody"; }
const char *service_of(const pconn *conn) { return conn && conn->service ? conn->service : "unknown"; }

// True when "okumend.cfg" sets REXEC_SETTING with bit 1 and may be trusted with it:
// a regular file of the super-user that no one else can write.
bool rexec_allowed() {
  // Three states are needed to tell a setting that is off from one that is on in a file others
  // could have changed. The latter gets a warning, and both leave REXEC unregistered.
  const root_setting state = root_setting_state(REXEC_SETTING);
  if (state == SETTING_UNTRUSTED)
    OKU_LOG(10, SF_MODULE, 10, "Warning ! %s ignored: %s is not owned by root or is writable by others",
            REXEC_SETTING, nlpconffile);
  return state == SETTING_ON;
}

// A name already in the table makes raddmfunc fail, so a service that registers its own RGETTIME
// before the loop makes this give 0, and mainserv then ends with NR_ERROR.
int register_builtins() {
  if (rexec_allowed()) {
    if (!raddmfunc(rscmdexec, "REXEC")) return 0;
    OKU_LOG(20, SF_MODULE, 20, "Warning ! REXEC is enabled: callers granted access may run any command");
  }
  return raddmfunc(rsimpersonnate, "RIMPERSONNATE") && raddmfunc(rsgettime, "RGETTIME") ? -1 : 0;
}

void install_actions() {
  struct sigaction sa {};
  sa.sa_handler = rserver_myexit;
  sigemptyset(&sa.sa_mask);
  // Restarted calls: a first signal ends the loop at the next packet, as callers expect.
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGQUIT, SIGINT, SIGTERM, SIGSEGV}) sigaction(sig, &sa, nullptr);
}

// Answers a refusal with its text; the refusal's code is the loop's result.
int refuse(pconn *conn, int code, int param, const char *text) {
  if (!rwrargs(conn, code, param, text, static_cast<char *>(nullptr)))
    OKU_LOG(10, SF_MODULE, 30, "Trouble telling remote host of service request failure");
  // The code is returned even when the answer could not be sent, so the loop ends the same way in
  // both cases.
  return code;
}

// Reads the payload of the NR_EXECUTE just received and keeps its first string
// (cut to NAME_SIZE - 1 characters). -1, or 0 when there is none.
int read_function_name(pconn *conn, int len, char *name) {
  if (len <= 0) return 0;
  // The buffer takes the whole payload and not just NAME_SIZE bytes, so that no rest of a long
  // payload is left to be taken for the next header.
  std::vector<char> payload(static_cast<size_t>(len));
  int n = len;
  if (rrdbuf(conn, payload.data(), &n) != 1 || n <= 0) return 0;
  size_t k = 0;
  // Three limits apply: the bytes received, the room in name, and a zero byte. The payload
  // "RGETTIME" plus a zero gives 8 characters; 40 characters without a zero give the first 31.
  while (k < static_cast<size_t>(n) && k < NAME_SIZE - 1 && payload[k]) {
    name[k] = payload[k];
    ++k;
  }
  name[k] = 0;
  return -1;
}

int finish(int result, bool by_signal) {
  if (result == NR_ERROR)
    OKU_LOG(10, SF_MODULE, 40, "Returning from mainserv : return value NR_ERROR (%s)", by_signal ? "sigerr" : "error");
  else
    OKU_LOG(60, SF_MODULE, 50, "Returning from mainserv with code %x", result);
  return result;
}

// Calls the registered function of the request, checking the caller's access on its
// first use. 0 to go on with the loop, else the loop's result.
int execute(pconn *conn, const char *name) {
  rxfunc *rec = hrxfunc ? static_cast<rxfunc *>(hlec(hrxfunc, name)) : nullptr;
  if (!rec) {
    OKU_LOG(10, SF_MODULE, 60, "Request for unknown service %s received", name);
    return refuse(conn, NR_NOTGRANTED, NLE_NOSERVER, "Unknown service");
  }
  // The question is put for the connection's service, host and user, not for the function's name.
  // The answer stays in the record, so later calls of this function do not ask again.
  if (rec->access == RXF_UNCHECKED)
    rec->access = nlp_auth1(service_of(conn), host_of(conn), user_of(conn), conn->resvport);
  if (!rec->access) {
    OKU_LOG(10, SF_MODULE, 70, "Access to service %s refused to user %s on host %s", name, user_of(conn),
            host_of(conn));
    return refuse(conn, NR_NOTGRANTED, NLE_AUTHFAIL, rerrmsg(NLE_AUTHFAIL));
  }
  if (rec->fn(conn)) return 0;
  OKU_LOG(10, SF_MODULE, 80, "Execution of service %s failed !", name);
  // A function that failed after an exit signal gets no failure answer: the loop ends as for a
  // signal, with NR_ERROR instead of NR_NOTOK.
  if (exitsig) return NR_ERROR;
  return refuse(conn, NR_NOTOK, NLE_SERVEXEC, "Service execution fails");
}

}  // namespace

pconn *inisconn(void *, int argc, char **argv) {
  pconn *conn = nlp_init_server(argc, argv);
  // Each step runs only if the earlier ones succeeded, so conn is not touched when it is null. The
  // defaults are allocated copies, not literals, because the record's strings are released with
  // it.
  bool ok = conn && set_remote_pconn(conn);
  if (ok && !conn->ruser) ok = (conn->ruser = merge_str("nobody", nullptr)) != nullptr;
  if (ok && !conn->service) ok = (conn->service = merge_str("unknown", nullptr)) != nullptr;
  if (!ok) {
    if (conn) free_pconn(conn);
    errstr = "Memory error";
    nl_line = 318;
    OKU_LOG(10, SF_MODULE, 90, "Bad end: %s", errstr);
    return nullptr;
  }
  mk_next_portnum(conn);
  conn->calling = 0;
  return conn;
}

int mainserv(pconn *conn) {
  // The actions are installed before the built-in functions are registered. A signal that arrives
  // while there is no table yet ends the process, as there is no loop to stop.
  install_actions();
  if (!dfltloaded) {
    if (!register_builtins()) {
      OKU_LOG(10, SF_MODULE, 100, "Cannot register the built-in service functions");
      return finish(NR_ERROR, false);
    }
    dfltloaded = -1;
  }
  can_test_new_options();
  if (conn) conn->need_rcv_more = 0;
  // A signal noted before this call must not end the new loop. firsttime is not reset here, so
  // after one caught signal the next one ends the process, even in a later run of the loop.
  exitsig = 0;
  for (;;) {
    OKU_LOG(40, SF_MODULE, 110, "Waiting for service request from host %s on descriptor %d", host_of(conn),
            conn ? conn->sockfd : -1);
    std::uint16_t code = 0, param = 0;
    int len = 0;
    int r = rrdhdr(conn, &code, &param, &len);
    if (r == 0) {
      OKU_LOG(20, SF_MODULE, 120, "End of service request from host %s", host_of(conn));
      return finish(NR_ERROR, false);
    }
    // The packet just read is dropped, whatever it asks, once a signal has been caught.
    if (exitsig) {
      OKU_LOG(10, SF_MODULE, 130, "exiting.");
      OKU_LOG(20, SF_MODULE, 140, "Exit signal received, value %d", static_cast<int>(exitsig));
      return finish(NR_ERROR, true);
    }
    OKU_LOG(30, SF_MODULE, 150, "Received code %s, parameter %s", nr_code_str(code), nr_param_str(param));
    int result;
    // The end of the conversation can show up as the reader's result -2 or as an NR_CLOSE code;
    // both give the same result to the caller.
    if (r == -2 || code == NR_CLOSE) {
      OKU_LOG(30, SF_MODULE, 160, "Received end of communication request");
      result = NR_CLOSE;
    } else if (code == NR_RESTART) {
      OKU_LOG(20, SF_MODULE, 170, "Received request to restart server");
      result = NR_RESTART;
    } else if (code == NR_EXECUTE) {
      char name[NAME_SIZE];
      if (!read_function_name(conn, len, name)) {
        OKU_LOG(10, SF_MODULE, 180, "Trouble reading service request from host %s", host_of(conn));
        return finish(NR_ERROR, false);
      }
      result = execute(conn, name);
      // This is the one way back to the next packet: a function that reported success. Every other
      // outcome falls through to finish.
      if (result == 0) continue;
    } else {
      OKU_LOG(10, SF_MODULE, 190, "Unexpected code %x received from server", code);
      result = refuse(conn, NR_NOTGRANTED, NLE_BADCODE, "Bad code");
    }
    return finish(result, result == NR_ERROR && exitsig);
  }
}

int raddmfunc(rserv_fn fn, const char *name) {
  OKU_LOG(60, SF_MODULE, 200, "Adding function %s to service function table", name ? name : "");
  if (!name || !fn) return 0;
  if (!hrxfunc && !(hrxfunc = hini(RXF_CHAINS_SIZE, -1, nullptr))) {
    OKU_LOG(10, SF_MODULE, 210, "Func %s not added to service func table : couldn't create table", name);
    return 0;
  }
  auto *rec = static_cast<rxfunc *>(oku_malloc(sizeof(rxfunc)));
  if (!rec) {
    OKU_LOG(10, SF_MODULE, 220, "Func %s not added to service func table : mem alloc error", name);
    return 0;
  }
  *rec = rxfunc{name, fn, RXF_UNCHECKED, pnrfirst};
  // The record enters the table before the chain. If the insertion fails it can be freed at once,
  // since pnrfirst does not point to it yet.
  if (hins(hrxfunc, rec) != 0) {
    xmfree(rec);
    OKU_LOG(10, SF_MODULE, 230, "Func %s not added to service func table : table insertion error", name);
    return 0;
  }
  pnrfirst = rec;
  OKU_LOG(60, SF_MODULE, 240, "Function successfully added");
  return -1;
}

rserv_fn rgetmfunc(const char *name) {
  auto *rec = hrxfunc && name ? static_cast<rxfunc *>(hlec(hrxfunc, name)) : nullptr;
  if (!rec) {
    OKU_LOG(10, SF_MODULE, 250, "Request fails");
    return nullptr;
  }
  return rec->fn;
}

const char *rgetnamfunc(rserv_fn fn) {
  // The newest record comes first, so a function registered under two names is reported under the
  // later one.
  for (rxfunc *rec = pnrfirst; rec; rec = rec->next)
    if (rec->fn == fn) return rec->name;
  return nullptr;
}

int rsflshconn() { return -1; }

// Async-signal-safe: only flags, the action (still installed) and _exit.
void rserver_myexit(int) {
  // Without a table no service loop can be running, so the signal is not deferred. Otherwise the
  // first signal only leaves exitsig for mainserv to find.
  if (firsttime && hrxfunc) {
    firsttime = 0;
    exitsig = -1;
    return;
  }
  // This also stops a SIGSEGV from repeating without end: returning from the first one resumes at
  // the faulting instruction, which faults again and arrives here. _exit runs no exit handlers and
  // flushes no streams, work that a signal handler must not do.
  _exit(1);
}

int rscmdexec(pconn *conn) {
  std::uint16_t code = 0, param = 0;
  char command[COMMAND_SIZE] = "";
  // An unreadable command is still a served request: if the NR_NOTOK answer goes out, the function
  // gives -1 and the loop goes on.
  if (rrdargs(conn, &code, &param, command, COMMAND_SIZE, static_cast<char *>(nullptr)) < 1)
    return rwrargs(conn, NR_NOTOK, NLE_READCOMM, "Cannot read command", static_cast<char *>(nullptr)) ? -1 : 0;
  int status = myspecialsystem(command);
  OKU_LOG(50, SF_MODULE, 260, "%s : Command `%s' executed, result is %d => error: %d", host_of(conn), command,
          status, errno);
  // The parameter field is 16 bits wide, so the status is masked to fit; a status of -1 would
  // arrive as 65535.
  return rwrhdr(conn, NR_OK, status & 0xFFFF, 0) ? -1 : 0;
}

int rsimpersonnate(pconn *conn) {
  // The go-ahead is sent before the arguments are read, so the caller gets one answer to the
  // request and a second one to the arguments.
  if (!rwrhdr(conn, NR_OK, 0, 0)) return 0;
  std::uint16_t code = 0, param = 0;
  char service[NAME_SIZE] = "", host[NAME_SIZE] = "", user[NAME_SIZE] = "", flag[NAME_SIZE] = "";
  int n = rrdargs(conn, &code, &param, service, NAME_SIZE, host, NAME_SIZE, user, NAME_SIZE, flag, NAME_SIZE,
                  static_cast<char *>(nullptr));
  // The flag may be missing: with three arguments it stays empty, atoi gives 0 and no reserved
  // port is claimed.
  if (n < 3)
    return rwrargs(conn, NR_NOTOK, NLE_READCOMM, "Cannot read arguments", static_cast<char *>(nullptr)) ? -1 : 0;
  // The peer's word on its host and port is not proof: the connection's own identity,
  // which the daemon established, is what the access rules are applied to.
  if (std::strcmp(host, host_of(conn)) != 0)
    OKU_LOG(20, SF_MODULE, 270, "Impersonation asked for host %s on a connection from host %s: %s used", host,
            host_of(conn), host_of(conn));
  // Both sides must agree: flag "1" on a connection without a reserved port gives 0, and so does
  // flag "0" on one that has it.
  int resv = std::atoi(flag) && conn->resvport ? 1 : 0;
  std::uint16_t err = 0;
  if (!nlp_impersonnate(&err, service, host_of(conn), user, resv)) {
    OKU_LOG(10, SF_MODULE, 280, "Error in impersonnate of user %s from host %s", user, host_of(conn));
    bool sent = rwrargs(conn, NR_NOTOK, err, "Error in impersonnate", static_cast<char *>(nullptr));
    // A switch that failed half-way may have left the process between two users:
    // the session ends here.
    return sent && err != NLE_ACCESS ? -1 : 0;
  }
  return rwrhdr(conn, NR_OK, err, 0) ? -1 : 0;
}

int rsgettime(pconn *conn) {
  char text[32];
  // The time goes as text because the 16-bit parameter could not hold it. A 64-bit long needs at
  // most 20 characters and the zero byte, which fits in 32.
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::time(nullptr)));
  return rwrargs(conn, NR_OK, 0, text, static_cast<char *>(nullptr)) ? -1 : 0;
}

// In the child of extpopen, after the shell could not be executed.
static void exec_failed(const char *command, int err) {
  OKU_LOG(10, POPEN_MODULE, 30, "trying to fork '%s' error execlp (errno=%d)", command, err);
}

pid_t extpopen(const char *command, FILE **in, FILE **out, FILE **err) {
  // Clearing comes first so that a caller finds null streams, not old pointers, when the pipes or
  // the fork fail.
  for (FILE **slot : {in, out, err})
    if (slot) *slot = nullptr;
  const shell_child c = start_shell_child(command, err != nullptr, exec_failed);
  if (c.fail == SHELL_CHILD_NO_PIPE) {
    OKU_LOG(10, POPEN_MODULE, 10, "Error creating pipes");
    return 0;
  }
  if (c.fail == SHELL_CHILD_NO_FORK) {
    OKU_LOG(10, POPEN_MODULE, 20, "Error can't fork process");
    return 0;
  }
  // The command is not waited for here; the caller gets its pid together with the streams.
  shell_child_streams(c, in, out, err);
  return c.pid;
}
