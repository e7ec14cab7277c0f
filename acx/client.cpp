// Reaching a service, the client half of the handshake, the session request, the
// start of a transaction and the launch of a multi-connection server.
#include "acx/client.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acx/argvec.h"
#include "acx/owned_text.h"
#include "nlp/connection.h"
#include "nlp/nlpsettings.h"
#include "nlp/openconn.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"
#include "runtime/memory.h"
#include "runtime/plist.h"
#include "runtime/strutil.h"

// Opens connections to a service and turns each into a session on which transactions can be
// started. A connection first settles its options in client_first_dial, is then wrapped in a
// session object by session_over, and becomes usable once the peer accepts NR_SESSION. Until the
// session object exists, a failure closes the bare connection; afterwards connect_failed ends it
// through acx_close. The reason for a failure travels in acx_errno, which the entry points clear
// first because later steps test whether it is still zero. Launching a server uses one connection
// to the daemon and then a second, ordinary one to the reported port.
static constexpr int CLIENT_MODULE = 4302;
// Room of each string of a handshake or launch answer.
static constexpr int ACX_STR_ROOM = 1024;
// Bytes of a launch identifier sent to the daemon.
static constexpr std::size_t ACX_SERVER_ID_MAX = 1023;
// Protocol version carried in the parameter of NR_SESSION.
static constexpr int ACX_PROTO_VERSION = 4;

// Shared by the whole process and read at each dial, so a change affects connections opened later
// and leaves open ones as they are.
int Greq_options = NLP_OPT_RECOVERY;

void acx_set_recovery_mode() { Greq_options |= NLP_OPT_RECOVERY; }
void acx_unset_recovery_mode() { Greq_options &= ~static_cast<int>(NLP_OPT_RECOVERY); }

static const char *or_null(const char *s) { return s ? s : "<null>"; }

// ---- Handshake, client half ----

static int first_dial_failed() {
  OKU_LOG(10, CLIENT_MODULE, 10, "Bad end: %s", errstr ? errstr : "<No Message>");
  // The text has just been logged; clearing it keeps a later failure that sets no message from
  // printing this one. The connection stays open, since closing it is up to the caller of
  // client_first_dial.
  errstr = nullptr;
  return 0;
}

// The four strings of NR_SSTARTED: "10", option mask, recovery port, server version.
struct SStarted {
  char proto[ACX_STR_ROOM] = "";
  char mask[ACX_STR_ROOM] = "";
  char port[ACX_STR_ROOM] = "";
  char version[ACX_STR_ROOM] = "";
};

// Returns -1 as soon as an answer was read, whatever its code, so callers must still test code.
// When the read fails, param holds the error number that is logged.
static int read_sstarted(pconn *conn, std::uint16_t *code, std::uint16_t *param, SStarted &s) {
  if (rrdargs(conn, code, param, s.proto, ACX_STR_ROOM, s.mask, ACX_STR_ROOM, s.port, ACX_STR_ROOM, s.version,
              ACX_STR_ROOM, nullptr) >= 0)
    return -1;
  OKU_LOG(10, CLIENT_MODULE, 20, "Trouble reading reply (%s)", rerrmsg(*param));
  return 0;
}

// Takes the mask and the recovery port that the server put in force.
static void take_offer(pconn *conn, const SStarted &s) {
  // The server's mask replaces the local one entirely instead of being merged with it. Both texts
  // are decimal, and a text without leading digits gives 0.
  conn->options = static_cast<std::uint32_t>(std::strtoul(s.mask, nullptr, 10));
  conn->rnxtportnum = static_cast<std::uint16_t>(std::strtoul(s.port, nullptr, 10));
}

