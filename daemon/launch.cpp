// NR_LAUNCH and the start of a launched server.
#include "daemon/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/argvec.h"
#include "acx/session.h"
#include "daemon/child.h"
#include "daemon/processlist.h"
#include "daemon/services.h"
#include "daemon/signals.h"
#include "daemon/sockowner.h"
#include "nlp/access.h"
#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/progenv.h"

// Starts a service on behalf of a client and tells the client which port it listens on. nrlaunch
// reads the request, checks the user and looks for a running server with the same name and id; if
// there is one, its port is the answer. Otherwise launchserv forks the program with the port of a
// call-back socket, await_callback waits for it to connect, the client's arguments are passed on,
// and the port it reports is recorded and relayed. launch_state owns what is held meanwhile, so an
// early return releases it.
static constexpr int LAUNCH_MODULE = 4410;
static constexpr int FORK_MODULE = 4410;

namespace {

using steady = std::chrono::steady_clock;

// What one NR_LAUNCH holds, released on every path by its destructor: the client's
// session object (or its bare connection), the received vector, the call-back socket,
// the server's connection and the process-list session.
struct launch_state {
  pconn *client = nullptr;
  pacx *client_acx = nullptr;
  int argc = 0;
  void **values = nullptr;
  int *types = nullptr;
  int last = 0;
  // -1 means no socket, because 0 is a valid descriptor.
  int callback_fd = -1;
  pconn *server = nullptr;
  pacx *server_acx = nullptr;
  // True while a started process-list session is still to be stopped. Code that stops the session
  // itself must clear it, or the destructor stops it a second time.
  bool session = false;

