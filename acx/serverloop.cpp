// Multi-connection loop, start of a server from its command line, registration with
// the local daemon, ACX_WHO_AM_I and ACX_STOP, and the daemon's in-process service.
#include "acx/serverloop.h"

#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "acx/argvec.h"
#include "acx/client.h"
#include "acx/owned_text.h"
#include "acx/server.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/openconn.h"
#include "nlp/packet.h"
#include "nlp/ports.h"
#include "nlp/reqcodes.h"
#include "runtime/boottab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/prefs.h"
#include "runtime/progenv.h"
#include "runtime/strutil.h"

static constexpr int LOOP_MODULE = 4308;
static constexpr int DEFAULT_MAX_CONN = 20;
static constexpr int DEFAULT_BACKLOG = 5;
// select failures other than EINTR/EAGAIN/EFAULT/EINVAL tolerated over a loop's life.
static constexpr int MAX_SELECT_ERRORS = 20;

int nb_max_conn = DEFAULT_MAX_CONN;
pacx *acx_tab = nullptr;
pacx *pacx_okumend = nullptr;
char *server_id = nullptr;

// Slots in the table made last (acx_tab holds nb_max_conn of them, but nb_max_conn may
// be read again before the next table is made).
static int tab_slots = 0;

static const char *or_empty(const char *s) { return s ? s : ""; }

// The program's base name as the environment set-up kept it.
static const char *program_name() { return argv0 ? argv0 : ""; }

// A decimal preference, or fallback when it is not set.
static int int_pref(const char *name, int fallback) {
  const char *v = nlppref(name);
  return v ? std::atoi(v) : fallback;
}

// ---- The table ----

// The slots' free hook: closing a slot's session only makes the slot free again.
static void acx_daemon_acx_free(pacx *acx) { acx->status = ACX_NOT_CONNECTED; }

static void acx_init_nb_max_conn() { nb_max_conn = int_pref("O3SERVER_MAX_CONN", DEFAULT_MAX_CONN); }

// Zeroes a slot and leaves it free, with the free hook.
static void clear_slot(pacx *slot) {
  std::memset(slot, 0, sizeof *slot);
  slot->status = ACX_NOT_CONNECTED;
  slot->free_fn = acx_daemon_acx_free;
}

// Releases what a slot still holds from a former session (texts and a kept vector)
// and clears it.
static void release_slot(pacx *slot) {
  acx_drop_texts(slot);
  if (slot->values) dts_free(slot->argc, slot->values, slot->types, 1);
  clear_slot(slot);
}

// Reads nb_max_conn and makes the table anew (the old one released): every slot
// cleared. -1, or 0 when nb_max_conn is below 1 (the old table then stays) or
// memory runs out.
static int acx_init_acx_tab() {
  acx_init_nb_max_conn();
  if (nb_max_conn < 1) return 0;
  if (acx_tab) {
    for (int k = 0; k < tab_slots; ++k) release_slot(&acx_tab[k]);
    xmfree(acx_tab);
    acx_tab = nullptr;
    tab_slots = 0;
  }
  auto *tab = static_cast<pacx *>(oku_malloc(static_cast<unsigned>(nb_max_conn * sizeof(pacx))));
  if (!tab) return 0;
  for (int k = 0; k < nb_max_conn; ++k) clear_slot(&tab[k]);
  acx_tab = tab;
  tab_slots = nb_max_conn;
  return -1;
}

static int free_slot_index() {
  for (int k = 0; k < tab_slots; ++k)
    if (acx_tab[k].status == ACX_NOT_CONNECTED) return k;
  return -1;
}

// Closes a slot's session; the free hook makes the slot free.
static void acx_daemon_acx_close(int k) {
  OKU_LOG(60, LOOP_MODULE, 10, "Entering (k=%d)", k);
  acx_close(&acx_tab[k]);
  acx_tab[k].status = ACX_NOT_CONNECTED;
  OKU_LOG(60, LOOP_MODULE, 20, "Normal end");
}

