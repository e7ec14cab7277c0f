// Host-list requests of a daemon that keeps no host list.
#include "daemon/hostlist.h"

#include <cstdint>

#include "acx/argvec.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"

static constexpr int HOSTLIST_MODULE = 4407;
// Parameter and error code of the old requests' refusal.
static constexpr int NOT_SERVER_CODE = 14;

int addselftohosts() { return 0; }

// One DTS_INT4 as the last vector.
static int answer(pacx *acx, std::int32_t code) {
  void *values[1] = {&code};
  int types[1] = {DTS_INT4};
  acx_snd(acx, 1, values, types, -1, 1);
  return 0;
}

int oku_newhost(pacx *acx, int, void **, int *, int, const char *, int) {
  OKU_LOG(40, HOSTLIST_MODULE, 10, "Warning - received addhost request but not admin server");
  return answer(acx, 2);
}

int oku_hostlist(pacx *acx, int, void **, int *, int, const char *, int) { return answer(acx, 1); }

int oku_newhostname_applied(pacx *acx, int, void **, int *, int, const char *, int) {
  OKU_LOG(40, HOSTLIST_MODULE, 20, "Warning - received OKU_NEWHOSTNAME_APPLIED but not admin server");
  return answer(acx, 2);
}

int oku_delhost(pacx *acx, int, void **, int *, int, const char *, int) {
  OKU_LOG(40, HOSTLIST_MODULE, 30, "Warning - received OKU_DELHOST but not admin server");
  return answer(acx, 2);
}

int sendhostlist(pconn *conn, std::uint16_t *param) {
  rwrhdr(conn, NR_NOTOK, NOT_SERVER_CODE, 0);
  *param = NOT_SERVER_CODE;
  return 0;
}

int addhosttolist(pconn *conn, std::uint16_t *param) {
  char name[1024], addr[16], version[12];
  if (rrdnxtarg(conn, name, static_cast<int>(sizeof name), addr, static_cast<int>(sizeof addr), version,
                static_cast<int>(sizeof version), nullptr) < 3) {
    OKU_LOG(10, HOSTLIST_MODULE, 40, "Warning - error receiving notification of new host");
    *param = NLE_SOCKET;
    return 0;
  }
  OKU_LOG(40, HOSTLIST_MODULE, 50, "Warning - received addhost request from host %s but not admin server", name);
  rwrhdr(conn, NR_NOTOK, NOT_SERVER_CODE, 0);
  *param = NOT_SERVER_CODE;
  return 0;
}
