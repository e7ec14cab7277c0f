// Transaction table, server hooks, the server half of the handshake and of the
// session request, and the serving of one transaction.
#include "acx/server.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/argvec.h"
#include "acx/owned_text.h"
#include "acx/impersonate.h"
#include "acx/replay.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/recovery.h"
#include "nlp/reqcodes.h"
#include "runtime/hashtab.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/strutil.h"

// Keeps a process-wide table of named transaction handlers and plays the server side of a
// connection, from the first handshake to the running of a handler. A one-connection service
// starts in acx_init_server, which dials, opens the session and registers the impersonation
// handler. For each transaction acx_listen then reads the peer's start request, and acx_activate
// looks the name up, accepts or refuses, receives the arguments and calls the handler. Success is
// -1 and failure 0, with the reason usually in acx_errno. Optional hooks let the service check
// passwords and languages.
static constexpr int SERVER_MODULE = 4304;
// Cells of the transaction table: hini makes size / 2 + 1 chains, so 201 chains.
static constexpr int TRANS_TABLE_CELLS = 400;
// Cells added when the table is full.
static constexpr int TRANS_TABLE_GROW = 19;
// Room of each string read from a handshake, session or transaction-start packet.
static constexpr int ACX_STR_ROOM = 1024;
// Protocol version carried in the parameter of NR_SSTARTED and NR_SESSION; a session
// request with a parameter at or below ACX_OLD_SESSION_PARAM is of an old client.
static constexpr int ACX_PROTO_VERSION = 4;
static constexpr int ACX_OLD_SESSION_PARAM = 2;

// Stays null until the first acx_add_trans; lookups made before that simply find nothing.
htab *trans_htable = nullptr;

// A null validation or language hook means that its check is skipped; a hook that is set refuses
// by returning 0.
int (*pfacx_validate_passwd)(const char *, const char *) = nullptr;
int (*pfacx_lang_dcl)(const char *) = nullptr;
int (*pfacx_validate_role)(const char *, const char *) = nullptr;
int (*pfacx_get_timeout)() = get_timeout;
int (*pfacx_timeout_expired)(int) = timeout_expired;
int (*pfacx_port_dcl)(int) = nullptr;
int (*pfacx_get_pipe_fd)() = nullptr;
int (*pfacx_data_on_pipe)(int) = nullptr;
void (*pfacx_stop)() = nullptr;
int keep_pacx_active = 0;

int get_timeout() { return 0; }
int timeout_expired(int seconds) { return seconds; }

static const char *or_null(const char *s) { return s ? s : "(null)"; }

// ---- Transaction table ----

int acx_add_trans(const char *name, acx_trans_fn handler, int version) {
  OKU_LOG(60, SERVER_MODULE, 10, "Adding transaction %s version %d to server", or_null(name), version);
  acx_clear_errors();
  if (!trans_htable) {
    trans_htable = hini(TRANS_TABLE_CELLS, -1, nullptr);
    if (!trans_htable) {
      acx_errno = ACX_NOMEM;
      OKU_LOG(10, SERVER_MODULE, 20, "Can't create trans_htable");
      return 0;
    }
  }
  if (!name) {
    acx_errno = ACX_OLDLAYER;
    OKU_LOG(10, SERVER_MODULE, 30, "Can't insert '%s' in trans_htable", or_null(name));
    return 0;
  }
  // Declaring a known name again updates its entry in place, so the last declaration wins and the
  // table does not grow.
  if (auto *old = static_cast<stransprop *>(hlec(trans_htable, name))) {
    old->handler = handler;
    old->version = version;
    return -1;
  }
  auto *entry = static_cast<stransprop *>(oku_malloc(sizeof(stransprop)));
  if (!entry) {
    acx_errno = ACX_NOMEM;
    OKU_LOG(10, SERVER_MODULE, 40, "Can't alloc stransprop for '%s'", name);
    return 0;
  }
  // Only the pointer is stored, so the caller's name must stay valid and unchanged for as long as
  // the entry is in the table.
  entry->name = name;
  entry->handler = handler;
  entry->version = version;
  int r = hins(trans_htable, entry);
  // Result 4 is taken as a full table: it is extended once and the insertion retried. If the
  // extension fails, r keeps its 4 and the entry is released below.
  if (r == 4 && hext(trans_htable, TRANS_TABLE_GROW) == 0) r = hins(trans_htable, entry);
  if (r != 0) {
    xmfree(entry);
    acx_errno = ACX_OLDLAYER;
    OKU_LOG(10, SERVER_MODULE, 50, "Can't insert '%s' in trans_htable", name);
    return 0;
  }
  return -1;
}