// Drops a broken slot: its connection closed and forgotten, the slot free; the rest
// of the session is released when the slot is taken again.
static void acx_daemon_acx_error(int k) {
  OKU_LOG(50, LOOP_MODULE, 30, "Got an error on pacx %d", k);
  pacx *slot = &acx_tab[k];
  pconn *conn = slot->pconn;
  if (conn && conn->magic == PCONN_MAGIC) {
    // A record whose close failed (or that has no socket left) is still freed.
    if (conn->sockfd < 0 || !closeconn(conn)) {
      close_nlp_socket(conn);
      free_pconn(conn);
    }
  }
  slot->pconn = nullptr;
  slot->status = ACX_NOT_CONNECTED;
}

// ---- Accepting and serving ----

// Opens a session on a cleared slot over the connection. -1, or 0 with the slot free
// again (a failed session request has closed the session and the connection).
static int open_slot(pacx *slot, pconn *conn, int server_version, int options) {
  slot->pconn = conn;
  if (acx_init_request(slot, conn, server_version, options)) return -1;
  slot->status = ACX_NOT_CONNECTED;
  slot->pconn = nullptr;
  return 0;
}

// Accepts a connection on the listening socket and opens a session on the first
// free slot. -1, or 0 (a connection without a free slot is closed at once).
static int connect_request(int main_fd, int server_version, int options) {
  OKU_LOG(40, LOOP_MODULE, 40, "Entering (main_fd=%d, server_version=%d, options=%x)", main_fd, server_version,
          options);
  int sock = raccept(main_fd, 0);
  if (sock < 0) {
    OKU_LOG(10, LOOP_MODULE, 50, "Bad end");
    return 0;
  }
  int k = free_slot_index();
  if (k < 0) {
    close(sock);
    OKU_LOG(10, LOOP_MODULE, 60, "Bad end");
    return 0;
  }
  pacx *slot = &acx_tab[k];
  release_slot(slot);
  pconn *conn = connline(sock);
  if (!conn) {
    close(sock);
    OKU_LOG(10, LOOP_MODULE, 70, "Bad end");
    return 0;
  }
  if (!conn->service) conn->service = merge_str("O3SERVER", nullptr);
  if (!open_slot(slot, conn, server_version, options)) {
    OKU_LOG(10, LOOP_MODULE, 80, "Bad end");
    return 0;
  }
  OKU_LOG(40, LOOP_MODULE, 90, "Normal end");
  return -1;
}

// Serves the next transaction of slot k. -1, or 0 when the session ended or failed
// (the slot is then closed).
static int perform_trans(int k) {
  OKU_LOG(40, LOOP_MODULE, 100, "Entering (k=%d)", k);
  pacx *slot = &acx_tab[k];
  if (!acx_listen(slot)) {
    int err = acx_errno;
    acx_daemon_acx_close(k);
    if (err != ACX_PEERCLOSED) OKU_LOG(10, LOOP_MODULE, 110, "Bad end");
    return 0;
  }
  keep_pacx_active = 0;
  if (pfacx_validate_role && !pfacx_validate_role(or_empty(slot->login), or_empty(slot->transname)))
    acx_refuse(slot, NR_NOTGRANTED);
  else
    acx_activate(slot, slot->transname, slot->transversion);
  // A handler may have closed the session itself (the slot is free again then).
  if (slot->status == ACX_NOT_CONNECTED) {
    OKU_LOG(40, LOOP_MODULE, 120, "Normal end");
    return -1;
  }
  if (!keep_pacx_active) {
    slot->transnum = 0;
    acx_drop_text(slot->transname);
    if (slot->status == ACX_IN_TRANSACTION) slot->status = ACX_SESSION_OPEN;
  } else if (slot->status == ACX_SESSION_OPEN) {
    // Receiving the request (its last vector) ended the transaction for the reader;
    // the handler keeps it open, so the slot stays out of the loop until it is ready.
    slot->status = ACX_IN_TRANSACTION;
  }
  if (!pconn_valid(slot->pconn)) acx_daemon_acx_error(k);
  OKU_LOG(40, LOOP_MODULE, 120, "Normal end");
  return -1;
}

