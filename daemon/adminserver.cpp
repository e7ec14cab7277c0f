// Telling and changing the admin server of this host.
#include "daemon/adminserver.h"

#include <cstdint>
#include <cstring>

#include "acx/argvec.h"
#include "acx/session.h"
#include "daemon/admincfg.h"
#include "daemon/daemontrans.h"
#include "daemon/hostlist.h"
#include "daemon/mainloop.h"
#include "nlp/access.h"
#include "nlp/connection.h"
#include "nlp/hostnames.h"
#include "nlp/nlpsettings.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"

static constexpr int ADMIN_MODULE = 4410;

namespace {

constexpr int SET_DONE = NR_OK;       // 67
constexpr int SET_BAD = NR_NOTOK;     // 66
constexpr int SET_DENIED = NLE_AUTHFAIL;  // 4

// The caller must be the super-user of its host (a reserved source port) and the
// access rules must trust that host's root with "SETSL".
int permitted(const char *rhost, int resvport) {
  if (!resvport) {
    OKU_LOG(10, ADMIN_MODULE, 110,
            "Warning - remote user on host `%s' not root : permission denied to change server name on this host",
            rhost);
    return 0;
  }
  if (!nlp_auth1("SETSL", rhost, "root", resvport)) {
    OKU_LOG(10, ADMIN_MODULE, 120,
            "Warning - permission denied for user root on host `%s' to change server name on this host", rhost);
    return 0;
  }
  return -1;
}

// Moves the settings to the server unless they name it already. *rewritten tells
// whether they were rewritten. Answers the code.
int change_server(const char *server, bool *rewritten) {
  *rewritten = false;
  if (!valid_server_name(server)) {
    OKU_LOG(10, ADMIN_MODULE, 130, "Warning - refused admin server name `%s'", server);
    return SET_BAD;
  }
  if (std::strcmp(server, servliname) == 0) return SET_DONE;
  std::uint16_t err = 0;
  if (!rewritecfg(server, &err)) {
    OKU_LOG(10, ADMIN_MODULE, 140, "Error rewriting configuration file");
    return err ? err : SET_BAD;
  }
  *rewritten = true;
  return SET_DONE;
}

const char *host_of(const pconn *conn) { return conn && conn->rhost ? conn->rhost : "unknown"; }

}  // namespace

int oku_getserver(pacx *acx, int, void **, int *, int, const char *, int) {
  return answer_value(acx, servliname, DTS_ASCIIZ) ? -1 : 0;
}

int oku_setserver(pacx *acx, int argc, void **values, int *types, int, const char *, int) {
  pconn *conn = acx_pconn(acx);
  const char *server = argc == 1 && types && types[0] == DTS_ASCIIZ && values ? static_cast<char *>(values[0])
                                                                               : nullptr;
  std::int32_t code;
  bool rewritten = false;
  if (!permitted(host_of(conn), conn ? conn->resvport : 0)) {
    code = SET_DENIED;
  } else if (!server || !*server) {
    code = SET_BAD;
  } else {
    code = change_server(server, &rewritten);
    // The server named until now hears of this host at once; the restart then
    // registers it with the new one.
    if (rewritten && !is_local_host(server)) addselftohosts();
    if (rewritten) OKU_LOG(40, ADMIN_MODULE, 150, "OK for rewritecfg");
  }
  if (!answer_value(acx, &code, DTS_INT4)) return 0;
  if (code != SET_DONE) return 0;
  if (is_local_host(server) && nlp_is_server) return -1;
  // The whole daemon starts again with the new settings and registers there.
  OKU_LOG(20, ADMIN_MODULE, 160, "Admin server is now `%s': restarting okumend", server);
  restart_okumend(acx);
}

int getserver(pconn *conn, std::uint16_t *param) {
  if (rwrargs(conn, NR_OK, 0, servliname, static_cast<char *>(nullptr))) return -1;
  *param = NLE_SOCKET;
  return 0;
}

int setserver(pconn *conn, std::uint16_t *param) {
  int code;
  bool rewritten = false;
  char server[256] = "";
  if (!permitted(host_of(conn), conn ? conn->resvport : 0)) {
    code = SET_DENIED;
  } else if (rrdnxtarg(conn, server, static_cast<int>(sizeof server), static_cast<char *>(nullptr)) < 1) {
    *param = NLE_SOCKET;
    return 0;
  } else {
    code = change_server(server, &rewritten);
  }
  if (code == SET_DONE) {
    bool sent = rwrhdr(conn, NR_OK, 0, 0);
    addselftohosts();
    if (sent) return -1;
    *param = NLE_SOCKET;
    return 0;
  }
  rwrhdr(conn, NR_NOTOK, code, 0);
  *param = static_cast<std::uint16_t>(code);
  return 0;
}
