// Host checks of a daemon that does not run them.
#include "daemon/hostcheck.h"

#include <cstdint>

#include "acx/argvec.h"
#include "nlp/connection.h"
#include "nlp/packet.h"
#include "nlp/reqcodes.h"

int oku_checkhost(pacx *acx, int, void **, int *, int, const char *, int) {
  std::int32_t code = 1;
  void *values[2] = {&code, const_cast<char *>("    No Message")};
  int types[2] = {DTS_INT4, DTS_ASCIIZ};
  acx_snd(acx, 2, values, types, -1, 1);
  return 0;
}

int checkhost(pconn *conn, std::uint16_t *param) {
  closeconn(conn);
  *param = NLE_SOCKET;
  return 0;
}

int pinghost(pconn *conn, std::uint16_t *) {
  rwrhdr(conn, NR_OK, 0, 0);
  closeconn(conn);
  return -1;
}