int client_first_dial(::pconn *conn, int req_options) {
  OKU_LOG(60, CLIENT_MODULE, 30, "Entering (req_options=%x)", req_options);
  if (!pconn_valid(conn)) return first_dial_failed();
  conn->calling = -1;
  conn->flags &= ~PCONN_NOCLOSE;

  std::uint16_t code = 0, param = 0;
  SStarted s;
  if (!read_sstarted(conn, &code, &param, s)) return first_dial_failed();
  if (code == NR_SSTARTED) {
    take_offer(conn, s);
    // The version comes from the first answer only; a second NR_SSTARTED updates just the mask and
    // the port.
    conn->servversion = static_cast<int>(std::strtol(s.version, nullptr, 10));
    // For example, with 2 requested and a server mask of 4, the local mask becomes 6 and "6" is
    // sent. The mask in the second answer then overwrites it, so recovery is in force only if that
    // answer carries the bit.
    if ((req_options & NLP_OPT_RECOVERY) && !(conn->options & NLP_OPT_RECOVERY)) {
      OKU_LOG(60, CLIENT_MODULE, 40, "Recover requested so activate it...");
      conn->options |= NLP_OPT_RECOVERY;
      char mask[16];
      std::snprintf(mask, sizeof mask, "%d", static_cast<int>(conn->options));
      OKU_LOG(60, CLIENT_MODULE, 50, "Sending NR_SETOPTIONS[0](%x)", conn->options);
      if (!rwrargs(conn, NR_SETOPTIONS, 0, mask, nullptr)) {
        OKU_LOG(10, CLIENT_MODULE, 60, "Can't reset option mask with host %s", or_null(conn->rhost));
        return first_dial_failed();
      }
      // A separate object keeps the strings of the first answer, whose version is still logged
      // below.
      SStarted again;
      if (!read_sstarted(conn, &code, &param, again)) return first_dial_failed();
      if (code != NR_SSTARTED) {
        OKU_LOG(10, CLIENT_MODULE, 70, "Error starting connection (%s)", rerrmsg(param));
        return first_dial_failed();
      }
      // The exchange ends here without an NR_OK; that packet is sent only when the first offer is
      // accepted as it stands.
      take_offer(conn, again);
    } else if (!rwrhdr(conn, NR_OK, 0, 0)) {
      OKU_LOG(10, CLIENT_MODULE, 80, "Can't send ok after NR_SSTARTED: talk host %s", or_null(conn->rhost));
      return first_dial_failed();
    }
    OKU_LOG(60, CLIENT_MODULE, 90, "Connected on host `%s', proto_version=%d, server_version=%s",
            or_null(conn->rhost), param, s.version);
    OKU_LOG(60, CLIENT_MODULE, 100, "recover_port=%d, option_mask=0x%02d", conn->rnxtportnum, conn->options);
    return -1;
  }
  if (code == NR_OK || code == NR_V4NOTGRANTED) {
    acx_errno = ACX_OLDSERVER;
    OKU_LOG(10, CLIENT_MODULE, 110, "Connection to old server (version: %s)", s.proto);
  } else if (code == NR_NOTGRANTED) {
    acx_errno = ACX_NOTGRANTED;
    OKU_LOG(10, CLIENT_MODULE, 120, "Connection to server %s not granted: %s", or_null(conn->rhost),
            rerrmsg(param));
  } else {
    // acx_errno is left alone here, as in the read and write failures above, and
    // acx_connect_server_port then fills in ACX_CONNECT.
    OKU_LOG(10, CLIENT_MODULE, 130, "Error starting connection (code = %d): %s", code, rerrmsg(param));
  }
  return first_dial_failed();
}

// ---- Sessions ----

static pacx *connect_failed(pacx *acx) {
  // Saved first because acx_close may change acx_errno, and the caller must see the original
  // reason.
  int err = acx_errno;
  if (acx) acx_close(acx);
  acx_errno = err;
  OKU_LOG(10, CLIENT_MODULE, 140, "Bad end: %s", acx_errstr(acx_errno));
  return nullptr;
}

