// The registrars of the screens that other modules of the console build: each
// registers nothing yet and answers -1, so that the start-up goes on; the module
// that builds the screens replaces its registrar here.
#include "console/xokumen/xokumen.h"

#define OKUX_PENDING_REGISTRAR(name) \
  int name() { return -1; }