// ---- Port set-up and the daemon link ----

// Sends the port report (port non-zero: NR_OK with the port and the pid; else NR_NOTOK
// with the code) to the launching daemon and closes the link. -1 when sent.
static int acx_report_to_okumend(int port, int code) {
  if (!pacx_okumend) return 0;
  pconn *conn = pacx_okumend->pconn;
  int sent;
  if (port) {
    char portstr[16], pidstr[16];
    std::snprintf(portstr, sizeof portstr, "%d", port);
    std::snprintf(pidstr, sizeof pidstr, "%d", static_cast<int>(getpid()));
    sent = rwrargs(conn, NR_OK, 0, portstr, pidstr, nullptr);
  } else {
    sent = rwrhdr(conn, NR_NOTOK, code & 0xFFFF, 0);
  }
  acx_close(pacx_okumend);
  pacx_okumend = nullptr;
  return sent ? -1 : 0;
}

// Registers this server (program, pid, server id, port) with the local daemon through
// OKU_NEWPROCESS. -1 recorded, 0 otherwise.
static int acx_register_to_okumend(int port) {
  pacx *acx = acx_connect("", "", 1, ACX_LOCAL_HOST, "OKUMEND", nullptr);
  if (!acx) {
    OKU_LOG(10, LOOP_MODULE, 130, "Could not connect to local okumend");
    return 0;
  }
  int ok = 0;
  if (acx_rexec(acx, "OKU_NEWPROCESS", acx_newid(), 1) != -1) {
    OKU_LOG(10, LOOP_MODULE, 140, "Could not initiate OKU_NEWPROCESS transaction");
  } else {
    std::int32_t pid = getpid(), p = port;
    void *values[4] = {const_cast<char *>(program_name()), &pid, const_cast<char *>(or_empty(server_id)), &p};
    int types[4] = {DTS_ASCIIZ, DTS_INT4, DTS_ASCIIZ, DTS_INT4};
    if (!acx_snd(acx, 4, values, types, -1, 1)) {
      OKU_LOG(10, LOOP_MODULE, 150, "Could not send process info to local okumend");
    } else {
      int argc = 0, last = 0;
      void **answer = nullptr;
      int *atypes = nullptr;
      if (!acx_rcv(acx, &argc, &answer, &atypes, &last, 1) || argc != 1 || atypes[0] != DTS_INT4) {
        OKU_LOG(40, LOOP_MODULE, 160, "Warning - acknowledgement not received from okumend");
      } else {
        int code = *static_cast<std::int32_t *>(answer[0]);
        if (code == 1) {
          OKU_LOG(40, LOOP_MODULE, 170, "Warning - declaration of new process failed due to bad arguments");
        } else if (code == 2) {
          OKU_LOG(40, LOOP_MODULE, 180, "Error - okumend says a process with id '%s' is already running",
                  or_empty(server_id));
        } else {
          OKU_LOG(40, LOOP_MODULE, 190, "process %d well registered", static_cast<int>(pid));
          ok = -1;
        }
      }
      if (answer || atypes) dts_free(argc, answer, atypes, 1);
    }
  }
  acx_close(acx);
  return ok;
}