  // A session object covers the connection it was made over, so for each side either the session
  // or the bare connection is closed, not both.
  ~launch_state() {
    if (values || types) dts_free(argc, values, types, 1);
    if (client_acx)
      acx_close(client_acx);
    else if (client)
      closeconn(client);
    if (server_acx)
      acx_close(server_acx);
    else if (server)
      closeconn(server);
    if (callback_fd >= 0) close(callback_fd);
    if (session) process_session_stop();
  }
};

// A new session object over a connection, without handshake: status 2, no service.
pacx *bare_session(pconn *conn) {
  pacx *acx = acx_alloc(conn);
  // On failure the connection still belongs to the caller; launch_state then closes it as a bare
  // connection.
  if (!acx) return nullptr;
  init_pacx(acx, conn);
  acx->status = ACX_SESSION_OPEN;
  return acx;
}

// The last path component of the program.
std::string base_name(const char *program) {
  // Example: "/opt/x/server" gives "server", and a program without a slash is returned whole.
  const char *slash = std::strrchr(program, '/');
  return slash ? slash + 1 : program;
}

bool is_stop_request(int argc, const int *types) { return argc == 1 && types[0] == DTS_NOT_AN_ARG; }

// Closes a connection that is not the launched server's, without a word to it.
void reject(pconn *conn) {
  // The flag has to be set before closeconn, which is where it takes effect.
  conn->flags |= PCONN_NOCLOSE;
  closeconn(conn);
}

// Waits for the launched server to connect back until the deadline, refusing any
// connection that does not come from this host or whose socket the launched process
// (or a descendant) does not hold: such a peer could otherwise receive the client's
// arguments or report a port of its own. The server's connection, or null.
pconn *await_callback(int fd, pid_t pid, steady::time_point deadline) {
  for (;;) {
    // The time left is worked out anew on each round, so refused connections and signals do not
    // prolong the wait: a refusal after 4 seconds leaves the full term less those 4.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
    if (left <= 0 || exitsig) return nullptr;
    pollfd p[2] = {{fd, POLLIN, 0}, {okumend_signal_fd(), POLLIN, 0}};
    // Without a signal descriptor only the first entry is polled; the tests on p[1].fd below then
    // skip the second.
    int n = poll(p, p[1].fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (n < 0 && errno != EINTR) return nullptr;
    // A time-out or an interrupted poll returns to the top, where the deadline and exitsig are
    // tested again.
    if (n <= 0) continue;
    if (p[1].fd >= 0 && p[1].revents) okumend_handle_signals();
    if (!(p[0].revents & POLLIN)) continue;
    int sock = raccept(fd, 0);
    if (sock < 0) continue;
    pconn *conn = connline(sock);
    // Without a connection object nothing else owns the accepted socket, so it is closed here by
    // hand.
    if (!conn) {
      close(sock);
      return nullptr;
    }
    const char *host = conn->rhost ? conn->rhost : "";
    if (!is_local_host(host)) {
      OKU_LOG(40, LAUNCH_MODULE, 270, "host %s tried to connect on port okumend is waiting for forked server to connect",
              host);
      reject(conn);
      // A stranger does not end the wait, since the launched server may still be on its way.
      continue;
    }
    if (!peer_belongs_to_process(sock, pid)) {
      OKU_LOG(40, LAUNCH_MODULE, 275, "a process other than server %d connected on port okumend is waiting on",
              static_cast<int>(pid));
      reject(conn);
      continue;
    }
    return conn;
  }
}

// A call-back socket listening on a port of the listening range (queue of 1).
int open_callback(int *port) {
  *port = 0;
  int fd = mylistenport(port);
  if (fd < 0) return -1;
  if (listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  // poll can report a connection that is gone by the time it is accepted. Without O_NONBLOCK the
  // accept would then block past the deadline.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace

pid_t launchserv(int port, const char *id, const char *program, char **args, int nargs, uid_t uid, gid_t gid) {
  OKU_LOG(60, FORK_MODULE, 10, "Entering launchserv(),pathname = %s,numargs = %d", program, nargs);
  // Everything the child needs is made before the fork.
  char port_text[16];
  std::snprintf(port_text, sizeof port_text, "%d", port);
  char *argv[LAUNCH_MAX_ARGV];
  int n = 0;
  // The service's own words are capped at LAUNCH_MAX_WORDS. Four more words and the closing null
  // follow, so LAUNCH_MAX_ARGV must be at least LAUNCH_MAX_WORDS + 5. With port 4000 the vector
  // ends in -p, 4000, -i, the id and null.
  for (int i = 0; i < nargs && n < LAUNCH_MAX_WORDS; ++i) argv[n++] = args[i];
  argv[n++] = const_cast<char *>("-p");
  argv[n++] = port_text;
  argv[n++] = const_cast<char *>("-i");
  argv[n++] = const_cast<char *>(id);
  argv[n] = nullptr;
  child_identity identity;
  child_prepare_identity(&identity, uid, gid);
  pid_t pid = fork();
  if (pid < 0) {
    nl_line = 56;
    OKU_LOG(10, FORK_MODULE, 20, "Cannot fork child process");
    OKU_LOG(10, FORK_MODULE, 110, "Bad end");
    // Failure is 0 and not fork's -1. The 0 cannot be mistaken for the child, which never returns
    // from this function: it ends in execve or _exit.
    return 0;
  }
  if (pid > 0) {
    OKU_LOG(40, FORK_MODULE, 90, "Forked %s, pid: %d", program, static_cast<int>(pid));
    OKU_LOG(40, FORK_MODULE, 100, "Normal end");
    return pid;
  }
  log_init2(1, "okumend", "OKUMEND", "okumend", log_debug, nullptr);
  OKU_LOG(40, FORK_MODULE, 30, "Process forked: pid: %d, gid: %d, uid: %d", static_cast<int>(getpid()),
          static_cast<int>(gid), static_cast<int>(uid));
  // The identity is changed while the log is still open, so a failure can be recorded. The child
  // must stop then, or the program would run with the daemon's own rights.
  if (!child_take_identity(&identity)) {
    OKU_LOG(10, FORK_MODULE, 60, "Process %d could not set uid to %d", static_cast<int>(getpid()),
            static_cast<int>(uid));
    // _exit skips the exit handlers and stdio buffers copied from the daemon, which belong to the
    // parent.
    _exit(1);
  }
  OKU_LOG(40, FORK_MODULE, 70, "Process %d closing open file descriptor", static_cast<int>(getpid()));
  // The log is closed in order before its descriptor is swept away with the others.
  logclose();
  // Nothing of the daemon goes to the server; its standard descriptors lead nowhere, so
  // that no socket it opens takes their numbers.
  child_close_from(3);
  if (!child_null_stdio()) _exit(1);
  // Ignored signals and the signal mask survive execve, so they have to be put back before the
  // program starts.
  child_default_signals();
  execve(program, argv, myenviron);
  // Reached only when execve failed. The log was closed above and is opened again for this one
  // message.
  log_init2(1, "okumend", "OKUMEND", "okumend", 0, nullptr);
  OKU_LOG(10, FORK_MODULE, 80, "Return from exec after server program %s", program);
  _exit(1);
}

int nrlaunch(pconn *conn, std::uint16_t *param) {
  OKU_LOG_FUNCTION();
  launch_state st;
  // From here on st owns conn, so the caller must not use it after the return, whatever the
  // result.
  st.client = conn;
  const char *host = conn->rhost ? conn->rhost : "";
  char service[128] = "";
  char user[128] = "";
  char group[128] = "";
  char id[1024] = "";
  auto fail = [&](int code, int line) {
    *param = static_cast<std::uint16_t>(code);
    nl_line = line;
    OKU_LOG(10, LAUNCH_MODULE, 350, "Trouble forking child process for service %s (%s)", service, rerrmsg(code));
    return 0;
  };

  if (rrdnxtarg(conn, service, static_cast<int>(sizeof service), nullptr) < 1) {
    OKU_LOG(10, LAUNCH_MODULE, 120, "Can't get service after launch command from host %s", host);
    return fail(NLE_SOCKET, 157);
  }
  char program[SERVICE_PATH_SIZE];
  char *args[LAUNCH_MAX_ARGV];
  // args is filled here and handed unchanged to launchserv; a negative count means that the
  // service was not found.
  int nargs = rgetserv(service, program, args, LAUNCH_MAX_WORDS);
  if (nargs < 0) return fail(NLE_NOSERVER, 162);
  OKU_LOG(40, LAUNCH_MODULE, 130, "located service %s, pathname %s, numargs %d", service, program, nargs);
  // The strings come in a fixed order: service, user and group, id, then the argument vector. A
  // missing group is tolerated, while a missing or empty user becomes "nobody".
  if (rrdnxtarg(conn, user, static_cast<int>(sizeof user), group, static_cast<int>(sizeof group), nullptr) < 1 ||
      !*user) {
    OKU_LOG(40, LAUNCH_MODULE, 140, "Warning ! user not specified for service %s", service);
    OKU_LOG(40, LAUNCH_MODULE, 150, "Testing as user `nobody'");
    std::snprintf(user, sizeof user, "%s", "nobody");
  }
  if (rrdnxtarg(conn, id, static_cast<int>(sizeof id), nullptr) < 1) {
    OKU_LOG(10, LAUNCH_MODULE, 160, "id not specified for service %s", service);
    return fail(NLE_SOCKET, 186);
  }

  st.client_acx = bare_session(conn);
  if (!st.client_acx) {
    OKU_LOG(10, LAUNCH_MODULE, 170, "couldn't create client acx connection");
    return fail(NLE_MEMORY, 192);
  }
  // The vector is kept in st as received and is later sent to the launched server unchanged.
  if (acx_rcv(st.client_acx, &st.argc, &st.values, &st.types, &st.last, 1) != -1) {
    OKU_LOG(10, LAUNCH_MODULE, 180, "couldn't receive argv parameters from client");
    return fail(NLE_SOCKET, 202);
  }

  uid_t uid = 0;
  gid_t gid = 0;
  if (!internal_stack_allowed) {
    // The code is preset, so a refusal that sets none of its own is still reported as
    // NLE_AUTHFAIL. The check comes before the process list is searched, so a refused user does
    // not learn the port of a running server.
    std::uint16_t err = NLE_AUTHFAIL;
    if (!doproxauth(&err, service, host, user, conn->resvport, &uid, &gid)) {
      OKU_LOG(10, LAUNCH_MODULE, 190, "Proxy failed for: service %s, user %s, host %s", service, user, host);
      return fail(err, 211);
    }
  }

  const std::string name = base_name(program);
  if (!process_session_start()) {
    OKU_LOG(10, LAUNCH_MODULE, 200, "Process list session couldn't be started");
    return fail(NLE_OPENFILE, 220);
  }
  st.session = true;
  if (okuml_node *e = search_process(name.c_str(), id)) {
    // A port of 0 is treated as no running server, and the launch goes on.
    if (int port = process_get_port(e)) {
      // The session is stopped before the answer is written, so a slow client does not keep it
      // open.
      process_session_stop();
      st.session = false;
      OKU_LOG(40, LAUNCH_MODULE, 210, "found a running server with id %s", id);
      const std::string port_text = std::to_string(port);
      if (!rwrargs(conn, NR_OK, 0, port_text.c_str(), nullptr)) {
        OKU_LOG(10, LAUNCH_MODULE, 330, "couldn't report server port to client");
        return fail(NLE_SOCKET, 333);
      }
      return -1;
    }
  }
  if (is_stop_request(st.argc, st.types)) {
    OKU_LOG(40, LAUNCH_MODULE, 220, "received a stop request for a server not running");
    // There is nothing to stop and nothing is started. The client gets no answer, only the end of
    // the connection.
    return -1;
  }
  // Tested for the identity the server will have, and before the fork: a failed execve in the
  // child would show here only as a call-back that never comes.
  if (!canexec(program, static_cast<int>(uid), static_cast<int>(gid))) {
    OKU_LOG(10, LAUNCH_MODULE, 230, "Canexec return false for: %s", program);
    return fail(NLE_EXEC, 245);
  }

  conn->calling = 0;
  int cbport = 0;
  // The socket must be listening before the fork, since its port goes on the server's command line
  // and the server may connect at once.
  st.callback_fd = open_callback(&cbport);
  if (st.callback_fd < 0) {
    OKU_LOG(10, LAUNCH_MODULE, 240, "couldn't create socket to wait for forked server answer");
    return fail(NLE_SOCKET, 255);
  }
  const auto deadline = steady::now() + std::chrono::seconds(LAUNCH_CALLBACK_TIMEOUT);
  pid_t pid = launchserv(cbport, id, program, args, nargs, uid, gid);
  if (!pid) {
    OKU_LOG(10, LAUNCH_MODULE, 250, "Cannot fork function for service %s", service);
    return fail(NLE_FORK, 262);
  }
  st.server = await_callback(st.callback_fd, pid, deadline);
  if (!st.server) {
    OKU_LOG(10, LAUNCH_MODULE, 260, "couldn't receive connection from forked server");
    return fail(NLE_TIMEDOUT, 272);
  }
  // The server's report keeps the launch's own time-out, not the one of peers.
  st.server->read_bound = LAUNCH_CALLBACK_TIMEOUT;
  st.server_acx = bare_session(st.server);
  if (!st.server_acx) {
    OKU_LOG(10, LAUNCH_MODULE, 280, "couldn't create server acx connection");
    return fail(NLE_MEMORY, 288);
  }
  if (!acx_snd(st.server_acx, st.argc, st.values, st.types, st.last, 1)) {
    OKU_LOG(10, LAUNCH_MODULE, 290, "Can't transmit argv paramaters to forked server");
    return fail(NLE_SOCKET, 297);
  }
  std::uint16_t code = 0, sparam = 0;
  char port_text[128] = "", pid_text[128] = "";
  int got = rrdargs(st.server, &code, &sparam, port_text, static_cast<int>(sizeof port_text), pid_text,
                    static_cast<int>(sizeof pid_text), nullptr);
  if (got < 0) {
    OKU_LOG(10, LAUNCH_MODULE, 300, "rrdargs : cannot read code and parameter");
    return fail(NLE_SOCKET, 304);
  }
  if (code != NR_OK) {
    // The server's own code and parameter reach the client as they came, while the caller of
    // nrlaunch gets NLE_SERVEXEC.
    if (!rwrhdr(conn, code, sparam, 0)) OKU_LOG(10, LAUNCH_MODULE, 310, "couldn't report failure to client");
    return fail(NLE_SERVEXEC, 311);
  }
  // The strings are counted only after the code is known to be NR_OK, because a failure report
  // need not bring a port and a pid.
  if (got < 2) {
    OKU_LOG(10, LAUNCH_MODULE, 320, "couldn't receive server port and pid");
    return fail(NLE_SOCKET, 319);
  }
  // The pid recorded is the one the server reports, not fork's, since a descendant of the launched
  // process may be the one that serves. The name must be the one search_process was given, or a
  // later request would not find this entry.
  add_process(name.c_str(), std::atoi(pid_text), id, std::atoi(port_text));
  process_session_stop();
  st.session = false;
  // If this write fails, the server keeps running and stays listed, so a new request with the same
  // id is given its port.
  if (!rwrargs(conn, NR_OK, sparam, port_text, nullptr)) {
    OKU_LOG(10, LAUNCH_MODULE, 330, "couldn't report server port to client");
    return fail(NLE_SOCKET, 333);
  }
  OKU_LOG(40, LAUNCH_MODULE, 340, "return(OUI)");
  return -1;
}