static stransprop *find_trans(const char *name) {
  OKU_LOG(60, SERVER_MODULE, 60, "Entering (%s)", or_null(name));
  auto *entry = name && trans_htable ? static_cast<stransprop *>(hlec(trans_htable, name)) : nullptr;
  if (!entry) OKU_LOG(10, SERVER_MODULE, 70, "Request fails");
  return entry;
}

acx_trans_fn acx_trans_func(const char *name) {
  stransprop *entry = find_trans(name);
  return entry ? entry->handler : nullptr;
}

// An unknown name also gives 0, so a caller that must tell the two apart looks up the handler
// first, as the replay does.
int acx_trans_version(const char *name) {
  stransprop *entry = find_trans(name);
  return entry ? entry->version : 0;
}

// ---- Handshake, server half ----

// Sends NR_SSTARTED with the connection's mask, recovery port and server version.
static int send_sstarted(pconn *conn) {
  // Sixteen bytes hold any 32-bit number in decimal: the longest, -2147483648, takes 11 characters
  // and the terminator.
  char mask[16], port[16], version[16];
  std::snprintf(mask, sizeof mask, "%d", static_cast<int>(conn->options));
  std::snprintf(port, sizeof port, "%d", static_cast<int>(conn->rnxtportnum));
  std::snprintf(version, sizeof version, "%d", conn->servversion);
  OKU_LOG(60, SERVER_MODULE, 80, "Sending NR_SSTARTED[%d](%s, %s, %s, %s)", ACX_PROTO_VERSION, "10", mask,
          port, version);
  if (rwrargs(conn, NR_SSTARTED, ACX_PROTO_VERSION, "10", mask, port, version, nullptr)) return -1;
  OKU_LOG(10, SERVER_MODULE, 90, "Can't reply to host %s", or_null(conn->rhost));
  return 0;
}

static int dial_failed() {
  OKU_LOG(10, SERVER_MODULE, 100, "Bad end");
  return 0;
}

// The server speaks first with NR_SSTARTED. The peer either agrees with NR_OK, which ends the
// dial, or asks for options with NR_SETOPTIONS; the server then sends a second NR_SSTARTED holding
// the settled mask and port, and reads no further reply here.
int server_first_dial(::pconn *conn, int server_version, int options) {
  OKU_LOG(60, SERVER_MODULE, 110, "Entering (server_version=%d, options=%x)", server_version, options);
  if (!pconn_valid(conn)) return dial_failed();
  set_remote_pconn(conn);
  if (!conn->ruser) conn->ruser = merge_str("nobody", nullptr);
  if (!conn->service) conn->service = merge_str("unknown", nullptr);
  conn->calling = 0;
  const bool no_recovery = (options & ACX_NO_RECOVERY) != 0;
  // ACX_NO_RECOVERY is an instruction to this function alone, so it is taken out of the mask that
  // the peer will see.
  conn->options = static_cast<std::uint32_t>(options & ~ACX_NO_RECOVERY);
  conn->flags &= ~PCONN_NOCLOSE;
  conn->servversion = server_version;
  if (!send_sstarted(conn)) return dial_failed();

  std::uint16_t code = 0, param = 0;
  char answer[ACX_STR_ROOM] = "";
  if (rrdargs(conn, &code, &param, answer, ACX_STR_ROOM, nullptr) < 0) {
    OKU_LOG(10, SERVER_MODULE, 120, "Trouble reading reply from host %s (%s)", or_null(conn->rhost),
            rerrmsg(param));
    return dial_failed();
  }
  if (code == NR_OK) return -1;
  if (code == NR_SETOPTIONS) {
    long wanted = std::strtol(answer, nullptr, 10);
    OKU_LOG(60, SERVER_MODULE, 130, "Received NR_SETOPTIONS[0](%lx)", wanted);
    // Recovery is the one wanted option acted on; other bits the peer asks for leave the mask as
    // the server set it.
    if ((wanted & NLP_OPT_RECOVERY) && !no_recovery) {
      // The port must be chosen before the second send_sstarted, which reads both it and the
      // option bit from the connection.
      mk_next_portnum(conn);
      // Without a recovery port the peer could never reconnect: offer no recovery.
      if (conn->rnxtportnum != 0) conn->options |= NLP_OPT_RECOVERY;
    }
    return send_sstarted(conn) ? -1 : dial_failed();
  }
  OKU_LOG(10, SERVER_MODULE, 140, "Unknown code '0x%x' in starting connection with '%s': %s", code,
          or_null(conn->rhost), rerrmsg(param));
  return dial_failed();
}