// The session object over a connection that has reached its service (status 2); null
// with acx_errno 12, the connection then closed.
static pacx *session_over(pconn *conn, unsigned sessnum) {
  pacx *acx = acx_alloc(conn);
  if (!acx) {
    closeconn(conn);
    acx_errno = ACX_NOMEM;
    return nullptr;
  }
  // The session number and status are set after init_pacx so that its initial values cannot
  // replace them. The status says open before any NR_SESSION has been answered; callers close the
  // session if that request fails.
  init_pacx(acx, conn);
  acx->session = sessnum;
  acx->status = ACX_SESSION_OPEN;
  return acx;
}

pacx *acx_connect_server_port(const char *login, const char *passwd, unsigned sessnum, const char *host,
                              const char *service, const char *lang, int port) {
  // The password (a hash) is never written to the log.
  OKU_LOG(60, CLIENT_MODULE, 150, "Entering (login=%s, sessnum=%ld, host=%s, server=%s)", or_null(login),
          static_cast<long>(sessnum), or_null(host), or_null(service));
  acx_clear_errors();
  if (!service) service = "O3SERVER";
  if (!lang || !*lang) lang = "EN";
  std::uint16_t err = 0;
  pconn *conn = nlp_new_server_portnum(host, service, port, &err);
  if (!conn) {
    nlp_errno = err;
    acx_errno = ACX_CONNECT;
    return connect_failed(nullptr);
  }
  if (!client_first_dial(conn, Greq_options)) {
    if (!acx_errno) acx_errno = ACX_CONNECT;
    // No session object owns the connection yet, so it is closed directly and connect_failed gets
    // null.
    closeconn(conn);
    return connect_failed(nullptr);
  }
  pacx *acx = session_over(conn, sessnum);
  if (!acx) return connect_failed(nullptr);

  char number[16];
  // Sixteen bytes are enough for the ten digits of 4294967295, the largest 32-bit value, and the
  // terminator.
  std::snprintf(number, sizeof number, "%u", sessnum);
  // A null pointer ends the argument list, so a null login or password is sent as an empty string;
  // otherwise the number and language after it would be lost.
  if (!rwrargs(conn, NR_SESSION, ACX_PROTO_VERSION, login ? login : "", passwd ? passwd : "", number, lang,
               nullptr)) {
    OKU_LOG(10, CLIENT_MODULE, 160, "Can't start session with %s", or_null(host));
    acx_errno = ACX_CONNECT;
    return connect_failed(acx);
  }
  std::uint16_t code = 0, param = 0;
  int r = rrdhdr(conn, &code, &param, nullptr);
  if (r == 0) {
    OKU_LOG(10, CLIENT_MODULE, 170, "Can't read answer on the network");
    nlp_errno = param;
    acx_errno = param == NLE_PEERCLOSED ? ACX_PEERCLOSED : ACX_CONNECT;
    return connect_failed(acx);
  }
  if (r != -1 || code != NR_OK) {
    // A refusal is a wrong login; a peer that closed or answered something else
    // says so, so that nobody is sent to check a login that was never judged.
    bool refused = r == -1 && (code == NR_NOTGRANTED || code == NR_V4NOTGRANTED || code == NR_NOTOK);
    // An NR_NOTOK that was read properly gives ACX_LOGIN, a result of -2 gives ACX_PEERCLOSED, and
    // any other unexpected code gives ACX_PROTOCOL.
    acx_errno = refused ? ACX_LOGIN : r == -2 ? ACX_PEERCLOSED : ACX_PROTOCOL;
    if (!refused) OKU_LOG(10, CLIENT_MODULE, 175, "The session with %s was not answered: %s", or_null(host), acx_errstr(acx_errno));
    return connect_failed(acx);
  }
  // Recorded only once the peer has accepted the session; lang already has its default here, so a
  // null language is kept as "EN".
  acx_set_text(acx->login, login);
  acx_set_text(acx->passwd, passwd);
  acx_set_text(acx->lang, lang);
  OKU_LOG(60, CLIENT_MODULE, 180, "Normal end");
  return acx;
}