// Opens the listening socket (port 0: O3SERVER_PORTNUM, else any port of the range),
// declares it and reports it to the launching daemon or registers with the local one.
// -1 with the socket in *sockfd; 0 with -1 there.
static int acx_daemon_port_init(int def_listen_nb, int *sockfd, int port) {
  OKU_LOG(40, LOOP_MODULE, 200, "Entering (def_listen_nb=%d)", def_listen_nb);
  *sockfd = -1;
  if (port == 0) port = int_pref("O3SERVER_PORTNUM", 0);
  int fd = mylistenport(&port);
  bool ok = fd >= 0;
  if (ok) {
    int backlog = int_pref("O3SERVER_LISTEN", def_listen_nb >= 1 ? def_listen_nb : DEFAULT_BACKLOG);
    ok = backlog > 0 && listen(fd, backlog) == 0;
  }
  if (ok && pfacx_port_dcl && !pfacx_port_dcl(port)) ok = false;
  if (ok && pacx_okumend) {
    if (!acx_report_to_okumend(port, 0)) {
      OKU_LOG(10, LOOP_MODULE, 210, "Couldn't send port and pid to okumend");
      ok = false;
    }
  } else if (ok && server_id) {
    ok = acx_register_to_okumend(port) != 0;
  }
  if (ok) {
    *sockfd = fd;
    OKU_LOG(40, LOOP_MODULE, 220, "Normal end (sockfd=%d)", fd);
    return -1;
  }
  if (fd >= 0) close(fd);
  if (pacx_okumend && !acx_report_to_okumend(0, 0)) OKU_LOG(10, LOOP_MODULE, 230, "Couldn't report to okumend");
  OKU_LOG(10, LOOP_MODULE, 240, "Bad end");
  return 0;
}

// Call-back to the launching daemon on the port of the local host, and the server's
// parameters received from it. The link (kept in pacx_okumend), or null.
static pacx *acx_connect_to_okumend(int port, int *argc, void ***values, int **types) {
  std::uint16_t err = 0;
  pconn *conn = nlp_open(ACX_LOCAL_HOST, "", port, &err);
  pacx *acx = conn ? acx_alloc(conn) : nullptr;
  if (!acx) {
    if (conn) closeconn(conn);
    OKU_LOG(10, LOOP_MODULE, 250, "couldn't connect to okumend");
    return nullptr;
  }
  init_pacx(acx, conn);
  acx->status = ACX_SESSION_OPEN;
  int last = 0;
  if (!acx_rcv(acx, argc, values, types, &last, 1)) {
    OKU_LOG(10, LOOP_MODULE, 260, "couldn't receive argv parameters from okumend");
    acx_close(acx);
    return nullptr;
  }
  pacx_okumend = acx;
  return acx;
}

// ---- The loop ----

// Read and exception sets of one pass; watched[k] is the descriptor of slot k in this
// pass (-1 when not watched), so that a slot closed and taken again by a later
// callback of the same pass is not served with the old readiness.
struct loop_sets {
  fd_set rd, ex;
  int nfds = 0;
  int busy = 0;
  bool listening = false;
};

static void watch(loop_sets &s, int fd) {
  FD_SET(fd, &s.rd);
  FD_SET(fd, &s.ex);
  if (fd + 1 > s.nfds) s.nfds = fd + 1;
}

static void setup_input_criteria(loop_sets &s, int listen_fd, int pipe_fd, bool pipe_watched, int *watched) {
  FD_ZERO(&s.rd);
  FD_ZERO(&s.ex);
  s.nfds = 0;
  s.busy = 0;
  if (pipe_watched) watch(s, pipe_fd);
  for (int k = 0; k < tab_slots; ++k) {
    watched[k] = -1;
    if (acx_tab[k].status != ACX_SESSION_OPEN) continue;
    if (!pconn_valid(acx_tab[k].pconn)) {
      acx_daemon_acx_error(k);
      continue;
    }
    watched[k] = acx_tab[k].pconn->sockfd;
    watch(s, watched[k]);
    ++s.busy;
  }
  s.listening = s.busy < nb_max_conn;
  if (s.listening) watch(s, listen_fd);
  OKU_LOG(80, LOOP_MODULE, 270, "count='%d'", s.busy);
}

static bool still_watched(int k, const int *watched) {
  return watched[k] >= 0 && acx_tab[k].status == ACX_SESSION_OPEN && acx_fd(&acx_tab[k]) == watched[k];
}