// ---- Session request, server half ----

// Failure after the object was filled: close it and report.
static int request_failed(pacx *acx) {
  OKU_LOG(10, SERVER_MODULE, 150, "Bad end: %s", acx_errstr(acx_errno));
  // The session is gone after this, so callers must return at once and not touch acx again.
  acx_close(acx);
  return 0;
}

// Answers the session request with a header; a write failure is error 10.
static int answer_session(pacx *acx, int code, const char *what) {
  if (rwrhdr(acx->pconn, code, 0, 0)) return -1;
  OKU_LOG(10, SERVER_MODULE, 160, "Can't reply to '%s' that session is %s", or_null(acx->remotehost), what);
  acx_errno = ACX_CONNECT;
  return 0;
}

// Opens a session on a fresh connection: handshake, then one request packet with login, password,
// session number and language, then the answer. Except for a null acx, each failure closes the
// session through request_failed, so the caller must not close it a second time.
int acx_init_request(pacx *acx, ::pconn *conn, int server_version, int options) {
  if (!acx) {
    acx_errno = ACX_BADID;
    return 0;
  }
  if (!server_first_dial(conn, server_version, options)) {
    // The object is made valid only to be closed, which also closes the connection.
    acx_errno = ACX_CONNECT;
    init_pacx(acx, conn);
    return request_failed(acx);
  }
  init_pacx(acx, conn);
  acx->status = ACX_SESSION_OPEN;

  std::uint16_t code = 0, param = 0;
  char login[ACX_STR_ROOM] = "", passwd[ACX_STR_ROOM] = "", session[ACX_STR_ROOM] = "",
       lang[ACX_STR_ROOM] = "";
  if (rrdargs(conn, &code, &param, login, ACX_STR_ROOM, passwd, ACX_STR_ROOM, session, ACX_STR_ROOM, lang,
              ACX_STR_ROOM, nullptr) < 0) {
    OKU_LOG(10, SERVER_MODULE, 170, "Can't read session start from host %s (%s)", or_null(acx->remotehost),
            rerrmsg(param));
    // After a failed read param carries the transport's error code, not a protocol version.
    nlp_errno = param;
    acx_errno = ACX_CONNECT;
    return request_failed(acx);
  }
  if (pfacx_validate_passwd && !pfacx_validate_passwd(login, passwd)) {
    acx_errno = ACX_LOGIN;
    // The refusal goes out before request_failed closes the session, so that the peer can learn
    // the reason. If this write fails too, acx_errno changes from ACX_LOGIN to ACX_CONNECT.
    answer_session(acx, NR_NOTGRANTED, "not ok");
    OKU_LOG(60, SERVER_MODULE, 180, "Bad login");
    return request_failed(acx);
  }
  acx_set_text(acx->login, login);
  acx_set_text(acx->passwd, passwd);
  // The language is taken from the packet only at version 4. A client with param 3 gets "EN" and
  // still passes the version test below, since 3 is above 2.
  acx_set_text(acx->lang, param == ACX_PROTO_VERSION ? lang : "EN");
  if (pfacx_lang_dcl && !pfacx_lang_dcl(acx->lang)) return request_failed(acx);
  if (code != NR_SESSION) {
    OKU_LOG(10, SERVER_MODULE, 190, "Error starting session with '%s': %s", or_null(acx->remotehost),
            rerrmsg(param));
    acx_errno = ACX_PROTOCOL;
    return request_failed(acx);
  }
  // This test follows the code check because param is a protocol version only in an NR_SESSION
  // packet.
  if (param <= ACX_OLD_SESSION_PARAM) {
    acx_errno = ACX_LOGIN;
    answer_session(acx, NR_V4NOTGRANTED, "not ok");
    OKU_LOG(60, SERVER_MODULE, 200, "Bad interface version (%d)", param);
    return request_failed(acx);
  }
  acx->session = static_cast<unsigned>(std::strtoul(session, nullptr, 10));
  if (!answer_session(acx, NR_OK, "ok")) return request_failed(acx);
  OKU_LOG(60, SERVER_MODULE, 210, "Normal end");
  return -1;
}

