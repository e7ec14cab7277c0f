// Process-list requests of a daemon that keeps no process list.
#include "daemon/processlist.h"

#include <cstdint>

#include "acx/argvec.h"
#include "nlp/connection.h"
#include "nlp/reqcodes.h"
#include "runtime/log.h"

static constexpr int PROCESS_MODULE = 4411;

int purge_processlist() { return -1; }

int oku_newprocess(pacx *acx, int argc, void **, int *types, int, const char *, int) {
  OKU_LOG(50, PROCESS_MODULE, 60, "Entering oku_newprocess");
  bool good = argc == 4 && types[0] == DTS_ASCIIZ && types[1] == DTS_INT4 && types[2] == DTS_ASCIIZ &&
              types[3] == DTS_INT4;
  std::int32_t code = good ? 0 : 1;
  if (!good) OKU_LOG(40, PROCESS_MODULE, 70, "Warning - received NewProcess request with bad arguments");
  void *answer[1] = {&code};
  int atypes[1] = {DTS_INT4};
  if (!acx_snd(acx, 1, answer, atypes, -1, 1)) {
    OKU_LOG(40, PROCESS_MODULE, 100, "Warning - error sending acknowledgement");
    code = 1;
  }
  OKU_LOG(50, PROCESS_MODULE, 110, "Exiting oku_newprocess %s OK", code ? "NOT" : "");
  return code ? 0 : -1;
}

int nrlaunch(pconn *conn, std::uint16_t *param) {
  closeconn(conn);
  *param = NLE_NOSERVER;
  return 0;
}