static bool any_read_ahead(const int *watched) {
  for (int k = 0; k < tab_slots; ++k)
    if (watched[k] >= 0 && nlp_readahead_pending(acx_tab[k].pconn) > 0) return true;
  return false;
}

// Marks readable the sessions with bytes read ahead; how many were not marked yet.
static int mark_read_ahead(loop_sets &s, const int *watched) {
  int added = 0;
  for (int k = 0; k < tab_slots; ++k) {
    if (watched[k] < 0 || nlp_readahead_pending(acx_tab[k].pconn) == 0 || FD_ISSET(watched[k], &s.rd)) continue;
    FD_SET(watched[k], &s.rd);
    ++added;
  }
  return added;
}

int acx_loop(int port, int server_version) {
  OKU_LOG(40, LOOP_MODULE, 280, "Entering (portnum=%d, server_version=%d)", port, server_version);
  int listen_fd = -1;
  if (!acx_daemon_port_init(0, &listen_fd, port)) {
    OKU_LOG(10, LOOP_MODULE, 290, "Bad end");
    return 0;
  }
  int pipe_fd = pfacx_get_pipe_fd ? pfacx_get_pipe_fd() : -1;
  bool pipe_watched = pipe_fd >= 0;
  const bool pipe_used = pipe_watched;
  int timeout = pfacx_get_timeout ? pfacx_get_timeout() : 0;
  if (timeout < 0) timeout = 0;

  int result = 0;
  int *watched = nullptr;
  if (acx_init_acx_tab()) {
    watched = static_cast<int *>(oku_malloc(static_cast<unsigned>(nb_max_conn * sizeof(int))));
  }
  int select_errors = 0;
  loop_sets s;
  while (watched) {
    setup_input_criteria(s, listen_fd, pipe_fd, pipe_watched, watched);
    if (pipe_used && !pipe_watched && s.busy == 0) {
      result = -1;
      break;
    }
    // A session whose next request was already read ahead is served without waiting:
    // its socket may never become readable again.
    const bool buffered = any_read_ahead(watched);
    timeval tv{buffered ? 0 : timeout, 0};
    OKU_LOG(80, LOOP_MODULE, 300, "entering select(nfds=%d)", s.nfds);
    int nf = select(s.nfds, &s.rd, nullptr, &s.ex, buffered || timeout > 0 ? &tv : nullptr);
    OKU_LOG(80, LOOP_MODULE, 310, "select done: nf=%d", nf);
    if (nf < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EFAULT || errno == EINVAL || ++select_errors > MAX_SELECT_ERRORS) break;
      continue;
    }
    if (buffered) nf += mark_read_ahead(s, watched);
    if (nf == 0) {
      int next = pfacx_timeout_expired ? pfacx_timeout_expired(timeout) : timeout;
      timeout = next > 0 ? next : 0;
      continue;
    }
    if (pipe_watched && FD_ISSET(pipe_fd, &s.ex)) {
      OKU_LOG(50, LOOP_MODULE, 320, "Got an exception, on pipe_fd");
      pipe_watched = false;
    }
    if (s.listening && FD_ISSET(listen_fd, &s.ex)) {
      OKU_LOG(50, LOOP_MODULE, 330, "Got an exception, on server_fd");
      break;
    }
    for (int k = 0; k < tab_slots; ++k)
      if (still_watched(k, watched) && FD_ISSET(watched[k], &s.ex)) acx_daemon_acx_error(k);
    if (pipe_watched && FD_ISSET(pipe_fd, &s.rd) && pfacx_data_on_pipe && !pfacx_data_on_pipe(pipe_fd))
      pipe_watched = false;
    if (s.listening && FD_ISSET(listen_fd, &s.rd)) connect_request(listen_fd, server_version, 0);
    for (int k = 0; k < tab_slots; ++k)
      if (still_watched(k, watched) && FD_ISSET(watched[k], &s.rd)) perform_trans(k);
  }
  if (watched) xmfree(watched);
  // The listening socket is ours to close however the loop ended.
  close(listen_fd);
  if (result)
    OKU_LOG(40, LOOP_MODULE, 340, "Normal end");
  else
    OKU_LOG(10, LOOP_MODULE, 350, "Bad end");
  return result;
}