pacx *acx_connect(const char *login, const char *passwd, unsigned sessnum, const char *host,
                  const char *service, const char *lang) {
  return acx_connect_server_port(login, passwd, sessnum, host, service, lang, 0);
}

pacx *acx_connect_port(const char *login, const char *passwd, unsigned sessnum, const char *host, int port,
                       const char *lang) {
  return acx_connect_server_port(login, passwd, sessnum, host, nullptr, lang, port);
}

// The "PORT" of a host-list element, 0 when it has none.
static int element_port(plist_elem *elem) {
  // Both the slot and the text in it may be null. Text that is not a number also gives 0, which
  // later means going through the daemon.
  char **value = xgetprop(elem, "PORT");
  return value && *value ? static_cast<int>(std::strtol(*value, nullptr, 10)) : 0;
}

char *acx_translate_host(const char *host, plist *hostlist, int *port) {
  int found_port = 0;
  char *name = nullptr;
  if (host && hostlist) {
    // Real names are searched before virtual ones, so a host that is one element's NOM and
    // another's VNAME is not translated. With NOM "srv1", VNAME "db" and PORT "5001", "db" gives
    // "srv1" and 5001, while "srv1" gives null and 5001.
    if (plist_elem *elem = xlzfind(hostlist, host, "NOM")) {
      found_port = element_port(elem);
    } else if ((elem = xlzfind(hostlist, host, "VNAME"))) {
      char **nom = xgetprop(elem, "NOM");
      name = nom ? *nom : nullptr;
      found_port = element_port(elem);
    }
  }
  if (port) *port = found_port;
  return name;
}

pacx *acx_connect_hostlist(const char *login, const char *passwd, unsigned sessnum, const char *host,
                           const char *service, const char *lang, plist *hostlist) {
  int port = 0;
  const char *name = acx_translate_host(host, hostlist, &port);
  // A null name covers a host that needs no translation, one not found, and a VNAME element
  // without NOM; the given host is used for all three.
  return acx_connect_server_port(login, passwd, sessnum, name ? name : host, service, lang, port);
}

// ---- Transactions ----

int acx_rexec(pacx *acx, const char *transname, unsigned transnum, int version) {
  // Replay returns before the errors are cleared, so acx_errno, the status and the transaction
  // name stay as they were.
  if (acx && acx->pconn && acx->pconn->replay) return -1;
  OKU_LOG(60, CLIENT_MODULE, 190, "Entering (trans_name=%s, trans_num=%ld, trans_version=%d", or_null(transname),
          static_cast<long>(transnum), version);
  acx_clear_errors();
  int result = 0;
  if (!acx_valid(acx)) {
    acx_errno = ACX_BADID;
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%u", transnum);
    std::uint16_t code = 0, param = 0;
    int r = 0;
    // The version travels in the 16-bit packet parameter, so 65537 is sent as 1.
    if (!rwrargs(acx->pconn, NR_START_TRANS, version & 0xFFFF, transname ? transname : "", number, nullptr)) {
      OKU_LOG(10, CLIENT_MODULE, 200, "Can't start transaction '%s' with %s", or_null(transname),
              or_null(acx->remotehost));
      acx_errno = ACX_CONNECT;
    } else if ((r = rrdhdr(acx->pconn, &code, &param, nullptr)) == 0) {
      OKU_LOG(10, CLIENT_MODULE, 210, "Can't read answer on the network");
      nlp_errno = param;
      acx_errno = ACX_CONNECT;
    } else if (code == NR_OK) {
      acx_clear_errors();
      // Name, number and status change only on acceptance; a refusal leaves the session in its
      // previous state.
      acx_set_text(acx->transname, transname);
      acx->transnum = transnum;
      acx->status = ACX_IN_TRANSACTION;
      return -1;
    } else if (code == NR_NOTGRANTED) {
      acx_errno = ACX_NOTGRANTED;
    } else if (code == NR_NOTOK) {
      acx_errno = ACX_NOTRANS;
    } else if (code == NR_CLOSE) {
      acx_errno = ACX_PEERCLOSED;
      OKU_LOG(60, CLIENT_MODULE, 220, "Connection closed by peer");
      // Sets a closed peer apart from a refusal. The session object is not released here, so the
      // caller still has to call acx_close.
      result = -2;
    } else {
      acx_errno = ACX_NOTRANS;
      OKU_LOG(10, CLIENT_MODULE, 230, "return code is '%d'", code);
    }
  }
  OKU_LOG(10, CLIENT_MODULE, 240, "Bad end for %s: %s", or_null(transname), acx_errstr(acx_errno));
  return result;
}