// ---- One-connection service ----

pacx *acx_init_server(int argc, char **argv, char **envp, int server_version) {
  OKU_LOG(60, SERVER_MODULE, 220, "Entering (argc=%d, server_version=%d, options=%x)", argc, server_version, 0);
  acx_clear_errors();
  if (argc > 1 && argv && argv[1] && std::strcmp(argv[1], "-acxfile") == 0) {
    // A replay does its whole work here, so null comes back even when it succeeds: the caller has
    // no session to serve.
    acx_debug(argc, argv, envp);
    return nullptr;
  }
  pconn *conn = nlp_init_server(argc, argv);
  if (!conn) {
    acx_errno = ACX_CONNECT;
    OKU_LOG(10, SERVER_MODULE, 230, "Bad end: %s", acx_errstr(acx_errno));
    return nullptr;
  }
  pacx *acx = acx_alloc(conn);
  if (!acx) {
    // No session holds the connection yet, so it is closed directly instead of through acx_close.
    closeconn(conn);
    acx_errno = ACX_NOMEM;
    OKU_LOG(10, SERVER_MODULE, 240, "Bad end: %s", acx_errstr(acx_errno));
    return nullptr;
  }
  // A peer that asked the daemon for this service must open its session within the
  // daemon's peer time-out, or the service ends: one that connects and stays silent
  // holds no process. The open session then waits for its transactions as long as
  // the record says.
  const int bound = conn->read_bound;
  conn->read_bound = okumend_peer_timeout();
  // On failure acx_init_request has already closed the session, so there is nothing left to
  // release or restore.
  if (!acx_init_request(acx, conn, server_version, 0)) return nullptr;
  conn->read_bound = bound;
  // This replaces a handler that the service declared earlier under the same name; one declared
  // later replaces this one.
  if (!acx_add_trans("IMPERSONNATE", acx_impersonnate_trans, 1)) {
    // The error is saved across acx_close, which might otherwise overwrite the reason for the
    // failure.
    int err = acx_errno;
    acx_close(acx);
    acx_errno = err;
    OKU_LOG(10, SERVER_MODULE, 250, "Bad end: %s", acx_errstr(acx_errno));
    return nullptr;
  }
  return acx;
}

// ---- Transactions ----

