// Telling the admin server; its change is refused.
#include "daemon/adminserver.h"

#include <cstdint>

#include "acx/argvec.h"
#include "nlp/nlpsettings.h"
#include "runtime/log.h"

static constexpr int ADMIN_MODULE = 4410;

int oku_getserver(pacx *acx, int, void **, int *, int, const char *, int) {
  void *values[1] = {servliname};
  int types[1] = {DTS_ASCIIZ};
  return acx_snd(acx, 1, values, types, -1, 1) ? -1 : 0;
}

int oku_setserver(pacx *acx, int, void **, int *, int, const char *, int) {
  OKU_LOG(10, ADMIN_MODULE, 10, "Warning - the admin server of this host cannot be changed here");
  std::int32_t code = 4;
  void *values[1] = {&code};
  int types[1] = {DTS_INT4};
  acx_snd(acx, 1, values, types, -1, 1);
  return 0;
}