// ---- Launching a multi-connection server ----

pacx *acx_complex_connect(const char *login, const char *passwd, unsigned sessnum, const char *host,
                          const char *service, const char *lang, const char *server_id, int argc, void **values,
                          int *types) {
  OKU_LOG(60, CLIENT_MODULE, 250, "Entering (login=%s, sessnum=%ld, host=%s, server=%s)",
          login ? login : "(null)", static_cast<long>(sessnum), host ? host : "(null)",
          service ? service : "(null)");
  acx_clear_errors();
  if (!service || !server_id) {
    acx_errno = ACX_BADPARAM;
    return connect_failed(nullptr);
  }
  std::uint16_t err = 0;
  pconn *conn = nlp_open(host, "", nlpportnum, &err);
  if (!conn) {
    nlp_errno = err;
    acx_errno = ACX_CONNECT;
    return connect_failed(nullptr);
  }
  // This session only carries the launch request, because acx_snd needs a session object; no
  // handshake or NR_SESSION takes place on it.
  pacx *acx = session_over(conn, sessnum);
  if (!acx) return connect_failed(nullptr);

  char id[ACX_SERVER_ID_MAX + 1];
  std::snprintf(id, sizeof id, "%s", server_id);
  if (!rwrargs(conn, NR_LAUNCH, 0, service, nlp_get_user(), nlp_get_group(), id, nullptr)) {
    OKU_LOG(10, CLIENT_MODULE, 260, "Can't send NR_LAUNCH request");
    acx_errno = ACX_CONNECT;
    return connect_failed(acx);
  }
  // The last flag of -1 marks this as the final vector. Whatever code acx_snd reports is replaced
  // by ACX_CONNECT.
  if (!acx_snd(acx, argc, values, types, -1, 1)) {
    OKU_LOG(10, CLIENT_MODULE, 270, "Can't send argv paramaters with NR_LAUNCH request");
    acx_errno = ACX_CONNECT;
    return connect_failed(acx);
  }
  std::uint16_t code = 0, param = 0;
  char port[ACX_STR_ROOM] = "";
  if (rrdargs(conn, &code, &param, port, ACX_STR_ROOM, nullptr) < 0) {
    OKU_LOG(10, CLIENT_MODULE, 280, "Can't receive server information");
    acx_errno = ACX_CONNECT;
    return connect_failed(acx);
  }
  if (code != NR_OK) {
    acx_serv_errno = param;
    acx_errno = ACX_LOGIN;
    OKU_LOG(10, CLIENT_MODULE, 290, "received NACK from okumend; cannot connect to server");
    return connect_failed(acx);
  }
  int portnum = static_cast<int>(std::strtol(port, nullptr, 10));
  // An empty or non-numeric port text also ends up as 0. It must stop here, since acx_connect_port
  // would take port 0 as a request to go through the daemon to the default service.
  if (portnum == 0) {
    OKU_LOG(10, CLIENT_MODULE, 300, "couldn't receive server port");
    acx_errno = ACX_PROTOCOL;
    return connect_failed(acx);
  }
  // The daemon connection has served its purpose; neither acx nor conn may be used after this. The
  // session returned is a new one with its own handshake and login.
  acx_close(acx);
  return acx_connect_port(login, passwd, sessnum, host, portnum, lang);
}