// ---- Start from the command line ----

// Shell form of a word for the boot table's commands, which okuboot runs through the
// shell: the word inside single quotes, each quote written as '\''.
static std::string shell_quote(const char *word) {
  std::string out = "'";
  for (const char *p = word; *p; ++p) {
    if (*p == '\'')
      out += "'\\''";
    else
      out += *p;
  }
  return out + "'";
}

// The start command of a server started with these parameters: program, "-i" and
// the id, then " -s" with a text and " -n" with a number per parameter, in order.
// Empty when a parameter has another type (logged).
static std::string boot_start_command(const char *program, int argc, void **values, int *types) {
  std::string cmd = std::string(program) + " -i " + shell_quote(or_empty(server_id));
  for (int i = 0; i < argc; ++i) {
    if (types[i] == DTS_ASCIIZ) {
      cmd += " -s " + shell_quote(or_empty(static_cast<char *>(values[i])));
    } else if (types[i] == DTS_INT4) {
      cmd += " -n " + std::to_string(values[i] ? *static_cast<std::int32_t *>(values[i]) : 0);
    } else {
      OKU_LOG(10, LOOP_MODULE, 360, "argv parameter %d is of forbidden type", i);
      return "";
    }
  }
  return cmd;
}

// Enters (or updates) the server's boot-table entry: owner the program's base name,
// id the server id. The file is written only when something changed. -1 or 0.
static int register_boot_entry(const std::string &startcmd) {
  boot_session *session = boot_init();
  if (!session) return 0;
  int ok = 0;
  if (boot_open_lock_read_table(session)) {
    const std::string stopcmd = startcmd + " stop";
    boot_entry *entry = boot_search_entry(session, program_name(), server_id);
    if (!entry) {
      entry = boot_add_entry(session);
      ok = entry && boot_set_id(entry, server_id) && boot_set_owner(entry, program_name()) &&
                   boot_set_start_prio(entry, 50) && boot_set_stop_prio(entry, 50) &&
                   boot_set_start_cmd(entry, startcmd.c_str()) && boot_set_stop_cmd(entry, stopcmd.c_str()) &&
                   boot_write_file(session)
               ? -1
               : 0;
    } else {
      char *old = boot_get_start_cmd(entry);
      bool same = old && startcmd == old;
      if (old) xmfree(old);
      ok = same || (boot_set_start_cmd(entry, startcmd.c_str()) && boot_set_stop_cmd(entry, stopcmd.c_str()) &&
                    boot_write_file(session))
               ? -1
               : 0;
    }
    boot_close_free_file(session);
  }
  boot_free_session(session);
  return ok;
}

// A parameter array of n cells, zeroed (pool blocks, released with dts_free).
static void **new_values(int n) {
  auto *v = static_cast<void **>(oku_malloc(static_cast<unsigned>(n * sizeof(void *))));
  if (v) std::memset(v, 0, n * sizeof(void *));
  return v;
}