int acx_listen(pacx *acx) {
  if (!acx_valid(acx)) {
    acx_errno = ACX_BADID;
    return 0;
  }
  std::uint16_t code = 0, param = 0;
  char name[ACX_STR_ROOM] = "", number[ACX_STR_ROOM] = "";
  if (rrdargs(acx->pconn, &code, &param, name, ACX_STR_ROOM, number, ACX_STR_ROOM, nullptr) < 0) {
    OKU_LOG(10, SERVER_MODULE, 260, "Can't read transaction start from host %s (%s)", or_null(acx->remotehost),
            rerrmsg(param));
    nlp_errno = param;
    acx_errno = ACX_CONNECT;
    return 0;
  }
  // An orderly goodbye also returns 0, but with ACX_PEERCLOSED, so a serving loop can tell it from
  // a broken connection.
  if (code == NR_CLOSE) {
    acx_errno = ACX_PEERCLOSED;
    OKU_LOG(60, SERVER_MODULE, 270, "Connection closed by peer");
    return 0;
  }
  if (code != NR_START_TRANS) {
    OKU_LOG(10, SERVER_MODULE, 280, "Error starting transaction with '%s': %s", or_null(acx->remotehost),
            rerrmsg(param));
    acx_errno = ACX_PROTOCOL;
    return 0;
  }
  // The session changes only once the packet has proved to be a transaction start; a failed call
  // leaves the previous transaction's name and numbers. Nothing is answered here: that is left to
  // acx_accept or acx_refuse.
  acx_set_text(acx->transname, name);
  acx->status = ACX_IN_TRANSACTION;
  acx->transnum = static_cast<unsigned>(std::strtoul(number, nullptr, 10));
  // The version travels in the header's parameter, while the transaction number comes as text.
  acx->transversion = param;
  return -1;
}

int acx_accept(pacx *acx) {
  if (!acx_valid(acx)) {
    acx_errno = ACX_BADID;
    return 0;
  }
  if (rwrhdr(acx->pconn, NR_OK, 0, 0)) return -1;
  OKU_LOG(10, SERVER_MODULE, 290, "Can't reply to '%s' that transaction is ok", or_null(acx->remotehost));
  acx_errno = ACX_CONNECT;
  return 0;
}

int acx_refuse(pacx *acx, int code) {
  OKU_LOG(60, SERVER_MODULE, 300, "entering, code=%d", code);
  if (!acx_valid(acx)) {
    acx_errno = ACX_BADID;
    return 0;
  }
  // Code 0 stands for the general NR_NOTOK. Other codes are cut to the 16 bits of the header
  // field: 65541 (0x10005) goes out as 5.
  int answer = code ? (code & 0xFFFF) : NR_NOTOK;
  if (rwrhdr(acx->pconn, answer, 0, 0)) return -1;
  OKU_LOG(10, SERVER_MODULE, 310, "Can't reply to '%s'", or_null(acx->remotehost));
  acx_errno = ACX_CONNECT;
  return 0;
}

int trans_not_ok(pacx *acx) {
  // Set before the refusal is sent, so a failed send can replace it with its own error. The -1
  // returned means that the refusal went out, not that the transaction may run.
  acx_errno = ACX_NOTRANS;
  return acx_refuse(acx, NR_NOTOK);
}

int acx_activate(pacx *acx, const char *name, int version) {
  OKU_LOG(60, SERVER_MODULE, 320, "Entering (trans_version=%d)", version);
  acx_clear_errors();
  if (!acx_valid(acx)) {
    acx_errno = ACX_BADID;
    return 0;
  }
  // The lookup comes before acx_accept because the peer must get a single answer: once NR_OK is
  // sent, an undeclared name could no longer be refused.
  acx_trans_fn handler = acx_trans_func(name);
  if (!handler) {
    trans_not_ok(acx);
    return 0;
  }
  if (!acx_accept(acx)) return 0;
  int argc = 0, last = 0;
  void **values = nullptr;
  int *types = nullptr;
  if (!acx_rcv(acx, &argc, &values, &types, &last, 1)) return 0;
  // The handler gets the version passed to this function, not the one stored in the table.
  int ok = handler(acx, argc, values, types, last, name, version);
  // A handler that kept the vector owns it now; otherwise it is ours to release,
  // also after a failed handler, which would else leave it behind.
  if (!keep_pacx_active) dts_free(argc, values, types, 1);
  if (!ok) {
    // This overrides whatever error the handler left, so callers see every handler failure as
    // ACX_FATAL.
    acx_errno = ACX_FATAL;
    return 0;
  }
  return -1;
}