int acx_complex_loop(int argc, char **argv, int port, int server_version, acx_init_fn init, int boot) {
  if (argc < 2 || !argv) return 0;
  int callback = 0, nparams = 0;
  bool stop = false;
  for (int i = 1; i < argc; ++i) {
    const char *w = argv[i];
    bool has_next = i + 1 < argc;
    if (std::strcmp(w, "-p") == 0 && has_next) {
      callback = std::atoi(argv[++i]);
    } else if (std::strcmp(w, "-i") == 0 && has_next) {
      server_id = argv[++i];
    } else if ((std::strcmp(w, "-n") == 0 || std::strcmp(w, "-s") == 0) && has_next) {
      ++nparams;
      ++i;
    } else if (std::strcmp(w, "stop") == 0 || std::strcmp(w, "-stop") == 0) {
      stop = true;
    }
  }
  if (stop) {
    acx_call_stop(0);
    OKU_LOG(40, LOOP_MODULE, 370, "Normal end");
    return -1;
  }

  int code = 0;
  int pargc = 0;
  void **values = nullptr;
  int *types = nullptr;
  bool ok = true;
  if (nparams > 0) {
    values = new_values(nparams);
    types = static_cast<int *>(oku_malloc(static_cast<unsigned>(nparams * sizeof(int))));
    ok = values && types;
    for (int i = 1; ok && i < argc; ++i) {
      bool has_next = i + 1 < argc;
      if (std::strcmp(argv[i], "-n") == 0 && has_next) {
        auto *cell = static_cast<std::int32_t *>(oku_malloc(sizeof(std::int32_t)));
        ok = cell != nullptr;
        if (ok) *cell = std::atoi(argv[i + 1]);
        values[pargc] = cell;
        types[pargc++] = DTS_INT4;
        ++i;
      } else if (std::strcmp(argv[i], "-s") == 0 && has_next) {
        values[pargc] = merge_str(argv[i + 1], nullptr);
        ok = values[pargc] != nullptr;
        types[pargc++] = DTS_ASCIIZ;
        ++i;
      } else if ((std::strcmp(argv[i], "-p") == 0 || std::strcmp(argv[i], "-i") == 0) && has_next) {
        ++i;
      }
    }
  }
  if (ok && callback) {
    if (values || types) dts_free(pargc, values, types, 1);
    pargc = 0;
    values = nullptr;
    types = nullptr;
    ok = acx_connect_to_okumend(callback, &pargc, &values, &types) != nullptr;
  }
  if (ok && init) {
    code = init(pargc, values, types);
    if (code) {
      acx_errno = ACX_FATAL;
      ok = false;
    }
  }
  if (ok && boot && server_id) {
    std::string cmd = boot_start_command(argv[0], pargc, values, types);
    ok = !cmd.empty() && register_boot_entry(cmd);
  }
  if (values || types) dts_free(pargc, values, types, 1);
  if (ok)
    ok = acx_add_trans("ACX_WHO_AM_I", acx_who_am_i_trans, 1) && acx_add_trans("ACX_STOP", acx_stop, 1);
  if (ok) return acx_loop(port, server_version);
  if (pacx_okumend && !acx_report_to_okumend(0, code)) OKU_LOG(10, LOOP_MODULE, 380, "Couldn't report to okumend");
  return 0;
}

// ---- Built-in transactions ----

int acx_who_am_i_trans(pacx *acx, int, void **, int *, int, const char *, int) {
  void *values[1] = {const_cast<char *>(or_empty(server_id))};
  int types[1] = {DTS_ASCIIZ};
  return acx_snd(acx, 1, values, types, -1, 1) ? -1 : 0;
}

// Removes this server's boot-table entry (owner the program's base name, id the
// server id).
static void remove_boot_entry() {
  if (!server_id) {
    OKU_LOG(10, LOOP_MODULE, 390, "server_id is undefined, cannot remove from okuboot");
    return;
  }
  boot_session *session = boot_init();
  if (!session) {
    OKU_LOG(10, LOOP_MODULE, 400, "cannot initiate okuboot session");
    return;
  }
  if (boot_open_lock_read_table(session)) {
    if (boot_entry *entry = boot_search_entry(session, program_name(), server_id)) {
      boot_delete_entry(entry);
      boot_write_file(session);
    }
    boot_close_free_file(session);
  }
  boot_free_session(session);
}

int acx_stop(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  if (argc >= 1 && types[0] == DTS_INT4 && values[0] && *static_cast<std::int32_t *>(values[0]) == 1)
    remove_boot_entry();
  if (pfacx_stop)
    pfacx_stop();
  else
    OKU_LOG(10, LOOP_MODULE, 410, "no pfacx_stop function defined");
  std::int32_t still_running = 1;
  void *answer[1] = {&still_running};
  int atypes[1] = {DTS_INT4};
  return acx_snd(acx, 1, answer, atypes, -1, 1) ? -1 : 0;
}

// ---- Client of ACX_STOP ----

int acx_call_stop(int remove) {
  const char *prefix = or_empty(nlpprefenv);
  pacx *acx;
  if (server_id) {
    void *values[1] = {nullptr};
    int types[1] = {DTS_NOT_AN_ARG};
    acx = acx_complex_connect("", "", 1, ACX_LOCAL_HOST, prefix, nullptr, server_id, 1, values, types);
  } else {
    acx = acx_connect("", "", 1, ACX_LOCAL_HOST, prefix, nullptr);
  }
  if (!acx) {
    OKU_LOG(10, LOOP_MODULE, 420, "Could not connect to local server %s, may not run", prefix);
    return 0;
  }
  std::int32_t flag = 1;
  void *values[1] = {&flag};
  int types[1] = {DTS_INT4};
  if (acx_rexec(acx, "ACX_STOP", acx_newid(), 1) != -1 || !acx_snd(acx, remove ? 1 : 0, values, types, -1, 1)) {
    OKU_LOG(10, LOOP_MODULE, 430, "Could not initiate ACX_STOP transaction");
    acx_close(acx);
    return 0;
  }
  acx_errno = nlp_errno = 0;
  int argc = 0, last = 0;
  void **answer = nullptr;
  int *atypes = nullptr;
  int result = 0;
  if (!acx_rcv(acx, &argc, &answer, &atypes, &last, 1)) {
    if (nlp_errno == NLE_PEERCLOSED || acx_errno == ACX_PEERCLOSED)
      OKU_LOG(40, LOOP_MODULE, 440, "server has closed connection; it is stopped");
    else
      OKU_LOG(10, LOOP_MODULE, 450, "error other than connection error: %s", acx_errmsg(acx_errno, nlp_errno));
    result = -1;
  } else if (argc == 1 && atypes[0] == DTS_INT4 && *static_cast<std::int32_t *>(answer[0]) == 1) {
    OKU_LOG(10, LOOP_MODULE, 460, "Received a failure notice; server is not stopped!");
  } else {
    OKU_LOG(10, LOOP_MODULE, 470, "Got an unknown response; server may not be stopped");
  }
  if (answer || atypes) dts_free(argc, answer, atypes, 1);
  acx_close(acx);
  return result;
}

void acx_set_server_id(char *id) { server_id = id; }

void acx_set_ready(pacx *acx) {
  if (acx) acx->status = ACX_SESSION_OPEN;
}

// ---- The daemon's own service ----

int acx_handle_transaction(::pconn *conn) {
  OKU_LOG(40, LOOP_MODULE, 480, "Entering");
  if (!acx_tab && !acx_init_acx_tab()) {
    closeconn(conn);
    OKU_LOG(10, LOOP_MODULE, 490, "Bad end");
    return 0;
  }
  int k = free_slot_index();
  if (k < 0) {
    closeconn(conn);
    OKU_LOG(10, LOOP_MODULE, 500, "Bad end");
    return 0;
  }
  pacx *slot = &acx_tab[k];
  release_slot(slot);
  if (!open_slot(slot, conn, 0, ACX_NO_RECOVERY)) {
    OKU_LOG(10, LOOP_MODULE, 510, "Bad end");
    return 0;
  }
  perform_trans(k);
  if (slot->status != ACX_NOT_CONNECTED) acx_daemon_acx_close(k);
  OKU_LOG(40, LOOP_MODULE, 520, "Normal end");
  return -1;
}
